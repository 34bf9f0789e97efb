// The SOSI import commands: the kind chosen, the files read, the object types and results
// confirmed, and the elements made in one undo step; and the worksheet's coordinate locator.
#include "Main.h"

#include "DialogsSOSI.h"
#include "Errors.h"
#include "FeatureFlows.h"
#include "ImportOffset.h"
#include "LibParts.h"
#include "ObjectLP.h"
#include "SOSIFile.h"

#include "QM_Dialogs.h"
#include "QM_Elements.h"
#include "QM_General.h"
#include "QM_GraphicInput.h"
#include "QM_Guard.h"
#include "QM_Language.h"
#include "QM_LibPart.h"
#include "QM_Selection.h"

#include "API/Database.h"
#include "API/HostErrors.h"
#include "API/Input.h"

namespace {

constexpr short kLocatorPrompt = 15;  // "Define the position of the Coordinate Locator object"
constexpr long kLocatorUsedIndex = 3;  // "used_by_Korvane"

// The library part of the build's table; false when it is missing (the lookup has told the user).
bool FindPart(LibParts part, long& index)
{
    QM_Long found = -1;
    if (!QM_General::GetLPIdxFullLib(QM_String(LibPartName(part)), found, true, QM_String(""), APILib_ObjectID) ||
        found < 0)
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
    // Heights are skipped only where survey points are made: the object and worksheet
    // dialogs have no switch for it, and their objects keep 2D coordinates.
    if (reader.importKind != 0)
        reader.skipHeights = false;
    ImportOffset offset;
    for (;;) {
        reader.ReadFile(cancelled);
        if (cancelled || !SOSIObjectTypesDialog(reader))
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
        // The preparation failed before the step, or a refusal of the host rolled it back.
        Errors(Err_ObjectModifyCreate, -1);
        return;
    }
    if (created)
        offset.Keep();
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
    if (kind == 1 && !FindPart(LibParts::SOSIObject, objectPart))
        return;
    if ((kind == 0 || kind == 1) && !FindPart(LibParts::SOSICoordinateLocator, locatorPart))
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

namespace {

// The selected locator's settings through its dialog, written back in one step.
CodeErrs EditLocator(API_Element& locator)
{
    API_ElementMemo memo{};
    if (ACAPI_Element_GetMemo(locator.header.guid, &memo, APIMemoMask_All) != NoError) {
        (void)ACAPI_DisposeElemMemoHdls(&memo);
        return Err_FindData;
    }
    SOSICoLP lp;
    lp.Bind(memo.params);
    memo.params = nullptr;  // the adapter holds the parameters from here on
    CodeErrs code = Err_None;
    SOSICoLPData data;
    if (!lp.Data(data, 0)) {
        code = Err_FindData;
    } else {
        SOSILocSettsDlg dialog;
        if (dialog.ShowDialog(&data)) {
            if (!lp.Data(data, 1)) {
                code = Err_ObjectModifyCreate;
            } else {
                API_ElementMemo changed{};
                changed.params = lp.params;
                API_Element none;
                ACAPI_ELEMENT_MASK_CLEAR(none);
                GS::Array<API_Guid> one;
                one.Push(locator.header.guid);
                const GSErrCode err = QM_UndoableCommand(FeatureUndoName(), [&] {
                    return ACAPI_Element_ChangeParameters(one, &locator, &changed, &none);
                });
                if (err != NoError)
                    code = Err_ObjectModifyCreate;
            }
        }
    }
    (void)ACAPI_DisposeAddParHdl(&lp.params);
    (void)ACAPI_DisposeElemMemoHdls(&memo);
    return code;
}

// Whether the database already holds a placement of the part; false also when it cannot be read.
bool PartPlaced(long part)
{
    GS::Array<API_Guid> objects;
    if (ACAPI_Element_GetElemList(API_ObjectID, &objects) != NoError)
        return false;
    for (UInt32 i = 0; i < objects.GetSize(); ++i) {
        API_Element e{};
        e.header.guid = objects[i];
        if (ACAPI_Element_Get(&e) == NoError && e.object().libInd == part)
            return true;
    }
    return false;
}

// The host's object settings on the part until the user keeps it: the chosen parameters in
// `params` (the caller frees them). Err_None with null parameters after a cancel.
CodeErrs ChooseLocatorSettings(long part, API_AddParType**& params)
{
    for (;;) {
        params = nullptr;
        double a = 0, b = 0;
        QM_Long count = 0;
        if (!QM_LibPart::Params(part, &params, &a, &b, &count) || !params)
            return Err_FindData;
        QM_Long index = part;
        const GSErrCode err = QM_Dialog::ObjectSettings(&index, &params, API_ObjectID, APIVarId_Generic, true);
        if (err == APIERR_CANCEL) {
            (void)ACAPI_DisposeAddParHdl(&params);
            return Err_None;
        }
        if (err != NoError) {
            (void)ACAPI_DisposeAddParHdl(&params);
            return Err_FindData;
        }
        if (index == part)
            return Err_None;
        (void)ACAPI_DisposeAddParHdl(&params);
        Errors(Err_WrongObject, -1);
    }
}

// The locator's position from the user, the point input set up from the grid; false on cancel.
bool AskLocatorPosition(API_GridType const& grid, API_Coord3D& position)
{
    for (;;) {
        API_GetPointType input;
        // With the grid's snap on, nothing else snaps so that the click lands on a grid node.
        QM_GraphicInput_PointInit(input, short(kSOSIStrings + gQM_Language), kLocatorPrompt, nullptr, nullptr, nullptr,
                                  nullptr, grid.snapOn ? short(APIInitNeigFilter_Empty) : short(-1));
        input.changeGrid = grid.snapOn && grid.spaceX > 0 && grid.spaceY > 0;
        input.gridSpace = {grid.spaceX, grid.spaceY};
        const GSErrCode err = ACAPI_Interface_GetPoint(&input, nullptr);
        if (err == NoError) {
            position = input.pos;
            return true;
        }
        if (err == APIERR_CANCEL)
            return false;
        Errors(Err_SpecifyPoint, -1);
    }
}

// A new locator where the user clicks, with the settings the user chose, in one step.
CodeErrs PlaceLocator(long part)
{
    if (PartPlaced(part))
        return Err_OnlyCoordinateLocator;
    API_GridType grid{};
    API_Element element{};
    element.header.typeID = API_ObjectID;
    if (ACAPI_Database_GetGridSettings(&grid) != NoError || ACAPI_Element_GetDefaults(&element, nullptr) != NoError)
        return Err_FindData;
    API_AddParType** params = nullptr;
    if (CodeErrs code = ChooseLocatorSettings(part, params); code != Err_None || !params)
        return code;
    API_Coord3D position{};
    if (!AskLocatorPosition(grid, position)) {
        (void)ACAPI_DisposeAddParHdl(&params);
        return Err_None;
    }
    SOSICoLP lp;
    lp.Bind(params);
    short used = 1;
    const bool marked = lp.ShrtPar(used, kLocatorUsedIndex, 1);
    API_ElementMemo memo{};
    memo.params = lp.params;
    if (!marked) {
        (void)ACAPI_DisposeElemMemoHdls(&memo);
        return Err_FindData;
    }
    element.header.guid = APINULLGuid;
    API_ObjectType& o = element.object();
    o.libInd = Int32(part);
    o.useObjPens = o.useObjLtypes = o.useObjMaterials = true;
    o.xRatio = o.yRatio = 1.0;
    o.angle = 0;
    o.level = 0;
    o.pos = {position.x, position.y};
    // The create releases the memo on every path; a step that does not run leaves it here.
    bool ran = false;
    const GSErrCode err = QM_UndoableCommand(FeatureUndoName(), [&] {
        ran = true;
        return QM_Element::Create(element, &memo, true);
    });
    if (!ran)
        (void)ACAPI_DisposeElemMemoHdls(&memo);
    return err == NoError ? Err_None : Err_ObjectModifyCreate;
}

}  // namespace

void Main::SOSIObj()
{
    StartCommand();
    API_WindowInfo front{};
    if (ACAPI_Database_GetFrontWindow(&front) != NoError || front.typeID != APIWind_WorksheetID)
        return;
    long part = -1;
    if (!FindPart(LibParts::SOSICoordinateLocator, part))
        return;
    QM_List<API_Element> selected;
    if (!QM_Selection::GetSelected(selected, true, API_ObjectID, true, true, part))
        gCodeErr = Err_FindData;
    else if (selected.count > 0)
        gCodeErr = EditLocator((*selected.handle)[0]);
    else
        gCodeErr = PlaceLocator(part);
    Errors(gCodeErr, -1);
}
