// The settings-dialog machinery on the test pair: the switch loop, the changed flags, the
// header of the compact layout, the layer check on OK and a dialog the host refuses to open.
#include "PairDlgs.h"

#include "Main.h"
#include "QM_AC_Attributes.h"
#include "QmText.h"
#include "ScriptedUser.h"

#include "API/Attributes.h"
#include "API/HostErrors.h"
#include "DialogModel.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using kvhost::DialogSteps;
using kvtest::Qm;
using kvtest::ScriptedUser;
using kvtest::Utf8;

// Layers the tests make in each session; the host starts with layer 1 only.
constexpr short kSurvey = 2;
constexpr short kRoads = 3;

// Needs a live session, and must come before any dialog that closes with OK on a record from
// Start(), because OK checks the record's layer. Layers are numbered in order of creation, so
// Survey has to be made first to get 2. A failed ASSERT here leaves only this helper; the calling
// test goes on.
void MakeLayers()
{
    short index = 0;
    ASSERT_EQ(NoError, QM_Attribute::CreateLayer(Qm("Survey"), 0, 1, &index, nullptr));
    ASSERT_EQ(index, kSurvey);
    ASSERT_EQ(NoError, QM_Attribute::CreateLayer(Qm("Roads"), 0, 1, &index, nullptr));
    ASSERT_EQ(index, kRoads);
}

// Expected angles are compared exactly, so they have to come from the dialogs' own constant; a
// separately computed pi / 6 could differ in its last bit.
double Deg(double degrees) { return degrees * kDlgDegToRad; }

// Thirty degrees may not survive a trip to degrees and back bit for bit, so an untouched angle
// from this record shows whether the stored radians were really left alone.
PairData Start()
{
    PairData d;
    d.count = 3;
    d.angle = Deg(30);
    d.name = Qm("Quay");
    d.layer = kSurvey;
    return d;
}

PairData Data(short count, double angle, const char* name, short layer)
{
    PairData d;
    d.count = count;
    d.angle = angle;
    d.name = Qm(name);
    d.layer = layer;
    return d;
}

// --- The exchange, opening by opening -------------------------------------------------------------

enum class End { OK, Cancel, Switch };

// What the user types: field 0 the count, 1 the angle in degrees (extended layout only),
// 2 the name, 3 the layer index.
struct Edit {
    short field;
    // Held as text for every field; Script parses it with stoi for the count and the layer and
    // with stod for the angle.
    std::string value;
};

// One showing of a layout: the edits in order, then the way it is closed. An opening that ends in
// Switch needs another after it, because Script queues one dialog per entry.
struct Opening {
    std::vector<Edit> edits;
    End end;
};

struct ExchangeCase {
    const char* name;
    PairData start;
    std::vector<Opening> openings;  // compact first, then alternating
    // The result expected from DlgExchange; when false, the flags below are not compared.
    bool confirmed;
    PairData expected;
    // Indexed like Edit::field; an empty initialiser means that no field is flagged.
    std::array<bool, 4> flags;
};

// The place the user drags opening k to.
short MovedX(std::size_t k) { return short(210 + 13 * k); }
short MovedY(std::size_t k) { return short(120 + 7 * k); }

// What the items show, in their units: kept as the user types.
struct Shown {
    short count;
    // The record keeps radians, the item shows degrees, hence the conversion when Script fills
    // this in.
    double degrees;
    std::string name;
    short layer;
};

