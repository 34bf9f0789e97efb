// The shipped texts: every family's seven lists complete at the same indexes, translated,
// keeping what the code relies on, and read back unchanged in every language.
#include "QM_Globals.h"
#include "QM_Language.h"

#include "AddonSession.h"
#include "QmText.h"
#include "res/ResourceStore.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using kvtest::Utf8;

constexpr int kLanguages = 7;
constexpr int kEnglish = 1;
const char* const kLanguageNames[kLanguages] = {"Italian", "English", "French", "German",
                                                "Spanish", "Japanese", "Russian"};

// The families the add-on reads; any other list in the add-on's or the framework's range
// must belong to a family too and is checked alike.
const short kFamilies[] = {32500, 32510, 32520, 32530, 32540, 32550, 32560, 32570, 32580, 32590, 32710};

short FamilyOf(Int32 id)
{
    if (id >= 32710 && id < 32710 + kLanguages)
        return 32710;
    if (id >= 32500 && id < 32600)
        return short(id - (id - 32500) % 10);
    return 0;
}

// Translations that are the English text itself, and why. Nothing else may equal English.
constexpr unsigned kAll = 0x7D;  // every language but English
constexpr unsigned Lang(int l) { return 1u << l; }
struct SameAsEnglish {
    const char* text;
    unsigned languages;
    const char* reason;
};
const SameAsEnglish kSameAsEnglish[] = {
    {"Halvord Solutions", kAll, "the maker's name"},
    {"KorvanePlus", kAll, "the product's name"},
    {"KV-01", kAll, "a default reference code"},
    {"KORVANEPLUS 01", kAll, "a default worksheet name made of the product's name"},
    {"Kartunderlag", kAll, "a Norwegian map-base name of the SOSI files"},
    {"x y z", kAll, "coordinate axis letters"},
    {"OK", kAll, "the alert's one button reads OK in every language"},
    {"No", Lang(0) | Lang(4), "the same word in Italian and Spanish"},
    {"Error", Lang(4), "the same word in Spanish"},
    {"sx:", Lang(0), "the Italian abbreviation that the English list also uses"},
    {"x y z Code", Lang(2), "the same words in French"},
    {"Code x y z", Lang(2), "the same words in French"},
    {"Points", Lang(2), "the same word in French"},
    {"Obstacles", Lang(2), "the same word in French"},
    {"altitude", Lang(2), "the same word in French"},
    {"code", Lang(2), "the same word in French"},
    {"altitude, code", Lang(2), "the same words in French"},
    {"Style 1", Lang(2), "the same words in French"},
    {"Style 2", Lang(2), "the same words in French"},
    {"Style 1+2", Lang(2), "the same words in French"},
    {"Double", Lang(2), "the same word in French"},
    {"Type", Lang(2), "the same word in French"},
    {"Date", Lang(2), "the same word in French"},
    {"Terrain", Lang(2), "the same word in French"},
    {"Version", Lang(2) | Lang(3), "the same word in French and German"},
    {"Phase", Lang(2) | Lang(3), "the same word in French and German"},
    {"Text", Lang(3), "the same word in German"},
    {"Plateau", Lang(3), "the same word in German"},
    {"Name", Lang(3), "the same word in German"},
    {"Name:", Lang(3), "the same word in German"},
    {"Version:", Lang(3), "the same word in German"},
};

// Lists that may hold entries past the English list's end, and why.
struct Longer {
    Int32 id;
    const char* reason;
};
const Longer kLonger[] = {
    {32590, "the Italian grid-title list also keeps six SOSI object-type words after its title"},
};

// Entries whose text the code joins with others or takes apart.
struct Relied {
    short family;
    int index;
    const char* english;
};
const Relied kRelied[] = {
    {32580, 19, "Editing "},
    {32580, 20, " entities"},
    {32590, 1, "ASC File Import"},
};

using Lists = std::map<Int32, std::vector<std::string>>;

