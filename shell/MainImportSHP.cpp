// The shapefile import commands: the choice between terrain surveys and GIS objects, each run on
// an import object of its own.
#include "Main.h"

#include "DialogsSHP.h"
#include "Errors.h"
#include "ImportOffset.h"
#include "SHPFile.h"

void Main::ImportSHAPE()
{
    SHAPEChooseDlg choose;
    choose.choice = 1;
    if (!choose.ShowDialog())
        return;
    if (choose.choice == 1)
        SHAPEMesh();
    else
        SHAPELoad();
}

void Main::SHAPEMesh()
{
    gCodeErr = Err_None;
    ShapeCls shape;
    ImportOffset offset;
    if (shape.SHAPEMeshRead() && !SHPMeshDlgHandleExit(shape.loadData) && shape.SHAPEMeshCreate())
        offset.Keep();
}

void Main::SHAPELoad()
{
    gCodeErr = Err_None;
    ShapeCls shape;
    ImportOffset offset;
    ShapeLoadAsk ask;
    ask.settings = SHPLoadDlgHandleExit;
    ask.associate = [](SHPLoadData& data) {
        ShapeAssociateDlg associate;
        return associate.ShowDialog(&data);
    };
    ask.name = [](QM_String& name) {
        ShapeNameDlg naming;
        if (!naming.ShowDialog())
            return false;
        name = naming.name;
        return true;
    };
    if (shape.SHAPELoad(ask))
        offset.Keep();
}
