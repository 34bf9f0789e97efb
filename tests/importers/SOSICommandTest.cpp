// The SOSI import commands through the host and the scripted user: the object-type dialogs
// with their cells, the results pair with "Import again...", the worksheet dialog's proposed
// reference id and its Add or Overwrite question, and the dialogs' own rules.
#include "DialogsSOSI.h"
#include "Main.h"
#include "ObjectLP.h"
#include "SOSIFile.h"

#include "../terrain/TerrainFixtures.h"
#include "DialogModel.h"
#include "ImportFixtures.h"
#include "QmText.h"
#include "ScriptedUser.h"
#include "SettingsDialog.h"

#include "QM_General.h"
#include "QM_Guard.h"
#include "QM_LibPart.h"

#include "API/Database.h"
#include "IO/File.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using kvhost::SettingsDialogRecord;
using kvtest::ScriptedUser;
using terraintest::ReadLines;
using terraintest::ReadPoints;

// Numbers of the dialogs, and below them of the items inside them. The scripts address dialogs and
// items by these numbers alone, so they must agree with the dialogs' resources. Some item numbers
// hold in one dialog only: item 17 is the type list in the import dialogs but another item in the
// results.
constexpr short kMesh = 32543, kObjects = 32539, kSheet = 32542, kResults = 32540, kMeshResults = 32544;
constexpr short kLocator = 32541, kChoose = 32538;
constexpr short kList = 17, kAllTypes = 11, kRefId = 27, kName = 29;
constexpr short kRead = 8, kImported = 10, kSkipped = 12, kAgain = 15, kUseLocator = 38, kLocators = 39;

// The coordinates that follow this head are north, east and height, in that order. The Norwegian
// letter is spelt as its two UTF-8 bytes, in agreement with the character set the file declares.
const std::string kNEH = "..N\xC3\x98H\n";
const std::string kHoyde = "H\xC3\xB8ydekurve";

// The separator depends on the host variant the tests are built for. The same path is used to
// write the file and to answer the file dialog, so both must come from here.
std::string HostPath(std::string const& name)
{
    return (std::string(KV_TEST_VARIANT) == "win" ? "\\" : "/") + name;
}

// Creates the file if needed and opens it in the mode that empties it, so nothing of an earlier
// content remains. The ASSERT macros need a function returning void, which is why no error is
// returned.
void WriteHost(std::string const& name, std::string const& bytes)
{
    IO::File f(IO::Location(GS::UniString::FromUTF8(HostPath(name))), IO::OnNotFound::Create);
    ASSERT_EQ(f.Open(IO::File::WriteEmptyMode), NoError) << name;
    ASSERT_EQ(f.WriteBin(bytes.data(), bytes.size()), NoError);
    ASSERT_EQ(f.Close(), NoError);
}

// A closed height curve of five points, and a building outline that is no terrain type.
const std::string kFile = ".HODE\n..TEGNSETT UTF-8\n...ENHET 1\n.KURVE 1:\n..OBJTYPE " + kHoyde + "\n" + kNEH +
                          "0 0 10\n0 10 10\n10 10 10\n10 0 10\n0 0 10\n.KURVE 2:\n..OBJTYPE Bygning\n" + kNEH +
                          "20 20 3\n20 30 3\n";

// The session is declared before the user, so it is built first and destroyed last, and the
// scripted user lives inside it.
struct SOSICommand : testing::Test {
    terraintest::TerrainSession session;
    ScriptedUser user;

    void SetUp() override
    {
        // The import settings outlive a single test, so each test starts from reset ones and a
        // freshly written file.
        kvtest::ResetImportSettings();
        WriteHost("kart.sos", kFile);
    }
    void TearDown() override
    {
        // The offset and the remembered object types are globals. Left as they are, the choices of
        // one test would show up in the dialogs of the next.
        gOffset = {0, 0};
        SOSIResetGlobals();
    }
};

