// The GIS-object import of a shapefile: the GIS objects of the loaded libraries, a new one made
// from GIS_PROTOTYPE for the chosen fields, and one object element a polyline or polygon part,
// its coordinates in "XYZ" and its row's cells in its field parameters, in one undo step.
#include "ProjectData.h"
#include "SHPFile.h"

#include "Errors.h"
#include "FeatureFlows.h"
#include "ImportHost.h"
#include "Main.h"
#include "ObjectLP.h"
#include "Point.h"
#include "Utils.h"
#include "QM_Dialogs.h"
#include "QM_Elements.h"
#include "QM_General.h"
#include "QM_Guard.h"
#include "QM_Language.h"
#include "QM_LibPart.h"
#include "QM_Params.h"
#include "QM_Poly.h"
#include "QM_Selection.h"
#include "QM_StringUnits.h"

#include "API/ElementEdit.h"
#include "API/HostErrors.h"
#include "API/LibPart.h"
#include "API/UserInterface.h"
#include "Geometry/Polygon2DData.h"
#include "IO/Folder.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

// Chooses or builds a library part derived from GIS_SUBTYPE, then places one object for each
// usable part of a shape. SHAPELoad drives it all inside one undo step: read and analyse the
// files, ask the user, resolve the library index, filter and move the shapes, create the elements.
// gParams carries parameter definitions from NewObject to UpdateParamsSect and field assignments
// to StoreDataFromDBFFile. gNFixParams splits every parameter list into fixed and own parameters,
// so it must be set before any of them is walked. newPart_ remembers a freshly made library file
// so that an unused one can be deleted.
std::vector<SHPParamData> gParams;
// Also the index of the first own parameter: with 12 fixed ones, 0 to 11 are fixed and the own
// ones start at 12.
long gNFixParams = 0;

