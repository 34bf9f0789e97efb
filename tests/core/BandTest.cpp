// BaseRSWCls: the scripted picks of a band's end sides and each refusal, the two edges of a
// fill, the outline joined from two offsets, and the temporary fill made of it.
#include "ObjectRSW.h"
#include "MeshFixtures.h"
#include "TrioFixtures.h"

#include "QM_Language.h"

#include "ScriptInput.h"
#include "ScriptedUser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

using coretest::Read;
using coretest::Within;
using kvhost::Inputs;

namespace {

// A 10 by 4 fill drawn counter-clockwise, its right side an arc, with a square hole.
API_Guid BandFill()
{
    // The memo's handles stay the caller's after Make, so they are disposed before the guid is
    // returned.
    API_Element e = kvtest::DefaultOf(API_HatchID);
    // Ten coordinates, two rings and one arc. Entry 0 of each ring table is a placeholder: the
    // outer side runs over coordinates 1 to 5 and the hole over 6 to 10, and both repeat their
    // first point to close.
    e.hatch().poly = {10, 2, 1};
    API_ElementMemo memo{};
    memo.coords = kvtest::HandleOf<API_Coord>(
        {{0, 0}, {0, 0}, {10, 0}, {10, 4}, {0, 4}, {0, 0}, {2, 1}, {2, 2}, {3, 2}, {3, 1}, {2, 1}});
    memo.pends = kvtest::HandleOf<Int32>({0, 5, 10});
    // The arc goes from coordinate 2, (10, 0), to coordinate 3, (10, 4). Half a radian over a
    // chord of 4 bulges outward by 2·tan(0.125), about 0.25, so its halfway point is near (10.25,
    // 2), just short of the picks at x = 10.3.
    memo.parcs = kvtest::HandleOf<API_PolyArc>({{2, 3, 0.5}});
    const API_Guid g = kvtest::Make(e, &memo);
    EXPECT_EQ(NoError, ACAPI_DisposeElemMemoHdls(&memo));
    return g;
}

// The fill read as the band features read theirs.
void ReadIn(BaseRSWCls& band, const API_Guid& fill)
{
    // HatchToData gets no fill as an argument, so sourceHead has to be set first.
    band.sourceHead = Read(fill).header;
    ASSERT_TRUE(band.HatchToData(false, true, false, false, false));
    // Only the four outer sides are segments here; the hole's four would make it eight.
    ASSERT_EQ(band.primSegs.count, 4);
}

// The 1-based index of the primitive with these ends, either way round.
QM_Long PrimOf(BaseRSWCls& band, API_Coord a, API_Coord b)
{
    // The ends alone have to identify the side: the same third value is passed for the arc side
    // too. A failed search is reported but does not stop the test.
    PrimSeg s{a, b, true};
    QM_Long k = 0;
    EXPECT_TRUE(band.SearchExtreme(s, k));
    return k;
}

// The codes used below: 20 for a pick on the hole, 21 for a clicked arc, 22 for the first side
// picked again, 23 for a point on no side, 24 for a side next to the first.
std::string Message(int code) { return coretest::SidePickRefusal(code); }

kvhost::PickOptions Prompt(const std::string& text)
{
    kvhost::PickOptions o;
    // The text is captured by value because the check runs when the pick is asked for, long after
    // this function has returned.
    o.check = [text](const kvhost::InputRequest& r) { EXPECT_EQ(r.prompt, text); };
    return o;
}

// Heights and status codes are dropped, so tests that care about them look at the list itself.
std::vector<std::pair<double, double>> Plan(const QM_List<QM_Coord3DLong>& edge)
{
    std::vector<std::pair<double, double>> out;
    for (QM_Long i = 0; i < edge.count; ++i)
        out.emplace_back((*edge.handle)[i].coord.x, (*edge.handle)[i].coord.y);
    return out;
}

}  // namespace

