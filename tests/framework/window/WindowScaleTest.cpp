// The feedback scale of the front window.
#include "AddonSession.h"
#include "Project.h"
#include "QM_Window.h"

#include "API/Database.h"
#include "API/View3D.h"
#include "API/HostErrors.h"

#include <gtest/gtest.h>

namespace {

using kvtest::AddonSession;

TEST(QM_Window_GetScale, PlanWindowsUseTheirZoomWidth)
{
    AddonSession session;
    struct Case {
        API_WindowTypeID window;
        API_Box zoom;
        double scale;
    } const cases[] = {
        {APIWind_FloorPlanID, {-10, -5, 30, 5}, 1.0},
        {APIWind_FloorPlanID, {30, 0, -10, 1}, 1.0},  // edges the wrong way round: still the width
        {APIWind_DetailID, {0, 0, 4, 100}, 0.1},
        {APIWind_SectionID, {2, 2, 2, 9}, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.window));
        const Int32 index = c.window == APIWind_FloorPlanID ? 0 : kvhost::AddViewWindow(c.window, "view");
        ASSERT_TRUE(kvhost::SetFrontWindow(c.window, index));
        kvhost::SetZoom(c.zoom);
        EXPECT_DOUBLE_EQ(QM_Window::GetScale(), c.scale);
    }
}

TEST(QM_Window_GetScale, The3DWindowUsesItsSettingsRecord)
{
    AddonSession session;
    ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_3DModelID));
    API_3DWindowInfo info{};
    ASSERT_EQ(ACAPI_Environment_Get3DWindowSets(&info), NoError);
    info.vSize = 60.0;
    ASSERT_EQ(ACAPI_Environment_Change3DWindowSets(&info), NoError);
    EXPECT_DOUBLE_EQ(QM_Window::GetScale(), 0.5);
}

TEST(QM_Window_GetScale, RefusedQueriesGiveZero)
{
    AddonSession session;
    session.FailNext("ACAPI_Database_GetFrontWindow", APIERR_GENERAL);
    EXPECT_EQ(QM_Window::GetScale(), 0.0);
    session.FailNext("ACAPI_Database_GetZoom", APIERR_GENERAL);
    EXPECT_EQ(QM_Window::GetScale(), 0.0);
    ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_3DModelID));
    session.FailNext("ACAPI_Environment_Get3DWindowSets", APIERR_GENERAL);
    EXPECT_EQ(QM_Window::GetScale(), 0.0);
}

}  // namespace
