// The headless dialog manager with the scripted user: layouts, messages, nested and
// modeless dialogs, palettes, and the script's failures.
#include "DG/DG.h"
#include "DG/DGDrawing.h"
#include "API/HostErrors.h"
#include "API/UserInterface.h"
#include "DialogModel.h"
#include "ScriptedUser.h"
#include "Session.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using kvhost::Session;
using kvtest::FailureCollector;
using kvtest::ScriptedUser;

// Shared by the tests below, which take their expected numbers from it: ranges, entry counts,
// rectangles and sizes. 32704 defines item 1 twice and 32706 has an unknown kind, both on purpose,
// for the refusal test. 32701 exists in two variants and item 14 of 32700 in one, for the release
// test.
const char* kLayouts = R"([{"file": "dialogs/test.json", "content": [
  {"type": "GDLG", "id": 32700, "size": [300, 200], "title": "Test", "items": [
    {"n": 1, "kind": "button", "rect": [200, 160, 80, 24], "text": "OK"},
    {"n": 2, "kind": "button", "rect": [110, 160, 80, 24], "text": "Cancel"},
    {"n": 3, "kind": "text", "rect": [10, 10, 200, 20], "maxLength": 5},
    {"n": 4, "kind": "integer", "rect": [10, 40, 60, 20], "min": 2, "max": 10, "value": 4},
    {"n": 5, "kind": "checkbox", "rect": [10, 70, 100, 20], "text": "use"},
    {"n": 6, "kind": "radio", "group": 1, "rect": [10, 90, 60, 20], "value": 1},
    {"n": 7, "kind": "radio", "group": 1, "rect": [80, 90, 60, 20]},
    {"n": 8, "kind": "popup", "rect": [10, 110, 100, 20], "entries": ["one", "two", "three"]},
    {"n": 9, "kind": "slider", "rect": [120, 110, 100, 20], "min": 3, "max": 9},
    {"n": 10, "kind": "useritem", "rect": [220, 10, 40, 30]},
    {"n": 11, "kind": "listbox", "rect": [10, 130, 180, 25], "tabs": [[0, 90], [90, 180]], "rowHeight": 20},
    {"n": 12, "kind": "usercontrol", "rect": [270, 40, 18, 18]},
    {"n": 13, "kind": "real", "rect": [80, 40, 60, 20], "min": 0, "max": 100},
    {"n": 14, "kind": "button", "rect": [10, 180, 80, 18], "text": "More", "variant": "mac"}
  ]},
  {"type": "GDLG:win", "id": 32701, "size": [100, 50], "items": [
    {"n": 1, "kind": "button", "text": "OK"}]},
  {"type": "GDLG", "id": 32701, "size": [120, 60], "items": [
    {"n": 1, "kind": "button", "text": "OK"}, {"n": 2, "kind": "button", "text": "Switch"}]},
  {"type": "GDLG", "id": 32702, "size": [80, 40], "items": [
    {"n": 1, "kind": "button", "text": "OK"}, {"n": 2, "kind": "button", "text": "Cancel"},
    {"n": 3, "kind": "tabcontrol", "pages": [32705]}]},
  {"type": "GDLG", "id": 32705, "size": [60, 30], "items": [{"n": 1, "kind": "integer", "min": 0, "max": 5}]},
  {"type": "GDLG", "id": 32703, "size": [64, 200], "items": [
    {"n": 1, "kind": "iconbutton", "image": 32741}, {"n": 2, "kind": "iconbutton"}]},
  {"type": "DHLP", "id": 32703, "items": {"1": ["first tip", "erster Tipp"]}},
  {"type": "GDLG", "id": 32704, "items": [{"n": 1, "kind": "button"}, {"n": 1, "kind": "button"}]},
  {"type": "GDLG", "id": 32706, "items": [{"n": 1, "kind": "wheel"}]},
  {"type": "STR#", "id": 32501, "strings": ["Group", "Menu", "Show Palette", "Language"]}
]}])";

// The arguments of one callback call, kept as they came. For a click on a list row, data is the
// row number.
struct Msg {
    short message, dialID, item;
    DGMessageData data;
};

// A dialog under test: records every message; hooks decide the answers.
struct Probe {
    std::vector<Msg> messages;
    // A hook left empty gives the default answer from CallBack, so a test sets just those it
    // needs.
    std::function<void(short dialID)> onInit;
    // The answer decides whether the dialog ends: 0 keeps it open, an item number closes it with
    // that item. A hook replaces the default rule entirely, so it must return 1 or 2 itself if OK
    // and Cancel are to work.
    std::function<short(short dialID, short item)> onClick;
    std::function<void(short dialID, short item)> onChange;
    std::function<void(short dialID, DGUserUpdateData*)> onUpdate;
    std::function<void(short dialID)> onIdle;

    // The dialog manager takes a plain function pointer, so the Probe travels in userData as set
    // by Data(). The message is recorded before a hook runs, so messages sent from inside a hook,
    // as by a nested dialog, come later in the list.
    static short CallBack(short message, short dialID, short item, DGUserData userData, DGMessageData data)
    {
        auto* p = reinterpret_cast<Probe*>(userData);
        p->messages.push_back({message, dialID, item, data});
        switch (message) {
        case DG_MSG_INIT:
            if (p->onInit)
                p->onInit(dialID);
            return 0;
        case DG_MSG_CLICK:
            if (p->onClick)
                return p->onClick(dialID, item);
            // Without a hook, items 1 and 2 end the dialog and other items leave it open.
            return item == 1 || item == 2 ? item : 0;
        case DG_MSG_CHANGE:
            if (p->onChange)
                p->onChange(dialID, item);
            return 0;
        case DG_MSG_UPDATE:
            // Updates of list cells are recorded above but not passed on; the hook sees those of
            // user item 10 alone.
            if (p->onUpdate && item == 10)
                p->onUpdate(dialID, reinterpret_cast<DGUserUpdateData*>(data));
            return 0;
        case DG_MSG_NULL:
            if (p->onIdle)
                p->onIdle(dialID);
            return 0;
        default:
            return 0;
        }
    }
    // An item of -100 means no filter: Count(DG_MSG_CHANGE) adds up the changes of all items,
    // Count(DG_MSG_CHANGE, 3) those of item 3.
    int Count(short message, short item = -100) const
    {
        int n = 0;
        for (auto& m : messages)
            n += m.message == message && (item == -100 || m.item == item);
        return n;
    }
    // CallBack casts this back to a Probe, so the Probe must stay in place until its dialog has
    // closed.
    DGUserData Data() { return reinterpret_cast<DGUserData>(this); }
};

