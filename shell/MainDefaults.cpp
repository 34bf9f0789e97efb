// The settings store's three layers of defaults: built-in values, the preferences part, and
// the user's preferences file laid over the part.
#include "Errors.h"
#include "Main.h"
#include "MainPrefsPart.h"
#include "ObjectLP.h"
#include "QM_Preferences.h"

#include "API/AddPar.h"
#include "API/HostErrors.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kSidewalkThickness = 0.15;  // has no preference and no index

// A parameter list the host handed out, released on every path.
struct ParamsGuard {
    // Stays null until a caller stores a list. Whoever assigns it hands over ownership, and the
    // destructor then disposes of it, including on early returns.
    API_AddParType** list = nullptr;
    ParamsGuard() = default;
    // A copy would hold the same handle, and it would be disposed of twice.
    ParamsGuard(ParamsGuard const&) = delete;
    ParamsGuard& operator=(ParamsGuard const&) = delete;
    ~ParamsGuard() { ACAPI_DisposeAddParHdl(&list); }
};

// Moves every record in the store's order. With `stopAtFirst` the first record that fails
// ends the work; otherwise every record is tried. True when all moved.
bool MoveRecords(Main& m, PrefsLP& lp, short mode, bool stopAtFirst)
{
    // Remembers any failure, separately from whether the work goes on: once false, it stays false
    // even if later records succeed.
    bool all = true;
    // Returns whether to continue, not whether the record succeeded. If the third record fails,
    // stopAtFirst makes this false and the chain below ends there; without stopAtFirst it returns
    // true, the remaining records are still moved, and the final result is false.
    auto step = [&](bool ok) {
        all = all && ok;
        return ok || !stopAtFirst;
    };
    // The order of evaluation of && is what fixes the record order and cuts the chain short, so
    // the calls cannot be gathered into separate variables first without losing the early stop.
    bool go = step(lp.DefaultsPoint(m.pointData, mode)) && step(lp.DefaultsConstraint(m.constraintData, mode)) &&
              step(lp.DefaultsOutline(m.outlineData, mode)) && step(lp.DefaultsContourLine(m.contourLineData, mode)) &&
              step(lp.DefaultsTerrain(m.terrainData, mode)) && step(lp.DefaultsDigging(m.diggingData, mode)) &&
              step(lp.DefaultsRoad(m.roadData, mode)) && step(lp.DefaultsSection(m.sectionData, mode)) &&
              step(lp.DefaultsSidewalk(m.sideWalkData, mode)) && step(lp.DefaultsBasin(m.basinData, mode)) &&
              step(lp.DefaultsBuilding(m.buildingData, mode)) && step(lp.DefaultsPaint(m.paintData, mode)) &&
              step(lp.DefaultsWall(m.wallData, mode)) && step(lp.DefaultsObstacle(m.obstacleData, mode)) &&
              step(lp.DefaultsMarker(m.markerData, mode)) && step(lp.DefaultsSlope(m.slopeRangeData, mode)) &&
              step(lp.DefaultsBridge(m.bridgeData, mode));
    WithRailway(m.railwayData, [&](auto& r) {
        // The preferences carry neither the rail and tie materials nor the track: a read
        // starts from the built-in values, so these keep them. The layer is not a preference.
        if (go && mode == 0) {
            // Default may overwrite the layer, so it is kept aside and put back. Mode 0 reads the
            // list into the records and mode 1 writes them to it; a write must leave the record
            // alone, hence the test above.
            const short layer = r.layer;
            r.Default();
            r.layer = layer;
        }
        go = go && step(lp.DefaultsRailway(r, mode));
    });
    go = go && step(lp.DefaultsGlobal(m.globalData, mode));
    // Returns the collected result rather than go, which stays true after a failure when
    // stopAtFirst is off.
    return all;
}

void DepthColours(ContourLineData& c)
{
    // Written as 0 to 255 and divided by 255, because the host's colour components run from 0 to
    // 1: 133 becomes about 0.52.
    const double rgb[4][3] = {{133, 36, 5}, {182, 116, 40}, {114, 166, 11}, {210, 240, 4}};
    for (int i = 0; i < 4; ++i) {
        c.depthColours[i].f_red = rgb[i][0] / 255.0;
        c.depthColours[i].f_green = rgb[i][1] / 255.0;
        c.depthColours[i].f_blue = rgb[i][2] / 255.0;
    }
}

