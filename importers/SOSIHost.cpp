// The SOSI reader's host side: the files chosen and read, the object-type dialog, the
// worksheets with a coordinate locator, and the elements made in one undo step.
#include "SOSIFile.h"

#include "Errors.h"
#include "FeatureFlows.h"
#include "ImportHost.h"
#include "Main.h"
#include "ObjectLP.h"
#include "Point.h"
#include "QM_AC_Attributes.h"
#include "Utils.h"
#include "QM_Dialogs.h"
#include "QM_Elements.h"
#include "QM_Guard.h"
#include "QM_LibPart.h"
#include "QM_Poly.h"
#include "QM_Selection.h"

#include "API/ElementEdit.h"
#include "API/HostErrors.h"
#include "API/UserInterface.h"
#include "GS/GSMemory.h"
#include "Geometry/Polygon2DData.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

// Drives a SOSI import through the host: files are chosen and read into per-file rows, settings
// are asked for, and CreateData turns the prepared objects into elements in one undo step.
// importKind selects the outcome: 0 makes hotspots and constraint lines with linked records, 1
// makes library objects, 2 draws in a worksheet. CreatePrim sets the current layer, pen and line
// type, which the Create methods then read, and each element passes through Made. In those methods
// true also covers an object left out, while false makes CreateData roll everything back.
constexpr double kTwoPi = 6.283185307179586;
// The fill the areas take when it is a solid one.
constexpr short kSOSIFill = 65;

QM_String FromUnits(GS::UniChar const* units)
{
    // The length is bounded by the array, so a name that fills it without a closing zero is still
    // read correctly.
    unsigned n = 0;
    while (n < API_UniLongNameLen && units[n] != 0)
        ++n;
    return QM_String(units, n);
}

void ToUnits(QM_String const& s, GS::UniChar* out)
{
    // One unit is reserved for the closing zero; a longer text is cut.
    const unsigned n = std::min<unsigned>(s.length, API_UniLongNameLen - 1);
    for (unsigned i = 0; i < n; ++i)
        out[i] = s.units[i];
    out[n] = 0;
}

bool SameText(QM_String const& a, QM_String const& b) { return a.length == b.length && SOSICompare(a, b) == 0; }

std::string Utf8Of(QM_String const& s)
{
    const QM_CString c = s.ToCStr(QM_String::UTF8);
    // The converted length counts the closing zero, which std::string must not contain.
    return c.length > 0 ? std::string(c.bytes, c.length - 1) : std::string();
}

// A handle of n records, zero-filled; null when the host has no memory.
template <class T>
T** NewHandle(std::size_t n)
{
    return reinterpret_cast<T**>(BMAllocateHandle(GSSize(n * sizeof(T)), ALLOCATE_CLEAR, 0));
}

}  // namespace

// Always returns true; a cancelled choice is reported only through `cancelled`. Import kind 2
// takes several files, the others one. The old list of files survives a cancel, because it is
// cleared only after the choice.
bool SOSIFileCls::AskForFile(bool& cancelled)
{
    cancelled = false;
    if (importKind != 2) {
        // The extension is not checked: any file chosen is read.
        (void)BaseFileCls::AskForFile(cancelled);
        if (cancelled)
            return true;
        files.clear();
        files.emplace_back();
        files.back().file = file;
        return true;
    }
    QM_List<QM_Location> chosen;
    if (!QM_Dialog::OpenFiles(chosen, nullptr, ImportText(2), nullptr, nullptr)) {
        cancelled = true;
        return true;
    }
    files.clear();
    for (QM_Long i = 0; i < chosen.count; ++i) {
        files.emplace_back();
        files.back().file = (*chosen.handle)[i];
    }
    return true;
}

void SOSIFileCls::ReadFile(bool& cancelled)
{
    cancelled = false;
    read = imported = 0;
    extent.Empty();
    levelCurves = 0;
    // When importing again, the rows and objects of the earlier reading are reused; only the
    // counters and the extent start afresh.
    if (!importAgain) {
        objTypes.clear();
        // Two phases for each file, so three files give 6, capped at what a short can hold.
        short phases = short(std::min<std::size_t>(2 * files.size(), SHRT_MAX));
        InitPrgForImport(phases);
        HostImportProgress host;
        // Points at a local object, so it has to be null again before `host` goes out of scope;
        // both ways out of the loop see to that.
        progress = &host;
        bool refused = false;
        for (auto& f : files) {
            f.rows.clear();
            f.prims.clear();
            ImportFile input;
            std::string bytes;
            // Stands for a file that cannot be opened or fully read; only ReadBytes replaces it,
            // with 0 for success.
            short code = Err_FileRead;
            if (input.Open(f.file)) {
                length = input.Length();
                position = 0;
                host.Phase(ImportText(166), kImportChunks);
                if (input.ReadAll(bytes, &host)) {
                    kvinput::Failure why;
                    code = ReadBytes(bytes, f, why);
                }
            }
            input.Close();
            if (code != 0) {
                // The files after it are not read; what was read before it goes on.
                f.rows.clear();
                f.prims.clear();
                progress = nullptr;
                CloseImportProgress();
                Errors(CodeErrs(code), -1);
                refused = true;
                break;
            }
        }
        progress = nullptr;
        CloseImportProgress();
        // Nothing read: the refusal ends the command, no dialog opens.
        if (refused && std::all_of(files.begin(), files.end(), [](SOSIFileData const& f) { return f.prims.empty(); })) {
            cancelled = true;
            return;
        }
    }
}

