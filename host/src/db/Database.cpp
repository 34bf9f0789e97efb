// Databases and windows, stories, toolbox, rebuild, project information and
// the add-on's module data.
#include "db/PlanBounds.h"
#include "db/Store.h"

#include "GS/GSMemory.h"
#include "Project.h"
#include "Session.h"
#include "base/AddonCall.h"
#include "undo/Undo.h"

#include <algorithm>
#include <cstring>
#include <optional>

using namespace kvhost::db;

namespace {

// The first step of the API functions here: when it holds a code, the function answers that code
// before looking at its arguments or the project; when empty, the function carries on.
std::optional<GSErrCode> Refused(const char* service) { return kvhost::InjectedFailure(service); }

// Type and index together identify a window. The pointer leads into the project's own list, so it
// should be used before windows are added or removed.
const Window* FindWindow(const Project& p, const DbRef& ref)
{
    for (const Window& w : p.windows)
        if (w.type == ref.type && w.index == ref.index)
            return &w;
    return nullptr;
}

const Window* FindWindow(const DbRef& ref) { return FindWindow(GetProject(), ref); }

// The window of `type` that a request names: by its id when it gives one, else by its index;
// a request without an id finds the one floor plan and the one 3D window whatever index it gives.
const Window* NamedWindow(API_WindowTypeID type, Int32 index, const API_Guid& unId)
{
    const bool byId = unId != APINULLGuid;
    for (const Window& w : GetProject().windows) {
        if (w.type != type)
            continue;
        // An id must match within the requested type, since other types were passed over above.
        // Without an id, a worksheet is found by its index.
        if (byId ? w.unId == unId
                 : w.index == index || w.type == APIWind_FloorPlanID || w.type == APIWind_3DModelID)
            return &w;
    }
    return nullptr;
}

// Copies at most capacity - 1 units and always terminates: with a capacity of 256, a name of 300
// units keeps its first 255. The capacity must be at least 1, or the subtraction wraps round.
void CopyName(const GS::UniString& name, GS::UniChar* out, std::size_t capacity)
{
    const std::size_t n = std::min<std::size_t>(name.GetLength(), capacity - 1);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = name[GS::USize(i)];
    out[n] = 0;
}

}  // namespace

GSErrCode ACAPI_Database_GetFrontWindow(API_WindowInfo* info)
{
    if (auto f = Refused("ACAPI_Database_GetFrontWindow"))
        return *f;
    if (!info)
        return APIERR_BADPARS;
    // Asked once for each element an add-on makes: the project is looked up once.
    const Project& p = GetProject();
    const Window* w = FindWindow(p, p.front);
    *info = API_WindowInfo{};
    info->typeID = p.front.type;
    info->index = p.front.index;
    // The front reference is reported even when no window matches it; the null id is then the sign
    // of that.
    info->databaseUnId = w ? w->unId : APINULLGuid;
    return NoError;
}

// Reports the database that is worked on, which may differ from the front window:
// ACAPI_Database_ChangeCurrentDatabase moves the one without the other. When no window matches,
// the id and name stay cleared and the call still succeeds.
GSErrCode ACAPI_Database_GetCurrentDatabase(API_DatabaseInfo* info)
{
    if (auto f = Refused("ACAPI_Database_GetCurrentDatabase"))
        return *f;
    if (!info)
        return APIERR_BADPARS;
    const Project& p = GetProject();
    const Window* w = FindWindow(p.current);
    std::memset(info, 0, sizeof *info);
    info->typeID = p.current.type;
    info->index = p.current.index;
    if (w) {
        info->databaseUnId = w->unId;
        CopyName(w->name, info->name, API_UniLongNameLen);
    }
    return NoError;
}

// Redirects later work to another database while the front window stays as it is, and sends no
// event. ACAPI_Automate_ChangeWindow is the call that moves both.
GSErrCode ACAPI_Database_ChangeCurrentDatabase(const API_DatabaseInfo* info)
{
    if (auto f = Refused("ACAPI_Database_ChangeCurrentDatabase"))
        return *f;
    if (!info)
        return APIERR_BADPARS;
    const Window* w = NamedWindow(info->typeID, info->index, info->databaseUnId);
    if (!w)
        return APIERR_BADDATABASE;
    // Taken from the window found, not from the request, whose index may be anything when an id,
    // the floor plan or the 3D window was named.
    GetProject().current = {w->type, w->index};
    kvhost::Record("ACAPI_Database_ChangeCurrentDatabase", std::to_string(w->type));
    return NoError;
}

