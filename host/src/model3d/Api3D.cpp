// The ACAPI_ calls of the 3D model: 3D information, components, bounds,
// quantities, what the 3D window shows, and saving it as a library part.
#include "API/Model3D.h"

#include "Session.h"
#include "View3D.h"
#include "SessionLibrary.h"
#include "lib/LibraryManager.h"
#include "model3d/ElementModels.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <new>
#include <system_error>

using namespace kvhost::model3d;
namespace fs = std::filesystem;

namespace {

std::optional<GSErrCode> Refused(const char* service) { return kvhost::InjectedFailure(service); }

API_Box3D ToBox(const Box3& b) { return {b.xMin, b.yMin, b.zMin, b.xMax, b.yMax, b.zMax}; }

Int32 BodyIndexOf(const API_Guid& guid)
{
    SessionModels& m = Models();
    auto it = m.bodyIndex.find(guid);
    if (it != m.bodyIndex.end())
        return it->second;
    m.bodyOwner.push_back(guid);
    const Int32 index = Int32(m.bodyOwner.size());
    m.bodyIndex.emplace(guid, index);
    return index;
}

bool Asked(const void* field) { return static_cast<const unsigned char*>(field)[0] != 0; }

std::string Number(double v)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v + 0.0);
    return buf;
}

}  // namespace

GSErrCode ACAPI_Element_Get3DInfo(const API_Elem_Head& elemHead, API_ElemInfo3D* info3D)
{
    if (auto f = Refused("ACAPI_Element_Get3DInfo"))
        return *f;
    if (!info3D)
        return APIERR_BADPARS;
    ModelPtr model;
    if (GSErrCode err = ModelOf(elemHead.guid, model))
        return err;
    *info3D = {};
    if (model->Empty()) {
        info3D->fbody = 1;
        info3D->lbody = 0;
        return NoError;
    }
    info3D->fbody = info3D->lbody = BodyIndexOf(elemHead.guid);
    info3D->bounds = ToBox(model->Bounds());
    return NoError;
}

GSErrCode ACAPI_3D_GetComponent(API_Component3D* component)
{
    if (auto f = Refused("ACAPI_3D_GetComponent"))
        return *f;
    if (!component)
        return APIERR_BADPARS;
    SessionModels& m = Models();
    const Int32 index = component->header.index;
    if (component->header.typeID == API_BodyID) {
        if (index < 1 || std::size_t(index) > m.bodyOwner.size())
            return APIERR_BADINDEX;
        const API_Guid owner = m.bodyOwner[std::size_t(index) - 1];
        ModelPtr model;
        if (GSErrCode err = ModelOf(owner, model))
            return err == APIERR_BADID ? APIERR_BADINDEX : err;
        if (model->Empty())
            return APIERR_BADINDEX;  // the element's body is cut away
        try {
            m.current = BodyOf(owner, model);
        } catch (const std::bad_alloc&) {
            return APIERR_MEMFULL;
        }
        const Body& b = *m.current;
        component->body = {Int32(b.vertices.size()), Int32(b.edges.size()), Int32(b.polygons.size()),
                           Int32(b.pedges.size()), owner};
        return NoError;
    }
    if (!m.current)
        return APIERR_BADINDEX;  // no body read yet
    const Body& b = *m.current;
    auto inRange = [&](std::size_t count) { return index >= 1 && std::size_t(index) <= count; };
    const std::size_t i = std::size_t(index) - 1;
    switch (component->header.typeID) {
    case API_BodyID:
        break;
    case API_VertID:
        if (!inRange(b.vertices.size()))
            return APIERR_BADINDEX;
        component->vert = {b.vertices[i].x, b.vertices[i].y, b.vertices[i].z};
        return NoError;
    case API_EdgeID:
        if (!inRange(b.edges.size()))
            return APIERR_BADINDEX;
        component->edge = {b.edges[i].first, b.edges[i].second};
        return NoError;
    case API_PgonID:
        if (!inRange(b.polygons.size()))
            return APIERR_BADINDEX;
        component->pgon = {b.polygons[i].first, b.polygons[i].second};
        return NoError;
    case API_PedgID:
        if (!inRange(b.pedges.size()))
            return APIERR_BADINDEX;
        component->pedg = {b.pedges[i]};
        return NoError;
    }
    return APIERR_BADPARS;  // a type code the host does not know
}

GSErrCode ACAPI_Database_CalcBounds(const API_Elem_Head* elemHead, API_Box3D* box)
{
    if (auto f = Refused("ACAPI_Database_CalcBounds"))
        return *f;
    if (!elemHead || !box)
        return APIERR_BADPARS;
    ModelPtr model;
    if (GSErrCode err = ModelOf(elemHead->guid, model))
        return err;
    if (model->Empty())
        return APIERR_GENERAL;
    *box = ToBox(model->Bounds());
    return NoError;
}

GSErrCode ACAPI_Element_GetQuantities(const API_Guid& elemGuid, const API_QuantityPar* params,
                                      API_ElementQuantity* quantity, const API_ElementQuantity* mask)
{
    if (auto f = Refused("ACAPI_Element_GetQuantities"))
        return *f;
    if (!quantity || (params && !(params->minOpeningSize >= 0.0)))
        return APIERR_BADPARS;
    ModelPtr model;
    if (GSErrCode err = ModelOf(elemGuid, model))
        return err;
    if (!mask || Asked(&mask->mesh.volume)) {
        const double v = model->Volume();
        if (!std::isfinite(v))
            return APIERR_GENERAL;
        quantity->mesh.volume = v;
    }
    return NoError;
}

