// RoadCls: settings, creation from a polyline or a fill, sampling of the edges, the three
// objects and the edit of selected roads.
#include "Road.h"

#include "DialogsRoad.h"
#include "Errors.h"
#include "FeatureFlows.h"
#include "LibParts.h"
#include "Main.h"
#include "Mesh.h"
#include "ObjectLP.h"
#include "Utils.h"

#include "QM_Elements.h"
#include "QM_General.h"

#include "API/Database.h"
#include "API/LibPart.h"
#include "API/Selection.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

QM_Long sRdLPIdx = -1;  // the road part's library index, refreshed by every create flow

constexpr short kWrite = 1;
constexpr short kRead = 0;
constexpr double kDegree = 0.017453292519943295;
// Samples per segment of an edge.
constexpr int kSamplesPerSegment = 8;
// An eighth of a segment: a straight piece of 4 m is sampled every 0.5 m.
constexpr double kSampleStep = 1.0 / kSamplesPerSegment;
constexpr QM_Long kVertex = 0;
// Marks a point on an arc between its two end vertices. It is never an end itself, so a
// well-formed list has a vertex on each side of it.
constexpr QM_Long kHalfway = 2;
// The width a road takes when no width is typed (fill roads, edits).
constexpr double kNoWidth = 0.1;

bool LookUpPart()
{
    return QM_General::GetLPIdxFullLib(QM_String(LibPartName(LibParts::Road)), sRdLPIdx, true, QM_String(),
                                       APILib_ObjectID);
}

}  // namespace

// --- Coded lists and frames ------------------------------------------------------------------

void PrimPolyToCoordLong(const QM_List<PrimPoly>& chain, QM_List<QM_CoordLong>& out)
{
    // Each segment writes its start, and an arc its halfway point too; the end is left to the next
    // segment's start. A line A-B followed by an arc B-M-C gives A 0, B 0, M 2, C 0. The chain
    // must be connected, as gaps would be lost.
    out.Reset();
    for (QM_Long k = 0; k < chain.count; ++k) {
        const PrimPoly& p = (*chain.handle)[k];
        out.AddData(QM_CoordLong{p.beg, kVertex}, -1);
        if (!p.isLine)
            out.AddData(QM_CoordLong{p.mid, kHalfway}, -1);
    }
    if (chain.count > 0)
        out.AddData(QM_CoordLong{(*chain.handle)[chain.count - 1].end, kVertex}, -1);
}

void PrimPolyToCoord3DLong(const QM_List<PrimPoly>& chain, QM_List<QM_Coord3DLong>& out)
{
    QM_List<QM_CoordLong> plan;
    PrimPolyToCoordLong(chain, plan);
    out.Reset();
    for (QM_Long k = 0; k < plan.count; ++k) {
        const QM_CoordLong& p = (*plan.handle)[k];
        // The heights are only placeholders here, as a plan chain has none.
        out.AddData(QM_Coord3DLong{{p.coord.x, p.coord.y, 0}, p.status}, -1);
    }
}

void Coords3DLongToPrimsPoly(QM_List<QM_Coord3DLong>& points, QM_List<PrimPoly>& chain)
{
    chain.Reset();
    // An empty list gives -1 and a single point 0, so in both cases the loop does not run and the
    // chain stays empty.
    const QM_Long last = points.count - 1;
    auto plan = [&](QM_Long i) {
        const API_Coord3D& c = (*points.handle)[i].coord;
        return API_Coord{c.x, c.y};
    };
    QM_Long i = 0;
    while (i < last) {
        const bool arc = (*points.handle)[i].status == kVertex && (*points.handle)[i + 1].status == kHalfway;
        // An arc needs a third point to end on. Without one the two points are joined by a
        // straight line, so the walk still moves on and stays within the list.
        if (arc && i + 2 <= last) {
            PrimPoly p{plan(i), plan(i + 2), false, plan(i + 1), {0, 0}, 0};
            // The coded list holds no centre or radius; both are recovered from the three points.
            p.centre = QM_Arc::Origin(p.beg, p.mid, p.end);
            p.radius = std::hypot(p.beg.x - p.centre.x, p.beg.y - p.centre.y);
            chain.AddData(p, -1);
            // Steps over the halfway point to the arc's end, which starts the next segment. For A
            // 0, B 0, M 2, C 0 the walk makes the line A-B, then the arc B-M-C, and stops at index
            // 3.
            i += 2;
        } else {
            chain.AddData(PrimPoly{plan(i), plan(i + 1), true, {0, 0}, {0, 0}, 0}, -1);
            i += 1;
        }
    }
}

