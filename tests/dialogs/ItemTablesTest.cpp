// Every layout that moves its values through an item table, opened on a record with a distinct
// value in every field: each value shows in the item its table names, and each value typed
// there comes back in its field with its flag. A pair's two tables together show every field.
#include "AddonSession.h"
#include "DialogBase.h"
#include "DialogsBasin.h"
#include "DialogsBridge.h"
#include "DialogsBuilding.h"
#include "DialogsContour.h"
#include "DialogsMarker.h"
#include "DialogsObstacle.h"
#include "DialogsOutline.h"
#include "DialogsPaint.h"
#include "DialogsPlateau.h"
#include "DialogsPoints.h"
#include "DialogsRoad.h"
#include "DialogsSidewalk.h"
#include "DialogsSlope.h"
#include "DialogsTerrain.h"
#include "DialogsTree.h"
#include "DialogsWall.h"
#include "QM_AC_Attributes.h"
#include "QM_Dialogs.h"
#include "QmText.h"
#include "ScriptedUser.h"

#include "API/HostErrors.h"
#include "DialogModel.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using kvtest::Qm;
using kvtest::ScriptedUser;

constexpr short kFirstLayer = 2;
constexpr short kSecondLayer = 3;

// Two layers beside the host's first, so that either round's layer passes the layer check.
void MakeLayers()
{
    for (short expected : {kFirstLayer, kSecondLayer}) {
        short index = 0;
        const std::string name = "Layer " + std::to_string(expected);
        ASSERT_EQ(NoError, QM_Attribute::CreateLayer(Qm(name), 0, 1, &index, nullptr));
        ASSERT_EQ(index, expected);
    }
}

// The value of field `it.field` in round `round` (0: what the record holds, 1: what the user
// types); check boxes hold `check`.
struct Value {
    double real = 0;  // the record's unit: radians for angles
    Int32 whole = 0;
    std::string text;
};

// `floor`: added to the reals other than angles, for layouts whose fields start above 1.
Value ValueOf(DlgItem const& it, int round, bool check, double floor = 0)
{
    Value v;
    v.real = it.kind == DlgKind::Angle ? 0.01 * (it.field + 1) + 0.2 * round
                                       : floor + 0.25 + 0.01 * it.field + 0.5 * round;
    if (it.kind == DlgKind::Check)
        v.whole = check ? 1 : 0;
    else if (it.kind == DlgKind::Layer)
        v.whole = round == 0 ? kFirstLayer : kSecondLayer;
    else
        v.whole = 10 + it.field + 40 * round;
    v.text = "field " + std::to_string(it.field) + " round " + std::to_string(round);
    return v;
}

template <class Record>
void Put(Record& r, DlgItem const& it, Value const& v)
{
    auto const* f = DlgFindField<Record>(it.field);
    ASSERT_NE(f, nullptr) << "item " << it.item << " names field " << it.field << ", which the record lacks";
    std::visit(
        [&](auto member) {
            using T = std::decay_t<decltype(r.*member)>;
            if constexpr (std::is_same_v<T, QM_String>)
                r.*member = Qm(v.text);
            else if constexpr (std::is_floating_point_v<T>)
                r.*member = v.real;
            else
                r.*member = T(v.whole);
        },
        f->member);
}

bool IsText(DlgItem const& it) { return it.kind == DlgKind::Text; }
bool IsReal(DlgItem const& it)
{
    return it.kind == DlgKind::Angle || it.kind == DlgKind::Length || it.kind == DlgKind::Real;
}

// The kinds of layout item that can show a table item of kind `kind`.
std::set<kvhost::dg::ItemKind> ItemKinds(DlgKind kind)
{
    using I = kvhost::dg::ItemKind;
    switch (kind) {
    case DlgKind::Length:
        return {I::LengthEdit, I::RealEdit};
    case DlgKind::Angle:
        return {I::AngleEdit, I::RealEdit};
    case DlgKind::Real:
        return {I::RealEdit, I::LengthEdit};
    case DlgKind::Integer:
    case DlgKind::Pen:
        return {I::IntEdit};
    case DlgKind::Check:
        return {I::CheckBox};
    case DlgKind::Material:
    case DlgKind::Layer:
    case DlgKind::LineType:
    case DlgKind::Fill:
        return {I::UserControl};
    case DlgKind::Text:
        return {I::TextEdit};
    case DlgKind::PenPicker:
        return {I::UserControl};
    }
    return {};
}

