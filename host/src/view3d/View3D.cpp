// The 3D window's settings, the rendering engines, what the 3D window shows and
// photorendering into a picture file.
#include "API/View3D.h"

#include "IO/File.h"
#include "Session.h"
#include "View3D.h"
#include "db/Store.h"
#include "pict/Codecs.h"
#include "view3d/Render.h"

#include <cmath>
#include <new>
#include <string>

namespace {

// One entry in the list of rendering engines. Callers address entries by a 1-based index or by the
// two-part id; the menu text is for display and for the journal.
struct Engine {
    API_ModulID id;
    GS::UniString menuText;
};

// All that this code remembers about the 3D view, kept per session. The initial values make every
// getter and a first photorender usable before any setter has been called.
struct View3DState {
    API_3DWindowInfo window{640.0, 480.0, false, {}};
    API_3DProjectionInfo projection{true, {}, 10.0, -10.0, 5.0, 0.0, 0.0, 0.0, 1.0, 0.785398};
    API_RendEffects effects{true, false, {}, 1.0};
    API_RendImage image{64, 48, {1.0, 1.0, 1.0}};
    API_3DStyle style{2, true, {}, {1.0, 1.0, 1.0}};
    std::vector<Engine> engines{{{0x4B56, 1}, GS::UniString::FromUTF8("Internal Rendering Engine")},
                                {{0x4B56, 2}, GS::UniString::FromUTF8("Sketch Rendering Engine")}};
    // 1-based position in engines, not an id. It can lie outside the list, because
    // SetRenderingEngines stores whatever it is given, so readers check the range before they
    // index.
    Int32 current = 1;
    bool selectionOnly = false;
    std::vector<API_Guid> shown;  // while selectionOnly
    // Counts only photorenders whose file was written and closed without error.
    Int32 renders = 0;
};

// Returns a reference into the current session, so assignments through it persist. Switching the
// session switches every setting here at once.
View3DState& State() { return kvhost::CurrentSession().State<View3DState>(); }

using kvhost::kMaxRenderSide;

// Shared body of the settings getters. A failure injected for the service name comes first, even
// before the null check, and on either error the caller's structure is left untouched.
template <class T>
GSErrCode GetSets(const char* service, T* out, const T& value)
{
    if (auto f = kvhost::InjectedFailure(service))
        return *f;
    if (!out)
        return APIERR_BADPARS;
    *out = value;
    return NoError;
}

// Shared body of the settings setters. The whole structure is replaced, not merged, and the call
// is recorded only once the value is stored, so a rejected change leaves neither a new value nor a
// record.
template <class T>
GSErrCode ChangeSets(const char* service, const T* in, T& value)
{
    if (auto f = kvhost::InjectedFailure(service))
        return *f;
    if (!in)
        return APIERR_BADPARS;
    value = *in;
    kvhost::Record(service);
    return NoError;
}

bool Finite(double v) { return std::isfinite(v); }

}  // namespace

GSErrCode ACAPI_Environment_Get3DWindowSets(API_3DWindowInfo* info)
{
    return GetSets("ACAPI_Environment_Get3DWindowSets", info, State().window);
}

GSErrCode ACAPI_Environment_Change3DWindowSets(const API_3DWindowInfo* info)
{
    // A null pointer skips this test and is refused by ChangeSets instead. Finite is needed beside
    // the sign test because a NaN compares false with everything and would pass "<= 0". A bad size
    // is reported even when a failure is injected, since injection is looked up later.
    if (info && (!Finite(info->hSize) || !Finite(info->vSize) || info->hSize <= 0 || info->vSize <= 0))
        return APIERR_BADPARS;
    return ChangeSets("ACAPI_Environment_Change3DWindowSets", info, State().window);
}

GSErrCode ACAPI_Environment_Get3DProjectionSets(API_3DProjectionInfo* info)
{
    return GetSets("ACAPI_Environment_Get3DProjectionSets", info, State().projection);
}

GSErrCode ACAPI_Environment_Change3DProjectionSets(const API_3DProjectionInfo* info)
{
    // No values are checked here. A projection the renderer cannot use is stored and read back as
    // it is, and is refused only when PhotoRender runs.
    return ChangeSets("ACAPI_Environment_Change3DProjectionSets", info, State().projection);
}

GSErrCode ACAPI_Environment_GetRendImageSets(API_RendImage* image)
{
    return GetSets("ACAPI_Environment_GetRendImageSets", image, State().image);
}

GSErrCode ACAPI_Environment_ChangeRendImageSets(const API_RendImage* image)
{
    // Keeps the stored picture between 1 and kMaxRenderSide on both sides. PhotoRender relies on
    // this when it falls back to these sizes without checking them again.
    if (image && (image->hSize <= 0 || image->vSize <= 0 || image->hSize > kMaxRenderSide ||
                  image->vSize > kMaxRenderSide))
        return APIERR_BADPARS;
    return ChangeSets("ACAPI_Environment_ChangeRendImageSets", image, State().image);
}