// Returns the item that closed the dialog, or 0 when it was refused, aborted or ended by a failure
// of the script. The scripted steps must be queued beforehand, since they are played inside this
// call.
short RunModal(short resID, Probe& p) { return DGModalDialog(0, resID, 0, &Probe::CallBack, p.Data()); }

// GoogleTest builds a new fixture for each test, so each starts with its own session and freshly
// loaded layouts.
class DialogManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // layouts.
        ASSERT_TRUE(session.LoadAddonResources(kLayouts, &error)) << error;
    }
    Session session;
};

TEST_F(DialogManager, ModalDialogReceivesEveryMessageKindFromTheScript)
{
    ScriptedUser user;
    Probe p;
    p.onInit = [](short d) {
        // Six letters into a field with maxLength 5: the script finds "prese".
        DGSetItemText(d, 3, GS::UniString("preset"));
        DGSetItemValLong(d, 4, 7);
        // Idle messages must be asked for; without this the Idle(2) step would fail the script.
        DGEnableMessage(d, 0, DG_MSG_NULL);
    };
    // These steps are queued here and played later by RunModal. Values out of range are pulled to
    // the nearest limit: 99 becomes 10 in item 4 (2 to 10), and 1 becomes 3 on slider 9 (3 to 9).
    // Choosing radio 7 clears 6, as both are in group 1.
    user->Dialog(32700)
        .ExpectTitle("Test")
        .ExpectText(3, "prese")  // cut to the field's length
        .ExpectLong(4, 7)
        .Type(3, "abc")
        .TypeLong(4, 99)
        .ExpectLong(4, 10)  // clamped to the range
        .Tick(5)
        .ChooseRadio(7)
        .ExpectChecked(6, false)
        .ChoosePopUp(8, 3)
        .MoveSlider(9, 1)
        .ExpectLong(9, 3)
        .Pick(12, 17)
        .Resize(20, 10)
        .Idle(2)
        .OK();
    EXPECT_EQ(RunModal(32700, p), 1);
    EXPECT_EQ(p.messages.front().message, DG_MSG_INIT);
    EXPECT_EQ(p.messages.back().message, DG_MSG_CLOSE);
    // The close message carries the item that ended the dialog, the same number that DGModalDialog
    // returns.
    EXPECT_EQ(p.messages.back().item, 1);
    // Programmatic changes in the init message sent nothing; each edit sent one change.
    EXPECT_EQ(p.Count(DG_MSG_CHANGE), 6);
    EXPECT_EQ(p.Count(DG_MSG_CHANGE, 3), 1);
    // Choosing a radio button reaches the callback as a click on that button.
    EXPECT_EQ(p.Count(DG_MSG_CLICK, 7), 1);
    EXPECT_EQ(p.Count(DG_MSG_TRACK), 2);
    EXPECT_EQ(p.Count(DG_MSG_GROW), 1);
    // One message for each of the two turns asked for by Idle(2).
    EXPECT_EQ(p.Count(DG_MSG_NULL), 2);
    EXPECT_EQ(p.Count(DG_MSG_UPDATE, 10), 1);  // the user item drawn once at opening
    EXPECT_FALSE(DGIsDialogOpen(32700));
}

TEST_F(DialogManager, ItemValuesAndStatesFollowTheirKinds)
{
    ScriptedUser user;
    Probe p;
    p.onInit = [](short d) {
        // The range of item 13 ends at 100, so the script reads 100 rather than 250.5.
        DGSetItemValDouble(d, 13, 250.5);
        // The layout starts with radio 6 set; setting 7 in the same group must clear it from code
        // just as from a user's choice.
        DGSetCheckBoxState(d, 7, true);
        // The new entry is the last one, so DG_POPUP_BOTTOM in the next call names it, and it
        // becomes number 4.
        DGPopUpInsertItem(d, 8, DG_POPUP_BOTTOM);
        DGPopUpSetItemText(d, 8, DG_POPUP_BOTTOM, GS::UniString("four"));
        DGPopUpSelectItem(d, 8, 4);
        DGPopUpSelectItem(d, 8, 9);  // no such entry: ignored
        DGListSetTabFieldCount(d, 11, 2);
        for (short r = 1; r <= 2; ++r) {
            DGListInsertItem(d, 11, DG_LIST_BOTTOM);
            DGListSetItemText(d, 11, r, 1, GS::UniString(r == 1 ? "a" : "b"));
        }
        // Row 1 gets no text in its second field and must read as {"a", ""}.
        DGListSetItemText(d, 11, 2, 2, GS::UniString("b2"));
        DGListSelectItem(d, 11, 2);
        DGDisableItem(d, 5);
        DGHideItem(d, 9);
    };
    user->Dialog(32700)
        .ExpectReal(13, 100)
        .ExpectChecked(6, false)
        .ExpectChecked(7, true)
        .ExpectPopUp(8, {"one", "two", "three", "four"}, 4)
        .ExpectListRows(11, {{"a", ""}, {"b", "b2"}})
        .ExpectSelectedRow(11, 2)
        .ExpectEnabled(5, false)
        .ExpectVisible(9, false)
        .ClickRow(11, 1)
        .ExpectSelectedRow(11, 1)
        .Check([](short d) {
            // Nothing has touched item 4, so it still holds the 4 it was loaded with.
            EXPECT_EQ(kvhost::dg::FindItem(d, 4)->value, 4);  // the layout's value
            EXPECT_EQ(DGGetItemText(d, 8).ToUTF8(), "four");
            EXPECT_EQ(DGListGetSelCount(d, 11), 1);
        })
        .Cancel();
    EXPECT_EQ(RunModal(32700, p), 2);
    // The one change comes from ClickRow; selecting row 2 by code during init sent none.
    EXPECT_EQ(p.Count(DG_MSG_CHANGE, 11), 1);
}

