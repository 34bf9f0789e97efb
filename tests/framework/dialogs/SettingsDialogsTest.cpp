// The host's default-settings dialogs as the framework drives them: starting values installed
// and put back, the selection put aside and restored, parameter lists handed on, and every
// refusal on the way.
#include "DialogsTestUtil.h"

#include "API/Environment.h"
#include "API/HostErrors.h"
#include "API/LibPart.h"
#include "API/Notify.h"
#include "API/Selection.h"
#include "API/SettingsDialogs.h"
#include "QM_LibPart.h"
#include "QM_Params.h"
#include "SessionLibrary.h"
#include "SettingsDialog.h"
#include "TestParts.h"
#include "lib/PartFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kvhost::SettingsDialogRecord;
using kvtest::DialogSession;
using kvtest::ScriptedUser;

// Each id is a pair of GUIDs joined by a hyphen. SetUp passes kTreeID as the parent of KvOak,
// which makes KvOak the one descendant in the subtype tests.
const char* const kTreeID = "{1C000000-0000-4000-8000-000000000001}-{1C000000-0000-4000-8000-0000000000C1}";
const char* const kOakID = "{1D000000-0000-4000-8000-000000000002}-{1D000000-0000-4000-8000-0000000000D1}";
const char* const kPostID = "{1E000000-0000-4000-8000-000000000003}-{1E000000-0000-4000-8000-0000000000E1}";

SettingsDialogRecord& Rec(void* r) { return *static_cast<SettingsDialogRecord*>(r); }

// Reads one value by name through a temporary QM_Params bound to the list. The callers still own
// the list and dispose of it afterwards.
double ParamOf(API_AddParType** params, const char* name)
{
    QM_Params p;
    p.Bind(params);
    return p.GetRealParam(name);
}

std::vector<API_Guid> Selected()
{
    API_SelectionInfo info{};
    GS::Array<API_Neig> neigs;
    const GSErrCode err = ACAPI_Selection_Get(&info, &neigs, false);
    // The selection call may hand back a marquee handle that belongs to the caller, so it is
    // released before the result is looked at, also after an error.
    if (info.marquee.coords)
        BMKillHandle(reinterpret_cast<GSHandle*>(&info.marquee.coords));
    std::vector<API_Guid> out;
    // After an error the returned list is empty.
    if (err == NoError)
        for (UInt32 i = 0; i < neigs.GetSize(); ++i)
            out.push_back(neigs[i].guid);
    return out;
}

// Compares whole elements byte for byte, so a change in any field is noticed without naming the
// fields. Both sides should come from zeroed elements, as Defaults() makes them.
void ExpectSame(const API_Element& a, const API_Element& b) { EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0); }

// Checks that the settings calls leave the host as they found it. SetUp provides three library
// parts and two selected hotspots. A test takes the defaults before the call, scripts the user's
// edit inside the host dialog, makes the call, and then compares the result, the defaults and the
// selection with what it had.
class DefaultSettingsDialogs : public ::testing::Test {
protected:
    DialogSession session;
    ScriptedUser user;
    QM_Long tree = 0, oak = 0, post = 0;
    std::vector<API_Guid> picked;

