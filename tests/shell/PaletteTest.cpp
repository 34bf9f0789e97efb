// The main palette: which sub-palette each category button opens in each window and host,
// where and how it opens, the pictures that show what may be used, About and its SOSI
// gesture, the update button, the idle move, the tooltips and menu texts per language.
#include "PaletteFixtures.h"

#include "QM_Globals.h"
#include "QM_Language.h"
#include "QmText.h"
#include "ScriptInput.h"

#include "API/Database.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace palettetest;

enum class Window { Plan, Section, Worksheet, ThreeD };

const char* WindowName(Window w)
{
    switch (w) {
    case Window::Plan: return "Plan";
    case Window::Section: return "Section";
    case Window::Worksheet: return "Worksheet";
    case Window::ThreeD: return "ThreeD";
    }
    return "";
}

// A section or worksheet needs a view window of its own first, so each call for one of these adds
// another window and fronts it by the identifier it got back. The host model sends no window
// change by itself here: the closing DoWindowSetup is what lets the palette react. A failed
// assertion leaves only this helper, before that call, and the calling test goes on.
void BringToFront(Window w)
{
    switch (w) {
    case Window::Plan: ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_FloorPlanID)); break;
    case Window::Section:
        ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_SectionID, kvhost::AddViewWindow(APIWind_SectionID, "S-01")));
        break;
    case Window::Worksheet:
        ASSERT_TRUE(
            kvhost::SetFrontWindow(APIWind_WorksheetID, kvhost::AddViewWindow(APIWind_WorksheetID, "Sheet 1")));
        break;
    case Window::ThreeD: ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_3DModelID)); break;
    }
    gCToolsPlt.DoWindowSetup();
}

// One row of the table. Where opens is 0 the test returns before it looks at flags and atEdge, so
// their values in such a row mean nothing.
struct Case {
    Window window;
    bool sosi;
    bool austrian;
    short button;
    short opens;  // the sub-palette's layout, 0: the button may not be used
    // Compared with the flags under which the host has the sub-palette registered, not with a
    // member of the palette class.
    UInt32 flags;
    // Picks the expected horizontal place: true is 62 to the right of the main palette's client
    // corner (64 - 2), false is 66.
    bool atEdge;
};

// Google Test wants unique names of letters, digits and underscores for generated tests, so the
// name joins all four inputs that tell rows apart: plan, SOSI and Austrian with button 2 give
// "PlanSosiAustrianButton2".
std::string CaseName(const Case& c)
{
    return std::string(WindowName(c.window)) + (c.sosi ? "Sosi" : "") + (c.austrian ? "Austrian" : "") + "Button" +
           std::to_string(c.button);
}

// What each button opens, per window: the input button's palette also follows the host.
std::vector<Case> Cases()
{
    // Four windows, two by two host settings and buttons 2 to 5 give 64 rows. Buttons 1 and 6,
    // About and the update, open no sub-palette and have tests of their own.
    std::vector<Case> all;
    for (Window w : {Window::Plan, Window::Section, Window::Worksheet, Window::ThreeD})
        for (bool sosi : {false, true})
            for (bool austrian : {false, true})
                for (short button = 2; button <= 5; ++button) {
                    // The row starts as "may not be used" and stays so when no branch below
                    // matches, such as button 2 in a section or button 4 in a worksheet.
                    Case c{w, sosi, austrian, button, 0, 0, false};
                    const bool planLike = w == Window::Plan || w == Window::ThreeD;
                    // The order of the branches matters: button 2 in a plan or 3D window must be
                    // taken before the general plan branch, which would give 32400 + 2 - 1 = 32401
                    // for each host. With both host flags set, SOSI wins and 32407 is expected.
                    // For the other buttons the sum gives 3 -> 32402, 4 -> 32403 and 5 -> 32404.
                    if (w == Window::Worksheet && button == 2)
                        c = {w, sosi, austrian, button, 32406, 0x40, true};
                    else if (w == Window::Section && button == 3)
                        c = {w, sosi, austrian, button, 32405, 0x02, true};
                    else if (planLike && button == 2)
                        c = {w, sosi, austrian, button, sosi ? short(32407) : austrian ? short(32575) : short(32401),
                             0x47, false};
                    else if (planLike)
                        c = {w, sosi, austrian, button, short(32400 + button - 1), 0x47, false};
                    all.push_back(c);
                }
    return all;
}

