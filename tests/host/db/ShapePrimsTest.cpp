// The host's 2D drawing of every element kind as shape primitives: the kinds and
// their geometry, the fill border record, references of groups and section
// elements, stand-in drawings of library parts, and the refusals.
#include "API/ShapePrims.h"
#include "Drawing.h"
#include "API/LibPart.h"
#include "Fixtures.h"
#include "IO/Location.h"
#include "SessionLibrary.h"

#include <cmath>

using namespace dbtest;

namespace {

constexpr double kPi = 3.14159265358979323846;

// What one or more Explode calls delivered. prims takes every primitive in order of arrival, while
// the other vectors grow only for their own kinds, so their indices differ: in the drawing "5 3 5
// " the second polyline is prims[2] but coords[1].
struct Got {
    std::vector<API_PrimElement> prims;
    std::vector<std::vector<API_Coord>> coords;  // polylines and polygons, 1-based as passed
    std::vector<std::vector<Int32>> ends;
    std::vector<std::string> texts;
    std::vector<API_PrimHatchBorder> borders;
    std::vector<API_PrimElemRef> refs;
};
// The callback has no parameter for the caller's own data, so Explode sets the target here before
// it starts the enumeration. It keeps pointing at the last Got afterwards, so Collect is for use
// through Explode only.
Got* gGot = nullptr;

// What a1 and a2 point to depends on the primitive's typeID, so each case casts them for itself.
// Coordinates, ends, texts and records are copied here, and the tests look at the copies once the
// enumeration is over.
GSErrCode Collect(const API_PrimElement* p, const void* a1, const void* a2, const void*)
{
    gGot->prims.push_back(*p);
    switch (p->header.typeID) {
    case API_PrimPLineID: {
        auto c = static_cast<const API_Coord*>(a1);
        // Entry 0 is the unused one of a 1-based array, hence one more than nCoords: a run of 2
        // points copies 3 entries, and its points are at [1] and [2].
        gGot->coords.emplace_back(c, c + p->pline.nCoords + 1);
        break;
    }
    case API_PrimPolyID: {
        auto c = static_cast<const API_Coord*>(a1);
        auto e = static_cast<const Int32*>(a2);
        gGot->coords.emplace_back(c, c + p->poly.nCoords + 1);
        // The ends have a leading 0 before one entry per contour, so two contours give three
        // entries, such as 0, 5, 9.
        gGot->ends.emplace_back(e, e + p->poly.nSubPolys + 1);
        break;
    }
    case API_PrimTextID:
        gGot->texts.push_back(GS::UniString(static_cast<const GS::UniChar*>(a1)).ToUTF8());
        break;
    case API_PrimCtrl_HatchBorderBeginID: gGot->borders.push_back(*static_cast<const API_PrimHatchBorder*>(a1)); break;
    case API_PrimCtrl_ElemRefID: gGot->refs.push_back(*static_cast<const API_PrimElemRef*>(a1)); break;
    default: break;
    }
    return NoError;
}

// Leaving `type` at its default looks the element up by GUID alone; a type that is given must be
// the element's own, or the call is refused. `got` is added to, not cleared, so a test that uses
// it again resets it first.
GSErrCode Explode(const API_Guid& guid, Got& got, API_ElemTypeID type = API_ZombieElemID)
{
    gGot = &got;
    API_Elem_Head head{};
    head.typeID = type;
    head.guid = guid;
    return ACAPI_Element_ShapePrims(head, Collect);
}

// The type numbers in order, each followed by a blank, so expected strings end in one too. In
// these tests 1 is a point, 2 a line, 3 an arc, 4 a text, 5 a polyline, 6 a triangle, 7 a polygon
// and 18 an element reference; 10 and 11, 14 and 15, 16 and 17 are the begin and end of a fill
// border, a text block and an object.
std::string Kinds(const Got& g)
{
    std::string s;
    for (const API_PrimElement& p : g.prims)
        s += std::to_string(p.header.typeID) + " ";
    return s;
}

// Takes over the memo: its handles are disposed of whether or not the creation succeeded, so the
// caller must not use them again. The new GUID is left in e.header.guid, where several tests read
// it. The check is an EXPECT because a fatal ASSERT cannot be used in a function that returns a
// value.
API_Guid Create(API_Element& e, API_ElementMemo* memo = nullptr)
{
    EXPECT_EQ(NoError, Command([&] { return ACAPI_Element_Create(&e, memo); }));
    if (memo)
        ACAPI_DisposeElemMemoHdls(memo);
    return e.header.guid;
}

// Makes an element from its contours. `pts` comes without the unused entry 0, which is added here,
// but `ends` must bring its leading 0, and arcs count points from 1. Closed shapes repeat the
// first point of each contour at its end. Only the four types in the switch may be passed, since
// `poly` is written through after it.
API_Guid PolyElement(API_ElemTypeID type, std::vector<API_Coord> pts, std::vector<Int32> ends,
                     std::vector<API_PolyArc> arcs = {})
{
    API_Element e = Blank(type);
    API_ElementMemo memo{};
    // Must come before the handle is made and the points are counted: both rely on entry 0 being
    // there.
    pts.insert(pts.begin(), API_Coord{0, 0});
    memo.coords = HandleOf(pts);
    memo.pends = HandleOf(ends);
    if (!arcs.empty())
        memo.parcs = HandleOf(arcs);
    // The counts leave out the leading entries: a square slab has 5 points and one contour, from 6
    // stored coordinates and the ends {0, 5}.
    API_Polygon* poly = nullptr;
    switch (type) {
    case API_PolyLineID: poly = &e.polyLine().poly; break;
    case API_HatchID: poly = &e.hatch().poly; break;
    case API_SlabID: poly = &e.slab().poly; break;
    case API_ZoneID: poly = &e.zone().poly; break;
    default: break;
    }
    *poly = {Int32(pts.size() - 1), Int32(ends.size() - 1), Int32(arcs.size())};
    if (type == API_HatchID)
        e.hatch().contPen = 3;
    return Create(e, &memo);
}

}  // namespace

