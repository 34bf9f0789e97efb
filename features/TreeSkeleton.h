// The random branch skeleton of a tree object: rows of branches given out depth first, each
// with its start distance, azimuth and elevation along its chain of ancestors, and the extent
// its branch tips reach.
#pragma once
#include "QM_BuildVariant.h"
#include "QM_Params.h"

#include <vector>

// The largest skeleton the tree dialogs allow (3 branches to depth 5 gives 364 rows, 9 to
// depth 2 gives 91): counts read from an object beyond it are refused, which also bounds
// the depth of the branch recursion.
constexpr QM_Long kTreeMaxRows = 400;

// Rows of a skeleton of n branches per branch over c generations: 1 + trunc(n) + … +
// trunc(n^c), 1 when c is 0 or less; -1 once the sum passes kTreeMaxRows.
QM_Long TreeRows(QM_Long branches, QM_Long generations);
// Rows of a block owned by a generation-g branch: 1 + Σ_{k=1..c−g} n^k; -1 past the limit.
QM_Long TreeBlockRows(QM_Long branches, QM_Long generation, QM_Long generations);
// Whether a skeleton of these counts may be grown: at least one branch and one generation,
// and no more rows than kTreeMaxRows.
bool TreeCountsAllowed(QM_Long branches, QM_Long generations);

// A uniform value in [0, 1) from the C library's generator, scaled as the variant's own
// generator was (31 bits; the Windows variant 15 of them).
double TreeUniform();

// The extent reached by the branch tips; the trunk's foot (0, 0, 0) is inside from the start.
struct TreeBox {
    double maxX = 0, minX = 0, maxY = 0, minY = 0, maxZ = 0;
};

// The skeleton arrays of YT_TREE, each row-major over (c + 1) columns where it has them.
struct TreeSkeleton {
    QM_Long rows = 0;
    QM_Long columns = 0;             // c + 1
    std::vector<double> spostamento; // rows × columns: start distance along the parent
    std::vector<double> alfa;        // rows × columns: azimuth, radians
    std::vector<double> beta;        // rows × columns: elevation, radians
    std::vector<double> lunghezza;   // rows: length of the branch
    std::vector<double> ciclo;       // rows: generation of the branch
    TreeBox box;

    double& At(std::vector<double>& column, QM_Long row, QM_Long col)
    {
        return column[std::size_t(row * columns + col)];
    }
    double Get(std::vector<double> const& column, QM_Long row, QM_Long col) const
    {
        return column[std::size_t(row * columns + col)];
    }
};

// Places one branch: its frame from the parent's, tilted by π/2 − b from the parent's axis,
// turned by a about it and moved L along it; the tip (0, 0, d) widens the box.
void AltezzaAlbero(double offset, double azimuth, double elevation, double length, double const parentFrame[4][4],
                   double frame[4][4], TreeBox& box);

// Grows the n branches of one parent of length s in generation g and their subtrees into
// rows `row` onwards; `row` ends past the last row written. The depth is c − g + 1.
void datiRami(bool hanging, double parentLength, QM_Long generation, QM_Long generations, TreeSkeleton& skeleton,
              QM_Long& row, QM_Long branches, double azimuthStep, double angle, double const frame[4][4]);

// A whole skeleton of n branches, c generations and the branch angle in degrees (negative:
// the hanging form). False, with nothing grown, when the counts are not allowed.
[[nodiscard]] bool TreeGrow(QM_Long branches, QM_Long generations, double angleDegrees, TreeSkeleton& skeleton);

// The skeleton into the object's parameters: the five arrays redimensioned and filled,
// max_height, XY_box, enne_rami, enne_cicli and angolo (radians). False when a parameter
// cannot take it.
[[nodiscard]] bool TreeWriteSkeleton(QM_Params& params, TreeSkeleton const& skeleton, QM_Long branches,
                                     QM_Long generations, double angleDegrees);