// Queues the user's steps for a whole case before any dialog is open. `shown` follows the edits
// from opening to opening, so each layout is expected to start with what was typed in the ones
// before it, although the caller's record has not been written yet.
void Script(kvhost::Script& script, ExchangeCase const& c)
{
    Shown shown{c.start.count, c.start.angle * kDlgRadToDeg, Utf8(c.start.name), c.start.layer};
    for (std::size_t k = 0; k < c.openings.size(); ++k) {
        const bool compact = k % 2 == 0;
        // The count has a different item number in each layout, while the name and the layer use
        // the same number in both.
        const short countItem = compact ? pair::kCompactCount : pair::kExtendedCount;
        DialogSteps& d = script.Dialog(compact ? pair::kCompactId : pair::kExtendedId);
        d.ExpectLong(countItem, shown.count).ExpectText(pair::kName, shown.name).ExpectLong(pair::kLayerItem, shown.layer);
        // Only the extended layout has an angle item, so a case may edit field 1 only in its
        // second, fourth or other even-numbered opening, where k is odd.
        if (!compact)
            d.ExpectReal(pair::kExtendedAngle, shown.degrees);
        // k is captured by value because the check runs during DlgExchange, when this loop and its
        // counter are gone.
        d.Check([k](short dialID) {
            short x = 0, y = 0;
            DGGetDialogClientPosition(dialID, 0, 1, &x, &y);
            // The first opening has no earlier place to inherit, so it only moves the window.
            // Opening 1 must then appear at (210, 120), and opening 2 at (223, 127), where opening
            // 1 was left. As each opening leaves a different place, a position kept from an older
            // one is noticed.
            if (k > 0) {
                EXPECT_EQ(x, MovedX(k - 1)) << "opening " << k;
                EXPECT_EQ(y, MovedY(k - 1)) << "opening " << k;
            }
            DGSetDialogClientPosition(dialID, 1, MovedX(k), MovedY(k));
        });
        for (Edit const& e : c.openings[k].edits) {
            switch (e.field) {
            case 0:
                d.Type(countItem, e.value);
                shown.count = short(std::stoi(e.value));
                break;
            case 1:
                d.Type(pair::kExtendedAngle, e.value);
                shown.degrees = std::stod(e.value);
                break;
            case 2:
                d.Type(pair::kName, e.value);
                shown.name = e.value;
                break;
            default:
                d.Pick(pair::kLayerItem, std::stoi(e.value));
                shown.layer = short(std::stoi(e.value));
                break;
            }
        }
        switch (c.openings[k].end) {
        case End::OK: d.OK(); break;
        case End::Cancel: d.Cancel(); break;
        case End::Switch: d.Switch(pair::kSwitch); break;
        }
    }
}

class Exchange : public testing::TestWithParam<ExchangeCase> {};

// The script has to be complete before DlgExchange runs, since that call opens all the dialogs and
// returns only when the exchange is over.
TEST_P(Exchange, RecordAndFlags)
{
    ExchangeCase const& c = GetParam();
    kvtest::PairSession session;
    MakeLayers();
    ScriptedUser user;
    Script(*user, c);
    CPairDlg compact;
    PairDlg extended;
    PairData record = c.start;
    // Starting from true shows that a confirmed exchange also clears the flags of unchanged
    // fields, rather than only setting those of changed ones.
    bool flags[pair::kFlagCount] = {true, true, true, true};
    EXPECT_EQ(DlgExchange(compact, extended, record, flags), c.confirmed);
    EXPECT_EQ(record.count, c.expected.count);
    EXPECT_EQ(record.angle, c.expected.angle);  // exactly: an unchanged angle keeps its radians
    EXPECT_EQ(Utf8(record.name), Utf8(c.expected.name));
    EXPECT_EQ(record.layer, c.expected.layer);
    if (c.confirmed) {
        for (short k = 0; k < pair::kFlagCount; ++k)
            EXPECT_EQ(flags[k], c.flags[k]) << "flag " << k;
    }
}

const std::string kRoadsText = std::to_string(kRoads);

