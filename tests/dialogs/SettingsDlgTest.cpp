// The general settings pair: its texts, the switch between its layouts (macOS variant only),
// capturing and restoring the defaults, and Cancel.
#include "AddonSession.h"
#include "DialogModel.h"
#include "DialogsSettings.h"
#include "EntryPoints.h"
#include "Main.h"
#include "MainPrefsPart.h"
#include "ScriptedUser.h"
#include "SessionLibrary.h"

#include "API/HostErrors.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using kvhost::DialogSteps;
using kvtest::ScriptedUser;

// The two layouts number their items differently: "Capture settings" is item 13 in the compact one
// and 15 in the extended one, so an item number means something only together with one of these
// IDs.
constexpr short kCompact = 32557;
constexpr short kExtended = 32521;
// Fixed by the build: the variant macro is compared once and the tests branch on the result.
// Without the switch the extended layout cannot be reached from the compact one, so steps scripted
// for it would never be played.
const bool kHasSwitch = std::string(KV_TEST_VARIANT) == "mac";

// Builds the path without checking that the file is there. Tests rely on that: after a cancelled
// or refused dialog, a missing file proves that nothing was stored.
std::filesystem::path PrefsFile(kvhost::Session& s)
{
    return s.Root() / "UserSettings" / (std::string(kv::kSettingsFileName) + ".prf");
}

// Binary mode keeps line ends untouched, so two results are equal exactly when the files are. A
// file that cannot be opened gives an empty string rather than an error.
std::string Bytes(std::filesystem::path const& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream b;
    b << in.rdbuf();
    return b.str();
}

// A session with the add-on's library loaded and gMain holding the shipped defaults.
class SettingsSession : public kvtest::AddonSession {
public:
    // `beforeLoad` may change the add-on's library folder before it is loaded.
    explicit SettingsSession(std::function<void()> const& beforeLoad = {})
    {
        // The default argument is an empty function, and calling that would throw, hence the test
        // before the call.
        if (beforeLoad)
            beforeLoad();
        // Must follow `beforeLoad` and precede InitDefaults: the library has to be loaded, with
        // its settings part found, before the defaults are taken from it.
        EXPECT_GE(PrefsPartIndex(true), 1);
        // gMain is global, so values left by an earlier test are wiped before the defaults are
        // filled in.
        gMain = Main();
        gMain.InitDefaults();
    }
    // Keeps customised values from reaching the next test. This body runs before the base class
    // destructor, so the add-on session still exists while gMain is replaced.
    ~SettingsSession() { gMain = Main(); }
};

// Values that differ from the shipped ones (road material 99, terrain fill 38).
void Customise(Main& m)
{
    // One field from each of three sub-records, so a store that saves or restores just a part of
    // the settings is noticed.
    m.roadData.roadMaterial = 55;
    m.terrainData.fill = 12;
    m.globalData.obstaclePen = 8;
}

// What the user's file gives to a settings store that reads it now.
Main ReadBack()
{
    // Works on its own Main and leaves gMain alone, so a test can compare the values in memory
    // with the stored ones separately.
    Main m;
    m.InitDefaults();
    return m;
}

// Queues expectations on a scripted dialog; they are checked later, when the dialog opens. Items
// 13 and 14 are the buttons that Press clicks in this layout.
void ExpectCompactTexts(DialogSteps& d)
{
    d.ExpectTitle("Settings")
        .ExpectVisible(1, false)
        .ExpectText(2, "Cancel")
        .ExpectText(3, "KorvanePlus settings")
        .ExpectText(5, "By clicking on the \"Capture settings\" button, you store")
        .ExpectText(6, "the current configuration of the KorvanePlus dialog settings.")
        .ExpectText(7, "These will then be used whenever you restart KorvanePlus.")
        .ExpectText(8, "")
        .ExpectText(9, "By clicking on the \"Restore settings\" button, you restore")
        .ExpectText(10, "the default settings memorised previously. All modifications")
        .ExpectText(11, "made in the dialog boxes will be replaced by these values.")
        .ExpectText(12, "")
        .ExpectText(13, "Capture settings")
        .ExpectText(14, "Restore settings");
}

