// The shapefile GIS-object import through the host and the scripted user: a new GIS object made
// from the prototype for the chosen fields, existing objects offered or associated by hand, one
// object a part with its coordinates and its row's cells, the naming refusals, and Cancel
// leaving project and library as they were.
#include "ProjectData.h"
#include "SHPFile.h"
#include "DialogsSHP.h"
#include "Main.h"
#include "ObjectLP.h"

#include "../terrain/TerrainFixtures.h"
#include "ParamFixture.h"
#include "SHPFixtures.h"
#include "ScriptedUser.h"
#include "SettingsDialog.h"
#include "SessionLibrary.h"

#include "CollectorProbe.h"
#include "FaultLoop.h"
#include "QM_General.h"
#include "QM_Guard.h"
#include "QM_Language.h"
#include "QM_LibPart.h"
#include "QM_Params.h"
#include "QM_StringUnits.h"

#include "API/HostErrors.h"
#include "API/LibPart.h"
#include "IO/File.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace shptest;
using kvtest::ScriptedUser;

// Numbers of the dialogs, followed by the items the tests use in them. They have to agree with the
// dialogs' own definitions, since the scripted user finds items by number alone.
constexpr short kChoose = 32530, kChooseObjects = 5;
constexpr short kLoad = 32571, kAssociate = 32533, kName = 32534;
constexpr short kObjectPopUp = 7, kLoadDistance = 9;
// Items of the association dialog: a radio button for each way of choosing the object, and the
// lists and pop-ups that go with them.
constexpr short kRadioNew = 3, kNewList = 7, kSelectAll = 8, kRadioExisting = 9, kExistingPopUp = 10,
                kRadioAssociate = 12, kWholePopUp = 14, kAssociatePopUp = 16, kAssociateList = 17;
constexpr short kNameText = 3;

// A path at the root of the host's file system, with the separator of the host variant the tests
// are built for.
std::string HostPath(std::string const& name)
{
    return (std::string(KV_TEST_VARIANT) == "win" ? "\\" : "/") + name;
}

// Goes through the host's own file calls, so the import finds the file under the same path that
// HostPath gives to the file dialog. An existing file is overwritten, which lets a test replace
// the table that SetUp wrote.
void WriteHost(std::string const& name, std::string const& bytes)
{
    IO::File f(IO::Location(GS::UniString::FromUTF8(HostPath(name))), IO::OnNotFound::Create);
    ASSERT_EQ(f.Open(IO::File::WriteEmptyMode), NoError) << name;
    ASSERT_EQ(f.WriteBin(bytes.data(), bytes.size()), NoError);
    ASSERT_EQ(f.Close(), NoError);
}

// One part from point 0, with two values a vertex. Nothing closes the ring, so callers repeat the
// first vertex at the end.
std::string Polygon(std::vector<std::vector<double>> const& ring)
{
    return PolyContent(SHP_Polygon, {0}, ring, false, false);
}

// A square of 4 distinct vertices, a null shape, a self-crossing part and a polygon too small;
// the table has NAME (text) and AREA (2 decimals).
std::string Parcels()
{
    // The third ring crosses itself because the edge from (30, 10) to (24, -3) passes y = 0 at
    // about x = 25.4, on the edge from (20, 0) to (30, 0). The last one has an area of 0.00005.
    // Four records stand for four table rows, paired by position.
    return Header() + Record(1, Polygon({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}})) + Record(2, NullContent()) +
           Record(3, Polygon({{20, 0}, {30, 0}, {30, 10}, {24, -3}, {20, 0}})) +
           Record(4, Polygon({{50, 0}, {50, 0.01}, {50.01, 0.01}, {50, 0}}));
}

// Takes at most four areas, one for each name, and none longer than 8 characters, as the padding
// is computed by subtraction.
std::string ParcelsTable(std::vector<std::string> const& areas = {"12.50", "", "7.25", "1.00"})
{
    std::vector<std::string> rows;
    const char* names[] = {"north", "none", "east", "tiny"};
    for (std::size_t k = 0; k < areas.size(); ++k) {
        const std::string n = names[k];
        // Flag, text padded on the right, number padded on the left: 1 + 8 + 8 = 17 bytes, the
        // record length Table works out for these two fields.
        rows.push_back(" " + n + std::string(8 - n.size(), ' ') + std::string(8 - areas[k].size(), ' ') + areas[k]);
    }
    return Table({{"NAME", 'C', 8, 0}, {"AREA", 'N', 8, 2}}, rows);
}