    // The order matters: the parts are written before their folder is added as a library, and
    // their indexes can be looked up only after that.
    void SetUp() override
    {
        const fs::path folder = session.Root() / "Parts";
        // The last three numbers are the part's A, B and height. KvOak's 2, 3 and 12 come back in
        // the tests as xRatio, yRatio and "height".
        kvtest::WriteSizedPart(folder, "KvTree", kTreeID, API_RootUnID, 1, 1, 5);
        kvtest::WriteSizedPart(folder, "KvOak", kOakID, kTreeID, 2, 3, 12);
        kvtest::WriteSizedPart(folder, "KvPost", kPostID, API_RootUnID, 0.2, 0.25, 4);
        const IO::Location loc = kvhost::lib::ToLocation(folder);
        ASSERT_EQ(ACAPI_Environment_AddLibrary(&loc), NoError);
        tree = QM_LibPart::Index("KvTree", APILib_ObjectID);
        oak = QM_LibPart::Index("KvOak", APILib_ObjectID);
        post = QM_LibPart::Index("KvPost", APILib_ObjectID);
        // A part that was found has a positive index; the tests use negative values to mean no
        // part.
        ASSERT_GT(tree, 0);
        ASSERT_GT(oak, 0);
        ASSERT_GT(post, 0);

        // Two hotspots selected.
        for (double x : {1.0, 2.0}) {
            API_Element e{};
            e.header.typeID = API_HotspotID;
            ASSERT_EQ(ACAPI_Element_GetDefaults(&e, nullptr), NoError);
            e.hotspot().pos = {x, 0};
            // Elements can be created only inside an undoable command, so each hotspot gets its
            // own.
            ASSERT_EQ(ACAPI_CallUndoableCommand(GS::UniString("make"), [&] { return ACAPI_Element_Create(&e, nullptr); }),
                      NoError);
            picked.push_back(e.header.guid);
        }
        // The handle is cleared on allocation, so the fields not set below are zero.
        GSHandle h = BMAllocateHandle(GSSize(2 * sizeof(API_Neig)), ALLOCATE_CLEAR, 0);
        auto** neigs = reinterpret_cast<API_Neig**>(h);
        for (int i = 0; i < 2; ++i) {
            (*neigs)[i].neigID = APINeig_Hot;
            (*neigs)[i].guid = picked[std::size_t(i)];
        }
        ASSERT_EQ(ACAPI_Element_Select(neigs, 2, true), NoError);
        BMKillHandle(&h);
        // Confirms the starting point for every test. The comparison includes the order, so a
        // restored selection must also come back in this order.
        ASSERT_EQ(Selected(), picked);
    }

    static API_Element Defaults(API_ElemTypeID type = API_ObjectID, API_ElemVariationID variation = APIVarId_Generic,
                                double* height = nullptr)
    {
        // Type and variation have to be set before the call, since they choose which defaults are
        // read.
        API_Element e{};
        e.header.typeID = type;
        e.header.variationID = variation;
        API_ElementMemo memo{};
        EXPECT_EQ(ACAPI_Element_GetDefaults(&e, &memo), NoError);
        if (height)
            *height = memo.params ? ParamOf(memo.params, "height") : -1;
        // The memo's handles belong to the caller; the returned element is a plain copy that stays
        // usable without them.
        ACAPI_DisposeElemMemoHdls(&memo);
        return e;
    }

    // Sets the defaults of objects to part `index` with its own parameters.
    void DefaultPart(QM_Long index)
    {
        API_Element e = Defaults();
        e.object().libInd = Int32(index);
        API_ElementMemo memo{};
        // The parameters are read from the part itself, so the new defaults carry the part's own
        // sizes and not those of the previous default part.
        ASSERT_TRUE(QM_LibPart::Params(index, &memo.params, nullptr, nullptr, nullptr));
        ASSERT_EQ(ACAPI_Element_ChangeDefaults(&e, &memo, nullptr), NoError);
        ACAPI_DisposeElemMemoHdls(&memo);
    }

    // The user's editing: checks that nothing is selected while the dialog is open.
    std::function<void(void*)> Editing(std::function<void(SettingsDialogRecord&)> edit)
    {
        // edit is captured by value because the hook runs later, inside the host dialog, when this
        // function has already returned.
        return [edit](void* r) {
            EXPECT_TRUE(Selected().empty());
            // An empty function is allowed and means the user changes nothing; calling it would
            // throw.
            if (edit)
                edit(Rec(r));
        };
    }
};