// Ten picks and eight alerts are queued in the order they are used up; the two picks without an
// alert are the accepted ones. A refusal asks the same question again and never returns to the
// first side.
TEST(BandExtremes, EveryRefusalIsShownAndAskedAgain)
{
    kvtest::AddonSession session;
    kvtest::ScriptedUser user;
    const API_Guid fill = BandFill();
    BaseRSWCls band;
    ReadIn(band, fill);
    const kvhost::PickOptions first = Prompt("Define the first side"), last = Prompt("Define the last side");
    // The middle of the hole, half a unit from its sides and at least 1.5 from the outer ones.
    Inputs().PointOn(fill, {2.5, 1.5, 0}, first);  // nearest to the hole
    user->Alert(1, Message(20));
    Inputs().PointOn(fill, {10.3, 2, 0}, first);  // the arc
    user->Alert(1, Message(21));
    // A tenth below the bottom side and accepted, so from here on the prompt is the one for the
    // last side.
    Inputs().PointOn(fill, {5, -0.1, 0}, first);  // side 1
    Inputs().PointOn(fill, {5, -0.05, 0}, last);
    user->Alert(1, Message(22));
    Inputs().Point({0, 2, 0}, last);  // on side 4, next to side 1 round the end
    user->Alert(1, Message(24));
    // The nearest corner is (10, 4), ten units across and sixteen up, too far for any side.
    Inputs().Point({20, 20, 0}, last);
    user->Alert(1, Message(23));
    Inputs().PointOn(fill, {10.3, 2, 0}, last);
    user->Alert(1, Message(21));
    // The vertex belongs to sides 1 and 2 alike. Message 24 instead of 22 shows that it counts for
    // the side it begins.
    Inputs().Point({10, 0, 0}, last);  // the vertex that begins side 2, next to side 1
    user->Alert(1, Message(24));
    Inputs().Point({5, 0, 0}, last);  // side 1 by its point
    user->Alert(1, Message(22));
    // In a ring of four, only side 3 neither is side 1 nor touches it.
    Inputs().PointOn(fill, {5, 4.1, 0}, last);  // side 3
    ASSERT_TRUE(band.AskExtremes());
    // The expected indices are looked up by the ends, so the test does not depend on the corner at
    // which the numbering starts.
    EXPECT_EQ(band.firstExtreme, PrimOf(band, {0, 0}, {10, 0}));
    EXPECT_EQ(band.lastExtreme, PrimOf(band, {10, 4}, {0, 4}));
}

TEST(BandExtremes, APointMaySelectAnArcAndCancelEnds)
{
    kvtest::AddonSession session;
    kvtest::ScriptedUser user;
    const API_Guid fill = BandFill();
    {
        BaseRSWCls band;
        ReadIn(band, fill);
        // Here no element is clicked: the bare point lies about 0.25 inside the arc and still
        // selects it, while a click on the arc itself is refused with message 21.
        Inputs().Point({10, 2, 0}).Point({0, 2, 0});
        ASSERT_TRUE(band.AskExtremes());
        EXPECT_EQ(band.firstExtreme, PrimOf(band, {10, 0}, {10, 4}));
        EXPECT_EQ(band.lastExtreme, PrimOf(band, {0, 4}, {0, 0}));
    }
    // With 0 picks the cancel answers the first question, with 1 it answers the second, after a
    // side was already accepted.
    for (int picks : {0, 1}) {
        BaseRSWCls band;
        ReadIn(band, fill);
        if (picks)
            Inputs().Point({5, 0, 0});
        Inputs().Cancel();
        EXPECT_FALSE(band.AskExtremes()) << picks;
    }
}

TEST(BandExtremes, PromptsInEveryLanguage)
{
    const char* const kFirst[] = {"Definite il primo lato",   "Define the first side",        "Définissez le premier côté",
                                  "Geben Sie die erste Seite an", "Defina el primer lado", "最初の辺を指定してください",
                                  "Укажите первую сторону"};
    const char* const kLast[] = {"Definite l'ultimo lato",    "Define the last side",         "Définissez le dernier côté",
                                 "Geben Sie die letzte Seite an", "Defina el último lado", "最後の辺を指定してください",
                                 "Укажите последнюю сторону"};
    // The table position is the language index. Each pass has its own session, so no language or
    // queued pick carries over into the next.
    for (int language = 0; language < 7; ++language) {
        kvtest::AddonSession session;
        kvtest::ScriptedUser user;
        gQM_Language = QM_LanguageIndex(language);
        const API_Guid fill = BandFill();
        BaseRSWCls band;
        ReadIn(band, fill);
        // Sides 1 and 3, which are not neighbours, so both picks are taken at once and each prompt
        // appears exactly once.
        Inputs().Point({5, 0, 0}, Prompt(kFirst[language])).Point({5, 4, 0}, Prompt(kLast[language]));
        EXPECT_TRUE(band.AskExtremes()) << language;
    }
}

