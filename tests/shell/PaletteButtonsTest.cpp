// Every button of every sub-palette starts its command: while the command shows what it
// shows first (which the user cancels), the button is drawn pressed, the rest of its palette
// and the whole main palette disabled; afterwards everything is back to normal.
#include "PaletteFixtures.h"

#include "ScriptInput.h"

#include "API/Database.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace palettetest;

// What the user meets first; a drawing tool's button only chooses the host's tool.
enum class Meets { Dialog, Alert, FileDialog, Input, HostSettings, Tool, Nothing };

// One button and what its click leads to. The value of meets decides which later fields count; the
// others keep their defaults, so most rows can stop early.
struct Row {
    short palette;  // layout
    short item;
    Meets meets;
    short dialog = 0;        // Meets::Dialog
    const char* text = "";   // Meets::Alert: what it says
    bool onlyOK = false;     // a dialog without Cancel
    API_ElemTypeID tool = API_ZombieElemID;  // Meets::Tool
};

// How the main palette reaches each sub-palette: the window in front, the button, the hosts.
void OpenSub(PaletteSession& session, short palette)
{
    // Palettes 32401, 32407 and 32575 all open from button 2, and these two flags decide which one
    // comes. They are set before the main palette opens, and each call sets both, so nothing is
    // carried over from an earlier row.
    gIsACNorvegian = palette == 32407;
    gIsACAustrian = palette == 32575;
    session.Open();
    short button = 2;
    switch (palette) {
    case 32402: button = 3; break;
    case 32403: button = 4; break;
    case 32404: button = 5; break;
    case 32405:
        // The same button as for 32402; the section window in front is what makes it open 32405.
        button = 3;
        ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_SectionID, kvhost::AddViewWindow(APIWind_SectionID, "S-01")));
        break;
    case 32406:
        // Set again because the assignment above has just cleared it for 32406. It must be true
        // before DoWindowSetup runs for the worksheet.
        gIsACNorvegian = true;  // the palette stays in a worksheet
        ASSERT_TRUE(
            kvhost::SetFrontWindow(APIWind_WorksheetID, kvhost::AddViewWindow(APIWind_WorksheetID, "Sheet 1")));
        break;
    default: break;
    }
    // Lets the main palette adapt to the window now in front before its button is clicked.
    gCToolsPlt.DoWindowSetup();
    ASSERT_TRUE(kvhost::user::Click(kMain, button));
    // Exactly one sub-palette may be open. A failure here ends OpenSub only; the test body goes
    // on.
    ASSERT_EQ(OpenSubs(), std::vector<short>{palette});
}

// Gives the live global record, so pressedItem and enabled can be read both during the command and
// after it. The default stands for 32406, and a new palette needs its own case or it would be
// checked against that record.
SubPltRecord& RecordOf(short palette)
{
    switch (palette) {
    case 32401: return gCInputsPlt;
    case 32407: return gCInputsSOSIPlt;
    case 32575: return gCInputsASCPlt;
    case 32402: return gCEarthsPlt;
    case 32403: return gCUrbansPlt;
    case 32404: return gCSettingsPlt;
    case 32405: return gCSectWindPlt;
    default: return gCWSWindPlt;
    }
}

// While the command runs.
void ExpectBusy(const Row& r, int& checks)
{
    // Counted so that the test can tell that this ran at all; without it, a command that showed
    // nothing would pass unchecked.
    ++checks;
    const std::vector<std::string> pictures = SubPictures(r.palette);
    EXPECT_EQ(RecordOf(r.palette).pressedItem, r.item);
    // Items count from 1 and the pictures from 0. The length of the list is also the number of
    // buttons checked.
    for (short k = 1; k <= short(pictures.size()); ++k) {
        const std::string& normal = pictures[std::size_t(k - 1)];
        EXPECT_FALSE(DGIsItemEnabled(r.palette, k)) << "item " << k;
        // With item 3 of 32402 pressed, it must show "Pal_Plateau_Press.jpg" and item 1
        // "Pal_Poly_Dis.jpg". Form returns the normal name for pictures that lack such a form.
        const std::string want = Form(normal, k == r.item ? "_Press" : "_Dis");
        EXPECT_EQ(Drawn(r.palette, k), Picture(want)) << "item " << k << " shows " << want;
    }
    for (short item = 1; item <= 14; ++item)
        EXPECT_FALSE(DGIsItemEnabled(kMain, item)) << "main palette item " << item;
    EXPECT_EQ(Drawn(kMain, 6), Picture("Pal_Update_Dis.jpg"));
}