TEST(ShapePrims, SimpleElementsDrawTheirOwnPrimitive)
{
    kvhost::Session s;
    API_Guid hot;
    ASSERT_EQ(NoError, CreateHotspot(1, 2, &hot));
    API_Element line = Blank(API_LineID);
    line.line().begC = {0, 0};
    line.line().endC = {3, 4};
    Create(line);
    API_Element arc = Blank(API_ArcID);
    arc.arc().origC = {1, 1};
    arc.arc().r = 2;
    arc.arc().begAng = 0.5;
    arc.arc().endAng = 1.5;
    arc.arc().reflected = true;
    Create(arc);
    API_Element circle = Blank(API_CircleID);
    circle.arc().origC = {5, 5};
    circle.arc().r = 1;
    Create(circle);

    Got g;
    ASSERT_EQ(NoError, Explode(hot, g));
    ASSERT_EQ(Kinds(g), "1 ");
    EXPECT_EQ(g.prims[0].point.loc.x, 1);
    EXPECT_EQ(g.prims[0].point.loc.y, 2);
    EXPECT_TRUE(g.prims[0].header.elemGuid == hot);

    // Explode appends, so without the reset the hotspot's point would still stand first.
    g = {};
    ASSERT_EQ(NoError, Explode(line.header.guid, g, API_LineID));
    ASSERT_EQ(Kinds(g), "2 ");
    EXPECT_EQ(g.prims[0].line.c2.y, 4);

    g = {};
    ASSERT_EQ(NoError, Explode(arc.header.guid, g));
    ASSERT_EQ(Kinds(g), "3 ");
    EXPECT_EQ(g.prims[0].arc.begAng, 0.5);
    EXPECT_EQ(g.prims[0].arc.endAng, 1.5);
    EXPECT_TRUE(g.prims[0].arc.reflected);  // passed on: the receiver turns it round

    g = {};
    ASSERT_EQ(NoError, Explode(circle.header.guid, g));
    ASSERT_EQ(Kinds(g), "3 ");
    EXPECT_TRUE(g.prims[0].arc.whole);
    // No angles were set for the circle; the primitive must span the full turn all the same.
    EXPECT_NEAR(g.prims[0].arc.endAng - g.prims[0].arc.begAng, 2 * kPi, 1e-12);
}