class PaletteTable : public ::testing::TestWithParam<Case> {};

// Indexed by the button's item number, so the first two places are only fillers. The update button
// 6 lies past the end: code that loops up to 6 has to name "Pal_Update" itself.
const char* kCategory[] = {"", "", "Pal_Input", "Pal_Earth", "Pal_Urban", "Pal_Settings"};

// Which buttons of the main palette may be used in a window.
bool Allowed(Window w, short button)
{
    // For buttons 2 to 5 this must agree with Cases(): true here exactly where a row there has a
    // layout to open. Button 6 is judged only here; it may be used in a section but not in a
    // worksheet.
    if (w == Window::Section)
        return button == 3 || button == 6;
    if (w == Window::Worksheet)
        return button == 2;
    return true;
}

// Takes one row through a whole round: open the palette, front the window, compare what may be
// used, click the button, measure the sub-palette, click again and see all of it undone.
TEST_P(PaletteTable, TheButtonOpensThePaletteOfTheWindowAndHost)
{
    const Case& c = GetParam();
    PaletteSession session;
    // Both flags are written for each row, also when false, so a row does not depend on what an
    // earlier one left in these globals.
    gIsACNorvegian = c.sosi;
    gIsACAustrian = c.austrian;
    session.Open();
    BringToFront(c.window);
    // In a worksheet the palette hides itself unless the SOSI input is on; the menu shows it.
    const bool hides = c.window == Window::Worksheet && !c.sosi;
    EXPECT_EQ(DGIsModelessDialogVisible(kMain), !hides);
    // DoShowHide toggles, so it may only be called when the palette has hidden itself; otherwise
    // it would hide a visible one and the next assertion would fail.
    if (hides)
        gCToolsPlt.DoShowHide();
    ASSERT_TRUE(DGIsModelessDialogVisible(kMain));

    // The read-out only works where a plan is in front.
    const bool readOut = c.window == Window::Plan || c.window == Window::ThreeD;
    for (short item = 7; item <= 14; ++item)
        EXPECT_EQ(DGIsItemEnabled(kMain, item), readOut) << "item " << item;
    // The picture tells whether a button may be used: in a section button 3 is expected with
    // "Pal_Earth.jpg" and button 2 with "Pal_Input_Dis.jpg".
    for (short b = 2; b <= 6; ++b) {
        const std::string base = b == 6 ? "Pal_Update" : kCategory[b];
        EXPECT_EQ(Drawn(kMain, b), Picture(base + (Allowed(c.window, b) ? ".jpg" : "_Dis.jpg"))) << "button " << b;
    }
    EXPECT_EQ(Drawn(kMain, 1), Picture("Pal_About.jpg"));

    // The click itself is expected to succeed for a button that may not be used as well; what
    // differs is that no sub-palette is open afterwards.
    ASSERT_TRUE(kvhost::user::Click(kMain, c.button));
    if (c.opens == 0) {
        EXPECT_TRUE(OpenSubs().empty());
        return;
    }
    // Comparing the whole list also shows that no second sub-palette is open beside the expected
    // one.
    ASSERT_EQ(OpenSubs(), std::vector<short>{c.opens});
    EXPECT_EQ(kvhost::dg::Dialogs().palettes.at(c.opens).flags, c.flags);
    const std::vector<std::string> pictures = SubPictures(c.opens);
    short w = 0, h = 0;
    DGGetDialogClientSize(c.opens, 0, &w, &h);
    EXPECT_EQ(w, 49);
    // Buttons stand 50 apart and the last one has no gap below it: three pictures make a client
    // height of 3 * 50 - 1 = 149.
    EXPECT_EQ(h, short(50 * pictures.size() - 1));
    short mx = 0, my = 0, sx = 0, sy = 0;
    DGGetDialogClientPosition(kMain, 0, 1, &mx, &my);
    DGGetDialogClientPosition(c.opens, 0, 1, &sx, &sy);
    // Both places are taken from the main palette's client corner, whose width is 64. With that
    // corner at 300 the sub-palette starts at 362 when it is at the edge and at 366 otherwise; the
    // vertical offset is 23 in both cases.
    EXPECT_EQ(sx, c.atEdge ? mx + 64 - 2 : mx + 66);
    EXPECT_EQ(sy, my + 23);
    for (short item = 1; item <= short(pictures.size()); ++item) {
        EXPECT_TRUE(DGIsItemEnabled(c.opens, item)) << "item " << item;
        EXPECT_EQ(Drawn(c.opens, item), Picture(pictures[std::size_t(item - 1)])) << "item " << item;
    }
    // The item after the last picture must not exist, so a layout with an extra button fails here
    // although all the listed ones match.
    EXPECT_EQ(kvhost::dg::FindItem(c.opens, short(pictures.size() + 1)), nullptr);
    EXPECT_EQ(Drawn(kMain, c.button), Picture(std::string(kCategory[c.button]) + "_Press.jpg"));

    // The same button closes it again.
    ASSERT_TRUE(kvhost::user::Click(kMain, c.button));
    EXPECT_TRUE(OpenSubs().empty());
    EXPECT_EQ(Drawn(kMain, c.button), Picture(std::string(kCategory[c.button]) + ".jpg"));
    // Closing has to take the palette out of the host's register too, not just close its dialog.
    EXPECT_EQ(kvhost::dg::Dialogs().palettes.count(c.opens), 0u);
}