bool SOSIFileCls::CheckForArcs()
{
    // Uses the kinds as a range, so arcs, circles and Beziers must stay next to each other in the
    // enumeration. Without any of them there is nothing to ask and the import continues.
    const bool arcs = std::any_of(objects.begin(), objects.end(),
                                  [](SOSIData const& o) { return o.kind >= SOSI_Bue && o.kind <= SOSI_Bezier; });
    if (!arcs)
        return true;
    QM_Dialog_ArcSegmentationData data;
    data.segments = gNArcDiv;
    data.radiusLimit = gRlim;
    data.smallSegments = gNArcDivR;
    const short result =
        DGModalDialog(ACAPI_GetOwnResModule(), 32744, ACAPI_GetOwnResModule(), QM_Dialog_ArcSegmentationCallBack,
                      DGUserData(reinterpret_cast<intptr_t>(&data)));
    // False means the dialog was not confirmed. The global settings are written only after
    // confirmation, so a cancel leaves them as they were.
    if (result != 1)
        return false;
    gNArcDiv = data.segments;
    gRlim = data.radiusLimit;
    gNArcDivR = data.smallSegments;
    return true;
}

bool SOSIFileCls::AskForObject()
{
    API_Element element{};
    element.header.typeID = API_ObjectID;
    if (ACAPI_Element_GetDefaults(&element, nullptr) != NoError) {
        Errors(Err_FindData, -1);
        return false;
    }
    // Runs again only when the user switched to another library part; each round fetches fresh
    // parameters and has to dispose of them on every way out.
    for (;;) {
        API_AddParType** params = nullptr;
        double a = 0, b = 0;
        QM_Long count = 0;
        if (!QM_LibPart::Params(objectPart, &params, &a, &b, &count)) {
            Errors(Err_FindData, -1);
            return false;
        }
        QM_Params p;
        p.Bind(params);
        // One list serves both directions: mode 1 writes the stored defaults into the parameters,
        // mode 0 reads them back. The chain stops at the first parameter that fails, so in mode 0
        // the fields before it have already been changed. The three flags travel as shorts and are
        // stored only when the whole chain succeeded.
        auto both = [&](short mode) {
            SOSIObjDefaults& d = gSOSIObjDefaults;
            short show = d.show2D, shadow = d.shadow, one = d.oneMaterial;
            const bool ok =
                p.GetSetStringParam(d.style, "stile", mode) && p.GetSetStringParam(d.date, "dato", mode) &&
                p.GetSetStringParam(d.objType, "OBJECTTYPE", mode) && p.GetSetShortParam(show, "show_2D", mode) &&
                p.GetSetShortParam(d.contPen, "gs_cont_pen", mode) && p.GetSetShortParam(d.fillPen, "gs_fill_pen", mode) &&
                p.GetSetShortParam(d.backPen, "gs_back_pen", mode) &&
                p.GetSetShortParam(d.fillType, "gs_fill_type", mode) &&
                p.GetSetStringParam(d.detail3D, "gs_detlevel_3D", mode) &&
                p.GetSetStringParam(d.surfaceStyle, "top_surface_style", mode) &&
                p.GetSetDoubleParam(d.lowerOffset, "offset_inferiore", mode) &&
                p.GetSetShortParam(d.pen3D, "penna_3D", mode) &&
                p.GetSetShortParam(d.topMaterial, "top_material", mode) &&
                p.GetSetShortParam(d.sideMaterial, "side_material", mode) &&
                p.GetSetShortParam(d.bottomMaterial, "bottom_material", mode) &&
                p.GetSetShortParam(shadow, "gs_shadow", mode) && p.GetSetShortParam(one, "use_1_material", mode);
            if (ok && mode == 0) {
                d.show2D = show == 1;
                d.shadow = shadow == 1;
                d.oneMaterial = one == 1;
            }
            return ok;
        };
        if (!both(1)) {
            (void)ACAPI_DisposeAddParHdl(&params);
            Errors(Err_FindData, -1);
            return false;
        }
        // The dialog receives the index by address and may change it, hence the copy.
        QM_Long index = objectPart;
        const GSErrCode err = QM_Dialog::ObjectSettings(&index, &params, API_ObjectID, APIVarId_Generic, false);
        if (err != NoError) {
            (void)ACAPI_DisposeAddParHdl(&params);
            // A cancel is silent; only a real failure shows a message. Both return false.
            if (err != APIERR_CANCEL)
                Errors(Err_FindData, -1);
            return false;
        }
        // The import depends on parameters of this one part, so another choice is refused and the
        // dialog opens again.
        if (index != objectPart) {
            (void)ACAPI_DisposeAddParHdl(&params);
            Errors(Err_WrongObject, -1);
            continue;
        }
        // Bound again because the dialog was given the address of the handle and may have replaced
        // it.
        p.Bind(params);
        const bool ok = both(0);
        (void)ACAPI_DisposeAddParHdl(&params);
        if (!ok) {
            Errors(Err_FindData, -1);
            return false;
        }
        return true;
    }
}

