// The terrain handler on the user's copies, settings changes, drags and deletions of terrain
// meshes, with the objects placed on the terrains; results read back from the host.
#include "TerrainNotifyFixtures.h"

#include "ScriptedUser.h"

#include "API/ElementEdit.h"

#include <cmath>

using namespace notifytest;

namespace {

// Absolute tolerance for coordinates and levels. It absorbs the rounding left by a rotation
// through acos(-1) and still catches any real displacement the tests use.
constexpr double kEps = 1e-9;
// Given to the scripted user as the alert to answer, so it is spelled out in full here.
constexpr const char* kSkirtMessage =
    "To correctly manage the skirt of the terrain it must be visible. The setting has therefore been modified.";

short ShortParam(const API_Guid& g, Entities kind, long index)
{
    // Start value that no test expects. EXPECT_TRUE does not stop the function, so after a failed
    // read the caller gets -99 and not a number that could pass for a material.
    short value = -99;
    EXPECT_TRUE(coretest::OnParams(g, kind, false, [&](BaseIDLP& lp) { return lp.ShrtPar(value, index, 0); }));
    return value;
}

// Parameter 10 is where the dependants carry the skirt level: a mesh skirtLevel of 6.5 is expected
// to turn up here.
double Skirt(const API_Guid& g, Entities kind) { return coretest::NumberParam(g, kind, 10); }
// Goes through object(), so it suits the placed objects only; the level of a terrain is read
// through mesh().
double Level(const API_Guid& g) { return Read(g).object().level; }
API_Coord Pos(const API_Guid& g) { return Read(g).object().pos; }

// Reads the origin a coloured area has stored in its own parameters, which is separate from the
// position Pos() returns.
API_Coord Origin(const API_Guid& paint)
{
    // Starts away from the corner the drag test expects (x = 3), so an origin that was never
    // filled in cannot match it.
    API_Coord c{-1, -1};
    API_ElementMemo memo{};
    EXPECT_EQ(NoError, ACAPI_Element_GetMemo(paint, &memo, APIMemoMask_AddPars));
    PaintLP lp;
    lp.Bind(memo.params);
    EXPECT_TRUE(lp.origine(c, 0));
    // lp is still in scope when the memo is disposed of, so it is unbound first and does not keep
    // pointing at freed parameters.
    lp.Bind(nullptr);
    EXPECT_EQ(NoError, ACAPI_DisposeElemMemoHdls(&memo));
    return c;
}

// The settings dialog's OK on a terrain mesh with the given change.
template <class Edit>
GSErrCode ChangeMesh(const API_Guid& mesh, Edit&& edit)
{
    // The edit starts from the mesh's current settings, so it may work relative to them, as in
    // level += 1.0. The mask starts empty: an edit has to set both the field and its mask bit, or
    // the new value does not count as changed.
    API_Element values = Read(mesh);
    API_Element mask;
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    edit(values.mesh(), mask);
    return kvhost::UserChangeSettings(mesh, values, mask);
}

// An object on the terrain together with what the level test expects it to take over from the
// mesh. The name only labels failures.
struct Placed {
    const char* name;
    Entities kind;
    API_Guid guid;
    // Looked at only for objects that also take the skirt, so true here with takesSkirt false
    // would go unchecked.
    bool takesMaterial;
    bool takesSkirt;
};

// One object of every kind the change handler serves, on the terrain, plus the cut and fill of
// the road.
struct Dependants {
    // The order matters: the drag test takes objects[3] as the coloured area, so new kinds belong
    // at the end.
    std::vector<Placed> objects;
    // Kept whole because only its result is in the list; the tests reach the cut and the fill
    // through this member.
    coretest::Trio road;

