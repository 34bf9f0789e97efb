// BaseCls: construction, the terrain's cut outline and skirt, solid links and the position
// and level changes of placed objects.
#include "Object.h"

#include "Main.h"
#include "Mesh.h"
#include "ObjectLP.h"
#include "Utils.h"

#include "QM_Elements.h"

#include "API/LibPart.h"
#include "GS/Array.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <new>

namespace {

// The flag value every solid link of the feature base is made with.
constexpr UInt32 kLinkFlags = 1;

// An inverted box, so taking the minimum and maximum with a first point gives exactly that point.
// A box of zeros would wrongly hold the origin in every result.
QM_Box3D EmptyBox()
{
    return {DBL_MAX, DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX, -DBL_MAX};
}

// Subtracts the offset: with (2, 1) a point at (5, 3) goes to (3, 2). An empty list never has its
// handle dereferenced.
template <class T>
void MovePoints(QM_List<T>& points, API_Coord const& offset)
{
    for (QM_Long i = 0; i < points.count; ++i) {
        (*points.handle)[i].coord.x -= offset.x;
        (*points.handle)[i].coord.y -= offset.y;
    }
}

// Has the host change the marked fields of the one element to those it holds.
bool ChangeFields(API_Element& element, API_Element const& mask)
{
    // The host finds the element by this GUID and takes the new values from `element` through the
    // mask, so the caller must have written them there first. When the host refuses, the caller's
    // copy keeps the new values all the same.
    GS::Array<API_Guid> one;
    one.Push(element.header.guid);
    return ACAPI_Element_ChangeParameters(one, &element, nullptr, &mask) == NoError;
}

// Inside the mask macros `pos` and `level` name fields of API_ObjectType, not the bool parameters
// spelled the same. The story index lies in the element header and therefore needs the header
// macro.
API_Element ObjectMask(bool pos, bool level, bool floor)
{
    API_Element mask;
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    if (pos)
        ACAPI_ELEMENT_MASK_SET(mask, API_ObjectType, pos);
    if (level)
        ACAPI_ELEMENT_MASK_SET(mask, API_ObjectType, level);
    if (floor)
        ACAPI_ELEMENT_HEAD_MASK_SET(mask, floorInd);
    return mask;
}

}  // namespace

// A chain A-B, B-C becomes C-B, B-A. Swapping only the entries would leave each side pointing
// against the chain. An arc's mid, centre and radius do not depend on direction and stay.
void PrimPolyReverse(QM_List<PrimPoly>& chain)
{
    chain.Reverse();
    for (QM_Long i = 0; i < chain.count; ++i) {
        PrimPoly& p = (*chain.handle)[i];
        const API_Coord beg = p.beg;
        p.beg = p.end;
        p.end = beg;
    }
}

BaseCls::BaseCls()
{
    Clear();
}

BaseCls::~BaseCls()
{
    Clear();
}

// The constructor relies on this for the members without initialisers. Zeroing the elements also
// gives them null GUIDs.
void BaseCls::Clear()
{
    std::memset(&terrain, 0, sizeof terrain);
    terrainBox = EmptyBox();
    userData.Reset();
    cutsEnne.Reset();
    cutsNode.Reset();
    skirtMaterial = 0;
    skirtLevel = 0;
    minLevel = 0;
    maxLevel = 0;
    std::memset(&sourceHead, 0, sizeof sourceHead);
    coords3D.Reset();
    coords.Reset();
    primPolys.Reset();
    primSegs.Reset();
    prims.Reset();
    closed = false;
    std::memset(&macroElement, 0, sizeof macroElement);
    libInd = -1;
}

bool BaseCls::CreateWithMacro(QM_String&, short, short, QM_List<CalculationVolume>*, API_Element*)
{
    return true;
}

void BaseCls::DeleteOld(bool, bool) {}

void BaseCls::MoveTerrainPolys(API_Coord& offset)
{
    MovePoints(cutsEnne, offset);
    MovePoints(cutsNode, offset);
}

// With the skirt at -10, a level of -4 gives true, while -12 and 2 give false. Both comparisons
// are strict, so a level equal to the skirt or to 0 changes nothing.
bool SkirtTakesLevel(double skirtLevel, double level)
{
    return level < 0 && skirtLevel < level;
}

bool BaseCls::UpdSkirtLevel(double& level)
{
    if (!SkirtTakesLevel(skirtLevel, level))
        return true;
    // Only the mesh copy gets the new value; the `skirtLevel` member stays as it was read, and
    // later calls compare with that.
    terrain.mesh().skirtLevel = level;
    API_Element mask;
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    ACAPI_ELEMENT_MASK_SET(mask, API_MeshType, skirtLevel);
    return ChangeFields(terrain, mask);
}

