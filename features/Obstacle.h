// ObstacleCls: retaining walls, a band of constant thickness standing along an open polyline on
// a terrain as one object cut by the terrain; free, or also listed as an obstacle of a road or
// plateau; obstacles removed again, walls edited and re-fitted to their terrain.
#pragma once
#include "DefsRecords.h"
#include "Errors.h"
#include "Object.h"

#include "QM_List.h"

#include "API/Elements.h"
#include "API/Input.h"
#include "API/Notify.h"

constexpr short kObstacleChangeFlags = 12;

// A terrain vertex located on one straight side of a line, with its plan distance from the
// side's start.
struct ObstacleCos {
    API_Coord3D c;
    double dist;

    // The order of the insertion: true when b lies farther from the start than a.
    static bool SortByDist(char* a, char* b, void* context);
};

// The heights of one side: at its start, its end and (arcs only, else 0) its middle point.
struct ObstacleHeight {
    double beg;
    double end;
    double mid;
};

class ObstacleCls : public BaseCls {
public:
    ObstacleData data;
    bool chg[kObstacleChangeFlags];
    API_Element host;                   // the road or plateau object of an obstacle; zero otherwise
    Entities hostKind;                  // 6 or 7 with a host
    QM_List<PrimPoly> backPrims;        // the wall's far edge
    QM_List<QM_Coord3DLong> backCoords; // its vertices with heights
    QM_Long pickedIndex;                // the host hotspot chosen when removing an obstacle
    bool leftSide;                      // the wall stands left of the polyline's direction

    ObstacleCls();

    // The settings exchange; false means OK.
    [[nodiscard]] bool DlgHandleExit(bool edit);
    void Default();
    // The wall's side clicked beside the polyline's first segment; false on cancel or failure,
    // `failed` telling them apart. The vertex list is reversed for a left click unless
    // `keepOrder`.
    [[nodiscard]] bool InputDirection(bool keepOrder, bool& failed);
    // The obstacle vertex clicked on the host; clicks elsewhere are refused and asked again.
    // False on cancel (code 0) or failure (code 38).
    [[nodiscard]] bool InputObstacle(CodeErrs& code);

    CodeErrs CreateFromPolyline(API_Element& polyline, API_Element& terrainMesh);
    CodeErrs CreateAttachObstacle(API_Element& polyline, API_Element& terrainMesh, API_Element& hostObject,
                                  Entities kind);
    CodeErrs DetachObstacle(API_Element& hostObject, Entities kind);
    // Places the wall of the current edge lines; every caller passes null.
    [[nodiscard]] bool CreateObj(API_Element* old);

    [[nodiscard]] bool EditGetSettings(QM_List<API_Element>& objects);
    [[nodiscard]] bool EditUpdSettings(QM_List<API_Element>& objects);
    CodeErrs Edit(QM_List<API_Element>& objects);

    // Re-fits the wall to its terrain as it is now, in the wall's own frame.
    CodeErrs Update(API_Element& object);

    // --- Geometry and heights ---
    // Every arc of the base primitives as chords; base and plan vertices rebuilt.
    void ToSegments();
    // Base line, back line, their vertices and heights; false when the heights fail.
    [[nodiscard]] bool FillAll();
    // Base and back vertices from their primitives, heights 0.
    void Causeway();
    // The terrain heights of the vertices; with `refine` the base line also gains a vertex at
    // every terrain vertex on it.
    [[nodiscard]] bool HeightsNew(bool refine);
    // Terrain vertices closer than the merge distance count as one, the higher.
    void CosRemove(QM_List<API_Coord3D>& vertices);
    // The side of `prims` each vertex lies on, -1 for none; true when one lies on a side.
    bool CosLocate(QM_List<API_Coord3D>& vertices, QM_List<PrimPoly>& prims, QM_List<long>& where);
    // The located vertices inserted into the line `prims` with vertices `cos`.
    bool CosAdd(QM_List<API_Coord3D>& vertices, QM_List<QM_Coord3DLong>& cos, QM_List<PrimPoly>& prims,
                QM_List<long>& where);
    // The back line's vertices opposite the base line's, with their heights.
    bool UpdParallel();
    void UpdParallelCos(QM_List<API_Coord3D>& points);
    void UpdParallelSetExisting(QM_List<API_Coord3D>& points);

private:
    // The wall's edge lines: left and right of the polyline's direction.
    QM_List<QM_Coord3DLong>& LeftLine() { return leftSide ? backCoords : coords3D; }
    QM_List<QM_Coord3DLong>& RightLine() { return leftSide ? coords3D : backCoords; }
    // The shape checks and the settings of both create flows; false ends the flow with `result`.
    [[nodiscard]] bool CreateSettings(CodeErrs& result);
    // The attach command's body after the wall is made: the polyline appended to the host's list.
    [[nodiscard]] bool AppendToHost();
    // The re-fit inside the update's command.
    [[nodiscard]] bool Refit(API_Element& object);
};

// Copies of retaining walls leave their terrain.
class ObstacleNotifyCls {
public:
    [[nodiscard]] bool DoIt(API_ElementDBEventID event, QM_List<API_Elem_Head>& heads);
    [[nodiscard]] bool CopyCmd(QM_List<API_Elem_Head>& heads);
};

// The side input's arrow from the polyline's first vertex toward the cursor's side.
void Obstable_DirectionRubber(API_RubberLineInfo const* info);