namespace {

constexpr char const* kSubtypeName = "GIS_SUBTYPE";
constexpr char const* kPrototypeName = "GIS_PROTOTYPE";
constexpr char const* kLibraryFolder = "QVW_Library";
constexpr QM_Long kNoneOfThese = 181, kImportedData = 182;
constexpr API_ElemVariationID kGISVariation = ('G' << 24) | ('I' << 16) | ('S' << 8) | 'S';
constexpr GSType kAncestrySection = ('A' << 24) | ('N' << 16) | ('C' << 8) | 'S';
constexpr double kDegPerRad = 57.29577951308232;
// The mask of "XYZ"'s closing row of a polygon.
constexpr double kClosingMask = -1.0;
constexpr Int16 kParamFlags = 1;

// The length is bounded by the field, so a name that fills it without a closing zero is not read
// past its end.
std::string ParamName(API_AddParType const& p) { return std::string(p.name, strnlen(p.name, sizeof p.name)); }

QM_String ParamDescription(API_AddParType const& p)
{
    std::size_t n = 0;
    while (n < std::size_t(API_NameLen) && p.uDescname[n] != 0)
        ++n;
    return QM_FromUnits(p.uDescname, UInt32(n));
}

QM_String ParamText(API_AddParType const& p)
{
    std::size_t n = 0;
    while (n < std::size_t(API_UAddParStrLen) && p.value.uStr[n] != 0)
        ++n;
    return QM_FromUnits(p.value.uStr, UInt32(n));
}

// `cap` counts the closing zero and must be at least 1: with a cap of 256, at most 255 units are
// copied and longer text is cut.
void SetUnits(GS::UniChar* field, std::size_t cap, QM_String const& text)
{
    const std::size_t n = std::min<std::size_t>(QM_UnitCount(text), cap - 1);
    for (std::size_t k = 0; k < n; ++k)
        field[k] = QM_Units(text)[k];
    field[n] = 0;
}

// A parameter list the guard disposes of.
struct ParamHandle {
    // Owns the list. Count() gives 0 for a null handle, so loops over it do nothing, while the
    // index operator checks neither null nor range.
    API_AddParType** h = nullptr;
    ~ParamHandle() { ACAPI_DisposeAddParHdl(&h); }
    QM_Long Count() const { return h ? QM_ParamsCount(h) : 0; }
    API_AddParType& operator[](QM_Long i) const { return (*h)[i]; }
};

// An empty result means the subtype was not found, and the callers test for that.
std::string SubtypeUnID()
{
    QM_String unID;
    if (!QM_LibPart::OwnUnID(QM_String(kSubtypeName), APILib_ObjectID, unID))
        return std::string();
    return QM_ToAppBytes(unID);
}

// Every library index of a GIS object: a part whose parent is GIS_SUBTYPE, GIS_PROTOTYPE aside.
template <class Each>
bool EachGISObject(Each&& each)
{
    // Calls `each` with the library index and the name. False means the subtype or the part count
    // could not be had; a single part that cannot be read is just skipped.
    const std::string subtype = SubtypeUnID();
    Int32 n = 0;
    if (subtype.empty() || ACAPI_LibPart_GetNum(&n) != NoError)
        return false;
    for (Int32 i = 1; i <= n; ++i) {
        API_LibPart rec{};
        rec.index = i;
        if (ACAPI_LibPart_Get(&rec) != NoError)
            continue;
        // The host allocates the location for the caller, so it is freed here, before any of the
        // tests below can skip to the next part.
        delete rec.location;
        // Compares the direct parent, so a part derived from another GIS object is not listed.
        if (rec.missingDef || rec.typeID != APILib_ObjectID || subtype != rec.parentUnID)
            continue;
        const QM_String name = QM_FromUnits(rec.docu_UName, UInt32(std::char_traits<char16_t>::length(
                                                                  reinterpret_cast<char16_t const*>(rec.docu_UName))));
        if (SHPSameText(name, QM_String(kPrototypeName)))
            continue;
        each(QM_Long(i), name);
    }
    return true;
}

// Kind 1 fits text and kind 0 fits an integer; a negative kind, such as -2 for two decimals, fits
// a length, angle or real number.
bool FieldSuits(DBFFieldData const& f, long type)
{
    if (f.kind == 1)
        return type == APIParT_CString;
    if (f.kind == 0)
        return type == APIParT_Integer;
    return type == APIParT_Length || type == APIParT_Angle || type == APIParT_RealNum;
}

QM_Long ObjectIndex(QM_String const& name) { return QM_LibPart::Index(name, APILib_ObjectID); }

}  // namespace

long GISFixedParamCount()
{
    ParamHandle p;
    QM_Long n = 0;
    const QM_Long sub = ObjectIndex(QM_String(kSubtypeName));
    if (sub < 1 || !QM_LibPart::Params(sub, &p.h, nullptr, nullptr, &n))
        return 0;
    return long(p.Count());
}

bool GetGISObjects(std::vector<QM_String>& out)
{
    out.clear();
    const bool ok = EachGISObject([&](QM_Long, QM_String const& name) { out.push_back(name); });
    // The dialogs' objectIndex points into this sorted order, so the list must not be reordered
    // after the user has chosen.
    std::sort(out.begin(), out.end(), [](QM_String const& a, QM_String const& b) { return a < b; });
    return ok;
}

void ParametersFromLibrary(QM_String const& objectName)
{
    gParams.clear();
    const QM_Long index = ObjectIndex(objectName);
    ParamHandle p;
    if (index < 1 || !QM_LibPart::Params(index, &p.h, nullptr, nullptr, nullptr))
        return;
    for (QM_Long i = gNFixParams; i < p.Count(); ++i) {
        API_AddParType const& r = p[i];
        if (ParamName(r) == "XYZ")
            continue;
        SHPParamData d;
        d.name = QM_String(ParamName(r).c_str());
        d.description = ParamDescription(r);
        d.type = long(r.typeID);
        // Only a simple parameter holds its value in the record itself; an array parameter keeps
        // the empty text or the zero.
        if (r.typeID == APIParT_CString) {
            d.stringValue = r.typeMod == API_ParSimple ? ParamText(r) : QM_String();
        } else if (r.typeMod == API_ParSimple) {
            // The host stores angles in radians and gParams holds degrees here: 1.5708 becomes
            // about 90.
            d.value = r.typeID == APIParT_Angle ? r.value.real * kDegPerRad : r.value.real;
        }
        gParams.push_back(d);
    }
}