    // Needs an open session and an existing mesh, since it places real elements. For the plateau
    // and the sidewalk only the result of the trio is kept, so their other two parts are not
    // checked anywhere.
    explicit Dependants(const API_Guid& mesh)
    {
        road = coretest::PlaceTrio(Entity_Road, LibParts::Road, mesh, 2);
        objects = {
            {"road", Entity_Road, road.result, true, true},
            {"plateau", Entity_Plateau, coretest::PlaceTrio(Entity_Plateau, LibParts::Plateau, mesh, 3).result, true, true},
            {"sidewalk", Entity_SideWalk, coretest::PlaceTrio(Entity_SideWalk, LibParts::SideWalk, mesh, 4).result, true,
             true},
            {"coloured area", Entity_Paint, Attached(LibParts::Painter, Entity_Paint, mesh, 5, 5), true, true},
            {"retaining wall", Entity_Obstacle, Attached(LibParts::RetainingWall, Entity_Obstacle, mesh, 6, 5), false,
             true},
            {"building", Entity_Building, Attached(LibParts::Building, Entity_Building, mesh, 7, 5), false, false},
            {"wall", Entity_Wall, Attached(LibParts::Wall, Entity_Wall, mesh, 8, 5), false, false},
            {"basin", Entity_Basin, Attached(LibParts::Basin, Entity_Basin, mesh, 9, 5), false, false},
            {"contour lines", Entity_ContourLine, Attached(LibParts::ContourLines, Entity_ContourLine, mesh, 1, 1), false,
             false},
        };
    }
};

}  // namespace

// ---------------------------------------------------------------------------------------
// Copies

TEST(TerrainNotify, ACopiedTerrainGetsItsOwnIdAndNothingElseIsCopied)
{
    kvtest::AddonSession session;
    const API_Guid mesh = MakeTerrain(0);
    const API_Guid wall = Attached(LibParts::Wall, Entity_Wall, mesh, 5, 5);
    // Taken before the copy, so the test can show both that the copy's id differs and that the
    // original's id was left alone.
    const UserData original = TerrainRecord(mesh);
    TerrainChain chain;
    kvtest::CollectorProbe catcher(chain.Before(), chain.After());
    const std::size_t before = kvhost::AllElements().size();
    std::vector<API_Guid> copies;
    // A count other than one has to stop the test, because copies[0] is used from here on.
    ASSERT_EQ(NoError, kvhost::UserCopy({mesh}, 20, 0, &copies));
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(chain.lastOk);
    const UserData copy = TerrainRecord(copies[0]);
    // rfind with position 0 can match only at the very start, so this asks whether the id begins
    // with the GUID text; more text may follow it.
    EXPECT_EQ(coretest::Text(copy.terrainID).rfind(coretest::Text(GuidText(copies[0])), 0), 0u)
        << "the id text is built from the copy's own GUID";
    EXPECT_NE(coretest::Text(copy.terrainID), coretest::Text(original.terrainID));
    EXPECT_EQ(coretest::Text(TerrainRecord(mesh).terrainID), coretest::Text(original.terrainID));
    EXPECT_EQ(kvhost::AllElements().size(), before + 1) << "only the mesh is copied";
    API_Guid on = APINULLGuid;
    BaseIDLP lp(Entity_Wall);
    API_Element w = Read(wall);
    // The wall must still name the original mesh: copying a terrain does not move its objects over
    // to the copy.
    ASSERT_TRUE(lp.GetAttachTerrain(Entity_Wall, w.header, on, false));
    EXPECT_EQ(on, mesh);

    // The copy is observed: its own changes reach the handler.
    ASSERT_EQ(NoError, ChangeMesh(copies[0], [](API_MeshType& m, API_Element& mask) {
        m.contPen = 9;
        ACAPI_ELEMENT_MASK_SET(mask, API_MeshType, contPen);
    }));
    EXPECT_EQ(catcher.Last().event, APINotifyElement_Change);
}

// ---------------------------------------------------------------------------------------
// Changes

TEST(TerrainNotify, ASkirtSwitchedOffIsShownAgainWithMessage30Once)
{
    kvtest::AddonSession session;
    const API_Guid mesh = MakeTerrain(0);
    TerrainChain chain;
    kvtest::CollectorProbe catcher(chain.Before(), chain.After());
    kvtest::ScriptedUser user;
    // Scripted before the change, because the alert comes up while the settings call is still
    // running.
    user->Alert(1, kSkirtMessage);
    ASSERT_EQ(NoError, ChangeMesh(mesh, [](API_MeshType& m, API_Element& mask) {
        m.skirt = 0;
        ACAPI_ELEMENT_MASK_SET(mask, API_MeshType, skirt);
    }));
    EXPECT_TRUE(chain.lastOk);
    EXPECT_EQ(Read(mesh).mesh().skirt, 1);
    // The flag is global and outlives this change. Left set, it would carry over into the next
    // one.
    EXPECT_FALSE(gSkirtMadeVisible);
}

