// Databases and windows, selection, solid links, module data, attributes, and
// every service refusing on demand.
#include "Fixtures.h"

using namespace dbtest;

namespace {

// Bringing a window to the front also makes its database the current one, and an element can be
// read only while its own database is current. The test moves between a floor plan, a section and
// the 3D window to show which element each of them gives back.
TEST(Database, WindowsDatabasesAndTheirElements)
{
    kvhost::Session s;
    API_WindowInfo w{};
    ASSERT_EQ(NoError, ACAPI_Database_GetFrontWindow(&w));
    EXPECT_EQ(w.typeID, APIWind_FloorPlanID);
    API_Guid plan;
    ASSERT_EQ(NoError, CreateHotspot(1, 1, &plan));
    // The returned index names this particular section. It is needed both to place an element in
    // it and to bring it to the front.
    const Int32 section = kvhost::AddViewWindow(APIWind_SectionID, "A-A");
    API_Guid cut;
    // The section element is derived from the plan hotspot, so its header reports that hotspot's
    // guid and type as its parent further down.
    ASSERT_EQ(NoError, kvhost::AddSectionElement(section, plan, &cut));

    ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_SectionID, section));
    API_DatabaseInfo db{};
    ASSERT_EQ(NoError, ACAPI_Database_GetCurrentDatabase(&db));
    EXPECT_EQ(db.typeID, APIWind_SectionID);
    GSErrCode err;
    API_Element got = Get(cut, &err);
    ASSERT_EQ(err, NoError);
    EXPECT_EQ(got.sectElem().parentGuid, plan);
    EXPECT_EQ(got.sectElem().parentType, API_HotspotID);
    Get(plan, &err);
    EXPECT_EQ(err, APIERR_BADDATABASE);  // lives in the floor plan
    // New elements go into the current database, which is the section's at this point.
    API_Guid local;
    ASSERT_EQ(NoError, CreateHotspot(2, 2, &local));  // a hotspot of the section itself
    GS::Array<API_Guid> list;
    // The zombie type lists elements whatever their type. The two found are the derived element
    // and the new hotspot; the plan's hotspot would make three if databases were mixed.
    ASSERT_EQ(NoError, ACAPI_Element_GetElemList(API_ZombieElemID, &list));
    EXPECT_EQ(list.GetSize(), 2u);

    // The section window stays in front here and the current database alone is switched. That is
    // enough to make the plan's hotspot readable again, so lookups follow the current database and
    // not the front window.
    API_DatabaseInfo floor{};
    floor.typeID = APIWind_FloorPlanID;
    ASSERT_EQ(NoError, ACAPI_Database_ChangeCurrentDatabase(&floor));
    Get(plan, &err);
    EXPECT_EQ(err, NoError);
    // No elevation was added to this session, so index 5 names no database and the change is
    // refused.
    API_DatabaseInfo none{};
    none.typeID = APIWind_ElevationID;
    none.index = 5;
    EXPECT_EQ(APIERR_BADDATABASE, ACAPI_Database_ChangeCurrentDatabase(&none));

    // The 3D window has no elements of its own.
    ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_3DModelID));
    // With the 3D window in front both making an element and asking for the zoom fail, with the
    // same error as a wrong database.
    API_Element e = Blank(API_HotspotID);
    EXPECT_EQ(APIERR_BADDATABASE, Command([&] { return ACAPI_Element_Create(&e, nullptr); }));
    API_Box box;
    EXPECT_EQ(APIERR_BADDATABASE, ACAPI_Database_GetZoom(&box));
    // The plan has to come back to the front before the zoom is read, since the 3D window has just
    // refused that call.
    kvhost::SetFrontWindow(APIWind_FloorPlanID);
    // The box is given as xMin, yMin, xMax, yMax, so 40 is the right edge checked below.
    kvhost::SetZoom({0, 0, 40, 20});
    ASSERT_EQ(NoError, ACAPI_Database_GetZoom(&box));
    EXPECT_EQ(box.xMax, 40);
}

// Reads the grid settings of a new project, changes them as the user would, and reads them again.
// A null target and an injected error are then each reported by their own code.
TEST(Database, TheGridSettingsAreWhatTheUserSet)
{
    kvhost::Session s;
    API_GridType grid{};
    ASSERT_EQ(NoError, ACAPI_Database_GetGridSettings(&grid));
    EXPECT_EQ(grid.spaceX, 1);
    EXPECT_FALSE(grid.snapOn) << "a new project's snap is off";
    // The two spacings differ so that a read which swaps x and y, or copies one into both, fails
    // the checks below.
    kvhost::SetGridSettings(0.25, 4, true);
    ASSERT_EQ(NoError, ACAPI_Database_GetGridSettings(&grid));
    EXPECT_EQ(grid.spaceX, 0.25);
    EXPECT_EQ(grid.spaceY, 4);
    EXPECT_TRUE(grid.snapOn);
    EXPECT_EQ(APIERR_BADPARS, ACAPI_Database_GetGridSettings(nullptr));
    // The injected error belongs to the next call of the named service, so it has to be set right
    // before the call that should meet it.
    s.FailNext("ACAPI_Database_GetGridSettings", APIERR_GENERAL);
    EXPECT_EQ(APIERR_GENERAL, ACAPI_Database_GetGridSettings(&grid));
}

// A null box asks for a fit and a given box is taken as it is. The test reads the zoom back after
// each kind of call and then checks how the journal recorded them.
TEST(Database, ZoomWithoutABoxFitsTheFrontWindowToItsElements)
{
    kvhost::Session s;
    kvhost::SetZoom({0, 0, 40, 20});
    API_Box box;
    // Without elements the window keeps its zoom.
    ASSERT_EQ(NoError, ACAPI_Automate_Zoom(nullptr));
    // A fit over nothing succeeds and leaves xMax at the 40 set above, not at zero or at some
    // empty extent.
    ASSERT_EQ(NoError, ACAPI_Database_GetZoom(&box));
    EXPECT_EQ(box.xMax, 40);
    // The two points are opposite corners, so the fitted box must be exactly -3, 2, 5, 7.5.
    // Comparing for equality also shows that the fit adds no margin around the elements.
    for (API_Coord c : {API_Coord{-3, 2}, API_Coord{5, 7.5}}) {
        API_Element e = Blank(API_HotspotID);
        e.hotspot().pos = c;
        ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_Create(&e, nullptr); }));
    }
    ASSERT_EQ(NoError, ACAPI_Automate_Zoom(nullptr));
    ASSERT_EQ(NoError, ACAPI_Database_GetZoom(&box));
    EXPECT_EQ(box.xMin, -3);
    EXPECT_EQ(box.yMin, 2);
    EXPECT_EQ(box.xMax, 5);
    EXPECT_EQ(box.yMax, 7.5);
    // This box cuts across the fitted one, so xMax falling from 5 to 2 proves that the given box
    // was used.
    const API_Box given{1, 1, 2, 2};
    ASSERT_EQ(NoError, ACAPI_Automate_Zoom(&given));
    ASSERT_EQ(NoError, ACAPI_Database_GetZoom(&box));
    EXPECT_EQ(box.xMax, 2);
    // Each zoom call leaves one journal entry whose detail tells how it was asked for. The first
    // fit is recorded as well, although it had no elements and changed nothing.
    std::vector<std::string> zooms;
    for (auto const& entry : s.GetJournal().Entries())
        if (entry.service == "ACAPI_Automate_Zoom")
            zooms.push_back(entry.detail);
    EXPECT_EQ(zooms, (std::vector<std::string>{"fit", "fit", "box"}));
}