TEST(ShapePrims, PolylineRunsAndArcEdges)
{
    kvhost::Session s;
    // (0,0) -> (2,0) arc of π -> (2,2) -> (0,2): a run, the arc, a run.
    const API_Guid g1 = PolyElement(API_PolyLineID, {{0, 0}, {2, 0}, {2, 2}, {0, 2}}, {0, 4}, {{2, 3, kPi}});
    Got g;
    ASSERT_EQ(NoError, Explode(g1, g));
    ASSERT_EQ(Kinds(g), "5 3 5 ");
    EXPECT_EQ(g.prims[0].pline.nCoords, 2);
    // The edge from (2,0) to (2,2) is a chord of length 2. With an angle of π it is the diameter,
    // so the radius is 1 and the centre (2,1).
    EXPECT_NEAR(g.prims[1].arc.r, 1, 1e-12);
    EXPECT_NEAR(g.prims[1].arc.orig.x, 2, 1e-12);
    EXPECT_NEAR(g.prims[1].arc.orig.y, 1, 1e-12);
    EXPECT_NEAR(g.prims[1].arc.endAng - g.prims[1].arc.begAng, kPi, 1e-12);
    // coords[1] is the second run, prims[2]. It starts at (2,2), where the arc ended, and goes on
    // to (0,2).
    EXPECT_EQ(g.coords[1][1].x, 2);
    EXPECT_EQ(g.coords[1][2].x, 0);
}

TEST(ShapePrims, FillIsItsBorderGroupAroundOnePolygonOfAllContours)
{
    kvhost::Session s;
    const API_Guid fill = PolyElement(API_HatchID,
                                      {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {2, 2}, {4, 2}, {4, 4}, {2, 2}},
                                      {0, 5, 9});
    Got g;
    ASSERT_EQ(NoError, Explode(fill, g));
    ASSERT_EQ(Kinds(g), "10 7 11 ");
    ASSERT_EQ(g.borders.size(), 1u);
    EXPECT_TRUE(g.borders[0].contourDrawn);
    EXPECT_EQ(g.borders[0].contPen, 3);
    EXPECT_EQ(g.prims[1].poly.nCoords, 9);
    EXPECT_EQ(g.prims[1].poly.nSubPolys, 2);
    EXPECT_EQ(g.ends[0], (std::vector<Int32>{0, 5, 9}));
    // The outer contour takes points 1 to 5, its closing point included, so point 6 is the first
    // of the inner one, (2,2).
    EXPECT_EQ(g.coords[0][6].x, 2);
}

TEST(ShapePrims, SlabOutlineIsItsEdgesWithArcs)
{
    kvhost::Session s;
    const API_Guid slab = PolyElement(API_SlabID, {{0, 0}, {3, 0}, {3, 4}, {0, 4}, {0, 0}}, {0, 5}, {{2, 3, -kPi / 2}});
    Got g;
    ASSERT_EQ(NoError, Explode(slab, g));
    ASSERT_EQ(Kinds(g), "2 3 2 2 ");
    // A clockwise edge is drawn counter-clockwise from its end.
    const API_PrimArc& a = g.prims[1].arc;
    EXPECT_NEAR(a.endAng - a.begAng, kPi / 2, 1e-12);
    // The centre plus the radius at begAng is where the drawn arc starts: (3,4), the second point
    // of the edge, and not (3,0).
    EXPECT_NEAR(a.orig.x + a.r * std::cos(a.begAng), 3, 1e-12);
    EXPECT_NEAR(a.orig.y + a.r * std::sin(a.begAng), 4, 1e-12);
}

TEST(ShapePrims, MeshDrawsOutlineAndLevelLines)
{
    kvhost::Session s;
    API_ElementMemo memo{};
    API_Element mesh = MeshWithMemo(memo);
    Create(mesh, &memo);
    Got g;
    ASSERT_EQ(NoError, Explode(mesh.header.guid, g));
    // Four edges, the two-point level line, the single level point.
    EXPECT_EQ(Kinds(g), "2 2 2 2 5 1 ");
}