TEST_F(SOSICommand, TerrainImportMakesPointsAndConstraintsOfTheTypesChosenInOneStep)
{
    // The answers are queued here and used up when SOSILoad runs further down, in the order the
    // dialogs appear. The checks inside the script therefore also run during that call.
    user->ChooseFiles({HostPath("kart.sos")});
    user->Dialog(kMesh)
        .ExpectListRows(kList, {{"", "", kHoyde, "", "", "1", "", "", "", "", "", "0.001"}})
        .Click(kAllTypes)
        .ClickRowAt(kList, 1, 2)  // constraints
        .Check([](short d) {
            // ClickRowAt counts rows and columns from 1, while rows and icons count from 0: the
            // click on column 2 of row 1 shows in rows[0].icons[1].
            auto const& row = kvhost::dg::FindItem(d, kList)->rows[0];
            EXPECT_EQ(row.icons[0], kSOSIIconTicked);
            EXPECT_EQ(row.icons[1], kSOSIIconTicked);
        })
        .OK();
    // Only the height curve counts as read. The building outline is no terrain type, so it is
    // neither imported nor counted as skipped.
    user->Dialog(kMeshResults)
        .ExpectText(kRead, "1")
        .ExpectText(kImported, "1")
        .ExpectText(kSkipped, "0")
        .ExpectEnabled(41, true)
        .OK();
    // No worksheet with a locator exists in this session, so there is nothing to tick here.
    user->Dialog(kResults).ExpectEnabled(kUseLocator, false).OK();
    gMain.SOSILoad(0);
    // The curve has five coordinates, but the last repeats the first. That leaves four points, and
    // the four sides between them become the lines.
    EXPECT_EQ(ReadPoints().size(), 4u);
    EXPECT_EQ(ReadLines().size(), 4u);
    // The choice is remembered for the next import.
    ASSERT_EQ(gSOSIOTypes.size(), 1u);
    EXPECT_TRUE(gSOSIOTypes[0].import);
    EXPECT_TRUE(gSOSIOTypes[0].constraints);
    // A single undo has to take away the points and the lines together, which shows that the
    // import is one undo step.
    ASSERT_TRUE(kvhost::Undo());
    EXPECT_TRUE(ReadPoints().empty());
    EXPECT_TRUE(ReadLines().empty());
}

TEST_F(SOSICommand, ImportAgainEndsTheResultsAsCancelAndShowsBothOfThemAgain)
{
    user->ChooseFiles({HostPath("kart.sos")});
    user->Dialog(kMesh).Click(kAllTypes).OK();
    // Import again closes the terrain results without OK, and the general results are not shown in
    // this round. The type dialog comes next.
    user->Dialog(kMeshResults).Click(kAgain);
    // One row still: a new round builds the type list afresh and doesn't add to the old one. No
    // type is ticked here, since the choice of the first round still holds.
    user->Dialog(kMesh)
        .Check([](short d) { EXPECT_EQ(kvhost::dg::FindItem(d, kList)->rows.size(), 1u); })
        .OK();
    user->Dialog(kMeshResults).ExpectText(kRead, "1").OK();
    // From the general results the way back is longer: the type dialog, the terrain results and
    // the general results all come once more.
    user->Dialog(kResults).Click(kAgain);
    user->Dialog(kMesh).OK();
    user->Dialog(kMeshResults).OK();
    user->Dialog(kResults).OK();
    gMain.SOSILoad(0);
    // Three rounds were started and one was completed. Four points and not a multiple of four show
    // that the abandoned rounds left nothing behind.
    EXPECT_EQ(ReadPoints().size(), 4u);
}

TEST_F(SOSICommand, AcceptedTerrainResultsButCancelledGeneralResultsMakeNothing)
{
    user->ChooseFiles({HostPath("kart.sos")});
    user->Dialog(kMesh).Click(kAllTypes).OK();
    user->Dialog(kMeshResults).OK();
    // The elements are made only after both results dialogs are accepted, so a cancel in the
    // second one also undoes the consent given in the first.
    user->Dialog(kResults).Cancel();
    gMain.SOSILoad(0);
    EXPECT_TRUE(kvhost::AllElements().empty());
}

