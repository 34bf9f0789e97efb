// Drawings written by ezdxf (R12, R2018) and by ogr2ogr read to the vertices, segments
// and POINTs that ezdxf itself reads back from the same files.
#include "DXFFile.h"

#include "StringHelp.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Debian's interpreter, which has python3-ezdxf (scripts/install-deps).
constexpr const char* kDebianPython = "/usr/bin/python3";

// Writes the drawings, then reads each back with ezdxf and lists in <name>.txt what
// the import rules make of it: "L name" per layer in first appearance (ignoring case),
// "P x y z" per visible POINT, "V x y z" per vertex, "S x1 y1 x2 y2" per segment (not on
// layer "Mesh", which is imported as points only). No two entities share or cross a vertex;
// a mesh's repeated vertices are one.
const char* const kScript = R"PY(
import json, os, subprocess, sys
import ezdxf
out = sys.argv[1]

def common(msp, lw):
  msp.add_text('ENDSEC', dxfattribs={'layer': 'Notes'})
  msp.add_point((1, 2, 3), dxfattribs={'layer': 'Pts'})
  msp.add_point((5, 2, 3.5), dxfattribs={'layer': 'pts'})
  msp.add_point((9, 9, 9), dxfattribs={'layer': 'Pts', 'invisible': 1})
  msp.add_line((0, 10, 1), (4, 12, 2), dxfattribs={'layer': 'Lines'})
  msp.add_line((0, 90, 1), (4, 92, 2), dxfattribs={'layer': 'Lines', 'invisible': 1})
  msp.add_polyline2d([(10, 0), (12, 1), (14, 0)], dxfattribs={'layer': 'H\u00f6he', 'elevation': (0, 0, 7.5)})
  msp.add_polyline2d([(10, 5), (12, 6), (14, 5)], close=True, dxfattribs={'layer': 'HÖHE'})
  msp.add_polyline3d([(20, 0, 1), (22, 1, 2), (24, 0, 3)], dxfattribs={'layer': 'Poly3'})
  mesh = msp.add_polyface(dxfattribs={'layer': 'Mesh'})
  mesh.append_face([(30, 0, 1), (32, 0, 2), (32, 2, 3)])
  mesh.append_face([(32, 2, 3), (30, 2, 4), (30, 0, 1)])
  frame = msp.add_polyline2d([], dxfattribs={'layer': 'Frame', 'flags': 4})
  frame.append_vertices([(40, 0), (41, 3), (43, 3), (44, 0)], dxfattribs={'flags': 16})
  frame.append_vertices([(40, 0.5), (42, 2), (44, 0.5)], dxfattribs={'flags': 8})
  msp.add_3dface([(50, 0, 1), (52, 0, 2), (51, 2, 3), (51, 2, 3)], dxfattribs={'layer': 'Faces'})
  msp.add_3dface([(60, 0, 1), (62, 0, 2), (62, 2, 3), (60, 2, 4)], dxfattribs={'layer': 'Faces'})
  plan = None
  if lw:
    msp.add_lwpolyline([(70, 0), (72, 1), (74, 0)], dxfattribs={'layer': 'LW', 'elevation': 2.5})
    msp.add_lwpolyline([(70, 5), (72, 6), (74, 5)], close=True, dxfattribs={'layer': 'LW'})
    plan = msp.add_lwpolyline([(70, 10), (72, 11), (74, 10)], dxfattribs={'layer': 'LW'})
    msp.add_lwpolyline([(70, 15), (72, 16), (74, 15)], dxfattribs={'layer': 'LW', 'extrusion': (0, 0, -1)})
    msp.add_open_spline([(80, 0, 1), (82, 3, 2), (84, 0, 3), (86, 3, 4)], dxfattribs={'layer': 'Spline'})
  return plan

# The plan's own extrusion written out, as ezdxf leaves the default away.
def explicit_extrusion(path, handle):
  text = open(path, encoding='utf8').read()
  mark = '  5\n%s\n' % handle
  assert mark in text
  open(path, 'w', encoding='utf8').write(text.replace(mark, mark + '210\n0.0\n220\n0.0\n230\n1.0\n', 1))

for name, version in (('r12', 'R12'), ('r2018', 'R2018')):
  doc = ezdxf.new(version)
  plan = common(doc.modelspace(), version != 'R12')
  doc.saveas(os.path.join(out, name + '.dxf'))
  if plan is not None:
    explicit_extrusion(os.path.join(out, name + '.dxf'), plan.dxf.handle)
  if version == 'R2018':
    doc.saveas(os.path.join(out, 'binary.dxf'), fmt='bin')

geo = {'type': 'FeatureCollection', 'features': [
  {'type': 'Feature', 'properties': {}, 'geometry': {'type': 'Point', 'coordinates': [100, 200, 7]}},
  {'type': 'Feature', 'properties': {}, 'geometry': {'type': 'LineString', 'coordinates': [[0, 0, 1], [3, 4, 2], [6, 0, 3]]}},
  {'type': 'Feature', 'properties': {}, 'geometry': {'type': 'Polygon', 'coordinates': [[[10, 0], [14, 0], [14, 4], [10, 0]]]}}]}