// Item `it` is of a kind of the layout that can show it.
void ExpectKind(short d, DlgItem const& it)
{
    auto const* item = kvhost::dg::FindItem(d, it.item);
    ASSERT_NE(item, nullptr) << "the layout has no item " << it.item;
    EXPECT_EQ(ItemKinds(it.kind).count(item->kind), 1u) << "item " << it.item << " is a " << KindName(item->kind);
    if (it.kind == DlgKind::Pen) {
        auto const* picker = kvhost::dg::FindItem(d, it.picker);
        ASSERT_NE(picker, nullptr) << "the layout has no item " << it.picker;
        EXPECT_EQ(picker->kind, kvhost::dg::ItemKind::UserControl) << "the picker " << it.picker;
    }
}

// What item `it` shows, against `v`.
void ExpectShown(short d, DlgItem const& it, Value const& v)
{
    SCOPED_TRACE("item " + std::to_string(it.item) + ", field " + std::to_string(it.field));
    if (IsText(it))
        EXPECT_FALSE(DlgDiffers(QM_Dialog::GetText(d, it.item), Qm(v.text)));
    else if (it.kind == DlgKind::Angle)
        EXPECT_NEAR(DGGetItemValDouble(d, it.item), v.real * kDlgRadToDeg, 1e-9) << "shown in degrees";
    else if (IsReal(it))
        EXPECT_NEAR(DGGetItemValDouble(d, it.item), v.real, 1e-9);
    else if (it.kind == DlgKind::Check)
        EXPECT_EQ(DGGetCheckBoxState(d, it.item), v.whole != 0);
    else
        EXPECT_EQ(DGGetItemValLong(d, it.item), v.whole);
    if (it.kind == DlgKind::Pen)
        EXPECT_EQ(DGGetItemValLong(d, it.picker), v.whole) << "the pen's picker";
}

// `v` typed into item `it` as the user would see it.
void Type(short d, DlgItem const& it, Value const& v)
{
    if (IsText(it))
        DGSetItemText(d, it.item, GS::UniString(v.text.c_str()));
    else if (it.kind == DlgKind::Angle)
        DGSetItemValDouble(d, it.item, v.real * kDlgRadToDeg);
    else if (IsReal(it))
        DGSetItemValDouble(d, it.item, v.real);
    else if (it.kind == DlgKind::Check)
        DGSetCheckBoxState(d, it.item, v.whole != 0);
    else
        DGSetItemValLong(d, it.item, v.whole);
    if (it.kind == DlgKind::Pen)
        DGSetItemValLong(d, it.picker, v.whole);
}

// One opening of layout `Dlg` (resource `resID`, opened by `show`) in which every item is
// checked and retyped; check boxes are loaded as `checkLoaded` and left ticked, so what they
// govern is taken.
template <class Dlg, class Record>
void RoundTrip(short resID, std::function<bool(Dlg&, Record*)> const& show, bool checkLoaded, double floor = 0)
{
    const DlgTable table = Dlg::Items();
    Record record{};
    for (DlgItem const& it : table)
        Put(record, it, ValueOf(it, 0, checkLoaded, floor));
    const Record original = record;

    ScriptedUser user;
    user->Dialog(resID)
        .Check([&](short d) {
            for (DlgItem const& it : table) {
                ExpectKind(d, it);
                ExpectShown(d, it, ValueOf(it, 0, checkLoaded, floor));
                Type(d, it, ValueOf(it, 1, true, floor));
            }
        })
        .OK();
    Dlg dlg;
    ASSERT_TRUE(show(dlg, &record));

    Record typed = original;
    for (DlgItem const& it : table)
        Put(typed, it, ValueOf(it, 1, true, floor));
    for (DlgItem const& it : table) {
        auto const* f = DlgFindField<Record>(it.field);
        ASSERT_NE(f, nullptr);
        EXPECT_FALSE(DlgFieldDiffers(record, typed, *f)) << "field " << it.field << " from item " << it.item;
        const bool moved = DlgFieldDiffers(original, typed, *f);
        EXPECT_EQ(dlg.changed[it.field], moved) << "the flag of field " << it.field;
    }
}

// Every field of `Record` shown by one of the two tables, or else among `ownRules`, the
// fields the layouts move by rules of their own (and then in no table).
template <class Record>
void ExpectEveryFieldShown(DlgTable compact, DlgTable extended, std::set<short> const& ownRules)
{
    std::set<short> shown;
    for (DlgTable t : {compact, extended})
        for (DlgItem const& it : t)
            shown.insert(it.field);
    for (auto const& f : DlgFields<Record>::list)
        if (ownRules.count(f.index))
            EXPECT_EQ(shown.count(f.index), 0u) << "field " << f.index << " is in a table and moved by its own rules";
        else
            EXPECT_EQ(shown.count(f.index), 1u) << "field " << f.index << " is in neither table";
}