QM_Long BaseCls::GetNArcs() const
{
    QM_Long n = 0;
    for (QM_Long i = 0; i < primPolys.count; ++i)
        if (!(*primPolys.handle)[i].isLine)
            ++n;
    return n;
}

bool BaseCls::JoinTrio(bool ok, std::vector<API_Element>& made, Entities kind)
{
    // PlaceTrio hands over fewer than three objects when one could not be made; these then go
    // straight to the clean-up below.
    if (ok && made.size() == 3) {
        API_Element& cut = made[0];
        API_Element& fill = made[1];
        API_Element& result = made[2];
        // Each object is given all three GUIDs, which is why this waits until the whole trio
        // exists.
        for (API_Element* e : {&cut, &fill, &result})
            ok = ok && AssignUnID(*e, result.header.guid, cut.header.guid, fill.header.guid, kind);
        QM_String text = GuidText(result.header.guid);
        UserData links;
        ok = ok && links.LinkEntities(kind, cut, fill, result, terrain, text, false);
        // The model check comes last because it has to see the terrain with both new links in
        // place.
        ok = ok && CreateLink(cut.header.guid, fill.header.guid) && TerrainModelHolds();
    } else {
        ok = false;
    }
    // On success the flag stays raised until the host's event batch of the new objects has
    // been handled.
    if (!ok)
        gIsCreating = false;
    // Also covers a partial trio: if the result object failed, the cut and fill already placed are
    // deleted here.
    if (!ok && !made.empty()) {
        GS::Array<API_Guid> guids;
        for (const API_Element& e : made)
            guids.Push(e.header.guid);
        (void)ACAPI_Element_Delete(guids);
    }
    return ok;
}

bool BaseCls::PlaceTrio(QM_Long part, Entities kind, short pen, short resultLayer, QM_String const& name,
                        std::function<API_Coord()> const& origin, TrioSingle const& single)
{
    // The operator layer is shown while its objects are placed.
    const short operatorLayer = gLayer.GetIdx(0);
    QM_LayerState before;
    // `opened` stays false when the layer is left alone or its state could not be read, so the
    // restore at the end never writes an unread state.
    const bool opened = operatorLayer != 1 && gLayer.GetState(0, before);
    if (opened) {
        bool no = false;
        bool notMine = before.notMyControl, wire = before.forceToWire;
        (void)gLayer.SetState(0, &no, &no, &notMine, &wire);
    }
    API_Element element;
    std::memset(&element, 0, sizeof element);
    element.header.typeID = API_ObjectID;
    MemoGuard defaults;
    bool ok = ACAPI_Element_GetDefaults(&element, &defaults.memo) == NoError;
    double a = 0, b = 0;
    Int32 count = 0;
    API_AddParType** params = nullptr;
    ok = ok && ACAPI_LibPart_GetParams(Int32(part), &a, &b, &count, &params) == NoError;
    // Only the default sizes `a` and `b` are wanted here. The parameter list is released whether
    // or not the call succeeded, and each object reads its own list into its memo later.
    if (params)
        (void)ACAPI_DisposeAddParHdl(&params);
    std::vector<API_Element> made;
    if (ok) {
        const API_Coord at = origin();
        double storyLevel = DBL_MAX;
        ok = Mesh::StoryLevel(terrain.header.floorInd, storyLevel);
        element.header.floorInd = terrain.header.floorInd;
        element.object().libInd = Int32(part);
        element.object().pos = at;
        // The level counts from the object's story, so a story level of 3.0 gives -3.0 and puts
        // the object's base at height 0.
        element.object().level = -storyLevel;
        element.object().pen = pen;
        element.object().xRatio = a;
        element.object().yRatio = b;
    }
    if (ok) {
        // Raised before the first object is made, since the notification chain picks its steps by
        // this flag. JoinTrio lowers it on failure.
        gIsCreating = true;
        // JoinTrio takes the objects by position, so this order must stay cut, fill, result.
        for (const char* role : {"cut", "fill", "result"}) {
            // A fresh copy for each role keeps what `single` changes in one object out of the
            // next.
            API_Element one = element;
            const bool result = std::strcmp(role, "result") == 0;
            MemoGuard memo;
            // The allocation gives null instead of throwing, and the condition below tests for it.
            memo.memo.elemInfoString = new (std::nothrow) GS::UniString(QM_ToUniString(name));
            ok = memo.memo.elemInfoString &&
                 ACAPI_LibPart_GetParams(Int32(part), &a, &b, &count, &memo.memo.params) == NoError &&
                 single(one, memo.memo, result ? resultLayer : operatorLayer, QM_String(role));
            if (!ok)
                break;
            // JoinTrio reads the GUIDs from these copies, so `single` must leave the new object's
            // GUID in `one`.
            made.push_back(one);
        }
    }
    // Called after a failure too, because it deletes what was placed and lowers the creation flag.
    ok = JoinTrio(ok, made, kind);
    if (opened)
        gLayer.SetState(0, before);
    if (ok)
        (void)ACAPI_Automate_Rebuild(false);
    return ok;
}

