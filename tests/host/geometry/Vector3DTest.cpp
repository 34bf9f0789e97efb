// Triangle normals and angles between vectors.
#include "Geometry/Vector3D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The expected normal follows the right-hand rule for (b - a) x (c - a), so swapping two corners
// flips its sign. Corners that span no plane expect the zero vector.
struct NormalCase {
    const char* name;
    API_Coord3D a, b, c;
    API_Coord3D normal;
};

TEST(Vector3D, UnitNormalsOfTriangles)
{
    // Length of each component for a 45 degree slope: (1, 0, 1) x (0, 1, 0) = (-1, 0, 1), scaled
    // to (-r, 0, r).
    const double r = 1 / std::sqrt(2.0);
    const double inf = std::numeric_limits<double>::infinity();
    const NormalCase cases[] = {
        {"level, counter-clockwise", {0, 0, 5}, {2, 0, 5}, {0, 3, 5}, {0, 0, 1}},
        {"level, clockwise", {0, 0, 5}, {0, 3, 5}, {2, 0, 5}, {0, 0, -1}},
        {"rising 1 in 1 along x", {0, 0, 0}, {1, 0, 1}, {0, 1, 0}, {-r, 0, r}},
        {"vertical wall", {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {"far from the origin", {1e6, 2e6, 300}, {1e6 + 4, 2e6, 300}, {1e6, 2e6 + 4, 304}, {0, -r, r}},
        {"collinear corners", {0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {0, 0, 0}},
        {"two corners the same", {1, 2, 3}, {1, 2, 3}, {4, 0, 0}, {0, 0, 0}},
        {"a corner not finite", {0, 0, 0}, {inf, 0, 0}, {0, 1, 0}, {0, 0, 0}},
    };
    for (const NormalCase& c : cases) {
        const API_Coord3D n = Geometry::NormVector3D(c.a, c.b, c.c);
        // EXPECT_NEAR also fails on NaN, so the degenerate rows demand real zeros.
        EXPECT_NEAR(n.x, c.normal.x, 1e-15) << c.name;
        EXPECT_NEAR(n.y, c.normal.y, 1e-15) << c.name;
        EXPECT_NEAR(n.z, c.normal.z, 1e-15) << c.name;
    }
}

// Angles are in radians from 0 to pi. A zero vector has no direction and is expected to give pi /
// 2.
struct AngleCase {
    const char* name;
    API_Coord3D u, v;
    double angle;
};

TEST(Vector3D, AnglesBetweenVectors)
{
    // The tiny angle rules out a plain arc cosine of the dot product: the cosine of 1e-9 rounds to
    // 1 in a double, which would give 0.
    const AngleCase cases[] = {
        {"same direction", {0, 0, 2}, {0, 0, 7}, 0},
        {"opposite", {1, 0, 0}, {-3, 0, 0}, M_PI},
        {"square", {1, 0, 0}, {0, 5, 0}, M_PI / 2},
        {"a 1 in 1 slope against the vertical", {-1, 0, 1}, {0, 0, 1}, M_PI / 4},
        {"a sixth of a turn", {1, 0, 0}, {0.5, std::sqrt(3.0) / 2, 0}, M_PI / 3},
        {"a tiny angle", {1, 0, 0}, {1, 1e-9, 0}, 1e-9},
        {"first vector zero", {0, 0, 0}, {0, 0, 1}, M_PI / 2},
        {"second vector zero", {0.3, 0.4, 0}, {0, 0, 0}, M_PI / 2},
        {"both zero", {0, 0, 0}, {0, 0, 0}, M_PI / 2},
    };
    for (const AngleCase& c : cases) {
        const double a = Geometry::GetVectors3DAngle(c.u, c.v);
        EXPECT_FALSE(std::isnan(a)) << c.name;
        EXPECT_NEAR(a, c.angle, 1e-15 + 1e-15 * c.angle) << c.name;
        // Exact equality on purpose: swapping the arguments may not change even the last bit.
        EXPECT_EQ(a, Geometry::GetVectors3DAngle(c.v, c.u)) << c.name << ": not symmetric";
    }
}

// The slope of a plane is the angle between its normal and that of its plan.
TEST(Vector3D, SlopeOfAPlaneFromTheTwoNormals)
{
    for (double rise : {0.0, 0.25, 1.0, 4.0}) {
        // The cross product is (-6 rise, 0, 6), which leans from the vertical by atan(rise); a
        // rise of 1 gives pi / 4.
        const API_Coord3D n = Geometry::NormVector3D({0, 0, 0}, {2, 0, 2 * rise}, {0, 3, 0});
        // The same triangle with its heights set to 0, so its normal is (0, 0, 1).
        const API_Coord3D flat = Geometry::NormVector3D({0, 0, 0}, {2, 0, 0}, {0, 3, 0});
        EXPECT_NEAR(Geometry::GetVectors3DAngle(n, flat), std::atan(rise), 1e-15) << rise;
    }
}

}  // namespace