INSTANTIATE_TEST_SUITE_P(Palette, PaletteTable, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return CaseName(info.param); });

TEST(Palette, OpensAsTheMenuOpensIt)
{
    PaletteSession session;
    session.Open();
    EXPECT_FALSE(gCToolsPlt.closed);
    EXPECT_EQ(kvhost::dg::Dialogs().palettes.at(kMain).flags, 0x47u);
    short w = 0, h = 0;
    DGGetDialogClientSize(kMain, 0, &w, &h);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 395);
    EXPECT_TRUE(gCToolsPlt.handleClose);
    EXPECT_TRUE(gCToolsPlt.handleHide);
    EXPECT_FALSE(gCToolsPlt.handleDisable);
    for (short item = 1; item <= 6; ++item)
        EXPECT_NE(Drawn(kMain, item), 0u) << "item " << item << " shows a picture";
    // Guards the other tests: if both names gave the same picture value, comparing a drawn button
    // with its pressed or released picture would prove nothing.
    EXPECT_NE(Picture("Pal_Input.jpg"), Picture("Pal_Input_Press.jpg"));
    // The read-out starts at zero in the user's unit.
    const std::string zero = DGDoubleToStringUnit(DGGetUnit(), 0, DG_ET_LENGTH).ToUTF8();
    for (short item : {10, 12, 14})
        EXPECT_EQ(kvhost::dg::FindItem(kMain, item)->text.ToUTF8(), zero);
    EXPECT_EQ(kvhost::dg::FindItem(kMain, 8)->value, 0);

    // The host's close message closes it with its sub-palettes.
    ASSERT_TRUE(kvhost::user::Click(kMain, 2));
    // Cleared first, so that finding it true below shows that the close message set it.
    gCToolsPltClose = false;
    ASSERT_TRUE(kvhost::user::PaletteMessage(kMain, APIPalMsg_ClosePalette));
    EXPECT_FALSE(DGIsDialogOpen(kMain));
    EXPECT_TRUE(OpenSubs().empty());
    EXPECT_TRUE(gCToolsPltClose);
    // The sub-palette's own object must forget its dialog as well.
    EXPECT_EQ(gCInputsPlt.dialogId, 0);
}

