// The SOSI import commands: the kind chosen, the files read, the object types and results
// confirmed, and the elements made in one undo step.
#include "Main.h"

#include "DialogsSOSI.h"
#include "Errors.h"
#include "ObjectLP.h"
#include "SOSIFile.h"

#include "QM_General.h"

#include "API/Database.h"

namespace {

// The library part of `name`; false when it is missing (the lookup has told the user).
bool FindPart(char const* name, long& index)
{
    QM_Long found = -1;
    if (!QM_General::GetLPIdxFullLib(QM_String(name), found, true, QM_String(""), APILib_ObjectID) || found < 0)
        return false;
    index = long(found);
    return true;
}

// From the file choice to the elements, on a reader set up for its import kind.
void RunSOSI(Main& main, SOSIFileCls& reader, bool fromSettings)
{
    bool cancelled = false;
    while (!reader.AskForFile(cancelled))
        Errors(Err_NoSosExtension, -1);
    if (cancelled)
        return;
    reader.SetPointData(main.pointData);
    reader.constraintLineType = main.constraintData.lineType;
    reader.constraintPen = main.constraintData.pen;
    reader.constraintLayer = main.constraintData.layer;
    reader.newTypePen = main.GetShrt(Entity_Global, 12);
    reader.newTypeLineType = main.GetShrt(Entity_Global, 13);
    reader.newWorksheet = fromSettings;
    for (;;) {
        reader.ReadFile(cancelled);
        if (cancelled)
            return;
        reader.ImportData();
        reader.ComputeBox();
        reader.area = reader.extent;
        reader.FillWorksheets();
        bool again = false;
        if (reader.importKind == 0) {
            SOSIMeshResultDlg terrain;
            if (!terrain.ShowDialog(&reader)) {
                if (!reader.importAgain)
                    return;
                again = true;
            }
        }
        if (!again) {
            SOSIResultDlg results;
            if (!results.ShowDialog(&reader) && !reader.importAgain)
                return;
        }
        gOffset.x = reader.offsetX;
        gOffset.y = reader.offsetY;
        if (!reader.importAgain)
            break;
        reader.objects.clear();
        reader.texts.clear();
        reader.refs.clear();
        reader.coords.clear();
        reader.layers.clear();
        reader.levelMin = {kImportEmptyMin, kImportEmptyMin, kImportEmptyMin};
        reader.levelMax = {-kImportEmptyMin, -kImportEmptyMin, -kImportEmptyMin};
        reader.levelCurves = 0;
    }
    if (reader.importKind == 1 && (!reader.CheckForArcs() || !reader.AskForObject()))
        return;
    if (reader.importKind == 0)
        reader.FilterKurve();
    bool created = false;
    if (!reader.CreateData(created)) {
        // The step did not run, or a refusal of the host rolled it back.
        if (reader.failed)
            Errors(Err_ObjectModifyCreate, -1);
        return;
    }
    (void)ACAPI_Automate_Zoom(nullptr);
}

}  // namespace

void Main::ImportSOSI()
{
    SOSIChooseDlg choice;
    choice.step = 1;
    if (choice.ShowDialog())
        SOSILoad(short(choice.step - 1));
}

void Main::SOSILoad(short kind)
{
    gCodeErr = Err_None;
    SOSIFileCls reader;
    long objectPart = -1, locatorPart = -1;
    if (kind == 1 && !FindPart("SOSI OBJECT", objectPart))
        return;
    if ((kind == 0 || kind == 1) && !FindPart("SOSI_COORDINATE_LOCATOR", locatorPart))
        return;
    reader.kind = 3;
    reader.addToWorksheet = true;
    reader.importKind = kind;
    reader.objectPart = objectPart;
    reader.locatorPart = locatorPart;
    if (!SwitchToPlan(true)) {
        Errors(Err_Database, -1);
        return;
    }
    RunSOSI(*this, reader, true);
}

void Main::SOSIImp()
{
    gCodeErr = Err_None;
    SOSIFileCls reader;
    reader.kind = 3;
    reader.importKind = 2;
    reader.addToWorksheet = true;
    RunSOSI(*this, reader, false);
}
