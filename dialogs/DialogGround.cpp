// The materials and the 2D pen that the road, plateau and sidewalk layouts share.
#include "DialogGround.h"

#include "API/UserInterface.h"

void DlgGroundBind(short dialID, DlgGroundItems const& g)
{
    for (short material : {g.surface, g.fill, g.cut})
        if (material != 0)
            DlgBindControl(dialID, material, APIUserControlType_Material);
    if (g.pen != 0)
        DlgBindControl(dialID, g.pen, APIUserControlType_Pen);
}

void DlgGroundChange(short dialID, DlgGroundItems const& g, short item)
{
    if (g.link != 0)
        DlgLinkMaterials(dialID, item, g.surface, g.cut, g.fill, g.link);
    if (g.show2D != 0)
        (void)DlgBoxEnables(dialID, item, g.show2D, {g.penNumber, g.pen});
}

bool DlgBoxEnables(short dialID, short item, short box, std::initializer_list<short> items)
{
    if (item != box)
        return false;
    DlgEnableAll(dialID, items, DGGetCheckBoxState(dialID, box));
    return true;
}