// Flags compare the confirmed values with the starting record, not with the previous opening: a
// count typed as 9 and then back to 3 is unflagged. The two tolerance cases straddle the limit in
// radians: 0.000001 degree is about 1.7e-8 and is ignored, 0.00001 degree is about 1.7e-7 and
// counts as a change. The case names become test names, so they must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Pair, Exchange,
    testing::Values(
        ExchangeCase{"OkUntouchedFlagsNothing", Start(), {{{}, End::OK}}, true, Start(), {}},
        ExchangeCase{"OkUntouchedWithEmptyName", Data(3, Deg(30), "", kSurvey), {{{}, End::Switch}, {{}, End::OK}},
                     true, Data(3, Deg(30), "", kSurvey), {}},
        ExchangeCase{"EditsInCompact", Start(), {{{{0, "9"}, {2, "Pier"}, {3, kRoadsText}}, End::OK}}, true,
                     Data(9, Deg(30), "Pier", kRoads), {true, false, true, true}},
        ExchangeCase{"TextsCompareCaseSensitively", Start(), {{{{2, "quay"}}, End::OK}}, true,
                     Data(3, Deg(30), "quay", kSurvey), {false, false, true, false}},
        ExchangeCase{"CancelChangesNothing", Start(), {{{{0, "9"}}, End::Cancel}}, false, Start(), {}},
        ExchangeCase{"ThirtyDegreesConfirmedUnchanged", Start(), {{{}, End::Switch}, {{}, End::OK}}, true, Start(),
                     {}},
        ExchangeCase{"AngleWithinTheToleranceIsUnchanged", Start(),
                     {{{}, End::Switch}, {{{1, "30.000001"}}, End::OK}}, true, Start(), {}},
        ExchangeCase{"AngleBeyondTheToleranceIsChanged", Start(),
                     {{{}, End::Switch}, {{{1, "30.00001"}}, End::OK}}, true,
                     Data(3, 30.00001 * kDlgDegToRad, "Quay", kSurvey), {false, true, false, false}},
        // A change made before the switch and confirmed in the other layout stays marked.
        ExchangeCase{"ChangeBeforeASwitchIsFlagged", Start(), {{{{0, "9"}}, End::Switch}, {{}, End::OK}}, true,
                     Data(9, Deg(30), "Quay", kSurvey), {true, false, false, false}},
        ExchangeCase{"FieldOnlyTheOtherLayoutShowsIsFlagged", Start(),
                     {{{}, End::Switch}, {{{1, "45"}}, End::Switch}, {{}, End::OK}}, true,
                     Data(3, Deg(45), "Quay", kSurvey), {false, true, false, false}},
        ExchangeCase{"ChangedBackAfterASwitchIsNotFlagged", Start(),
                     {{{{0, "9"}}, End::Switch}, {{{0, "3"}}, End::OK}}, true, Start(), {}},
        ExchangeCase{"CancelAfterASwitchIsCancelled", Start(),
                     {{{{0, "9"}}, End::Switch}, {{{2, "Pier"}}, End::Cancel}}, false, Start(), {}},
        ExchangeCase{"FiveSwitchesKeepEveryValue", Start(),
                     {{{{0, "5"}}, End::Switch},
                      {{{1, "10"}}, End::Switch},
                      {{{2, "Five"}}, End::Switch},
                      {{{1, "20"}}, End::Switch},
                      {{{3, kRoadsText}}, End::Switch},
                      {{{0, "6"}}, End::OK}},
                     true, Data(6, Deg(20), "Five", kRoads), {true, true, true, true}},
        ExchangeCase{"OkInTheCompactLayoutAfterARoundTrip", Start(),
                     {{{{2, "Pier"}}, End::Switch}, {{}, End::Switch}, {{}, End::OK}}, true,
                     Data(3, Deg(30), "Pier", kSurvey), {false, false, true, false}}),
    [](const testing::TestParamInfo<ExchangeCase>& info) { return std::string(info.param.name); });

// --- Fields by index ------------------------------------------------------------------------------

TEST(DlgRecord, SetIfChgStoresOnlyDifferingFieldsOfTheRightType)
{
    struct Call {
        const char* what;
        std::function<void(CPairDlg&)> call;
        short flagged;  // -1: none
        PairData expected;
    };
    // Each entry makes one setter call on a fresh copy of Start(). Valid indexes are 0 to 3, so 4
    // and -1 must be ignored, as must a value whose type is not the field's. The last argument of
    // SetDblIfChg says that the value is in degrees. The offsets 9e-8 and 1.01e-7 enclose the
    // angle tolerance from both sides.
    const std::vector<Call> calls = {
        {"equal short", [](CPairDlg& d) { d.SetShrtIfChg(0, 3); }, -1, Start()},
        {"other short", [](CPairDlg& d) { d.SetShrtIfChg(0, 4); }, 0, Data(4, Deg(30), "Quay", kSurvey)},
        {"short into a text", [](CPairDlg& d) { d.SetShrtIfChg(2, 4); }, -1, Start()},
        {"index beyond the record", [](CPairDlg& d) { d.SetShrtIfChg(4, 1); }, -1, Start()},
        {"negative index", [](CPairDlg& d) { d.SetShrtIfChg(-1, 1); }, -1, Start()},
        {"thirty degrees", [](CPairDlg& d) { d.SetDblIfChg(1, 30, true); }, -1, Start()},
        {"radians within the tolerance", [](CPairDlg& d) { d.SetDblIfChg(1, Deg(30) + 9e-8, false); }, -1, Start()},
        {"radians beyond it", [](CPairDlg& d) { d.SetDblIfChg(1, Deg(30) + 1.01e-7, false); }, 1,
         Data(3, Deg(30) + 1.01e-7, "Quay", kSurvey)},
        {"same text", [](CPairDlg& d) { d.SetStrIfChg(2, Qm("Quay")); }, -1, Start()},
        {"text in another case", [](CPairDlg& d) { d.SetStrIfChg(2, Qm("QUAY")); }, 2, Data(3, Deg(30), "QUAY", kSurvey)},
        {"text into a short", [](CPairDlg& d) { d.SetStrIfChg(3, Qm("x")); }, -1, Start()},
    };
    for (Call const& c : calls) {
        SCOPED_TRACE(c.what);
        CPairDlg dlg;
        PairData rec = Start();
        // No dialog is opened here, so the test attaches the record that the setters compare with
        // and write to.
        dlg.record = &rec;
        c.call(dlg);
        // With flagged at -1 no k matches, so every flag is expected to be clear.
        for (short k = 0; k < pair::kFlagCount; ++k)
            EXPECT_EQ(dlg.changed[k], k == c.flagged) << k;
        EXPECT_EQ(rec.count, c.expected.count);
        EXPECT_EQ(rec.angle, c.expected.angle);
        EXPECT_EQ(Utf8(rec.name), Utf8(c.expected.name));
        EXPECT_EQ(rec.layer, c.expected.layer);
    }
}

