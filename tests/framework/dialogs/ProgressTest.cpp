// Wait windows, the modeless progress window and the modal progress dialog with Cancel.
#include "DialogsTestUtil.h"

#include "QM_Language.h"

#include <gtest/gtest.h>

namespace {

using kvhost::dg::FindItem;
using kvtest::DialogSession;
using kvtest::Qm;
using kvtest::ScriptedUser;
using kvtest::Utf8;

// Stands in for real work: it counts the calls that reach it through the dialog's untyped callback
// and decides how each one ends. The tests compare these counts with the dialog's own return code.
struct Work {
    int calls = 0;
    int phaseEndCalls = 0;
    int failAt = 0;      // call that returns 5, 0 = never
    bool goOn = true;    // answer at the end of a phase
    // Static, so it can be passed as a plain function pointer. ShowDialog gets &w as the data
    // argument and hands it back here with the running dialog. The casts are unchecked, so this
    // function must be paired with a Work and a QM_Dialog_PrgCncl.
    static int Run(void* data, void* dialog)
    {
        auto* w = static_cast<Work*>(data);
        auto* dlg = static_cast<QM_Dialog_PrgCncl*>(dialog);
        // A call at the end of a phase is a question, not a step. The answer goes back through
        // goOn, and the call stays out of the step count so that calls equals the steps done.
        if (dlg->phaseEnd) {
            ++w->phaseEndCalls;
            dlg->goOn = w->goOn;
            return 0;
        }
        ++w->calls;
        // calls is already at least 1 here, so a failAt of 0 can't match.
        return w->calls == w->failAt ? 5 : 0;
    }
};

TEST(QM_Dialog_PrgCncl, OnePhaseOfThreeStepsRunsThreeTimes)
{
    DialogSession session;
    ScriptedUser user;
    Work w;
    QM_Dialog_PrgCncl dlg;
    user->Dialog(32738)
        .ExpectVisible(1, false)
        .ExpectText(2, "Cancel")
        .ExpectText(3, "Reading")
        .ExpectText(4, "Phase 1/1")
        .IdleUntilClosed();
    EXPECT_EQ(dlg.ShowDialog(Qm("Reading"), 3, &Work::Run, &w, true, true), QM_Dialog_PrgCncl::kDone);
    EXPECT_EQ(w.calls, 3);
    // The end of the last phase asks nothing, so a single phase never reaches the phaseEnd branch.
    EXPECT_EQ(w.phaseEndCalls, 0);
    EXPECT_EQ(dlg.overallStep, 3);
    // The id is back to 0 once the modal call has returned.
    EXPECT_EQ(dlg.dialogId, 0);
}

TEST(QM_Dialog_PrgCncl, TwoPhasesAskAtThePhaseEnd)
{
    DialogSession session;
    ScriptedUser user;
    QM_List<QM_String> names;
    names.AddData(Qm("one"), -1);
    names.AddData(Qm("two"), -1);
    QM_List<QM_Long> steps;
    steps.AddData(2, -1);
    steps.AddData(3, -1);
    // The lists are shared by both rounds, but the counters and the dialog are new each time, so
    // the second round starts from zero.
    for (bool goOn : {true, false}) {
        Work w;
        w.goOn = goOn;
        QM_Dialog_PrgCncl dlg;
        // With both trailing flags false the expected dialog is 32740; the other calls in this
        // file, including the one with false and true, expect 32738.
        user->Dialog(32740).ExpectText(4, "Phase 1/2").IdleUntilClosed();
        const short r = dlg.ShowDialog(names, steps, &Work::Run, &w, false, false);
        // Two phases have one boundary between them, so the question comes once whatever the
        // answer is.
        EXPECT_EQ(w.phaseEndCalls, 1);
        if (goOn) {
            EXPECT_EQ(r, QM_Dialog_PrgCncl::kDone);
            // Both phases ran: 2 + 3 = 5 steps.
            EXPECT_EQ(w.calls, 5);
        } else {
            EXPECT_EQ(r, QM_Dialog_PrgCncl::kStoppedAtPhaseEnd);
            // Only the 2 steps of the first phase ran before the refusal.
            EXPECT_EQ(w.calls, 2);
        }
    }
}

TEST(QM_Dialog_PrgCncl, FailingWorkAndMissingWork)
{
    DialogSession session;
    ScriptedUser user;
    Work w;
    w.failAt = 1;
    QM_Dialog_PrgCncl dlg;
    user->Dialog(32738).IdleUntilClosed();
    EXPECT_EQ(dlg.ShowDialog(Qm("x"), 10, &Work::Run, &w, true, true), QM_Dialog_PrgCncl::kWorkFailed);
    // The code returned by the work is kept here, apart from the dialog's own result. The first
    // failure ends the run, so 1 of the 10 steps was tried.
    EXPECT_EQ(dlg.workResult, 5);
    EXPECT_EQ(w.calls, 1);

    QM_Dialog_PrgCncl none;
    // A dialog is scripted here as well: the missing work is reported through the result of a
    // dialog that did open.
    user->Dialog(32738).IdleUntilClosed();
    EXPECT_EQ(none.ShowDialog(Qm("x"), 10, nullptr, nullptr, true, true), QM_Dialog_PrgCncl::kNoWork);
}

TEST(QM_Dialog_PrgCncl, CancelEndsWithZero)
{
    DialogSession session;
    ScriptedUser user;
    Work w;
    QM_Dialog_PrgCncl dlg;
    user->Dialog(32738).Idle(2).Cancel();
    EXPECT_EQ(dlg.ShowDialog(Qm("x"), 100, &Work::Run, &w, true, true), QM_Dialog_PrgCncl::kCancelled);
    // Each idle event does one step, so two idles before Cancel give two calls out of 100.
    EXPECT_EQ(w.calls, 2);
    EXPECT_EQ(dlg.workResult, 0);
}

TEST(QM_Dialog_PrgCncl, NoPhasesOrEmptyPhasesEndWithoutWork)
{
    DialogSession session;
    ScriptedUser user;
    Work w;
    QM_Dialog_PrgCncl empty;
    // The phase number starts at 1 even when there are no phases, hence "1/0".
    user->Dialog(32738).ExpectText(3, "").ExpectText(4, "Phase 1/0").IdleUntilClosed(5);
    // No work function is given here either, yet the result is kDone: without phases the missing
    // work doesn't matter. Compare zeroNoWork below, where two empty phases without work give
    // kNoWork.
    EXPECT_EQ(empty.ShowDialog(true, true), QM_Dialog_PrgCncl::kDone);

    QM_List<QM_String> names;  // shorter than the step counts
    QM_List<QM_Long> steps;
    steps.AddData(0, -1);
    steps.AddData(0, -1);
    QM_Dialog_PrgCncl zero;
    user->Dialog(32738).ExpectText(4, "Phase 1/2").IdleUntilClosed(5);
    EXPECT_EQ(zero.ShowDialog(names, steps, &Work::Run, &w, true, true), QM_Dialog_PrgCncl::kDone);
    EXPECT_EQ(w.calls, 0);
    // Phases of zero steps make no step calls, but the boundary between them still asks. goOn is
    // true by default, so the run goes on to kDone.
    EXPECT_EQ(w.phaseEndCalls, 1);

    QM_Dialog_PrgCncl zeroNoWork;
    user->Dialog(32738).IdleUntilClosed(5);
    EXPECT_EQ(zeroNoWork.ShowDialog(names, steps, nullptr, nullptr, true, true), QM_Dialog_PrgCncl::kNoWork);
}

TEST(QM_Dialog_PrgCncl, LongPhasesAreScaledOntoTheBar)
{
    DialogSession session;
    ScriptedUser user;
    Work w;
    QM_Dialog_PrgCncl dlg;
    // 40000 steps don't fit the bar's maximum of 32767, so the position is scaled: after 20000
    // steps it is 20000 * 32767 / 40000 = 16383.5, cut to 16383.
    user->Dialog(32738)
        .Check([](short d) { EXPECT_EQ(DGGetItemMaxLong(d, 5), 32767); })
        .Idle(20000)
        .ExpectLong(5, 16383)
        .Cancel();
    EXPECT_EQ(dlg.ShowDialog(Qm("big"), 40000, &Work::Run, &w, false, true), QM_Dialog_PrgCncl::kCancelled);
}

TEST(QM_Dialog_Prg, PhasesCountUpAndTheHostCanCloseIt)
{
    DialogSession session;
    QM_List<QM_String> names;
    names.AddData(Qm("load"), -1);
    names.AddData(Qm("mesh"), -1);
    QM_List<QM_Long> steps;
    steps.AddData(10, -1);
    steps.AddData(50000, -1);
    {
        // The inner scope makes the destructor run before the last two checks.
        QM_Dialog_Prg prg;
        const short id = prg.Open(names, steps, true, true);
        ASSERT_EQ(id, 32739);
        EXPECT_EQ(kvhost::dg::Dialogs().palettes.count(id), 1u);
        EXPECT_EQ(DGGetItemText(id, 1).ToUTF8(), "load");
        EXPECT_EQ(DGGetItemText(id, 2).ToUTF8(), "Phase 1/2");
        EXPECT_EQ(DGGetItemMaxLong(id, 3), 10);
        prg.PhaseUpd();
        EXPECT_EQ(DGGetItemText(id, 2).ToUTF8(), "Phase 2/2");
        // 50000 steps are capped at 32767, while the 10 steps of the first phase were used as they
        // are.
        EXPECT_EQ(DGGetItemMaxLong(id, 3), 32767);
        prg.PhaseUpd();  // past the last phase: an empty phase
        EXPECT_EQ(DGGetItemText(id, 1).ToUTF8(), "");
        // Hiding makes the window invisible but keeps it open, so the matching end message can
        // show it again under the same id.
        EXPECT_TRUE(kvhost::user::PaletteMessage(id, APIPalMsg_HidePalette_Begin));
        EXPECT_FALSE(DGIsModelessDialogVisible(id));
        EXPECT_TRUE(kvhost::user::PaletteMessage(id, APIPalMsg_HidePalette_End));
        EXPECT_TRUE(DGIsModelessDialogVisible(id));
        EXPECT_TRUE(kvhost::user::PaletteMessage(id, APIPalMsg_ClosePalette));
        EXPECT_EQ(prg.dialogId, 0);
        EXPECT_FALSE(DGIsDialogOpen(id));
        // The host has already closed the window, so this call must cope with a dialogId of 0.
        prg.Close();
        EXPECT_EQ(prg.phaseNames.count, 0);
        // Left open: the destructor closes it.
        EXPECT_NE(prg.Open(Qm("again"), 3, false, false), 0);
    }
    // 32741 is the id expected for the window opened with both flags false, as against 32739
    // above.
    EXPECT_FALSE(DGIsDialogOpen(32741));
    EXPECT_TRUE(kvhost::dg::Dialogs().palettes.empty());
}

TEST(QM_Dialog_Prg, AnimationAdvancesWithTheClock)
{
    DialogSession session;
    QM_Dialog_Prg prg;
    // Four consecutive picture ids, so frame k shows picture 32000 + k and frame 1 must show
    // 32001.
    for (short k = 0; k < 4; ++k)
        prg.pictures[k] = short(32000 + k);
    const short id = prg.Open(Qm("a"), 1, true, true);
    ASSERT_NE(id, 0);
    session.AdvanceClock(2);
    prg.PhaseUpd();
    EXPECT_EQ(prg.frame, 1);
    EXPECT_EQ(FindItem(id, 4)->image, 32001);
    // The frame follows the clock, not the number of updates, so a second call at the same time
    // leaves it alone.
    prg.PhaseUpd();  // no time passed
    EXPECT_EQ(prg.frame, 1);
    prg.Close();
}

TEST(QM_Dialog_WaitBar, ReopeningOnlyChangesTheMaximum)
{
    DialogSession session;
    QM_Dialog_WaitBar bar;
    bar.text = Qm("Reading points");
    EXPECT_EQ(bar.Open(100, Qm("Import"), 0), 0);
    ASSERT_NE(bar.dialogId, 0);
    const short id = bar.dialogId;
    EXPECT_EQ(DGGetDialogTitle(id).ToUTF8(), "Import");
    EXPECT_EQ(DGGetItemText(id, 2).ToUTF8(), "Reading points");
    EXPECT_EQ(DGGetItemMaxLong(id, 1), 100);
    // The window is already open, so this keeps its id and title and takes over just the new
    // maximum, 250 instead of 100.
    EXPECT_EQ(bar.Open(250, Qm("Other"), 0), 0);
    EXPECT_EQ(bar.dialogId, id);
    EXPECT_EQ(DGGetItemMaxLong(id, 1), 250);
    EXPECT_EQ(DGGetDialogTitle(id).ToUTF8(), "Import");
    bar.Close();
    EXPECT_FALSE(DGIsDialogOpen(id));
    // Closing also empties the text, so it has to be set again before the bar is reused.
    EXPECT_EQ(bar.text.length, 0u);
    EXPECT_TRUE(kvhost::dg::Dialogs().palettes.empty());
}

TEST(QM_Dialog_WaitText, TitleFromTheStringListAndRefusedOpening)
{
    DialogSession session;
    QM_Dialog_WaitText wait;
    // The title is read from a string list by list id and index; entry 13 is the text expected
    // below.
    const short id = wait.Open(short(kQM_FrameworkStrings + 1), 13, 0);
    ASSERT_EQ(id, 32731);
    EXPECT_EQ(DGGetDialogTitle(id).ToUTF8(), "Library Selection");
    EXPECT_EQ(wait.Close(), 0);
    EXPECT_FALSE(DGIsDialogOpen(id));
    session.FailNext("DGModelessInit", APIERR_GENERAL);
    EXPECT_EQ(wait.Open(short(kQM_FrameworkStrings + 1), 13, 0), 0);
    // A refused opening must leave no palette registered, so the host finds nobody to take the
    // message. The id is written out because Open returned 0.
    EXPECT_FALSE(kvhost::user::PaletteMessage(32731, APIPalMsg_ClosePalette));
}

}  // namespace
