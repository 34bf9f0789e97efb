// Lengths, change masks between elements and deep memo copies.
#include "AddonSession.h"
#include "ElementFixtures.h"
#include "QM_Elements.h"
#include "QM_Params.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kPi = 3.14159265358979323846;

API_Element Arc(double r, double ratio, double beg, double end, bool whole)
{
    API_Element e{};
    e.header.typeID = API_ArcID;
    e.arc().r = r;
    e.arc().ratio = ratio;
    e.arc().begAng = beg;
    e.arc().endAng = end;
    e.arc().whole = whole;
    return e;
}

API_Element Object(API_ElemTypeID type = API_ObjectID)
{
    API_Element e{};
    e.header.typeID = type;
    e.object().pos = {1, 2};
    e.object().xRatio = 1;
    return e;
}

bool Marked(const unsigned char* bytes, std::size_t offset) { return bytes[offset] == 0xFF; }

std::size_t MarkedBytes(API_Element const& mask)
{
    std::size_t n = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(&mask);
    for (std::size_t i = 0; i < sizeof mask; ++i)
        n += p[i] != 0;
    return n;
}

}  // namespace

TEST(Lenght, LinesAndArcs)
{
    struct Case {
        const char* name;
        API_Element e;
        double expected;
    } cases[] = {
        {"circle within the ratio tolerance", Arc(2, 1.00000005, 0, 0, true), 2 * kPi * 2},
        {"ellipse", Arc(1, 0.5, 0, 0, true), 2 * kPi * std::sqrt(2.5)},
        {"equal angles, not whole", Arc(1, 1, 1.0, 1.0, false), 2 * kPi},
        {"quarter", Arc(3, 1, 0, kPi / 2, false), 3 * kPi / 2},
        {"begin after end", Arc(1, 1, 3 * kPi / 2, kPi / 2, false), kPi},
    };
    for (Case& c : cases) {
        bool error = true;
        EXPECT_NEAR(QM_Element::Lenght(c.e, false, &error), c.expected, 1e-12) << c.name;
        EXPECT_FALSE(error);
    }
    API_Element line{};
    line.header.typeID = API_LineID;
    line.line().begC = {1, 1};
    line.line().endC = {4, 5};
    EXPECT_DOUBLE_EQ(QM_Element::Lenght(line, false, nullptr), 5.0);
    API_Element hot{};
    hot.header.typeID = API_HotspotID;
    EXPECT_EQ(QM_Element::Lenght(hot, true, nullptr), 0.0);
}

TEST(SetMask, ObjectAndLampGiveNothingAndLampsOnlyHeaders)
{
    API_Element obj = Object(), lamp = Object(API_LampID);
    lamp.header.layer = 4;
    API_Element mask;
    QM_Element::SetMask(obj, lamp, mask);
    EXPECT_EQ(MarkedBytes(mask), 0u);

    API_Element lamp2 = lamp;
    lamp2.header.layer = 5;
    lamp2.object().angle = 1.0;
    QM_Element::SetMask(lamp, lamp2, mask);
    EXPECT_EQ(MarkedBytes(mask), 1u);
    EXPECT_TRUE(Marked(reinterpret_cast<const unsigned char*>(&mask.header), offsetof(API_Elem_Head, layer)));
}

TEST(SetMask, MarksEachDifferingFieldOfObjects)
{
    API_Element a = Object(), b = Object();
    b.object().pen = 3;
    b.object().xRatio = std::numeric_limits<double>::quiet_NaN();
    b.object().pos = {1 + 5e-8, 2 - 5e-8};  // within the tolerance
    b.object().offsetZ = 0.25;              // one group, marked on its first member
    b.object().linkOn = true;               // mask only
    b.object().refPoint = {1, 0};
    b.object().userFlags = 8;
    b.object().reserved16 = 1;  // not compared
    b.header.groupGuid = {1, 1};
    API_Element mask;
    QM_Element::SetMask(a, b, mask);
    const unsigned char* m = mask.PartBytes();
    EXPECT_TRUE(Marked(m, offsetof(API_ObjectType, pen)));
    EXPECT_TRUE(Marked(m, offsetof(API_ObjectType, xRatio)));
    EXPECT_FALSE(Marked(m, offsetof(API_ObjectType, pos)));
    EXPECT_TRUE(Marked(m, offsetof(API_ObjectType, offsetX)));
    EXPECT_FALSE(Marked(m, offsetof(API_ObjectType, offsetZ)));
    EXPECT_TRUE(Marked(m, offsetof(API_ObjectType, linkKind)));
    EXPECT_TRUE(Marked(m, offsetof(API_ObjectType, refPoint)));
    EXPECT_TRUE(Marked(m, offsetof(API_ObjectType, refPoint) + offsetof(API_Coord, y)));
    EXPECT_TRUE(Marked(m, offsetof(API_ObjectType, userFlags)));
    EXPECT_FALSE(Marked(m, offsetof(API_ObjectType, reserved16)));
    EXPECT_TRUE(Marked(reinterpret_cast<const unsigned char*>(&mask.header), offsetof(API_Elem_Head, groupGuid)));
    EXPECT_EQ(MarkedBytes(mask), 8u);  // the coordinate marks both axes

    b.object().pos = {1.001, 2};
    QM_Element::SetMask(a, b, mask);
    EXPECT_TRUE(Marked(mask.PartBytes(), offsetof(API_ObjectType, pos)));
    EXPECT_TRUE(Marked(mask.PartBytes(), offsetof(API_ObjectType, pos) + offsetof(API_Coord, y)));
}

