// The project file: a saved and reopened project is the same; bad files are refused.
#include "Fixtures.h"
#include "ProjectText.h"
#include "db/Store.h"

#include "base/Hex.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

using namespace dbtest;

namespace {

// Needs an open Session. The order of creation is part of the contract: the mesh becomes element
// 1, the object element 2 and the section element 3, and the messages expected in Breakages() name
// elements by these numbers. An appended copy is therefore element 4.
void Populate()
{
    API_ElementMemo memo{};
    API_Element mesh = MeshWithMemo(memo);
    memo.elemInfoString = new GS::UniString(GS::UniString::FromUTF8("Gelände"));
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_Create(&mesh, &memo); }));
    // The same memo is filled again for the object below, so the mesh's handles have to be
    // released before that.
    ACAPI_DisposeElemMemoHdls(&memo);
    API_Element obj = Blank(API_ObjectID);
    // Values that a careless number format loses: 1e-300 turns into 0 with fixed decimals, and the
    // sign of -0.0 below does not show in a comparison with ==, only in the written text.
    obj.object().pos = {0.1, 1e-300};
    obj.object().angle = -0.0;
    API_AddParType p{};
    p.typeID = APIParT_CString;
    std::strcpy(p.name, "txt");
    // Since p starts zeroed, the unit after this one ends the string. The character lies outside
    // any single-byte range.
    p.value.uStr[0] = 0x263A;
    memo.params = HandleOf<API_AddParType>({p});
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_Create(&obj, &memo); }));
    ACAPI_DisposeElemMemoHdls(&memo);
    std::vector<char> block(600);
    // 31 is odd, so i * 31 modulo 256 runs through all 256 byte values in the first 256 bytes: 0,
    // 31, 62 and so on, with byte 9 at 279 - 256 = 23. Zeros and bytes above 127 are thus both in
    // the block.
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = char(i * 31);
    ASSERT_EQ(NoError, SetUserData(mesh.header.guid, block));
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_SolidLink_Create(obj.header.guid, mesh.header.guid, APISolid_SubstDown, 1); }));
    API_ModulData md{};
    md.dataVersion = 1;
    md.platformSign = 0x5757;
    md.dataHdl = BMAllocateHandle(3, 0, 0);
    // The zero in the middle means that the length has to come from the handle's size of 3;
    // reading it as a C string would stop after the first byte.
    std::memcpy(*md.dataHdl, "a\0b", 3);
    ASSERT_EQ(NoError, ACAPI_ModulData_Store(&md));
    BMKillHandle(&md.dataHdl);
    kvhost::AddViewWindow(APIWind_SectionID, "A-A");
    API_Guid cut;
    ASSERT_EQ(NoError, kvhost::AddSectionElement(1, obj.header.guid, &cut));
}

