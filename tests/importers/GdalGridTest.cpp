// Grids written by GDAL's own AAIGrid writer read to exactly the cells GDAL reads back.
#include "ASCFile.h"

#include <gtest/gtest.h>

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

// Debian's interpreter, which has python3-gdal (scripts/install-deps).
constexpr const char* kDebianPython = "/usr/bin/python3";

// Writes each case's array through a GeoTIFF and gdal_translate -of AAIGrid, then reads
// the grid back with GDAL and lists every cell that is not NODATA as "x y z", x and y at
// the cell's lower-left corner from the geotransform.
const char* const kScript = R"PY(
import os, subprocess, sys
import numpy as np
from osgeo import gdal
gdal.UseExceptions()
out = sys.argv[1]
cases = {
  'nodata_int':   (np.array([[1, 2, 3], [4, -9999, 6]], dtype=np.int32), -9999, (1000.0, 10.0, 2010.0 + 10.0)),
  'no_nodata':    (np.array([[0.25, 0.5], [0.75, 1.0], [1.25, 1.5]], dtype=np.float64), None, (-5.5, 0.5, 12.0)),
  'float_nodata': (np.array([[1.5, -3.4028234663852886e+38, 2.5, 3.0],
                             [-3.4028234663852886e+38, 4.25, 5.5, -6.75]], dtype=np.float32),
                   -3.4028234663852886e+38, (100.0, 2.0, 200.0)),
  'centre':       (np.array([[10, 20], [30, 40]], dtype=np.int16), -1, (7.0, 4.0, 9.0)),
}
for name, (arr, nodata, (x0, cs, ytop)) in cases.items():
  rows, cols = arr.shape
  types = {np.dtype('int32'): gdal.GDT_Int32, np.dtype('int16'): gdal.GDT_Int16,
           np.dtype('float32'): gdal.GDT_Float32, np.dtype('float64'): gdal.GDT_Float64}
  tif = os.path.join(out, name + '.tif')
  ds = gdal.GetDriverByName('GTiff').Create(tif, cols, rows, 1, types[arr.dtype])
  ds.SetGeoTransform((x0, cs, 0, ytop, 0, -cs))
  band = ds.GetRasterBand(1)
  if nodata is not None:
    band.SetNoDataValue(nodata)
  band.WriteArray(arr)
  ds = None
  asc = os.path.join(out, name + '.asc')
  subprocess.run(['gdal_translate', '-q', '-of', 'AAIGrid', tif, asc], check=True)
  if name == 'centre':
    # The centre form of the same grid, which GDAL reads as well.
    lines = open(asc).read().splitlines()
    for i, l in enumerate(lines):
      key = l.split()[0].lower() if l.split() else ''
      if key in ('xllcorner', 'yllcorner'):
        lines[i] = key[:3] + 'center ' + repr(float(l.split()[1]) + cs / 2)
    open(asc, 'w').write('\n'.join(lines) + '\n')
  ds = gdal.Open(asc)
  gt = ds.GetGeoTransform()
  band = ds.GetRasterBand(1)
  data = band.ReadAsArray().astype(np.float64)
  nd = band.GetNoDataValue()
  with open(os.path.join(out, name + '.txt'), 'w') as f:
    for r in range(ds.RasterYSize):
      for c in range(ds.RasterXSize):
        v = data[r, c]
        if nd is not None and v == nd:
          continue
        f.write('%r %r %r\n' % (gt[0] + c * gt[1], gt[3] + (r + 1) * gt[5], float(v)))
)PY";

struct Cell {
    double x, y, z;
};

// Reads up to the first triple that does not parse, so an absent or empty file gives an empty
// vector and no error. The test checks for that itself.
std::vector<Cell> ReadCells(fs::path const& p)
{
    std::vector<Cell> out;
    std::ifstream in(p);
    Cell c;
    while (in >> c.x >> c.y >> c.z)
        out.push_back(c);
    return out;
}

std::string Bytes(fs::path const& p)
{
    // Binary mode keeps GDAL's line ends as written, so the reader under test gets the file's
    // exact bytes.
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The script runs once for the suite and leaves its files in dir_: for each case an .asc for the
// reader and a .txt with GDAL's cells.
class GdalGrids : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The process id keeps two runs on one machine from writing into, or removing, each
        // other's folder.
        dir_ = fs::temp_directory_path() / ("kv_gdal_grids_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the script before Python opens it.
        std::ofstream(dir_ / "make.py") << kScript;
        ASSERT_TRUE(fs::exists(kDebianPython)) << "install python3-gdal (scripts/install-deps)";
        // Error output goes to a file because std::system gives back just a status; the assertion
        // below prints that file when the status is not 0.
        const std::string cmd = std::string(kDebianPython) + " " + (dir_ / "make.py").string() + " " +
                                dir_.string() + " 2>" + (dir_ / "err.txt").string();
        ASSERT_EQ(std::system(cmd.c_str()), 0) << "GDAL could not make the grids (gdal-bin, python3-gdal):\n"
                                               << Bytes(dir_ / "err.txt");
    }
    static void TearDownTestSuite()
    {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    static fs::path dir_;
};

fs::path GdalGrids::dir_;

TEST_F(GdalGrids, CellsAreThoseGdalReads)
{
    // In the centre case the header holds xllcenter 9 and yllcenter 3 with cellsize 4, so the
    // reader has to take off half a cell: its first point must be 7, 5 with value 10.
    for (const char* name : {"nodata_int", "no_nodata", "float_nodata", "centre"}) {
        const std::string bytes = Bytes(dir_ / (std::string(name) + ".asc"));
        const std::vector<Cell> expected = ReadCells(dir_ / (std::string(name) + ".txt"));
        ASSERT_FALSE(expected.empty()) << name;
        // Unit 0 leaves the numbers as they are and unit 1 scales all three by 0.01, so a corner
        // at 1000, 2010 is expected at 10, 20.1.
        for (short unit : {short(0), short(1)}) {
            const double f = unit == 1 ? 0.01 : 1.0;
            ASCFile::ASCFileCls r;
            r.distance = 0;
            r.unit = unit;
            r.InitConfig(bytes);
            kvinput::Failure why;
            ASSERT_TRUE(r.ReadBytes(bytes, why)) << name << ": " << why.Describe();
            ASSERT_EQ(r.points.size(), expected.size()) << name << " unit " << unit;
            // Cells are compared by index, so the reader must also keep GDAL's order, top row
            // first and left to right, with NODATA cells skipped. In nodata_int the fourth and
            // fifth points are 4 at x 1000 and 6 at x 1020.
            for (std::size_t k = 0; k < expected.size(); ++k) {
                EXPECT_NEAR(r.points[k].x, expected[k].x * f, 1e-9) << name << " cell " << k;
                EXPECT_NEAR(r.points[k].y, expected[k].y * f, 1e-9) << name << " cell " << k;
                // Above 1 the tolerance grows with the value, since the precision of a double is
                // relative: at 40 it is 4e-8.
                EXPECT_NEAR(r.points[k].z, expected[k].z * f, 1e-9 * std::max(1.0, std::fabs(expected[k].z)))
                    << name << " cell " << k;
            }
        }
    }
}

}  // namespace