// The fitted box takes in every kind of element the plan shows, only those of the front
// window's database, and leaves out coordinates no drawing has; here against the extent
// worked out by hand for the same elements.
TEST(Database, ZoomFitsEveryKindOfElementOfTheFrontDatabaseOnly)
{
    kvhost::Session s;
    // The line runs from (-4, 1) to (2, 9) and sets the left edge of the plan's extent. Its top of
    // 9 stays below the mesh's 10.
    API_Element line = Blank(API_LineID);
    line.line().begC = {-4, 1};
    line.line().endC = {2, 9};
    // With centre (10, 0) and radius 1.5 the circle covers x from 8.5 to 11.5 and y from -1.5 to
    // 1.5. It sets the right and bottom edges, which a fit that took in the centre alone would
    // miss.
    API_Element arc = Blank(API_CircleID);
    arc.arc().origC = {10, 0};
    arc.arc().r = 1.5;
    // This is the coordinate the fit has to leave out. Counted, it would push xMax to 1e13.
    API_Element far = Blank(API_HotspotID);
    far.hotspot().pos = {1e13, 0};
    // This point lies inside the others' extent, so it must not move an edge.
    API_Element point = Blank(API_HotspotID);
    point.hotspot().pos = {0.5, 0.25};
    API_ElementMemo memo;
    API_Element mesh = MeshWithMemo(memo);  // a square of 10 from the origin
    // The five elements are made in one command. The first error ends the loop and becomes the
    // result of the command, so a failed create cannot go unnoticed.
    ASSERT_EQ(NoError, Command([&]() -> GSErrCode {
        for (API_Element* e : {&line, &arc, &far, &point})
            if (GSErrCode err = ACAPI_Element_Create(e, nullptr))
                return err;
        return ACAPI_Element_Create(&mesh, &memo);
    }));
    // The memo's handles still belong to the test after the create, so they are released here
    // whatever the element became.
    ACAPI_DisposeElemMemoHdls(&memo);
    const Int32 section = kvhost::AddViewWindow(APIWind_SectionID, "A-A");
    ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_SectionID, section));
    // A single point gives a box without width or height. Both the low and the high edges are 100,
    // with nothing of the plan mixed in.
    ASSERT_EQ(NoError, CreateHotspot(100, 100));  // the section's own
    ASSERT_EQ(NoError, ACAPI_Automate_Zoom(nullptr));
    API_Box box;
    ASSERT_EQ(NoError, ACAPI_Database_GetZoom(&box));
    EXPECT_EQ(box.xMin, 100);
    EXPECT_EQ(box.yMax, 100);
    ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_FloorPlanID, 0));
    ASSERT_EQ(NoError, ACAPI_Automate_Zoom(nullptr));
    ASSERT_EQ(NoError, ACAPI_Database_GetZoom(&box));
    // The edges come from different elements: -4 from the line, -1.5 and 11.5 from the circle, and
    // 10 from the mesh. Leaving out one of these kinds would change at least one of the four
    // numbers.
    EXPECT_EQ(box.xMin, -4);
    EXPECT_EQ(box.yMin, -1.5);
    EXPECT_EQ(box.xMax, 11.5);
    EXPECT_EQ(box.yMax, 10);
}

// Covers three unrelated services in one session: the story settings and their effect on new
// elements, the notification of a tool change, and the two counters kept for rebuilds.
TEST(Database, StoriesToolboxAndRebuild)
{
    kvhost::Session s;
    // Each story is its index, level and name, and the last argument is the index of the active
    // story, not a position in the list.
    kvhost::SetStories({{-1, -3.0, "Basement"}, {0, 0.0, "Ground"}, {1, 3.2, "First"}}, 1);
    API_StoryInfo info{};
    ASSERT_EQ(NoError, ACAPI_Environment_GetStorySettings(&info));
    EXPECT_EQ(info.firstStory, -1);
    EXPECT_EQ(info.lastStory, 1);
    EXPECT_EQ(info.actStory, 1);
    // The handle holds the stories from the lowest up, so story n lies at n - firstStory. Story 1
    // is therefore at 1 - (-1) = 2, with level 3.2.
    EXPECT_EQ((*info.data)[2].level, 3.2);
    // The story array is handed to the caller, who has to free it. BMKillHandle takes the address
    // of a GSHandle, hence the cast into a variable of that type.
    GSHandle h = reinterpret_cast<GSHandle>(info.data);
    BMKillHandle(&h);
    API_Element e = Blank(API_HotspotID);
    // A blank element starts on the active story, which was set to 1 above.
    EXPECT_EQ(e.header.floorInd, 1);
    // The stories run from -1 to 1, so 7 names none and the create is refused instead of being
    // moved to a valid story.
    e.header.floorInd = 7;
    EXPECT_EQ(APIERR_BADINDEX, Command([&] { return ACAPI_Element_Create(&e, nullptr); }));

    // The handler captures nothing, so the counter has to outlive the function scope as a static.
    // It is reset separately because its initializer runs just once, even if the test is repeated
    // in the same process.
    static int changes = 0;
    changes = 0;
    ACAPI_Notify_CatchToolChange([](const API_ToolBoxItem*) -> GSErrCode {
        ++changes;
        return NoError;
    });
    API_ToolBoxItem tool{API_ObjectID, 0};
    ASSERT_EQ(NoError, ACAPI_Environment_SetToolBoxItem(&tool));
    // Both calls succeed, but the second sets the tool that is already active. That is no change,
    // so the handler is expected to have run once.
    ASSERT_EQ(NoError, ACAPI_Environment_SetToolBoxItem(&tool));
    API_ToolBoxItem got{};
    ASSERT_EQ(NoError, ACAPI_Environment_GetToolBoxItem(&got));
    EXPECT_EQ(got.typeID, API_ObjectID);
    EXPECT_EQ(changes, 1);
    // A call with false counts as a rebuild alone, and one with true counts as a rebuild and a
    // regeneration. Hence two of the first and one of the second.
    ASSERT_EQ(NoError, ACAPI_Automate_Rebuild(false));
    ASSERT_EQ(NoError, ACAPI_Automate_Rebuild(true));
    EXPECT_EQ(kvhost::RebuildCount(), 2);
    EXPECT_EQ(kvhost::RegenerateCount(), 1);
}

// Packs guids into the handle form that ACAPI_Element_Select takes. The memory is cleared and then
// just the guid of each entry is filled, so the remaining fields stay zero. The caller owns the
// handle and gives it to Free.
API_Neig** Neigs(const std::vector<API_Guid>& guids)
{
    auto** h = reinterpret_cast<API_Neig**>(BMAllocateHandle(GSSize(guids.size() * sizeof(API_Neig)), ALLOCATE_CLEAR, 0));
    for (std::size_t i = 0; i < guids.size(); ++i)
        (*h)[i].guid = guids[i];
    return h;
}
// Releases a handle made by Neigs. The local copy is what BMKillHandle gets to change, so the
// caller's own pointer is stale afterwards and must be assigned again before it is used.
void Free(API_Neig** h)
{
    GSHandle g = reinterpret_cast<GSHandle>(h);
    BMKillHandle(&g);
}

// A group made by one command and two hotspots in it made by the next.
void MakeGroupOfTwo(API_Element& group, API_Element& m1, API_Element& m2)
{
    group = Blank(API_GroupID);
    // The group needs a command of its own before the members, because the create is what puts the
    // guid into its header and the members copy that guid below.
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_Create(&group, nullptr); }));
    m1 = Blank(API_HotspotID);
    m2 = Blank(API_HotspotID);
    m1.header.groupGuid = m2.header.groupGuid = group.header.guid;
    ASSERT_EQ(NoError, Command([&] {
        // An ASSERT returns void and so cannot stand in a lambda that returns an error code. The
        // first create is therefore checked with EXPECT, and the second passes its error on as the
        // result of the command.
        EXPECT_EQ(NoError, ACAPI_Element_Create(&m1, nullptr));
        return ACAPI_Element_Create(&m2, nullptr);
    }));
}