struct Layout {
    std::string name;
    std::function<void(bool checkLoaded)> roundTrip;
    std::function<void()> coverage;
};

template <class Compact, class Extended, class Record, class... Args>
std::vector<Layout> Pair(const char* name, std::set<short> ownRules, short compactID, short extendedID, Args... args)
{
    const std::string base(name);
    auto coverage = [=] { ExpectEveryFieldShown<Record>(Compact::Items(), Extended::Items(), ownRules); };
    return {{base + " compact",
             [=](bool check) {
                 RoundTrip<Compact, Record>(
                     compactID, [=](Compact& d, Record* r) { return d.ShowDialog(r, args...); }, check);
             },
             coverage},
            {base + " extended",
             [=](bool check) {
                 RoundTrip<Extended, Record>(
                     extendedID, [=](Extended& d, Record* r) { return d.ShowDialog(r, args...); }, check);
             },
             coverage}};
}

// The same for a pair whose two layouts take different further arguments: `showCompact` and
// `showExtended` open them on the record; `floor` as for ValueOf.
template <class Compact, class Extended, class Record>
std::vector<Layout> PairWith(const char* name, std::set<short> ownRules, short compactID, short extendedID,
                             std::function<bool(Compact&, Record*)> showCompact,
                             std::function<bool(Extended&, Record*)> showExtended, double floor = 0)
{
    const std::string base(name);
    auto coverage = [=] { ExpectEveryFieldShown<Record>(Compact::Items(), Extended::Items(), ownRules); };
    return {{base + " compact",
             [=](bool check) { RoundTrip<Compact, Record>(compactID, showCompact, check, floor); }, coverage},
            {base + " extended",
             [=](bool check) { RoundTrip<Extended, Record>(extendedID, showExtended, check, floor); }, coverage}};
}

// A dialog of one layout, which alone shows every field but `ownRules`.
template <class Dlg, class Record>
std::vector<Layout> Single(const char* name, std::set<short> ownRules, short resID,
                           std::function<bool(Dlg&, Record*)> show, double floor = 0)
{
    return {{name, [=](bool check) { RoundTrip<Dlg, Record>(resID, show, check, floor); },
             [=] { ExpectEveryFieldShown<Record>(Dlg::Items(), DlgTable(), ownRules); }}};
}

