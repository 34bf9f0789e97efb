// The host's edit commands (move, rotate, mirror, elevate, a recorded transformation; moving or
// copying), the user's edit tools and settings dialog, and the group tool.
#include "Fixtures.h"

#include "API/ElementEdit.h"

#include <cmath>

using namespace dbtest;

namespace {

// Absolute tolerance for coordinates, angles and levels. A turn goes through floating-point sines
// and cosines, so an expected 0 may come back as something like 6e-17, and exact equality would
// fail.
constexpr double kEps = 1e-9;

// What one notification carried. The transformation and the parent are copied while the callback
// runs, so a test can look at them after the command has ended. The two flags tell whether each
// query answered NoError; without its flag the matching struct proves nothing.
struct Seen {
    API_ElementDBEventID id;
    API_Guid guid;
    bool hasTran = false;
    API_ActTranPars tran{};
    bool hasParent = false;
    API_Element parent{};
};
// Filled by Recorder and read by the tests. It is a global that outlives a session, and Listen is
// what empties it, so a test must call Listen before it counts events.
std::vector<Seen> gSeen;

GSErrCode Recorder(const API_NotifyElementType* ev)
{
    // The bracketing begin and end events are dropped so that gSeen holds one entry per element
    // event. The exact sizes asserted below depend on this.
    if (ev->notifID == APINotifyElement_BeginEvents || ev->notifID == APINotifyElement_EndEvents)
        return NoError;
    Seen s{ev->notifID, ev->elemHead.guid};
    // A refused query only leaves its flag false. The callback still records the event and answers
    // NoError, so the test that reads the entry decides whether the data was required.
    s.hasTran = ACAPI_Notify_GetTranParams(&s.tran) == NoError;
    s.hasParent = ACAPI_Notify_GetParentElement(&s.parent, nullptr, 0, nullptr) == NoError;
    gSeen.push_back(s);
    return NoError;
}

// Installs Recorder both for new elements and for observed ones; a test still has to attach the
// observer to each element it wants to follow. Tests call this after making their elements, so
// those creations are not recorded. A failing ASSERT here leaves only this function, not the
// calling test.
void Listen()
{
    gSeen.clear();
    ASSERT_EQ(NoError, ACAPI_Notify_CatchNewElement(nullptr, Recorder));
    ASSERT_EQ(NoError, ACAPI_Notify_InstallElementObserver(Recorder));
}

// The lambda captures the element by reference, so the GUID that create writes into the header is
// there to return. EXPECT is used because a gtest ASSERT cannot stand in a function that returns a
// value.
API_Guid MakeObject(API_Coord pos, double angle, double level)
{
    API_Element e = Blank(API_ObjectID);
    e.object().pos = pos;
    e.object().angle = angle;
    e.object().level = level;
    EXPECT_EQ(NoError, Command([&] { return ACAPI_Element_Create(&e, nullptr); }));
    return e.header.guid;
}

// The memo's handles belong to this function and are released right after the create. The mesh
// must therefore live on the host's own copy, which MeshCoords later reads.
API_Guid MakeMesh(double level)
{
    API_ElementMemo memo{};
    API_Element e = MeshWithMemo(memo);
    e.mesh().level = level;
    EXPECT_EQ(NoError, Command([&] { return ACAPI_Element_Create(&e, &memo); }));
    ACAPI_DisposeElemMemoHdls(&memo);
    return e.header.guid;
}

// Reads back just the polygon part of the memo and copies it out before the handles are released.
// The result keeps the API's layout, in which entry 0 is a placeholder and the points start at 1.
// It is empty if the memo came without coordinates.
std::vector<API_Coord> MeshCoords(const API_Guid& g)
{
    API_ElementMemo memo{};
    EXPECT_EQ(NoError, ACAPI_Element_GetMemo(g, &memo, APIMemoMask_Polygon));
    std::vector<API_Coord> out = memo.coords ? VectorOf(memo.coords) : std::vector<API_Coord>();
    ACAPI_DisposeElemMemoHdls(&memo);
    return out;
}

// Only the GUID is set, the rest stays zero. Order and duplicates are kept, so neigs[i] answers
// for guids[i], which the copying and the named-twice tests rely on.
GS::Array<API_Neig> Neigs(const std::vector<API_Guid>& guids)
{
    GS::Array<API_Neig> out;
    for (const API_Guid& g : guids) {
        API_Neig n{};
        n.guid = g;
        out.Push(n);
    }
    return out;
}

// Describes a move, since withDelete is true; the copying test switches it off afterwards. The
// third point matters to the rotation, as its centre, and defaults to the origin for the other
// edits.
API_EditPars Pars(API_EditCmdID type, API_Coord3D beg, API_Coord3D end, API_Coord3D orig = {0, 0, 0})
{
    API_EditPars p{};
    p.typeID = type;
    p.withDelete = true;
    p.begC = beg;
    p.endC = end;
    p.origC = orig;
    return p;
}

// One edit and the state expected after it. Every case starts from the same object, so the
// expected values can be worked out by hand from its position, angle and level.
struct TransformCase {
    const char* name;
    API_EditPars pars;
    API_Coord pos;  // of an object placed at (2, 1), angle 0.25, level 0.5
    double angle;
    double level;
    bool reflected;
};

const double kHalfPi = std::acos(0.0);

}  // namespace