// Elements read and selected in the order they were made, with gaps the reads must not step
// over: a deleted element, one without user data, one of another database.
TEST(Selection, ElementsInListOrderWithGapsAreReadAndSelectedAsAlone)
{
    kvhost::Session s;
    // The six points and the section element end up as different cases: 0, 1, 4 and 5 have user
    // data, 2 is deleted, 3 has no user data, and the last lies in another database.
    std::vector<API_Guid> g(6);
    for (std::size_t k = 0; k < g.size(); ++k) {
        ASSERT_EQ(NoError, CreateHotspot(double(k), 0, &g[k]));
        if (k != 3) {
            // The first byte differs for each element, 'a' for the first up to 'f' for the sixth,
            // so bytes taken from a neighbour would be noticed. The zeros in the middle show that
            // the data is kept by length and not cut like a string.
            ASSERT_EQ(NoError, SetUserData(g[k], {char('a' + k), 0, 0, 7}));
        }
    }
    ASSERT_EQ(NoError, kvhost::UserDelete({g[2]}));
    const Int32 section = kvhost::AddViewWindow(APIWind_SectionID, "A-A");
    API_Guid cut;
    ASSERT_EQ(NoError, kvhost::AddSectionElement(section, g[0], &cut));
    std::vector<API_Guid> all = g;
    all.push_back(cut);
    // The entries match the positions in the list of guids. The last one gives a database error
    // because the floor plan is still current while that element lives in the section.
    const std::vector<GSErrCode> want = {NoError, NoError, APIERR_BADID, APIERR_NOUSERDATA,
                                         NoError, NoError, APIERR_BADDATABASE};
    // In order, twice in a row each, and backwards.
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < all.size(); ++i) {
            // With seven entries the second pass starts at 6 and ends at 0, so each gap is met
            // from both sides.
            const std::size_t k = pass == 0 ? i : all.size() - 1 - i;
            SCOPED_TRACE(k);
            // Reading the same element again at once must give the same result, errors included,
            // even though the read before it was for that very element.
            for (int again = 0; again < 2; ++again) {
                GSErrCode err;
                const std::vector<char> bytes = GetUserData(all[k], &err);
                EXPECT_EQ(err, want[k]);
                if (err == NoError) {
                    EXPECT_EQ(bytes, (std::vector<char>{char('a' + k), 0, 0, 7}));
                }
            }
        }
    }

    // A run in list order selects only when every element of it may be selected.
    for (const std::vector<API_Guid>& run : {std::vector<API_Guid>{g[0], g[1], g[2]},
                                            std::vector<API_Guid>{g[4], g[5], cut}}) {
        // In both runs the refused element comes last, after two that could be selected. Those two
        // must not remain selected when the call fails.
        API_Neig** h = Neigs(run);
        // The section's element is refused with the same code as the deleted one, although reading
        // its user data gave a database error above.
        EXPECT_EQ(APIERR_BADID, ACAPI_Element_Select(h, Int32(run.size()), true));
        Free(h);
        EXPECT_TRUE(kvhost::SelectedGuids().empty());
    }
    // The run skips the deleted point, contains the one without user data, and names the second
    // point twice. The repeat is accepted and keeps its first place, so six entries give five
    // selected elements.
    API_Neig** h = Neigs({g[0], g[1], g[3], g[4], g[5], g[1]});
    ASSERT_EQ(NoError, ACAPI_Element_Select(h, 6, true));
    Free(h);
    EXPECT_EQ(kvhost::SelectedGuids(), (std::vector<API_Guid>{g[0], g[1], g[3], g[4], g[5]}));
}

// Follows one selection through reading, removing and clearing, then replaces it by a marquee and
// last by a group. The parts build on each other, so the state left by one is the start of the
// next.
TEST(Selection, EditableFilterMarqueeAndGroups)
{
    kvhost::Session s;
    API_SelectionInfo info{};
    GS::Array<API_Neig> neigs;
    // An empty selection without a marquee is reported as an error of its own, not as success with
    // an empty list.
    EXPECT_EQ(APIERR_NOSEL, ACAPI_Selection_Get(&info, &neigs, false));
    API_Guid a, b;
    ASSERT_EQ(NoError, CreateHotspot(0, 0, &a));
    ASSERT_EQ(NoError, CreateHotspot(1, 0, &b));
    API_Element locked = Blank(API_HotspotID);
    // A locked element can be selected like the others but does not count as editable, which is
    // what separates the two counts below.
    locked.header.locked = true;
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_Create(&locked, nullptr); }));
    // The order given is neither that of creation nor its reverse, so the check of the first entry
    // shows that the order of selection is kept.
    API_Neig** h = Neigs({b, locked.header.guid, a});
    ASSERT_EQ(NoError, ACAPI_Element_Select(h, 3, true));
    Free(h);
    ASSERT_EQ(NoError, ACAPI_Selection_Get(&info, &neigs, false));
    EXPECT_EQ(info.sel_nElem, 3);
    EXPECT_EQ(info.sel_nElemEdit, 2);
    ASSERT_EQ(neigs.GetSize(), 3u);
    EXPECT_EQ(neigs[0].guid, b);  // selection order
    // Neigs left this field zero, so the value read back was worked out from the element's type.
    EXPECT_EQ(neigs[0].neigID, APINeig_Hot);
    // With the last argument true the list leaves out the locked element, which takes it from
    // three entries to two.
    ASSERT_EQ(NoError, ACAPI_Selection_Get(&info, &neigs, true));
    EXPECT_EQ(neigs.GetSize(), 2u);
    EXPECT_EQ(info.marquee.coords, nullptr);

    h = Neigs({b});
    // False takes the named elements out of the selection. The two that stay keep their order.
    ASSERT_EQ(NoError, ACAPI_Element_Select(h, 1, false));
    Free(h);
    EXPECT_EQ(kvhost::SelectedGuids(), (std::vector<API_Guid>{locked.header.guid, a}));
    // A null handle with a count of zero clears the whole selection.
    ASSERT_EQ(NoError, ACAPI_Element_Select(nullptr, 0, false));
    EXPECT_TRUE(kvhost::SelectedGuids().empty());

    // The last corner repeats the first to close the outline, so three corners make the four
    // coordinates expected below. With a marquee set the read succeeds although no element is
    // selected.
    kvhost::SetMarquee({{0, 0}, {5, 0}, {5, 5}, {0, 0}});
    ASSERT_EQ(NoError, ACAPI_Selection_Get(&info, &neigs, false));
    EXPECT_EQ(info.typeID, API_MarqueePoly);
    ASSERT_NE(info.marquee.coords, nullptr);
    EXPECT_EQ(info.marquee.nCoords, 4);
    EXPECT_EQ((*info.marquee.coords)[2].x, 5.0);  // 1-based
    // The marquee's coordinates are a handle owned by the caller, so they are freed like the story
    // array.
    GSHandle mh = reinterpret_cast<GSHandle>(info.marquee.coords);
    BMKillHandle(&mh);
    // An empty outline takes the marquee away, so the group part below starts with neither marquee
    // nor selected elements.
    kvhost::SetMarquee({});

    // Selecting one member of a group selects the whole group.
    API_Element group, m1, m2;
    // A failed ASSERT inside the helper returns from the helper alone. This wrapper stops the test
    // as well, so it does not go on with elements that were never made.
    ASSERT_NO_FATAL_FAILURE(MakeGroupOfTwo(group, m1, m2));
    h = Neigs({m2.header.guid});
    ASSERT_EQ(NoError, ACAPI_Element_Select(h, 1, true));
    Free(h);
    auto sel = kvhost::SelectedGuids();
    // The three are the two hotspots and the group element itself.
    EXPECT_EQ(sel.size(), 3u);
    EXPECT_NE(std::find(sel.begin(), sel.end(), m1.header.guid), sel.end());

    h = Neigs({APINULLGuid});
    EXPECT_EQ(APIERR_BADID, ACAPI_Element_Select(h, 1, true));
    Free(h);
}

