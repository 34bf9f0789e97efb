// Every record's built-in defaults against the documented tables: as each feature starts
// its record, and as the settings store sets them when no preferences can be read.
#include "AddonSession.h"
#include "Bridge.h"
#include "Building.h"
#include "Digging.h"
#include "Main.h"
#include "MainPrefsPart.h"
#include "QmText.h"
#include "Road.h"
#include "Section.h"
#include "SideWalk.h"
#include "SlopeRange.h"
#include "Terrain.h"
#include "Wall.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Holds one table of expected defaults and compares a whole settings store with it, row by row.
// The first test fills a Main from the records that freshly built feature objects carry, the
// second lets Main set its own defaults, without and with the preferences part. ExpectTable drops
// the rows the build variant lacks, reads the few fields without an indexed accessor straight from
// their record, and reads the rest through the accessor that fits the row's kind. A host session
// has to exist before any of these objects is made.
constexpr double kDeg = 3.14159265358979323846 / 180;

// The kind of a row decides which accessor of the store reads the field and how the result is
// compared.
struct Field {
    enum Kind { Short, Real, Text };
};

// One expected field, addressed the way the store's accessors address it, by entity and index.
// Short and Real rows use value and leave text empty; Text rows use text and leave value at 0.
struct Expected {
    Entities entity;
    short index;
    Field::Kind kind;
    double value;
    const char* text;
};

