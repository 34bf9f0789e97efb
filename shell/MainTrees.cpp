// The trees command.
#include "Main.h"

#include "Errors.h"
#include "FeatureFlows.h"
#include "LibParts.h"
#include "Tree.h"

#include "QM_General.h"
#include "QM_Selection.h"

void Main::Trees()
{
    QM_List<API_Element> selected, terrains;
    // Tree and ModificaTree report their own errors; the frame has nothing to show after them.
    RunCommand(true, [&]() -> CodeErrs {
        QM_Long tree = -1;
        if (!QM_General::GetLPIdxFullLib(QM_String(LibPartName(LibParts::Tree)), tree, true, QM_String(),
                                         APILib_ObjectID))
            return Err_None;  // the lookup has warned already
        if (!QM_Selection::GetSelected(selected, true, API_ObjectID, true, false, tree))
            return Err_FindData;
        if (selected.count > 0) {
            editCount = selected.count;
            (void)FeatureCommand([&] {
                ModificaTree(selected);
                return true;
            });
            return Err_None;
        }
        if (!GetEntities(Entity_Terrain, API_MeshID, true, terrains))
            return Err_FindData;
        (void)FeatureCommand([&] {
            Tree(terrains.count > 0 ? &(*terrains.handle)[0] : nullptr);
            return true;
        });
        return Err_None;
    });
}
