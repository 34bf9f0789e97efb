// The test-facing side of the 3D window: the rendering engines the host has and
// what the 3D window shows.
#pragma once
#include "API/View3D.h"
#include "API/Elements.h"

#include <string>
#include <vector>

namespace kvhost {

struct RenderEngineSpec {
    API_ModulID id;
    std::string menuText;
};
// Replaces the host's engines; `current` is a 1-based number, 0 for none.
void SetRenderingEngines(const std::vector<RenderEngineSpec>& engines, Int32 current);
// The current engine's number, 0 when none.
Int32 CurrentRenderingEngine();

// The elements the 3D window shows, in the host's order.
std::vector<API_Guid> ShownIn3D();
// True while the 3D window shows the selection only.
bool ShowingSelectionIn3D();
Int32 RenderCount();

}  // namespace kvhost
