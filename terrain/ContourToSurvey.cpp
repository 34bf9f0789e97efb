// Drawn contour lines turned into terrain input: each segment a constraint line, the chain
// vertices survey points at the contour's elevation, all grouped; and such points and lines
// edited together afterwards.
#include "ContourLine.h"

#include "DialogsContour.h"
#include "FeatureFlows.h"
#include "Main.h"
#include "ObjectGeometry.h"
#include "Point.h"

#include "API/ElementEdit.h"
#include "GS/Array.h"

#include <cmath>
#include <cstring>
#include <vector>

// The dialog exchange fills elemsChanged, which is sized by the first constant, with one flag per
// field counted by the second. Unequal counts would leave flags unset or write past the array.
static_assert(kContourElemsChanged == kContourElemsFlags, "one changed flag per field of the pair");

namespace {

// Points of one run closer than this in x and in y are one point.
constexpr double kSamePoint = 1e-7;
// The point counter runs from 0 to 99999.
constexpr QM_Long kPointNumbers = 100000;

// Positions in elemsChanged; they must follow the field order of the dialog pair.
enum ElemsFlag { kElevation = 0, kPointPen = 1, kConstraintPen = 2, kConstraintLineType = 3, kLayer = 4 };

// Field indexes of the defaults that mirror the pair's values.
constexpr short kPointPenField = 0;
// A field index counts within its entity, which is why the point pen and the constraint pen can
// both be 0.
constexpr short kConstraintPenField = 0;
constexpr short kConstraintLineTypeField = 1;
constexpr short kContourLayerField = 3;

bool Near(API_Coord const& a, API_Coord const& b)
{
    // Each axis is tested alone and strictly: offsets of 5e-8 in x and 2e-7 in y make two
    // different points.
    return std::fabs(a.x - b.x) < kSamePoint && std::fabs(a.y - b.y) < kSamePoint;
}

bool Defaults(API_ElemTypeID type, API_Element& element)
{
    // The type is the only input the host needs here; zeroing the rest keeps stray stack values
    // out of the template.
    std::memset(&element, 0, sizeof element);
    element.header.typeID = type;
    return ACAPI_Element_GetDefaults(&element, nullptr) == NoError;
}

bool Reread(API_Element& element)
{
    // Read into a separate element, so the caller's copy stays intact if the read fails.
    API_Element now;
    std::memset(&now, 0, sizeof now);
    now.header.guid = element.header.guid;
    if (ACAPI_Element_Get(&now) != NoError)
        return false;
    element = now;
    return true;
}

GS::Array<API_Guid> GuidsOf(QM_List<API_Element> const& list)
{
    GS::Array<API_Guid> out;
    for (QM_Long i = 0; i < list.count; ++i)
        out.Push((*list.handle)[i].header.guid);
    return out;
}

// The pen and line type of a drawing element; 0 for the types that have none.
void PenAndLineType(API_Element const& e, short& pen, short& lineType)
{
    pen = 0;
    lineType = 0;
    switch (e.header.typeID) {
    case API_HatchID:
        pen = e.hatch().contPen;
        lineType = short(e.hatch().ltypeInd);
        break;
    case API_LineID:
        pen = e.line().linePen;
        lineType = short(e.line().ltypeInd);
        break;
    case API_PolyLineID:
        pen = e.polyLine().linePen;
        lineType = short(e.polyLine().ltypeInd);
        break;
    case API_ArcID:
    case API_CircleID:
        pen = e.arc().linePen;
        lineType = short(e.arc().ltypeInd);
        break;
    case API_SplineID:
        pen = e.spline().linePen;
        lineType = short(e.spline().ltypeInd);
        break;
    default:
        break;
    }
}

}  // namespace

short ContourLineCls::DlgHandleExitElems()
{
    CCLElemsDlg compact;
    ContourLineElemsDlg extended;
    // The exchange answers true for a confirmation, which becomes 0 here; `elems` and elemsChanged
    // are filled along the way.
    return DlgExchange(compact, extended, elems, elemsChanged) ? 0 : 1;
}