json.dump(geo, open(os.path.join(out, 'geo.json'), 'w'))
subprocess.run(['ogr2ogr', '-f', 'DXF', os.path.join(out, 'ogr.dxf'), os.path.join(out, 'geo.json')], check=True,
               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

SIX = ('POINT', 'LINE', 'POLYLINE', 'LWPOLYLINE', 'SPLINE', '3DFACE')
for name in ('r12', 'r2018', 'ogr'):
  doc = ezdxf.readfile(os.path.join(out, name + '.dxf'))
  rows, seen, known = [], [], set()
  def chain(layer, pts, closed):
    for p in pts:
      v = tuple(float(c) for c in p)
      if v not in known:
        known.add(v)
        rows.append('V %r %r %r' % v)
    if layer.lower() == 'mesh':
      return
    ring = list(pts) + ([pts[0]] if closed else [])
    for a, b in zip(ring, ring[1:]):
      rows.append('S %r %r %r %r' % (float(a[0]), float(a[1]), float(b[0]), float(b[1])))
  for e in doc.modelspace():
    t = e.dxftype()
    if t not in SIX:
      continue
    layer = e.dxf.layer
    if layer.casefold() not in seen:
      seen.append(layer.casefold())
      rows.append('L ' + layer)
    if t != '3DFACE' and e.dxf.get('invisible', 0):
      continue
    if t == 'POINT':
      rows.append('P %r %r %r' % tuple(e.dxf.location))
    elif t == 'LINE':
      chain(layer, [e.dxf.start, e.dxf.end], False)
    elif t == 'LWPOLYLINE':
      if tuple(e.dxf.extrusion) != (0, 0, 1):
        continue
      z = e.dxf.elevation
      chain(layer, [(x, y, z) for x, y in e.get_points('xy')], e.closed)
    elif t == 'POLYLINE':
      if e.is_poly_face_mesh:
        pts = [v.dxf.location for v in e.vertices if v.is_poly_face_mesh_vertex]
      else:
        pts = [v.dxf.location for v in e.vertices if not (v.dxf.flags & 16)]
      if not (e.is_3d_polyline or e.is_poly_face_mesh):
        pts = [(p[0], p[1], e.dxf.elevation[2]) for p in pts]
      chain(layer, pts, e.is_closed)
    elif t == 'SPLINE':
      chain(layer, list(e.control_points), e.closed)
    elif t == '3DFACE':
      v = [e.dxf.vtx0, e.dxf.vtx1, e.dxf.vtx2, e.dxf.vtx3]
      chain(layer, v[:3] if v[2].isclose(v[3]) else v, True)
  open(os.path.join(out, name + '.txt'), 'w').write('\n'.join(rows) + '\n')
)PY";