std::vector<Layout> Layouts()
{
    std::vector<Layout> all;
    auto add = [&](std::vector<Layout> pair) { all.insert(all.end(), pair.begin(), pair.end()); };
    add(Pair<CRoadDlg, RoadDlg, RoadData>("road", {}, 32554, 32504, false, false));
    add(Pair<CPlateauDlg, DiggingDlg, DiggingData>("plateau", {}, 32553, 32505, false, false));
    add(Pair<CSWDlg, SideWalkDlg, SideWalkData>("sidewalk", {}, 32552, 32515, false, false));
    add(Pair<CObstacleDlg, ObstacleDlg, ObstacleData>("wall", {}, 32560, 32517, false));
    // The tree: branches and depth with their sliders, the two styles and their custom parts;
    // the 2D symbol's fields belong to the symbol pair.
    add(Pair<CTreeDlg, TreeDlg, TreeData>("tree",
                                          {0, 1, 2, 3, 22, 23, 31, 32, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                                           20, 27, 28, 29, 30},
                                          32564, 32525));
    // feature dialogs
    // The terrain: the triangle radios, the material overrides and the fill pens they govern;
    // neither layout shows the fill (field 4).
    add(PairWith<CTerrainDlg, TerrainDlg, TerrainData>(
        "terrain", {3, 4, 5, 6, 11, 15, 16, 17, 18}, 32547, 32503,
        [](CTerrainDlg& d, TerrainData* r) {
            ContourLineData contour{};
            return d.ShowDialog(r, &contour, 0, -1, nullptr, nullptr, nullptr);
        },
        [](TerrainDlg& d, TerrainData* r) { return d.ShowDialog(r, nullptr, 0, -1); }));
    // Contour lines within a terrain from 0 to 1000, the record's range shown.
    static double lowest = 0, highest = 1000;
    add(Pair<CCLDlg, ContourLineDlg, ContourLineData>("contour lines", {}, 32549, 32506, &lowest, &highest, false));
    add(Pair<CCLElemsDlg, ContourLineElemsDlg, ContourLineElemsData>("contour elements", {}, 32566, 32507));
    // Survey points: the code and the number go through the point-number rule.
    add(Pair<CPtDlg, PointDlg, PointData>("point", {2, 3}, 32555, 32508));
    add(Pair<CConstrDlg, ConstraintDlg, ConstraintData>("constraint", {}, 32545, 32509));
    add(Pair<CPaintDlg, PaintDlg, PaintData>("coloured area", {}, 32562, 32511));
    // Spot-height markers: the kind radios, the font, the show switches and the net; the text
    // size starts at 1 mm.
    add(PairWith<CMarkDlg, MarkerDlg, MarkerData>(
        "marker", {0, 2, 7, 10, 11, 12, 13, 14}, 32551, 32518,
        [](CMarkDlg& d, MarkerData* r) { return d.ShowDialog(r, false, false, false); },
        [](MarkerDlg& d, MarkerData* r) { return d.ShowDialog(r, false, false, false); }, 1));
    // Outlines: the pens are read from their pickers.
    add(PairWith<COutDlg, OutlineDlg, OutlineData>(
        "outline", {0, 1, 2}, 32546, 32502,
        [](COutDlg& d, OutlineData* r) { return d.ShowDialog(true, false, r, 1.0, 0.5, true); },
        [](OutlineDlg& d, OutlineData* r) { return d.ShowDialog(true, false, r, 1.0, 0.5, true); }));
    // Slope ranges: the legend's texts and font keep the record's own empty text; the text size
    // starts at 1 mm.
    add(PairWith<CSlopeDlg, SlopeRangeDlg, SlopeRangeData>(
        "slope range", {15, 16, 17, 18}, 32548, 32537, [](CSlopeDlg& d, SlopeRangeData* r) { return d.ShowDialog(r); },
        [](SlopeRangeDlg& d, SlopeRangeData* r) { return d.ShowDialog(r); }, 1));
    // Buildings: the level is counted from the terrain under the footprint. The Windows variant
    // has no extended building layout.
    static double terrainLowest = 0, terrainRange = 1;
    auto building = Pair<CBuildDlg, BuildingDlg, BuildingData>("building", {11, 13}, 32561, 32513, &terrainLowest,
                                                               &terrainRange, false, false, false, false);
    if (std::string(KV_TEST_VARIANT) == "win")
        building.pop_back();
    add(building);
    // The bridge: the side and the fill pens are not shown; its railway options are no fields.
    add(Single<CBridgeDlg, BridgeData>("bridge", {5, 7, 8}, 32579,
                                       [](CBridgeDlg& d, BridgeData* r) { return d.ShowDialog(r, false); }));
    add(Pair<CBasinDlg, BasinDlg, Basin::BasinData>("basin", {}, 32559, 32516));
    // Walls along a polyline: the side is a text behind three radios. The Windows variant has no
    // extended wall layout.
    auto walls = Pair<CWallDlg, WallDlg, WallData>("wall settings", {3}, 32550, 32512);
    if (std::string(KV_TEST_VARIANT) == "win")
        walls.pop_back();
    add(walls);
    // The tree's 2D symbol, opened on the caller's record: the symbol type and the font follow
    // their own rules; the other fields belong to the tree pair.
    add(PairWith<CTreeTypeDlg, TreeTypeDlg, TreeData>(
        "tree symbol", {0, 1, 2, 3, 4, 5, 6, 7, 8, 21, 22, 23, 24, 25, 26, 30, 31, 32}, 32565, 32526,
        [](CTreeTypeDlg& d, TreeData* r) {
            d.record = r;
            return d.ShowDialog();
        },
        [](TreeTypeDlg& d, TreeData* r) {
            d.record = r;
            return d.ShowDialog();
        },
        1));
    return all;
}

TEST(ItemTables, EveryFieldShowsInItsItemAndComesBack)
{
    for (Layout const& layout : Layouts())
        for (bool checkLoaded : {true, false}) {
            SCOPED_TRACE(layout.name + (checkLoaded ? ", boxes ticked" : ", boxes clear"));
            kvtest::AddonSession session;
            MakeLayers();
            layout.roundTrip(checkLoaded);
        }
}

TEST(ItemTables, EachPairShowsEveryField)
{
    for (Layout const& layout : Layouts()) {
        SCOPED_TRACE(layout.name);
        layout.coverage();
    }
}

}  // namespace
