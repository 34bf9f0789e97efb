// Element creation, neigs, ID texts, element lists and the toolbox.
#include "QM_Elements.h"

#include "QM_Dialogs.h"
#include "QM_Params.h"
#include "QM_Selection.h"

#include "GS/GSMemory.h"

#include <cstring>

namespace {

bool SectionLike(API_WindowTypeID type)
{
    return type == APIWind_SectionID || type == APIWind_ElevationID || type == APIWind_InteriorElevationID;
}

GSErrCode ChangeDatabase(API_DatabaseTypeID type)
{
    API_DatabaseInfo db{};
    db.typeID = type;
    return ACAPI_Database_ChangeCurrentDatabase(&db);
}

void ReleaseIf(API_ElementMemo* memo, bool release)
{
    if (memo && release)
        QM_ReleaseMemo(*memo);
}

struct NeigEntry {
    Int32 neig;
    Int32 index;
};

// Neig code and element-part index by element type; {0, 0}: the type has no neig.
constexpr NeigEntry kNeigTable[] = {
    {0, 0},   {1, 1},   {5, 0},   {6, 1},   {10, 0},  {12, 0},  {13, 1},  {14, 1},  {15, 1},  {17, 1},
    {21, 1},  {27, 1},  {28, 1},  {29, 1},  {31, 1},  {32, 1},  {33, 1},  {34, 1},  {38, 1},  {40, 1},
    {42, 1},  {44, 1},  {46, 1},  {48, 1},  {50, 1},  {51, 1},  {53, 1},  {0, 0},   {0, 0},   {55, 1},
    {77, 1},  {57, 1},  {58, 1},  {88, 1},  {91, 1},  {84, 1},  {0, 0},   {97, 1},  {101, 1}, {105, 1},
    {108, 1}, {110, 1}, {112, 1}, {114, 1}, {117, 0}, {122, 1},
};
static_assert(sizeof kNeigTable / sizeof kNeigTable[0] == 46, "one entry per element type 0 to 45");

}  // namespace

void QM_ReleaseMemo(API_ElementMemo& memo)
{
    if (memo.paragraphs)
        BMKillHandle(&memo.paragraphs);
    memo.paragraphs = nullptr;
    ACAPI_DisposeElemMemoHdls(&memo);
}

GSErrCode QM_Element::Create(API_Element& element, API_ElementMemo* memo, bool releaseMemo)
{
    API_WindowInfo front{};
    if (ACAPI_Database_GetFrontWindow(&front) != NoError || front.typeID != APIWind_3DModelID) {
        const GSErrCode err = ACAPI_Element_Create(&element, memo);
        ReleaseIf(memo, releaseMemo);
        return err;
    }
    if (GSErrCode err = ChangeDatabase(APIWind_FloorPlanID)) {
        ReleaseIf(memo, releaseMemo);
        return err;
    }
    QM_Long n = -1;
    {
        QM_Selection selection;
        if (selection.GetSelected(true, API_ZombieElemID, false, false, -1))
            n = selection.fElements.count;
    }
    if (n == -1) {
        ReleaseIf(memo, releaseMemo);
        (void)ChangeDatabase(APIWind_3DModelID);
        (void)ACAPI_Automate_Rebuild(false);
        return kQM_Error;
    }
    const GSErrCode err = ACAPI_Element_Create(&element, memo);
    ReleaseIf(memo, releaseMemo);
    if (n == 0) {
        (void)ChangeDatabase(APIWind_3DModelID);
        (void)ACAPI_Automate_Rebuild(false);
        return err;
    }
    if (err != NoError)
        return err;
    return QM_Selection::SelectPriv(element.header, true) ? NoError : kQM_Error;
}

GSErrCode QM_Element::NeigToElement(API_Neig const& neig, API_Element& element, API_ElementMemo* memo)
{
    API_WindowInfo front{};
    if (GSErrCode err = ACAPI_Database_GetFrontWindow(&front))
        return err;
    API_DatabaseInfo remembered{};
    if (!SectionLike(front.typeID)) {
        // The database is switched only once the one to go back to is known.
        if (GSErrCode err = ACAPI_Database_GetCurrentDatabase(&remembered))
            return err;
        if (GSErrCode err = ChangeDatabase(APIWind_FloorPlanID))
            return err;
        std::memset(&element, 0, sizeof element);
        element.header.guid = neig.guid;
    } else {
        API_ElemTypeID type = API_ZombieElemID;
        const bool converted = ACAPI_Goodies_NeigIDToElemType(neig.neigID, &type) == NoError;
        API_Element picked{};
        picked.header.guid = neig.guid;
        if (GSErrCode err = ACAPI_Element_Get(&picked))
            return err;
        if (GSErrCode err = ACAPI_Database_GetCurrentDatabase(&remembered))
            return err;
        if (converted && type == API_SectElemID && picked.header.typeID == API_SectElemID) {
            if (GSErrCode err = ChangeDatabase(APIWind_FloorPlanID))
                return err;
            std::memset(&element, 0, sizeof element);
            element.header.guid = picked.sectElem().parentGuid;
        } else {
            std::memset(&element, 0, sizeof element);
            element.header.guid = neig.guid;
        }
    }
    GSErrCode readErr = ACAPI_Element_Get(&element);
    if (readErr == NoError && memo) {
        std::memset(memo, 0, sizeof *memo);
        readErr = ACAPI_Element_GetMemo(element.header.guid, memo, kQM_MemoMask);
    }
    const GSErrCode restoreErr = ACAPI_Database_ChangeCurrentDatabase(&remembered);
    if (readErr != NoError)
        return readErr;
    return restoreErr;
}