CodeErrs ContourLineCls::CreateElems(QM_List<QM_Segment2D>& segments, QM_List<API_Elem_Head>& heads)
{
    elems = gMain.contourLineElems;
    // These four values are shared with the point, constraint and contour-line defaults, so they
    // are taken from there and written back after a confirmation. A cancel returns before that and
    // leaves defaults and drawing untouched.
    elems.pointPen = gMain.GetShrt(Entity_Point, kPointPenField);
    elems.constraintPen = gMain.GetShrt(Entity_Constraint, kConstraintPenField);
    elems.constraintLineType = gMain.GetShrt(Entity_Constraint, kConstraintLineTypeField);
    elems.layer = gMain.GetShrt(Entity_ContourLine, kContourLayerField);
    gDlgCmd = 2;
    if (DlgHandleExitElems() != 0)
        return Err_None;
    gMain.contourLineElems = elems;
    gMain.SetShrt(Entity_Point, kPointPenField, elems.pointPen);
    gMain.SetShrt(Entity_Constraint, kConstraintPenField, elems.constraintPen);
    gMain.SetShrt(Entity_Constraint, kConstraintLineTypeField, elems.constraintLineType);
    gMain.SetShrt(Entity_ContourLine, kContourLayerField, elems.layer);

    // The segments must be in chain order before CreateElemsGroups, which finds the end of a chain
    // by comparing each segment only with the next one.
    SegmsSortChain(segments);
    CodeErrs result = Err_ObjectModifyCreate;
    (void)FeatureCommand([&] {
        result = CreateElemsGroups(segments);
        // The drawing is deleted last and in the same command, only once all lines, points and the
        // group exist, so a failed conversion does not cost the user the source lines.
        if (result != Err_None || heads.count == 0)
            return result == Err_None;
        GS::Array<API_Guid> drawing;
        for (QM_Long i = 0; i < heads.count; ++i)
            drawing.Push((*heads.handle)[i].guid);
        if (ACAPI_Element_Delete(drawing) != NoError)
            result = Err_ObjectModifyCreate;
        return result == Err_None;
    });
    (void)ACAPI_Automate_Rebuild(false);
    return result;
}

CodeErrs ContourLineCls::CreateElemsGroups(QM_List<QM_Segment2D>& segments)
{
    API_Element hotspot, line;
    if (!Defaults(API_HotspotID, hotspot) || !Defaults(API_LineID, line))
        return Err_ObjectModifyCreate;
    const short story = CurrentStory();
    // Both templates are prepared once and copied for each element. The group is cleared so that
    // no element starts out in a group before they are all joined below.
    for (API_Element* t : {&hotspot, &line}) {
        t->header.layer = elems.layer;
        t->header.floorInd = story;
        t->header.groupGuid = APINULLGuid;
    }
    hotspot.hotspot().pen = elems.pointPen;
    hotspot.hotspot().height = 0;  // the elevation lives in the point's record
    line.line().linePen = elems.constraintPen;
    line.line().ltypeInd = elems.constraintLineType;

    gIsCreating = true;
    GS::Array<API_Elem_Head> made;
    // Every segment becomes a line, whatever its neighbours; only the points are freed of
    // duplicates.
    for (QM_Long i = 0; i < segments.count; ++i) {
        QM_Segment2D const& s = (*segments.handle)[i];
        API_Element e = line;
        e.line().begC = s.beg;
        e.line().endC = s.end;
        if (ACAPI_Element_Create(&e, nullptr) != NoError) {
            if (made.IsEmpty())
                gIsCreating = false;
            return Err_ObjectModifyCreate;
        }
        (void)ACAPI_Element_AttachObserver(e.header.guid);  // an unobserved line is only not kept in step
        UserData record;
        if (!record.LinkEntity(Entity_Constraint, e.header))
            return Err_ObjectModifyCreate;
        made.Push(e.header);
    }

    // A point at each segment's start, and at the far end of every chain, each position once.
    std::vector<API_Coord> placed;
    // A position that already has a point counts as success, not as a failure. In a closed chain
    // of three segments the last end meets the first start again, so three points are made, not
    // four.
    auto pointAt = [&](API_Coord position) {
        for (API_Coord const& p : placed)
            if (Near(p, position))
                return true;
        API_Element e = hotspot;
        if (!CreateElemsPoint(e, position))
            return false;
        placed.push_back(position);
        made.Push(e.header);
        return true;
    };
    for (QM_Long i = 0; i < segments.count; ++i) {
        QM_Segment2D const& s = (*segments.handle)[i];
        // For A-B, B-C, D-E the first segment places only A, the second B and C because D does not
        // continue it, and the last D and E. The count is tested first, so the element after the
        // last is never read.
        const bool chainEnds = i + 1 == segments.count || !Near((*segments.handle)[i + 1].beg, s.end);
        if (!pointAt(s.beg) || (chainEnds && !pointAt(s.end))) {
            gIsCreating = false;
            return Err_ObjectModifyCreate;
        }
    }
    // A group needs at least two elements. With no segments nothing was made, and the result is
    // still success.
    if (made.GetSize() > 1 && ACAPI_Element_Tool(made, APITool_Group, nullptr) != NoError)
        return Err_ObjectModifyCreate;
    return Err_None;
}

bool ContourLineCls::CreateElemsPoint(API_Element& hotspot, API_Coord& position)
{
    hotspot.hotspot().pos = position;
    if (ACAPI_Element_Create(&hotspot, nullptr) != NoError)
        return false;
    (void)ACAPI_Element_AttachObserver(hotspot.header.guid);  // an unobserved point is only not kept in step
    UserData record;
    // Name, number and comment come from the point defaults, but the height is the contour's
    // elevation, the same for all points of the run.
    record.name = gMain.pointData.code;
    record.number = gMain.pointData.number;
    record.z = elems.elevation;
    record.withNumber = true;
    record.comment = gMain.pointData.comment;
    if (!record.LinkEntity(Entity_Point, hotspot.header))
        return false;
    // The number moves on only after both the hotspot and its record exist, so a failed point uses
    // none up. After 99999 it returns to 0.
    gMain.pointData.number = (gMain.pointData.number + 1) % kPointNumbers;
    return true;
}

