// Models of the project's meshes after their solid links: inputs from element
// records and memos, operator bodies of slabs and library parts, cache keys.
#include "model3d/ElementModels.h"

#include "KvInput/Cursor.h"
#include "Session.h"
#include "StandIns.h"
#include "model3d/RoadBodies.h"
#include "lib/LibraryManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>
#include <optional>
#include <tuple>

namespace kvhost::model3d {

using db::ElemData;
using db::ElemPtr;
using db::GetProject;

SessionModels::SessionModels()
{
    const ComputedStandIn road = [](const API_Element&, const StandInParams& params, std::vector<API_Coord3D>& tris) {
        return RoadStandInBody(params, tris);
    };
    computed["KV3_ROAD"] = road;
    computed["KV_ROAD"] = road;
    // The railway's cut and fill take the road's bodies from the same parameters; only the
    // Windows-variant host (release 23 on) has the railway part.
    if (CurrentSession().Options().releaseNumber >= 23)
        computed["KV_RAILWAY"] = road;
    const ComputedStandIn plateau = [](const API_Element&, const StandInParams& params, std::vector<API_Coord3D>& tris) {
        return PlateauStandInBody(params, false, tris);
    };
    const ComputedStandIn sloped = [](const API_Element&, const StandInParams& params, std::vector<API_Coord3D>& tris) {
        return PlateauStandInBody(params, true, tris);
    };
    computed["KV3_PLATEAU"] = plateau;
    computed["KV_PLATEAU"] = plateau;
    computed["KV3_SLOPED_PLATEAU"] = sloped;
    computed["KV_SLOPED_PLATEAU"] = sloped;
    const ComputedStandIn sidewalk = [](const API_Element&, const StandInParams& params,
                                        std::vector<API_Coord3D>& tris) { return SidewalkStandInBody(params, tris); };
    computed["KV3_SIDEWALK"] = sidewalk;
    computed["KV_SIDEWALK"] = sidewalk;
}

SessionModels& Models() { return CurrentSession().State<SessionModels>(); }

// ---- saved triangles

namespace {

void PutU64(std::string& out, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(char((v >> (8 * i)) & 0xFF));
}

}  // namespace

std::string EncodeTriangles(const std::vector<Pt3>& triangles)
{
    const std::uint32_t count = std::uint32_t(triangles.size() / 3);
    std::string out;
    out.reserve(4 + std::size_t(count) * 72);
    for (int i = 0; i < 4; ++i)
        out.push_back(char((count >> (8 * i)) & 0xFF));
    for (std::size_t i = 0; i < std::size_t(count) * 3; ++i)
        for (double d : {triangles[i].x, triangles[i].y, triangles[i].z}) {
            std::uint64_t bits;
            std::memcpy(&bits, &d, 8);
            PutU64(out, bits);
        }
    return out;
}

bool DecodeTriangles(const std::string& bytes, std::vector<Pt3>& triangles)
{
    triangles.clear();
    kvinput::Cursor in(bytes.data(), bytes.size());
    std::uint32_t count = 0;
    if (!in.U32(count, "triangle count") || count > kMaxSavedTriangles || in.Left() != std::uint64_t(count) * 72)
        return false;
    triangles.reserve(std::size_t(count) * 3);
    for (std::uint64_t i = 0; i < std::uint64_t(count) * 3; ++i) {
        double v[3];
        for (double& c : v) {
            if (!in.F64(c, "coordinate") || !std::isfinite(c)) {
                triangles.clear();
                return false;
            }
        }
        triangles.push_back({v[0], v[1], v[2]});
    }
    return true;
}

// ---- inputs

namespace {

std::string GuidText(const API_Guid& g)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%016llx%016llx", static_cast<unsigned long long>(g.hi),
                  static_cast<unsigned long long>(g.lo));
    return buf;
}

// Identity of one stored version of an element: a stored version is never
// changed in place, and the cache keeps the versions its keys name alive, so
// no other version can take their address. (Modification stamps alone are not
// enough: a rolled-back command hands its stamps out again.)
std::string VersionText(const API_Guid& g, const void* version)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "@%p", version);
    return GuidText(g) + buf;
}