void ShapeCls::GetGISObjectWithFields()
{
    // Entry 0 is the "none" choice, so real matches start at 1; SHAPELoad relies on this when it
    // tests for an index above 0.
    loadData.matchingObjects.clear();
    loadData.matchingObjects.push_back(ImportText(kNoneOfThese));
    std::vector<std::pair<QM_String, QM_Long>> found;
    (void)EachGISObject([&](QM_Long index, QM_String const& name) { found.emplace_back(name, index); });
    std::sort(found.begin(), found.end(), [](auto const& a, auto const& b) { return a.first < b.first; });
    for (auto const& [name, index] : found) {
        ParamHandle p;
        if (!QM_LibPart::Params(index, &p.h, nullptr, nullptr, nullptr) || p.Count() < QM_Long(fields.size()))
            continue;
        // Every field of the table needs a parameter with its name as description and a fitting
        // type. Further parameters of the object do not matter.
        bool all = true;
        for (DBFFieldData const& f : fields) {
            bool match = false;
            for (QM_Long i = 0; i < p.Count() && !match; ++i)
                match = SHPSameText(ParamDescription(p[i]), f.name) && FieldSuits(f, long(p[i].typeID));
            all = all && match;
        }
        if (all)
            loadData.matchingObjects.push_back(name);
    }
}

bool UpdateParamsSect(QM_String const& name, QM_List<QM_LibPartSection>* sections)
{
    (void)name;
    if (!sections)
        return false;
    // Takes the first parameter section and points into the list's own storage, so the list must
    // not be resized while `pard` is in use.
    QM_LibPartSection* pard = nullptr;
    for (QM_Long i = 0; i < sections->count && !pard; ++i)
        if ((*sections->handle)[i].IsParameters())
            pard = &(*sections->handle)[i];
    if (!pard || !pard->data)
        return false;
    auto** records = reinterpret_cast<API_AddParType**>(pard->data);
    // Clamped to the real count, so a list shorter than the fixed parameters is not overrun.
    const QM_Long fixed = std::min<QM_Long>(QM_Long(gNFixParams), QM_ParamsCount(records));
    // What follows the fixed parameters is replaced: its own handles go first.
    for (QM_Long i = fixed; i < QM_ParamsCount(records); ++i) {
        // A record owns its array and its parameter handle. Both are released while the record
        // still exists, since shrinking the block would lose the only pointers to them.
        API_AddParType& p = (*records)[i];
        if (p.typeMod == API_ParArray && p.value.array)
            BMKillHandle(&p.value.array);
        if (p.paramHandle)
            BMKillHandle(&p.paramHandle);
    }
    // The block may grow or shrink: 12 fixed parameters and 4 in gParams give 16 records, whatever
    // the prototype had.
    const QM_Long total = fixed + QM_Long(gParams.size());
    GSHandle resized = BMReallocHandle(reinterpret_cast<GSHandle>(records), GSSize(total * QM_Long(sizeof(API_AddParType))),
                                       0, 0);
    if (!resized) {
        // The records past the fixed ones no longer own anything.
        for (QM_Long i = fixed; i < QM_ParamsCount(records); ++i)
            std::memset(&(*records)[i], 0, sizeof(API_AddParType));
        return false;
    }
    // The block may have moved, so both the working pointer and the section must take the new
    // handle.
    records = reinterpret_cast<API_AddParType**>(resized);
    pard->data = resized;
    long counters[6] = {0, 0, 0, 0, 0, 0};  // title, text, integer, real, length, angle
    for (std::size_t k = 0; k < gParams.size(); ++k) {
        SHPParamData const& d = gParams[k];
        API_AddParType& p = (*records)[fixed + QM_Long(k)];
        // Records may be fresh memory or leftovers of the replaced parameters, so each is zeroed
        // before it is filled.
        std::memset(&p, 0, sizeof p);
        char const* prefix = "R_";
        long* counter = &counters[3];
        switch (d.type) {
        case APIParT_Title: prefix = "C_", counter = &counters[0]; break;
        case APIParT_CString: prefix = "T_", counter = &counters[1]; break;
        case APIParT_Integer: prefix = "I_", counter = &counters[2]; break;
        case APIParT_Length: prefix = "L_", counter = &counters[4]; break;
        case APIParT_Angle: prefix = "A_", counter = &counters[5]; break;
        default: break;
        }
        // Each type counts on its own from 1: a title, two texts and a real number become C_1,
        // T_1, T_2 and R_1.
        const std::string pname = prefix + std::to_string(++*counter);
        // Copies at most one byte less than the field; the zeroing above leaves the last byte as
        // the terminator.
        std::strncpy(p.name, pname.c_str(), sizeof p.name - 1);
        SetUnits(p.uDescname, API_NameLen, d.description);
        p.typeID = API_AddParID(d.type);
        p.typeMod = API_ParSimple;
        p.flags = d.type == APIParT_Title ? 0 : kParamFlags;
        p.index = Int32(fixed + QM_Long(k));
        // Relies on the host's type codes running from integer to real number without a gap.
        // Titles and texts keep a zeroed value.
        if (d.type >= APIParT_Integer && d.type <= APIParT_RealNum)
            p.value.real = d.value;
    }
    return true;
}