// Lists the worksheets that hold at least one locator object. Element lists come from the current
// database, so each worksheet is made current in turn and the original one is restored at the end.
// A worksheet that cannot be opened or listed is passed over.
void SOSIFileCls::FillWorksheets()
{
    worksheets.clear();
    if (importKind == 2 || locatorPart < 0)
        return;
    API_DatabaseInfo noted{};
    if (ACAPI_Database_GetCurrentDatabase(&noted) != NoError)
        return;
    GS::Array<API_DatabaseInfo> sheets;
    if (ACAPI_Database_GetWorksheetDatabases(&sheets) != NoError)
        return;
    for (UInt32 i = 0; i < sheets.GetSize(); ++i) {
        if (ACAPI_Database_ChangeCurrentDatabase(&sheets[i]) != NoError)
            continue;
        GS::Array<API_Guid> list;
        if (ACAPI_Element_GetElemList(API_ObjectID, &list) != NoError)
            continue;
        for (UInt32 k = 0; k < list.GetSize(); ++k) {
            API_Element e{};
            e.header.guid = list[k];
            if (ACAPI_Element_Get(&e) == NoError && e.object().libInd == locatorPart) {
                worksheets.push_back(sheets[i]);
                // One locator is enough; going on would list the worksheet twice.
                break;
            }
        }
    }
    (void)ACAPI_Database_ChangeCurrentDatabase(&noted);
}

// Gives the locator's position minus the coordinates in its first two parameters. A locator at
// (10, 20) that carries 1000 and 2000 gives (-990, -1980). The offset stays (0, 0) for an index
// out of range or when anything cannot be read.
void SOSIFileCls::GetWSObjOffset(long const& index, API_Coord& offset)
{
    offset = {0, 0};
    if (index < 0 || std::size_t(index) >= worksheets.size())
        return;
    API_DatabaseInfo noted{};
    if (ACAPI_Database_GetCurrentDatabase(&noted) != NoError)
        return;
    if (ACAPI_Database_ChangeCurrentDatabase(&worksheets[std::size_t(index)]) == NoError) {
        GS::Array<API_Guid> list;
        if (ACAPI_Element_GetElemList(API_ObjectID, &list) == NoError)
            for (UInt32 k = 0; k < list.GetSize(); ++k) {
                API_Element e{};
                e.header.guid = list[k];
                if (ACAPI_Element_Get(&e) != NoError || e.object().libInd != locatorPart)
                    continue;
                // The memo is needed for the parameter values only, and is disposed of whether or
                // not they could be read.
                API_ElementMemo memo{};
                if (ACAPI_Element_GetMemo(e.header.guid, &memo, APIMemoMask_AddPars) == NoError) {
                    SOSICoLP lp;
                    lp.Bind(memo.params);
                    double x = 0, y = 0;
                    if (lp.DblPar(x, 0, 0) && lp.DblPar(y, 1, 0))
                        offset = {e.object().pos.x - x, e.object().pos.y - y};
                }
                (void)ACAPI_DisposeElemMemoHdls(&memo);
                // Only the first locator found counts, even if its parameters could not be read.
                break;
            }
    }
    (void)ACAPI_Database_ChangeCurrentDatabase(&noted);
}

// Answers 1 when one worksheet has both this reference and this name, 0 when none has, and -1 when
// the host cannot list them. CreateWorkSheet, by contrast, looks for the reference alone.
int SOSIFileCls::WorksheetExist(QM_String const& refId, QM_String const& name)
{
    GS::Array<API_DatabaseInfo> sheets;
    if (ACAPI_Database_GetWorksheetDatabases(&sheets) != NoError)
        return -1;
    for (UInt32 i = 0; i < sheets.GetSize(); ++i)
        if (SameText(FromUnits(sheets[i].ref), refId) && SameText(FromUnits(sheets[i].name), name))
            return 1;
    return 0;
}

void SOSIFileCls::WorksheetNewRefID(QM_String& refId)
{
    std::string text = Utf8Of(refId);
    // Finds where the run of digits at the end begins; everything before it is kept as it is.
    std::size_t digits = text.size();
    while (digits > 0 && text[digits - 1] >= '0' && text[digits - 1] <= '9')
        --digits;
    if (digits == text.size()) {
        text += "-01";
    } else {
        // Counted up as text, so that a run of digits of any length cannot overflow.
        std::size_t i = text.size();
        // Adds one as on paper: trailing nines turn to 0 and the digit before them goes up. "A-09"
        // becomes "A-10". When all digits were nines a 1 is put in front, so "A-99" becomes
        // "A-100". A text without final digits gets the suffix, "Plan" becoming "Plan-01".
        while (i > digits && text[i - 1] == '9')
            text[--i] = '0';
        if (i > digits)
            ++text[i - 1];
        else
            text.insert(digits, "1");
    }
    refId = QM_String(text.c_str(), QM_String::UTF8);
}