// ---------------------------------------------------------------------------------------
// Edges

TEST(BandEdges, FourSidesWithExtremesOneAndThree)
{
    BaseRSWCls band;
    const API_Coord c[] = {{0, 0}, {10, 0}, {10, 4}, {0, 4}};
    for (int k = 0; k < 4; ++k)
        band.prims.AddData(Prim{{{c[k].x, c[k].y, 0}, 0}, {{c[(k + 1) % 4].x, c[(k + 1) % 4].y, 0}, 0}, {}, true}, -1);
    // Extremes count from 1. The first edge runs from the end of the first extreme to the start of
    // the last one, here side 2; the second goes on round the ring, here side 4. The extremes
    // themselves belong to neither.
    band.firstExtreme = 1;
    band.lastExtreme = 3;
    EXPECT_TRUE(band.Causeway());
    using P = std::vector<std::pair<double, double>>;
    EXPECT_EQ(Plan(band.firstEdge), (P{{10, 0}, {10, 4}}));
    EXPECT_EQ(Plan(band.secondEdge), (P{{0, 4}, {0, 0}}));
    // Causeway uses up prims, so they have to be filled again before another call.
    ASSERT_EQ(band.prims.count, 1);  // the second edge's primitives stay
}

TEST(BandEdges, ArcsCarryTheirHalfwayPointAndTheRingTurns)
{
    // Six sides, arcs on sides 2 and 5; the ends are sides 3 and 6.
    BaseRSWCls band;
    const API_Coord c[] = {{0, 0}, {4, 0}, {8, 0}, {8, 4}, {4, 4}, {0, 4}};
    for (int k = 0; k < 6; ++k) {
        const API_Coord a = c[k], b = c[(k + 1) % 6];
        const bool arc = k == 1 || k == 4;
        // Only an arc gets a real halfway point, marked with status 2: (6, 0.5) for side 2 and (2,
        // 4.5) for side 5.
        const QM_Coord3DLong mid{{(a.x + b.x) / 2, (a.y + b.y) / 2 + (arc ? 0.5 : 0), 0}, arc ? 2 : 0};
        band.prims.AddData(Prim{{{a.x, a.y, 0}, 0}, {{b.x, b.y, 0}, 0}, arc ? mid : QM_Coord3DLong{}, !arc}, -1);
    }
    band.firstExtreme = 3;
    band.lastExtreme = 6;
    // The first edge takes sides 4 and 5. The second starts after side 6, wraps to side 1 and ends
    // with side 2, so each edge has three corners and one halfway point.
    EXPECT_TRUE(band.Causeway());
    using P = std::vector<std::pair<double, double>>;
    EXPECT_EQ(Plan(band.firstEdge), (P{{8, 4}, {4, 4}, {2, 4.5}, {0, 4}}));
    EXPECT_EQ(Plan(band.secondEdge), (P{{0, 0}, {4, 0}, {6, 0.5}, {8, 0}}));
    ASSERT_EQ(band.firstEdge.count, 4);
    EXPECT_EQ((*band.firstEdge.handle)[2].status, 2);
}

