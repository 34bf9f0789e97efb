// The importers' order-dependent rules (DXF vertex matching, crossing constraints and POINT
// filter; shapefile point, vertical and crossing thinning; SOSI curve joining) find their
// candidates through indexes. On random inputs full of near and crossing items they give
// exactly what a direct pass over every earlier item gives; those passes are written out here.
#include "DXFFile.h"
#include "ImportGrid.h"
#include "QM_BuildVariant.h"
#include "QM_Geometry.h"
#include "SHPFile.h"
#include "SOSIFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// The squared distance in plan, without z except where the caller adds it. Callers compare it with
// a squared reach, which saves the root.
double Plan2(double ax, double ay, double bx, double by) { return (ax - bx) * (ax - bx) + (ay - by) * (ay - by); }

// Whether segment a-b crosses segment c-d, as QM_Segment2D decides it; the meeting point is
// computed but dropped. Touching and shared ends count as IntersectNoExt counts them.
bool Crossing(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy)
{
    QM_Segment2D s, t;
    s.beg = {ax, ay};
    s.end = {bx, by};
    t.beg = {cx, cy};
    t.end = {dx, dy};
    API_Coord at;
    return s.IntersectNoExt(t, at);
}

// The DXF storing members as a pass over every stored item.
struct DirectDXF {
    // Must be set like the grouping of the DXFFileCls it is compared with; when off, a matched
    // vertex leaves all group numbers alone.
    bool grouping = false;
    std::vector<DXFFilePoint> points;
    std::vector<DXFFileConstraint> constraints;

    // Returns true when p is new and stored. Otherwise p takes the coordinates of the first stored
    // point that matches, so the caller's vertex changes; its group stays as it was.
    bool StoreCo(DXFFilePoint& p)
    {
        for (auto& c : points) {
            // Each axis is tested by itself and strictly, so the reach is a square around the
            // stored point and not a circle.
            if (std::fabs(c.x - p.x) < kDXFSamePoint && std::fabs(c.y - p.y) < kDXFSamePoint) {
                p.x = c.x;
                p.y = c.y;
                p.z = c.z;
                if (p.group != 0 && grouping && c.group != p.group) {
                    // The old number is copied first, because c is itself among the points
                    // renumbered below. With c in group 3 and p in group 5, all of group 3 becomes
                    // group 5.
                    const long from = c.group;
                    // Group 0 means no group: just this point joins, or else all ungrouped points
                    // would be drawn in with it.
                    if (from == 0) {
                        c.group = p.group;
                    } else {
                        for (auto& q : points)
                            if (q.group == from)
                                q.group = p.group;
                        for (auto& s : constraints)
                            if (s.group == from)
                                s.group = p.group;
                    }
                }
                return false;
            }
        }
        points.push_back(p);
        return true;
    }
    // Returns false for a constraint that repeats a stored one, in either direction, or crosses
    // one. A refused constraint isn't stored and so blocks no later one, which makes the result
    // depend on the order of the calls.
    bool Store(DXFFileConstraint const& s)
    {
        auto same = [](double ax, double ay, double bx, double by) {
            return std::fabs(ax - bx) < kDXFSamePoint && std::fabs(ay - by) < kDXFSamePoint;
        };
        for (auto const& c : constraints) {
            if ((same(s.x1, s.y1, c.x1, c.y1) && same(s.x2, s.y2, c.x2, c.y2)) ||
                (same(s.x1, s.y1, c.x2, c.y2) && same(s.x2, s.y2, c.x1, c.y1)))
                return false;
            if (Crossing(s.x1, s.y1, s.x2, s.y2, c.x1, c.y1, c.x2, c.y2))
                return false;
        }
        constraints.push_back(s);
        return true;
    }
};

