// Files as other programs write them: drawings from ezdxf rewritten the way old writers lay
// them out, grids from gdal_translate and their one-value-per-line form, SOSI texts with a
// byte-order mark or a header that contradicts their bytes, and shapefiles from pyshp with
// coordinates no double should hold. Each either reads as the tool reads it or is refused
// with the reader's message, and a refusal leaves the project as it was.
#include "ASCFile.h"
#include "DXFFile.h"
#include "Main.h"
#include "ObjectLP.h"
#include "SHPFile.h"
#include "SOSIFile.h"

#include "../terrain/TerrainFixtures.h"
#include "ImportFixtures.h"
#include "ScriptedUser.h"

#include "API/Database.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kvtest::ScriptedUser;
using terraintest::ReadLines;
using terraintest::ReadPoints;

// Writes the fixtures into argv[1]:
// - base.dxf (ezdxf, R2000): POINTs and LINEs on "A", an evenly spaced LWPOLYLINE on "Thin", a
//   CIRCLE; tabs.dxf: the same with a tab before every value and after every group code, as old
//   writers put them; after_eof.dxf: bytes after its EOF; circle.dxf: only a CIRCLE, bytes after
//   EOF; cut.dxf: cut short inside its entity section. base.txt: "P n" POINTs, "L n" LINEs.
// - tin.dxf: the eight 3DFACEs of a 3 x 3 grid; tin.txt: "E x1 y1 x2 y2" per distinct edge.
// - grid.asc (gdal_translate -of AAIGrid), one.asc (its cells one a line), cut.asc (half the
//   cells); one.xyz: GDAL's own reading of one.asc (cell centres).
// - nan.shp, wide.shp (pyshp): a point with a NaN x; points at x = -1e308 and twice at 1e308.
const char* const kScript = R"PY(
import os, subprocess, sys
import ezdxf, shapefile
out = sys.argv[1]
def path(n): return os.path.join(out, n)

doc = ezdxf.new('R2000')
msp = doc.modelspace()
msp.add_point((1, 2, 3), dxfattribs={'layer': 'A'})
msp.add_point((7, 2, 4), dxfattribs={'layer': 'A'})
msp.add_line((0, 10, 1), (4, 12, 2), dxfattribs={'layer': 'A'})
msp.add_line((10, 10, 1), (14, 12, 2), dxfattribs={'layer': 'A'})
msp.add_line((20, 10, 1), (24, 12, 2), dxfattribs={'layer': 'A'})
msp.add_lwpolyline([(0.5 * k, 100) for k in range(11)], dxfattribs={'layer': 'Thin'})
msp.add_circle((50, 50), 3, dxfattribs={'layer': 'A'})
doc.saveas(path('base.dxf'))
d = ezdxf.readfile(path('base.dxf'))
m = d.modelspace()
open(path('base.txt'), 'w').write('P %d\nL %d\n' % (len(m.query('POINT')), len(m.query('LINE'))))

text = open(path('base.dxf'), encoding='utf8').read()
rows = text.split('\n')
if rows and rows[-1] == '':
  rows.pop()