// Angles are written in degrees and stored in radians, so kDeg * 60 stands for about 1.0472.
// Indexes missing from the table, 15 to 18 of the slope ranges and 9 of the section, are not
// checked by either test. A new field needs a row here, and a new layer field also an entry in the
// layer condition of ExpectTable.
const std::vector<Expected> kTable{
    {Entity_Terrain, 0, Field::Short, 1, ""},
    {Entity_Terrain, 1, Field::Short, 53, ""},
    {Entity_Terrain, 2, Field::Short, 73, ""},
    {Entity_Terrain, 3, Field::Short, 1, ""},
    {Entity_Terrain, 4, Field::Short, 38, ""},
    {Entity_Terrain, 5, Field::Short, 113, ""},
    {Entity_Terrain, 6, Field::Short, 133, ""},
    {Entity_Terrain, 7, Field::Short, 93, ""},
    {Entity_Terrain, 8, Field::Short, 26, ""},
    {Entity_Terrain, 9, Field::Short, 33, ""},
    {Entity_Terrain, 10, Field::Short, 33, ""},
    {Entity_Terrain, 11, Field::Short, 1, ""},
    {Entity_Terrain, 12, Field::Text, 0, "TERRAIN"},
    {Entity_Terrain, 13, Field::Short, 1, ""},
    {Entity_Terrain, 14, Field::Short, 1, ""},
    {Entity_Terrain, 15, Field::Short, 1, ""},
    {Entity_Terrain, 16, Field::Short, 0, ""},
    {Entity_Terrain, 17, Field::Short, 0, ""},
    {Entity_Terrain, 18, Field::Short, 0, ""},
    {Entity_SlopeRange, 0, Field::Short, 5, ""},
    {Entity_SlopeRange, 1, Field::Short, 10, ""},
    {Entity_SlopeRange, 2, Field::Short, 15, ""},
    {Entity_SlopeRange, 3, Field::Short, 20, ""},
    {Entity_SlopeRange, 4, Field::Short, 25, ""},
    {Entity_SlopeRange, 5, Field::Short, 30, ""},
    {Entity_SlopeRange, 6, Field::Short, 80, ""},
    {Entity_SlopeRange, 7, Field::Short, 104, ""},
    {Entity_SlopeRange, 8, Field::Short, 100, ""},
    {Entity_SlopeRange, 9, Field::Short, 117, ""},
    {Entity_SlopeRange, 10, Field::Short, 103, ""},
    {Entity_SlopeRange, 11, Field::Short, 3, ""},
    {Entity_SlopeRange, 12, Field::Short, 20, ""},
    {Entity_SlopeRange, 13, Field::Short, 0, ""},
    {Entity_SlopeRange, 14, Field::Real, 0.03, ""},
    {Entity_SlopeRange, 19, Field::Real, 2.5, ""},
    {Entity_SlopeRange, 20, Field::Short, 1, ""},
    {Entity_SlopeRange, 21, Field::Short, 1, ""},
    {Entity_SlopeRange, 22, Field::Short, 0, ""},
    {Entity_SlopeRange, 23, Field::Short, 1, ""},
    {Entity_SlopeRange, 24, Field::Short, 1, ""},
    {Entity_Section, 0, Field::Short, 1, ""},
    {Entity_Section, 1, Field::Real, 0, ""},
    {Entity_Section, 2, Field::Short, 7, ""},
    {Entity_Section, 3, Field::Short, 20, ""},
    {Entity_Section, 4, Field::Short, 4, ""},
    {Entity_Section, 5, Field::Short, 4, ""},
    {Entity_Section, 6, Field::Short, 63, ""},
    {Entity_Section, 7, Field::Short, 1, ""},
    {Entity_Section, 8, Field::Short, 1, ""},
    {Entity_Section, 10, Field::Real, 2.0, ""},
    {Entity_Section, 11, Field::Short, 99, ""},
    {Entity_Section, 12, Field::Short, 0, ""},
    {Entity_Section, 13, Field::Short, 1, ""},
    {Entity_Section, 14, Field::Short, 1, ""},
    {Entity_Section, 15, Field::Short, 0, ""},
    {Entity_Section, 16, Field::Short, 0, ""},
    {Entity_Road, 0, Field::Short, 1, ""},
    {Entity_Road, 1, Field::Real, kDeg * 60, ""},
    {Entity_Road, 2, Field::Real, kDeg * 60, ""},
    {Entity_Road, 3, Field::Real, kDeg * 45, ""},
    {Entity_Road, 4, Field::Real, kDeg * 45, ""},
    {Entity_Road, 5, Field::Text, 0, "ROAD"},
    {Entity_Road, 6, Field::Short, 99, ""},
    {Entity_Road, 7, Field::Short, 78, ""},
    {Entity_Road, 8, Field::Short, 77, ""},
    {Entity_Road, 9, Field::Short, 6, ""},
    {Entity_Road, 10, Field::Short, 1, ""},
    {Entity_Road, 11, Field::Short, 4, ""},
    {Entity_Road, 12, Field::Short, 4, ""},
    {Entity_Road, 13, Field::Short, 0, ""},
    {Entity_Road, 14, Field::Short, 3, ""},
    {Entity_Road, 15, Field::Short, 5, ""},
    {Entity_Road, 16, Field::Real, 2.0, ""},
    {Entity_Road, 17, Field::Real, 2.0, ""},
    {Entity_Plateau, 0, Field::Short, 0, ""},
    {Entity_Plateau, 1, Field::Real, 10.0, ""},
    {Entity_Plateau, 2, Field::Short, 1, ""},
    {Entity_Plateau, 3, Field::Real, kDeg * 60, ""},
    {Entity_Plateau, 4, Field::Real, kDeg * 45, ""},
    {Entity_Plateau, 5, Field::Text, 0, "PLATEAU"},
    {Entity_Plateau, 6, Field::Short, 69, ""},
    {Entity_Plateau, 7, Field::Short, 78, ""},
    {Entity_Plateau, 8, Field::Short, 77, ""},
    {Entity_Plateau, 9, Field::Real, kDeg * 5, ""},
    {Entity_Plateau, 10, Field::Short, 6, ""},
    {Entity_Plateau, 11, Field::Short, 1, ""},
    {Entity_Plateau, 12, Field::Short, 4, ""},
    {Entity_Plateau, 13, Field::Short, 4, ""},
    {Entity_Plateau, 14, Field::Short, 0, ""},
    {Entity_Plateau, 15, Field::Short, 3, ""},
    {Entity_Plateau, 16, Field::Short, 5, ""},
    {Entity_Plateau, 17, Field::Real, 2.0, ""},
    {Entity_Plateau, 18, Field::Real, 2.0, ""},
    {Entity_SideWalk, 0, Field::Short, 1, ""},
    {Entity_SideWalk, 1, Field::Text, 0, "SIDEWALK"},
    {Entity_SideWalk, 2, Field::Short, 4, ""},
    {Entity_SideWalk, 3, Field::Short, 7, ""},
    {Entity_SideWalk, 4, Field::Short, 7, ""},
    {Entity_SideWalk, 5, Field::Short, 6, ""},
    {Entity_SideWalk, 6, Field::Real, 0.15, ""},
    {Entity_SideWalk, 7, Field::Short, 1, ""},
    {Entity_SideWalk, 8, Field::Short, 4, ""},
    {Entity_SideWalk, 9, Field::Short, 4, ""},
    {Entity_Wall, 0, Field::Short, 99, ""},
    {Entity_Wall, 1, Field::Short, 18, ""},
    {Entity_Wall, 2, Field::Real, 0.45, ""},
    {Entity_Wall, 3, Field::Text, 0, "left"},
    {Entity_Wall, 4, Field::Short, 4, ""},
    {Entity_Wall, 5, Field::Short, 2, ""},
    {Entity_Wall, 6, Field::Short, 19, ""},
    {Entity_Wall, 7, Field::Short, 1, ""},
    {Entity_Wall, 8, Field::Short, 1, ""},
    {Entity_Wall, 9, Field::Text, 0, "WALL"},
    {Entity_Wall, 10, Field::Real, 3.0, ""},
    {Entity_Wall, 11, Field::Short, 24, ""},
    {Entity_Bridge, 0, Field::Short, 6, ""},
    {Entity_Bridge, 1, Field::Short, 4, ""},
    {Entity_Bridge, 2, Field::Short, 102, ""},
    {Entity_Bridge, 3, Field::Short, 53, ""},
    {Entity_Bridge, 4, Field::Real, 6.0, ""},
    {Entity_Bridge, 5, Field::Text, 0, "left"},
    {Entity_Bridge, 6, Field::Short, 24, ""},
    {Entity_Bridge, 7, Field::Short, 102, ""},
    {Entity_Bridge, 8, Field::Short, 24, ""},
    {Entity_Bridge, 9, Field::Short, 1, ""},
    {Entity_Bridge, 10, Field::Short, 1, ""},
    {Entity_Bridge, 11, Field::Text, 0, "BRIDGE"},
    {Entity_Bridge, 12, Field::Real, 0.2, ""},
    {Entity_Bridge, 13, Field::Short, 1, ""},
    {Entity_Bridge, 14, Field::Short, 1, ""},
    {Entity_Bridge, 15, Field::Real, 0.5, ""},
    {Entity_Bridge, 16, Field::Real, 0.1, ""},
    {Entity_Bridge, 17, Field::Real, 0.5, ""},
    {Entity_Bridge, 18, Field::Real, 0.1, ""},
    {Entity_Bridge, 19, Field::Short, 1, ""},
    {Entity_Bridge, 20, Field::Short, 1, ""},
    {Entity_Bridge, 21, Field::Short, 0, ""},
    {Entity_Bridge, 22, Field::Short, 0, ""},
    {Entity_Bridge, 23, Field::Real, 0.9, ""},
    {Entity_Bridge, 24, Field::Real, 1.435, ""},
    {Entity_Building, 0, Field::Short, 1, ""},
    {Entity_Building, 1, Field::Short, 18, ""},
    {Entity_Building, 2, Field::Short, 0, ""},
    {Entity_Building, 3, Field::Real, kDeg * 25, ""},
    {Entity_Building, 4, Field::Short, 50, ""},
    {Entity_Building, 5, Field::Short, 65, ""},
    {Entity_Building, 6, Field::Short, 2, ""},
    {Entity_Building, 7, Field::Short, 19, ""},
    {Entity_Building, 8, Field::Short, 1, ""},
    {Entity_Building, 9, Field::Short, 1, ""},
    {Entity_Building, 10, Field::Text, 0, "BUILDING"},
    {Entity_Building, 11, Field::Real, 9.0, ""},
    {Entity_Building, 12, Field::Short, 6, ""},
    {Entity_Building, 13, Field::Real, 0.0, ""},
    {Entity_Railway, 0, Field::Short, 1, ""},
    {Entity_Railway, 1, Field::Real, kDeg * 60, ""},
    {Entity_Railway, 2, Field::Real, kDeg * 60, ""},
    {Entity_Railway, 3, Field::Real, kDeg * 45, ""},
    {Entity_Railway, 4, Field::Real, kDeg * 45, ""},
    {Entity_Railway, 5, Field::Text, 0, "RAILWAY"},
    {Entity_Railway, 6, Field::Short, 99, ""},
    {Entity_Railway, 7, Field::Short, 3, ""},
    {Entity_Railway, 8, Field::Short, 76, ""},
    {Entity_Railway, 9, Field::Short, 78, ""},
    {Entity_Railway, 10, Field::Short, 77, ""},
    {Entity_Railway, 11, Field::Short, 6, ""},
    {Entity_Railway, 12, Field::Short, 1, ""},
    {Entity_Railway, 13, Field::Short, 4, ""},
    {Entity_Railway, 14, Field::Short, 4, ""},
    {Entity_Railway, 15, Field::Short, 0, ""},
    {Entity_Railway, 16, Field::Short, 3, ""},
    {Entity_Railway, 17, Field::Short, 5, ""},
    {Entity_Railway, 18, Field::Real, 2.0, ""},
    {Entity_Railway, 19, Field::Real, 2.0, ""},
    {Entity_Railway, 20, Field::Short, 1, ""},
    {Entity_Railway, 21, Field::Short, 0, ""},
    {Entity_Railway, 22, Field::Real, 1.435, ""},
    {Entity_Railway, 23, Field::Real, 0.6, ""},
    {Entity_Railway, 24, Field::Short, 0, ""},
};