// The project's text is written element by element, yet reads as the dump of its whole tree:
// in the project file, in the test view and in the runner's report with its own members.
TEST(ProjectFile, TheTextWrittenByElementsIsTheDumpOfTheWholeTree)
{
    kvhost::Session s;
    // The empty project goes first, in the same session, so that empty lists are compared as well
    // as filled ones.
    for (bool populated : {false, true}) {
        if (populated)
            Populate();
        const std::string view = kvhost::ProjectJson();
        const nlohmann::json tree = nlohmann::json::parse(view);
        // A json object keeps its members sorted by key, so the two texts agree only if the writer
        // puts out its members in that same order, with one space of indent.
        EXPECT_EQ(view, tree.dump(1));
        EXPECT_EQ(tree["elements"].empty(), !populated);
        ASSERT_EQ(NoError, kvhost::SaveProject("tree.json"));
        std::ifstream in(s.Root() / "tree.json", std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(saved, tree.dump(1) + "\n");
        std::ostringstream report;
        // The caller's own members have to be merged in key order, not appended: "addon" sorts
        // before "attributes". The indent here is 2, against 1 in the file.
        ASSERT_TRUE(kvhost::WriteProjectJson(report, 2, {{"addon", "KorvanePlus"}, {"release", 22}}));
        nlohmann::json withMembers = tree;
        withMembers["addon"] = "KorvanePlus";
        withMembers["release"] = 22;
        EXPECT_EQ(report.str(), withMembers.dump(2));
    }
}

// Records of a fixed size that are mostly padding come back whole, zeros and all, from the
// element and from the project file.
TEST(ProjectFile, UserDataPaddedWithZerosComesBackByteForByte)
{
    kvhost::Session s;
    const std::string text = "KV3 link record";
    std::vector<std::vector<char>> blocks;
    // Three blocks for each size: the text followed by zeros, the same with one byte set halfway
    // (at 300 or 325), and zeros only. push_back copies, so setting that byte leaves the first
    // block as it was.
    for (std::size_t size : {std::size_t(600), std::size_t(650)}) {
        std::vector<char> padded(size, 0);
        std::copy(text.begin(), text.end(), padded.begin());
        blocks.push_back(padded);
        padded[size / 2] = 'm';  // a byte between runs of zeros
        blocks.push_back(padded);
        blocks.push_back(std::vector<char>(size, 0));
    }
    // guids[k] belongs to blocks[k]. Each block is compared twice, straight after it was set and
    // again after the reopen, which tells a loss in the element from a loss in the file.
    std::vector<API_Guid> guids;
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        API_Guid g;
        ASSERT_EQ(NoError, CreateHotspot(double(k), 0, &g));
        ASSERT_EQ(NoError, SetUserData(g, blocks[k]));
        EXPECT_EQ(GetUserData(g), blocks[k]) << k;
        guids.push_back(g);
    }
    ASSERT_EQ(NoError, kvhost::SaveProject("padded.json"));
    // Empties the project first, so that what is read below can only come from the file.
    kvhost::NewProject();
    std::string error;
    ASSERT_EQ(NoError, kvhost::OpenProject("padded.json", &error)) << error;
    for (std::size_t k = 0; k < blocks.size(); ++k)
        EXPECT_EQ(GetUserData(guids[k]), blocks[k]) << k;
}

TEST(ProjectFile, SavedAndReopenedProjectIsIdentical)
{
    kvhost::Session s;
    Populate();
    // The text is the measure of identity here: it covers the whole project at once, including
    // values such as -0.0 that compare equal to another one.
    const std::string before = kvhost::ProjectJson();
    ASSERT_EQ(NoError, kvhost::SaveProject("site.json"));
    GS::Array<API_Guid> meshes;
    ASSERT_EQ(NoError, ACAPI_Element_GetElemList(API_MeshID, &meshes));
    const std::vector<char> block = GetUserData(meshes[0]);
    kvhost::NewProject();
    EXPECT_TRUE(kvhost::AllElements().empty());
    std::string error;
    ASSERT_EQ(NoError, kvhost::OpenProject("site.json", &error)) << error;
    EXPECT_EQ(kvhost::ProjectJson(), before);
    ASSERT_EQ(NoError, ACAPI_Element_GetElemList(API_MeshID, &meshes));
    // The array still held the mesh from before the save; a size of 1 also shows that the call
    // replaced its content and did not add to it.
    ASSERT_EQ(meshes.GetSize(), 1u);
    EXPECT_EQ(GetUserData(meshes[0]), block);
    API_ProjectInfo info{};
    ASSERT_EQ(NoError, ACAPI_Environment_GetProjectInfo(&info));
    EXPECT_FALSE(info.untitled);
    ASSERT_NE(info.projectName, nullptr);
    EXPECT_EQ(info.projectName->ToUTF8(), "site.json");
    // The two strings are the caller's to delete.
    delete info.projectPath;
    delete info.projectName;
    // Saving again writes the same file.
    ASSERT_EQ(NoError, kvhost::SaveProject("again.json"));
    // Equal files also mean that nothing in them depends on the file's own name.
    std::ifstream a(s.Root() / "site.json"), b(s.Root() / "again.json");
    std::stringstream ta, tb;
    ta << a.rdbuf();
    tb << b.rdbuf();
    EXPECT_EQ(ta.str(), tb.str());
}

// One way to damage a good project: apply edits the parsed tree in place, and reason is the whole
// error text the open must give, compared exactly.
struct Breakage {
    const char* name;
    std::function<void(nlohmann::json&)> apply;
    std::string reason;
};

