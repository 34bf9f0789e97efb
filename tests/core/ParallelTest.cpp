// BaseCls::Parallel: straight chains against Shapely's mitred parallel_offset, arc chains
// against their analytic radii and meeting points, and the small cases of the offsets.
#include "AddonSession.h"
#include "Object.h"
#include "Shapely.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

PrimPoly Line(API_Coord p, API_Coord q)
{
    return {p, q, true, {0, 0}, {0, 0}, 0};
}

// The arc around c from p by the signed sweep.
PrimPoly Arc(API_Coord c, API_Coord p, double sweep)
{
    const double r = std::hypot(p.x - c.x, p.y - c.y), t = std::atan2(p.y - c.y, p.x - c.x);
    const API_Coord q{c.x + r * std::cos(t + sweep), c.y + r * std::sin(t + sweep)};
    const API_Coord m{c.x + r * std::cos(t + sweep / 2), c.y + r * std::sin(t + sweep / 2)};
    return {p, q, false, m, c, r};
}

void SetBase(BaseCls& base, const std::vector<PrimPoly>& chain)
{
    base.primPolys.Reset();
    for (const PrimPoly& p : chain)
        base.primPolys.AddData(p, -1);
}

std::vector<PrimPoly> Vec(const QM_List<PrimPoly>& l)
{
    return std::vector<PrimPoly>(*l.handle, *l.handle + l.count);
}

std::vector<API_Coord> Points(const std::vector<PrimPoly>& chain)
{
    std::vector<API_Coord> v;
    if (chain.empty())
        return v;
    v.push_back(chain[0].beg);
    for (const PrimPoly& p : chain)
        v.push_back(p.end);
    return v;
}

std::vector<PrimPoly> Offset(const std::vector<PrimPoly>& chain, bool right, double d, bool regularize)
{
    BaseCls base;
    SetBase(base, chain);
    QM_List<PrimPoly> result;
    base.Parallel(right, d, result, regularize);
    return Vec(result);
}

bool Near(API_Coord a, API_Coord b, double tol) { return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol; }

// A chain of segments that turns by 15 to 60 degrees each time and never comes back near
// itself, so that its offsets at 0.5 do not fold.
std::vector<PrimPoly> Chain(std::mt19937& rng, int n)
{
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<PrimPoly> chain;
    API_Coord p{0, 0};
    double heading = kQM_TwoPi * unit(rng);
    double turnSign = 1;
    for (int i = 0; i < n; ++i) {
        const double len = 3 + 3 * unit(rng);
        const API_Coord q{p.x + len * std::cos(heading), p.y + len * std::sin(heading)};
        chain.push_back(Line(p, q));
        p = q;
        turnSign = -turnSign;  // alternate, so the chain wanders instead of curling up
        heading += turnSign * (kQM_Pi / 12 + (kQM_Pi / 4) * unit(rng));
    }
    return chain;
}

std::string Wkt(const std::vector<API_Coord>& pts)
{
    std::ostringstream s;
    s.precision(17);
    s << "LINESTRING (";
    for (std::size_t i = 0; i < pts.size(); ++i)
        s << (i ? ", " : "") << pts[i].x << " " << pts[i].y;
    s << ")";
    return s.str();
}

