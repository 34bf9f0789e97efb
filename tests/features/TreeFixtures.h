// Fixtures of the tree scenarios: a fresh tree module per test, the placed trees and their
// parameters, the compact tree dialog answered, and a planar terrain mesh.
#pragma once
#include "AddonSession.h"
#include "ElementFixtures.h"
#include "Handles.h"
#include "Main.h"
#include "ScriptInput.h"
#include "ScriptedUser.h"
#include "Tree.h"

#include "QM_LibPart.h"

#include "API/Elements.h"
#include "API/LibPart.h"
#include "Project.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace treetest {

constexpr short kTreeCompact = 32564;
constexpr short kTreeExtended = 32525;
constexpr short kTypeCompact = 32565;
constexpr short kTypeExtended = 32526;

struct Plane {
    double a, b, c;
    double operator()(double x, double y) const { return a * x + b * y + c; }
};

// A square mesh over [0, side]² whose outline heights lie on the plane.
inline API_Guid PlanarMesh(Plane const& plane, double side, Int16 story = 0)
{
    API_Element e = kvtest::DefaultOf(API_MeshID);
    // The host counts coordinates from 1, so entry 0 is a filler. The contour repeats its first
    // corner at the end, which makes five points for four corners.
    std::vector<API_Coord> coords{{0, 0}, {0, 0}, {0, side}, {side, side}, {side, 0}, {0, 0}};
    // Heights run parallel to coords, so they need a filler at index 0 too.
    std::vector<double> z{0};
    for (std::size_t i = 1; i < coords.size(); ++i)
        z.push_back(plane(coords[i].x, coords[i].y));
    e.header.floorInd = story;
    e.mesh().poly = {Int32(coords.size() - 1), 1, 0};
    e.mesh().levelLines = {0, 0};
    e.mesh().skirtLevel = 10;
    e.mesh().level = 0;
    API_ElementMemo memo{};
    memo.coords = kvtest::HandleOf(coords);
    // Each entry is the index of a contour's last point, after a leading 0: here 0 and 5 for the
    // single contour.
    memo.pends = kvtest::HandleOf<Int32>({0, Int32(coords.size() - 1)});
    memo.meshPolyZ = kvtest::HandleOf(z);
    const API_Guid g = kvtest::Make(e, &memo);
    // The handles are still the caller's after the element is made, so they are freed here.
    EXPECT_EQ(NoError, ACAPI_DisposeElemMemoHdls(&memo));
    return g;
}

// The guid alone identifies the element. A failed read is recorded as a test failure, but the
// element is still returned with whatever it holds.
inline API_Element Read(API_Guid const& guid)
{
    API_Element e{};
    e.header.guid = guid;
    EXPECT_EQ(NoError, ACAPI_Element_Get(&e));
    return e;
}

// A handle carries no element count, so it is worked out from its size in bytes.
inline std::size_t Count(API_AddParType** params)
{
    return std::size_t(BMGetHandleSize(reinterpret_cast<GSHandle>(params))) / sizeof(API_AddParType);
}

inline Int32 TreePartIndex() { return Int32(QM_LibPart::Index(QM_String(kTreePart), APILib_ObjectID)); }

// The tree objects of the project, in the host's order.
inline std::vector<API_Element> Trees()
{
    std::vector<API_Element> out;
    GS::Array<API_Guid> all;
    if (ACAPI_Element_GetElemList(API_ObjectID, &all) != NoError)
        return out;
    // Looked up once before the loop; objects of other library parts are then left out by
    // comparing libInd.
    const Int32 part = TreePartIndex();
    for (auto i = decltype(all.GetSize())(0); i < all.GetSize(); ++i) {
        API_Element e = Read(all[i]);
        if (e.object().libInd == part)
            out.push_back(e);
    }
    return out;
}