// Fills the template elements that the Create methods reuse for every object. Each starts from the
// host's defaults, so settings not overwritten later are the user's own.
bool SOSIFileCls::InitData()
{
    const short story = CurrentStory();
    struct Rec {
        API_Element* element;
        API_ElemTypeID type;
    };
    const Rec recs[] = {{&hotspot_, API_HotspotID}, {&line_, API_LineID},         {&arc_, API_ArcID},
                        {&circle_, API_CircleID},   {&text_, API_TextID},         {&polyline_, API_PolyLineID},
                        {&spline_, API_SplineID},   {&hatch_, API_HatchID}};
    for (auto const& r : recs) {
        *r.element = API_Element{};
        r.element->header.typeID = r.type;
        if (ACAPI_Element_GetDefaults(r.element, nullptr) != NoError)
            return false;
        r.element->header.guid = APINULLGuid;
        // Worksheets have no stories, so for them the default floor index is left alone.
        if (importKind != 2)
            r.element->header.floorInd = story;
    }
    // The hotspot lies flat on its story; CreatePunkt keeps the altitude in the linked record
    // instead.
    hotspot_.hotspot().height = 0;
    // A solid fill: 65 when it is one, else the first of the project's.
    auto solid = [](short index) {
        API_Attribute a{};
        a.header.typeID = API_FilltypeID;
        a.header.index = index;
        return ACAPI_Attribute_Get(&a) == NoError && a.filltype.subType == 2;
    };
    hatch_.hatch().fillInd = kSOSIFill;
    // If the project has no solid fill at all, the preset index stays.
    if (!solid(kSOSIFill)) {
        API_AttributeIndex n = 0;
        if (ACAPI_Attribute_GetNum(API_FilltypeID, &n) == NoError)
            for (API_AttributeIndex i = 1; i <= n; ++i)
                if (solid(short(i))) {
                    hatch_.hatch().fillInd = i;
                    break;
                }
    }
    if (importKind == 0) {
        hotspot_.hotspot().pen = pointDefaults.pen;
        line_.line().linePen = constraintPen;
        line_.line().ltypeInd = constraintLineType;
    }
    return true;
}

// Finds or makes one layer for each object type marked for import, to be looked up by name in
// CreatePrim. Always returns true, because a layer that cannot be made is replaced by layer 1.
bool SOSIFileCls::CreateLayers()
{
    layers.clear();
    for (auto const& t : objTypes) {
        if (!t.import)
            continue;
        SOSILayer layer;
        layer.name = t.name;
        API_Attribute a{};
        a.header.typeID = API_LayerID;
        a.header.index = 0;
        const std::string name = Utf8Of(t.name);
        // The structure was zeroed and at most one byte less than its size is copied, so the name
        // always ends in a zero. A name too long to fit could match a different layer by its
        // beginning, so the test below skips the lookup for it.
        std::strncpy(a.header.name, name.c_str(), API_AttrNameLen - 1);
        if (name.size() < API_AttrNameLen && ACAPI_Attribute_Get(&a) == NoError) {
            layer.index = short(a.header.index);
        } else {
            short index = 0;
            layer.index = QM_Attribute::CreateLayer(t.name, 0, 0, &index, nullptr) == NoError ? index : 1;
        }
        layers.push_back(layer);
    }
    return true;
}

// Finds the target worksheet by reference, makes or renames it as needed, and brings it to the
// front so that the elements land there. `existed` tells CreateData whether there may be old
// content to clear.
bool SOSIFileCls::CreateWorkSheet(bool& existed)
{
    existed = false;
    API_DatabaseInfo wanted{};
    wanted.typeID = APIWind_WorksheetID;
    // The reference and name come from the stored dialog texts for a new worksheet, otherwise from
    // the current database.
    if (newWorksheet) {
        ToUnits(gMain.GetStr(Entity_Global, 10), wanted.ref);
        ToUnits(gMain.GetStr(Entity_Global, 11), wanted.name);
    } else {
        API_DatabaseInfo current{};
        if (ACAPI_Database_GetCurrentDatabase(&current) != NoError || ACAPI_Database_GetDatabaseInfo(&current) != NoError)
            return false;
        std::memcpy(wanted.ref, current.ref, sizeof wanted.ref);
        std::memcpy(wanted.name, current.name, sizeof wanted.name);
    }
    GS::Array<API_DatabaseInfo> sheets;
    if (ACAPI_Database_GetWorksheetDatabases(&sheets) != NoError)
        return false;
    API_DatabaseInfo target{};
    for (UInt32 i = 0; i < sheets.GetSize() && !existed; ++i)
        if (SameText(FromUnits(sheets[i].ref), FromUnits(wanted.ref))) {
            target = sheets[i];
            existed = true;
        }
    if (!existed) {
        target = wanted;
        if (ACAPI_Database_NewDatabase(&target) != NoError)
            return false;
    } else if (!SameText(FromUnits(target.name), FromUnits(wanted.name))) {
        std::memcpy(target.name, wanted.name, sizeof target.name);
        if (ACAPI_Database_ModifyDatabase(&target) != NoError)
            return false;
    }
    API_WindowInfo window{};
    window.typeID = APIWind_WorksheetID;
    window.index = target.index;
    window.databaseUnId = target.databaseUnId;
    return ACAPI_Automate_ChangeWindow(&window) == NoError;
}

