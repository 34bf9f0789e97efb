// The host's element and object settings dialogs ('SETD', 'OBJS'): what they show, what the
// user's confirmation changes, cancelling and refusals.
#include "API/Elements.h"
#include "API/Environment.h"
#include "API/HostErrors.h"
#include "API/LibPart.h"
#include "API/SettingsDialogs.h"
#include "ScriptedUser.h"
#include "Session.h"
#include "SessionLibrary.h"
#include "SettingsDialog.h"
#include "TestParts.h"
#include "lib/LibraryManager.h"
#include "lib/PartFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

namespace fs = std::filesystem;
using kvhost::SettingsDialogRecord;
using kvtest::FailureCollector;
using kvtest::ScriptedUser;

namespace {

const char* kTreeID = "{0C000000-0000-4000-8000-000000000001}-{0C000000-0000-4000-8000-0000000000C1}";
const char* kOakID = "{0D000000-0000-4000-8000-000000000002}-{0D000000-0000-4000-8000-0000000000D1}";
const char* kPostID = "{0E000000-0000-4000-8000-000000000003}-{0E000000-0000-4000-8000-0000000000E1}";

void ExpectSame(const API_Element& a, const API_Element& b) { EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0); }

SettingsDialogRecord& Rec(void* r) { return *static_cast<SettingsDialogRecord*>(r); }

double ParamOf(API_AddParType** params, const char* name)
{
    const std::size_t n = std::size_t(BMGetHandleSize(reinterpret_cast<GSHandle>(params))) / sizeof(API_AddParType);
    for (std::size_t i = 0; i < n; ++i)
        if (std::strcmp((*params)[i].name, name) == 0)
            return (*params)[i].value.real;
    return -1;
}

class SettingsDialogs : public ::testing::Test {
protected:
    kvhost::Session session;
    Int32 tree = 0, oak = 0, post = 0;

    void SetUp() override
    {
        const fs::path folder = session.Root() / "Lib";
        kvtest::WriteSizedPart(folder, "Tree", kTreeID, API_RootUnID, 1, 1, 5);
        kvtest::WriteSizedPart(folder, "Oak", kOakID, kTreeID, 2, 3, 12);
        kvtest::WriteSizedPart(folder, "Post", kPostID, API_RootUnID, 0.2, 0.2, 4);
        const IO::Location loc = kvhost::lib::ToLocation(folder);
        ASSERT_EQ(ACAPI_Environment_AddLibrary(&loc), NoError);
        tree = Index("Tree");
        oak = Index("Oak");
        post = Index("Post");
        ASSERT_GT(tree, 0);
        ASSERT_GT(oak, 0);
        ASSERT_GT(post, 0);
    }

    static Int32 Index(const char* name)
    {
        API_LibPart rec{};
        rec.typeID = APILib_ObjectID;
        const GS::UniString s = GS::UniString::FromUTF8(name);
        for (GS::USize i = 0; i < s.GetLength(); ++i)
            rec.docu_UName[i] = s[i];
        const GSErrCode err = ACAPI_LibPart_Search(&rec, false, false);
        kvhost::lib::DeleteLocation(rec.location);
        return err == NoError ? rec.index : -1;
    }

    static API_Element Defaults(API_ElemTypeID type, API_ElemVariationID variation = APIVarId_Generic,
                                double* height = nullptr)
    {
        API_Element e{};
        e.header.typeID = type;
        e.header.variationID = variation;
        API_ElementMemo memo{};
        EXPECT_EQ(ACAPI_Element_GetDefaults(&e, &memo), NoError);
        if (height)
            *height = memo.params ? ParamOf(memo.params, "height") : -1;
        ACAPI_DisposeElemMemoHdls(&memo);
        return e;
    }

    static API_ObjectSettingsPars Pars(API_ElemTypeID type, Int32 part, const char* subtype = "")
    {
        API_ObjectSettingsPars pars;
        std::memset(&pars, 0, sizeof pars);
        pars.elemDefaults.header.typeID = type;
        ACAPI_ELEMENT_HEAD_MASK_SET(pars.elemMask, typeID);
        ACAPI_ELEMENT_HEAD_MASK_SET(pars.elemMask, variationID);
        if (part > 0) {
            pars.elemDefaults.object().libInd = part;
            ACAPI_ELEMENT_MASK_SET(pars.elemMask, API_ObjectType, libInd);
        }
        std::strncpy(pars.subtypeID, subtype, sizeof pars.subtypeID - 1);
        return pars;
    }
};

