// The entry points as the host calls them at load.
#include "AddonSession.h"

#include "../terrain/TerrainFixtures.h"

#include "API/HostErrors.h"
#include "DialogModel.h"
#include "EntryPoints.h"
#include "Menu.h"
#include "ObjectGeometry.h"
#include "Project.h"
#include "QM_BuildVariant.h"
#include "QM_Comm.h"
#include "Script.h"
#include "ToolsPlt.h"
#include "db/Store.h"

#include <string>
#include <vector>

namespace {

API_EnvirParams ThisHost()
{
    API_EnvirParams envir;
    envir.serverInfo.releaseNumber = kv::kHostRelease;
    return envir;
}

// Nothing of an earlier installation: the host's handlers as a fresh host has them.
void ForgetHandlers()
{
    kvhost::db::GetProject().handlers = kvhost::db::Handlers{};
    kvhost::dg::Dialogs().menuHandlers.clear();
}

TEST(EntryPoints, CheckEnvironmentNamesTheAddonAndStaysLoaded)
{
    kvtest::AddonSession s;
    API_EnvirParams envir;
    envir.serverInfo.releaseNumber = kv::kHostRelease;
    EXPECT_EQ(CheckEnvironment(&envir), APIAddon_Preload);
    EXPECT_EQ(envir.addOnInfo.name.ToUTF8(), kv::kAddonName);
    EXPECT_EQ(envir.addOnInfo.description.ToUTF8(), "KorvanePlus");
}

TEST(EntryPoints, ForeignHostIsRefusedAndNamesNothing)
{
    kvtest::AddonSession s;
    API_EnvirParams envir;
    envir.serverInfo.serverApplication = 7;
    EXPECT_EQ(CheckEnvironment(&envir), APIAddon_DontRegister);
    EXPECT_TRUE(envir.addOnInfo.name.IsEmpty());
}

TEST(EntryPoints, ForeignHostStillLosesThePresenceFile)
{
    kvtest::AddonSession s;
    ASSERT_TRUE(QM_Comm::AddOnFileWrite(true));
    ASSERT_TRUE(QM_Comm::AddOnFileRead());
    API_EnvirParams envir;
    envir.serverInfo.serverApplication = 7;
    EXPECT_EQ(CheckEnvironment(&envir), APIAddon_DontRegister);
    EXPECT_FALSE(QM_Comm::AddOnFileRead());
}

TEST(EntryPoints, LoadSetsTheFlagsRegistersAndInstallsInOrder)
{
    kvtest::AddonSession s;
    ForgetHandlers();
    gShowForceDlg = false;
    gIsXYEdit = false;
    gIsACNorvegian = true;
    gSegmentation.alongArc = false;
    gSegmentation.segmentLength = 3;
    gSegmentation.segmentCount = 4;
    API_EnvirParams envir = ThisHost();
    ASSERT_EQ(CheckEnvironment(&envir), APIAddon_Preload);
    ASSERT_EQ(RegisterInterface(), NoError);
    ASSERT_EQ(Initialize(), NoError);
    EXPECT_TRUE(gShowForceDlg);
    EXPECT_TRUE(gIsXYEdit);
    EXPECT_FALSE(gIsACNorvegian);
    EXPECT_FALSE(gIsACAustrian);
    EXPECT_TRUE(gSegmentation.alongArc);
    EXPECT_EQ(gSegmentation.segmentLength, 1.0);
    EXPECT_EQ(gSegmentation.segmentCount, 36);
    EXPECT_EQ(kvhost::user::OnlyRegisteredMenu(), kMenuStrings + 1);
    EXPECT_EQ(kvhost::dg::Dialogs().menuHandlers.size(), 7u);
    const kvhost::db::Handlers& h = kvhost::db::GetProject().handlers;
    EXPECT_EQ(h.newElement, &Notify_Element_Proc);
    EXPECT_TRUE(h.newElementAllTypes);
    EXPECT_EQ(h.observer, &Notify_Element_Proc);
    EXPECT_EQ(h.project, &Notify_Project_Proc);
    EXPECT_EQ(h.projectBits, UInt32(APINotify_All));
    EXPECT_EQ(h.toolChange, &Notify_ToolChange_Proc);
    // The order of the host's journal: the menu, then the handlers, then the notifications.
    std::vector<std::string> order;
    for (const auto& e : s.GetJournal().Entries())
        if (e.service == "ACAPI_Register_Menu" || e.service == "ACAPI_Install_MenuHandler")
            order.push_back(e.service + " " + e.detail.substr(0, 5));
    ASSERT_EQ(order.size(), 8u);
    EXPECT_EQ(order[0], "ACAPI_Register_Menu 32501");
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(order[std::size_t(i) + 1], "ACAPI_Install_MenuHandler " + std::to_string(32500 + i));
    // Nothing to clean up: no undo step.
    EXPECT_EQ(kvhost::UndoDepth(), 0u);
    EXPECT_EQ(FreeData(), NoError);
    EXPECT_TRUE(gCToolsPltClose);
}

TEST(EntryPoints, AnAustrianHostIsKnownByItsLanguageCode)
{
    for (const char* code : {"AUT", "aut", "GER", ""}) {
        kvhost::SessionOptions o = kvtest::VariantOptions();
        o.languageCode = code;
        kvtest::AddonSession s(o);
        EXPECT_EQ(IsArchiCADAustrian(), std::string(code) == "AUT") << code;
        ASSERT_EQ(RegisterInterface(), NoError);
        EXPECT_EQ(gIsACAustrian, std::string(code) == "AUT") << code;
        s.FailNext("ACAPI_Environment_ApplicationInfo", APIERR_GENERAL);
        EXPECT_FALSE(IsArchiCADAustrian());
    }
}

struct Refusal {
    const char* service;
    int skip;
    bool inRegister;  // refused in RegisterInterface, else in Initialize
};

class RefusedRegistration : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusedRegistration, ReturnsTheErrorAndKeepsWhatWasInstalledBefore)
{
    const Refusal r = GetParam();
    kvtest::AddonSession s;
    ForgetHandlers();
    constexpr GSErrCode kCode = APIERR_MEMFULL;
    API_EnvirParams envir = ThisHost();
    ASSERT_EQ(CheckEnvironment(&envir), APIAddon_Preload);
    s.FailNext(r.service, kCode, r.skip);
    const GSErrCode registered = RegisterInterface();
    if (r.inRegister) {
        EXPECT_EQ(registered, kCode);
        return;
    }
    ASSERT_EQ(registered, NoError);
    EXPECT_EQ(Initialize(), kCode);
    const std::string service = r.service;
    const kvhost::db::Handlers& h = kvhost::db::GetProject().handlers;
    // Every language's handler is tried, whichever one is refused.
    EXPECT_EQ(kvhost::dg::Dialogs().menuHandlers.size(), service == "ACAPI_Install_MenuHandler" ? 6u : 7u);
    const bool handlersDone = service != "ACAPI_Install_MenuHandler";
    const bool newDone = handlersDone && service != "ACAPI_Notify_CatchNewElement";
    const bool observerDone = newDone && service != "ACAPI_Notify_InstallElementObserver";
    const bool projectDone = observerDone && service != "ACAPI_Notify_CatchProjectEvent";
    EXPECT_EQ(h.newElement != nullptr, newDone);
    EXPECT_EQ(h.observer != nullptr, observerDone);
    EXPECT_EQ(h.project != nullptr, projectDone);
    EXPECT_EQ(h.toolChange, nullptr);
    (void)FreeData();
}