// The fields that no preference carries and those that always take their built-in value.
void FixedFields(Main& m)
{
    GlobalData& g = m.globalData;
    g.paintLength = 0.01;
    g.sosiWorksheetID = QM_String();
    g.sosiWorksheetName = QM_String();
    g.sosiPen = 10;
    g.sosiLineType = 1;
    g.roadPlacement = 2;

    m.pointData.number = 1;
    m.pointData.comment = QM_String();
    m.pointData.z = 0;

    ContourLineData& c = m.contourLineData;
    // The levels belong together: the mean levels 20 and 25 lie between the depth limits 0 and 30,
    // which match the minimum and maximum levels. Changing one bound calls for checking the
    // others.
    c.minLevel = 0;
    c.maxLevel = 30;
    c.interval = 1;
    c.mainPeriod = 5;
    c.useMeanLevel1 = 0;
    c.useMeanLevel2 = 0;
    c.depthMin = 0;
    c.meanLevel1 = 20;
    c.meanLevel2 = 25;
    c.depthMax = 30;
    DepthColours(c);

    m.roadData.obstacleShow2D = 0;
    m.roadData.obstaclePen = 3;
    m.roadData.obstacleLineType = 5;

    m.diggingData.type = 0;
    m.diggingData.obstacleShow2D = 0;
    m.diggingData.obstaclePen = 3;
    m.diggingData.obstacleLineType = 5;

    m.wallData.position = "left";

    m.sideWalkData.material = 4;
    m.sideWalkData.fillMaterial = 7;
    m.sideWalkData.cutMaterial = 7;

    // Resets just the base part of the building and basin records, since the rest may have come
    // from the preferences moments before.
    m.buildingData.DefaultBase();
    m.basinData.DefaultBase();

    m.markerData.net = 0;
    m.markerData.stepX = 10;
    m.markerData.stepY = 10;
    m.markerData.active = 1;

    m.slopeRangeData.show3D = 0;
    m.slopeRangeData.lift = 0.03;
    m.slopeRangeData.showZeros = 0;
    m.slopeRangeData.show2D = 1;

    m.bridgeData.position = "left";
    // The preferences carry no railway fields of a bridge: no railway, one track, ties 0.9 m
    // apart, standard gauge, as a new bridge has them.
    m.bridgeData.track = RailwayValue(BridgeRailwayFields{0, 0, 0.9, 1.435});
}