// Writes `bytes` into a record held as hex text, from byte `at` on.
void PatchHex(nlohmann::json& hex, std::size_t at, std::string_view bytes)
{
    std::string text = hex.get<std::string>();
    // Two hex digits stand for one byte, so six bytes written at byte 4 replace digits 8 to 19. As
    // many digits go in as come out, and the record keeps its size; an offset past the end makes
    // replace throw.
    text.replace(2 * at, 2 * bytes.size(), kvhost::Hex(bytes.data(), bytes.size()));
    hex = text;
}

// Returns a reference into j, so that edits reach the tree itself; it stops being valid once the
// elements array grows. Throws if the type is absent, which makes a changed fixture fail the test
// visibly.
nlohmann::json& ElementOfType(nlohmann::json& j, const char* type)
{
    for (auto& e : j["elements"])
        if (e["type"] == type)
            return e;
    throw std::runtime_error(std::string("no ") + type + " in the fixture");
}

// A name of the form a user types, cut in the middle of a two-byte character.
constexpr std::string_view kBrokenName("Pen \xE3\0", 6);

std::vector<Breakage> Breakages()
{
    using nlohmann::json;
    // Messages count from one, the arrays from zero: damage to elements[0] is reported as element
    // 1.
    return {
        {"wrongFormat", [](json& j) { j["format"] = "other"; }, "not a project file"},
        {"duplicateGuid", [](json& j) { j["elements"].push_back(j["elements"][0]); },
         "element 4: its GUID is another element's too"},
        {"unknownType", [](json& j) { j["elements"][0]["type"] = "teapot"; },
         "element 1: an element has an unknown type"},
        {"badGuid", [](json& j) { j["elements"][0]["guid"] = "not-a-guid"; }, "element 1: a GUID is malformed"},
        {"countsBeyondMemo", [](json& j) { j["elements"][0]["part"]["poly.nCoords"] = 50; },
         "element 1: an element's memo does not match its counts (-2130312940)"},
        {"levelEndsBeyondPoints", [](json& j) { j["elements"][0]["memo"]["meshLevelEnds"][1] = 99; },
         "element 1: an element's memo does not match its counts (-2130312940)"},
        {"levelEndsPastTheirCount", [](json& j) { ElementOfType(j, "mesh")["memo"]["meshLevelEnds"].push_back(40); },
         "element 1: a mesh holds more level points or lines than it counts"},
        {"levelPointsPastTheirCount", [](json& j) {
             // Only the list gets longer. The mesh's own count is left alone, so the list now
             // exceeds it by one.
             ElementOfType(j, "mesh")["memo"]["meshLevelCoords"].push_back(json::array({1, 1, 1, 9}));
         },
         "element 1: a mesh holds more level points or lines than it counts"},
        {"parameterNameNotUtf8", [](json& j) {
             // The record is the hex text of the struct's bytes, which is why the place of the
             // name comes from offsetof.
             PatchHex(ElementOfType(j, "object")["memo"]["params"][0]["record"], offsetof(API_AddParType, name),
                      kBrokenName);
         },
         "element 2: a parameter name is not UTF-8"},
        {"attributeNameNotUtf8", [](json& j) {
             // An attribute's record begins with its head, so the name's offset in the head holds
             // for whichever attribute comes first.
             PatchHex(j["attributes"][0]["record"], offsetof(API_Attr_Head, name), kBrokenName);
         },
         "attribute 1: a name is not UTF-8"},
        {"oddHex", [](json& j) { j["elements"][0]["userData"]["data"] = "abc"; },
         "element 1: user data has an odd number of hex digits"},
        {"layerOutOfRange", [](json& j) { j["elements"][0]["header"]["layer"] = 70000; },
         "element 1: layer is out of range"},
        {"linkToMissing", [](json& j) { j["links"][0]["target"] = "00000000-0000-0000-0000-000000000001"; },
         "a solid link names a missing element"},
        {"elementInNoDatabase", [](json& j) { j["elements"][0]["database"]["index"] = 7; },
         "element 1: it lies in no database of the project"},
        {"noFirstLayer", [](json& j) {
             // The entries to keep go into a new array, because erasing from the list inside the
             // loop would invalidate its iterators. Other attributes of type 2, and those of other
             // types with index 1, stay.
             json kept = json::array();
             for (auto& a : j["attributes"])
                 if (!(a["type"] == 2 && a["index"] == 1))
                     kept.push_back(a);
             j["attributes"] = kept;
         },
         "the project has no first layer"},
        {"truncated", [](json& j) { j = json::parse(j.dump().substr(0, 300), nullptr, false); },
         "the project file is not JSON"},
    };
}