TEST(Parallel, StraightChainsMatchShapelysMitredOffsets)
{
    kvtest::AddonSession session;
    std::mt19937 rng(3);
    std::ostringstream input;
    input.precision(17);
    struct Run {
        std::vector<API_Coord> ours;
        std::string what;
    };
    std::vector<Run> runs;
    for (int k = 0; k < 16; ++k) {
        const std::vector<PrimPoly> chain = Chain(rng, 2 + k % 6);
        for (bool right : {false, true})
            for (bool regularize : {false, true}) {
                const std::vector<API_Coord> ours = Points(Offset(chain, right, 0.5, regularize));
                runs.push_back({ours, "chain " + std::to_string(k) + (right ? " right" : " left") +
                                          (regularize ? " regularised" : "")});
                input << Wkt(Points(chain)) << ";" << (right ? "right" : "left") << "\n";
            }
    }
    // Parallel returns the right-hand offset from the base line's end back to its start;
    // Shapely's direction for it depends on its release, so it is brought to that order.
    const std::string answer = kvtest::RunShapely(R"(
out = []
for line in open(sys.argv[1]):
    text, side = line.rstrip("\n").split(";")
    base = wkt.loads(text)
    coords = list(base.parallel_offset(0.5, side, join_style=2, mitre_limit=1000.0).coords)
    if side == "right" and Point(coords[0]).distance(Point(base.coords[0])) < Point(coords[0]).distance(Point(base.coords[-1])):
        coords.reverse()
    out.append(" ".join("%.12f %.12f" % c for c in coords))
open(sys.argv[2], "w").write("\n".join(out))
)",
                                                  input.str());
    std::istringstream lines(answer);
    for (const Run& r : runs) {
        std::string line;
        ASSERT_TRUE(std::getline(lines, line)) << r.what;
        std::istringstream nums(line);
        std::vector<API_Coord> theirs;
        for (API_Coord c; nums >> c.x >> c.y;)
            theirs.push_back(c);
        ASSERT_EQ(r.ours.size(), theirs.size()) << r.what;
        for (std::size_t i = 0; i < theirs.size(); ++i)
            EXPECT_TRUE(Near(r.ours[i], theirs[i], 1e-6))
                << r.what << " vertex " << i << ": " << r.ours[i].x << " " << r.ours[i].y << " vs " << theirs[i].x
                << " " << theirs[i].y;
    }
}

TEST(Parallel, ArcChainsMeetAtTheAnalyticPoints)
{
    kvtest::AddonSession session;
    // A line, then an arc turning left that meets it at an angle: left offset by 1 meets the
    // line y = 1 on the circle of radius 4 around (13, 4).
    const std::vector<PrimPoly> lineArc = {Line({0, 0}, {10, 0}), Arc({13, 4}, {10, 0}, kQM_Pi - std::atan2(4.0, 3.0))};
    for (bool regularize : {false, true}) {
        SCOPED_TRACE(regularize ? "regularised" : "plain");
        const auto left = Offset(lineArc, false, 1, regularize);
        ASSERT_EQ(left.size(), 2u);
        const API_Coord x{13 - std::sqrt(7.0), 1};
        EXPECT_TRUE(left[0].isLine);
        EXPECT_TRUE(Near(left[0].beg, {0, 1}, 1e-9));
        EXPECT_TRUE(Near(left[0].end, x, 1e-9));
        EXPECT_TRUE(Near(left[1].beg, x, 1e-9));
        EXPECT_NEAR(left[1].radius, 4, 1e-9);
        EXPECT_NEAR(std::hypot(left[1].mid.x - 13, left[1].mid.y - 4), 4, 1e-9);
        EXPECT_TRUE(Near(left[1].end, {17, 4}, 1e-9));
    }
    // Right offset: the circle grows to 6 and the line y = -1 meets it further out; the chain
    // comes back reversed.
    const auto right = Offset(lineArc, true, 1, false);
    ASSERT_EQ(right.size(), 2u);
    const API_Coord x{13 - std::sqrt(36.0 - 25.0), -1};
    EXPECT_TRUE(Near(right[0].beg, {19, 4}, 1e-9));
    EXPECT_NEAR(right[0].radius, 6, 1e-9);
    EXPECT_TRUE(Near(right[0].end, x, 1e-9));
    EXPECT_TRUE(Near(right[1].end, {0, -1}, 1e-9));

    // Two arcs meeting at an angle: the join lies on both offset circles, next to the old one.
    const PrimPoly a1 = Arc({0, 0}, {5, 0}, kQM_Pi / 2);
    const PrimPoly a2 = Arc({5, 10}, {0, 5}, -kQM_Pi / 4);
    for (bool right : {false, true}) {
        const auto out = Offset({a1, a2}, right, 0.5, false);
        ASSERT_EQ(out.size(), 2u);
        const PrimPoly& first = right ? out[1] : out[0];
        const PrimPoly& second = right ? out[0] : out[1];
        const double r1 = right ? 5.5 : 4.5, r2 = std::hypot(5, 5) + (right ? -0.5 : 0.5);
        EXPECT_NEAR(first.radius, r1, 1e-9);
        EXPECT_NEAR(second.radius, r2, 1e-9);
        const API_Coord join = right ? out[0].end : out[0].end;
        EXPECT_NEAR(std::hypot(join.x, join.y), r1, 1e-9);
        EXPECT_NEAR(std::hypot(join.x - 5, join.y - 10), r2, 1e-9);
        EXPECT_LT(std::hypot(join.x, join.y - 5), 2.0);
        EXPECT_TRUE(Near(out[0].end, out[1].beg, 1e-12));
    }
}