// Returns false when setup or the undo step failed. An empty list of objects returns true with
// `madeAny` false, and so does a run in which every object was left out.
bool SOSIFileCls::CreateData(bool& madeAny)
{
    madeAny = false;
    object_ = API_Element{};
    if (importKind == 1) {
        object_.header.typeID = API_ObjectID;
        if (ACAPI_Element_GetDefaults(&object_, nullptr) != NoError)
            return false;
        object_.header.guid = APINULLGuid;
        object_.header.floorInd = CurrentStory();
        object_.object().libInd = Int32(objectPart);
        // Placed at the origin without scale or rotation, so the point coordinates that
        // CreateObject writes into the parameters are plan coordinates as they stand.
        object_.object().pos = {0, 0};
        object_.object().xRatio = object_.object().yRatio = 1;
        object_.object().angle = 0;
        object_.object().level = 0;
    }
    failed = false;
    created = false;
    if (objects.empty())
        return true;
    if (!InitData())
        return false;
    // Noted before CreateWorkSheet may change the window, so that a failure can bring the user
    // back.
    API_WindowInfo front{};
    (void)ACAPI_Database_GetFrontWindow(&front);
    // Stays set after a successful run that made elements; it is cleared only on failure or when
    // nothing was made.
    gIsCreating = true;
    const GSErrCode err = QM_UndoableCommand(FeatureUndoName(), [&]() -> GSErrCode {
        defaultPen = gMain.GetShrt(Entity_Global, 12);
        defaultLineType = gMain.GetShrt(Entity_Global, 13);
        // Layers and worksheet in the step: one undo takes them with the elements.
        (void)CreateLayers();
        if (importKind == 2) {
            bool existed = false;
            if (!CreateWorkSheet(existed))
                return APIERR_GENERAL;
            // An existing worksheet is emptied first unless the import is to be added to it. This
            // happens inside the undo step, so undoing brings the old content back.
            if (existed && !addToWorksheet) {
                GS::Array<API_Guid> all;
                if (ACAPI_Element_GetElemList(API_ZombieElemID, &all) != NoError)
                    return APIERR_GENERAL;
                if (!all.IsEmpty() && ACAPI_Element_Delete(all) != NoError)
                    return APIERR_GENERAL;
            }
        }
        short phases = 1;
        InitPrg(phases);
        HostImportProgress host;
        // The step count is an int, so a larger number of objects is capped.
        host.Phase(ImportPhaseTitle(168, objects.size()), int(std::min<std::size_t>(objects.size(), INT_MAX)));
        for (std::size_t i = 0; i < objects.size(); ++i) {
            host.Step();
            // A refusal and a cancel both end the loop, but with different results: a refusal
            // rolls the step back, while a cancel keeps the elements made so far.
            if (!CreatePrim(i)) {
                failed = true;
                break;
            }
            if (host.Cancelled())
                break;
        }
        (void)ACAPI_Interface_CloseProcessWindow();
        // A refusal of the host rolls the whole step back: no element, layer or worksheet stays.
        return failed ? APIERR_GENERAL : NoError;
    });
    if (err != NoError || !created)
        gIsCreating = false;
    // Also reached when the worksheet could not be prepared, so `failed` is set here as well as in
    // the loop.
    if (err != NoError) {
        failed = true;
        created = false;
        if (front.typeID != 0)
            (void)ACAPI_Automate_ChangeWindow(&front);
        return false;
    }
    madeAny = created;
    return true;
}

bool SOSIFileCls::Outside(double x, double y) const
{
    // Points on the border are inside. Coordinates are tested as they stand in the object, before
    // gOffset is subtracted.
    return limited && (x < area.xmin || x > area.xmax || y < area.ymin || y > area.ymax);
}

// One point outside is enough to leave out a whole line, curve or ring; shapes are not clipped at
// the border.
bool SOSIFileCls::AnyOutside(std::vector<API_Coord3D> const& points) const
{
    return std::any_of(points.begin(), points.end(), [&](API_Coord3D const& p) { return Outside(p.x, p.y); });
}

// The single way into the host for all elements. The memo must have been filled completely before
// the call, as no caller disposes of it afterwards. A failed selection counts as a failure too.
bool SOSIFileCls::Made(API_Element& element, API_ElementMemo* memo)
{
    element.header.layer = currentLayer;
    // The templates are used again for each object, so the guid of the previous element must be
    // removed first.
    element.header.guid = APINULLGuid;
    if (QM_Element::Create(element, memo, memo != nullptr) != NoError)
        return false;
    created = true;
    // Collects headers only while CreateKurve is gathering a group; otherwise the pointer is null.
    if (heads_)
        heads_->push_back(element.header);
    return QM_Selection::SelectPriv(element.header, true);
}

bool SOSIFileCls::CreatePrim(std::size_t index)
{
    SOSIData& o = objects[index];
    if (importKind == 1 && (o.kind == SOSI_Punkt || o.kind == SOSI_Sverm || o.kind == SOSI_Tekst))
        return true;
    // Layer 1 serves objects whose type has no layer in the list. Lengths are compared first, then
    // the names without regard to case.
    currentLayer = 1;
    for (auto const& l : layers)
        if (l.name.length == o.objType.length && QM_String::CompareIgnoreCase(l.name, 0, o.objType, 0, 0) == 0) {
            currentLayer = l.index;
            break;
        }
    currentPen = defaultPen;
    currentLineType = defaultLineType;
    constraintFlag = false;
    // Set afresh for every object, so that nothing carries over from the one before. The type's
    // line type applies only together with constraints; its pen applies on its own.
    if (SOSIOType const* t = FindType(o.objType); t && t->import) {
        if (t->ownPen)
            currentPen = t->pen;
        constraintFlag = t->constraints;
        if (constraintFlag)
            currentLineType = t->lineType;
    }
    switch (o.kind) {
    case SOSI_Punkt:
        return o.coords.empty() || CreatePunkt(o.coords[0]);
    case SOSI_Sverm:
        return CreateSverm(o);
    case SOSI_Linje:
        return CreateLinje(o);
    case SOSI_Kurve:
        return CreateKurve(o);
    case SOSI_Bue:
    case SOSI_Buep:
        return CreateBue(o);
    case SOSI_Sirkel:
    case SOSI_Sirkelp:
        return CreateSirkel(o);
    case SOSI_Bezier:
        return CreateBezier(o);
    case SOSI_Tekst:
        return CreateTekst(o);
    case SOSI_Flate:
        return CreateFlate(o);
    default:
        return true;
    }
}