// Binary mode hands over the bytes as written, line ends included. A file that can't be opened
// gives an empty string, so the trouble shows in the caller's checks and not here.
std::string Bytes(fs::path const& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The script's list for one drawing, split by the letter that starts the row. Points and vertices
// have three numbers a row, segments four, as their heights are not listed.
struct Expected {
    std::vector<std::string> layers;
    std::vector<std::vector<double>> points, vertices, segments;
};

Expected ReadExpected(fs::path const& p)
{
    Expected e;
    std::ifstream in(p);
    std::string line;
    while (std::getline(in, line)) {
        // A row needs its letter and a blank before substr(2) can be taken, so shorter ones are
        // passed over.
        if (line.size() < 2)
            continue;
        if (line[0] == 'L') {
            // The rest of the row is taken whole, so a layer name may hold blanks.
            e.layers.push_back(line.substr(2));
            continue;
        }
        std::istringstream s(line.substr(2));
        std::vector<double> v;
        double d;
        // Stops at the first thing that is no number or at the row's end, so the row's length sets
        // how many values are compared later. A row that is neither L, P nor V goes to the
        // segments.
        while (s >> d)
            v.push_back(d);
        (line[0] == 'P' ? e.points : line[0] == 'V' ? e.vertices : e.segments).push_back(v);
    }
    return e;
}

// Takes both lists by value because it scales the one and sorts both. The order in which things
// were read is thereby left out of the comparison, but a segment's direction is not: one with its
// ends swapped counts as different.
void ExpectSame(std::vector<std::vector<double>> want, std::vector<std::vector<double>> got, double f,
                std::string const& what)
{
    for (auto& w : want)
        for (auto& c : w)
            c *= f;
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    auto list = [](std::vector<std::vector<double>> const& rows) {
        std::ostringstream o;
        for (auto const& r : rows) {
            for (double c : r)
                o << c << " ";
            o << "\n";
        }
        return o.str();
    };
    // Must be fatal, as the loops below index both lists by the size of the wanted one. It leaves
    // this helper alone: the calling test goes on to its next comparison.
    ASSERT_EQ(want.size(), got.size()) << what << "\nwanted:\n" << list(want) << "got:\n" << list(got);
    // The tolerance covers the rounding of the unit factor and of the decimals in the drawing. The
    // script writes its numbers with %r, which keeps the full precision of a double.
    for (std::size_t i = 0; i < want.size(); ++i)
        for (std::size_t k = 0; k < want[i].size(); ++k)
            EXPECT_NEAR(want[i][k], got[i][k], 1e-9) << what << " " << i << "." << k;
}

// Makes the drawings once for the whole suite, since starting Python and ogr2ogr is slow next to
// reading the results. The tests share the directory and must leave its files as they are.
class EzdxfDrawings : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The process id keeps test runs going on at the same time from writing into or removing
        // each other's directory.
        dir_ = fs::temp_directory_path() / ("kv_dxf_fixtures_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        // The stream is a temporary that closes at the end of this statement, so the script is
        // fully on disk before the interpreter starts.
        std::ofstream(dir_ / "make.py") << kScript;
        const std::string cmd = std::string(kDebianPython) + " " + (dir_ / "make.py").string() + " " +
                                dir_.string() + " 2>" + (dir_ / "err.txt").string();
        // The script ends with an error when a drawing can't be written or read back, or when
        // ogr2ogr fails, as it is run with check=True. What Python wrote to its error output is
        // then shown with the failure.
        ASSERT_EQ(std::system(cmd.c_str()), 0) << "the drawings could not be made (python3-ezdxf, gdal-bin):\n"
                                               << Bytes(dir_ / "err.txt");
    }
    static void TearDownTestSuite()
    {
        // With an error code given, remove_all reports trouble there and does not throw, so a
        // leftover directory can't fail the suite.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    static fs::path dir_;
};

// A static member that isn't inline needs this one definition outside the class.
fs::path EzdxfDrawings::dir_;

TEST_F(EzdxfDrawings, ReadAsEzdxfReadsThem)
{
    for (const char* name : {"r12", "r2018", "ogr"}) {
        const Expected want = ReadExpected(dir_ / (std::string(name) + ".txt"));
        // A missing or empty list would otherwise be compared as a drawing with nothing in it, and
        // the failure would point at the reader.
        ASSERT_FALSE(want.vertices.empty()) << name;
        // The same bytes are read in both units. The script's list is in drawing units, so
        // ExpectSame multiplies it by the factor the reader should have used: 1000 mm give 1, one
        // inch gives 0.0254.
        for (bool inches : {false, true}) {
            DXFFileCls r;
            r.unitIsMillimetres = !inches;
            r.unitCount = inches ? 1.0 : 1000.0;
            // The vertices lie farther apart than both distances in either unit.
            r.distance = r.nodeDistance = inches ? 0.001 : 0.1;
            kvinput::Failure why;
            ASSERT_EQ(0, r.ReadPairsAndLayers(Bytes(dir_ / (std::string(name) + ".dxf")), why))
                << name << ": " << why.Describe();
            std::vector<std::string> layers;
            for (auto& l : r.layers) {
                layers.push_back(kvtest::Utf8(l.name));
                l.import = true;
                // The script lists no segments for this layer, so it is imported for its vertices
                // alone. The name just added to the list is the one compared.
                l.asConstraints = layers.back() != "Mesh";
            }
            // Compared in order and in the spelling first met: the layer written a second time in
            // capitals must not appear again, nor the one holding just a text.
            EXPECT_EQ(want.layers, layers) << name;
            r.ReadChosen();
            const double f = inches ? 0.0254 : 1.0;
            std::vector<std::vector<double>> points, vertices, segments;
            for (auto const& p : r.points)
                points.push_back({p.x, p.y, p.z});
            for (auto const& p : r.constraintPoints)
                vertices.push_back({p.x, p.y, p.z});
            for (auto const& s : r.constraints)
                segments.push_back({s.x1, s.y1, s.x2, s.y2});
            ExpectSame(want.points, points, f, std::string(name) + " points");
            ExpectSame(want.vertices, vertices, f, std::string(name) + " vertices");
            ExpectSame(want.segments, segments, f, std::string(name) + " segments");
            // Segments are not part of the count. Since no two entities share a vertex here, each
            // point and vertex listed was imported in its own right.
            EXPECT_EQ(r.imported, std::int64_t(points.size() + vertices.size())) << name;
        }
    }
}

TEST_F(EzdxfDrawings, ABinaryDrawingIsNoText)
{
    DXFFileCls r;
    kvinput::Failure why;
    // A complete binary drawing as ezdxf writes it, not just the opening bytes. It must be refused
    // on its first row, before any layer is taken from it.
    EXPECT_EQ(8, r.ReadPairsAndLayers(Bytes(dir_ / "binary.dxf"), why));
    EXPECT_EQ(1u, why.line) << why.Describe();
    EXPECT_TRUE(r.layers.empty());
}

}  // namespace
