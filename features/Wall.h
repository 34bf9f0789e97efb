// WallCls: a free-standing wall along an open polyline with its foot on the terrain, one object
// attached to the terrain mesh; made from a polyline, edited, re-fitted to its terrain, and
// detached when copied.
#pragma once
#include "AttachedObject.h"
#include "DefsRecords.h"
#include "Errors.h"
#include "Object.h"

#include "QM_List.h"

#include "API/Elements.h"

constexpr short kWallFlags = 12;

class WallCls : public BaseCls {
public:
    WallData data;
    bool chg[kWallFlags];

    WallCls();

    // The settings exchange on `data`; false means OK, and then `chg` holds the changed fields.
    [[nodiscard]] bool DlgHandleExit();
    void Default();
    // The terrain height under every vertex of the line.
    [[nodiscard]] bool HeightsNew();
    CodeErrs CreateFromPolyline(API_Element& polyline, API_Element& terrainMesh);
    // The wall object from the current line; always a new one (`old` null).
    [[nodiscard]] bool CreateObj(API_Element* old);

    [[nodiscard]] bool EditGetSettings(QM_List<API_Element>& objects);
    [[nodiscard]] bool EditUpdSettings(QM_List<API_Element>& objects);
    CodeErrs Edit(QM_List<API_Element>& objects);

    // Re-fits one wall to its terrain, inside the caller's undo step.
    [[nodiscard]] bool Update(API_Element& object);
    // Every wall re-fitted in one undo step: 51 when one of them failed, the others updated.
    static CodeErrs UpdateAll(QM_List<API_Element>& objects);
};

// The copy notification of the walls (entity 10).
class WallNotifyCls : public AttachedNotifyCls {
public:
    WallNotifyCls() : AttachedNotifyCls(Entity_Wall) {}
};