TEST(Parallel, EdgeCases)
{
    kvtest::AddonSession session;
    // Two segments: a mitred corner at the offset lines' intersection.
    auto two = Offset({Line({0, 0}, {10, 0}), Line({10, 0}, {10, 10})}, false, 1, false);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_TRUE(Near(two[0].end, {9, 1}, 1e-9));
    EXPECT_TRUE(Near(two[1].beg, {9, 1}, 1e-9));
    // Three collinear segments and a corner: end to start, then the mitre.
    auto collinear = Offset({Line({0, 0}, {2, 0}), Line({2, 0}, {5, 0}), Line({5, 0}, {9, 0}), Line({9, 0}, {9, -4})},
                            false, 1, false);
    ASSERT_EQ(collinear.size(), 4u);
    EXPECT_TRUE(Near(collinear[0].end, {2, 1}, 1e-9));
    EXPECT_TRUE(Near(collinear[1].beg, {2, 1}, 1e-9));
    EXPECT_TRUE(Near(collinear[2].end, {10, 1}, 1e-9));
    EXPECT_TRUE(Near(collinear[3].beg, {10, 1}, 1e-9));
    // An arc of radius 2 offset toward its centre: by 3 it goes, by exactly 2 it stays at 0.
    const PrimPoly arc = Arc({0, 0}, {2, 0}, kQM_Pi / 2);  // turns left: the left side is inside
    EXPECT_TRUE(Offset({arc}, false, 3, false).empty());
    auto zero = Offset({arc}, false, 2, false);
    ASSERT_EQ(zero.size(), 1u);
    EXPECT_EQ(zero[0].radius, 0);
    EXPECT_NEAR(Offset({arc}, true, 3, false)[0].radius, 5, 1e-12);
    // Without regularisation the left parallel starts near the first point, the right one
    // near the last.
    const std::vector<PrimPoly> open = {Line({0, 0}, {10, 0}), Line({10, 0}, {15, 5})};
    EXPECT_TRUE(Near(Offset(open, false, 1, false).front().beg, {0, 1}, 1e-9));
    EXPECT_TRUE(Near(Offset(open, true, 1, false).front().beg, {15 + std::sqrt(0.5), 5 - std::sqrt(0.5)}, 1e-9));
    // An empty base line gives an empty result.
    EXPECT_TRUE(Offset({}, false, 1, true).empty());
}

bool Simple(const std::vector<PrimPoly>& chain)
{
    const std::vector<API_Coord> pts = Points(chain);
    for (std::size_t i = 0; i + 1 < pts.size(); ++i)
        for (std::size_t j = i + 2; j + 1 < pts.size(); ++j) {
            QM_Segment2D a{pts[i], pts[i + 1]};
            API_Coord x;
            if (a.Intersect(pts[j], pts[j + 1], x))
                return false;
        }
    return true;
}

