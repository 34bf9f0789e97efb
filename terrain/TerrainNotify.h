// TerrainNotifyCls: terrain meshes copied, changed, moved or deleted with the host's own tools,
// and the objects standing on them kept in step.
#pragma once
#include "QM_List.h"

#include "API/Elements.h"
#include "API/Notify.h"

class TerrainNotifyCls {
public:
    // Dispatch of one event batch; false ends the handler chain for the batch. `tran` is the
    // transformation the host recorded for an edit batch (null when it gave none).
    bool DoIt(API_ElementDBEventID event, QM_List<API_Elem_Head>& heads, QM_List<API_Element>* before,
              API_ActTranPars const* tran = nullptr);
    // New and copied terrain meshes become terrains of their own.
    bool CopyCmd(QM_List<API_Elem_Head>& heads);
    // Terrain meshes whose settings changed; `before` holds them as they were, position by position.
    bool ChangeCmd(QM_List<API_Elem_Head>& heads, QM_List<API_Element>& before);
    // Terrain meshes moved, rotated, mirrored, elevated or otherwise transformed.
    bool EditCmd(QM_List<API_Elem_Head>& heads, API_ActTranPars const* tran);
    // After deletions: the objects of terrains that no longer exist go too.
    bool DeleteCmd();
};

// Raised by the change handler when it had to show a terrain's skirt again; the event collector
// shows message 30 once after the handler chain (ShowSkirtMessage) and lowers it.
extern bool gSkirtMadeVisible;
void ShowSkirtMessage();