class PaletteButtons : public ::testing::TestWithParam<Row> {};

TEST_P(PaletteButtons, StartTheirCommandPressedWithBothPalettesDisabled)
{
    const Row& r = GetParam();
    PaletteSession session;
    auto& user = session.user;
    OpenSub(session, r.palette);
    // The user's answer is scripted before the click, because the command runs to its end inside
    // Click. The callbacks hold r and checks by reference, and both outlive that call.
    int checks = 0;
    auto busy = [&] { ExpectBusy(r, checks); };
    switch (r.meets) {
    case Meets::Dialog: {
        // The check runs while the dialog is up, and only then does the step after it close the
        // dialog. A dialog without Cancel has to be closed with OK.
        kvhost::DialogSteps& steps = user->Dialog(r.dialog).Check([&](short) { busy(); });
        if (r.onlyOK)
            steps.OK();
        else
            steps.Cancel();
        break;
    }
    case Meets::Alert: user->Alert(1, r.text, busy); break;
    case Meets::FileDialog: user->CancelFileDialog([&](const kvhost::FileDialogRequest&) { busy(); }); break;
    case Meets::Input: {
        kvhost::PickOptions o;
        o.check = [&](const kvhost::InputRequest&) { busy(); };
        kvhost::Inputs().Cancel(o);
        break;
    }
    case Meets::HostSettings: user->HostSettings("SETD", [&](void*) { busy(); }, false); break;
    case Meets::Tool:
    case Meets::Nothing: break;
    }
    ASSERT_TRUE(kvhost::user::Click(r.palette, r.item));
    // Nothing scripted may be left over: a leftover answer means that the command never showed
    // what the row names.
    EXPECT_EQ(kvhost::GetScript().Pending(), 0u);
    // A tool button or one that shows nothing gives no moment for the busy check, so its count
    // must stay 0; in the other cases it must run once, not twice.
    const bool seen = r.meets != Meets::Nothing && r.meets != Meets::Tool;
    EXPECT_EQ(checks, seen ? 1 : 0);
    if (r.meets == Meets::Tool) {
        API_ToolBoxItem tool{};
        ASSERT_EQ(NoError, ACAPI_Environment_GetToolBoxItem(&tool));
        EXPECT_EQ(tool.typeID, r.tool);
    }

    // Afterwards: the palette open as before, nothing pressed, everything enabled.
    ASSERT_EQ(OpenSubs(), std::vector<short>{r.palette});
    EXPECT_EQ(RecordOf(r.palette).pressedItem, 0);
    EXPECT_TRUE(RecordOf(r.palette).enabled);
    const std::vector<std::string> pictures = SubPictures(r.palette);
    for (short k = 1; k <= short(pictures.size()); ++k) {
        EXPECT_TRUE(DGIsItemEnabled(r.palette, k)) << "item " << k;
        EXPECT_EQ(Drawn(r.palette, k), Picture(pictures[std::size_t(k - 1)])) << "item " << k;
    }
    // Only items 1 to 6, although the busy check covers all 14: items 7 to 14 are disabled in a
    // section window even when no command runs, and 32405 is tested in one.
    for (short item = 1; item <= 6; ++item)
        EXPECT_TRUE(DGIsItemEnabled(kMain, item)) << "main palette item " << item;
    // The height read-out must be back to zero, written in the length unit set at the moment.
    const std::string zero = DGDoubleToStringUnit(DGGetUnit(), 0, DG_ET_LENGTH).ToUTF8();
    EXPECT_EQ(kvhost::dg::FindItem(kMain, 14)->text.ToUTF8(), zero);
}

