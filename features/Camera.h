// The camera path: a host camera set with perspective cameras at equal steps along a polyline
// over the terrain, each standing on the surface and looking at the next position.
#pragma once
#include "Errors.h"
#include "Object.h"

#include <cstdint>

// The shortest distance the dialogs accept; a shorter path has no sound spacing.
inline constexpr double kCameraMinDistance = 0.1;

class CameraCls : public BaseCls {
public:
    double distance = kCameraMinDistance;
    double length = 0;
    std::int64_t count = 0;  // steps along the polyline; wide enough for any path at the shortest step
    QM_List<API_Coord3D> positions;
    QM_List<bool> corners;  // per position: a polyline corner put between cameras

    CameraCls();

    [[nodiscard]] CodeErrs Create(API_Element& polyline, API_Element& terrainMesh);
    // The layouts on the distance; false on OK, true on Cancel.
    bool DlgHandleExit();
    void Length();
    // The count of equal steps, and the distance made to fit them exactly.
    std::int64_t Distance();
    [[nodiscard]] bool Coords();
    void Heights();
    void CoordsDelete();
    [[nodiscard]] bool CreateObj();
};

// The camera command: a path along the selected polyline over the project's one terrain.
[[nodiscard]] CodeErrs Cameras();