// A copy that owns its data, so it can be used after the host's handle is released. Arrays fill
// cells, rows and cols, strings fill text, and everything else fills value.
struct Param {
    std::string name, description;
    long type = 0;
    double value = 0;
    std::u16string text;
    std::vector<double> cells;
    int rows = 0, cols = 0;
};

// Accepts a null handle and then gives an empty map. The handle still belongs to the caller, who
// disposes of it.
std::map<std::string, Param> Params(API_AddParType** h)
{
    std::map<std::string, Param> out;
    const QM_Long n = h ? QM_ParamsCount(h) : 0;
    for (QM_Long i = 0; i < n; ++i) {
        API_AddParType const& p = (*h)[i];
        Param q;
        q.name = p.name;
        q.description = kvtest::Utf8(QM_FromUnits(p.uDescname, UInt32(std::char_traits<char16_t>::length(
                                                                    reinterpret_cast<char16_t const*>(p.uDescname)))));
        q.type = p.typeID;
        // Asked before the type: an array has an element type too, but its values lie in a handle
        // and not in the value itself.
        if (p.typeMod == API_ParArray) {
            q.cells = kvtest::HandleReals(p);
            q.rows = p.dim1;
            q.cols = p.dim2;
        } else if (p.typeID == APIParT_CString) {
            q.text = reinterpret_cast<char16_t const*>(p.value.uStr);
        } else {
            q.value = p.value.real;
        }
        out[q.name] = q;
    }
    return out;
}

// Keeps the order of the parameter list, which the map from Params loses by sorting on the name;
// tests of the parameter order need this one.
std::vector<std::string> ParamNames(API_AddParType** h)
{
    std::vector<std::string> out;
    for (QM_Long i = 0; h && i < QM_ParamsCount(h); ++i)
        out.push_back((*h)[i].name);
    return out;
}

// Every object element with its parameters, in the host's order.
std::vector<std::map<std::string, Param>> Objects()
{
    std::vector<std::map<std::string, Param>> out;
    for (const API_Guid& g : kvhost::AllElements()) {
        API_Element e{};
        e.header.guid = g;
        // Elements of other types, and those the host will not give, are passed over without a
        // failure.
        if (ACAPI_Element_Get(&e) != NoError || e.header.typeID != API_ObjectID)
            continue;
        API_ElementMemo memo{};
        EXPECT_EQ(ACAPI_Element_GetMemo(g, &memo, APIMemoMask_AddPars), NoError);
        out.push_back(Params(memo.params));
        // Possible here because Params has copied everything; without it each element read would
        // leave its memo allocated.
        ACAPI_DisposeElemMemoHdls(&memo);
    }
    return out;
}

// The add-on writes its parts into this folder, so whether the file is there shows whether a part
// was really kept.
std::filesystem::path LibraryFile(std::string const& name)
{
    return kvhost::lib::AddonFolder() / "QVW_Library" / (name + ".gsm");
}

// Looks the part up in the loaded library by name; the tests take a result below 1 as "not there".
QM_Long Part(char const* name) { return QM_LibPart::Index(name, APILib_ObjectID); }

// The import works through globals, so they are set to their starting values both before and after
// each test; otherwise an offset or parameter list from one import would reach the next. The
// session is declared before the user and so outlives it.
struct SHPObjects : testing::Test {
    terraintest::TerrainSession session;
    ScriptedUser user;
    long fixed = 0;