TEST_F(DialogManager, AClickOnARowAtATabFieldSendsTheRowAndTheFieldsPosition)
{
    ScriptedUser user;
    Probe p;
    p.onInit = [](short d) {
        // Replaces the layout's row height of 20. Row r now covers (r - 1) * 15 up to r * 15, so
        // row 3 lies from 30 to below 45.
        DGListSetItemHeight(d, 11, 15);
        DGListSetTabFieldCount(d, 11, 3);
        // Replaces the two tab fields of the layout with three: 1 to 31, 32 to 62 and 63 to 230.
        // The positions checked below must fall inside these.
        DGListSetTabFieldData(d, 11, 1, 1, 31, DG_IS_LEFT, DG_IS_NOTRUNC, false, false);
        DGListSetTabFieldData(d, 11, 2, 32, 62, DG_IS_LEFT, DG_IS_NOTRUNC, false, false);
        DGListSetTabFieldData(d, 11, 3, 63, 230, DG_IS_LEFT, DG_IS_NOTRUNC, false, false);
        for (short r = 1; r <= 3; ++r)
            DGListInsertItem(d, 11, DG_LIST_BOTTOM);
    };
    std::vector<DGMousePosData> at;
    // The position is asked for while the click is being handled, which is when it belongs to that
    // click.
    p.onClick = [&](short d, short item) -> short {
        if (item == 11) {
            DGMousePosData m{};
            DGGetMousePosition(d, &m);
            at.push_back(m);
        }
        // Keeps the default rule, without which the Cancel step could not close the dialog.
        return item == 1 || item == 2 ? item : 0;
    };
    user->Dialog(32700).ClickRowAt(11, 3, 2).ExpectSelectedRow(11, 3).ClickRowAt(11, 1, 3).Cancel();
    EXPECT_EQ(RunModal(32700, p), 2);
    ASSERT_EQ(at.size(), 2u);
    EXPECT_EQ(at[0].itemID, 11);
    // The first click was on row 3, field 2: h within 32 to 62, v from 30 to below 45. The second
    // was on row 1, field 3: h from 63, v below 15.
    EXPECT_GE(at[0].h, 32);
    EXPECT_LE(at[0].h, 62);
    EXPECT_GE(at[0].v, 30);
    EXPECT_LT(at[0].v, 45);
    EXPECT_GE(at[1].h, 63);
    EXPECT_LT(at[1].v, 15);
    std::vector<DGMessageData> rows;
    for (auto const& m : p.messages)
        if (m.message == DG_MSG_CLICK && m.item == 11)
            rows.push_back(m.data);
    // The message itself carries the row but not the field; the field has to be worked out from
    // the mouse position.
    EXPECT_EQ(rows, (std::vector<DGMessageData>{3, 1}));
}

TEST_F(DialogManager, AClickAtATabFieldNeedsTheRowAndTheField)
{
    // Failures of the script are expected here, so they are collected and compared instead of
    // failing the test.
    FailureCollector failures;
    Probe p;
    p.onInit = [](short d) {
        // Cuts the two fields of the layout down to one, so that row 1 exists but its column 2
        // does not.
        DGListSetTabFieldCount(d, 11, 1);
        DGListInsertItem(d, 11, DG_LIST_BOTTOM);
    };
    kvhost::GetScript().Dialog(32700).ClickRowAt(11, 1, 2);
    // A failed step ends the dialog with 0, although the probe never answered a click.
    EXPECT_EQ(RunModal(32700, p), 0);
    ASSERT_FALSE(failures.messages.empty());
    EXPECT_NE(failures.messages[0].find("no column 2"), std::string::npos) << failures.messages[0];
}

TEST_F(DialogManager, NestedModalDialogsRunInTurn)
{
    ScriptedUser user;
    Probe outer, inner;
    short innerResult = -1;
    outer.onClick = [&](short, short item) -> short {
        if (item == 14) {
            // Opens the second dialog from within the click message of the first. This call
            // returns when the inner dialog has closed, and the 0 below then keeps the outer one
            // open for its remaining steps.
            innerResult = RunModal(32702, inner);
            return 0;
        }
        return item == 1 || item == 2 ? item : 0;
    };
    // The scripts are queued in the order the dialogs open. The steps after Click(14) wait until
    // the inner dialog has ended.
    user->Dialog(32700).Click(14).ExpectText(3, "").OK();
    // OnPage(3, 1) turns to the first page of tab control 3, so item 1 is now the number field of
    // layout 32705 and no longer the OK button. OnDialog goes back to the owner, whose Cancel ends
    // it.
    user->Dialog(32702).OnPage(3, 1).TypeLong(1, 3).OnDialog().Cancel();
    EXPECT_EQ(RunModal(32700, outer), 1);
    EXPECT_EQ(innerResult, 2);
    // The page's item spoke to the owner's callback with the page's id.
    ASSERT_EQ(inner.Count(DG_MSG_CHANGE), 1);
    EXPECT_NE(inner.messages[1].dialID, 32702);
}

