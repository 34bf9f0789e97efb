// The contour-line object of a terrain.
#include "ContourLine.h"

#include "DialogsContour.h"
#include "FeatureFlows.h"
#include "LibParts.h"
#include "Main.h"
#include "Mesh.h"

#include "QM_Elements.h"
#include "QM_General.h"
#include "QM_Language.h"
#include "QM_LibPart.h"
#include "QM_Selection.h"
#include "QM_StringUnits.h"

#include "API/Database.h"
#include "API/Selection.h"
#include "GS/Array.h"
#include "GS/GSMemory.h"

#include <cmath>
#include <cstring>

namespace {

// Parameter indexes of the contour-line adapter.
constexpr long kA = 0;
constexpr long kB = 1;
constexpr long kTerrainID = 6;
constexpr long kMacroName = 30;
constexpr long kEmbankments = 46;
constexpr long kContourLine = 47;
constexpr long kGradient = 48;
constexpr long kLanguage = 66;
// The adapter's accessors take one of these as their last argument, so the same call either fills
// the variable from the parameter or writes the variable into it.
constexpr short kRead = 0;
constexpr short kWrite = 1;

// A mode picks the one display parameter that CreateWithMacro sets on a new object: the contour
// lines, the gradient or the embankments. The other two are not written there.
constexpr short kModeLines = 0;
constexpr short kModeDepth = 1;
constexpr short kModeEmbankments = 2;
constexpr char const* kShortName = "Korvane";

void Rebuild(bool regenerate) { (void)ACAPI_Automate_Rebuild(regenerate); }  // only the views lag behind

}  // namespace

void ContourLineDataChg::FillParams(ContourLineData& target, ContourLineData const& source) const
{
    // Fields without a flag keep the target's value, which lets several objects with different
    // settings take one edit. With only flag 2 set, an object whose lowest level is 10 keeps 10
    // and takes the new interval. Flags 3 and 4 are passed over because layer and line type belong
    // to the element, not to its parameters.
    const bool* f = flags;
    if (f[0]) target.minLevel = source.minLevel;
    if (f[1]) target.maxLevel = source.maxLevel;
    if (f[2]) target.interval = source.interval;
    if (f[5]) target.pen = source.pen;
    if (f[6]) target.show2D = source.show2D;
    if (f[7]) target.show3D = source.show3D;
    if (f[8]) target.showSection = source.showSection;
    if (f[9]) target.mainLines = source.mainLines;
    if (f[10]) target.mainPen = source.mainPen;
    if (f[11]) target.mainPeriod = source.mainPeriod;
    if (f[12]) target.useMeanLevel1 = source.useMeanLevel1;
    if (f[13]) target.useMeanLevel2 = source.useMeanLevel2;
    if (f[14]) target.depthMin = source.depthMin;
    if (f[15]) target.meanLevel1 = source.meanLevel1;
    if (f[16]) target.meanLevel2 = source.meanLevel2;
    if (f[17]) target.depthMax = source.depthMax;
    for (int k = 0; k < 4; ++k)
        if (f[18 + k])
            target.depthColours[k] = source.depthColours[k];
    if (f[22]) target.depthPen = source.depthPen;
    // Flags 23 to 26 name the colour indexes 2, 4, 3 and 1.
    const int indexOfFlag[] = {1, 3, 2, 0};
    // The lookup must match the flag order: k = 0 tests flag 23 and copies array slot 1, which is
    // colour index 2, while k = 3 tests flag 26 and copies slot 0.
    for (int k = 0; k < 4; ++k)
        if (f[23 + k])
            target.depthColourIndexes[indexOfFlag[k]] = source.depthColourIndexes[indexOfFlag[k]];
}

ContourLineCls::ContourLineCls() = default;

bool ContourLineCls::LookUp()
{
    return QM_General::GetLPIdxFullLib(QM_String(LibPartName(LibParts::ContourLines)), partIndex, true, QM_String(),
                                       APILib_ObjectID);
}

void ContourLineCls::Default()
{
    // The command number tells the dialogs their purpose: 1 for defaults here, and in EditCreate 2
    // for a new object and 3 for existing ones. It has to be set before DlgHandleExit.
    gDlgCmd = 1;
    data = gMain.contourLineData;
    if (!DlgHandleExit(false))
        gMain.contourLineData = data;
}

