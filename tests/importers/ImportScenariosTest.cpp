// The import commands end to end on files written by other tools (a grid by GDAL, a drawing by
// ezdxf, a shapefile by pyshp) and on a SOSI file written here: what the command makes equals
// what the tool reads back, minus the offset typed in the result dialog, in one undo step.
#include "Main.h"
#include "ObjectLP.h"
#include "SHPFile.h"
#include "SOSIFile.h"

#include "../terrain/TerrainFixtures.h"
#include "ImportFixtures.h"
#include "ProjectData.h"
#include "Project.h"
#include "ScriptedUser.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kvtest::HostRootPath;
using kvtest::ScriptedUser;
using kvtest::WriteHostRootFile;
using terraintest::ReadLines;
using terraintest::ReadPoints;

// Debian's interpreter, which has python3-gdal, python3-ezdxf and python3-pyshp (scripts/install-deps).
constexpr const char* kDebianPython = "/usr/bin/python3";

// The first two are dialog numbers handed to user->Dialog, the last two item numbers inside
// kResults, which the grid and the drawing tests both answer.
constexpr short kGridCompact = 32577, kResults = 32569, kXmin = 20, kYmin = 22;
constexpr short kDXFLayers = 32570, kDXFImportHeader = 4, kDXFConstraintHeader = 6;
// kSHPDistance and kSHPTab are items of the dialog itself, while kSHPXmin and kSHPYmin are
// addressed after OnPage has switched to a page of the tab item.
constexpr short kSHPChoose = 32530, kSHPTerrain = 4, kSHPCompact = 32572, kSHPTab = 3, kSHPDistance = 7,
                kSHPXmin = 16, kSHPYmin = 19;
constexpr short kSOSITypes = 32543, kSOSIAllTypes = 11, kSOSIMeshResults = 32544, kSOSIResults = 32540,
                kSOSIXmin = 20, kSOSIYmin = 21;

// Each file, and next to it what its own tool reads back: "p x y z" per survey point and
// "l x1 y1 x2 y2" per line.
const char* const kScript = R"PY(
import os, subprocess, sys
out = sys.argv[1]

import numpy as np
from osgeo import gdal
gdal.UseExceptions()
tif = os.path.join(out, 'grid.tif')
arr = np.array([[11, 12, 13], [14, -9999, 16]], dtype=np.int32)
ds = gdal.GetDriverByName('GTiff').Create(tif, 3, 2, 1, gdal.GDT_Int32)
ds.SetGeoTransform((5000.0, 2.5, 0, 7005.0, 0, -2.5))
band = ds.GetRasterBand(1)
band.SetNoDataValue(-9999)
band.WriteArray(arr)
ds = None
asc = os.path.join(out, 'grid.asc')
subprocess.run(['gdal_translate', '-q', '-of', 'AAIGrid', tif, asc], check=True)
ds = gdal.Open(asc)
gt = ds.GetGeoTransform()
band = ds.GetRasterBand(1)
data = band.ReadAsArray().astype(np.float64)
nd = band.GetNoDataValue()
with open(os.path.join(out, 'grid.want'), 'w') as f:
  for r in range(ds.RasterYSize):
    for c in range(ds.RasterXSize):
      if data[r, c] != nd:
        f.write('p %r %r %r\n' % (gt[0] + c * gt[1], gt[3] + (r + 1) * gt[5], float(data[r, c])))