// Answers for the front window, not for the current database. The 3D window is refused, as is a
// front reference without a window.
GSErrCode ACAPI_Database_GetZoom(API_Box* box)
{
    if (auto f = Refused("ACAPI_Database_GetZoom"))
        return *f;
    if (!box)
        return APIERR_BADPARS;
    const Project& p = GetProject();
    const Window* w = FindWindow(p.front);
    if (!w || p.front.type == APIWind_3DModelID)
        return APIERR_BADDATABASE;
    *box = w->zoom;
    return NoError;
}

GSErrCode ACAPI_Database_GetGridSettings(API_GridType* grid)
{
    if (auto f = Refused("ACAPI_Database_GetGridSettings"))
        return *f;
    if (!grid)
        return APIERR_BADPARS;
    *grid = GetProject().grid;
    return NoError;
}

// --- Independent worksheets ---------------------------------------------------------------

namespace {

// The worksheet windows as an undoable store, keyed by index: a rolled-back or undone command
// takes a new worksheet away and gives a renamed one its name back.
struct WorksheetWindows {
    using Key = Int32;
    using Value = std::optional<Window>;
    // Answers a copy, or nothing when there is no such worksheet. That empty value is what lets
    // undo tell a worksheet that did not exist before from one that was changed.
    Value Read(const Key& index) const
    {
        for (const Window& w : GetProject().windows)
            if (w.type == APIWind_WorksheetID && w.index == index)
                return w;
        return std::nullopt;
    }
    // The counterpart of Read: an empty value removes the worksheet, a known index is replaced in
    // place so the list keeps its order, and a new index is appended. Removing one that is not
    // there does nothing.
    void Put(const Key& index, Value value)
    {
        auto& windows = GetProject().windows;
        // The type is compared too, because worksheet indexes are counted among worksheets alone
        // and another kind of window may carry the same number.
        auto it = std::find_if(windows.begin(), windows.end(),
                               [&](const Window& w) { return w.type == APIWind_WorksheetID && w.index == index; });
        if (!value) {
            if (it != windows.end())
                windows.erase(it);
        } else if (it != windows.end()) {
            *it = std::move(*value);
        } else {
            windows.push_back(std::move(*value));
        }
    }
};

// The store has no data of its own, as it reads and writes the project's windows. Being static, it
// outlives any command that undo remembers it for.
WorksheetWindows& Worksheets()
{
    static WorksheetWindows store;
    return store;
}

// Overwrites the whole record, so anything a caller still needs from it has to be read beforehand.
// Names too long for their fields are cut.
void FillInfo(const Window& w, API_DatabaseInfo* info)
{
    std::memset(info, 0, sizeof *info);
    info->typeID = w.type;
    info->index = w.index;
    info->databaseUnId = w.unId;
    CopyName(w.name, info->name, API_UniLongNameLen);
    CopyName(w.ref, info->ref, API_UniLongNameLen);
}

// The reverse of CopyName: reads up to the terminator, or to the field's end when there is none.
GS::UniString NameOf(const GS::UniChar* units)
{
    GS::USize n = 0;
    while (n < API_UniLongNameLen && units[n] != 0)
        ++n;
    return GS::UniString(units, n);
}

}  // namespace

GSErrCode ACAPI_Database_GetWorksheetDatabases(GS::Array<API_DatabaseInfo>* databases)
{
    if (auto f = Refused("ACAPI_Database_GetWorksheetDatabases"))
        return *f;
    if (!databases)
        return APIERR_BADPARS;
    // Cleared first, so a project without worksheets answers an empty list and not the caller's
    // old entries.
    databases->Clear();
    for (const Window& w : GetProject().windows)
        if (w.type == APIWind_WorksheetID) {
            API_DatabaseInfo info;
            FillInfo(w, &info);
            databases->Push(info);
        }
    return NoError;
}