TEST(ElementEdit, EachEditTypeMovesTheObjectAndReportsItsTransformation)
{
    // Drag: (4, -1) - (1, 1) = (3, -2), so (2, 1) goes to (5, -1). Rotate: the arm turns from (1,
    // 0) to (0, 2), a quarter whatever its length, so the offset (1, 0) becomes (0, 1) and the
    // object lands on (1, 2). Mirror: x changes sign and the angle becomes pi - 0.25. Elevate: 3 -
    // 1 = 2 is added to 0.5, and the plan coordinates (7, 7) have no effect.
    const TransformCase cases[] = {
        {"drag", Pars(APIEdit_Drag, {1, 1, 0}, {4, -1, 0}), {5, -1}, 0.25, 0.5, false},
        {"rotate a quarter about (1, 1)", Pars(APIEdit_Rotate, {2, 1, 0}, {1, 3, 0}, {1, 1, 0}), {1, 2},
         0.25 + kHalfPi, 0.5, false},
        {"mirror across x = 0", Pars(APIEdit_Mirror, {0, 0, 0}, {0, 5, 0}), {-2, 1}, 2 * kHalfPi - 0.25, 0.5, true},
        {"elevate by 2", Pars(APIEdit_Elevate, {7, 7, 1}, {7, 7, 3}), {2, 1}, 0.25, 2.5, false},
    };
    for (const TransformCase& c : cases) {
        SCOPED_TRACE(c.name);
        kvhost::Session s;
        const API_Guid obj = MakeObject({2, 1}, 0.25, 0.5);
        // The object exists and is observed before Listen clears the record, so the single entry
        // expected below can only come from the edit.
        ASSERT_EQ(NoError, ACAPI_Element_AttachObserver(obj));
        Listen();
        GS::Array<API_Neig> neigs = Neigs({obj});
        ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_Edit(&neigs, c.pars); }));
        EXPECT_EQ(neigs[0].guid, obj) << "a move keeps the element";
        const API_Element e = Get(obj);
        EXPECT_NEAR(e.object().pos.x, c.pos.x, kEps);
        EXPECT_NEAR(e.object().pos.y, c.pos.y, kEps);
        EXPECT_NEAR(e.object().angle, c.angle, kEps);
        EXPECT_NEAR(e.object().level, c.level, kEps);
        EXPECT_EQ(e.object().reflected, c.reflected);
        ASSERT_EQ(gSeen.size(), 1u);
        EXPECT_EQ(gSeen[0].id, APINotifyElement_Edit);
        ASSERT_TRUE(gSeen[0].hasTran);
        EXPECT_EQ(gSeen[0].tran.typeID, c.pars.typeID);
        ASSERT_TRUE(gSeen[0].hasParent);
        // The parent is the element as it was before the edit: x is still 2 even in the drag case,
        // where the object itself is already at 5.
        EXPECT_NEAR(gSeen[0].parent.object().pos.x, 2.0, kEps);

        // The recorded transformation, applied again as it stands, repeats the edit.
        API_EditPars again{};
        again.typeID = APIEdit_General;
        again.withDelete = true;
        // Copied before the second object is made, because Recorder is still installed and that
        // creation may add to gSeen. The second object starts where the first did, so the same
        // expected values apply.
        again.tran = gSeen[0].tran;
        const API_Guid other = MakeObject({2, 1}, 0.25, 0.5);
        GS::Array<API_Neig> second = Neigs({other});
        ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_Edit(&second, again); }));
        const API_Element o = Get(other);
        EXPECT_NEAR(o.object().pos.x, c.pos.x, kEps);
        EXPECT_NEAR(o.object().pos.y, c.pos.y, kEps);
        EXPECT_NEAR(o.object().angle, c.angle, kEps);
        EXPECT_NEAR(o.object().level, c.level, kEps);
    }
}

