// The terrain's points written to a text file, and a plain mesh taken on as the terrain.
#include "Main.h"

#include "DialogBase.h"
#include "Errors.h"
#include "ExportPoints.h"
#include "Terrain.h"

#include "QM_Dialogs.h"
#include "QM_Language.h"
#include "QM_Selection.h"

#include "API/Selection.h"

namespace {

constexpr QM_Long kExportComplete = 231;  // "Export complete!", dialog texts

}  // namespace

void Main::MeshAC()
{
    TerrainCls terrain;
    QM_List<API_Element> terrains, meshes;
    RunCommand(false, [&]() -> CodeErrs {
        if (!GetEntities(Entity_Terrain, API_MeshID, true, terrains))
            return Err_FindData;
        if (terrains.count > 0)
            return Err_None;
        if (!QM_Selection::GetSelected(meshes, true, API_MeshID, true, false, -1))
            return Err_FindData;
        if (meshes.count != 1)
            return Err_None;
        return terrain.AttachMesh((*meshes.handle)[0], false, true);
    });
}

void Main::ExportTXT()
{
    ExportCls exporter;
    QM_List<API_Element> terrains;
    RunCommand(true, [&]() -> CodeErrs {
        if (!GetEntities(Entity_Terrain, API_MeshID, true, terrains))
            return Err_FindData;
        if (terrains.count != 1)
            return Err_NoConditions;
        (void)ACAPI_Element_Select(nullptr, 0, false);  // a selection left does no harm
        bool cancelled = false;
        while (!exporter.AskForFile(cancelled))
            Errors(Err_MustEndTxt, -1);
        if (cancelled)
            return Err_None;
        if (!exporter.WriteFile((*terrains.handle)[0], cancelled))
            return Err_FileCreate;
        if (!cancelled)
            QM_Dialog::ShowAlert(-3, QM_String(),
                                 QM_Resource_GetString(short(kDlgTextStrings + gQM_Language), kExportComplete),
                                 QM_String());
        return Err_None;
    });
}