TEST(Palette, ShowHideClosesTheSubPaletteAndTheMenuTextFollows)
{
    PaletteSession session;
    session.Open();
    ASSERT_TRUE(kvhost::user::Click(kMain, 4));
    ASSERT_EQ(OpenSubs(), std::vector<short>{32403});
    gCToolsPlt.DoShowHide();
    EXPECT_FALSE(DGIsModelessDialogVisible(kMain));
    EXPECT_TRUE(OpenSubs().empty());
    API_MenuItemRef ref{};
    // The menu resource is picked by language, 32500 plus the language number. The English texts
    // expected below therefore need language 1.
    ref.menuResID = short(32500 + gQM_Language);
    ref.itemIndex = 1;
    GS::UniString text;
    ASSERT_EQ(NoError, kvhost::dg::MenuItemText(&ref, &text));
    EXPECT_EQ(text.ToUTF8(), "Show KorvanePlus Palette");
    gCToolsPlt.DoShowHide();
    EXPECT_TRUE(DGIsModelessDialogVisible(kMain));
    ASSERT_EQ(NoError, kvhost::dg::MenuItemText(&ref, &text));
    EXPECT_EQ(text.ToUTF8(), "Hide KorvanePlus Palette");
}

// The expected texts for one value of gQM_Language. The tooltips are read from item 2 of the main
// palette and item 4 of layout 32402.
struct LanguageCase {
    short language;
    const char* input;     // the input button's tooltip
    const char* road;      // the earthmoving palette's road button
    const char* hideText;  // menu item 1 while the palette shows
    const char* language2; // menu item 2
};

class PaletteLanguages : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(PaletteLanguages, TooltipsAndMenuTextsAreInTheAddonsLanguage)
{
    const LanguageCase& c = GetParam();
    PaletteSession session;
    session.Open();
    // The earthmoving palette is opened before the language changes, so the test covers tooltips
    // that already exist and must be replaced, not only those set while opening.
    ASSERT_TRUE(kvhost::user::Click(kMain, 3));
    gQM_Language = c.language;
    gCToolsPlt.DoUpdate();
    EXPECT_EQ(kvhost::dg::ItemHelpText(kMain, 2).ToUTF8(), c.input);
    EXPECT_EQ(kvhost::dg::ItemHelpText(32402, 4).ToUTF8(), c.road);
    // All seven menus are expected to carry the text of the current language; the menu's number
    // does not select a language of its own.
    for (short menu = 32500; menu <= 32506; ++menu) {
        API_MenuItemRef ref{};
        ref.menuResID = menu;
        GS::UniString text;
        ref.itemIndex = 1;
        ASSERT_EQ(NoError, kvhost::dg::MenuItemText(&ref, &text));
        EXPECT_EQ(text.ToUTF8(), c.hideText) << menu;
        ref.itemIndex = 2;
        ASSERT_EQ(NoError, kvhost::dg::MenuItemText(&ref, &text));
        EXPECT_EQ(text.ToUTF8(), c.language2) << menu;
    }
    // The language is a global and other tests here compare English texts, so it is put back to 1.
    gQM_Language = 1;
}

INSTANTIATE_TEST_SUITE_P(
    Palette, PaletteLanguages,
    ::testing::Values(LanguageCase{0, "Inserimento", "Strada", "Nascondi palette KorvanePlus", "Lingua"},
                      LanguageCase{1, "Input", "Road", "Hide KorvanePlus Palette", "Language"},
                      LanguageCase{2, "Saisie", "Route", "Masquer la palette KorvanePlus", "Langue"},
                      LanguageCase{3, "Eingabe", "Straße", "KorvanePlus-Palette ausblenden", "Sprache"},
                      LanguageCase{4, "Entrada", "Carretera", "Ocultar paleta KorvanePlus", "Idioma"},
                      LanguageCase{5, "入力", "道路", "KorvanePlusパレットを隠す", "言語"},
                      LanguageCase{6, "Ввод", "Дорога", "Скрыть палитру KorvanePlus", "Язык"}),
    [](const auto& info) { return std::to_string(info.param.language); });