std::string BitsText(double d)
{
    std::uint64_t bits;
    std::memcpy(&bits, &d, 8);
    char buf[24];
    std::snprintf(buf, sizeof buf, "/%016llx", static_cast<unsigned long long>(bits));
    return buf;
}

bool StoryLevel(Int16 index, double& level)
{
    for (const db::Story& s : GetProject().stories)
        if (s.index == index) {
            level = s.level;
            return true;
        }
    return false;
}

// Contours of a polygon memo (1-based points, each contour closed), without
// the closing points; arcs are taken as their chords.
template <class P, class Make>
std::vector<std::vector<P>> Contours(const db::StoredMemo& m, const API_Polygon& poly, Make make)
{
    std::vector<std::vector<P>> out;
    if (!m.coords || !m.pends)
        return out;
    const auto& c = *m.coords;
    const auto& e = *m.pends;
    for (Int32 s = 1; s <= poly.nSubPolys && std::size_t(s) < e.size(); ++s) {
        std::vector<P> ring;
        for (Int32 i = e[std::size_t(s) - 1] + 1; i < e[std::size_t(s)] && std::size_t(i) < c.size(); ++i)
            ring.push_back(make(std::size_t(i)));
        out.push_back(std::move(ring));
    }
    return out;
}

MeshInput MeshInputOf(const ElemData& e, double storyLevel)
{
    const API_MeshType& mesh = e.elem.mesh();
    const db::StoredMemo& m = e.Memo();
    MeshInput in;
    in.contours = Contours<Pt3>(m, mesh.poly, [&](std::size_t i) {
        const API_Coord& p = (*m.coords)[i];
        const double z = m.meshPolyZ && i < m.meshPolyZ->size() ? (*m.meshPolyZ)[i] : 0.0;
        return Pt3{p.x, p.y, z};
    });
    if (m.meshLevelCoords && m.meshLevelEnds) {
        const auto& lc = *m.meshLevelCoords;
        const auto& ends = *m.meshLevelEnds;
        std::size_t at = 0;
        in.levelLines.reserve(std::min(std::size_t(std::max(mesh.levelLines.nSubLines, 0)), ends.size()), lc.size());
        for (Int32 l = 0; l < mesh.levelLines.nSubLines && std::size_t(l) < ends.size(); ++l) {
            const std::size_t end = std::min(std::size_t(std::max(ends[std::size_t(l)], 0)), lc.size());
            if (at >= end)
                continue;
            in.levelLines.emplace_back();
            for (; at < end; ++at)
                in.levelLines.back().push_back({lc[at].c.x, lc[at].c.y, lc[at].c.z});
        }
    }
    in.baseZ = storyLevel + mesh.level;
    in.skirtLevel = mesh.skirtLevel;
    return in;
}

const char* OperationText(API_SolidOperationID op)
{
    switch (op) {
    case APISolid_Substract: return "SSUB";
    case APISolid_SubstUp: return "SSUU";
    case APISolid_SubstDown: return "SSUD";
    case APISolid_Intersect: return "SINT";
    case APISolid_Add: return "SADD";
    }
    return "????";
}

// The library part an object stands for, and what its stand-in body is made from.
struct PartRef {
    std::string name;
    std::string key;  // changes whenever the stand-in body may change
    Int32 index = 0;
};

bool PartOf(const ElemData& e, PartRef& out)
{
    const lib::LibItem* item = lib::Item(e.elem.object().libInd);
    if (!item)
        return false;
    out.name = item->name;
    out.index = e.elem.object().libInd;
    out.key = item->name + "|" + item->ownUnID + "|" + std::to_string(Models().standInGeneration);
    // A computed body changes with the object, whose stamp the operation's key carries.
    return true;
}

// The part's stand-in triangles in its own frame: the registered body first,
// else the triangles saved with the part.
bool StandInTriangles(const PartRef& part, std::vector<Pt3>& tris)
{
    if (Models().standIns.Get(part.name, tris))
        return true;
    lib::PartFile file;
    if (lib::ReadPartOf(part.index, file) != NoError)
        return false;
    for (const lib::PartSection& s : file.sections)
        if (s.type == kTrianglesSection) {
            if (DecodeTriangles(s.bytes, tris))
                return true;
            Record("Model3D", part.name + ": its saved triangles cannot be read");
            return false;
        }
    return false;
}

