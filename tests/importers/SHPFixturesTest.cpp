// Shapefiles and tables written by pyshp and by shapelib's tools, read to the records, parts,
// heights, measures and cells that pyshp, shpdump and dbfdump read back from the same files.
#include "SHPFile.h"

#include "StringHelp.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Debian's interpreter, which has python3-pyshp (scripts/install-deps).
constexpr const char* kDebianPython = "/usr/bin/python3";

// One file per shape type written by pyshp, with a null shape in the middle, and a PolyLineZ,
// a MultiPointZ and a MultiPatch whose M parts are cut out afterwards. For each, <name>.json
// holds what pyshp reads back: per record its type, part starts, part types, x, y, z and m
// (null where pyshp reads no m). The table of every file has a 254-character text field and
// fields of kinds N and F; its second row is marked deleted.
const char* const kScript = R"PY(
import json, os, struct, sys
import shapefile
out = sys.argv[1]
T = shapefile

def table(w):
  w.field('NAME', 'C', 254)
  w.field('COUNT', 'N', 8, 0)
  w.field('AREA', 'N', 12, 2)
  w.field('RATIO', 'F', 12, 3)

def row(w, k):
  w.record('n%d' % k + 'x' * (250 if k == 0 else 0), k * 7, k * 1.25, k / 8.0)

def ring(x, y, z):
  return [[x, y, z, z + 100], [x + 4, y, z + 1, z + 101], [x + 4, y + 3, z + 2, z + 102], [x, y, z, z + 100]]

def write(name, kind, shapes):
  w = T.Writer(os.path.join(out, name), shapeType=kind)
  table(w)
  for k, s in enumerate(shapes):
    if s is None:
      w.null()
    else:
      s(w)
    row(w, k)
  w.close()

plain = lambda pts: [[p[0], p[1]] for p in pts]
xym = lambda pts: [[p[0], p[1], p[3]] for p in pts]
write('point', T.POINT, [lambda w: w.point(1, 2), None, lambda w: w.point(3, 4)])
write('polyline', T.POLYLINE, [lambda w: w.line([plain(ring(0, 0, 0)[:3]), plain(ring(10, 0, 0)[:2])]), None,
                               lambda w: w.line([plain(ring(20, 0, 0))])])
write('polygon', T.POLYGON, [lambda w: w.poly([plain(ring(0, 0, 0)), plain(ring(1, 1, 0))[::-1]]), None,
                             lambda w: w.poly([plain(ring(30, 0, 0))])])
write('multipoint', T.MULTIPOINT, [lambda w: w.multipoint([[1, 1], [2, 2], [3, 5]]), None,
                                   lambda w: w.multipoint([[9, 9]])])
write('pointz', T.POINTZ, [lambda w: w.pointz(1, 2, 3, 4), None, lambda w: w.pointz(5, 6, 7, 8)])
write('polylinez', T.POLYLINEZ, [lambda w: w.linez([ring(0, 0, 5)[:3], ring(10, 0, 6)]), None,
                                 lambda w: w.linez([ring(20, 0, 7)])])
write('polygonz', T.POLYGONZ, [lambda w: w.polyz([ring(0, 0, 5)]), None, lambda w: w.polyz([ring(40, 0, 2)])])
write('multipointz', T.MULTIPOINTZ, [lambda w: w.multipointz([[1, 1, 2, 3], [4, 4, 5, 6]]), None,
                                     lambda w: w.multipointz([[7, 7, 8, 9]])])
write('pointm', T.POINTM, [lambda w: w.pointm(1, 2, 3), None, lambda w: w.pointm(4, 5, 6)])
write('polylinem', T.POLYLINEM, [lambda w: w.linem([xym(ring(0, 0, 1)[:3])]), None,
                                 lambda w: w.linem([xym(ring(5, 5, 1))])])
write('polygonm', T.POLYGONM, [lambda w: w.polym([xym(ring(0, 0, 1))]), None, lambda w: w.polym([xym(ring(9, 0, 2))])])
write('multipointm', T.MULTIPOINTM, [lambda w: w.multipointm([[1, 1, 2], [3, 3, 4]]), None,
                                     lambda w: w.multipointm([[5, 5, 6]])])
write('multipatch', T.MULTIPATCH, [lambda w: w.multipatch([ring(0, 0, 1)[:3], ring(5, 5, 2)],
                                                          partTypes=[T.TRIANGLE_STRIP, T.OUTER_RING]), None,
                                   lambda w: w.multipatch([ring(8, 8, 3)], partTypes=[T.RING])])

