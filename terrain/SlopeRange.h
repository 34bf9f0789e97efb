// The slope-range objects: one per terrain, carrying every surface polygon of the terrain
// with its slope, coloured by the library part in seven classes cut by six limits.
#pragma once
#include "DefsRecords.h"
#include "Errors.h"
#include "Object.h"

inline constexpr short kSlopeRangeFlags = 25;
inline constexpr short kSlopeLayerFlag = 23;

struct SlopeRangeDataChg {
    bool flags[kSlopeRangeFlags] = {};
    bool Any() const;
    // Each flagged field of `source` into `target`; the layer goes through the element mask.
    void FillParams(SlopeRangeData& target, SlopeRangeData const& source) const;
};

class SlopeRangeCls : public BaseCls {
public:
    SlopeRangeData data;
    SlopeRangeDataChg chg;

    SlopeRangeCls();

    // The default settings only.
    void Default();
    // The compact and extended layouts on `data`; false on OK (flags in chg), true on Cancel.
    bool DlgHandleExit();
    // One dialog, then one object for each terrain, in one undo step.
    [[nodiscard]] CodeErrs Create(QM_List<API_Element>& terrains);
    [[nodiscard]] bool CreateObj(API_Element& terrainMesh);
    // The first object's values shown, the changed fields written into every object.
    [[nodiscard]] CodeErrs Edit(QM_List<API_Element>& objects);
    [[nodiscard]] bool EditGetSettings(QM_List<API_Element>& objects);
    [[nodiscard]] bool EditUpdSettings(QM_List<API_Element>& objects);
};

// The slope-range command: the project's slope-range objects edited when there are any,
// else one object made for every terrain, else the default settings.
[[nodiscard]] CodeErrs SlopeRanges();