bool ShapeCls::NewObject(ShapeLoadAsk const& ask, QM_String& name, long protoIndex)
{
    if (!ask.name(name))
        return false;
    // gParams is rebuilt as the title followed by the selected fields in the order of `fields`; a
    // cancelled name leaves it untouched.
    gParams.clear();
    SHPParamData title;
    title.type = APIParT_Title;
    title.description = ImportText(kImportedData);
    gParams.push_back(title);
    for (DBFFieldData const& f : fields) {
        if (!f.selected)
            continue;
        // The name stays empty because UpdateParamsSect makes one. The field's name goes into the
        // description, by which StoreDataFromDBFFile later finds the cell.
        SHPParamData d;
        d.description = f.name;
        d.type = f.kind == 1 ? APIParT_CString : (f.kind == 0 ? APIParT_Integer : APIParT_RealNum);
        gParams.push_back(d);
    }
    QM_Location folder = QM_Location::AddOnLocation(true);
    const char separator[2] = {kv::kPathSeparator, 0};
    folder.path += separator;
    folder.path += kLibraryFolder;
    const QM_String subtype(SubtypeUnID().c_str());
    QM_List<QM_LibPartSection> sections;
    // Evaluated left to right: without a subtype nothing is loaded, and the sections must be
    // loaded before their parameters can be replaced.
    bool ok = subtype.length != 0 && QM_LibPart::Sections(protoIndex, sections, nullptr) &&
              UpdateParamsSect(name, &sections);
    if (ok) {
        // The ancestry section copied from the prototype is dropped before Create receives the
        // subtype's ID.
        QM_LibPart::SectionRemove(sections, kAncestrySection);
        QM_Long made = -1;
        // The folder and the documentation name: the file is that name in it, exactly.
        ok = QM_LibPart::Create(protoIndex, folder, sections, true, false, name, subtype, true, nullptr, nullptr,
                                nullptr, true, nullptr, &made, nullptr) &&
             QM_LibPart::Location(made, newPart_);
        if (!ok)
            RemoveNewPart();
    }
    if (!ok)
        Errors(Err_ObjectCreate, -1);
    return ok;
}

void ShapeCls::RemoveNewPart()
{
    // An empty path means there is no file to delete, so a call without a new object, or a second
    // call, does nothing.
    if (newPart_.path.length == 0)
        return;
    IO::Location where(newPart_);
    IO::Name leaf;
    // The leaf name is read first because the next call strips it from `where`, which then names
    // the folder that does the deleting.
    if (where.GetLastLocalName(&leaf) == NoError && where.DeleteLastLocalName() == NoError) {
        IO::Folder folder(where);
        (void)folder.Delete(leaf);
    }
    (void)ACAPI_Environment_ReloadLibraries();
    newPart_ = QM_Location();
}

