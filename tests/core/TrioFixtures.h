// Trios of the add-on's own parts placed by the tests: a result, a cut and a fill object of
// one kind, their roles, their link records naming each other, on a linked terrain mesh.
#pragma once
#include "CoreFixtures.h"
#include "LibParts.h"
#include "ObjectLP.h"

#include "QM_AC_Attributes.h"
#include "QM_General.h"

#include "API/Attributes.h"

#include "API/AddPar.h"
#include "API/LibPart.h"
#include "GS/Array.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace coretest {

inline QM_Long PartIndex(LibParts part)
{
    QM_Long index = -1;
    if (!QM_General::GetLPIdxFullLib(kvtest::Qm(LibPartName(part)), index, false, QM_String(), APILib_ObjectID))
        return -1;
    return index;
}

// An object of the part with its default parameters at (x, y).
inline API_Guid Place(LibParts part, double x = 0, double y = 0)
{
    const QM_Long index = PartIndex(part);
    EXPECT_GE(index, 1) << LibPartName(part);
    double a = 0, b = 0;
    Int32 count = 0;
    API_AddParType** params = nullptr;
    EXPECT_EQ(NoError, ACAPI_LibPart_GetParams(Int32(index), &a, &b, &count, &params));
    API_Element e = kvtest::DefaultOf(API_ObjectID);
    e.object().libInd = Int32(index);
    e.object().pos = {x, y};
    API_ElementMemo memo{};
    memo.params = params;
    const API_Guid guid = kvtest::Make(e, &memo);
    EXPECT_EQ(NoError, ACAPI_DisposeAddParHdl(&params));
    return guid;
}

// Runs the body on the object's parameters through an adapter of the kind; with `change`
// they are written back.
inline bool OnParams(const API_Guid& guid, Entities kind, bool change, const std::function<bool(BaseIDLP&)>& body)
{
    API_ElementMemo memo{};
    if (ACAPI_Element_GetMemo(guid, &memo, APIMemoMask_AddPars) != NoError)
        return false;
    BaseIDLP lp(kind);
    lp.Bind(memo.params);
    bool ok = body(lp);
    if (ok && change) {
        API_Element e = Read(guid);
        API_Element mask;
        ACAPI_ELEMENT_MASK_CLEAR(mask);
        GS::Array<API_Guid> one;
        one.Push(guid);
        ok = Within([&] { return ACAPI_Element_ChangeParameters(one, &e, &memo, &mask) == NoError; });
    }
    lp.Bind(nullptr);
    EXPECT_EQ(NoError, ACAPI_DisposeElemMemoHdls(&memo));
    return ok;
}

inline std::string TextParam(const API_Guid& guid, Entities kind, long index)
{
    QM_String value;
    EXPECT_TRUE(OnParams(guid, kind, false, [&](BaseIDLP& lp) { return lp.StrPar(value, index, 0); }));
    return Text(value);
}

inline double NumberParam(const API_Guid& guid, Entities kind, long index)
{
    double value = 0;
    EXPECT_TRUE(OnParams(guid, kind, false, [&](BaseIDLP& lp) { return lp.DblPar(value, index, 0); }));
    return value;
}

inline void SetRole(const API_Guid& guid, Entities kind, const char* role)
{
    ASSERT_TRUE(OnParams(guid, kind, true, [&](BaseIDLP& lp) {
        QM_String r = kvtest::Qm(role);
        return lp.StrPar(r, 7, 1);
    }));
}

// A 10 by 10 mesh carrying a terrain link record.
inline API_Guid LinkedMesh(double z = 0, double skirtLevel = 1)
{
    const API_Guid mesh = MakeMesh(z, skirtLevel);
    API_Element m = Read(mesh);
    UserData ud;
    ud.terrainGuid = mesh;
    ud.terrainID = kvtest::Qm(Text(GuidText(mesh)) + "_abc");
    EXPECT_TRUE(Within([&] { return ud.LinkEntity(Entity_Terrain, m.header); }));
    return mesh;
}

struct Trio {
    Entities kind;
    API_Guid mesh, result, cut, fill;
    API_Guid Of(const char* role) const
    {
        const std::string r(role);
        return r == "result" ? result : r == "cut" ? cut : fill;
    }
};

// Three objects of the part, their roles set, linked to each other and to the mesh.
inline Trio PlaceTrio(Entities kind, LibParts part, const API_Guid& mesh, double x = 0)
{
    Trio t{kind, mesh, Place(part, x, 1), Place(part, x, 2), Place(part, x, 3)};
    SetRole(t.result, kind, "result");
    SetRole(t.cut, kind, "cut");
    SetRole(t.fill, kind, "fill");
    API_Element cut = Read(t.cut), fill = Read(t.fill), result = Read(t.result), terrain = Read(mesh);
    UserData ud;
    EXPECT_TRUE(Within([&] { return ud.LinkEntities(kind, cut, fill, result, terrain, false); }));
    return t;
}

// Layers: a new one, its flags, and an element moved onto it.
inline short NewLayer(const char* name)
{
    short index = 0;
    EXPECT_EQ(NoError, QM_Attribute::CreateLayer(kvtest::Qm(name), 0, 3, &index, nullptr));
    return index;
}

inline API_Attribute LayerAt(short index)
{
    API_Attribute a;
    std::memset(&a, 0, sizeof a);
    a.header.typeID = API_LayerID;
    a.header.index = index;
    EXPECT_EQ(NoError, ACAPI_Attribute_Get(&a));
    return a;
}

inline UInt32 LayerFlags(short index) { return LayerAt(index).header.flags; }

inline void SetLayerFlags(short index, UInt32 flags)
{
    API_Attribute a = LayerAt(index);
    a.header.flags = flags;
    ASSERT_EQ(NoError, ACAPI_Attribute_Modify(&a, nullptr));
}

inline void MoveToLayer(const API_Guid& guid, short layer)
{
    API_Element e = Read(guid);
    e.header.layer = layer;
    API_Element mask;
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    ACAPI_ELEMENT_HEAD_MASK_SET(mask, layer);
    ASSERT_TRUE(Within([&] { return ACAPI_Element_Change(&e, &mask, nullptr, 0, true) == NoError; }));
}

}  // namespace coretest
