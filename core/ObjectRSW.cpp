// BaseRSWCls: end sides picked on the band's fill, the band's edges, the outline joined from
// the two offsets of an axis and the temporary fill made of it.
#include "ObjectRSW.h"

#include "Errors.h"
#include "Mesh.h"

#include "QM_GraphicInput.h"
#include "QM_Language.h"
#include "QM_Poly.h"
#include "QM_Selection.h"

#include "API/Selection.h"
#include "GS/Array.h"

#include <cmath>
#include <cstring>

namespace {

constexpr short kPromptStrings = 32530;  // + language
constexpr QM_Long kFirstSidePrompt = 3;
constexpr QM_Long kLastSidePrompt = 4;
constexpr short kAlertKind = -1;
// Points of a click and of primitive ends that are this close in x and in y are one point.
constexpr double kPointTolerance = 1e-7;
// The self-crossing test of a joined outline: chords per arc and the irregularity tolerance.
constexpr QM_Long kArcChords = 15;
constexpr double kIrregularity = 1e-4;
constexpr QM_Long kVertex = 0;
constexpr QM_Long kHalfway = 2;
constexpr QM_Long kEnd = -1;

bool Near(API_Coord const& a, API_Coord const& b)
{
    return std::fabs(a.x - b.x) < kPointTolerance && std::fabs(a.y - b.y) < kPointTolerance;
}

API_Coord Plan(QM_Coord3DLong const& p) { return {p.coord.x, p.coord.y}; }

// Refuses a click: its message is shown and the side is asked again.
bool Refuse(CodeErrs code)
{
    Errors(code, kAlertKind);
    return false;
}

// For an arc its halfway point, then the primitive's end.
void AddPrim(QM_List<QM_Coord3DLong>& edge, Prim const& p)
{
    if (!p.isLine)
        edge.AddData(p.mid, -1);
    edge.AddData(p.end, -1);
}

PrimPoly Straight(API_Coord const& from, API_Coord const& to)
{
    return PrimPoly{from, to, true, {0, 0}, {0, 0}, 0};
}

}  // namespace

bool BaseRSWCls::OnSelHatch(API_Neig const& neig, QM_Long other, QM_Long& extreme)
{
    // The sides of the outer contour come first in the host's memo and in primSegs; an index
    // past them belongs to an inner contour.
    const QM_Long side = neig.inIndex;
    if (side < 1 || side > primSegs.count)
        return Refuse(Err_ClickOuterSegment);
    if (!(*primSegs.handle)[side - 1].isLine)
        return Refuse(Err_ClickLineNotArc);
    if (side == other)
        return Refuse(Err_ClickOtherSegment);
    extreme = side;
    return true;
}

bool BaseRSWCls::OnOtherHatch(API_Coord3D const& point, API_Neig& neig, QM_Long other, QM_Long& extreme)
{
    const API_Coord at{point.x, point.y};
    QM_Long found = 0;
    for (QM_Long k = 0; k < primSegs.count && found == 0; ++k) {
        PrimSeg const& s = (*primSegs.handle)[k];
        if (Near(at, s.beg)) {
            found = k + 1;
        } else if (!Near(at, s.end)) {
            QM_Segment2D segment;
            segment.beg = s.beg;
            segment.end = s.end;
            if (segment.CoordLieOn(at, kPointTolerance))
                found = k + 1;
        }
    }
    if (found == 0)
        return Refuse(Err_ClickSelectedFill);
    if (found == other)
        return Refuse(Err_ClickOtherSegment);
    extreme = found;
    neig.guid = sourceHead.guid;
    neig.inIndex = Int32(found);
    return true;
}

bool BaseRSWCls::AskExtremes1OnSelHatch(API_Neig& neig) { return OnSelHatch(neig, 0, firstExtreme); }

bool BaseRSWCls::AskExtremes2OnSelHatch(API_Neig& neig) { return OnSelHatch(neig, firstExtreme, lastExtreme); }

bool BaseRSWCls::AskExtremes1OnOtherHatch(API_Coord3D& point, API_Neig& neig)
{
    return OnOtherHatch(point, neig, 0, firstExtreme);
}

bool BaseRSWCls::AskExtremes2OnOtherHatch(API_Coord3D& point, API_Neig& neig)
{
    return OnOtherHatch(point, neig, firstExtreme, lastExtreme);
}