import ezdxf
doc = ezdxf.new('R2000')
msp = doc.modelspace()
msp.add_point((3100.5, 4200.25, 12.5), dxfattribs={'layer': 'Survey'})
msp.add_point((3120.0, 4210.0, 13.0), dxfattribs={'layer': 'Survey'})
msp.add_line((3150.0, 4250.0, 9.0), (3160.0, 4255.0, 9.5), dxfattribs={'layer': 'Edges'})
doc.saveas(os.path.join(out, 'site.dxf'))
doc = ezdxf.readfile(os.path.join(out, 'site.dxf'))
with open(os.path.join(out, 'site.want'), 'w') as f:
  for e in doc.modelspace():
    if e.dxftype() == 'POINT':
      p = e.dxf.location
      f.write('p %r %r %r\n' % (p.x, p.y, p.z))
    elif e.dxftype() == 'LINE':
      a, b = e.dxf.start, e.dxf.end
      f.write('p %r %r %r\np %r %r %r\n' % (a.x, a.y, a.z, b.x, b.y, b.z))
      f.write('l %r %r %r %r\n' % (a.x, a.y, b.x, b.y))

import shapefile
w = shapefile.Writer(os.path.join(out, 'survey'), shapeType=shapefile.POINTZ)
w.field('NAME', 'C', 8)
for i, (x, y, z) in enumerate([(600.0, 800.0, 1.25), (610.5, 805.0, 2.5), (640.0, 830.75, 3.0)]):
  w.pointz(x, y, z)
  w.record('pt%d' % i)
w.close()
r = shapefile.Reader(os.path.join(out, 'survey'))
with open(os.path.join(out, 'survey.want'), 'w') as f:
  for s in r.shapes():
    f.write('p %r %r %r\n' % (s.points[0][0], s.points[0][1], s.z[0]))
)PY";

using Xyz = std::tuple<double, double, double>;
using Line = std::vector<double>;

// Points stay in a vector, so two equal points count twice when sizes are compared; lines stand in
// a set, where equal lines fall together.
struct Want {
    std::vector<Xyz> points;
    std::set<Line> lines;
};

// Reads in binary so the .shp, .shx and .dbf bytes arrive unchanged. A file that can't be opened
// gives an empty string rather than an error.
std::string Bytes(fs::path const& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// What the tool read, moved by the offset.
Want ReadWant(fs::path const& p, double dx, double dy)
{
    // The offset moves x and y but leaves z alone. The grid's first cell is written as 5000,
    // 7002.5, 11 and becomes 20, 32.5, 11 with the offset 4980, 6970.
    Want w;
    std::istringstream in(Bytes(p));
    std::string kind;
    // Any word other than "p" is taken as the start of a line record, so a new kind in the script
    // needs its own branch here.
    while (in >> kind) {
        if (kind == "p") {
            double x = 0, y = 0, z = 0;
            in >> x >> y >> z;
            w.points.emplace_back(x - dx, y - dy, z);
        } else {
            double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            in >> x1 >> y1 >> x2 >> y2;
            w.lines.insert({x1 - dx, y1 - dy, x2 - dx, y2 - dy});
        }
    }
    // ExpectNear pairs points by position, and the import may store them in another order than the
    // tool, so both sides are sorted the same way.
    std::sort(w.points.begin(), w.points.end());
    return w;
}

// Sorted like ReadWant's points, by x, then y, then z, so that the two lists can be compared index
// by index.
std::vector<Xyz> MadePoints()
{
    std::vector<Xyz> out;
    for (auto const& p : ReadPoints())
        out.emplace_back(p.pos.x, p.pos.y, p.z);
    std::sort(out.begin(), out.end());
    return out;
}

// The direction of a line counts: the same line with its ends swapped is another element of the
// set.
std::set<Line> MadeLines()
{
    std::set<Line> out;
    for (auto const& l : ReadLines())
        out.insert({l.begin.x, l.begin.y, l.end.x, l.end.y});
    return out;
}

// Both lists must already be sorted. The size assertion returns from this function alone, so the
// calling test goes on to its later checks.
void ExpectNear(std::vector<Xyz> const& got, std::vector<Xyz> const& want, std::string const& what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t k = 0; k < got.size(); ++k) {
        EXPECT_NEAR(std::get<0>(got[k]), std::get<0>(want[k]), 1e-9) << what << " " << k;
        EXPECT_NEAR(std::get<1>(got[k]), std::get<1>(want[k]), 1e-9) << what << " " << k;
        EXPECT_NEAR(std::get<2>(got[k]), std::get<2>(want[k]), 1e-9) << what << " " << k;
    }
}