GSErrCode ACAPI_Environment_GetRendEffectsSets(API_RendEffects* effects)
{
    return GetSets("ACAPI_Environment_GetRendEffectsSets", effects, State().effects);
}

GSErrCode ACAPI_Environment_ChangeRendEffectsSets(const API_RendEffects* effects)
{
    return ChangeSets("ACAPI_Environment_ChangeRendEffectsSets", effects, State().effects);
}

GSErrCode ACAPI_Environment_Get3DStyle(API_3DStyle* style)
{
    return GetSets("ACAPI_Environment_Get3DStyle", style, State().style);
}

GSErrCode ACAPI_Environment_Change3DStyle(const API_3DStyle* style)
{
    return ChangeSets("ACAPI_Environment_Change3DStyle", style, State().style);
}

Int32 EXPGetRendCount() { return Int32(State().engines.size()); }

GSErrCode EXPGetRendMDID(Int32 index, API_ModulID* id)
{
    if (auto f = kvhost::InjectedFailure("EXPGetRendMDID"))
        return *f;
    if (!id)
        return APIERR_BADPARS;
    const auto& engines = State().engines;
    // Indices run from 1 to the engine count: with the two initial engines, 2 reads engines[1],
    // while 0 and 3 are bad indices.
    if (index < 1 || index > Int32(engines.size()))
        return APIERR_BADINDEX;
    *id = engines[std::size_t(index - 1)].id;
    return NoError;
}

GSErrCode EXPGetRendMenuStr(Int32 index, GS::UniString* menuText)
{
    if (auto f = kvhost::InjectedFailure("EXPGetRendMenuStr"))
        return *f;
    if (!menuText)
        return APIERR_BADPARS;
    const auto& engines = State().engines;
    if (index < 1 || index > Int32(engines.size()))
        return APIERR_BADINDEX;
    *menuText = engines[std::size_t(index - 1)].menuText;
    return NoError;
}

GSErrCode ACAPI_Environment_GetRenderingEngine(API_ModulID* id)
{
    if (auto f = kvhost::InjectedFailure("ACAPI_Environment_GetRenderingEngine"))
        return *f;
    if (!id)
        return APIERR_BADPARS;
    const View3DState& s = State();
    // An empty list or an out-of-range current means there is no engine to report, which is an
    // error here, whereas CurrentRenderingEngine answers 0.
    if (s.current < 1 || s.current > Int32(s.engines.size()))
        return APIERR_GENERAL;
    *id = s.engines[std::size_t(s.current - 1)].id;
    return NoError;
}

GSErrCode ACAPI_Environment_ChangeRenderingEngine(const API_ModulID* id)
{
    if (auto f = kvhost::InjectedFailure("ACAPI_Environment_ChangeRenderingEngine"))
        return *f;
    if (!id)
        return APIERR_BADPARS;
    View3DState& s = State();
    // Both parts of the id must match, and the first match wins if ids repeat. The stored position
    // is one more than the vector index: the id {0x4B56, 2} is found at i = 1 in the initial list
    // and gives current = 2. An unknown id leaves the choice as it was.
    for (std::size_t i = 0; i < s.engines.size(); ++i)
        if (s.engines[i].id.developerID == id->developerID && s.engines[i].id.localID == id->localID) {
            s.current = Int32(i + 1);
            kvhost::Record("ACAPI_Environment_ChangeRenderingEngine", s.engines[i].menuText.ToUTF8());
            return NoError;
        }
    return APIERR_BADID;
}

namespace {

// Showing in 3D brings the 3D window to front, as the host does.
void BringUp3D()
{
    kvhost::db::Project& p = kvhost::db::GetProject();
    const kvhost::db::DbRef next{APIWind_3DModelID, 0};
    // Compared before front is overwritten, otherwise the change could not be seen. The event goes
    // out after both fields are set, so its receivers already find the 3D window in front, and
    // showing again while it is there sends nothing.
    const bool changed = next != p.front;
    p.front = next;
    p.current = next;
    if (changed)
        kvhost::db::SendProjectEvent(APINotify_ChangeWindow);
}

}  // namespace

GSErrCode ACAPI_Automate_ShowSelectionIn3D()
{
    if (auto f = kvhost::InjectedFailure("ACAPI_Automate_ShowSelectionIn3D"))
        return *f;
    using namespace kvhost::db;
    Project& p = GetProject();
    std::vector<API_Guid> shown;
    for (const API_Guid& g : p.selection) {
        ElemPtr e = p.elements.Read(g);
        // Selected guids that no longer read as elements, or that belong to another database than
        // the floor plan, are dropped.
        if (e && e->db.type == APIWind_FloorPlanID)
            shown.push_back(g);
    }
    // Tested before any state changes, so a selection with nothing to show keeps the previous 3D
    // view and window.
    if (shown.empty())
        return APIERR_NOSEL;
    View3DState& s = State();
    s.selectionOnly = true;
    s.shown = std::move(shown);
    BringUp3D();
    // The size is taken from s.shown because the local vector has been moved from.
    kvhost::Record("ACAPI_Automate_ShowSelectionIn3D", std::to_string(s.shown.size()));
    return NoError;
}