# The M part of every record cut out, as writers without measures leave it; record and file
# lengths follow.
def cut_m(src, dst):
  data = open(os.path.join(out, src + '.shp'), 'rb').read()
  body, at = bytearray(), 100
  while at < len(data):
    num, words = struct.unpack('>ii', data[at:at + 8])
    content = data[at + 8:at + 8 + 2 * words]
    kind = struct.unpack('<i', content[:4])[0]
    if kind != 0:
      if kind == 18:
        n = struct.unpack('<i', content[36:40])[0]
      else:
        n = struct.unpack('<i', content[40:44])[0]
      content = content[:len(content) - 16 - 8 * n]
    body += struct.pack('>ii', num, len(content) // 2) + content
    at += 8 + 2 * words
  head = bytearray(data[:100])
  head[24:28] = struct.pack('>i', (100 + len(body)) // 2)
  open(os.path.join(out, dst + '.shp'), 'wb').write(bytes(head) + bytes(body))
  open(os.path.join(out, dst + '.dbf'), 'wb').write(open(os.path.join(out, src + '.dbf'), 'rb').read())
for src in ('polylinez', 'multipointz', 'multipatch'):
  cut_m(src, src + '_nom')

for name in [f[:-4] for f in sorted(os.listdir(out)) if f.endswith('.shp')]:
  r = T.Reader(os.path.join(out, name))
  recs = []
  for k, s in enumerate(r.iterShapes()):
    if s.shapeType == 0:
      continue
    rec = {'record': k, 'type': s.shapeType, 'parts': list(getattr(s, 'parts', [])),
           'partTypes': list(getattr(s, 'partTypes', [])), 'x': [p[0] for p in s.points],
           'y': [p[1] for p in s.points]}
    pts = s.points
    if s.shapeType in (11, 13, 15, 18, 31):
      rec['z'] = list(s.z)
    if s.shapeType in (21, 23, 25, 28) or (s.shapeType in (11, 13, 15, 18, 31) and not name.endswith('_nom')):
      rec['m'] = list(s.m)
    recs.append(rec)
  cells = [[str(v) for v in rr] for rr in r.records()]
  r.close()
  json.dump({'records': recs, 'rows': cells}, open(os.path.join(out, name + '.json'), 'w'))

# A deleted row, after pyshp has read the table.
for name in ('point',):
  path = os.path.join(out, name + '.dbf')
  data = bytearray(open(path, 'rb').read())
  hl, rl = struct.unpack('<HH', data[8:12])
  data[hl + rl] = ord('*')
  open(path, 'wb').write(bytes(data))
)PY";

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string and no failure here, so callers must check what they do with the result.
std::string Bytes(fs::path const& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Returns what the command writes to standard output. A command that ends with a non-zero status
// fails the test but its output is still returned; if no pipe can be opened the result is empty
// and nothing is reported here.
std::string RunTool(std::string const& command)
{
    std::string out;
    FILE* f = ::popen(command.c_str(), "r");
    if (!f)
        return out;
    char buf[4096];
    std::size_t n;
    // fread may deliver less than a full buffer and adds no terminator, so exactly n bytes are
    // appended each time.
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    EXPECT_EQ(::pclose(f), 0) << command;
    return out;
}

// One record as both sides see it.
struct Rec {
    // Zero-based place in the file, null shapes counted, which is how the script's enumerate
    // numbers the records too.
    std::int64_t record = 0;
    int type = 0;
    std::vector<std::int32_t> parts, partTypes;
    std::vector<double> x, y, z, m;
    // Kept apart from the vectors, so that "this record has no measures" can be compared by itself
    // with whether the JSON has the key at all.
    bool hasZ = false, hasM = false;
};

Rec MakeRec(std::int64_t record, int type)
{
    Rec r;
    r.record = record;
    r.type = type;
    return r;
}

// A template because the record kinds may hold different point types; it needs only x and y. It
// appends, so it expects a record whose x and y are still empty.
template <class P>
void Coords(Rec& r, P const& pts)
{
    for (auto const& p : pts) {
        r.x.push_back(p.x);
        r.y.push_back(p.y);
    }
}

// Every record the reader kept, by its place in the file.
std::map<std::int64_t, Rec> Records(GISCls const& g)
{
    // The type stored is that of the list a record was found in, not one read from the record, so
    // a shape that the reader filed in the wrong list shows up as a wrong type. Null shapes are in
    // none of the lists and leave a gap in the keys.
    std::map<std::int64_t, Rec> out;
    for (auto const& p : g.points) {
        Rec r = MakeRec(p.record, SHP_Point);
        r.x = {p.x};
        r.y = {p.y};
        out[p.record] = r;
    }
    for (auto const& p : g.pointsZ) {
        Rec r = MakeRec(p.record, SHP_PointZ);
        r.x = {p.x};
        r.y = {p.y};
        r.z = {p.z};
        r.hasZ = true;
        // The assignment inside the condition is meant: it copies the flag and takes the measure
        // only where the point has one.
        if ((r.hasM = p.hasM))
            r.m = {p.m};
        out[p.record] = r;
    }
    for (auto const& p : g.pointsM) {
        Rec r = MakeRec(p.record, SHP_PointM);
        r.x = {p.x};
        r.y = {p.y};
        r.m = {p.m};
        r.hasM = true;
        out[p.record] = r;
    }
    // A generic lambda, since the lists passed to it are separate members whose element types may
    // differ; the caller supplies the type code that goes with the list.
    auto poly = [&](auto const& list, int type) {
        for (auto const& p : list) {
            Rec r = MakeRec(p.record, type);
            r.parts = p.parts;
            Coords(r, p.points);
            out[p.record] = r;
        }
    };
    poly(g.polylines, SHP_PolyLine);
    poly(g.polygons, SHP_Polygon);
    auto polyM = [&](auto const& list, int type) {
        for (auto const& p : list) {
            Rec r = MakeRec(p.record, type);
            r.parts = p.parts;
            Coords(r, p.points);
            r.m = p.m;
            r.hasM = true;
            out[p.record] = r;
        }
    };
    polyM(g.polylinesM, SHP_PolyLineM);
    polyM(g.polygonsM, SHP_PolygonM);
    auto polyZ = [&](auto const& list, int type) {
        for (auto const& p : list) {
            Rec r = MakeRec(p.record, type);
            r.parts = p.parts;
            Coords(r, p.points);
            r.z = p.z;
            r.hasZ = true;
            r.m = p.m;
            // For the Z kinds the measures are an optional block, so their presence is read from
            // whether any were kept. The M kinds above set the flag without looking, because a
            // measure belongs to their type.
            r.hasM = !p.m.empty();
            out[p.record] = r;
        }
    };
    polyZ(g.polylinesZ, SHP_PolyLineZ);
    polyZ(g.polygonsZ, SHP_PolygonZ);
    // The only kind with part types; in the other records that vector stays empty, which is also
    // what the script writes for shapes without the attribute.
    for (auto const& p : g.multipatches) {
        Rec r = MakeRec(p.record, SHP_MultiPatch);
        r.parts = p.parts;
        r.partTypes = p.partTypes;
        Coords(r, p.points);
        r.z = p.z;
        r.hasZ = true;
        r.m = p.m;
        r.hasM = !p.m.empty();
        out[p.record] = r;
    }
    // Multipoints have no parts, so parts stays empty and matches the empty list in the JSON.
    for (auto const& p : g.multipoints) {
        Rec r = MakeRec(p.record, SHP_MultiPoint);
        Coords(r, p.points);
        out[p.record] = r;
    }
    for (auto const& p : g.multipointsM) {
        Rec r = MakeRec(p.record, SHP_MultiPointM);
        Coords(r, p.points);
        r.m = p.m;
        r.hasM = true;
        out[p.record] = r;
    }
    for (auto const& p : g.multipointsZ) {
        Rec r = MakeRec(p.record, SHP_MultiPointZ);
        Coords(r, p.points);
        r.z = p.z;
        r.hasZ = true;
        r.m = p.m;
        r.hasM = !p.m.empty();
        out[p.record] = r;
    }
    return out;
}

// pyshp reads a measure below -1e38 ("no data") as None.
void ExpectValues(nlohmann::json const& want, std::vector<double> const& got, std::string const& what)
{
    // Keeps the loop inside both sequences. A fatal failure here leaves only this helper, and the
    // calling test goes on with its next check.
    ASSERT_EQ(want.size(), got.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (want[i].is_null())
            EXPECT_LT(got[i], -1e38) << what << " " << i;
        else
            EXPECT_DOUBLE_EQ(want[i].get<double>(), got[i]) << what << " " << i;
    }
}

// Files are written once per suite rather than once per test, so tests must leave them unchanged.
// The directory name carries the process id, which keeps test programs running at the same time
// out of each other's files.
class WrittenShapefiles : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = fs::temp_directory_path() / ("kv_shp_fixtures_" + std::to_string(::getpid()));
        // The parameterised suite derives from this class and shares dir_, so the set-up runs
        // again for it in the same process; clearing first makes each run start from an empty
        // directory.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const fs::path script = dir_ / "write.py";
        // The stream is a temporary and is closed at the end of this statement, so the script is
        // complete on disk before the interpreter starts.
        std::ofstream(script) << kScript;
        const std::string cmd = std::string(kDebianPython) + " " + script.string() + " " + dir_.string();
        ASSERT_EQ(std::system(cmd.c_str()), 0) << "pyshp is needed: scripts/install-deps";
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }
    static fs::path dir_;
};

