// BridgeCls: a deck spanning a one-segment polyline over a terrain, one object attached to the
// terrain mesh; made from a polyline of two points, edited, re-fitted to its terrain, and
// detached when copied.
#pragma once
#include "AttachedObject.h"
#include "DefsRecords.h"
#include "Errors.h"
#include "Object.h"

#include "QM_BuildVariant.h"
#include "QM_List.h"

#include "API/Elements.h"

// One flag per field index; the Windows record has the four railway fields more.
constexpr short kBridgeFlags = kv::kHasRailway ? 25 : 21;

// The fields an edit of several bridges changes.
struct BridgeDataChg {
    bool flags[kBridgeFlags] = {};

    bool Any() const;
    // The flagged fields of `source` into `target`, but the layer (10) and the name (11), which
    // are the element's own.
    void FillParams(BridgeData& target, BridgeData const& source) const;
};

class BridgeCls : public BaseCls {
public:
    BridgeData data;
    BridgeDataChg chg;
    bool railwayLocked = false;  // the railway items cannot be changed (editing)

    BridgeCls();

    // The settings exchange on `data`; false means OK, and then `chg` holds the changed fields.
    [[nodiscard]] bool DlgHandleExit();
    void Default();
    // The terrain height under both ends of the line.
    [[nodiscard]] bool HeightsNew();
    // A polyline of exactly two points makes a bridge; any other opens the settings only.
    CodeErrs CreateFromPolyline(API_Element& polyline, API_Element& terrainMesh);
    // The bridge object from the current line; always a new one (`old` null).
    [[nodiscard]] bool CreateObj(API_Element* old);

    [[nodiscard]] bool EditGetSettings(QM_List<API_Element>& objects);
    [[nodiscard]] bool EditUpdSettings(QM_List<API_Element>& objects);
    CodeErrs Edit(QM_List<API_Element>& objects);

    // Re-fits one bridge to its terrain, inside the caller's undo step; its skirt level stays.
    [[nodiscard]] bool Update(API_Element& object);
    // Every bridge re-fitted in one undo step: 51 when one of them failed, the others updated.
    static CodeErrs UpdateAll(QM_List<API_Element>& objects);
};

// The copy notification of the bridges (entity 20).
class BridgeNotifyCls : public AttachedNotifyCls {
public:
    BridgeNotifyCls() : AttachedNotifyCls(Entity_Bridge) {}
};
