// The terrain meshes of the benchmarks: a square kilometre of rolling ground with level
// points, 1% of them on short level lines, and the mesh element made from it in one
// undoable command.
#pragma once
#include "API/Notify.h"
#include "API/Elements.h"
#include "GS/GSMemory.h"
#include "model3d/MeshCore.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace benchmesh {

using kvhost::model3d::MeshInput;
using kvhost::model3d::Pt3;

constexpr double kSize = 1000.0;

inline double Ground(double x, double y)
{
    return 50.0 + 10.0 * std::sin(x / 97.0) * std::cos(y / 131.0) + 0.01 * x;
}

// n level points; every hundredth point starts a level line of ten points.
inline MeshInput MakeMesh(int n, unsigned seed)
{
    MeshInput in;
    in.contours = {{{0, 0, Ground(0, 0)}, {kSize, 0, Ground(kSize, 0)}, {kSize, kSize, Ground(kSize, kSize)},
                    {0, kSize, Ground(0, kSize)}}};
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(1.0, kSize - 1.0);
    const int onLines = n / 100;
    int made = 0;
    while (made < onLines) {
        const double x0 = u(rng), y0 = u(rng), a = u(rng);
        std::vector<Pt3> line;
        for (int k = 0; k < 10 && made < onLines; ++k, ++made) {
            const double x = std::fmin(kSize - 1, std::fmax(1, x0 + 3.0 * k * std::cos(a)));
            const double y = std::fmin(kSize - 1, std::fmax(1, y0 + 3.0 * k * std::sin(a)));
            line.push_back({x, y, Ground(x, y)});
        }
        in.levelLines.push_back(std::move(line));
    }
    for (int i = onLines; i < n; ++i) {
        const double x = u(rng), y = u(rng);
        in.levelLines.push_back({{x, y, Ground(x, y)}});
    }
    in.skirtLevel = 10;
    return in;
}

template <class T>
T** HandleOf(const std::vector<T>& v)
{
    GSHandle h = BMAllocateHandle(GSSize(v.size() * sizeof(T)), 0, 0);
    if (h && !v.empty())
        std::memcpy(*h, v.data(), v.size() * sizeof(T));
    return reinterpret_cast<T**>(h);
}

inline GSErrCode Command(const std::function<GSErrCode()>& body)
{
    return ACAPI_CallUndoableCommand(GS::UniString("Bench"), body);
}

// The mesh as an element of the project.
inline GSErrCode CreateMesh(const MeshInput& in, API_Element& e)
{
    std::memset(&e, 0, sizeof e);
    e.header.typeID = API_MeshID;
    if (GSErrCode err = ACAPI_Element_GetDefaults(&e, nullptr))
        return err;
    std::vector<API_Coord> coords{{0, 0}};
    std::vector<double> z{0};
    for (const Pt3& p : in.contours[0])
        coords.push_back({p.x, p.y}), z.push_back(p.z);
    coords.push_back(coords[1]), z.push_back(z[1]);
    std::vector<API_MeshLevelCoord> level;
    std::vector<Int32> ends;
    for (const auto& line : in.levelLines) {
        for (const Pt3& p : line)
            level.push_back({{p.x, p.y, p.z}, Int32(level.size()), 0});
        ends.push_back(Int32(level.size()));
    }
    e.mesh().poly = {Int32(coords.size() - 1), 1, 0};
    e.mesh().levelLines = {Int32(level.size()), Int32(ends.size())};
    e.mesh().skirtLevel = in.skirtLevel;
    API_ElementMemo memo{};
    memo.coords = HandleOf(coords);
    memo.pends = HandleOf<Int32>({0, Int32(coords.size() - 1)});
    memo.meshPolyZ = HandleOf(z);
    memo.meshLevelCoords = HandleOf(level);
    memo.meshLevelEnds = HandleOf(ends);
    GSErrCode err = Command([&] { return ACAPI_Element_Create(&e, &memo); });
    ACAPI_DisposeElemMemoHdls(&memo);
    return err;
}

}  // namespace benchmesh
