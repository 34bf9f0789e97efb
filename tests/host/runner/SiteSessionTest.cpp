// The site session (examples/site-session.json) on a smaller valley, in both plug-ins: it
// plays, and the demo's report checks pass on it; chosen through the Language menu item
// in each of the seven languages, it plays without a missed lookup, and every dialog's
// title and tooltip the user saw differs from the English run's.
#include "Kvhost.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

namespace runnertest {
namespace {

// A thinner sampling of the same valley: a few hundred points keep each run well under a second.
constexpr int kValleyPoints = 600;
constexpr short kLanguageDialog = 32734, kLanguageList = 3;
constexpr int kEnglish = 1;

// Texts a translation may share with English, and why.
struct SameAsEnglish {
    const char* text;
    int language;  // -1: every language
    const char* reason;
};
const SameAsEnglish kSameAsEnglish[] = {
    {"", -1, "the palettes have no title"},
    {"KorvanePlus", -1, "the product's name titles the language dialog"},
    {"Point", 2, "the same word in French"},
    {"Terrain", 2, "the same word in French"},
    {"Version", 2, "the same word in French"},
    {"Polygon", 3, "the same word in German"},
    {"Plateau", 3, "the same word in German"},
    {"Version", 3, "the same word in German"},
};

bool MayEqualEnglish(const std::string& text, int language)
{
    for (const SameAsEnglish& s : kSameAsEnglish)
        if (text == s.text && (s.language < 0 || s.language == language))
            return true;
    return false;
}

// What the journal's "DGShown" lines say the user saw: per dialog, "title" and each
// tooltip by its item's number; a dialog shown again must show the same.
using Shown = std::map<std::string, std::map<std::string, std::string>>;

// The JSON text at `at` (a quoted text), read; `at` moves past it.
bool ReadQuoted(const std::string& line, std::size_t& at, std::string& out)
{
    if (at >= line.size() || line[at] != '"')
        return false;
    std::size_t end = at + 1;
    while (end < line.size() && line[end] != '"')
        end += line[end] == '\\' ? 2 : 1;
    if (end >= line.size())
        return false;
    const nlohmann::json text = nlohmann::json::parse(line.substr(at, end + 1 - at), nullptr, false);
    if (!text.is_string())
        return false;
    out = text.get<std::string>();
    at = end + 1;
    return true;
}

Shown ShownTexts(const std::string& output)
{
    Shown shown;
    std::istringstream lines(output);
    std::string line;
    const std::string head = "  DGShown: ";
    while (std::getline(lines, line)) {
        if (line.rfind(head, 0) != 0)
            continue;
        std::size_t at = head.size();
        const std::size_t space = line.find(' ', at);
        const std::string dialog = line.substr(at, space - at);
        std::map<std::string, std::string> texts;
        at = space + std::string(" title ").size();
        bool ok = ReadQuoted(line, at, texts["title"]);
        while (ok && at < line.size()) {
            ok = line.compare(at, 3, " | ") == 0;
            at += 3;
            const std::size_t gap = line.find(' ', at);
            ok = ok && gap != std::string::npos;
            if (!ok)
                break;
            const std::string item = line.substr(at, gap - at);
            at = gap + 1;
            ok = ReadQuoted(line, at, texts[item]);
        }
        EXPECT_TRUE(ok) << "cannot read: " << line;
        const auto known = shown.find(dialog);
        if (known != shown.end()) {
            EXPECT_EQ(known->second, texts) << "dialog " << dialog << " shown again with other texts";
        }
        shown[dialog] = texts;
    }
    return shown;
}

class SiteSession : public KvhostRun {
protected:
    // The session's scenario beside a smaller valley; the language, when given, chosen first
    // through the add-on's menu.
    fs::path Prepare(int language = -1, int points = kValleyPoints) const
    {
        const std::string cmd = "/usr/bin/python3 '" + (fs::path(KV_SOURCE_DIR) / "examples" / "make_valley.py").string() +
                                "' '" + (Dir() / "valley.txt").string() + "' --points " + std::to_string(points);
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        std::ifstream in(fs::path(KV_SOURCE_DIR) / "examples" / "site-session.json", std::ios::binary);
        nlohmann::json scenario = nlohmann::json::parse(in, nullptr, false);
        EXPECT_TRUE(scenario.is_object() && scenario["actions"].is_array());
        if (language >= 0) {
            const nlohmann::json choose = nlohmann::json::array(
                {{{"action", "answer dialog"},
                  {"dialog", kLanguageDialog},
                  {"steps", {{{"do", "row"}, {"item", kLanguageList}, {"row", language + 1}}, {{"do", "ok"}}}}},
                 {{"action", "menu"}, {"item", 2}}});
            nlohmann::json actions = choose;
            for (const auto& a : scenario["actions"])
                actions.push_back(a);
            scenario["actions"] = actions;
        }
        return Write("session.json", scenario.dump(1));
    }

    Result PlayIn(const Variant& v, const fs::path& scenario) const
    {
        return Run({"--addon", v.plugin, "--release", v.release, "--scenario", scenario.string(), "--out",
                    Out().string()});
    }

