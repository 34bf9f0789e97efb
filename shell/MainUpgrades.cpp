// The upgrades an open project gets from the shell: observers, old roads, old slabs, the
// add-on's library.
#include "Main.h"

#include "FeatureFlows.h"
#include "LibParts.h"
#include "ObjectLP.h"
#include "Utils.h"

#include "QM_Elements.h"
#include "QM_File.h"
#include "QM_General.h"
#include "QM_Language.h"
#include "QM_Library.h"

#include "API/Attributes.h"
#include "API/Elements.h"
#include "API/LibPart.h"
#include "API/LibraryList.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Indexes of the road adapter (RoadLP) that the slope upgrade touches; the railway part has the
// same parameters under the same names.
constexpr long kSlopeIncFill = 18;
constexpr long kSlopeIncCut = 19;
// Zero marks an object still in the old slope layout; ConvertSlopes sets it to 1 together with the
// new depths.
constexpr long kUseNewSlope = 65;
constexpr long kSlopeDepthFill = 66;
constexpr long kSlopeDepthCut = 67;
// The last argument of the adapter's parameter calls: 0 fetches into the variable, 1 stores from
// it.
constexpr short kRead = 0;
constexpr short kWrite = 1;

// Both names are compared or looked up as they stand in old projects, so changing a letter would
// leave the old slabs or the layer unfound.
constexpr char kOldSlabText[] = "KV30 Slab";
constexpr char kOldHiddenLayer[] = "Korvane Hidden";

// The elements of `type` whose link record is of one of `kinds`, by their readable records.
template <class Each>
void ForEachLinked(API_ElemTypeID type, std::initializer_list<Entities> kinds, Each&& each)
{
    // The identifiers are collected first and each element is then read afresh. An element or
    // record that cannot be read is skipped without stopping the rest.
    GS::Array<API_Guid> guids;
    QM_Elements::GetElemsOfType(guids, type, nullptr);
    for (GS::USize i = 0; i < guids.GetSize(); ++i) {
        API_Element e;
        std::memset(&e, 0, sizeof e);
        e.header.guid = guids[i];
        if (ACAPI_Element_Get(&e) != NoError)
            continue;
        API_UserData record{};
        const GSErrCode err = ACAPI_Element_GetUserData(&e.header, &record);
        // The guard takes the handle before the error test, so the early continue passes through
        // it too.
        HandleGuard guard(record.dataHdl);
        if (err != NoError)
            continue;
        for (Entities kind : kinds) {
            UserData link;
            if (link.IsEntity(kind, record)) {
                each(e);
                // Stops at the first matching kind, so the callback runs at most once for an
                // element even if its record answers to several kinds.
                break;
            }
        }
    }
}

bool ReadUseNewSlope(API_Element& object, short& value)
{
    return WithObjectParams<RoadLP>(object, false, [&](RoadLP& lp) { return lp.ShrtPar(value, kUseNewSlope, kRead); });
}

// The old layout's slope increments moved into the new layout's depths.
bool ConvertSlopes(API_Element& object)
{
    // The flag is checked again here, so an object already converted is refused and its depths are
    // not overwritten. Both increments are read before the first write, so a failed read changes
    // nothing. The values are copied unscaled: a fill of 1.5 and a cut of 2 become depths of 1.5
    // and 2, and the flag becomes 1.
    return WithObjectParams<RoadLP>(object, true, [](RoadLP& lp) {
        short useNew = 1;
        double fill = 0, cut = 0;
        if (!lp.ShrtPar(useNew, kUseNewSlope, kRead) || useNew != 0)
            return false;
        if (!lp.DblPar(fill, kSlopeIncFill, kRead) || !lp.DblPar(cut, kSlopeIncCut, kRead))
            return false;
        short converted = 1;
        // The parameter counts languages from 1 while gQM_Language counts from 0, so index 3 is
        // written as 4.
        double language = double(gQM_Language + 1);
        QM_String languageName("language");
        return lp.ShrtPar(converted, kUseNewSlope, kWrite) && lp.DblPar(fill, kSlopeDepthFill, kWrite) &&
               lp.DblPar(cut, kSlopeDepthCut, kWrite) && lp.DblParName(language, languageName, kWrite);
    });
}

bool SameText(QM_String const& text, char const* wanted)
{
    // The converted text is held in a local so its bytes outlive the comparison. Text without
    // bytes matches nothing.
    const QM_CString c = text.ToCStr(QM_String::UTF8);
    return c.bytes && std::strcmp(c.bytes, wanted) == 0;
}

}  // namespace

void Main::UpdateProjectData()
{
    AttachObserverEntities();
    UpdateToNewRoad();
    RemoveKVSlabs();
}