// The parameter is an index into Breakages().
class BrokenFile : public ::testing::TestWithParam<std::size_t> {};

TEST_P(BrokenFile, IsRefusedAndTheProjectStays)
{
    kvhost::Session s;
    Populate();
    ASSERT_EQ(NoError, kvhost::SaveProject("good.json"));
    nlohmann::json j = nlohmann::json::parse(kvhost::ProjectJson());
    // Breakages() builds a new list on each call; b is a copy and so outlives the temporary it was
    // taken from.
    const Breakage b = BrokenFile::GetParam() < Breakages().size() ? Breakages()[GetParam()] : Breakage{};
    b.apply(j);
    {
        // The inner block closes the stream, so the file is complete on disk before the open reads
        // it.
        std::ofstream out(s.Root() / "bad.json");
        // The "truncated" case leaves a discarded value, because its parse runs without
        // exceptions. Such a value has no JSON text, so the cut-off beginning of a file is written
        // in its stead.
        out << (j.is_discarded() ? std::string("{\"format\": \"kvhost-pro") : j.dump());
    }
    API_Guid extra;
    // This hotspot is in neither file. If the refused open had replaced or reloaded anything, it
    // would be missing from the text compared below.
    ASSERT_EQ(NoError, CreateHotspot(9, 9, &extra));
    const std::string before = kvhost::ProjectJson();
    std::string error;
    EXPECT_EQ(APIERR_BADPROJECTFILE, kvhost::OpenProject("bad.json", &error)) << b.name;
    EXPECT_EQ(error, b.reason) << b.name;
    EXPECT_EQ(kvhost::ProjectJson(), before) << b.name;
}

// The range follows the size of the list, so a new entry there becomes a test by itself. Its name
// must be unique and made of letters and digits, as it becomes part of the test's name.
INSTANTIATE_TEST_SUITE_P(Db, BrokenFile, ::testing::Range<std::size_t>(0, Breakages().size()),
                         [](const auto& info) { return std::string(Breakages()[info.param].name); });

TEST(ProjectFile, MissingFileAndRefusedSave)
{
    kvhost::Session s;
    EXPECT_EQ(ErrIOFileNotFound, kvhost::OpenProject("none.json"));
    // Makes the coming save fail with this code. The checks after it show that such a save leaves
    // no file and that the project stays untitled, without a path.
    s.FailNext("SaveProject", ErrIOGeneral);
    EXPECT_EQ(ErrIOGeneral, kvhost::SaveProject("x.json"));
    EXPECT_FALSE(std::filesystem::exists(s.Root() / "x.json"));
    API_ProjectInfo info{};
    ASSERT_EQ(NoError, ACAPI_Environment_GetProjectInfo(&info));
    EXPECT_TRUE(info.untitled);
    EXPECT_EQ(info.projectPath, nullptr);
}

// What the open accepts as a name the save can write again, and the other way round.
TEST(ProjectFile, NamesInRecordsAreReadAsTheyCanBeWritten)
{
    // The invalid cases sit at the edges of UTF-8: ED A0 80 would decode to U+D800, the first
    // surrogate, and F4 90 80 80 to U+110000, one past the last code point.
    const struct {
        std::string_view name;
        bool utf8;
    } cases[] = {
        {"Pen \xC3\xA3", true},          // two-byte character
        {"\xF0\x9F\x8C\xB2 tree", true},  // four-byte character
        {"Pen \xE3", false},              // cut after its first byte
        {"\xC0\x80", false},              // overlong zero
        {"\xED\xA0\x80", false},          // a UTF-16 surrogate
        {"\xF4\x90\x80\x80", false},      // beyond U+10FFFF
        {"\xA3", false},                  // a lone continuation byte
    };
    for (const auto& c : cases) {
        // A fresh session for each name, so that a project opened for one case does not carry over
        // into the next.
        kvhost::Session s;
        Populate();
        nlohmann::json j = nlohmann::json::parse(kvhost::ProjectJson());
        std::string name(c.name);
        // The patch overwrites only as many bytes as it is given. Without the zero, the one-byte
        // name A3 put over "txt" would read as A3 followed by "xt".
        name.push_back('\0');
        PatchHex(ElementOfType(j, "object")["memo"]["params"][0]["record"], offsetof(API_AddParType, name), name);
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before it is opened below.
        std::ofstream(s.Root() / "named.json") << j.dump();
        std::string error;
        EXPECT_EQ(kvhost::OpenProject("named.json", &error), c.utf8 ? NoError : APIERR_BADPROJECTFILE) << error;
        // Ties the two sides together: a name that the open let in must not make the next save
        // fail.
        if (c.utf8)
            EXPECT_EQ(kvhost::SaveProject("again.json"), NoError);
        else
            EXPECT_EQ(error, "element 2: a parameter name is not UTF-8");
    }
}