TEST_F(SettingsDialogs, ConfirmedElementSettingsBecomeTheDefaults)
{
    ScriptedUser user;
    const API_ElemVariationID tre1 = FourCC("TRE1");
    user->HostSettings("SETD", [&](void* r) {
        SettingsDialogRecord& rec = Rec(r);
        EXPECT_EQ(rec.element.header.typeID, API_ObjectID);
        EXPECT_EQ(rec.element.header.variationID, tre1);
        EXPECT_EQ(rec.PartIndex(), 0);
        EXPECT_EQ(rec.params, nullptr);
        ASSERT_TRUE(rec.ChoosePart(oak));
        EXPECT_DOUBLE_EQ(rec.element.object().xRatio, 2);
        EXPECT_DOUBLE_EQ(rec.element.object().yRatio, 3);
        EXPECT_DOUBLE_EQ(rec.Param("height"), 12);
        EXPECT_TRUE(rec.SetParam("height", 15));
        EXPECT_FALSE(rec.SetParam("missing", 1));
        rec.element.object().angle = 0.5;
        rec.element.header.typeID = API_LampID;  // the dialog keeps its kind
    }, true);
    EXPECT_EQ(ACAPI_Interface_ElementSettingsDialog(API_ObjectID, tre1), NoError);
    double height = 0;
    const API_Element e = Defaults(API_ObjectID, tre1, &height);
    EXPECT_EQ(e.object().libInd, oak);
    EXPECT_DOUBLE_EQ(e.object().angle, 0.5);
    EXPECT_DOUBLE_EQ(height, 15);
    EXPECT_EQ(Defaults(API_ObjectID).object().libInd, 0);  // another variation is another default
    EXPECT_EQ(Defaults(API_LampID).object().libInd, 0);
}

TEST_F(SettingsDialogs, CancelledOrRefusedElementSettingsChangeNothing)
{
    ScriptedUser user;
    const API_Element before = Defaults(API_ObjectID);
    user->HostSettings("SETD", [&](void* r) { Rec(r).element.object().angle = 1.0; }, false);
    EXPECT_EQ(ACAPI_Interface_ElementSettingsDialog(API_ObjectID, APIVarId_Generic), APIERR_CANCEL);
    ExpectSame(before, Defaults(API_ObjectID));

    // The refused dialog asks the user nothing.
    session.FailNext("host settings dialog SETD", APIERR_GENERAL);
    EXPECT_EQ(ACAPI_Interface_ElementSettingsDialog(API_ObjectID, APIVarId_Generic), APIERR_GENERAL);
    EXPECT_EQ(ACAPI_Interface_ElementSettingsDialog(API_ZombieElemID, APIVarId_Generic), APIERR_BADELEMENTTYPE);

    // Settings on a layer that does not exist are not stored.
    user->HostSettings("SETD", [&](void* r) { Rec(r).element.header.layer = 99; }, true);
    EXPECT_EQ(ACAPI_Interface_ElementSettingsDialog(API_ObjectID, APIVarId_Generic), APIERR_BADINDEX);
    ExpectSame(before, Defaults(API_ObjectID));
}