// A neig whose element was deleted, or that follows its neighbour in the store from a run
// of others, is found as any other: a deleted one refuses the whole run.
TEST(Selection, ADeletedElementNextInTheStoreRefusesTheRun)
{
    kvhost::Session s;
    API_Guid a, b, c;
    ASSERT_EQ(NoError, CreateHotspot(0, 0, &a));
    ASSERT_EQ(NoError, CreateHotspot(1, 0, &b));
    ASSERT_EQ(NoError, CreateHotspot(2, 0, &c));
    GS::Array<API_Guid> del;
    del.Push(b);
    // The point is deleted through a command of its own, which is also the step that the undo near
    // the end takes back.
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_Delete(del); }));
    // The first point is valid and its next neighbour is the deleted one, so a lookup that simply
    // steps on from the first must still notice the deletion.
    API_Neig** h = Neigs({a, b});
    EXPECT_EQ(APIERR_BADID, ACAPI_Element_Select(h, 2, true));
    Free(h);
    EXPECT_TRUE(kvhost::SelectedGuids().empty());
    // Here the run jumps back and forth and repeats a point before it reaches the deleted one. It
    // is refused as a whole all the same.
    h = Neigs({c, a, c, b});
    EXPECT_EQ(APIERR_BADID, ACAPI_Element_Select(h, 4, true));
    Free(h);
    EXPECT_TRUE(kvhost::SelectedGuids().empty());
    // The same points without the deleted one are accepted, in the order given and not in that of
    // creation.
    h = Neigs({c, a});
    ASSERT_EQ(NoError, ACAPI_Element_Select(h, 2, true));
    Free(h);
    EXPECT_EQ(kvhost::SelectedGuids(), (std::vector<API_Guid>{c, a}));
    // Undone, the element is back where it was and may be selected after its neighbour.
    ASSERT_TRUE(kvhost::Undo());
    // The first point is selected already and keeps its place, so only the restored one is
    // appended: c, a, then b.
    h = Neigs({a, b});
    ASSERT_EQ(NoError, ACAPI_Element_Select(h, 2, true));
    Free(h);
    EXPECT_EQ(kvhost::SelectedGuids(), (std::vector<API_Guid>{c, a, b}));
}

// Points made in one command and selected run by run as they are made, the way an import
// selects them: the selection keeps each once in the order first selected, a run with one
// bad neig selects none of its points, a group member brings its group, and removing a
// run keeps the order of the rest.
TEST(Selection, RunsOfNewPointsKeepOrderAndRefuseWhole)
{
    kvhost::Session s;
    API_Element group, m1, m2;
    ASSERT_NO_FATAL_FAILURE(MakeGroupOfTwo(group, m1, m2));
    // The point count is no multiple of the run length, so a shorter run is left over for the call
    // after the loop.
    constexpr std::size_t kPoints = 3000, kRun = 1024;
    std::vector<API_Guid> points;
    ASSERT_EQ(NoError, Command([&]() -> GSErrCode {
        std::vector<API_Guid> run;
        // Selects the collected run and empties it for the next. The handle is freed before the
        // error is looked at, so a refusal leaves nothing allocated.
        auto select = [&]() -> GSErrCode {
            API_Neig** h = Neigs(run);
            const GSErrCode err = ACAPI_Element_Select(h, Int32(run.size()), true);
            Free(h);
            run.clear();
            return err;
        };
        for (std::size_t k = 0; k < kPoints; ++k) {
            API_Element e = Blank(API_HotspotID);
            e.hotspot().pos = {double(k), 0};
            if (GSErrCode err = ACAPI_Element_Create(&e, nullptr))
                return err;
            points.push_back(e.header.guid);
            run.push_back(e.header.guid);
            // This holds at 699, 1399, 2099 and 2799 and adds points 349, 699, 1049 and 1399 a
            // second time. The first repeats a point of the same run, the other three a point of
            // an earlier run.
            if (k % 700 == 699)
                run.push_back(points[k / 2]);  // selected already, or later in this run
            // The first run is full at k = 1022 with 1023 new points and one repeat, and the
            // second at k = 2045. The selecting happens while the command that makes the points is
            // still open.
            if (run.size() >= kRun)
                if (GSErrCode err = select())
                    return err;
        }
        // Selects what is left: the 954 points from 2046 on and two repeats, 956 entries in all.
        return select();
    }));
    // The four repeats must leave no trace, so the selection has to equal the points in the order
    // they were made, each once.
    const std::vector<API_Guid> expected = points;
    EXPECT_EQ(kvhost::SelectedGuids(), expected);

    // A run whose last neig names no element, or that names an element twice and then none.
    for (const std::vector<API_Guid>& bad : {std::vector<API_Guid>{m1.header.guid, APINULLGuid},
                                             std::vector<API_Guid>{points[1], points[1], group.header.guid,
                                                                   API_Guid{7, 7}}}) {
        // Each run starts with elements that could be selected and ends with a guid that names
        // none. Neither the group member nor the group itself may slip in, so the earlier
        // selection must come out unchanged.
        API_Neig** h = Neigs(bad);
        EXPECT_EQ(APIERR_BADID, ACAPI_Element_Select(h, Int32(bad.size()), true));
        Free(h);
        EXPECT_EQ(kvhost::SelectedGuids(), expected);
    }

    // A group member in a run brings its whole group after it.
    API_Neig** h = Neigs({points[0], m2.header.guid, points[2999]});
    ASSERT_EQ(NoError, ACAPI_Element_Select(h, 3, true));
    Free(h);
    const std::vector<API_Guid> selected = kvhost::SelectedGuids();
    ASSERT_EQ(selected.size(), kPoints + 3);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), selected.begin()));
    // The order in which the rest of the group follows is left open. The named member has to come
    // first, and the other two are just searched for.
    const std::vector<API_Guid> tail(selected.begin() + kPoints, selected.end());
    EXPECT_EQ(tail.front(), m2.header.guid);
    EXPECT_NE(std::find(tail.begin(), tail.end(), m1.header.guid), tail.end());
    EXPECT_NE(std::find(tail.begin(), tail.end(), group.header.guid), tail.end());

    // Removing a run.
    std::vector<API_Guid> gone(points.begin() + 10, points.begin() + 20);
    h = Neigs(gone);
    ASSERT_EQ(NoError, ACAPI_Element_Select(h, Int32(gone.size()), false));
    Free(h);
    std::vector<API_Guid> rest = selected;
    rest.erase(rest.begin() + 10, rest.begin() + 20);
    EXPECT_EQ(kvhost::SelectedGuids(), rest);
}