fs::path WrittenShapefiles::dir_;

// A suite of its own: the inherited set-up writes the files again for it, and the parameter is the
// file name without extension.
class ByPyshp : public WrittenShapefiles, public ::testing::WithParamInterface<const char*> {};

TEST_P(ByPyshp, RecordsPartsHeightsMeasuresAndCellsAreWhatPyshpReads)
{
    const std::string name = GetParam();
    // Asked first because parsing the empty string that Bytes gives for a missing file would throw
    // instead of naming the file.
    ASSERT_TRUE(fs::exists(dir_ / (name + ".json"))) << name;
    const nlohmann::json want = nlohmann::json::parse(Bytes(dir_ / (name + ".json")));
    GISCls g;
    kvinput::Failure why;
    ASSERT_EQ(g.ReadBytes(Bytes(dir_ / (name + ".shp")), why), 0) << name << ": " << why.Describe();
    // Three counts the null shape in the middle. The map from Records holds just the other two,
    // under the keys 0 and 2, as the JSON does.
    EXPECT_EQ(g.Records(), 3) << name;
    const auto got = Records(g);
    ASSERT_EQ(got.size(), want["records"].size()) << name;
    for (auto const& w : want["records"]) {
        const std::int64_t k = w["record"];
        // Checked before at(), which would throw on a record the reader had not kept.
        ASSERT_TRUE(got.count(k)) << name << " record " << k;
        Rec const& r = got.at(k);
        EXPECT_EQ(r.type, w["type"].get<int>()) << name << " " << k;
        EXPECT_EQ(r.parts, w["parts"].get<std::vector<std::int32_t>>()) << name << " " << k;
        EXPECT_EQ(r.partTypes, w["partTypes"].get<std::vector<std::int32_t>>()) << name << " " << k;
        ExpectValues(w["x"], r.x, name + " x");
        ExpectValues(w["y"], r.y, name + " y");
        // Presence is compared before values: a block of heights that is missing, or one that
        // should not be there, fails even when there are no numbers to compare.
        EXPECT_EQ(r.hasZ, w.contains("z")) << name << " " << k;
        if (w.contains("z"))
            ExpectValues(w["z"], r.z, name + " z");
        EXPECT_EQ(r.hasM, w.contains("m")) << name << " " << k;
        if (w.contains("m"))
            ExpectValues(w["m"], r.m, name + " m");
    }

    ShapeCls shape;
    ASSERT_TRUE(shape.ReadDBFBytes(Bytes(dir_ / (name + ".dbf")), why)) << why.Describe();
    ASSERT_EQ(shape.fields.size(), 4u);
    EXPECT_EQ(kvtest::Utf8(shape.fields[0].name), "NAME");
    // The kinds as the reader gives them for this table: 1 for text, 0 for N without decimals, and
    // minus the number of decimals for N with some, so AREA with 2 is -2.
    EXPECT_EQ(shape.fields[0].kind, 1);
    EXPECT_EQ(shape.fields[0].length, 254);
    EXPECT_EQ(shape.fields[1].kind, 0);
    EXPECT_EQ(shape.fields[2].kind, -2);
    EXPECT_EQ(shape.fields[3].kind, 1) << "only N makes a number";
    auto const& rows = want["rows"];
    // For the point file the JSON was written before its second row was marked deleted, so equal
    // counts of 3 also show that the marked row is still there.
    ASSERT_EQ(shape.Rows(), std::int64_t(rows.size()));
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // The first row's name is "n0" and 250 letters, 252 characters, so a reader that cut long
        // text cells would fail here.
        EXPECT_EQ(shape.Cell(std::int64_t(r), 0), rows[r][0].get<std::string>());
        EXPECT_DOUBLE_EQ(ShapeCls::CellNumber(shape.Cell(std::int64_t(r), 1)), std::stod(rows[r][1].get<std::string>()));
        EXPECT_DOUBLE_EQ(ShapeCls::CellNumber(shape.Cell(std::int64_t(r), 2)), std::stod(rows[r][2].get<std::string>()));
        // RATIO is written with three decimals, and half a unit of the last one, 0.0005, is the
        // tolerance.
        EXPECT_NEAR(ShapeCls::CellNumber(shape.Cell(std::int64_t(r), 3)), std::stod(rows[r][3].get<std::string>()),
                    5e-4);
    }
}

