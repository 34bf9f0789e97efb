// Coloured areas on the planar terrain of the road scenarios: fills with their own pattern and
// pens, the painter read back, its areas taken into plan, and the paint command run the way the
// shell runs it.
#pragma once
#include "DialogsPaint.h"
#include "Paint.h"
#include "RoadFixtures.h"

#include "../core/CoreFixtures.h"
#include "../core/TrioFixtures.h"
#include "../terrain/PlanarTerrain.h"

#include "DialogModel.h"
#include "GS/GSMemory.h"

#include <cmath>
#include <string>
#include <vector>

namespace painttest {

using namespace roadtest;

constexpr short kCompact = 32562;
constexpr short kExtended = 32511;
constexpr short kCList = 35, kEList = 36;
constexpr short kCSwitch = 36, kESwitch = 37;
constexpr short kCOffset = 13;
// The row editors are addressed from this item: +2 is the contour pen's number, +3 its control, +4
// the fill pen and +8 the level difference, so 28, 29, 30 and 34 in this layout.
constexpr short kCFirstEditor = 26;
// Counted from 1, as clicks are; a row's icons are stored from 0, so the mark of this column is
// read at icons[16].
constexpr short kDeleteColumn = 17;
constexpr short kMarkSet = 32713, kMarkClear = 32714;

// The box's lowest corner of the road scenarios' terrain.
constexpr API_Coord kCorner{-5, -10};

// A snapshot of a painter object: a change made after the reading shows only when the object is
// read again, which lets a test compare before and after.
struct Painter {
    API_Element element{};
    std::vector<PaintInfo> areas;
    PaintData data;
    std::string macro;
    double terrainID = 0;
    double a = 0, b = 0, low = 0, high = 0;
    API_Coord origin{};
};

inline std::vector<API_Guid> Painters() { return terraintest::ObjectsOf(Entity_Paint); }

// Failures are reported with EXPECT, so a failed read still returns a Painter, possibly with
// default values in it.
inline Painter Read(const API_Guid& g)
{
    Painter out;
    out.element = Get(g);
    API_ElementMemo memo{};
    EXPECT_EQ(NoError, ACAPI_Element_GetMemo(g, &memo, APIMemoMask_AddPars));
    PaintLP lp;
    lp.Bind(memo.params);
    QM_List<PaintInfo> areas;
    EXPECT_TRUE(lp.HatchesData(areas, 0));
    EXPECT_TRUE(lp.Data(out.data, 0));
    out.macro = kvtest::Utf8(lp.params.GetTextParam(QM_String("macro_name")));
    out.terrainID = lp.params.GetRealParam("IDterrain");
    out.a = lp.params.GetRealParam("A");
    out.b = lp.params.GetRealParam("B");
    out.low = lp.params.GetRealParam("quota_minima");
    out.high = lp.params.GetRealParam("quota_massima");
    EXPECT_TRUE(lp.origine(out.origin, 0));
    // Unbound first, because the next line frees the parameters the reader was bound to.
    lp.Bind(nullptr);
    ACAPI_DisposeElemMemoHdls(&memo);
    for (QM_Long i = 0; i < areas.count; ++i)
        out.areas.push_back((*areas.handle)[i]);
    return out;
}

// The area's points in plan, through the painter's frame.
inline std::vector<API_Coord> PlanPoints(const Painter& p, const PaintInfo& area)
{
    // The order matters: mirror x, turn by the angle, then move to the position. A node (2, 1) of
    // a mirrored object turned by 90 degrees becomes (-2, 1), then (-1, -2), and the position is
    // added to that.
    const API_ObjectType& o = p.element.object();
    const double c = std::cos(o.angle), s = std::sin(o.angle);
    std::vector<API_Coord> out;
    for (QM_Long k = 0; k < area.nodes.count; ++k) {
        const API_Coord q = (*area.nodes.handle)[k].coord;
        const double x = o.reflected ? -q.x : q.x;
        out.push_back({o.pos.x + c * x - s * q.y, o.pos.y + s * x + c * q.y});
    }
    return out;
}

inline void ExpectPoints(const std::vector<API_Coord>& actual, const std::vector<API_Coord>& expected, const char* what)
{
    // A different count ends this function only; the test that called it goes on.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].x, expected[i].x, 1e-9) << what << " point " << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, 1e-9) << what << " point " << i;
    }
}

