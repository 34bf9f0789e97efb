// The terrain tool: the mesh built from the outline fill, the survey points and the
// constraint lines inside it, and the terrain's settings exchange.
#pragma once
#include "DefsRecords.h"
#include "Errors.h"
#include "QM_List.h"

#include "API/APICoords.h"
#include "API/Elements.h"

// Plan points closer than this coincide; constraint ends snap to points within kTerrainSnap.
inline constexpr double kTerrainCoincidence = 1e-7;
inline constexpr double kTerrainSnap = 5e-5;
// Just inside the range of doubles: an unknown height, or the elevation of a story that
// cannot be found.
inline constexpr double kTerrainHuge = 1.79769313486231e308;
inline constexpr short kTerrainFlags = 19;
inline constexpr short kContourFlags = 27;

struct TerrainSegment {
    API_Coord3D begin;
    API_Coord3D end;
};

// The contour-line settings that travel with the terrain's exchange: the record, its changed
// flags, the terrain's height range and whether a depth colouring is wanted.
struct TerrainContour {
    ContourLineData data;
    bool changed[kContourFlags] = {};
    double lowest = 0;
    double highest = 0;
    short depth = 0;  // 1: make or keep the depth colouring
};

class TerrainCls {
public:
    TerrainData data;
    bool changed[kTerrainFlags] = {};
    QM_List<API_Coord3D> outline;      // closed: the last vertex repeats the first
    QM_List<API_Coord3D> points;       // survey points inside the outline, not on a vertex
    QM_List<TerrainSegment> constraints;  // each end with the height of the point it snapped to
    QM_List<bool> pointUsed;           // per mesh point: an end of a kept constraint
    bool collectedAll = false;         // the last CosInsideOutline covered every outline vertex

    TerrainCls();
    ~TerrainCls();
    TerrainCls(TerrainCls const&) = delete;
    TerrainCls& operator=(TerrainCls const&) = delete;

    // The create command on the outline fill; 0 also when the dialog is cancelled.
    [[nodiscard]] CodeErrs CreateFromOutline(API_Element& fill);
    void Default();
    // Mode 0 defaults, 1 creation, 2 edit, 3 edit with a depth colouring; false when confirmed.
    bool DlgHandleExit(short mode, long const& libInd, double* offset, TerrainContour* contour);

    void GetMinMaxZ(QM_List<API_Coord3D>& list, double& min, double& max);
    bool CosInsideOutline(bool& out);
    void ConstrsInsideOutline();
    void PointsOfConstraints();
    [[nodiscard]] bool CreateObj(double const& offset, API_Element& mesh, API_ElementMemo& memo);

    // The last create command's mesh, empty before one succeeded.
    API_Guid created = APINULLGuid;

    // The terrain meshes' settings edited together (at least one mesh), then the first
    // terrain's depth colouring made or changed.
    [[nodiscard]] CodeErrs Edit(QM_List<API_Element>& meshes);
    // The working record read back from the first mesh.
    void EditGetSettings(QM_List<API_Element>& meshes);
    // The changed settings written into every mesh in one undo step; true when all took them.
    [[nodiscard]] bool EditUpdSettings(QM_List<API_Element>& meshes);
    // Skirts brought below each terrain's lowest point, the objects of corrected terrains
    // told, and each terrain's preview rebuilt.
    [[nodiscard]] CodeErrs Update(QM_List<API_Element>& meshes);
    // The skirt level of each terrain whose flag (same position) is raised written into the
    // objects attached to it; runs inside the caller's undo step.
    [[nodiscard]] static bool UpdateObjects(QM_List<API_Element>& meshes, QM_List<bool>& flags);
    // A mesh drawn with the host's mesh tool adopted as a terrain.
    [[nodiscard]] CodeErrs AttachMesh(API_Element& mesh, bool otherWording, bool ownCommand);

    // Offered to other code; no command of the add-on calls them.
    // The object placed at (x, y), nothing else of it changed, in one undo step; the host's code.
    [[nodiscard]] static GSErrCode MoveBackObject(API_Guid* guid, double x, double y);
    // The element, selected alone, dragged by (dx, dy) in one undo step; the host's code.
    [[nodiscard]] static GSErrCode MoveElement(API_Guid* guid, double dx, double dy);
    // The link record of each element cleared in order up to the first that refuses, then a
    // rebuild; true when all were cleared. Runs inside the caller's undo step.
    [[nodiscard]] static bool Unlink(QM_List<API_Element>& elements);
};

// Writes a new terrain's link record onto the mesh: its own GUID and stamp, the project offset
// and its level.
[[nodiscard]] bool LinkTerrainMesh(API_Element& mesh);
// The terrain settings into the mesh record as a new terrain gets them: layer, line type, pens,
// triangle displays, building material, overrides and materials.
void ApplyTerrainSettings(TerrainData const& data, API_Element& mesh);