TEST_F(SOSICommand, TheWorksheetDialogProposesTheNextFreeIdAndAsksAddOrOverwrite)
{
    // A worksheet KV-99 "Kart" with one hotspot in it.
    API_DatabaseInfo sheet{};
    sheet.typeID = APIWind_WorksheetID;
    const GS::UniString ref("KV-99"), name("Kart");
    // The fields of the record are plain character arrays and are filled one by one. The record
    // was zeroed, so the end mark is already in place behind the last character.
    for (GS::USize i = 0; i < ref.GetLength(); ++i)
        sheet.ref[i] = ref[i];
    for (GS::USize i = 0; i < name.GetLength(); ++i)
        sheet.name[i] = name[i];
    // The host allows elements to be created only inside an undoable command, so the whole
    // preparation runs in one.
    ASSERT_EQ(QM_UndoableCommand(GS::UniString("sheet"),
                                 [&] {
                                     GSErrCode err = ACAPI_Database_NewDatabase(&sheet);
                                     API_WindowInfo w{};
                                     w.typeID = APIWind_WorksheetID;
                                     w.index = sheet.index;
                                     // Each step runs only if those before it succeeded, and the
                                     // first error is what the command returns to the ASSERT.
                                     if (err == NoError)
                                         err = ACAPI_Automate_ChangeWindow(&w);
                                     API_Element h{};
                                     h.header.typeID = API_HotspotID;
                                     if (err == NoError)
                                         err = ACAPI_Element_GetDefaults(&h, nullptr);
                                     return err == NoError ? ACAPI_Element_Create(&h, nullptr) : err;
                                 }),
              NoError);
    // Settings 10 and 11 hold the reference id and the name of the last worksheet. KV-99 is taken
    // by the sheet made above, so the dialog moves on to KV-100, while the name is proposed
    // unchanged.
    gMain.SetStr(Entity_Global, 10, QM_String("KV-99"));
    gMain.SetStr(Entity_Global, 11, QM_String("Kart"));
    user->ChooseFiles({HostPath("kart.sos")});
    user->Dialog(kSheet)
        .ExpectText(kRefId, "KV-100")
        .ExpectText(kName, "Kart")
        .Click(kAllTypes)
        .Type(kRefId, "KV-99")
        .OK();
    // The question comes up because the script typed KV-99, the id of an existing worksheet, over
    // the free one proposed.
    user->Alert(2);  // "Overwrite"
    // The tick and the list for locators are hidden in a worksheet import, not merely disabled as
    // in the terrain import without locators.
    user->Dialog(kResults).ExpectVisible(kUseLocator, false).ExpectVisible(kLocators, false).OK();
    gMain.SOSILoad(2);
    // The id that was typed is remembered, not the one that was proposed.
    EXPECT_EQ(kvtest::Utf8(gMain.GetStr(Entity_Global, 10)), "KV-99");
    GS::Array<API_DatabaseInfo> sheets;
    ASSERT_EQ(ACAPI_Database_GetWorksheetDatabases(&sheets), NoError);
    // Still one worksheet: overwriting uses the existing one again and does not put a second
    // beside it.
    ASSERT_EQ(sheets.GetSize(), 1u);
    GS::Array<API_Guid> inSheet;
    // The element list covers the current database, so the worksheet has to be made current before
    // it is asked for.
    ASSERT_EQ(ACAPI_Database_ChangeCurrentDatabase(&sheets[0]), NoError);
    ASSERT_EQ(ACAPI_Element_GetElemList(API_ZombieElemID, &inSheet), NoError);
    // The old hotspot is gone: the two curves became polylines, nothing else.
    EXPECT_EQ(inSheet.GetSize(), 2u);
    for (UInt32 i = 0; i < inSheet.GetSize(); ++i) {
        API_Element e{};
        e.header.guid = inSheet[i];
        ASSERT_EQ(ACAPI_Element_Get(&e), NoError);
        // The count alone would not do: the old hotspot with a single polyline would also make two
        // elements.
        EXPECT_NE(e.header.typeID, API_HotspotID);
    }
}

TEST_F(SOSICommand, TheChoiceDialogStartsTheImportOfTheStepClicked)
{
    // Item 1 is hidden, so this dialog has no OK to press; a click on one of the steps ends it and
    // starts that import.
    user->Dialog(kChoose).ExpectVisible(1, false).Click(9);  // the objects import
    user->ChooseFiles({HostPath("kart.sos")});
    // Two rows, where the terrain list shows one for the same file: the objects import also offers
    // the building outline.
    user->Dialog(kObjects)
        .Check([](short d) { EXPECT_EQ(kvhost::dg::FindItem(d, kList)->rows.size(), 2u); })
        .Cancel();
    gMain.ImportSOSI();
    EXPECT_TRUE(kvhost::AllElements().empty());
}

TEST(SOSIDialogs, ResultsShowTheWholeCountsAndImportAgainEndsAsCancelWithItsFlag)
{
    terraintest::TerrainSession session;
    ScriptedUser user;
    SOSIFileCls r;
    // No file is read here. The record is filled by hand with just what the results dialog shows.
    r.importKind = 2;
    r.read = 12345678;
    r.imported = 1234567;
    r.extent = {0, 0, 10, 10};
    r.area = r.extent;
    // The skipped count is worked out from the other two: 12345678 - 1234567 = 11111111. The eight
    // digits also show that no count is cut or shortened in its field.
    user->Dialog(kResults).ExpectText(kRead, "12345678").ExpectText(kImported, "1234567").ExpectText(kSkipped, "11111111").Click(kAgain);
    SOSIResultDlg dlg;
    // Import again returns false like a cancel. The caller can tell the two apart only by the flag
    // in the record.
    EXPECT_FALSE(dlg.ShowDialog(&r));
    EXPECT_TRUE(r.importAgain);
}