// Fields 21 to 24 of a bridge and the whole railway record are the Windows variant's.
bool InVariant(Expected const& e)
{
    // With the railway built in, every row counts. Without it, all rows of Entity_Railway go and
    // the bridge keeps indexes 0 to 20: row 20 is still compared, row 21 is not.
    return kv::kHasRailway || (e.entity != Entity_Railway && !(e.entity == Entity_Bridge && e.index > 20));
}

// The type of the bridge's track member picks the overload at compile time, so Unindexed compiles
// whichever of the two types the member has. One of the pair may then go uncalled, hence
// maybe_unused.
[[maybe_unused]] double TrackField(AbsentField const&, int) { return 0; }
// Here k counts from bridge field 21, so the order of the array must follow table rows 21 to 24.
// It must lie in 0 to 3, as nothing checks it.
[[maybe_unused]] double TrackField(BridgeRailwayFields const& t, int k)
{
    // The two flags are widened to double so that all four fields can share one array and one
    // comparison.
    const double fields[] = {double(t.railway), double(t.doubleTrack), t.tieDistance, t.trackGauge};
    return fields[k];
}

// The fields the store's indexed accessors leave out, read from the record itself: the
// sidewalk's thickness and the bridge's railway fields.
bool Unindexed(Main const& m, Expected const& e, double& value)
{
    // Returns true with value set when the field was read here. On false, value is left as it was
    // and the caller must use the indexed accessors.
    if (e.entity == Entity_SideWalk && e.index == 6) {
        value = m.sideWalkData.thickness;
        return true;
    }
    if (e.entity != Entity_Bridge || e.index < 21)
        return false;
    // Field 23, for example, becomes k = 2 and reads tieDistance, for which the table expects 0.9.
    value = TrackField(m.bridgeData.track, e.index - 21);
    return true;
}