TEST_F(DialogManager, AbortEndsTheInnermostModalDialog)
{
    ScriptedUser user;
    Probe p;
    // Answers 0 to all clicks, so nothing but the abort can end this dialog.
    p.onClick = [](short, short item) -> short {
        if (item == 14)
            DGAbortModalDialog();
        return 0;
    };
    // There is no closing step: the click itself leads to the abort, so the dialog is not counted
    // as left open.
    user->Dialog(32700).Click(14);
    EXPECT_EQ(RunModal(32700, p), 0);
    EXPECT_EQ(p.messages.back().message, DG_MSG_CLOSE);
    // An aborted dialog still gets its close message, with item 0 because no item ended it.
    EXPECT_EQ(p.messages.back().item, 0);
}

TEST_F(DialogManager, IdleMessagesRunUntilTheDialogEnds)
{
    ScriptedUser user;
    Probe p;
    int steps = 0;
    // Asks for the idle messages on which the IdleUntilClosed step depends.
    p.onInit = [](short d) { DGEnableMessage(d, 0, DG_MSG_NULL); };
    p.onIdle = [&](short) {
        // The script gives no number of turns, so the callback has to end the dialog. It does so
        // on the fifth message, and no sixth may follow.
        if (++steps == 5)
            DGAbortModalDialog();
    };
    user->Dialog(32700).IdleUntilClosed();
    EXPECT_EQ(RunModal(32700, p), 0);
    EXPECT_EQ(steps, 5);
}

// A palette: registers itself at init, follows the host's palette messages.
struct PaletteProbe {
    // Holds the id from the init message to the close message and is 0 otherwise. It is static
    // because the palettes are opened without user data, so the probe can follow one palette at a
    // time.
    static inline short dialID = 0;
    // Opening or closing a palette does not empty this list; a test that cares clears it first.
    static inline std::vector<API_PaletteMessageID> received;
    // Registers the palette on init and unregisters it on close, so the host's list of palettes
    // matches the open ones. Init runs before DGModelessInit returns, which is why the new id is
    // taken from the message.
    static short CallBack(short message, short d, short item, DGUserData, DGMessageData)
    {
        if (message == DG_MSG_INIT) {
            dialID = d;
            // The dialog id doubles as the reference, and Control casts it back to reach the
            // dialog.
            EXPECT_EQ(ACAPI_RegisterModelessWindow(d, &Control, API_PalEnabled_FloorPlan, GS::Guid()), NoError);
        } else if (message == DG_MSG_CLOSE) {
            ACAPI_UnregisterModelessWindow(d);
            dialID = 0;
        } else if (message == DG_MSG_CLICK) {
            // The close box closes the palette because the callback answers with it; other clicks
            // get 0 and leave it open.
            return item == DG_CLOSEBOX ? DG_CLOSEBOX : 0;
        }
        return 0;
    }
    // Turns each palette message into the matching dialog call. The cast to short loses nothing,
    // since the reference was a dialog id when it was registered.
    static int Control(Int32 ref, API_PaletteMessageID msg, Int64)
    {
        received.push_back(msg);
        if (msg == APIPalMsg_ClosePalette)
            DGModelessClose(short(ref));
        else if (msg == APIPalMsg_HidePalette_Begin)
            DGHideModelessDialog(short(ref));
        else if (msg == APIPalMsg_HidePalette_End)
            DGShowModelessDialog(short(ref), 0);
        else if (msg == APIPalMsg_DisableItems_Begin)
            DGSetItemEnable(short(ref), DG_ALL_ITEMS, false);
        return 0;
    }
};

TEST_F(DialogManager, ModelessPaletteFollowsPaletteMessages)
{
    ScriptedUser user;
    PaletteProbe::received.clear();
    const short id = DGModelessInit(0, 32703, 0, &PaletteProbe::CallBack, 0, 1);
    ASSERT_NE(id, 0);
    // Shows that the init message has already been handled by the time the call returns.
    EXPECT_EQ(PaletteProbe::dialID, id);
    // The entry comes from the registration in the init message.
    EXPECT_EQ(kvhost::dg::Dialogs().palettes.count(id), 1u);
    EXPECT_TRUE(kvhost::user::Click(id, 1));
    // Hiding goes to all palettes and showing to one by id; both must reach Control, and the
    // palette stays open throughout.
    kvhost::user::PaletteMessageToAll(APIPalMsg_HidePalette_Begin);
    EXPECT_FALSE(DGIsModelessDialogVisible(id));
    EXPECT_TRUE(kvhost::user::PaletteMessage(id, APIPalMsg_HidePalette_End));
    EXPECT_TRUE(DGIsModelessDialogVisible(id));
    EXPECT_TRUE(kvhost::user::PaletteMessage(id, APIPalMsg_DisableItems_Begin));
    // Item 2 was never named: Control disabled it through DG_ALL_ITEMS.
    EXPECT_FALSE(DGIsItemEnabled(id, 2));
    // No palette has this id, so the message is not delivered and the open palette stays.
    EXPECT_FALSE(kvhost::user::PaletteMessage(999, APIPalMsg_ClosePalette));
    EXPECT_TRUE(kvhost::user::PaletteMessage(id, APIPalMsg_ClosePalette));
    EXPECT_FALSE(DGIsDialogOpen(id));
    // Control closed the dialog, its close message unregistered the palette, and so the list is
    // empty again.
    EXPECT_TRUE(kvhost::dg::Dialogs().palettes.empty());
    // The close box closes a palette whose callback answers with it.
    ASSERT_NE(DGModelessInit(0, 32703, 0, &PaletteProbe::CallBack, 0, 1), 0);
    EXPECT_TRUE(kvhost::user::Click(32703, DG_CLOSEBOX));
    EXPECT_FALSE(DGIsDialogOpen(32703));
}

