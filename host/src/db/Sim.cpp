// The user's side of the project: views, stories, drawing and editing
// actions, undo and redo, a new project, and the floor plan as SVG.
#include "db/PlanBounds.h"
#include "db/Store.h"

#include "API/LibPart.h"
#include "IO/Location.h"
#include "GS/GSMemory.h"
#include "Drawing.h"
#include "Project.h"
#include "Session.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <sstream>

namespace kvhost {

using namespace kvhost::db;

// Numbers run separately for each window type and start at 1. The new window gets the highest
// number in use plus one, so with sections 1 and 3 the next is 4 and the gap at 2 stays open.
Int32 AddViewWindow(API_WindowTypeID type, const std::string& name)
{
    Project& p = GetProject();
    Int32 index = 0;
    for (const Window& w : p.windows)
        if (w.type == type && w.index > index)
            index = w.index;
    Window w;
    w.type = type;
    w.index = index + 1;
    // The generated unId is what AddViewMarker later copies into a marker, beside the index, to
    // tie it to this view.
    w.unId = GSGuid2APIGuid(GS::Guid::Generate());
    w.name = GS::UniString::FromUTF8(name);
    p.windows.push_back(w);
    return w.index;
}

// An empty path means the project has no file yet, so the untitled flag is derived here and cannot
// disagree with the path.
void SetProjectFile(const std::string& path)
{
    Project& p = GetProject();
    p.untitled = path.empty();
    p.projectPath = path;
}

// Returns false and changes nothing when no window has this type and index.
bool SetFrontWindow(API_WindowTypeID type, Int32 index)
{
    // The user's click is no add-on call: no failure is injected here.
    Project& p = GetProject();
    for (const Window& w : p.windows)
        if (w.type == type && w.index == index) {
            const DbRef next{type, index};
            const bool changed = next != p.front;
            // The current database follows the front window even when the front stays the same, so
            // a call for the window already in front still resets the current one. Only a real
            // change is announced, and by then both fields hold the new view.
            p.front = p.current = next;
            if (changed)
                SendProjectEvent(APINotify_ChangeWindow);
            return true;
        }
    return false;
}

// Only the front window gets the box; the other windows keep their zoom.
void SetZoom(const API_Box& box)
{
    Project& p = GetProject();
    for (Window& w : p.windows)
        if (w.type == p.front.type && w.index == p.front.index)
            w.zoom = box;
}

void SetGridSettings(double spaceX, double spaceY, bool snapOn)
{
    API_GridType& g = GetProject().grid;
    // Clearing first puts the grid fields that this call does not take at zero, so nothing of an
    // earlier setting is left over.
    g = {};
    g.spaceX = spaceX;
    g.spaceY = spaceY;
    g.snapOn = snapOn;
}

// Replaces the whole story list. The current story is stored as given, without a lookup in the
// list, so the caller must pass an index that is among the stories.
void SetStories(const std::vector<StorySpec>& stories, Int16 current)
{
    Project& p = GetProject();
    p.stories.clear();
    for (const StorySpec& s : stories)
        p.stories.push_back({s.index, s.level, GS::UniString::FromUTF8(s.name)});
    p.actStory = current;
}

void SetMarquee(const std::vector<API_Coord>& polygon) { GetProject().marquee = polygon; }

// Puts a section element into a view's own database and ties it to its floor plan parent by guid
// and type. Layer and story are taken from the parent. A missing parent, or one outside the floor
// plan, is a bad id; a view that is not there is a bad database.
GSErrCode AddSectionElement(Int32 sectionIndex, const API_Guid& parent, API_Guid* created)
{
    Project& p = GetProject();
    ElemPtr parentElem = p.elements.Read(parent);
    if (!parentElem || parentElem->db.type != APIWind_FloorPlanID)
        return APIERR_BADID;
    DbRef view;
    bool found = false;
    for (const Window& w : p.windows)
        if ((w.type == APIWind_SectionID || w.type == APIWind_ElevationID || w.type == APIWind_InteriorElevationID) &&
            w.index == sectionIndex) {
            view = {w.type, w.index};
            found = true;
        }
    if (!found)
        return APIERR_BADDATABASE;
    return RunCommand("Section", [&]() -> GSErrCode {
        auto data = std::make_shared<ElemData>();
        data->db = view;
        data->elem.header.typeID = API_SectElemID;
        data->elem.header.guid = GSGuid2APIGuid(GS::Guid::Generate());
        data->elem.header.layer = parentElem->elem.header.layer;
        data->elem.header.floorInd = parentElem->elem.header.floorInd;
        data->elem.header.modiStamp = NextStamp();
        data->elem.sectElem().parentGuid = parent;
        data->elem.sectElem().parentType = parentElem->elem.header.typeID;
        // The guid is saved first because the data is moved away into the write on the next line
        // and must not be read afterwards.
        const API_Guid guid = data->elem.header.guid;
        if (GSErrCode err = WriteNewElement(std::move(data)))
            return err;
        // The caller's guid is set only once the write has succeeded, and may be left out by
        // passing null.
        if (created)
            *created = guid;
        return NoError;
    });
}

// The marker itself lies on the floor plan, while its databaseIndex and databaseUnId name the view
// it opens. The view must therefore exist already, for instance from AddViewWindow.
GSErrCode AddViewMarker(API_WindowTypeID type, Int32 index, const API_Coord& pos, API_Guid* created)
{
    Project& p = GetProject();
    const Window* view = nullptr;
    for (const Window& w : p.windows)
        if (w.type == type && w.index == index)
            view = &w;
    // The zombie type serves as "no marker for this window type": every type but the three below
    // keeps it and is refused after the switch.
    API_ElemTypeID markerType = API_ZombieElemID;
    switch (type) {
    case APIWind_SectionID: markerType = API_CutPlaneID; break;
    case APIWind_ElevationID: markerType = API_ElevationID; break;
    case APIWind_InteriorElevationID: markerType = API_InteriorElevationID; break;
    default: break;
    }
    if (!view || markerType == API_ZombieElemID)
        return APIERR_BADDATABASE;
    // Copied out as a value so that the command body does not depend on a pointer into the window
    // list.
    const API_Guid unId = view->unId;
    return RunCommand("Marker", [&]() -> GSErrCode {
        auto data = std::make_shared<ElemData>();
        data->db = {APIWind_FloorPlanID, 0};
        data->elem = BuiltInDefault(markerType, 0);
        data->elem.header.typeID = markerType;
        data->elem.header.guid = GSGuid2APIGuid(GS::Guid::Generate());
        data->elem.header.modiStamp = NextStamp();
        if (markerType == API_CutPlaneID) {
            data->elem.cutPlane().begC = pos;
            // A cut plane needs two points but the caller gives one, so the line runs one metre to
            // the right: a position of (2, 3) ends at (3, 3).
            data->elem.cutPlane().endC = {pos.x + 1.0, pos.y};
            data->elem.cutPlane().databaseIndex = index;
            data->elem.cutPlane().databaseUnId = unId;
        } else {
            data->elem.elevation().pos = pos;
            data->elem.elevation().databaseIndex = index;
            data->elem.elevation().databaseUnId = unId;
        }
        const API_Guid guid = data->elem.header.guid;
        if (GSErrCode err = WriteNewElement(std::move(data)))
            return err;
        if (created)
            *created = guid;
        return NoError;
    });
}


GSErrCode UserCreate(API_Element& element, API_ElementMemo* memo, const std::string& stepName)
{
    return RunCommand(stepName, [&]() { return ACAPI_Element_Create(&element, memo); });
}

// Places an object as a click with the tool would: the variation comes from the toolbox, the
// settings and parameters from that tool's defaults, and only the position from the caller. Any
// other active tool is refused.
GSErrCode UserPlaceObject(const API_Coord& pos, API_Guid* created)
{
    const API_ToolBoxItem tool = GetProject().toolbox;
    if (tool.typeID != API_ObjectID)
        return APIERR_BADPARS;
    API_Element element{};
    // Type and variation must be set before the defaults are asked for, since they select which
    // defaults come back.
    element.header.typeID = API_ObjectID;
    element.header.variationID = tool.variationID;
    API_ElementMemo memo{};
    GSErrCode err = ACAPI_Element_GetDefaults(&element, &memo);
    if (err == NoError) {
        element.object().pos = pos;
        err = UserCreate(element, &memo, "Object");
    }
    (void)ACAPI_DisposeElemMemoHdls(&memo);
    // The guid is read from the element header that the create call was given to fill in, so it
    // has meaning only after success.
    if (err == NoError && created)
        *created = element.header.guid;
    return err;
}

// The whole list goes to one delete call inside one command, so it makes a single step named
// "Delete".
GSErrCode UserDelete(const std::vector<API_Guid>& guids)
{
    GS::Array<API_Guid> list;
    for (const API_Guid& g : guids)
        list.Push(g);
    return RunCommand("Delete", [&]() { return ACAPI_Element_Delete(list); });
}

// Deletes the elements but puts back the solid links in which they are the operator, which leaves
// links whose operator is gone. Links that name a listed element only in another role are not
// collected.
GSErrCode UserDeleteKeepingLinks(const std::vector<API_Guid>& guids)
{
    GS::Array<API_Guid> list;
    for (const API_Guid& g : guids)
        list.Push(g);
    return RunCommand("Delete", [&]() {
        Project& p = GetProject();
        // Keys and records are copied before the delete, so they stay available whatever the
        // delete does to the link map.
        std::vector<std::pair<LinkKey, LinkRec>> kept;
        for (const auto& [key, rec] : p.links.map)
            if (std::find(guids.begin(), guids.end(), key.op) != guids.end())
                kept.push_back({key, rec});
        if (GSErrCode err = ACAPI_Element_Delete(list))
            return err;
        for (const auto& [key, rec] : kept) {
            // The key's state is remembered before each Put, in that order, so that undo can
            // return to the state before the link was put back.
            undo::Remember<Links, LinkKeyHash>(p.links, key);
            p.links.Put(key, rec);
        }
        return NoError;
    });
}

namespace {

// Moves the element's placement and its memo's points.
void MoveElement(ElemData& e, double dx, double dy)
{
    // The remaining fields are zero, the sine among them. Cosine 1 with sine 0 is no rotation and
    // ratio 1 is no scaling, so only the displacement acts; a ratio left at zero would not
    // describe a plain move.
    API_ActTranPars drag{};
    drag.typeID = APIEdit_Drag;
    drag.theDisp = {dx, dy, 0.0};
    drag.theCosA = 1.0;
    drag.theRatio = 1.0;
    TransformElement(e, drag);
}

}  // namespace

// Moves each element by writing a changed copy in its place. The first guid that is unknown or not
// editable ends the command with its error.
GSErrCode UserDrag(const std::vector<API_Guid>& guids, double dx, double dy)
{
    // The same transformation that MoveElement applies is handed to WriteElement with the edit
    // notification, so the two must stay equal: what is reported has to match what was done.
    API_ActTranPars tran{};
    tran.typeID = APIEdit_Drag;
    tran.theDisp = {dx, dy, 0.0};
    tran.theCosA = 1.0;
    tran.theRatio = 1.0;
    return RunCommand("Drag", [&]() -> GSErrCode {
        for (const API_Guid& g : guids) {
            const ElemData* old = FindCurrent(g);
            if (!old)
                return APIERR_BADID;
            if (!IsEditable(*old))
                return APIERR_NOTEDITABLE;
            // The change is made on a copy, so the stored element is untouched until WriteElement
            // replaces it.
            auto e = std::make_shared<ElemData>(*old);
            MoveElement(*e, dx, dy);
            e->elem.header.modiStamp = NextStamp();
            WriteElement(g, std::move(e), APINotifyElement_Edit, &tran);
        }
        return NoError;
    });
}

// Copies are listed in the order of the originals. After any failure the caller's list comes back
// empty, even if some copies had been made before the error.
GSErrCode UserCopy(const std::vector<API_Guid>& guids, double dx, double dy, std::vector<API_Guid>* copies)
{
    std::vector<API_Guid> made;
    const GSErrCode err = RunCommand("Copy", [&]() -> GSErrCode {
        // Each run of the body starts with an empty list, so it holds only the guids made by that
        // run.
        made.clear();
        for (const API_Guid& g : guids) {
            const ElemData* old = FindCurrent(g);
            if (!old)
                return APIERR_BADID;
            // Memo, user data and ID text go with the copy; solid links and observers stay
            // with the original.
            auto e = std::make_shared<ElemData>(*old);
            // The new guid has to be in place before the write; with the old one the copy would
            // carry the original's identity.
            e->elem.header.guid = GSGuid2APIGuid(GS::Guid::Generate());
            MoveElement(*e, dx, dy);
            e->elem.header.modiStamp = NextStamp();
            const API_Guid guid = e->elem.header.guid;
            if (GSErrCode err = WriteNewElement(std::move(e), APINotifyElement_Copy))
                return err;
            made.push_back(guid);
        }
        return NoError;
    });
    if (copies)
        *copies = err == NoError ? made : std::vector<API_Guid>();
    return err;
}

// Changes parameters of one placed element all or none: the values are collected in a memo copy,
// and the element is written only after every one has passed its checks.
GSErrCode UserChangeParameters(const API_Guid& guid, const std::vector<UserParam>& values)
{
    return RunCommand("Object Settings", [&]() -> GSErrCode {
        const ElemData* old = FindCurrent(guid);
        if (!old)
            return APIERR_BADID;
        if (!IsEditable(*old))
            return APIERR_NOTEDITABLE;
        if (!old->memo || !old->memo->params)
            return APIERR_BADPARS;
        StoredMemo m = *old->memo;
        for (const UserParam& v : values) {
            auto it = std::find_if(m.params->begin(), m.params->end(), [&](const StoredParam& p) {
                return std::strncmp(p.rec.name, v.name.c_str(), API_NameLen) == 0;
            });
            // The dialog shows simple values only: an array or an unknown name is no setting.
            if (it == m.params->end() || it->rec.typeMod != API_ParSimple ||
                (it->rec.typeID == APIParT_CString) != v.isText)
                return APIERR_BADPARS;
            if (v.isText) {
                const GS::UniString text = GS::UniString::FromUTF8(v.text);
                // The length must stay below the field size so that a terminating zero still fits.
                // Clearing the field first supplies that zero and removes the tail of a longer old
                // text: "AB" over "WXYZ" must not leave "ABYZ".
                if (text.GetLength() >= GS::USize(API_UAddParStrLen))
                    return APIERR_BADPARS;
                std::memset(it->rec.value.uStr, 0, sizeof it->rec.value.uStr);
                for (GS::USize i = 0; i < text.GetLength(); ++i)
                    it->rec.value.uStr[i] = text[i];
            } else {
                // All parameter types other than text keep their value in the real field, whole
                // numbers and switches included.
                it->rec.value.real = v.number;
            }
        }
        auto e = std::make_shared<ElemData>(*old);
        e->SetMemo(std::move(m));
        e->elem.header.modiStamp = NextStamp();
        WriteElement(guid, std::move(e), APINotifyElement_Change);
        return NoError;
    });
}

// With add the guids join the selection, without it they leave it. An empty list without add
// clears the whole selection; an empty list with add does nothing. Guids without an element are
// skipped silently.
void UserSelect(const std::vector<API_Guid>& guids, bool add)
{
    Project& p = GetProject();
    if (guids.empty() && !add) {
        p.selection.Clear();
        return;
    }
    for (const API_Guid& g : guids) {
        if (!p.elements.Read(g))
            continue;
        if (add) {
            (void)p.selection.Insert(g);
        } else {
            (void)p.selection.Erase(g);
        }
    }
}

std::vector<API_Guid> SelectedGuids() { return GetProject().selection.Items(); }

bool Undo() { return undo::UndoLast(); }
bool Redo() { return undo::RedoLast(); }
std::size_t UndoDepth() { return undo::UndoDepth(); }
std::size_t RedoDepth() { return undo::RedoDepth(); }
std::string UndoStepName() { return undo::UndoName(0); }

Int32 RebuildCount() { return GetProject().rebuilds; }
Int32 RegenerateCount() { return GetProject().regenerations; }

std::vector<API_Guid> AllElements()
{
    std::vector<API_Guid> out;
    GetProject().elements.ForEach([&](const ElemPtr& e) { out.push_back(e->elem.header.guid); });
    return out;
}

// The type is written only when the name is known, and a null pointer may be passed just to ask
// whether the name exists.
bool ElementTypeNamed(const std::string& name, API_ElemTypeID* type)
{
    const TypeInfo* t = FindType(name);
    if (t && type)
        *type = t->type;
    return t != nullptr;
}

std::vector<API_Guid> ElementsOfType(API_ElemTypeID type)
{
    std::vector<API_Guid> out;
    GetProject().elements.ForEach([&](const ElemPtr& e) {
        if (e->elem.header.typeID == type)
            out.push_back(e->elem.header.guid);
    });
    return out;
}

std::vector<API_Guid> ElementsOfPart(const std::string& partName)
{
    std::vector<API_Guid> out;
    const GS::UniString wanted = GS::UniString::FromUTF8(partName);
    GetProject().elements.ForEach([&](const ElemPtr& e) {
        // A copy is needed because the returned index pointer refers into the element it was
        // given; the copy lives until the end of this callback, so the pointer stays valid while
        // it is used.
        API_Element elem = e->elem;
        const Int32* index = KV_LibPartIndexOf(elem);
        // Elements that have no library part, or none set, yield null or an index that is not
        // positive.
        if (!index || *index <= 0)
            return;
        API_LibPart part{};
        part.index = *index;
        const GSErrCode err = ACAPI_LibPart_Get(&part);
        // The library part call hands over a location object that the caller owns. It is freed
        // before the result is looked at, so the failing path does not leak it; the pointer starts
        // as null, which delete accepts.
        delete part.location;
        if (err == NoError && GS::UniString(part.docu_UName) == wanted)
            out.push_back(e->elem.header.guid);
    });
    return out;
}

// Resets the same project object in place, so references to it stay good, but carries over the
// registered handlers and the tool defaults.
void NewProject()
{
    Project& p = GetProject();
    Handlers handlers = p.handlers;
    auto defaults = std::move(p.defaults);
    p = Project();
    p.Init();
    p.handlers = handlers;
    p.defaults = std::move(defaults);
    // Both histories must go, since their steps describe elements of the project that was just
    // replaced.
    undo::GetHistory().undo.clear();
    undo::GetHistory().redo.clear();
    // Sent last, so that a handler already finds the fresh project and an empty history.
    SendProjectEvent(APINotify_New);
}

// Only announces and records the closing; the project's data stays until NewProject replaces it.
void CloseProject()
{
    SendProjectEvent(APINotify_Close);
    Record("CloseProject");
}

// --- the floor plan as SVG

namespace {

std::string Num(double v)
{
    char buf[32];
    // Fixed notation would not fit the buffer for points beyond any drawing.
    std::snprintf(buf, sizeof buf, std::fabs(v) < kMaxExtentCoord ? "%.4f" : "%.6e", v);
    return buf;
}

// SVG's y axis points down and the plan's points up, so y is negated: (2, 3) becomes
// "2.0000,-3.0000". Code that writes single coordinates through Num has to negate y itself.
std::string Pt(double x, double y) { return Num(x) + "," + Num(-y); }

// The scale a plan of this extent is printed at: the first of 1:1, 1:2, 1:5, 1:10, ... at which
// the larger side fits a sheet of kSheetSide (a valley of a few hundred metres: 1:500).
constexpr double kSheetSide = 1.0;  // metres of paper
double PlanScale(double extent)
{
    // Tries 1, 2, 5, 10, 20, 50 and so on. An extent of 350 fails at 200 and passes at 500, giving
    // 1:500; an extent of 30 gives 1:50. An extent beyond the last step falls through to the exact
    // ratio.
    for (double decade = 1; decade <= 10 * kMaxExtentCoord; decade *= 10)
        for (double step : {1.0, 2.0, 5.0})
            if (step * decade * kSheetSide >= extent)
                return step * decade;
    return extent / kSheetSide;
}

// A survey point's and a level point's symbols as a printed plan shows them, in metres of paper.
constexpr double kHotspotRadius = 0.001;
// Longer than the radius, so the cross sticks out of the circle. At 1:500 the arm is 0.75 m in the
// plan and the radius 0.5 m.
constexpr double kHotspotArm = 0.0015;
constexpr double kSymbolStroke = 0.00025;
constexpr double kLevelPointRadius = 0.0005;

// Points of a memo contour with its arc edges as short chords.
std::vector<API_Coord> ContourPoints(const StoredMemo& m, Int32 first, Int32 last, Int32 nArcs)
{
    // Takes the vertices first to last, both included. An edge belongs to the vertex it starts at,
    // so the last vertex has none, and stopping there also avoids reading the point after it. The
    // arc search is bounded by both the element's count and the size of the stored list.
    std::vector<API_Coord> out;
    const auto& c = *m.coords;
    for (Int32 v = first; v <= last; ++v) {
        out.push_back(c[std::size_t(v)]);
        if (v == last)
            break;
        double angle = 0;
        for (Int32 a = 0; m.parcs && a < nArcs && a < Int32(m.parcs->size()); ++a)
            if ((*m.parcs)[std::size_t(a)].begIndex == v)
                angle = (*m.parcs)[std::size_t(a)].arcAngle;
        if (angle == 0)
            continue;
        const API_Coord p = c[std::size_t(v)], q = c[std::size_t(v + 1)];
        const double chord = std::hypot(q.x - p.x, q.y - p.y);
        if (chord == 0)
            continue;
        // From chord = 2r sin(angle/2). For (0,0) to (2,0) with a quarter turn, the chord is 2, r
        // is 1.414 and the centre lies d = 1 from the chord's middle, at (1,1). A positive angle
        // puts the centre left of the direction of travel, and beyond half a turn it changes
        // sides. The max keeps rounding from giving a negative root at exactly half a turn.
        const double r = chord / (2 * std::sin(std::fabs(angle) / 2));
        const double mx = (p.x + q.x) / 2, my = (p.y + q.y) / 2;
        const double d = std::sqrt(std::max(0.0, r * r - chord * chord / 4)) * (std::fabs(angle) > M_PI ? -1 : 1);
        const double sgn = angle > 0 ? 1 : -1;
        const double cx = mx - sgn * d * (q.y - p.y) / chord, cy = my + sgn * d * (q.x - p.x) / chord;
        const double a0 = std::atan2(p.y - cy, p.x - cx);
        // Fifteen inner points make sixteen chords; both ends are vertices that the outer loop
        // adds itself.
        for (int k = 1; k < 16; ++k) {
            const double t = a0 + angle * k / 16;
            out.push_back({cx + r * std::cos(t), cy + r * std::sin(t)});
        }
    }
    return out;
}

// Level points the mesh counts that its memo holds.
std::string Polyline(const std::vector<API_Coord>& pts)
{
    std::string s;
    for (const API_Coord& c : pts)
        s += Pt(c.x, c.y) + " ";
    return s;
}

}  // namespace

// Works in two passes: the first picks the floor plan's elements and gathers their bounds, the
// second draws them. Stroke widths and symbol sizes depend on the full extent, so nothing can be
// written before the first pass is done.
std::string PlanSvg()
{
    Project& p = GetProject();
    Bounds b;
    std::vector<ElemPtr> plan;
    std::vector<ElemPtr> all;
    p.elements.ForEach([&](const ElemPtr& e) { all.push_back(e); });
    for (const ElemPtr& e : all) {
        if (e->db.type != APIWind_FloorPlanID)
            continue;
        plan.push_back(e);
        AddPlanBounds(*e, b);
    }
    // With nothing to measure the picture shows a 20 by 20 metre area around the origin.
    if (b.Empty())
        b = {-10, -10, 10, 10};
    // At least one metre each way, so that a single point or a straight line still gives a view
    // box with an area and no division by zero. A 40 by 20 plan gets a margin of 2, a stroke of
    // 0.1, scale 50 and a height of 436 pixels.
    const double w = std::max(b.x1 - b.x0, 1.0), h = std::max(b.y1 - b.y0, 1.0);
    const double margin = 0.05 * std::max(w, h);
    const double stroke = std::max(w, h) / 400;
    const double scale = PlanScale(std::max(w, h));
    const double radius = kHotspotRadius * scale, arm = kHotspotArm * scale, thin = kSymbolStroke * scale;
    std::ostringstream svg;
    // The box starts at the negated upper bound because y is flipped: a plan from 0 to 20 with
    // margin 2 starts at -22 and is 24 high.
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"" << Num(b.x0 - margin) << " " << Num(-b.y1 - margin)
        << " " << Num(w + 2 * margin) << " " << Num(h + 2 * margin) << "\" width=\"800\" height=\""
        << int(800 * (h + 2 * margin) / (w + 2 * margin)) << "\">\n";
    svg << "<title>Floor plan</title>\n<g fill=\"none\" stroke=\"black\" stroke-width=\"" << Num(stroke) << "\">\n";
    for (const ElemPtr& e : plan) {
        const API_Element& el = e->elem;
        const StoredMemo& m = e->Memo();
        const std::string id = APIGuid2GSGuid(el.header.guid).ToText();
        switch (el.header.typeID) {
        case API_HotspotID: {
            const API_Coord c = el.hotspot().pos;
            svg << "<g id=\"" << id << "\" class=\"hotspot\" stroke-width=\"" << Num(thin) << "\"><circle cx=\""
                << Num(c.x) << "\" cy=\"" << Num(-c.y) << "\" r=\"" << Num(radius) << "\"/><path d=\"M"
                << Pt(c.x - arm, c.y) << " L" << Pt(c.x + arm, c.y) << " M" << Pt(c.x, c.y - arm) << " L"
                << Pt(c.x, c.y + arm) << "\"/></g>\n";
            break;
        }
        case API_LineID:
            svg << "<line id=\"" << id << "\" class=\"line\" x1=\"" << Num(el.line().begC.x) << "\" y1=\""
                << Num(-el.line().begC.y) << "\" x2=\"" << Num(el.line().endC.x) << "\" y2=\"" << Num(-el.line().endC.y)
                << "\"/>\n";
            break;
        case API_ArcID:
        case API_CircleID: {
            const API_ArcType& a = el.arc();
            // An end angle at or below the begin angle means the arc passes through zero, so a
            // full turn is added: from 270 to 90 degrees gives -180 + 360 = 180.
            const double sweep = a.whole ? 2 * M_PI : a.endAng - a.begAng + (a.endAng <= a.begAng ? 2 * M_PI : 0);
            std::vector<API_Coord> pts;
            for (int k = 0; k <= 64; ++k) {
                const double t = a.begAng + sweep * k / 64;
                // The ratio is the long axis over the short one, so r = 2 with ratio 2 gives a
                // half height of 1; a ratio of zero is drawn as a circle. The point is then turned
                // by the main axis direction and moved to the origin.
                const double x = a.r * std::cos(t), y = a.r / (a.ratio != 0 ? a.ratio : 1) * std::sin(t);
                const double ca = std::cos(a.mainAxisDir), sa = std::sin(a.mainAxisDir);
                pts.push_back({a.origC.x + x * ca - y * sa, a.origC.y + x * sa + y * ca});
            }
            svg << "<polyline id=\"" << id << "\" class=\"arc\" points=\"" << Polyline(pts) << "\"/>\n";
            break;
        }
        case API_PolyLineID:
        case API_HatchID:
        case API_SlabID:
        case API_ZoneID:
        case API_MeshID: {
            const API_Polygon& poly = *PolygonOf(el);
            if (!m.coords || !m.pends)
                break;
            const bool closed = el.header.typeID != API_PolyLineID;
            const char* cls = el.header.typeID == API_PolyLineID ? "polyline"
                              : el.header.typeID == API_HatchID  ? "fill"
                              : el.header.typeID == API_MeshID   ? "mesh"
                              : el.header.typeID == API_SlabID   ? "slab"
                                                                 : "zone";
            svg << "<g id=\"" << id << "\" class=\"" << cls << "\">";
            std::string d;
            for (Int32 s = 1; s <= poly.nSubPolys; ++s) {
                // Each entry in pends is the last vertex of its contour, and vertices count from
                // 1. With ends 0, 5, 10 the contours are 1 to 5 and 6 to 10. All contours go into
                // one path, which lets the even-odd rule leave holes in a fill empty.
                auto pts = ContourPoints(m, (*m.pends)[std::size_t(s - 1)] + 1, (*m.pends)[std::size_t(s)], poly.nArcs);
                for (std::size_t i = 0; i < pts.size(); ++i)
                    d += (i ? " L" : "M") + Pt(pts[i].x, pts[i].y);
                if (closed)
                    d += " Z ";
            }
            svg << "<path d=\"" << d << "\"" << (el.header.typeID == API_HatchID ? " fill=\"#8cb4d8\" fill-opacity=\"0.4\" fill-rule=\"evenodd\"" : "")
                << "/>";
            if (el.header.typeID == API_MeshID && m.meshLevelCoords && m.meshLevelEnds) {
                // The level lines the element counts, as the memo check passed them:
                // ends rise and stay within the counted points.
                const Int32 nLines = el.mesh().levelLines.nSubLines;
                const std::size_t nPoints = LevelPointCount(el.mesh(), m);
                std::size_t begin = 0;
                for (Int32 l = 0; l < nLines && std::size_t(l) < m.meshLevelEnds->size(); ++l) {
                    const Int32 endValue = (*m.meshLevelEnds)[std::size_t(l)];
                    // Level line ends count from zero and are exclusive, unlike the contour ends.
                    // Ends 3 and 4 give one line through points 0 to 2 and a single point 3, which
                    // is drawn as a dot because a line of one point shows nothing. The clamp keeps
                    // each index within the points held.
                    const std::size_t end = std::min(std::size_t(std::max(endValue, Int32(0))), nPoints);
                    if (end <= begin)
                        continue;
                    if (end - begin == 1) {
                        const API_Coord3D& c = (*m.meshLevelCoords)[begin].c;
                        svg << "<circle class=\"levelPoint\" cx=\"" << Num(c.x) << "\" cy=\"" << Num(-c.y) << "\" r=\""
                            << Num(kLevelPointRadius * scale) << "\" stroke=\"none\" fill=\"brown\"/>";
                    } else {
                        svg << "<polyline class=\"levelLine\" stroke=\"brown\" points=\"";
                        for (std::size_t i = begin; i < end; ++i)
                            svg << Pt((*m.meshLevelCoords)[i].c.x, (*m.meshLevelCoords)[i].c.y) << " ";
                        svg << "\"/>";
                    }
                    begin = end;
                }
            }
            svg << "</g>\n";
            break;
        }
        case API_SplineID:
            if (m.coords) {
                std::vector<API_Coord> pts(m.coords->begin(), m.coords->end());
                svg << "<polyline id=\"" << id << "\" class=\"spline\" points=\"" << Polyline(pts) << "\"/>\n";
            }
            break;
        case API_ObjectID:
        case API_LampID: {
            const API_ObjectType& o = el.object();
            // The marker's size follows the stroke and not the part's real dimensions: in a 40
            // metre plan s is 0.4, giving a 0.8 metre square and an equally long pointer that
            // shows the object's angle.
            const double s = 4 * stroke;
            svg << "<g id=\"" << id << "\" class=\"object\" stroke=\"darkgreen\"><rect x=\"" << Num(o.pos.x - s)
                << "\" y=\"" << Num(-o.pos.y - s) << "\" width=\"" << Num(2 * s) << "\" height=\"" << Num(2 * s)
                << "\"/><line x1=\"" << Num(o.pos.x) << "\" y1=\"" << Num(-o.pos.y) << "\" x2=\""
                << Num(o.pos.x + 2 * s * std::cos(o.angle)) << "\" y2=\"" << Num(-(o.pos.y + 2 * s * std::sin(o.angle)))
                << "\"/>";
            // What the part's stand-in drawing draws: its polylines and polygons.
            PrimBuilder drawn;
            if (DrawStandIn(el, drawn))
                for (const PrimItem& it : drawn.items) {
                    if (it.prim.header.typeID != API_PrimPLineID && it.prim.header.typeID != API_PrimPolyID)
                        continue;
                    // The first coordinate is a placeholder, as vertices count from 1, and is
                    // dropped. The test for an empty list keeps the start from passing the end.
                    std::vector<API_Coord> pts(it.coords.begin() + (it.coords.empty() ? 0 : 1), it.coords.end());
                    const bool poly = it.prim.header.typeID == API_PrimPolyID;
                    svg << "<polyline class=\"" << (poly ? "standInFill" : "standInLine") << "\" points=\""
                        << Polyline(pts) << "\"" << (poly ? " fill=\"#c8a060\" fill-opacity=\"0.3\" stroke=\"none\"" : "")
                        << "/>";
                }
            svg << "</g>\n";
            break;
        }
        case API_TextID:
            if (m.textContent) {
                // The content may or may not end in a zero, so the length stops at the first zero
                // or at the end of the buffer, whichever comes first.
                std::string t(m.textContent->data(), strnlen(m.textContent->data(), m.textContent->size()));
                std::string esc;
                // These three characters would otherwise be read as markup and break the document.
                // Quotes may stay, since the text stands between tags and not in an attribute.
                for (char ch : t)
                    esc += ch == '<' ? "&lt;" : ch == '&' ? "&amp;" : ch == '>' ? "&gt;" : std::string(1, ch);
                svg << "<text id=\"" << id << "\" x=\"" << Num(el.text().loc.x) << "\" y=\"" << Num(-el.text().loc.y)
                    << "\" font-size=\"" << Num(10 * stroke) << "\" fill=\"black\" stroke=\"none\">" << esc << "</text>\n";
            }
            break;
        // Other types draw nothing, though they went through the bounds pass like the rest.
        default: break;
        }
    }
    svg << "</g>\n</svg>\n";
    return svg.str();
}

}  // namespace kvhost