// Entries that the add-on's level handles held beyond the mesh's counts are not
// saved; the file reopens with the level lines the mesh counts.
TEST(ProjectFile, MeshLevelListsAreSavedAsCounted)
{
    kvhost::Session s;
    API_ElementMemo memo{};
    API_Element mesh = MeshWithMemo(memo);
    // The fixture's own handle is released before the pointer is overwritten; otherwise it would
    // leak.
    BMKillHandle(reinterpret_cast<GSHandle*>(&memo.meshLevelEnds));
    // The ends are running totals over the level points: 2 closes a line of two points and 3 a
    // line of one. The mesh counts two lines and three points, so the 40 is surplus and points
    // past the list.
    memo.meshLevelEnds = HandleOf<Int32>({2, 3, 40});
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_Create(&mesh, &memo); }));
    ACAPI_DisposeElemMemoHdls(&memo);
    ASSERT_EQ(NoError, kvhost::SaveProject("mesh.json"));
    std::string error;
    ASSERT_EQ(NoError, kvhost::OpenProject("mesh.json", &error)) << error;
    // The element keeps its GUID through save and open, so the one filled in at creation still
    // finds it.
    ASSERT_EQ(NoError, ACAPI_Element_GetMemo(mesh.header.guid, &memo, APIMemoMask_MeshLevel));
    EXPECT_EQ(VectorOf(memo.meshLevelEnds), (std::vector<Int32>{2, 3}));
    EXPECT_EQ(VectorOf(memo.meshLevelCoords).size(), 3u);
    ACAPI_DisposeElemMemoHdls(&memo);
}

// A name the add-on handed over in another encoding cannot go into the file: the
// save is refused and says why, and the old file stays.
TEST(ProjectFile, SaveRefusesANameThatIsNotUtf8)
{
    kvhost::Session s;
    ASSERT_EQ(NoError, CreateHotspot(1, 2));
    // A good save first, so that there is an old file for the refused save to leave alone.
    ASSERT_EQ(NoError, kvhost::SaveProject("site.json"));
    std::ifstream before(s.Root() / "site.json");
    std::stringstream saved;
    saved << before.rdbuf();
    API_ElementMemo memo{};
    API_Element obj = Blank(API_ObjectID);
    API_AddParType p{};
    p.typeID = APIParT_Length;
    // Six bytes, the closing zero included. In UTF-8, E3 opens a three-byte sequence and a zero
    // cannot continue it, so the name is invalid.
    std::memcpy(p.name, kBrokenName.data(), kBrokenName.size());
    memo.params = HandleOf<API_AddParType>({p});
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_Create(&obj, &memo); }));
    ACAPI_DisposeElemMemoHdls(&memo);
    GSErrCode err = NoError;
    // By default the JSON library throws when it dumps text that is not UTF-8; the save has to
    // turn this into an error code and not let it reach the caller.
    EXPECT_NO_THROW(err = kvhost::SaveProject("site.json"));
    EXPECT_EQ(err, APIERR_BADNAME);
    EXPECT_NE(s.GetJournal().Text().find("not UTF-8"), std::string::npos) << s.GetJournal().Text();
    std::ifstream after(s.Root() / "site.json");
    std::stringstream kept;
    kept << after.rdbuf();
    EXPECT_EQ(kept.str(), saved.str());
    // A refused save must not leave its temporary file beside the old one.
    EXPECT_FALSE(std::filesystem::exists(s.Root() / "site.json.tmp"));
    // The test view still has to give a text for a project holding this name, even though the save
    // refuses it.
    EXPECT_NO_THROW(kvhost::ProjectJson());
}