bool SOSIFileCls::CreatePunkt(API_Coord3D const& p)
{
    if (Outside(p.x, p.y))
        return true;
    hotspot_.hotspot().pen = currentPen;
    hotspot_.hotspot().pos = {p.x - gOffset.x, p.y - gOffset.y};
    if (!Made(hotspot_, nullptr))
        return false;
    // Only import kind 0 makes managed points: they are observed and carry a record with the
    // altitude, which the flat hotspot cannot show. The record is linked through the header that
    // Made has just used.
    if (importKind != 0)
        return true;
    (void)ACAPI_Element_AttachObserver(hotspot_.header.guid);
    UserData rec;
    rec.z = p.z;
    rec.withNumber = false;
    rec.number = pointDefaults.number;
    return rec.LinkEntity(Entity_Point, hotspot_.header);
}

bool SOSIFileCls::CreateBinde(API_Coord3D const& a, API_Coord3D const& b)
{
    // Both ends must be inside, so a constraint is never tied to a point that CreatePunkt left
    // out.
    if (Outside(a.x, a.y) || Outside(b.x, b.y))
        return true;
    line_.line().linePen = currentPen;
    line_.line().ltypeInd = currentLineType;
    line_.line().begC = {a.x - gOffset.x, a.y - gOffset.y};
    line_.line().endC = {b.x - gOffset.x, b.y - gOffset.y};
    if (!Made(line_, nullptr))
        return false;
    (void)ACAPI_Element_AttachObserver(line_.header.guid);
    UserData rec;
    return rec.LinkEntity(Entity_Constraint, line_.header);
}

bool SOSIFileCls::CreateSverm(SOSIData& o)
{
    // Unlike a line, a swarm loses only the points outside the area; the rest are still made, as
    // bare hotspots without records.
    for (auto const& p : o.coords) {
        if (Outside(p.x, p.y))
            continue;
        hotspot_.hotspot().pen = currentPen;
        hotspot_.hotspot().pos = {p.x - gOffset.x, p.y - gOffset.y};
        if (!Made(hotspot_, nullptr))
            return false;
    }
    return true;
}

bool SOSIFileCls::CreateLinje(SOSIData& o)
{
    if (importKind == 1)
        return CreateObject(o.coords, o.objType);
    if (AnyOutside(o.coords) || o.coords.size() < 2)
        return true;
    // Two points make a plain line, more make one polyline. Fewer than two have already been left
    // out as nothing to draw.
    if (o.coords.size() == 2) {
        line_.line().linePen = currentPen;
        line_.line().begC = {o.coords[0].x - gOffset.x, o.coords[0].y - gOffset.y};
        line_.line().endC = {o.coords[1].x - gOffset.x, o.coords[1].y - gOffset.y};
        return Made(line_, nullptr);
    }
    API_ElementMemo memo{};
    const std::size_t n = o.coords.size();
    // Polygon coordinates are counted from 1 and entry 0 stays unused, hence n + 1. Four points
    // need five entries, and pends holds 0 and 4; its first entry is 0 from the zero-filled
    // allocation.
    memo.coords = NewHandle<API_Coord>(n + 1);
    memo.pends = NewHandle<Int32>(2);
    if (!memo.coords || !memo.pends) {
        (void)ACAPI_DisposeElemMemoHdls(&memo);
        return false;
    }
    for (std::size_t i = 0; i < n; ++i)
        (*memo.coords)[i + 1] = {o.coords[i].x - gOffset.x, o.coords[i].y - gOffset.y};
    (*memo.pends)[1] = Int32(n);
    polyline_.polyLine().poly = {Int32(n), 1, 0};
    polyline_.polyLine().linePen = currentPen;
    return Made(polyline_, &memo);
}

bool SOSIFileCls::CreateKurve(SOSIData& o)
{
    if (importKind == 1)
        return CreateObject(o.coords, o.objType);
    if (importKind == 2)
        return CreateLinje(o);
    const bool closed = o.IsClosed();
    std::vector<API_Elem_Head> heads;
    // Points at a local list, so it is cleared after the loop. Failures therefore end the loop
    // through `ok` and do not return directly.
    heads_ = group ? &heads : nullptr;
    bool ok = true;
    for (std::size_t i = 0; i < o.coords.size() && ok; ++i) {
        const bool last = i + 1 == o.coords.size();
        // The last coordinate of a closed curve repeats the first and gets no second hotspot, but
        // the constraint leading to it is still made. Four coordinates of a closed triangle give
        // three points and three constraints.
        if (!(closed && last))
            ok = CreatePunkt(o.coords[i]);
        if (ok && !last && constraintFlag)
            ok = CreateBinde(o.coords[i], o.coords[i + 1]);
    }
    heads_ = nullptr;
    // A single element cannot form a group, so grouping needs at least two.
    if (ok && group && heads.size() > 1) {
        GS::Array<API_Elem_Head> list;
        for (auto const& h : heads)
            list.Push(h);
        ok = ACAPI_Element_Tool(list, APITool_Group, nullptr) == NoError;
    }
    return ok;
}

