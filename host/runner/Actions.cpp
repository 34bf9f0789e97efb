// The scenario actions: each one's fields are read and checked first, and only a
// checked step is played.
#include "Actions.h"

#include "Fields.h"
#include "RenderAction.h"

#include "API/Elements.h"
#include "API/HostErrors.h"
#include "GS/GSMemory.h"
#include "Project.h"
#include "Script.h"
#include "ScriptInput.h"
#include "Session.h"

#include <nlohmann/json.hpp>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace kvrunner {

struct Action {
    const char* name;
    bool (*read)(Fields& fields, Step& step);
    bool (*play)(Stage& stage, const Step& step, std::string& error);
};

struct DialogDo {
    const char* name;
    unsigned reads;  // kItem, kText, kReal: the fields it reads
    struct {
        const char* key;  // a field read as a whole number from lo to hi, if any
        long long lo, hi, fallback;
    } whole;
    void (*add)(kvhost::DialogSteps& steps, const DialogStep& step);
};

namespace {

constexpr long long kShortMin = SHRT_MIN, kShortMax = SHRT_MAX;
constexpr long long kInt32Min = INT32_MIN, kInt32Max = INT32_MAX;
// The modifier keys are bits of the operating system's 32-bit event flags.
constexpr long long kModifiersMax = UINT32_MAX;
constexpr long long kColourMax = UINT16_MAX;

// The fields a dialog step reads: "item", "text", "value" as a real.
constexpr unsigned kItem = 1, kText = 2, kReal = 4;

using Steps = kvhost::DialogSteps;
using DS = DialogStep;

const DialogDo kDialogDos[] = {
    {"type", kItem | kText, {}, [](Steps& d, const DS& s) { d.Type(s.item, s.text); }},
    {"number", kItem | kReal, {}, [](Steps& d, const DS& s) { d.TypeReal(s.item, s.value); }},
    {"tick", kItem, {}, [](Steps& d, const DS& s) { d.Tick(s.item); }},
    {"radio", kItem, {}, [](Steps& d, const DS& s) { d.ChooseRadio(s.item); }},
    {"click", kItem, {}, [](Steps& d, const DS& s) { d.Click(s.item); }},
    {"popup", kItem, {"entry", kShortMin, kShortMax, 0},
     [](Steps& d, const DS& s) { d.ChoosePopUp(s.item, short(s.whole)); }},
    {"pick", kItem, {"value", kInt32Min, kInt32Max, 0}, [](Steps& d, const DS& s) { d.Pick(s.item, s.whole); }},
    {"slider", kItem, {"value", kInt32Min, kInt32Max, 0}, [](Steps& d, const DS& s) { d.MoveSlider(s.item, s.whole); }},
    {"row", kItem, {"row", kShortMin, kShortMax, 0}, [](Steps& d, const DS& s) { d.ClickRow(s.item, short(s.whole)); }},
    {"column", kItem, {"tab", kShortMin, kShortMax, 0},
     [](Steps& d, const DS& s) { d.ClickColumn(s.item, short(s.whole)); }},
    {"idle", 0, {"count", 0, kMaxIdleCount, 1}, [](Steps& d, const DS& s) { d.Idle(int(s.whole)); }},
    {"idle until closed", 0, {}, [](Steps& d, const DS&) { d.IdleUntilClosed(); }},
    {"ok", 0, {}, [](Steps& d, const DS&) { d.OK(); }},
    {"cancel", 0, {}, [](Steps& d, const DS&) { d.Cancel(); }},
    {"expect text", kItem | kText, {}, [](Steps& d, const DS& s) { d.ExpectText(s.item, s.text); }},
    {"expect value", kItem | kReal, {}, [](Steps& d, const DS& s) { d.ExpectReal(s.item, s.value, 1e-9); }},
};

// Reads one dialog step; the failure starts with the step's "do" when it has one.
bool ReadDialogStep(const nlohmann::json& entry, DialogStep& out, std::string& error)
{
    const auto doField = entry.is_object() ? entry.find("do") : entry.end();
    if (!entry.is_object() || doField == entry.end() || !doField->is_string()) {
        error = "needs a \"do\" text";
        return false;
    }
    const std::string what = doField->get<std::string>();
    for (const DialogDo& d : kDialogDos) {
        if (what != d.name)
            continue;
        std::string why;
        Fields f(entry, why);
        long long whole = d.whole.fallback;
        out.kind = &d;
        if (((d.reads & kItem) && !f.WholeAs("item", kShortMin, kShortMax, out.item)) ||
            ((d.reads & kText) && !f.Text("text", out.text)) || ((d.reads & kReal) && !f.Real("value", out.value)) ||
            (d.whole.key && !f.Whole(d.whole.key, d.whole.lo, d.whole.hi, whole))) {
            error = "(\"" + what + "\"): " + why;
            return false;
        }
        out.whole = Int32(whole);
        return true;
    }
    error = "(\"" + what + "\") is not a dialog step";
    return false;
}

// --- Readers of the actions' fields ---------------------------------------------------

bool ReadNothing(Fields&, Step&) { return true; }

bool ReadName(Fields& f, Step& s)
{
    s.named = f.Has("id");
    return f.Text("id", s.id);
}

bool ReadHotspot(Fields& f, Step& s) { return f.Point("at", s.at, true) && ReadName(f, s); }

bool ReadLine(Fields& f, Step& s)
{
    return f.Point("from", s.from, true) && f.Point("to", s.to, true) && ReadName(f, s);
}

bool ReadPolyline(Fields& f, Step& s) { return f.Points("points", s.points, 2) && ReadName(f, s); }

bool ReadFill(Fields& f, Step& s) { return f.Points("points", s.points, 3) && ReadName(f, s); }

bool ReadMesh(Fields& f, Step& s)
{
    return f.Points("points", s.points, 3) && f.PointLists("levelLines", s.levelLines) && ReadName(f, s);
}

bool ReadTargets(Fields& f, Step& s)
{
    s.hasIds = f.Has("ids");
    return f.Texts("ids", s.ids);
}

bool ReadSelect(Fields& f, Step& s)
{
    if (!ReadTargets(f, s) || !f.Flag("all", s.all) || !f.Flag("add", s.add) || !f.Text("type", s.elemTypeName) ||
        !f.Text("part", s.partName))
        return false;
    const int choosers = int(s.hasIds) + int(s.all) + int(f.Has("type")) + int(f.Has("part"));
    if (choosers > 1)
        return f.Fail("ids", "or \"all\", \"type\", \"part\": one of them at most", ", ");
    if (f.Has("type") && !kvhost::ElementTypeNamed(s.elemTypeName, &s.elemType))
        return f.Fail("type", "names no element type of the host: " + nlohmann::json(s.elemTypeName).dump(), ": ");
    if (f.Has("part") && s.partName.empty())
        return f.Fail("part", "must name a library part");
    return true;
}

bool ReadMenu(Fields& f, Step& s)
{
    return f.WholeAs("item", 1, kShortMax, s.item, true) && f.WholeAs("menu", 1, kShortMax, s.menu);
}

// The window kinds a user brings to front, by the names the scenario uses.
struct WindowKind {
    const char* name;
    API_WindowTypeID type;
};
constexpr WindowKind kWindowKinds[] = {
    {"floor plan", APIWind_FloorPlanID}, {"section", APIWind_SectionID},
    {"detail", APIWind_DetailID},        {"3d", APIWind_3DModelID},
    {"elevation", APIWind_ElevationID},  {"interior elevation", APIWind_InteriorElevationID},
    {"worksheet", APIWind_WorksheetID},
};

bool ReadFrontWindow(Fields& f, Step& s)
{
    std::string kind;
    if (!f.Text("kind", kind, true))
        return false;
    const WindowKind* found = nullptr;
    for (const WindowKind& k : kWindowKinds)
        if (kind == k.name)
            found = &k;
    if (!found) {
        std::string names;
        for (const WindowKind& k : kWindowKinds)
            names += std::string(names.empty() ? "" : ", ") + k.name;
        return f.Fail("kind", "must be one of " + names);
    }
    s.window = found->type;
    return f.WholeAs("index", 0, kInt32Max, s.reference);
}

bool ReadDrag(Fields& f, Step& s) { return ReadTargets(f, s) && f.Point("by", s.by, true); }

bool ReadFile(Fields& f, Step& s) { return f.FileInside("file", s.file); }

bool ReadPickOptions(Fields& f, Step& s)
{
    return f.Points("path", s.path) && f.WholeAs("modifiers", 0, kModifiersMax, s.modifiers);
}

bool ReadPickPoint(Fields& f, Step& s) { return f.Point("at", s.at, true) && ReadPickOptions(f, s); }

bool ReadPickOnElement(Fields& f, Step& s)
{
    s.hasAt = f.Has("at");
    return f.Text("id", s.id, true) && f.Point("at", s.at, false) && ReadPickOptions(f, s);
}

bool ReadPickLine(Fields& f, Step& s) { return f.Point("to", s.to, true) && ReadPickOptions(f, s); }

bool ReadPickNodes(Fields& f, Step& s) { return f.Points("nodes", s.nodes) && ReadPickOptions(f, s); }

bool ReadAnswerDialog(Fields& f, Step& s)
{
    if (!f.WholeAs("dialog", kShortMin, kShortMax, s.dialog))
        return false;
    const nlohmann::json* steps = f.Find("steps");
    if (!steps)
        return true;
    if (!steps->is_array())
        return f.Fail("steps", "must be a list of dialog steps");
    s.dialogSteps.resize(steps->size());
    for (std::size_t i = 0; i < steps->size(); ++i) {
        std::string why;
        if (!ReadDialogStep((*steps)[i], s.dialogSteps[i], why))
            return f.Fail("steps", "dialog step " + std::to_string(i + 1) + " " + why, ": ");
    }
    return true;
}

bool ReadAlert(Fields& f, Step& s) { return f.WholeAs("button", 1, 3, s.button); }

bool ReadChooseFiles(Fields& f, Step& s) { return f.Texts("paths", s.paths); }

bool ReadChooseFolder(Fields& f, Step& s) { return f.Text("path", s.file); }

bool ReadColour(Fields& f, Step& s)
{
    const nlohmann::json* rgb = f.Find("rgb");
    if (!rgb)
        return true;
    long long c[3] = {0, 0, 0};
    if (!rgb->is_array() || rgb->size() != 3 || !WholeNumber((*rgb)[0], 0, kColourMax, c[0]) ||
        !WholeNumber((*rgb)[1], 0, kColourMax, c[1]) || !WholeNumber((*rgb)[2], 0, kColourMax, c[2]))
        return f.Fail("rgb", "must be [red, green, blue], each a whole number from 0 to " + std::to_string(kColourMax));
    for (int i = 0; i < 3; ++i)
        s.rgb[i] = UInt16(c[i]);
    return true;
}

bool ReadPress(Fields& f, Step& s)
{
    return f.WholeAs("dialog", kShortMin, kShortMax, s.dialog) && f.WholeAs("item", kShortMin, kShortMax, s.item) &&
           f.WholeAs("modifiers", 0, kModifiersMax, s.modifiers);
}

bool ReadIdle(Fields& f, Step& s)
{
    return f.WholeAs("dialog", kShortMin, kShortMax, s.dialog, true) && f.WholeAs("count", 1, kMaxIdleCount, s.count);
}

bool ReadPaletteMessage(Fields& f, Step& s)
{
    return f.WholeAs("reference", kInt32Min, kInt32Max, s.reference) &&
           f.WholeAs("message", APIPalMsg_ClosePalette, APIPalMsg_OpenPalette, s.message, true);
}

// --- Playing ------------------------------------------------------------------------

// An element memo freed when it goes, whatever the host did with it.
struct MemoGuard {
    API_ElementMemo memo{};
    MemoGuard() = default;
    MemoGuard(const MemoGuard&) = delete;
    MemoGuard& operator=(const MemoGuard&) = delete;
    ~MemoGuard() { ACAPI_DisposeElemMemoHdls(&memo); }
};

// A new handle of `lead` cleared records followed by the values (memo polygons count
// from 1); null when the host refuses the memory.
template <class T>
T** HandleOf(const std::vector<T>& values, std::size_t lead)
{
    GSHandle h = BMAllocateHandle(GSSize((values.size() + lead) * sizeof(T)), ALLOCATE_CLEAR, 0);
    if (h && !values.empty())
        std::memcpy(*h + lead * sizeof(T), values.data(), values.size() * sizeof(T));
    return reinterpret_cast<T**>(h);
}

// A polygon memo, closed when asked; its number of coordinates in `n`.
void Polygon(const std::vector<API_Coord3D>& points, bool close, API_ElementMemo& memo, Int32& n)
{
    std::vector<API_Coord> c;
    c.reserve(points.size() + 1);
    for (const API_Coord3D& p : points)
        c.push_back({p.x, p.y});
    if (close && !c.empty() && (c.front().x != c.back().x || c.front().y != c.back().y))
        c.push_back(c.front());
    n = Int32(c.size());
    API_Coord** coords = HandleOf(c, 1);
    Int32** ends = HandleOf(std::vector<Int32>{0, n}, 0);
    if (!coords || !ends) {
        BMKillHandle(reinterpret_cast<GSHandle*>(&coords));
        BMKillHandle(reinterpret_cast<GSHandle*>(&ends));
        return;
    }
    memo.coords = coords;
    memo.pends = ends;
}

API_Element Blank(API_ElemTypeID type)
{
    API_Element e{};
    e.header.typeID = type;
    // The runner injects no failure, and every type it names is one the host knows.
    (void)ACAPI_Element_GetDefaults(&e, nullptr);
    return e;
}

std::string Quote(const std::string& name) { return nlohmann::json(name).dump(); }

bool Created(Stage& stage, GSErrCode err, const API_Element& e, const Step& s, std::string& error)
{
    if (err != NoError) {
        error = "the host refused the element: " + Hex(err);
        return false;
    }
    if (s.named)
        stage.ids[s.id] = e.header.guid;
    return true;
}

// The elements of "ids", or the selection without it.
bool Targets(const Stage& stage, const Step& s, std::vector<API_Guid>& out, std::string& error)
{
    if (!s.hasIds) {
        out = kvhost::SelectedGuids();
        return true;
    }
    out.clear();
    for (const std::string& id : s.ids) {
        const auto it = stage.ids.find(id);
        if (it == stage.ids.end()) {
            error = "no element is named " + Quote(id);
            return false;
        }
        out.push_back(it->second);
    }
    return true;
}

bool PlayLoad(Stage& stage, const Step&, std::string&)
{
    if (stage.loaded)
        kvhost::Record("scenario", "load refused: already loaded");
    return true;
}

bool PlayUnload(Stage& stage, const Step&, std::string&)
{
    if (stage.loaded) {
        kvhost::Record("FreeData", Hex(stage.freeData()));
        stage.loaded = false;
    }
    return true;
}

bool PlayHotspot(Stage& stage, const Step& s, std::string& error)
{
    API_Element e = Blank(API_HotspotID);
    e.hotspot().pos = {s.at.x, s.at.y};
    return Created(stage, kvhost::UserCreate(e, nullptr, "Hotspot"), e, s, error);
}

bool PlayLine(Stage& stage, const Step& s, std::string& error)
{
    API_Element e = Blank(API_LineID);
    e.line().begC = {s.from.x, s.from.y};
    e.line().endC = {s.to.x, s.to.y};
    return Created(stage, kvhost::UserCreate(e, nullptr, "Line"), e, s, error);
}

bool PlayPolyline(Stage& stage, const Step& s, bool fill, std::string& error)
{
    API_Element e = Blank(fill ? API_HatchID : API_PolyLineID);
    MemoGuard memo;
    Int32 n = 0;
    Polygon(s.points, fill, memo.memo, n);
    API_Polygon& poly = fill ? e.hatch().poly : e.polyLine().poly;
    poly = {n, 1, 0};
    return Created(stage, kvhost::UserCreate(e, &memo.memo, fill ? "Fill" : "Polyline"), e, s, error);
}

bool PlayMesh(Stage& stage, const Step& s, std::string& error)
{
    API_Element e = Blank(API_MeshID);
    MemoGuard memo;
    Int32 n = 0;
    Polygon(s.points, true, memo.memo, n);
    std::vector<double> zs;
    for (const API_Coord3D& p : s.points)
        zs.push_back(p.z);
    if (Int32(zs.size()) < n)
        zs.push_back(zs.front());  // the closing point
    memo.memo.meshPolyZ = HandleOf(zs, 1);
    std::vector<API_MeshLevelCoord> level;
    std::vector<Int32> ends;
    for (const auto& line : s.levelLines) {
        for (const API_Coord3D& p : line) {
            API_MeshLevelCoord c{};
            c.c = p;
            c.vertexID = Int32(level.size());
            level.push_back(c);
        }
        ends.push_back(Int32(level.size()));
    }
    if (!level.empty()) {
        memo.memo.meshLevelCoords = HandleOf(level, 0);
        memo.memo.meshLevelEnds = HandleOf(ends, 0);
    }
    e.mesh().poly = {n, 1, 0};
    e.mesh().levelLines = {Int32(level.size()), Int32(ends.size())};
    return Created(stage, kvhost::UserCreate(e, &memo.memo, "Mesh"), e, s, error);
}

bool PlaySelect(Stage& stage, const Step& s, std::string& error)
{
    std::vector<API_Guid> guids;
    if (s.all)
        guids = kvhost::AllElements();
    else if (!s.elemTypeName.empty())
        guids = kvhost::ElementsOfType(s.elemType);
    else if (!s.partName.empty())
        guids = kvhost::ElementsOfPart(s.partName);
    else if (!Targets(stage, s, guids, error))
        return false;
    kvhost::UserSelect(guids, s.add);
    return true;
}

bool PlayDelete(Stage& stage, const Step& s, std::string& error)
{
    std::vector<API_Guid> targets;
    if (!Targets(stage, s, targets, error))
        return false;
    const GSErrCode err = kvhost::UserDelete(targets);
    if (err != NoError)
        error = "the host refused to delete: " + Hex(err);
    return err == NoError;
}

bool PlayDrag(Stage& stage, const Step& s, std::string& error)
{
    std::vector<API_Guid> targets;
    if (!Targets(stage, s, targets, error))
        return false;
    const GSErrCode err = kvhost::UserDrag(targets, s.by.x, s.by.y);
    if (err != NoError)
        error = "the host refused to drag: " + Hex(err);
    return err == NoError;
}

bool PlayUndoRedo(const Step& s, bool undo)
{
    if (!(undo ? kvhost::Undo() : kvhost::Redo()))
        kvhost::Record("scenario", "nothing to " + s.name);
    return true;
}

bool PlaySaveOpen(Stage& stage, const Step& s, bool save, std::string& error)
{
    const std::string file = (std::filesystem::path(stage.outDir) / s.file).string();
    const std::string absolute = std::filesystem::absolute(file).string();
    std::string why;
    const GSErrCode err = save ? kvhost::SaveProject(absolute) : kvhost::OpenProject(absolute, &why);
    if (err != NoError)
        error = "cannot " + s.name + " " + file + ": " + Hex(err) + (why.empty() ? "" : " (" + why + ")");
    return err == NoError;
}

kvhost::PickOptions Options(const Step& s)
{
    kvhost::PickOptions o;
    o.path = s.path;
    o.modifiers = s.modifiers;
    return o;
}

bool PlayPickOnElement(Stage& stage, const Step& s, std::string& error)
{
    const auto it = stage.ids.find(s.id);
    if (it == stage.ids.end()) {
        error = "no element is named " + Quote(s.id);
        return false;
    }
    API_Coord3D at = s.at;
    if (!s.hasAt) {
        API_Element e{};
        e.header.guid = it->second;
        if (ACAPI_Element_Get(&e) != NoError || e.header.typeID != API_HotspotID) {
            error = "\"at\" is needed for an element other than a hotspot";
            return false;
        }
        at = {e.hotspot().pos.x, e.hotspot().pos.y, 0};
    }
    kvhost::Inputs().PointOn(it->second, at, Options(s));
    return true;
}

bool PlayAnswerDialog(Stage&, const Step& s, std::string&)
{
    kvhost::DialogSteps& steps = kvhost::GetScript().Dialog(s.dialog);
    for (const DialogStep& d : s.dialogSteps)
        d.kind->add(steps, d);
    return true;
}

bool PlayMenu(Stage&, const Step& s, std::string& error)
{
    const short menu = s.menu != 0 ? s.menu : kvhost::user::OnlyRegisteredMenu();
    if (menu == 0) {
        error = "\"menu\" is needed: the add-on registered no menu or several";
        return false;
    }
    // A menu or item that is not there fails the script, which ends the run.
    (void)kvhost::user::ChooseMenuItem(menu, s.item);
    return true;
}

bool PlayFrontWindow(Stage&, const Step& s, std::string& error)
{
    if (!kvhost::SetFrontWindow(s.window, s.reference)) {
        error = "the project has no such window (index " + std::to_string(s.reference) + ")";
        return false;
    }
    return true;
}

bool PlayPaletteMessage(Stage&, const Step& s, std::string&)
{
    if (!kvhost::user::PaletteMessage(s.reference, API_PaletteMessageID(s.message)))
        kvhost::Record("scenario", "no palette " + std::to_string(s.reference));
    return true;
}

using kvhost::GetScript;
using kvhost::Inputs;

const Action kActions[] = {
    {"load", ReadNothing, PlayLoad},
    {"unload", ReadNothing, PlayUnload},
    // Drawing and editing as a user would, each one undo step.
    {"hotspot", ReadHotspot, PlayHotspot},
    {"line", ReadLine, PlayLine},
    {"polyline", ReadPolyline, [](Stage& st, const Step& s, std::string& e) { return PlayPolyline(st, s, false, e); }},
    {"fill", ReadFill, [](Stage& st, const Step& s, std::string& e) { return PlayPolyline(st, s, true, e); }},
    {"mesh", ReadMesh, PlayMesh},
    {"select", ReadSelect, PlaySelect},
    {"front window", ReadFrontWindow, PlayFrontWindow},
    {"deselect", ReadNothing, [](Stage&, const Step&, std::string&) { kvhost::UserSelect({}, false); return true; }},
    {"delete", ReadTargets, PlayDelete},
    {"drag", ReadDrag, PlayDrag},
    {"undo", ReadNothing, [](Stage&, const Step& s, std::string&) { return PlayUndoRedo(s, true); }},
    {"redo", ReadNothing, [](Stage&, const Step& s, std::string&) { return PlayUndoRedo(s, false); }},
    {"save", ReadFile, [](Stage& st, const Step& s, std::string& e) { return PlaySaveOpen(st, s, true, e); }},
    {"open", ReadFile, [](Stage& st, const Step& s, std::string& e) { return PlaySaveOpen(st, s, false, e); }},
    // Graphic input.
    {"pick point", ReadPickPoint,
     [](Stage&, const Step& s, std::string&) { Inputs().Point(s.at, Options(s)); return true; }},
    {"pick on element", ReadPickOnElement, PlayPickOnElement},
    {"pick line", ReadPickLine,
     [](Stage&, const Step& s, std::string&) { Inputs().Line(s.to, Options(s)); return true; }},
    {"pick polygon", ReadPickNodes,
     [](Stage&, const Step& s, std::string&) { Inputs().Polygon(s.nodes, Options(s)); return true; }},
    {"cancel input", ReadPickNodes,
     [](Stage&, const Step& s, std::string&) { Inputs().Cancel(Options(s), s.nodes); return true; }},
    // The user's answers to what the add-on shows next.
    {"answer dialog", ReadAnswerDialog, PlayAnswerDialog},
    {"answer alert", ReadAlert, [](Stage&, const Step& s, std::string&) { GetScript().Alert(s.button); return true; }},
    {"choose file", ReadChooseFiles,
     [](Stage&, const Step& s, std::string&) { GetScript().ChooseFiles(s.paths); return true; }},
    {"cancel file dialog", ReadNothing,
     [](Stage&, const Step&, std::string&) { GetScript().CancelFileDialog(); return true; }},
    {"choose folder", ReadChooseFolder,
     [](Stage&, const Step& s, std::string&) { GetScript().ChooseFolder(s.file); return true; }},
    {"cancel folder dialog", ReadNothing,
     [](Stage&, const Step&, std::string&) { GetScript().CancelFolderDialog(); return true; }},
    {"choose colour", ReadColour,
     [](Stage&, const Step& s, std::string&) { GetScript().ChooseColor(s.rgb[0], s.rgb[1], s.rgb[2]); return true; }},
    {"cancel colour", ReadNothing, [](Stage&, const Step&, std::string&) { GetScript().CancelColor(); return true; }},
    // Direct actions on open palettes and modeless dialogs; a refusal fails the script itself.
    {"press", ReadPress,
     [](Stage&, const Step& s, std::string&) {
         kvhost::user::Click(s.dialog, s.item, UInt32(s.modifiers));
         return true;
     }},
    {"idle", ReadIdle,
     [](Stage&, const Step& s, std::string&) { kvhost::user::Idle(s.dialog, int(s.count)); return true; }},
    {"palette message", ReadPaletteMessage, PlayPaletteMessage},
    {"render", ReadRender, PlayRender},
    // The add-on's menu.
    {"menu", ReadMenu, PlayMenu},
};

}  // namespace

std::string Hex(GSErrCode code)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(code));
    return buf;
}

bool ReadStep(const nlohmann::json& entry, Step& out, std::string& error)
{
    const auto name = entry.is_object() ? entry.find("action") : entry.end();
    if (!entry.is_object() || name == entry.end()) {
        error = "a step is an object with an \"action\" name";
        return false;
    }
    if (!name->is_string()) {
        error = "\"action\" must be a text";
        return false;
    }
    out.name = name->get<std::string>();
    for (const Action& a : kActions) {
        if (out.name != a.name)
            continue;
        out.action = &a;
        Fields fields(entry, error);
        return a.read(fields, out);
    }
    error = "unknown action";
    return false;
}

bool PlayStep(Stage& stage, const Step& step, std::string& error) { return step.action->play(stage, step, error); }

}  // namespace kvrunner
