// The conversion of an older project's identifiers: old link records rewritten in the current
// layout, numeric identifiers turned into GUID texts, the macro names of contour lines and
// coloured areas renamed after their terrain's new identifier.
#include "OldProject.h"

#include "FeatureFlows.h"
#include "LibParts.h"
#include "Main.h"
#include "ObjectLP.h"
#include "Section.h"

#include "QM_Elements.h"
#include "QM_General.h"
#include "QM_LibPart.h"

#include "API/Elements.h"
#include "API/HostErrors.h"
#include "API/Selection.h"
#include "API/UnId.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr short kRead = 0;
constexpr short kWrite = 1;
// Adapter indexes of the old identifier parameters and of the macro name.
constexpr long kIDresult = 3;
constexpr long kIDcut = 4;
constexpr long kIDfill = 5;
constexpr long kIDterrain = 6;
constexpr long kMacroName = 30;
constexpr long kIDoriginal = 45;
// An old identifier parameter naming nothing.
constexpr QM_Long kNoOldId = -1;
// No survey height on Earth lies this far from sea level, in metres.
constexpr double kLargestOldHeight = 1e5;
// The macro name's template: "CL" and 43 zeros, of which the terrain's GUID text and stamp
// characters replace the end. A stamp longer than this leaves no "CL" and is not renamed.
constexpr char kMacroTemplate[] = "CL0000000000000000000000000000000000000000000";
constexpr std::size_t kMacroLength = sizeof kMacroTemplate - 1;
constexpr std::size_t kGuidTextLength = 36;
constexpr std::size_t kLongestStamp = kMacroLength - 2 - kGuidTextLength;

std::string Utf8(QM_String const& text)
{
    const QM_CString c = text.ToCStr(QM_String::UTF8);
    return c.bytes ? std::string(c.bytes) : std::string();
}

QM_String Qm(std::string const& text) { return QM_String(text.c_str(), QM_String::UTF8); }

template <class Each>
void ForEachOfType(API_ElemTypeID type, Each&& each)
{
    GS::Array<API_Guid> guids;
    QM_Elements::GetElemsOfType(guids, type, nullptr);
    for (GS::USize i = 0; i < guids.GetSize(); ++i) {
        API_Element e;
        std::memset(&e, 0, sizeof e);
        e.header.guid = guids[i];
        if (ACAPI_Element_Get(&e) == NoError)
            each(e);
    }
}

// An old number of the floor plan as its element's GUID; -1 is the null GUID. False when the
// host cannot say: the caller skips the element rather than write a GUID it does not have.
// With `unknownIsNone` a number that names no element of the floor plan (an object's link to an
// element deleted in the older version) links to nothing, as -1 does; a host that refuses to
// answer says nothing about the element.
bool OldToGuid(API_DatabaseInfo const& floorPlan, QM_Long number, API_Guid& guid, bool unknownIsNone = false)
{
    guid = APINULLGuid;
    if (number == kNoOldId)
        return true;
    if (number < 0)
        return false;
    if constexpr (sizeof(QM_Long) > sizeof(UInt32)) {
        if (number > QM_Long(UINT32_MAX))
            return false;  // no number the older host gave
    }
    const GSErrCode answer = ACAPI_Element_UnIdToGuid(&floorPlan, UInt32(number), &guid);
    if (answer == APIERR_BADID && unknownIsNone) {
        guid = APINULLGuid;
        return true;
    }
    return answer == NoError;
}

// The part of an identifier after its first underscore (the whole text when there is none).
std::string AfterUnderscore(std::string const& id)
{
    const std::size_t at = id.find('_');
    return at == std::string::npos ? id : id.substr(at + 1);
}

// The current record of the object's fields over the old one; an object that had no user data
// at all (markers, slope ranges and cross sections are taken without one) gets it written anew.
void WriteCurrent(UserData& rec, Entities kind, API_Element& object)
{
    API_UserData had{};
    const bool hasData = ACAPI_Element_GetUserData(&object.header, &had) == NoError;
    HandleGuard guard(had.dataHdl);
    if (hasData)
        (void)rec.LinkEntityNew(kind, object);
    else
        (void)rec.LinkEntity(kind, object.header);
}

// Records that carry nothing but their kind.
void RewriteCodeOnly(API_ElemTypeID type, Entities kind)
{
    ForEachOfType(type, [&](API_Element& e) {
        UserData rec;
        if (rec.IsEntityOld(kind, e))
            (void)rec.LinkEntityNew(kind, e);
    });
}