bool BaseRSWCls::AskSide(QM_Long prompt, bool last)
{
    const QM_String text = QM_Resource_GetString(short(kPromptStrings + gQM_Language), prompt);
    const QM_Long n = primSegs.count;
    for (;;) {
        API_Coord3D point{};
        API_Neig neig{};
        if (QM_User_Input_Point(point, neig, text, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, true) !=
            NoError)
            return false;
        const bool onFill = neig.guid == sourceHead.guid && neig.guid != APINULLGuid;
        bool accepted = false;
        if (!last)
            accepted = onFill ? AskExtremes1OnSelHatch(neig) : AskExtremes1OnOtherHatch(point, neig);
        else
            accepted = onFill ? AskExtremes2OnSelHatch(neig) : AskExtremes2OnOtherHatch(point, neig);
        if (!accepted)
            continue;
        if (last) {
            const QM_Long before = firstExtreme == 1 ? n : firstExtreme - 1;
            const QM_Long after = firstExtreme == n ? 1 : firstExtreme + 1;
            if (lastExtreme == before || lastExtreme == after) {
                Errors(Err_ClickNonAdjacentSegment, kAlertKind);
                continue;
            }
        }
        return true;
    }
}

bool BaseRSWCls::AskExtremes()
{
    if (!AskSide(kFirstSidePrompt, false) || !AskSide(kLastSidePrompt, true))
        return false;
    if (firstExtreme < 1 || firstExtreme > primSegs.count || lastExtreme < 1 || lastExtreme > primSegs.count)
        return false;
    PrimSeg first = (*primSegs.handle)[firstExtreme - 1];
    PrimSeg last = (*primSegs.handle)[lastExtreme - 1];
    return SearchExtreme(first, firstExtreme) && SearchExtreme(last, lastExtreme);
}

bool BaseRSWCls::SearchExtreme(PrimSeg& segment, QM_Long& extreme)
{
    for (QM_Long k = 0; k < prims.count; ++k) {
        Prim const& p = (*prims.handle)[k];
        const API_Coord b = Plan(p.beg), e = Plan(p.end);
        if ((Near(b, segment.beg) && Near(e, segment.end)) || (Near(b, segment.end) && Near(e, segment.beg))) {
            extreme = k + 1;
            return true;
        }
    }
    return false;
}

bool BaseRSWCls::Causeway()
{
    const QM_Long n = prims.count;
    if (n == 0)
        return true;
    // The first end side to the front; the last one's index follows it round.
    for (QM_Long k = 1; k < firstExtreme; ++k) {
        const Prim front = (*prims.handle)[0];
        prims.DeleteFirst();
        prims.AddData(front, -1);
        lastExtreme = lastExtreme == 1 ? n : lastExtreme - 1;
    }
    prims.DeleteFirst();
    --lastExtreme;
    QM_List<QM_Coord3DLong> first;
    if (prims.count > 0)
        first.AddData((*prims.handle)[0].beg, -1);
    for (QM_Long k = 0; k + 1 < lastExtreme && prims.count > 0; ++k) {
        AddPrim(first, (*prims.handle)[0]);
        prims.DeleteFirst();
    }
    if (prims.count > 0)
        prims.DeleteFirst();
    QM_List<QM_Coord3DLong> second;
    if (prims.count > 0)
        second.AddData((*prims.handle)[0].beg, -1);
    for (QM_Long k = 0; k < prims.count; ++k)
        AddPrim(second, (*prims.handle)[k]);
    (void)firstEdge.InsertData(first, -1);
    (void)secondEdge.InsertData(second, -1);
    return true;
}

bool BaseRSWCls::UnifyParallels()
{
    primPolys.Reset();
    if (firstSide.count == 0 || secondSide.count == 0)
        return false;
    PrimPoly const& firstBeg = (*firstSide.handle)[0];
    PrimPoly const& firstEnd = (*firstSide.handle)[firstSide.count - 1];
    PrimPoly const& secondBeg = (*secondSide.handle)[0];
    PrimPoly const& secondEnd = (*secondSide.handle)[secondSide.count - 1];
    if (!primPolys.InsertData(firstSide, -1))
        return false;
    primPolys.AddData(Straight(firstEnd.end, secondBeg.beg), -1);
    lastExtreme = primPolys.count;
    if (!primPolys.InsertData(secondSide, -1))
        return false;
    primPolys.AddData(Straight(secondEnd.end, firstBeg.beg), -1);
    firstExtreme = primPolys.count;

    QM_List<QM_CoordLong> points;
    points.AddData(QM_CoordLong{(*primPolys.handle)[0].beg, kVertex}, -1);
    for (QM_Long k = 0; k < primPolys.count; ++k) {
        PrimPoly const& p = (*primPolys.handle)[k];
        if (!p.isLine)
            points.AddData(QM_CoordLong{p.mid, kHalfway}, -1);
        points.AddData(QM_CoordLong{p.end, kVertex}, -1);
    }
    (*points.handle)[points.count - 1].status = kEnd;
    QM_Poly poly;
    poly.Set(points, 1);
    poly.SplitArcsToLineSegments(kArcChords, 0.0);
    (void)poly.RemoveIrregularities(kIrregularity);
    return !poly.SelfIntersect();
}