TEST(TerrainNotify, ALevelRaisedBy2RaisesEveryDependantAndPassesMaterialAndSkirtOn)
{
    kvtest::AddonSession session;
    const API_Guid mesh = MakeTerrain(0);
    // A second terrain with its own wall serves as the control: it shows that the change is
    // limited to objects of the changed mesh.
    const API_Guid other = MakeTerrain(30);
    Dependants on(mesh);
    const API_Guid elsewhere = Attached(LibParts::Wall, Entity_Wall, other, 35, 5);
    std::vector<double> levels;
    // Levels are stored in the order of on.objects, so index i below pairs each object with its
    // own earlier level.
    for (const Placed& p : on.objects)
        levels.push_back(Level(p.guid));
    TerrainChain chain;
    kvtest::CollectorProbe catcher(chain.Before(), chain.After());
    const double levelWas = Read(mesh).mesh().level;
    ASSERT_EQ(NoError, ChangeMesh(mesh, [&](API_MeshType& m, API_Element& mask) {
        // Level, side material and skirt level change in one operation, so a single notification
        // has to pass on all three.
        m.level = levelWas + 2.0;
        m.sideMat = 17;
        m.skirtLevel = 6.5;
        ACAPI_ELEMENT_MASK_SET(mask, API_MeshType, level);
        ACAPI_ELEMENT_MASK_SET(mask, API_MeshType, sideMat);
        ACAPI_ELEMENT_MASK_SET(mask, API_MeshType, skirtLevel);
    }));
    EXPECT_TRUE(chain.lastOk);
    for (std::size_t i = 0; i < on.objects.size(); ++i) {
        const Placed& p = on.objects[i];
        SCOPED_TRACE(p.name);
        // Stops here if the object is gone, since the checks that follow read from it.
        ASSERT_TRUE(Exists(p.guid));
        EXPECT_NEAR(Level(p.guid), levels[i] + 2.0, kEps);
        if (p.takesSkirt) {
            EXPECT_NEAR(Skirt(p.guid, p.kind), 6.5, kEps);
            // Compares two truths: the road must hold 17, while the retaining wall, which takes
            // the skirt but not the material, must hold anything but 17.
            EXPECT_EQ(ShortParam(p.guid, p.kind, 9) == 17, p.takesMaterial);
        } else {
            EXPECT_NE(Skirt(p.guid, p.kind), 6.5);
        }
    }
    EXPECT_NEAR(Level(elsewhere), 0.0, kEps) << "an object of another terrain stays";
}

TEST(TerrainNotify, ChangingOnlyPensTouchesNoDependant)
{
    kvtest::AddonSession session;
    const API_Guid mesh = MakeTerrain(0);
    Dependants on(mesh);
    // Each object is reduced to level, skirt and modification stamp. The stamp also gives away an
    // object that was rewritten with the same values, which the two numbers alone would miss.
    std::vector<std::string> before;
    for (const Placed& p : on.objects)
        before.push_back(std::to_string(Level(p.guid)) + "/" +
                         std::to_string(Skirt(p.guid, p.kind)) + "/" + std::to_string(Read(p.guid).header.modiStamp));
    TerrainChain chain;
    kvtest::CollectorProbe catcher(chain.Before(), chain.After());
    ASSERT_EQ(NoError, ChangeMesh(mesh, [](API_MeshType& m, API_Element& mask) {
        m.contPen = 3;
        m.levelPen = 4;
        ACAPI_ELEMENT_MASK_SET(mask, API_MeshType, contPen);
        ACAPI_ELEMENT_MASK_SET(mask, API_MeshType, levelPen);
    }));
    EXPECT_TRUE(chain.lastOk);
    for (std::size_t i = 0; i < on.objects.size(); ++i) {
        const Placed& p = on.objects[i];
        EXPECT_EQ(std::to_string(Level(p.guid)) + "/" + std::to_string(Skirt(p.guid, p.kind)) + "/" +
                      std::to_string(Read(p.guid).header.modiStamp),
                  before[i])
            << p.name;
    }
}