TEST(ShapePrims, SplineIsAPolylineThroughItsPoints)
{
    kvhost::Session s;
    API_Element e = Blank(API_SplineID);
    API_ElementMemo memo{};
    // Unlike a polygon's, a spline's coordinates have no unused entry 0.
    memo.coords = HandleOf<API_Coord>({{0, 0}, {3, 0}, {3, 3}});
    memo.bezierDirs = HandleOf<API_SplineDir>({{0, 1, 0}, {1, 1, kPi / 2}, {1, 0, kPi / 2}});
    Create(e, &memo);
    Got g;
    ASSERT_EQ(NoError, Explode(e.header.guid, g));
    ASSERT_EQ(Kinds(g), "5 ");
    const auto& c = g.coords[0];
    // Three points make two segments of 32 steps each, and the starting point makes 65. Counted
    // from 1, the middle point is at 33 and the last at 65.
    EXPECT_EQ(g.prims[0].pline.nCoords, 65);
    EXPECT_NEAR(c[1].x, 0, 1e-12);
    EXPECT_NEAR(c[33].x, 3, 1e-12);  // the middle point at parameter 1
    EXPECT_NEAR(c[65].y, 3, 1e-12);
}

TEST(ShapePrims, TextAndZoneStampAreTextBlocks)
{
    kvhost::Session s;
    API_Element t = Blank(API_TextID);
    t.text().loc = {1, 1};
    t.text().size = 2.5;
    API_ElementMemo memo{};
    // The content carries its terminating zero, which nChars does not count: five bytes, four
    // characters.
    memo.textContent = HandleOf<char>({'H', 'a', 'n', 'g', 0});
    Create(t, &memo);
    Got g;
    ASSERT_EQ(NoError, Explode(t.header.guid, g));
    ASSERT_EQ(Kinds(g), "14 4 15 ");
    EXPECT_EQ(g.texts[0], "Hang");
    EXPECT_EQ(g.prims[1].text.nChars, 4);
    EXPECT_EQ(g.prims[1].text.size, 2.5);
}

TEST(ShapePrims, ObjectWithoutStandInDrawsItsBoxAndSaysSo)
{
    kvhost::Session s;
    API_Element o = Blank(API_ObjectID);
    o.object().pos = {1, 1};
    o.object().xRatio = 3;
    o.object().yRatio = 4;
    o.object().angle = kPi / 2;
    Create(o);
    Got g;
    ASSERT_EQ(NoError, Explode(o.header.guid, g));
    ASSERT_EQ(Kinds(g), "16 2 2 2 2 17 ");
    // Turned a quarter: A runs up, B to the left.
    EXPECT_NEAR(g.prims[1].line.c2.x, 1, 1e-12);
    EXPECT_NEAR(g.prims[1].line.c2.y, 4, 1e-12);
    EXPECT_NEAR(g.prims[2].line.c2.x, -3, 1e-12);
    // The perimeter is 2 * (3 + 4) = 14. The loop skips prims[0] and prims[5], the begin and end
    // marks around the four edges.
    double len = 0;
    for (int i = 1; i <= 4; ++i)
        len += std::hypot(g.prims[i].line.c2.x - g.prims[i].line.c1.x, g.prims[i].line.c2.y - g.prims[i].line.c1.y);
    EXPECT_NEAR(len, 14, 1e-12);
    // The call succeeds with the box, so the journal is where the lack of a drawing shows.
    bool said = false;
    for (const auto& e : s.GetJournal().Entries())
        said = said || e.detail.find("no stand-in drawing") != std::string::npos;
    EXPECT_TRUE(said) << s.GetJournal().Text();
}

TEST(ShapePrims, StandInDrawingReplacesTheBox)
{
    kvhost::Session s;
    std::string error;
    ASSERT_TRUE(kvhost::lib::InstallAddonLibrary(std::string(KV_SOURCE_DIR) + "/resources/library", &error)) << error;
    ASSERT_EQ(NoError, ACAPI_Register_BuiltInLibrary());
    API_LibPart part{};
    const GS::UniString name = GS::UniString::FromUTF8("YT_Trunk_SubType");
    // The extra element copied is the terminating zero.
    std::copy(name.ToUStr(), name.ToUStr() + name.GetLength() + 1, part.docu_UName);
    ASSERT_EQ(NoError, ACAPI_LibPart_Search(&part, false, false));
    // The search may hand out a location, which is then the caller's to delete.
    delete part.location;
    // Registered in lower case and removed below in upper case, while the part's name is in mixed
    // case: names match whatever their case.
    kvhost::SetDrawingStandIn("yt_trunk_subtype", [](const API_Element& e, kvhost::PrimBuilder& out) {
        API_PrimHatchBorder border{};
        border.fillInd = 7;
        const API_Coord p = e.object().pos;
        out.Fill({{p, {p.x + 1, p.y}, {p.x + 1, p.y + 1}, p}}, {}, border);
        out.Tri(p, {p.x + 1, p.y}, {p.x, p.y + 1});
    });
    API_Element o = Blank(API_ObjectID);
    o.object().libInd = part.index;
    o.object().pos = {5, 5};
    Create(o);
    Got g;
    ASSERT_EQ(NoError, Explode(o.header.guid, g));
    ASSERT_EQ(Kinds(g), "16 10 7 11 6 17 ");
    EXPECT_EQ(g.borders[0].fillInd, 7);
    EXPECT_FALSE(g.borders[0].contourDrawn);
    EXPECT_EQ(g.coords[0][1].x, 5);

    kvhost::RemoveDrawingStandIn("YT_TRUNK_SUBTYPE");
    g = {};
    ASSERT_EQ(NoError, Explode(o.header.guid, g));
    EXPECT_EQ(Kinds(g), "16 2 2 2 2 17 ");
}

