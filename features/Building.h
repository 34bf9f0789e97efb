// BuildingCls: blocks standing on a terrain over the outlines of fills, their top kept at a
// chosen height above the footprint's lowest terrain point and never below its highest; made
// from one or several fills, edited, re-fitted to the terrain, and detached when copied.
#pragma once
#include "AttachedObject.h"
#include "DefsRecords.h"
#include "Errors.h"
#include "Object.h"

#include "QM_List.h"

#include "API/Elements.h"

constexpr short kBuildingFlags = 14;

// The fields an edit changes: flag i for field index i.
struct BuildingDataChg {
    bool flags[kBuildingFlags] = {};

    bool Any() const;
    // Clears the element-change mask and marks the layer when flag 9 is raised.
    void FillMask(API_Element& mask) const;
    // The flagged fields 0 to 8, 11, 12 and 13 of `edited` into `current`; layer and name are
    // the element's own and go through the mask and the element ID.
    void FillParams(BuildingData& current, BuildingData const& edited) const;
};

class BuildingCls : public BaseCls {
public:
    BuildingData data;
    BuildingDataChg chg;
    double lowest = 0;      // terrain figures of the footprint's first contour
    double highest = 0;
    double difference = 0;
    bool noFigures = false;  // the edit has no terrain figures (several buildings, or no terrain)

    BuildingCls();

    // The settings exchange; false means OK, and then `chg` holds the changed fields.
    [[nodiscard]] bool DlgHandleExit(double* lowestHeight, double* range, bool defaults, bool edit, bool several,
                                     bool withoutFigures);
    void Default();

    // The terrain height under the footprint's vertices: with `fromFill` only those of the first
    // contour (up to and including its end), the holes keep theirs.
    [[nodiscard]] bool HeightsPolyNew(bool fromFill);
    // Lowest, highest and their difference over the first contour; false when it has no vertex.
    [[nodiscard]] bool HeightsMinMaxMed();

    CodeErrs CreateFromHatch(API_Element& fill, API_Element& terrainMesh);
    CodeErrs CreateFromHatches(QM_List<API_Element>& fills, API_Element& terrainMesh);
    // One building object from the current footprint; always a new one (`old` null).
    [[nodiscard]] bool CreateObj(API_Element* old);

    CodeErrs Edit(QM_List<API_Element>& objects);
    [[nodiscard]] bool EditGetSettings(QM_List<API_Element>& objects);
    [[nodiscard]] bool EditUpdSettings(QM_List<API_Element>& objects);

    // Re-fits the building to its terrain in an undo step of its own.
    CodeErrs Update(API_Element& object);

private:
    // The terrain and the outline of one fill taken in; the figures of its footprint.
    [[nodiscard]] bool TakeFill(API_Elem_Head const& fill, API_Element& terrainMesh);
    // The create command's body on the fills taken in one after the other; the first shows the
    // dialog. `cancelled` tells a confirmed dialog from a cancelled one.
    [[nodiscard]] bool CreateBody(QM_List<API_Elem_Head> const& fills, API_Element& terrainMesh, bool& cancelled);
    [[nodiscard]] bool Refit(API_Element& object);
};

// The copy notification of the buildings (entity 9).
class BuildingNotifyCls : public AttachedNotifyCls {
public:
    BuildingNotifyCls() : AttachedNotifyCls(Entity_Building) {}
};
