// The feature objects' adapters: their names beyond the common ones and their Data moves.
#include "ObjectLP.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

template <int N>
char const* FromTable(char const* const (&names)[N], long first, long index)
{
    return index >= first && index < first + N ? names[index - first] : nullptr;
}

// A signed height goes into "ZZYZX" when it is above -1e-7, else into the negative parameter.
constexpr double kNegativeHeight = -1e-7;

bool SignedHeight(BaseLP& lp, double& value, long negativeIndex, short mode)
{
    if (mode == 1) {
        double up = value <= kNegativeHeight ? 0.0 : value;
        double down = value <= kNegativeHeight ? value : 0.0;
        return lp.DblPar(up, 2, 1) && lp.DblPar(down, negativeIndex, 1);
    }
    double up = 0, down = 0;
    if (!lp.DblPar(up, 2, mode) || !lp.DblPar(down, negativeIndex, mode))
        return false;
    value = up + down;
    return true;
}

// The Windows bridge's railway fields; nothing to move elsewhere.
[[maybe_unused]] bool MoveTrack(BaseLP&, AbsentField&, short) { return true; }
[[maybe_unused]] bool MoveTrack(BaseLP& lp, BridgeRailwayFields& t, short mode)
{
    // The object counts its tracks: 2 for a double track, 1 for a single one; a count it holds
    // that is neither comes back as it is.
    short tracks = t.doubleTrack != 0 ? 2 : 1;
    const LPField r[] = {FS(54, t.railway), FS(55, tracks), FD(56, t.tieDistance), FD(57, t.trackGauge)};
    if (!MoveFields(lp, r, mode))
        return false;
    if (mode != 1)
        t.doubleTrack = tracks == 2 ? 1 : tracks == 1 ? 0 : tracks;
    return true;
}

}  // namespace

// ---- roads, sidewalks, plateaus ----------------------------------------

char const* RoadLP::ParamName(long index)
{
    static char const* const kNames[] = {
        "slope_SX_cut", "slope_DX_cut", "slope_SX_fill", "slope_DX_fill", "road_SX", "road_DX", "IDoriginal",
        "sezione", "penna_divisori", "penna_rette", "penna_curve", "penna_linee", "penna_terreno", "font", "size",
        "font_pen", "livello_minimo", "tlinea_divisore", "tlinea_rette", "mostra_strada", "left_section",
        "right_section", "flip_left", "flip_right", "flag_modificato", "language", "use_new_slope",
        "slope_depth_fill", "slope_depth_cut"};
    if (char const* n = FromTable(kNames, 39, index))
        return n;
    return BaseIDLP::ParamName(index);
}

bool RoadLP::roadSX(QM_List<API_Coord3D>& points, short mode) { return Points3D(points, 43, mode); }
bool RoadLP::roadDX(QM_List<API_Coord3D>& points, short mode) { return Points3D(points, 44, mode); }

bool RoadLP::Data(RoadData& rec, short mode)
{
    return OnWorkingCopy(rec, mode, [&](RoadData& w) {
        const LPField f[] = {FD(39, w.leftCutAngle), FD(40, w.rightCutAngle), FD(41, w.leftFillAngle),
                             FD(42, w.rightFillAngle), FS(23, w.roadMaterial), FS(25, w.fillMaterial),
                             FS(24, w.cutMaterial),  FS(34, w.resolution),   FS(26, w.show2D),
                             FS(33, w.pen2D),        FS(37, w.obstacleShow2D), FS(36, w.obstaclePen),
                             FD(67, w.cutExtension), FD(66, w.fillExtension), FS(35, w.obstacleLineType)};
        if (!MoveFields(*this, f, mode))
            return false;
        // The depths written are of the new slope layout: the road says so, and the upgrade of
        // old roads leaves it alone.
        short newLayout = 1;
        return mode != 1 || ShrtPar(newLayout, 65, 1);
    });
}