void ConvertPoints()
{
    // Survey points are hotspots; objects are looked at too, as the earlier version's
    // conversion did.
    for (API_ElemTypeID type : {API_HotspotID, API_ObjectID})
        ForEachOfType(type, [](API_Element& e) {
            UserData rec;
            if (!rec.IsEntityOld(Entity_Point, e))
                return;
            // A damaged height (unreadable bytes read as the end of the doubles) is not carried
            // into the current record: the point keeps its old one.
            if (!std::isfinite(rec.z) || std::fabs(rec.z) > kLargestOldHeight)
                return;
            rec.comment = QM_String();
            (void)rec.LinkEntityNew(Entity_Point, e);
        });
}

void ConvertTerrains(QM_List<QM_String>& oldIDs, QM_List<QM_String>& newIDs, API_DatabaseInfo const& floorPlan,
                     std::vector<API_Guid>& converted)
{
    oldIDs.ResetWithBlock();
    newIDs.ResetWithBlock();
    ForEachOfType(API_MeshID, [&](API_Element& mesh) {
        MemoGuard memo;
        if (ACAPI_Element_GetMemo(mesh.header.guid, &memo.memo, APIMemoMask_Polygon) != NoError)
            return;
        UserData rec;
        if (!rec.IsEntityOld(Entity_Terrain, mesh))
            return;
        const std::string oldId = Utf8(rec.terrainID);
        const std::size_t at = oldId.find('_');
        const std::string number = at == std::string::npos ? oldId : oldId.substr(0, at);
        const std::string stamp = at == std::string::npos ? std::string() : oldId.substr(at + 1);
        API_Guid guid = APINULLGuid;
        if (!QM_String::IsIntegerNumber(number.c_str()) ||
            !OldToGuid(floorPlan, QM_String::ToLong(number.c_str()), guid) || guid == APINULLGuid)
            return;
        const QM_String newId = Qm(Utf8(GuidText(guid)) + "_" + stamp);
        oldIDs.AddData(rec.terrainID, -1);
        newIDs.AddData(newId, -1);
        UserData fresh;
        fresh.terrainID = newId;
        if (!fresh.LinkEntityNew(Entity_Terrain, mesh))
            return;
        converted.push_back(mesh.header.guid);
        // The terrain's outline without arcs; the polygon's counts go with the memo's polygon.
        API_Element written = mesh;
        written.mesh().poly.nArcs = 0;
        if (memo.memo.parcs)
            BMKillHandle(reinterpret_cast<GSHandle*>(&memo.memo.parcs));
        API_Element mask;
        ACAPI_ELEMENT_MASK_CLEAR(mask);
        ACAPI_ELEMENT_MASK_SET(mask, API_MeshType, poly.nArcs);
        (void)ACAPI_Element_Change(&written, &mask, &memo.memo, APIMemoMask_Polygon, true);
    });
}

// Step 6 of the object conversion: the macro name of a contour-line object or a coloured area
// after its terrain; false when it cannot be written (the object is then left as it is).
bool RenameMacro(API_Element& object, API_Guid const& terrain, std::string const& stamp)
{
    if (stamp.size() > kLongestStamp)
        return false;
    const std::string tail = Utf8(GuidText(terrain)) + stamp;
    QM_String name = Qm(std::string(kMacroTemplate, kMacroLength - tail.size()) + tail);
    API_Element mask;
    ACAPI_ELEMENT_MASK_SETFULL(mask);
    return WithObjectParams<RoadLP>(
        object, true, [&](RoadLP& lp) { return lp.StrPar(name, kMacroName, kWrite); }, &mask);
}

struct KindOfPart {
    LibParts part;
    Entities kind;
};

constexpr KindOfPart kConverted[] = {
    {LibParts::Basin, Entity_Basin},           {LibParts::Building, Entity_Building},
    {LibParts::ContourLines, Entity_ContourLine}, {LibParts::Plateau, Entity_Plateau},
    {LibParts::SlopedPlateau, Entity_Plateau},   {LibParts::RetainingWall, Entity_Obstacle},
    {LibParts::Painter, Entity_Paint},           {LibParts::Road, Entity_Road},
    {LibParts::SideWalk, Entity_SideWalk},       {LibParts::Wall, Entity_Wall},
    {LibParts::LevelMarker, Entity_LevelMarker}, {LibParts::PointMarker, Entity_PointMarker},
    {LibParts::SlopeRange, Entity_SlopeRange},   {LibParts::Bridge, Entity_Bridge},
};

// The object's old identifiers converted: terrain, result, fill, cut, road. False when one
// cannot be read or converted.
struct OldLinks {
    API_Guid terrain = APINULLGuid, result = APINULLGuid, fill = APINULLGuid, cut = APINULLGuid,
             road = APINULLGuid;
    QM_Long oldTerrain = kNoOldId;
};

