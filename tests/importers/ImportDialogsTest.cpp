// The text reader's settings pair on the file's first bytes: detection at the opening, the raw
// rows and the preview as each choice changes, the switch between the layouts, the point group,
// the layer check and Cancel.
#include "DialogsImport.h"
#include "TextFile.h"

#include "../terrain/TerrainFixtures.h"
#include "DialogModel.h"
#include "QmText.h"
#include "ScriptedUser.h"

#include "API/Attributes.h"
#include "QM_AC_Attributes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using kvhost::DialogSteps;
using kvtest::ScriptedUser;
using Rows = std::vector<std::vector<std::string>>;

// The two layouts number their items separately: the delimiter is pop-up 18 in the compact one and
// the radio buttons 20, 21 and 23 in the extended one. The named constants below therefore fit
// kCompact only.
constexpr short kCompact = 32568;
constexpr short kExtended = 32500;
// Compact items.
constexpr short kRaw = 4, kList = 6, kSkip = 9, kSwap = 10, kUnit = 12, kFormat = 14, kDecimal = 16,
                kSeparator = 18, kRun = 19, kOther = 20, kDistance = 22, kOverwrite = 26, kCode = 28,
                kNumber = 29, kPen = 31, kLayer = 34, kSwitch = 35;
// Only the mac variant can go from one layout to the other; elsewhere the switch test checks that
// the item is absent.
const bool kHasSwitch = std::string(KV_TEST_VARIANT) == "mac";

// Pop-up entries count from 1, and for the delimiter the entry number is also the reader's
// separatorMode: entry 2 gives mode 2, entry 4 gives mode 4.
const std::vector<std::string> kSeparators = {"tab", "semicolon", "N or more spaces", "other:"};
// The entry number is not the reader's layout code: entry 1 is stored as layout 3, while entry 4
// is stored as layout 4.
const std::vector<std::string> kFormats = {"x y z",           "x y z Code",         "Code x y z",
                                           "x y Code Comment", "x y Comment Code",   "Code x y z Comment",
                                           "x y z Code Comment"};
// The dividing line takes a position but has no unit code. Before it the code is the entry less
// one (entry 3 gives 2), after it the entry less two (entry 5 gives 3, entry 6 gives 4).
const std::vector<std::string> kUnits = {"meter", "centimeter", "millimeter", "-", "decimal feet", "decimal inches"};

// Each test first queues what the user will do and see, then calls Run, which plays that script.
// The reader lives as long as the test, so a second Run starts from what the first one left in it.
struct TextDialogs : testing::Test {
    terraintest::TerrainSession session;
    ScriptedUser user;
    TextFileCls reader;

    void SetUp() override { reader.SetPointData(gMain.pointData); }

    // The settings step on `bytes`; true when it was cancelled.
    bool Run(std::string const& bytes) { return TextFileDlgHandleExit(reader, bytes); }
};

TEST_F(TextDialogs, TheCompactLayoutOpensOnTheDetectionWithBothViews)
{
    // The last row splits at semicolons into "1", "2<tab>4" and "5"; the middle field reads as 2,
    // because the number ends at the tab. A field without a number shows as the largest double,
    // printed with six digits.
    user->Dialog(kCompact)
        .ExpectTitle("Text File import")
        .ExpectText(3, "Text file preview")
        .ExpectText(5, "Imported Data Preview")
        .ExpectPopUp(kSeparator, kSeparators, 2)
        .ExpectPopUp(kFormat, kFormats, 1)
        .ExpectPopUp(kDecimal, {"dot", "comma"}, 1)
        .ExpectPopUp(kUnit, kUnits, 1)
        .ExpectVisible(kRun, false)
        .ExpectVisible(kOther, false)
        .ExpectText(kRaw, "X;Y;Z\n100.5;200,25;3\n1;2\xC2\xBB   4;5\n")
        // The header's words hold no number.
        .ExpectListRows(kList,
                        {{"1.79769e+308", "1.79769e+308", "1.79769e+308"}, {"100.5", "200.25", "3"}, {"1", "2", "5"}})
        .OK();
    EXPECT_FALSE(Run("X;Y;Z\n100.5;200,25;3\n1;2\t4;5\n"));
    EXPECT_EQ(reader.layout, 3);
    EXPECT_EQ(reader.split.separatorMode, 2);
    EXPECT_EQ(reader.split.separator, ';');
    // Detection is switched off once the settings have been accepted, so the reader keeps the
    // choices it was given.
    EXPECT_FALSE(reader.autoDetect);
}