TEST(Palette, TheSOSIGestureOnAboutSwitchesTheSOSIInputOnOnce)
{
    PaletteSession session;
    auto& user = session.user;
    session.Open();
    // An open sub-palette gives the gesture something to close; without it the check for an empty
    // list below would pass by itself.
    ASSERT_TRUE(kvhost::user::Click(kMain, 3));
    // No About box: the script expects nothing.
    ASSERT_TRUE(kvhost::user::Click(kMain, 1, kSOSIGesture));
    EXPECT_TRUE(gIsACNorvegian);
    EXPECT_TRUE(OpenSubs().empty());
    // The effect shows in the input button: with the SOSI input on it opens 32407 in place of the
    // usual 32401.
    ASSERT_TRUE(kvhost::user::Click(kMain, 2));
    EXPECT_EQ(OpenSubs(), std::vector<short>{32407});

    // Once on, the gesture shows the About box like any click.
    const bool win = std::string(KV_TEST_VARIANT) == "win";
    const std::string info = win ? "Version: 2.0.0.1000  Date: 09/14/2020" : "Version: 1.5.0.1004  Date: 27/11/2019";
    // The answer is queued before the click because the dialog runs inside it. Item 8 holds the
    // version line, which differs between the two variants.
    user->Dialog(32730).ExpectText(8, info).OK();
    ASSERT_TRUE(kvhost::user::Click(kMain, 1, kSOSIGesture));
    EXPECT_TRUE(OpenSubs().empty());
}

TEST(Palette, AboutWithOtherModifiersShowsTheAboutBox)
{
    PaletteSession session;
    auto& user = session.user;
    session.Open();
    // Queued to be used by the next click: a modifier that is not the gesture leads to the About
    // box and leaves the SOSI input off.
    user->Dialog(32730).Cancel();
    ASSERT_TRUE(kvhost::user::Click(kMain, 1, DG_MOD_OPTION));
    EXPECT_FALSE(gIsACNorvegian);
}

TEST(Palette, TheUpdateButtonRunsTheUpdateWhereItMay)
{
    PaletteSession session;
    auto& user = session.user;
    session.Open();
    ASSERT_TRUE(kvhost::user::Click(kMain, 5));
    user->Alert(1, "The conditions do not exist to apply the command!!!");
    ASSERT_TRUE(kvhost::user::Click(kMain, 6));
    EXPECT_TRUE(OpenSubs().empty());
    // An empty script shows that the expected alert really came up; an alert left out would still
    // be pending.
    EXPECT_EQ(kvhost::GetScript().Pending(), 0u);
    // In a worksheet it does nothing (SOSI input on, so the palette stays).
    gIsACNorvegian = true;
    BringToFront(Window::Worksheet);
    // No answer is queued for this click, as no alert is expected here.
    ASSERT_TRUE(kvhost::user::Click(kMain, 6));
}

TEST(Palette, ADisabledPaletteDrawsEveryButtonDisabled)
{
    PaletteSession session;
    session.Open();
    gCToolsPlt.DoEnableDisable(false);
    // Items 1 to 14 take in the About button and the read-out, which must all refuse input, while
    // the picture checks below cover only the buttons 2 to 6.
    for (short item = 1; item <= 14; ++item)
        EXPECT_FALSE(DGIsItemEnabled(kMain, item)) << item;
    for (short b = 2; b <= 5; ++b)
        EXPECT_EQ(Drawn(kMain, b), Picture(std::string(kCategory[b]) + "_Dis.jpg")) << b;
    EXPECT_EQ(Drawn(kMain, 6), Picture("Pal_Update_Dis.jpg"));
    gCToolsPlt.DoEnableDisable(true);
    EXPECT_TRUE(DGIsItemEnabled(kMain, 8));
    EXPECT_EQ(Drawn(kMain, 6), Picture("Pal_Update.jpg"));
}

TEST(Palette, TheOpenSubPaletteFollowsTheMainPaletteOnIdle)
{
    PaletteSession session;
    session.Open();
    ASSERT_TRUE(kvhost::user::Click(kMain, 5));
    // The place is written straight into the dialog model, so the sub-palette can only learn of
    // the move from the idle call. The offsets are those of a freshly opened one: 300 + 66 = 366
    // and 140 + 23 = 163.
    kvhost::dg::FindDialog(kMain)->x = 300;
    kvhost::dg::FindDialog(kMain)->y = 140;
    ASSERT_TRUE(kvhost::user::Idle(kMain));
    EXPECT_EQ(kvhost::dg::FindDialog(32404)->x, 366);
    EXPECT_EQ(kvhost::dg::FindDialog(32404)->y, 163);
}