// Every record's built-in values (the preferences could not be read).
void BuiltIns(Main& m)
{
    // Read once and shared by the marker, section and slope range records below.
    QM_String font;
    (void)DefaultTextFontName(font);  // an empty name when the host cannot say

    GlobalData& g = m.globalData;
    g.deleteOption = 0;
    g.obstacleShow2D = 0;
    g.obstaclePen = 10;
    g.obstacleLineType = 5;
    g.sidewalkWidth = 3;
    g.roadWidth = 6;
    g.retainingThickness = 0.5;
    g.paintMaterial = 77;
    g.cameraValue = 10;

    m.pointData.Default();
    m.constraintData.pen = 64;
    m.constraintData.lineType = 1;

    OutlineData& o = m.outlineData;
    o.contourPen = 13;
    o.fillPen = 13;
    o.backgroundPen = 0;
    o.fill = 65;
    o.lineType = 1;
    o.name = "OUTLINE";

    TerrainData& t = m.terrainData;
    t.lineType = 1;
    t.contourPen = 53;
    t.ridgePen = 73;
    t.triangles2D = 1;
    t.fill = 38;
    t.cutFillPen = 113;
    t.cutFillBackgroundPen = 133;
    t.cutFillContourPen = 93;
    t.topMaterial = 26;
    t.sideMaterial = 33;
    t.bottomMaterial = 33;
    t.triangles3D = 1;
    t.name = "TERRAIN";
    t.cutMaterial = 1;
    t.penOverrides = 1;
    t.topMaterialOverride = 0;
    t.sideMaterialOverride = 0;
    t.bottomMaterialOverride = 0;

    ContourLineData& c = m.contourLineData;
    c.lineType = 1;
    c.pen = 8;
    c.show2D = 1;
    c.show3D = 1;
    c.showSection = 0;
    c.mainLines = 0;
    c.mainPen = 54;
    c.depthPen = 4;
    // Four entries to match the four depth colours; the loop copies them one for one, so both
    // arrays must keep the same length.
    const short depth[4] = {19, 121, 144, 104};  // indexes 23 to 26
    for (int i = 0; i < 4; ++i)
        c.depthColourIndexes[i] = depth[i];

    RoadData& r = m.roadData;
    // Angles are held in radians: kPi / 3 is 60 degrees for cuts and kPi / 4 is 45 degrees for
    // fills. The plateau record below uses the same pair.
    r.leftCutAngle = r.rightCutAngle = kPi / 3;
    r.leftFillAngle = r.rightFillAngle = kPi / 4;
    r.name = "ROAD";
    r.roadMaterial = 99;
    r.fillMaterial = 78;
    r.cutMaterial = 77;
    r.resolution = 6;
    r.show2D = 1;
    r.pen2D = 4;
    r.pen3D = 4;
    r.cutExtension = 2;
    r.fillExtension = 2;

    DiggingData& d = m.diggingData;
    d.level = 10;
    d.cutAngle = kPi / 3;
    d.fillAngle = kPi / 4;
    d.name = "PLATEAU";
    d.topMaterial = 69;
    d.fillMaterial = 78;
    d.cutMaterial = 77;
    // 180 / 36 gives a slope of 5 degrees.
    d.slope = kPi / 36;
    d.resolution = 6;
    d.show2D = 1;
    d.pen2D = 4;
    d.pen3D = 4;
    d.cutExtension = 2;
    d.fillExtension = 2;

    PaintData& p = m.paintData;
    p.show2D = 1;
    p.name = "COLOURED AREA";
    p.offset = 0.01;
    p.resolution = 6;
    p.showID = 0;

    m.buildingData.Default();

    WallData& w = m.wallData;
    w.pen3D = 99;
    w.material = 18;
    w.thickness = 0.45;
    w.fill = 4;
    w.fillPen = 2;
    w.fillBackgroundPen = 19;
    w.pen2D = 1;
    w.name = "WALL";
    w.height = 3;
    w.resolution = 24;

    SideWalkData& s = m.sideWalkData;
    s.name = "SIDEWALK";
    s.resolution = 6;
    s.thickness = kSidewalkThickness;
    s.show2D = 1;
    s.pen2D = 4;
    s.pen3D = 4;

    m.basinData.Default();

    MarkerData& k = m.markerData;
    k.type = 3;
    k.markerSize = 3;
    k.markerPen = 1;
    k.textAngle = 0;
    k.textPen = 1;
    k.font = font;
    k.textSize = 2.5;
    k.italic = 0;
    k.showLevel = 1;
    k.showCode = 0;
    k.showComment = 0;

    ObstacleData& b = m.obstacleData;
    b.height = 0.5;
    // A right angle on both sides, 90 degrees.
    b.leftAngle = b.rightAngle = kPi / 2;
    b.pen3D = 1;
    b.resolution = 6;
    b.material = 53;
    b.pen2D = 1;
    b.fill = 4;
    b.fillPen = 2;
    b.fillBackgroundPen = 19;
    b.name = "RETAINING WALL";

    SectionData& e = m.sectionData;
    e.bottomLevel = 0;
    e.straightPen = 7;
    e.curvePen = 20;
    e.terrainPen = 4;
    e.leadingLineType = 4;
    e.leadingPen = 63;
    e.gridLineType = 1;
    e.gridPen = 1;
    e.font = font;
    e.textSize = 2;
    e.textPen = 99;
    e.showPlan = 0;
    e.showLeft = 1;
    e.showRight = 1;
    e.flipLeft = 0;
    e.flipRight = 0;

    m.slopeRangeData.Default();
    // Set after Default, which could otherwise replace the host's font with its own.
    m.slopeRangeData.font = font;

    BridgeData& h = m.bridgeData;
    h.pen3D = 6;
    h.material = 4;
    h.roadMaterial = 102;
    h.sidewalkMaterial = 53;
    h.roadWidth = 6;
    h.fill = 24;
    h.fillPen = 102;
    h.fillBackgroundPen = 24;
    h.pen2D = 1;
    h.name = "BRIDGE";
    h.thickness = 0.2;
    h.leftSidewalk = h.rightSidewalk = 1;
    h.leftSidewalkWidth = h.rightSidewalkWidth = 0.5;
    h.leftSidewalkThickness = h.rightSidewalkThickness = 0.1;
    h.leftRailing = h.rightRailing = 1;

    WithRailway(m.railwayData, [](auto& rail) { rail.Default(); });
    // Comes last, so the fixed values override those the Default calls above may have set.
    FixedFields(m);
}

// Puts the features on the layer the host's mesh tool currently uses by default, so new elements
// start out together. Each record with a layer of its own has to be listed here, or it keeps
// whatever layer it had.
void Layers(Main& m)
{
    // Used when the host cannot give the mesh defaults.
    short layer = 1;
    API_Element mesh{};
    mesh.header.typeID = API_MeshID;
    if (ACAPI_Element_GetDefaults(&mesh, nullptr) == NoError)
        layer = short(mesh.header.layer);
    for (short* f : {&m.pointData.layer, &m.constraintData.layer, &m.outlineData.layer, &m.terrainData.layer,
                     &m.contourLineData.layer, &m.diggingData.layer, &m.roadData.layer, &m.sectionData.layer,
                     &m.paintData.layer, &m.wallData.layer, &m.buildingData.layer, &m.sideWalkData.layer,
                     &m.basinData.layer, &m.markerData.layer, &m.obstacleData.layer, &m.slopeRangeData.layer,
                     &m.bridgeData.layer, &m.contourLineElems.layer})
        *f = layer;
    WithRailway(m.railwayData, [&](auto& rail) { rail.layer = layer; });
}