// A fill's outline as the area holds it: the vertices, the first repeated at the end.
inline std::vector<API_Coord> Closed(std::vector<API_Coord> v)
{
    // Needs at least one vertex. The vector is a copy, so the constant shapes stay open: the
    // triangle's 3 vertices come back as 4 points.
    v.push_back(v.front());
    return v;
}

// The three shapes lie apart from each other inside the terrain's box, x from -5 to 15 and y from
// -10 to 10.
inline const std::vector<API_Coord> kTriangle{{0, 0}, {4, 0}, {2, 3}};
inline const std::vector<API_Coord> kPentagon{{6, 0}, {10, 0}, {11, 3}, {8, 5}, {5, 3}};
inline const std::vector<API_Coord> kSquare{{-2, -6}, {1, -6}, {1, -3}, {-2, -3}};

// The fill pen is the contour pen plus one, so FillOf(kTriangle, 4, 5) is later expected with pens
// 5 and 6. The element is read again at the end, so callers get it as stored.
inline API_Element FillOf(const std::vector<API_Coord>& vertices, short pattern, short pen)
{
    const API_Guid g = coretest::MakeFill(Closed(vertices));
    API_Element e = Get(g), mask{};
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    ACAPI_ELEMENT_MASK_SET(mask, API_HatchType, fillInd);
    ACAPI_ELEMENT_MASK_SET(mask, API_HatchType, contPen);
    ACAPI_ELEMENT_MASK_SET(mask, API_HatchType, fillPen);
    e.hatch().fillInd = pattern;
    e.hatch().contPen = pen;
    e.hatch().fillPen = short(pen + 1);
    EXPECT_EQ(NoError, kvtest::InCommand([&] { return ACAPI_Element_Change(&e, &mask, nullptr, 0, true); }));
    return Get(g);
}

// Each row's number, contour pen and fill pen (columns 1, 8 and 11).
inline void ExpectRows(short d, short list, const std::vector<std::vector<std::string>>& rows)
{
    const kvhost::dg::Item* it = kvhost::dg::FindItem(d, list);
    ASSERT_NE(it, nullptr);
    ASSERT_EQ(it->rows.size(), rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const auto& texts = it->rows[r].texts;
        ASSERT_GE(texts.size(), 11u);
        // A star after the number marks a fill being added now; an area the painter already holds
        // has the bare number.
        EXPECT_EQ(texts[0].ToUTF8(), rows[r][0]) << "row " << r + 1;
        EXPECT_EQ(texts[7].ToUTF8(), rows[r][1]) << "row " << r + 1;
        EXPECT_EQ(texts[10].ToUTF8(), rows[r][2]) << "row " << r + 1;
    }
}

class PaintScenario : public RoadScenario {
protected:
    void SetUp() override
    {
        RoadScenario::SetUp();
        gMain.paintData = PaintData{1, 1, QM_String("COLOURED AREA"), 0.01, 6, 0};
        // A new area starts with material 3 and level difference 0.25. A confirmed run overwrites
        // the latter with its last area's value, so it is set afresh for each test.
        gMain.SetShrt(Entity_Global, 7, 3);
        gMain.SetDbl(Entity_Global, 8, 0.25);
    }

    // The dialog's answer must be scripted before the call, as the dialog opens inside it.
    CodeErrs Paint(std::vector<API_Element> fills)
    {
        QM_List<API_Element> list;
        for (const API_Element& f : fills)
            list.AddData(f, -1);
        PaintCls paint;
        paint.libInd = coretest::PartIndex(LibParts::Painter);
        // The terrain is read again, since steps since the last reading may have changed it.
        mesh = Get(mesh.header.guid);
        const CodeErrs err = paint.CreateFromHatches(list, mesh);
        // The flag is global and would otherwise stay set for the next step of the test.
        gIsCreating = false;
        return err;
    }

    CodeErrs Edit(const std::vector<API_Guid>& guids)
    {
        QM_List<API_Element> list;
        for (const API_Guid& g : guids)
            list.AddData(Get(g), -1);
        PaintCls paint;
        return paint.Edit(list);
    }
};

}  // namespace painttest
