// What the road, plateau and sidewalk layouts show alike: the surface, cut and fill materials
// with their link toggle, and the 2D display box with its pen.
#pragma once
#include "DialogBase.h"

// Item numbers of one layout; 0 where the layout has no such item.
struct DlgGroundItems {
    short surface = 0;
    short cut = 0;
    short fill = 0;
    short link = 0;
    short show2D = 0;
    short penNumber = 0;
    short pen = 0;
};

// The material and pen controls bound.
void DlgGroundBind(short dialID, DlgGroundItems const& g);
// The controls bound, the record into the layout's items, the 2D pen disabled while `shown`
// is false.
template <class Record>
void DlgGroundLoad(short dialID, DlgGroundItems const& g, DlgTable items, Record const& record, bool shown)
{
    DlgGroundBind(dialID, g);
    DlgLoad(dialID, items, record);
    if (g.show2D != 0 && !shown)
        DlgEnableAll(dialID, {g.penNumber, g.pen}, false);
}
// A change message: the linked materials follow, the 2D box enables its pen.
void DlgGroundChange(short dialID, DlgGroundItems const& g, short item);
// A box that enables its items: on a change of `box`, `items` follow its state. True when
// `item` is the box.
bool DlgBoxEnables(short dialID, short item, short box, std::initializer_list<short> items);