TEST(ElementEdit, MeshMemoPointsFollowAndElevationRaisesItsLevel)
{
    kvhost::Session s;
    const API_Guid mesh = MakeMesh(1.0);
    const std::vector<API_Coord> before = MeshCoords(mesh);
    GS::Array<API_Neig> neigs = Neigs({mesh});
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_Edit(&neigs, Pars(APIEdit_Drag, {0, 0, 0}, {3, 4, 0})); }));
    const std::vector<API_Coord> after = MeshCoords(mesh);
    ASSERT_EQ(after.size(), before.size());
    // Starts at 1 because entry 0 is the placeholder and not a point of the mesh.
    for (std::size_t i = 1; i < after.size(); ++i) {
        EXPECT_NEAR(after[i].x, before[i].x + 3, kEps);
        EXPECT_NEAR(after[i].y, before[i].y + 4, kEps);
    }
    // The same list can be used again, as a move leaves the GUIDs in it unchanged. The level goes
    // from 1.0 to 1.0 - 1.5 = -0.5.
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_Edit(&neigs, Pars(APIEdit_Elevate, {0, 0, 0}, {0, 0, -1.5})); }));
    EXPECT_NEAR(Get(mesh).mesh().level, -0.5, kEps);
    EXPECT_NEAR(MeshCoords(mesh)[1].x, after[1].x, kEps) << "elevation moves nothing in plan";
}

TEST(ElementEdit, CopyingLeavesTheOriginalAndAnswersTheCopies)
{
    kvhost::Session s;
    const API_Guid a = MakeObject({0, 0}, 0, 0);
    const API_Guid b = MakeObject({1, 0}, 0, 0);
    // The bytes are put on the original so that the copy can be checked for carrying them along.
    ASSERT_EQ(NoError, SetUserData(a, {'k', 'v'}));
    // Only the first object is observed, yet two events are expected below: a copy is reported as
    // a new element, whether or not its original had an observer.
    ASSERT_EQ(NoError, ACAPI_Element_AttachObserver(a));
    Listen();
    GS::Array<API_Neig> neigs = Neigs({a, b});
    API_EditPars p = Pars(APIEdit_Drag, {0, 0, 0}, {0, 5, 0});
    // Without deletion the edit copies. The originals stay, and the list is overwritten with the
    // GUIDs of the copies in the order of the originals.
    p.withDelete = false;
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_Edit(&neigs, p); }));
    ASSERT_EQ(neigs.GetSize(), 2u);
    EXPECT_NE(neigs[0].guid, a);
    EXPECT_NE(neigs[1].guid, b);
    EXPECT_NEAR(Get(a).object().pos.y, 0.0, kEps);
    EXPECT_NEAR(Get(neigs[0].guid).object().pos.y, 5.0, kEps);
    EXPECT_EQ(GetUserData(neigs[0].guid), (std::vector<char>{'k', 'v'}));
    ASSERT_EQ(gSeen.size(), 2u);
    EXPECT_EQ(gSeen[0].id, APINotifyElement_Copy);
    EXPECT_EQ(gSeen[0].guid, neigs[0].guid);
    // Two originals and their two copies.
    EXPECT_EQ(kvhost::AllElements().size(), 4u);
}

