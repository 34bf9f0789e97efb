// The element-facing side of the 3D model: models of the project's meshes
// evaluated with their solid links, kept per session and rebuilt only from
// what changed since (element versions and links are the cache keys).
#pragma once
#include "API/Model3D.h"
#include "db/Store.h"
#include "StandIns.h"
#include "model3d/Evaluator.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kvhost::model3d {

// Section of a library part that holds the triangles of a saved 3D model.
constexpr GSType kTrianglesSection = FourCC("3DTR");
// A saved model holds at most this many triangles (a damaged count must not
// size an allocation).
constexpr std::uint64_t kMaxSavedTriangles = 1u << 22;

// Bytes of a triangle section: the count as a 32-bit and every corner as
// three 64-bit floats, all little-endian.
std::string EncodeTriangles(const std::vector<Pt3>& triangles);
// False when the bytes are not such a section (wrong size, non-finite value).
bool DecodeTriangles(const std::string& bytes, std::vector<Pt3>& triangles);

struct SessionModels {
    Evaluator evaluator;
    StandIns standIns;
    std::uint64_t standInGeneration = 0;  // grows with every registry change
    // Bodies computed from each object, by part name; the road parts have theirs from the start.
    std::map<std::string, ComputedStandIn> computed;
    SessionModels();
    // The stored version of each mesh the evaluator holds models of.
    std::map<API_Guid, const void*> meshVersion;
    // A mesh whose terrain is the same as one evaluated before (a copy) takes that one's
    // models: its key -> the first one's key, its version pinned (see VersionText).
    struct SameTerrain {
        std::string key;
        db::ElemPtr pin;
    };
    std::map<std::string, SameTerrain> sameAs;
    // The meshes whose models others may take, by a digest of their terrain's input.
    struct FirstTerrain {
        std::string key;
        db::ElemPtr mesh;
        double level = 0.0;
    };
    std::multimap<std::uint64_t, FirstTerrain> byTerrain;
    // Meshes whose model is refused while an object operates on them (FailOperationsOn).
    std::set<API_Guid> failingOperations;

    // Bodies of the 3D model: an element keeps the body index it got first.
    std::vector<API_Guid> bodyOwner;  // body index - 1 -> element
    std::map<API_Guid, Int32> bodyIndex;
    struct MadeBody {
        ModelPtr model;
        std::shared_ptr<const Body> body;
    };
    std::map<API_Guid, MadeBody> bodies;
    std::shared_ptr<const Body> current;  // the body read last

    // What the 3D window shows; none: every element.
};
SessionModels& Models();

// The mesh's model after its solid links, in the order of their creation.
// APIERR_BADID: no such element; APIERR_BADELEMENTTYPE: not a mesh;
// APIERR_GENERAL: the model cannot be computed.
[[nodiscard]] GSErrCode ModelOf(const API_Guid& guid, ModelPtr& out);

// From now on the model of mesh `guid` with its solid links cannot be computed while an object
// is one of its operators.
void FailOperationsOn(const API_Guid& guid);

// The mesh's model without its solid links: its terrain as triangulated. Errors as ModelOf.
[[nodiscard]] GSErrCode TerrainModelOf(const API_Guid& guid, ModelPtr& out);

// An object's stand-in body where the object stands (absolute heights), as its
// solid operations use it. APIERR_BADID: no such element; APIERR_BADELEMENTTYPE:
// not an object or lamp; APIERR_GENERAL with `why`: it has no body.
[[nodiscard]] GSErrCode PlacedStandIn(const API_Guid& guid, std::vector<Pt3>& triangles, std::string& why);

// The body of an element's model, made once per model.
std::shared_ptr<const Body> BodyOf(const API_Guid& guid, const ModelPtr& model);

}  // namespace kvhost::model3d