// The object's stand-in body placed where the object stands, `level` being its
// story's: the computed body first, then the registered or saved triangles. False
// with `why` (naming the object as `who`) when it has none.
bool PlacedStandInAt(const ElemData& op, double level, const std::string& who, std::vector<Pt3>& tris,
                     std::string& why)
{
    tris.clear();
    PartRef part;
    const bool known = PartOf(op, part);
    auto computed = known ? Models().computed.find(part.name) : Models().computed.end();
    if (computed != Models().computed.end()) {
        std::vector<API_Coord3D> made;
        if (!computed->second(op.elem, ParamsOf(op.Memo().params), made)) {
            why = who + " of library part \"" + part.name + "\" has no body";
            return false;
        }
        for (const API_Coord3D& c : made)
            tris.push_back({c.x, c.y, c.z});
    } else if (!known || !StandInTriangles(part, tris)) {
        why = "library part \"" + (known ? part.name : std::string("?")) + "\" of " + who + " has no stand-in body";
        return false;
    }
    const API_ObjectType& o = op.elem.object();
    if (!std::isfinite(o.pos.x) || !std::isfinite(o.pos.y) || !std::isfinite(o.angle) ||
        !std::isfinite(level + o.level)) {
        why = who + " lies at a position, angle or level that is not finite";
        return false;
    }
    // The object's frame: mirrored (x negated) first, then turned and moved.
    const double c = std::cos(o.angle), s = std::sin(o.angle), mirror = o.reflected ? -1.0 : 1.0;
    for (Pt3& t : tris) {
        const double x = mirror * t.x;
        t = {o.pos.x + c * x - s * t.y, o.pos.y + s * x + c * t.y, level + o.level + t.z};
    }
    if (!InRange(tris)) {
        why = "the body of " + who + " lies beyond the model's coordinate range";
        return false;
    }
    return true;
}

// The pending operation of one link: its key and, made only when the cached
// models do not already hold it, the operator's body.
PendingOp OperationOf(const API_Guid& opGuid, const ElemPtr& op, const db::LinkRec& rec)
{
    PendingOp p;
    p.key.stamp = op->elem.header.modiStamp;
    p.key.flags = rec.flags;
    p.pin = op;
    std::string id = VersionText(opGuid, op.get()) + OperationText(rec.operation);
    double level = 0.0;
    const bool storyKnown = StoryLevel(op->elem.header.floorInd, level);
    id += BitsText(storyKnown ? level : 0.0);

    switch (rec.operation) {
    case APISolid_SubstDown: p.key.op = SolidOp::SubtractDown; break;
    case APISolid_SubstUp: p.key.op = SolidOp::SubtractUp; break;
    case APISolid_Add: p.key.op = SolidOp::Add; break;
    case APISolid_Substract:
    case APISolid_Intersect:
        p.key.operatorId = id;
        p.body = [text = std::string(OperationText(rec.operation))](OperatorBody&) {
            Record("Model3D", "solid operation " + text + " is not modelled: the link has no effect");
            return false;
        };
        return p;
    }
    const std::string tag = GuidText(opGuid);
    const API_ElemTypeID type = op->elem.header.typeID;
    if (!storyKnown) {
        p.key.operatorId = id;
        p.body = [tag](OperatorBody&) {
            Record("Model3D", "operator " + tag + " lies on no story: the link has no effect");
            return false;
        };
    } else if (type == API_SlabID) {
        p.key.operatorId = id;
        p.body = [op, level, tag](OperatorBody& body) {
            const db::StoredMemo& m = op->Memo();
            auto contours = Contours<Pt2>(m, op->elem.slab().poly, [&](std::size_t i) {
                return Pt2{(*m.coords)[i].x, (*m.coords)[i].y};
            });
            const double top = level + op->elem.slab().level;
            if (!std::isfinite(top) || !InRange(contours)) {
                Record("Model3D", "slab " + tag + " has a level or a point that is not finite or out of range: the link has no effect");
                return false;
            }
            return MakeSlabBody(contours, top, body);
        };
    } else if (type == API_ObjectID || type == API_LampID) {
        PartRef part;
        const bool known = PartOf(*op, part);
        p.key.operatorId = id + "|" + (known ? part.key : std::string("?"));
        p.body = [op, level, tag](OperatorBody& body) {
            std::vector<Pt3> tris;
            std::string why;
            if (!PlacedStandInAt(*op, level, "operator " + tag, tris, why)) {
                Record("Model3D", why + ": the link has no effect");
                return false;
            }
            body = MakeTriangleBody(std::move(tris));
            return !body.triangles.empty();
        };
    } else {
        p.key.operatorId = id;
        p.body = [tag](OperatorBody&) {
            Record("Model3D", "operator " + tag + " has no body in this host: the link has no effect");
            return false;
        };
    }
    return p;
}