bool ContourLineCls::DlgHandleExit(bool fresh)
{
    // The dialogs get copies of the terrain's level range, so nothing they do to these two values
    // reaches the members.
    double lowest = minLevel;
    double highest = maxLevel;
    CCLDlg compact;
    ContourLineDlg extended;
    bool flags[kContourLineFlags] = {};
    const bool confirmed = DlgExchange(compact, extended, data, flags, &lowest, &highest, fresh);
    if (!confirmed)
        return true;
    // The flags reach chg only after a confirmation; a cancel leaves chg as it was.
    for (short k = 0; k < kContourLineFlags; ++k)
        chg.flags[k] = flags[k];
    return false;
}

void ContourLineCls::GetTerrainCLs(bool* found)
{
    // Walks all objects of the project and keeps those whose link record carries this terrain's
    // ID, the value CreateWithMacro stores in contourLineID. The terrain's own ID must therefore
    // be in userData before the call. Matches are appended, so entries already in the list stay
    // and also count for `found`.
    GS::Array<API_Guid> guids;
    QM_Elements::GetElemsOfType(guids, API_ObjectID, nullptr);
    for (const API_Guid& guid : guids) {
        API_Element e{};
        e.header.guid = guid;
        // The type query yields only GUIDs, while the link check needs the full header. An element
        // that cannot be read is passed over, not treated as a failure.
        if (ACAPI_Element_Get(&e) != NoError)
            continue;
        UserData link;
        if (!link.IsEntity(Entity_ContourLine, e.header, false))
            continue;
        if (!DlgDiffers(link.contourLineID, userData.terrainID))
            objects.AddData(e, -1);
    }
    if (found)
        *found = objects.count > 0;
}

bool ContourLineCls::GetSettings(bool& isShown, bool readDepth, short& depth)
{
    // Without an object the answer is the stored defaults, not shown, and a depth of 1 when depth
    // was asked for. CheckDepth on a terrain without an object thus ends with depthApply at 1,
    // which lets CreateDepth make one.
    isShown = false;
    depth = readDepth ? 1 : 0;
    if (objects.count == 0) {
        data = gMain.contourLineData;
        return true;
    }
    data = ContourLineData();
    // Only the first object is read, and its values stand for all of them in the dialog. The
    // others keep their differences, because UpdateSettings writes just the flagged fields.
    API_Element& first = (*objects.handle)[0];
    short lines = 0;
    const bool ok = WithObjectParams<ContourLineLP>(first, false, [&](ContourLineLP& lp) {
        return lp.ShrtPar(lines, kContourLine, kRead) && (!readDepth || lp.ShrtPar(depth, kGradient, kRead)) &&
               lp.Data(data, kRead);
    });
    if (!ok)
        return false;
    isShown = lines == 1;
    // Layer and line type are held by the element itself, so they are added after the parameters
    // have filled the rest of the data.
    data.layer = short(first.header.layer);
    data.lineType = short(first.object().ltypeInd);
    return true;
}

CodeErrs ContourLineCls::UpdateSettings(bool isShown, bool depthMode, short depth, bool depthChanged)
{
    bool any = false;
    for (bool f : chg.flags)
        any = any || f;
    // Nothing is written when no field is flagged and no new depth is to be applied. The views are
    // still rebuilt, and this counts as success.
    if (!any && (!depthMode || !depthChanged)) {
        Rebuild(false);
        return Err_None;
    }
    (void)ACAPI_Element_Select(nullptr, 0, false);  // a selection left does no harm
    // The mask limits the change to flagged attributes. Layer and line type are assigned to every
    // object below, but an unflagged one is ignored by the host and the object keeps its own.
    API_Element mask;
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    if (chg.flags[3])
        ACAPI_ELEMENT_HEAD_MASK_SET(mask, layer);
    if (chg.flags[4])
        ACAPI_ELEMENT_MASK_SET(mask, API_ObjectType, ltypeInd);
    CodeErrs result = Err_None;
    // The loop ends at the first failure, with the objects before it already changed, so callers
    // run this inside FeatureCommand.
    for (QM_Long i = 0; i < objects.count && result == Err_None; ++i) {
        API_Element object = (*objects.handle)[i];
        object.header.layer = data.layer;
        object.object().ltypeInd = data.lineType;
        MemoGuard memo;
        if (ACAPI_Element_GetMemo(object.header.guid, &memo.memo, APIMemoMask_AddPars) != NoError ||
            !memo.memo.params) {
            result = Err_ObjectModifyCreate;
            break;
        }
        ContourLineLP lp;
        lp.Bind(memo.memo.params);
        ContourLineData own;
        // Outside depth mode the lines are always switched on, since the user has just edited
        // them. In depth mode they stay as they were: isShown false gives 0, true gives 1.
        short lines = isShown || !depthMode ? 1 : 0;
        double language = gQM_Language + 1;
        // Each object's own values are read first, overlaid with the flagged ones and written
        // back. Writing `data` directly would spread the first object's settings over all the
        // others.
        bool ok = lp.Data(own, kRead);
        if (ok) {
            chg.FillParams(own, data);
            ok = lp.ShrtPar(lines, kContourLine, kWrite) &&
                 (!(depthMode && depthChanged) || lp.ShrtPar(depth, kGradient, kWrite)) && lp.Data(own, kWrite) &&
                 lp.DblPar(language, kLanguage, kWrite);
        }
        lp.Bind(nullptr);  // the handle goes with the memo
        GS::Array<API_Guid> one;
        one.Push(object.header.guid);
        if (!ok || ACAPI_Element_ChangeParameters(one, &object, &memo.memo, &mask) != NoError)
            result = Err_ObjectModifyCreate;
    }
    Rebuild(false);
    return result;
}

