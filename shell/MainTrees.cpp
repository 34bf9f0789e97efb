// The trees command.
#include "Main.h"

#include "Errors.h"
#include "FeatureFlows.h"
#include "Tree.h"

#include "QM_General.h"
#include "QM_Selection.h"

void Main::Trees()
{
    QM_Long tree = -1;
    if (!QM_General::GetLPIdxFullLib(QM_String(kTreePart), tree, true, QM_String(), APILib_ObjectID))
        return;
    QM_List<API_Element> selected;
    if (!QM_Selection::GetSelected(selected, true, API_ObjectID, true, false, tree)) {
        Errors(Err_FindData, -1);
        return;
    }
    if (selected.count > 0) {
        editCount = selected.count;
        (void)FeatureCommand([&] {
            ModificaTree(selected);
            return true;
        });
        return;
    }
    QM_List<API_Element> terrains;
    if (!GetEntities(Entity_Terrain, API_MeshID, true, terrains)) {
        Errors(Err_Database, -1);
        return;
    }
    (void)FeatureCommand([&] {
        Tree(terrains.count > 0 ? &(*terrains.handle)[0] : nullptr);
        return true;
    });
}
