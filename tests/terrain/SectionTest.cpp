// Road cross sections: placing them with the armed Object tool and linking them to their
// road, the update that moves a lowered profile into the road and carves the trench, a
// section without road, and the settings dialog's cases.
#include "Section.h"

#include "../features/RoadFixtures.h"
#include "../core/TrioFixtures.h"

#include "Mesh.h"
#include "QM_Fonts.h"
#include "Project.h"

#include <cmath>

namespace {

using namespace roadtest;

constexpr short kSectCompact = 32556;
constexpr short kSectExtended = 32520;

double MeshVolume(const API_Guid& guid)
{
    API_QuantityPar par{1e-5};
    API_ElementQuantity q{}, mask{};
    ACAPI_ELEMENT_QUANTITY_MASK_CLEAR(mask);
    ACAPI_ELEMENT_QUANTITY_MASK_SET(mask, mesh, volume);
    EXPECT_EQ(NoError, ACAPI_Element_GetQuantities(guid, &par, &q, &mask));
    return q.mesh.volume;
}

class Sections : public RoadScenario {
protected:
    QM_Long roadPart = -1;

    void SetUp() override
    {
        RoadScenario::SetUp();
        SectionCls defaults;
        gMain.sectionData = defaults.data;
        roadPart = coretest::PartIndex(LibParts::Road);
    }

    // Create on the road's result object, then the user's clicks with the Object tool; the
    // new objects go through the notification handler as the event chain hands them over.
    std::vector<API_Guid> PlaceSections(const API_Guid& result, std::vector<API_Coord> at)
    {
        user->Dialog(kSectCompact).OK();
        SectionCls section;
        section.libInd = roadPart;
        API_Element road = Get(result);
        EXPECT_EQ(section.Create(road), Err_None);
        std::vector<API_Guid> placed;
        for (API_Coord p : at) {
            API_Guid g{};
            EXPECT_EQ(NoError, kvhost::UserPlaceObject(p, &g));
            placed.push_back(g);
            QM_List<API_Elem_Head> heads;
            heads.AddData(Get(g).header, -1);
            SectionNotifyCls handler;
            EXPECT_TRUE(coretest::Within([&] { return handler.DoIt(APINotifyElement_New, heads); }));
        }
        return placed;
    }