TEST(SOSIDialogs, TheTypeListMarksDekTeigRedAndOnlyItsExactName)
{
    terraintest::TerrainSession session;
    ScriptedUser user;
    SOSIResetGlobals();
    SOSIFileCls r;
    r.importKind = 1;
    // The two names differ in case alone, so the red mark of the first row and the white of the
    // second show that the comparison is exact.
    r.objTypes = {SOSIOType(QM_String("DekTeig"), 1, 1, false), SOSIOType(QM_String("dekteig"), 1, 1, false)};
    user->Dialog(kObjects)
        .Check([](short d) {
            auto const& rows = kvhost::dg::FindItem(d, kList)->rows;
            ASSERT_EQ(rows.size(), 2u);
            // The colour is optional, so its presence is tested before its value is read. The
            // channels run to 65535.
            EXPECT_TRUE(rows[0].colour && *rows[0].colour == (kvhost::dg::Rgb{65535, 0, 0}));
            EXPECT_TRUE(rows[1].colour && *rows[1].colour == (kvhost::dg::Rgb{65535, 65535, 65535}));
            // Not imported: the own-pen cell is greyed and a click on it changes nothing.
            EXPECT_EQ(rows[1].icons[2], kSOSIIconEmptyGrey);
        })
        .ClickRowAt(kList, 2, 3)
        .Check([](short d) { EXPECT_EQ(kvhost::dg::FindItem(d, kList)->rows[1].icons[2], kSOSIIconEmptyGrey); })
        .ClickRowAt(kList, 2, 1)
        .ClickRowAt(kList, 2, 3)
        .Check([](short d) { EXPECT_EQ(kvhost::dg::FindItem(d, kList)->rows[1].icons[2], kSOSIIconTicked); })
        .OK();
    SOSIGDLDlg dlg;
    // The script clicks the own-pen cell of row 2 before and after ticking its import cell. Only
    // the second click counts, because the cell is usable just for a type that is imported.
    ASSERT_TRUE(dlg.ShowDialog(&r));
    // The first row was never clicked, so the changes made to the second must not have spread to
    // it.
    EXPECT_FALSE(r.objTypes[0].import);
    EXPECT_TRUE(r.objTypes[1].import);
    EXPECT_TRUE(r.objTypes[1].ownPen);
}

TEST(SOSIDialogs, TheTerrainListsAreLinkedAndItsOptionsTakeEffectAtOnce)
{
    terraintest::TerrainSession session;
    ScriptedUser user;
    SOSIResetGlobals();
    SOSIFileCls r;
    r.importKind = 0;
    // The last argument marks a terrain type. Bygning has none, so the list starts with Toppunkt
    // alone and shows both once item 34 is ticked.
    r.objTypes = {SOSIOType(QM_String("Bygning"), 1, 1, false), SOSIOType(QM_String("Toppunkt"), 1, 1, true)};
    user->Dialog(kMesh)
        .Check([](short d) { EXPECT_EQ(kvhost::dg::FindItem(d, kList)->rows.size(), 1u); })
        .ClickRowAt(kList, 1, 1)  // Toppunkt imported in the terrain list
        .Tick(34)
        .Check([&](short d) {
            // Read while the dialog is still open: the option reaches the record at the click and
            // doesn't wait for OK. The same holds for the heights option under item 35.
            EXPECT_TRUE(r.showAllTypes);
            auto const& rows = kvhost::dg::FindItem(d, kList)->rows;
            ASSERT_EQ(rows.size(), 2u);
            // The choice made in the terrain list shows in the list of every type.
            EXPECT_EQ(rows[0].icons[0], kSOSIIconEmptyGrey);
            // Toppunkt was row 1 in the short list and is row 2 in the full one. Its tick has to
            // follow the type, not the row number.
            EXPECT_EQ(rows[1].icons[0], kSOSIIconTicked);
        })
        .Tick(35)
        .Check([&](short) { EXPECT_FALSE(r.skipHeights); })
        .ClickRowAt(kList, 1, 1)  // Bygning too, now that every type is shown
        .OK();
    SOSIMeshDlg dlg;
    ASSERT_TRUE(dlg.ShowDialog(&r));
    EXPECT_TRUE(r.objTypes[0].import);
    EXPECT_TRUE(r.objTypes[1].import);
    // With every type shown, every type is remembered.
    EXPECT_EQ(gSOSIOTypes.size(), 2u);
    // This test has no fixture to clean up after it, so the types it made the program remember are
    // cleared here.
    SOSIResetGlobals();
}

