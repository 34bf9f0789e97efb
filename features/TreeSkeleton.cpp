// The random branch skeleton of a tree object.
#include "TreeSkeleton.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Grows the random branches of a tree as a table with one row per branch and writes that table
// into an object's parameter list. TreeGrow checks the counts, sizes the arrays and starts the
// recursion of datiRami, which draws each branch, places it through AltezzaAlbero and records it
// depth first. Lengths are relative to a trunk of length 1. TreeWriteSkeleton then copies a grown
// skeleton out, so it must follow a TreeGrow that returned true. The draws come from the C
// library's shared rand() state, so a seed set elsewhere decides the shape.
constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = 0.017453292519943295;
// The variants' generators: 0 to 2^31 − 1, and on Windows 0 to 32767. This platform's rand()
// reaches 2^31 − 1, so the Windows variant takes its 15 high bits.
constexpr double kRandScale = kv::kWindowsVariant ? 3.0517578125e-05 : 4.656612873077393e-10;
constexpr int kWindowsRandShift = 16;

// Uniform between p and q degrees, in radians.
double UniformDegrees(double p, double q) { return (p + (q - p) * TreeUniform()) * kPi / 180.0; }

void Identity(double m[4][4])
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m[i][j] = i == j ? 1.0 : 0.0;
}

// One branch's rows: column g of its whole block, its own length and generation.
void WriteBranch(TreeSkeleton& s, QM_Long row, QM_Long block, QM_Long g, double offset, double azimuth,
                 double elevation, double length)
{
    // Every row of the block gets these values, so each descendant's row also carries the offsets
    // and angles of its ancestors, one column per generation.
    for (QM_Long r = row; r < row + block && r < s.rows; ++r) {
        s.At(s.spostamento, r, g) = offset;
        s.At(s.alfa, r, g) = azimuth;
        s.At(s.beta, r, g) = elevation;
    }
    if (row < s.rows) {
        s.lunghezza[std::size_t(row)] = length;
        s.ciclo[std::size_t(row)] = double(g);
    }
}

}  // namespace

// Rows taken by one branch of the given generation with all its descendants: 1 + n + n² and so on,
// or -1 past the limit. With 3 branches and 2 generations, a generation 1 branch takes 1 + 3 = 4
// rows and the whole tree 1 + 3 + 9 = 13.
QM_Long TreeBlockRows(QM_Long branches, QM_Long generation, QM_Long generations)
{
    QM_Long sum = 1;
    QM_Long power = 1;
    for (QM_Long k = 1; k <= generations - generation; ++k) {
        // Past the limit the sum only grows, so the loop stops before any product can overflow.
        if (branches < 0 || branches > kTreeMaxRows)
            return -1;
        power *= branches;
        sum += power;
        if (power > kTreeMaxRows || sum > kTreeMaxRows)
            return -1;
    }
    return sum;
}

QM_Long TreeRows(QM_Long branches, QM_Long generations) { return TreeBlockRows(branches, 0, generations); }

bool TreeCountsAllowed(QM_Long branches, QM_Long generations)
{
    return branches >= 1 && generations >= 1 && TreeRows(branches, generations) > 0;
}

// Both scales are powers of two, 2^-15 and 2^-31, so the result can be 0 but stays below 1.
double TreeUniform()
{
    const int drawn = std::rand();
    if constexpr (kv::kWindowsVariant)
        return double(drawn >> kWindowsRandShift) * kRandScale;
    return double(drawn) * kRandScale;
}

void AltezzaAlbero(double offset, double azimuth, double elevation, double length, double const parentFrame[4][4],
                   double frame[4][4], TreeBox& box)
{
    // The tilt is measured from the parent's axis: an elevation of 90 degrees gives 0 and
    // continues the parent straight on, while 0 degrees stands square to it. The offset moves the
    // foot along that axis.
    const double t = kPi / 2.0 - elevation;
    const double ca = std::cos(azimuth), sa = std::sin(azimuth), ct = std::cos(t), st = std::sin(t);
    const double m[4][4] = {{ca * ct, -sa, ca * st, 0.0},
                            {sa * ct, ca, sa * st, 0.0},
                            {-st, 0.0, ct, offset},
                            {0.0, 0.0, 0.0, 1.0}};
    // The parent's frame is still being read while the result is written, so the two must be
    // different arrays.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double v = 0.0;
            for (int k = 0; k < 4; ++k)
                v += parentFrame[i][k] * m[k][j];
            frame[i][j] = v;
        }
    // The tip: frame × (0, 0, d, 1).
    const double x = frame[0][2] * length + frame[0][3];
    const double y = frame[1][2] * length + frame[1][3];
    const double z = frame[2][2] * length + frame[2][3];
    // The foot lies on the parent, so only the tip can reach beyond what the parent already
    // covers.
    box.maxX = std::max(box.maxX, x);
    box.minX = std::min(box.minX, x);
    box.maxY = std::max(box.maxY, y);
    box.minY = std::min(box.minY, y);
    box.maxZ = std::max(box.maxZ, z);
}