    static API_Guid RoadOf(const API_Guid& section)
    {
        UserData link;
        API_Elem_Head head = Get(section).header;
        EXPECT_TRUE(link.FromEntity(Entity_Section, head, false));
        return QM_General::StringToGuid(link.roadID);
    }
};

TEST_F(Sections, PlacedSectionsBelongToTheirRoadAndACopyKeepsItsOwn)
{
    MakeTerrain(false);
    ASSERT_EQ(RoadAlong(MakePolyline({{0, 0}, {10, 0}}), 4, 2), Err_None);
    const API_Guid road1 = Roads().result[0];
    const std::vector<API_Guid> placed = PlaceSections(road1, {{3, 8}, {6, 8}});
    for (const API_Guid& s : placed) {
        EXPECT_TRUE(RoadOf(s) == road1);
        EXPECT_EQ(Real(s, "sezione"), 1);
        EXPECT_EQ(Real(s, "flag_modificato"), 0);
        API_Element e = Get(s);
        EXPECT_TRUE(SectionCls::IsSection(e, long(roadPart)));
    }
    // The road's own objects are no sections.
    API_Element result = Get(road1);
    EXPECT_FALSE(SectionCls::IsSection(result, long(roadPart)));
    GS::Array<API_Guid> all;
    for (const API_Guid& g : kvhost::AllElements())
        all.Push(g);
    ASSERT_TRUE(SectionCls::GetSections(all, long(roadPart)));
    EXPECT_EQ(all.GetSize(), 2u);

    // A second road and a section for it; then a copy of a section of the first road.
    ASSERT_EQ(RoadAlong(MakePolyline({{0, 6}, {10, 6}}), 2, 2), Err_None);
    API_Guid road2{};
    for (const API_Guid& g : Roads().result)
        if (!(g == road1))
            road2 = g;
    const std::vector<API_Guid> other = PlaceSections(road2, {{1, 9}});
    EXPECT_TRUE(RoadOf(other[0]) == road2);
    std::vector<API_Guid> copies;
    ASSERT_EQ(NoError, kvhost::UserCopy({placed[0]}, 1, 0, &copies));
    QM_List<API_Elem_Head> heads;
    heads.AddData(Get(copies[0]).header, -1);
    SectionNotifyCls handler;
    EXPECT_TRUE(coretest::Within([&] { return handler.NewCmd(heads); }));
    EXPECT_TRUE(RoadOf(copies[0]) == road1) << "a pasted section keeps its road";
}

// On z = c + g x with the road along x: the section's profile lowered by d, the update carves
// a trench of L (w d + d² / (2 tan aL) + d² / (2 tan aR)).
TEST_F(Sections, ALoweredProfileCarvesTheTrench)
{
    const Plane plane{0.2, 0, 10};
    MakeTerrain(true, plane);
    gMain.roadData.leftCutAngle = kQM_Pi / 3;
    gMain.roadData.rightCutAngle = kQM_Pi / 4;
    ASSERT_EQ(RoadAlong(MakePolyline({{0, 0}, {10, 0}}), 4, 2), Err_None);
    const API_Guid road = Roads().result[0];
    const double v0 = MeshVolume(mesh.header.guid);
    const API_Guid section = PlaceSections(road, {{5, 8}})[0];

    // The user lowers the section's profile by d in the object's settings.
    const double d = 0.5;
    {
        API_ElementMemo memo{};
        ASSERT_EQ(NoError, ACAPI_Element_GetMemo(section, &memo, APIMemoMask_AddPars));
        RoadLP lp;
        lp.Bind(memo.params);
        QM_List<QM_Coord3DLong> l, r;
        ASSERT_TRUE(lp.perimetrobaseSX(l, 0) && lp.perimetrobaseDX(r, 0));
        for (QM_List<QM_Coord3DLong>* side : {&l, &r})
            for (QM_Long i = 0; i < side->count; ++i)
                (*side->handle)[i].coord.z -= d;
        short modified = 1;
        ASSERT_TRUE(lp.perimetrobaseSX(l, 1) && lp.perimetrobaseDX(r, 1) && lp.ShrtPar(modified, 63, 1));
        lp.Bind(nullptr);
        API_Element e = Get(section), mask{};
        ACAPI_ELEMENT_MASK_CLEAR(mask);
        GS::Array<API_Guid> one;
        one.Push(section);
        ASSERT_EQ(NoError, kvtest::InCommand([&] { return ACAPI_Element_ChangeParameters(one, &e, &memo, &mask); }));
        ACAPI_DisposeElemMemoHdls(&memo);
    }
    const std::vector<API_Guid> contours = ContourObjects();
    ASSERT_EQ(contours.size(), 1u);

    SectionCls update;
    update.libInd = roadPart;
    API_Element s = Get(section);
    const std::size_t depth = kvhost::UndoDepth();
    ASSERT_EQ(update.Update(s), Err_None);
    gIsCreating = false;
    EXPECT_EQ(kvhost::UndoDepth(), depth + 1);

    const double L = 10, w = 4;
    const double removed = L * (w * d + d * d / (2 * std::tan(kQM_Pi / 3)) + d * d / (2 * std::tan(kQM_Pi / 4)));
    EXPECT_NEAR(MeshVolume(mesh.header.guid), v0 - removed, 1e-6 * removed);
    // Inside the trench the terrain is the plane lowered by d.
    Mesh m;
    API_Element t = Get(mesh.header.guid);
    QM_List<QM_Coord3DLong> pts;
    for (API_Coord p : std::vector<API_Coord>{{2, 1}, {5, -1}, {8, 0.5}})
        pts.AddData(QM_Coord3DLong{{p.x, p.y, 0}, 0}, -1);
    double lo = 0, hi = 0;
    ASSERT_TRUE(coretest::Within([&] { return m.HeightsPoly2(t, pts, lo, hi); }));
    for (QM_Long i = 0; i < pts.count; ++i) {
        const QM_Coord3DLong& p = (*pts.handle)[i];
        EXPECT_NEAR(p.coord.z, plane(p.coord.x, p.coord.y) - d, 1e-9) << p.coord.x;
    }
    // The road took the heights, the section its geometry back, unflagged; the contour lines
    // were made again for the trench.
    for (const QM_Coord3DLong& p : GeometryOf(road).left)
        EXPECT_NEAR(p.coord.z, plane(p.coord.x, p.coord.y) - d, 1e-9);
    EXPECT_EQ(Real(section, "flag_modificato"), 0);
    const RoadGeometry own = GeometryOf(section, false), roadOwn = GeometryOf(road, false);
    ASSERT_EQ(own.left.size(), roadOwn.left.size());
    for (std::size_t i = 0; i < own.left.size(); ++i) {
        EXPECT_NEAR(own.left[i].coord.x, roadOwn.left[i].coord.x, 1e-12) << "the road's own frame";
        EXPECT_NEAR(own.left[i].coord.y, roadOwn.left[i].coord.y, 1e-12);
    }
    ASSERT_EQ(ContourObjects().size(), 1u);
    EXPECT_FALSE(ContourObjects()[0] == contours[0]);
}

// Its link record names no road any more (true), or a road whose objects were deleted.
class SectionsWithoutRoad : public Sections, public testing::WithParamInterface<bool> {};

TEST_P(SectionsWithoutRoad, ASectionWithoutRoadIsDeletedByItsUpdate)
{
    const bool clearLink = GetParam();
    {
        MakeTerrain(false);
        ASSERT_EQ(RoadAlong(MakePolyline({{0, 0}, {10, 0}}), 4, 2), Err_None);
        const auto roads = Roads();
        const API_Guid section = PlaceSections(roads.result[0], {{5, 8}})[0];
        if (clearLink) {
            API_Elem_Head head = Get(section).header;
            UserData link;
            ASSERT_TRUE(link.FromEntity(Entity_Section, head, false));
            link.roadID = QM_String();
            ASSERT_TRUE(coretest::Within([&] { return link.LinkEntity(Entity_Section, head); }));
        } else {
            GS::Array<API_Guid> road;
            for (const API_Guid& g : {roads.result[0], roads.cut[0], roads.fill[0]})
                road.Push(g);
            ASSERT_EQ(NoError, kvtest::InCommand([&] { return ACAPI_Element_Delete(road); }));
            ASSERT_EQ(RoadOf(section), roads.result[0]) << "the link still names the road";
        }
        SectionCls update;
        update.libInd = roadPart;
        API_Element s = Get(section);
        EXPECT_EQ(update.Update(s), Err_None);
        API_Element gone{};
        gone.header.guid = section;
        EXPECT_NE(NoError, ACAPI_Element_Get(&gone));
    }
}

INSTANTIATE_TEST_SUITE_P(LinkClearedOrRoadDeleted, SectionsWithoutRoad, testing::Bool());

TEST_F(Sections, DialogFlagsOnlyWhatChanged)
{
    ASSERT_TRUE(QM_Fonts::Load());  // as the add-on does when it starts
    SectionCls section;
    section.data.bottomLevel = 1.0;
    section.data.font = QM_String("No Such Font At All");
    QM_String fallback;
    ASSERT_TRUE(DefaultTextFontName(fallback));
    user->Dialog(kSectCompact)
        .Check([](short dialID) { EXPECT_GT(DGPopUpGetSelected(dialID, 27), 0); })
        .TypeReal(7, 1.0 + 5e-8)
        .Tick(44)
        .OK();
    ASSERT_FALSE(section.DlgHandleExit());
    for (short k = 0; k < kSectionChangeFlags; ++k)
        EXPECT_EQ(section.chg.flags[k], k == 16 || k == 9) << k;
    EXPECT_EQ(section.data.flipRight, 1);
    EXPECT_EQ(section.data.bottomLevel, 1.0);
    EXPECT_EQ(kvtest::Utf8(section.data.font), kvtest::Utf8(fallback));
}

}  // namespace