TEST(SettingsDlgs, TextsAndTheSwitchOfTheVariant)
{
    // The whole script is written first and played by RunSettingsDialogs near the end. The lambdas
    // therefore run while the dialogs are open, not where they stand here.
    SettingsSession session;
    ScriptedUser user;
    short compactX = 0, compactY = 0;
    DialogSteps& c = user->Dialog(kCompact);
    ExpectCompactTexts(c);
    c.Check([](short dialID) {
        short w = 0, h = 0;
        DGGetDialogClientSize(dialID, 0, &w, &h);
        EXPECT_EQ(w, 340);
        EXPECT_EQ(h, 263);
        // The Windows variant's layout has no switch.
        EXPECT_EQ(kvhost::dg::FindItem(dialID, 15) != nullptr, kHasSwitch);
        // Moves the dialog to a known place before it is left, so that the next layout can be
        // checked to open there.
        DGSetDialogClientPosition(dialID, 1, 300, 200);
    });
    if (!kHasSwitch) {
        c.Cancel();
    } else {
        c.Check([&](short dialID) { DGGetDialogClientPosition(dialID, 0, 1, &compactX, &compactY); }).Switch(15);
        // The extended layout shifts the numbers: the heading is item 6 instead of 3, and the two
        // buttons are 15 and 16 instead of 13 and 14.
        user->Dialog(kExtended)
            .ExpectTitle("Settings")
            .ExpectVisible(1, false)
            .ExpectText(2, "Cancel")
            .ExpectText(6, "KorvanePlus settings")
            .ExpectText(7, "By clicking on the \"Capture settings\" button, you store")
            .ExpectText(13, "made in the dialog boxes will be replaced by these values.")
            .ExpectText(14, "")
            .ExpectText(15, "Capture settings")
            .ExpectText(16, "Restore settings")
            .Check([](short dialID) {
                short w = 0, h = 0, x = 0, y = 0;
                DGGetDialogClientSize(dialID, 0, &w, &h);
                EXPECT_EQ(w, 450);
                EXPECT_EQ(h, 260);
                DGGetDialogClientPosition(dialID, 0, 1, &x, &y);
                EXPECT_EQ(x, 300);  // where the compact layout stood
                EXPECT_EQ(y, 200);
                EXPECT_EQ(kvhost::dg::FindItem(dialID, 4)->image, 32423);
                EXPECT_EQ(kvhost::dg::FindItem(dialID, 5)->image, 32501);
                // A second, different position. If the compact layout merely remembered its own
                // place it would come back at (300, 200); the test expects (320, 210), the place
                // where the extended layout was left.
                DGSetDialogClientPosition(dialID, 1, 320, 210);
            })
            .Switch(17);
        user->Dialog(kCompact)
            .Check([](short dialID) {
                short x = 0, y = 0;
                DGGetDialogClientPosition(dialID, 0, 1, &x, &y);
                EXPECT_EQ(x, 320);
                EXPECT_EQ(y, 210);
            })
            .Cancel();
    }
    // Copied before the run, since the dialogs work on gMain itself.
    Main before = gMain;
    RunSettingsDialogs();
    EXPECT_EQ(gMain.roadData.roadMaterial, before.roadData.roadMaterial);
    EXPECT_FALSE(std::filesystem::exists(PrefsFile(session)));  // Cancel writes nothing
}