// The string lists as the source files hold them, read apart from the host's store.
Lists SourceLists()
{
    Lists lists;
    const std::filesystem::path dir = std::filesystem::path(KV_SOURCE_DIR) / "resources" / "strings";
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".json")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const nlohmann::json all = nlohmann::json::parse(in, nullptr, false);
        EXPECT_TRUE(all.is_array()) << entry.path();
        if (!all.is_array())
            continue;
        for (const auto& r : all) {
            if (r.value("type", "") != "STR#")
                continue;
            std::vector<std::string>& texts = lists[r.at("id").get<Int32>()];
            for (const auto& s : r.at("strings"))
                texts.push_back(s.get<std::string>());
        }
    }
    return lists;
}

std::string Leading(const std::string& s) { return s.substr(0, s.find_first_not_of(" \t\r\n")); }

std::string Trailing(const std::string& s)
{
    const std::size_t last = s.find_last_not_of(" \t\r\n");
    return last == std::string::npos ? s : s.substr(last + 1);
}

std::size_t CountOf(const std::string& s, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = s.find(part); at != std::string::npos; at = s.find(part, at + part.size()))
        ++n;
    return n;
}

std::string MenuSuffix(const std::string& s)
{
    const std::size_t at = s.find('^');
    return at == std::string::npos ? std::string() : s.substr(at);
}

std::set<std::string> Extensions(const std::string& s)
{
    static const std::regex ext(R"((^|[\s(*])(\.[A-Za-z][A-Za-z0-9]{1,3})\b)");
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(s.begin(), s.end(), ext); it != std::sregex_iterator(); ++it)
        found.insert((*it)[2]);
    return found;
}

// The host's store in UTF-8, as the add-on's plug-in carries it.
Lists StoreLists()
{
    Lists lists;
    for (const auto& [id, texts] : kvhost::res::Store().stringLists)
        for (const auto& t : texts)
            lists[id].push_back(t.ToUTF8());
    return lists;
}

struct ResourceTexts : ::testing::Test {
    kvtest::AddonSession session;
    const Lists lists = StoreLists();

    const std::vector<std::string>* List(Int32 id) const
    {
        auto it = lists.find(id);
        return it == lists.end() ? nullptr : &it->second;
    }
};

TEST_F(ResourceTexts, TheEmbeddedListsAreTheSourceFiles)
{
    EXPECT_EQ(lists, SourceLists());
}

TEST_F(ResourceTexts, EveryFamilyHasSevenListsCompleteAtTheSameIndexes)
{
    std::set<short> families(std::begin(kFamilies), std::end(kFamilies));
    for (const auto& [id, texts] : lists) {
        const short family = FamilyOf(id);
        EXPECT_NE(family, 0) << "string list " << id << " belongs to no family";
        if (family)
            families.insert(family);
    }
    for (short family : families) {
        const auto* english = List(family + kEnglish);
        ASSERT_NE(english, nullptr) << "family " << family << " has no English list";
        for (int l = 0; l < kLanguages; ++l) {
            const Int32 id = family + l;
            const auto* texts = List(id);
            ASSERT_NE(texts, nullptr) << "family " << family << " has no " << kLanguageNames[l] << " list";
            bool mayBeLonger = false;
            for (const Longer& x : kLonger)
                mayBeLonger = mayBeLonger || x.id == id;
            if (mayBeLonger)
                EXPECT_GE(texts->size(), english->size()) << id;
            else
                EXPECT_EQ(texts->size(), english->size()) << "list " << id << " (" << kLanguageNames[l] << ")";
            for (std::size_t i = 0; i < std::min(texts->size(), english->size()); ++i)
                EXPECT_EQ((*texts)[i].empty(), (*english)[i].empty())
                    << "list " << id << " #" << i + 1 << ": English \"" << (*english)[i] << "\", "
                    << kLanguageNames[l] << " \"" << (*texts)[i] << "\"";
        }
    }
}

