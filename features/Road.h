// RoadCls: a band of pavement laid on a terrain mesh as a cut, a fill and a result object of
// the road part, made along a polyline or from a fill, edited, and re-fitted to the terrain.
#pragma once
#include "DefsRecords.h"
#include "Errors.h"
#include "ObjectRSW.h"

#include "QM_List.h"

#include "API/Elements.h"
#include "GS/Array.h"

#include <functional>

class BaseIDLP;

constexpr short kRoadChangeFlags = 18;

// One solid operation whose target is the terrain mesh.
struct RoadOperData {
    API_Guid oper;
    Int32 time;
    UInt32 subTime;
    API_SolidOperationID operation;
    Int32 flags;
    bool own;  // one of the road's own three objects

    static bool SortTime(char* a, char* b, void* context);
    static bool SortSubTime(char* a, char* b, void* context);
};

// A chain as a coded vertex list: each primitive's start (code 0) and, for an arc, its point
// on the arc (code 2), then the last primitive's end.
void PrimPolyToCoordLong(const QM_List<PrimPoly>& chain, QM_List<QM_CoordLong>& out);
void PrimPolyToCoord3DLong(const QM_List<PrimPoly>& chain, QM_List<QM_Coord3DLong>& out);
// And back: a code-0 vertex followed by a code-2 one starts an arc through it to the vertex
// after; anything else a line to the next vertex. Heights are dropped. A code-2 vertex that
// ends the list has no arc to close, so the chain ends with a line to it.
void Coords3DLongToPrimsPoly(QM_List<QM_Coord3DLong>& points, QM_List<PrimPoly>& chain);

class RoadCls : public BaseRSWCls {
public:
    RoadData data;
    bool chg[kRoadChangeFlags];
    QM_List<API_Coord3D> leftSamples;   // the left edge sampled, with terrain heights
    QM_List<API_Coord3D> rightSamples;
    GS::Array<API_Guid> operators;      // the terrain's operators, for the update
    QM_List<RoadOperData> opers;
    API_Element terrainCopy;
    // The perimeters as the road object holds them, for its cross sections.
    QM_List<QM_Coord3DLong> sectionLeft;
    QM_List<QM_Coord3DLong> sectionRight;

    RoadCls();

    // The settings exchange; false means OK.
    [[nodiscard]] bool DlgHandleExit(bool placementEditable, bool widthEditable, bool editing);
    void Default();
    CodeErrs CreateFromPolyline(API_Element& polyline, API_Element& terrain);
    CodeErrs CreateFromHatch(API_Element& fill, API_Element& terrain);

    // 8 samples per segment of the coded edge (by length on a line, by angle on an arc) and its
    // last vertex; the points between vertices get height 0.
    static bool HeightsTerrainCos(QM_List<QM_Coord3DLong>& edge, QM_List<API_Coord3D>& samples);
    // Both perimeters sampled, the samples given the terrain's heights.
    [[nodiscard]] bool HeightsTerrain();
    // The cut, fill and result objects of the road; every caller passes null for all three.
    [[nodiscard]] bool CreateObj(API_Element* existing, QM_List<long>* obstacleNodes, QM_List<QM_CoordLong>* obstacles);
    [[nodiscard]] bool CreateObjSingle(API_Element& element, API_ElementMemo& memo, short& layer, QM_String& operatorText,
                                       QM_List<long>* obstacleNodes, QM_List<QM_CoordLong>* obstacles);
    // The road's coordinates moved by -offset.
    void MoveCoordinates(API_Coord& offset);

    [[nodiscard]] bool EditGetSettings(QM_List<API_Element>& objects);
    [[nodiscard]] bool EditUpdSettings(QM_List<API_Element>& objects);
    CodeErrs Edit(QM_List<API_Element>& objects);

    // Re-fits the road whose result object is given to the terrain as it is without the road
    // and the operations after it, and passes its geometry on to its cross sections.
    CodeErrs Update(API_Element& object);
    [[nodiscard]] bool UpdateRemoveOpers(API_Guid& terrainGuid);
    bool UpdateStoreOpers(API_Guid& terrainGuid, API_Guid& a, API_Guid& b, API_Guid& c);
    void UpdateOrderOpers();
    [[nodiscard]] bool UpdateCopyTerrain(API_Element& terrainMesh, bool& made);
    [[nodiscard]] bool UpdatePlanSections(API_Element& object);
    [[nodiscard]] bool UpdateSectSections(API_Element& object);

private:
    // The re-fit inside the update's command.
    [[nodiscard]] bool Refit(API_Element& object, API_Guid ids[3], API_Element& realTerrain, bool& made);
    // The road's current geometry into one section object.
    [[nodiscard]] bool WriteSection(API_Guid const& section);
    // The sections of this road among the current database's objects, each written.
    [[nodiscard]] bool WriteSectionsHere(API_Element& object, bool& wrote);
};

// The object's frame: x negated when mirrored, turned by its angle, moved to its position;
// and back.
API_Coord3D RoadToPlan(API_ObjectType const& o, API_Coord3D p);
API_Coord3D RoadToObject(API_ObjectType const& o, API_Coord3D p);

// What the road and the railway share of a band on a terrain. The edges and outline of a band
// along the polyline of primPolys at the placement (1 left edge, 2 axis, other right edge);
// false when the outline crosses itself.
[[nodiscard]] bool BandPolylineEdges(BaseRSWCls& band, short placement, double width);
// Inside the creation's command: the temporary fill of the outline on the story and the two
// base perimeters split at its ends; false when either cannot be made.
[[nodiscard]] bool BandFromOutline(BaseRSWCls& band, short story);
// Both base perimeters sampled into `left` and `right`, with the terrain's heights.
[[nodiscard]] bool BandSampledHeights(BaseRSWCls& band, QM_List<API_Coord3D>& left, QM_List<API_Coord3D>& right);
// One object's parameters before its record (perimeters, sampled edges, role, identities) and
// after it (levels, language, terrain data).
[[nodiscard]] bool BandObjectHead(BaseRSWCls& band, BaseIDLP& lp, QM_List<API_Coord3D>& left,
                                  QM_List<API_Coord3D>& right, QM_String& operatorText);
[[nodiscard]] bool BandObjectTail(BaseRSWCls& band, BaseIDLP& lp, Entities kind);
// The band's heights, its objects (`place`) and the terrain's preview in one undoable step;
// with `outline` the temporary fill of the band's outline is made first. Any failing part
// takes the whole step back, the temporary fill included, and gives 43.
CodeErrs BandCreateStep(BaseRSWCls& band, API_Element& terrainMesh, bool outline, std::function<bool()> const& place);
// One object of the trio made from the element, its memo, its layer and its role.
using BandSingle = std::function<bool(API_Element&, API_ElementMemo&, short&, QM_String&)>;
// The cut, fill and result objects of part `part` at the left perimeter's first vertex, moved
// there by `move`, joined into one feature of `kind`; on failure none is left.
[[nodiscard]] bool BandPlaceTrio(BaseRSWCls& band, QM_Long part, Entities kind, short pen, short resultLayer,
                                 QM_String const& name, std::function<void(API_Coord&)> const& move,
                                 BandSingle const& single);