TEST(SetElement, CopiesTheChangedFieldsOnly)
{
    API_Element oldV = Object(), newV = Object(), target = Object();
    target.object().angle = 9;
    target.object().libInd = 40;
    target.object().hidden3D = true;
    newV.object().libInd = 12;
    newV.object().offsetY = 3;
    newV.object().hidden3D = true;  // compared for the mask only: not copied
    newV.object().planDisplay = 2;
    newV.header.floorInd = 2;
    QM_Element::SetElement(oldV, newV, target);
    EXPECT_EQ(target.object().libInd, 12);
    EXPECT_EQ(target.object().offsetY, 3);
    EXPECT_EQ(target.object().angle, 9);
    EXPECT_EQ(target.object().planDisplay, 0);
    EXPECT_EQ(target.header.floorInd, 2);

    API_Element lampTarget = Object(API_LampID);
    QM_Element::SetElement(oldV, newV, lampTarget);
    EXPECT_EQ(lampTarget.object().libInd, 0);
    EXPECT_EQ(lampTarget.header.floorInd, 0);
}

TEST(CopyMemo, IsDeepAndIndependent)
{
    kvtest::AddonSession session;
    API_ElementMemo src{};
    src.coords = kvtest::HandleOf<API_Coord>({{0, 0}, {1, 2}, {3, 4}});
    src.pends = kvtest::HandleOf<Int32>({0, 2});
    src.meshLevelEnds = kvtest::HandleOf<Int32>({3});
    src.edgePens = reinterpret_cast<API_EdgePen*>(BMAllocatePtr(GSSize(3 * sizeof(API_EdgePen)), ALLOCATE_CLEAR, 0));
    src.edgePens[2].pen = 7;
    API_AddParType p{};
    p.typeID = APIParT_CString;
    std::strcpy(p.name, "label");
    p.value.uStr[0] = 'q';
    src.params = kvtest::HandleOf<API_AddParType>({p});
    src.paragraphs = reinterpret_cast<GSHandle>(kvtest::HandleOf<API_ParagraphType>({{0, 4, 1, {}}}));
    src.elemInfoString = new GS::UniString(GS::UniString::FromUTF8("ID-1"));

    API_ElementMemo dst;
    std::memset(&dst, 0xCD, sizeof dst);  // overwritten, never read
    QM_Element::CopyMemo_17_22(src, dst);
    ASSERT_NE(dst.coords, nullptr);
    EXPECT_NE(dst.coords, src.coords);
    EXPECT_EQ((*dst.coords)[2].y, 4.0);
    EXPECT_EQ(dst.parcs, nullptr);
    EXPECT_EQ(dst.bezierDirs, nullptr);
    ASSERT_NE(dst.edgePens, nullptr);
    EXPECT_NE(dst.edgePens, src.edgePens);
    EXPECT_EQ(dst.edgePens[2].pen, 7);
    ASSERT_NE(dst.params, nullptr);
    EXPECT_NE(dst.params, src.params);
    EXPECT_EQ((*dst.params)[0].value.uStr[0], 'q');
    ASSERT_NE(dst.paragraphs, nullptr);
    EXPECT_EQ(BMGetHandleSize(dst.paragraphs), GSSize(sizeof(API_ParagraphType)));
    ASSERT_NE(dst.elemInfoString, nullptr);
    EXPECT_EQ(dst.elemInfoString->ToUTF8(), "ID-1");

    (*src.coords)[2].y = -1;
    QM_ReleaseMemo(src);
    EXPECT_EQ((*dst.coords)[2].y, 4.0);
    QM_ReleaseMemo(dst);
}