    void SetUp() override
    {
        gOffset = {0, 0};
        gShapeH = kSHPEmptyMin;
        gParams.clear();
        WriteHost("parcels.shp", Parcels());
        WriteHost("parcels.dbf", ParcelsTable());
        // The add-on's library, loaded as the import's first lookup loads it.
        QM_Long proto = -1;
        ASSERT_TRUE(QM_General::GetLPIdxFullLib(QM_String("GIS_PROTOTYPE"), proto, false, QM_String(),
                                                APILib_ObjectID));
        // Tells where an object's own parameters begin in its list, after the fixed ones from the
        // prototype.
        fixed = GISFixedParamCount();
        gNFixParams = fixed;
    }
    void TearDown() override
    {
        gOffset = {0, 0};
        gShapeH = kSHPEmptyMin;
        gParams.clear();
    }
    // Up to the association dialog, with the object pop-up's entries.
    kvhost::DialogSteps& Start(std::vector<std::string> const& offered = {"none of these"})
    {
        // Nothing happens yet: these calls only queue what the user will do, in the order the
        // dialogs open. A test adds its steps to the association dialog returned here and then
        // calls ImportSHAPE, which plays them.
        user->Dialog(kChoose).Click(kChooseObjects);
        user->ChooseFiles({HostPath("parcels.shp")});
        user->Dialog(kLoad).ExpectPopUp(kObjectPopUp, offered, 1).TypeReal(kLoadDistance, 0).OK();
        return user->Dialog(kAssociate);
    }
    // A GIS object of its own with these own parameters after the fixed ones.
    void MakeObject(std::string const& name, std::vector<std::tuple<std::string, std::string, long>> const& own)
    {
        // The global list is the input of UpdateParamsSect, which is why it is filled here instead
        // of being passed along.
        gParams.clear();
        for (auto const& [n, desc, type] : own) {
            SHPParamData d;
            d.description = QM_String(desc.c_str());
            d.type = type;
            gParams.push_back(d);
        }
        // The new part is the prototype with changed sections: they are read from it, rewritten
        // for the parameters in gParams, and saved under the new name.
        QM_List<QM_LibPartSection> sections;
        ASSERT_TRUE(QM_LibPart::Sections(Part("GIS_PROTOTYPE"), sections, nullptr));
        ASSERT_TRUE(UpdateParamsSect(QM_String(name.c_str()), &sections));
        QM_String parent;
        // The parent is what makes a part a GIS object: the new part is given the identifier of
        // GIS_SUBTYPE, the same one the import's own parts are checked for.
        ASSERT_TRUE(QM_LibPart::OwnUnID(QM_String("GIS_SUBTYPE"), APILib_ObjectID, parent));
        QM_Location file;
        file = QM_Location::AddOnLocation(true);
        file.path += (std::string(KV_TEST_VARIANT) == "win" ? "\\QVW_Library" : "/QVW_Library");
        ASSERT_TRUE(QM_LibPart::Create(Part("GIS_PROTOTYPE"), file, sections, true, false, QM_String(name.c_str()),
                                       parent, true, nullptr, nullptr, nullptr, true, nullptr, nullptr, nullptr));
        // Emptied again so that the import under test does not start with this object's
        // parameters.
        gParams.clear();
    }
};