TEST_F(TextDialogs, TheRawTextShowsBlanksAndTabs)
{
    // The literal is cut after \xA2 because the digit 2 that follows would otherwise be taken into
    // the hex escape.
    user->Dialog(kCompact).ExpectText(kRaw, "1\xE2\x80\xA2" "2\xC2\xBB   3\n").OK();
    EXPECT_FALSE(Run("1 2\t3\n"));
}

// Each case: the file, what the user does in the compact layout, the rows the list then shows.
struct PreviewCase {
    const char* name;
    const char* bytes;
    // Only appends steps to the script; they are carried out later, when the dialog opens.
    std::function<void(DialogSteps&)> act;
    Rows rows;
};

TEST_F(TextDialogs, ThePreviewFollowsEveryChoice)
{
    // Units scale the coordinates and leave codes and comments alone: in centimeter 1234 becomes
    // 12.34 and 90 becomes 0.9, while P1 stays. A row that is too short gets z 0 and a blank code.
    // With a run of two blanks, "1  2 3" splits into "1" and "2 3", which reads as 1, 2 and a
    // missing z.
    const std::vector<PreviewCase> cases = {
        // The detection reads the second row: the files hold theirs twice.
        {"centimeter, x y z Code", "1234\t5678\t90\tP1\n1234\t5678\t90\tP1\n",
         [](DialogSteps& d) { d.ChoosePopUp(kUnit, 2); },
         {{"12.34", "56.78", "0.9", "P1"}, {"12.34", "56.78", "0.9", "P1"}}},
        {"Code x y z Comment in centimeter", "P7;10;20;3.50;wall\nP7;10;20;3.50;wall\n",
         [](DialogSteps& d) { d.ChoosePopUp(kUnit, 2); },
         {{"P7", "0.1", "0.2", "0.035", "wall"}, {"P7", "0.1", "0.2", "0.035", "wall"}}},
        {"seven digits", "5123456.7;2;3\n1;2;3\n", [](DialogSteps&) {}, {{"5.12346e+06", "2", "3"}, {"1", "2", "3"}}},
        {"swapped", "1;2;3\n1;2;3\n", [](DialogSteps& d) { d.Tick(kSwap); }, {{"2", "1", "3"}, {"2", "1", "3"}}},
        {"two fields in x y z Code", "1;2;3;P\n1;2;3;P\n1;2\n", [](DialogSteps&) {},
         {{"1", "2", "3", "P"}, {"1", "2", "3", "P"}, {"1", "2", "0", " "}}},
        {"semicolon on rows without one", "1 2 3\n4 5 6\n", [](DialogSteps& d) { d.ChoosePopUp(kSeparator, 2); },
         {{"1 2 3"}, {"4 5 6"}}},
        {"a run of two blanks", "1  2 3\n7  8 9\n",
         [](DialogSteps& d) { d.ChoosePopUp(kSeparator, 3).TypeLong(kRun, 2); }, {{"1", "2", "0"}, {"7", "8", "0"}}},
        {"an empty other field", "1;2;3\n", [](DialogSteps& d) { d.ChoosePopUp(kSeparator, 4).Type(kOther, ""); },
         {{"1;2;3"}}},
        {"comma leaves it", "1.5;2;3\n1,5;2;3\n", [](DialogSteps& d) { d.ChoosePopUp(kDecimal, 2); },
         {{"1.5", "2", "3"}, {"1.5", "2", "3"}}},
        {"a word in a coordinate", "1;x;3\n1;x;3\n", [](DialogSteps&) {},
         {{"1", "1.79769e+308", "3"}, {"1", "1.79769e+308", "3"}}},
    };
    for (PreviewCase const& c : cases) {
        SCOPED_TRACE(c.name);
        // A new reader for each case, since settings such as the unit stay in a reader even after
        // Cancel.
        TextFileCls r;
        r.SetPointData(gMain.pointData);
        DialogSteps& d = user->Dialog(kCompact);
        c.act(d);
        // The list is checked after the case's own steps, and Cancel is enough because nothing
        // stored is looked at.
        d.ExpectListRows(kList, c.rows).Cancel();
        EXPECT_TRUE(TextFileDlgHandleExit(r, c.bytes));
    }
}