bool SOSIFileCls::CreateBue(SOSIData& o)
{
    QM_Arc arc;
    ArcFromBUE(o, arc);
    return CreateCurve(o, arc, false);
}

bool SOSIFileCls::CreateSirkel(SOSIData& o)
{
    QM_Arc arc;
    CircleFromSIRKEL(o, arc);
    return CreateCurve(o, arc, true);
}

bool SOSIFileCls::CreateCurve(SOSIData& o, QM_Arc& arc, bool whole)
{
    // The geometry helpers leave no radius when the data defines no arc. That object is skipped
    // and the import continues. A positive radius also implies that there is a first coordinate,
    // whose altitude is used below.
    if (arc.radiusX <= 0)
        return true;
    std::vector<API_Coord3D> pts;
    if (importKind == 1) {
        QM_List<API_Coord3D> list;
        // Library objects hold points only, so the arc is divided by the settings from the
        // segmentation dialog. The other kinds keep a true arc and use the sampled points just for
        // the area test.
        arc.GetArcCos3D(list, gNArcDiv, gNArcDivR, gRlim);
        for (QM_Long i = 0; i < list.count; ++i)
            pts.push_back({(*list.handle)[i].x, (*list.handle)[i].y, o.coords[0].z});
        return CreateObject(pts, o.objType);
    }
    if (!ArcCos(o, arc, kSOSIArcSteps, pts))
        return false;
    if (AnyOutside(pts))
        return true;
    API_Element& element = whole ? circle_ : arc_;
    element.arc().linePen = currentPen;
    element.arc().origC = {arc.origin.x - gOffset.x, arc.origin.y - gOffset.y};
    element.arc().r = arc.radiusX;
    element.arc().begAng = whole ? 0 : arc.begAng;
    // ArcFromBUE lets the end run past 2π. An arc from 7π/4 with a sweep of π/2 ends at 9π/4,
    // which is brought back to π/4.
    element.arc().endAng = whole ? kTwoPi : std::fmod(arc.endAng, kTwoPi);
    if (whole)
        element.arc().mainAxisDir = 0;
    element.arc().ratio = 1;
    element.arc().whole = whole;
    return Made(element, nullptr);
}

bool SOSIFileCls::CreateBezier(SOSIData& o)
{
    // An object takes the dialog's number of divisions but at least 3; otherwise a fixed number is
    // used, as the points only serve the area test.
    const long n = importKind == 1 ? (gNArcDiv > 2 ? long(gNArcDiv) : 3) : kSOSIArcSteps;
    std::vector<API_Coord3D> along;
    if (!SplineCosByNSubs(o, n, along))
        return false;
    if (AnyOutside(along))
        return true;
    if (importKind == 1)
        return CreateObject(along, o.objType);
    std::vector<API_Coord> points;
    std::vector<API_SplineDir> dirs;
    // Fewer than two curve points make no spline, so the object is skipped without failing.
    if (!SplineFromBEZIER(o, points, dirs))
        return true;
    API_ElementMemo memo{};
    // Spline coordinates and directions are counted from 0, unlike the polygon coordinates in
    // CreateLinje, so no extra entry is needed.
    memo.coords = NewHandle<API_Coord>(points.size());
    memo.bezierDirs = NewHandle<API_SplineDir>(dirs.size());
    if (!memo.coords || !memo.bezierDirs) {
        (void)ACAPI_DisposeElemMemoHdls(&memo);
        return false;
    }
    for (std::size_t i = 0; i < points.size(); ++i) {
        (*memo.coords)[i] = {points[i].x - gOffset.x, points[i].y - gOffset.y};
        (*memo.bezierDirs)[i] = dirs[i];
    }
    spline_.spline().linePen = currentPen;
    spline_.spline().closed = false;
    return Made(spline_, &memo);
}

bool SOSIFileCls::CreateTekst(SOSIData& o)
{
    if (o.coords.empty() || Outside(o.coords[0].x, o.coords[0].y))
        return true;
    double angle = 0;
    if (o.coords.size() >= 3) {
        // The text runs in the direction from the third coordinate to the second. Third at (0,0)
        // and second at (0,5) give π/2. If the two coincide there is no direction and the angle
        // stays 0.
        const double dx = o.coords[1].x - o.coords[2].x, dy = o.coords[1].y - o.coords[2].y;
        if (std::fabs(dx) >= 1e-5 || std::fabs(dy) >= 1e-5) {
            angle = std::atan2(dy, dx);
            if (angle < 0)
                angle += kTwoPi;
        }
    }
    std::string content;
    std::vector<Int16> starts;
    for (std::size_t i = 0; i < o.texts.size(); ++i) {
        // The break is added before the start is noted, so the start points at the line's first
        // byte. The texts "ab" and "cde" give one content of six bytes with starts 0 and 3.
        if (i > 0)
            content += '\n';
        // Line starts count bytes: a text past their range has none.
        if (o.texts.size() > 1 && content.size() <= std::size_t(SHRT_MAX))
            starts.push_back(Int16(content.size()));
        content += o.texts[i];
    }
    // Starts are passed on for all lines or for none; an incomplete list would not match the line
    // count.
    if (starts.size() != (o.texts.size() > 1 ? o.texts.size() : 0))
        starts.clear();
    API_ElementMemo memo{};
    // The extra byte stays zero from the allocation and closes the text.
    memo.textContent = NewHandle<char>(content.size() + 1);
    if (!memo.textContent)
        return false;
    std::memcpy(*memo.textContent, content.data(), content.size());
    if (!starts.empty()) {
        memo.textLineStarts = NewHandle<Int16>(starts.size());
        if (!memo.textLineStarts) {
            (void)ACAPI_DisposeElemMemoHdls(&memo);
            return false;
        }
        std::copy(starts.begin(), starts.end(), *memo.textLineStarts);
    }
    text_.text().pen = currentPen;
    text_.text().loc = {o.coords[0].x - gOffset.x, o.coords[0].y - gOffset.y};
    text_.text().angle = angle;
    text_.text().nLine = Int32(o.texts.size());
    return Made(text_, &memo);
}