// The record is both question and answer: type, index and id choose the window, and FillInfo then
// replaces them with the window's own. A failed lookup leaves the record as it was.
GSErrCode ACAPI_Database_GetDatabaseInfo(API_DatabaseInfo* info)
{
    if (auto f = Refused("ACAPI_Database_GetDatabaseInfo"))
        return *f;
    if (!info)
        return APIERR_BADPARS;
    const Window* w = NamedWindow(info->typeID, info->index, info->databaseUnId);
    if (!w)
        return APIERR_BADDATABASE;
    FillInfo(*w, info);
    return NoError;
}

// Adds a worksheet inside an undoable command and answers its index and id in the same record.
// Neither the front window nor the current database moves to it.
GSErrCode ACAPI_Database_NewDatabase(API_DatabaseInfo* info)
{
    if (auto f = Refused("ACAPI_Database_NewDatabase"))
        return *f;
    if (!info || info->typeID != APIWind_WorksheetID)
        return APIERR_BADPARS;
    if (!kvhost::undo::InCommand())
        return APIERR_NEEDSUNDOSCOPE;
    // The new index is one above the highest in use: worksheets 1, 2 and 4 give 5, and the gap is
    // not filled. The first worksheet gets 1.
    Int32 index = 0;
    for (const Window& w : GetProject().windows)
        if (w.type == APIWind_WorksheetID && w.index > index)
            index = w.index;
    Window w;
    w.type = APIWind_WorksheetID;
    w.index = index + 1;
    w.unId = GSGuid2APIGuid(GS::Guid::Generate());
    w.name = NameOf(info->name);
    w.ref = NameOf(info->ref);
    // Remember has to come before Put: at this point the index reads as empty, and restoring that
    // empty value is what takes the worksheet away again.
    kvhost::undo::Remember(Worksheets(), w.index);
    Worksheets().Put(w.index, w);
    FillInfo(w, info);
    kvhost::Record("ACAPI_Database_NewDatabase", w.ref.ToUTF8() + " " + w.name.ToUTF8());
    return NoError;
}

GSErrCode ACAPI_Database_ModifyDatabase(const API_DatabaseInfo* info)
{
    if (auto f = Refused("ACAPI_Database_ModifyDatabase"))
        return *f;
    if (!info || info->typeID != APIWind_WorksheetID)
        return APIERR_BADPARS;
    if (!kvhost::undo::InCommand())
        return APIERR_NEEDSUNDOSCOPE;
    const Window* found = NamedWindow(info->typeID, info->index, info->databaseUnId);
    if (!found)
        return APIERR_BADDATABASE;
    // Changing a copy leaves the stored window as it was until Remember has seen it. Name and ref
    // are both replaced, so an empty field empties its text; the id, index and zoom are kept.
    Window w = *found;
    w.name = NameOf(info->name);
    w.ref = NameOf(info->ref);
    kvhost::undo::Remember(Worksheets(), w.index);
    Worksheets().Put(w.index, w);
    kvhost::Record("ACAPI_Database_ModifyDatabase", w.ref.ToUTF8() + " " + w.name.ToUTF8());
    return NoError;
}

GSErrCode ACAPI_Automate_ChangeWindow(const API_WindowInfo* info)
{
    if (auto f = Refused("ACAPI_Automate_ChangeWindow"))
        return *f;
    if (!info)
        return APIERR_BADPARS;
    // The null id makes the lookup go by type and index; an id in the request plays no part.
    const Window* w = NamedWindow(info->typeID, info->index, APINULLGuid);
    if (!w)
        return APIERR_BADDATABASE;
    Project& p = GetProject();
    const DbRef next{w->type, w->index};
    // Compared before the assignment below, which would make the two equal. The current database
    // follows the front window even when the front one stays the same.
    const bool changed = next != p.front;
    p.front = next;
    p.current = next;
    kvhost::Record("ACAPI_Automate_ChangeWindow", std::to_string(w->type));
    // Sent last, so that whoever receives it already finds the new window in the project.
    if (changed)
        SendProjectEvent(APINotify_ChangeWindow);
    return NoError;
}