TEST(ElementEdit, RefusalsChangeNothing)
{
    kvhost::Session s;
    const API_Guid a = MakeObject({0, 0}, 0, 0);
    const API_Guid locked = MakeObject({1, 0}, 0, 0);
    // Locks the second object through a masked change. Only the lock field of the header is
    // marked, so nothing else about the object differs from the first one.
    ASSERT_EQ(NoError, Command([&] {
        API_Element e = Get(locked);
        API_Element mask;
        ACAPI_ELEMENT_MASK_CLEAR(mask);
        ACAPI_ELEMENT_HEAD_MASK_SET(mask, locked);
        e.header.locked = true;
        return ACAPI_Element_Change(&e, &mask, nullptr, 0, true);
    }));
    const API_Element before = Get(a);
    const API_EditPars drag = Pars(APIEdit_Drag, {0, 0, 0}, {1, 0, 0});

    GS::Array<API_Neig> neigs = Neigs({a});
    // Called outside Command on purpose: the arguments are valid, so the missing undo scope is the
    // one reason to refuse.
    EXPECT_EQ(APIERR_NEEDSUNDOSCOPE, ACAPI_Element_Edit(&neigs, drag));
    EXPECT_EQ(APIERR_BADPARS, Command([&] { return ACAPI_Element_Edit(nullptr, drag); }));
    // Stretch is not among the edits accepted here, and a mirror axis whose two points coincide
    // has no direction.
    EXPECT_EQ(APIERR_BADPARS,
              Command([&] { return ACAPI_Element_Edit(&neigs, Pars(APIEdit_Stretch, {0, 0, 0}, {1, 0, 0})); }));
    EXPECT_EQ(APIERR_BADPARS,
              Command([&] { return ACAPI_Element_Edit(&neigs, Pars(APIEdit_Mirror, {1, 1, 0}, {1, 1, 0})); }));
    // The editable object comes first in both mixed lists. If elements were moved one by one until
    // a bad one turned up, it would already have shifted by (1, 0); the byte comparison at the end
    // rules that out.
    GS::Array<API_Neig> withLocked = Neigs({a, locked});
    EXPECT_EQ(APIERR_NOTEDITABLE, Command([&] { return ACAPI_Element_Edit(&withLocked, drag); }));
    GS::Array<API_Neig> missing = Neigs({a, API_Guid{7, 7}});
    EXPECT_EQ(APIERR_BADID, Command([&] { return ACAPI_Element_Edit(&missing, drag); }));
    s.FailNext("ACAPI_Element_Edit", APIERR_GENERAL);
    EXPECT_EQ(APIERR_GENERAL, Command([&] { return ACAPI_Element_Edit(&neigs, drag); }));
    EXPECT_TRUE(SameBytes(Get(a), before));
    EXPECT_EQ(neigs[0].guid, a);
}

TEST(ElementEdit, AnElementNamedTwiceIsEditedOnce)
{
    kvhost::Session s;
    const API_Guid a = MakeObject({0, 0}, 0, 0);
    // The list names one object twice. Applying the drag per entry would bring x to 2; it must end
    // at 1, with both entries still naming the object.
    GS::Array<API_Neig> neigs = Neigs({a, a});
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_Edit(&neigs, Pars(APIEdit_Drag, {0, 0, 0}, {1, 0, 0})); }));
    EXPECT_NEAR(Get(a).object().pos.x, 1.0, kEps);
    EXPECT_EQ(neigs[1].guid, a);
}

TEST(UserEdits, RotateMirrorElevateAreOneStepEachWithTheirTransformation)
{
    kvhost::Session s;
    const API_Guid obj = MakeObject({1, 0}, 0, 0);
    ASSERT_EQ(NoError, ACAPI_Element_AttachObserver(obj));
    Listen();
    const std::size_t depth = kvhost::UndoDepth();

    // The user's tools are called without Command and make their own undo step. The object goes
    // from (1, 0) to (0, 1) by the quarter turn, then to (0, -1) by the mirror across the x axis,
    // then to level 2.
    ASSERT_EQ(NoError, kvhost::UserRotate({obj}, {0, 0}, kHalfPi));
    EXPECT_NEAR(Get(obj).object().pos.y, 1.0, kEps);
    ASSERT_EQ(NoError, kvhost::UserMirror({obj}, {0, 0}, {1, 0}));
    EXPECT_NEAR(Get(obj).object().pos.y, -1.0, kEps);
    EXPECT_TRUE(Get(obj).object().reflected);
    ASSERT_EQ(NoError, kvhost::UserElevate({obj}, 2.0));
    EXPECT_NEAR(Get(obj).object().level, 2.0, kEps);
    EXPECT_EQ(kvhost::UndoDepth(), depth + 3);
    ASSERT_EQ(gSeen.size(), 3u);
    EXPECT_EQ(gSeen[0].tran.typeID, APIEdit_Rotate);
    EXPECT_EQ(gSeen[1].tran.typeID, APIEdit_Mirror);
    EXPECT_EQ(gSeen[2].tran.typeID, APIEdit_Elevate);
    EXPECT_NEAR(gSeen[2].tran.theDisp.z, 2.0, kEps);

    // One undo takes back the elevation alone, so the level returns to 0.
    EXPECT_TRUE(kvhost::Undo());
    EXPECT_NEAR(Get(obj).object().level, 0.0, kEps);
    EXPECT_EQ(APIERR_BADPARS, kvhost::UserMirror({obj}, {1, 1}, {1, 1}));
}