// Queries between additions, across many refills of the index's levels: the segments whose
// boxes meet, boxes that only touch included, exactly as a pass over every segment finds them.
TEST(IndexedRules, TheSegmentIndexFindsEveryBoxThatMeets)
{
    // A fixed seed, as in the other tests here, so that a failure comes back on the next run.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> at(0, 500), step(-20, 20);
    ImportSegmentTree tree;
    std::vector<std::vector<double>> added;
    std::vector<std::size_t> found;
    for (std::size_t n = 0; n < 3000; ++n) {
        // Whole coordinates make boxes with exactly equal edges common, which is what tries the
        // touching case.
        const double x = std::round(at(random)), y = std::round(at(random));
        const double u = x + std::round(step(random)), v = y + std::round(step(random));
        const double margin = n % 3 == 0 ? 0.0 : 0.5;
        // The query comes before the addition, so the segment never finds itself. The order of the
        // finds isn't part of the rule, hence the sort.
        tree.Meeting(x, y, u, v, margin, found);
        std::sort(found.begin(), found.end());
        std::vector<std::size_t> want;
        for (std::size_t k = 0; k < added.size(); ++k) {
            auto const& b = added[k];
            // The margin widens the query's box alone, and equality counts as meeting. A stored
            // box from 10 to 20 meets a query starting at 20, but not one starting at 21 with
            // margin 0.5, since 20.5 is past 20.
            if (std::min(b[0], b[2]) <= std::max(x, u) + margin && std::min(x, u) - margin <= std::max(b[0], b[2]) &&
                std::min(b[1], b[3]) <= std::max(y, v) + margin && std::min(y, v) - margin <= std::max(b[1], b[3]))
                want.push_back(k);
        }
        ASSERT_EQ(found, want) << "after " << n << " segments";
        // The number given to the tree is the segment's place in added, so found and want hold the
        // same kind of number.
        tree.Add(x, y, u, v, added.size());
        added.push_back({x, y, u, v});
    }
    // After Clear, a query over the whole area must come back empty, which also shows that the
    // finds of the last query don't linger in found.
    tree.Clear();
    tree.Meeting(0, 0, 500, 500, 0, found);
    EXPECT_TRUE(found.empty());
}

// Boxes from points and slivers to boxes a million wide, near the origin and far from it,
// some reaching to infinity: each size settles in its own cells, and a query of any size
// still finds exactly the boxes that meet its own.
TEST(IndexedRules, TheSegmentIndexFindsEveryBoxThatMeetsAcrossScales)
{
    std::mt19937 random(23);
    // The exponents scale a fraction between -1 and 1 by 2^-12 up to 2^6, so widths and heights
    // run from slivers to 64, in either direction.
    std::uniform_int_distribution<int> exponent(-12, 6), place(0, 3);
    std::uniform_real_distribution<double> unit(-1, 1);
    // Near 1e12 neighbouring doubles lie about 0.00012 apart, so the smallest widths vanish when
    // added and such a box shrinks to a point or a line.
    const double origins[] = {0, -3.5e3, 6.6e6, 1e12};
    const double inf = std::numeric_limits<double>::infinity();
    ImportSegmentTree tree;
    std::vector<std::vector<double>> added;
    std::vector<std::size_t> found;
    // The same rule as in the test before, for boxes that may have an infinite edge: infinity <=
    // infinity holds, so two boxes open to the same side meet on that axis.
    auto meets = [](std::vector<double> const& b, std::vector<double> const& q, double margin) {
        return std::fmin(b[0], b[2]) <= std::fmax(q[0], q[2]) + margin &&
               std::fmin(q[0], q[2]) - margin <= std::fmax(b[0], b[2]) &&
               std::fmin(b[1], b[3]) <= std::fmax(q[1], q[3]) + margin &&
               std::fmin(q[1], q[3]) - margin <= std::fmax(b[1], b[3]);
    };
    for (std::size_t n = 0; n < 2500; ++n) {
        const double o = origins[place(random)];
        const double x = o + 100 * unit(random), y = o + 100 * unit(random);
        double w = std::ldexp(unit(random), exponent(random)), h = std::ldexp(unit(random), exponent(random));
        if (n % 7 == 0)
            w = h = 0;  // a point
        if (n % 11 == 0)
            w = 0;  // a vertical segment
        std::vector<double> b = {x, y, x + w, y + h};
        // Set after the box is built, so it also overrides the zero width of a point. For n 97 the
        // box is open to the right, for n 194 to the left.
        if (n % 97 == 0)
            b[2] = n % 2 ? inf : -inf;
        const double margin = n % 3 == 0 ? 0.0 : std::ldexp(1, exponent(random));
        tree.Meeting(b[0], b[1], b[2], b[3], margin, found);
        std::sort(found.begin(), found.end());
        std::vector<std::size_t> want;
        for (std::size_t k = 0; k < added.size(); ++k)
            if (meets(added[k], b, margin))
                want.push_back(k);
        ASSERT_EQ(found, want) << "after " << n << " segments";
        tree.Add(b[0], b[1], b[2], b[3], added.size());
        added.push_back(b);
    }
}