bool RoadLP::Data(SectionData& rec, short mode)
{
    return OnWorkingCopy(rec, mode, [&](SectionData& w) {
        const LPField f[] = {FD(55, w.bottomLevel), FS(48, w.straightPen), FS(49, w.curvePen),
                             FS(51, w.terrainPen),  FS(56, w.leadingLineType), FS(47, w.leadingPen),
                             FS(57, w.gridLineType), FS(50, w.gridPen),    FT(52, w.font),
                             FD(53, w.textSize),    FS(54, w.textPen),     FS(58, w.showPlan),
                             FS(59, w.showLeft),    FS(60, w.showRight),   FS(61, w.flipLeft),
                             FS(62, w.flipRight)};
        if (!MoveFields(*this, f, mode))
            return false;
        if (mode != 1)
            w.font = CheckedFont(w.font);
        return true;
    });
}

char const* SideWalkLP::ParamName(long index)
{
    static char const* const kNames[] = {"thck", "latosinistro"};
    if (char const* n = FromTable(kNames, 39, index))
        return n;
    return BaseIDLP::ParamName(index);
}

bool SideWalkLP::Data(SideWalkData& rec, short mode)
{
    return OnWorkingCopy(rec, mode, [&](SideWalkData& w) {
        const LPField f[] = {FS(23, w.material),  FS(25, w.fillMaterial), FS(24, w.cutMaterial),
                             FS(34, w.resolution), FD(39, w.thickness),   FS(26, w.show2D),
                             FS(33, w.pen2D),     FS(40, w.leftSide)};
        return MoveFields(*this, f, mode);
    });
}

char const* DiggingLP::ParamName(long index)
{
    static char const* const kNames[] = {"slope_angle_cut", "slope_angle_fill", "livello", "slope_direction",
                                         "slope", "X_origo", "Y_origo", "language"};
    // A plain plateau has no slope parameters.
    if (!sloped && index >= 42 && index <= 45)
        return "???";
    if (char const* n = FromTable(kNames, 39, index))
        return n;
    return BaseIDLP::ParamName(index);
}

bool DiggingLP::Data(DiggingData& rec, bool slopedPlateau, short mode)
{
    if (mode != 1)
        sloped = slopedPlateau;
    return OnWorkingCopy(rec, mode, [&](DiggingData& w) {
        if (mode == 1 && slopedPlateau && !DblPar(w.slope, 43, 1))
            return false;
        const LPField f[] = {FD(41, w.level),        FD(39, w.cutAngle),     FD(40, w.fillAngle),
                             FS(23, w.topMaterial),  FS(25, w.fillMaterial), FS(24, w.cutMaterial),
                             FS(34, w.resolution),   FS(26, w.show2D),       FS(33, w.pen2D),
                             FS(37, w.obstacleShow2D), FS(36, w.obstaclePen), FS(35, w.obstacleLineType),
                             FD(19, w.cutExtension), FD(18, w.fillExtension)};
        if (!MoveFields(*this, f, mode))
            return false;
        if (mode == 1)
            return true;
        double slope = 0;
        if (slopedPlateau && !DblPar(slope, 43, mode))
            return false;
        w.type = slopedPlateau ? 1 : 0;
        w.slope = slopedPlateau ? slope : 0.0;
        return true;
    });
}

bool DiggingLP::GetDiggingLevel(API_Element& obj, double& level)
{
    return OnObject(obj, false, [&] { return DblPar(level, 41, 0); });
}

// ---- walls, bridges, buildings, retaining walls, basins ----------------

char const* WallLP::ParamName(long index)
{
    static char const* const kNames[] = {"mat", "spessore", "posizione", "retino"};
    if (char const* n = FromTable(kNames, 39, index))
        return n;
    return BaseIDLP::ParamName(index);
}

bool WallLP::Data(WallData& rec, short mode)
{
    return OnWorkingCopy(rec, mode, [&](WallData& w) {
        const LPField f[] = {FS(8, w.pen3D),    FS(39, w.material), FD(40, w.thickness), FT(41, w.position),
                             FS(42, w.fill),    FS(31, w.fillPen),  FS(32, w.fillBackgroundPen),
                             FS(33, w.pen2D),   FD(2, w.height),    FS(34, w.resolution)};
        return MoveFields(*this, f, mode);
    });
}

