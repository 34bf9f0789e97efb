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

// Largest side of a photorendered picture, in pixels: the renderer allocates
// width x height pixels.
constexpr Int32 kMaxRenderSide = 4096;

// The photorender's one light: a sun in a fixed direction of the project, given by
// the plan direction it shines from (radians, counter-clockwise from the x axis) and
// its height above the horizon. A face whose normal n (turned to the camera) makes
// cos = max(0, n . light) shows its material's surface colour times
// kRenderAmbient + (1 - kRenderAmbient) * intensity * cos, the intensity being the
// rendering effects' light intensity.
constexpr double kRenderLightAzimuth = 2.356194490192345;    // 135 degrees: from the north-west
constexpr double kRenderLightElevation = 0.7853981633974483;  // 45 degrees
constexpr double kRenderAmbient = 0.25;

// The elements the 3D window shows, in the host's order.
std::vector<API_Guid> ShownIn3D();
// True while the 3D window shows the selection only.
bool ShowingSelectionIn3D();
Int32 RenderCount();

}  // namespace kvhost