// The files are made once for the whole suite and shared through the static directory, while
// session and user are constructed anew for each test.
class ToolFiles : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The process number keeps test runs going on at the same time out of each other's
        // directory; a leftover under the same number is cleared first.
        dir_ = fs::temp_directory_path() / ("kv_import_scenarios_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // The stream is a temporary, destroyed at the end of the statement, so the script is
        // flushed and closed before Python runs it.
        std::ofstream(dir_ / "make.py") << kScript;
        ASSERT_TRUE(fs::exists(kDebianPython)) << "scripts/install-deps installs the tools";
        const std::string cmd = std::string(kDebianPython) + " " + (dir_ / "make.py").string() + " " +
                                dir_.string() + " 2>" + (dir_ / "err.txt").string();
        // Python's error output goes to a file, which is read into the message when the command
        // returns anything but 0.
        ASSERT_EQ(std::system(cmd.c_str()), 0) << "the files could not be made (python3-gdal, gdal-bin, "
                                                  "python3-ezdxf, python3-pyshp):\n"
                                               << Bytes(dir_ / "err.txt");
    }
    static void TearDownTestSuite()
    {
        // With an error code given, a directory that can't be removed doesn't throw and so doesn't
        // fail the tests.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    static fs::path dir_;

    terraintest::TerrainSession session;
    ScriptedUser user;

    void SetUp() override
    {
        kvtest::ResetImportSettings();
        // This global outlives a test, so it is put back both here and in TearDown.
        gShapeH = kSHPEmptyMin;
    }
    void TearDown() override
    {
        // The offset is global too; left standing, it would carry over into the next test, whose
        // expected offset is worked out from its own file alone.
        gOffset = {0, 0};
        gShapeH = kSHPEmptyMin;
        SOSIResetGlobals();
    }

    // Made in one undo step, which takes every survey point and line away again.
    void ExpectOneUndoStep(std::string const& what)
    {
        // The name is read before Undo, which changes what the next step is. Call this last in a
        // test, since it takes away the points and lines the other checks read.
        EXPECT_EQ(kvhost::UndoStepName(), "External command") << what;
        ASSERT_TRUE(kvhost::Undo()) << what;
        EXPECT_TRUE(ReadPoints().empty()) << what;
        EXPECT_TRUE(ReadLines().empty()) << what;
    }
};

fs::path ToolFiles::dir_;

TEST_F(ToolFiles, AGdalGridGivesItsCellsMinusTheTypedOffset)
{
    WriteHostRootFile("grid.asc", Bytes(dir_ / "grid.asc"));
    // The user's answers are laid down before the command is called, in the order the command asks
    // for them.
    user->ChooseFiles({HostRootPath("grid.asc")});
    user->Dialog(kGridCompact).OK();
    // The grid's extent starts at x 5000, y 7000: shown 20 and 30, the offset is 4980, 6970.
    user->Dialog(kResults).ExpectReal(kXmin, 5000).TypeReal(kXmin, 20).TypeReal(kYmin, 30).OK();
    gMain.ImportASC();
    EXPECT_EQ(gOffset.x, 4980);
    EXPECT_EQ(gOffset.y, 6970);
    // Five points are expected from six cells, because the script leaves out the one holding the
    // no-data value. The lowest after sorting is 20, 30, 14.
    ExpectNear(MadePoints(), ReadWant(dir_ / "grid.want", 4980, 6970).points, "grid");
    ExpectOneUndoStep("grid");
}