bool ReadOldLinks(API_Element& object, Entities kind, API_DatabaseInfo const& floorPlan, OldLinks& links)
{
    const bool terrain = kind != Entity_Section;
    const bool trio = kind == Entity_Plateau || kind == Entity_SideWalk || kind == Entity_Road;
    const bool road = kind == Entity_Road || kind == Entity_Section;
    QM_Long t = kNoOldId, r = kNoOldId, f = kNoOldId, c = kNoOldId, o = kNoOldId;
    const bool read = WithObjectParams<RoadLP>(object, false, [&](RoadLP& lp) {
        return (!terrain || lp.LngPar(t, kIDterrain, kRead)) &&
               (!trio || (lp.LngPar(r, kIDresult, kRead) && lp.LngPar(f, kIDfill, kRead) &&
                          lp.LngPar(c, kIDcut, kRead))) &&
               (!road || lp.LngPar(o, kIDoriginal, kRead));
    });
    if (!read)
        return false;
    links.oldTerrain = t;
    if (!OldToGuid(floorPlan, t, links.terrain, true) || !OldToGuid(floorPlan, r, links.result, true) ||
        !OldToGuid(floorPlan, f, links.fill, true) || !OldToGuid(floorPlan, c, links.cut, true) ||
        !OldToGuid(floorPlan, o, links.road, true))
        return false;
    if (kind == Entity_Road && o == kNoOldId)
        links.road = links.result;
    return true;
}

void ConvertObject(API_Element& object, Entities kind, QM_List<QM_String>& oldIDs, QM_List<QM_String>& newIDs,
                   API_DatabaseInfo const& floorPlan)
{
    if (kind == Entity_LevelMarker || kind == Entity_PointMarker || kind == Entity_SlopeRange) {
        UserData rec;
        WriteCurrent(rec, kind, object);
        return;
    }
    UserData old;
    if (kind != Entity_Section && !old.IsEntityOld(kind, object))
        return;
    {
        MemoGuard memo;
        if (ACAPI_Element_GetMemo(object.header.guid, &memo.memo, APIMemoMask_AddPars) != NoError)
            return;
    }
    OldLinks links;
    if (!ReadOldLinks(object, kind, floorPlan, links))
        return;
    UserData rec;
    switch (kind) {
    case Entity_ContourLine:
    case Entity_Paint: {
        const QM_String& oldId = kind == Entity_ContourLine ? old.contourLineID : old.paintID;
        if (links.oldTerrain != kNoOldId && !RenameMacro(object, links.terrain, AfterUnderscore(Utf8(oldId))))
            return;
        bool found = false;
        for (QM_Long i = 0; i < oldIDs.count && !found; ++i) {
            if (Utf8((*oldIDs.handle)[i]) != Utf8(oldId))
                continue;
            found = true;
            (kind == Entity_ContourLine ? rec.contourLineID : rec.paintID) = (*newIDs.handle)[i];
        }
        if (!found)
            return;  // its terrain is gone: the record stays as it was
        rec.terrainLink = GuidText(links.terrain);
        break;
    }
    case Entity_Road:
        rec.roadID = GuidText(links.road);
        [[fallthrough]];
    case Entity_Plateau:
    case Entity_SideWalk:
        rec.resultID = GuidText(links.result);
        rec.fillID = GuidText(links.fill);
        rec.cutID = GuidText(links.cut);
        rec.terrainLink = GuidText(links.terrain);
        break;
    case Entity_Section:
        rec.roadID = GuidText(links.road);
        break;
    default:
        rec.terrainLink = GuidText(links.terrain);
        break;
    }
    WriteCurrent(rec, kind, object);
}

// Step 6: the cross sections of every section, elevation and interior-elevation window.
void ConvertViews(API_DatabaseInfo const& floorPlan)
{
    const struct {
        API_ElemTypeID marker;
        API_DatabaseTypeID database;
    } kPasses[] = {{API_CutPlaneID, APIWind_SectionID},
                   {API_ElevationID, APIWind_ElevationID},
                   {API_InteriorElevationID, APIWind_InteriorElevationID}};
    for (const auto& pass : kPasses)
        ForEachOfType(pass.marker, [&](API_Element& marker) {
            API_DatabaseInfo view;
            std::memset(&view, 0, sizeof view);
            view.typeID = pass.database;
            if (pass.marker == API_CutPlaneID) {
                view.index = marker.cutPlane().databaseIndex;
                view.databaseUnId = marker.cutPlane().databaseUnId;
            } else {
                view.index = marker.elevation().databaseIndex;
                view.databaseUnId = marker.elevation().databaseUnId;
            }
            if (view.databaseUnId == APINULLGuid || ACAPI_Database_ChangeCurrentDatabase(&view) != NoError)
                return;
            Notify_Project_ConvertUnID_CutPlanesSects(floorPlan);
            (void)ChangeDatabaseTo(APIWind_FloorPlanID);
        });
}