// The names ending in _nom are the files whose measures were cut out: they must give heights and
// no measures, the case where hasM is false for a Z kind.
INSTANTIATE_TEST_SUITE_P(EveryType, ByPyshp,
                         ::testing::Values("point", "polyline", "polygon", "multipoint", "pointz", "polylinez",
                                           "polygonz", "multipointz", "pointm", "polylinem", "polygonm",
                                           "multipointm", "multipatch", "polylinez_nom", "multipointz_nom",
                                           "multipatch_nom"));

// The script puts the '*' at header length plus one record length, the flag byte of the second
// row. If that row were dropped, the third would move up and every later shape would be paired
// with the wrong cells. Its COUNT is 2 * 7 = 14, read without the padding of the 8-character
// field.
TEST_F(WrittenShapefiles, ADeletedRowIsKeptInItsPlace)
{
    ShapeCls shape;
    kvinput::Failure why;
    const std::string bytes = Bytes(dir_ / "point.dbf");
    ASSERT_TRUE(shape.ReadDBFBytes(bytes, why)) << why.Describe();
    ASSERT_EQ(shape.Rows(), 3);
    EXPECT_EQ(shape.Cell(1, 0), "n1");
    EXPECT_EQ(shape.Cell(2, 1), "14");
}

// shpdump's shapes: per shape its vertices "x y z [m]" and where each part starts.
struct Dumped {
    // Each vertex holds the numbers in the order printed, so index 2 is the height.
    std::vector<std::vector<double>> vertices;
    // Indices into vertices, the same meaning as the part starts in the file.
    std::vector<std::size_t> starts;
};