API_Coord3D RoadToPlan(API_ObjectType const& o, API_Coord3D p)
{
    // The order is mirror, turn, move. With the object at (10, 5), turned by 90 degrees and
    // mirrored, (2, 0) becomes (-2, 0), then (0, -2), then (10, 3). The height passes through
    // unchanged.
    if (o.reflected)
        p.x = -p.x;
    if (o.angle != 0) {
        const double c = std::cos(o.angle), s = std::sin(o.angle);
        p = {c * p.x - s * p.y, s * p.x + c * p.y, p.z};
    }
    return {p.x + o.pos.x, p.y + o.pos.y, p.z};
}

API_Coord3D RoadToObject(API_ObjectType const& o, API_Coord3D p)
{
    // The exact reverse of RoadToPlan, so the steps run backwards: (10, 3) with the same object
    // goes to (0, -2), then (-2, 0), then back to (2, 0).
    p.x -= o.pos.x;
    p.y -= o.pos.y;
    if (o.angle != 0) {
        const double c = std::cos(-o.angle), s = std::sin(-o.angle);
        p = {c * p.x - s * p.y, s * p.x + c * p.y, p.z};
    }
    if (o.reflected)
        p.x = -p.x;
    return p;
}

bool RoadOperData::SortTime(char* a, char* b, void*)
{
    // The list hands its records over as raw bytes, so it must hold RoadOperData. Equal times
    // answer false both ways, as a strict ordering requires.
    return reinterpret_cast<RoadOperData*>(a)->time < reinterpret_cast<RoadOperData*>(b)->time;
}

bool RoadOperData::SortSubTime(char* a, char* b, void*)
{
    return reinterpret_cast<RoadOperData*>(a)->subTime < reinterpret_cast<RoadOperData*>(b)->subTime;
}

// --- Settings --------------------------------------------------------------------------------

RoadCls::RoadCls()
{
    data.layer = 1;
    // Angles are held in radians: 60 degrees are stored as about 1.047.
    data.leftCutAngle = 60 * kDegree;
    data.rightCutAngle = 60 * kDegree;
    data.leftFillAngle = 45 * kDegree;
    data.rightFillAngle = 45 * kDegree;
    data.name = QM_String("ROAD");
    data.roadMaterial = 99;
    data.fillMaterial = 78;
    data.cutMaterial = 77;
    data.resolution = 6;
    data.show2D = 1;
    data.pen2D = 4;
    data.pen3D = 4;
    data.obstacleShow2D = 0;
    data.obstaclePen = 3;
    data.obstacleLineType = 5;
    data.cutExtension = 2.0;
    data.fillExtension = 2.0;
    std::fill(std::begin(chg), std::end(chg), false);
    std::memset(&terrainCopy, 0, sizeof terrainCopy);
}

bool RoadCls::DlgHandleExit(bool placementEditable, bool widthEditable, bool editing)
{
    CRoadDlg compact;
    RoadDlg extended;
    // When the width cannot be typed, a fixed value fills the dialog's field instead of the stored
    // one.
    const double width = widthEditable ? gMain.GetDbl(Entity_Global, 5) : kNoWidth;
    compact.roadWidth = extended.roadWidth = width;
    compact.roadSide = gMain.GetShrt(Entity_Global, 14);
    compact.roadSideEnabled = placementEditable;
    const RoadData original = data;
    // Set again at each showing of the compact dialog. It later tells which dialog the width is
    // taken from, and whether the side, which only the compact one has, is stored.
    bool compactConfirmed = false;
    const bool confirmed = DlgSwitchLoop(
        compact, extended,
        [&](bool onCompact) {
            if (onCompact)
                return compactConfirmed = compact.ShowDialog(&data, widthEditable, editing);
            return extended.ShowDialog(&data, widthEditable, editing);
        },
        [&](bool fromCompact) {
            // The unfinished edits go through `data`, which the next ShowDialog starts from. The
            // width lies outside that record and is carried over separately.
            data = fromCompact ? compact.work : extended.work;
            if (fromCompact)
                extended.roadWidth = compact.roadWidth;
            else
                compact.roadWidth = extended.roadWidth;
        });
    if (!confirmed) {
        // True means cancelled; edits saved at a switch are undone, and neither the width nor the
        // side is stored.
        data = original;
        return true;
    }
    DlgFlagChanges(original, data, chg);
    if (compactConfirmed)
        gMain.SetShrt(Entity_Global, 14, compact.roadSide);
    if (widthEditable)
        gMain.SetDbl(Entity_Global, 5, compactConfirmed ? compact.roadWidth : extended.roadWidth);
    return false;
}