TEST(UserEdits, SettingsDialogChangesOnlyTheMarkedFieldsWithTheParent)
{
    kvhost::Session s;
    const API_Guid mesh = MakeMesh(1.0);
    ASSERT_EQ(NoError, ACAPI_Element_AttachObserver(mesh));
    Listen();
    const API_Element before = Get(mesh);
    // Starting from the stored element means that the three fields set next are the only
    // differences, and the mask alone decides which of them arrive.
    API_Element values = before;
    values.mesh().skirt = 0;
    values.mesh().level = 3.0;
    values.mesh().contPen = 77;  // not marked: stays
    API_Element mask;
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    ACAPI_ELEMENT_MASK_SET(mask, API_MeshType, skirt);
    ACAPI_ELEMENT_MASK_SET(mask, API_MeshType, level);
    // The ID is not a field of the element struct. It is passed beside it and read back through
    // the info string call.
    const std::string id = "T-1";
    ASSERT_EQ(NoError, kvhost::UserChangeSettings(mesh, values, mask, &id));
    const API_Element after = Get(mesh);
    EXPECT_EQ(after.mesh().skirt, 0);
    EXPECT_NEAR(after.mesh().level, 3.0, kEps);
    EXPECT_EQ(after.mesh().contPen, before.mesh().contPen);
    GS::UniString text;
    ASSERT_EQ(NoError, ACAPI_Database_GetElementInfoString(&mesh, &text));
    EXPECT_EQ(text.ToUTF8(), id);
    ASSERT_EQ(gSeen.size(), 1u);
    EXPECT_EQ(gSeen[0].id, APINotifyElement_Change);
    ASSERT_TRUE(gSeen[0].hasParent);
    EXPECT_NEAR(gSeen[0].parent.mesh().level, 1.0, kEps);

    // A hotspot's values cannot be applied to a mesh, even with a mask made for the mesh.
    API_Element wrong = Blank(API_HotspotID);
    EXPECT_EQ(APIERR_BADELEMENTTYPE, kvhost::UserChangeSettings(mesh, wrong, mask));
}

