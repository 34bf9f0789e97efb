// What the road, plateau and sidewalk layouts show alike: the surface, cut and fill materials
// with their link toggle, and the 2D display box with its pen; and what the layouts with a
// plan fill previewed in its pens' colours (building, basin, bridge, wall) show alike.
#pragma once
#include "DialogBase.h"

namespace dlg_detail {
template <class T, class = void>
struct HasObstacles : std::false_type {};
template <class T>
struct HasObstacles<T, std::void_t<decltype(std::declval<T&>().obstacleShow2D)>> : std::true_type {};
}  // namespace dlg_detail

// Item numbers of one layout; 0 where the layout has no such item.
struct DlgGroundItems {
    short surface = 0;
    short cut = 0;
    short fill = 0;
    short link = 0;
    short show2D = 0;
    short penNumber = 0;
    short pen = 0;
    short pen3D = 0;  // the picker of the 3D pen
    // The obstacles' display box, its pen and line type.
    short obstacleShow = 0;
    short obstaclePenNumber = 0;
    short obstaclePen = 0;
    short obstacleLineType = 0;
};

// The material and pen controls bound.
void DlgGroundBind(short dialID, DlgGroundItems const& g);
// The controls bound, the record into the layout's items, the 2D pen disabled while the
// record's 2D display is off, the obstacles' pen and line type while theirs is.
template <class Record>
void DlgGroundLoad(short dialID, DlgGroundItems const& g, DlgTable items, Record const& record)
{
    DlgGroundBind(dialID, g);
    DlgLoad(dialID, items, record);
    if (g.show2D != 0 && record.show2D == 0)
        DlgEnableAll(dialID, {g.penNumber, g.pen}, false);
    if constexpr (dlg_detail::HasObstacles<Record>::value)
        if (g.obstacleShow != 0 && record.obstacleShow2D == 0)
            DlgEnableAll(dialID, {g.obstaclePenNumber, g.obstaclePen, g.obstacleLineType}, false);
}

// A pen (and the obstacles' pen and line type) whose display is off is not taken: `work`
// keeps the record's.
template <class Record>
void DlgGroundKeepHidden(Record& work, Record const& record, DlgGroundItems const& g)
{
    if (g.show2D != 0 && !work.show2D)
        work.pen2D = record.pen2D;
    if constexpr (dlg_detail::HasObstacles<Record>::value)
        if (g.obstacleShow != 0 && !work.obstacleShow2D) {
            work.obstaclePen = record.obstaclePen;
            work.obstacleLineType = record.obstacleLineType;
        }
}
// A change message: the linked materials follow, the 2D box enables its pen.
void DlgGroundChange(short dialID, DlgGroundItems const& g, short item);
// The same, and a pen number or picker of `items` keeps its partner in step.
void DlgGroundChange(short dialID, DlgGroundItems const& g, DlgTable items, short item);
// A box that enables its items: on a change of `box`, `items` follow its state. True when
// `item` is the box.
bool DlgBoxEnables(short dialID, short item, short box, std::initializer_list<short> items);

// --- The plan fill previewed in its pens' colours ----------------------------------------------

// The pickers of `pairs` bound: a pair of the background slot as a pen with background.
void DlgBindPenPairs(short dialID, DlgPenPair const* pairs, size_t count);
// Every slot of fill control `fill` from the record's pens, also those whose pens the layout
// does not show: what the preview shows at opening.
template <class Record>
void DlgFillColoursOf(short dialID, short fill, Record const& record)
{
    DlgSetFillColor(dialID, fill, kDlgSlotContour, record.pen2D);
    DlgSetFillColor(dialID, fill, kDlgSlotFill, record.fillPen);
    DlgSetFillColor(dialID, fill, kDlgSlotBackground, record.fillBackgroundPen);
}