// An axis offset by w/2 to both sides over a planar terrain: the joined outline's edges lie
// exactly w/2 away, and their heights are the plane's.
TEST(BandEdges, OffsetsOfAStraightAxisJoinIntoTheBand)
{
    kvtest::AddonSession session;
    const double w = 3;
    const auto plane = [](double x, double y) { return 0.07 * x - 0.045 * y + 12.5; };
    meshtest::MeshSpec shape;
    for (auto [x, y] : std::vector<std::pair<double, double>>{{-5, -5}, {15, -5}, {15, 12}, {-5, 12}})
        shape.outline.push_back({x, y, plane(x, y)});
    BaseRSWCls band;
    band.terrain = Read(meshtest::MakeMesh(shape));
    API_Coord axis[] = {{1, 2}, {9, 6}};
    const double len = std::hypot(axis[1].x - axis[0].x, axis[1].y - axis[0].y);
    // The left-hand normal scaled to w/2: the axis is about 8.94 long, which gives n of about
    // (-0.67, 1.34), of length 1.5.
    const API_Coord n{-(axis[1].y - axis[0].y) / len * w / 2, (axis[1].x - axis[0].x) / len * w / 2};
    // This side runs along the axis and the other one back against it, so that joining end to
    // start makes a ring without a twist.
    band.firstSide.AddData(PrimPoly{{axis[0].x + n.x, axis[0].y + n.y}, {axis[1].x + n.x, axis[1].y + n.y}, true, {}, {}, 0}, -1);
    band.secondSide.AddData(PrimPoly{{axis[1].x - n.x, axis[1].y - n.y}, {axis[0].x - n.x, axis[0].y - n.y}, true, {}, {}, 0}, -1);
    ASSERT_TRUE(band.UnifyParallels());
    ASSERT_EQ(band.primPolys.count, 4);
    // The joined order is first side, connection, second side, closing connection, so the two
    // connections, 2 and 4, are the band's ends.
    EXPECT_EQ(band.lastExtreme, 2);
    EXPECT_EQ(band.firstExtreme, 4);
    ASSERT_TRUE(Within([&] { return band.CreateHatch(0); }));
    GS::Array<API_Guid> fills;
    ASSERT_EQ(NoError, ACAPI_Element_GetElemList(API_HatchID, &fills));
    EXPECT_EQ(fills.GetSize(), 0u);  // the temporary fill is gone
    ASSERT_EQ(band.prims.count, 4);
    // CreateHatch has read prims back from the fill, so the ends are found again by their
    // coordinates. Entries 1 and 3 count from 0 and are the two connections.
    ASSERT_TRUE(band.SearchExtreme((*band.primSegs.handle)[1], band.lastExtreme));
    ASSERT_TRUE(band.SearchExtreme((*band.primSegs.handle)[3], band.firstExtreme));
    EXPECT_TRUE(band.Causeway());
    ASSERT_EQ(band.firstEdge.count, 2);
    ASSERT_EQ(band.secondEdge.count, 2);
    // Each edge point lies w/2 from the axis line, on opposite sides.
    auto signedDistance = [&](const QM_Coord3DLong& p) {
        return ((p.coord.x - axis[0].x) * (axis[1].y - axis[0].y) - (p.coord.y - axis[0].y) * (axis[1].x - axis[0].x)) / len;
    };
    for (QM_Long i = 0; i < 2; ++i) {
        const double a = signedDistance((*band.firstEdge.handle)[i]), b = signedDistance((*band.secondEdge.handle)[i]);
        EXPECT_NEAR(std::fabs(a), w / 2, 1e-12);
        EXPECT_NEAR(a, -b, 1e-12);
    }

    // A refused sampling leaves the edges as they were.
    session.FailNext("ACAPI_Element_SolidLink_Create", APIERR_GENERAL, 2);
    // Two solid links go through and the third is refused, so the sampling breaks off part way.
    EXPECT_FALSE(Within([&] { return band.HeightsNew(); }));
    session.ClearFailures();
    // The plane is above 12 at all four points, so a height written too early would show as
    // non-zero.
    for (QM_List<QM_Coord3DLong>* edge : {&band.firstEdge, &band.secondEdge})
        for (QM_Long i = 0; i < edge->count; ++i)
            EXPECT_EQ((*edge->handle)[i].coord.z, 0.0);

    ASSERT_TRUE(Within([&] { return band.HeightsNew(); }));
    double lo = DBL_MAX, hi = -DBL_MAX;
    for (QM_List<QM_Coord3DLong>* edge : {&band.firstEdge, &band.secondEdge})
        for (QM_Long i = 0; i < edge->count; ++i) {
            const QM_Coord3DLong& p = (*edge->handle)[i];
            EXPECT_NEAR(p.coord.z, plane(p.coord.x, p.coord.y), 1e-9) << i;
            EXPECT_EQ(p.status, 0) << "the sampling keeps the status codes";
            // Each sample covers a square reaching half a unit right and down. On this plane its
            // far corner is 0.035 + 0.0225 = 0.0575 higher than the point, so the range's top lies
            // above the highest edge point.
            for (auto [dx, dy] : std::vector<std::pair<double, double>>{{0, 0}, {0.5, 0}, {0.5, -0.5}, {0, -0.5}}) {
                lo = std::min(lo, plane(p.coord.x + dx, p.coord.y + dy));
                hi = std::max(hi, plane(p.coord.x + dx, p.coord.y + dy));
            }
        }
    // The range covers the squares of every point of both edges.
    EXPECT_NEAR(band.minLevel, lo, 1e-9);
    EXPECT_NEAR(band.maxLevel, hi, 1e-9);
    EXPECT_EQ(meshtest::SlabCount(), 0u);
}