// Acts on the front window: a given box becomes its zoom, and a null box means fit to the
// elements.
GSErrCode ACAPI_Automate_Zoom(const API_Box* box)
{
    if (auto f = Refused("ACAPI_Automate_Zoom"))
        return *f;
    Project& p = GetProject();
    Window* w = nullptr;
    // Searched here because the zoom is written, while FindWindow hands out windows for reading
    // only.
    for (Window& each : p.windows)
        if (each.type == p.front.type && each.index == p.front.index)
            w = &each;
    if (!w)
        return APIERR_BADDATABASE;
    if (box) {
        w->zoom = *box;
        kvhost::Record("ACAPI_Automate_Zoom", "box");
        return NoError;
    }
    const Bounds b = PlanBoundsOf(p.elements, p.front);
    // A window without elements keeps its zoom.
    if (!b.Empty())
        w->zoom = {b.x0, b.y0, b.x1, b.y1};
    kvhost::Record("ACAPI_Automate_Zoom", "fit");
    return NoError;
}

// Nothing is computed here: the call is counted and journalled. A regenerating rebuild raises both
// counters.
GSErrCode ACAPI_Automate_Rebuild(bool regenerate)
{
    if (auto f = Refused("ACAPI_Automate_Rebuild"))
        return *f;
    Project& p = GetProject();
    ++p.rebuilds;
    if (regenerate)
        ++p.regenerations;
    kvhost::Record("ACAPI_Automate_Rebuild", regenerate ? "regenerate" : "");
    return NoError;
}

// Builds the story list in a new handle that passes to the caller through info->data and is not
// released here.
GSErrCode ACAPI_Environment_GetStorySettings(API_StoryInfo* info)
{
    if (auto f = Refused("ACAPI_Environment_GetStorySettings"))
        return *f;
    if (!info)
        return APIERR_BADPARS;
    const Project& p = GetProject();
    // Cleared before the checks below, so a failure leaves a null data handle and not the caller's
    // old one.
    std::memset(info, 0, sizeof *info);
    if (p.stories.empty())
        return APIERR_GENERAL;
    // The records start as zeros, so fields not set in the loop have a defined value.
    GSHandle h = BMAllocateHandle(GSSize(p.stories.size() * sizeof(API_StoryType)), ALLOCATE_CLEAR, 0);
    if (!h)
        return APIERR_MEMFULL;
    auto* recs = reinterpret_cast<API_StoryType*>(*h);
    for (std::size_t i = 0; i < p.stories.size(); ++i) {
        recs[i].index = p.stories[i].index;
        recs[i].level = p.stories[i].level;
        CopyName(p.stories[i].name, recs[i].uName, API_UniLongNameLen);
    }
    // The first and last story are read off the ends of the list, which therefore has to be kept
    // in story order.
    info->firstStory = p.stories.front().index;
    info->lastStory = p.stories.back().index;
    info->actStory = p.actStory;
    info->data = reinterpret_cast<API_StoryType**>(h);
    return NoError;
}

// The argument is a story's own index, not its place in the list, and may be negative. An unknown
// index leaves the current story as it was.
GSErrCode ACAPI_Environment_GoToStory(Int16 index)
{
    if (auto f = Refused("ACAPI_Environment_GoToStory"))
        return *f;
    Project& p = GetProject();
    for (const auto& story : p.stories)
        if (story.index == index) {
            p.actStory = index;
            kvhost::Record("ACAPI_Environment_GoToStory", std::to_string(index));
            return NoError;
        }
    return APIERR_BADINDEX;
}

GSErrCode ACAPI_Environment_GetToolBoxItem(API_ToolBoxItem* item)
{
    if (auto f = Refused("ACAPI_Environment_GetToolBoxItem"))
        return *f;
    if (!item)
        return APIERR_BADPARS;
    *item = GetProject().toolbox;
    return NoError;
}

namespace {

// The toolbox's tool becomes `item`; a change reaches the add-on's tool change handler.
void ChangeTool(const API_ToolBoxItem& item)
{
    Project& p = GetProject();
    // Has to be worked out before the toolbox is overwritten. Type and variation alone count as a
    // change; a difference in other fields is stored without telling the handler.
    const bool changed = p.toolbox.typeID != item.typeID || p.toolbox.variationID != item.variationID;
    p.toolbox = item;
    // The handler gets the project's own record, already updated. Its answer is discarded, so it
    // cannot refuse the tool.
    if (changed && p.handlers.toolChange)
        (void)kvhost::CallAddon("tool change handler", APIERR_GENERAL,
                                [&] { return p.handlers.toolChange(&p.toolbox); });
}

}  // namespace