char const* BridgeLP::ParamName(long index)
{
    static char const* const kNames[] = {
        "BridgeSurface",        "roadWidth",           "posizione",           "retino",
        "bridgeThick",          "bSidewalkOnLeft",     "bSidewalkOnRight",    "sidewalkWidthOnLeft",
        "sideWalkThickOnLeft",  "sidewalkWidthOnRight", "sideWalkThickOnRight", "RoadSurface",
        "SidewalkSurface",      "bRailingOnLeft",      "bRailingOnRight"};
    static char const* const kRailwayNames[] = {"bRailroad", "num_track", "DistTie", "GaugeTrack"};
    if (char const* n = FromTable(kNames, 39, index))
        return n;
    if (kv::kHasRailway)
        if (char const* n = FromTable(kRailwayNames, 54, index))
            return n;
    return BaseIDLP::ParamName(index);
}

bool BridgeLP::Data(BridgeData& rec, short mode)
{
    return OnWorkingCopy(rec, mode, [&](BridgeData& w) {
        const LPField f[] = {FS(8, w.pen3D),         FS(39, w.material),      FS(50, w.roadMaterial),
                             FS(51, w.sidewalkMaterial), FD(40, w.roadWidth), FS(42, w.fill),
                             FD(43, w.thickness),    FS(31, w.fillPen),       FS(32, w.fillBackgroundPen),
                             FS(33, w.pen2D),        FS(44, w.leftSidewalk),  FS(45, w.rightSidewalk),
                             FD(48, w.rightSidewalkWidth), FD(49, w.rightSidewalkThickness),
                             FD(46, w.leftSidewalkWidth), FD(47, w.leftSidewalkThickness),
                             FS(52, w.leftRailing),  FS(53, w.rightRailing)};
        if (!MoveFields(*this, f, mode))
            return false;
        return MoveTrack(*this, w.track, mode);
    });
}

char const* BuildingLP::ParamName(long index)
{
    static char const* const kNames[] = {"mat_oggetto", "mostra_falda", "angolo_falda", "mat_falda",
                                         "retino",      "negative_level", "acca_palazzo"};
    if (char const* n = FromTable(kNames, 39, index))
        return n;
    return BaseIDLP::ParamName(index);
}

bool BuildingLP::Data(BuildingData& rec, short mode)
{
    return OnWorkingCopy(rec, mode, [&](BuildingData& w) {
        // Through the record's own index accessors, as the settings store numbers the fields.
        if (!ShrtFields(w, {{8, 0}, {39, 1}, {40, 2}}, mode) || !DblFields(w, {{41, 3}}, mode) ||
            !ShrtFields(w, {{42, 4}, {43, 5}, {31, 6}, {32, 7}, {33, 8}}, mode))
            return false;
        double top = w.GetDbl(11);
        if (!SignedHeight(*this, top, 44, mode))
            return false;
        if (mode != 1)
            w.SetDbl(11, top);
        short resolution = w.GetShrt(12);
        if (!ShrtPar(resolution, 34, mode))
            return false;
        if (mode != 1)
            w.SetShrt(12, resolution);
        double h = w.GetDbl(13);
        if (!DblPar(h, 45, mode))
            return false;
        if (mode != 1)
            w.SetDbl(13, h);
        return true;
    });
}

char const* ObstacleLP::ParamName(long index)
{
    static char const* const kNames[] = {"slope_SX_fill", "slope_DX_fill", "retino", "mat_oggetto", "originale",
                                         "a_sinistra"};
    if (char const* n = FromTable(kNames, 39, index))
        return n;
    return BaseIDLP::ParamName(index);
}

bool ObstacleLP::Data(ObstacleData& rec, short mode)
{
    return OnWorkingCopy(rec, mode, [&](ObstacleData& w) {
        const LPField f[] = {FD(2, w.height),     FD(39, w.leftAngle), FD(40, w.rightAngle), FS(34, w.resolution),
                             FS(42, w.material),  FS(33, w.pen2D),     FS(41, w.fill),       FS(31, w.fillPen),
                             FS(32, w.fillBackgroundPen)};
        return MoveFields(*this, f, mode);
    });
}

