// Drawing into the cells of a dialog's list: centred rectangles and attribute previews.
#pragma once
#include "QM_DialogItem.h"

#include "API/Attributes.h"
#include "DG/DG.h"

// A rectangle of `w` by `h` centred in a list cell.
QM_Rect DlgCentred(DGListUpdateData const& cell, short w, short h);
// The host's attribute of `type` and `index`; false when it has none.
bool DlgReadAttribute(API_AttrTypeID type, short index, API_Attribute& attribute);
// Draws the attribute (a pen's swatch, a line type's sample) into a `w` by `h` rectangle
// centred in the cell; nothing when the host has no such attribute.
void DlgDrawAttributeCell(DGListUpdateData& cell, API_AttrTypeID type, short index, short w, short h);