bool SOSIFileCls::CreateFlate(SOSIData& o)
{
    // Each ring becomes an element of its own, so an inner ring is a separate area and not a hole
    // in the first.
    for (auto const& ring : o.parts) {
        if (AnyOutside(ring))
            return true;  // the rings after it are not made either
        if (importKind == 1) {
            if (!CreateObject(ring, o.objType))
                return false;
            continue;
        }
        const std::size_t n = ring.size();
        API_ElementMemo memo{};
        memo.coords = NewHandle<API_Coord>(n + 1);
        memo.pends = NewHandle<Int32>(2);
        if (!memo.coords || !memo.pends) {
            (void)ACAPI_DisposeElemMemoHdls(&memo);
            return false;
        }
        for (std::size_t i = 0; i < n; ++i)
            (*memo.coords)[i + 1] = {ring[i].x - gOffset.x, ring[i].y - gOffset.y};
        (*memo.pends)[1] = Int32(n);
        hatch_.hatch().poly = {Int32(n), 1, 0};
        hatch_.hatch().contPen = currentPen;
        hatch_.hatch().fillPen = currentPen;
        if (!Made(hatch_, &memo))
            return false;
    }
    return true;
}

// Only tests a contour: `changed` is 0 when regularizing gives back one polygon equal to the one
// given, and 1 when it is altered, split or vanishes. The regularized shape is discarded. False
// means that the test itself could not be done.
bool SOSIFileCls::Regularize(QM_List<QM_Coord3DLong>& list, short& changed)
{
    changed = 0;
    QM_HPoly hpoly;
    hpoly.Set(list);
    QM_Poly2DAC given;
    if (!given.Set(hpoly))
        return false;
    GS::VAArray<Geometry::Polygon2DData> result;
    if (Geometry::RegularizePolygon2DData(nullptr, given.data, &result, false, 2) != NoError) {
        QM_Polys2DAC::Kill(result, true);
        return false;
    }
    if (result.GetSize() == 1) {
        QM_Poly2DAC one;
        changed = one.Set(result[1]) && one.Equals(given) ? 0 : 1;
    } else {
        changed = 1;
    }
    // The result owns host memory and has to be released on the error path as well as here.
    QM_Polys2DAC::Kill(result, true);
    return true;
}

bool SOSIFileCls::CreateObject(std::vector<API_Coord3D> const& points, QM_String const& type)
{
    if (points.empty())
        return true;
    API_Element defaults{};
    // The defaults are fetched for the parameters in the memo; the element placed is object_,
    // prepared in CreateData.
    defaults.header.typeID = API_ObjectID;
    API_ElementMemo memo{};
    if (ACAPI_Element_GetDefaults(&defaults, &memo) != NoError) {
        (void)ACAPI_DisposeElemMemoHdls(&memo);
        return false;
    }
    QM_List<QM_Coord3DLong> list;
    for (auto const& p : points)
        list.AddData(QM_Coord3DLong{{p.x - gOffset.x, p.y - gOffset.y, p.z}, 0}, -1);
    API_Coord3D const& a = points.front();
    API_Coord3D const& b = points.back();
    short changed = 0;
    // Closure is judged in plan first. If the altitudes agree too, the last point is marked with
    // -1 and the contour tested. If only z differs, the first point is added again: a line from
    // (0,0,5) back to (0,0,8) gets (0,0,5) as its final point. An open line keeps `changed` at 0.
    if (std::fabs(a.x - b.x) < kSOSISame && std::fabs(a.y - b.y) < kSOSISame) {
        if (std::fabs(a.z - b.z) < kSOSISame) {
            (*list.handle)[list.count - 1].status = -1;
            if (!Regularize(list, changed)) {
                (void)ACAPI_DisposeElemMemoHdls(&memo);
                return false;
            }
        } else {
            list.AddData(QM_Coord3DLong{{a.x - gOffset.x, a.y - gOffset.y, a.z}, 0}, -1);
        }
    }
    SOSIObjLP lp;
    lp.Bind(memo.params);
    short one = 1, pen = currentPen;
    // A copy, because the parameter writer takes its value by reference and `type` is const.
    QM_String t = type;
    const bool ok = lp.ShrtPar(one, 3, 1) && lp.ShrtPar(pen, 2, 1) && lp.StrPar(t, 0, 1) && lp.ShrtPar(changed, 4, 1) &&
                    lp.XYZ(list, 1);
    memo.params = lp.params;  // a write may have grown the handle
    // The handle has been taken over by now, so disposing of the memo releases the current one
    // even when a write failed.
    if (!ok) {
        (void)ACAPI_DisposeElemMemoHdls(&memo);
        return false;
    }
    object_.header.layer = currentLayer;
    return Made(object_, &memo);
}
