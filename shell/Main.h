// The settings store: the current default settings of every entity, reached as whole records
// or field by field through (entity, index), and the shell's services around the host.
#pragma once
#include "Defs.h"
#include "DefsRecords.h"
#include "Errors.h"
#include "RailwayData.h"

#include "API/Elements.h"

#include <cstdint>
#include <functional>

class CalculationVolume;

class Main {
public:
    PointData pointData;
    ConstraintData constraintData;
    OutlineData outlineData;
    TerrainData terrainData;
    ContourLineData contourLineData;
    DiggingData diggingData;
    RoadData roadData;
    SectionData sectionData;
    PaintData paintData;
    WallData wallData;
    BuildingData buildingData;
    SideWalkData sideWalkData;
    Basin::BasinData basinData;
    MarkerData markerData;  // entities 13 and 14
    ObstacleData obstacleData;
    GlobalData globalData;
    SlopeRangeData slopeRangeData;
    BridgeData bridgeData;
    RailwayField<RailwayData> railwayData;  // entity 21
    std::int64_t selectionCount = 0;  // set by the marker and update commands
    std::int64_t editCount = 0;       // feature objects an editing command works on
    // Kept beside the contour-line record: the settings of survey data made from contour lines.
    ContourLineElemsData contourLineElems;

    Main();

    // A pair of another type, or an entity without a record, reads 0 or "" and sets nothing.
    short GetShrt(Entities entity, short index) const;
    QM_Long GetLng(Entities entity, short index) const;
    double GetDbl(Entities entity, short index) const;
    QM_String const& GetStr(Entities entity, short index) const;
    void SetShrt(Entities entity, short index, short value);
    void SetLng(Entities entity, short index, QM_Long value);
    void SetDbl(Entities entity, short index, double value);
    void SetStr(Entities entity, short index, QM_String const& value);

    void SetPointData(PointData& rec) { pointData = rec; }
    void SetWallData(WallData& rec) { wallData = rec; }
    void SetSlopeRangeData(SlopeRangeData& rec) { slopeRangeData = rec; }
    void SetBridgeData(BridgeData& rec) { bridgeData = rec; }

    // Fills every record: the preferences part overlaid by the user's file when both can be
    // read, the built-in values otherwise; never reports.
    void InitDefaults();
    // Makes the current records the user's defaults (error 49 on failure).
    void StoreSettings();
    // Returns to the values shipped in the preferences part, also in the user's file.
    void LoadSettings();

    // The floor-plan rule applies throughout: lists are appended to, never emptied.
    // The selected elements of `type` linked as `entity`; false when the selection cannot be
    // read. The flags go to the selection read (clear, editable only) and the plan reading.
    bool SelectedEntities(Entities entity, API_ElemTypeID type, bool onlyEditable, bool planIn3D,
                          QM_List<API_Element>& list, bool clear);
    bool SelectedEntities(Entities entity, API_ElemTypeID type, bool onlyEditable, bool planIn3D,
                          QM_List<API_Elem_Head>& list, bool clear);
    bool SelectedEntities(Entities entity, API_ElemTypeID type, bool onlyEditable, bool planIn3D,
                          QM_List<ElemData>& list, bool clear);
    // The selected objects of library part `libInd` that are not coloured areas.
    bool SelectedPaints(bool onlyEditable, bool planIn3D, QM_Long libInd, QM_List<API_Element>& list, bool clear);
    // Every element of `type` in the project linked as `entity`; false only when the floor
    // plan cannot be made current.
    bool GetEntities(Entities entity, API_ElemTypeID type, bool floorPlanRule, QM_List<API_Element>& list);
    bool GetEntities(Entities entity, API_ElemTypeID type, bool floorPlanRule, QM_List<API_Elem_Head>& list);
    bool GetEntities(Entities entity, API_ElemTypeID type, bool floorPlanRule, QM_List<ElemData>& list);
    // True when the window is in front afterwards; a switch clears the selection when asked.
    bool SwitchToPlan(bool clearSelection);
    bool SwitchTo3D(bool clearSelection);
    // The object tool's defaults, leaving the user's tool active.
    bool GetActiveObject(API_Element& element, API_ElementMemo& memo);
    // Makes them the object tool's defaults again; the memo is freed in every case.
    bool RestoreActiveObject(API_Element& element, API_ElementMemo& memo);

    // Whether a contour-line object tied to the terrain exists (read on the floor plan).
    bool TerrainHasPreview(API_Element& terrain);
    // After the terrain's surface changed: its contour-line object made again on a new macro,
    // the old one's settings kept; silent on every failure but a terrain the host cannot
    // model, which is shown as error 43 and leaves the old object.
    void MakeUpdPreview(API_Element& terrain, QM_List<CalculationVolume>* volumes);