bool ObstacleLP::originale(QM_List<QM_CoordLong>& points, short mode) { return CodedPoints(points, 43, mode); }

char const* BasinLP::ParamName(long index)
{
    static char const* const kNames[] = {"perimetro_base", "show_fill", "retino", "negative_level", "language"};
    if (char const* n = FromTable(kNames, 39, index))
        return n;
    return BaseIDLP::ParamName(index);
}

bool BasinLP::Data(Basin::BasinData& rec, short mode)
{
    return OnWorkingCopy(rec, mode, [&](Basin::BasinData& w) {
        double depth = w.GetDbl(10);
        if (!SignedHeight(*this, depth, 42, mode))
            return false;
        if (mode != 1)
            w.SetDbl(10, depth);
        return ShrtFields(w, {{8, 0}, {23, 1}, {41, 4}, {31, 5}, {32, 6}, {33, 2}, {40, 7}}, mode);
    });
}

bool BasinLP::perimetrobase(QM_List<QM_CoordLong>& points, short mode) { return CodedPoints(points, 39, mode); }

char const* BasinBuilderLP::ParamName(long index)
{
    static char const* const kNames[] = {"livello", "mesh_level"};
    if (char const* n = FromTable(kNames, 39, index))
        return n;
    return BaseIDLP::ParamName(index);
}

// ---- painter -------------------------------------------------------------

char const* PaintLP::ParamName(long index)
{
    static char const* const kNames[] = {"nodes",         "coordinates", "mat",      "retino",  "penna_retino",
                                         "sfondo_retino", "penna",       "offset_Z", "origine", "show_ID",
                                         "dislivello"};
    if (char const* n = FromTable(kNames, 39, index))
        return n;
    return BaseIDLP::ParamName(index);
}

bool PaintLP::nodescoordinates(QM_List<QM_Long>& counts, QM_List<QM_CoordLong>& nodes, short mode)
{
    if (mode == 1) {
        QM_Long rows = counts.count, columns = 1;
        if (!LngMatrixPar(counts, rows, columns, 39, 1))
            return false;
        QM_Long m = 0;
        for (QM_Long i = 0; i < counts.count; ++i)
            m = std::max(m, (*counts.handle)[i]);
        QM_List<double> cells;
        QM_Long first = 0;
        for (QM_Long i = 0; i < counts.count; ++i) {
            const QM_Long c = (*counts.handle)[i];
            for (QM_Long j = 0; j < m; ++j) {
                const bool real = j < c && first + j < nodes.count;
                const QM_CoordLong p = real ? (*nodes.handle)[first + j] : QM_CoordLong{{0, 0}, 0};
                cells.AddData(p.coord.x, -1);
                cells.AddData(p.coord.y, -1);
                cells.AddData(double(p.status), -1);
            }
            first += std::max<QM_Long>(c, 0);
        }
        rows = counts.count;
        columns = 3 * m;
        return DblMatrixPar(cells, rows, columns, 40, 1);
    }
    if (mode != 0)
        return false;
    QM_List<QM_Long> readCounts;
    QM_List<double> cells;
    QM_Long rows = 0, columns = 0, cRows = 0, cColumns = 0;
    if (!LngMatrixPar(readCounts, rows, columns, 39, 0) || !DblMatrixPar(cells, cRows, cColumns, 40, 0))
        return false;
    // Each area needs its row, and each count must fit the row.
    if (cRows < readCounts.count || Int64(cRows) * Int64(cColumns) > Int64(cells.count))
        return false;
    for (QM_Long i = 0; i < readCounts.count; ++i) {
        const QM_Long c = (*readCounts.handle)[i];
        if (c < 0 || Int64(c) * 3 > Int64(cColumns))
            return false;
    }
    counts.SetSize(0, false);
    (void)counts.InsertData(readCounts, -1);
    nodes.SetSize(0, false);
    for (QM_Long i = 0; i < readCounts.count; ++i) {
        const QM_Long c = (*readCounts.handle)[i];
        for (QM_Long j = 0; j < c; ++j) {
            const double* d = *cells.handle + i * cColumns + 3 * j;
            nodes.AddData(QM_CoordLong{{d[0], d[1]}, QM_Long(d[2])}, -1);
        }
    }
    return true;
}

