// The coloured-area command: the selected painters edited, or the selected fills painted onto
// the first terrain, or else the coloured-area defaults.
#include "Main.h"

#include "Errors.h"
#include "LibParts.h"
#include "Paint.h"

#include "QM_General.h"
#include "QM_Selection.h"

void Main::Paints()
{
    PaintCls paint;
    if (!QM_General::GetLPIdxFullLib(QM_String(LibPartName(LibParts::Painter)), paint.libInd, true, QM_String(),
                                     APILib_ObjectID)) {
        Errors(Err_FindData, -1);
        return;
    }
    QM_List<API_Element> painters;
    if (!SelectedEntities(Entity_Paint, API_ObjectID, true, false, painters, false)) {
        Errors(Err_FindData, -1);
        return;
    }
    if (painters.count > 0) {
        editCount = painters.count;
        Errors(paint.Edit(painters), -1);
        return;
    }
    QM_List<API_Element> terrains, fills;
    if (!GetEntities(Entity_Terrain, API_MeshID, true, terrains) ||
        !QM_Selection::GetSelected(fills, false, API_HatchID, false, true, -1)) {
        Errors(Err_FindData, -1);
        return;
    }
    if (terrains.count == 0 || fills.count == 0) {
        paint.Default();
        return;
    }
    Errors(paint.CreateFromHatches(fills, (*terrains.handle)[0]), -1);
}