// The selection across what changes the elements under it: deletion drops a point and keeps
// the order of the rest, undo brings the point back unselected and a later select appends it,
// a rolled-back command leaves none of its points selected, and a new project starts with
// nothing selected whatever the old one had.
TEST(Selection, FollowsDeletionUndoRollbackAndANewProject)
{
    kvhost::Session s;
    std::vector<API_Guid> points(6);
    for (std::size_t k = 0; k < points.size(); ++k)
        ASSERT_EQ(NoError, CreateHotspot(double(k), 0, &points[k]));
    // Selects or removes a list of guids. The handle is freed before the error is returned, so the
    // ASSERT around a call may leave the test without leaking it.
    auto select = [](const std::vector<API_Guid>& guids, bool add) {
        API_Neig** h = Neigs(guids);
        const GSErrCode err = ACAPI_Element_Select(h, Int32(guids.size()), add);
        Free(h);
        return err;
    };
    // The order differs from that of creation, and the point deleted next stands in the middle, so
    // its removal has to close a gap.
    ASSERT_EQ(NoError, select({points[4], points[1], points[3], points[0]}, true));
    GS::Array<API_Guid> doomed;
    doomed.Push(points[1]);
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_Delete(doomed); }));
    EXPECT_EQ(kvhost::SelectedGuids(), (std::vector<API_Guid>{points[4], points[3], points[0]}));
    ASSERT_TRUE(kvhost::Undo());
    EXPECT_EQ(kvhost::SelectedGuids(), (std::vector<API_Guid>{points[4], points[3], points[0]}));
    // One of the three is selected already and keeps its first place. The other two are appended
    // in the order given, the restored point among them.
    ASSERT_EQ(NoError, select({points[1], points[4], points[5]}, true));
    EXPECT_EQ(kvhost::SelectedGuids(), (std::vector<API_Guid>{points[4], points[3], points[0], points[1], points[5]}));
    // Taking a point out and selecting it again moves it to the end, because its old place is not
    // remembered. The other point named with it never left and stays second.
    ASSERT_EQ(NoError, select({points[3]}, false));
    ASSERT_EQ(NoError, select({points[3], points[0]}, true));
    EXPECT_EQ(kvhost::SelectedGuids(), (std::vector<API_Guid>{points[4], points[0], points[1], points[5], points[3]}));
    API_SelectionInfo info{};
    GS::Array<API_Neig> neigs;
    // The service that add-ons call must report the same order as the host's own list, with the
    // moved point last.
    ASSERT_EQ(NoError, ACAPI_Selection_Get(&info, &neigs, false));
    ASSERT_EQ(neigs.GetSize(), 5u);
    EXPECT_EQ(neigs[4].guid, points[3]);

    // Points made and selected in a command that is then refused.
    std::vector<API_Guid> made;
    // The points are made and selected without an error, and then the command itself returns one.
    // The host takes back the command's work, so the selection must be the one from before it.
    EXPECT_EQ(APIERR_GENERAL, Command([&]() -> GSErrCode {
        for (int k = 0; k < 3; ++k) {
            API_Element e = Blank(API_HotspotID);
            if (GSErrCode err = ACAPI_Element_Create(&e, nullptr))
                return err;
            made.push_back(e.header.guid);
        }
        // An error from selecting would also end the command, but the points must be selected
        // first for the rollback to have something to take back. The guids are kept only to select
        // them.
        if (GSErrCode err = select(made, true))
            return err;
        return APIERR_GENERAL;
    }));
    EXPECT_EQ(kvhost::SelectedGuids(), (std::vector<API_Guid>{points[4], points[0], points[1], points[5], points[3]}));
    // After the rollback a new point can be made and selected as usual, and it goes to the end of
    // the old selection.
    API_Guid later;
    ASSERT_EQ(NoError, CreateHotspot(9, 9, &later));
    ASSERT_EQ(NoError, select({later}, true));
    EXPECT_EQ(kvhost::SelectedGuids().back(), later);

    // The old selection is still filled at this moment, so an empty list shows that a new project
    // drops it.
    kvhost::NewProject();
    EXPECT_TRUE(kvhost::SelectedGuids().empty());
    std::vector<API_Guid> fresh(3);
    for (std::size_t k = 0; k < fresh.size(); ++k)
        ASSERT_EQ(NoError, CreateHotspot(double(k), 1, &fresh[k]));
    // The new points are selected out of order to show that nothing from the old project affects
    // the order in the new one.
    ASSERT_EQ(NoError, select({fresh[2], fresh[0], fresh[1]}, true));
    EXPECT_EQ(kvhost::SelectedGuids(), (std::vector<API_Guid>{fresh[2], fresh[0], fresh[1]}));
}

// Elements far apart in the store: the set finds each by its slot wherever it lies, and
// keeps the order of selection through removal, deletion and undo.
TEST(Selection, ElementsFarApartInTheStoreKeepTheirOrder)
{
    kvhost::Session s;
    std::vector<API_Guid> points;
    // The points are made in one command, so the deletion further down is a separate step and a
    // single undo takes back that deletion and not the points.
    ASSERT_EQ(NoError, Command([&]() -> GSErrCode {
        for (int k = 0; k < 9000; ++k) {
            API_Element e = Blank(API_HotspotID);
            e.hotspot().pos = {double(k), 0};
            if (GSErrCode err = ACAPI_Element_Create(&e, nullptr))
                return err;
            points.push_back(e.header.guid);
        }
        return NoError;
    }));
    auto select = [](const std::vector<API_Guid>& guids, bool add) {
        API_Neig** h = Neigs(guids);
        const GSErrCode err = ACAPI_Element_Select(h, Int32(guids.size()), add);
        Free(h);
        return err;
    };
    // The run begins at the last point, goes down to the first and names the last one again. The
    // list must follow the run and not the store, and hold the repeated point once.
    ASSERT_EQ(NoError, select({points[8999], points[4096], points[4095], points[0], points[8999]}, true));
    EXPECT_EQ(kvhost::SelectedGuids(), (std::vector<API_Guid>{points[8999], points[4096], points[4095], points[0]}));
    ASSERT_EQ(NoError, select({points[4096]}, false));
    // The removed point comes back behind the new one, at the end of the selection and not between
    // its old neighbours.
    ASSERT_EQ(NoError, select({points[8191], points[4096]}, true));
    EXPECT_EQ(kvhost::SelectedGuids(),
              (std::vector<API_Guid>{points[8999], points[4095], points[0], points[8191], points[4096]}));
    GS::Array<API_Guid> doomed;
    // These two stand first and third in the selection, so the deletion leaves gaps at the front
    // and in the middle. The remaining three must close up in order.
    doomed.Push(points[8999]);
    doomed.Push(points[0]);
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_Delete(doomed); }));
    EXPECT_EQ(kvhost::SelectedGuids(), (std::vector<API_Guid>{points[4095], points[8191], points[4096]}));
    API_SelectionInfo info{};
    GS::Array<API_Neig> neigs;
    ASSERT_EQ(NoError, ACAPI_Selection_Get(&info, &neigs, false));
    ASSERT_EQ(neigs.GetSize(), 3u);
    // After the deletion the order read through the service must match the host's list, where this
    // point now stands second.
    EXPECT_EQ(neigs[1].guid, points[8191]);
    ASSERT_TRUE(kvhost::Undo());
    // Undo restored both elements but not their selection. They are appended in the order of this
    // call, which is the reverse of their old order.
    ASSERT_EQ(NoError, select({points[0], points[8999]}, true));
    EXPECT_EQ(kvhost::SelectedGuids(),
              (std::vector<API_Guid>{points[4095], points[8191], points[4096], points[0], points[8999]}));
}

