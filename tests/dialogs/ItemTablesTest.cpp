// Every layout that moves its values through an item table, opened on a record with a distinct
// value in every field: each value shows in the item its table names, and each value typed
// there comes back in its field with its flag. A pair's two tables together show every field.
#if defined(__GNUC__) && !defined(__clang__)
// GCC follows a field's unused member-pointer alternatives into records that have no such
// members (the constraint record holds only shorts) and warns of bounds never reached.
#pragma GCC diagnostic ignored "-Warray-bounds"
#endif
#include "AddonSession.h"
#include "DialogBase.h"
#include "Dialogs.h"
#include "DialogsBasin.h"
#include "DialogsBridge.h"
#include "DialogsBuilding.h"
#include "DialogsCamera.h"
#include "DialogsContour.h"
#include "DialogsDXF.h"
#include "DialogsImport.h"
#include "DialogsMarker.h"
#include "DialogsObstacle.h"
#include "DialogsOutline.h"
#include "DialogsPaint.h"
#include "DialogsPlateau.h"
#include "DialogsPoints.h"
#include "DialogsRoad.h"
#include "DialogsSHP.h"
#include "DialogsSOSI.h"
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

#include <array>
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
    if (it.kind == DlgKind::Pen) {
        EXPECT_EQ(DGGetItemValLong(d, it.picker), v.whole) << "the pen's picker";
    }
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
void ExpectEveryFieldShown(std::vector<DlgTable> const& tables, std::set<short> const& ownRules)
{
    std::set<short> shown;
    for (DlgTable t : tables)
        for (DlgItem const& it : t)
            shown.insert(it.field);
    for (auto const& f : DlgFields<Record>::list)
        if (ownRules.count(f.index))
            EXPECT_EQ(shown.count(f.index), 0u) << "field " << f.index << " is in a table and moved by its own rules";
        else
            EXPECT_EQ(shown.count(f.index), 1u) << "field " << f.index << " is in no table";
}

