// The photorenderer: the triangles of what the 3D window shows, seen from the
// projection's camera, drawn with a z-buffer and shaded by one light.
#pragma once
#include "API/RGBColor.h"
#include "API/View3D.h"
#include "model3d/MeshCore.h"
#include "pict/Codecs.h"

#include <string>
#include <vector>

namespace kvhost::view3d {

// One flat-shaded triangle of the scene, absolute coordinates.
struct SceneTriangle {
    model3d::Pt3 p[3];
    API_RGBColor colour;  // the material's surface colour
};

// The shown elements' triangles: meshes after their solid operations (surface
// colour of the top, side and bottom materials), and objects with a stand-in
// body (the object's material). Elements on hidden layers are left out.
std::vector<SceneTriangle> ShownScene(const std::vector<API_Guid>& shown);

// Draws the triangles over the background into a width x height raster. False
// with `why` when the projection cannot be used (a view angle outside
// (0, 180) degrees in perspective, a coordinate that is not finite).
[[nodiscard]] bool RenderScene(const std::vector<SceneTriangle>& scene, const API_3DProjectionInfo& projection,
                               const API_RendEffects& effects, const API_RGBColor& background, UInt32 width,
                               UInt32 height, pict::Raster& out, std::string& why);

}  // namespace kvhost::view3d