// Parses the tool's text line by line: a "Shape:" line opens a new entry, and every later line
// with a parenthesis that is not part of the bounds is one vertex. A null shape thus stays in the
// list with no vertices, which keeps list positions equal to record numbers.
std::vector<Dumped> ShpDump(fs::path const& base)
{
    std::vector<Dumped> out;
    // 17 significant digits are enough for a double to come back from text unchanged, which the
    // later comparisons rely on.
    std::istringstream in(RunTool("shpdump -precision 17 " + base.string()));
    std::string line;
    bool inBounds = false;
    while (std::getline(in, line)) {
        if (line.rfind("Shape:", 0) == 0) {
            out.emplace_back();
            inBounds = true;
            continue;
        }
        if (out.empty())
            continue;
        const auto open = line.find('(');
        if (open == std::string::npos)
            continue;
        // The bounds are printed in parentheses as well and would pass for vertices. Their second
        // line lacks the word "Bounds" and is known by " to ", a test that applies only until the
        // first vertex of the shape.
        if (line.find("Bounds") != std::string::npos || (inBounds && line.find(" to ") != std::string::npos)) {
            continue;
        }
        inBounds = false;
        // The plus sign that marks a new ring stands before the parenthesis; one inside it, as in
        // an exponent like 1e+20, must not start a part.
        const bool newPart = line.find('+') != std::string::npos && line.find('+') < open;
        std::string inner = line.substr(open + 1, line.find(')') - open - 1);
        // With the commas turned into blanks, one extraction loop reads three or four numbers
        // alike.
        std::replace(inner.begin(), inner.end(), ',', ' ');
        std::istringstream s(inner);
        std::vector<double> v;
        double d;
        while (s >> d)
            v.push_back(d);
        // The first vertex opens a part even without a plus sign. Two rings of four vertices
        // therefore give the starts 0 and 4.
        if (newPart || out.back().vertices.empty())
            out.back().starts.push_back(out.back().vertices.size());
        out.back().vertices.push_back(v);
    }
    return out;
}