bool PaintLP::HatchesData(QM_List<PaintInfo>& areas, short mode)
{
    if (mode == 1) {
        QM_List<QM_Long> counts;
        QM_List<QM_CoordLong> nodes;
        QM_List<short> patterns, pens, patternPens, backgrounds, materials;
        QM_List<double> heights;
        for (QM_Long i = 0; i < areas.count; ++i) {
            PaintInfo& a = (*areas.handle)[i];
            counts.AddData(a.nodes.count, -1);
            if (!nodes.InsertData(a.nodes, -1))
                return false;
            patterns.AddData(a.pattern, -1);
            pens.AddData(a.pen, -1);
            patternPens.AddData(a.patternPen, -1);
            backgrounds.AddData(a.patternBackgroundPen, -1);
            materials.AddData(a.material, -1);
            heights.AddData(a.heightDifference, -1);
        }
        return nodescoordinates(counts, nodes, 1) && retino(patterns, 1) && penna(pens, 1) &&
               pennaretino(patternPens, 1) && sfondoretino(backgrounds, 1) && mat(materials, 1) &&
               dislivello(heights, 1);
    }
    areas.SetSize(0, false);
    QM_List<QM_Long> counts;
    QM_List<QM_CoordLong> nodes;
    QM_List<short> patterns, pens, patternPens, backgrounds, materials;
    QM_List<double> heights;
    if (!nodescoordinates(counts, nodes, mode) || !retino(patterns, mode) || !penna(pens, mode) ||
        !pennaretino(patternPens, mode) || !sfondoretino(backgrounds, mode) || !mat(materials, mode) ||
        !dislivello(heights, mode))
        return false;
    // Every column needs one cell per area.
    const QM_Long n = counts.count;
    for (QM_Long c : {patterns.count, pens.count, patternPens.count, backgrounds.count, materials.count, heights.count})
        if (c < n)
            return false;
    QM_Long first = 0;
    for (QM_Long i = 0; i < n; ++i) {
        PaintInfo a;
        a.pattern = (*patterns.handle)[i];
        a.pen = (*pens.handle)[i];
        a.patternPen = (*patternPens.handle)[i];
        a.patternBackgroundPen = (*backgrounds.handle)[i];
        a.material = (*materials.handle)[i];
        a.heightDifference = (*heights.handle)[i];
        const QM_Long c = (*counts.handle)[i];
        for (QM_Long j = 0; j < c; ++j)
            a.nodes.AddData((*nodes.handle)[first + j], -1);
        first += c;
        areas.AddData(a, -1);
    }
    return true;
}

bool PaintLP::SetOrigine(API_Element& obj, API_Coord& origin, bool apply)
{
    return OnObject(obj, apply, [&] { return origine(origin, 1); });
}

bool PaintLP::Data(PaintData& rec, short mode)
{
    return OnWorkingCopy(rec, mode, [&](PaintData& w) {
        const LPField f[] = {FS(26, w.show2D), FD(46, w.offset), FS(34, w.resolution), FS(48, w.showID)};
        return MoveFields(*this, f, mode);
    });
}

bool PaintLP::DataNotSet(PaintLP& target, bool)
{
    static char const* const kComputed[] = {
        "A",      "B",        "IDterrain", "mesh_skirt_material", "cuts_enne",    "cuts_node",     "show_2d",
        "quota_minima", "quota_massima", "macro_name", "resol_arco", "nodes", "coordinates", "mat", "retino",
        "penna_retino", "sfondo_retino", "penna", "origine", "show_ID", "dislivello"};
    return CopyParamsExcept(target, kComputed, int(std::size(kComputed)));
}

// ---- contour lines -------------------------------------------------------