TEST_F(DefaultSettingsDialogs, ElementSettingsWithoutStartOrRestoreKeepsWhatTheUserConfirmed)
{
    // The first argument names the host dialog that must open. The last one is how the user leaves
    // it: true confirms, false cancels.
    user->HostSettings("SETD", Editing([](SettingsDialogRecord& r) { r.element.object().angle = 0.75; }), true);
    API_Element result{};
    API_ElementMemo memo{};
    ASSERT_EQ(QM_Dialog::ElementSettings(&result, &memo, API_ObjectID, APIVarId_Generic, nullptr, nullptr, nullptr,
                                         false),
              NoError);
    ACAPI_DisposeElemMemoHdls(&memo);
    EXPECT_DOUBLE_EQ(result.object().angle, 0.75);
    // Without restore, what the user confirmed becomes the new default, so the returned element
    // and the defaults must be identical.
    ExpectSame(result, Defaults());
    EXPECT_EQ(Selected(), picked);
}

TEST_F(DefaultSettingsDialogs, ElementSettingsStartsFromTheGivenValuesAndPutsTheOldDefaultsBack)
{
    const API_Element before = Defaults();
    API_Element start = before;
    start.object().angle = 1.25;
    start.object().level = 3;
    API_Element mask;
    // mask is declared without a value, so it has to be cleared before single fields are switched
    // on.
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    ACAPI_ELEMENT_MASK_SET(mask, API_ObjectType, angle);
    // Only angle is in the mask. The dialog therefore opens with angle 1.25 and level 0, although
    // start has level 3. The user then sets level to 2, and the result must hold 1.25 and 2 while
    // the defaults go back to before.
    user->HostSettings("SETD", Editing([](SettingsDialogRecord& r) {
        EXPECT_DOUBLE_EQ(r.element.object().angle, 1.25);
        EXPECT_DOUBLE_EQ(r.element.object().level, 0);  // not in the mask
        r.element.object().level = 2;
    }), true);
    API_Element result{};
    ASSERT_EQ(QM_Dialog::ElementSettings(&result, nullptr, API_ObjectID, APIVarId_Generic, &start, nullptr, &mask, true),
              NoError);
    EXPECT_DOUBLE_EQ(result.object().angle, 1.25);
    EXPECT_DOUBLE_EQ(result.object().level, 2);
    ExpectSame(before, Defaults());
    EXPECT_EQ(Selected(), picked);
}

TEST_F(DefaultSettingsDialogs, CancelledOrRefusedElementSettingsReturnTheHostsCodeAndRestore)
{
    const API_Element before = Defaults();
    API_Element start = before;
    start.object().angle = 1.0;
    // The first round has the user cancel, the second makes the host refuse the dialog. The return
    // code differs, but the clean-up must be the same.
    for (bool refuse : {false, true}) {
        SCOPED_TRACE(refuse);
        if (refuse)
            session.FailNext("host settings dialog SETD", APIERR_GENERAL);
        else
            user->HostSettings("SETD", Editing([](SettingsDialogRecord& r) { r.element.object().angle = 2; }), false);
        API_Element result{};
        // A marker value: the result must still hold it afterwards, which shows that nothing is
        // written unless the user confirms.
        result.object().angle = 9;
        EXPECT_EQ(QM_Dialog::ElementSettings(&result, nullptr, API_ObjectID, APIVarId_Generic, &start, nullptr,
                                             nullptr, true),
                  refuse ? APIERR_GENERAL : APIERR_CANCEL);
        EXPECT_DOUBLE_EQ(result.object().angle, 9);
        ExpectSame(before, Defaults());
        EXPECT_EQ(Selected(), picked);
    }
}

TEST_F(DefaultSettingsDialogs, WhenTheSelectionCannotBeReadNoDialogOpensAndTheStartingValuesGo)
{
    const API_Element before = Defaults();
    API_Element start = before;
    start.object().angle = 1.0;
    // The starting values are already installed when the selection is read. They must be taken
    // back even with restore false, because no dialog confirmed them.
    for (bool restore : {true, false}) {
        SCOPED_TRACE(restore);
        // No dialog is scripted, since the call has to give up before opening one.
        session.FailNext("ACAPI_Selection_Get", APIERR_GENERAL);
        EXPECT_EQ(QM_Dialog::ElementSettings(nullptr, nullptr, API_ObjectID, APIVarId_Generic, &start, nullptr,
                                             nullptr, restore),
                  kQM_Error);
        ExpectSame(before, Defaults());
        EXPECT_EQ(Selected(), picked);
    }
}