TEST(SOSIDialogs, TheFirstLocatorsOffsetHoldsAtOpeningAndUntickingRestoresTheOldOne)
{
    terraintest::TerrainSession session;
    ScriptedUser user;
    // The offset is global and shared with the imports, so it starts from a known value.
    gOffset = {0, 0};
    QM_Long part = -1;
    ASSERT_TRUE(
        QM_General::GetLPIdxFullLib(QM_String("SOSI_COORDINATE_LOCATOR"), part, false, QM_String(""), APILib_ObjectID));
    // A worksheet with a locator at (10, 20) standing for the world point (1000, 2000).
    API_DatabaseInfo sheet{};
    sheet.typeID = APIWind_WorksheetID;
    const GS::UniString ref("KV-01"), name("Kart");
    for (GS::USize i = 0; i < ref.GetLength(); ++i)
        sheet.ref[i] = ref[i];
    for (GS::USize i = 0; i < name.GetLength(); ++i)
        sheet.name[i] = name[i];
    ASSERT_EQ(QM_UndoableCommand(GS::UniString("sheet"),
                                 [&] {
                                     // The new worksheet is made current at once, so that the
                                     // object created below lands in it and not in the floor plan.
                                     GSErrCode err = ACAPI_Database_NewDatabase(&sheet);
                                     if (err == NoError)
                                         err = ACAPI_Database_ChangeCurrentDatabase(&sheet);
                                     API_Element o{};
                                     o.header.typeID = API_ObjectID;
                                     if (err == NoError)
                                         err = ACAPI_Element_GetDefaults(&o, nullptr);
                                     o.object().libInd = Int32(part);
                                     o.object().pos = {10, 20};
                                     API_ElementMemo memo{};
                                     double a = 0, b = 0;
                                     QM_Long n = 0;
                                     // A placed object needs the parameters of its library part,
                                     // so these are loaded into the memo before two of them are
                                     // changed. A failure is turned into a host error, which keeps
                                     // the chain of steps going by err alone.
                                     if (err == NoError && !QM_LibPart::Params(part, &memo.params, &a, &b, &n))
                                         err = APIERR_GENERAL;
                                     SOSICoLP lp;
                                     lp.Bind(memo.params);
                                     double x = 1000, y = 2000;
                                     // The first two parameters, at positions 0 and 1, take the
                                     // world coordinates the locator stands for.
                                     if (err == NoError && !(lp.DblPar(x, 0, 1) && lp.DblPar(y, 1, 1)))
                                         err = APIERR_GENERAL;
                                     // The memo takes back the parameters that lp worked on, so
                                     // that the object is created with the new values and the
                                     // clean-up below frees them.
                                     memo.params = lp.params;
                                     if (err == NoError)
                                         err = ACAPI_Element_Create(&o, &memo);
                                     (void)ACAPI_DisposeElemMemoHdls(&memo);
                                     // The steps above skip on an error instead of returning
                                     // early, so the memo is freed on every path that reaches this
                                     // line.
                                     return err;
                                 }),
              NoError);
    API_DatabaseInfo plan{};
    plan.typeID = APIWind_FloorPlanID;
    // The floor plan is made current again, as the check after FillWorksheets needs a known
    // starting point.
    ASSERT_EQ(ACAPI_Database_ChangeCurrentDatabase(&plan), NoError);
    SOSIFileCls r;
    r.importKind = 0;
    // The part number tells which placed objects count as locators. The offsets of 3 and 4 stand
    // for what held before the dialog and must come back later.
    r.locatorPart = long(part);
    r.offsetX = 3;
    r.offsetY = 4;
    r.extent = {0, 0, 10, 10};
    r.area = r.extent;
    // FillWorksheets has to look inside each worksheet for locators, which means changing the
    // current database. The check that follows makes sure it changes it back.
    r.FillWorksheets();
    ASSERT_EQ(r.worksheets.size(), 1u);
    API_DatabaseInfo current{};
    ASSERT_EQ(ACAPI_Database_GetCurrentDatabase(&current), NoError);
    EXPECT_EQ(current.typeID, APIWind_FloorPlanID) << "the database is current again";
    user->Dialog(kResults)
        .ExpectChecked(kUseLocator, true)
        .ExpectPopUp(kLocators, {"KV-01 - Kart"}, 1)
        .ExpectEnabled(17, false)
        .ExpectEnabled(20, false)
        .ExpectEnabled(21, false)
        .Check([&](short) {
            // The offset is the locator's position less its world point: 10 - 1000 = -990 and 20 -
            // 2000 = -1980. It holds before anything is clicked. Item 20 shows it with the sign
            // turned, as 990, and can't be edited while the locator is in use.
            EXPECT_EQ(r.offsetX, 10 - 1000);
            EXPECT_EQ(r.offsetY, 20 - 2000);
        })
        .ExpectReal(20, 0 - (10 - 1000))
        .Tick(kUseLocator)
        .Check([&](short) {
            // Unticking brings back 3 and 4, so the dialog must have kept them before the
            // locator's offset took their place.
            EXPECT_EQ(r.offsetX, 3);
            EXPECT_EQ(r.offsetY, 4);
        })
        .ExpectEnabled(20, true)
        .Cancel();
    SOSIResultDlg dlg;
    EXPECT_FALSE(dlg.ShowDialog(&r));
}