TEST_F(DialogManager, HelpTextsFollowTheHelpIndex)
{
    ScriptedUser user;
    const short id = DGModelessInit(0, 32703, 0, &PaletteProbe::CallBack, 0, 1);
    EXPECT_EQ(kvhost::dg::ItemHelpText(id, 1).ToUTF8(), "first tip");
    // Item 1 has two help texts in the layout, and the index picks one, counted from 1. Index 3 is
    // past the last and gives an empty text instead of an error.
    DGSetItemHelpIndex(id, 1, 2);
    EXPECT_EQ(kvhost::dg::ItemHelpText(id, 1).ToUTF8(), "erster Tipp");
    DGSetItemHelpIndex(id, 1, 3);
    EXPECT_EQ(kvhost::dg::ItemHelpText(id, 1).ToUTF8(), "");
    // Item 2 has no entry in the help list at all, which also gives an empty text.
    EXPECT_EQ(kvhost::dg::ItemHelpText(id, 2).ToUTF8(), "");
    DGModelessClose(id);
}

// Asked to, the journal says what the user saw of each dialog as it closed: the title and
// the tooltips that the add-on's last changes left; not asked, it says nothing of them.
TEST(ShownTexts, AreJournalledAtTheClosingOnlyWhenAsked)
{
    // The option is given when the session is made, so each value needs a session of its own
    // instead of the fixture's.
    for (const bool asked : {true, false}) {
        kvhost::SessionOptions options;
        options.journalShownTexts = asked;
        Session session(options);
        std::string error;
        ASSERT_TRUE(session.LoadAddonResources(kLayouts, &error)) << error;
        ScriptedUser user;
        Probe probe;
        // The quotes in the title show that the journal escapes them.
        probe.onInit = [](short dialID) { DGSetDialogTitle(dialID, GS::UniString("Tried \"here\"")); };
        user->Dialog(32700).OK();
        EXPECT_EQ(RunModal(32700, probe), 1);
        const short palette = DGModelessInit(0, 32703, 0, &PaletteProbe::CallBack, 0, 1);
        // Changed after opening: the journal must show the tooltip as it stands at closing,
        // "erster Tipp", not the "first tip" it began with.
        DGSetItemHelpIndex(palette, 1, 2);
        DGModelessClose(palette);
        const std::string journal = session.GetJournal().Text();
        const std::string modal = "DGShown: 32700 title \"Tried \\\"here\\\"\"\n";
        // This layout has no title, so an empty one is written. Item 2 has no tooltip and is left
        // out of the line.
        const std::string modeless = "DGShown: 32703 title \"\" | 1 \"erster Tipp\"\n";
        if (asked) {
            ASSERT_NE(journal.find(modal), std::string::npos) << journal;
            // The shown texts must come before the line that reports the closing.
            EXPECT_LT(journal.find(modal), journal.find("32700 closed with item 1")) << journal;
            EXPECT_NE(journal.find(modeless), std::string::npos) << journal;
        } else {
            EXPECT_EQ(journal.find("DGShown"), std::string::npos) << journal;
        }
    }
}

TEST_F(DialogManager, UnexpectedDialogFailsAtOnceWithTheJournal)
{
    FailureCollector failures;
    Probe p;
    EXPECT_EQ(RunModal(32700, p), 0);
    ASSERT_EQ(failures.messages.size(), 1u);
    EXPECT_NE(failures.messages[0].find("unexpected dialog 32700"), std::string::npos);
    EXPECT_NE(failures.messages[0].find("journal:"), std::string::npos);
    // The dialog is refused before it opens, so the callback gets neither an init nor a close
    // message.
    EXPECT_TRUE(p.messages.empty());
}

TEST_F(DialogManager, WrongDialogFailsAndLaterDialogsAreRefused)
{
    FailureCollector failures;
    // The script waits for 32702, but 32700 is opened first.
    kvhost::GetScript().Dialog(32702).OK();
    Probe p;
    EXPECT_EQ(RunModal(32700, p), 0);
    // This is the dialog the script was waiting for, yet the first failure has ended the script.
    // It is refused as well, without a second failure message.
    EXPECT_EQ(RunModal(32702, p), 0);
    ASSERT_EQ(failures.messages.size(), 1u);
    EXPECT_NE(failures.messages[0].find("expects dialog 32702"), std::string::npos);
}

TEST_F(DialogManager, DialogLeftOpenFails)
{
    FailureCollector failures;
    // The steps run out with neither OK nor Cancel, so nothing would ever end the dialog.
    kvhost::GetScript().Dialog(32700).Type(3, "x");
    Probe p;
    EXPECT_EQ(RunModal(32700, p), 0);
    ASSERT_EQ(failures.messages.size(), 1u);
    EXPECT_NE(failures.messages[0].find("still open after its last step"), std::string::npos);
}

TEST(DialogScript, ActionsOnMissingDisabledOrHiddenItemsFail)
{
    struct Case {
        const char* name;
        std::function<void(kvhost::DialogSteps&)> steps;
        const char* message;
    };
    // Each step fails for one reason, and the message must name it. Popup 8 has three entries, so
    // 4 is missing; list 11 is empty, as the probe adds no rows; item 4 holds 4 from the layout,
    // so expecting 5 fails; the probe does not ask for idle messages.
    const Case cases[] = {
        {"missing", [](kvhost::DialogSteps& s) { s.Click(40); }, "has no item 40"},
        {"disabled", [](kvhost::DialogSteps& s) { s.Tick(5); }, "is disabled"},
        {"hidden", [](kvhost::DialogSteps& s) { s.MoveSlider(9, 4); }, "is hidden"},
        {"wrong kind", [](kvhost::DialogSteps& s) { s.Tick(3); }, "does not take this action"},
        {"no entry", [](kvhost::DialogSteps& s) { s.ChoosePopUp(8, 4); }, "no entry 4"},
        {"no row", [](kvhost::DialogSteps& s) { s.ClickRow(11, 1); }, "no row 1"},
        {"no idle", [](kvhost::DialogSteps& s) { s.Idle(); }, "did not ask for idle"},
        {"bad number", [](kvhost::DialogSteps& s) { s.Type(4, "4x"); }, "is not a number"},
        {"check", [](kvhost::DialogSteps& s) { s.ExpectLong(4, 5); }, "expected the value 5, found 4"},
    };
    for (const Case& c : cases) {
        // A failure ends the script, so each case gets a new session.
        Session s;
        ASSERT_TRUE(s.LoadAddonResources(kLayouts));
        FailureCollector failures;
        auto& steps = kvhost::GetScript().Dialog(32700);
        c.steps(steps);
        // Should the step under test wrongly succeed, this OK would end the dialog with 1 and the
        // check for 0 below would catch it.
        steps.OK();
        Probe p;
        // Sets up the disabled and the hidden case; the other steps do not touch items 5 and 9.
        p.onInit = [](short d) {
            DGDisableItem(d, 5);
            DGHideItem(d, 9);
        };
        EXPECT_EQ(RunModal(32700, p), 0) << c.name;
        // Exactly one message: the OK step after the failed one must not add another.
        ASSERT_EQ(failures.messages.size(), 1u) << c.name;
        EXPECT_NE(failures.messages[0].find(c.message), std::string::npos) << c.name << ": " << failures.messages[0];
        // The dialog was closed, not left behind.
        EXPECT_FALSE(DGIsDialogOpen(32700)) << c.name;
    }
}