TEST(Palette, AWindowChangeClosesTheSubPaletteAndShowsTheHiddenPalette)
{
    PaletteSession session;
    session.Open();
    BringToFront(Window::Worksheet);
    EXPECT_FALSE(DGIsModelessDialogVisible(kMain));
    BringToFront(Window::Plan);
    EXPECT_TRUE(DGIsModelessDialogVisible(kMain));
    ASSERT_TRUE(kvhost::user::Click(kMain, 3));
    BringToFront(Window::Section);
    EXPECT_TRUE(OpenSubs().empty());
    // Button 3 may be used in a section, so after the closing it shows its released picture and
    // not the disabled one.
    EXPECT_EQ(Drawn(kMain, 3), Picture("Pal_Earth.jpg"));
}

TEST(Palette, ShowCoordinatesPopsUpAgain)
{
    PaletteSession session;
    session.Open();
    // Queued before the tick, which starts the input at once. One entry in the log then means that
    // one point was asked for and that the cancel ended the loop.
    kvhost::Inputs().Cancel();
    ASSERT_TRUE(kvhost::user::Tick(kMain, 8));
    EXPECT_EQ(kvhost::dg::FindItem(kMain, 8)->value, 0);
    EXPECT_EQ(kvhost::InputLog().size(), 1u);
}

TEST(Palette, WithoutADialogOnlyTheMenuTextsAreSet)
{
    PaletteSession session;
    // Makes the dialog's creation fail, which leaves dialogId at 0. The four calls after DoOpen
    // must each cope with that, and the menu must offer "Show" since nothing is visible.
    session.FailNext("DGModelessInit", APIERR_GENERAL);
    gCToolsPlt.DoOpen();
    EXPECT_EQ(gCToolsPlt.dialogId, 0);
    gCToolsPlt.DoWindowSetup();
    gCToolsPlt.DoShowHide();
    gCToolsPlt.DoEnableDisable(false);
    gCToolsPlt.DoUpdate();
    API_MenuItemRef ref{};
    ref.menuResID = short(32500 + gQM_Language);
    ref.itemIndex = 1;
    GS::UniString text;
    ASSERT_EQ(NoError, kvhost::dg::MenuItemText(&ref, &text));
    EXPECT_EQ(text.ToUTF8(), "Show KorvanePlus Palette");
}

}  // namespace