// Every point closer than the reach in x and in y, or just at it, is proposed, and once, with
// cells of twice the reach or far larger, on coordinates small and large enough for rounding
// to matter.
TEST(IndexedRules, ThePointGridProposesEveryPointWithinTheReachOnce)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<double> unit(-1, 1);
    struct Case {
        // The reach and the cell are what the grid's constructor takes; the origin is where the
        // points are scattered. A cell of 1e-3 is twenty times the reach of 5e-5.
        double reach, cell, origin;
    };
    // At 6.6e6 doubles are about 1e-9 apart, at 1e9 about 1e-7, so the distances between points
    // there carry a rounding error that the grid has to allow for.
    const Case cases[] = {{5e-5, 0, 0}, {5e-5, 1e-3, 0}, {5e-5, 1e-3, 6.6e6}, {25, 0, 5e5}, {0.1, 0, -1e9}};
    for (Case const& c : cases) {
        ImportPointGrid grid(c.reach, c.cell);
        std::vector<std::pair<double, double>> at;
        for (int n = 0; n < 2000; ++n) {
            // The points fill a square eight reaches wide, dense enough that each new one has many
            // earlier points within reach.
            double x = c.origin + 4 * c.reach * unit(random), y = c.origin + 4 * c.reach * unit(random);
            if (n % 5 == 0 && !at.empty()) {
                // Exactly the reach (as the coordinates round) away from an earlier point.
                const auto& e = at[std::size_t(random()) % at.size()];
                x = e.first + (n % 2 ? c.reach : -c.reach);
                y = e.second;
            }
            std::vector<std::size_t> proposed;
            grid.ForNear(x, y, [&](std::size_t k) { proposed.push_back(k); });
            std::sort(proposed.begin(), proposed.end());
            // Once sorted, a point proposed twice would stand beside itself.
            ASSERT_TRUE(std::adjacent_find(proposed.begin(), proposed.end()) == proposed.end());
            // The check goes one way: a near point may not be missing, but points farther off may
            // be proposed. Whoever uses the grid must still measure each proposal.
            for (std::size_t k = 0; k < at.size(); ++k) {
                // Measured on the rounded coordinates. A point placed one reach away may land a
                // hair beyond it, and then it isn't demanded.
                if (std::fabs(at[k].first - x) <= c.reach && std::fabs(at[k].second - y) <= c.reach) {
                    ASSERT_TRUE(std::binary_search(proposed.begin(), proposed.end(), k))
                        << "reach " << c.reach << " origin " << c.origin << ", point " << k << " of " << n;
                }
            }
            grid.Add(x, y, at.size());
            at.emplace_back(x, y);
        }
    }
}