TEST(Parallel, RegularisationRemovesTheLoopOfATightBend)
{
    kvtest::AddonSession session;
    // A zig-zag whose inner offsets cross inside the sharp bend.
    const std::vector<PrimPoly> zigzag = {Line({0, 0}, {10, 0}), Line({10, 0}, {10, 1}), Line({10, 1}, {9, 1.2}),
                                          Line({9, 1.2}, {9, 5})};
    const auto plain = Offset(zigzag, false, 1, false);
    ASSERT_FALSE(Simple(plain));
    const auto clean = Offset(zigzag, false, 1, true);
    ASSERT_FALSE(clean.empty());
    EXPECT_TRUE(Simple(clean));
    EXPECT_LT(clean.size(), plain.size());
    EXPECT_TRUE(Near(clean.front().beg, plain.front().beg, 1e-6));
    EXPECT_TRUE(Near(clean.back().end, plain.back().end, 1e-6));
    for (const PrimPoly& p : clean)
        EXPECT_TRUE(p.isLine);
}

}  // namespace

namespace {

// An offset that crosses the base line splits the band: no regularised polygon holds the
// whole base line, and the parallel stays as computed.
TEST(Parallel, NoPolygonHoldingTheBaseLineLeavesTheParallel)
{
    kvtest::AddonSession session;
    const std::vector<PrimPoly> hook = {Line({0, 0}, {10, 0}), Line({10, 0}, {10, 0.6}), Line({10, 0.6}, {9.5, 0.6}),
                                        Line({9.5, 0.6}, {9.5, 8})};
    const auto plain = Offset(hook, false, 1, false);
    const auto regular = Offset(hook, false, 1, true);
    ASSERT_EQ(regular.size(), plain.size());
    for (std::size_t k = 0; k < plain.size(); ++k) {
        EXPECT_TRUE(Near(regular[k].beg, plain[k].beg, 1e-12)) << k;
        EXPECT_TRUE(Near(regular[k].end, plain[k].end, 1e-12)) << k;
    }
}

}  // namespace

namespace {

std::vector<PrimPoly> Polyline(const std::vector<API_Coord>& v)
{
    std::vector<PrimPoly> chain;
    for (std::size_t i = 0; i + 1 < v.size(); ++i)
        chain.push_back(Line(v[i], v[i + 1]));
    return chain;
}

double DistanceToChain(API_Coord p, const std::vector<API_Coord>& base)
{
    double best = 1e300;
    for (std::size_t i = 0; i + 1 < base.size(); ++i) {
        const API_Coord a = base[i], b = base[i + 1];
        const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
        const double t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
        best = std::min(best, std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy));
    }
    return best;
}

struct Shape {
    std::string name;
    std::vector<API_Coord> line;
    bool right;
    double distance;
    // How the regularised parallel is judged: against Shapely's mitred offset, or, where the
    // inner side of a short bend collapses, by the distance of its vertices alone, or, where it
    // collapses whole, as the longest true stretch of an offset line (below).
    enum { kShapely, kDistance, kCollapsed } check;
};

// The longest stretch of the offset lines of a line collapsed whole on one side that keeps the
// whole distance from the line, found by sampling each offset line finely; empty when none.
std::vector<API_Coord> LongestTrueStretch(const Shape& s)
{
    constexpr int kSamples = 4000;
    std::vector<API_Coord> best;
    double longest = 0;
    for (std::size_t i = 0; i + 1 < s.line.size(); ++i) {
        const API_Coord a = s.line[i], b = s.line[i + 1];
        const double len = std::hypot(b.x - a.x, b.y - a.y);
        const double nx = (s.right ? 1 : -1) * (b.y - a.y) / len, ny = (s.right ? -1 : 1) * (b.x - a.x) / len;
        auto at = [&](int k) {
            const double t = double(k) / kSamples;
            return API_Coord{a.x + t * (b.x - a.x) + s.distance * nx, a.y + t * (b.y - a.y) + s.distance * ny};
        };
        int from = -1;
        for (int k = 0; k <= kSamples + 1; ++k) {
            const bool far = k <= kSamples && DistanceToChain(at(k), s.line) >= s.distance * (1 - 1e-9);
            if (far && from < 0)
                from = k;
            if (!far && from >= 0) {
                if ((k - 1 - from) * len / kSamples > longest) {
                    longest = (k - 1 - from) * len / kSamples;
                    best = {at(from), at(k - 1)};
                }
                from = -1;
            }
        }
    }
    return best;
}