// Takes links between a mesh and two objects through their life: what is refused on creation, what
// can be read back, and how a link ends by removal or with the deletion of its operator.
TEST(Links, CreateExistsOperatorsRemoveAndDeath)
{
    kvhost::Session s;
    API_ElementMemo memo{};
    API_Element mesh = MeshWithMemo(memo);
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_Create(&mesh, &memo); }));
    ACAPI_DisposeElemMemoHdls(&memo);
    API_Element o1 = Blank(API_ObjectID), o2 = Blank(API_ObjectID);
    ASSERT_EQ(NoError, Command([&] {
        EXPECT_EQ(NoError, ACAPI_Element_Create(&o1, nullptr));
        return ACAPI_Element_Create(&o2, nullptr);
    }));
    const API_Guid m = mesh.header.guid;
    // Links an operator to the mesh inside a command, since creating a link outside one is
    // refused, as the next check shows. The operation and flags are fixed and are read back later.
    auto link = [&](const API_Guid& op) {
        return Command([&] { return ACAPI_Element_SolidLink_Create(m, op, APISolid_SubstDown, 1); });
    };
    EXPECT_EQ(APIERR_NEEDSUNDOSCOPE, ACAPI_Element_SolidLink_Create(m, o1.header.guid, APISolid_SubstDown, 1));
    // The objects are linked in the reverse order of their creation, so the list of operators can
    // show which of the two orders it follows.
    ASSERT_EQ(NoError, link(o2.header.guid));
    ASSERT_EQ(NoError, link(o1.header.guid));
    EXPECT_EQ(APIERR_LINKEXIST, link(o1.header.guid));
    // An element cannot be its own operator. This is reported as a bad parameter and not as an
    // existing link.
    EXPECT_EQ(APIERR_BADPARS, Command([&] { return ACAPI_Element_SolidLink_Create(m, m, APISolid_SubstDown, 1); }));
    API_Guid hot;
    ASSERT_EQ(NoError, CreateHotspot(0, 0, &hot));
    // A hotspot has no body to work with, so it is refused for its type although the element
    // exists.
    EXPECT_EQ(APIERR_BADELEMENTTYPE, link(hot));
    GS::Array<API_Guid> ops;
    ASSERT_EQ(NoError, ACAPI_Element_SolidLink_GetOperators(m, &ops));
    ASSERT_EQ(ops.GetSize(), 2u);
    EXPECT_EQ(ops[0], o2.header.guid);  // in the order linked
    API_SolidOperationID op;
    UInt32 flags = 0, t1 = 0, t2 = 0, sub = 0;
    ASSERT_EQ(NoError, ACAPI_Element_SolidLink_GetOperation(m, o1.header.guid, &op));
    EXPECT_EQ(op, APISolid_SubstDown);
    ASSERT_EQ(NoError, ACAPI_Element_SolidLink_GetFlags(m, o1.header.guid, &flags));
    EXPECT_EQ(flags, 1u);
    ASSERT_EQ(NoError, ACAPI_Element_SolidLink_GetTime(m, o2.header.guid, &t1, &sub));
    ASSERT_EQ(NoError, ACAPI_Element_SolidLink_GetTime(m, o1.header.guid, &t2, &sub));
    // The two links were made one right after the other, and the later must still have a strictly
    // greater time. A clock too coarse to tell them apart would not be enough.
    EXPECT_LT(t1, t2);
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_SolidLink_Remove(m, o2.header.guid); }));
    // Removing works once. The second attempt finds no link and says so, instead of succeeding
    // without effect.
    EXPECT_EQ(APIERR_LINKNOTEXIST, Command([&] { return ACAPI_Element_SolidLink_Remove(m, o2.header.guid); }));
    // The first object is the one operator left after the removal above, so deleting it must leave
    // the list empty.
    ASSERT_EQ(NoError, kvhost::UserDelete({o1.header.guid}));
    ASSERT_EQ(NoError, ACAPI_Element_SolidLink_GetOperators(m, &ops));
    EXPECT_TRUE(ops.IsEmpty());
    ASSERT_TRUE(kvhost::Undo());  // the link comes back with its operator
    ASSERT_EQ(NoError, ACAPI_Element_SolidLink_GetOperators(m, &ops));
    // One undo takes back the deletion alone. The link removed in an earlier step stays removed,
    // so the count is one and not two.
    EXPECT_EQ(ops.GetSize(), 1u);
}

// Stores a text together with its closing zero as one data block. The handle stays with this
// function, which frees it whether the store succeeded or not, and the result of the store is
// passed on.
GSErrCode StoreText(const char* text, const char* name = "")
{
    API_ModulData md{};
    md.dataVersion = 1;
    md.platformSign = 0x6D6D;
    md.dataHdl = BMAllocateHandle(GSSize(std::strlen(text) + 1), 0, 0);
    std::memcpy(*md.dataHdl, text, std::strlen(text) + 1);
    GSErrCode err = ACAPI_ModulData_Store(&md, GS::UniString(name));
    BMKillHandle(&md.dataHdl);
    return err;
}

// Reads a block back by its full size, so the closing zero written by StoreText is part of the
// result. On an error it returns an empty string, reports the code if asked to, and touches no
// handle.
std::string ReadText(GSErrCode* err = nullptr, const char* name = "")
{
    API_ModulData md{};
    GSErrCode e = ACAPI_ModulData_Get(&md, GS::UniString(name));
    if (err)
        *err = e;
    if (e)
        return {};
    std::string out(*md.dataHdl, BMGetHandleSize(md.dataHdl));
    BMKillHandle(&md.dataHdl);
    return out;
}

// Blocks with different names are kept apart, so deleting one must leave the other readable.
// Reading or deleting a block that was never stored gives the same error.
TEST(ModuleData, StoreGetDeleteByName)
{
    kvhost::Session s;
    GSErrCode err;
    ReadText(&err);
    EXPECT_EQ(err, APIERR_NOMODULEDATA);
    EXPECT_EQ(APIERR_NOMODULEDATA, ACAPI_ModulData_Delete());
    ASSERT_EQ(NoError, StoreText("OFFSET DATA   X: 1.000"));
    ASSERT_EQ(NoError, StoreText("other", "second"));
    // The zero is added to the expected text because ReadText returns the whole block, not just
    // the characters before the zero.
    EXPECT_EQ(ReadText(), std::string("OFFSET DATA   X: 1.000") + '\0');
    API_ModulData md{};
    ASSERT_EQ(NoError, ACAPI_ModulData_Get(&md));
    EXPECT_EQ(md.dataVersion, 1);
    EXPECT_EQ(md.platformSign, 0x6D6D);
    // The text has 22 characters and the closing zero makes 23.
    EXPECT_EQ(BMGetHandleSize(md.dataHdl), 23);
    BMKillHandle(&md.dataHdl);
    ASSERT_EQ(NoError, ACAPI_ModulData_Delete());
    ReadText(&err);
    EXPECT_EQ(err, APIERR_NOMODULEDATA);
    EXPECT_EQ(ReadText(nullptr, "second"), std::string("other") + '\0');
}

TEST(ModuleData, AFailedStoreKeepsTheOldBlock)
{
    kvhost::Session s;
    ASSERT_EQ(NoError, StoreText("old"));
    // The old block must survive a store that fails, so a new one may not take its place before
    // the store is sure to succeed.
    s.FailNext("ACAPI_ModulData_Store", APIERR_MEMFULL);
    EXPECT_EQ(APIERR_MEMFULL, StoreText("new"));
    EXPECT_EQ(ReadText(), std::string("old") + '\0');
    // This is set after the text was stored, because StoreText allocates a handle too and would
    // meet the failure first. Here it hits the copy made for the reader, and the service turns it
    // into its own memory error.
    s.FailNext("BMAllocateHandle", ErrMemoryFull);
    GSErrCode err;
    ReadText(&err);
    EXPECT_EQ(err, APIERR_MEMFULL);
    // The failure was good for one call. The block is unharmed and the next read gets it.
    EXPECT_EQ(ReadText(), std::string("old") + '\0');
}