    // The point-file imports: the file chosen, read with the user's settings, the results
    // confirmed and the survey points made in one undo step.
    void ImportTXT();
    void ImportASC();
    // The DXF import: layers chosen, the drawing read, the results confirmed, then the
    // layers, survey points, constraints and groups made in one undo step.
    void ImportDXF();
    // The SOSI imports: the kind chosen, then the files read, their object types chosen, the
    // results confirmed and the elements made in one undo step; into the worksheet in front.
    void ImportSOSI();
    void SOSILoad(short kind);
    void SOSIImp();
    // The results pair on a reader (a BaseFileCls): true when the user cancelled.
    bool DlgHandleExitResult(void* reader);
    // The shapefile imports: the choice, then the survey points and constraints of a shapefile,
    // or its shapes as GIS objects, each in one undo step.
    void ImportSHAPE();
    void SHAPEMesh();
    void SHAPELoad();
    // A plain mesh, the one selected, made the terrain through the conversion dialog; nothing
    // while the project has a terrain.
    void MeshAC();
    // The one terrain's points written to a text file the user names.
    void ExportTXT();
    // In a worksheet: the selected coordinate locator edited, or else one placed where the
    // user clicks; one locator at most.
    void SOSIObj();

    // The trees command: the selected trees edited, or else trees placed on the first terrain
    // (or on none), in one undo step.
    void Trees();
    // The volumes command when the project has exactly one terrain; an alert otherwise.
    void Calculation();
    // The coloured-area command: the selected painters edited, else the selected fills painted
    // onto the first terrain, else the defaults.
    void Paints();

    // The retaining-wall command, by the selection: selected walls edited; a polyline made a
    // wall, free or as an obstacle of the one selected road or plateau; an obstacle removed
    // from the one selected road or plateau; else the settings.
    void Obstacle();

    // The palette commands. Each clears gCodeErr and both counters, reads what its rules need
    // in their order, runs one feature entry and shows the entry's code.
    void Points();
    void Constraints();
    void Outline();
    void Terrain();
    void ContourLines();
    void SlopeRanges();
    void Plateaus();
    void Roads();
    void Sections();
    void Bridges();
    void SideWalks();
    void Basins();
    void Buildings();
    void Walls();
    void Gravity();
    void Markers();
    void SlopePercent();
    void Cameras();
#if !defined(KV_VARIANT_WINDOWS)
    void Dams();
#endif
    // The XY edit switch: object levels follow the terrain, or stay while objects are moved.
    void XYZ();
    // The general settings pair, until a layout ends without its switch flag.
    void Settings();
    // The drawing tools a feature command takes its shape from.
    void Polygon();
    void Hatch();
    // True when the information dialog was closed with OK.
    bool ShowInfos();
    // The update of dependent objects: every terrain, the selected terrain, or the selected
    // objects of one kind.
    void Update();
    // Clears gCodeErr and both counters: the start of every command.
    void StartCommand();
    // The frame of a feature command around its rules: started, the floor plan brought to
    // the front first when `plan` (42 when it cannot be), then the code the rules return
    // (10 for a set that cannot be read, 0 after a Default entry) kept in gCodeErr and shown.
    void RunCommand(bool plan, std::function<CodeErrs()> const& rules);

    // Show flag, pen and line type of obstacles into every record that keeps a copy.
    void UpdateObstacleData(short& show, short& pen, short& lineType);

    // The operator layer hidden, unlocked and in wireframe again (nothing when it has none).
    static void HideOperators();
    // The coordinate read-out on request: one point input that shows the cursor's coordinates.
    static void ShowCoords();
    // The upgrades an open project gets when created, opened or shown the point palette:
    // observers, old roads, old slabs. Each is harmless when repeated and skips what it
    // cannot read.
    static void UpdateProjectData();
    // Tells the language object the current language when it differs from `previous`.
    static void UpdLocalizator(short previous);
    static void AttachObserverEntities();
    static void UpdateToNewRoad();
    static void RemoveKVSlabs();
    // The add-on's library folder made the last library of the project, once.
    static void ReloadLibrary();

    // The band objects of a kind still of the old slope layout (`use_new_slope` 0) given their
    // slope increments as depths, once, in one undo step; the road's and the railway's upgrade.
    static void UpdateOldSlopes(char const* partName, Entities kind);
#if defined(KV_VARIANT_WINDOWS)
    // The railway command: the selected railways edited as selected; else a railway made on the
    // first terrain from the one selected fill or polyline; else the defaults.
    void Railways();
    // The upgrade of old railway objects, run when the palette opens after the road's.
    static void UpdateToNewRailway();
#endif

private:
    // The stored field of the pair when it has that type; nullptr otherwise (entities 9, 12
    // and 21 go through their records' own accessors instead).
    short* ShortField(Entities entity, short index);
    QM_Long* LongField(Entities entity, short index);
    double* DoubleField(Entities entity, short index);
    QM_String* TextField(Entities entity, short index);
};

// Calls `f` with the railway record in the variant that has one.
template <class F>
void WithRailway(RailwayField<RailwayData>& railway, F&& f)
{
    if constexpr (kv::kHasRailway)
        f(railway);
}
template <class F>
void WithRailway(RailwayField<RailwayData> const& railway, F&& f)
{
    if constexpr (kv::kHasRailway)
        f(railway);
}

extern Main gMain;