bool ContourLineCls::CreateWithMacro(QM_String& macroName, short mode, short depth,
                                     QM_List<CalculationVolume>* volumes, API_Element* model)
{
    // Cleared first, so that a failure before the creation does not leave the GUID of an earlier
    // object for DeleteOld or UpdateLanguage to act on.
    created = APINULLGuid;
    const QM_String terrainGuid = GuidText(terrain.header.guid);
    double storyLevel = 0;
    // Without the terrain's story the object would stand at the end of the doubles.
    if (!Mesh::StoryLevel(terrain.header.floorInd, storyLevel))
        return false;
    API_Element object{};
    object.header.typeID = API_ObjectID;
    if (ACAPI_Element_GetDefaults(&object, nullptr) != NoError)
        return false;
    MemoGuard memo;
    if (!QM_LibPart::Params(partIndex, &memo.memo.params, nullptr, nullptr, nullptr) || !memo.memo.params)
        return false;
    // With a model, the element attributes such as layer and pens come from the old object, while
    // the parameter list is still the library part's fresh one. With no model, they come from
    // `data` and the terrain's contour pen.
    if (model) {
        object = *model;
        object.object().useXYFixSize = false;
        // The new object replaces the old one: it keeps the old one's ID text.
        memo.memo.elemInfoString = new (std::nothrow) GS::UniString(QM_ToUniString(QM_Element::GetInfoString(*model)));
        if (!memo.memo.elemInfoString)
            return false;
    } else {
        object.header.layer = data.layer;
        object.object().ltypeInd = data.lineType;
        object.object().pen = terrain.mesh().contPen;
        object.object().libInd = Int32(partIndex);
        object.object().useObjPens = true;
        object.object().useObjMaterials = true;
        object.object().useObjLtypes = false;
        memo.memo.elemInfoString = new (std::nothrow) GS::UniString(kShortName);
        if (!memo.memo.elemInfoString)
            return false;
    }
    // The macro is baked where the terrain now is: the object stands at the origin, unturned.
    object.object().pos = {0, 0};
    object.object().angle = 0;
    object.header.floorInd = terrain.header.floorInd;
    // The size is that of the terrain's bounding box and goes both into the element's ratios and
    // into the A and B parameters, which must agree. A box from x = 10 to x = 60 gives 50 for
    // xRatio and A.
    double a = std::fabs(terrainBox.xMax - terrainBox.xMin);
    double b = std::fabs(terrainBox.yMax - terrainBox.yMin);
    object.object().xRatio = a;
    object.object().yRatio = b;
    // The level counts from the object's story, so the negative story level brings it down to
    // project zero: on a story at 3.0 the object gets -3.0.
    object.object().level = -storyLevel;

    ContourLineLP lp;
    lp.Bind(memo.memo.params);
    QM_Long terrainId = terrain.header.guid == APINULLGuid ? -1 : 0;
    double language = gQM_Language + 1;
    short one = 1;
    // The chain stops at the first parameter that cannot be written, and no object is created
    // then. Volumes are optional; a null pointer just leaves those parameters alone.
    bool ok = lp.Data(data, kWrite) && lp.LngPar(terrainId, kTerrainID, kWrite) &&
              lp.StrPar(macroName, kMacroName, kWrite) && lp.DblPar(a, kA, kWrite) && lp.DblPar(b, kB, kWrite) &&
              LibPartData(&lp, Entity_ContourLine) && lp.DblPar(language, kLanguage, kWrite) &&
              (!volumes || lp.Volumes(*volumes, kWrite));
    if (ok && mode == kModeLines)
        ok = lp.ShrtPar(one, kContourLine, kWrite);
    else if (ok && mode == kModeDepth)
        ok = lp.ShrtPar(depth, kGradient, kWrite);
    else if (ok && mode == kModeEmbankments)
        ok = lp.ShrtPar(one, kEmbankments, kWrite);
    memo.memo.params = lp.params.params;  // the list may have grown while written
    lp.Bind(nullptr);
    if (!ok)
        return false;
    // Raised before the creation because the host may send its notifications during the call. It
    // is lowered here only if the creation itself fails.
    gIsCreating = true;
    if (QM_Element::Create(object, &memo.memo, false) != NoError) {
        gIsCreating = false;
        return false;
    }
    created = object.header.guid;
    (void)ACAPI_Element_AttachObserver(object.header.guid);
    // The record can be attached only now, as it needs the new element's header. Its contourLineID
    // is what GetTerrainCLs later searches for; an object without it would not be found again.
    UserData link;
    link.contourLineID = userData.terrainID;
    link.terrainLink = terrainGuid;
    if (!link.LinkEntity(Entity_ContourLine, object.header))
        return false;
    return true;
}