TEST_F(ResourceTexts, OnlyTheNamedExceptionsEqualTheEnglishText)
{
    std::set<std::pair<const SameAsEnglish*, int>> used;
    for (const auto& [id, texts] : lists) {
        const short family = FamilyOf(id);
        const int l = id - family;
        const auto* english = List(family + kEnglish);
        if (!family || l == kEnglish || !english)
            continue;
        for (std::size_t i = 0; i < std::min(texts.size(), english->size()); ++i) {
            const std::string& en = (*english)[i];
            if (en.empty() || texts[i] != en)
                continue;
            const SameAsEnglish* why = nullptr;
            for (const SameAsEnglish& x : kSameAsEnglish)
                if (en == x.text && (x.languages & Lang(l)))
                    why = &x;
            EXPECT_NE(why, nullptr) << "list " << id << " #" << i + 1 << " (" << kLanguageNames[l]
                                    << ") is the English \"" << en << "\"";
            if (why)
                used.insert({why, l});
        }
    }
    // An exception that explains nothing any more goes.
    for (const SameAsEnglish& x : kSameAsEnglish)
        for (int l = 0; l < kLanguages; ++l)
            if (x.languages & Lang(l)) {
                EXPECT_TRUE(used.count({&x, l}))
                    << "\"" << x.text << "\" is no longer English in " << kLanguageNames[l] << " (" << x.reason << ")";
            }
}

TEST_F(ResourceTexts, TranslationsKeepBlanksSuffixesLineBreaksAndExtensions)
{
    for (const Relied& r : kRelied) {
        const auto* english = List(r.family + kEnglish);
        ASSERT_NE(english, nullptr) << r.family;
        ASSERT_GE(english->size(), std::size_t(r.index)) << r.family;
        EXPECT_EQ((*english)[r.index - 1], r.english) << r.family << " #" << r.index;
    }
    for (int message : {2, 3, 67}) {
        const auto* english = List(32520 + kEnglish);
        ASSERT_NE(english, nullptr);
        ASSERT_GE(english->size(), std::size_t(message));
        EXPECT_EQ(CountOf((*english)[message - 1], "\r\n"), 1u) << "message " << message;
    }
    const auto* menu = List(32500 + kEnglish);
    ASSERT_NE(menu, nullptr);
    std::set<std::string> menuSuffixes;
    for (const std::string& item : *menu)
        menuSuffixes.insert(MenuSuffix(item));
    EXPECT_TRUE(menuSuffixes.count("^E3^ES^32717")) << "the palette item's suffix";
    EXPECT_TRUE(menuSuffixes.count("^E3^ES^ED^EL")) << "the other items' suffix";

    for (const auto& [id, texts] : lists) {
        const short family = FamilyOf(id);
        const auto* english = List(family + kEnglish);
        if (!family || !english)
            continue;
        for (std::size_t i = 0; i < std::min(texts.size(), english->size()); ++i) {
            const std::string& en = (*english)[i];
            const std::string& t = texts[i];
            const std::string where = "list " + std::to_string(id) + " #" + std::to_string(i + 1) + " \"" + t + "\"";
            if (en.empty())
                continue;
            EXPECT_EQ(Leading(t), Leading(en)) << where;
            EXPECT_EQ(Trailing(t), Trailing(en)) << where;
            EXPECT_EQ(CountOf(t, "\r\n"), CountOf(en, "\r\n")) << where;
            if (family == 32500) {
                EXPECT_EQ(MenuSuffix(t), MenuSuffix(en)) << where;
            }
            for (const std::string& ext : Extensions(en))
                EXPECT_NE(t.find(ext), std::string::npos) << where << " lost " << ext;
        }
    }
}

TEST_F(ResourceTexts, EveryTextComesBackUnchangedInItsLanguage)
{
    session.GetJournal().Clear();
    std::size_t nonAscii[kLanguages] = {};
    for (const auto& [id, texts] : lists) {
        const short family = FamilyOf(id);
        if (!family)
            continue;
        gQM_Language = decltype(gQM_Language)(id - family);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(Utf8(QM_Resource_GetString(short(id), QM_Long(i + 1), true)), texts[i])
                << "list " << id << " #" << i + 1;
            for (unsigned char c : texts[i])
                if (c >= 0x80) {
                    ++nonAscii[id - family];
                    break;
                }
        }
    }
    gQM_Language = 1;
    // The scripts that need more than Latin letters were really read as such.
    EXPECT_GT(nonAscii[5], 100u) << "Japanese";
    EXPECT_GT(nonAscii[6], 100u) << "Russian";
    for (const auto& e : session.GetJournal().Entries())
        EXPECT_NE(e.detail.rfind("missed", 0), 0u) << e.service << ": " << e.detail;
}

