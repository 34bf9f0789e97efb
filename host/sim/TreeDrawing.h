// The host's own plan drawing of the tree objects: the crown as a circle scaled from the
// object's branch extent, and the trunk's foot.
#pragma once
#include "API/Elements.h"
#include "Drawing.h"

namespace kvhost {

// The crown's radius of a tree object from its parameters: the largest plan extent of the
// branch tips (XY_box) scaled by the object's height over the skeleton's (ZZYZX / max_height);
// 0 when the skeleton has no height.
double TreeCrownRadius(const API_Element& element);

// The stand-in drawing registered for YT_TREE in every session.
void TreeDrawing(const API_Element& element, PrimBuilder& out);

}  // namespace kvhost