TEST_F(SHPObjects, ANewObjectOfTheChosenFieldsAndOneObjectAPartInOneUndoStep)
{
    ASSERT_EQ(fixed, 24);
    // With no GIS object in the library yet, the two choices that need one are disabled. The box
    // selects both fields and then shows unticked again.
    Start()
        .ExpectEnabled(kRadioExisting, false)
        .ExpectEnabled(kRadioAssociate, false)
        .ExpectListRows(kNewList, {{"", "NAME"}, {"", "AREA"}})
        .Tick(kSelectAll)
        .ExpectChecked(kSelectAll, false)
        .OK();
    // The first three names are refused and leave the dialog open for the next one: a path that
    // leaves the folder, a name with a file extension, and an empty one. Each costs one of the
    // alerts queued below.
    user->Dialog(kName)
        .Type(kNameText, "../x")
        .Click(1)
        .Type(kNameText, "Parcels.gsm")
        .Click(1)
        .Type(kNameText, "")
        .Click(1)
        .Type(kNameText, "Parcels")
        .OK();
    for (int k = 0; k < 3; ++k)
        user->Alert(1, "Name already used or empty!");
    // Changes a parameter while the settings dialog is open and accepts it; the value 7 must then
    // be found in the objects made.
    user->HostSettings(
        "OBJS", [](void* r) { static_cast<kvhost::SettingsDialogRecord*>(r)->SetParam("penna", 7); }, true);
    gMain.ImportSHAPE();

    // The new part: fixed parameters, then C_1, T_1 and R_1; no ancestry; in QVW_Library.
    const QM_Long made = Part("Parcels");
    ASSERT_GT(made, 0);
    EXPECT_TRUE(std::filesystem::exists(LibraryFile("Parcels")));
    // Where "../x" would have landed, one folder above QVW_Library.
    EXPECT_FALSE(std::filesystem::exists(kvhost::lib::AddonFolder() / "x.gsm"));
    std::ifstream in(LibraryFile("Parcels"));
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str().find("section ANCS"), std::string::npos);
    API_AddParType** handle = nullptr;
    ASSERT_TRUE(QM_LibPart::Params(made, &handle, nullptr, nullptr, nullptr));
    const auto names = ParamNames(handle);
    // Both copies are taken before the handle is disposed of on the next line.
    auto own = Params(handle);
    ACAPI_DisposeAddParHdl(&handle);
    // Two fields give three own parameters, since a title, C_1, stands before them.
    ASSERT_EQ(names.size(), std::size_t(fixed + 3));
    EXPECT_EQ(std::vector<std::string>(names.begin() + fixed, names.end()),
              (std::vector<std::string>{"C_1", "T_1", "R_1"}));
    EXPECT_EQ(own["C_1"].description, "Data imported from shapefile");
    EXPECT_EQ(own["C_1"].type, APIParT_Title);
    EXPECT_EQ(own["T_1"].description, "NAME");
    EXPECT_EQ(own["R_1"].description, "AREA");
    EXPECT_EQ(own["R_1"].type, APIParT_RealNum);
    API_LibPart rec{};
    rec.index = Int32(made);
    ASSERT_EQ(ACAPI_LibPart_Get(&rec), NoError);
    // The host allocates the location for the caller, and only the index and the parent identifier
    // are needed here.
    delete rec.location;
    QM_String subtype;
    ASSERT_TRUE(QM_LibPart::OwnUnID(QM_String("GIS_SUBTYPE"), APILib_ObjectID, subtype));
    EXPECT_EQ(std::string(rec.parentUnID), kvtest::Utf8(subtype));
    std::vector<QM_String> gis;
    ASSERT_TRUE(GetGISObjects(gis));
    ASSERT_EQ(gis.size(), 1u) << "GIS_PROTOTYPE is never a GIS object";
    EXPECT_EQ(kvtest::Utf8(gis[0]), "Parcels");

    // The square and the crossing part; the part too small makes none.
    const auto objects = Objects();
    ASSERT_EQ(objects.size(), 2u);
    auto square = objects[0], crossing = objects[1];
    // The order of the elements is not part of what is tested, so the two are told apart by their
    // text.
    if (square["T_1"].text != u"north")
        std::swap(square, crossing);
    EXPECT_EQ(square["T_1"].text, u"north");
    EXPECT_EQ(square["R_1"].value, 12.5);
    EXPECT_EQ(crossing["T_1"].text, u"east") << "the row of its own record, past the null shape";
    EXPECT_EQ(crossing["R_1"].value, 7.25);
    EXPECT_EQ(square["XYZ"].rows, 5);
    EXPECT_EQ(square["XYZ"].cols, 4);
    // One row a vertex, the closing one included: x, y, 0, and a last column that is 0 except for
    // the -1 in the row that closes the part.
    EXPECT_EQ(square["XYZ"].cells,
              (std::vector<double>{0, 0, 0, 0, 0, 10, 0, 0, 10, 10, 0, 0, 10, 0, 0, 0, 0, 0, 0, -1}));
    EXPECT_EQ(square["sbagliato"].value, 0);
    // The crossing part is still made and carries this parameter as 1, while the square has 0.
    EXPECT_EQ(crossing["sbagliato"].value, 1);
    EXPECT_EQ(square["quiota_base"].value, 0) << "no survey height yet";
    EXPECT_EQ(square["language"].value, double(gQM_Language) + 1);
    EXPECT_EQ(square["penna"].value, 7) << "the object settings' values";
    // A single undo has to take away both objects, which shows that they were made in one step.
    ASSERT_TRUE(kvhost::Undo());
    EXPECT_TRUE(Objects().empty());
}

// The name has been accepted by the time the settings are cancelled, so the import has to take
// back the part as well as make no objects. File, library index and list of GIS objects are
// checked one by one, since each could keep a trace of it.
TEST_F(SHPObjects, CancelOfTheObjectSettingsLeavesNoNewPartInTheLibrary)
{
    Start().Tick(kSelectAll).OK();
    user->Dialog(kName).Type(kNameText, "Parcels").OK();
    // No change to the settings, and false for Cancel.
    user->HostSettings("OBJS", {}, false);
    gMain.ImportSHAPE();
    EXPECT_TRUE(Objects().empty());
    EXPECT_FALSE(std::filesystem::exists(LibraryFile("Parcels")));
    EXPECT_LT(Part("Parcels"), 1) << "the library was read again";
    std::vector<QM_String> gis;
    ASSERT_TRUE(GetGISObjects(gis));
    EXPECT_TRUE(gis.empty());
    // The flag has to be down again after a cancelled import, or it would stay set for whatever
    // follows.
    EXPECT_FALSE(gIsCreating);
}