TEST_F(ResourceTexts, TheGridImportTitleIsTranslatedInEveryLanguage)
{
    std::set<std::string> titles;
    for (int l = 0; l < kLanguages; ++l) {
        gQM_Language = decltype(gQM_Language)(l);
        const std::string title = Utf8(QM_Resource_GetString(short(32590 + l), 1, true));
        EXPECT_FALSE(title.empty()) << kLanguageNames[l];
        titles.insert(title);
    }
    gQM_Language = 1;
    EXPECT_EQ(titles.size(), std::size_t(kLanguages)) << "a language shows another's title";
    // The six object-type words stay behind the Italian title.
    const auto* italian = List(32590);
    ASSERT_NE(italian, nullptr);
    const std::vector<std::string> words(italian->begin() + 1, italian->end());
    EXPECT_EQ(words, (std::vector<std::string>{"H\xC3\xB8ydekurve", "Veggr\xC3\xB8" "ft\xC3\x85pen", "VegkantFiktiv",
                                               "VegkantAvkj\xC3\xB8rsel", "Vegdekkekant", "Vegrekkverk"}));
}

// What the loaded help resources lack: one line per item without a tooltip in every language.
std::vector<std::string> TooltipGaps()
{
    std::vector<std::string> gaps;
    const std::string variant = std::string("GDLG:") + KV_TEST_VARIANT;
    for (const auto& [key, help] : kvhost::res::Store().resources) {
        if (key.first != "DHLP")
            continue;
        const std::string where = "help " + std::to_string(key.second);
        if (!help.contains("items") || !help["items"].is_object()) {
            gaps.push_back(where + " has no items");
            continue;
        }
        const auto& items = help["items"];
        for (const auto& [item, texts] : items.items()) {
            bool complete = texts.is_array() && texts.size() == std::size_t(kLanguages);
            for (std::size_t l = 0; complete && l < texts.size(); ++l)
                complete = texts[l].is_string() && !texts[l].get<std::string>().empty();
            if (!complete)
                gaps.push_back(where + " item " + item + " lacks a tooltip in some language");
        }
        const nlohmann::json* layout = kvhost::res::Find(variant, key.second);
        if (!layout)
            layout = kvhost::res::Find("GDLG", key.second);
        if (!layout)
            continue;
        for (const auto& it : layout->value("items", nlohmann::json::array()))
            if (!items.contains(std::to_string(it.value("n", 0))))
                gaps.push_back(where + " item " + std::to_string(it.value("n", 0)) + " has no tooltip");
    }
    return gaps;
}

TEST_F(ResourceTexts, EveryHelpResourceHasATooltipPerItemAndLanguage)
{
    const std::vector<std::string> none;
    EXPECT_EQ(TooltipGaps(), none);
}

TEST(ResourceTooltips, AMissingLanguageOrItemIsFound)
{
    kvtest::AddonSession session;
    const char* json = R"([{"file":"t.json","content":[
        {"type":"GDLG","id":32100,"size":[10,10],"items":[{"n":1,"kind":"button","rect":[0,0,5,5]},
                                                          {"n":2,"kind":"button","rect":[5,0,5,5]},
                                                          {"n":3,"kind":"button","rect":[0,5,5,5]}]},
        {"type":"DHLP","id":32100,"items":{"1":["a","b","c","d","e","f","g"],"2":["a","b","c","d","e","f"],
                                            "4":["a","b","","d","e","f","g"]}},
        {"type":"DHLP","id":32101}]}])";
    std::string error;
    ASSERT_TRUE(session.LoadAddonResources(json, &error)) << error;
    EXPECT_EQ(TooltipGaps(), (std::vector<std::string>{"help 32100 item 2 lacks a tooltip in some language",
                                                       "help 32100 item 4 lacks a tooltip in some language",
                                                       "help 32100 item 3 has no tooltip", "help 32101 has no items"}));
}

}  // namespace