// --- What the compact layout shows -----------------------------------------------------------------

TEST(DlgHeader, ByMode)
{
    struct Row {
        short mode;
        std::int64_t editCount;
        QM_LanguageIndex language;
        const char* text;
    };
    // The edit count appears in the text only in mode 3.
    const std::vector<Row> rows = {
        {1, 0, kQM_English, "Default"},
        {1, 0, QM_LanguageIndex(3), "Default"},
        {2, 0, kQM_English, "Creation"},
        {3, 4, kQM_English, "Editing 4 entities"},
        {3, 12, kQM_English, "Editing 12 entities"},
        {2, 0, QM_LanguageIndex(0), "Creazione"},  // the Italian list's own text
    };
    for (Row const& r : rows) {
        SCOPED_TRACE(r.text);
        kvtest::PairSession session;
        ScriptedUser user;
        // The header is built from these globals, so they must be set before ShowDialog.
        gQM_Language = r.language;
        gDlgCmd = r.mode;
        gMain.editCount = r.editCount;
        user->Dialog(pair::kCompactId)
            .ExpectText(kDlgItemHeader, r.text)
            .Cancel();
        CPairDlg dlg;
        PairData rec = Start();
        EXPECT_FALSE(dlg.ShowDialog(&rec));
        // The mode and the count outlive the session object, so they are put back for the tests
        // that follow.
        gMain.editCount = 0;
        gDlgCmd = 1;
    }
}

TEST(DlgRun, InitialisationSizesTitlesAndFocuses)
{
    kvtest::PairSession session;
    MakeLayers();
    ScriptedUser user;
    // Returns the check for one layout's size. The inner lambda copies width and height, because
    // it is called after this outer call has returned.
    auto check = [](short width, short height) {
        return [=](short dialID) {
            short w = 0, h = 0;
            DGGetDialogClientSize(dialID, 0, &w, &h);
            EXPECT_EQ(w, width);
            EXPECT_EQ(h, height);
            EXPECT_EQ(DGGetFocus(dialID), DG_NO_ITEM);
            EXPECT_EQ(kvhost::dg::FindItem(dialID, pair::kLayerItem)->attributeKind, APIUserControlType_Layer);
        };
    };
    user->Dialog(pair::kCompactId)
        .ExpectTitle("Settings")
        .ExpectText(1, "OK")
        .ExpectText(2, "Cancel")
        .Check(check(240, 140))
        .Switch(pair::kSwitch);
    user->Dialog(pair::kExtendedId).ExpectTitle("Settings").Check(check(300, 180)).OK();
    CPairDlg compact;
    PairDlg extended;
    PairData rec = Start();
    bool flags[pair::kFlagCount];
    EXPECT_TRUE(DlgExchange(compact, extended, rec, flags));
    // Both ids are back to 0 once the dialogs have closed. Each switch flag tells how its own
    // layout last ended: compact by the switch button, extended by OK.
    EXPECT_EQ(compact.dialogId, 0);
    EXPECT_EQ(extended.dialogId, 0);
    EXPECT_TRUE(compact.switchFlag);
    EXPECT_FALSE(extended.switchFlag);
}

// --- The layer check on OK ---------------------------------------------------------------------------