// Three imports in one session, cancelled in the load, the association and the name dialog in
// turn. Start expects a pop-up without GIS objects each time, so it also checks that the run
// before left none.
TEST_F(SHPObjects, CancelInAnyDialogMakesNothing)
{
    user->Dialog(kChoose).Click(kChooseObjects);
    user->ChooseFiles({HostPath("parcels.shp")});
    user->Dialog(kLoad).Cancel();
    gMain.ImportSHAPE();
    Start().Cancel();
    gMain.ImportSHAPE();
    Start().OK();
    user->Dialog(kName).Cancel();
    gMain.ImportSHAPE();
    EXPECT_TRUE(Objects().empty());
    std::vector<QM_String> gis;
    ASSERT_TRUE(GetGISObjects(gis));
    EXPECT_TRUE(gis.empty());
}

TEST_F(SHPObjects, AnObjectWhoseParametersCoverTheFieldsIsOfferedAndFilledByDescription)
{
    // The descriptions are equal in both objects, but Wrong holds AREA as text while the field is
    // a number, so only Lots is offered.
    MakeObject("Lots", {{"", "NAME", APIParT_CString}, {"", "AREA", APIParT_RealNum}});
    MakeObject("Wrong", {{"", "NAME", APIParT_CString}, {"", "AREA", APIParT_CString}});
    user->Dialog(kChoose).Click(kChooseObjects);
    user->ChooseFiles({HostPath("parcels.shp")});
    // Entry 1 is "none of these", so 2 is Lots. No association or name dialog is queued, because a
    // matching object needs neither.
    user->Dialog(kLoad).ExpectPopUp(kObjectPopUp, {"none of these", "Lots"}, 1).ChoosePopUp(kObjectPopUp, 2).OK();
    user->HostSettings("OBJS", {}, true);
    gMain.ImportSHAPE();
    const auto objects = Objects();
    ASSERT_EQ(objects.size(), 2u);
    std::set<std::u16string> names;
    // The loop variable is a copy, as looking up with [] is not possible on a const map.
    for (auto o : objects)
        names.insert(o["T_1"].text);
    EXPECT_EQ(names, (std::set<std::u16string>{u"north", u"east"}));
}

TEST_F(SHPObjects, FieldsAssociatedByHandFillTheChosenParameters)
{
    MakeObject("Plots", {{"", "Label", APIParT_CString}, {"", "Count", APIParT_Integer}});
    // Replaces the table from SetUp: N has no decimals and so is a whole-number field, which suits
    // the integer parameter Count.
    WriteHost("parcels.dbf", Table({{"NAME", 'C', 8, 0}, {"N", 'N', 4, 0}},
                                   {" north      3", " none       4", " east       5", " tiny       6"}));
    // Plots is not offered, since its descriptions match no field, but being a GIS object it can
    // be associated by hand. Row 2 is Count, whose pop-up lists the whole-number field N and
    // leaves out NAME; entry 1 is "----" for none.
    Start({"none of these"})
        .ChooseRadio(kRadioAssociate)
        .ExpectListRows(kAssociateList, {{"Label", "", "----"}, {"Count", "", "----"}})
        .ClickRow(kAssociateList, 2)
        .ExpectVisible(kWholePopUp, true)
        .ExpectPopUp(kWholePopUp, {"----", "N"}, 1)
        .ChoosePopUp(kWholePopUp, 2)
        .ExpectListRows(kAssociateList, {{"Label", "", "----"}, {"Count", "", "N"}})
        .OK();
    user->HostSettings("OBJS", {}, true);
    gMain.ImportSHAPE();
    const auto objects = Objects();
    ASSERT_EQ(objects.size(), 2u);
    std::set<double> counts;
    for (auto o : objects) {
        counts.insert(o["I_1"].value);
        EXPECT_EQ(o["T_1"].text, u"") << "no field associated";
    }
    // The rows of the square and the crossing part. The 4 belongs to the null shape and the 6 to
    // the part too small, and neither makes an object.
    EXPECT_EQ(counts, (std::set<double>{3, 5}));
}