// The object's parameters, read once.
struct TreeParams {
    API_ElementMemo memo{};
    explicit TreeParams(API_Guid const& guid)
    {
        EXPECT_EQ(NoError, ACAPI_Element_GetMemo(guid, &memo, APIMemoMask_AddPars));
    }
    ~TreeParams() { ACAPI_DisposeElemMemoHdls(&memo); }
    // A copy would share the memo's handles, and both destructors would free them.
    TreeParams(TreeParams const&) = delete;
    TreeParams& operator=(TreeParams const&) = delete;

    // Returns null when the name or the whole list is missing. The pointer leads into the memo and
    // must not outlive this object.
    API_AddParType const* Find(char const* name) const
    {
        if (!memo.params)
            return nullptr;
        const std::size_t n = Count(memo.params);
        for (std::size_t i = 0; i < n; ++i)
            if (std::strcmp((*memo.params)[i].name, name) == 0)
                return &(*memo.params)[i];
        return nullptr;
    }
    // Reads the numeric member only, so it is no use for text parameters. A missing name fails the
    // test and gives 0 instead of crashing.
    double Real(char const* name) const
    {
        API_AddParType const* p = Find(name);
        EXPECT_NE(p, nullptr) << name;
        return p ? p->value.real : 0;
    }
    // Gives all cells in one flat row, their number taken from the handle's size: 80 bytes make 10
    // cells. The values are copied, so the result may outlive a temporary TreeParams.
    std::vector<double> Cells(char const* name) const
    {
        API_AddParType const* p = Find(name);
        EXPECT_TRUE(p && p->value.array) << name;
        if (!p || !p->value.array)
            return {};
        const auto* d = reinterpret_cast<double const*>(*p->value.array);
        return std::vector<double>(d, d + BMGetHandleSize(p->value.array) / sizeof(double));
    }
    // A missing parameter gives -1 and, unlike in Real and Cells, no test failure.
    Int32 Rows(char const* name) const
    {
        API_AddParType const* p = Find(name);
        return p ? p->dim1 : -1;
    }
};

// Sets numeric parameters of a placed object, as another program could have left them.
inline void SetParams(API_Guid const& guid, std::vector<std::pair<std::string, double>> const& values)
{
    API_ElementMemo memo{};
    ASSERT_EQ(NoError, ACAPI_Element_GetMemo(guid, &memo, APIMemoMask_AddPars));
    const std::size_t n = Count(memo.params);
    // A name the object does not have is passed over silently, so a misspelt one changes nothing.
    for (auto const& [name, value] : values)
        for (std::size_t i = 0; i < n; ++i)
            if (name == (*memo.params)[i].name)
                (*memo.params)[i].value.real = value;
    API_Element e = Read(guid);
    API_Element mask;
    // With an empty mask no field of the element itself is changed, only the parameters in the
    // memo.
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    GS::Array<API_Guid> one;
    one.Push(guid);
    EXPECT_EQ(NoError, kvtest::InCommand([&] { return ACAPI_Element_ChangeParameters(one, &e, &memo, &mask); }));
    ACAPI_DisposeElemMemoHdls(&memo);
}

class TreeScenario : public testing::Test {
protected:
    kvtest::AddonSession session;
    kvtest::ScriptedUser user;

    void SetUp() override
    {
        // The module keeps its settings between commands, so they are reset or one test would see
        // another's. The fixed seed makes whatever draws from rand repeat from run to run.
        TreeResetState();
        std::srand(1);
        // the built-in library with the subtype parts, as the add-on registers it at start-up
        ASSERT_EQ(NoError, ACAPI_Register_BuiltInLibrary());
    }

    // The compact tree dialog: `edit` acts on it, then OK.
    void Confirm(std::function<void(kvhost::DialogSteps&)> edit = {})
    {
        kvhost::DialogSteps& d = user->Dialog(kTreeCompact);
        if (edit)
            edit(d);
        d.OK();
    }

    // The closing Cancel ends the input, so a command that keeps asking for points stops after the
    // last one.
    void Clicks(std::vector<API_Coord> const& points)
    {
        for (API_Coord const& p : points)
            kvhost::Inputs().Point({p.x, p.y, 0});
        kvhost::Inputs().Cancel();
    }
};

}  // namespace treetest