void ShapeCls::CompensatingPolys()
{
    const double ox = gOffset.x, oy = gOffset.y;
    // Moves shapes from file to plan coordinates: with an offset of 500000, x 500120 becomes 120.
    // Heights stay, and an offset within the tolerance on both axes is skipped.
    if (std::fabs(ox) >= kSHPTolerance || std::fabs(oy) >= kSHPTolerance)
        for (auto& e : entities) {
            e.x -= ox;
            e.y -= oy;
            for (auto& part : e.parts)
                for (auto& v : part.vertices) {
                    v.x -= ox;
                    v.y -= oy;
                }
        }
    if (!loadData.limitImport)
        return;
    // The limits were given in file coordinates, so they are moved by the same offset as the
    // vertices, then widened by the tolerance so that a point on the edge counts as inside.
    const double xmin = loadData.limitBox[0] - ox - kSHPTolerance, ymin = loadData.limitBox[1] - oy - kSHPTolerance;
    const double xmax = loadData.limitBox[2] - ox + kSHPTolerance, ymax = loadData.limitBox[3] - oy + kSHPTolerance;
    auto outside = [&](double x, double y) { return x < xmin || x > xmax || y < ymin || y > ymax; };
    for (auto& e : entities) {
        if (e.shapeType == SHP_Point || e.shapeType == SHP_PointZ)
            e.pointState = outside(e.x, e.y) ? 3 : 0;
        // One vertex outside marks the whole part, which CreateData then leaves out; parts are not
        // clipped at the limit.
        for (auto& part : e.parts)
            for (auto const& v : part.vertices)
                if (outside(v.x, v.y)) {
                    part.state = 3;
                    break;
                }
    }
}

bool SHPPolyData::Regularize(short& status, bool* refused) const
{
    status = 0;
    if (refused)
        *refused = false;
    QM_List<API_Coord> plan;
    std::size_t n = vertices.size();
    // The ring's own closing copy of its first vertex: the polygon closes itself.
    if (n > 1 && std::fabs(vertices[0].x - vertices[n - 1].x) < kSHPTolerance &&
        std::fabs(vertices[0].y - vertices[n - 1].y) < kSHPTolerance)
        --n;
    // Too few vertices is a property of the shape, so `refused` stays false. A ring A, B, A counts
    // two here and goes on.
    if (n < 2)
        return false;
    plan.SetSize(QM_Long(n), false);
    QM_Poly poly;
    QM_Poly2DAC in;
    // The count shows whether the list got its memory; if not, `poly` stays empty and the test
    // below reports a refusal.
    if (plan.count == QM_Long(n)) {
        for (std::size_t i = 0; i < n; ++i)
            (*plan.handle)[i] = {vertices[i].x, vertices[i].y};
        poly.Set(plan, true);
    }
    // The lists not made: the host refused memory, which is no property of the part.
    if (plan.count != QM_Long(n) || poly.VertexCount() < 2 || !in.Set(poly)) {
        if (refused)
            *refused = true;
        return false;
    }
    GS::VAArray<Geometry::Polygon2DData> out;
    const GSErrCode err = Geometry::RegularizePolygon2DData(
        nullptr, in.data, &out, true, Int32(Geometry::HoleHandling::KeepGiven));
    // The host regularises every consistent polygon: an error is its refusal.
    bool ok = err == NoError && out.GetSize() > 0;
    bool same = false;
    // One resulting polygon equal to the input means nothing was changed. Several results leave
    // `same` false, so a ring split in two gives status 1.
    if (ok && out.GetSize() == 1) {
        QM_Poly2DAC result;
        ok = result.Set(out[1]);
        same = ok && result.Equals(in);
    }
    // Releases the host's result after the comparison and ahead of the failure return, so both
    // outcomes free it.
    QM_Polys2DAC::Kill(out, true);
    if (!ok) {
        if (refused)
            *refused = true;
        return false;
    }
    status = same ? 0 : 1;
    return true;
}