// Writes the user's entries into the part's list one by one: an entry the part lacks, or of
// another type, is skipped and the others still apply.
void OverlayUserFile(QM_Preferences const& file, API_AddParType** list)
{
    for (QM_Long i = 0; i < file.count; ++i) {
        // A fresh object for each entry, so that one entry is exported at a time and a failure
        // does not take its neighbours with it.
        QM_Preferences one;
        one.AddData((*file.handle)[i], -1);
        (void)one.ExportToParams(list);  // a misfit entry leaves the list as it was
    }
}

}  // namespace

// Fills the whole store. The part's list is loaded, the user's file is laid over it, and the
// records are read from the result; if any of these sources is lacking, the built-in values are
// used instead. The fixed fields and then the layers follow on both paths.
void Main::InitDefaults()
{
    contourLineElems.elevation = 0;
    contourLineElems.pointPen = 4;
    contourLineElems.constraintPen = 64;
    contourLineElems.constraintLineType = 1;

    ParamsGuard params;
    bool read = false;
    const QM_Long part = PrefsPartIndex(false);
    // The list is assigned inside the condition, so it is requested only for a valid part index,
    // and the guard owns it from that moment.
    if (part >= 0 && (params.list = PrefsPartParams(part)) != nullptr) {
        QM_Preferences file;
        if (file.LoadPreferences(QM_Preferences::GetDefaultPrefLoc(), true)) {
            // Must precede MoveRecords: the records are read from this merged list, so entries
            // laid over it later would not reach them.
            OverlayUserFile(file, params.list);
            read = true;
        }
    }
    if (read) {
        PrefsLP lp;
        lp.Bind(params.list);
        (void)MoveRecords(*this, lp, 0, false);  // a record that fails keeps its previous values
        FixedFields(*this);
        // Railway fields are completed separately, because FixedFields does not touch railwayData.
        WithRailway(railwayData, [](auto& rail) { rail.DefaultBase(); });
    } else {
        BuiltIns(*this);
    }
    // Last on both paths, as the Default calls in BuiltIns and the railway read work on records
    // that also hold a layer.
    Layers(*this);
}

// Writes the records into a copy of the part's parameter list, turns that list into a preferences
// object and saves it as the user's file. The part supplies the entries and their types; the
// records supply the values.
void Main::StoreSettings()
{
    const QM_Long part = PrefsPartIndex(true);
    if (part < 0)
        return;
    ParamsGuard params;
    params.list = PrefsPartParams(part);
    bool ok = params.list != nullptr;
    if (ok) {
        PrefsLP lp;
        lp.Bind(params.list);
        // Stops at the first failure, and the file is then not written, so the user's earlier file
        // is not replaced by a half-filled one.
        ok = MoveRecords(*this, lp, 1, true);
    }
    if (ok) {
        QM_Preferences file;
        file.ImportFromParams(params.list, true);
        ok = file.SavePreferences(QM_Preferences::GetDefaultPrefLoc());
    }
    if (!ok)
        Errors(Err_Settings, -1);
}

// Returns to the part's own defaults: its list is not overlaid with the user's file but replaces
// that file, and the records are then read from the same list. The fixed fields and the layers are
// left as they are.
void Main::LoadSettings()
{
    const QM_Long part = PrefsPartIndex(true);
    if (part < 0)
        return;
    ParamsGuard params;
    params.list = PrefsPartParams(part);
    if (!params.list) {
        Errors(Err_Settings, -1);
        return;
    }
    QM_Preferences file;
    file.ImportFromParams(params.list, true);
    // A save that fails would bring the old defaults back at the next opening: say so.
    bool ok = file.SavePreferences(QM_Preferences::GetDefaultPrefLoc());
    PrefsLP lp;
    lp.Bind(params.list);
    // MoveRecords stands on the left so that it runs even when the save failed: the current
    // session still gets the part's values, and the failure is reported afterwards. The first
    // record that fails ends the reading, with those before it already changed.
    ok = MoveRecords(*this, lp, 0, true) && ok;
    if (!ok)
        Errors(Err_Settings, -1);
}