TEST(DialogScript, FinishFailsOnPendingExpectationsOrOpenDialogs)
{
    {
        Session s;
        FailureCollector failures;
        // An alert is expected but never shown, so the expectation is still pending at Finish.
        kvhost::GetScript().Alert(1);
        EXPECT_FALSE(kvhost::GetScript().Finish());
        ASSERT_EQ(failures.messages.size(), 1u);
        EXPECT_NE(failures.messages[0].find("waiting for an alert"), std::string::npos);
    }
    // The block above has ended its session and its collector, so this part starts with neither
    // its script nor its messages.
    Session s;
    ASSERT_TRUE(s.LoadAddonResources(kLayouts));
    FailureCollector failures;
    // The palette opens without any script, unlike a modal dialog, but Finish objects to its being
    // left open.
    ASSERT_NE(DGModelessInit(0, 32703, 0, &PaletteProbe::CallBack, 0, 1), 0);
    EXPECT_FALSE(kvhost::GetScript().Finish());
    ASSERT_EQ(failures.messages.size(), 1u);
    EXPECT_NE(failures.messages[0].find("still open"), std::string::npos);
}

TEST(DialogVariants, WindowsVariantTakesItsOwnLayoutsAndDropsMacOnlyItems)
{
    // Release 22 takes the plain layout of 32701, 120 wide with two items, and keeps item 14 of
    // 32700. Release 23 takes the "GDLG:win" layout, 100 wide with one item, and drops item 14,
    // which is marked "mac".
    for (Int32 release : {22, 23}) {
        kvhost::SessionOptions o;
        o.releaseNumber = release;
        Session s(o);
        ASSERT_TRUE(s.LoadAddonResources(kLayouts));
        ScriptedUser user;
        Probe p;
        Probe p2;
        // Starts as true, so the false expected for release 23 can only come from the init hook.
        bool hasSwitch = true;
        p.onInit = [&](short d) { hasSwitch = kvhost::dg::FindItem(d, 14) != nullptr; };
        user->Dialog(32700).Cancel();
        user->Dialog(32701).Check([release](short d) {
            EXPECT_EQ(kvhost::dg::FindDialog(d)->width, release == 23 ? 100 : 120);
            EXPECT_EQ(kvhost::dg::FindItem(d, 2) != nullptr, release == 22);
        }).OK();
        EXPECT_EQ(RunModal(32700, p), 2);
        EXPECT_EQ(hasSwitch, release == 22);
        EXPECT_EQ(RunModal(32701, p2), 1);
    }
}

TEST_F(DialogManager, MalformedLayoutsAreRefused)
{
    FailureCollector failures;
    Probe p;
    EXPECT_EQ(RunModal(32704, p), 0);  // item defined twice
    EXPECT_EQ(RunModal(32706, p), 0);  // unknown kind
    EXPECT_EQ(RunModal(31999, p), 0);  // no layout
    EXPECT_EQ(DGModelessInit(0, 32706, 0, &Probe::CallBack, p.Data(), 1), 0);
    // No dialog was scripted, yet there is no "unexpected dialog" failure: a bad layout is refused
    // before the script is asked. The reason goes to the journal instead.
    EXPECT_TRUE(failures.messages.empty());
    EXPECT_TRUE(p.messages.empty());
    EXPECT_NE(session.GetJournal().Text().find("defined twice"), std::string::npos);
    EXPECT_NE(session.GetJournal().Text().find("unknown or missing \"kind\""), std::string::npos);
}

TEST_F(DialogManager, RefusedCallsChangeNothing)
{
    FailureCollector failures;
    Probe p;
    // FailNext holds for the next call of the named function alone, which is why the second
    // DGModelessInit below succeeds.
    session.FailNext("DGModalDialog", APIERR_GENERAL);
    EXPECT_EQ(RunModal(32700, p), 0);
    session.FailNext("DGModelessInit", APIERR_GENERAL);
    EXPECT_EQ(DGModelessInit(0, 32703, 0, &PaletteProbe::CallBack, 0, 1), 0);
    const short id = DGModelessInit(0, 32703, 0, &PaletteProbe::CallBack, 0, 1);
    session.FailNext("DGSetItemText", APIERR_GENERAL);
    DGSetItemText(id, 1, GS::UniString("x"));
    // The item has no text in the layout, and the refused call must leave it that way.
    EXPECT_EQ(DGGetItemText(id, 1).ToUTF8(), "");
    DGModelessClose(id);
    EXPECT_TRUE(failures.messages.empty());
}