TEST_F(SHPObjects, OrderingByNameOrdersTheNewObjectsParameters)
{
    // After ordering, row 1 is AREA, and the click in column 1 selects it. The click on NAME in
    // column 2 changes nothing, so the new object gets the title and R_1 but no T_1.
    Start()
        .Click(5)  // the "Name" header
        .ExpectListRows(kNewList, {{"", "AREA"}, {"", "NAME"}})
        .ClickRowAt(kNewList, 1, 1)
        .ClickRowAt(kNewList, 2, 2)  // outside column 1: nothing
        .OK();
    user->Dialog(kName).Type(kNameText, "Areas").OK();
    user->HostSettings("OBJS", {}, true);
    gMain.ImportSHAPE();
    API_AddParType** handle = nullptr;
    ASSERT_TRUE(QM_LibPart::Params(Part("Areas"), &handle, nullptr, nullptr, nullptr));
    const auto names = ParamNames(handle);
    ACAPI_DisposeAddParHdl(&handle);
    EXPECT_EQ(std::vector<std::string>(names.begin() + fixed, names.end()), (std::vector<std::string>{"C_1", "R_1"}));
    std::set<double> areas;
    for (auto o : Objects())
        areas.insert(o["R_1"].value);
    EXPECT_EQ(areas, (std::set<double>{12.5, 7.25}));
}

// The dialogs all come up and are accepted, yet points give no parts to make objects from. The
// part named on the way must then be gone from the library too.
TEST_F(SHPObjects, APointShapefileMakesNoObjects)
{
    WriteHost("points.shp", Header() + Record(1, PointContent(1, 1)) + Record(2, PointContent(2, 2)));
    WriteHost("points.dbf", Table({{"NAME", 'C', 8, 0}}, {" a       ", " b       "}));
    user->Dialog(kChoose).Click(kChooseObjects);
    user->ChooseFiles({HostPath("points.shp")});
    user->Dialog(kLoad).OnPage(3, 1).ExpectText(4, "0").OnDialog().OK();
    user->Dialog(kAssociate).Tick(kSelectAll).OK();
    user->Dialog(kName).Type(kNameText, "Nothing").OK();
    user->HostSettings("OBJS", {}, true);
    gMain.ImportSHAPE();
    EXPECT_TRUE(Objects().empty());
    EXPECT_LT(Part("Nothing"), 1) << "an object that nothing uses is not kept";
}

}  // namespace

namespace {

// Every refusal of the library or the project while the objects are made rolls the step back.
TEST(SHPObjectsCreate, EveryRefusalOfTheCreationLeavesTheProjectAsItWas)
{
    terraintest::TerrainSession s;
    gOffset = {0, 0};
    gShapeH = kSHPEmptyMin;
    QM_Long proto = -1;
    ASSERT_TRUE(QM_General::GetLPIdxFullLib(QM_String("GIS_PROTOTYPE"), proto, false, QM_String(), APILib_ObjectID));
    gNFixParams = GISFixedParamCount();
    // The subtype itself serves as the part to place, so the runs exercise the making of elements
    // and not that of a library part.
    const QM_Long part = Part("GIS_SUBTYPE");
    ASSERT_GT(part, 0);
    // Services whose refusal the operation may survive. A refusal of any other has to make the
    // operation fail, so a name added here weakens the test.
    const std::set<std::string> optional = {
        "ACAPI_Interface_InitProcessWindow", "ACAPI_Interface_SetNextProcessPhase",
        "ACAPI_Interface_SetProcessValue",   "ACAPI_Interface_CloseProcessWindow",
        "ACAPI_Resource_GetLocUStr",         "ACAPI_Database_GetFrontWindow",
        // Lists that start without a block and get one when they grow, and the closing of a
        // parameter list already read: a run that takes them must still make everything.
        "BMAllocateHandle", "BMReallocHandle", "ACAPI_LibPart_CloseParameters",
    };
    ShapeCls shape;
    bool made = false;
    // The import's own calls are refused; what the event collector does after the step is
    // not the import's.
    kvtest::CollectorOff off;
    kvtest::FaultLoop loop;
    loop.prepare = [&] {
        // The same object is used by all runs, so it is emptied and read again from the bytes, in
        // the import's order: geometry, table, parts, then the check of the polygons.
        shape.Reset();
        kvinput::Failure why;
        ASSERT_EQ(shape.geometry.ReadBytes(Parcels(), why), 0);
        ASSERT_TRUE(shape.ReadDBFBytes(ParcelsTable(), why));
        shape.DataToGISStructure(false);
        shape.CheckPolys();
        made = false;
    };
    // A false from CreateData is turned into an error code, so that the undoable command ends as
    // failed and does not keep a half-made step.
    loop.operation = [&] {
        return QM_UndoableCommand(GS::UniString("Test"), [&]() -> GSErrCode {
                   return shape.CreateData(QM_String("GIS_SUBTYPE"), long(part), nullptr, made) ? NoError
                                                                                                 : APIERR_GENERAL;
               }) == NoError;
    };
    loop.mayAbsorb = [&](kvtest::FaultRun const& run, int) { return optional.count(run.service) > 0; };
    loop.check = [&](kvtest::FaultRun const& run) {
        // A run that reports success in spite of a refusal must have made both objects, and in one
        // step that can be undone.
        if (run.ok) {
            EXPECT_EQ(Objects().size(), 2u) << run.service;
            EXPECT_TRUE(kvhost::Undo()) << run.service;
        }
    };
    const kvtest::FaultLoopResult result = kvtest::RunFaultLoop(s, loop);
    EXPECT_TRUE(result.completed);
    // Without this, a loop that never managed to refuse a call would pass.
    EXPECT_GT(result.failures, 0);
}

}  // namespace