CodeErrs ContourLineCls::EditElems(QM_List<API_Element>& points, QM_List<API_Element>& constraints)
{
    // The stored defaults fill whatever the selection cannot supply: with constraints alone,
    // elevation and point pen stay at their defaults. The layer is read from the first constraint,
    // not from the points.
    elems = gMain.contourLineElems;
    if (points.count > 0) {
        API_Element& first = (*points.handle)[0];
        UserData record;
        if (!record.IsEntity(Entity_Point, first.header, false))
            return Err_ObjectModifyCreate;
        elems.elevation = record.z;
        elems.pointPen = first.hotspot().pen;
    }
    if (constraints.count > 0) {
        API_Element const& first = (*constraints.handle)[0];
        elems.layer = first.header.layer;
        PenAndLineType(first, elems.constraintPen, elems.constraintLineType);
    }
    gDlgCmd = 3;
    if (DlgHandleExitElems() != 0)
        return Err_None;
    return UpdateElemsSettings(points, constraints);
}

CodeErrs ContourLineCls::UpdateElemsSettings(QM_List<API_Element>& points, QM_List<API_Element>& constraints)
{
    bool any = false;
    for (bool c : elemsChanged)
        any = any || c;
    // With no field changed, no command is opened and the selection stays as it is.
    if (!any)
        return Err_None;
    ClearSelection();
    return FeatureCommand([&] { return UpdateElemsSettingsFunction(points, constraints); }) ? Err_None
                                                                                             : Err_ObjectModifyCreate;
}

bool ContourLineCls::UpdateElemsSettingsFunction(QM_List<API_Element>& points, QM_List<API_Element>& constraints)
{
    // Pen and layer are element attributes and can be changed for all points in one call; the
    // elevation sits in each point's record and is handled separately below.
    if (points.count > 0 && (elemsChanged[kPointPen] || elemsChanged[kLayer])) {
        API_Element hotspot;
        if (!Defaults(API_HotspotID, hotspot))
            return false;
        hotspot.hotspot().pen = elems.pointPen;
        hotspot.header.layer = elems.layer;
        API_Element mask;
        ACAPI_ELEMENT_MASK_CLEAR(mask);
        if (elemsChanged[kPointPen])
            ACAPI_ELEMENT_MASK_SET(mask, API_HotspotType, pen);
        if (elemsChanged[kLayer])
            ACAPI_ELEMENT_HEAD_MASK_SET(mask, layer);
        if (ACAPI_Element_ChangeParameters(GuidsOf(points), &hotspot, nullptr, &mask) != NoError)
            return false;
        // The list still holds the elements as they were before the change. They are read again so
        // that the elevation step and the caller work with current headers.
        for (QM_Long i = 0; i < points.count; ++i)
            if (!Reread((*points.handle)[i]))
                return false;
    }
    if (elemsChanged[kElevation])
        for (QM_Long i = 0; i < points.count; ++i) {
            API_Element& point = (*points.handle)[i];
            UserData record;
            // The record is read before it is written, so the point's name, number and comment
            // survive and only the height changes.
            if (!record.IsEntity(Entity_Point, point.header, false))
                return false;
            record.z = elems.elevation;
            if (!record.LinkEntity(Entity_Point, point.header))
                return false;
        }
    // The layer flag serves both kinds of element, so it can bring the run here after the points
    // were already moved. The elevation and the point pen never touch the lines.
    if (constraints.count == 0 ||
        !(elemsChanged[kConstraintPen] || elemsChanged[kConstraintLineType] || elemsChanged[kLayer]))
        return true;
    API_Element line;
    if (!Defaults(API_LineID, line))
        return false;
    line.line().linePen = elems.constraintPen;
    line.line().ltypeInd = elems.constraintLineType;
    line.header.layer = elems.layer;
    API_Element mask;
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    // Each setting by its own flag: a point pen changed together with the layer leaves the
    // constraints' own pens.
    if (elemsChanged[kConstraintPen])
        ACAPI_ELEMENT_MASK_SET(mask, API_LineType, linePen);
    if (elemsChanged[kConstraintLineType])
        ACAPI_ELEMENT_MASK_SET(mask, API_LineType, ltypeInd);
    if (elemsChanged[kLayer])
        ACAPI_ELEMENT_HEAD_MASK_SET(mask, layer);
    if (ACAPI_Element_ChangeParameters(GuidsOf(constraints), &line, nullptr, &mask) != NoError)
        return false;
    // As with the points, the caller's list is brought up to date; a line that cannot be read
    // again makes the whole step fail.
    for (QM_Long i = 0; i < constraints.count; ++i)
        if (!Reread((*constraints.handle)[i]))
            return false;
    return true;
}
