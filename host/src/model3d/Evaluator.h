// Evaluated models of the session's meshes, cached by what they were made
// from, and the stand-in bodies of library parts. The element-facing calls
// describe a mesh and its links with keys; a model is rebuilt only from the
// longest cached prefix of its operations, so reading the model again after
// adding (or removing) the latest link costs only that link.
#pragma once
#include "model3d/MeshCore.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kvhost::model3d {

// What an operation was made from: the operator's identity and modification
// stamp, the operation and the link flags. Equal keys give equal results.
struct OpKey {
    std::string operatorId;
    std::uint64_t stamp = 0;
    SolidOp op = SolidOp::SubtractDown;
    std::uint32_t flags = 0;
    bool operator<(const OpKey& o) const;
    bool operator==(const OpKey& o) const;
};

// One operation to apply: its key and, made only when needed, its body
// (false: the operator has no body, and the operation has no effect).
struct PendingOp {
    OpKey key;
    std::function<bool(OperatorBody&)> body;
    // Kept alive as long as a cached model made with the operation, so that
    // what the key names (a stored version's address) is not reused meanwhile.
    std::shared_ptr<const void> pin;
};

class Evaluator {
public:
    Evaluator();
    ~Evaluator();
    Evaluator(const Evaluator&) = delete;
    Evaluator& operator=(const Evaluator&) = delete;

    // The terrain of a mesh (key: mesh identity and stamp), built on first use.
    // False when the mesh cannot be triangulated. `pin` is kept with the
    // terrain and its models (see PendingOp::pin).
    [[nodiscard]] bool TerrainOf(const std::string& meshKey, const std::function<MeshInput()>& input, Terrain& out,
                                 std::shared_ptr<const void> pin = nullptr);

    // The model of the mesh after the operations, in their order. False when
    // the mesh cannot be triangulated or an operation cannot be computed.
    [[nodiscard]] bool Evaluate(const std::string& meshKey, const std::function<MeshInput()>& input,
                                const std::vector<PendingOp>& ops, ModelPtr& out,
                                std::shared_ptr<const void> pin = nullptr);

    // Forgets every model made from this mesh identity (the mesh was deleted).
    void Forget(const std::string& meshId);

    std::size_t Evaluations() const { return evaluations_; }  // operations actually applied

private:
    // Operation sequences of one mesh as a tree: a node stands for the
    // operations on the path to it, and may hold the model they make; the
    // root holds the terrain. Finding a sequence costs one step per
    // operation, however long it is.
    struct Node {
        Node* parent = nullptr;
        OpKey key;
        std::map<OpKey, std::unique_ptr<Node>> children;
        ModelPtr model;
        std::shared_ptr<const void> pin;  // what the key names stays alive with the node
        std::uint64_t used = 0;           // when the model was last made or read
        bool onChain = false;             // on the path of the latest evaluation
    };
    struct Root {
        Terrain terrain;
        std::unique_ptr<Node> node;
    };
    Root* RootOf(const std::string& meshKey, const std::function<MeshInput()>& input, std::shared_ptr<const void> pin);
    void Hold(Node* node, ModelPtr model);
    // Makes the path from the root to `node` the chain whose models are never dropped.
    void SetChain(Node* node);
    // Drops nodes that hold no model and lead to none.
    static void Prune(Node* node);

    std::map<std::string, Root> roots_;
    std::vector<Node*> held_;  // nodes below a root that hold a model
    // The operations of the mesh evaluated last, every prefix kept: a mesh measured while
    // its operators are taken away latest first finds each shorter chain ready.
    std::vector<Node*> chain_;
    std::uint64_t clock_ = 0;
    std::size_t evaluations_ = 0;
};

// Bodies that stand in for library parts the host cannot model itself,
// keyed by the part's name.
class StandIns {
public:
    void Set(const std::string& partName, std::vector<Pt3> triangles);
    // False when the part has no stand-in.
    bool Get(const std::string& partName, std::vector<Pt3>& triangles) const;
    void Remove(const std::string& partName);

private:
    std::map<std::string, std::vector<Pt3>> bodies_;
};

}  // namespace kvhost::model3d
