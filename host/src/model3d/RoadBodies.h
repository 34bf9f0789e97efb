// The road and plateau parts' stand-ins: its cut and fill bodies and its plan drawing, computed from
// each object's own parameters (the host has no interpreter of the part's scripts).
#pragma once
#include "StandIns.h"

#include "db/Store.h"

namespace kvhost::model3d {

// The parameters of a stored memo as a stand-in reads them.
StandInParams ParamsOf(const std::optional<std::vector<db::StoredParam>>& params);

}  // namespace kvhost::model3d

namespace kvhost {
class PrimBuilder;
// The plan drawing registered for both road parts in every session, and for the railway part
// in the Windows-variant sessions.
void RoadDrawing(const API_Element& element, PrimBuilder& out);
// The plan drawing registered for the plateau parts: the road's, without cross sections.
void PlateauDrawing(const API_Element& element, PrimBuilder& out);
// And for the sidewalk part: its strip's outline.
void SidewalkDrawing(const API_Element& element, PrimBuilder& out);
}  // namespace kvhost