TEST(GroupTool, GroupsTheElementsAndUndoesInOneStep)
{
    kvhost::Session s;
    API_Guid a, b, c;
    ASSERT_EQ(NoError, CreateHotspot(0, 0, &a));
    ASSERT_EQ(NoError, CreateHotspot(1, 0, &b));
    ASSERT_EQ(NoError, CreateHotspot(2, 0, &c));
    GS::Array<API_Elem_Head> heads;
    // The third hotspot is left out, to show that grouping touches only the elements named.
    for (const API_Guid& g : {a, b})
        heads.Push(Get(g).header);
    EXPECT_EQ(APIERR_NEEDSUNDOSCOPE, ACAPI_Element_Tool(heads, APITool_Group, nullptr));
    // The injected failure hits the next call of that function only. The refused call must leave
    // the hotspot ungrouped, and the same call then succeeds.
    s.FailNext("ACAPI_Element_Tool", APIERR_GENERAL);
    EXPECT_EQ(APIERR_GENERAL, Command([&] { return ACAPI_Element_Tool(heads, APITool_Group, nullptr); }));
    EXPECT_EQ(Get(a).header.groupGuid, APINULLGuid);

    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_Tool(heads, APITool_Group, nullptr); }));
    const API_Guid group = Get(a).header.groupGuid;
    ASSERT_NE(group, APINULLGuid);
    EXPECT_EQ(Get(b).header.groupGuid, group);
    EXPECT_EQ(Get(c).header.groupGuid, APINULLGuid);
    EXPECT_EQ(Get(group).header.typeID, API_GroupID);

    // Grouping a member with another element takes the whole group into the new one.
    GS::Array<API_Elem_Head> more;
    // The headers are read again because those in the first list were taken before the grouping.
    more.Push(Get(b).header);
    more.Push(Get(c).header);
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_Tool(more, APITool_Group, nullptr); }));
    const API_Guid outer = Get(c).header.groupGuid;
    // Groups nest: a names the inner group, the inner group names the outer one, and c names the
    // outer one directly. Members of the inner group are not rewritten.
    EXPECT_EQ(Get(group).header.groupGuid, outer);
    EXPECT_EQ(Get(a).header.groupGuid, group);

    // Two groupings were two commands, so two undos are needed to reach the ungrouped state.
    ASSERT_TRUE(kvhost::Undo());
    ASSERT_TRUE(kvhost::Undo());
    EXPECT_EQ(Get(a).header.groupGuid, APINULLGuid);
    GSErrCode err = NoError;
    (void)Get(group, &err);
    EXPECT_NE(err, NoError) << "the group element went with the step";
}

TEST(GroupTool, UngroupDissolvesTheGroup)
{
    kvhost::Session s;
    API_Guid a, b;
    ASSERT_EQ(NoError, CreateHotspot(0, 0, &a));
    ASSERT_EQ(NoError, CreateHotspot(1, 0, &b));
    GS::Array<API_Elem_Head> heads;
    heads.Push(Get(a).header);
    heads.Push(Get(b).header);
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_Tool(heads, APITool_Group, nullptr); }));
    const API_Guid group = Get(a).header.groupGuid;
    // Naming one member is enough: the group is dissolved for the other hotspot too, and the group
    // element itself can no longer be read.
    GS::Array<API_Elem_Head> one;
    one.Push(Get(a).header);
    ASSERT_EQ(NoError, Command([&] { return ACAPI_Element_Tool(one, APITool_Ungroup, nullptr); }));
    EXPECT_EQ(Get(a).header.groupGuid, APINULLGuid);
    EXPECT_EQ(Get(b).header.groupGuid, APINULLGuid);
    GSErrCode err = NoError;
    (void)Get(group, &err);
    EXPECT_NE(err, NoError);
}

TEST(GroupTool, SuspensionIsASwitchOfTheSession)
{
    // Declared outside the inner block so both sessions can use it. It starts as true, so the
    // first check passes only if the call really writes false.
    bool on = true;
    {
        kvhost::Session s;
        ASSERT_EQ(NoError, ACAPI_Element_IsSuspendGroupOn(&on));
        EXPECT_FALSE(on);
        EXPECT_EQ(APIERR_BADPARS, ACAPI_Element_IsSuspendGroupOn(nullptr));
        ASSERT_EQ(NoError, ACAPI_Element_SetSuspendGroup(true));
        ASSERT_EQ(NoError, ACAPI_Element_IsSuspendGroupOn(&on));
        EXPECT_TRUE(on);
        // Both the switch and its query are made to fail once. The plain query after them shows
        // that the refused switch left the earlier true in place.
        s.FailNext("ACAPI_Element_SetSuspendGroup", APIERR_GENERAL);
        EXPECT_EQ(APIERR_GENERAL, ACAPI_Element_SetSuspendGroup(false));
        s.FailNext("ACAPI_Element_IsSuspendGroupOn", APIERR_GENERAL);
        EXPECT_EQ(APIERR_GENERAL, ACAPI_Element_IsSuspendGroupOn(&on));
        ASSERT_EQ(NoError, ACAPI_Element_IsSuspendGroupOn(&on));
        EXPECT_TRUE(on) << "a refused switch changes nothing";
    }
    kvhost::Session next;
    ASSERT_EQ(NoError, ACAPI_Element_IsSuspendGroupOn(&on));
    EXPECT_FALSE(on) << "a new session starts with groups whole";
}