// Adds the n children of one parent of length s: a leader at its tip and n - 1 side branches.
// `row` is the next free row, shared by the whole recursion; a branch takes it before its subtree
// does, which keeps each subtree in one unbroken block.
void datiRami(bool hanging, double s, QM_Long g, QM_Long c, TreeSkeleton& skeleton, QM_Long& row, QM_Long n,
              double step, double angle, double const parentFrame[4][4])
{
    // A hanging tree has a negative angle, turned positive once at generation 2 and passed on so.
    // With -40, generation 1 is drawn between -50 and -30 degrees, later side branches between 30
    // and 50.
    const double passed = (g == 2 && hanging) ? -angle : angle;
    const QM_Long block = std::max<QM_Long>(TreeBlockRows(n, g, c), 1);
    double frame[4][4];

    // The leader continues the parent from its tip.
    {
        const double d = hanging ? (g == 1 ? s / 16.0 : s / 2.0) : 2.0 * s / 3.0;
        const double a = UniformDegrees(350.0, 370.0);
        const double b = (hanging && g == 2) ? kPi / 2.0 : UniformDegrees(passed - 10.0, passed + 10.0);
        AltezzaAlbero(s, a, b, d, parentFrame, frame, skeleton.box);
        WriteBranch(skeleton, row, block, g, s, a, b, d);
        ++row;
        if (g < c)
            datiRami(hanging, d, g + 1, c, skeleton, row, n, step, passed, frame);
    }
    // The side branches, each with its whole subtree before the next.
    for (QM_Long j = 0; j + 2 <= n; ++j) {
        // With n = 1 the loop is not entered, so this divisor is never 0.
        const double spread = double(n - 1);
        double p = 0.0, d = 0.0;
        if (hanging && g == 1) {
            // Evenly spaced, shorter towards the tip: for s = 1 and n = 4 the feet are at 1/3, 5/9
            // and 7/9, the lengths 1/4, 3/16 and 1/8.
            p = s / 3.0 + double(j) * (2.0 * s / 3.0) / spread;
            d = s / 4.0 - double(j) * (s / 4.0 - s / 16.0) / spread;
        } else if (hanging) {
            p = TreeUniform() * 2.0 * s / 3.0;
            d = s / 2.0;
        } else {
            p = s / 3.0 + TreeUniform() * 2.0 * s / 3.0;
            d = 2.0 * s / 3.0;
        }
        // The leader is drawn around 0 degrees, so the side branches start one step on: 90, 180
        // and 270 for n = 4.
        const double centre = double(j + 1) * step;
        const double a = UniformDegrees(centre - 10.0, centre + 10.0);
        const double b = UniformDegrees(passed - 10.0, passed + 10.0);
        AltezzaAlbero(p, a, b, d, parentFrame, frame, skeleton.box);
        WriteBranch(skeleton, row, block, g, p, a, b, d);
        ++row;
        if (g < c)
            datiRami(hanging, d, g + 1, c, skeleton, row, n, step, passed, frame);
    }
}

bool TreeGrow(QM_Long branches, QM_Long generations, double angleDegrees, TreeSkeleton& skeleton)
{
    // Cleared before the check, so a refusal leaves no earlier skeleton behind.
    skeleton = TreeSkeleton();
    if (!TreeCountsAllowed(branches, generations))
        return false;
    skeleton.rows = TreeRows(branches, generations);
    skeleton.columns = generations + 1;
    const std::size_t cells = std::size_t(skeleton.rows * skeleton.columns);
    skeleton.spostamento.assign(cells, 0.0);
    skeleton.alfa.assign(cells, 0.0);
    skeleton.beta.assign(cells, 0.0);
    skeleton.lunghezza.assign(std::size_t(skeleton.rows), 0.0);
    skeleton.ciclo.assign(std::size_t(skeleton.rows), 0.0);
    skeleton.lunghezza[0] = 1.0;  // the trunk, generation 0, column 0 zero throughout
    double frame[4][4];
    Identity(frame);
    // Row 0 is the trunk's.
    QM_Long row = 1;
    datiRami(angleDegrees < 0, 1.0, 1, generations, skeleton, row, branches, 360.0 / double(branches), angleDegrees,
             frame);
    return true;
}

// A false return can come after some parameters were already changed, so the caller must then
// discard the list.
bool TreeWriteSkeleton(QM_Params& params, TreeSkeleton const& s, QM_Long branches, QM_Long generations,
                       double angleDegrees)
{
    const QM_Long r = s.rows, c1 = s.columns;
    if (r < 1 || c1 < 1)
        return false;
    struct Array {
        char const* name;
        std::vector<double> const* cells;
        QM_Long columns;
    };
    const Array arrays[] = {{"spostamento", &s.spostamento, c1}, {"lunghezza", &s.lunghezza, 1},
                            {"alfa", &s.alfa, c1},               {"beta", &s.beta, c1},
                            {"ciclo", &s.ciclo, 1}};
    // The arrays get their new size before any cell is written, since the row and column counts
    // follow the branch and generation counts.
    for (Array const& a : arrays)
        if (params.ReDimArrayParam(QM_String(a.name), r, a.columns, true) < 0)
            return false;
    if (params.SetRealParam("enne_rami", double(branches)) < 0 ||
        params.SetRealParam("enne_cicli", double(generations)) < 0 ||
        params.SetRealParam("angolo", angleDegrees * kDegToRad) < 0)
        return false;
    for (Array const& a : arrays) {
        const QM_String name(a.name);
        for (QM_Long row = 0; row < r; ++row)
            for (QM_Long col = 0; col < a.columns; ++col)
                if (params.SetRealArrayParam(name, row, col, (*a.cells)[std::size_t(row * a.columns + col)]) < 0)
                    return false;
    }
    const QM_String box("XY_box");
    if (params.ReDimArrayParam(box, 2, 2, true) < 0)
        return false;
    // Row 0 of the box holds the minima and row 1 the maxima, x before y.
    return params.SetRealParam("max_height", s.box.maxZ) >= 0 && params.SetRealArrayParam(box, 0, 0, s.box.minX) >= 0 &&
           params.SetRealArrayParam(box, 0, 1, s.box.minY) >= 0 &&
           params.SetRealArrayParam(box, 1, 0, s.box.maxX) >= 0 &&
           params.SetRealArrayParam(box, 1, 1, s.box.maxY) >= 0;
}
