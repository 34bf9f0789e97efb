// The project's own data that the add-on keeps with it: the offset of the add-on's
// coordinates and the shape height, stored as one text in the project's add-on data.
#pragma once
#include "QM_String.h"

#include "API/APICoords.h"

// The shape height's unset value: the largest double written with fifteen significant digits.
inline constexpr double kShapeHUnset = 1.79769313486231e308;
extern double gShapeH;
// Within 1e-7 of the unset value.
bool ShapeHUnset(double height);

// A number as fixed-point text with '.' that reads back as the same double: the fewest
// digits that do, never an exponent.
QM_String ExactNumberText(double value);

// The stored text of an offset and a height.
QM_String ProjectDataText(API_Coord const& offset, double shapeH);
// The offset and the height of a stored text. False when a marker is missing: the offset is
// then 0, 0 and the height unset; a piece that is no number reads as 0 (unset for the height).
bool ProjectDataParse(QM_String const& text, API_Coord& offset, double& shapeH);

// Before saving: gOffset and gShapeH into the project, or its entry deleted when it would say
// nothing. After opening: read back into them.
void ProjectDataWrite();
void ProjectDataRead();