GSErrCode ACAPI_Environment_SetToolBoxItem(const API_ToolBoxItem* item)
{
    if (auto f = Refused("ACAPI_Environment_SetToolBoxItem"))
        return *f;
    // API_ZombieElemID is accepted without being a known type; any other type has to be found by
    // FindType.
    if (!item || (item->typeID != API_ZombieElemID && !FindType(item->typeID)))
        return APIERR_BADPARS;
    kvhost::Record("ACAPI_Environment_SetToolBoxItem", std::to_string(item->typeID));
    ChangeTool(*item);
    return NoError;
}

// The user's side of the same change: same type check, same ChangeTool and so the same handler
// call, but without the Refused step and journalled as "tool".
bool kvhost::UserChooseTool(const API_ToolBoxItem& item)
{
    if (item.typeID != API_ZombieElemID && !FindType(item.typeID))
        return false;
    kvhost::Record("tool", std::to_string(item.typeID));
    ChangeTool(item);
    return true;
}

// A saved project answers two newly allocated strings that are left to the caller; an untitled one
// answers null for both, so the caller tests before reading them.
GSErrCode ACAPI_Environment_GetProjectInfo(API_ProjectInfo* info)
{
    if (auto f = Refused("ACAPI_Environment_GetProjectInfo"))
        return *f;
    if (!info)
        return APIERR_BADPARS;
    const Project& p = GetProject();
    info->untitled = p.untitled;
    info->teamwork = false;
    info->projectPath = nullptr;
    info->projectName = nullptr;
    if (!p.untitled) {
        info->projectPath = new GS::UniString(GS::UniString::FromUTF8(p.projectPath));
        // The name is what follows the last slash, extension included: "/a/b/Plan.pln" gives
        // "Plan.pln". A path without a slash is the name as a whole.
        const auto slash = p.projectPath.find_last_of('/');
        info->projectName = new GS::UniString(
            GS::UniString::FromUTF8(slash == std::string::npos ? p.projectPath : p.projectPath.substr(slash + 1)));
    }
    return NoError;
}

GSErrCode ACAPI_ModulData_Store(const API_ModulData* info, const GS::UniString& modulName)
{
    if (auto f = Refused("ACAPI_ModulData_Store"))
        return *f;
    if (!info || !info->dataHdl)
        return APIERR_BADPARS;
    ModuleBlock block;
    block.version = info->dataVersion;
    block.sign = info->platformSign;
    if (!HandleBytes(info->dataHdl, block.bytes))
        return APIERR_BADPARS;
    // The new block replaces the old one only once it is complete.
    Project& p = GetProject();
    const std::string key = modulName.ToUTF8();
    // Remembered while the old block, or its absence, is still in place; after Put there would be
    // nothing to go back to.
    kvhost::undo::Remember(p.moduleData, key);
    p.moduleData.Put(key, std::move(block));
    kvhost::Record("ACAPI_ModulData_Store", key);
    return NoError;
}

// Answers a new handle filled from the stored bytes, so the caller's changes to it do not reach
// the project.
GSErrCode ACAPI_ModulData_Get(API_ModulData* info, const GS::UniString& modulName)
{
    if (auto f = Refused("ACAPI_ModulData_Get"))
        return *f;
    if (!info)
        return APIERR_BADPARS;
    const Project& p = GetProject();
    auto it = p.moduleData.map.find(modulName.ToUTF8());
    if (it == p.moduleData.map.end())
        return APIERR_NOMODULEDATA;
    // Allocated before info is written: a failure leaves the caller's record untouched.
    GSHandle h = NewHandleWith(it->second.bytes);
    if (!h)
        return APIERR_MEMFULL;
    info->dataVersion = it->second.version;
    info->platformSign = it->second.sign;
    info->filler = 0;
    info->dataHdl = h;
    return NoError;
}

GSErrCode ACAPI_ModulData_Delete(const GS::UniString& modulName)
{
    if (auto f = Refused("ACAPI_ModulData_Delete"))
        return *f;
    Project& p = GetProject();
    const std::string key = modulName.ToUTF8();
    // Checked before Remember, so deleting an unknown block is an error that leaves nothing to
    // undo.
    if (!p.moduleData.map.count(key))
        return APIERR_NOMODULEDATA;
    kvhost::undo::Remember(p.moduleData, key);
    p.moduleData.Put(key, std::nullopt);
    kvhost::Record("ACAPI_ModulData_Delete", key);
    return NoError;
}