// Takes one layer through its life and checks the ways to find it: by a clash of names on
// creation, by name alone, and by index.
TEST(Attributes, LayersCreateExistModifyFindDelete)
{
    kvhost::Session s;
    API_Attribute layer{};
    layer.header.typeID = API_LayerID;
    layer.header.flags = APILay_Hidden;
    layer.layer.conClassId = 7;
    std::strcpy(layer.header.name, "KV Operators");
    ASSERT_EQ(NoError, ACAPI_Attribute_Create(&layer, nullptr));
    const API_AttributeIndex index = layer.header.index;
    // Index 1 belongs to a layer that every project has, so a new one gets a higher index.
    EXPECT_GT(index, 1);
    API_Attribute again{};
    again.header.typeID = API_LayerID;
    std::strcpy(again.header.name, "KV Operators");
    // A create that meets an existing name fails but fills the caller's structure with the layer
    // it found. The index and the class value 7 were never set in this structure, so they can only
    // come from there.
    EXPECT_EQ(APIERR_ATTREXIST, ACAPI_Attribute_Create(&again, nullptr));
    EXPECT_EQ(again.header.index, index);
    EXPECT_EQ(again.layer.conClassId, 7);
    // The new flags replace the old ones. The hidden flag set on creation must be gone when the
    // layer is read again below.
    again.header.flags = APILay_Locked | APILay_ForceToWire;
    ASSERT_EQ(NoError, ACAPI_Attribute_Modify(&again, nullptr));
    API_Attribute byName{};
    byName.header.typeID = API_LayerID;
    std::strcpy(byName.header.name, "KV Operators");
    GS::UniString uni;
    // The index is left zero, so the name decides which layer is read. The long name goes into the
    // caller's own string, and the pointer to it must survive the structure being filled.
    byName.header.uniStringNamePtr = &uni;
    ASSERT_EQ(NoError, ACAPI_Attribute_Get(&byName));
    EXPECT_EQ(byName.header.flags, APILay_Locked | APILay_ForceToWire);
    EXPECT_EQ(uni.ToUTF8(), "KV Operators");
    EXPECT_EQ(byName.header.uniStringNamePtr, &uni);
    API_AttributeIndex count = 0;
    ASSERT_EQ(NoError, ACAPI_Attribute_GetNum(API_LayerID, &count));
    // The count equals the index of the layer made last, so the indexes run from 1 without gaps at
    // this point.
    EXPECT_EQ(count, index);
    ASSERT_EQ(NoError, ACAPI_Attribute_Delete(&byName.header));
    API_Attribute gone{};
    gone.header.typeID = API_LayerID;
    gone.header.index = index;
    EXPECT_EQ(APIERR_BADINDEX, ACAPI_Attribute_Get(&gone));
    API_Attr_Head first{};
    first.typeID = API_LayerID;
    first.index = 1;
    // The first layer cannot be deleted. That is a refusal and not a bad index, since the layer
    // does exist.
    EXPECT_EQ(APIERR_REFUSEDCMD, ACAPI_Attribute_Delete(&first));
}

// Checks attributes that a new project already has, then makes a line type and reads its
// definition back.
TEST(Attributes, PensLineTypesAndFills)
{
    kvhost::Session s;
    API_Attribute pen{};
    pen.header.typeID = API_PenID;
    pen.header.index = 2;
    ASSERT_EQ(NoError, ACAPI_Attribute_Get(&pen));
    EXPECT_EQ(pen.pen.rgb.f_red, 1.0);
    API_AttributeDef defs{};
    ASSERT_EQ(NoError, ACAPI_Attribute_GetDef(API_LinetypeID, 2, &defs));
    // Line type 2 is described by dashes and line type 3 by line items, so a different handle is
    // filled for each of them.
    ASSERT_NE(defs.ltype_dashItems, nullptr);
    EXPECT_EQ((*defs.ltype_dashItems)[0].dash, 1.0);
    // Disposing frees the handles and sets them to null, as checked below, so the same structure
    // can be used again for the next definition.
    ACAPI_DisposeAttrDefsHdls(&defs);
    ASSERT_EQ(NoError, ACAPI_Attribute_GetDef(API_LinetypeID, 3, &defs));
    ASSERT_NE(defs.ltype_lineItems, nullptr);
    EXPECT_EQ((*defs.ltype_lineItems)[1].itemType, APILine_CenterLineItem);
    ACAPI_DisposeAttrDefsHdls(&defs);
    EXPECT_EQ(defs.ltype_lineItems, nullptr);
    // A new line type keeps its dashes.
    API_Attribute lt{};
    lt.header.typeID = API_LinetypeID;
    lt.linetype.type = APILine_DashedLine;
    std::strcpy(lt.header.name, "Short");
    defs.ltype_dashItems = HandleOf<API_DashItems>({{0.1, 0.2}, {0.3, 0.4}});
    ASSERT_EQ(NoError, ACAPI_Attribute_Create(&lt, &defs));
    // The handle still belongs to the test after the create. It is released before the structure
    // is filled again, so the two dashes counted next are the ones the host kept.
    ACAPI_DisposeAttrDefsHdls(&defs);
    ASSERT_EQ(NoError, ACAPI_Attribute_GetDef(API_LinetypeID, lt.header.index, &defs));
    EXPECT_EQ(VectorOf(defs.ltype_dashItems).size(), 2u);
    ACAPI_DisposeAttrDefsHdls(&defs);
    API_Attribute fill{};
    fill.header.typeID = API_FilltypeID;
    fill.header.index = 3;
    ASSERT_EQ(NoError, ACAPI_Attribute_Get(&fill));
    EXPECT_EQ(fill.filltype.bitPat.patt[0], 0x80);
}

TEST(Attributes, LayerChangesInACommandUndo)
{
    kvhost::Session s;
    API_Attribute layer{};
    layer.header.typeID = API_LayerID;
    layer.header.index = 1;
    // The whole layer is read first because the modify call takes the complete attribute, and the
    // change should be limited to the flags.
    ASSERT_EQ(NoError, ACAPI_Attribute_Get(&layer));
    ASSERT_EQ(NoError, Command([&] {
        layer.header.flags = APILay_Hidden;
        return ACAPI_Attribute_Modify(&layer, nullptr);
    }));
    // The layer is read again after the undo, since the local structure still holds the changed
    // flags. Layer 1 of a new project has none, so zero is the state before the command.
    ASSERT_TRUE(kvhost::Undo());
    ASSERT_EQ(NoError, ACAPI_Attribute_Get(&layer));
    EXPECT_EQ(layer.header.flags, 0u);
}

// Every service gives back the injected error.
struct Refusal {
    // Used both to inject the error and to look up the journal, so it must be spelled just as the
    // host names the service.
    const char* service;
    // Gets the guid of an existing hotspot, must reach the named service and returns what it gave.
    // It is run twice in one session, so its first, refused run may leave nothing that would make
    // the second fail.
    std::function<GSErrCode(const API_Guid&)> call;
};