char const* ContourLineLP::ParamName(long index)
{
    static char const* const kNames[] = {
        "passo",      "quota_min_depth", "quota_max_depth", "main_secondary", "penna_1",      "penna_2",
        "passo_main", "scarpate",        "contour_line",    "gradiente",      "usa_quota_media",
        "usa_quota_media_2", "rgb_colore", "quota_media",   "quota_media_2",  "penna_depth",  "colore_1",
        "colore_2",   "colore_3",        "colore_4",        "show_section",   "BB_coor",      "flag_2d",
        "flag_3d",    "auto_update",     "quantita",        "identificatori", "language"};
    if (char const* n = FromTable(kNames, 39, index))
        return n;
    return BaseIDLP::ParamName(index);
}

bool ContourLineLP::rgbcolore(API_RGBColor& c1, API_RGBColor& c2, API_RGBColor& c3, API_RGBColor& c4, short mode)
{
    return Colours(c1, c2, c3, c4, 51, mode);
}

bool ContourLineLP::Data(ContourLineData& rec, short mode)
{
    return OnWorkingCopy(rec, mode, [&](ContourLineData& w) {
        const LPField first[] = {FD(28, w.minLevel),  FD(29, w.maxLevel),    FD(39, w.interval),
                                 FS(44, w.pen),       FS(61, w.show2D),      FS(62, w.show3D),
                                 FS(59, w.showSection), FS(42, w.mainLines), FS(43, w.mainPen),
                                 FL(45, w.mainPeriod), FS(49, w.useMeanLevel1), FS(50, w.useMeanLevel2),
                                 FD(40, w.depthMin),  FD(52, w.meanLevel1),  FD(53, w.meanLevel2),
                                 FD(41, w.depthMax)};
        const LPField last[] = {FS(54, w.depthPen), FS(55, w.depthColourIndexes[3]),
                                FS(56, w.depthColourIndexes[0]), FS(57, w.depthColourIndexes[2]),
                                FS(58, w.depthColourIndexes[1])};
        return MoveFields(*this, first, mode) &&
               rgbcolore(w.depthColours[0], w.depthColours[1], w.depthColours[2], w.depthColours[3],
                         mode == 1 ? 1 : 0) &&
               MoveFields(*this, last, mode);
    });
}

bool ContourLineLP::BBcoor(QM_Box3D& box)
{
    QM_List<double> cells;
    for (double d : {box.xMin, box.yMin, box.xMax, box.yMax})
        cells.AddData(d, -1);
    QM_Long rows = 2, columns = 2;
    return DblMatrixPar(cells, rows, columns, 60, 1);
}

namespace {

constexpr unsigned kVolumeNameBytes = 15;

}  // namespace

bool ContourLineLP::Volumes(QM_List<CalculationVolume>& volumes, short mode)
{
    if (mode == 1) {
        QM_List<double> values;
        QM_List<QM_String> texts;
        for (QM_Long i = 0; i < volumes.count; ++i) {
            CalculationVolume& v = (*volumes.handle)[i];
            values.AddData(v.values[0], -1);
            values.AddData(v.values[1], -1);
            texts.AddData(v.text, -1);
            texts.AddData(QM_String(v.name, QM_String::Application), -1);
        }
        if (volumes.count == 0) {
            values.AddData(0.0, -1);
            values.AddData(0.0, -1);
            texts.AddData(QM_String(), -1);
            texts.AddData(QM_String(), -1);
        }
        QM_Long rows = std::max<QM_Long>(volumes.count, 1), columns = 2;
        if (!DblMatrixPar(values, rows, columns, 64, 1))
            return false;
        return StrMatrixPar(texts, rows, columns, 65, 1);
    }
    if (mode != 0)
        return true;
    volumes.SetSize(0, false);
    QM_List<double> values;
    QM_List<QM_String> texts;
    QM_Long vRows = 0, vColumns = 0, tRows = 0, tColumns = 0;
    if (!DblMatrixPar(values, vRows, vColumns, 64, 0) || !StrMatrixPar(texts, tRows, tColumns, 65, 0))
        return false;
    // Each row of names needs its row of values, and both need two columns.
    if (vRows < tRows || vColumns < 2 || tColumns < 2 || Int64(vRows) * vColumns > values.count ||
        Int64(tRows) * tColumns > texts.count)
        return false;
    for (QM_Long i = 0; i < tRows; ++i) {
        CalculationVolume v;
        v.values[0] = (*values.handle)[i * vColumns];
        v.values[1] = (*values.handle)[i * vColumns + 1];
        v.text = (*texts.handle)[i * tColumns];
        const QM_CString bytes = (*texts.handle)[i * tColumns + 1].ToCStr();
        if (bytes.bytes)
            std::strncpy(v.name, bytes.bytes, kVolumeNameBytes);
        v.name[kVolumeNameBytes] = 0;
        volumes.AddData(v, -1);
    }
    return true;
}