namespace {

// The road's re-fit failing inside the section's update is a failure of the update.
TEST_F(Sections, AFailedRoadRefitFailsTheUpdate)
{
    MakeTerrain(false);
    ASSERT_EQ(RoadAlong(MakePolyline({{0, 0}, {10, 0}}), 4, 2), Err_None);
    const API_Guid section = PlaceSections(Roads().result[0], {{5, 8}})[0];
    SectionCls update;
    update.libInd = roadPart;
    API_Element s = Get(section);
    session.FailNext("ACAPI_Element_SolidLink_GetTime", APIERR_BADID);
    EXPECT_EQ(update.Update(s), Err_ObjectModifyCreate);
    session.ClearFailures();
    GS::Array<API_Guid> meshes;
    ASSERT_EQ(NoError, ACAPI_Element_GetElemList(API_MeshID, &meshes));
    EXPECT_EQ(meshes.GetSize(), 1u) << "no terrain copy left";
}

// Editing sections: the first one's values shown, only the changed field written to each.
TEST_F(Sections, EditWritesOnlyTheChangedField)
{
    ASSERT_TRUE(QM_Fonts::Load());
    MakeTerrain(false);
    ASSERT_EQ(RoadAlong(MakePolyline({{0, 0}, {10, 0}}), 4, 2), Err_None);
    gMain.sectionData.textPen = 12;
    const std::vector<API_Guid> placed = PlaceSections(Roads().result[0], {{3, 8}});
    gMain.sectionData.textPen = 33;
    const std::vector<API_Guid> more = PlaceSections(Roads().result[0], {{6, 8}});
    QM_List<API_Element> selected;
    selected.AddData(Get(placed[0]), -1);
    selected.AddData(Get(more[0]), -1);
    user->Dialog(kSectCompact).ExpectLong(32, 12).Tick(42).OK();
    SectionCls edit;
    ASSERT_EQ(edit.Edit(selected), Err_None);
    EXPECT_EQ(Real(placed[0], "flip_left"), 1);
    EXPECT_EQ(Real(more[0], "flip_left"), 1);
    EXPECT_EQ(Real(placed[0], "font_pen"), 12);
    EXPECT_EQ(Real(more[0], "font_pen"), 33);
}

}  // namespace