void ShapeCls::StoreDataFromDBFFile(long count, API_ElementMemo& memo, std::int64_t row)
{
    if (!memo.params)
        return;
    // Starts behind the fixed parameters and stops at the smaller of the given count and the real
    // one.
    for (long i = gNFixParams; i < count && i < long(QM_ParamsCount(memo.params)); ++i) {
        API_AddParType& p = (*memo.params)[i];
        QM_String key = ParamDescription(p);
        // With choice 3 the user assigned fields by hand, so the field is looked up in gParams by
        // parameter name. Otherwise the parameter's description is itself the field's name.
        if (loadData.objectChoice == 3) {
            key = QM_String();
            const QM_String name(ParamName(p).c_str());
            for (SHPParamData const& d : gParams)
                if (SHPSameText(d.name, name))
                    key = d.field;
        }
        for (std::size_t f = 0; f < fields.size(); ++f) {
            if (!SHPSameText(fields[f].name, key) || p.typeMod != API_ParSimple)
                continue;
            // A row the table does not have gives an empty cell, so a number parameter then
            // becomes 0.
            const std::string cell = Cell(row, f);
            if (fields[f].kind == 1) {
                // Text goes into text parameters and numbers into the others; on a mismatch the
                // parameter keeps its value.
                if (p.typeID == APIParT_CString)
                    SetUnits(p.value.uStr, API_UAddParStrLen, DBFText(cell));
            } else if (p.typeID != APIParT_CString) {
                const double v = CellNumber(cell);
                // A field without decimals is cut towards zero: 12.7 gives 12 and -12.7 gives -12.
                p.value.real = fields[f].kind == 0 ? std::trunc(v) : v;
            }
            break;
        }
    }
}

bool ShapeCls::CreateElems(SHPPolyData const& part, long libIndex, API_AddParType** dialogParams, std::int64_t row,
                           bool closed, bool& made)
{
    short status = 0;
    bool refused = false;
    // A ring whose shape cannot be regularised is skipped and counts as success, so the import
    // goes on. A refusal by the host returns false and ends it.
    if (closed && (part.vertices.size() < 2 || !part.Regularize(status, &refused)))
        return !refused;
    if (part.vertices.empty())
        return true;
    // Each element gets its own fresh list, since the array size and the cell values below differ
    // from part to part.
    ParamHandle own;
    if (!QM_LibPart::Params(libIndex, &own.h, nullptr, nullptr, nullptr) || !own.h)
        return false;
    // The subtype's list serves just for its names, which tell what to copy from the dialog.
    ParamHandle fixed;
    const QM_Long sub = ObjectIndex(QM_String(kSubtypeName));
    if (sub < 1 || !QM_LibPart::Params(sub, &fixed.h, nullptr, nullptr, nullptr))
        return false;
    API_Element object{};
    object.header.typeID = API_ObjectID;
    if (ACAPI_Element_GetDefaults(&object, nullptr) != NoError)
        return false;
    object.header.floorInd = CurrentStory();
    object.object().libInd = Int32(libIndex);
    // With the object at the origin and not rotated, the "XYZ" rows can hold plan coordinates as
    // they are.
    object.object().pos = {0, 0};
    object.object().angle = 0;

    QM_Params target;
    target.Bind(own.h);
    QM_Params source;
    source.Bind(dialogParams);
    // Carries the user's dialog values over for the fixed parameters. The three names left out are
    // set from the part and the globals further down; without a dialog list nothing is copied.
    for (QM_Long i = 0; dialogParams && i < fixed.Count(); ++i) {
        const std::string n = ParamName(fixed[i]);
        if (n == "XYZ" || n == "quiota_base" || n == "language")
            continue;
        const QM_String qn(n.c_str());
        (void)source.CopyParamTo(target, qn, qn, false, false);
    }
    // One row a vertex; a polygon's own closing vertex gives way to the closing row.
    std::size_t n = part.vertices.size();
    if (closed && n > 1 && std::fabs(part.vertices[0].x - part.vertices[n - 1].x) < kSHPTolerance &&
        std::fabs(part.vertices[0].y - part.vertices[n - 1].y) < kSHPTolerance)
        --n;
    // A square stored as 5 vertices with its closing copy has n = 4 and gets 5 rows; an open line
    // of 3 vertices gets 3.
    const QM_Long rows = QM_Long(n + (closed ? 1 : 0));
    const QM_String xyz("XYZ");
    // Four columns a row: x, y, z and the mask. This must come before the values are written.
    if (target.ReDimArrayParam(xyz, rows, 4, false) < 0)
        return false;
    for (QM_Long r = 0; r < rows; ++r) {
        // The row past the last vertex, present only for a polygon, falls back to vertex 0 and so
        // closes the ring.
        API_Coord3D const& v = part.vertices[std::size_t(r) < n ? std::size_t(r) : 0];
        (void)target.SetRealArrayParam(xyz, r, 0, v.x);
        (void)target.SetRealArrayParam(xyz, r, 1, v.y);
        (void)target.SetRealArrayParam(xyz, r, 2, v.z);
        if (closed && r == rows - 1)
            (void)target.SetRealArrayParam(xyz, r, 3, kClosingMask);
    }
    // gShapeH still at the empty value means no lowest height is known, and the base is then
    // written as 0.
    const bool unset = std::fabs(gShapeH - kSHPEmptyMin) < kSHPTolerance;
    (void)target.SetRealParam("quiota_base", unset ? 0.0 : gShapeH);
    (void)target.SetRealParam("language", double(gQM_Language) + 1);
    (void)target.SetRealParam("sbagliato", double(status));
    own.h = target.params;  // the list may have grown
    target.Bind(nullptr);
    source.Bind(nullptr);
    // The memo borrows the list; `own` disposes of it on return, after a failed creation too, so
    // the memo must not be disposed of as well.
    API_ElementMemo memo{};
    memo.params = own.h;
    StoreDataFromDBFFile(long(QM_ParamsCount(own.h)), memo, row);
    const GSErrCode err = QM_Element::Create(object, &memo, false);
    if (err != NoError)
        return false;
    // Set before the selection, so an element that exists counts as made even when selecting it
    // fails.
    made = true;
    return QM_Selection::SelectPriv(object.header, true);
}