void RoadCls::Default()
{
    gDlgCmd = 1;
    data = gMain.roadData;
    if (DlgHandleExit(true, false, false))
        return;
    // Reached only after a confirmation. The obstacle settings are passed on separately because
    // gMain keeps them outside the road record as well.
    gMain.roadData = data;
    gMain.UpdateObstacleData(data.obstacleShow2D, data.obstaclePen, data.obstacleLineType);
}

// --- Creation ----------------------------------------------------------------------------------

bool BandPolylineEdges(BaseRSWCls& band, short placement, double width)
{
    double half = width * 0.5;
    double full = width;
    band.firstSide.Reset();
    band.secondSide.Reset();
    // The polyline is the axis here, so each edge lies half the width away: a road 6 m wide gets
    // its edges 3 m to either side. The axis data then needs no change.
    if (placement == 2) {
        band.Parallel(false, half, band.firstSide, true);
        band.Parallel(true, half, band.secondSide, true);
    } else {
        QM_List<PrimPoly> axis;
        if (placement == 1) {
            // The polyline itself is the first edge. The second lies a full width away and the
            // axis half a width, both on the same side.
            band.Parallel(true, half, axis, true);
            // Chains made on this side are treated as running against the polyline, so one used as
            // the axis is turned round, while one used as the second edge stays as it is.
            PrimPolyReverse(axis);
            band.Parallel(true, full, band.secondSide, true);
            if (!band.firstSide.InsertData(band.primPolys, -1))
                return false;
        } else {
            band.Parallel(false, full, band.firstSide, true);
            band.Parallel(false, half, axis, true);
            if (!band.secondSide.InsertData(band.primPolys, -1))
                return false;
            // A plain copy of the polyline runs forwards and is turned to run as a second edge
            // from Parallel would.
            PrimPolyReverse(band.secondSide);
        }
        // The axis replaces the polyline only now, because the edges above are measured from the
        // polyline. Done sooner, they would be off by half the width.
        band.primPolys.Reset();
        if (!band.primPolys.InsertData(axis, -1))
            return false;
        // Both coded lists must describe the same line as primPolys, so they are rebuilt from the
        // new axis.
        PrimPolyToCoordLong(band.primPolys, band.coords);
        PrimPolyToCoord3DLong(band.primPolys, band.coords3D);
    }
    return band.UnifyParallels();
}

bool BandFromOutline(BaseRSWCls& band, short story)
{
    // The joining segments name the band's ends in the temporary fill.
    PrimPoly const& lastJoin = (*band.primPolys.handle)[band.lastExtreme - 1];
    // The extremes count from 1, hence the subtraction: an extreme of 4 is the segment at index 3.
    PrimPoly const& firstJoin = (*band.primPolys.handle)[band.firstExtreme - 1];
    // The end points are copied, so they stay valid whatever the calls below do to primPolys.
    PrimSeg ends[2] = {{lastJoin.beg, lastJoin.end, true}, {firstJoin.beg, firstJoin.end, true}};
    // The order matters: the fill must exist before its ends are searched, and both ends must be
    // known before Causeway splits the outline. An edge of fewer than two points encloses no road.
    return band.CreateHatch(story) && band.SearchExtreme(ends[0], band.lastExtreme) &&
           band.SearchExtreme(ends[1], band.firstExtreme) && band.Causeway() && band.firstEdge.count >= 2 &&
           band.secondEdge.count >= 2;
}

CodeErrs BandCreateStep(BaseRSWCls& band, API_Element& terrainMesh, bool outline, std::function<bool()> const& place)
{
    const bool made = FeatureCreateCommand([&] {
        // Only a polyline road builds its outline here. A fill road has been split into edges
        // before the command starts.
        if (outline && !BandFromOutline(band, terrainMesh.header.floorInd))
            return false;
        if (!band.HeightsNew() || !place())
            return false;
        // Comes after the objects are placed, so that the renewed preview can take them into
        // account.
        gMain.MakeUpdPreview(terrainMesh, nullptr);
        return true;
    });
    return made ? Err_None : Err_ObjectModifyCreate;
}