GSErrCode ACAPI_Automate_ShowAllIn3D()
{
    if (auto f = kvhost::InjectedFailure("ACAPI_Automate_ShowAllIn3D"))
        return *f;
    View3DState& s = State();
    s.selectionOnly = false;
    s.shown.clear();
    BringUp3D();
    kvhost::Record("ACAPI_Automate_ShowAllIn3D");
    return NoError;
}

GSErrCode ACAPI_Automate_PhotoRender(const API_RenderPars* pars)
{
    if (auto f = kvhost::InjectedFailure("ACAPI_Automate_PhotoRender"))
        return *f;
    // Zero is a valid resolution and means the stored image size; only negative or too large
    // values are refused.
    if (!pars || !pars->file || pars->hRes < 0 || pars->vRes < 0 || pars->hRes > kMaxRenderSide ||
        pars->vRes > kMaxRenderSide)
        return APIERR_BADPARS;
    if (pars->fileTypeID != APIFType_PNGFile && pars->fileTypeID != APIFType_BMPFile)
        return APIERR_NOTSUPPORTED;
    View3DState& s = State();
    // Each side falls back on its own: with a stored hSize of 64, hRes 0 and vRes 100 give a
    // picture 64 wide and 100 high.
    const UInt32 width = UInt32(pars->hRes > 0 ? pars->hRes : s.image.hSize);
    const UInt32 height = UInt32(pars->vRes > 0 ? pars->vRes : s.image.vSize);
    kvhost::pict::Raster r;
    std::string why;
    try {
        // The scene is gathered anew for every render, so it follows the current elements and
        // layers. An empty scene is no error and yields a picture of plain background.
        if (!kvhost::view3d::RenderScene(kvhost::view3d::ShownScene(kvhost::ShownIn3D()), s.projection, s.effects,
                                         s.image.bkgColor, width, height, r, why)) {
            kvhost::Record("ACAPI_Automate_PhotoRender", "refused: " + why);
            return APIERR_BADPARS;
        }
    } catch (const std::bad_alloc&) {
        return APIERR_MEMFULL;
    }
    // The picture is encoded completely in memory before the file is opened, so a refused
    // projection or a failed encoding leaves an existing file as it was.
    std::vector<UInt8> bytes;
    const bool encoded = pars->fileTypeID == APIFType_PNGFile ? kvhost::pict::EncodePng(r, bytes)
                                                              : kvhost::pict::EncodeBmp(r, bytes);
    if (!encoded)
        return APIERR_GENERAL;
    IO::File file(*pars->file, IO::OnNotFound::Create);
    if (GSErrCode err = file.GetStatus())
        return err;
    if (GSErrCode err = file.Open(IO::File::WriteEmptyMode))
        return err;
    GSErrCode err = file.WriteBin(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Closed even after a failed write. The write's error takes precedence, and a failing close
    // counts as a failure too.
    const GSErrCode closed = file.Close();
    if (err == NoError)
        err = closed;
    if (err != NoError)
        return err;
    ++s.renders;
    kvhost::Record("ACAPI_Automate_PhotoRender", std::to_string(pars->fileTypeID));
    return NoError;
}

namespace kvhost {

// Replaces the whole list and takes current unchecked, so a value such as 0 can set up a session
// with no current engine.
void SetRenderingEngines(const std::vector<RenderEngineSpec>& engines, Int32 current)
{
    View3DState& s = State();
    s.engines.clear();
    for (const RenderEngineSpec& e : engines)
        s.engines.push_back({e.id, GS::UniString::FromUTF8(e.menuText)});
    s.current = current;
}

Int32 CurrentRenderingEngine()
{
    const View3DState& s = State();
    return s.current >= 1 && s.current <= Int32(s.engines.size()) ? s.current : 0;
}

std::vector<API_Guid> ShownIn3D()
{
    using namespace kvhost::db;
    const View3DState& s = State();
    Project& p = GetProject();
    std::vector<API_Guid> out;
    if (s.selectionOnly) {
        // The guids were stored when the selection was shown, and elements may have been deleted
        // since, so each is read again. The result can therefore be empty although the stored list
        // is not.
        for (const API_Guid& g : s.shown)
            if (p.elements.Read(g))
                out.push_back(g);
        return out;
    }
    // Without a stored selection everything on the floor plan counts as shown, including elements
    // on hidden layers; ShownScene leaves those out later.
    p.elements.ForEach([&](const ElemPtr& e) {
        if (e->db.type == APIWind_FloorPlanID)
            out.push_back(e->elem.header.guid);
    });
    return out;
}

bool ShowingSelectionIn3D() { return State().selectionOnly; }

Int32 RenderCount() { return State().renders; }

}  // namespace kvhost