TEST(SOSIDialogs, TheObjectSettingsAskAgainForAnotherPartAndAreRememberedOnConfirm)
{
    terraintest::TerrainSession session;
    ScriptedUser user;
    // The remembered object settings are global. They are reset here and again at the end, so that
    // neither this test nor a later one starts from changed values.
    gSOSIObjDefaults.Reset();
    QM_Long object = -1, locator = -1;
    ASSERT_TRUE(QM_General::GetLPIdxFullLib(QM_String("SOSI OBJECT"), object, false, QM_String(""), APILib_ObjectID));
    ASSERT_TRUE(
        QM_General::GetLPIdxFullLib(QM_String("SOSI_COORDINATE_LOCATOR"), locator, false, QM_String(""), APILib_ObjectID));
    SOSIFileCls r;
    r.importKind = 1;
    r.objectPart = long(object);
    // The last argument tells how the host's settings dialog ends: true confirms it, false cancels
    // it. The function before it acts while the dialog is open.
    user->HostSettings("SETD", [&](void* rec) {
        auto& settings = *static_cast<SettingsDialogRecord*>(rec);
        // The part's parameters show the remembered settings.
        EXPECT_EQ(settings.Param("gs_back_pen"), 19);
        // Another part than the one wanted is chosen and confirmed. AskForObject answers with the
        // alert and opens the settings a second time.
        EXPECT_TRUE(settings.ChoosePart(Int32(locator)));
    }, true);
    user->Alert(1, "The selected object isn't the needed one!");
    user->HostSettings("SETD", [](void* rec) {
        auto& settings = *static_cast<SettingsDialogRecord*>(rec);
        // This round keeps the right part and changes two parameters, which are taken over into
        // the remembered settings when it is confirmed.
        EXPECT_TRUE(settings.SetParam("gs_cont_pen", 9));
        EXPECT_TRUE(settings.SetParam("gs_shadow", 1));
    }, true);
    // One call goes through all three steps queued above: the wrong part, the alert and the second
    // settings dialog.
    EXPECT_TRUE(r.AskForObject());
    EXPECT_EQ(gSOSIObjDefaults.contPen, 9);
    EXPECT_TRUE(gSOSIObjDefaults.shadow);
    user->HostSettings("SETD", {}, false);
    EXPECT_FALSE(r.AskForObject());
    // The pen is still 9 after a cancelled dialog, so cancelling neither clears nor rewrites what
    // was remembered.
    EXPECT_EQ(gSOSIObjDefaults.contPen, 9);
    gSOSIObjDefaults.Reset();
}

TEST(SOSIDialogs, StyleWordsGoBothWays)
{
    struct Case {
        char const* word;
        bool bold, italic;
        char const* back;
    };
    // The four words in small letters come back as they went in. GRASSETTO in capitals differs: it
    // means bold and italic together, and is written back as the two words in small letters.
    for (Case c : {Case{"normale", false, false, "normale"}, Case{"grassetto", true, false, "grassetto"},
                   Case{"corsivo", false, true, "corsivo"}, Case{"grassetto e corsivo", true, true, "grassetto e corsivo"},
                   Case{"GRASSETTO", true, true, "grassetto e corsivo"}}) {
        bool bold = false, italic = false;
        SOSIStyleChecks(QM_String(c.word), bold, italic);
        EXPECT_EQ(bold, c.bold) << c.word;
        EXPECT_EQ(italic, c.italic) << c.word;
        EXPECT_EQ(kvtest::Utf8(SOSIStyleWord(bold, italic)), c.back) << c.word;
    }
}

TEST(SOSIDialogs, TheLocatorDialogChangesItsRecordOnOKOnly)
{
    terraintest::TerrainSession session;
    ScriptedUser user;
    SOSICoLPData data;
    data.x = 100;
    // The word in capitals stands for both styles, so items 25 and 26 both open ticked.
    data.style = QM_String("GRASSETTO");
    user->Dialog(kLocator).ExpectReal(5, 100).ExpectChecked(25, true).ExpectChecked(26, true).TypeReal(5, 7).Cancel();
    SOSILocSettsDlg dlg;
    EXPECT_FALSE(dlg.ShowDialog(&data));
    // The 7 was typed and then cancelled, so the record must still hold 100: the dialog works on
    // its own values until OK.
    EXPECT_EQ(data.x, 100);
    // Item 26 opens ticked, so ticking it turns italic off and leaves bold, which is stored as
    // "grassetto". The pen typed in item 15 also appears in item 16 at once.
    user->Dialog(kLocator).TypeReal(5, 7).Tick(26).TypeLong(15, 9).ExpectLong(16, 9).OK();
    EXPECT_TRUE(dlg.ShowDialog(&data));
    EXPECT_EQ(data.x, 7);
    EXPECT_EQ(data.contourPen, 9);
    EXPECT_EQ(kvtest::Utf8(data.style), "grassetto");
}

}  // namespace