bool ShapeCls::CreateData(QM_String const& objectName, long libIndex, API_AddParType** dialogParams, bool& made)
{
    (void)objectName;
    short phases = 1;
    InitPrg(phases);
    HostImportProgress host;
    host.Phase(ImportText(4), int(std::min<std::size_t>(entities.size(), INT_MAX)));
    bool ok = true;
    for (std::size_t i = 0; ok && i < entities.size(); ++i) {
        host.Step();
        SHPEntityData const& e = entities[i];
        // An entity with too small an area is left out as a whole, though its progress step is
        // already counted.
        if (e.polygonState == 1)
            continue;
        // These four types give objects; entities of other types are passed over without an error.
        const bool polygon = e.shapeType == SHP_Polygon || e.shapeType == SHP_PolygonZ;
        const bool polyline = e.shapeType == SHP_PolyLine || e.shapeType == SHP_PolyLineZ;
        if (!polygon && !polyline)
            continue;
        for (SHPPolyData const& part : e.parts) {
            // Outside the limited area: no object.
            if (part.state == 3)
                continue;
            // The result is kept in `ok`, which also stops the outer loop. All parts of an entity
            // use the same table row and so get the same cell values.
            if (!(ok = CreateElems(part, libIndex, dialogParams, e.row, polygon, made)))
                break;
        }
    }
    (void)ACAPI_Interface_CloseProcessWindow();
    return ok;
}