namespace {

GSErrCode SaveModel(const API_FileSavePars* pars)
{
    if (!pars)
        return APIERR_BADPARS;
    if (pars->fileTypeID != APIFType_GDLObject)
        return APIERR_NOTSUPPORTED;
    kvhost::db::Project& p = kvhost::db::GetProject();
    if (p.front.type != APIWind_3DModelID)
        return APIERR_BADDATABASE;  // only the 3D window's model can be saved as a part
    fs::path file, folder;
    std::error_code ec;
    if (!kvhost::lib::PathOf(pars->file, file) || !kvhost::lib::InsideRoot(file.parent_path(), folder) ||
        !fs::is_directory(folder, ec))
        return APIERR_BADPARS;
    std::string ext = file.extension().u8string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    const std::string name = file.stem().u8string();
    if (ext != ".gsm" || !kvhost::lib::IsSafePartName(name))
        return APIERR_BADNAME;
    file = folder / file.filename();

    // What the 3D window shows, in the host's element order.
    const std::vector<API_Guid> shown = kvhost::ShownIn3D();
    std::vector<Pt3> tris;
    for (const API_Guid& g : shown) {
        const kvhost::db::ElemPtr e = p.elements.Read(g);
        if (!e || e->elem.header.typeID != API_MeshID)
            continue;  // only meshes have a model here
        ModelPtr model;
        if (GSErrCode err = ModelOf(g, model))
            return err;
        std::vector<Pt3> t = SurfaceTriangles(*model);
        if (tris.empty())
            tris = std::move(t);
        else
            tris.insert(tris.end(), t.begin(), t.end());
    }
    if (tris.size() / 3 > kMaxSavedTriangles)
        return APIERR_MEMFULL;

    Box3 box;
    for (const Pt3& t : tris) {
        if (box.empty)
            box = {t.x, t.y, t.z, t.x, t.y, t.z, false};
        box.xMin = std::min(box.xMin, t.x), box.xMax = std::max(box.xMax, t.x);
        box.yMin = std::min(box.yMin, t.y), box.yMax = std::max(box.yMax, t.y);
        box.zMin = std::min(box.zMin, t.z), box.zMax = std::max(box.zMax, t.z);
    }
    const double a = box.xMax - box.xMin, b = box.yMax - box.yMin, zzyzx = box.zMax - box.zMin;

    kvhost::lib::PartFile part;
    part.name = name;
    part.parentUnID = API_RootUnID;
    part.type = 4;
    part.placeable = true;
    part.version = 1;
    std::string keepMain;
    for (const kvhost::lib::LibItem& it : kvhost::lib::State().items)
        if (it.file == file && !it.ownUnID.empty())
            keepMain = it.ownUnID.substr(0, 38);  // a replaced part keeps its main GUID
    part.ownUnID = kvhost::lib::NewUnID(keepMain);
    kvhost::lib::ParamSection params;
    params.a = a;
    params.b = b;
    params.paramsJson = "[{\"name\":\"A\",\"type\":\"Length\",\"value\":" + Number(a) +
                        "},{\"name\":\"B\",\"type\":\"Length\",\"value\":" + Number(b) +
                        "},{\"name\":\"ZZYZX\",\"type\":\"Length\",\"value\":" + Number(zzyzx) + "}]";
    // The script draws the saved triangles as they are; the add-on rewrites
    // these lines to place and scale them.
    const std::string script = "! " + file.filename().u8string() + "\nMULX 1\nMULY 1\nADDX 0\nADDY 0\nADDZ 0\nBINARY 3\n";
    part.sections.push_back({FourCC("PARD"), 0, 0, 0, kvhost::lib::WriteParamSection(params)});
    part.sections.push_back({FourCC("2DSC"), 0, 0, 0, "PROJECT2 3, 270, 2\n"});
    part.sections.push_back({FourCC("3DSC"), 0, 0, 0, script});
    part.sections.push_back({kTrianglesSection, 0, 0, 0, EncodeTriangles(tris)});
    const std::size_t count = tris.size() / 3;
    // A terrain's triangles run to many megabytes: no more than two copies of them at a time.
    std::vector<Pt3>().swap(tris);
    if (GSErrCode err = kvhost::lib::WriteFileAtomic(file, kvhost::lib::WritePart(part)))
        return err;
    part = {};
    kvhost::lib::IndexFile(file);
    kvhost::Record("ACAPI_Automate_Save", name + ": " + std::to_string(count) + " triangles");
    return NoError;
}

}  // namespace

GSErrCode ACAPI_Automate_Save(const API_FileSavePars* pars, const void* /*options*/)
{
    if (auto f = Refused("ACAPI_Automate_Save"))
        return *f;
    (void)kvhost::lib::State();  // the library folders exist from here on
    try {
        return SaveModel(pars);
    } catch (const std::bad_alloc&) {
        return APIERR_MEMFULL;
    }
}
