// The materials and the 2D pen that the road, plateau and sidewalk layouts share.
#include "DialogGround.h"

#include "API/UserInterface.h"

// Each control is bound only where its item number is not 0. DlgGroundLoad runs this before it
// loads the record's values.
void DlgGroundBind(short dialID, DlgGroundItems const& g)
{
    for (short material : {g.surface, g.fill, g.cut})
        if (material != 0)
            DlgBindControl(dialID, material, APIUserControlType_Material);
    for (short pen : {g.pen, g.pen3D, g.obstaclePen})
        if (pen != 0)
            DlgBindControl(dialID, pen, APIUserControlType_Pen);
    if (g.obstacleLineType != 0)
        DlgBindControl(dialID, g.obstacleLineType, APIUserControlType_Line);
}

void DlgGroundChange(short dialID, DlgGroundItems const& g, short item)
{
    if (g.link != 0)
        DlgLinkMaterials(dialID, item, g.surface, g.cut, g.fill, g.link);
    // Only the box's number is tested for 0; its dependents are handed on as they are.
    if (g.show2D != 0)
        (void)DlgBoxEnables(dialID, item, g.show2D, {g.penNumber, g.pen});
    if (g.obstacleShow != 0)
        (void)DlgBoxEnables(dialID, item, g.obstacleShow, {g.obstaclePenNumber, g.obstaclePen, g.obstacleLineType});
}

void DlgGroundChange(short dialID, DlgGroundItems const& g, DlgTable items, short item)
{
    // The three-argument overload, so no recursion. The pen step then covers number field to
    // picker; the other direction is DlgPenTrack's, on track messages.
    DlgGroundChange(dialID, g, item);
    (void)DlgPenChange(dialID, items, item);
}

// Reacts only to a change of the box, so the state at opening must be set separately, as
// DlgGroundLoad does.
bool DlgBoxEnables(short dialID, short item, short box, std::initializer_list<short> items)
{
    if (item != box)
        return false;
    DlgEnableAll(dialID, items, DGGetCheckBoxState(dialID, box));
    return true;
}

void DlgBindPenPairs(short dialID, DlgPenPair const* pairs, size_t count)
{
    // Slot 1 gets the background kind; slots 0, 2 and -1 (no preview slot) get the plain pen.
    for (size_t k = 0; k < count; ++k)
        DlgBindControl(dialID, pairs[k].picker,
                       pairs[k].slot == kDlgSlotBackground ? APIUserControlType_PenWithBackground
                                                           : APIUserControlType_Pen);
}