TEST(IndexedRules, DXFMatchingAndCrossingKeepWhatAPassOverEveryStoredItemKeeps)
{
    std::mt19937 random(57);
    for (int round = 0; round < 40; ++round) {
        const bool grouping = round % 2 == 1;
        // Vertices on a coarse lattice, some moved by less than the matching reach.
        std::uniform_int_distribution<int> lattice(0, 12);
        // Two moved copies of one lattice node can lie up to 1.2e-4 apart on an axis, while the
        // nodes themselves are 0.5 apart.
        std::uniform_real_distribution<double> jitter(-6e-5, 6e-5);
        DXFFileCls r;
        r.grouping = grouping;
        DirectDXF direct;
        direct.grouping = grouping;
        // Each axis is moved on about one draw in three. The height is drawn freely, so vertices
        // on one node mostly differ in z and show that matching goes by x and y.
        auto vertex = [&] {
            DXFFilePoint p;
            p.x = lattice(random) * 0.5 + (random() % 3 == 0 ? jitter(random) : 0);
            p.y = lattice(random) * 0.5 + (random() % 3 == 0 ? jitter(random) : 0);
            p.z = lattice(random);
            return p;
        };
        for (int entity = 0; entity < 150; ++entity) {
            // Each entity starts in a group of its own, so groups can merge only through vertices
            // that match.
            const long group = grouping ? ++r.groupCounter : 0;
            DXFFilePoint a = vertex(), b = vertex();
            a.group = b.group = group;
            // Copied before the first call, because both sides overwrite a vertex that matches and
            // each needs the untouched one.
            DXFFilePoint a2 = a, b2 = b;
            bool stored = false;
            r.StoreConstraintCo(a, stored);
            EXPECT_EQ(stored, direct.StoreCo(a2));
            r.StoreConstraintCo(b, stored);
            EXPECT_EQ(stored, direct.StoreCo(b2));
            // Built after both vertices are stored, so it carries the coordinates they were
            // matched to. Both sides get this same constraint, which keeps their crossing tests on
            // equal input.
            const DXFFileConstraint s{a.x, a.y, a.z, b.x, b.y, b.z, 0, group};
            r.StoreConstraint(s, stored);
            EXPECT_EQ(stored, direct.Store(s));
        }
        ASSERT_EQ(r.constraintPoints.size(), direct.points.size());
        // Compared place by place and without tolerance: the order of storing has to agree, not
        // just the set of points.
        for (std::size_t i = 0; i < direct.points.size(); ++i) {
            EXPECT_EQ(r.constraintPoints[i].x, direct.points[i].x);
            EXPECT_EQ(r.constraintPoints[i].y, direct.points[i].y);
            EXPECT_EQ(r.constraintPoints[i].group, direct.points[i].group);
        }
        ASSERT_EQ(r.constraints.size(), direct.constraints.size());
        for (std::size_t i = 0; i < direct.constraints.size(); ++i) {
            EXPECT_EQ(r.constraints[i].x1, direct.constraints[i].x1);
            EXPECT_EQ(r.constraints[i].y2, direct.constraints[i].y2);
            EXPECT_EQ(r.constraints[i].group, direct.constraints[i].group);
        }
        // POINTs on constraint points are marked as a pass over every constraint point marks them.
        r.points.clear();
        for (int k = 0; k < 100; ++k)
            r.points.push_back(vertex());
        // Set by hand to the number of points pushed above, since no file was read to count them.
        r.imported = 100;
        std::vector<long> want;
        // A point on a constraint point is expected to stay in the list with group -1, and any
        // other to keep its group. This is worked out before the cut changes the groups.
        for (auto const& p : r.points) {
            bool on = false;
            for (auto const& c : direct.points)
                on = on || (std::fabs(c.x - p.x) < kDXFSamePoint && std::fabs(c.y - p.y) < kDXFSamePoint);
            want.push_back(on ? -1 : p.group);
        }
        r.CutPointsOfConstraints();
        for (std::size_t k = 0; k < want.size(); ++k)
            EXPECT_EQ(r.points[k].group, want[k]) << k;
    }
}