TEST(SettingsDlgs, TheBannerOfARegionalHost)
{
    // Opened directly: the Windows variant has the layout, only no way to reach it.
    for (bool austrian : {false, true}) {
        SettingsSession session;
        ScriptedUser user;
        // The flag must be set before the dialog opens, because the banner is chosen from it:
        // 32524 when true, 32501 when false.
        gIsACAustrian = austrian;
        user->Dialog(kExtended)
            .Check([&](short dialID) { EXPECT_EQ(kvhost::dg::FindItem(dialID, 5)->image, austrian ? 32524 : 32501); })
            .Cancel();
        SettingsDlg dlg;
        EXPECT_FALSE(dlg.ShowDialog());
        // ShowDialog returns false here, and the clear flag tells that the dialog ended by Cancel
        // and not by a request for the other layout.
        EXPECT_FALSE(dlg.switchFlag);
        // The flag is global and would otherwise change the banner in later tests. The checks
        // above are EXPECT, not ASSERT, so a failed one still reaches this line.
        gIsACAustrian = false;
    }
}

// A 2 x 2 picture in 24 bits, as a bitmap file: what the host can draw.
std::string TinyBitmap()
{
    // Appends the low byte first, as the bitmap format wants. For example, 70 in 4 bytes becomes
    // 46 00 00 00 in hexadecimal.
    auto le = [](std::string& out, UInt32 v, int bytes) {
        for (int k = 0; k < bytes; ++k)
            out.push_back(char((v >> (8 * k)) & 0xFF));
    };
    const UInt32 rowBytes = 8;  // 2 pixels of 3 bytes, padded to 4
    // A 14-byte file header and a 40-byte info header put the pixels at offset 54; two rows of 8
    // bytes make the file 54 + 16 = 70 bytes long. The order and width of the fields below are
    // fixed by the format.
    std::string b = "BM";
    le(b, 54 + 2 * rowBytes, 4);
    le(b, 0, 4);
    le(b, 54, 4);
    le(b, 40, 4);
    le(b, 2, 4);
    le(b, 2, 4);
    le(b, 1, 2);
    le(b, 24, 2);
    le(b, 0, 4);
    le(b, 2 * rowBytes, 4);
    le(b, 2835, 4);
    le(b, 2835, 4);
    le(b, 0, 4);
    le(b, 0, 4);
    // The length is passed explicitly because the row ends in two zero bytes. Built from the bare
    // literal, the string would stop after 6 bytes and lose the padding.
    for (int row = 0; row < 2; ++row)
        b += std::string("\x20\x80\x40\xC0\xA0\x60\0\0", rowBytes);
    return b;
}

TEST(SettingsDlgs, TheExtendedLayoutShowsTheAddonsPicture)
{
    // The shipped picture is a JPEG, which this host does not decode: the test's own picture
    // takes its place under the same name.
    SettingsSession session([] {
        // Opening for output empties the existing file. The stream closes when the lambda returns,
        // so the picture is complete on disk before the library is loaded.
        std::ofstream out(kvhost::lib::AddonFolder() / "QVW_Library" / "DlgImg.jpg", std::ios::binary);
        out << TinyBitmap();
    });
    ScriptedUser user;
    user->Dialog(kExtended)
        .Check([](short dialID) {
            const auto& drawn = kvhost::dg::Drawn(dialID, 3);
            // Guards the calls to back(), which are undefined on an empty list. ASSERT leaves just
            // this lambda, and the script goes on to Cancel.
            ASSERT_FALSE(drawn.empty());
            EXPECT_EQ(drawn.back().op, "picture");
            EXPECT_GT(drawn.back().bytes, 0);
        })
        .Cancel();
    SettingsDlg dlg;
    EXPECT_FALSE(dlg.ShowDialog());
}

// Where the user presses "Capture settings" or "Restore settings": in the compact layout at
// once, or after switching once (the extended layout) or twice (the compact one again).
struct Place {
    const char* name;
    int switches;
};
// Gives three places where the layouts can be switched and one where they cannot, so the tests
// that loop over them need no branch of their own.
std::vector<Place> Places()
{
    std::vector<Place> places = {{"compact", 0}};
    if (kHasSwitch) {
        places.push_back({"extended", 1});
        places.push_back({"compact again", 2});
    }
    return places;
}