// Vs opening to +x with the given half angle, arms of lengths l1 and l2, turned by `turn`.
std::vector<Shape> Vs()
{
    std::vector<Shape> shapes;
    const double d = 1.0;
    for (int deg = 3; deg <= 45; deg += 3)
        for (auto [l1, l2] : std::vector<std::pair<double, double>>{{3, 3.4}, {6, 4}, {12, 14}})
            for (bool right : {false, true}) {
                const double a = deg * kQM_Pi / 180, turn = 0.3 * deg;
                auto at = [&](double len, double ang) {
                    return API_Coord{len * std::cos(ang + turn), len * std::sin(ang + turn)};
                };
                Shape s{"V " + std::to_string(2 * deg) + " deg, arms " + std::to_string(l1) + " " + std::to_string(l2) +
                            (right ? ", right" : ", left"),
                        {at(l1, a), {0, 0}, at(l2, -a)}, right, d, Shape::kShapely};
                // The inner side is the left one for this turn; its arms collapse where the
                // mitre lies beyond them.
                const double reach = d / std::tan(a);
                // Shapely's offset is cut from a buffer whose flat end caps, when the two
                // ends lie close, leave corners of theirs in it: there the distance judges.
                const API_Coord p1 = s.line.front(), p2 = s.line.back();
                if (std::hypot(p1.x - p2.x, p1.y - p2.y) < 2.5 * d)
                    s.check = Shape::kDistance;
                if (!right) {
                    if (reach > l1 && reach > l2)
                        s.check = Shape::kCollapsed;
                    else if (reach > 0.9 * std::min(l1, l2))
                        s.check = Shape::kDistance;
                }
                shapes.push_back(s);
            }
    return shapes;
}