namespace {

// Rows as the field list shows them: the first column has no text, as the selection is drawn there
// by an icon.
std::vector<std::vector<std::string>> NewRows(std::vector<std::string> const& names)
{
    std::vector<std::vector<std::string>> rows;
    for (auto const& n : names)
        rows.push_back({"", n});
    return rows;
}

// Opens the dialog directly on four made-up fields, without files or import. The kinds are those
// of the table reader: B and D text, A whole numbers, C two decimals.
TEST(SHPAssociateDlg, SelectAllThenOneClickAndTheThreeOrderingsOfTheFieldListItself)
{
    terraintest::TerrainSession s;
    ScriptedUser user;
    std::vector<DBFFieldData> fields(4);
    const char* names[] = {"B", "A", "C", "D"};
    const short kinds[] = {1, 0, -2, 1};
    for (int k = 0; k < 4; ++k) {
        fields[std::size_t(k)].name = QM_String(names[k]);
        fields[std::size_t(k)].kind = kinds[k];
        fields[std::size_t(k)].column = k;
    }
    SHPLoadData data;
    data.fields = &fields;
    // The row is captured by value because the check runs later, when the dialog is open. Rows
    // count from 1, the vector from 0.
    auto icon = [](short row) {
        return [row](short d) { EXPECT_EQ(kvhost::dg::FindItem(d, kNewList)->rows[std::size_t(row) - 1].icons[0], 32714); };
    };
    // All four are selected, then the click on row 2 takes A out again. Ordering by selection
    // moves A to row 4, and its icon must move along. By type, B and D come first, then A, then C;
    // by name, A to D.
    user->Dialog(kAssociate)
        .ExpectChecked(kRadioNew, true)
        .Tick(kSelectAll)
        .ClickRowAt(kNewList, 2, 1)
        .Check(icon(2))
        .Click(4)  // "Selected": the selected ones first, each group in its order
        .ExpectListRows(kNewList, NewRows({"B", "C", "D", "A"}))
        .Check(icon(4))
        .Click(6)  // "Type": texts, whole numbers, numbers with decimals
        .ExpectListRows(kNewList, NewRows({"B", "D", "A", "C"}))
        .Click(5)  // "Name"
        .ExpectListRows(kNewList, NewRows({"A", "B", "C", "D"}))
        .OK();
    ShapeAssociateDlg dlg;
    ASSERT_TRUE(dlg.ShowDialog(&data));
    EXPECT_EQ(data.objectChoice, 1);
    // The dialog orders the caller's vector itself, so each entry has to travel whole: A, now
    // first, is still unselected and still points to column 1 of the table, where its cells are.
    std::vector<std::string> order;
    for (auto const& f : fields)
        order.push_back(kvtest::Utf8(f.name) + (f.selected ? "+" : "-"));
    EXPECT_EQ(order, (std::vector<std::string>{"A-", "B+", "C+", "D+"})) << "each field keeps its selection";
    EXPECT_EQ(fields[0].column, 1) << "and its own column of cells";
}

}  // namespace