bool QM_Element::HeaderToNeig(API_Neig& neig, API_Elem_Head const& header)
{
    std::memset(&neig, 0, sizeof neig);
    neig.guid = header.guid;
    const Int32 type = header.typeID;
    if (type < 0 || type >= Int32(sizeof kNeigTable / sizeof kNeigTable[0]) || kNeigTable[type].neig == 0)
        return false;
    neig.neigID = kNeigTable[type].neig;
    neig.inIndex = kNeigTable[type].index;
    return true;
}

QM_String QM_Element::GetInfoString(API_Element const& element)
{
    GS::UniString text;
    if (ACAPI_Database_GetElementInfoString(&element.header.guid, &text) != NoError)
        return QM_String();
    return QM_FromUniString(text);
}

GSErrCode QM_Element::SetToolBoxItemAndParams(QM_Long libInd, API_AddParType** params, API_Element* values,
                                              API_Element* mask, API_ElemTypeID type,
                                              API_ElemVariationID variation)
{
    API_ToolBoxItem tool{};
    if (GSErrCode err = ACAPI_Environment_GetToolBoxItem(&tool))
        return err;
    if (tool.typeID != type || tool.variationID != variation) {
        tool.typeID = type;
        tool.variationID = variation;
        if (GSErrCode err = ACAPI_Environment_SetToolBoxItem(&tool))
            return err;
    }
    if (libInd < 0 && !values)
        return NoError;

    API_Element element{};
    API_ElementMemo memo{};
    element.header.typeID = type;
    element.header.variationID = variation;
    if (GSErrCode err = ACAPI_Element_GetDefaults(&element, &memo)) {
        QM_ReleaseMemo(memo);
        return err;
    }
    API_Element changeMask;
    if (values) {
        if (mask)
            changeMask = *mask;
        else
            ACAPI_ELEMENT_MASK_SETFULL(changeMask);
        element = *values;
        element.header.typeID = type;
        element.header.variationID = variation;
    } else {
        ACAPI_ELEMENT_MASK_CLEAR(changeMask);
    }

    if (libInd >= 0) {
        if (params) {
            ACAPI_DisposeAddParHdl(&memo.params);
            memo.params = params;
        }
        QM_Params par;
        par.Bind(memo.params);
        const double a = memo.params ? par.GetRealParam("A") : 0.0;
        const double b = memo.params ? par.GetRealParam("B") : 0.0;
        switch (type) {
        case API_WindowID:
        case API_DoorID:
            element.window().libInd = Int32(libInd);
            ACAPI_ELEMENT_MASK_SET(changeMask, API_OpeningType, libInd);
            break;
        case API_ObjectID:
        case API_LampID:
            element.object().libInd = Int32(libInd);
            element.object().xRatio = a;
            element.object().yRatio = b;
            ACAPI_ELEMENT_MASK_SET(changeMask, API_ObjectType, libInd);
            ACAPI_ELEMENT_MASK_SET(changeMask, API_ObjectType, xRatio);
            ACAPI_ELEMENT_MASK_SET(changeMask, API_ObjectType, yRatio);
            break;
        case API_ZoneID:
            element.zone().libInd = Int32(libInd);
            ACAPI_ELEMENT_MASK_SET(changeMask, API_ZoneType, libInd);
            break;
        default:
            break;
        }
    }
    const GSErrCode err = ACAPI_Element_ChangeDefaults(&element, &memo, &changeMask);
    if (params && memo.params == params)
        memo.params = nullptr;  // the caller's handle
    QM_ReleaseMemo(memo);
    return err;
}

void QM_Elements::GetElemsOfType(GS::Array<API_Guid>& list, API_ElemTypeID type, QM_List<unsigned int>* filters)
{
    list.Clear();
    GS::Array<API_Guid> all;
    if (ACAPI_Element_GetElemList(type, &all, APIFilt_None, APIVarId_Generic, APINULLGuid) != NoError)
        return;
    for (const API_Guid& guid : all) {
        if (!ACAPI_Element_Filter(guid, APIFilt_None))
            continue;
        bool pass = true;
        if (filters)
            for (QM_Long i = 0; i < filters->count && pass; ++i)
                pass = ACAPI_Element_Filter(guid, (*filters->handle)[i]);
        if (pass)
            list.Push(guid);
    }
}