TEST_F(DefaultSettingsDialogs, RefusedDefaultsEndBeforeAnyDialog)
{
    session.FailNext("ACAPI_Element_GetDefaults", APIERR_GENERAL);
    EXPECT_EQ(QM_Dialog::ElementSettings(nullptr, nullptr, API_ObjectID, APIVarId_Generic, nullptr, nullptr, nullptr,
                                         true),
              APIERR_GENERAL);
    // Read before the next failure is armed. The GetDefaults failure has been used up by the call
    // above, so this read succeeds.
    API_Element start = Defaults();
    // Now reading works but installing the starting values is refused; the host's code is passed
    // on unchanged.
    session.FailNext("ACAPI_Element_ChangeDefaults", APIERR_GENERAL);
    EXPECT_EQ(QM_Dialog::ElementSettings(nullptr, nullptr, API_ObjectID, APIVarId_Generic, &start, nullptr, nullptr,
                                         true),
              APIERR_GENERAL);
    EXPECT_EQ(Selected(), picked);
}

TEST_F(DefaultSettingsDialogs, ObjectSettingsStartOnThePartWithItsSizeAndHandBackTheChoice)
{
    const API_Element before = Defaults();
    // The part's A and B must arrive as the element's xRatio and yRatio, 2 and 3, and its height
    // as the parameter 12. The user then changes the height to 14, which is the value expected
    // back.
    user->HostSettings("SETD", Editing([&](SettingsDialogRecord& r) {
        EXPECT_EQ(r.PartIndex(), oak);
        EXPECT_DOUBLE_EQ(r.element.object().xRatio, 2);
        EXPECT_DOUBLE_EQ(r.element.object().yRatio, 3);
        EXPECT_DOUBLE_EQ(r.Param("height"), 12);
        EXPECT_TRUE(r.SetParam("height", 14));
    }), true);
    QM_Long index = oak;
    // A null list asks for the part's own parameters. On success the pointer receives the
    // confirmed list, which the caller must dispose of.
    API_AddParType** params = nullptr;
    ASSERT_EQ(QM_Dialog::ObjectSettings(&index, &params, API_ObjectID, APIVarId_Generic, true), NoError);
    EXPECT_EQ(index, oak);
    ASSERT_NE(params, nullptr);
    EXPECT_DOUBLE_EQ(ParamOf(params, "height"), 14);
    ACAPI_DisposeAddParHdl(&params);
    ExpectSame(before, Defaults());
    EXPECT_EQ(Selected(), picked);
}

TEST_F(DefaultSettingsDialogs, ObjectSettingsTakeTheCallersListAndConsumeIt)
{
    API_AddParType** mine = nullptr;
    ASSERT_TRUE(QM_LibPart::Params(oak, &mine, nullptr, nullptr, nullptr));
    QM_Params p;
    // Binding makes the two edits below go into mine itself, the list that is passed to the call.
    p.Bind(mine);
    p.SetRealParam("A", 7);
    p.SetRealParam("height", 20);
    // The caller's values win over the part's own: A = 7 arrives as xRatio 7 instead of 2, and the
    // height is 20 instead of 12.
    user->HostSettings("SETD", Editing([&](SettingsDialogRecord& r) {
        EXPECT_DOUBLE_EQ(r.element.object().xRatio, 7);
        EXPECT_DOUBLE_EQ(r.Param("height"), 20);
    }), false);
    QM_Long index = oak;
    EXPECT_EQ(QM_Dialog::ObjectSettings(&index, &mine, API_ObjectID, FourCC("TRE1"), true), APIERR_CANCEL);
    EXPECT_EQ(mine, nullptr);  // released by the call
    EXPECT_EQ(index, oak);

    // Also when no dialog could be shown.
    ASSERT_TRUE(QM_LibPart::Params(oak, &mine, nullptr, nullptr, nullptr));
    session.FailNext("ACAPI_Selection_Get", APIERR_GENERAL);
    EXPECT_EQ(QM_Dialog::ObjectSettings(&index, &mine, API_ObjectID, FourCC("TRE1"), true), kQM_Error);
    EXPECT_EQ(mine, nullptr);
}