CodeErrs RoadCls::CreateFromPolyline(API_Element& polyline, API_Element& terrainMesh)
{
    // If the library part is not found, the flow ends without reporting an error, and nothing has
    // been changed.
    if (!LookUpPart())
        return Err_None;
    libInd = sRdLPIdx;
    sourceHead = polyline.header;
    if (!FillTerrainData(terrainMesh, true) || !PolyToData())
        return Err_ObjectModifyCreate;
    gDlgCmd = 2;
    data = gMain.roadData;
    if (DlgHandleExit(true, true, false))
        return Err_None;
    gMain.roadData = data;
    // Reads back the width that DlgHandleExit has just stored, as that method does not return it.
    const double width = gMain.GetDbl(Entity_Global, 5);
    gMain.UpdateObstacleData(data.obstacleShow2D, data.obstaclePen, data.obstacleLineType);
    if (!BandPolylineEdges(*this, gMain.GetShrt(Entity_Global, 14), width))
        return Err_ObjectModifyCreate;
    return BandCreateStep(*this, terrainMesh, true,
                          [&] { return HeightsTerrain() && CreateObj(nullptr, nullptr, nullptr); });
}

CodeErrs RoadCls::CreateFromHatch(API_Element& fill, API_Element& terrainMesh)
{
    if (!LookUpPart())
        return Err_None;
    libInd = sRdLPIdx;
    sourceHead = fill.header;
    if (!FillTerrainData(terrainMesh, true) || !HatchToData(false, true, false, false, false))
        return Err_ObjectModifyCreate;
    gDlgCmd = 2;
    data = gMain.roadData;
    // Neither the side nor the width can be set, since the fill's own outline gives both edges.
    if (DlgHandleExit(false, false, false))
        return Err_None;
    gMain.roadData = data;
    gMain.UpdateObstacleData(data.obstacleShow2D, data.obstaclePen, data.obstacleLineType);
    // A user who does not choose the ends, or a fill that yields no two edges, ends the flow
    // without an error. The confirmed settings have been stored by then.
    if (!AskExtremes() || !Causeway() || firstEdge.count < 2 || secondEdge.count < 2)
        return Err_None;
    return BandCreateStep(*this, terrainMesh, false,
                          [&] { return HeightsTerrain() && CreateObj(nullptr, nullptr, nullptr); });
}

// --- Sampling ------------------------------------------------------------------------------------

bool RoadCls::HeightsTerrainCos(QM_List<QM_Coord3DLong>& edge, QM_List<API_Coord3D>& samples)
{
    samples.Reset();
    const QM_Long n = edge.count;
    if (n < 1)
        return true;
    auto at = [&](QM_Long i) -> QM_Coord3DLong const& { return (*edge.handle)[i]; };
    QM_Long i = 0;
    // Each segment adds its start and seven points between; its end is the next one's start. Two
    // straight segments thus give 2 x 8 + 1 = 17 samples. A single point skips the loop and gives
    // one sample.
    while (i < n - 1) {
        const QM_Coord3DLong& v = at(i);
        samples.AddData(v.coord, -1);
        // The halfway point counts as an arc only if an end follows it; otherwise the two points
        // are sampled as a straight line.
        if (at(i + 1).status != 0 && i + 2 < n) {
            QM_Arc arc;
            arc.Set(API_Coord{v.coord.x, v.coord.y}, API_Coord{at(i + 2).coord.x, at(i + 2).coord.y},
                    API_Coord{at(i + 1).coord.x, at(i + 1).coord.y}, nullptr);
            // The sign of the sweep sets the direction, so clockwise arcs work too. A quarter
            // circle is cut into steps of 11.25 degrees.
            const double step = (arc.endAng - arc.begAng) * kSampleStep;
            for (int k = 1; k < kSamplesPerSegment; ++k) {
                const double a = arc.begAng + k * step;
                // The height 0 is a placeholder that BandSampledHeights replaces. One radius
                // serves both axes, as the arc is circular.
                samples.AddData(API_Coord3D{arc.origin.x + arc.radiusX * std::cos(a),
                                            arc.origin.y + arc.radiusX * std::sin(a), 0},
                                -1);
            }
            i += 2;
        } else {
            const API_Coord p{v.coord.x, v.coord.y}, q{at(i + 1).coord.x, at(i + 1).coord.y};
            const double step = std::hypot(q.x - p.x, q.y - p.y) * kSampleStep;
            for (int k = 1; k < kSamplesPerSegment; ++k) {
                const API_Coord c = QM_Segment2D::CoordAtDistance(p, q, k * step);
                samples.AddData(API_Coord3D{c.x, c.y, 0}, -1);
            }
            i += 1;
        }
    }
    // The last point closes the list exactly, without the rounding that a computed step would
    // bring.
    samples.AddData(at(n - 1).coord, -1);
    return true;
}