bool Finite(const Box3& b)
{
    return std::isfinite(b.xMin) && std::isfinite(b.yMin) && std::isfinite(b.zMin) && std::isfinite(b.xMax) &&
           std::isfinite(b.yMax) && std::isfinite(b.zMax);
}

// The operations of the links on the mesh, in the order the links were made.
std::vector<PendingOp> OperationsOn(const API_Guid& guid)
{
    db::Project& p = GetProject();
    struct Link {
        UInt32 time, subTime;
        API_Guid op;
        db::LinkRec rec;
    };
    std::vector<Link> links;
    for (const auto& [key, rec] : p.links.map)
        if (key.target == guid)
            links.push_back({rec.time, rec.subTime, key.op, rec});
    std::sort(links.begin(), links.end(), [](const Link& a, const Link& b) {
        return std::tie(a.time, a.subTime, a.op) < std::tie(b.time, b.subTime, b.op);
    });
    std::vector<PendingOp> ops;
    ops.reserve(links.size());
    for (const Link& l : links)
        if (ElemPtr op = p.elements.Read(l.op))
            ops.push_back(OperationOf(l.op, op, l.rec));
    return ops;
}

bool HasObjectOperator(const API_Guid& guid)
{
    db::Project& p = GetProject();
    for (const auto& link : p.links.map)
        if (link.first.target == guid)
            if (const ElemPtr op = p.elements.Read(link.first.op); op && op->elem.header.typeID == API_ObjectID)
                return true;
    return false;
}

std::uint64_t BitsOf(double d)
{
    std::uint64_t bits;
    std::memcpy(&bits, &d, 8);
    return bits;
}

// A digest of every number of the input, to find meshes that may have the same terrain.
std::uint64_t Digest(const MeshInput& in)
{
    std::uint64_t h = 0xcbf29ce484222325ull;
    auto add = [&](std::uint64_t v) { h = (h ^ v) * 0x100000001b3ull; };
    add(in.contours.size());
    for (const auto& ring : in.contours) {
        add(ring.size());
        for (const Pt3& p : ring)
            add(BitsOf(p.x)), add(BitsOf(p.y)), add(BitsOf(p.z));
    }
    add(in.levelLines.size());
    for (const auto line : in.levelLines) {
        add(line.size());
        for (const Pt3& p : line)
            add(BitsOf(p.x)), add(BitsOf(p.y)), add(BitsOf(p.z));
    }
    add(BitsOf(in.baseZ));
    add(BitsOf(in.skirtLevel));
    return h;
}