TEST(ShapePrims, GroupsAndSectionElementsDrawByReference)
{
    kvhost::Session s;
    API_Element group = Blank(API_GroupID);
    Create(group);
    API_Element a = Blank(API_HotspotID), b = Blank(API_LineID);
    // The group has to be created first, as its members need its GUID.
    a.header.groupGuid = b.header.groupGuid = group.header.guid;
    b.line().endC = {1, 1};
    Create(a);
    Create(b);
    Got g;
    ASSERT_EQ(NoError, Explode(group.header.guid, g));
    ASSERT_EQ(Kinds(g), "18 18 ");
    EXPECT_TRUE(g.refs[0].guid == a.header.guid);
    EXPECT_EQ(g.refs[1].typeID, API_LineID);

    kvhost::AddViewWindow(APIWind_SectionID, "A-A");
    API_Guid cut;
    ASSERT_EQ(NoError, kvhost::AddSectionElement(1, b.header.guid, &cut));
    g = {};
    ASSERT_EQ(NoError, Explode(cut, g));
    ASSERT_EQ(Kinds(g), "18 ");
    // The section element refers to the line it was cut from, not to itself.
    EXPECT_TRUE(g.refs[0].guid == b.header.guid);
}

TEST(ShapePrims, CallbackResultEndsTheEnumeration)
{
    kvhost::Session s;
    const API_Guid slab = PolyElement(API_SlabID, {{0, 0}, {3, 0}, {3, 4}, {0, 4}, {0, 0}}, {0, 5});
    // A lambda passed as a plain function pointer cannot capture, so the counter is static. It is
    // set to zero on its own line because a static's initial value would not come back if the test
    // were repeated in the same process.
    static int calls;
    calls = 0;
    API_Elem_Head head{};
    head.guid = slab;
    auto stopAtSecond = [](const API_PrimElement*, const void*, const void*, const void*) -> GSErrCode {
        return ++calls == 2 ? APIERR_CANCEL : NoError;
    };
    // The callback's own code comes back unchanged. The slab has four edges, so a count of 2 shows
    // that the rest were not delivered.
    EXPECT_EQ(APIERR_CANCEL, ACAPI_Element_ShapePrims(head, stopAtSecond));
    EXPECT_EQ(calls, 2);
}

TEST(ShapePrims, Refusals)
{
    kvhost::Session s;
    API_Guid hot;
    ASSERT_EQ(NoError, CreateHotspot(0, 0, &hot));
    Got g;
    EXPECT_EQ(APIERR_BADID, Explode(API_Guid{1, 2}, g));
    EXPECT_EQ(APIERR_BADELEMENTTYPE, Explode(hot, g, API_LineID));
    API_Elem_Head head{};
    head.guid = hot;
    EXPECT_EQ(APIERR_BADPARS, ACAPI_Element_ShapePrims(head, nullptr));
    // Set only now, so that it is the next Explode that fails and not one of the calls above.
    s.FailNext("ACAPI_Element_ShapePrims", APIERR_GENERAL);
    EXPECT_EQ(APIERR_GENERAL, Explode(hot, g));
    // g was never reset, so this covers every Explode in the test: none of the refused calls
    // delivered a primitive.
    EXPECT_TRUE(g.prims.empty());
}