bool ContourLineLP::DataNotSet(ContourLineLP& target, bool keepVolumes)
{
    if (!keepVolumes) {
        QM_List<CalculationVolume> volumes;
        if (!Volumes(volumes, 0) || !target.Volumes(volumes, 1))
            return false;
    }
    static char const* const kComputed[] = {
        "A", "B", "IDterrain", "cuts_enne", "cuts_node", "quota_minima", "quota_massima", "macro_name", "passo",
        "quota_min_depth", "quota_max_depth", "main_secondary", "penna_1", "penna_2", "passo_main",
        "usa_quota_media", "usa_quota_media_2", "rgb_colore", "quota_media", "quota_media_2", "penna_depth",
        "colore_1", "colore_2", "colore_3", "colore_4", "show_section", "BB_coor", "flag_2d", "flag_3d",
        "quantita", "identificatori"};
    return CopyParamsExcept(target, kComputed, int(std::size(kComputed)));
}

// ---- slope ranges, markers, language ------------------------------------

char const* SlopeRangeLP::ParamName(long index)
{
    static char const* const kNames[] = {
        "XYZ_mask",  "indici",    "slopes",    "P_range_1", "P_range_2",   "P_range_3",     "P_range_4",
        "P_range_5", "P_range_6", "color_1",   "color_2",   "color_3",     "color_4",       "color_5",
        "color_6",   "color_7",   "mostra_3D", "alzatore",  "text_A",      "text_B",        "text_C",
        "font_family", "size",    "penna_frame", "penna_testo", "legenda_offset", "legenda_angle",
        "mostra_zeri", "mostra_2D"};
    if (char const* n = FromTable(kNames, 3, index))
        return n;
    return BaseLP::ParamName(index);
}

bool SlopeRangeLP::Data(SlopeRangeData& rec, bool write)
{
    const short mode = write ? 1 : 0;
    return OnWorkingCopy(rec, mode, [&](SlopeRangeData& w) {
        LPField f[25];
        int n = 0;
        for (int k = 0; k < 6; ++k)
            f[n++] = FS(6 + k, w.limits[k]);
        for (int k = 0; k < 7; ++k)
            f[n++] = FS(12 + k, w.colours[k]);
        f[n++] = FS(19, w.show3D);
        f[n++] = FD(20, w.lift);
        f[n++] = FT(21, w.textA);
        f[n++] = FT(22, w.textB);
        f[n++] = FT(23, w.textC);
        f[n++] = FT(24, w.font);
        f[n++] = FD(25, w.textSize);
        f[n++] = FS(27, w.textPen);
        f[n++] = FS(26, w.framePen);
        f[n++] = FS(30, w.showZeros);
        f[n++] = FS(31, w.show2D);
        if (!MoveFields(*this, f, n, mode))
            return false;
        if (!write)
            w.font = CheckedFont(w.font);
        return true;
    });
}

void SlopeRangeLP::PgonsToDouble(QM_List<QM_Poly3D>& polys, QM_Long m, QM_List<double>& cells)
{
    for (QM_Long j = 0; j < m; ++j)
        for (QM_Long i = 0; i < polys.count; ++i) {
            const QM_List<API_Coord3D>& p = (*polys.handle)[i].points;
            const API_Coord3D c = j < p.count ? (*p.handle)[j] : API_Coord3D{0, 0, 0};
            cells.AddData(c.x, -1);
            cells.AddData(c.y, -1);
            cells.AddData(c.z, -1);
        }
}