    // scripts/site-report's text on the last run; its status in `status`.
    std::string Report(const fs::path& scenario, int& status) const
    {
        const fs::path report = Dir() / "report.txt";
        const std::string cmd = "/usr/bin/python3 '" +
                                (fs::path(KV_SOURCE_DIR) / "scripts" / "site-report").string() + "' '" +
                                scenario.string() + "' '" + (Dir() / "kvhost.log").string() + "' '" + Out().string() +
                                "' 0 > '" + report.string() + "' 2>&1";
        status = std::system(cmd.c_str());
        std::ifstream in(report);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

class SiteSessionIn : public SiteSession, public ::testing::WithParamInterface<Variant> {};

// The checks scripts/demo makes on the whole valley hold on the smaller one.
TEST_P(SiteSessionIn, PlaysAndPassesTheReportChecks)
{
    const fs::path scenario = Prepare();
    const Result r = PlayIn(GetParam(), scenario);
    ASSERT_EQ(r.status, 0) << r.output;
    ExpectNoSanitizerReport(r);
    EXPECT_EQ(r.output.find("missed:"), std::string::npos) << r.output;
    int status = -1;
    const std::string text = Report(scenario, status);
    EXPECT_EQ(status, 0) << text;
    EXPECT_NE(text.find("checks: all passed"), std::string::npos) << text;
    EXPECT_NE(text.find(", markers 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("offset after reopening: x 512000.000, y 6791000.000"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Runner, SiteSessionIn, ::testing::ValuesIn(kVariants),
                         [](const auto& info) { return std::string(info.param.name); });

// A denser valley has points closer than the import's distance filter: the import drops them,
// and the report's check of the imported points follows the filter.
TEST_F(SiteSession, TheReportFollowsTheImportsDistanceFilterOnADenserValley)
{
    const fs::path scenario = Prepare(-1, 10000);
    const Result r = PlayIn(kVariants[0], scenario);
    ASSERT_EQ(r.status, 0) << r.output;
    int status = -1;
    const std::string text = Report(scenario, status);
    EXPECT_EQ(status, 0) << text;
    EXPECT_NE(text.find("checks: all passed"), std::string::npos) << text;
}

// On the whole valley, the road along this polyline makes an overlay where a crossing rounds
// onto a point of the terrain's triangulation: the terrain's model is still made, the road
// in it.
TEST_F(SiteSession, ARoadWhoseOverlayRoundsACrossingOntoAPointIsModelled)
{
    fs::copy_file(fs::path(KV_SOURCE_DIR) / "examples" / "valley.txt", Dir() / "valley.txt");
    std::ifstream in(fs::path(KV_SOURCE_DIR) / "examples" / "site-session.json", std::ios::binary);
    nlohmann::json scenario = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(scenario.is_object() && scenario["actions"].is_array());
    nlohmann::json actions = nlohmann::json::array();
    for (auto a : scenario["actions"]) {
        if (a.value("id", "") == "axis")
            a["points"] = {{80, 90}, {200, 150}, {300, 220}, {410, 290}};
        actions.push_back(a);
        if (a.value("action", "") == "press" && a.value("dialog", 0) == 32402 && a.value("item", 0) == 4)
            break;  // the road made
    }
    scenario["actions"] = actions;
    const Result r = PlayIn(kVariants[0], Write("session.json", scenario.dump(1)));
    ASSERT_EQ(r.status, 0) << r.output;
    ExpectNoSanitizerReport(r);
    EXPECT_NE(r.output.find("    KV3_ROAD: 3\n"), std::string::npos) << r.output;
    const std::size_t at = r.output.find("  mesh 1 \"TERRAIN\": ");
    ASSERT_NE(at, std::string::npos) << r.output;
    double with = 0, without = 0;
    ASSERT_EQ(std::sscanf(r.output.c_str() + at, "  mesh 1 \"TERRAIN\": %lf m3, %lf m3", &with, &without), 2);
    EXPECT_GT(std::fabs(with - without), 1.0) << "the road changes the terrain's volume";
}

struct LanguageRun {
    Variant variant;
    int language;
};
const char* const kCodes[] = {"ita", "int", "fra", "ger", "spa", "jap", "rus"};
void PrintTo(const LanguageRun& r, std::ostream* os) { *os << r.variant.name << " " << kCodes[r.language]; }

std::vector<LanguageRun> LanguageRuns()
{
    std::vector<LanguageRun> runs;
    for (const Variant& v : kVariants)
        for (int language = 0; language < 7; ++language)
            if (language != kEnglish)
                runs.push_back({v, language});
    return runs;
}

class SiteSessionLanguage : public SiteSession, public ::testing::WithParamInterface<LanguageRun> {};

TEST_P(SiteSessionLanguage, PlaysWithEveryTextFoundAndTranslated)
{
    const LanguageRun& p = GetParam();
    const Result english = PlayIn(p.variant, Prepare(kEnglish));
    ASSERT_EQ(english.status, 0) << english.output;
    const Shown reference = ShownTexts(english.output);
    const Result r = PlayIn(p.variant, Prepare(p.language));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("missed:"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("_ERR_NO_"), std::string::npos) << r.output;
    const Shown shown = ShownTexts(r.output);
    EXPECT_EQ(shown.size(), reference.size()) << "the same dialogs open in every language";
    for (const auto& [dialog, texts] : shown) {
        const auto en = reference.find(dialog);
        ASSERT_NE(en, reference.end()) << "dialog " << dialog << " opens only in this language";
        for (const auto& [item, text] : texts) {
            const auto enText = en->second.find(item);
            ASSERT_NE(enText, en->second.end()) << "dialog " << dialog << " item " << item;
            if (text == enText->second) {
                EXPECT_TRUE(MayEqualEnglish(text, p.language))
                    << "dialog " << dialog << " " << item << " shows the English \"" << text << "\"";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Runner, SiteSessionLanguage, ::testing::ValuesIn(LanguageRuns()), [](const auto& info) {
    return std::string(info.param.variant.name) + "_" + kCodes[info.param.language];
});

}  // namespace
}  // namespace runnertest