TEST(TerrainNotify, ARefusedElevationEndsTheChainAndRestoresTheLayers)
{
    kvtest::AddonSession session;
    const API_Guid mesh = MakeTerrain(0);
    const API_Guid wall = Attached(LibParts::Wall, Entity_Wall, mesh, 5, 5);
    const short hidden = coretest::NewLayer("closed");
    // The wall moves while the layer is still open; the flags that hide and lock it are set only
    // afterwards.
    coretest::MoveToLayer(wall, hidden);
    const UInt32 flags = APILay_Hidden | APILay_Locked;
    coretest::SetLayerFlags(hidden, flags);
    TerrainChain chain;
    kvtest::CollectorProbe catcher(chain.Before(), chain.After());
    // Armed after the setup, so that the refusal falls in the handling of the change and not in
    // placing the wall. The user's own change still returns NoError; the failure shows only in the
    // chain.
    session.FailNext("ACAPI_Element_Edit", APIERR_GENERAL);
    ASSERT_EQ(NoError, ChangeMesh(mesh, [](API_MeshType& m, API_Element& mask) {
        m.level += 1.0;
        ACAPI_ELEMENT_MASK_SET(mask, API_MeshType, level);
    }));
    EXPECT_FALSE(chain.lastOk);
    EXPECT_EQ(catcher.Last().LastStep(), "terrain") << "the steps after the terrain handler did not run";
    // Masking with flags leaves other layer bits out of the comparison, but both the hidden and
    // the locked bit must be back.
    EXPECT_EQ(coretest::LayerFlags(hidden) & flags, flags);
    EXPECT_NEAR(Level(wall), 0.0, kEps);
}

// ---------------------------------------------------------------------------------------
// Edits

TEST(TerrainNotify, ADragMovesTheObjectsOnceAndTheCutAndFillFollowTheRoad)
{
    // Each pass gets its own session and so starts from a fresh project. In the second pass the
    // road is itself part of the drag and must not be moved again as a dependant.
    for (bool roadAlong : {false, true}) {
        SCOPED_TRACE(roadAlong ? "road dragged with the terrain" : "terrain alone");
        kvtest::AddonSession session;
        const API_Guid mesh = MakeTerrain(0);
        Dependants on(mesh);
        std::vector<API_Coord> was;
        for (const Placed& p : on.objects)
            was.push_back(Pos(p.guid));
        TerrainChain chain;
        kvtest::CollectorProbe catcher(chain.Before(), chain.After());
        std::vector<API_Guid> dragged{mesh};
        if (roadAlong) {
            dragged.push_back(on.road.result);
            // Observed so that the road's own drag is notified along with the terrain's.
            ASSERT_EQ(NoError, ACAPI_Element_AttachObserver(on.road.result));
        }
        ASSERT_EQ(NoError, kvhost::UserDrag(dragged, 3, 4));
        EXPECT_TRUE(chain.lastOk);
        for (std::size_t i = 0; i < on.objects.size(); ++i) {
            SCOPED_TRACE(on.objects[i].name);
            // The same offset holds in both passes. A road moved by the user and once more by the
            // handler would end at +6, +8.
            EXPECT_NEAR(Pos(on.objects[i].guid).x, was[i].x + 3, kEps);
            EXPECT_NEAR(Pos(on.objects[i].guid).y, was[i].y + 4, kEps);
        }
        // Measured against the road's present position, so the cut and fill must coincide with it
        // wherever it ended up.
        for (const API_Guid& g : {on.road.cut, on.road.fill}) {
            EXPECT_NEAR(Pos(g).x, Pos(on.road.result).x, kEps);
            EXPECT_NEAR(Pos(g).y, Pos(on.road.result).y, kEps);
        }
        // Each coloured area takes the terrain's new lowest corner as its origin.
        API_Box3D box{};
        // Read again after the drag, so the bounds are those of the moved mesh.
        API_Element m = Read(mesh);
        ASSERT_EQ(NoError, ACAPI_Database_CalcBounds(&m.header, &box));
        const API_Coord origin = Origin(on.objects[3].guid);
        EXPECT_NEAR(origin.x, box.xMin, kEps);
        EXPECT_NEAR(origin.y, box.yMin, kEps);
        // Fixes the corner to a number. Without it, an origin and a box that had both stayed
        // behind would still agree with each other.
        EXPECT_NEAR(box.xMin, 3.0, kEps);
    }
}