bool SlopeRangeLP::XYZmask(QM_List<QM_Poly3D>& polys)
{
    QM_Long m = 0;
    for (QM_Long i = 0; i < polys.count; ++i)
        m = std::max(m, (*polys.handle)[i].points.count);
    QM_List<double> cells;
    PgonsToDouble(polys, m, cells);
    QM_Long rows = m, columns = 3 * polys.count;
    return DblMatrixPar(cells, rows, columns, 3, 1);
}

bool SlopeRangeLP::indici(QM_List<QM_Long>& cells)
{
    QM_Long rows = cells.count, columns = 1;
    return LngMatrixPar(cells, rows, columns, 4, 1);
}

bool SlopeRangeLP::slopes(QM_List<double>& cells) { return DblColumn(cells, 5, 1); }

char const* MarkerLP::ParamName(long index)
{
    static char const* const kNames[] = {
        "tipo",         "marker_size", "font",        "size",        "corsivo",     "livello",
        "passo_X",      "passo_Y",     "matrice",     "livello_singolo", "codice",  "commenti",
        "show_level",   "show_code",   "show_comment", "penna_marker", "penna_testo", "angolo_testo",
        "point_ref",    "icsy_offset", "ipsy_offset", "zeta_offset", "Marker_Active"};
    if (char const* n = FromTable(kNames, 3, index))
        return n;
    return BaseLP::ParamName(index);
}

bool MarkerLP::Data(MarkerData& rec, short mode)
{
    return OnWorkingCopy(rec, mode, [&](MarkerData& w) {
        const LPField f[] = {FS(3, w.type),     FD(4, w.markerSize), FS(18, w.markerPen), FD(20, w.textAngle),
                             FS(19, w.textPen), FT(5, w.font),       FD(6, w.textSize),   FS(7, w.italic),
                             FS(25, w.active)};
        if (!MoveFields(*this, f, mode))
            return false;
        if (mode != 1)
            w.font = CheckedFont(w.font);
        return true;
    });
}

bool MarkerLP::livello(QM_List<double>& cells, QM_Long& rows, QM_Long& columns, short mode)
{
    if (mode != 0 && mode != 1)
        return true;
    QM_Long r = rows, c = columns;
    if (!DblMatrixPar(cells, r, c, 8, mode))
        return false;
    if (mode == 0) {
        rows = r;
        columns = c;
    }
    return true;
}

char const* MarkerPtLP::ParamName(long index)
{
    static char const* const kNames[] = {
        "tipo",       "marker_size",  "font",        "size",        "coordinates", "codice",
        "commenti",   "show_level",   "show_code",   "show_comment", "penna_marker", "penna_testo",
        "angolo_testo", "corsivo",    "icsy_offset", "ipsy_offset", "Marker_Active"};
    if (char const* n = FromTable(kNames, 3, index))
        return n;
    return BaseLP::ParamName(index);
}

bool MarkerPtLP::Data(MarkerData& rec, short mode)
{
    return OnWorkingCopy(rec, mode, [&](MarkerData& w) {
        const LPField f[] = {FS(3, w.type),        FD(4, w.markerSize), FS(13, w.markerPen), FD(15, w.textAngle),
                             FS(14, w.textPen),    FT(5, w.font),       FD(6, w.textSize),   FS(16, w.italic),
                             FS(10, w.showLevel),  FS(12, w.showComment), FS(11, w.showCode), FS(19, w.active)};
        if (!MoveFields(*this, f, mode))
            return false;
        if (mode == 1) {
            double x = -gOffset.x, y = -gOffset.y;
            return DblPar(x, 17, 1) && DblPar(y, 18, 1);
        }
        w.font = CheckedFont(w.font);
        return true;
    });
}

char const* LocalizatorLP::ParamName(long index) { return index == 3 ? "language" : BaseLP::ParamName(index); }