bool ShapeCls::SHAPELoad(ShapeLoadAsk const& ask)
{
    QM_Long prototype = -1;
    // Without the prototype the import ends here, before the undo step and the flag are started.
    if (!QM_General::GetLPIdxFullLib(QM_String(kPrototypeName), prototype, true, QM_String(), APILib_ObjectID))
        return false;
    // Must be set before any parameter list is split into fixed and own parts below.
    gNFixParams = GISFixedParamCount();
    bool made = false;
    short message = Err_None;
    gIsCreating = true;
    const GSErrCode err = QM_UndoableCommand(FeatureUndoName(), [&]() -> GSErrCode {
        // An early end returns NoError with `made` still false, so no message is shown and the
        // clean-up after the step still runs.
        if (!GetGISObjects(loadData.gisObjects) || !gMain.SwitchToPlan(false))
            return NoError;
        if (!geometry.AskForSHPFile() || !LoadDBFFile() || !geometry.ReadSHPFile())
            return NoError;
        // Point entities are left out, as objects are made from lines and polygons alone.
        DataToGISStructure(false);
        CheckPolys();
        ComputeExtent(false);
        // Needs the fields read from the table, and must run before the settings dialog, which
        // offers the matches it finds.
        GetGISObjectWithFields();
        PrepareLoadData();
        // This callback returns true on cancel, while `associate` and `name` return false.
        if (ask.settings(loadData))
            return NoError;
        gOffset.x = loadData.offset[0];
        gOffset.y = loadData.offset[1];
        if (loadData.heightsFromDBF && loadData.heightField >= 0)
            HeightsFromDBF();
        QM_String object;
        // Index 0 is the "none" entry and leads to the second dialog. A real match is used at
        // once, with its cells found by parameter description.
        if (loadData.objectIndex > 0 && std::size_t(loadData.objectIndex) < loadData.matchingObjects.size()) {
            object = loadData.matchingObjects[std::size_t(loadData.objectIndex)];
            loadData.objectChoice = 2;
        } else {
            if (!ask.associate(loadData))
                return NoError;
            // Choice 1 builds a new object. For the others objectIndex now points into gisObjects,
            // where 0 is a real object.
            if (loadData.objectChoice == 1) {
                if (!NewObject(ask, object, long(prototype)))
                    return NoError;
            } else if (loadData.objectIndex >= 0 && std::size_t(loadData.objectIndex) < loadData.gisObjects.size()) {
                object = loadData.gisObjects[std::size_t(loadData.objectIndex)];
            } else {
                return NoError;
            }
        }
        // Looked up by name for new and existing objects alike; an index below 1 means the library
        // does not have it.
        QM_Long index = ObjectIndex(object);
        if (index < 1) {
            message = Err_Settings;
            return APIERR_GENERAL;
        }
        // Holds the parameters as edited in the dialog until the step ends, because CreateData
        // copies from them for every part.
        ParamHandle chosen;
        const QM_String subtype(SubtypeUnID().c_str());
        const GSErrCode settings = QM_Dialog::ObjectSettings(&index, &chosen.h, QM_ToAppBytes(subtype).c_str(),
                                                             API_ObjectID, kGISVariation, true);
        // Cancelling here returns an error, so the step is rolled back, but `message` stays empty
        // and nothing is reported.
        if (settings == APIERR_CANCEL)
            return APIERR_CANCEL;
        QM_String docuName;
        if (settings != NoError || index < 1 || !QM_LibPart::DocuName(index, docuName)) {
            message = Err_Settings;
            return APIERR_GENERAL;
        }
        short phases = 1;
        InitPrgForImport(phases);
        HostImportProgress host;
        progress = &host;
        // Filtering comes first, while the vertices are still in file coordinates;
        // CompensatingPolys then moves them and marks the parts outside the limits.
        FilterPolys();
        progress = nullptr;
        CloseImportProgress();
        CompensatingPolys();
        if (!CreateData(docuName, long(index), chosen.h, made)) {
            message = Err_ObjectModifyCreate;
            return APIERR_GENERAL;
        }
        if (made)
            (void)ACAPI_Automate_Zoom(nullptr);
        return NoError;
    });
    // Covers refusals, cancelled dialogs and a run in which every part was skipped. After success
    // the flag stays set.
    if (err != NoError || !made) {
        gIsCreating = false;
        // A new object the import does not use stays out of the library.
        RemoveNewPart();
    }
    // Shown once the undo step has ended; inside it the code only records which message applies.
    if (message != Err_None)
        Errors(CodeErrs(message), -1);
    return err == NoError && made;
}