tabbed = [(r + '\t') if i % 2 == 0 else ('\t' + r) for i, r in enumerate(rows)]
open(path('tabs.dxf'), 'w', encoding='utf8').write('\n'.join(tabbed) + '\n')
open(path('after_eof.dxf'), 'w', encoding='utf8').write(text + 'written by a converter\n\x01\x02 not a pair\n')
start = rows.index('ENTITIES')
end = rows.index('ENDSEC', start)
cut = start + 1 + ((end - start) // 2) // 2 * 2
open(path('cut.dxf'), 'w', encoding='utf8').write('\n'.join(rows[:cut]) + '\n')

c = ezdxf.new('R2000')
c.modelspace().add_circle((0, 0), 1, dxfattribs={'layer': 'C'})
c.saveas(path('circle.dxf'))
open(path('circle.dxf'), 'a', encoding='utf8').write('trailing bytes\n')

t = ezdxf.new('R2000')
tm = t.modelspace()
for i in range(2):
  for j in range(2):
    a, b, cc, dd = (i, j, i + j), (i + 1, j, i + j + 1), (i + 1, j + 1, i + j + 2), (i, j + 1, i + j + 1)
    tm.add_3dface([a, b, cc, cc], dxfattribs={'layer': 'Tin'})
    tm.add_3dface([a, cc, dd, dd], dxfattribs={'layer': 'Tin'})
t.saveas(path('tin.dxf'))
edges = set()
for f in ezdxf.readfile(path('tin.dxf')).modelspace().query('3DFACE'):
  v = [tuple(f.dxf.vtx0)[:2], tuple(f.dxf.vtx1)[:2], tuple(f.dxf.vtx2)[:2]]
  for k in range(3):
    edges.add(tuple(sorted([v[k], v[(k + 1) % 3]])))
open(path('tin.txt'), 'w').write(''.join('E %r %r %r %r\n' % (a[0], a[1], b[0], b[1]) for a, b in sorted(edges)))

with open(path('grid.xyz'), 'w') as g:
  for r in range(3):
    for k in range(4):
      g.write('%d %d %g\n' % (1000 + 10 * k, 2020 - 10 * r, 100 + r * 4 + k + 0.25))
subprocess.run(['gdal_translate', '-q', '-of', 'AAIGrid', path('grid.xyz'), path('grid.asc')], check=True)
lines = open(path('grid.asc')).read().split('\n')
head = [l for l in lines if l[:1].isalpha()]
cells = ' '.join(l for l in lines if l.strip() and not l[:1].isalpha()).split()
open(path('one.asc'), 'w').write('\n'.join(head + cells) + '\n')
open(path('cut.asc'), 'w').write('\n'.join(head + cells[:len(cells) // 2]) + '\n')
subprocess.run(['gdal_translate', '-q', '-of', 'XYZ', path('one.asc'), path('one.xyz')], check=True)

w = shapefile.Writer(path('nan'), shapeType=shapefile.POINT)
w.field('ID', 'N')
w.point(1, 1); w.record(1)
w.point(float('nan'), 2); w.record(2)
w.close()
w = shapefile.Writer(path('wide'), shapeType=shapefile.POINT)
w.field('ID', 'N')
for x in (-1e308, 1e308, 1e308):
  w.point(x, 0); w.record(1)
w.close()
)PY";

// The fixtures are built once per test suite, in a scratch directory shared by its tests, and the
// tests take them only as bytes through Fixture(). OtherCommands inherits these static functions,
// so googletest runs the script again for that suite, after this one's directory has been removed.
class OtherWriters : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The process id keeps test processes that run at the same time from writing into, or
        // deleting, each other's directory.
        dir_ = fs::temp_directory_path() / ("kv_other_writers_" + std::to_string(::getpid()));
        const std::string error = kvtest::RunFixtureScript(dir_, kScript);
        ASSERT_TRUE(error.empty()) << "the fixtures could not be made (python3-ezdxf, python3-pyshp, gdal-bin):\n"
                                   << error;
    }
    static void TearDownTestSuite()
    {
        // The error_code overload reports a failed removal in ec instead of throwing, so a
        // leftover directory cannot end the run from the teardown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    static std::string Fixture(char const* name) { return kvtest::FileBytes(dir_ / name); }
    static fs::path dir_;
};

// Set in SetUpTestSuite, before the first test body asks for a fixture.
fs::path OtherWriters::dir_;

// What a drawing gives with every layer imported as constraints.
struct Drawing {
    // Holds -1 until the reader has answered; 0 is success, and with other values the lists below
    // stay empty and read stays 0.
    short code = -1;
    kvinput::Failure why;
    std::vector<std::vector<double>> points, vertices, segments;
    std::int64_t read = 0;
};

// Runs the DXF reader's two passes over bytes in memory and copies the results into plain vectors,
// which the tests can compare with ==. The default nodeDistance of 0.1 lies below the 0.5 spacing
// of the polyline in base.dxf, so thinning shows only where a test passes a larger distance.
Drawing ReadDrawing(std::string const& bytes, double nodeDistance = 0.1)
{
    Drawing d;
    DXFFileCls r;
    r.distance = 0.1;
    r.nodeDistance = nodeDistance;
    d.code = r.ReadPairsAndLayers(bytes, d.why);
    if (d.code != 0)
        return d;
    // The layers are known only after the first pass, and ReadChosen works from these flags, so
    // they must be set between the two calls.
    for (auto& l : r.layers)
        l.import = l.asConstraints = true;
    r.ReadChosen();
    for (auto const& p : r.points)
        d.points.push_back({p.x, p.y, p.z});
    for (auto const& p : r.constraintPoints)
        d.vertices.push_back({p.x, p.y, p.z});
    // Segments keep x and y only; heights are compared through the points and vertices.
    for (auto const& s : r.constraints)
        d.segments.push_back({s.x1, s.y1, s.x2, s.y2});
    d.read = r.read;
    return d;
}

TEST_F(OtherWriters, TabsAroundRowsAndBytesAfterEOFReadAsTheDrawingItself)
{
    const Drawing base = ReadDrawing(Fixture("base.dxf"));
    ASSERT_EQ(base.code, 0) << base.why.Describe();
    // base.txt holds what ezdxf counted when it read the drawing back, here "P 2" and "L 3", so
    // the expected numbers do not come from the reader under test. The letters are read into tag
    // and dropped.
    std::istringstream counts(Fixture("base.txt"));
    std::string tag;
    std::size_t points = 0, lines = 0;
    counts >> tag >> points >> tag >> lines;
    EXPECT_EQ(base.points.size(), points);
    // The LINEs and the polyline's ten segments.
    EXPECT_EQ(base.segments.size(), lines + 10);
    // Both variants hold the same entities in the same order, so the lists must match exactly,
    // order included, with no tolerance.
    for (char const* name : {"tabs.dxf", "after_eof.dxf"}) {
        const Drawing d = ReadDrawing(Fixture(name));
        ASSERT_EQ(d.code, 0) << name << ": " << d.why.Describe();
        EXPECT_EQ(d.points, base.points) << name;
        EXPECT_EQ(d.vertices, base.vertices) << name;
        EXPECT_EQ(d.segments, base.segments) << name;
        EXPECT_EQ(d.read, base.read) << name;
    }
    // Only a CIRCLE, then bytes after EOF: nothing the reader reads, not a broken file.
    EXPECT_EQ(ReadDrawing(Fixture("circle.dxf")).code, 34);
}

// The script cuts at an even number of rows, so the last group code still has its value. What the
// text lacks is the rest of the entities, the ENDSEC and the EOF, and that alone must give code 8.
// A complete drawing with nothing readable gives 34 instead, as circle.dxf shows above.
TEST_F(OtherWriters, ADrawingCutShortInItsEntitiesIsRefused)
{
    const Drawing d = ReadDrawing(Fixture("cut.dxf"));
    EXPECT_EQ(d.code, 8);
    EXPECT_TRUE(d.why.Failed());
}

// Eight triangles have 8 x 3 = 24 sides. Eight of these sides lie between two faces, namely four
// diagonals and four inner grid edges, so 24 - 8 = 16 distinct edges remain. Each face repeats its
// third corner as the fourth, and the side of no length between them must not become a constraint.
TEST_F(OtherWriters, AnEdgeTwoFacesShareIsOneConstraint)
{
    std::set<std::vector<double>> want;
    std::istringstream in(Fixture("tin.txt"));
    std::string tag;
    double x1, y1, x2, y2;
    while (in >> tag >> x1 >> y1 >> x2 >> y2)
        want.insert({x1, y1, x2, y2});
    ASSERT_EQ(want.size(), 16u);
    const Drawing d = ReadDrawing(Fixture("tin.dxf"));
    ASSERT_EQ(d.code, 0) << d.why.Describe();
    std::set<std::vector<double>> got;
    for (auto s : d.segments) {
        // The script sorts the two ends of an edge, smaller (x, y) first. The reader may give them
        // the other way round, so a segment from (1, 1) to (0, 0) is turned before the sets are
        // compared.
        if (std::make_pair(s[0], s[1]) > std::make_pair(s[2], s[3]))
            s = {s[2], s[3], s[0], s[1]};
        got.insert(s);
    }
    // The count is taken from the list, because the set would swallow an edge that was given
    // twice.
    EXPECT_EQ(d.segments.size(), want.size());
    EXPECT_EQ(got, want);
    // The 3 x 3 grid has nine nodes, and a node shared by up to six faces counts once.
    EXPECT_EQ(d.vertices.size(), 9u);
}

// The polyline runs from x = 0 to x = 5 in steps of 0.5 and is thinned to a distance of 2. Taking
// a vertex at each full 2 would give 0, 2, 4 and lose the end at 5. The expected 0, 2.5, 5 keeps
// both ends and leaves no gap below 2.
TEST_F(OtherWriters, AnEvenlySpacedPolylineKeepsItsExtentWhenThinned)
{
    const Drawing d = ReadDrawing(Fixture("base.dxf"), 2.0);
    ASSERT_EQ(d.code, 0) << d.why.Describe();
    std::vector<double> xs;
    for (auto const& v : d.vertices)
        if (v[1] == 100)
            xs.push_back(v[0]);
    EXPECT_EQ(xs, (std::vector<double>{0, 2.5, 5}));
}

// Grid points as (x, y, z), sorted.
std::vector<kvtest::Xyz> GridPoints(ASCFile::ASCFileCls const& r)
{
    auto out = kvtest::Coordinates(r.points);
    // Sorting makes the comparison independent of the order in which the cells were read.
    std::sort(out.begin(), out.end());
    return out;
}

// Does the two steps of an import without a file or a process window: InitConfig gets the settings
// from the bytes, then ReadBytes reads the same bytes with position at 0. With distance at 0 the
// tests expect a point for each of the twelve cells.
bool ReadGrid(std::string const& bytes, ASCFile::ASCFileCls& r, kvinput::Failure& why)
{
    r.distance = 0;
    r.InitConfig(bytes);
    r.position = 0;
    return r.ReadBytes(bytes, why);
}

TEST_F(OtherWriters, AGridOfOneValueALineReadsAsGdalReadsIt)
{
    ASCFile::ASCFileCls rows, one;
    kvinput::Failure why;
    ASSERT_TRUE(ReadGrid(Fixture("grid.asc"), rows, why)) << why.Describe();
    ASSERT_TRUE(ReadGrid(Fixture("one.asc"), one, why)) << why.Describe();
    // Only the line breaks between the cells differ, so the points must be equal to the last bit.
    EXPECT_EQ(GridPoints(one), GridPoints(rows));
    // GDAL gives cell centres; the reader places each cell at its lower-left corner.
    const double half = one.header.cellsize / 2;
    std::vector<kvtest::Xyz> gdal;
    std::istringstream in(Fixture("one.xyz"));
    double x, y, z;
    while (in >> x >> y >> z)
        gdal.emplace_back(x - half, y - half, z);
    std::sort(gdal.begin(), gdal.end());
    // Three rows of four cells. Checking both sizes first keeps the indexed loop below within the
    // two lists.
    ASSERT_EQ(gdal.size(), 12u);
    const auto got = GridPoints(one);
    ASSERT_EQ(got.size(), gdal.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(std::get<0>(got[i]), std::get<0>(gdal[i]), 1e-9) << i;
        EXPECT_NEAR(std::get<1>(got[i]), std::get<1>(gdal[i]), 1e-9) << i;
        EXPECT_NEAR(std::get<2>(got[i]), std::get<2>(gdal[i]), 1e-9) << i;
    }
}

// cut.asc keeps the full header, which promises twelve cells, but only six values follow.
TEST_F(OtherWriters, AGridWithFewerCellsThanItsHeaderIsRefused)
{
    ASCFile::ASCFileCls r;
    kvinput::Failure why;
    EXPECT_FALSE(ReadGrid(Fixture("cut.asc"), r, why));
    EXPECT_TRUE(why.Failed());
    // The header itself is well formed, so the refusal must not be put down to it; the shortage
    // shows only in the cells.
    EXPECT_FALSE(r.badHeader);
    EXPECT_EQ(r.read, 0);
    // The six values that are present must not survive as a partial grid.
    EXPECT_TRUE(r.points.empty());
}

// The first point, (1, 1), is good and only the second has a NaN. The file is still refused as a
// whole, so that first point must not be left in the list.
TEST_F(OtherWriters, AShapeWithANonFiniteCoordinateIsRefused)
{
    GISCls g;
    kvinput::Failure why;
    EXPECT_EQ(g.ReadBytes(Fixture("nan.shp"), why), Err_FileRead);
    EXPECT_NE(why.message.find("finite"), std::string::npos) << why.Describe();
    EXPECT_TRUE(g.points.empty());
}

// The extent from -1e308 to 1e308 is 2e308, beyond the largest double of about 1.8e308, so a plain
// subtraction gives infinity. The filter must still tell the two ends apart and merge the pair
// that coincides.
TEST_F(OtherWriters, AnExtentWiderThanADoubleStillThinsVertically)
{
    ShapeCls s;
    kvinput::Failure why;
    ASSERT_EQ(s.geometry.ReadBytes(Fixture("wide.shp"), why), 0) << why.Describe();
    // The order matters: the shapes are put into the GIS structure, ExtractPoints fills meshCoords
    // from there, and ApplyZFilter then thins meshCoords in place.
    s.DataToGISStructure(true);
    s.ExtractPoints();
    // All three points must arrive, the duplicate included; otherwise the count of two below would
    // prove nothing about the filter.
    ASSERT_EQ(s.meshCoords.size(), 3u);
    s.loadData.verticalThinning = true;
    s.loadData.nodeMinDistance = 1;
    s.ApplyZFilter();
    // The two points at one place are one; the one at the other end stays.
    ASSERT_EQ(s.meshCoords.size(), 2u);
    EXPECT_EQ(s.meshCoords[0].x, -1e308);
    EXPECT_EQ(s.meshCoords[1].x, 1e308);
}

// A SOSI reader over one file of these bytes.
struct Sosi {
    SOSIFileCls reader;
    short code = 0;
    kvinput::Failure why;

    explicit Sosi(std::string const& bytes)
    {
        reader.kind = 3;
        // ReadBytes takes the file's entry by reference, so the entry must exist before the call.
        reader.files.emplace_back();
        code = reader.ReadBytes(bytes, reader.files[0], why);
    }
    // Marks each object type the reading found for import and runs the second step. The result is
    // a reference into the reader, so it is good only as long as this Sosi lives. Tests check code
    // first, since a refused file leaves no types to mark.
    std::vector<SOSIData>& Import()
    {
        for (auto& t : reader.objTypes)
            t.import = true;
        reader.ImportData();
        return reader.objects;
    }
};

const std::string kBom = "\xEF\xBB\xBF";
// The two bytes C3 98 are the UTF-8 form of the letter in NØ. A hex escape runs on through each
// following hex digit, so in these strings the next character must not be 0-9 or a-f; the space
// here, and the H or line break elsewhere, end it.
const std::string kHodeNE = ".HODE\n..TRANSPAR\n...ORIGO-N\xC3\x98 6700000 400000\n...ENHET 0.001\n";

// The header's unit and origin must be applied. North is 6700000 + 54452623 x 0.001 = 6754452.623,
// east is 400000 + 57055342 x 0.001 = 457055.342, and the height is 969988 x 0.001 = 969.988 with
// no origin. The row gives north first, so its second value becomes x.
TEST(OtherSosi, AByteOrderMarkBeforeTheHeaderLeavesTheHeaderInForce)
{
    Sosi s(kBom + kHodeNE +
           ".PUNKT 1:\n..OBJTYPE Terrengpunkt\n..N\xC3\x98H\n54452623 57055342 969988\n.SLUTT\n");
    ASSERT_EQ(s.code, 0) << s.why.Describe();
    auto& objects = s.Import();
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_NEAR(objects[0].coords[0].x, 457055.342, 1e-6);
    EXPECT_NEAR(objects[0].coords[0].y, 6754452.623, 1e-6);
    EXPECT_NEAR(objects[0].coords[0].z, 969.988, 1e-9);
    // The mark means UTF-8 where no character set is named.
    Sosi named(kBom + kHodeNE + ".KURVE 1:\n..OBJTYPE H\xC3\xB8ydekurve\n..N\xC3\x98\n1 2\n3 4\n");
    ASSERT_EQ(named.code, 0) << named.why.Describe();
    ASSERT_EQ(named.reader.objTypes.size(), 1u);
    EXPECT_EQ(kvtest::Utf8(named.reader.objTypes[0].name), "H\xC3\xB8ydekurve");
}

TEST(OtherSosi, WhatIsNoSosiFileIsRefused)
{
    const std::string object = ".PUNKT 1:\n..OBJTYPE P\n..N\xC3\x98H\n1 2 3\n";
    // In turn: an empty text, the start of a PNG image, plain columns, an object with no .HODE
    // before it, and a header that has an origin but no ...ENHET. The last two come close to a
    // good file and must get the same code 34.
    for (std::string const& bytes : {std::string(), std::string("\x89PNG\r\n\x1a\n junk"),
                                     std::string("x y z\n1 2 3\n"), object,
                                     ".HODE\n..TRANSPAR\n...ORIGO-N\xC3\x98 0 0\n" + object}) {
        Sosi s(bytes);
        EXPECT_EQ(s.code, 34) << bytes;
        EXPECT_TRUE(s.why.Failed()) << bytes;
        EXPECT_TRUE(s.reader.objTypes.empty()) << bytes;
    }
}

// The header names ISO8859-1, under which the bytes C3 B8 would be two characters. They form one
// valid UTF-8 character, so the bytes win over the header and the name comes out with a single ø.
TEST(OtherSosi, ASingleByteSetNamedOverUtf8BytesReadsTheBytesAsUtf8)
{
    const std::string body = ".KURVE 1:\n..OBJTYPE H\xC3\xB8ydelag\n..N\xC3\x98\n1 2\n3 4\n";
    Sosi utf8(".HODE\n..TEGNSETT ISO8859-1\n...ENHET 1\n" + body);
    ASSERT_EQ(utf8.code, 0) << utf8.why.Describe();
    EXPECT_EQ(kvtest::Utf8(utf8.reader.objTypes.at(0).name), "H\xC3\xB8ydelag");
    // The set is taken where the bytes agree with it.
    Sosi latin(".HODE\n..TEGNSETT ISO8859-1\n...ENHET 1\n.KURVE 1:\n..OBJTYPE H\xF8ydelag\n..N\xC3\x98\n1 2\n3 4\n");
    ASSERT_EQ(latin.code, 0) << latin.why.Describe();
    // Here ø is the lone byte F8, which cannot occur in valid UTF-8, so the named set is used and
    // the name comes out the same.
    EXPECT_EQ(kvtest::Utf8(latin.reader.objTypes.at(0).name), "H\xC3\xB8ydelag");
}

// The closing .SLUTT starts with a single dot just as an object does, so counting by dots alone
// would make it a fourth object. The number is checked after the reading, after the import and in
// the reader's own count.
TEST(OtherSosi, TheEndRowIsNoObject)
{
    Sosi s(".HODE\n...ENHET 1\n.PUNKT 1:\n..OBJTYPE P\n..N\xC3\x98H\n1 2 3\n.PUNKT 2:\n..OBJTYPE P\n"
           "..N\xC3\x98H\n4 5 6\n.PUNKT 3:\n..OBJTYPE P\n..N\xC3\x98H\n7 8 9\n.SLUTT\n");
    ASSERT_EQ(s.code, 0) << s.why.Describe();
    EXPECT_EQ(s.reader.files[0].prims.size(), 3u);
    EXPECT_EQ(s.Import().size(), 3u);
    EXPECT_EQ(s.reader.read, 3);
}

TEST(OtherSosi, AnEvenlySpacedCurveKeepsItsExtentWhenThinned)
{
    std::string rows;
    // Eleven rows in the order north, east, height, with north fixed at 0, so x runs from 0 to 5
    // in steps of 0.5.
    for (int k = 0; k <= 10; ++k)
        rows += "0 " + std::to_string(0.5 * k) + " 10\n";
    Sosi s(".HODE\n...ENHET 1\n.KURVE 1:\n..OBJTYPE T\n..N\xC3\x98H\n" + rows + ".SLUTT\n");
    ASSERT_EQ(s.code, 0) << s.why.Describe();
    // Set after the reading and before Import(), because the thinning takes place in the import
    // step.
    s.reader.filterDistance = 2;
    auto& objects = s.Import();
    ASSERT_EQ(objects.size(), 1u);
    std::vector<double> xs;
    for (auto const& c : objects[0].coords)
        xs.push_back(c.x);
    EXPECT_EQ(xs, (std::vector<double>{0, 2.5, 5}));
}

// The commands on these files, through the host and the scripted user.
struct OtherCommands : OtherWriters {
    // Members are built in this order and destroyed in reverse, so the session exists before the
    // scripted user and outlasts it. Each test gets a new pair.
    terraintest::TerrainSession session;
    ScriptedUser user;

    void SetUp() override
    {
        kvtest::ResetImportSettings();
    }
    void TearDown() override
    {
        // These are globals, which a new fixture object does not reset, so an offset or type list
        // from one import would otherwise reach the next test.
        gOffset = {0, 0};
        SOSIResetGlobals();
    }
    // Gives 0 when the host cannot count the layers.
    static std::size_t Layers()
    {
        API_AttributeIndex n = 0;
        return ACAPI_Attribute_GetNum(API_LayerID, &n) == NoError ? std::size_t(n) : 0;
    }
};

TEST_F(OtherCommands, ACutDrawingShowsTheReadersMessageAndChangesNothing)
{
    kvtest::WriteHostRootFile("cut.dxf", Fixture("cut.dxf"));
    // Both numbers are taken before the command, so the test compares states and does not depend
    // on what a new project contains.
    const std::size_t layers = Layers();
    const auto number = gMain.pointData.number;
    user->ChooseFiles({kvtest::HostRootPath("cut.dxf")});
    // The answers are scripted before the command runs. No dialog is scripted, because the drawing
    // is refused before there are layers to choose from.
    user->Alert(1, "Error while reading the file.");
    gMain.ImportDXF();
    EXPECT_TRUE(kvhost::AllElements().empty());
    EXPECT_EQ(Layers(), layers);
    EXPECT_EQ(gMain.pointData.number, number);
}

TEST_F(OtherCommands, ACutGridShowsTheReadersMessageAndMakesNothing)
{
    kvtest::WriteHostRootFile("cut.asc", Fixture("cut.asc"));
    user->ChooseFiles({kvtest::HostRootPath("cut.asc")});
    // The settings dialog comes before the message, since the settings need only the first bytes
    // and the missing cells show up in the reading after it. Dialog 32569 still follows the
    // message, and its item 6 must show 0.
    user->Dialog(32577).OK();
    user->Alert(1, "Error while reading the file.");
    user->Dialog(32569).ExpectText(6, "0").OK();
    gMain.ImportASC();
    EXPECT_TRUE(ReadPoints().empty());
}

TEST_F(OtherCommands, AFileThatIsNoSosiShowsTheReadersMessageAndNoDialog)
{
    // All three kinds must refuse the file alike. The type list is checked in each round, so a
    // kind that leaves types behind fails under its own number.
    for (short kind : {0, 1, 2}) {
        kvtest::WriteHostRootFile("junk.sos", "x y z\n1 2 3\n");
        user->ChooseFiles({kvtest::HostRootPath("junk.sos")});
        user->Alert(1, "does not contain information readable");
        gMain.SOSILoad(kind);
        EXPECT_TRUE(kvhost::AllElements().empty()) << kind;
        EXPECT_TRUE(gSOSIOTypes.empty()) << kind;
    }
}

TEST_F(OtherCommands, TheWorksheetImportKeepsTwoDimensionalObjectsInOneStep)
{
    // None of the rows has a height: the curve has three plain north and east pairs, the point and
    // the text one each. They must still be imported, as a polyline, a hotspot and a text.
    kvtest::WriteHostRootFile("flat.sos", ".HODE\n...ENHET 1\n.KURVE 1:\n..OBJTYPE Vei\n..N\xC3\x98\n0 0\n0 10\n10 10\n"
                          ".PUNKT 2:\n..OBJTYPE Stolpe\n..N\xC3\x98\n5 5\n.TEKST 3:\n..OBJTYPE Navn\n"
                          "..STRENG \"Torget\"\n..N\xC3\x98\n2 2\n.SLUTT\n");
    user->ChooseFiles({kvtest::HostRootPath("flat.sos")});
    user->Dialog(32542).Click(11).OK();
    user->Dialog(32540).ExpectText(8, "3").ExpectText(10, "3").OK();
    gMain.SOSILoad(2);
    GS::Array<API_DatabaseInfo> sheets;
    ASSERT_EQ(ACAPI_Database_GetWorksheetDatabases(&sheets), NoError);
    ASSERT_EQ(sheets.GetSize(), 1u);
    // The element list is that of the current database, so the new worksheet must be made current
    // before its elements are listed.
    ASSERT_EQ(ACAPI_Database_ChangeCurrentDatabase(&sheets[0]), NoError);
    GS::Array<API_Guid> inSheet;
    ASSERT_EQ(ACAPI_Element_GetElemList(API_ZombieElemID, &inSheet), NoError);
    // A multiset ignores the order of the elements but still counts them, so a second hotspot
    // would be noticed.
    std::multiset<API_ElemTypeID> kinds;
    for (UInt32 i = 0; i < inSheet.GetSize(); ++i) {
        API_Element e{};
        e.header.guid = inSheet[i];
        ASSERT_EQ(ACAPI_Element_Get(&e), NoError);
        kinds.insert(e.header.typeID);
    }
    EXPECT_EQ(kinds, (std::multiset<API_ElemTypeID>{API_PolyLineID, API_HotspotID, API_TextID}));
    // One undo must take back all three elements. If each object were its own step, two would
    // remain in the sheet.
    ASSERT_TRUE(kvhost::Undo());
    inSheet.Clear();
    ASSERT_EQ(ACAPI_Element_GetElemList(API_ZombieElemID, &inSheet), NoError);
    EXPECT_EQ(inSheet.GetSize(), 0u);
}

}  // namespace