namespace {

// How an item follows a resize: moved and grown with the growth, each way or not.
struct Follows {
    short item;
    // Moving shifts the upper left corner and growing changes the size. An item can do both, each
    // way on its own: item 18 moves down and grows wider.
    bool moveH, moveV, growH, growV;
};
struct Rect {
    short x, y, w, h;
};

// What every object-type dialog moves and grows.
const std::vector<Follows> kTypeItems = {
    {1, true, true, false, false},   {2, true, true, false, false},   {3, false, false, false, true},
    {5, false, true, false, false},  {10, false, false, true, false}, {13, true, false, false, false},
    {14, true, false, false, false}, {15, true, false, false, false}, {16, true, false, false, false},
    {17, false, false, true, true},  {18, false, true, true, false},  {19, false, true, false, false},
    {20, false, true, false, false}, {21, false, true, false, false}, {22, false, true, false, false},
    {23, true, true, false, false},  {24, true, true, false, false},  {25, true, true, false, false},
};

struct ResizeCase {
    const char* name;
    short dialog;
    std::vector<Follows> own;      // besides kTypeItems
    // Two numbers for each column, so column t, counted from 1, has its begin at 2 * (t - 1) and
    // its end right after it.
    std::vector<short> spans;      // the layout's tab fields: begin, end, begin, end, ...
    short nameTab;                 // the name column: it widens, the columns after it move
    short ownPenTab;
};

// The objects and worksheet dialogs share one column layout. The terrain list has the constraints
// column in front of the name, which moves the name from column 2 to 3 and the own-pen cell from 3
// to 4.
std::vector<ResizeCase> ResizeCases()
{
    return {
        {"objects", kObjects, {}, {6, 26, 37, 177, 188, 208, 214, 236, 237, 269, 270, 290, 296, 316, 322, 382}, 2, 3},
        {"worksheet",
         kSheet,
         {{26, false, true, true, false},
          {27, false, true, true, false},
          {28, false, true, true, false},
          {29, false, true, true, false}},
         {6, 26, 37, 177, 188, 208, 214, 236, 237, 269, 270, 290, 296, 316, 322, 382},
         2,
         3},
        {"terrain",
         kMesh,
         {{28, true, false, false, false},
          {29, true, false, false, false},
          {30, true, false, false, false},
          {31, true, false, false, false},
          {32, true, true, false, false},
          {33, false, true, true, false},
          {34, false, true, false, false},
          {35, false, true, false, false}},
         {6, 26, 37, 57, 68, 208, 219, 239, 245, 267, 268, 300, 301, 321, 332, 352, 358, 390, 391, 411, 417, 437, 443,
          503},
         3,
         4},
    };
}

// The reader of the import kind whose object-type dialog is `dialog`, showing every type.
void Prepare(SOSIFileCls& r, short dialog, std::vector<SOSIOType> types)
{
    r.importKind = dialog == kMesh ? 0 : dialog == kSheet ? 2 : 1;
    // With every type shown, the terrain list holds the given types whatever their terrain mark
    // is, so the tests can count on the row numbers.
    r.showAllTypes = true;
    r.objTypes = std::move(types);
}

// Each kind has a dialog class of its own. A number that is neither terrain nor worksheet opens
// the objects dialog, the same default as in Prepare. The result is true only if the script ended
// the dialog with OK.
bool RunTypesDialog(short dialog, SOSIFileCls& r)
{
    if (dialog == kMesh) {
        SOSIMeshDlg dlg;
        return dlg.ShowDialog(&r);
    }
    if (dialog == kSheet) {
        SOSI2DDlg dlg;
        return dlg.ShowDialog(&r);
    }
    SOSIGDLDlg dlg;
    return dlg.ShowDialog(&r);
}

// A resize of 30 by 40: the items of the dialog's table move and grow, every other item stays,
// the name column widens and the columns after it move, and a click finds the moved columns.
TEST(SOSIDialogs, TheObjectTypeDialogsFollowAResize)
{
    // The two amounts differ, so an item that follows the wrong direction is noticed.
    constexpr short dh = 30, dv = 40;
    for (const ResizeCase& c : ResizeCases()) {
        SCOPED_TRACE(c.name);
        // The session, the user and the reader are made anew for each case, so no dialog inherits
        // the size or the answers of the one before.
        terraintest::TerrainSession session;
        ScriptedUser user;
        SOSIResetGlobals();
        SOSIFileCls r;
        Prepare(r, c.dialog, {SOSIOType(QM_String("Bygning"), 1, 1, true)});
        std::map<short, Rect> before;
        std::vector<Follows> follows = kTypeItems;
        follows.insert(follows.end(), c.own.begin(), c.own.end());
        user->Dialog(c.dialog)
            .Check([&](short d) {
                // Not every number from 1 to 40 exists in every dialog; FindItem gives null for
                // the others and they are passed over.
                for (short item = 1; item <= 40; ++item)
                    if (auto const* it = kvhost::dg::FindItem(d, item))
                        before[item] = {it->x, it->y, it->width, it->height};
            })
            .Resize(dh, dv)
            .Check([&](short d) {
                for (auto const& [item, was] : before) {
                    // An item without an entry in the tables keeps its old rectangle as the wanted
                    // one, so the test also notices an item that moves when it should stay.
                    Rect want = was;
                    for (Follows const& f : follows)
                        if (f.item == item) {
                            // The list, item 17, keeps its corner and grows both ways, by 30 in
                            // width and 40 in height. Items 1 and 2 keep their size and shift by
                            // the same amounts.
                            want.x = short(want.x + (f.moveH ? dh : 0));
                            want.y = short(want.y + (f.moveV ? dv : 0));
                            want.w = short(want.w + (f.growH ? dh : 0));
                            want.h = short(want.h + (f.growV ? dv : 0));
                        }
                    auto const* it = kvhost::dg::FindItem(d, item);
                    EXPECT_EQ(it->x, want.x) << "item " << item;
                    EXPECT_EQ(it->y, want.y) << "item " << item;
                    EXPECT_EQ(it->width, want.w) << "item " << item;
                    EXPECT_EQ(it->height, want.h) << "item " << item;
                }
                auto const& tabs = kvhost::dg::FindItem(d, kList)->tabs;
                ASSERT_EQ(tabs.size() * 2, c.spans.size());
                for (std::size_t t = 0; t < tabs.size(); ++t) {
                    const short tab = short(t + 1);
                    // In the objects list the name column runs from 37 to 177 and becomes 37 to
                    // 207. The next one, 188 to 208, becomes 218 to 238. The column before the
                    // name stays where it was.
                    EXPECT_EQ(tabs[t].begin, c.spans[2 * t] + (tab > c.nameTab ? dh : 0)) << "tab " << tab;
                    EXPECT_EQ(tabs[t].end, c.spans[2 * t + 1] + (tab >= c.nameTab ? dh : 0)) << "tab " << tab;
                }
            })
            .ClickRowAt(kList, 1, 1)
            .ClickRowAt(kList, 1, c.ownPenTab)
            .Check([&](short d) {
                // The import cell is clicked first because the own-pen cell is greyed until the
                // type is imported. The tick shows that the click was matched against the moved
                // column.
                EXPECT_EQ(kvhost::dg::FindItem(d, kList)->rows[0].icons[std::size_t(c.ownPenTab - 1)], kSOSIIconTicked);
            })
            .OK();
        // Up to here the script was only queued; this call runs it. Its checks use before and
        // follows by reference, so both have to live until it returns.
        ASSERT_TRUE(RunTypesDialog(c.dialog, r));
        ASSERT_EQ(r.objTypes.size(), 1u);
        EXPECT_TRUE(r.objTypes[0].import);
        EXPECT_TRUE(r.objTypes[0].ownPen);
        SOSIResetGlobals();
    }
}

// The list's pen swatches (both kinds of dialog) and the terrain list's line-type samples:
// drawn for an attribute the host has, and left empty for one it has not.
TEST(SOSIDialogs, TheListsDrawEachTypesPenAndLineType)
{
    struct Case {
        const char* name;
        short dialog;
        short swatchTab;
        short sampleTab;  // 0: none
    };
    // The swatch sits in the column right after the own-pen cell: 4 in the objects and worksheet
    // lists, 5 in the terrain list.
    for (const Case& c : {Case{"objects", kObjects, 4, 0}, Case{"worksheet", kSheet, 4, 0}, Case{"terrain", kMesh, 5, 9}}) {
        SCOPED_TRACE(c.name);
        terraintest::TerrainSession session;
        ScriptedUser user;
        SOSIResetGlobals();
        // Pen 3 and line type 2 exist; pen 8 and line type 9 do not.
        SOSIFileCls r;
        Prepare(r, c.dialog, {SOSIOType(QM_String("Bygning"), 3, 2, true), SOSIOType(QM_String("Veg"), 8, 9, true)});
        // Both types are set to use their own pen and line type, so that an empty cell can only
        // come from the missing attribute and not from an option left off.
        for (auto& t : r.objTypes)
            t.ownPen = t.ownLineType = true;
        user->Dialog(c.dialog)
            .Check([&](short d) {
                auto const& swatch = kvhost::dg::Drawn(d, kList, 1, c.swatchTab);
                ASSERT_FALSE(swatch.empty());
                // A 16 by 16 square centred in the 22 by 22 cell.
                const std::vector<float> square{3, 3, 19, 19};
                // The square needs to be only one of the drawing steps, so the swatch may also
                // have a frame or other strokes. Its corners follow from (22 - 16) / 2 = 3 and 3 +
                // 16 = 19.
                EXPECT_TRUE(std::any_of(swatch.begin(), swatch.end(),
                                        [&](kvhost::dg::DrawOp const& op) { return op.coords == square; }));
                EXPECT_TRUE(kvhost::dg::Drawn(d, kList, 2, c.swatchTab).empty()) << "pen 8";
                // The objects and worksheet cases have 0 here, and the line-type checks are left
                // out for them.
                if (c.sampleTab) {
                    EXPECT_FALSE(kvhost::dg::Drawn(d, kList, 1, c.sampleTab).empty()) << "line type 2";
                    EXPECT_TRUE(kvhost::dg::Drawn(d, kList, 2, c.sampleTab).empty()) << "line type 9";
                }
            })
            .Cancel();
        // The script cancels, as only the drawing matters here, so false is the expected result.
        EXPECT_FALSE(RunTypesDialog(c.dialog, r));
        SOSIResetGlobals();
    }
}

}  // namespace