TEST_F(SettingsDialogs, ObjectSettingsStartFromTheMarkedFieldsAndTheConfirmedOnesBecomeTheDefaults)
{
    ScriptedUser user;
    API_ObjectSettingsPars pars = Pars(API_ObjectID, oak);
    user->HostSettings("OBJS", [&](void* r) {
        SettingsDialogRecord& rec = Rec(r);
        EXPECT_EQ(rec.PartIndex(), oak);
        EXPECT_DOUBLE_EQ(rec.Param("height"), 12);
        EXPECT_TRUE(rec.ChoosePart(post));
        EXPECT_TRUE(rec.SetParam("height", 3));
    }, true);
    ASSERT_EQ(ACAPI_Interface_ObjectSettingsDialog(&pars), NoError);
    EXPECT_EQ(pars.elemDefaults.object().libInd, post);
    EXPECT_DOUBLE_EQ(pars.elemDefaults.object().xRatio, 0.2);
    ASSERT_NE(pars.addPars, nullptr);
    EXPECT_DOUBLE_EQ(ParamOf(pars.addPars, "height"), 3);
    ACAPI_DisposeAddParHdl(&pars.addPars);
    double height = 0;
    const API_Element confirmed = Defaults(API_ObjectID, APIVarId_Generic, &height);
    EXPECT_EQ(confirmed.object().libInd, post);
    EXPECT_DOUBLE_EQ(height, 3);

    API_ObjectSettingsPars cancelled = Pars(API_ObjectID, oak);
    user->HostSettings("OBJS", [&](void* r) { EXPECT_TRUE(Rec(r).ChoosePart(tree)); }, false);
    EXPECT_EQ(ACAPI_Interface_ObjectSettingsDialog(&cancelled), APIERR_CANCEL);
    EXPECT_EQ(cancelled.addPars, nullptr);
    ExpectSame(confirmed, Defaults(API_ObjectID));
}

TEST_F(SettingsDialogs, ASubtypeFilterOffersOnlyTheParentAndItsDescendants)
{
    ScriptedUser user;
    API_ObjectSettingsPars pars = Pars(API_ObjectID, post, kTreeID);
    user->HostSettings("OBJS", [&](void* r) {
        SettingsDialogRecord& rec = Rec(r);
        EXPECT_EQ(rec.PartIndex(), 0);  // Post is not a tree: nothing preselected
        EXPECT_EQ(rec.params, nullptr);
        EXPECT_FALSE(rec.ChoosePart(post));
        EXPECT_FALSE(rec.ChoosePart(9999));
        EXPECT_TRUE(rec.ChoosePart(tree));
        EXPECT_TRUE(rec.ChoosePart(oak));
    }, true);
    ASSERT_EQ(ACAPI_Interface_ObjectSettingsDialog(&pars), NoError);
    EXPECT_EQ(pars.elemDefaults.object().libInd, oak);
    ACAPI_DisposeAddParHdl(&pars.addPars);

    API_ObjectSettingsPars kept = Pars(API_ObjectID, oak, kTreeID);
    user->HostSettings("OBJS", [&](void* r) { EXPECT_EQ(Rec(r).PartIndex(), oak); }, true);
    ASSERT_EQ(ACAPI_Interface_ObjectSettingsDialog(&kept), NoError);
    EXPECT_DOUBLE_EQ(ParamOf(kept.addPars, "height"), 12);
    ACAPI_DisposeAddParHdl(&kept.addPars);
}

TEST_F(SettingsDialogs, MalformedObjectSettingsRecordsAreRefusedBeforeTheDialog)
{
    FailureCollector failures;  // any dialog opened here would be unexpected
    EXPECT_EQ(ACAPI_Interface_ObjectSettingsDialog(nullptr), APIERR_BADPARS);
    API_ObjectSettingsPars line = Pars(API_LineID, 0);
    EXPECT_EQ(ACAPI_Interface_ObjectSettingsDialog(&line), APIERR_BADELEMENTTYPE);
    API_ObjectSettingsPars junk = Pars(API_ObjectID, oak, "not a unique ID");
    EXPECT_EQ(ACAPI_Interface_ObjectSettingsDialog(&junk), APIERR_BADPARS);
    API_ObjectSettingsPars unterminated = Pars(API_ObjectID, oak);
    std::memset(unterminated.subtypeID, 'x', sizeof unterminated.subtypeID);
    EXPECT_EQ(ACAPI_Interface_ObjectSettingsDialog(&unterminated), APIERR_BADPARS);
    session.FailNext("host settings dialog OBJS", APIERR_GENERAL);
    API_ObjectSettingsPars refused = Pars(API_ObjectID, oak);
    EXPECT_EQ(ACAPI_Interface_ObjectSettingsDialog(&refused), APIERR_GENERAL);
    EXPECT_EQ(refused.addPars, nullptr);
    EXPECT_TRUE(failures.messages.empty());
}

}  // namespace