// Equal to the bit: the same input triangulates the same.
bool SameInput(const MeshInput& a, const MeshInput& b)
{
    auto same = [](const Pt3& p, const Pt3& q) {
        return BitsOf(p.x) == BitsOf(q.x) && BitsOf(p.y) == BitsOf(q.y) && BitsOf(p.z) == BitsOf(q.z);
    };
    auto sameLine = [&](const auto& l, const auto& m) {
        return l.size() == m.size() && std::equal(l.begin(), l.end(), m.begin(), same);
    };
    if (a.contours.size() != b.contours.size() || a.levelLines.size() != b.levelLines.size() ||
        BitsOf(a.baseZ) != BitsOf(b.baseZ) || BitsOf(a.skirtLevel) != BitsOf(b.skirtLevel))
        return false;
    for (std::size_t i = 0; i < a.contours.size(); ++i)
        if (!sameLine(a.contours[i], b.contours[i]))
            return false;
    for (std::size_t i = 0; i < a.levelLines.size(); ++i)
        if (!sameLine(a.levelLines[i], b.levelLines[i]))
            return false;
    return true;
}

// Forgets the models of the versions of one mesh (keys starting with `prefix`) and what
// other meshes took from them.
void ForgetMesh(SessionModels& models, const std::string& prefix)
{
    auto of = [&](const std::string& key) { return key.compare(0, prefix.size(), prefix) == 0; };
    models.evaluator.Forget(prefix);
    for (auto it = models.sameAs.begin(); it != models.sameAs.end();)
        it = of(it->first) || of(it->second.key) ? models.sameAs.erase(it) : std::next(it);
    for (auto it = models.byTerrain.begin(); it != models.byTerrain.end();)
        it = of(it->second.key) ? models.byTerrain.erase(it) : std::next(it);
}

// Models of meshes no longer in the project (deleted, or their creation undone) are
// made again should they come back.
void ForgetGone(SessionModels& models)
{
    db::Project& p = GetProject();
    for (auto it = models.meshVersion.begin(); it != models.meshVersion.end();) {
        if (p.elements.Read(it->first)) {
            ++it;
            continue;
        }
        ForgetMesh(models, GuidText(it->first) + "@");
        models.bodies.erase(it->first);
        it = models.meshVersion.erase(it);
    }
}

// The key the mesh's models go by: its own, or that of an earlier mesh with the same
// terrain input. `input` is what it was computed from when that was needed.
std::string TerrainKey(SessionModels& models, const std::string& own, const ElemPtr& mesh, double level,
                       std::optional<MeshInput>& input)
{
    if (auto it = models.sameAs.find(own); it != models.sameAs.end())
        return it->second.key;
    input = MeshInputOf(*mesh, level);
    const std::uint64_t digest = Digest(*input);
    std::string key = own;
    for (auto [it, end] = models.byTerrain.equal_range(digest); it != end; ++it)
        if (SameInput(*input, MeshInputOf(*it->second.mesh, it->second.level))) {
            key = it->second.key;
            break;
        }
    if (key == own)
        models.byTerrain.emplace(digest, SessionModels::FirstTerrain{own, mesh, level});
    models.sameAs[own] = {key, mesh};
    return key;
}

// The mesh's model after its operations, or without them (its terrain alone).
GSErrCode Evaluate(const API_Guid& guid, bool withOperators, ModelPtr& out)
{
    db::Project& p = GetProject();
    const ElemPtr mesh = p.elements.Read(guid);
    if (!mesh)
        return APIERR_BADID;
    if (mesh->elem.header.typeID != API_MeshID)
        return APIERR_BADELEMENTTYPE;
    double level = 0.0;
    if (!StoryLevel(mesh->elem.header.floorInd, level)) {
        Record("Model3D", "mesh " + GuidText(guid) + " lies on no story");
        return APIERR_GENERAL;
    }
    SessionModels& models = Models();
    // Models of an older version of the mesh are of no more use.
    if (auto it = models.meshVersion.find(guid); it == models.meshVersion.end() || it->second != mesh.get()) {
        ForgetMesh(models, GuidText(guid) + "@");
        ForgetGone(models);
        models.meshVersion[guid] = mesh.get();
    }

    if (withOperators && models.failingOperations.count(guid) != 0 && HasObjectOperator(guid)) {
        Record("Model3D", "the model of mesh " + GuidText(guid) + " cannot be computed: an operation on it fails");
        return APIERR_GENERAL;
    }
    std::optional<MeshInput> computed;
    const std::string key = TerrainKey(models, VersionText(guid, mesh.get()) + BitsText(level), mesh, level, computed);
    const auto input = [&] {
        if (!computed)
            return MeshInputOf(*mesh, level);
        MeshInput in = std::move(*computed);
        computed.reset();
        return in;
    };
    ModelPtr model;
    Terrain terrain;
    const bool made = withOperators ? models.evaluator.Evaluate(key, input, OperationsOn(guid), model, mesh)
                                    : models.evaluator.TerrainOf(key, input, terrain, mesh);
    if (!withOperators)
        model = terrain.model;
    if (!made || !model) {
        Record("Model3D", "the model of mesh " + GuidText(guid) +
                              " cannot be computed: no area, a height that is not finite or a point out of range");
        return APIERR_GENERAL;
    }
    if (!model->Empty() && !Finite(model->Bounds())) {
        Record("Model3D", "mesh " + GuidText(guid) + " has heights out of range");
        return APIERR_GENERAL;
    }
    out = std::move(model);
    return NoError;
}

