// The main palette and the state it shares with the menu and the project events: the
// category buttons that open the sub-palettes, About, the update of dependent objects and the
// coordinate read-out under the cursor.
#pragma once
#include "QM_Dialogs.h"
#include "QM_Poly.h"

#include "API/Elements.h"
#include "API/Input.h"

class CToolsPlt : public QM_ToolsPlt {
public:
    API_Element terrain;
    // x min, y min, z min, x max, y max, z max of the terrain's 3D box
    double box[6];
    double lowestHeight = 0;
    double highestHeight = 0;
    bool tracking = false;
    QM_Poly terrainOutline;
    bool updateAllowed = true;
    bool enabled = true;
    bool inputAllowed = true;
    bool earthAllowed = true;
    bool urbanAllowed = true;
    bool settingsAllowed = true;

    CToolsPlt();

    void DoInit() override;
    void DoEnd() override;
    void DoShowHide() override;
    void DoEnableDisable(bool enable) override;
    void DoClose() override;
    void DoUpdate() override;
    void DoWindowSetup() override;
    short MsgClick(short item, DGMessageData messageData) override;
    void MsgChange(short item, DGMessageData messageData) override;
    void MsgNULL() override;
    void MsgUpdate(short item, DGMessageData messageData) override;
    // Opened from the menu with the palette's resource, size and flags.
    virtual void DoOpen();
    using QM_ToolsPlt::DoOpen;

    static void DoCloseSubs();
    void RedrawSubsItms();
    // Items 7 to 14, the read-out.
    void EnableDisableXYZ(bool enable);

    // The read-out: prepared before a point input, shown while the cursor moves, cleared after.
    void CoordHdl();
    bool TeData(API_Element& terrainMesh);
    bool TeZCoord(API_Coord3D& point, double& z);
    void CoordSet(API_Coord3D const& point);
    void CoordReset();

private:
    // The read-out's switch and its three texts.
    static constexpr short kItemShowCoords = 8, kItemX = 10, kItemY = 12, kItemZ = 14;

    void ClearReadOut();
    // The terrain's box empty: every minimum above every maximum.
    void ResetBox();
    void ToggleSub(short item);
};

extern CToolsPlt gCToolsPlt;
// Whether the main palette has been closed (set on unload, cleared when the menu opens it).
extern bool gCToolsPltClose;

// The rubber-band callback of the point inputs that show the read-out.
void CoordsRubber(API_RubberLineInfo const* info);
// The same, for inputs that hand it to the host directly.
RubberLineInfoProc* CoordsRubberProc();

// The modifier keys of the About click that switch the SOSI input on.
inline constexpr UInt32 kSOSIGesture = DG_MOD_OPTION | DG_MOD_COMMAND;