INSTANTIATE_TEST_SUITE_P(EachRegistration, RefusedRegistration,
                         ::testing::Values(Refusal{"ACAPI_Register_Menu", 0, true},
                                           Refusal{"ACAPI_Register_BuiltInLibrary", 0, true},
                                           Refusal{"ACAPI_Install_MenuHandler", 0, false},
                                           Refusal{"ACAPI_Install_MenuHandler", 3, false},
                                           Refusal{"ACAPI_Install_MenuHandler", 6, false},
                                           Refusal{"ACAPI_Notify_CatchNewElement", 0, false},
                                           Refusal{"ACAPI_Notify_InstallElementObserver", 0, false},
                                           Refusal{"ACAPI_Notify_CatchProjectEvent", 0, false},
                                           Refusal{"ACAPI_Notify_CatchToolChange", 0, false}));

TEST(EntryPoints, LoadRemovesConstraintLinesThatLostTheirPointsInOneStep)
{
    terraintest::TerrainSession s;
    terraintest::MakePoint(0, 0, 1);
    terraintest::MakePoint(5, 0, 2);
    terraintest::MakeConstraint({0, 0}, {5, 0});
    const API_Guid loose = terraintest::MakeConstraint({0, 0}, {9, 9});
    const std::size_t depth = kvhost::UndoDepth();
    API_EnvirParams envir = ThisHost();
    ASSERT_EQ(CheckEnvironment(&envir), APIAddon_Preload);
    ASSERT_EQ(RegisterInterface(), NoError);
    ASSERT_EQ(Initialize(), NoError);
    const std::vector<terraintest::ConstraintLine> lines = terraintest::ReadLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].end.x, 5.0);
    API_Element gone{};
    gone.header.guid = loose;
    EXPECT_NE(ACAPI_Element_Get(&gone), NoError);
    EXPECT_EQ(kvhost::UndoDepth(), depth + 1);
    EXPECT_EQ(kvhost::UndoStepName(), "External command");
    (void)FreeData();
}

TEST(EntryPoints, VariantConstants)
{
    if (kv::kWindowsVariant) {
        EXPECT_EQ(kv::kUserDataWidth, 650);
        EXPECT_EQ(kv::kPlatformSign, 0x5757);
        EXPECT_EQ(sizeof(QM_Long), 4u);
    } else {
        EXPECT_EQ(kv::kUserDataWidth, 600);
        EXPECT_EQ(kv::kPlatformSign, 0x6D6D);
        EXPECT_EQ(sizeof(QM_Long), 8u);
    }
}

}  // namespace