TEST(BandEdges, ASelfCrossingOutlineIsRefused)
{
    BaseRSWCls band;
    band.firstSide.AddData(PrimPoly{{0, 0}, {10, 0}, true, {}, {}, 0}, -1);
    band.secondSide.AddData(PrimPoly{{10, 4}, {0, -4}, true, {}, {}, 0}, -1);  // crosses the first side
    EXPECT_FALSE(band.UnifyParallels());
    BaseRSWCls arcs;
    // The arc passes through (5, -2) around the centre (5, 5.25) with radius 7.25. It bulges away
    // from the line at y = 3, so the outline does not cross itself.
    arcs.firstSide.AddData(PrimPoly{{0, 0}, {10, 0}, false, {5, -2}, {5, 5.25}, 7.25}, -1);
    arcs.secondSide.AddData(PrimPoly{{10, 3}, {0, 3}, true, {}, {}, 0}, -1);
    EXPECT_TRUE(arcs.UnifyParallels());
    // The count is tested first so that an empty list fails the test without its handle being
    // read.
    EXPECT_FALSE(arcs.primPolys.count == 0 || (*arcs.primPolys.handle)[0].isLine);
}

TEST(BandEdges, CreateHatchFailsWhenItsFillCannotBeDeleted)
{
    kvtest::AddonSession session;
    BaseRSWCls band;
    band.firstSide.AddData(PrimPoly{{0, 0}, {10, 0}, false, {5, -2}, {5, 5.25}, 7.25}, -1);
    band.secondSide.AddData(PrimPoly{{10, 3}, {0, 3}, true, {}, {}, 0}, -1);
    ASSERT_TRUE(band.UnifyParallels());
    session.FailNext("ACAPI_Element_Delete", APIERR_GENERAL);
    // The refusal is turned into an error code because that is what makes the surrounding command
    // roll back.
    EXPECT_EQ(APIERR_GENERAL, kvtest::InCommand([&] { return band.CreateHatch(0) ? NoError : APIERR_GENERAL; }));
    EXPECT_TRUE(kvhost::AllElements().empty());  // the refused command took the fill back
    session.ClearFailures();
    // The joined outline survives the failed attempt, so the same band can try again without
    // another UnifyParallels.
    ASSERT_TRUE(Within([&] { return band.CreateHatch(0); }));
    EXPECT_TRUE(kvhost::AllElements().empty());
    ASSERT_EQ(band.prims.count, 4);
    int arcsSeen = 0;
    for (QM_Long k = 0; k < band.prims.count; ++k)
        if (!(*band.prims.handle)[k].isLine) {
            ++arcsSeen;
            // The height of the bulge is the same whichever way round the fill runs, so the check
            // does not depend on direction.
            EXPECT_NEAR((*band.prims.handle)[k].mid.coord.y, -2, 1e-9);  // the arc's halfway point
        }
    EXPECT_EQ(arcsSeen, 1);
}

TEST(BandEdges, MoveCoordinatesMovesEdgesAndCutOutline)
{
    BaseRSWCls band;
    band.firstEdge.AddData(QM_Coord3DLong{{5, 5, 1}, 0}, -1);
    band.secondEdge.AddData(QM_Coord3DLong{{7, 8, 2}, 2}, -1);
    band.cutsEnne.AddData(QM_CoordLong{{1, 1}, 0}, -1);
    API_Coord offset{2, 3};
    // The offset is subtracted, as if it became the new origin: (5, 5) less (2, 3) gives (3, 2).
    // Heights stay as they are.
    band.MoveCoordinates(offset);
    EXPECT_EQ(Plan(band.firstEdge), (std::vector<std::pair<double, double>>{{3, 2}}));
    EXPECT_EQ(Plan(band.secondEdge), (std::vector<std::pair<double, double>>{{5, 5}}));
    EXPECT_EQ((*band.secondEdge.handle)[0].coord.z, 2);
    EXPECT_EQ((*band.cutsEnne.handle)[0].coord.x, -1);
}