bool BandSampledHeights(BaseRSWCls& band, QM_List<API_Coord3D>& left, QM_List<API_Coord3D>& right)
{
    (void)RoadCls::HeightsTerrainCos(band.firstEdge, left);
    (void)RoadCls::HeightsTerrainCos(band.secondEdge, right);
    // Both edges go into one list so that a single call gives their heights and one common lowest
    // and highest level for the band.
    QM_List<QM_Coord3DLong> points;
    for (QM_List<API_Coord3D>* side : {&left, &right})
        for (QM_Long i = 0; i < side->count; ++i)
            points.AddData(QM_Coord3DLong{(*side->handle)[i], 0}, -1);
    // Makes sure that every sample was added, since the heights are handed back purely by
    // position.
    if (points.count != left.count + right.count)
        return false;
    Mesh mesh;
    if (!mesh.HeightsPoly2(band.terrain, points, band.minLevel, band.maxLevel))
        return false;
    // Runs on from the left side into the right without a restart, matching the order in which the
    // points were joined.
    QM_Long k = 0;
    for (QM_List<API_Coord3D>* side : {&left, &right})
        for (QM_Long i = 0; i < side->count; ++i)
            (*side->handle)[i].z = (*points.handle)[k++].coord.z;
    return true;
}

bool RoadCls::HeightsTerrain() { return BandSampledHeights(*this, leftSamples, rightSamples); }

void RoadCls::MoveCoordinates(API_Coord& offset)
{
    // The base class does not know the samples, so they are moved here by the same offset. If they
    // stayed behind, they would no longer lie on the edges. Heights are not touched.
    BaseRSWCls::MoveCoordinates(offset);
    for (QM_List<API_Coord3D>* side : {&leftSamples, &rightSamples})
        for (QM_Long i = 0; i < side->count; ++i) {
            (*side->handle)[i].x -= offset.x;
            (*side->handle)[i].y -= offset.y;
        }
}

// --- The three objects ------------------------------------------------------------------------

bool BandObjectHead(BaseRSWCls& band, BaseIDLP& lp, QM_List<API_Coord3D>& left, QM_List<API_Coord3D>& right,
                    QM_String& operatorText)
{
    // The terrain's ID is 0 when the terrain exists as an element and -1 when its guid is null.
    QM_Long terrainID = band.terrain.header.guid == APINULLGuid ? -1 : 0;
    QM_Long original = -1;
    return lp.perimetrobaseSX(band.firstEdge, kWrite) && lp.perimetrobaseDX(band.secondEdge, kWrite) &&
           lp.Points3D(left, 43, kWrite) && lp.Points3D(right, 44, kWrite) && lp.StrPar(operatorText, 7, kWrite) &&
           lp.LngPar(terrainID, 6, kWrite) && lp.LngPar(original, 45, kWrite);
}

bool BandObjectTail(BaseRSWCls& band, BaseIDLP& lp, Entities kind)
{
    // A terrain on no known story has no level to write.
    double storyLevel = 0;
    if (!Mesh::StoryLevel(band.terrain.header.floorInd, storyLevel))
        return false;
    // The mesh stores its level relative to its story, so the two are added: 0.5 on a story at 3.0
    // gives 3.5.
    double meshLevel = band.terrain.mesh().level + storyLevel;
    return lp.DblPar(meshLevel, 38, kWrite) && lp.WriteLanguage() && band.LibPartData(&lp, kind);
}

bool BandPlaceTrio(BaseRSWCls& band, QM_Long part, Entities kind, short pen, short resultLayer, QM_String const& name,
                   std::function<void(API_Coord&)> const& move, BandSingle const& single)
{
    return band.PlaceTrio(
        part, kind, pen, resultLayer, name,
        [&] {
            band.secondEdge.Reverse();  // both perimeters run the same way
            // Copied before the move, because the move shifts this very point to (0, 0). The first
            // edge must not be empty; the create flows have checked that it has at least two
            // points.
            API_Coord origin{(*band.firstEdge.handle)[0].coord.x, (*band.firstEdge.handle)[0].coord.y};
            move(origin);
            return origin;
        },
        [&](API_Element& element, API_ElementMemo& memo, short layer, QM_String const& role) {
            // The callback takes a text it may change, so each object gets its own copy of the
            // role.
            QM_String text(role);
            return single(element, memo, layer, text);
        });
}

