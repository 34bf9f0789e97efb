// The parameter adapters on objects of the add-on's own parts: names, part contents, whole
// records in and out, matrix layouts, malformed matrices and the terrain services.
#include "CoreFixtures.h"
#include "LibParts.h"
#include "ObjectLP.h"
#include "RecordFields.h"
#include "RailwayLP.h"

#include "QM_General.h"

#include "API/AddPar.h"
#include "API/LibPart.h"
#include "IO/Location.h"
#include "GS/Array.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

using coretest::FieldRef;
using coretest::Fields;
using coretest::FieldsOf;
using coretest::Scribble;
using coretest::Text;
using coretest::ValueOf;
using coretest::Within;
using kvtest::Qm;

namespace {

// A compile-time constant, so it can pick expected strings in the name tables and also serve as a
// template argument. RailwayRoundTrips at the end of the file depends on the latter to keep the
// railway branch from being compiled in the other variant.
constexpr bool kWin = kv::kWindowsVariant;

// Turns a failed lookup into -1, so callers can test one number instead of a flag and an index. A
// loaded part is expected to have an index of 1 or more, which is what the checks on PartIndex ask
// for.
QM_Long PartIndexOf(const char* name)
{
    QM_Long index = -1;
    if (!QM_General::GetLPIdxFullLib(Qm(name), index, false, QM_String(), APILib_ObjectID))
        return -1;
    return index;
}

QM_Long PartIndex(LibParts part) { return PartIndexOf(LibPartName(part)); }

// Whether a part of the name is loaded, asking no one.
bool Loaded(const std::string& name)
{
    // The record must start zeroed: the loop below copies the characters of the name but no
    // terminator, so the zeros behind them end the string.
    API_LibPart rec = {};
    rec.typeID = APILib_ObjectID;
    const GS::UniString n = GS::UniString::FromUTF8(name.c_str());
    for (GS::USize i = 0; i < n.GetLength(); ++i)
        rec.docu_UName[i] = n[i];
    // Both flags are off, so the search stays silent and offers no dialog. A part that isn't there
    // is an ordinary answer for this function, not an error.
    const bool found = ACAPI_LibPart_Search(&rec, false, false) == NoError;
    // A successful search hands back a location allocated for the caller, who has to delete it.
    // Without this, each part found would leak one.
    if (found && rec.location)
        delete rec.location;
    return found;
}

// The part's default parameters as the host hands them out; the caller disposes of them.
API_AddParType** DefaultParams(LibParts part)
{
    // These are EXPECTs because a function that returns a value can't use ASSERT. After a failure
    // the code runs on and params may still be null, so a caller about to dereference the handle
    // should check it first.
    const QM_Long index = PartIndex(part);
    EXPECT_GE(index, 1) << LibPartName(part);
    // The two default sizes and the count must be passed to the call but are dropped here; the
    // tests take the count from the handle itself through QM_ParamsCount.
    double a = 0, b = 0;
    Int32 count = 0;
    API_AddParType** params = nullptr;
    EXPECT_EQ(NoError, ACAPI_LibPart_GetParams(Int32(index), &a, &b, &count, &params));
    return params;
}

// Places an object of the part with its default parameters. The parameter handle is lent to the
// element through the memo and remains this function's own, so it is released after Make has
// returned and not before.
API_Guid Place(LibParts part)
{
    API_AddParType** params = DefaultParams(part);
    API_Element e = kvtest::DefaultOf(API_ObjectID);
    e.object().libInd = Int32(PartIndex(part));
    API_ElementMemo memo{};
    memo.params = params;
    const API_Guid guid = kvtest::Make(e, &memo);
    EXPECT_EQ(NoError, ACAPI_DisposeAddParHdl(&params));
    return guid;
}

// Runs the body on the object's parameters; with `change` they go back to the object.
bool WithParams(const API_Guid& guid, bool change, const std::function<bool(API_AddParType**)>& body)
{
    // Only the parameter list is loaded. The body works on this memo and not on the object, so
    // with `change` false it may rename or overwrite parameters freely and the placed object keeps
    // its own. RoundTrip uses that to hide names.
    API_ElementMemo memo{};
    if (ACAPI_Element_GetMemo(guid, &memo, APIMemoMask_AddPars) != NoError)
        return false;
    bool ok = body(memo.params);
    if (ok && change) {
        API_Element e = coretest::Read(guid);
        API_Element mask;
        // The cleared mask marks no field of the element as changed, so the call carries over
        // nothing but the parameter list in the memo.
        ACAPI_ELEMENT_MASK_CLEAR(mask);
        GS::Array<API_Guid> one;
        one.Push(guid);
        // The outcome of the change replaces the body's own, so true means that the body succeeded
        // and, when asked for, that the object took the parameters. If the body returned false
        // this step is skipped and the object stays as it was.
        ok = Within([&] { return ACAPI_Element_ChangeParameters(one, &e, &memo, &mask) == NoError; });
    }
    // Reached whether the body or the change succeeded or not, so the body must not keep the
    // handle beyond its own run.
    ACAPI_DisposeElemMemoHdls(&memo);
    return ok;
}

std::vector<std::string> PartNames(API_AddParType** params)
{
    // The names come in the order of the list, which lets a plain vector comparison check order as
    // well as content.
    std::vector<std::string> out;
    for (QM_Long i = 0; i < QM_ParamsCount(params); ++i)
        out.push_back((*params)[i].name);
    return out;
}

// The adapter's names from 0 to the last it knows, each once (a part holds a name once).
std::vector<std::string> AdapterNames(BaseLP& lp, long last)
{
    std::vector<std::string> out;
    std::set<std::string> seen;
    for (long i = 0; i <= last; ++i) {
        const std::string n = lp.ParamName(i);
        if (n != "???" && seen.insert(n).second)
            out.push_back(n);
    }
    return out;
}

// ---- names -----------------------------------------------------------------

struct NameCase {
    long index;
    const char* name;
};

void ExpectNames(BaseLP& lp, const std::vector<NameCase>& cases)
{
    for (const NameCase& c : cases)
        EXPECT_STREQ(lp.ParamName(c.index), c.name) << "index " << c.index;
}

TEST(AdapterNames, EveryAdapterOverItsRange)
{
    BaseLP base;
    ExpectNames(base, {{-1, "???"}, {0, "A"}, {1, "B"}, {2, "ZZYZX"}, {3, "???"}});
    BaseIDLP id(Entity_Plateau);
    ExpectNames(id, {{2, "ZZYZX"}, {3, "IDresult"}, {7, "operatore"}, {20, "cancella_obs"}, {38, "original_mesh_level"},
                     {39, "???"}});
    PrefsLP prefs;
    // Idx turns an index counted without the railway names into this build's index. On Windows
    // fifteen railway names sit at 153 to 167, so Idx(153) must give 168 and Idx(200) must give
    // 215; elsewhere the number stays the same.
    ExpectNames(prefs, {{3, "punti_2D_pen"}, {43, "show_depth_RGB"}, {152, "KVbridge_railing_right"},
                        {PrefsLP::Idx(153), "obstacle_show_2d"}, {PrefsLP::Idx(156), "retaining_heigth"},
                        {PrefsLP::Idx(200), "Zelkor30_camera"}, {PrefsLP::Idx(200) + 1, "???"}});
    // The same places again as plain numbers. The cases above would still pass if Idx and the name
    // table were shifted by the same wrong amount; these would not.
    if (kWin)
        ExpectNames(prefs, {{153, "railway_reserved"}, {154, "railway_left_cut_angle"}, {167, "railway_ID"},
                            {168, "obstacle_show_2d"}, {171, "retaining_heigth"}, {215, "Zelkor30_camera"},
                            {216, "???"}});
    else
        ExpectNames(prefs, {{153, "obstacle_show_2d"}, {200, "Zelkor30_camera"}, {201, "???"}});
    RoadLP road;
    ExpectNames(road, {{38, "original_mesh_level"}, {39, "slope_SX_cut"}, {52, "font"}, {64, "language"},
                       {67, "slope_depth_cut"}, {68, "???"}});
    SideWalkLP side;
    ExpectNames(side, {{39, "thck"}, {40, "latosinistro"}, {41, "???"}});
    DiggingLP plain;
    ExpectNames(plain, {{41, "livello"}, {42, "???"}, {45, "???"}, {46, "language"}, {47, "???"}});
    // The flag changes which names are known, not where they are: 42 to 45 gain names and
    // "language" keeps index 46 either way. Code that uses these indexes can therefore use the
    // same numbers for both kinds of plateau.
    DiggingLP sloped;
    sloped.sloped = true;
    ExpectNames(sloped, {{42, "slope_direction"}, {43, "slope"}, {44, "X_origo"}, {45, "Y_origo"}});
    WallLP wall;
    ExpectNames(wall, {{39, "mat"}, {42, "retino"}, {43, "???"}});
    // The bridge names 54 to 57 exist in the Windows variant alone. They end the table, so unlike
    // the railway names of the preferences they shift nothing behind them.
    BridgeLP bridge;
    ExpectNames(bridge, {{39, "BridgeSurface"}, {53, "bRailingOnRight"}, {54, kWin ? "bRailroad" : "???"},
                         {57, kWin ? "GaugeTrack" : "???"}, {58, "???"}});
    BuildingLP building;
    ExpectNames(building, {{44, "negative_level"}, {45, "acca_palazzo"}, {46, "???"}});
    ObstacleLP obstacle;
    ExpectNames(obstacle, {{43, "originale"}, {44, "a_sinistra"}, {45, "???"}});
    BasinLP basin;
    ExpectNames(basin, {{39, "perimetro_base"}, {43, "language"}, {44, "???"}});
    BasinBuilderLP builder;
    ExpectNames(builder, {{3, "IDresult"}, {39, "livello"}, {40, "mesh_level"}, {41, "???"}});
    PaintLP paint;
    ExpectNames(paint, {{39, "nodes"}, {47, "origine"}, {49, "dislivello"}, {50, "???"}});
    ContourLineLP contour;
    ExpectNames(contour, {{39, "passo"}, {51, "rgb_colore"}, {60, "BB_coor"}, {66, "language"}, {67, "???"}});
    // This adapter has its own names straight after the three basic ones: index 3 is "XYZ_mask"
    // here, "tipo" for the level marker and "language" for the localizator, not "IDresult". An
    // index is therefore meaningful only together with its adapter.
    SlopeRangeLP slope;
    ExpectNames(slope, {{2, "ZZYZX"}, {3, "XYZ_mask"}, {11, "P_range_6"}, {18, "color_7"}, {31, "mostra_2D"},
                        {32, "???"}});
    MarkerLP marker;
    ExpectNames(marker, {{3, "tipo"}, {21, "point_ref"}, {25, "Marker_Active"}, {26, "???"}});
    MarkerPtLP point;
    ExpectNames(point, {{7, "coordinates"}, {17, "icsy_offset"}, {19, "Marker_Active"}, {20, "???"}});
    LocalizatorLP language;
    ExpectNames(language, {{3, "language"}, {4, "???"}});
    // The SOSI names are looked up without an adapter object and don't begin with the three basic
    // names, so index 0 is already a name of their own.
    EXPECT_STREQ(SOSICoLP::ParamName(0), "X_origo_mondo");
    EXPECT_STREQ(SOSICoLP::ParamName(9), "stile");
    EXPECT_STREQ(SOSICoLP::ParamName(10), "???");
    EXPECT_STREQ(SOSIObjLP::ParamName(1), "XYZ");
    EXPECT_STREQ(SOSIObjLP::ParamName(4), "sbagliato");
    EXPECT_STREQ(SOSIObjLP::ParamName(5), "???");
}

// ---- parts -----------------------------------------------------------------

struct PartCase {
    LibParts part;
    // Shared pointers delete each adapter as its own class: BaseLP has no virtual destructor.
    std::function<std::shared_ptr<BaseLP>()> adapter;
    long last;
};

template <class LP>
std::function<std::shared_ptr<BaseLP>()> Make()
{
    // A factory and not a ready adapter, so each use gets a fresh object in its default state.
    // Adapters that need a flag, such as the sloped plateau, write out their own lambda in place
    // of this one.
    return [] { return std::shared_ptr<BaseLP>(std::make_shared<LP>()); };
}

std::vector<PartCase> PartCases()
{
    return {
        {LibParts::Prefs, Make<PrefsLP>(), 230},
        {LibParts::Road, Make<RoadLP>(), 80},
        {LibParts::SideWalk, Make<SideWalkLP>(), 80},
        {LibParts::Plateau, Make<DiggingLP>(), 80},
        {LibParts::SlopedPlateau, [] {
             // Both kinds of plateau share one adapter class. The flag has to be set before names
             // are asked for, or the four slope names would be missing from the expected list.
             auto lp = std::make_shared<DiggingLP>();
             lp->sloped = true;
             return std::shared_ptr<BaseLP>(lp);
         }, 80},
        {LibParts::Wall, Make<WallLP>(), 80},
        {LibParts::Bridge, Make<BridgeLP>(), 80},
        {LibParts::Building, Make<BuildingLP>(), 80},
        {LibParts::RetainingWall, Make<ObstacleLP>(), 80},
        {LibParts::Basin, Make<BasinLP>(), 80},
        {LibParts::Painter, Make<PaintLP>(), 80},
        {LibParts::ContourLines, Make<ContourLineLP>(), 80},
        {LibParts::LevelMarker, Make<MarkerLP>(), 80},
        {LibParts::PointMarker, Make<MarkerPtLP>(), 80},
        {LibParts::SlopeRange, Make<SlopeRangeLP>(), 80},
        {LibParts::BasinBuilder, Make<BasinBuilderLP>(), 80},
        {LibParts::Localizator, Make<LocalizatorLP>(), 80},
    };
}

TEST(AdapterParts, EachPartHoldsItsAdaptersNamesInOrderAndNothingElse)
{
    // Declared first in each test that opens its own session, so it outlives the handles and
    // adapters used below it.
    kvtest::AddonSession s;
    for (const PartCase& c : PartCases()) {
        API_AddParType** params = DefaultParams(c.part);
        ASSERT_NE(params, nullptr) << LibPartName(c.part);
        auto lp = c.adapter();
        // One comparison catches a missing name, an extra one and a wrong order. The part's list
        // and the adapter's table therefore have to be changed together.
        EXPECT_EQ(PartNames(params), AdapterNames(*lp, c.last)) << LibPartName(c.part);
        EXPECT_EQ(NoError, ACAPI_DisposeAddParHdl(&params));
    }
    // The SOSI parts, named by their own tables.
    for (auto [part, last, name] : {std::tuple{LibParts::SOSICoordinateLocator, 9L, &SOSICoLP::ParamName},
                                    std::tuple{LibParts::SOSIObject, 4L, &SOSIObjLP::ParamName}}) {
        API_AddParType** params = DefaultParams(part);
        ASSERT_NE(params, nullptr);
        std::vector<std::string> expected;
        for (long i = 0; i <= last; ++i)
            expected.push_back(name(i));
        // After the adapter's own, "SOSI OBJECT" holds the settings that the import offers for it.
        if (part == LibParts::SOSIObject)
            for (char const* n : {"stile", "dato", "show_2D", "gs_fill_pen", "gs_back_pen", "gs_fill_type",
                                  "gs_detlevel_3D", "top_surface_style", "offset_inferiore", "penna_3D",
                                  "top_material", "side_material", "bottom_material", "gs_shadow", "use_1_material"})
                expected.push_back(n);
        EXPECT_EQ(PartNames(params), expected);
        EXPECT_EQ(NoError, ACAPI_DisposeAddParHdl(&params));
    }
}

// The kind of each parameter that a matrix or text accessor moves, as the part holds it.
TEST(AdapterParts, KindsOfArraysAndTexts)
{
    kvtest::AddonSession s;
    struct Kind {
        LibParts part;
        const char* name;
        bool array;
        bool text;
    };
    // Array and text are independent properties and the table covers all four combinations:
    // "ostacolo" is a numeric array, "operatore" a single text, "IDresult" neither and
    // "identificatori" both.
    const Kind kinds[] = {
        {LibParts::Road, "ostacolo", true, false},       {LibParts::Road, "operatore", false, true},
        {LibParts::Road, "road_SX", true, false},        {LibParts::Road, "font", false, true},
        {LibParts::Road, "IDresult", false, false},      {LibParts::Painter, "coordinates", true, false},
        {LibParts::ContourLines, "identificatori", true, true}, {LibParts::ContourLines, "quantita", true, false},
        {LibParts::PointMarker, "codice", true, true},  {LibParts::SlopeRange, "XYZ_mask", true, false},
        {LibParts::Prefs, "show_depth_RGB", true, false}, {LibParts::Prefs, "level_font", false, true},
        {LibParts::SOSIObject, "XYZ", true, false},      {LibParts::SOSIObject, "OBJECTTYPE", false, true},
        {LibParts::Wall, "posizione", false, true},
    };
    for (const Kind& k : kinds) {
        API_AddParType** params = DefaultParams(k.part);
        QM_Params p;
        p.Bind(params);
        const QM_Long i = p.GetParIndex(Qm(k.name));
        ASSERT_GE(i, 0) << k.name;
        bool isArray = false, isText = false;
        // A negative result means that the kind could not be read. It is checked first because the
        // two flags would otherwise be compared with their starting values of false.
        ASSERT_GE(p.GetParamType(i, isArray, isText), 0);
        EXPECT_EQ(isArray, k.array) << k.name;
        EXPECT_EQ(isText, k.text) << k.name;
        EXPECT_EQ(NoError, ACAPI_DisposeAddParHdl(&params));
    }
}

TEST(AdapterParts, TheBuildsTableNamesOnlyItsOwnParts)
{
    kvtest::AddonSession s;
    ASSERT_GE(PartIndex(LibParts::Prefs), 1);  // loads the add-on's library
    for (int i = 0; i < kLibPartsCount; ++i) {
        const auto part = LibParts(i);
        // A name may be empty when a build doesn't have the part, as with the railway part outside
        // the Windows variant. Such a part is not looked up at all.
        const std::string mine = LibPartName(part), other = LibPartNameOtherBuild(part);
        // The GIS part is saved by the GIS importer; it is not shipped.
        if (!mine.empty() && part != LibParts::GISSubtype) {
            EXPECT_TRUE(Loaded(mine)) << mine;
        }
        // Absence can be tested only where the two builds use different names. If a part has the
        // same name in both, it is rightly loaded and would fail this check.
        if (!other.empty() && other != mine) {
            EXPECT_FALSE(Loaded(other)) << other;
        }
    }
    EXPECT_STREQ(LibPartName(LibParts::Prefs), kWin ? "KV_PREFS" : "KV3_PREFS");
    EXPECT_STREQ(LibPartName(LibParts::SlopeRange), kWin ? "KV_SLOPE_RANGE" : "KV4_SLOPE_RANGE");
    EXPECT_STREQ(LibPartName(LibParts::Localizator), "KV3_Localizator");
}

// The shipped defaults of the preferences object.
TEST(AdapterParts, PreferencesHoldTheBuiltInDefaults)
{
    kvtest::AddonSession s;
    API_AddParType** params = DefaultParams(LibParts::Prefs);
    PrefsLP lp;
    lp.Bind(params);
    // Each record is filled in mode 0 straight from the list the part ships. No object is placed
    // and nothing is written, so the values compared are those stored in the library part itself.
    RoadData road;
    ASSERT_TRUE(lp.DefaultsRoad(road, 0));
    EXPECT_EQ(Text(road.name), "ROAD");
    EXPECT_EQ(road.roadMaterial, 99);
    // The expected angle is pi / 3 in radians, compared with a tolerance because it is a rounded
    // floating-point value.
    EXPECT_NEAR(road.leftCutAngle, 1.0471975511965976, 1e-12);
    EXPECT_EQ(road.obstaclePen, 10);  // the shared obstacle settings
    TerrainData terrain;
    ASSERT_TRUE(lp.DefaultsTerrain(terrain, 0));
    EXPECT_EQ(terrain.triangles2D, 1);
    EXPECT_EQ(terrain.triangles3D, 1);
    MarkerData marker;
    ASSERT_TRUE(lp.DefaultsMarker(marker, 0));
    EXPECT_EQ(Text(marker.font), "Arial");
    ContourLineData contour;
    ASSERT_TRUE(lp.DefaultsContourLine(contour, 0));
    // The array is not ordered by colour number: colour 1 is at position 3 and colour 2 at
    // position 0. Code that fills or reads it has to keep that mapping.
    EXPECT_EQ(contour.depthColourIndexes[3], 104);  // colour 1
    EXPECT_EQ(contour.depthColourIndexes[0], 19);   // colour 2
    EXPECT_EQ(NoError, ACAPI_DisposeAddParHdl(&params));
}

// ---- round trips -----------------------------------------------------------

void CopyField(const FieldRef& from, const FieldRef& to)
{
    // Only the kind of the source is looked at, so both references must denote the same field of
    // the same record type. A new kind of field needs a case here; without one the value isn't
    // copied and the expected record keeps its old content.
    switch (from.kind) {
    case FieldRef::Short: *static_cast<short*>(to.at) = *static_cast<short*>(from.at); break;
    case FieldRef::Long: *static_cast<QM_Long*>(to.at) = *static_cast<QM_Long*>(from.at); break;
    case FieldRef::Double: *static_cast<double*>(to.at) = *static_cast<double*>(from.at); break;
    case FieldRef::Bool: *static_cast<bool*>(to.at) = *static_cast<bool*>(from.at); break;
    case FieldRef::TextField: *static_cast<QM_String*>(to.at) = *static_cast<QM_String*>(from.at); break;
    case FieldRef::Colour: *static_cast<API_RGBColor*>(to.at) = *static_cast<API_RGBColor*>(from.at); break;
    case FieldRef::Guid: *static_cast<API_Guid*>(to.at) = *static_cast<API_Guid*>(from.at); break;
    }
}

std::vector<std::string> Values(Fields const& f)
{
    // Fields are compared as text, one entry for each, so a failed comparison prints the values
    // and their positions. Those positions are the numbers used in the `moved` sets.
    std::vector<std::string> out;
    for (const FieldRef& r : f)
        out.push_back(ValueOf(r));
    return out;
}

// Writes a record with a value of its own in every field into a placed object of the part,
// reads it back from a fresh memo into a record holding other values, and compares: moved
// fields equal, the others untouched (then `adjust` says what the read makes of them). Then
// every parameter of the part in turn is made to be missing: a read that fails leaves the
// record as it was.
template <class Rec, class LP>
void RoundTrip(LibParts part, std::function<bool(LP&, Rec&, short)> move, std::set<int> moved,
               std::function<void(Rec&)> prepare = {}, std::function<void(Rec&)> adjust = {},
               std::function<void(LP&)> setUp = {})
{
    kvtest::AddonSession s;
    const API_Guid guid = Place(part);
    // The seeds make the origin of a value visible. Field 3 is written with seed 3 and the
    // receiving record starts with seed 53, so after the read a moved field shows the value for 3
    // and an untouched one still shows that for 53.
    Rec written;
    Fields fw = FieldsOf(written);
    for (size_t i = 0; i < fw.size(); ++i)
        Scribble(fw[i], int(i));
    // Runs after the scribbling, so it can replace values that would not survive the trip, such as
    // an invented font name.
    if (prepare)
        prepare(written);
    // The write goes through the memo and then into the placed object, because `change` is true.
    // The reads below load a new memo, so they see what the object really stored and not what was
    // left in this one.
    ASSERT_TRUE(WithParams(guid, true, [&](API_AddParType** h) {
        LP lp;
        // Must come before the data is moved: the plateau's flag decides whether the slope
        // parameters have names at all. It is repeated for each adapter because each run makes a
        // new one.
        if (setUp)
            setUp(lp);
        lp.Bind(h);
        return move(lp, written, 1);
    })) << LibPartName(part);

    Rec read;
    Fields fr = FieldsOf(read);
    for (size_t i = 0; i < fr.size(); ++i)
        Scribble(fr[i], int(i) + 50);
    // Starts as a copy of the receiving record, so fields outside `moved` are expected to keep
    // their values. The references in fe point into this record, which is why changes made by
    // `adjust` afterwards still show when fe is compared.
    Rec expected = read;
    Fields fe = FieldsOf(expected);
    for (int k : moved)
        CopyField(fw[size_t(k)], fe[size_t(k)]);
    if (adjust)
        adjust(expected);
    // Taken before the read, to give each of the failing reads below the same known starting
    // state.
    const Rec before = read;
    ASSERT_TRUE(WithParams(guid, false, [&](API_AddParType** h) {
        LP lp;
        if (setUp)
            setUp(lp);
        lp.Bind(h);
        return move(lp, read, 0);
    })) << LibPartName(part);
    EXPECT_EQ(Values(FieldsOf(read)), Values(fe)) << LibPartName(part);

    int failures = 0;
    ASSERT_TRUE(WithParams(guid, false, [&](API_AddParType** h) {
        for (QM_Long i = 0; i < QM_ParamsCount(h); ++i) {
            // The whole name buffer is saved and put back at the end of the pass, so exactly one
            // parameter is missing at a time. The renaming stays in the memo because `change` is
            // false here.
            char saved[sizeof((*h)[i].name)];
            std::memcpy(saved, (*h)[i].name, sizeof saved);
            std::strcpy((*h)[i].name, "zz_missing");
            Rec r = before;
            LP lp;
            if (setUp)
                setUp(lp);
            lp.Bind(h);
            // Hiding a parameter that this record doesn't use leaves the read successful, and that
            // is fine. A read that does fail must leave the record exactly as it was, so an
            // adapter may not store part of its result before the last parameter has been found.
            if (!move(lp, r, 0)) {
                ++failures;
                // `before` is const while FieldsOf hands out references that can be written
                // through, hence the copy.
                Rec b = before;
                EXPECT_EQ(Values(FieldsOf(r)), Values(FieldsOf(b))) << saved;
            }
            std::memcpy((*h)[i].name, saved, sizeof saved);
        }
        return true;
    }));
    // If fields are moved, at least one hidden name must make the read fail. Otherwise the loop
    // above would have compared nothing and passed without proving anything.
    EXPECT_GE(failures, int(moved.size()) > 0 ? 1 : 0);
}

// Reading replaces a font that the machine lacks with the default text font, so a scribbled font
// name would not come back. Arial is the name these tests rely on being present.
void ArialFont(QM_String& font) { font = Qm("Arial"); }

// The sets hold positions in the order of FieldsOf, so inserting a field in the middle of a record
// shifts the numbers behind it. A position left out is a claim as well: for the road, 0, 5 and 12
// must come through the read unchanged.
TEST(AdapterRoundTrips, FeatureRecords)
{
    RoundTrip<RoadData, RoadLP>(LibParts::Road, [](RoadLP& lp, RoadData& r, short m) { return lp.Data(r, m); },
                                {1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 17});
    RoundTrip<SectionData, RoadLP>(
        LibParts::Road, [](RoadLP& lp, SectionData& r, short m) { return lp.Data(r, m); },
        {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, [](SectionData& r) { ArialFont(r.font); });
    RoundTrip<SideWalkData, SideWalkLP>(LibParts::SideWalk,
                                        [](SideWalkLP& lp, SideWalkData& r, short m) { return lp.Data(r, m); },
                                        {2, 3, 4, 5, 6, 7, 8, 10});
    RoundTrip<DiggingData, DiggingLP>(
        LibParts::SlopedPlateau, [](DiggingLP& lp, DiggingData& r, short m) { return lp.Data(r, true, m); },
        {1, 3, 4, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16, 17, 18}, {}, [](DiggingData& r) { r.type = 1; },
        [](DiggingLP& lp) { lp.sloped = true; });
    RoundTrip<DiggingData, DiggingLP>(
        LibParts::Plateau, [](DiggingLP& lp, DiggingData& r, short m) { return lp.Data(r, false, m); },
        {1, 3, 4, 6, 7, 8, 10, 11, 12, 14, 15, 16, 17, 18}, {}, [](DiggingData& r) {
            // The flat plateau moves the same positions as the sloped one except 9. Its read
            // doesn't leave the caller's slope standing but sets it to 0, just as it sets the
            // type, so both are put into the expected record.
            r.type = 0;
            r.slope = 0;
        });
    RoundTrip<WallData, WallLP>(LibParts::Wall, [](WallLP& lp, WallData& r, short m) { return lp.Data(r, m); },
                                {0, 1, 2, 3, 4, 5, 6, 7, 10, 11});
    std::set<int> bridge = {0, 1, 2, 3, 4, 6, 7, 8, 9, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    // The railway fields of the bridge record are added to the set only where the part has the
    // matching parameters, the names 54 to 57 checked above.
    if (kWin)
        bridge.insert({21, 22, 23, 24});
    // The double-track switch travels as a track count, so it round-trips as a switch.
    RoundTrip<BridgeData, BridgeLP>(
        LibParts::Bridge, [](BridgeLP& lp, BridgeData& r, short m) { return lp.Data(r, m); }, bridge,
        [](auto& r) {
            // The lambda takes `auto&` so that this branch depends on its argument. With the plain
            // record type, the compiler would look up `track` even in a build where the condition
            // is false and the member doesn't exist.
            if constexpr (kv::kHasRailway)
                r.track.doubleTrack = 1;
        });
    RoundTrip<BuildingData, BuildingLP>(LibParts::Building,
                                        [](BuildingLP& lp, BuildingData& r, short m) { return lp.Data(r, m); },
                                        {0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13});
    RoundTrip<ObstacleData, ObstacleLP>(LibParts::RetainingWall,
                                        [](ObstacleLP& lp, ObstacleData& r, short m) { return lp.Data(r, m); },
                                        {0, 1, 2, 4, 5, 6, 7, 8, 9});
    RoundTrip<Basin::BasinData, BasinLP>(
        LibParts::Basin, [](BasinLP& lp, Basin::BasinData& r, short m) { return lp.Data(r, m); },
        {0, 1, 3, 4, 5, 6, 8, 10});
    RoundTrip<PaintData, PaintLP>(LibParts::Painter, [](PaintLP& lp, PaintData& r, short m) { return lp.Data(r, m); },
                                  {0, 3, 4, 5});
    RoundTrip<ContourLineData, ContourLineLP>(
        LibParts::ContourLines, [](ContourLineLP& lp, ContourLineData& r, short m) { return lp.Data(r, m); },
        {0, 1, 2, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26});
    RoundTrip<MarkerData, MarkerLP>(LibParts::LevelMarker,
                                    [](MarkerLP& lp, MarkerData& r, short m) { return lp.Data(r, m); },
                                    {2, 3, 4, 5, 6, 7, 8, 9, 15}, [](MarkerData& r) { ArialFont(r.font); });
    RoundTrip<MarkerData, MarkerPtLP>(LibParts::PointMarker,
                                      [](MarkerPtLP& lp, MarkerData& r, short m) { return lp.Data(r, m); },
                                      {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15},
                                      [](MarkerData& r) { ArialFont(r.font); });
    RoundTrip<SlopeRangeData, SlopeRangeLP>(
        LibParts::SlopeRange, [](SlopeRangeLP& lp, SlopeRangeData& r, short m) { return lp.Data(r, m == 1); },
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 24},
        [](SlopeRangeData& r) { ArialFont(r.font); });
}

// The obstacle settings the preferences object ships; road and plateau defaults read them.
void ShippedObstacle(short& show, short& pen, short& lineType)
{
    // Writing a road or plateau default doesn't store the obstacle settings, yet reading one fills
    // them in. The values expected after the read are thus those of the part and not the scribbled
    // ones. If the shipped settings change, these numbers and the pen of 10 in the test of the
    // built-in defaults must follow.
    show = 0;
    pen = 10;
    lineType = 5;
}

TEST(AdapterRoundTrips, PreferenceRecords)
{
    // All these records share one preferences part, but each RoundTrip places its own object.
    // Values written for one record therefore can't turn up in the check of another.
    const LibParts P = LibParts::Prefs;
    RoundTrip<PointData, PrefsLP>(P, [](PrefsLP& lp, PointData& r, short m) { return lp.DefaultsPoint(r, m); },
                                  {0, 2});
    RoundTrip<ConstraintData, PrefsLP>(
        P, [](PrefsLP& lp, ConstraintData& r, short m) { return lp.DefaultsConstraint(r, m); }, {0, 1});
    RoundTrip<OutlineData, PrefsLP>(P, [](PrefsLP& lp, OutlineData& r, short m) { return lp.DefaultsOutline(r, m); },
                                    {0, 1, 2, 3, 4, 6});
    RoundTrip<ContourLineData, PrefsLP>(
        P, [](PrefsLP& lp, ContourLineData& r, short m) { return lp.DefaultsContourLine(r, m); },
        {4, 5, 6, 7, 8, 9, 10, 18, 19, 20, 21, 22, 23, 24, 25, 26});
    RoundTrip<TerrainData, PrefsLP>(
        P, [](PrefsLP& lp, TerrainData& r, short m) { return lp.DefaultsTerrain(r, m); },
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16, 17, 18}, {}, [](TerrainData& r) {
            // The adjustment runs after the moved fields have been copied, so these two replace
            // the scribbled numbers. Both fields are stored as switches, and the number that was
            // written is lost.
            r.triangles2D = 2;  // written as a switch that is on
            r.triangles3D = 0;
        });
    RoundTrip<DiggingData, PrefsLP>(
        P, [](PrefsLP& lp, DiggingData& r, short m) { return lp.DefaultsDigging(r, m); },
        {1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 17, 18}, {},
        [](DiggingData& r) { ShippedObstacle(r.obstacleShow2D, r.obstaclePen, r.obstacleLineType); });
    RoundTrip<RoadData, PrefsLP>(
        P, [](PrefsLP& lp, RoadData& r, short m) { return lp.DefaultsRoad(r, m); },
        {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 16, 17}, {},
        [](RoadData& r) { ShippedObstacle(r.obstacleShow2D, r.obstaclePen, r.obstacleLineType); });
    RoundTrip<SectionData, PrefsLP>(P, [](PrefsLP& lp, SectionData& r, short m) { return lp.DefaultsSection(r, m); },
                                    {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
                                    [](SectionData& r) { ArialFont(r.font); });
    RoundTrip<SideWalkData, PrefsLP>(
        P, [](PrefsLP& lp, SideWalkData& r, short m) { return lp.DefaultsSidewalk(r, m); },
        {1, 2, 3, 4, 5, 6, 7, 8, 9});
    RoundTrip<Basin::BasinData, PrefsLP>(
        P, [](PrefsLP& lp, Basin::BasinData& r, short m) { return lp.DefaultsBasin(r, m); },
        {0, 1, 2, 3, 4, 5, 6, 9});
    RoundTrip<BuildingData, PrefsLP>(
        P, [](PrefsLP& lp, BuildingData& r, short m) { return lp.DefaultsBuilding(r, m); },
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 12});
    RoundTrip<PaintData, PrefsLP>(P, [](PrefsLP& lp, PaintData& r, short m) { return lp.DefaultsPaint(r, m); },
                                  {0, 2, 3, 4, 5});
    RoundTrip<WallData, PrefsLP>(P, [](PrefsLP& lp, WallData& r, short m) { return lp.DefaultsWall(r, m); },
                                 {0, 1, 2, 4, 5, 6, 7, 9, 10, 11});
    RoundTrip<ObstacleData, PrefsLP>(
        P, [](PrefsLP& lp, ObstacleData& r, short m) { return lp.DefaultsObstacle(r, m); },
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    RoundTrip<MarkerData, PrefsLP>(P, [](PrefsLP& lp, MarkerData& r, short m) { return lp.DefaultsMarker(r, m); },
                                   {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, [](MarkerData& r) { ArialFont(r.font); });
    RoundTrip<SlopeRangeData, PrefsLP>(
        P, [](PrefsLP& lp, SlopeRangeData& r, short m) { return lp.DefaultsSlope(r, m); },
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15, 16, 17, 18, 19, 20, 21},
        [](SlopeRangeData& r) { ArialFont(r.font); });
    RoundTrip<BridgeData, PrefsLP>(P, [](PrefsLP& lp, BridgeData& r, short m) { return lp.DefaultsBridge(r, m); },
                                   {0, 1, 2, 3, 4, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20});
    RoundTrip<GlobalData, PrefsLP>(P, [](PrefsLP& lp, GlobalData& r, short m) { return lp.DefaultsGlobal(r, m); },
                                   {0, 1, 2, 3, 4, 5, 6, 7, 9});
}

// ---- the convention ---------------------------------------------------------

class AdapterOnPart : public ::testing::Test {
protected:
    // The session is a member and the list is released in the destructor's body. Members are
    // destroyed after that body, so the session still exists when the list is handed back.
    kvtest::AddonSession session;
    API_AddParType** params = nullptr;
    // Overwrites the handle without releasing the earlier one. A test that moves on to another
    // part must dispose of the first list itself, as the slope and marker test does.
    void Use(LibParts part) { params = DefaultParams(part); }
    ~AdapterOnPart() override
    {
        if (params) {
            EXPECT_EQ(NoError, ACAPI_DisposeAddParHdl(&params));
        }
    }
};

TEST_F(AdapterOnPart, UnknownNamesOtherKindsAndModes)
{
    Use(LibParts::Road);
    RoadLP lp;
    lp.Bind(params);
    double d = 7.5;
    // The road adapter's last name is at 67, so 68 is unknown. An unknown name fails in both modes
    // and leaves the caller's value alone, here 7.5.
    EXPECT_FALSE(lp.DblPar(d, 68, 0));  // "???"
    EXPECT_EQ(d, 7.5);
    EXPECT_FALSE(lp.DblPar(d, 68, 1));
    QM_String t = Qm("keep");
    // A known name of the wrong kind behaves differently from an unknown one: the read fails too,
    // but the output is cleared, the text to empty and the number below to 0. Callers must not
    // count on the old value after such a failure.
    EXPECT_FALSE(lp.StrPar(t, 39, 0));  // a number asked for as text
    EXPECT_EQ(Text(t), "");
    d = 3;
    EXPECT_FALSE(lp.DblPar(d, 14, 0));  // an array asked for as a scalar
    EXPECT_EQ(d, 0);
    // Any mode but 1 reads; a matrix reads in mode 0 only.
    short pen = 9;
    // Writes 9 in mode 1 and reads it back in mode 7. Scalars treat any mode other than 1 as a
    // read, while the matrix call further down refuses mode 2 and adds no cells.
    ASSERT_TRUE(lp.ShrtPar(pen, 33, 1));
    short back = 0;
    EXPECT_TRUE(lp.ShrtPar(back, 33, 7));
    EXPECT_EQ(back, 9);
    // Reading a fractional number as a long cuts it towards zero: -2.7 gives -2, where rounding
    // down would give -3.
    double truncated = -2.7;
    ASSERT_TRUE(lp.DblPar(truncated, 39, 1));
    QM_Long l = 0;
    EXPECT_TRUE(lp.LngPar(l, 39, 0));
    EXPECT_EQ(l, -2);
    QM_List<double> cells;
    QM_Long rows = 0, columns = 0;
    EXPECT_FALSE(lp.DblMatrixPar(cells, rows, columns, 43, 2));
    EXPECT_EQ(cells.count, 0);
    // An empty list writes a 1 by 1 matrix of 0; reads append.
    QM_List<API_Coord3D> edge;
    // Two reads of the 1 by 1 matrix leave two cells in the list, although rows and columns still
    // say 1 by 1. A caller that reuses a list must empty it first. The edge accessor takes the
    // lone 0 for no points at all.
    ASSERT_TRUE(lp.roadSX(edge, 1));
    ASSERT_TRUE(lp.DblMatrixPar(cells, rows, columns, 43, 0));
    ASSERT_TRUE(lp.DblMatrixPar(cells, rows, columns, 43, 0));
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(columns, 1);
    EXPECT_EQ(cells.count, 2);
    EXPECT_TRUE(lp.roadSX(edge, 0));
    EXPECT_EQ(edge.count, 0);
}

TEST_F(AdapterOnPart, ObstacleAndCutLayouts)
{
    Use(LibParts::Plateau);
    DiggingLP lp;
    lp.Bind(params);
    QM_List<QM_Long> counts;
    // Two obstacles with 2 and 3 nodes. The nodes follow in one flat list, so 1 and 2 belong to
    // the first and 3 to 5 to the second; node i holds i, 10 * i and status i.
    counts.AddData(2, -1);
    counts.AddData(3, -1);
    QM_List<QM_CoordLong> nodes;
    for (int i = 1; i <= 5; ++i)
        nodes.AddData(QM_CoordLong{{double(i), 10.0 * i}, QM_Long(i)}, -1);
    ASSERT_TRUE(lp.ostacolo(counts, nodes, 1));
    QM_List<double> cells;
    QM_Long rows = 0, columns = 0;
    ASSERT_TRUE(lp.DblMatrixPar(cells, rows, columns, 14, 0));
    // The matrix has as many rows as the longest obstacle has nodes, 3, and three columns (x, y,
    // status) for each obstacle, 2 * 3 = 6.
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(columns, 6);
    // Row by row: the first row holds node 1 of both obstacles, the second node 2 of both. In the
    // third the first obstacle has run out and is padded with three zeros beside node 5. The
    // counts are needed to tell that padding from a real node at the origin.
    const std::vector<double> expected = {1, 10, 1, 3, 30, 3, 2, 20, 2, 4, 40, 4, 0, 0, 0, 5, 50, 5};
    EXPECT_EQ(std::vector<double>(*cells.handle, *cells.handle + cells.count), expected);
    QM_List<QM_Long> c2;
    QM_List<QM_CoordLong> n2;
    ASSERT_TRUE(lp.ostacolo(c2, n2, 0));
    ASSERT_EQ(c2.count, 2);
    ASSERT_EQ(n2.count, 5);
    EXPECT_EQ((*n2.handle)[2].coord.x, 3);  // B1 after A1, A2
    EXPECT_EQ((*n2.handle)[4].status, 5);
    // No obstacles: (0) and (0); reading gives empty lists.
    QM_List<QM_Long> none;
    QM_List<QM_CoordLong> noNodes;
    ASSERT_TRUE(lp.ostacolo(none, noNodes, 1));
    // The list now holds three entries from earlier steps. The obstacle read must replace them,
    // giving 0, whereas the plain matrix read appends to what is there.
    c2.AddData(9, -1);
    ASSERT_TRUE(lp.ostacolo(c2, noNodes, 0));
    EXPECT_EQ(c2.count, 0);
    EXPECT_EQ(noNodes.count, 0);

    // Cuts: 4 and 2 vertices.
    QM_List<QM_CoordLong> first, second;
    for (int i = 0; i < 4; ++i)
        first.AddData(QM_CoordLong{{1.0 + i, 2.0}, 0}, -1);
    for (int i = 0; i < 2; ++i)
        second.AddData(QM_CoordLong{{5.0, 6.0 + i}, 1}, -1);
    ASSERT_TRUE(lp.cutsennenode(first, second));
    QM_List<QM_Long> enne;
    // The two counts are stored as a single row, 4 and 2. The vertices use the obstacle layout: 4
    // rows for the longer cut and 3 columns for each of the two.
    ASSERT_TRUE(lp.LngMatrixPar(enne, rows, columns, 15, 0));
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(columns, 2);
    EXPECT_EQ((*enne.handle)[0], 4);
    EXPECT_EQ((*enne.handle)[1], 2);
    QM_List<double> node;
    ASSERT_TRUE(lp.DblMatrixPar(node, rows, columns, 16, 0));
    EXPECT_EQ(rows, 4);
    EXPECT_EQ(columns, 6);
    // Cell 3 * 6 + 3 is the x of a fourth vertex of the second cut, which has just two, so it is
    // padding. Cell 1 * 6 + 4 is the y of its second vertex, 6 + 1 = 7.
    EXPECT_EQ((*node.handle)[3 * 6 + 3], 0);
    EXPECT_EQ((*node.handle)[1 * 6 + 4], 7);
}

// Stored matrices that disagree with their counts are refused, with the lists unchanged.
TEST_F(AdapterOnPart, MalformedObstacleMatricesAreRefused)
{
    Use(LibParts::Plateau);
    DiggingLP lp;
    lp.Bind(params);
    struct Case {
        const char* what;
        std::vector<QM_Long> counts;
        QM_Long rows, columns;
    };
    // Each case breaks one rule: counts may not be negative, none may exceed the number of rows,
    // and there must be three columns for each count. Two counts need 6 columns, so the 3 in the
    // last case are too few.
    const Case cases[] = {{"a negative count", {-1, 2}, 2, 6},
                          {"a count beyond the rows", {2, 3}, 2, 6},
                          {"too few columns for the counts", {1, 1}, 2, 3}};
    for (const Case& c : cases) {
        QM_List<QM_Long> counts;
        for (QM_Long n : c.counts)
            counts.AddData(n, -1);
        QM_Long r = QM_Long(counts.count), one = 1;
        // The counts and cells are written through the plain matrix calls, since the obstacle
        // accessor derives both from one set of lists and would not store a mismatch.
        ASSERT_TRUE(lp.LngMatrixPar(counts, r, one, 13, 1));
        QM_List<double> cells;
        cells.SetSize(c.rows * c.columns, false);
        for (QM_Long i = 0; i < cells.count; ++i)
            (*cells.handle)[i] = double(i);
        QM_Long rows = c.rows, columns = c.columns;
        ASSERT_TRUE(lp.DblMatrixPar(cells, rows, columns, 14, 1));
        QM_List<QM_Long> outCounts;
        // A marker value: the list must still have its one entry after the refusal, which shows
        // that the matrices are checked before the output is touched.
        outCounts.AddData(42, -1);
        QM_List<QM_CoordLong> outNodes;
        EXPECT_FALSE(lp.ostacolo(outCounts, outNodes, 0)) << c.what;
        EXPECT_EQ(outCounts.count, 1) << c.what;
        EXPECT_EQ(outNodes.count, 0) << c.what;
    }
}

TEST_F(AdapterOnPart, PainterAreasAndMalformedColumns)
{
    Use(LibParts::Painter);
    PaintLP lp;
    lp.Bind(params);
    QM_List<PaintInfo> areas;
    PaintInfo a, b;
    for (int i = 1; i <= 3; ++i)
        a.nodes.AddData(QM_CoordLong{{double(i), 0}, QM_Long(i)}, -1);
    for (int i = 1; i <= 2; ++i)
        b.nodes.AddData(QM_CoordLong{{0, double(i)}, 0}, -1);
    a.pattern = 5;
    a.material = 7;
    b.pen = 3;
    b.heightDifference = -0.5;
    areas.AddData(a, -1);
    areas.AddData(b, -1);
    ASSERT_TRUE(lp.HatchesData(areas, 1));
    QM_List<double> cells;
    QM_Long rows = 0, columns = 0;
    // Painter areas lie the other way round from obstacles: one row for each area and three
    // columns for each node. The longest area has 3 nodes, so two areas give 2 rows by 9 columns.
    ASSERT_TRUE(lp.DblMatrixPar(cells, rows, columns, 40, 0));
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(columns, 9);
    // Row 1, column 6 is the x of a third node for the second area, which has two. The read below
    // must come back with 2 nodes there and not take the padding for a third.
    EXPECT_EQ((*cells.handle)[9 + 6], 0);  // B's padding node
    QM_List<PaintInfo> back;
    ASSERT_TRUE(lp.HatchesData(back, 0));
    ASSERT_EQ(back.count, 2);
    EXPECT_EQ((*back.handle)[0].nodes.count, 3);
    EXPECT_EQ((*back.handle)[1].nodes.count, 2);
    EXPECT_EQ((*back.handle)[0].pattern, 5);
    EXPECT_EQ((*back.handle)[0].material, 7);
    EXPECT_EQ((*back.handle)[1].pen, 3);
    EXPECT_EQ((*back.handle)[1].heightDifference, -0.5);
    // A column shorter than "nodes" is refused.
    QM_List<short> shortColumn;
    // One cell for two areas. The separate columns (pattern, pen, material and so on) are matched
    // to the areas by row, so a column with fewer rows leaves an area without a value and the
    // whole read is refused.
    shortColumn.AddData(1, -1);
    ASSERT_TRUE(lp.retino(shortColumn, 1));
    QM_List<PaintInfo> refused;
    EXPECT_FALSE(lp.HatchesData(refused, 0));
    EXPECT_EQ(refused.count, 0);
    // The origin needs two cells.
    API_Coord o = {4, 5};
    QM_List<double> one;
    one.AddData(1.0, -1);
    QM_Long r = 1, c = 1;
    // The origin is stored as a 1 by 1 matrix here, with no second cell for y. The read has to
    // fail before it changes either coordinate, so x is still 4.
    ASSERT_TRUE(lp.DblMatrixPar(one, r, c, 47, 1));
    EXPECT_FALSE(lp.origine(o, 0));
    EXPECT_EQ(o.x, 4);
}

TEST_F(AdapterOnPart, VolumesBoxColoursAndTheirMalformedForms)
{
    Use(LibParts::ContourLines);
    ContourLineLP lp;
    lp.Bind(params);
    QM_List<CalculationVolume> volumes;
    // Writing no volumes stores one row of zeros, and reading gives one volume of zeros and not an
    // empty list. Obstacles and edges differ here: their empty form reads back as empty.
    ASSERT_TRUE(lp.Volumes(volumes, 1));
    ASSERT_TRUE(lp.Volumes(volumes, 0));
    ASSERT_EQ(volumes.count, 1);
    EXPECT_EQ((*volumes.handle)[0].values[0], 0);
    CalculationVolume v;
    v.values[0] = 12;
    v.values[1] = 3;
    // The third value is not stored. It is set to 99 so that the 0 read back below shows it was
    // dropped.
    v.values[2] = 99;
    v.text = Qm("cut");
    std::strcpy(v.name, "north");
    volumes.SetSize(0, false);
    volumes.AddData(v, -1);
    ASSERT_TRUE(lp.Volumes(volumes, 1));
    // A 20-character name is cut to 15 bytes.
    QM_List<QM_String> texts;
    // Each row pairs a text with a name. The name is written here directly as a cell of 20
    // letters; the record's own name buffer is shorter, so the read must cut it after the O, the
    // fifteenth letter.
    texts.AddData(Qm("cut"), -1);
    texts.AddData(Qm("ABCDEFGHIJKLMNOPQRST"), -1);
    QM_Long rows = 1, columns = 2;
    ASSERT_TRUE(lp.StrMatrixPar(texts, rows, columns, 65, 1));
    QM_List<CalculationVolume> back;
    ASSERT_TRUE(lp.Volumes(back, 0));
    ASSERT_EQ(back.count, 1);
    EXPECT_EQ((*back.handle)[0].values[0], 12);
    EXPECT_EQ((*back.handle)[0].values[2], 0);
    EXPECT_STREQ((*back.handle)[0].name, "ABCDEFGHIJKLMNO");
    // Fewer "quantita" rows than "identificatori" rows is refused.
    texts.AddData(Qm("fill"), -1);
    texts.AddData(Qm("south"), -1);
    rows = 2;
    ASSERT_TRUE(lp.StrMatrixPar(texts, rows, columns, 65, 1));
    QM_List<CalculationVolume> refused;
    EXPECT_FALSE(lp.Volumes(refused, 0));

    // Only the plan coordinates are stored, in the order of the box's fields with the third and
    // sixth left out: 10, 5, 20, 8.
    QM_Box3D box = {10, 5, 0, 20, 8, 0};
    ASSERT_TRUE(lp.BBcoor(box));
    QM_List<double> cells;
    ASSERT_TRUE(lp.DblMatrixPar(cells, rows, columns, 60, 0));
    EXPECT_EQ(std::vector<double>(*cells.handle, *cells.handle + cells.count), (std::vector<double>{10, 5, 20, 8}));

    // Fewer than twelve colour cells leave the colours as they were.
    API_RGBColor c[4] = {{0.5, 0.5, 0.5}, {}, {}, {}};
    QM_List<double> few;
    few.AddData(1.0, -1);
    rows = 1;
    columns = 1;
    ASSERT_TRUE(lp.DblMatrixPar(few, rows, columns, 51, 1));
    EXPECT_FALSE(lp.rgbcolore(c[0], c[1], c[2], c[3], 0));
    EXPECT_EQ(c[0].f_red, 0.5);
}

TEST_F(AdapterOnPart, SlopeMaskMarkersAndSignedHeights)
{
    Use(LibParts::SlopeRange);
    SlopeRangeLP slope;
    slope.Bind(params);
    QM_List<QM_Poly3D> polys;
    QM_Poly3D p3, p1;
    for (int i = 0; i < 3; ++i)
        p3.points.AddData(API_Coord3D{double(i), 1, 2}, -1);
    p1.points.AddData(API_Coord3D{7, 8, 9}, -1);
    polys.AddData(p3, -1);
    polys.AddData(p1, -1);
    ASSERT_TRUE(slope.XYZmask(polys));
    QM_List<double> cells;
    QM_Long rows = 0, columns = 0;
    ASSERT_TRUE(slope.DblMatrixPar(cells, rows, columns, 3, 0));
    // One row for each point of the longest polygon, 3, and three columns for each of the two
    // polygons. Cell 3 is the x of the single point of the second polygon; cells 9 and 17 lie
    // below that point and are padding.
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(columns, 6);
    EXPECT_EQ((*cells.handle)[3], 7);
    EXPECT_EQ((*cells.handle)[6 + 3], 0);
    EXPECT_EQ((*cells.handle)[12 + 5], 0);
    EXPECT_EQ(NoError, ACAPI_DisposeAddParHdl(&params));

    Use(LibParts::PointMarker);
    MarkerPtLP point;
    point.Bind(params);
    // gOffset is global state that the marker adapter uses when writing. It is put back right
    // after the write so that the later calls in this test work with the usual offset.
    const API_Coord saved = gOffset;
    gOffset = {100, 200};
    MarkerData m;
    m.font = Qm("Arial");
    ASSERT_TRUE(point.Data(m, 1));
    gOffset = saved;
    double x = 0, y = 0;
    ASSERT_TRUE(point.DblPar(x, 17, 0));
    ASSERT_TRUE(point.DblPar(y, 18, 0));
    // The offset is subtracted from the record's coordinates on the way into the object: 0 - 100 =
    // -100 and 0 - 200 = -200. Reading the single parameters shows the stored numbers without any
    // correction.
    EXPECT_EQ(x, -100);
    EXPECT_EQ(y, -200);
    QM_List<QM_String> codes;
    // An empty list of codes still writes one entry, because the array can't be stored without a
    // cell, and so one code comes back.
    ASSERT_TRUE(point.codice(codes, 1));
    ASSERT_TRUE(point.codice(codes, 0));
    EXPECT_EQ(codes.count, 1);
    // A font the machine lacks comes back as the default text font.
    m.font = Qm("No Such Font");
    ASSERT_TRUE(point.Data(m, 1));
    MarkerData back;
    ASSERT_TRUE(point.Data(back, 0));
    EXPECT_NE(Text(back.font), "No Such Font");
    EXPECT_FALSE(Text(back.font).empty());
    EXPECT_EQ(NoError, ACAPI_DisposeAddParHdl(&params));

    Use(LibParts::Building);
    BuildingLP building;
    building.Bind(params);
    struct H {
        double height, up, down;
    };
    // A height is split over two parameters by its sign: -2.5 goes to index 44 and leaves 0 at
    // index 2, and 4 goes the other way. A tiny negative such as -0.00000005 counts as level and
    // stays at index 2. Reading must return the signed height in all three cases.
    for (const H& h : {H{-2.5, 0, -2.5}, H{-0.00000005, -0.00000005, 0}, H{4, 4, 0}}) {
        BuildingData r;
        r.topLevel = h.height;
        ASSERT_TRUE(building.Data(r, 1));
        double up = 9, down = 9;
        ASSERT_TRUE(building.DblPar(up, 2, 0));
        ASSERT_TRUE(building.DblPar(down, 44, 0));
        EXPECT_EQ(up, h.up);
        EXPECT_EQ(down, h.down);
        BuildingData b;
        ASSERT_TRUE(building.Data(b, 0));
        EXPECT_DOUBLE_EQ(b.topLevel, h.height);
    }
}

// What the features do not compute goes from an old object's list to its replacement's.
TEST_F(AdapterOnPart, DataNotSetCopiesWhatTheFeatureDoesNotCompute)
{
    Use(LibParts::ContourLines);
    // A second list, independent of the one owned by the fixture, so that source and target can
    // differ. The fixture doesn't know about it, hence the explicit disposal at the end.
    API_AddParType** target = DefaultParams(LibParts::ContourLines);
    ContourLineLP from, to;
    from.Bind(params);
    to.Bind(target);
    short steep = 3, kept = 8;
    ASSERT_TRUE(from.ShrtPar(steep, 46, 1));  // "scarpate": copied
    ASSERT_TRUE(from.ShrtPar(kept, 44, 1));   // "penna_2": computed, not copied
    QM_List<CalculationVolume> volumes;
    CalculationVolume v;
    v.values[0] = 5;
    volumes.AddData(v, -1);
    ASSERT_TRUE(from.Volumes(volumes, 1));
    short pen = 0;
    // The target's own value for the computed pen is set to 0, so a copy by mistake would show up
    // as the source's 8.
    ASSERT_TRUE(to.ShrtPar(pen, 44, 1));
    // With the flag true the volume table is left out of the copy and the target keeps its zeros;
    // with false, further down, the 5 arrives. The slope setting at index 46 is already copied by
    // the first call.
    ASSERT_TRUE(from.DataNotSet(to, true));
    short read = 0;
    ASSERT_TRUE(to.ShrtPar(read, 46, 0));
    EXPECT_EQ(read, 3);
    ASSERT_TRUE(to.ShrtPar(read, 44, 0));
    EXPECT_EQ(read, 0);
    QM_List<CalculationVolume> back;
    ASSERT_TRUE(to.Volumes(back, 0));
    ASSERT_EQ(back.count, 1);
    EXPECT_EQ((*back.handle)[0].values[0], 0);  // the flag keeps the target's table
    ASSERT_TRUE(from.DataNotSet(to, false));
    back.SetSize(0, false);
    ASSERT_TRUE(to.Volumes(back, 0));
    EXPECT_EQ((*back.handle)[0].values[0], 5);

    // A painter's list copied onto a contour-line list stops at the first name it lacks.
    API_AddParType** painter = DefaultParams(LibParts::Painter);
    PaintLP paintFrom, paintTo;
    paintFrom.Bind(painter);
    // A painter adapter is bound to a contour-line list on purpose, so the names it looks for are
    // partly missing there. Since the copy stops midway, a false result may leave the target
    // partly changed.
    paintTo.Bind(target);
    EXPECT_FALSE(paintFrom.DataNotSet(paintTo, false));
    EXPECT_EQ(NoError, ACAPI_DisposeAddParHdl(&painter));
    EXPECT_EQ(NoError, ACAPI_DisposeAddParHdl(&target));
}

TEST_F(AdapterOnPart, ObstaclesWithoutNodesRoundTrip)
{
    Use(LibParts::Road);
    RoadLP lp;
    lp.Bind(params);
    QM_List<QM_Long> counts;
    // Two obstacles without nodes are not the same as no obstacles: both counts of 0 must come
    // back, where an empty list of counts reads back as empty.
    counts.AddData(0, -1);
    counts.AddData(0, -1);
    QM_List<QM_CoordLong> nodes;
    ASSERT_TRUE(lp.ostacolo(counts, nodes, 1));
    QM_List<QM_Long> back;
    ASSERT_TRUE(lp.ostacolo(back, nodes, 0));
    EXPECT_EQ(back.count, 2);
    EXPECT_EQ(nodes.count, 0);
}

// ---- BaseIDLP services ------------------------------------------------------

TEST(AdapterServices, OnPlacedObjectsWithLinkRecords)
{
    kvtest::AddonSession s;
    const API_Guid obj = Place(LibParts::Road);
    const API_Guid mesh = coretest::MakeMesh();
    API_Element o = coretest::Read(obj);
    API_Element m = coretest::Read(mesh);
    UserData ud;
    // The link record refers to other elements by the text of their guid. The object is linked to
    // the mesh as its terrain and to itself as its result, so each of the two lookups below has a
    // distinct expected answer.
    ud.terrainLink = GuidText(mesh);
    ud.resultID = GuidText(obj);
    ASSERT_TRUE(Within([&] { return ud.LinkEntity(Entity_Road, o.header); }));

    RoadLP road;
    API_Guid terrain = APINULLGuid;
    ASSERT_TRUE(road.GetAttachTerrain(Entity_Road, o.header, terrain, false));
    EXPECT_EQ(terrain, mesh);
    API_Guid result = APINULLGuid;
    QM_String role;
    // Outputs that the caller doesn't need may be passed as null; here only the result and the
    // role are asked for.
    ASSERT_TRUE(road.GetAttachEntities(o, &result, nullptr, nullptr, &role, Entity_Road, false));
    EXPECT_EQ(result, obj);

    ASSERT_TRUE(Within([&] { return road.SetChangeLevel(o, true); }));
    short level = 9;
    ASSERT_TRUE(WithParams(obj, false, [&](API_AddParType** h) {
        RoadLP lp;
        lp.Bind(h);
        return lp.ShrtPar(level, 17, 0);
    }));
    EXPECT_EQ(level, 0);
    ASSERT_TRUE(Within([&] { return road.InvertChangeLevel(o); }));
    ASSERT_TRUE(Within([&] { return road.InvertChangeLevel(o); }));
    ASSERT_TRUE(WithParams(obj, false, [&](API_AddParType** h) {
        RoadLP lp;
        lp.Bind(h);
        return lp.ShrtPar(level, 17, 0);
    }));
    EXPECT_EQ(level, 0);
    // Neither flag: nothing is read.
    s.FailNext("ACAPI_Element_GetMemo", APIERR_GENERAL);
    EXPECT_TRUE(road.SetMeshSkirtMaterLevel(o, m, false, false));
    EXPECT_FALSE(road.SetShow2D(o, 1));  // the failure was still pending: the memo read fails now
    ASSERT_TRUE(Within([&] { return road.SetMeshSkirtMaterLevel(o, m, false, true); }));

    // A refused memo read or parameter change: false, the object unchanged.
    for (const char* service : {"ACAPI_Element_GetMemo", "ACAPI_Element_ChangeParameters"}) {
        std::vector<std::string> before;
        ASSERT_TRUE(WithParams(obj, false, [&](API_AddParType** h) {
            RoadLP lp;
            lp.Bind(h);
            QM_Long id = 0;
            // Keeps both the success of the read and the value, so the comparison also notices if
            // the parameter could no longer be read afterwards.
            before = {std::to_string(lp.LngPar(id, 6, 0)), std::to_string(id)};
            return true;
        }));
        // Armed only after the values before the call have been taken. That read uses the memo
        // service too and would have used up the single failure, leaving the service under test to
        // succeed.
        s.FailNext(service, APIERR_GENERAL);
        EXPECT_FALSE(Within([&] { return road.UnlinkAttachTerrainNoUData(o); })) << service;
        std::vector<std::string> after;
        ASSERT_TRUE(WithParams(obj, false, [&](API_AddParType** h) {
            RoadLP lp;
            lp.Bind(h);
            QM_Long id = 0;
            after = {std::to_string(lp.LngPar(id, 6, 0)), std::to_string(id)};
            return true;
        }));
        EXPECT_EQ(after, before) << service;
    }

    ASSERT_TRUE(Within([&] { return road.UnlinkAttachTerrain(Entity_Road, o); }));
    QM_Long id = 0;
    ASSERT_TRUE(WithParams(obj, false, [&](API_AddParType** h) {
        RoadLP lp;
        lp.Bind(h);
        return lp.LngPar(id, 6, 0);
    }));
    // An unlinked object holds -1 at index 6, not 0.
    EXPECT_EQ(id, -1);
    API_Guid none = mesh;
    // The element read at the start is a snapshot from before the unlinking, so it is fetched
    // again. Having no terrain is a valid answer: the call returns true and overwrites the mesh
    // guid in `none` with the null guid.
    o = coretest::Read(obj);
    EXPECT_TRUE(road.GetAttachTerrain(Entity_Road, o.header, none, false));
    EXPECT_EQ(none, APINULLGuid);
}

TEST(AdapterServices, OperatorRoles)
{
    kvtest::AddonSession s;
    const API_Guid obj = Place(LibParts::Road);
    ASSERT_TRUE(WithParams(obj, true, [&](API_AddParType** h) {
        RoadLP lp;
        lp.Bind(h);
        QM_String role = Qm("cut");
        return lp.StrPar(role, 7, 1);
    }));
    API_Element o = coretest::Read(obj);
    struct Case {
        Entities kind;
        bool reads;
    };
    // The kind given to the adapter, not the object, decides whether the role is read. For a basin
    // or wall the call still succeeds but empties the text, so callers must look at the role
    // itself and not at the result alone.
    std::vector<Case> cases = {{Entity_Road, true}, {Entity_Plateau, true}, {Entity_SideWalk, true},
                               {Entity_CutFill, true}, {Entity_Basin, false}, {Entity_Wall, false}};
    if (kWin)
        cases.push_back({Entity_Railway, true});
    for (const Case& c : cases) {
        BaseIDLP lp(c.kind);
        QM_String role = Qm("x");
        EXPECT_TRUE(lp.GetOperator(o, role)) << c.kind;
        EXPECT_EQ(Text(role), c.reads ? "cut" : "") << c.kind;
    }
}

TEST(AdapterServices, PainterOriginOnAPlacedPainter)
{
    kvtest::AddonSession s;
    const API_Guid obj = Place(LibParts::Painter);
    API_Element o = coretest::Read(obj);
    auto origin = [&] {
        // Starts at -1, -1, values that the test never stores, so a read that left the point
        // untouched couldn't pass for the default origin of 0, 0.
        API_Coord c = {-1, -1};
        EXPECT_TRUE(WithParams(obj, false, [&](API_AddParType** h) {
            PaintLP lp;
            lp.Bind(h);
            return lp.origine(c, 0);
        }));
        return std::vector<double>{c.x, c.y};
    };
    PaintLP lp;
    API_Coord at = {3, 4};
    // With the last argument false the call succeeds without moving the origin. The next two calls
    // pass true: the first is refused by the host and must leave 0, 0, and the second goes through
    // and stores 3, 4.
    EXPECT_TRUE(Within([&] { return lp.SetOrigine(o, at, false); }));
    EXPECT_EQ(origin(), (std::vector<double>{0, 0}));
    s.FailNext("ACAPI_Element_ChangeParameters", APIERR_GENERAL);
    EXPECT_FALSE(Within([&] { return lp.SetOrigine(o, at, true); }));
    EXPECT_EQ(origin(), (std::vector<double>{0, 0}));
    EXPECT_TRUE(Within([&] { return lp.SetOrigine(o, at, true); }));
    EXPECT_EQ(origin(), (std::vector<double>{3, 4}));
}

// ---- the railway (Windows variant) ------------------------------------------

// Dependent on its arguments, so that the macOS variant, which has no railway code, never
// instantiates it.
template <bool win, class LP = RailwayLP, class Prefs = PrefsLP>
void RailwayRoundTrips()
{
    // The adapter classes come in as default template arguments so that the calls in this branch
    // depend on them. The branch not taken is then never instantiated, which a plain function
    // would not achieve.
    if constexpr (win) {
        RoundTrip<RailwayData, LP>(
            LibParts::Railway, [](LP& lp, RailwayData& r, short m) { return lp.Data(r, m); },
            {1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17, 18, 19, 21, 22, 23, 24}, {}, [](RailwayData& r) {
                // The record holds track switches, while the object stores how many tracks there
                // are. The scribbled values are replaced by 1 and 1 because that is how two tracks
                // read back.
                r.firstTrack = 1;  // two tracks were written
                r.secondTrack = 1;
                // The depths come back as written: the part is of the new slope layout.
            });
        RoundTrip<RailwayData, Prefs>(
            LibParts::Prefs, [](Prefs& lp, RailwayData& r, short m) { return lp.DefaultsRailway(r, m); },
            {1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, 14, 18, 19}, {},
            [](RailwayData& r) { ShippedObstacle(r.obstacleShow2D, r.obstaclePen, r.obstacleLineType); });
    } else {
        // Outside the Windows variant the railway part has an empty name, the same sign by which
        // the test of the build's name table passes over a part it doesn't have.
        EXPECT_STREQ(LibPartName(LibParts::Railway), "");
    }
}

TEST(AdapterRoundTrips, RailwayRecords) { RailwayRoundTrips<kWin>(); }

}  // namespace