// The item numbers have to follow the order of SubPictures for the same variant, since each row is
// checked against the picture at its place.
std::vector<Row> Rows()
{
    const bool win = std::string(KV_TEST_VARIANT) == "win";
    std::vector<Row> rows;
    // The three input palettes share their buttons, except that two of them have one more at place
    // 5. It moves the later ones by 1: the point input is item 5 in 32401 and item 6 in 32407, and
    // the last item is 12 or 13.
    auto inputs = [&rows](short palette, bool fifth, Row fifthRow) {
        rows.push_back({palette, 1, Meets::FileDialog});
        rows.push_back({palette, 2, Meets::FileDialog});
        rows.push_back({palette, 3, Meets::Dialog, 32530});
        rows.push_back({palette, 4, Meets::Nothing});
        const short d = fifth ? 1 : 0;
        if (fifth)
            rows.push_back(fifthRow);
        rows.push_back({palette, short(5 + d), Meets::Input});
        rows.push_back({palette, short(6 + d), Meets::Dialog, 32545});
        rows.push_back({palette, short(7 + d), Meets::Dialog, 32546});
        rows.push_back({palette, short(8 + d), Meets::Dialog, 32547});
        rows.push_back({palette, short(9 + d), Meets::Dialog, 32549});
        rows.push_back({palette, short(10 + d), Meets::Dialog, 32548});
        rows.push_back({palette, short(11 + d), Meets::Alert, 0, "The conditions do not exist to apply the command!!!"});
        rows.push_back({palette, short(12 + d), Meets::Alert});
    };
    // With false the third argument is never used.
    inputs(32401, false, {});
    inputs(32407, true, {32407, 5, Meets::Dialog, 32538});
    inputs(32575, true, {32575, 5, Meets::FileDialog});
    for (Row r : std::vector<Row>{{32402, 1, Meets::Tool, 0, "", false, API_PolyLineID},
                                  {32402, 2, Meets::Tool, 0, "", false, API_HatchID},
                                  {32402, 3, Meets::Dialog, 32553},
                                  {32402, 4, Meets::Dialog, 32554},
                                  {32402, 5, Meets::Dialog, 32556},
                                  {32402, 6, Meets::Dialog, 32579},
                                  {32402, 7, Meets::Dialog, 32552}})
        rows.push_back(r);
    // The Windows variant has an extra button at place 8, so the last one moves from 8 to 9.
    if (win)
        rows.push_back({32402, 8, Meets::Dialog, 32580});
    rows.push_back({32402, short(win ? 9 : 8), Meets::Alert});
    rows.push_back({32403, 1, Meets::Tool, 0, "", false, API_PolyLineID});
    rows.push_back({32403, 2, Meets::Tool, 0, "", false, API_HatchID});
    rows.push_back({32403, 3, Meets::Dialog, 32564});
    // Here the other variant has the extra button, at place 4, so its later items move up: the
    // dialog 32559 belongs to item 4 on Windows and to item 5 elsewhere.
    const short d = win ? 0 : 1;
    if (!win)
        rows.push_back({32403, 4, Meets::Dialog, 32563, "", true});
    for (Row r : std::vector<Row>{{32403, short(4 + d), Meets::Dialog, 32559},
                                  {32403, short(5 + d), Meets::Dialog, 32561},
                                  {32403, short(6 + d), Meets::Dialog, 32550},
                                  {32403, short(7 + d), Meets::Dialog, 32560},
                                  {32403, short(8 + d), Meets::Dialog, 32562},
                                  {32403, short(9 + d), Meets::Nothing},
                                  {32403, short(10 + d), Meets::Alert},
                                  {32404, 1, Meets::Alert, 0, "Command is applied when you have a terrain!"},
                                  {32404, 2, Meets::HostSettings},
                                  {32404, 3, Meets::Dialog, 32551},
                                  {32404, 4, Meets::Alert, 0, "a terrain and a selected polyline!"},
                                  {32404, 5, Meets::Dialog, 32557},
                                  {32404, 6, Meets::Alert},
                                  {32405, 1, Meets::Dialog, 32556},
                                  {32405, 2, Meets::Alert},
                                  {32406, 1, Meets::HostSettings},
                                  {32406, 2, Meets::FileDialog},
                                  {32406, 3, Meets::Alert}})
        rows.push_back(r);
    return rows;
}

// Names each case by palette and item, such as "32402Item3". The test library needs names that are
// unique and free of punctuation, so a pair may appear only once in the rows.
INSTANTIATE_TEST_SUITE_P(Palette, PaletteButtons, ::testing::ValuesIn(Rows()), [](const auto& info) {
    return std::to_string(info.param.palette) + "Item" + std::to_string(info.param.item);
});

}  // namespace