// Nothing may leave the host as an exception: CGAL reports broken
// preconditions and allocations by throwing.
GSErrCode Guarded(const API_Guid& guid, bool withOperators, ModelPtr& out)
{
    try {
        return Evaluate(guid, withOperators, out);
    } catch (const std::bad_alloc&) {
        return APIERR_MEMFULL;
    } catch (...) {
        Record("Model3D", "the model of mesh " + GuidText(guid) + " failed");
        return APIERR_GENERAL;
    }
}

}  // namespace

GSErrCode ModelOf(const API_Guid& guid, ModelPtr& out) { return Guarded(guid, true, out); }

GSErrCode TerrainModelOf(const API_Guid& guid, ModelPtr& out) { return Guarded(guid, false, out); }

void FailOperationsOn(const API_Guid& guid) { Models().failingOperations.insert(guid); }

GSErrCode PlacedStandIn(const API_Guid& guid, std::vector<Pt3>& triangles, std::string& why)
{
    const ElemPtr e = GetProject().elements.Read(guid);
    if (!e)
        return APIERR_BADID;
    if (e->elem.header.typeID != API_ObjectID && e->elem.header.typeID != API_LampID)
        return APIERR_BADELEMENTTYPE;
    double level = 0.0;
    if (!StoryLevel(e->elem.header.floorInd, level)) {
        why = "object " + GuidText(guid) + " lies on no story";
        return APIERR_GENERAL;
    }
    try {
        return PlacedStandInAt(*e, level, "object " + GuidText(guid), triangles, why) ? NoError : APIERR_GENERAL;
    } catch (const std::bad_alloc&) {
        return APIERR_MEMFULL;
    } catch (...) {
        why = "the body of object " + GuidText(guid) + " failed";
        return APIERR_GENERAL;
    }
}

std::shared_ptr<const Body> BodyOf(const API_Guid& guid, const ModelPtr& model)
{
    SessionModels& models = Models();
    SessionModels::MadeBody& made = models.bodies[guid];
    if (made.model != model || !made.body) {
        made.body = std::make_shared<const Body>(MakeBody(*model));
        made.model = model;
    }
    return made.body;
}

}  // namespace kvhost::model3d

// ---- the stand-in registry (test-facing)

namespace kvhost {

void SetStandInBody(const std::string& partName, const std::vector<API_Coord3D>& triangles)
{
    std::vector<model3d::Pt3> t;
    t.reserve(triangles.size());
    for (const API_Coord3D& c : triangles)
        t.push_back({c.x, c.y, c.z});
    model3d::Models().standIns.Set(partName, std::move(t));
    ++model3d::Models().standInGeneration;
}

void RemoveStandInBody(const std::string& partName)
{
    model3d::Models().standIns.Remove(partName);
    ++model3d::Models().standInGeneration;
}

void SetComputedStandInBody(const std::string& partName, ComputedStandIn body)
{
    model3d::Models().computed[partName] = std::move(body);
    ++model3d::Models().standInGeneration;
}

void RemoveComputedStandInBody(const std::string& partName)
{
    model3d::Models().computed.erase(partName);
    ++model3d::Models().standInGeneration;
}

}  // namespace kvhost