TEST_F(TextDialogs, SkippingTheFirstRowChangesTheListButNotTheRawText)
{
    // The header row is first in the list until the tick, then gone, while the raw text keeps it.
    user->Dialog(kCompact)
        .ExpectListRows(kList, {{"1.79769e+308", "1.79769e+308", "1.79769e+308"}, {"1", "2", "3"}})
        .Tick(kSkip)
        .ExpectListRows(kList, {{"1", "2", "3"}})
        .ExpectText(kRaw, "a;b;c\n1;2;3\n")
        .OK();
    EXPECT_FALSE(Run("a;b;c\n1;2;3\n"));
    EXPECT_TRUE(reader.skipFirstRow);
}

TEST_F(TextDialogs, TheDelimiterShowsOnlyItsField)
{
    user->Dialog(kCompact)
        .ChoosePopUp(kSeparator, 3)
        .ExpectVisible(kRun, true)
        .ExpectVisible(kOther, false)
        .ChoosePopUp(kSeparator, 4)
        .ExpectVisible(kRun, false)
        .ExpectVisible(kOther, true)
        .Type(kOther, "|")
        .ExpectListRows(kList, {{"1", "2", "3"}})
        .ChoosePopUp(kSeparator, 1)
        .ExpectVisible(kRun, false)
        .ExpectVisible(kOther, false)
        .ChoosePopUp(kSeparator, 4)
        .OK();
    EXPECT_FALSE(Run("1|2|3\n"));
    EXPECT_EQ(reader.split.separatorMode, 4);
    // The character typed earlier outlives the detour over the tab entry: coming back to entry 4
    // needs no new typing.
    EXPECT_EQ(reader.split.separator, '|');
}

TEST_F(TextDialogs, TheUnitIsTheReadersAtOnceAndTheEntriesMapToTheirCodes)
{
    user->Dialog(kCompact).ChoosePopUp(kUnit, 6).Cancel();
    EXPECT_TRUE(Run("1;2;3\n"));
    EXPECT_EQ(reader.unit, 4);  // stored while the dialog was open, also when it is cancelled
    // The same reader opens on entry 6, which shows that the unit from the cancelled dialog was
    // kept.
    user->Dialog(kCompact).ExpectPopUp(kUnit, kUnits, 6).ChoosePopUp(kUnit, 5).OK();
    EXPECT_FALSE(Run("1;2;3\n"));
    EXPECT_EQ(reader.unit, 3);
}

TEST_F(TextDialogs, ThePointGroupKeepsCodeAndNumberUnlessOverwriting)
{
    reader.pointDefaults.code = "OLD";
    reader.pointDefaults.number = 7;
    reader.pointDefaults.pen = 3;
    // Without the overwrite tick the code and number fields are disabled and their defaults stay,
    // but pen and distance are still taken over. Item 32 follows the pen field.
    user->Dialog(kCompact)
        .ExpectChecked(kOverwrite, false)
        .ExpectEnabled(kCode, false)
        .ExpectEnabled(kNumber, false)
        .ExpectText(kNumber, "00007")
        .ExpectLong(kPen, 3)
        .TypeLong(kPen, 12)
        .ExpectLong(32, 12)
        .TypeReal(kDistance, 2.5)
        .OK();
    EXPECT_FALSE(Run("1;2;3\n"));
    EXPECT_EQ(kvtest::Utf8(reader.pointDefaults.code), "OLD");
    EXPECT_EQ(reader.pointDefaults.number, 7);
    EXPECT_EQ(reader.pointDefaults.pen, 12);
    EXPECT_EQ(reader.distance, 2.5);

    // The tick enables both fields. The letter in "12a" comes out as 0, so the field shows 120 and
    // that number is stored.
    user->Dialog(kCompact)
        .Tick(kOverwrite)
        .ExpectEnabled(kCode, true)
        .ExpectEnabled(kNumber, true)
        .Type(kCode, "NEW")
        .Type(kNumber, "12a")
        .ExpectText(kNumber, "120")
        .OK();
    EXPECT_FALSE(Run("1;2;3\n"));
    EXPECT_TRUE(reader.overwriteCode);
    EXPECT_EQ(kvtest::Utf8(reader.pointDefaults.code), "NEW");
    EXPECT_EQ(reader.pointDefaults.number, 120);
}

