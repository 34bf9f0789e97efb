// Helpers of the tests of computed stand-in bodies: parameter sets, their handles, a
// planar terrain mesh, the mesh's volume and the top of a body's triangles.
#pragma once
#include "API/Database.h"
#include "API/Elements.h"
#include "API/Model3D.h"
#include "GS/GSMemory.h"
#include "StandIns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kvtest::standin {

inline GSErrCode Command(const std::function<GSErrCode()>& body)
{
    return ACAPI_CallUndoableCommand(GS::UniString("Test"), body);
}

using Rows = std::vector<std::vector<double>>;  // x, y, code, z

inline kvhost::StandInParams::Matrix MatrixOf(const Rows& rows)
{
    kvhost::StandInParams::Matrix m;
    m.rows = int(rows.size());
    m.columns = 4;
    for (const auto& r : rows)
        m.cells.insert(m.cells.end(), r.begin(), r.end());
    return m;
}

// The highest top of the triangles over the point, if any covers it.
inline std::optional<double> TopAt(const std::vector<API_Coord3D>& t, double x, double y)
{
    std::optional<double> best;
    for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
        const API_Coord3D &a = t[i], &b = t[i + 1], &c = t[i + 2];
        const double d = (b.y - c.y) * (a.x - c.x) + (c.x - b.x) * (a.y - c.y);
        if (std::fabs(d) < 1e-15)
            continue;
        const double l1 = ((b.y - c.y) * (x - c.x) + (c.x - b.x) * (y - c.y)) / d;
        const double l2 = ((c.y - a.y) * (x - c.x) + (a.x - c.x) * (y - c.y)) / d;
        const double l3 = 1 - l1 - l2;
        if (l1 < -1e-12 || l2 < -1e-12 || l3 < -1e-12)
            continue;
        const double z = l1 * a.z + l2 * b.z + l3 * c.z;
        if (!best || z > *best) {
            best = z;
        }
    }
    return best;
}

struct ParamValues {
    std::map<std::string, double> numbers;
    std::map<std::string, std::string> texts;
    std::map<std::string, Rows> rows;
};

inline API_AddParType** ParamsHandle(const ParamValues& values)
{
    const std::size_t n = values.numbers.size() + values.texts.size() + values.rows.size();
    auto** h = reinterpret_cast<API_AddParType**>(BMAllocateHandle(GSSize(n * sizeof(API_AddParType)), ALLOCATE_CLEAR, 0));
    std::size_t i = 0;
    auto name = [&](API_AddParType& p, const std::string& s) { std::strncpy(p.name, s.c_str(), API_NameLen - 1); };
    for (const auto& [k, v] : values.numbers) {
        API_AddParType& p = (*h)[i++];
        name(p, k);
        p.typeID = APIParT_RealNum;
        p.value.real = v;
    }
    for (const auto& [k, v] : values.texts) {
        API_AddParType& p = (*h)[i++];
        name(p, k);
        p.typeID = APIParT_CString;
        const GS::UniString u = GS::UniString::FromUTF8(v);
        for (GS::USize c = 0; c < u.GetLength(); ++c)
            p.value.uStr[c] = u[c];
    }
    for (const auto& [k, rows] : values.rows) {
        API_AddParType& p = (*h)[i++];
        name(p, k);
        p.typeID = APIParT_RealNum;
        p.typeMod = API_ParArray;
        // Rows of x, y, code, z unless the rows say otherwise (all of one length).
        const std::size_t columns = rows.empty() ? 4 : rows.front().size();
        p.dim1 = Int32(rows.size());
        p.dim2 = Int32(columns);
        p.value.array = BMAllocateHandle(GSSize(rows.size() * columns * sizeof(double)), ALLOCATE_CLEAR, 0);
        auto* cells = reinterpret_cast<double*>(*p.value.array);
        for (const auto& r : rows)
            for (double v : r)
                *cells++ = v;
    }
    return h;
}

// A square mesh from the origin with heights z = g x + c at its corners (so planar), skirt 10.
inline API_Guid PlanarMesh(double size, double g = 0, double c0 = 0)
{
    API_Element e{};
    e.header.typeID = API_MeshID;
    EXPECT_EQ(NoError, ACAPI_Element_GetDefaults(&e, nullptr));
    const std::vector<API_Coord> c{{0, 0}, {0, 0}, {size, 0}, {size, size}, {0, size}, {0, 0}};
    e.mesh().poly = {5, 1, 0};
    e.mesh().levelLines = {0, 0};
    e.mesh().level = 0;
    e.mesh().skirtLevel = 10;
    API_ElementMemo memo{};
    memo.coords = reinterpret_cast<API_Coord**>(BMAllocateHandle(GSSize(c.size() * sizeof(API_Coord)), ALLOCATE_CLEAR, 0));
    std::memcpy(*memo.coords, c.data(), c.size() * sizeof(API_Coord));
    memo.pends = reinterpret_cast<Int32**>(BMAllocateHandle(GSSize(2 * sizeof(Int32)), ALLOCATE_CLEAR, 0));
    (*memo.pends)[1] = 5;
    memo.meshPolyZ = reinterpret_cast<double**>(BMAllocateHandle(GSSize(6 * sizeof(double)), ALLOCATE_CLEAR, 0));
    for (std::size_t i = 1; i < 6; ++i)
        (*memo.meshPolyZ)[i] = g * c[i].x + c0;
    EXPECT_EQ(NoError, Command([&] { return ACAPI_Element_Create(&e, &memo); }));
    (void)ACAPI_DisposeElemMemoHdls(&memo);
    return e.header.guid;
}

inline double Volume(const API_Guid& guid)
{
    API_QuantityPar par{1e-5};
    API_ElementQuantity q{}, mask{};
    ACAPI_ELEMENT_QUANTITY_MASK_CLEAR(mask);
    ACAPI_ELEMENT_QUANTITY_MASK_SET(mask, mesh, volume);
    EXPECT_EQ(NoError, ACAPI_Element_GetQuantities(guid, &par, &q, &mask));
    return q.mesh.volume;
}


// An object of the part with the parameters, placed by one command.
inline GSErrCode PlaceObject(Int32 libInd, const ParamValues& values, API_Coord pos, bool mirrored, API_Guid& guid)
{
    API_Element e{};
    e.header.typeID = API_ObjectID;
    if (GSErrCode err = ACAPI_Element_GetDefaults(&e, nullptr))
        return err;
    e.object().libInd = libInd;
    e.object().pos = pos;
    e.object().reflected = mirrored;
    API_ElementMemo memo{};
    memo.params = ParamsHandle(values);
    const GSErrCode err = Command([&] { return ACAPI_Element_Create(&e, &memo); });
    (void)ACAPI_DisposeElemMemoHdls(&memo);
    guid = e.header.guid;
    return err;
}

}  // namespace kvtest::standin