TEST(IndexedRules, DXFPointFilterKeepsWhatAPassOverTheKeptPointsKeeps)
{
    std::mt19937 random(58);
    std::uniform_real_distribution<double> at(0, 3);
    for (double distance : {0.1, 0.25, 1.0}) {
        // The smallest DXF text for the reader: pairs of a code line and a value line, with all
        // the points on the one layer P.
        std::string bytes = "0\nSECTION\n2\nENTITIES\n";
        std::vector<std::pair<double, double>> all;
        for (int k = 0; k < 400; ++k) {
            // Coordinates are multiples of 0.025, so each distance tried is a whole number of
            // steps (4, 10 and 40) and pairs lying right at the limit do occur.
            const double x = std::round(at(random) * 40) / 40, y = std::round(at(random) * 40) / 40;
            all.emplace_back(x, y);
            bytes += "0\nPOINT\n8\nP\n10\n" + std::to_string(x) + "\n20\n" + std::to_string(y) + "\n";
        }
        bytes += "0\nENDSEC\n0\nEOF\n";
        DXFFileCls r;
        r.distance = distance;
        kvinput::Failure why;
        ASSERT_EQ(r.ReadPairsAndLayers(bytes, why), 0) << why.Describe();
        // The layer list exists once the pairs are read, and the choice must be made before
        // ReadChosen, which goes by it.
        r.layers[0].import = true;
        r.ReadChosen();
        std::vector<std::pair<double, double>> kept;
        for (auto const& [x, y] : all) {
            // The numbers take the same way as in the file, through the text and Unit, so the
            // results can be compared for exact equality.
            const double px = r.Unit(std::stod(std::to_string(x))), py = r.Unit(std::stod(std::to_string(y)));
            // Measured against kept points alone. With distance 0.1 and points at 0, 0.075 and
            // 0.15, the second goes and the third stays, as the dropped second no longer counts.
            bool near = false;
            for (auto const& [kx, ky] : kept)
                near = near || Plan2(kx, ky, px, py) < distance * distance;
            if (!near)
                kept.emplace_back(px, py);
        }
        ASSERT_EQ(r.points.size(), kept.size()) << distance;
        for (std::size_t i = 0; i < kept.size(); ++i) {
            EXPECT_EQ(r.points[i].x, kept[i].first);
            EXPECT_EQ(r.points[i].y, kept[i].second);
        }
    }
}

