// Plain objects and lamps set onto the terrain: selected ones dropped onto the terrain below
// them, new ones placed one click at a time at the terrain's height.
#pragma once
#include "Errors.h"
#include "Object.h"

class GravityCls : public BaseCls {
public:
    QM_List<API_Element> terrains;
    QM_List<QM_Long> indexes;  // per object: its terrain, -1 over none
    QM_List<double> heights;   // per object

    GravityCls();

    [[nodiscard]] CodeErrs Edit(QM_List<API_Element>& objects);
    // Placement on `terrainMesh` (null: the project has no terrain).
    [[nodiscard]] CodeErrs Create(API_Element* terrainMesh);
    [[nodiscard]] bool Indexes(QM_List<API_Element>& objects);
    [[nodiscard]] bool Heights(QM_List<API_Element>& objects);
    [[nodiscard]] bool HeightPoint(API_Coord3D& point, double& height, bool onTerrain);
};

// The command: the selected objects and lamps dropped, or new objects placed on the
// project's first terrain when none is selected.
[[nodiscard]] CodeErrs Gravity();