bool BaseRSWCls::CreateHatch(short story)
{
    API_Element fill;
    std::memset(&fill, 0, sizeof fill);
    fill.header.typeID = API_HatchID;
    if (ACAPI_Element_GetDefaults(&fill, nullptr) != NoError)
        return false;
    fill.header.floorInd = story;
    const QM_Long n = primPolys.count;
    QM_Long nArcs = 0;
    for (QM_Long k = 0; k < n; ++k)
        nArcs += (*primPolys.handle)[k].isLine ? 0 : 1;
    fill.hatch().poly = {Int32(n + 1), 1, Int32(nArcs)};
    API_ElementMemo memo{};
    memo.coords = reinterpret_cast<API_Coord**>(BMAllocateHandle(GSSize((n + 2) * sizeof(API_Coord)), ALLOCATE_CLEAR, 0));
    memo.pends = reinterpret_cast<Int32**>(BMAllocateHandle(GSSize(2 * sizeof(Int32)), ALLOCATE_CLEAR, 0));
    memo.parcs = reinterpret_cast<API_PolyArc**>(
        BMAllocateHandle(GSSize(nArcs * QM_Long(sizeof(API_PolyArc))), ALLOCATE_CLEAR, 0));
    if (!memo.coords || !memo.pends || !memo.parcs || n == 0) {
        QM_ReleaseMemo(memo);
        return false;
    }
    QM_Long arc = 0;
    for (QM_Long k = 0; k < n; ++k) {
        PrimPoly const& p = (*primPolys.handle)[k];
        (*memo.coords)[k + 1] = p.beg;
        if (!p.isLine) {
            QM_Arc a;
            a.Set(p.beg, p.end, p.mid, nullptr);  // the turn through the arc's own point, either way
            (*memo.parcs)[arc++] = {Int32(k + 1), Int32(k + 2), a.endAng - a.begAng};
        }
    }
    (*memo.coords)[n + 1] = (*primPolys.handle)[0].beg;
    (*memo.pends)[1] = Int32(n + 1);
    if (QM_Element::Create(fill, &memo, true) != NoError)
        return false;
    (void)ACAPI_Element_Select(nullptr, 0, false);  // a selection left over does not matter
    bool read = QM_Selection::SelectPriv(fill.header, true);
    if (read) {
        sourceHead = fill.header;
        read = HatchToData(false, true, false, true, false);
    }
    // The fill is only a means to read the outline: it must not stay in the project.
    GS::Array<API_Guid> one;
    one.Push(fill.header.guid);
    const bool deleted = ACAPI_Element_Delete(one) == NoError;
    return read && deleted;
}

bool BaseRSWCls::HeightsNew()
{
    QM_List<QM_Coord3DLong> points;
    if (!points.InsertData(firstEdge, -1) || !points.InsertData(secondEdge, -1) ||
        points.count != firstEdge.count + secondEdge.count)
        return false;  // the host refused the memory of the joined list
    Mesh mesh;
    if (!mesh.HeightsPoly2(terrain, points, minLevel, maxLevel))
        return false;
    QM_Long k = 0;
    for (QM_List<QM_Coord3DLong>* edge : {&firstEdge, &secondEdge})
        for (QM_Long i = 0; i < edge->count; ++i)
            (*edge->handle)[i].coord.z = (*points.handle)[k++].coord.z;
    return true;
}

void BaseRSWCls::MoveCoordinates(API_Coord& offset)
{
    for (QM_List<QM_Coord3DLong>* edge : {&firstEdge, &secondEdge})
        for (QM_Long i = 0; i < edge->count; ++i) {
            (*edge->handle)[i].coord.x -= offset.x;
            (*edge->handle)[i].coord.y -= offset.y;
        }
    MoveTerrainPolys(offset);
}