TEST_F(TextDialogs, AClickedRowDoesNotStaySelected)
{
    // Row 0 means no selection, so the click on row 2 must have been undone by the dialog.
    user->Dialog(kCompact).ClickRow(kList, 2).ExpectSelectedRow(kList, 0).OK();
    EXPECT_FALSE(Run("1;2;3\n4;5;6\n"));
}

TEST_F(TextDialogs, ADeletedLayerRefusesOK)
{
    // Creating a layer and deleting it again leaves an index that no longer stands for a layer.
    short layer = 0;
    ASSERT_EQ(NoError, QM_Attribute::CreateLayer(kvtest::Qm("Gone"), 0, 1, &layer, nullptr));
    API_Attr_Head head{};
    head.typeID = API_LayerID;
    head.index = layer;
    ASSERT_EQ(NoError, ACAPI_Attribute_Delete(&head));
    reader.pointDefaults.layer = layer;
    // The first OK is refused and the dialog stays open, so the script goes on to pick layer 1 and
    // confirm again. The alert appears between the two clicks although it is queued after them.
    user->Dialog(kCompact).OK().Pick(kLayer, 1).OK();
    user->Alert(1, "The former layer of this tool has been deleted. Please choose another layer.");
    EXPECT_FALSE(Run("1;2;3\n"));
    EXPECT_EQ(reader.pointDefaults.layer, 1);
}

TEST_F(TextDialogs, CancelEndsTheStep)
{
    user->Dialog(kCompact).Tick(kSwap).Cancel();
    EXPECT_TRUE(Run("1;2;3\n"));
    // Unlike the unit, the swap is not stored until the dialog is accepted.
    EXPECT_FALSE(reader.swapXY);
}

TEST_F(TextDialogs, TheSwitchKeepsWhatWasChangedAndDetectsOnlyOnce)
{
    if (!kHasSwitch) {
        // Only the compact layout: it has no switch.
        user->Dialog(kCompact).Check([](short d) { EXPECT_EQ(kvhost::dg::FindItem(d, kSwitch), nullptr); }).OK();
        EXPECT_FALSE(Run("1;2;3\n"));
        return;
    }
    // Blanks are chosen for a file of semicolons on purpose: if the switch detected again, the
    // delimiter would jump back to semicolon.
    user->Dialog(kCompact)
        .ChoosePopUp(kSeparator, 3)
        .TypeLong(kRun, 1)
        .ChoosePopUp(kFormat, 2)
        .Tick(kSwap)
        .ChoosePopUp(kUnit, 3)
        .Switch(kSwitch);
    // Radio 21 is the run of blanks, 20 the semicolon and 23 the other character; 22 and 24 are
    // the fields of the first and the last, each enabled only with its own radio. Once split at
    // semicolons, 1;2;3;4 shows as 0.002, 0.001, 0.003, 4: swapped, in millimeter, with the code
    // unscaled.
    user->Dialog(kExtended)
        .ExpectTitle("Text File import")
        .ExpectChecked(21, true)
        .ExpectEnabled(22, true)
        .ExpectEnabled(24, false)
        .ExpectLong(22, 1)
        .ExpectChecked(11, true)
        .ExpectChecked(13, true)
        .ExpectPopUp(43, kUnits, 3)
        .ExpectText(40, "1;2;3;4\n")
        // The row has no blank: one column, as read.
        .ExpectListRows(7, {{"1;2;3;4"}})
        .ChooseRadio(20)
        .ExpectEnabled(22, false)
        .ExpectEnabled(24, false)
        .ExpectListRows(7, {{"0.002", "0.001", "0.003", "4"}})
        .ChooseRadio(23)
        .ExpectEnabled(22, false)
        .ExpectEnabled(24, true)
        .ChooseRadio(21)
        .ExpectEnabled(22, true)
        .ChooseRadio(20)
        .ChooseRadio(44)
        .ClickRow(7, 1)
        .ExpectSelectedRow(7, 0)
        .Switch(48);
    // Back in the compact layout, the choices made with radios 20 and 44 appear as entries 2 and
    // 4. A single Run covers all three dialogs.
    user->Dialog(kCompact).ExpectPopUp(kSeparator, kSeparators, 2).ExpectPopUp(kFormat, kFormats, 4).OK();
    EXPECT_FALSE(Run("1;2;3;4\n"));
    EXPECT_EQ(reader.split.separatorMode, 2);
    EXPECT_EQ(reader.layout, 4);
    EXPECT_TRUE(reader.swapXY);
    EXPECT_EQ(reader.unit, 2);
}

}  // namespace