// Queues the steps and runs nothing. With two switches the script is compact (15), extended (17),
// then compact again with item 13 or 14 clicked.
void Press(kvhost::Script& script, int switches, bool capture)
{
    for (int k = 0; k < switches; ++k)
        script.Dialog(k % 2 == 0 ? kCompact : kExtended).Switch(k % 2 == 0 ? 15 : 17);
    // The parity of the switches tells which layout is open at the end: odd means extended, even
    // means compact.
    if (switches % 2 == 1)
        script.Dialog(kExtended).Click(capture ? 15 : 16);
    else
        script.Dialog(kCompact).Click(capture ? 13 : 14);
}

TEST(SettingsDlgs, CaptureMakesTheCurrentDefaultsTheUsersAndEndsTheDialog)
{
    for (Place const& p : Places()) {
        SCOPED_TRACE(p.name);
        SettingsSession session;
        ScriptedUser user;
        Customise(gMain);
        // Has to come before RunSettingsDialogs, which would otherwise find no scripted answer for
        // its dialog.
        Press(*user, p.switches, true);
        RunSettingsDialogs();  // the script fails if any dialog opens again
        const Main back = ReadBack();
        EXPECT_EQ(back.roadData.roadMaterial, 55);
        EXPECT_EQ(back.terrainData.fill, 12);
        EXPECT_EQ(back.globalData.obstaclePen, 8);
        EXPECT_EQ(gMain.roadData.roadMaterial, 55);
    }
}

TEST(SettingsDlgs, RestoreBringsBackTheShippedDefaultsAndEndsTheDialog)
{
    for (Place const& p : Places()) {
        SCOPED_TRACE(p.name);
        SettingsSession session;
        ScriptedUser user;
        Customise(gMain);
        // Puts the customised values into the user's file first. The check below confirms it, as
        // otherwise the 99 found at the end could be a value that had never changed.
        gMain.StoreSettings();
        ASSERT_EQ(ReadBack().roadData.roadMaterial, 55);
        Press(*user, p.switches, false);
        RunSettingsDialogs();
        EXPECT_EQ(gMain.roadData.roadMaterial, 99);
        EXPECT_EQ(gMain.terrainData.fill, 38);
        // Restoring must reach the file as well as gMain, or the old values would return at the
        // next start.
        const Main back = ReadBack();
        EXPECT_EQ(back.roadData.roadMaterial, 99);
        EXPECT_EQ(back.terrainData.fill, 38);
    }
}

TEST(SettingsDlgs, ARefusedWriteShowsError49AndTheDialogIsGone)
{
    for (bool capture : {true, false}) {
        SCOPED_TRACE(capture ? "capture" : "restore");
        SettingsSession session;
        ScriptedUser user;
        Customise(gMain);
        gMain.StoreSettings();
        // Taken after the good write and before the refused one, so equality later means that the
        // failed write left the file whole.
        const std::string before = Bytes(PrefsFile(session));
        Press(*user, 0, capture);
        user->Alert(1, "Error while managing settings.");
        // Set after StoreSettings on purpose: earlier, it would have hit the write that prepares
        // the file.
        session.FailNext("IO::File::WriteBin", ErrIOGeneral);
        RunSettingsDialogs();
        EXPECT_EQ(Bytes(PrefsFile(session)), before);
    }
}

TEST(SettingsDlgs, ARefusedDialogEndsTheCommand)
{
    SettingsSession session;
    ScriptedUser user;
    // No dialog is scripted, because the host refuses to open one; the command has to return
    // without trying again.
    session.FailNext("DGModalDialog", APIERR_GENERAL);
    RunSettingsDialogs();
    EXPECT_FALSE(std::filesystem::exists(PrefsFile(session)));
}

}  // namespace
