// The "render" action: the 3D window photorendered from a camera into a picture
// file inside the output folder.
#pragma once
#include "Actions.h"
#include "Fields.h"

namespace kvrunner {

// {"file": F (".png" or ".bmp"), "width": W, "height": H, "camera": [x, y, z], "target": [x, y, z]}.
[[nodiscard]] bool ReadRender(Fields& fields, Step& step);
// Looks from the camera at the target in perspective and renders what the 3D window
// shows; the file replaces one of that name.
[[nodiscard]] bool PlayRender(Stage& stage, const Step& step, std::string& error);

}  // namespace kvrunner