TEST(Faults, EveryServiceCanBeRefused)
{
    const std::vector<Refusal> table = {
        {"ACAPI_Element_Create", [](const API_Guid&) { API_Element e = Blank(API_HotspotID); return Command([&] { return ACAPI_Element_Create(&e, nullptr); }); }},
        {"ACAPI_Element_Get", [](const API_Guid& g) { GSErrCode err; Get(g, &err); return err; }},
        {"ACAPI_Element_GetMemo", [](const API_Guid& g) { API_ElementMemo m{}; GSErrCode e = ACAPI_Element_GetMemo(g, &m); ACAPI_DisposeElemMemoHdls(&m); return e; }},
        {"ACAPI_Element_Change", [](const API_Guid& g) { API_Element e = Get(g); API_Element mask; ACAPI_ELEMENT_MASK_CLEAR(mask); return Command([&] { return ACAPI_Element_Change(&e, &mask, nullptr, 0, true); }); }},
        {"ACAPI_Element_ChangeParameters", [](const API_Guid& g) { GS::Array<API_Guid> l; l.Push(g); API_Element e = Get(g); API_Element mask; ACAPI_ELEMENT_MASK_CLEAR(mask); return Command([&] { return ACAPI_Element_ChangeParameters(l, &e, nullptr, &mask); }); }},
        {"ACAPI_Element_Delete", [](const API_Guid& g) { GS::Array<API_Guid> l; l.Push(g); return Command([&] { return ACAPI_Element_Delete(l); }); }},
        {"ACAPI_Element_GetDefaults", [](const API_Guid&) { API_Element e{}; e.header.typeID = API_MeshID; return ACAPI_Element_GetDefaults(&e, nullptr); }},
        {"ACAPI_Element_ChangeDefaults", [](const API_Guid&) { API_Element e{}; e.header.typeID = API_MeshID; if (GSErrCode r = ACAPI_Element_GetDefaults(&e, nullptr)) return r; return ACAPI_Element_ChangeDefaults(&e, nullptr, nullptr); }},
        {"ACAPI_Element_GetElemList", [](const API_Guid&) { GS::Array<API_Guid> l; return ACAPI_Element_GetElemList(API_HotspotID, &l); }},
        {"ACAPI_Element_Filter", [](const API_Guid& g) { return ACAPI_Element_Filter(g) ? NoError : APIERR_GENERAL; }},
        {"ACAPI_Element_SetUserData", [](const API_Guid& g) { return SetUserData(g, {'x'}); }},
        {"ACAPI_Element_GetUserData", [](const API_Guid& g) { SetUserData(g, {'x'}); GSErrCode e; GetUserData(g, &e); return e; }},
        {"ACAPI_Element_DeleteUserData", [](const API_Guid& g) { SetUserData(g, {'x'}); API_Elem_Head h{}; h.guid = g; return Command([&] { return ACAPI_Element_DeleteUserData(&h); }); }},
        {"ACAPI_Element_Select", [](const API_Guid& g) { API_Neig** n = Neigs({g}); GSErrCode e = ACAPI_Element_Select(n, 1, true); Free(n); return e; }},
        {"ACAPI_Selection_Get", [](const API_Guid& g) { kvhost::UserSelect({g}, true); API_SelectionInfo i{}; return ACAPI_Selection_Get(&i, nullptr, false); }},
        {"ACAPI_Element_AttachObserver", [](const API_Guid& g) { return ACAPI_Element_AttachObserver(g); }},
        {"ACAPI_Goodies_NeigIDToElemType", [](const API_Guid&) { API_ElemTypeID t; return ACAPI_Goodies_NeigIDToElemType(50, &t); }},
        {"ACAPI_Database_GetFrontWindow", [](const API_Guid&) { API_WindowInfo w; return ACAPI_Database_GetFrontWindow(&w); }},
        {"ACAPI_Database_GetCurrentDatabase", [](const API_Guid&) { API_DatabaseInfo d; return ACAPI_Database_GetCurrentDatabase(&d); }},
        {"ACAPI_Database_ChangeCurrentDatabase", [](const API_Guid&) { API_DatabaseInfo d{}; d.typeID = APIWind_FloorPlanID; return ACAPI_Database_ChangeCurrentDatabase(&d); }},
        {"ACAPI_Database_GetElementInfoString", [](const API_Guid& g) { GS::UniString u; return ACAPI_Database_GetElementInfoString(&g, &u); }},
        {"ACAPI_Database_GetZoom", [](const API_Guid&) { API_Box b; return ACAPI_Database_GetZoom(&b); }},
        {"ACAPI_Automate_ChangeWindow", [](const API_Guid&) { API_WindowInfo w{}; w.typeID = APIWind_FloorPlanID; return ACAPI_Automate_ChangeWindow(&w); }},
        {"ACAPI_Automate_Rebuild", [](const API_Guid&) { return ACAPI_Automate_Rebuild(false); }},
        {"ACAPI_Automate_Zoom", [](const API_Guid&) { return ACAPI_Automate_Zoom(nullptr); }},
        {"ACAPI_Environment_GetStorySettings", [](const API_Guid&) { API_StoryInfo i{}; GSErrCode e = ACAPI_Environment_GetStorySettings(&i); GSHandle h = reinterpret_cast<GSHandle>(i.data); BMKillHandle(&h); return e; }},
        {"ACAPI_Environment_GetToolBoxItem", [](const API_Guid&) { API_ToolBoxItem t; return ACAPI_Environment_GetToolBoxItem(&t); }},
        {"ACAPI_Environment_SetToolBoxItem", [](const API_Guid&) { API_ToolBoxItem t{API_MeshID, 0}; return ACAPI_Environment_SetToolBoxItem(&t); }},
        {"ACAPI_Environment_GetProjectInfo", [](const API_Guid&) { API_ProjectInfo i{}; return ACAPI_Environment_GetProjectInfo(&i); }},
        {"ACAPI_ModulData_Store", [](const API_Guid&) { return StoreText("a"); }},
        {"ACAPI_ModulData_Get", [](const API_Guid&) { StoreText("a"); GSErrCode e; ReadText(&e); return e; }},
        {"ACAPI_ModulData_Delete", [](const API_Guid&) { StoreText("a"); return ACAPI_ModulData_Delete(); }},
        {"ACAPI_Element_SolidLink_Create", [](const API_Guid&) {
             // New objects are made on each run, so the second run links a fresh pair and cannot
             // meet an existing link.
             API_Element a = Blank(API_ObjectID), b = Blank(API_ObjectID);
             return Command([&] { GSErrCode r = ACAPI_Element_Create(&a, nullptr);
                                  if (r == NoError) r = ACAPI_Element_Create(&b, nullptr);
                                  // A failed create is returned before the link is tried.
                                  // Otherwise the error checked would come from linking an object
                                  // that is missing.
                                  return r ? r : ACAPI_Element_SolidLink_Create(a.header.guid, b.header.guid, APISolid_Add, 0); }); }},
        {"ACAPI_Element_SolidLink_GetOperators", [](const API_Guid& g) { GS::Array<API_Guid> l; return ACAPI_Element_SolidLink_GetOperators(g, &l); }},
        {"ACAPI_Attribute_Get", [](const API_Guid&) { API_Attribute a{}; a.header.typeID = API_PenID; a.header.index = 1; return ACAPI_Attribute_Get(&a); }},
        {"ACAPI_Attribute_Create", [](const API_Guid&) { API_Attribute a{}; a.header.typeID = API_LayerID; std::strcpy(a.header.name, "N"); return ACAPI_Attribute_Create(&a, nullptr); }},
        {"ACAPI_Attribute_Modify", [](const API_Guid&) { API_Attribute a{}; a.header.typeID = API_LayerID; a.header.index = 1; if (GSErrCode r = ACAPI_Attribute_Get(&a)) return r; return ACAPI_Attribute_Modify(&a, nullptr); }},
        {"ACAPI_Attribute_GetDef", [](const API_Guid&) { API_AttributeDef d{}; GSErrCode e = ACAPI_Attribute_GetDef(API_LinetypeID, 2, &d); ACAPI_DisposeAttrDefsHdls(&d); return e; }},
        {"ACAPI_Notify_CatchNewElement", [](const API_Guid&) { return ACAPI_Notify_CatchNewElement(nullptr, nullptr); }},
        {"ACAPI_Notify_CatchProjectEvent", [](const API_Guid&) { return ACAPI_Notify_CatchProjectEvent(0, nullptr); }},
        {"ACAPI_CallUndoableCommand", [](const API_Guid&) { return Command([] { return NoError; }); }},
    };
    for (const Refusal& r : table) {
        // Each row gets its own session, so journal counts, attributes and data blocks of one
        // service do not reach the next.
        kvhost::Session s;
        API_Guid g;
        // The hotspot is made before the error is injected. In the other order the row for
        // creating an element would fail here and not in its own call.
        ASSERT_EQ(NoError, CreateHotspot(0, 0, &g));
        s.FailNext(r.service, static_cast<GSErrCode>(0x81069999));
        const GSErrCode err = r.call(g);
        // The filter answers with a yes or no and cannot carry a code, so its row turns a refusal
        // into the general error. The other rows must hand back the injected value unchanged.
        EXPECT_TRUE(err == static_cast<GSErrCode>(0x81069999) || (std::string(r.service) == "ACAPI_Element_Filter" && err == APIERR_GENERAL))
            << r.service << " gave " << err;
        // A refused call is recorded too. Some rows call their service more than once, so the
        // count has a lower limit and no exact value.
        EXPECT_EQ(s.GetJournal().Count(r.service) >= 1, true) << r.service;
        s.ClearFailures();
        // The second run shows that a refusal changed nothing. Had the refused layer create kept
        // its layer, for instance, the repeat would now fail because the name exists.
        EXPECT_EQ(NoError, r.call(g)) << r.service << " does not work again";
    }
}

}  // namespace