template <class Record>
void ExpectEveryFieldShown(DlgTable compact, DlgTable extended, std::set<short> const& ownRules)
{
    ExpectEveryFieldShown<Record>(std::vector<DlgTable>{compact, extended}, ownRules);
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

// The dialogs that edit a reader's settings in place, with no working copy and no flags: a
// layout's `Items()` over the reader; where it has a point group, `PointItems()` over the
// reader's point defaults; where it has a tab page, `PageItems()` over the reader on page 1 of
// item `PageTab()`.
template <class T, class = void>
struct HasPointItems : std::false_type {};
template <class T>
struct HasPointItems<T, std::void_t<decltype(std::declval<T const&>().PointItems())>> : std::true_type {};
template <class T, class = void>
struct HasPageItems : std::false_type {};
template <class T>
struct HasPageItems<T, std::void_t<decltype(std::declval<T const&>().PageItems())>> : std::true_type {};

template <class T, class = void>
struct HasAutoDetect : std::false_type {};
template <class T>
struct HasAutoDetect<T, std::void_t<decltype(std::declval<T&>().autoDetect)>> : std::true_type {};

template <class Dlg>
DlgTable PointTableOf(Dlg const& dlg)
{
    if constexpr (HasPointItems<Dlg>::value)
        return dlg.PointItems();
    else
        return {};
}

template <class Dlg>
DlgTable PageTableOf(Dlg const& dlg)
{
    if constexpr (HasPageItems<Dlg>::value)
        return dlg.PageItems();
    else
        return {};
}

// Every item of `t` shows its round-0 value and is retyped with its round-1 one.
void CheckAndRetype(short d, DlgTable t, bool checkLoaded)
{
    for (DlgItem const& it : t) {
        ExpectKind(d, it);
        ExpectShown(d, it, ValueOf(it, 0, checkLoaded));
        Type(d, it, ValueOf(it, 1, true));
    }
}

// Whether field `it.field` of `r` holds `v`.
template <class Record>
bool Holds(Record const& r, DlgItem const& it, Value const& v)
{
    auto const* f = DlgFindField<Record>(it.field);
    if (!f)
        return false;
    return std::visit(
        [&](auto member) {
            using T = std::decay_t<decltype(r.*member)>;
            if constexpr (std::is_same_v<T, QM_String>)
                return !DlgDiffers(r.*member, Qm(v.text));
            else if constexpr (std::is_floating_point_v<T>)
                return !DlgDiffers(r.*member, v.real);
            else
                return r.*member == T(v.whole);
        },
        f->member);
}

// One opening of a reader's layout `Dlg` on a reader whose shown settings are distinct: each
// shows in its item, and each retyped value is the reader's after OK.
template <class Dlg, class Reader>
void ReaderRoundTrip(short resID, std::function<bool(Dlg&, Reader&)> const& show, bool checkLoaded)
{
    Dlg dlg;
    const DlgTable table = dlg.Items();
    const DlgTable points = PointTableOf(dlg);
    const DlgTable page = PageTableOf(dlg);
    Reader reader;
    for (DlgTable t : {table, page})
        for (DlgItem const& it : t)
            Put(reader, it, ValueOf(it, 0, checkLoaded));
    if constexpr (HasAutoDetect<Reader>::value)
        reader.autoDetect = false;  // the values put are the ones shown
    if constexpr (HasPointItems<Dlg>::value)
        for (DlgItem const& it : points)
            Put(reader.pointDefaults, it, ValueOf(it, 0, checkLoaded));

    ScriptedUser user;
    auto& steps = user->Dialog(resID).Check([&](short d) {
        CheckAndRetype(d, table, checkLoaded);
        CheckAndRetype(d, points, checkLoaded);
    });
    if constexpr (HasPageItems<Dlg>::value)
        steps.OnPage(dlg.PageTab(), 1).Check([&](short d) { CheckAndRetype(d, page, checkLoaded); }).OnDialog();
    steps.OK();
    ASSERT_TRUE(show(dlg, reader));
    for (DlgTable t : {table, page})
        for (DlgItem const& it : t)
            EXPECT_TRUE(Holds(reader, it, ValueOf(it, 1, true)))
                << "field " << it.field << " from item " << it.item;
    if constexpr (HasPointItems<Dlg>::value) {
        for (DlgItem const& it : points)
            EXPECT_TRUE(Holds(reader.pointDefaults, it, ValueOf(it, 1, true)))
                << "point field " << it.field << " from item " << it.item;
    }
}

// A reader's pair; `pointRules` the point defaults' fields its point group moves by rules of
// its own or does not show.
template <class Compact, class Extended, class Reader, class Show>
std::vector<Layout> ReaderPair(const char* name, std::set<short> ownRules, std::set<short> pointRules,
                               short compactID, short extendedID, Show show)
{
    const std::string base(name);
    auto coverage = [=] {
        const Compact compact;
        const Extended extended;
        ExpectEveryFieldShown<Reader>({compact.Items(), extended.Items(), PageTableOf(compact), PageTableOf(extended)},
                                      ownRules);
        if constexpr (HasPointItems<Compact>::value)
            ExpectEveryFieldShown<PointData>(compact.PointItems(), extended.PointItems(), pointRules);
    };
    return {{base + " compact",
             [=](bool check) {
                 ReaderRoundTrip<Compact, Reader>(
                     compactID, [=](Compact& d, Reader& r) { return show(d, r); }, check);
             },
             coverage},
            {base + " extended",
             [=](bool check) {
                 ReaderRoundTrip<Extended, Reader>(
                     extendedID, [=](Extended& d, Reader& r) { return show(d, r); }, check);
             },
             coverage}};
}

template <class Dlg, class Reader, class Show>
Layout ReaderLayout(std::string name, short id, std::function<void()> coverage, Show show)
{
    return {name + " " + std::to_string(id),
            [=](bool check) {
                ReaderRoundTrip<Dlg, Reader>(id, [=](Dlg& d, Reader& r) { return show(d, r); }, check);
            },
            coverage};
}

// Dialogs of one reader that are no pair, resources `ids` in the order of `Dlgs`: each field of
// `Reader` is shown by one of them, or else among `ownRules`.
template <class Reader, class... Dlgs, class Show>
std::vector<Layout> ReaderDialogs(const char* name, std::set<short> ownRules,
                                  std::array<short, sizeof...(Dlgs)> ids, Show show)
{
    auto coverage = [=] {
        std::vector<DlgTable> tables;
        (tables.push_back(Dlgs{}.Items()), ...);
        ExpectEveryFieldShown<Reader>(tables, ownRules);
    };
    std::vector<Layout> all;
    std::size_t k = 0;
    (all.push_back(ReaderLayout<Dlgs, Reader>(name, ids[k++], coverage, show)), ...);
    return all;
}

// The camera pair keeps its distance in the layout object itself, under the path's length.
template <class Dlg>
void CameraRoundTrip(short resID, bool checkLoaded)
{
    Dlg dlg;
    const DlgTable table = dlg.Items();
    for (DlgItem const& it : table)
        Put<CameraDlgValue>(dlg, it, ValueOf(it, 0, checkLoaded));
    ScriptedUser user;
    user->Dialog(resID).Check([&](short d) { CheckAndRetype(d, table, checkLoaded); }).OK();
    double length = 1000;
    ASSERT_TRUE(dlg.ShowDialog(&length));
    for (DlgItem const& it : table)
        EXPECT_TRUE(Holds<CameraDlgValue>(dlg, it, ValueOf(it, 1, true))) << "item " << it.item;
}

std::vector<Layout> CameraPair()
{
    auto coverage = [] { ExpectEveryFieldShown<CameraDlgValue>(CCameraDlg{}.Items(), CameraDlg{}.Items(), {}); };
    return {{"camera compact", [](bool check) { CameraRoundTrip<CCameraDlg>(32558, check); }, coverage},
            {"camera extended", [](bool check) { CameraRoundTrip<CameraDlg>(32522, check); }, coverage}};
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
    // import and small dialogs
    static const std::string kNoBytes;
    auto onBytes = [](auto& d, auto& r) { return d.ShowDialog(&r, kNoBytes); };
    auto onReader = [](auto& d, auto& r) { return d.ShowDialog(&r); };
    // The point group: code and number follow the overwrite box; comment and height are not shown.
    add(ReaderPair<CTXTDlg, TextFileDlg, TextFileCls>("text import", {}, {2, 3, 4, 5}, 32568, 32500, onBytes));
    add(ReaderPair<CASCDlg, ASCFileDlg, ASCFile::ASCFileCls>("grid import", {}, {2, 3, 4, 5}, 32577, 32576,
                                                              onBytes));
    add(ReaderPair<CResultDlg, FileResultDlg, BaseFileCls>("import results", {}, {}, 32569, 32501, onReader));
    // The GIS-object pair shows no contour or thinning box.
    add(ReaderPair<CSHPLoadDlg, ShapeLoadDlg, SHPLoadData>("shapefile objects", {2, 3}, {}, 32571, 32532, onReader));
    add(ReaderPair<CSHPMeshDlg, ShapeMeshDlg, SHPLoadData>("shapefile terrain", {}, {}, 32572, 32535, onReader));
    // The drawing's points show their pen alone.
    add(ReaderPair<CDXFDlg, DxfFileDlg, DXFFileCls>("drawing import", {}, {1, 2, 3, 4, 5}, 32570, 32510, onReader));
    add(ReaderDialogs<SOSIFileCls, SOSIGDLDlg, SOSI2DDlg, SOSIMeshDlg, SOSIResultDlg, SOSIMeshResultDlg>(
        "SOSI", {}, {32539, 32542, 32543, 32540, 32544}, onReader));
    // The locator's font and style go through a pop-up and two check boxes.
    add(ReaderDialogs<SOSICoLPData, SOSILocSettsDlg>("SOSI locator", {7, 8}, {32541}, onReader));
    // The choice between a count and a length is a radio pair.
    add(ReaderDialogs<SegmentationData, SegmentationDlg>("segmentation", {0}, {32536}, onReader));
    add(CameraPair());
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