bool RoadCls::CreateObjSingle(API_Element& element, API_ElementMemo& memo, short& layer, QM_String& operatorText,
                              QM_List<long>* obstacleNodes, QM_List<QM_CoordLong>* obstacles)
{
    // The objects of the trio receive the same edges, samples and settings; they differ in their
    // layer and in the operator text.
    element.header.layer = layer;
    RoadLP lp;
    lp.Bind(memo.params);
    bool ok = BandObjectHead(*this, lp, leftSamples, rightSamples, operatorText) && lp.Data(data, kWrite) &&
              BandObjectTail(*this, lp, Entity_Road);
    // Obstacles are written only when both lists are given, as the counts say how the points
    // divide into outlines. The create flows here pass null for both.
    if (ok && obstacleNodes && obstacles) {
        QM_List<QM_Long> counts;
        for (QM_Long i = 0; i < obstacleNodes->count; ++i)
            counts.AddData(QM_Long((*obstacleNodes->handle)[i]), -1);
        ok = lp.ostacolo(counts, *obstacles, kWrite);
    }
    lp.Bind(nullptr);
    return ok && BaseCls::CreateObserved(element, memo);
}

bool RoadCls::CreateObj(API_Element*, QM_List<long>* obstacleNodes, QM_List<QM_CoordLong>* obstacles)
{
    return BandPlaceTrio(
        *this, sRdLPIdx, Entity_Road, data.pen3D, data.layer, data.name, [this](API_Coord& o) { MoveCoordinates(o); },
        [&](API_Element& e, API_ElementMemo& m, short& layer, QM_String& text) {
            return CreateObjSingle(e, m, layer, text, obstacleNodes, obstacles);
        });
}

// --- Edit --------------------------------------------------------------------------------------

bool RoadCls::EditGetSettings(QM_List<API_Element>& objects)
{
    // Emptied first, so nothing from an earlier edit remains if the objects cannot be read.
    data = RoadData();
    return ReadFirstObjectSettings<RoadLP>(objects, data);
}

bool RoadCls::EditUpdSettings(QM_List<API_Element>& objects)
{
    // A dialog confirmed without changes writes nothing and skips the check of the terrains.
    if (std::none_of(std::begin(chg), std::end(chg), [](bool b) { return b; }))
        return true;
    API_Element mask;
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    if (chg[0])
        ACAPI_ELEMENT_MASK_SET(mask, API_Elem_Head, layer);
    if (chg[12])
        ACAPI_ELEMENT_MASK_SET(mask, API_ObjectType, pen);
    return ChangeEachObject<RoadLP>(
        objects, mask, chg[5] ? &data.name : nullptr,
        [&](API_Element& e) {
            // Changed under the same flags as the mask, so an unflagged layer or pen stays each
            // object's own.
            if (chg[0])
                e.header.layer = data.layer;
            if (chg[12])
                e.object().pen = data.pen3D;
        },
        [&](RoadLP& lp) {
            // Each object's own record is read and only the flagged fields are laid over it, so
            // roads with different settings keep their differences.
            RoadData scratch;
            if (!lp.Data(scratch, kRead))
                return false;
            // Indexes 0, 5 and 12 are missing on purpose: the layer, the name and the pen belong
            // to the element and are changed outside this record.
            DlgCopyFlagged(scratch, data, chg, {1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 17});
            return lp.Data(scratch, kWrite) && lp.WriteLanguage();
        },
        [&](API_Element& e) { return CopyData(e.header, Entity_Road, false); }) &&
           EditedTerrainsHold(objects, Entity_Road);
}

CodeErrs RoadCls::Edit(QM_List<API_Element>& objects)
{
    struct Flow {
        RoadCls& road;
        // The side and the width are fixed once a road is placed, so both are locked while
        // editing.
        bool DlgHandleExit() { return road.DlgHandleExit(false, false, true); }
        bool EditGetSettings(QM_List<API_Element>& o) { return road.EditGetSettings(o); }
        bool EditUpdSettings(QM_List<API_Element>& o) { return road.EditUpdSettings(o); }
    } flow{*this};
    // Taken back whole when it fails, as a re-fit is: no object keeps settings its terrain
    // cannot be modelled with.
    FeatureEditOptions options;
    options.wholeOrNothing = true;
    return FeatureEdit(flow, objects, options);
}