namespace {

using namespace palettetest;

TEST(SubPalette, TheXYEditButtonShowsTheModeInEveryState)
{
    PaletteSession session;
    // The button sits one place lower in the win variant, and the two items after it, used at the
    // end of the test, move along.
    const short xyz = std::string(KV_TEST_VARIANT) == "win" ? 9 : 10;
    session.Open();
    ASSERT_TRUE(kvhost::user::Click(kMain, 4));
    EXPECT_EQ(Drawn(32403, xyz), Picture("Pal_XYZ.jpg"));
    gIsXYEdit = false;
    // Changing the mode variable draws nothing; the picture follows only when the item is drawn
    // again.
    DGRedrawItem(32403, xyz);
    EXPECT_EQ(Drawn(32403, xyz), Picture("Pal_XYZ1.jpg"));
    CUrbansPlt::EnableDisable(false);
    EXPECT_EQ(Drawn(32403, xyz), Picture("Pal_XYZ1_Dis.jpg"));
    EXPECT_FALSE(DGIsItemEnabled(32403, 1));
    CUrbansPlt::EnableDisable(true);
    // This button has no "_Press" picture: its pressed name is the one of the current mode. The
    // item after it is the manual, the last button, and an item past that gets an empty name.
    EXPECT_EQ(kvtest::Utf8(CUrbansPlt::GetImgPressed(short(xyz))), "Pal_XYZ1.jpg");
    EXPECT_EQ(kvtest::Utf8(CUrbansPlt::GetImg(short(xyz + 1))), "Pal_Manual.jpg");
    EXPECT_EQ(CUrbansPlt::GetImg(short(xyz + 2)).length, 0u);
}

TEST(SubPalette, TheHostClosesItOnlyWithItsOwnReference)
{
    PaletteSession session;
    session.Open();
    ASSERT_TRUE(kvhost::user::Click(kMain, 5));
    ASSERT_TRUE(kvhost::user::PaletteMessage(32404, APIPalMsg_HidePalette_Begin));
    EXPECT_TRUE(DGIsModelessDialogVisible(32404));  // only the close message is heard
    // The reference passed is that of the input palette, so this callback must leave its own
    // palette 32404 alone although the message is a close.
    EXPECT_EQ(CSettingsPlt::ControlCallBack(32401, APIPalMsg_ClosePalette, 0), 0);
    EXPECT_TRUE(DGIsDialogOpen(32404));
    ASSERT_TRUE(kvhost::user::PaletteMessage(32404, APIPalMsg_ClosePalette));
    EXPECT_FALSE(DGIsDialogOpen(32404));
    EXPECT_EQ(gCSettingsPlt.dialogId, 0);
    EXPECT_EQ(gCSettingsPlt.paletteFlags, 0u);
    EXPECT_EQ(kvhost::dg::Dialogs().palettes.count(32404), 0u);
    // The main palette's button comes up with its next drawing.
    gCToolsPlt.RedrawSubsItms();
    EXPECT_EQ(Drawn(kMain, 5), Picture("Pal_Settings.jpg"));
}

TEST(SubPalette, ShowHideKeepsItOpen)
{
    PaletteSession session;
    session.Open();
    ASSERT_TRUE(kvhost::user::Click(kMain, 2));
    // Hiding a sub-palette is not closing it: the dialog stays open and keeps its state. In
    // ShowHideMsg the argument means hide, so false brings it back.
    CInputsPlt::ShowHide();
    EXPECT_FALSE(DGIsModelessDialogVisible(32401));
    EXPECT_TRUE(DGIsDialogOpen(32401));
    CInputsPlt::ShowHideMsg(false);
    EXPECT_TRUE(DGIsModelessDialogVisible(32401));
    CInputsPlt::ShowHideMsg(true);
    EXPECT_FALSE(DGIsModelessDialogVisible(32401));
    // Opening an open one only refreshes it.
    CInputsPlt::Open(0x47);
    EXPECT_FALSE(DGIsModelessDialogVisible(32401));
}

TEST(SubPalette, TheTooltipsAreTheVariantsButtons)
{
    PaletteSession session;
    session.Open();
    ASSERT_TRUE(kvhost::user::Click(kMain, 4));
    const bool win = std::string(KV_TEST_VARIANT) == "win";
    EXPECT_EQ(kvhost::dg::ItemHelpText(32403, 4).ToUTF8(), win ? "Basin" : "Dam");
    EXPECT_EQ(kvhost::dg::ItemHelpText(32403, win ? 10 : 11).ToUTF8(), "Help");
    // Another category button replaces the open sub-palette, so 32403 need not be closed first.
    // Item 8 is a further tool in one variant and already the help button in the other.
    ASSERT_TRUE(kvhost::user::Click(kMain, 3));
    EXPECT_EQ(kvhost::dg::ItemHelpText(32402, 8).ToUTF8(), win ? "Railway" : "Help");
}

TEST(Palette, AClickDuringAnInputEndsIt)
{
    PaletteSession session;
    session.Open();
    kvhost::PickOptions o;
    o.path = {{1, 2, 0}};
    // Runs while the point input is still waiting, which is the moment tested. The point queued
    // below would be the answer if nothing interfered; the log must show a cancel instead, and the
    // click must still open its own palette.
    o.during = [] { EXPECT_TRUE(kvhost::user::Click(kMain, 5)); };
    kvhost::Inputs().Point({3, 4, 0}, o);
    ASSERT_TRUE(kvhost::user::Tick(kMain, 8));
    ASSERT_EQ(kvhost::InputLog().size(), 1u);
    EXPECT_EQ(kvhost::InputLog()[0].result, APIERR_CANCEL);
    EXPECT_EQ(OpenSubs(), std::vector<short>{32404});
}

}  // namespace