namespace {

// With section windows in the project the update walks each of them and comes back to the
// floor plan; the sections on the plan and in a section window receive the road's geometry.
TEST_F(Sections, TheRoadUpdateWalksTheSectionWindowsAndReturns)
{
    MakeTerrain(false);
    ASSERT_EQ(RoadAlong(MakePolyline({{0, 0}, {10, 0}}), 4, 2), Err_None);
    const API_Guid road = Roads().result[0];
    Int32 first = 0;
    for (const char* name : {"S-1", "S-2"}) {
        const Int32 window = kvhost::AddViewWindow(APIWind_SectionID, name);
        first = first ? first : window;
        API_Guid marker{};
        ASSERT_EQ(NoError, kvhost::AddViewMarker(APIWind_SectionID, window, {5, -5}, &marker));
    }
    const API_Guid section = PlaceSections(road, {{2, 3}})[0];
    // One more placed by the user in the first section window, the Object tool still armed.
    ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_SectionID, first));
    API_Guid inView{};
    ASSERT_EQ(NoError, kvhost::UserPlaceObject({4, 3}, &inView));
    {
        QM_List<API_Elem_Head> heads;
        heads.AddData(Get(inView).header, -1);
        SectionNotifyCls handler;
        EXPECT_TRUE(coretest::Within([&] { return handler.DoIt(APINotifyElement_New, heads); }));
    }
    // The user marks each section's profile as changed and empties its left edge.
    const auto markChanged = [](const API_Guid& g) {
        API_ElementMemo memo{};
        ASSERT_EQ(NoError, ACAPI_Element_GetMemo(g, &memo, APIMemoMask_AddPars));
        RoadLP lp;
        lp.Bind(memo.params);
        short modified = 1;
        QM_List<API_Coord3D> none;
        ASSERT_TRUE(lp.ShrtPar(modified, 63, 1) && lp.roadSX(none, 1));
        lp.Bind(nullptr);
        API_Element e = Get(g), mask{};
        ACAPI_ELEMENT_MASK_CLEAR(mask);
        GS::Array<API_Guid> one;
        one.Push(g);
        ASSERT_EQ(NoError, kvtest::InCommand([&] { return ACAPI_Element_ChangeParameters(one, &e, &memo, &mask); }));
        ACAPI_DisposeElemMemoHdls(&memo);
    };
    markChanged(inView);
    ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_FloorPlanID));
    markChanged(section);
    RoadCls update;
    update.libInd = roadPart;
    API_Element r = Get(road);
    ASSERT_EQ(update.Update(r), Err_None);
    gIsCreating = false;
    API_DatabaseInfo db{};
    ASSERT_EQ(NoError, ACAPI_Database_GetCurrentDatabase(&db));
    EXPECT_EQ(db.typeID, APIWind_FloorPlanID);
    EXPECT_EQ(Real(section, "flag_modificato"), 0);
    const RoadGeometry got = GeometryOf(section, false), own = GeometryOf(road, false);
    ASSERT_EQ(got.leftSamples.size(), own.leftSamples.size());
    ASSERT_EQ(got.leftSamples.size(), 9u);
    for (std::size_t i = 0; i < own.leftSamples.size(); ++i)
        EXPECT_NEAR(got.leftSamples[i].z, own.leftSamples[i].z, 1e-12);
    // The section in the section window, read there.
    ASSERT_TRUE(kvhost::SetFrontWindow(APIWind_SectionID, first));
    EXPECT_EQ(Real(inView, "flag_modificato"), 0);
    const RoadGeometry inWindow = GeometryOf(inView, false);
    ASSERT_EQ(inWindow.leftSamples.size(), own.leftSamples.size());
    for (std::size_t i = 0; i < own.leftSamples.size(); ++i)
        EXPECT_NEAR(inWindow.leftSamples[i].z, own.leftSamples[i].z, 1e-12);
}

}  // namespace

