// Projects of the older host: numeric identifiers turned into GUIDs, the conversion asked for
// on opening before the opening itself, and observers that the file does not keep.
#include "Fixtures.h"

#include "API/UnId.h"
#include "OlderProject.h"

using namespace dbtest;

namespace {

// Pairs a notification with the database type that was current while its handler ran, so a test
// can check both after the opening has returned.
struct ProjectEvent {
    API_NotifyEventID id;
    API_DatabaseTypeID current;
};
std::vector<ProjectEvent> gEvents;
int gElementEvents = 0;

GSErrCode OnProject(API_NotifyEventID id, Int32)
{
    // Read inside the handler, since the current database may be another one once the opening is
    // over.
    API_DatabaseInfo db{};
    EXPECT_EQ(NoError, ACAPI_Database_GetCurrentDatabase(&db));
    gEvents.push_back({id, db.typeID});
    return NoError;
}

GSErrCode OnElement(const API_NotifyElementType* ev)
{
    // Only positive ids count; zero or negative ones leave the counter as it is.
    if (ev->notifID > 0)
        ++gElementEvents;
    return NoError;
}

API_Guid MakeHotspot(double x, double y)
{
    API_Guid g = APINULLGuid;
    // A fatal ASSERT needs a function returning void, so a failure here is recorded and the test
    // still goes on with whatever g holds.
    EXPECT_EQ(NoError, CreateHotspot(x, y, &g));
    return g;
}

API_DatabaseInfo FloorPlan()
{
    API_DatabaseInfo db{};
    db.typeID = APIWind_FloorPlanID;
    return db;
}

TEST(OlderProject, ANumberGivesItsElementsGuidInItsDatabase)
{
    kvhost::Session s;
    const API_Guid spot = MakeHotspot(1, 2);
    kvhost::SetOlderId(spot, 4711);
    const API_DatabaseInfo plan = FloorPlan();
    API_Guid g = APINULLGuid;
    ASSERT_EQ(NoError, ACAPI_Element_UnIdToGuid(&plan, 4711, &g));
    EXPECT_EQ(g, spot);
    EXPECT_EQ(APIERR_BADID, ACAPI_Element_UnIdToGuid(&plan, 4712, &g)) << "a number never given";
    const Int32 section = kvhost::AddViewWindow(APIWind_SectionID, "S-1");
    API_DatabaseInfo other{};
    other.typeID = APIWind_SectionID;
    // A section is named by type and index together, while the floor plan above is named by type
    // alone.
    other.index = section;
    EXPECT_EQ(APIERR_BADID, ACAPI_Element_UnIdToGuid(&other, 4711, &g)) << "the element is of another database";
    EXPECT_EQ(APIERR_BADPARS, ACAPI_Element_UnIdToGuid(&plan, 4711, nullptr));
    // The arguments are the ones that succeeded above, so APIERR_GENERAL can only come from the
    // injected failure. It covers one call: the lookup after the deletion reports APIERR_BADID
    // again.
    s.FailNext("ACAPI_Element_UnIdToGuid", APIERR_GENERAL);
    EXPECT_EQ(APIERR_GENERAL, ACAPI_Element_UnIdToGuid(&plan, 4711, &g));
    ASSERT_EQ(NoError, kvhost::UserDelete({spot}));
    EXPECT_EQ(APIERR_BADID, ACAPI_Element_UnIdToGuid(&plan, 4711, &g)) << "its element is gone";
}

TEST(OlderProject, OpeningItAsksForTheConversionFirstOnTheFloorPlan)
{
    kvhost::Session s;
    const API_Guid spot = MakeHotspot(1, 2);
    kvhost::SetOlderId(spot, 12);
    const Int32 section = kvhost::AddViewWindow(APIWind_SectionID, "S-1");
    // Both files are saved from the same session with nothing changed between, so differing events
    // on opening come from the kind of file.
    ASSERT_EQ(NoError, kvhost::SaveOlderProject("older.json"));
    ASSERT_EQ(NoError, kvhost::SaveProject("current.json"));
    // With a section in front beforehand, the floor plan seen during the conversion event must
    // come from the opening itself.
    ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_SectionID, section));
    // The vector is global and outlives a test, so it is emptied before the handler is installed.
    gEvents.clear();
    ASSERT_EQ(NoError, ACAPI_Notify_CatchProjectEvent(APINotify_All, OnProject));
    ASSERT_EQ(NoError, kvhost::OpenProject("older.json"));
    // The project in front closes first.
    ASSERT_EQ(gEvents.size(), 3u);
    EXPECT_EQ(gEvents[0].id, APINotify_Close);
    EXPECT_EQ(gEvents[1].id, APINotify_ConvertUnId);
    EXPECT_EQ(gEvents[1].current, APIWind_FloorPlanID);
    EXPECT_EQ(gEvents[2].id, APINotify_Open);
    const API_DatabaseInfo plan = FloorPlan();
    API_Guid g = APINULLGuid;
    // Number 12 was given before saving and still leads to the same GUID after reopening.
    EXPECT_EQ(NoError, ACAPI_Element_UnIdToGuid(&plan, 12, &g));
    EXPECT_EQ(g, spot);

    gEvents.clear();
    ASSERT_EQ(NoError, kvhost::OpenProject("current.json"));
    ASSERT_EQ(gEvents.size(), 2u) << "a project of this host converts nothing";
    EXPECT_EQ(gEvents[0].id, APINotify_Close);
    EXPECT_EQ(gEvents[1].id, APINotify_Open);
}

TEST(OlderProject, ObserversAreNotKeptInTheFile)
{
    kvhost::Session s;
    const API_Guid spot = MakeHotspot(1, 2);
    ASSERT_EQ(NoError, ACAPI_Element_AttachObserver(spot));
    ASSERT_EQ(NoError, ACAPI_Notify_InstallElementObserver(OnElement));
    gElementEvents = 0;
    // This drag shows that the observer and handler work, which gives the later count of 0 its
    // meaning.
    ASSERT_EQ(NoError, kvhost::UserDrag({spot}, 1, 0));
    EXPECT_EQ(gElementEvents, 1);
    ASSERT_EQ(NoError, kvhost::SaveProject("p.json"));
    ASSERT_EQ(NoError, kvhost::OpenProject("p.json"));
    // Reset after the opening, so only the second drag can raise the count. That drag must succeed
    // on the same GUID, which rules out a zero caused by a lost element.
    gElementEvents = 0;
    ASSERT_EQ(NoError, kvhost::UserDrag({spot}, 1, 0));
    EXPECT_EQ(gElementEvents, 0) << "the opened project observes nothing";
    EXPECT_EQ(kvhost::ProjectJson().find("observ"), std::string::npos);
}

}  // namespace
