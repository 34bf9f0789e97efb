// Alerts, the colour picker, file and settings dialogs, the process window and number texts
// as the scripted user answers them.
#include "DG/DG.h"
#include "API/HostErrors.h"
#include "API/UserInterface.h"
#include "ScriptedUser.h"
#include "Session.h"
#include "dg/Services.h"

#include <gtest/gtest.h>

namespace {

using kvhost::Session;
using kvtest::FailureCollector;
using kvtest::ScriptedUser;

GS::UniString U(const char* s) { return GS::UniString::FromUTF8(s); }

TEST(Alerts, TheScriptPressesAButtonOfTheAlert)
{
    Session s;
    ScriptedUser user;
    user->Alert(2, "Save").Alert(1);
    EXPECT_EQ(DGAlert(-2, U(""), U("Save changes?"), U(""), U("Yes"), U("No"), U("")), 2);
    EXPECT_EQ(DGAlert(-1, U(""), U("Error"), U(""), U("OK"), U(""), U("")), 1);
    EXPECT_EQ(s.GetJournal().Count("DGAlert"), 4u);
}

TEST(Alerts, PressingAMissingButtonOrAnUnexpectedAlertFails)
{
    {
        Session s;
        FailureCollector failures;
        kvhost::GetScript().Alert(2);
        EXPECT_EQ(DGAlert(-1, U(""), U("one button"), U(""), U("OK"), U(""), U("")), 1);
        ASSERT_EQ(failures.messages.size(), 1u);
        EXPECT_NE(failures.messages[0].find("has 1 button(s)"), std::string::npos);
    }
    {
        Session s;
        FailureCollector failures;
        DGAlert(-1, U(""), U("surprise"), U(""), U(""), U(""), U(""));
        ASSERT_EQ(failures.messages.size(), 1u);
        EXPECT_NE(failures.messages[0].find("unexpected alert"), std::string::npos);
        EXPECT_NE(failures.messages[0].find("surprise"), std::string::npos);
    }
    {
        Session s;
        FailureCollector failures;
        kvhost::GetScript().Alert(1, "deleted");
        DGAlert(-1, U(""), U("The layer is hidden"), U(""), U(""), U(""), U(""));
        ASSERT_EQ(failures.messages.size(), 1u);
        EXPECT_NE(failures.messages[0].find("does not say \"deleted\""), std::string::npos);
    }
}

TEST(ColourPicker, ChosenColourIsWrittenBackCancelLeavesIt)
{
    Session s;
    ScriptedUser user;
    UInt16 start[3] = {};
    user->ChooseColor(1, 2, 3, [&](UInt16 r, UInt16 g, UInt16 b) { start[0] = r, start[1] = g, start[2] = b; })
        .CancelColor();
    UInt16 r = 65535, g = 32767, b = 0;
    EXPECT_EQ(DGGetColor(U("Colour"), &r, &g, &b), 1);
    EXPECT_EQ(start[0], 65535);
    EXPECT_EQ(start[1], 32767);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(b, 3);
    EXPECT_EQ(DGGetColor(U(""), &r, &g, &b), 0);
    EXPECT_EQ(g, 2);
    EXPECT_EQ(DGGetColor(U(""), nullptr, &g, &b), 0);
}

TEST(FileDialogs, TheScriptChoosesFilesAndSeesTheRequest)
{
    Session s;
    ScriptedUser user;
    kvhost::FileDialogRequest seen;
    user->ChooseFiles({"a.txt", "b.txt"}, 2, [&](const kvhost::FileDialogRequest& r) { seen = r; })
        .CancelFileDialog()
        .ChooseFolder("libs/trees");
    kvhost::FileDialogRequest r;
    r.kind = kvhost::FileDialogRequest::OpenFiles;
    r.title = "Import";
    r.filters = {"Text (*.txt)"};
    auto a = kvhost::dg::RunFileDialog(r);
    EXPECT_TRUE(a.confirmed);
    EXPECT_EQ(a.paths, (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(a.filter, 2);
    EXPECT_EQ(seen.title, "Import");
    EXPECT_EQ(seen.filters.size(), 1u);
    EXPECT_FALSE(kvhost::dg::RunFileDialog(r).confirmed);
    kvhost::FileDialogRequest folder;
    folder.kind = kvhost::FileDialogRequest::Folder;
    a = kvhost::dg::RunFileDialog(folder);
    EXPECT_TRUE(a.confirmed);
    EXPECT_EQ(a.paths.at(0), "libs/trees");
}

TEST(FileDialogs, SeveralFilesInAOneFileDialogFail)
{
    {
        Session s;
        FailureCollector failures;
        kvhost::GetScript().ChooseFiles({"a", "b"});
        kvhost::FileDialogRequest r;
        r.kind = kvhost::FileDialogRequest::Save;
        EXPECT_FALSE(kvhost::dg::RunFileDialog(r).confirmed);
        EXPECT_EQ(failures.messages.size(), 1u);
    }
    // A folder dialog where a file dialog is expected fails too.
    Session s2;
    FailureCollector f2;
    kvhost::GetScript().ChooseFiles({"a"});
    kvhost::FileDialogRequest folder;
    folder.kind = kvhost::FileDialogRequest::Folder;
    EXPECT_FALSE(kvhost::dg::RunFileDialog(folder).confirmed);
    EXPECT_EQ(f2.messages.size(), 1u);
}

TEST(HostSettingsDialogs, EditRunsOnTheRecordThenConfirmOrCancel)
{
    Session s;
    ScriptedUser user;
    int record = 1;
    user->HostSettings("SETD", [](void* r) { *static_cast<int*>(r) = 7; }, true)
        .HostSettings("OBJS", [](void* r) { *static_cast<int*>(r) = 9; }, false);
    EXPECT_EQ(kvhost::dg::RunHostSettingsDialog("SETD", "object", &record), NoError);
    EXPECT_EQ(record, 7);
    EXPECT_EQ(kvhost::dg::RunHostSettingsDialog("OBJS", "object", &record), APIERR_CANCEL);
    EXPECT_EQ(record, 9);
    s.FailNext("host settings dialog SETD", APIERR_GENERAL);
    EXPECT_EQ(kvhost::dg::RunHostSettingsDialog("SETD", "", &record), APIERR_GENERAL);
}

TEST(ProcessWindow, PhasesValuesAndTheUsersCancel)
{
    Session s;
    ScriptedUser user;
    user->CancelProcessAt(2, 3);
    GS::UniString title = U("KorvanePlus");
    short phases = 2;
    ASSERT_EQ(ACAPI_Interface_InitProcessWindow(&title, &phases), NoError);
    const auto& p = kvhost::dg::Dialogs().process;
    EXPECT_TRUE(p.open);
    for (short phase = 1; phase <= 2; ++phase) {
        GS::UniString t = U(phase == 1 ? "Reading..." : "Creation...");
        Int32 max = 5;
        ASSERT_EQ(ACAPI_Interface_SetNextProcessPhase(&t, &max), NoError);
        for (Int32 v = 1; v <= 5; ++v) {
            ACAPI_Interface_SetProcessValue(&v);
            const bool cancelled = ACAPI_Interface_IsProcessCanceled() == APIERR_CANCEL;
            EXPECT_EQ(cancelled, phase == 2 && v >= 3) << phase << " " << v;
        }
    }
    EXPECT_EQ(p.phase, 2);
    EXPECT_EQ(p.phaseTitles.at(1).ToUTF8(), "Creation...");
    EXPECT_EQ(ACAPI_Interface_CloseProcessWindow(), NoError);
    EXPECT_FALSE(p.open);
    Int32 v = 1;
    EXPECT_EQ(ACAPI_Interface_SetProcessValue(&v), APIERR_GENERAL);  // no window
    EXPECT_EQ(ACAPI_Interface_IsProcessCanceled(), NoError);
}

// Cancels given while the window is open count from the next value; of several in a phase
// the lowest value counts, and one of another phase does nothing here.
TEST(ProcessWindow, CancelsGivenDuringAPhaseCountFromTheNextValue)
{
    Session s;
    ScriptedUser user;
    user->CancelProcessAt(1, 900);
    GS::UniString title = U("KorvanePlus");
    short phases = 2;
    ASSERT_EQ(ACAPI_Interface_InitProcessWindow(&title, &phases), NoError);
    GS::UniString t = U("Creation...");
    Int32 max = 1000;
    ASSERT_EQ(ACAPI_Interface_SetNextProcessPhase(&t, &max), NoError);
    Int32 cancelledAt = 0;
    for (Int32 v = 1; v <= 1000 && cancelledAt == 0; ++v) {
        if (v == 300)
            user->CancelProcessAt(2, 1).CancelProcessAt(1, 450);
        if (v == 400)
            user->CancelProcessAt(1, 420);
        ASSERT_EQ(ACAPI_Interface_SetProcessValue(&v), NoError);
        if (ACAPI_Interface_IsProcessCanceled() == APIERR_CANCEL)
            cancelledAt = v;
    }
    EXPECT_EQ(cancelledAt, 420);
    EXPECT_EQ(kvhost::dg::Dialogs().process.value, 420);
    const std::string journal = s.GetJournal().Text();
    EXPECT_NE(journal.find("cancel in the process window at phase 1 value 420"), std::string::npos) << journal;
    EXPECT_EQ(journal.find("value 421"), std::string::npos);
    // A new window starts uncancelled; the cancels of its phases still count.
    ASSERT_EQ(ACAPI_Interface_InitProcessWindow(&title, &phases), NoError);
    ASSERT_EQ(ACAPI_Interface_SetNextProcessPhase(&t, &max), NoError);
    Int32 v = 419;
    ASSERT_EQ(ACAPI_Interface_SetProcessValue(&v), NoError);
    EXPECT_EQ(ACAPI_Interface_IsProcessCanceled(), NoError);
    ASSERT_EQ(ACAPI_Interface_SetNextProcessPhase(&t, &max), NoError);
    v = 1;
    ASSERT_EQ(ACAPI_Interface_SetProcessValue(&v), NoError);
    EXPECT_EQ(ACAPI_Interface_IsProcessCanceled(), APIERR_CANCEL);
    EXPECT_EQ(ACAPI_Interface_CloseProcessWindow(), NoError);
}

TEST(NumberTexts, FormatsFollowTheUnits)
{
    Session s;
    struct Case {
        double value;
        short format;
        const char* text;
    };
    const Case cases[] = {
        {1.5, DG_ET_LENGTH, "1.500"},   {0.5235987755982988, DG_ET_ANGLE, "30.00\xC2\xB0"},
        {2.0, DG_ET_GENERAL, "2"},      {-0.0001, DG_ET_REAL, "0.00"},
        {2.6, DG_ET_INTEGER, "3"},      {0.25, DG_ET_VALUE, "0.250"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DGDoubleToString(c.value, c.format).ToUTF8(), c.text) << c.value;
    EXPECT_EQ(DGLongToString(-42, 0).ToUTF8(), "-42");
    DGUnitData mm = *DGGetUnit();
    mm.lengthUnit = 2;
    mm.lengthDecimals = 0;
    mm.decimalSeparator = ',';
    EXPECT_EQ(DGDoubleToStringUnit(&mm, 1.5, DG_ET_LENGTH).ToUTF8(), "1500");
    mm.lengthDecimals = 1;
    EXPECT_EQ(DGDoubleToStringUnit(&mm, 0.00125, DG_ET_LENGTH).ToUTF8(), "1,2");
}

TEST(Palettes, RegistrationIsRefusable)
{
    Session s;
    s.FailNext("ACAPI_RegisterModelessWindow", APIERR_GENERAL);
    auto cb = [](Int32, API_PaletteMessageID, Int64) { return 0; };
    EXPECT_EQ(ACAPI_RegisterModelessWindow(5, cb, 0, GS::Guid()), APIERR_GENERAL);
    EXPECT_EQ(ACAPI_RegisterModelessWindow(5, nullptr, 0, GS::Guid()), APIERR_BADPARS);
    EXPECT_EQ(ACAPI_RegisterModelessWindow(5, cb, 0, GS::Guid()), NoError);
    EXPECT_EQ(ACAPI_UnregisterModelessWindow(5), NoError);
    EXPECT_EQ(ACAPI_UnregisterModelessWindow(5), APIERR_BADID);
}

}  // namespace