bool BaseCls::CreateObserved(API_Element& element, API_ElementMemo& memo)
{
    if (QM_Element::Create(element, &memo, false) != NoError)
        return false;
    return ACAPI_Element_AttachObserver(element.header.guid) == NoError;
}

// The terrain is the target and the objects are the operators. If the cut link fails, the fill
// link is not tried.
bool BaseCls::CreateLink(API_Guid& cut, API_Guid& fill)
{
    const auto made = [this](API_Guid const& op, API_SolidOperationID operation) {
        const GSErrCode err = ACAPI_Element_SolidLink_Create(terrain.header.guid, op, operation, kLinkFlags);
        return err == NoError || err == APIERR_LINKEXIST;
    };
    return made(cut, APISolid_SubstUp) && made(fill, APISolid_Add);
}

bool BaseCls::TerrainModelHolds() { return TerrainModelHolds(terrain.header); }

bool BaseCls::TerrainModelHolds(API_Elem_Head const& mesh)
{
    // A terrain the host cannot model after the new operators would be left empty in 3D and in
    // every quantity, so the operators do not stay.
    API_ElemInfo3D info{};
    return ACAPI_Element_Get3DInfo(mesh, &info) == NoError;
}

bool BaseCls::RefitTerrainHolds(API_Element& terrain)
{
    if (!TerrainModelHolds(terrain.header))
        return false;
    gMain.MakeUpdPreview(terrain, nullptr);
    return true;
}

bool BaseCls::EditedTerrainsHold(QM_List<API_Element>& objects, Entities kind)
{
    // New settings reshape the terrain as a re-fit does, so each terrain under the edited
    // objects gets the same check, once. An object linked to no terrain reshapes none.
    std::vector<API_Guid> seen;
    for (QM_Long i = 0; i < objects.count; ++i) {
        BaseIDLP links(kind);
        API_Guid guid = APINULLGuid;
        // With two objects on terrain A and one on B, A is checked once and B once. A failed link
        // lookup skips the object and does not fail the whole check.
        if (!links.GetAttachTerrain(kind, (*objects.handle)[i].header, guid, false) || guid == APINULLGuid ||
            std::find(seen.begin(), seen.end(), guid) != seen.end())
            continue;
        seen.push_back(guid);
        API_Element terrain;
        std::memset(&terrain, 0, sizeof terrain);
        terrain.header.guid = guid;
        if (ACAPI_Element_Get(&terrain) != NoError || !RefitTerrainHolds(terrain))
            return false;
    }
    return true;
}

bool BaseCls::RemoveLinks(API_Element& target)
{
    GS::Array<API_Guid> operators;
    const GSErrCode err = ACAPI_Element_SolidLink_GetOperators(target.header.guid, &operators);
    // APIERR_GENERAL is let through; with no operators in the array the loop does nothing and the
    // result is true.
    if (err != NoError && err != APIERR_GENERAL)
        return false;
    // Stops at the first link the host refuses to remove; those removed before it stay removed.
    for (const API_Guid& op : operators)
        if (op != APINULLGuid && ACAPI_Element_SolidLink_Remove(target.header.guid, op) != NoError)
            return false;
    return true;
}

bool BaseCls::UpdPos(API_Element& object, API_Coord& pos)
{
    object.object().pos = pos;
    return ChangeFields(object, ObjectMask(true, false, false));
}

bool BaseCls::UpdLevel(API_Element& object, double& level)
{
    object.object().level = level;
    return ChangeFields(object, ObjectMask(false, true, false));
}

// Level and story change in one call because the level is relative to the story. Moving from a
// story at 0 to one at 3 with level 1 would lift the object from height 1 to 4; level -2 keeps it
// in place.
bool BaseCls::UpdLevelFloor(API_Element& object, double& level, short floor)
{
    object.object().level = level;
    object.header.floorInd = floor;
    return ChangeFields(object, ObjectMask(false, true, true));
}

bool BaseCls::UpdPosLevel(API_Element& object, API_Coord& pos, double& level)
{
    object.object().pos = pos;
    object.object().level = level;
    return ChangeFields(object, ObjectMask(true, true, false));
}

bool BaseCls::UpdPosLevelFloor(API_Element& object, API_Coord& pos, double& level, short floor)
{
    object.object().pos = pos;
    object.object().level = level;
    object.header.floorInd = floor;
    return ChangeFields(object, ObjectMask(true, true, true));
}