TEST(DlgLayerCheck, UnusableLayersKeepTheDialogOpen)
{
    struct Row {
        const char* name;
        UInt32 flags;   // of the record's layer
        bool deleted;
        const char* alert;
        short button;   // the alert's button the user presses
        bool okCloses;  // the first OK closes the dialog
    };
    // Button 1 on the hidden or locked alert makes the layer usable and lets OK finish; button 2
    // returns to the dialog. The deleted layer has no such way out, so another one must be picked.
    const std::vector<Row> rows = {
        {"deleted", 0, true, "The former layer of this tool has been deleted. Please choose another layer.", 1, false},
        {"hidden, Show/Unlock", APILay_Hidden, false, "The chosen layer is hidden and/or blocked.", 1, true},
        {"locked, Show/Unlock", APILay_Locked, false, "The chosen layer is hidden and/or blocked.", 1, true},
        {"hidden and locked, Cancel", APILay_Hidden | APILay_Locked, false, "The chosen layer is hidden and/or blocked.",
         2, false},
    };
    for (Row const& r : rows) {
        SCOPED_TRACE(r.name);
        kvtest::PairSession session;
        MakeLayers();
        short layer = 0;
        ASSERT_EQ(NoError, QM_Attribute::CreateLayer(Qm("Checked"), short(r.flags), 1, &layer, nullptr));
        // Deleting the layer after its creation leaves the record with an index that was valid
        // once.
        if (r.deleted) {
            API_Attr_Head head{};
            head.typeID = API_LayerID;
            head.index = layer;
            ASSERT_EQ(NoError, ACAPI_Attribute_Delete(&head));
        }
        ScriptedUser user;
        // The first OK sets off the layer check and its alert. Where the dialog stays open, the
        // steps added below continue in that same opening, not in a new one.
        DialogSteps& d = user->Dialog(pair::kCompactId).OK();
        if (!r.okCloses)
            d.Pick(pair::kLayerItem, kRoads).OK();  // another layer: OK goes through
        user->Alert(r.button, r.alert);
        CPairDlg compact;
        PairDlg extended;
        PairData rec = Start();
        rec.layer = layer;
        bool flags[pair::kFlagCount];
        EXPECT_TRUE(DlgExchange(compact, extended, rec, flags));
        EXPECT_EQ(rec.layer, r.okCloses ? layer : kRoads);
        // Field 3 is the layer: it is flagged only when the user had to pick Roads, not when the
        // original layer was unlocked.
        EXPECT_EQ(flags[3], !r.okCloses);
        // Show/Unlock must change the layer in the host itself, so it is read back by type and
        // index and both bits are expected to be clear.
        if (r.okCloses) {
            API_Attribute a;
            std::memset(&a, 0, sizeof a);
            a.header.typeID = API_LayerID;
            a.header.index = layer;
            ASSERT_EQ(NoError, ACAPI_Attribute_Get(&a));
            EXPECT_EQ(a.header.flags & (APILay_Hidden | APILay_Locked), 0u);
        }
    }
}

// --- A dialog the host will not open -------------------------------------------------------------------

TEST(DlgRefused, ARefusedDialogIsACancel)
{
    // The number of dialogs that open normally before one is refused: 0 refuses the first compact
    // layout, 1 the extended one, 2 the compact one on its return.
    for (int opening : {0, 1, 2}) {
        SCOPED_TRACE(opening);
        kvtest::PairSession session;
        MakeLayers();
        ScriptedUser user;
        if (opening >= 1)
            user->Dialog(pair::kCompactId).Type(pair::kCompactCount, "9").Switch(pair::kSwitch);
        if (opening >= 2)
            user->Dialog(pair::kExtendedId).Type(pair::kName, "Pier").Switch(pair::kSwitch);
        // The count passed here must equal the number of dialogs scripted above, so that the
        // failure falls on the next one.
        session.FailNext("DGModalDialog", APIERR_GENERAL, opening);
        CPairDlg compact;
        PairDlg extended;
        PairData rec = Start();
        bool flags[pair::kFlagCount];
        EXPECT_FALSE(DlgExchange(compact, extended, rec, flags));
        // The 9 and the "Pier" typed in earlier openings are dropped, so the caller's record still
        // holds its starting values.
        EXPECT_EQ(rec.count, 3);
        EXPECT_EQ(Utf8(rec.name), "Quay");
        // The layout that could not open is left without its switch flag.
        EXPECT_FALSE((opening % 2 == 0 ? static_cast<CDlgBase&>(compact) : extended).switchFlag);
    }
}

}  // namespace