// Group and hotlink references in a damaged file may loop: the host follows
// them with a bound and reports the loop instead of hanging.
TEST(ProjectFile, ReferenceLoopsFromAFileAreGuarded)
{
    kvhost::Session s;
    API_Element g1 = Blank(API_GroupID), g2 = Blank(API_GroupID), h1 = Blank(API_HotlinkID), h2 = Blank(API_HotlinkID);
    ASSERT_EQ(NoError, Command([&] {
        // EXPECT and not ASSERT, since ASSERT returns without a value and this lambda has to
        // return an error code. The last creation's code becomes the command's result.
        EXPECT_EQ(NoError, ACAPI_Element_Create(&g1, nullptr));
        EXPECT_EQ(NoError, ACAPI_Element_Create(&g2, nullptr));
        EXPECT_EQ(NoError, ACAPI_Element_Create(&h1, nullptr));
        return ACAPI_Element_Create(&h2, nullptr);
    }));
    API_Element member = Blank(API_HotspotID);
    // The member belongs to g1 and h1, so following its group or its hotlink leads into one of the
    // loops made below.
    member.header.groupGuid = g1.header.guid;
    member.header.hotlinkGuid = h1.header.guid;
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_Create(&member, nullptr); }));
    // The host itself refuses to close a loop.
    API_Element loop = g1;
    // The shortest loop there is: a group that is its own parent.
    loop.header.groupGuid = g1.header.guid;
    API_Element mask;
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    // Only groupGuid is marked, so the change is judged on that field alone.
    ACAPI_ELEMENT_HEAD_MASK_SET(mask, groupGuid);
    EXPECT_EQ(APIERR_CIRCULARREF, Command([&] { return ACAPI_Element_Change(&loop, &mask, nullptr, 0, true); }));
    // A file may hold one anyway.
    nlohmann::json j = nlohmann::json::parse(kvhost::ProjectJson());
    // The file names elements by this text. The comparisons below need exactly the same form, or
    // no loop would be written and the last checks would fail.
    const std::string t1 = APIGuid2GSGuid(g1.header.guid).ToText(), t2 = APIGuid2GSGuid(g2.header.guid).ToText();
    const std::string l1 = APIGuid2GSGuid(h1.header.guid).ToText(), l2 = APIGuid2GSGuid(h2.header.guid).ToText();
    // Closes two loops of length two: g1 to g2 and back, h1 to h2 and back.
    for (auto& e : j["elements"]) {
        if (e["guid"] == t1)
            e["header"]["groupGuid"] = t2;
        if (e["guid"] == t2)
            e["header"]["groupGuid"] = t1;
        if (e["guid"] == l1)
            e["header"]["hotlinkGuid"] = l2;
        if (e["guid"] == l2)
            e["header"]["hotlinkGuid"] = l1;
    }
    std::ofstream(s.Root() / "loop.json") << j.dump();
    // Loops do not make the open refuse the file, unlike a solid link to a missing element; they
    // come to light only when a call follows the references.
    ASSERT_EQ(NoError, kvhost::OpenProject("loop.json"));
    API_Neig** neigs = reinterpret_cast<API_Neig**>(BMAllocateHandle(sizeof(API_Neig), ALLOCATE_CLEAR, 0));
    (*neigs)[0].guid = member.header.guid;
    EXPECT_EQ(APIERR_CIRCULARREF, ACAPI_Element_Select(neigs, 1, true));
    // BMKillHandle takes the address of a GSHandle, hence the copy. neigs itself keeps the old
    // address and must not be used afterwards.
    GSHandle h = reinterpret_cast<GSHandle>(neigs);
    BMKillHandle(&h);
    // The filter can only answer yes or no, so a loop comes out as not editable and not as an
    // error code.
    EXPECT_FALSE(ACAPI_Element_Filter(member.header.guid, APIFilt_IsEditable));
}

}  // namespace