// Regularised parallels of doubled-back lines and sharp Vs: where the bend leaves room, the
// mitred offset Shapely computes (a straight edge where the line runs back on itself, no
// spike); where the inner side collapses, never empty and never nearer the line than the
// distance; where it collapses whole, the longest stretch of an offset line that keeps the
// distance, one straight piece lying on Shapely's offset, or, where no stretch does, not empty.
TEST(Parallel, RegularisedParallelsOfDoubledBackLinesAndSharpVs)
{
    kvtest::AddonSession session;
    std::vector<Shape> shapes;
    const std::vector<API_Coord> spiked = {{100, 200}, {200, 200}, {201, 203}, {202, 200}, {300, 200}};
    for (bool right : {false, true}) {
        const std::string side = right ? ", right" : ", left";
        shapes.push_back({"spike on a straight line" + side, spiked, right, 2, Shape::kShapely});
        shapes.push_back({"spike, small" + side, {{-3, 0}, {0, 0}, {1, 3}, {2, 0}, {12, 0}}, right, 2, Shape::kShapely});
        shapes.push_back({"spike, far side higher" + side, {{-3, 0}, {0, 0}, {1, 3}, {2, 0}, {12, 0.5}}, right, 2, Shape::kShapely});
        shapes.push_back({"steep spike" + side, {{-3, 0}, {0, 0}, {0.5, 4}, {1, 0}, {12, 0}}, right, 2, Shape::kShapely});
        shapes.push_back({"two spikes" + side, {{0, 0}, {5, 0}, {5.5, 2}, {6, 0}, {9, 0}, {9.4, -2}, {9.8, 0}, {20, 0}}, right, 1,
                          Shape::kShapely});
        shapes.push_back({"doubled back, wide" + side, {{0, 0}, {10, 0}, {11, 1}, {12, 0}, {30, 0}}, right, 3, Shape::kShapely});
    }
    shapes.push_back({"sharp V", {{0, 0}, {-3.2815, 0.7762}, {0.0665, 1.4061}}, true, 1.0, Shape::kCollapsed});
    for (const Shape& v : Vs())
        shapes.push_back(v);

    std::ostringstream input, onShapely;
    input.precision(17);
    onShapely.precision(17);
    std::vector<std::size_t> asked, onAsked;
    for (std::size_t k = 0; k < shapes.size(); ++k) {
        const Shape& s = shapes[k];
        double d = s.distance;
        const std::vector<PrimPoly> base = Polyline(s.line);
        const std::vector<API_Coord> ours = Points(Offset(base, s.right, d, true));
        if (ours.size() < 2) {
            ADD_FAILURE() << s.name << ": the parallel is empty";
            continue;
        }
        switch (s.check) {
        case Shape::kShapely:
            input << Wkt(s.line) << ";" << (s.right ? "right" : "left") << ";" << d << ";" << Wkt(ours) << "\n";
            asked.push_back(k);
            [[fallthrough]];
        case Shape::kDistance:
            for (const API_Coord& p : ours)
                EXPECT_GE(DistanceToChain(p, s.line), d - 1e-6) << s.name << " at " << p.x << " " << p.y;
            break;
        case Shape::kCollapsed: {
            const std::vector<API_Coord> stretch = LongestTrueStretch(s);
            if (stretch.empty())
                break;  // no true offset on that side: the parallel as the joins made it
            ASSERT_EQ(ours.size(), 2u) << s.name;
            // The sampled stretch is within a sample of the true one (the right-hand parallel
            // runs backwards).
            auto dist = [](API_Coord p, API_Coord q) { return std::hypot(p.x - q.x, p.y - q.y); };
            double longest = 0;
            for (std::size_t i = 0; i + 1 < s.line.size(); ++i)
                longest = std::max(longest, dist(s.line[i], s.line[i + 1]));
            const API_Coord first = s.right ? ours[1] : ours[0], last = s.right ? ours[0] : ours[1];
            EXPECT_LT(dist(first, stretch[0]), 1.5 * longest / 4000) << s.name;
            EXPECT_LT(dist(last, stretch[1]), 1.5 * longest / 4000) << s.name;
            for (const API_Coord& p : ours)
                EXPECT_GE(DistanceToChain(p, s.line), d - 1e-6) << s.name;
            onShapely << Wkt(s.line) << ";" << (s.right ? "right" : "left") << ";" << d << ";" << Wkt(ours) << "\n";
            onAsked.push_back(k);
            break;
        }
        }
    }
    // Shapely's mitred offset of each asked line, and `measure` of ours against it, below 1e-6.
    auto againstShapely = [&](const std::string& measure, const std::string& in, const std::vector<std::size_t>& which) {
        const std::string answer = kvtest::RunShapely(R"(
out = []
for line in open(sys.argv[1]):
    base, side, d, ours = line.rstrip("\n").split(";")
    theirs = wkt.loads(base).parallel_offset(float(d), side, join_style=2, mitre_limit=1000.0)
    out.append("%.12f" % ()" + measure + R"())
open(sys.argv[2], "w").write("\n".join(out))
)",
                                                      in);
        std::istringstream lines(answer);
        for (std::size_t k : which) {
            double h = 0;
            ASSERT_TRUE(lines >> h) << shapes[k].name;
            EXPECT_LT(h, 1e-6) << shapes[k].name;
        }
    };
    // The Hausdorff distance between the two parallels, both as lines.
    againstShapely("wkt.loads(ours).hausdorff_distance(theirs)", input.str(), asked);
    // A collapsed side's piece lies on Shapely's offset of that side.
    againstShapely("max(theirs.distance(Point(p)) for p in wkt.loads(ours).coords)", onShapely.str(), onAsked);
}

}  // namespace