TEST_F(ToolFiles, AnEzdxfDrawingGivesItsPointsAndLinesMinusTheTypedOffset)
{
    WriteHostRootFile("site.dxf", Bytes(dir_ / "site.dxf"));
    user->ChooseFiles({HostRootPath("site.dxf")});
    user->Dialog(kDXFLayers).Click(kDXFImportHeader).Click(kDXFConstraintHeader).OK();
    user->Dialog(kResults).ExpectReal(kXmin, 3100.5).TypeReal(kXmin, 0.5).TypeReal(kYmin, 0.25).OK();
    gMain.ImportDXF();
    // The offset is the shown minimum less the typed one: 3100.5 - 0.5 and 4200.25 - 0.25. The
    // wanted points number four, as the line's two ends count as points as well.
    const Want want = ReadWant(dir_ / "site.want", 3100, 4200);
    ExpectNear(MadePoints(), want.points, "drawing");
    // Both sets have the same order, so they are walked side by side; the size assertion keeps w
    // from running past the end.
    const std::set<Line> lines = MadeLines();
    ASSERT_EQ(lines.size(), want.lines.size());
    auto w = want.lines.begin();
    for (Line const& l : lines) {
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_NEAR(l[k], (*w)[k], 1e-9) << k;
        ++w;
    }
    ExpectOneUndoStep("drawing");
}

TEST_F(ToolFiles, APyshpShapefileGivesItsPointsMinusTheTypedOffset)
{
    // A shapefile is several files with one base name. All three are copied, though the user picks
    // just the .shp.
    for (const char* ext : {".shp", ".shx", ".dbf"})
        WriteHostRootFile(std::string("survey") + ext, Bytes(dir_ / (std::string("survey") + ext)));
    user->Dialog(kSHPChoose).Click(kSHPTerrain);
    user->ChooseFiles({HostRootPath("survey.shp")});
    // The order of the chain matters: the distance is typed on the dialog, the minima on the page,
    // and OnDialog goes back before OK is pressed.
    user->Dialog(kSHPCompact)
        .TypeReal(kSHPDistance, 0)
        .OnPage(kSHPTab, 1)
        .ExpectReal(kSHPXmin, 600)
        .TypeReal(kSHPXmin, 10)
        .TypeReal(kSHPYmin, 20)
        .OnDialog()
        .OK();
    gMain.ImportSHAPE();
    // 600 - 10 and 800 - 20, whole numbers that a double holds exactly, so plain equality will do.
    EXPECT_EQ(gOffset.x, 590);
    EXPECT_EQ(gOffset.y, 780);
    ExpectNear(MadePoints(), ReadWant(dir_ / "survey.want", 590, 780).points, "shapefile");
    ExpectOneUndoStep("shapefile");
}

TEST_F(ToolFiles, ASOSIFileGivesItsCurvePointsMinusTheTypedOffset)
{
    // The escapes are the UTF-8 bytes of the Norwegian letters, matching the character set the
    // header names. Each escape ends because the next letter isn't a hexadecimal digit.
    WriteHostRootFile("kart.sos", ".HODE\n..TEGNSETT UTF-8\n...ENHET 1\n.KURVE 1:\n..OBJTYPE H\xC3\xB8ydekurve\n..N\xC3\x98H\n"
                                  "2000 1000 10\n2010 1000 10\n2010 1030 10\n");
    user->ChooseFiles({HostRootPath("kart.sos")});
    user->Dialog(kSOSITypes).Click(kSOSIAllTypes).OK();
    // North before east: the first point lies at x 1000, y 2000.
    user->Dialog(kSOSIMeshResults).ExpectReal(kSOSIXmin, 1000).TypeReal(kSOSIXmin, 0).TypeReal(kSOSIYmin, 0).OK();
    user->Dialog(kSOSIResults).OK();
    gMain.SOSILoad(0);
    EXPECT_EQ(gOffset.x, 1000);
    EXPECT_EQ(gOffset.y, 2000);
    // The last row, 2010 1030 10, has x 1030 - 1000 = 30 and y 2010 - 2000 = 10. The list is
    // written in sorted order, as ExpectNear needs.
    ExpectNear(MadePoints(), {{0, 0, 10}, {0, 10, 10}, {30, 10, 10}}, "SOSI");
    ExpectOneUndoStep("SOSI");
}

}  // namespace