namespace {

// A section with more profile vertices than its road changes only the vertices both have;
// the road's own objects, placed with no section armed, are never linked as sections.
TEST_F(Sections, OnlyTheVerticesBothHavePassAndRoadObjectsAreNoSections)
{
    MakeTerrain(false);
    ASSERT_EQ(RoadAlong(MakePolyline({{0, 0}, {10, 0}}), 4, 2), Err_None);
    const RoadObjects trio = Roads();
    QM_List<API_Elem_Head> heads;
    for (const API_Guid& g : {trio.cut[0], trio.fill[0], trio.result[0]})
        heads.AddData(Get(g).header, -1);
    SectionNotifyCls handler;
    ASSERT_TRUE(coretest::Within([&] { return handler.NewCmd(heads); }));
    for (const API_Guid& g : {trio.cut[0], trio.fill[0], trio.result[0]}) {
        UserData link;
        API_Elem_Head head = Get(g).header;
        EXPECT_FALSE(link.IsEntity(Entity_Section, head, false));
        EXPECT_TRUE(link.IsEntity(Entity_Road, head, false));
        EXPECT_EQ(Real(g, "sezione"), 0);
    }

    const API_Guid road = trio.result[0];
    const API_Guid section = PlaceSections(road, {{5, 8}})[0];
    {
        API_ElementMemo memo{};
        ASSERT_EQ(NoError, ACAPI_Element_GetMemo(section, &memo, APIMemoMask_AddPars));
        RoadLP lp;
        lp.Bind(memo.params);
        QM_List<QM_Coord3DLong> l;
        ASSERT_TRUE(lp.perimetrobaseSX(l, 0));
        ASSERT_EQ(l.count, 2);
        (*l.handle)[0].coord.z -= 0.25;
        (*l.handle)[1].coord.z -= 0.75;
        l.AddData(QM_Coord3DLong{{12, 0, -50}, 0}, -1);
        ASSERT_TRUE(lp.perimetrobaseSX(l, 1));
        lp.Bind(nullptr);
        API_Element e = Get(section), mask{};
        ACAPI_ELEMENT_MASK_CLEAR(mask);
        GS::Array<API_Guid> one;
        one.Push(section);
        ASSERT_EQ(NoError, kvtest::InCommand([&] { return ACAPI_Element_ChangeParameters(one, &e, &memo, &mask); }));
        ACAPI_DisposeElemMemoHdls(&memo);
    }
    const RoadGeometry before = GeometryOf(road, false);
    SectionCls update;
    update.libInd = roadPart;
    API_Element s = Get(section);
    ASSERT_EQ(update.Update(s), Err_None);
    gIsCreating = false;
    const RoadGeometry after = GeometryOf(road, false);
    ASSERT_EQ(after.left.size(), 2u);
    EXPECT_NEAR(after.left[0].coord.z, before.left[0].coord.z - 0.25, 1e-12);
    EXPECT_NEAR(after.left[1].coord.z, before.left[1].coord.z - 0.75, 1e-12);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(after.left[i].coord.x, before.left[i].coord.x) << "plan positions stay the road's";
        EXPECT_EQ(after.right[i].coord.z, before.right[i].coord.z);
    }
}

}  // namespace