void Main::AttachObserverEntities()
{
    // The result is dropped so that one element refusing the observer does not keep the others
    // from getting theirs.
    auto observe = [](API_Element& e) { (void)ACAPI_Element_AttachObserver(e.header.guid); };
    ForEachLinked(API_HotspotID, {Entity_Point}, observe);
    ForEachLinked(API_LineID, {Entity_Constraint}, observe);
    ForEachLinked(API_MeshID, {Entity_Terrain}, observe);
    // All object kinds go through one call, so the project's objects are read once and not once
    // for each kind.
    ForEachLinked(API_ObjectID,
                  {Entity_Road, Entity_Plateau, Entity_ContourLine, Entity_Paint, Entity_Wall, Entity_Building,
                   Entity_SideWalk, Entity_LevelMarker, Entity_PointMarker, Entity_Obstacle, Entity_SlopeRange,
                   Entity_Bridge, Entity_Basin, Entity_CutFill},
                  observe);
}

void Main::UpdateToNewRoad() { UpdateOldSlopes(LibPartName(LibParts::Road), Entity_Road); }

void Main::UpdateOldSlopes(char const* partName, Entities kind)
{
    QM_Long part = 0;
    // Without the part in the library no object can be an instance of it, so the upgrade ends
    // quietly.
    if (!QM_General::GetLPIdxFullLibNoCheckLibs(QM_String(partName), part, false, QM_String(), APILib_ObjectID))
        return;
    // Only objects still of the old layout: a project already converted gets no undo step.
    std::vector<API_Element> old;
    ForEachLinked(API_ObjectID, {kind}, [&](API_Element& e) {
        short useNew = 1;
        // The library index is compared first, so parameters are opened only for objects of this
        // part.
        if (e.object().libInd == part && ReadUseNewSlope(e, useNew) && useNew == 0)
            old.push_back(e);
    });
    if (old.empty())
        return;
    QM_LayerState was;
    // The layer state is saved before the change and put back after the command, whatever the
    // command returned. Only the first two flags are turned off; the other two are passed on with
    // their saved values.
    const bool hasOperators = gLayer.GetState(0, was);
    if (hasOperators) {
        bool off = false, third = was.notMyControl, wire = was.forceToWire;
        (void)gLayer.SetState(0, &off, &off, &third, &wire);
    }
    (void)QM_UndoableCommand(FeatureUndoName(), [&] {
        for (API_Element& e : old)
            (void)ConvertSlopes(e);  // an object that cannot be read or written stays as it is
        return NoError;
    });
    if (hasOperators)
        gLayer.SetState(0, was);
}

void Main::RemoveKVSlabs()
{
    GS::Array<API_Guid> slabs;
    GS::Array<API_Guid> all;
    QM_Elements::GetElemsOfType(all, API_SlabID, nullptr);
    // The slabs are gathered before anything is deleted, which lets the test below skip the undo
    // step when there is nothing to remove.
    for (GS::USize i = 0; i < all.GetSize(); ++i) {
        API_Element e;
        std::memset(&e, 0, sizeof e);
        e.header.guid = all[i];
        if (ACAPI_Element_Get(&e) == NoError && SameText(QM_Element::GetInfoString(e), kOldSlabText))
            slabs.Push(all[i]);
    }
    API_Attribute layer;
    std::memset(&layer, 0, sizeof layer);
    // The zeroed index makes the host look the layer up by type and name. A successful call fills
    // in the header that the deletion uses later.
    layer.header.typeID = API_LayerID;
    std::strcpy(layer.header.name, kOldHiddenLayer);
    const bool hasLayer = ACAPI_Attribute_Get(&layer) == NoError;
    if (slabs.GetSize() == 0 && !hasLayer)
        return;
    (void)QM_UndoableCommand(FeatureUndoName(), [&] {
        // Slabs and layer are tested separately, since a project may hold either one without the
        // other.
        if (slabs.GetSize() > 0)
            (void)ACAPI_Element_Delete(slabs);
        if (hasLayer)
            (void)ACAPI_Attribute_Delete(&layer.header);
        return NoError;
    });
}

void Main::ReloadLibrary()
{
    QM_Location own = QM_Location::AddOnLocation(true);
    own.path += QM_String::Format("%c%s", kv::kPathSeparator, kFullLibraryStr);
    GS::Array<IO::Location> folders;
    // Stays at -1 when the project has no embedded library, a value no loop index can equal.
    Int32 embedded = -1;
    if (ACAPI_Environment_GetLibraries(&folders, &embedded) != NoError)
        return;
    GS::Array<IO::Location> kept;
    for (UInt32 i = 0; i < folders.GetSize(); ++i) {
        if (Int32(i) == embedded)
            continue;  // the project's own library is not on the list
        QM_Location at;
        at.Set(folders[i]);
        // Only the last part of the path is compared, so a copy of the add-on's folder at another
        // place is dropped as well. The current one is added once after the loop, whether or not
        // it was listed before.
        if (!SameText(QM_PathLastName(at.path), kFullLibraryStr))
            kept.Push(folders[i]);
    }
    kept.Push(IO::Location(own));
    (void)ACAPI_Environment_SetLibraries(kept);
}