TEST_F(DefaultSettingsDialogs, ObjectSettingsWithNegativeIndexOpenOnTheDefaultsAndHandBackThePart)
{
    // Makes KvPost the default part, so that opening on the defaults can be told apart from
    // opening on a given part.
    DefaultPart(post);
    const API_Element before = Defaults();
    user->HostSettings("SETD", Editing([&](SettingsDialogRecord& r) {
        EXPECT_EQ(r.PartIndex(), post);
        EXPECT_DOUBLE_EQ(r.Param("height"), 4);
        EXPECT_TRUE(r.ChoosePart(oak));
    }), true);
    // A negative index installs no part: the dialog opens on KvPost with height 4. The user
    // changes to KvOak, so index and list come back with KvOak and its height 12.
    QM_Long index = -1;
    API_AddParType** params = nullptr;
    ASSERT_EQ(QM_Dialog::ObjectSettings(&index, &params, API_ObjectID, APIVarId_Generic, true), NoError);
    EXPECT_EQ(index, oak);
    ASSERT_NE(params, nullptr);
    EXPECT_DOUBLE_EQ(ParamOf(params, "height"), 12);
    ACAPI_DisposeAddParHdl(&params);
    ExpectSame(before, Defaults());

    // Without a list pointer the chosen list is released.
    user->HostSettings("SETD", {}, true);
    index = -1;
    ASSERT_EQ(QM_Dialog::ObjectSettings(&index, nullptr, API_ObjectID, APIVarId_Generic, false), NoError);
    EXPECT_EQ(index, post);
}

TEST_F(DefaultSettingsDialogs, APartWhoseParametersCannotBeReadIsAnErrorAndNoDialogOpens)
{
    const API_Element before = Defaults();
    // Reading a part's parameters goes through both services, and a failure in either one must
    // leave index, list and defaults as they were.
    for (const char* service : {"ACAPI_LibPart_OpenParameters", "ACAPI_LibPart_GetActParameters"}) {
        SCOPED_TRACE(service);
        session.FailNext(service, APIERR_GENERAL);
        QM_Long index = oak;
        API_AddParType** params = nullptr;
        EXPECT_EQ(QM_Dialog::ObjectSettings(&index, &params, API_ObjectID, APIVarId_Generic, true), kQM_Error);
        EXPECT_EQ(index, oak);
        EXPECT_EQ(params, nullptr);
        ExpectSame(before, Defaults());
    }
    // No part has this index, which must give the same error as unreadable parameters.
    QM_Long missing = 9999;
    EXPECT_EQ(QM_Dialog::ObjectSettings(&missing, nullptr, API_ObjectID, APIVarId_Generic, true), kQM_Error);
    EXPECT_EQ(Selected(), picked);
}

TEST_F(DefaultSettingsDialogs, SubtypeObjectSettingsPreselectOnlyDescendantsOfTheParent)
{
    // Defaults are read for this variation, the same one passed to the call; the plain object
    // defaults would not show whether it was restored.
    const API_Element before = Defaults(API_ObjectID, FourCC("GISS"));
    struct Case {
        QM_Long* index;
        // The part the dialog must show on opening; 0 means none is preselected.
        Int32 shown;
    } cases[] = {{&oak, Int32(oak)}, {&post, 0}, {&tree, 0}};  // the parent itself is no descendant
    for (const Case& c : cases) {
        SCOPED_TRACE(*c.index);
        // KvOak is shown at once. For KvPost and KvTree nothing is preselected, so the user picks
        // KvOak. All three cases therefore end with the same part and height 16.
        user->HostSettings("OBJS", Editing([&](SettingsDialogRecord& r) {
            EXPECT_EQ(r.PartIndex(), c.shown);
            EXPECT_EQ(r.subtypeFilter, kTreeID);
            if (c.shown == 0) {
                EXPECT_TRUE(r.ChoosePart(oak));
            }
            EXPECT_TRUE(r.SetParam("height", 16));
        }), true);
        // A copy, because the call writes the chosen part back and would otherwise change the
        // fixture's own index.
        QM_Long index = *c.index;
        API_AddParType** params = nullptr;
        ASSERT_EQ(QM_Dialog::ObjectSettings(&index, &params, kTreeID, API_ObjectID, FourCC("GISS"), true), NoError);
        EXPECT_EQ(index, oak);
        ASSERT_NE(params, nullptr);
        EXPECT_DOUBLE_EQ(ParamOf(params, "height"), 16);
        ACAPI_DisposeAddParHdl(&params);
        ExpectSame(before, Defaults(API_ObjectID, FourCC("GISS")));
        EXPECT_EQ(Selected(), picked);
    }
}