TEST(IndexedRules, ShapefileThinningsKeepWhatPassesOverEveryEarlierPointKeep)
{
    std::mt19937 random(59);
    std::uniform_int_distribution<int> lattice(0, 30);
    for (int round = 0; round < 20; ++round) {
        const double d = 0.3 + 0.1 * (round % 5);
        // The point thinning.
        ShapeCls s;
        s.loadData.nodeMinDistance = d;
        for (int k = 0; k < 300; ++k) {
            SHPEntityData e;
            e.shapeType = 1;
            e.x = lattice(random) * 0.125;
            e.y = lattice(random) * 0.125;
            // The row serves as a name tag: after thinning it tells which of the 300 points are
            // left.
            e.row = k;
            s.entities.push_back(e);
        }
        // Holds the places of the points kept so far. A point survives if none of these is closer
        // than d, so the earlier of two near points wins.
        std::vector<std::int64_t> want;
        for (std::size_t i = 0; i < s.entities.size(); ++i) {
            bool near = false;
            for (std::int64_t k : want)
                near = near || Plan2(s.entities[std::size_t(k)].x, s.entities[std::size_t(k)].y, s.entities[i].x,
                                     s.entities[i].y) < d * d;
            if (!near)
                want.push_back(std::int64_t(i));
        }
        s.FilterPoints();
        ASSERT_EQ(s.entities.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i)
            EXPECT_EQ(s.entities[i].row, want[i]);

        // The vertical thinning, with the cells its grid gives.
        ShapeCls v;
        v.loadData.verticalThinning = true;
        v.loadData.nodeMinDistance = d;
        // The running number k is read back later as entity, to tell which coordinates survive.
        for (int k = 0; k < 300; ++k)
            v.meshCoords.push_back({lattice(random) * 0.125, lattice(random) * 0.125, lattice(random) * 0.05, 0, 0, k, 0});
        v.meshCoords.push_back({10, 10, 0, 0, 0, 300, 0});  // widens the grid past the cluster
        // Copied first, because ApplyZFilter thins v.meshCoords in place.
        std::vector<SHPMeshCoord> cells = v.meshCoords;
        v.ApplyZFilter();
        {
            // The same cells: one coordinate alone is kept, so the grid can be read back.
            double xmin = 1e308, ymin = 1e308, xmax = -1e308, ymax = -1e308;
            for (auto const& c : cells) {
                xmin = std::min(xmin, c.x);
                ymin = std::min(ymin, c.y);
                xmax = std::max(xmax, c.x);
                ymax = std::max(ymax, c.y);
            }
            const double w = xmax - xmin, h = ymax - ymin;
            // Rounding down makes a cell at least d wide, so two points closer than d are at most
            // one cell apart. With a width of 10 and d 0.3 there are 33 columns, each about 0.303
            // wide.
            const double columns = std::trunc(w / d), rows = std::trunc(h / d);
            for (auto& c : cells) {
                // The extra point at 10, 10 keeps w and h above zero. With xmin 0, x 3.0 falls in
                // column 9 (3 * 33 / 10 = 9.9), and the largest x gets the number 33 itself.
                c.column = std::int32_t(std::trunc((c.x - xmin) * columns / w));
                c.row = std::int32_t(std::trunc((c.y - ymin) * rows / h));
            }
        }
        std::vector<char> dropped(cells.size(), 0);
        std::vector<long> kept;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            // A dropped coordinate drops no others, so the outcome depends on the order of the
            // list.
            if (dropped[i])
                continue;
            kept.push_back(cells[i].entity);
            for (std::size_t j = i + 1; j < cells.size(); ++j) {
                // Coordinates two or more cells apart on either axis are passed over without
                // measuring.
                if (dropped[j] || std::abs(cells[i].column - cells[j].column) >= 2 ||
                    std::abs(cells[i].row - cells[j].row) >= 2)
                    continue;
                // Height counts in this distance: two coordinates at the same place in plan both
                // stay when their heights differ by d or more.
                const double dz = cells[i].z - cells[j].z;
                if (Plan2(cells[i].x, cells[i].y, cells[j].x, cells[j].y) + dz * dz < d * d)
                    dropped[j] = 1;
            }
        }
        ASSERT_EQ(v.meshCoords.size(), kept.size());
        for (std::size_t i = 0; i < kept.size(); ++i)
            EXPECT_EQ(v.meshCoords[i].entity, kept[i]);

        // The crossing test of the constraints of chains.
        ShapeCls c;
        c.loadData.withContours = true;
        for (int chain = 0; chain < 40; ++chain)
            for (int k = 0; k < 6; ++k)
                c.meshCoords.push_back({lattice(random) * 0.25, lattice(random) * 0.25, 0, 0, 0, chain, chain});
        c.ExtractConstraints();
        // The candidates before the crossing test: each pair of neighbours within one chain.
        // Points 0 to 5 give five constraints, and 5 to 6 gives none because the chain changes
        // there.
        std::vector<SHPConstraintData> all;
        for (std::size_t i = 1; i < c.meshCoords.size(); ++i)
            if (c.meshCoords[i].chain == c.meshCoords[i - 1].chain)
                all.push_back({long(i - 1), long(i), true});
        auto ends = [&](SHPConstraintData const& e, double out[4]) {
            out[0] = c.meshCoords[std::size_t(e.first)].x;
            out[1] = c.meshCoords[std::size_t(e.first)].y;
            out[2] = c.meshCoords[std::size_t(e.second)].x;
            out[3] = c.meshCoords[std::size_t(e.second)].y;
        };
        // Goes in order, and a constraint already ruled out rules out no others, so the earlier of
        // two crossing ones stays.
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (!all[i].valid)
                continue;
            double a[4];
            ends(all[i], a);
            for (std::size_t j = i + 1; j < all.size(); ++j) {
                // The next constraint of the same chain starts where this one ends, and that
                // shared point must not count as a crossing. Constraints farther along the chain
                // are tested like any others.
                if (!all[j].valid || (j == i + 1 && all[j].first == all[i].second))
                    continue;
                double b[4];
                ends(all[j], b);
                if (Crossing(a[0], a[1], a[2], a[3], b[0], b[1], b[2], b[3]))
                    all[j].valid = false;
            }
        }
        std::vector<std::pair<long, long>> want2, got;
        for (auto const& e : all)
            if (e.valid)
                want2.emplace_back(e.first, e.second);
        for (auto const& e : c.constraints)
            got.emplace_back(e.first, e.second);
        EXPECT_EQ(got, want2);
    }
}

