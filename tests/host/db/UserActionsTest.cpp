// The user's choices that reach the add-ons through notifications (a tool, the length unit),
// the elements a scenario selects by type or library part, and steps whose changes cancel out.
#include "Fixtures.h"

#include "API/LibPart.h"
#include "DialogModel.h"
#include "IO/Location.h"
#include "SessionLibrary.h"

#include <algorithm>
#include <vector>

namespace {

using namespace dbtest;

// The handlers are plain functions and can capture nothing, so they record into these globals.
// They outlive a session, so each test clears the one it reads before registering its handler.
std::vector<API_ToolBoxItem> gTools;
std::vector<API_NotifyEventID> gEvents;

GSErrCode OnTool(const API_ToolBoxItem* item)
{
    // The item is stored by value, so the test can read it after the notification has returned.
    gTools.push_back(*item);
    return NoError;
}

GSErrCode OnProject(API_NotifyEventID event, Int32)
{
    gEvents.push_back(event);
    return NoError;
}

TEST(UserActions, ChoosingAnotherToolReachesTheToolChangeHandler)
{
    kvhost::Session s;
    gTools.clear();
    ASSERT_EQ(NoError, ACAPI_Notify_CatchToolChange(&OnTool));
    EXPECT_TRUE(kvhost::UserChooseTool({API_MeshID, 0}));
    EXPECT_TRUE(kvhost::UserChooseTool({API_MeshID, 0}));  // the same tool: no change
    EXPECT_TRUE(kvhost::UserChooseTool({API_ZombieElemID, 0}));
    // An unknown type is refused. Of the four choices only the first mesh and the zombie type are
    // recorded, which gives the two entries checked next.
    EXPECT_FALSE(kvhost::UserChooseTool({API_ElemTypeID(9999), 0}));
    ASSERT_EQ(gTools.size(), 2u);
    EXPECT_EQ(gTools[0].typeID, API_MeshID);
    EXPECT_EQ(gTools[1].typeID, API_ZombieElemID);
    API_ToolBoxItem now{};
    // The refused choice must also leave the current tool as it was.
    ASSERT_EQ(NoError, ACAPI_Environment_GetToolBoxItem(&now));
    EXPECT_EQ(now.typeID, API_ZombieElemID);
}

TEST(UserActions, ANewLengthUnitFormatsLengthsAndSendsTheUnitsEvent)
{
    kvhost::Session s;
    gEvents.clear();
    ASSERT_EQ(NoError, ACAPI_Notify_CatchProjectEvent(APINotify_All, &OnProject));
    EXPECT_TRUE(kvhost::UserSetLengthUnit(1));
    // Repeating the unit succeeds but sends nothing, while 3 and -1 are refused, so the four calls
    // leave a single event.
    EXPECT_TRUE(kvhost::UserSetLengthUnit(1));
    EXPECT_FALSE(kvhost::UserSetLengthUnit(3));
    EXPECT_FALSE(kvhost::UserSetLengthUnit(-1));
    EXPECT_EQ(DGGetUnit()->lengthUnit, 1);
    EXPECT_EQ(gEvents, std::vector<API_NotifyEventID>{APINotify_UnitChanged});
    // Handlers that did not ask for the units event do not get it.
    ASSERT_EQ(NoError, ACAPI_Notify_CatchProjectEvent(APINotify_Open, &OnProject));
    // Unit 2 is valid and differs from the current 1, so it would send an event under the earlier
    // registration; the count staying at 1 shows that the new event mask replaced the old one.
    EXPECT_TRUE(kvhost::UserSetLengthUnit(2));
    EXPECT_EQ(gEvents.size(), 1u);
}

TEST(UserActions, AStepWhoseChangesCancelOutIsNoStep)
{
    kvhost::Session s;
    API_Element slab = Blank(API_SlabID);
    API_ElementMemo memo{};
    SquareMemo(memo, 0, 0, 2);
    // Five coordinates, one contour and no arcs: the square's four corners plus the first one
    // repeated to close it.
    slab.slab().poly = {5, 1, 0};
    ASSERT_EQ(NoError, Command([&] {
                  // The create call fills in slab.header.guid, which the delete in the same
                  // command then uses. The memo stays allocated, since the second create below
                  // needs it again.
                  if (GSErrCode err = ACAPI_Element_Create(&slab, &memo))
                      return err;
                  GS::Array<API_Guid> gone;
                  gone.Push(slab.header.guid);
                  return ACAPI_Element_Delete(gone);
              }));
    EXPECT_EQ(kvhost::UndoDepth(), 0u);
    // One that keeps its element is a step, and undoing it leaves nothing.
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_Create(&slab, &memo); }, "Made"));
    EXPECT_EQ(kvhost::UndoDepth(), 1u);
    EXPECT_EQ(kvhost::UndoStepName(), "Made");
    EXPECT_TRUE(kvhost::Undo());
    EXPECT_TRUE(kvhost::AllElements().empty());
    ACAPI_DisposeElemMemoHdls(&memo);
}

TEST(UserActions, ElementsByTypeAndByLibraryPart)
{
    kvhost::Session s;
    std::string error;
    ASSERT_TRUE(kvhost::lib::InstallAddonLibrary(std::string(KV_SOURCE_DIR) + "/resources/library", &error)) << error;
    ASSERT_EQ(NoError, ACAPI_Register_BuiltInLibrary());
    API_LibPart part{};
    const GS::UniString name = GS::UniString::FromUTF8("YT_Trunk_SubType");
    // The extra unit copies the terminating zero along with the name.
    std::copy(name.ToUStr(), name.ToUStr() + name.GetLength() + 1, part.docu_UName);
    ASSERT_EQ(NoError, ACAPI_LibPart_Search(&part, false, false));
    // The search hands over an allocated location that the caller owns; only part.index is needed
    // from here on.
    delete part.location;
    API_Guid spot{};
    ASSERT_EQ(NoError, CreateHotspot(1, 1, &spot));
    API_Element o = Blank(API_ObjectID);
    o.object().libInd = part.index;
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_Create(&o, nullptr); }));
    API_Element other = Blank(API_ObjectID);  // the tool's default part, another one
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_Create(&other, nullptr); }));

    // The type starts as another value, so the check below proves that the lookup wrote its
    // result.
    API_ElemTypeID type = API_ZombieElemID;
    ASSERT_TRUE(kvhost::ElementTypeNamed("hotspot", &type));
    EXPECT_EQ(type, API_HotspotID);
    EXPECT_FALSE(kvhost::ElementTypeNamed("roof", &type));
    EXPECT_EQ(kvhost::ElementsOfType(API_HotspotID), std::vector<API_Guid>{spot});
    EXPECT_EQ(kvhost::ElementsOfType(API_ObjectID).size(), 2u);
    // Both objects match by type, but only the one whose libInd was set to the found part matches
    // by name; an unknown name gives an empty list.
    EXPECT_EQ(kvhost::ElementsOfPart("YT_Trunk_SubType"), std::vector<API_Guid>{o.header.guid});
    EXPECT_TRUE(kvhost::ElementsOfPart("No such part").empty());
}

}  // namespace