TEST_F(DefaultSettingsDialogs, SubtypeObjectSettingsWithoutRestoreKeepTheConfirmedSettings)
{
    // With restore the confirmed part does not stay, also when none was preselected.
    const API_Element before = Defaults();
    user->HostSettings("OBJS", Editing([&](SettingsDialogRecord& r) { EXPECT_TRUE(r.ChoosePart(oak)); }), true);
    QM_Long restored = -1;
    ASSERT_EQ(QM_Dialog::ObjectSettings(&restored, nullptr, kTreeID, API_ObjectID, APIVarId_Generic, true), NoError);
    EXPECT_EQ(restored, oak);
    ExpectSame(before, Defaults());
    EXPECT_EQ(Selected(), picked);

    // The same choice again, now without restore: this time KvOak has to stay as the default part.
    user->HostSettings("OBJS", Editing([&](SettingsDialogRecord& r) { EXPECT_TRUE(r.ChoosePart(oak)); }), true);
    QM_Long index = -1;
    ASSERT_EQ(QM_Dialog::ObjectSettings(&index, nullptr, kTreeID, API_ObjectID, APIVarId_Generic, false), NoError);
    EXPECT_EQ(index, oak);
    EXPECT_EQ(Defaults().object().libInd, oak);
}

TEST_F(DefaultSettingsDialogs, SubtypeObjectSettingsFailuresRestoreAndReport)
{
    const API_Element before = Defaults();
    QM_Long index = oak;
    API_AddParType** params = nullptr;

    // The user picks a part and then cancels, so neither the choice nor a parameter list may reach
    // the caller.
    user->HostSettings("OBJS", Editing([&](SettingsDialogRecord& r) { EXPECT_TRUE(r.ChoosePart(oak)); }), false);
    EXPECT_EQ(QM_Dialog::ObjectSettings(&index, &params, kTreeID, API_ObjectID, APIVarId_Generic, true),
              APIERR_CANCEL);
    EXPECT_EQ(params, nullptr);
    ExpectSame(before, Defaults());

    session.FailNext("host settings dialog OBJS", APIERR_GENERAL);
    EXPECT_EQ(QM_Dialog::ObjectSettings(&index, &params, kTreeID, API_ObjectID, APIVarId_Generic, true),
              APIERR_GENERAL);
    ExpectSame(before, Defaults());

    // index still names KvOak, so its parameters have to be read first; the failure ends the call
    // before a dialog opens.
    session.FailNext("ACAPI_LibPart_OpenParameters", APIERR_GENERAL);
    EXPECT_EQ(QM_Dialog::ObjectSettings(&index, &params, kTreeID, API_ObjectID, APIVarId_Generic, true), kQM_Error);

    // As with ElementSettings, the preselected part is taken back even with restore false when the
    // selection can't be read.
    for (bool restore : {true, false}) {
        session.FailNext("ACAPI_Selection_Get", APIERR_GENERAL);
        EXPECT_EQ(QM_Dialog::ObjectSettings(&index, &params, kTreeID, API_ObjectID, APIVarId_Generic, restore),
                  kQM_Error);
        ExpectSame(before, Defaults());
    }
    // Checked once at the end: none of the failed calls above may have changed the caller's index.
    EXPECT_EQ(index, oak);
    EXPECT_EQ(Selected(), picked);
}

}  // namespace