// The contour-line previews of the terrains converted now: an old record answers to its kind
// as well, and a terrain that kept one would take the old contour objects for its preview.
void RebuildPreviews(std::vector<API_Guid> const& converted)
{
    ForEachOfType(API_MeshID, [&](API_Element& mesh) {
        if (std::find(converted.begin(), converted.end(), mesh.header.guid) == converted.end())
            return;
        UserData rec;
        if (rec.IsEntityNew(Entity_Terrain, mesh) && gMain.TerrainHasPreview(mesh))
            gMain.MakeUpdPreview(mesh, nullptr);
    });
}

}  // namespace

void Notify_Project_ConvertUnID_Objects(QM_List<QM_String>& oldIDs, QM_List<QM_String>& newIDs,
                                        API_DatabaseInfo const& floorPlan)
{
    QM_Long index[sizeof kConverted / sizeof kConverted[0]] = {};
    for (std::size_t k = 0; k < sizeof kConverted / sizeof kConverted[0]; ++k)
        if (!QM_General::GetLPIdxFullLib(QM_String(LibPartName(kConverted[k].part)), index[k], true, QM_String(),
                                         APILib_ObjectID))
            return;
    QM_Long road = 0;
    for (std::size_t k = 0; k < sizeof kConverted / sizeof kConverted[0]; ++k)
        if (kConverted[k].part == LibParts::Road)
            road = index[k];
    ForEachOfType(API_ObjectID, [&](API_Element& object) {
        for (std::size_t k = 0; k < sizeof kConverted / sizeof kConverted[0]; ++k) {
            if (object.object().libInd != index[k])
                continue;
            Entities kind = kConverted[k].kind;
            if (kind == Entity_Bridge)
                return;  // a bridge keeps what it has
            if (kind == Entity_Road && SectionCls::IsSection(object, long(road)))
                kind = Entity_Section;
            ConvertObject(object, kind, oldIDs, newIDs, floorPlan);
            return;
        }
    });
}

void Notify_Project_ConvertUnID_CutPlanesSects(API_DatabaseInfo const& floorPlan)
{
    (void)ACAPI_Element_Select(nullptr, 0, false);
    const QM_Long road = QM_LibPart::Index(LibPartName(LibParts::Road), APILib_ObjectID);
    if (road <= 0)
        return;
    GS::Array<API_Guid> sections;
    QM_Elements::GetElemsOfType(sections, API_ObjectID, nullptr);
    if (!SectionCls::GetSections(sections, long(road)))
        return;
    for (UInt32 i = 0; i < sections.GetSize(); ++i) {
        API_Element section;
        std::memset(&section, 0, sizeof section);
        section.header.guid = sections[i];
        if (ACAPI_Element_Get(&section) != NoError)
            continue;
        OldLinks links;
        if (!ReadOldLinks(section, Entity_Section, floorPlan, links))
            continue;
        UserData rec;
        rec.roadID = GuidText(links.road);
        WriteCurrent(rec, Entity_Section, section);
    }
}

void ConvertOldProject()
{
    API_DatabaseInfo floorPlan;
    std::memset(&floorPlan, 0, sizeof floorPlan);
    if (ChangeDatabaseTo(APIWind_FloorPlanID) != NoError || ACAPI_Database_GetCurrentDatabase(&floorPlan) != NoError)
        return;
    QM_Long prefs = 0;
    if (!QM_General::GetLPIdxFullLib(QM_String(LibPartName(LibParts::Prefs)), prefs, false, QM_String(),
                                     APILib_ObjectID))
        return;
    QM_List<QM_String> oldIDs, newIDs;
    std::vector<API_Guid> converted;
    (void)QM_UndoableCommand(FeatureUndoName(), [&] {
        ConvertPoints();
        RewriteCodeOnly(API_LineID, Entity_Constraint);
        RewriteCodeOnly(API_HatchID, Entity_Outline);
        ConvertTerrains(oldIDs, newIDs, floorPlan, converted);
        Notify_Project_ConvertUnID_Objects(oldIDs, newIDs, floorPlan);
        ConvertViews(floorPlan);
        Main::ReloadLibrary();
        RebuildPreviews(converted);
        return NoError;  // what could not be converted stays as it was
    });
}