void ContourLineCls::DeleteOld(bool oldExist, bool volumesGiven)
{
    // Either the old objects go or the new one does, depending on whether the first old object's
    // parameters could be carried over. As nothing is returned, a failure is reported through
    // carryFailed, which Refresh reads after CreateLP.
    if (!oldExist || objects.count == 0)
        return;
    API_Element made{};
    made.header.guid = created;
    bool carried = ACAPI_Element_Get(&made) == NoError;
    if (carried) {
        MemoGuard oldMemo;
        carried = ACAPI_Element_GetMemo((*objects.handle)[0].header.guid, &oldMemo.memo, APIMemoMask_AddPars) ==
                      NoError &&
                  oldMemo.memo.params;
        // The old list is only borrowed from oldMemo, so it is unbound before the guard goes out
        // of scope.
        if (carried) {
            ContourLineLP old;
            old.Bind(oldMemo.memo.params);
            carried = WithObjectParams<ContourLineLP>(made, true, [&](ContourLineLP& fresh) {
                return old.DataNotSet(fresh, volumesGiven);
            });
            old.Bind(nullptr);
            // The language carried over is replaced by the current one.
            carried = carried && UpdateLanguage();
        }
    }
    GS::Array<API_Guid> doomed;
    if (carried) {
        for (QM_Long i = 0; i < objects.count; ++i)
            doomed.Push((*objects.handle)[i].header.guid);
    } else {
        // The new object would lose what the user set on the old one: keep the old ones.
        carryFailed = true;
        // If no object was made, the list stays empty and nothing is deleted.
        if (created != APINULLGuid)
            doomed.Push(created);
        created = APINULLGuid;
    }
    (void)ACAPI_Element_Delete(doomed);  // a refused delete leaves both, which the next refresh tidies
}

CodeErrs ContourLineCls::EditCreate(API_Element& terrainMesh)
{
    // A missing library part ends the command without an error code, because LookUp has already
    // warned the user.
    if (!LookUp())
        return Err_None;
    if (!FillTerrainData(terrainMesh, false))
        return Err_ObjectModifyCreate;
    GetTerrainCLs(nullptr);
    bool isShown = false;
    short depth = 0;
    if (!GetSettings(isShown, false, depth))
        return Err_ObjectModifyCreate;
    shown = isShown;
    const QM_Long n = objects.count;
    gMain.selectionCount = n;
    gMain.editCount = n;
    gDlgCmd = n < 1 ? 2 : 3;
    // The dialog is treated as fresh not only without an object but also when the first one shows
    // no contour lines, as with one made for depth colouring alone.
    if (DlgHandleExit(n < 1 || !shown))
        return Err_None;
    gMain.contourLineData = data;
    if (n >= 1) {
        // Depth mode is off here, so the gradient parameter is left untouched and the contour
        // lines are switched on.
        if (!FeatureCommand([&] { return UpdateSettings(shown, false, 0, false) == Err_None; }))
            return Err_ObjectModifyCreate;
        // A new interval changes which lines exist, so the model is regenerated as well, beyond
        // the plain rebuild in UpdateSettings.
        if (chg.flags[2])
            Rebuild(true);
        return Err_None;
    }
    if (!CreateLP(5, false, kModeLines, 0, nullptr, nullptr))
        return Err_ObjectModifyCreate;
    Rebuild(false);
    return Err_None;
}