TEST_F(DialogManager, DrawingIntoUserItemsAndCellsIsRecorded)
{
    ScriptedUser user;
    Probe p;
    void* stale = nullptr;
    p.onInit = [](short d) {
        // Marks column 2 as drawn by the dialog. Together with one ordinary row and one separator
        // this makes a single cell to draw.
        DGListSetTabFieldUpdateFlag(d, 11, 2, true);
        DGListInsertItem(d, 11, DG_LIST_BOTTOM);
        DGListInsertSeparator(d, 11, DG_LIST_BOTTOM);
    };
    p.onUpdate = [&](short, DGUserUpdateData* u) {
        // Kept so that a later step can try to draw with it after the message has ended.
        stale = u->drawContext;
        // Item 10 has the rectangle [220, 10, 40, 30], that is left, top, width and height, so its
        // bottom is 10 + 30 = 40.
        EXPECT_EQ(u->left, 220);
        EXPECT_EQ(u->bottom, 40);
        NewDisplay::UpdateData data(u->drawContext, 1.0);
        NewDisplay::UserItemUpdateNativeContext ctx(data);
        ctx.SetForeColor({255, 0, 0, 255});
        ctx.FillRect(0, 0, 39, 29);
        ctx.MoveTo(1, 2);
        ctx.LineTo(5, 6);
        ctx.DrawArc({{10, 10}, 5, 0, -1.5f});
    };
    user->Dialog(32700)
        .Check([](short d) {
            const auto& ops = kvhost::dg::Drawn(d, 10);
            // Five calls give three records: setting the colour and moving the pen draw nothing
            // themselves. The colour is stored with the fill, and the pen position becomes the
            // start of the line, 1, 2 to 5, 6.
            ASSERT_EQ(ops.size(), 3u);
            EXPECT_EQ(ops[0].op, "fillRect");
            EXPECT_EQ(ops[0].fore.red, 255);
            EXPECT_EQ(ops[1].coords, (std::vector<float>{1, 2, 5, 6}));
            // The last number of an arc is its sweep, which must keep its sign.
            EXPECT_EQ(ops[2].coords[4], -1.5f);
        })
        .Check([&](short) {
            // A context kept beyond its message draws nothing.
            NewDisplay::UpdateData data(stale, 1.0);
            NewDisplay::UserItemUpdateNativeContext ctx(data);
            ctx.FillRect(0, 0, 1, 1);
            // Drawing with a null context must be accepted too and record nothing.
            NewDisplay::UpdateData none(nullptr, 1.0);
            NewDisplay::ListBoxUpdateEventContext ctx2(none);
            ctx2.FillRect(0, 0, 1, 1);
        })
        .Check([](short d) { EXPECT_EQ(kvhost::dg::Drawn(d, 10).size(), 3u); })
        .OK();
    RunModal(32700, p);
    // One cell update: row 1 tab 2 (the separator row and tab 1 are not drawn by the dialog).
    int cells = 0;
    for (auto& m : p.messages)
        if (m.message == DG_MSG_UPDATE && m.item == 11)
            ++cells;
    EXPECT_EQ(cells, 1);
}

TEST_F(DialogManager, ClickModifiersReachTheMousePosition)
{
    ScriptedUser user;
    Probe p;
    UInt32 seen = 0;
    p.onClick = [&](short d, short item) -> short {
        DGMousePosData m{};
        DGGetMousePosition(d, &m);
        // The OK click passes through this hook as well, so the modifiers are kept for item 10
        // alone; otherwise the later click would overwrite them.
        if (item == 10)
            seen = m.modifiers;
        return item == 1 ? 1 : 0;
    };
    user->Dialog(32700).Click(10, DG_MOD_COMMAND | DG_MOD_SHIFT).OK();
    RunModal(32700, p);
    EXPECT_EQ(seen, DG_MOD_COMMAND | DG_MOD_SHIFT);
    EXPECT_EQ(p.Count(DG_MSG_CLICK, 10), 1);
}

TEST_F(DialogManager, MenuItemTextsAndFlags)
{
    // Items are counted from 1 and begin at the third string of the list: item 1 is "Show Palette"
    // and item 2 "Language". The first two strings are not items.
    API_MenuItemRef ref{32501, 2};
    GS::UniString text;
    ASSERT_EQ(kvhost::dg::MenuItemText(&ref, &text), NoError);
    EXPECT_EQ(text.ToUTF8(), "Language");
    GS::UniString hide("Hide Palette");
    ref.itemIndex = 1;
    EXPECT_EQ(ACAPI_Interface_SetMenuItemText(&ref, &hide), NoError);
    ASSERT_EQ(kvhost::dg::MenuItemText(&ref, &text), NoError);
    EXPECT_EQ(text.ToUTF8(), "Hide Palette");
    // Starts at a value the call must overwrite, so the 0 below is really read from the menu.
    Int32 flags = -1;
    EXPECT_EQ(ACAPI_Interface_GetMenuItemFlags(&ref, &flags), NoError);
    EXPECT_EQ(flags, 0);
    flags = API_MenuItemChecked;
    EXPECT_EQ(ACAPI_Interface_SetMenuItemFlags(&ref, &flags), NoError);
    // Cleared before reading back; otherwise the value just set would pass the check by itself.
    flags = 0;
    EXPECT_EQ(ACAPI_Interface_GetMenuItemFlags(&ref, &flags), NoError);
    EXPECT_EQ(flags, API_MenuItemChecked);
    // The four strings make two items, so index 3 is one too far for both the text and the flags.
    API_MenuItemRef bad{32501, 3};
    EXPECT_EQ(ACAPI_Interface_SetMenuItemText(&bad, &hide), APIERR_BADINDEX);
    EXPECT_EQ(ACAPI_Interface_GetMenuItemFlags(&bad, &flags), APIERR_BADINDEX);
    session.FailNext("ACAPI_Interface_SetMenuItemText", APIERR_GENERAL);
    EXPECT_EQ(ACAPI_Interface_SetMenuItemText(&ref, &hide), APIERR_GENERAL);
}

// Global because a menu handler is a plain function without user data. It outlives a test, so
// tests clear it before choosing items.
std::vector<API_MenuItemRef> gChosen;