TEST(TerrainNotify, AGeneralEditChangesNothing)
{
    kvtest::AddonSession session;
    const API_Guid mesh = MakeTerrain(0);
    const API_Guid wall = Attached(LibParts::Wall, Entity_Wall, mesh, 5, 5);
    // The whole project as text, so a change to any element shows up and not only one to the wall.
    const std::string before = kvhost::ProjectJson();
    QM_List<API_Elem_Head> heads;
    heads.AddData(Read(mesh).header, -1);
    API_ActTranPars general{};
    general.typeID = APIEdit_General;
    // A real displacement is filled in on purpose: a handler that ignored typeID and treated this
    // as a drag would move the wall from 5 to 10.
    general.theDisp = {5, 5, 0};
    general.theCosA = 1;
    // Called directly, without the chain or the collector, so the edit type is entirely the test's
    // choice.
    TerrainNotifyCls handler;
    EXPECT_TRUE(Within([&] { return handler.EditCmd(heads, &general); }));
    EXPECT_EQ(kvhost::ProjectJson(), before);
    EXPECT_NEAR(Pos(wall).x, 5.0, kEps);
}

TEST(TerrainNotify, WithTwoTerrainsEachContourObjectAndSlopeRangeMovesWithItsOwn)
{
    kvtest::AddonSession session;
    const API_Guid a = MakeTerrain(0);
    const API_Guid b = MakeTerrain(30);
    const API_Guid contourA = Attached(LibParts::ContourLines, Entity_ContourLine, a, 1, 1);
    const API_Guid contourB = Attached(LibParts::ContourLines, Entity_ContourLine, b, 31, 1);
    // The slope ranges are placed with a null terrain GUID, so only their position, x = 5 or x =
    // 35, can tell which terrain they belong to.
    const API_Guid slopeA = Attached(LibParts::SlopeRange, Entity_SlopeRange, APINULLGuid, 5, 5);
    const API_Guid slopeB = Attached(LibParts::SlopeRange, Entity_SlopeRange, APINULLGuid, 35, 5);
    TerrainChain chain;
    kvtest::CollectorProbe catcher(chain.Before(), chain.After());

    // Only a moves: its contour object goes from y = 1 to 21 and its slope range from 5 to 25,
    // while those of b stay.
    ASSERT_EQ(NoError, kvhost::UserDrag({a}, 0, 20));
    EXPECT_TRUE(chain.lastOk);
    EXPECT_NEAR(Pos(contourA).y, 21.0, kEps);
    EXPECT_NEAR(Pos(slopeA).y, 25.0, kEps);
    EXPECT_NEAR(Pos(contourB).y, 1.0, kEps);
    EXPECT_NEAR(Pos(slopeB).y, 5.0, kEps);

    // Both terrains rotated together: each object turns once.
    ASSERT_EQ(NoError, kvhost::UserRotate({a, b}, {0, 0}, std::acos(-1.0)));
    EXPECT_TRUE(chain.lastOk);
    EXPECT_NEAR(Pos(contourA).x, -1.0, kEps);
    EXPECT_NEAR(Pos(contourA).y, -21.0, kEps);
    EXPECT_NEAR(Pos(contourB).x, -31.0, kEps);
    EXPECT_NEAR(Pos(slopeB).x, -35.0, kEps);
    EXPECT_NEAR(Pos(slopeA).y, -25.0, kEps);
}

// ---------------------------------------------------------------------------------------
// Deletions

TEST(TerrainNotify, DeletingATerrainDeletesItsObjectsOnly)
{
    kvtest::AddonSession session;
    const API_Guid mesh = MakeTerrain(0);
    const API_Guid other = MakeTerrain(30);
    Dependants on(mesh);
    const API_Guid stays = Attached(LibParts::Building, Entity_Building, other, 35, 5);
    TerrainChain chain;
    kvtest::CollectorProbe catcher(chain.Before(), chain.After());
    ASSERT_EQ(NoError, kvhost::UserDelete({mesh}));
    EXPECT_TRUE(chain.lastOk);
    for (const Placed& p : on.objects)
        EXPECT_FALSE(Exists(p.guid)) << p.name;
    // The cut is not in on.objects, so it is checked apart from the loop; it has to go together
    // with its road.
    EXPECT_FALSE(Exists(on.road.cut));
    EXPECT_TRUE(Exists(stays));
    EXPECT_TRUE(Exists(other));
}

