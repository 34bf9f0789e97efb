// BaseCls::CopyData on a placed road trio: what is copied and what each object keeps, hidden
// and locked siblings, missing and foreign links, and a refused write of the second sibling.
#include "Object.h"
#include "TrioFixtures.h"

#include "API/Attributes.h"

#include <gtest/gtest.h>

#include <string>

using coretest::NumberParam;
using coretest::OnParams;
using coretest::PlaceTrio;
using coretest::Read;
using coretest::TextParam;
using coretest::Trio;
using coretest::Within;

namespace {

constexpr long kSkirt = 10;
constexpr long kIDresult = 3;

void SetNumber(const API_Guid& g, long index, double v)
{
    ASSERT_TRUE(OnParams(g, Entity_Road, true, [&](BaseIDLP& lp) { return lp.DblPar(v, index, 1); }));
}

void SetLong(const API_Guid& g, long index, QM_Long v)
{
    ASSERT_TRUE(OnParams(g, Entity_Road, true, [&](BaseIDLP& lp) { return lp.LngPar(v, index, 1); }));
}

QM_Long LongParam(const API_Guid& g, long index)
{
    QM_Long v = 0;
    EXPECT_TRUE(OnParams(g, Entity_Road, false, [&](BaseIDLP& lp) { return lp.LngPar(v, index, 0); }));
    return v;
}

void SetInfo(const API_Guid& g, const char* text)
{
    API_Element e = Read(g);
    GS::UniString s(text);
    API_ElementMemo memo{};
    memo.elemInfoString = &s;
    API_Element mask;
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    ASSERT_TRUE(Within([&] { return ACAPI_Element_Change(&e, &mask, &memo, APIMemoMask_ElemInfoString, true) == NoError; }));
}

std::string Info(const API_Guid& g)
{
    GS::UniString s;
    EXPECT_EQ(NoError, ACAPI_Database_GetElementInfoString(&g, &s));
    return s.ToUTF8();
}

// Rewrites one link of the object's record.
void Relink(const API_Guid& g, QM_String UserData::*field, const API_Guid& to)
{
    API_Element e = Read(g);
    UserData ud;
    ASSERT_TRUE(ud.IsEntity(Entity_Road, e.header, false));
    ud.*field = GuidText(to);
    ASSERT_TRUE(Within([&] { return ud.LinkEntity(Entity_Road, e.header); }));
}

bool Copy(const API_Guid& edited)
{
    API_Element e = Read(edited);
    BaseCls b;
    return Within([&] { return b.CopyData(e.header, Entity_Road, false); });
}

struct Road {
    Trio t;
    short hidden, locked;
    Road()
    {
        const API_Guid mesh = coretest::LinkedMesh();
        t = PlaceTrio(Entity_Road, LibParts::Road, mesh);
        hidden = coretest::NewLayer("Hidden");
        locked = coretest::NewLayer("Locked");
        coretest::MoveToLayer(t.cut, hidden);
        coretest::MoveToLayer(t.fill, locked);
        for (const API_Guid& g : {t.result, t.cut, t.fill})
            SetLong(g, kIDresult, 0);
        SetNumber(t.result, kSkirt, 7.5);
        SetLong(t.result, kIDresult, 5);
        SetInfo(t.result, "R-1");
        coretest::SetLayerFlags(hidden, APILay_Hidden);
        coretest::SetLayerFlags(locked, APILay_Locked);
    }
};

}  // namespace

TEST(CopyData, TheResultsSettingsReachItsHiddenAndLockedSiblings)
{
    kvtest::AddonSession session;
    Road r;
    ASSERT_TRUE(Copy(r.t.result));
    for (const API_Guid& g : {r.t.cut, r.t.fill}) {
        EXPECT_EQ(NumberParam(g, Entity_Road, kSkirt), 7.5);
        EXPECT_EQ(LongParam(g, kIDresult), 0);  // its own identifiers
        EXPECT_EQ(Info(g), "R-1");
        EXPECT_EQ(Read(g).object().pos.y, 1);  // the result's placement
    }
    EXPECT_EQ(TextParam(r.t.cut, Entity_Road, 7), "cut");
    EXPECT_EQ(TextParam(r.t.fill, Entity_Road, 7), "fill");
    EXPECT_EQ(Read(r.t.cut).header.layer, r.hidden);  // the layer is no shared setting
    EXPECT_EQ(coretest::LayerFlags(r.hidden), UInt32(APILay_Hidden));
    EXPECT_EQ(coretest::LayerFlags(r.locked), UInt32(APILay_Locked));
}

TEST(CopyData, AnUnknownRoleIsTheCutObject)
{
    kvtest::AddonSession session;
    Road r;
    coretest::SetRole(r.t.cut, Entity_Road, "other");
    SetNumber(r.t.cut, kSkirt, 1.25);
    ASSERT_TRUE(Copy(r.t.cut));
    for (const API_Guid& g : {r.t.result, r.t.fill})
        EXPECT_EQ(NumberParam(g, Entity_Road, kSkirt), 1.25);
    EXPECT_EQ(TextParam(r.t.result, Entity_Road, 7), "result");
    EXPECT_EQ(LongParam(r.t.result, kIDresult), 5);
    EXPECT_EQ(coretest::LayerFlags(r.hidden), UInt32(APILay_Hidden));
}

TEST(CopyData, MissingOrForeignLinksChangeNothing)
{
    kvtest::AddonSession session;
    Road r;
    coretest::SetLayerFlags(r.hidden, 0);
    coretest::SetLayerFlags(r.locked, 0);
    Relink(r.t.result, &UserData::fillID, APINULLGuid);
    std::string before = kvhost::ProjectJson();
    EXPECT_TRUE(Copy(r.t.result));
    EXPECT_EQ(kvhost::ProjectJson(), before);
    // The fill's record names another result: it does not point back to the edited cut.
    Relink(r.t.fill, &UserData::cutID, r.t.fill);
    before = kvhost::ProjectJson();
    EXPECT_TRUE(Copy(r.t.cut));
    EXPECT_EQ(kvhost::ProjectJson(), before);
}

TEST(CopyData, ARefusedWriteOfTheSecondSiblingLeavesTheFirstWritten)
{
    kvtest::AddonSession session;
    Road r;
    session.FailNext("ACAPI_Element_ChangeParameters", APIERR_GENERAL, 1);
    EXPECT_FALSE(Copy(r.t.result));
    session.ClearFailures();
    EXPECT_EQ(NumberParam(r.t.cut, Entity_Road, kSkirt), 7.5);
    EXPECT_NE(NumberParam(r.t.fill, Entity_Road, kSkirt), 7.5);
    EXPECT_EQ(coretest::LayerFlags(r.hidden), UInt32(APILay_Hidden));
    EXPECT_EQ(coretest::LayerFlags(r.locked), UInt32(APILay_Locked));
    // A refused read ends before anything is written.
    const std::string before = kvhost::ProjectJson();
    session.FailNext("ACAPI_Element_GetMemo", APIERR_GENERAL, 1);
    EXPECT_FALSE(Copy(r.t.fill));
    session.ClearFailures();
    EXPECT_EQ(kvhost::ProjectJson(), before);
}