GSErrCode OnMenu(const API_MenuParams* params)
{
    gChosen.push_back(params->menuItemRef);
    return NoError;
}

TEST_F(DialogManager, OnlyARegisteredMenuReachesItsHandler)
{
    gChosen.clear();
    // Any menu id takes a handler; 32502 has no string list and is never registered.
    EXPECT_EQ(ACAPI_Install_MenuHandler(32502, &OnMenu), NoError);
    EXPECT_EQ(ACAPI_Install_MenuHandler(32501, &OnMenu), NoError);
    EXPECT_EQ(ACAPI_Install_MenuHandler(32501, nullptr), APIERR_BADPARS);
    // Installing a handler is not enough: until ACAPI_Register_Menu succeeds, no menu counts as
    // registered.
    EXPECT_EQ(kvhost::user::OnlyRegisteredMenu(), 0);
    // 32502 has a handler but no string list in the layouts, and without one it cannot be
    // registered.
    EXPECT_EQ(ACAPI_Register_Menu(32502, 0, MenuCode_UserDef, 0), APIERR_RESOURCE);
    EXPECT_EQ(ACAPI_Register_Menu(32501, 0, MenuCode_UserDef, 0), NoError);
    // A second registration of the same menu is refused, and the first stays in force, as the next
    // check shows.
    EXPECT_EQ(ACAPI_Register_Menu(32501, 0, MenuCode_UserDef, 0), APIERR_REFUSEDCMD);
    EXPECT_EQ(kvhost::user::OnlyRegisteredMenu(), 32501);
    EXPECT_TRUE(kvhost::user::ChooseMenuItem(32501, 2));
    ASSERT_EQ(gChosen.size(), 1u);
    EXPECT_EQ(gChosen[0].menuResID, 32501);
    EXPECT_EQ(gChosen[0].itemIndex, 2);
    EXPECT_TRUE(session.GetJournal().Contains("menu"));
    session.FailNext("ACAPI_Register_Menu", APIERR_GENERAL);
    // The forced error wins over the refusal that a repeated registration would otherwise get.
    EXPECT_EQ(ACAPI_Register_Menu(32501, 0, MenuCode_UserDef, 0), APIERR_GENERAL);
    session.FailNext("ACAPI_Install_MenuHandler", APIERR_MEMFULL);
    EXPECT_EQ(ACAPI_Install_MenuHandler(32501, &OnMenu), APIERR_MEMFULL);
}

// What the user cannot choose fails the script and reaches no handler; a failure ends the
// script, so each case has a session of its own.
TEST(Menus, AnItemTheUserCannotChooseFailsTheScript)
{
    struct Case {
        short menu;
        Int32 item;
        bool disableFirst;
    };
    // In order: a menu that is not registered, an item after the last of two, an item before the
    // first, and an existing item that has been disabled.
    for (const Case& c : {Case{32502, 1, false}, Case{32501, 3, false}, Case{32501, 0, false}, Case{32501, 1, true}}) {
        Session session;
        std::string error;
        ASSERT_TRUE(session.LoadAddonResources(kLayouts, &error)) << error;
        gChosen.clear();
        ASSERT_EQ(ACAPI_Install_MenuHandler(32501, &OnMenu), NoError);
        ASSERT_EQ(ACAPI_Register_Menu(32501, 0, MenuCode_UserDef, 0), NoError);
        if (c.disableFirst) {
            const Int32 disabled = API_MenuItemDisabled;
            const API_MenuItemRef first{32501, 1};
            ASSERT_EQ(ACAPI_Interface_SetMenuItemFlags(&first, &disabled), NoError);
        }
        FailureCollector failures;
        EXPECT_FALSE(kvhost::user::ChooseMenuItem(c.menu, c.item)) << c.menu << "/" << c.item;
        EXPECT_EQ(failures.messages.size(), 1u) << c.menu << "/" << c.item;
        // The handler is installed and registered, so an empty list means the choice was stopped
        // before reaching it.
        EXPECT_TRUE(gChosen.empty());
    }
}

TEST_F(DialogManager, AttributePickersBindToUserControls)
{
    ScriptedUser user;
    Probe p;
    // None of these starts as NoError, so bound passes only if the init hook ran and the binding
    // worked.
    GSErrCode bound = -1, wrong = -1, badKind = -1;
    p.onInit = [&](short d) {
        API_UCCallBackType ucb{APIUserControlType_Material, d, 12};
        bound = ACAPI_Interface_SetUserControlCallBack(&ucb);
        // Item 3 is a text field, not a user control, so the item is refused even though the kind
        // is valid.
        API_UCCallBackType notControl{APIUserControlType_Pen, d, 3};
        wrong = ACAPI_Interface_SetUserControlCallBack(&notControl);
        // Here the item is right and the kind unknown, which gives a different error.
        API_UCCallBackType kind{99, d, 12};
        badKind = ACAPI_Interface_SetUserControlCallBack(&kind);
        DGSetItemValLong(d, 12, 5);
        UC257SetColor(d, 12, 2, 10, 20, 30);
        UC257SetColor(d, 12, 3, 1, 1, 1);  // no such slot
    };
    // The value set by code shows first, and picking 8 in the control replaces it.
    user->Dialog(32700).ExpectLong(12, 5).Pick(12, 8).ExpectLong(12, 8).Check([](short d) {
        auto* it = kvhost::dg::FindItem(d, 12);
        // The refused call with kind 99 named the same item and must not have disturbed the
        // binding made before it.
        EXPECT_EQ(it->attributeKind, APIUserControlType_Material);
        EXPECT_EQ(it->ucColors[2], (kvhost::dg::Rgb{10, 20, 30}));
    }).OK();
    RunModal(32700, p);
    EXPECT_EQ(bound, NoError);
    EXPECT_EQ(wrong, APIERR_BADID);
    EXPECT_EQ(badKind, APIERR_BADPARS);
}

}  // namespace