TEST_F(WrittenShapefiles, ShapelibsToolsFilesReadAsShpdumpAndDbfdumpReadThem)
{
    const fs::path d = dir_ / "shapelib";
    fs::create_directories(d);
    const std::string base = (d / "site").string();
    const std::string x254(254, 'q');
    // Three shapes: a polygon of two rings with four vertices each, a null shape from shpadd
    // without coordinates, and a single ring. The commands are chained with &&, so the first that
    // fails gives the status that RunTool reports.
    RunTool("cd " + d.string() + " && shpcreate site polygonz && shpadd site -z 0 0 1 10 0 2 10 10 3 0 0 1 + 2 2 4 3 2 5 3 3 6 2 2 4"
        " && shpadd site && shpadd site -z 20 20 7 25 20 8 25 25 9 20 20 7"
        " && dbfcreate site -s NAME 254 -n COUNT 8 0 -n AREA 10 2"
        " && dbfadd site " + x254 + " 12 3.25 && dbfadd site b '' '' && dbfadd site c 5 -1.5");
    const auto dumped = ShpDump(base);
    ASSERT_EQ(dumped.size(), 3u);
    GISCls g;
    kvinput::Failure why;
    ASSERT_EQ(g.ReadBytes(Bytes(base + ".shp"), why), 0) << why.Describe();
    ASSERT_EQ(g.polygonsZ.size(), 2u) << "the null shape keeps nothing";
    for (auto const& p : g.polygonsZ) {
        // The record number counts the null shape, and so does the dump, so record 2 finds the
        // third entry although it is only the second polygon kept.
        Dumped const& want = dumped[std::size_t(p.record)];
        ASSERT_EQ(want.vertices.size(), p.points.size()) << p.record;
        // Copied to the dump's element type, because vectors of different integer types cannot be
        // compared.
        std::vector<std::size_t> starts(p.parts.begin(), p.parts.end());
        EXPECT_EQ(starts, want.starts);
        for (std::size_t i = 0; i < p.points.size(); ++i) {
            EXPECT_DOUBLE_EQ(p.points[i].x, want.vertices[i][0]);
            EXPECT_DOUBLE_EQ(p.points[i].y, want.vertices[i][1]);
            EXPECT_DOUBLE_EQ(p.z[i], want.vertices[i][2]);
        }
    }
    EXPECT_TRUE(dumped[1].vertices.empty());

    // dbfdump -m -r: "Record: n", then "FIELD: value" a field; (NULL) for an empty cell.
    std::istringstream in(RunTool("dbfdump -m -r " + base + ".dbf"));
    std::vector<std::vector<std::string>> cells;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("Record:", 0) == 0) {
            cells.emplace_back();
            continue;
        }
        const auto colon = line.find(':');
        if (cells.empty() || colon == std::string::npos)
            continue;
        std::string v = line.substr(colon + 1);
        // Leading blanks go first. For a value of blanks only, the search gives npos and the whole
        // string is erased; the next search then gives npos as well, and npos + 1 is 0, so the
        // second erase is valid on the empty string.
        v.erase(0, v.find_first_not_of(' '));
        v.erase(v.find_last_not_of(' ') + 1);
        // Put in the form the reader gives for an empty cell, so both sides can be compared as
        // plain text.
        cells.back().push_back(v == "(NULL)" ? "" : v);
    }
    ShapeCls shape;
    ASSERT_TRUE(shape.ReadDBFBytes(Bytes(base + ".dbf"), why)) << why.Describe();
    ASSERT_EQ(shape.Rows(), std::int64_t(cells.size()));
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[0][0], x254);
    for (std::size_t r = 0; r < cells.size(); ++r) {
        ASSERT_EQ(cells[r].size(), 3u);
        for (std::size_t f = 0; f < 3; ++f)
            EXPECT_EQ(shape.Cell(std::int64_t(r), f), cells[r][f]) << r << "." << f;
    }
    // Row 1 was added with '' for both numbers, so this is the AREA cell without a value.
    EXPECT_EQ(ShapeCls::CellNumber(shape.Cell(1, 2)), 0.0) << "an empty number cell is 0";
}

}  // namespace