// Compares every row that applies to this build with m. Pass storeBuiltIns as true when m was
// filled by InitDefaults, which leaves the layer rows out, and false when the records come from
// the feature classes.
void ExpectTable(Main const& m, bool storeBuiltIns)
{
    for (Expected const& e : kTable) {
        // This has to come before Unindexed: in a build whose track is an AbsentField, the read
        // yields 0 and would fail against rows such as the gauge of 1.435.
        if (!InVariant(e))
            continue;
        // The store gives every layer the default mesh's layer instead.
        const bool layer = (e.entity == Entity_Terrain && e.index == 13) || (e.entity == Entity_SlopeRange && e.index == 23) ||
                           (e.entity == Entity_Section && e.index == 0) || (e.entity == Entity_Road && e.index == 0) ||
                           (e.entity == Entity_Plateau && e.index == 2) || (e.entity == Entity_SideWalk && e.index == 0) ||
                           (e.entity == Entity_Wall && e.index == 8) || (e.entity == Entity_Bridge && e.index == 10) ||
                           (e.entity == Entity_Building && e.index == 9) || (e.entity == Entity_Railway && e.index == 0);
        // The ten layer rows all expect 1, which holds for a record as its feature starts it. In
        // the store the layer depends on the default mesh, so a fixed number cannot be expected.
        if (storeBuiltIns && layer)
            continue;
        // The trace lasts until the end of this pass of the loop, so a failure below names the
        // entity and field it belongs to.
        SCOPED_TRACE("entity " + std::to_string(e.entity) + " field " + std::to_string(e.index));
        double unindexed = 0;
        // These fields are compared as doubles whatever their kind, so the Short rows 21 and 22 of
        // the bridge also go through the tolerance. The continue keeps them away from the
        // accessors, which do not cover them.
        if (Unindexed(m, e, unindexed)) {
            EXPECT_NEAR(unindexed, e.value, 1e-12);
            continue;
        }
        switch (e.kind) {
        case Field::Short:
            // The table keeps short values as doubles; numbers this small convert back exactly.
            EXPECT_EQ(m.GetShrt(e.entity, e.index), short(e.value));
            break;
        case Field::Real:
            // The tolerance absorbs rounding, as an angle may reach radians by another order of
            // operations than kDeg times degrees.
            EXPECT_NEAR(m.GetDbl(e.entity, e.index), e.value, 1e-12);
            break;
        case Field::Text:
            // The store's string is converted to UTF-8 first, so the comparison is by content with
            // the table's plain literal.
            EXPECT_EQ(kvtest::Utf8(m.GetStr(e.entity, e.index)), e.text);
            break;
        }
    }
}