TEST(IndexedRules, SOSICurveJoiningJoinsWhatAPassOverEveryLaterCurveJoins)
{
    if (!kv::kWindowsVariant)
        GTEST_SKIP() << "only the Windows variant joins the curves of its objects";
    std::mt19937 random(60);
    std::uniform_int_distribution<int> lattice(0, 25);
    for (int round = 0; round < 10; ++round) {
        std::string text = ".HODE\n...ENHET 1\n";
        for (int k = 0; k < 120; ++k) {
            text += ".KURVE " + std::to_string(k + 1) + ":\n..OBJTYPE T\n..N\xC3\x98H\n";
            // The bound is drawn anew at each check, which gives two to four points per curve.
            for (int i = 0; i < 2 + int(random() % 3); ++i)
                text += std::to_string(lattice(random)) + " " + std::to_string(lattice(random)) + " " +
                        std::to_string(1 + random() % 2) + "\n";
        }
        text += ".SLUTT\n";
        // Reads the same text with a fresh reader each time: kind 0 gives the curves as they
        // stand, kind 1 the joined ones.
        auto read = [&](int kind) {
            SOSIFileCls r;
            r.kind = 3;
            r.importKind = kind;
            r.filterDistance = 0;
            r.files.emplace_back();
            kvinput::Failure why;
            EXPECT_EQ(r.ReadBytes(text, r.files[0], why), 0) << why.Describe();
            // The types become known by ReadBytes and must be marked before ImportData takes the
            // objects of the marked ones.
            for (auto& t : r.objTypes)
                t.import = true;
            r.ImportData();
            return r.objects;
        };
        std::vector<SOSIData> objects = read(0);
        const std::vector<SOSIData> joined = read(1);
        // The joining as a pass of each curve over every later one.
        const API_Coord3D kBreak{999, 999, 999};
        auto same3 = [](API_Coord3D const& a, API_Coord3D const& b) {
            return std::fabs(a.x - b.x) < 1e-7 && std::fabs(a.y - b.y) < 1e-7 && std::fabs(a.z - b.z) < 1e-7;
        };
        auto same2 = [](API_Coord3D const& a, API_Coord3D const& b) {
            return std::fabs(a.x - b.x) < 1e-7 && std::fabs(a.y - b.y) < 1e-7;
        };
        for (std::size_t a = 0; a < objects.size(); ++a) {
            // The curve's own coordinates, copied before anything joins it. If A shares a point
            // with B, and C shares one with B but not with A, then C isn't joined to A.
            const std::vector<API_Coord3D> before = objects[a].coords;
            for (std::size_t b = a + 1; b < objects.size();) {
                bool shares = false;
                for (auto const& p : before)
                    for (auto const& q : objects[b].coords)
                        shares = shares || same3(p, q);
                if (!shares) {
                    ++b;
                    continue;
                }
                auto& to = objects[a].coords;
                // One break parts the two curves; a curve that already ends with a break gets no
                // second one.
                if (to.empty() || !same2(to.back(), kBreak))
                    to.push_back(kBreak);
                // At i 0 the last coordinate is the break just ensured, so the first coordinate is
                // left out only if it equals the break in plan. A shared point is therefore
                // repeated, not merged.
                for (std::size_t i = 0; i < objects[b].coords.size(); ++i)
                    if (!(i == 0 && same2(to.back(), objects[b].coords[0])))
                        to.push_back(objects[b].coords[i]);
                // Erased after its coordinates are copied. The next curve slides into place b, so
                // b isn't advanced; a lies before b, so objects[a] stays put.
                objects.erase(objects.begin() + std::ptrdiff_t(b));
            }
        }
        ASSERT_EQ(joined.size(), objects.size());
        for (std::size_t i = 0; i < objects.size(); ++i) {
            // The joined object keeps the id of its earliest curve, and its coordinates must come
            // in the same order, breaks included.
            EXPECT_EQ(joined[i].id, objects[i].id);
            ASSERT_EQ(joined[i].coords.size(), objects[i].coords.size()) << i;
            for (std::size_t k = 0; k < objects[i].coords.size(); ++k)
                EXPECT_TRUE(same3(joined[i].coords[k], objects[i].coords[k])) << i << " " << k;
        }
    }
}

}  // namespace