CodeErrs ContourLineCls::CheckDepth(API_Element& terrainMesh)
{
    if (!LookUp())
        return Err_None;
    if (!FillTerrainData(terrainMesh, false))
        return Err_ObjectModifyCreate;
    GetTerrainCLs(nullptr);
    short depth = 0;
    if (!GetSettings(shown, true, depth))
        return Err_ObjectModifyCreate;
    // Both start equal, so EditDepth sees a new depth only if the caller changes depthApply in
    // between. This step also fills `objects`, on which CreateDepth and EditDepth decide whether
    // they have work to do.
    depthApply = depthRead = depth;
    return Err_None;
}

CodeErrs ContourLineCls::CreateDepthWithTe(API_Element& terrainMesh)
{
    if (!LookUp())
        return Err_None;
    if (!FillTerrainData(terrainMesh, false))
        return Err_ObjectModifyCreate;
    return CreateDepth();
}

CodeErrs ContourLineCls::CreateDepth()
{
    // Creation and editing exclude each other: this one acts only without an object, EditDepth
    // only with one. A depth of 0 asks for no colouring, so no object is made.
    if (objects.count > 0 || depthApply == 0)
        return Err_None;
    if (!CreateLP(5, false, kModeDepth, depthApply, nullptr, nullptr))
        return Err_ObjectModifyCreate;
    Rebuild(false);
    return Err_None;
}

CodeErrs ContourLineCls::EditDepth()
{
    if (objects.count == 0)
        return Err_None;
    // Starts as an error, so that the command is not reported as done if the step never runs.
    CodeErrs result = Err_ObjectModifyCreate;
    (void)FeatureCommand([&] {
        result = UpdateSettings(shown, true, depthApply, depthApply != depthRead);
        return result == Err_None;
    });
    return result;
}

CodeErrs ContourLineCls::Refresh(API_Element& terrainMesh, QM_List<CalculationVolume>* volumes)
{
    if (!LookUp())
        return Err_None;
    // With the 3D window in front the terrain's record is read from the floor plan.
    if (!FillTerrainData(terrainMesh, true))
        return Err_ObjectModifyCreate;
    bool found = false;
    GetTerrainCLs(&found);
    bool isShown = false;
    short depth = 0;
    // The settings read here go into the new object, so a refresh keeps what the user chose;
    // without an old object the stored defaults are used and an object is still made.
    if (!GetSettings(isShown, false, depth))
        return Err_ObjectModifyCreate;
    // Points into the `objects` list, so that list must not be changed until CreateLP has
    // returned.
    API_Element* model = found ? &(*objects.handle)[0] : nullptr;
    carryFailed = false;
    if (!CreateLP(5, found, kModeEmbankments, 0, volumes, model) || carryFailed)
        return Err_ObjectModifyCreate;
    return Err_None;
}

bool ContourLineCls::UpdateLanguage()
{
    if (created == APINULLGuid)
        return false;
    API_Element made{};
    made.header.guid = created;
    if (ACAPI_Element_Get(&made) != NoError)
        return false;
    double language = gQM_Language + 1;
    return WithObjectParams<ContourLineLP>(made, true,
                                           [&](ContourLineLP& lp) { return lp.DblPar(language, kLanguage, kWrite); });
}

bool ContourLineNotifyCls::CopyCmd(QM_List<API_Elem_Head>& heads)
{
    if (heads.count == 0)
        return true;
    bool threeD = false;
    if (!FrontIs3D(threeD))
        return false;
    return OnFloorPlan(threeD, [&] {
        GS::Array<API_Guid> copies;
        for (QM_Long i = 0; i < heads.count; ++i) {
            API_Elem_Head& head = (*heads.handle)[i];
            // Copies that cannot be edited, for example on a locked layer, are skipped and do not
            // count as a failure.
            if (!ACAPI_Element_Filter(head.guid, APIFilt_IsEditable))
                continue;
            API_Element e{};
            e.header.guid = head.guid;
            if (ACAPI_Element_Get(&e) != NoError)
                continue;
            UserData link;
            if (!link.IsEntity(Entity_ContourLine, e.header, false))
                continue;
            BaseIDLP lp(Entity_ContourLine);
            // Deletion waits until the loop is over, so if one reset fails, none of the copies is
            // deleted.
            if (!lp.ResetMacroName(e))
                return false;
            copies.Push(e.header.guid);
        }
        return copies.GetSize() == 0 || ACAPI_Element_Delete(copies) == NoError;
    });
}
