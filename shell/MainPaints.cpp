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
    QM_List<API_Element> painters, terrains, fills;
    RunCommand(false, [&]() -> CodeErrs {
        if (!QM_General::GetLPIdxFullLib(QM_String(LibPartName(LibParts::Painter)), paint.libInd, true,
                                         QM_String(), APILib_ObjectID) ||
            !SelectedEntities(Entity_Paint, API_ObjectID, true, true, painters, true))
            return Err_FindData;
        if (painters.count > 0) {
            editCount = painters.count;
            return paint.Edit(painters);
        }
        if (!GetEntities(Entity_Terrain, API_MeshID, true, terrains))
            return Err_FindData;
        if (terrains.count > 0 && !QM_Selection::GetSelected(fills, true, API_HatchID, true, false, -1))
            return Err_FindData;
        if (terrains.count > 0 && fills.count > 0)
            return paint.CreateFromHatches(fills, (*terrains.handle)[0]);
        paint.Default();
        return Err_None;
    });
}