TEST(TerrainNotify, ADetachedWallSurvivesAnUnrelatedDeletion)
{
    kvtest::AddonSession session;
    const API_Guid mesh = MakeTerrain(0);
    const API_Guid wall = Attached(LibParts::Wall, Entity_Wall, mesh, 5, 5);
    // A copied wall is detached from its terrain: its record names no terrain.
    const API_Guid copy = Attached(LibParts::Wall, Entity_Wall, APINULLGuid, 6, 5);
    // A hotspot has nothing to do with any terrain. It is observed so that its deletion still runs
    // the chain, which the event check below confirms.
    const API_Guid hotspot = kvtest::MakeHotspot(50, 50);
    ASSERT_EQ(NoError, ACAPI_Element_AttachObserver(hotspot));
    TerrainChain chain;
    kvtest::CollectorProbe catcher(chain.Before(), chain.After());
    ASSERT_EQ(NoError, kvhost::UserDelete({hotspot}));
    EXPECT_EQ(catcher.Last().event, APINotifyElement_Delete);
    EXPECT_TRUE(chain.lastOk);
    EXPECT_TRUE(Exists(wall));
    // The null terrain GUID in this wall's record must not be taken for a match with something
    // deleted.
    EXPECT_TRUE(Exists(copy));
}

// ---------------------------------------------------------------------------------------
// The floor plan

TEST(TerrainNotify, HandlersWorkOnTheFloorPlanAndARefusedSwitchEndsTheChain)
{
    kvtest::AddonSession session;
    const API_Guid mesh = MakeTerrain(0);
    const API_Guid wall = Attached(LibParts::Wall, Entity_Wall, mesh, 5, 5);
    TerrainChain chain;
    chain.threeDInFront = true;
    kvtest::CollectorProbe catcher(chain.Before(), chain.After());
    ASSERT_EQ(NoError, kvhost::UserDrag({mesh}, 1, 0));
    EXPECT_TRUE(chain.lastOk);
    // The wall was moved on the floor plan, yet the 3D model must be the current database again
    // once the chain is done.
    EXPECT_EQ(kvtest::CurrentDb(), APIWind_3DModelID);
    ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_FloorPlanID));
    EXPECT_NEAR(Pos(wall).x, 6.0, kEps);

    // Armed only after the first drag has succeeded, so that the wall's 6.0 is a known starting
    // point for the refused one.
    session.FailNext("ACAPI_Database_ChangeCurrentDatabase", APIERR_GENERAL);
    ASSERT_EQ(NoError, kvhost::UserDrag({mesh}, 1, 0));
    // The first step of the collector's chain meets the refusal, and the chain ends there.
    EXPECT_EQ(catcher.Last().Step("road"), 0);
    EXPECT_EQ(catcher.Last().Step("terrain"), -1);
    ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_FloorPlanID));
    // The user's second drag did move the mesh; a wall that had followed would be at 7.
    EXPECT_NEAR(Pos(wall).x, 6.0, kEps) << "nothing moved without the floor plan";
}

TEST(TerrainNotify, ElevatingOrMirroringATerrainTakesItsObjectsAlong)
{
    kvtest::AddonSession session;
    const API_Guid mesh = MakeTerrain(0);
    const API_Guid wall = Attached(LibParts::Wall, Entity_Wall, mesh, 2, 3);
    const API_Guid other = MakeTerrain(30);
    const API_Guid stays = Attached(LibParts::Wall, Entity_Wall, other, 32, 3);
    TerrainChain chain;
    kvtest::CollectorProbe catcher(chain.Before(), chain.After());
    // Elevation arrives as an edit of the mesh, not as a settings change, and must still raise the
    // wall from 0 to 1.5.
    ASSERT_EQ(NoError, kvhost::UserElevate({mesh}, 1.5));
    EXPECT_TRUE(chain.lastOk);
    EXPECT_NEAR(Level(wall), 1.5, kEps);
    EXPECT_NEAR(Level(stays), 0.0, kEps);
    // The axis is the vertical line x = 5, so the wall at x = 2 lands at 10 - 2 = 8.
    ASSERT_EQ(NoError, kvhost::UserMirror({mesh}, {5, 0}, {5, 10}));
    EXPECT_TRUE(chain.lastOk);
    EXPECT_NEAR(Pos(wall).x, 8.0, kEps);
    // Position alone is not enough: the object itself must be flipped, or it would be moved but
    // not mirrored.
    EXPECT_TRUE(Read(wall).object().reflected);
    EXPECT_NEAR(Pos(stays).x, 32.0, kEps);
}