// Gathers the record of each feature in one Main, so that the same table walk serves this test and
// the store's.
TEST(BuiltInDefaults, EachFeatureStartsFromTheDocumentedValues)
{
    // Declared before m and therefore destroyed after it, so the session outlasts the store and
    // the temporary feature objects below.
    kvtest::AddonSession session;
    auto m = std::make_unique<Main>();
    // Each feature object lives for one statement only: its constructor sets the record, which is
    // copied into the store before the object goes.
    m->terrainData = TerrainCls().data;
    m->slopeRangeData = SlopeRangeCls().data;
    m->sectionData = SectionCls().data;
    m->roadData = RoadCls().data;
    m->diggingData = DiggingCls().data;
    m->sideWalkData = SideWalkCls().data;
    m->wallData = WallCls().data;
    m->bridgeData = BridgeCls().data;
    m->buildingData = BuildingCls().data;
    // The railway record is filled by its own Default() instead of through a feature object. The
    // lambda is generic, so its body is compiled only for a record type it is really called with.
    WithRailway(m->railwayData, [](auto& r) { r.Default(); });
    // With false the layer rows are compared too, and each must be 1.
    ExpectTable(*m, false);
}

TEST(BuiltInDefaults, TheSettingsStoreSetsTheDocumentedValues)
{
    // Without the preferences part the store takes its built-in values; with it, the fields
    // that no preference carries still take theirs.
    for (const bool withPart : {false, true}) {
        SCOPED_TRACE(withPart ? "preferences part" : "built-in values");
        // Made anew for each pass, so the pass with the preferences part does not run in the
        // session of the one without it.
        kvtest::AddonSession session;
        if (withPart) {
            // A failure ends the test here, because the expectations of this pass make sense only
            // with the part present.
            ASSERT_GE(PrefsPartIndex(true), 1);  // the add-on's library loaded
        }
        auto m = std::make_unique<Main>();
        m->InitDefaults();
        if (withPart) {
            // The whole table is not compared in this pass, since preferences may supply other
            // values than the built-in ones. Field 0 is read through the accessor, and the loop
            // then takes the fields no preference carries.
            EXPECT_EQ(m->GetShrt(Entity_Bridge, 0), 6);
            // In a build without the railway the condition is false at once and the loop does
            // nothing.
            for (short index = 21; index <= 24 && kv::kHasRailway; ++index) {
                // The result is dereferenced directly, which relies on kTable keeping its bridge
                // rows 21 to 24.
                const Expected& e = *std::find_if(kTable.begin(), kTable.end(), [&](Expected const& x) {
                    return x.entity == Entity_Bridge && x.index == index;
                });
                // Starts at a number none of the four rows expects, so a value that was never
                // written cannot pass for a default.
                double value = -1;
                ASSERT_TRUE(Unindexed(*m, e, value));
                EXPECT_NEAR(value, e.value, 1e-12) << "bridge field " << index;
            }
        } else {
            // With true the layer rows are skipped, as the store takes those from the default
            // mesh.
            ExpectTable(*m, true);
        }
    }
}

}  // namespace
