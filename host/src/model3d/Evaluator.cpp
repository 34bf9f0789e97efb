// Cache of evaluated models and the stand-in body registry.
#include "model3d/Evaluator.h"

#include <algorithm>
#include <tuple>

namespace kvhost::model3d {

namespace {
// Models kept at most besides the chain of the latest evaluation; a sampling loop needs the
// base and the latest one.
constexpr std::size_t kCachedModels = 32;
}  // namespace

bool OpKey::operator<(const OpKey& o) const
{
    // All four fields take part, since this order tells sibling nodes apart in `children`; a field
    // left out would let two different operations share one cached model.
    return std::tie(operatorId, stamp, op, flags) < std::tie(o.operatorId, o.stamp, o.op, o.flags);
}

bool OpKey::operator==(const OpKey& o) const
{
    return operatorId == o.operatorId && stamp == o.stamp && op == o.op && flags == o.flags;
}

Evaluator::Evaluator() = default;
Evaluator::~Evaluator() = default;

// Calls `input` only on a miss. On a hit the passed `pin` is dropped and the one stored with the
// first build stays. The returned pointer stays valid until `Forget`, because map entries do not
// move.
Evaluator::Root* Evaluator::RootOf(const std::string& meshKey, const std::function<MeshInput()>& input,
                                   std::shared_ptr<const void> pin)
{
    auto it = roots_.find(meshKey);
    if (it == roots_.end()) {
        Root r;
        // A failed triangulation stores nothing, so the next call tries again.
        if (!BuildTerrain(input(), r.terrain))
            return nullptr;
        r.node = std::make_unique<Node>();
        r.node->model = r.terrain.model;
        r.node->pin = std::move(pin);
        it = roots_.emplace(meshKey, std::move(r)).first;
    }
    return &it->second;
}

bool Evaluator::TerrainOf(const std::string& meshKey, const std::function<MeshInput()>& input, Terrain& out,
                          std::shared_ptr<const void> pin)
{
    Root* r = RootOf(meshKey, input, std::move(pin));
    if (!r)
        return false;
    out = r->terrain;
    return true;
}

bool Evaluator::Evaluate(const std::string& meshKey, const std::function<MeshInput()>& input,
                         const std::vector<PendingOp>& ops, ModelPtr& out, std::shared_ptr<const void> pin)
{
    Root* root = RootOf(meshKey, input, std::move(pin));
    if (!root)
        return false;
    // The longest sequence of the operations that has a model.
    Node* best = root->node.get();
    // `done` counts the leading operations that `best` already covers. The walk goes on past nodes
    // without a model because a deeper one may still hold its own: with A held, B dropped and C
    // held, the sequence A, B, C gives `done` = 3 and applies nothing.
    std::size_t done = 0;
    Node* node = best;
    for (std::size_t i = 0; i < ops.size(); ++i) {
        auto it = node->children.find(ops[i].key);
        if (it == node->children.end())
            break;
        node = it->second.get();
        if (node->model)
            best = node, done = i + 1;
    }
    ModelPtr model = best->model;
    best->used = ++clock_;
    node = best;
    // Must come before the loop: `Hold` may drop models there, and the path being extended has to
    // be protected by then.
    SetChain(best);
    for (std::size_t i = done; i < ops.size(); ++i) {
        OperatorBody body;
        // An operation without a body still gets a node below, sharing the model before it, so the
        // next lookup finds it.
        if (ops[i].body && ops[i].body(body)) {
            model = Apply(model, ops[i].key.op, body);
            ++evaluations_;
            // `out` stays untouched and the failure is not cached, but the prefixes made so far
            // are, so a retry starts at this operation.
            if (!model) {
                Prune(node);
                return false;
            }
        }
        auto& child = node->children[ops[i].key];
        if (!child) {
            child = std::make_unique<Node>();
            child->parent = node;
            child->key = ops[i].key;
            child->pin = ops[i].pin;
        }
        node = child.get();
        // Marked before `Hold`, which could otherwise choose this node as its victim.
        node->onChain = true;
        chain_.push_back(node);
        Hold(node, model);
    }
    out = model;
    return true;
}

void Evaluator::SetChain(Node* node)
{
    for (Node* n : chain_)
        n->onChain = false;
    chain_.clear();
    // Stops below the root, which is never on the chain and never in `held_`.
    for (; node && node->parent; node = node->parent) {
        node->onChain = true;
        chain_.push_back(node);
    }
}

void Evaluator::Hold(Node* node, ModelPtr model)
{
    // A node refilled while it has a model is already listed; a second entry would dangle once the
    // node is destroyed.
    if (!node->model)
        held_.push_back(node);
    node->model = std::move(model);
    node->used = ++clock_;
    std::size_t onChain = 0;
    for (Node* n : held_)
        onChain += n->onChain ? 1 : 0;
    // Chain nodes do not count: 40 on the chain and 32 others all stay. When a long chain is left,
    // its nodes begin to count, so one call may drop several. An off-chain node always exists
    // here, so `oldest` is found.
    while (held_.size() - onChain > kCachedModels) {
        // The bare terrains stay (they hold no place here): they start every evaluation.
        auto oldest = held_.end();
        for (auto it = held_.begin(); it != held_.end(); ++it)
            if (!(*it)->onChain && (oldest == held_.end() || (*it)->used < (*oldest)->used))
                oldest = it;
        Node* victim = *oldest;
        held_.erase(oldest);
        victim->model.reset();
        // Comes after the removal from `held_`, as it may destroy the victim. A victim with
        // children stays as an empty step towards them.
        Prune(victim);
    }
}

void Evaluator::Prune(Node* node)
{
    // With A held, B empty and C just emptied, C goes, then B, and A ends the climb. The root has
    // no parent and is never removed.
    while (node->parent && !node->model && node->children.empty()) {
        Node* parent = node->parent;
        parent->children.erase(node->key);  // destroys node
        node = parent;
    }
}

void Evaluator::Forget(const std::string& meshId)
{
    // A prefix match, so every stamp of the mesh goes; it relies on no id being the beginning of
    // another.
    auto ofMesh = [&](const std::string& k) { return k.compare(0, meshId.size(), meshId) == 0; };
    for (auto it = roots_.begin(); it != roots_.end();) {
        if (!ofMesh(it->first)) {
            ++it;
            continue;
        }
        // Nodes of this mesh go with it.
        std::vector<const Node*> stack = {it->second.node.get()};
        std::vector<const Node*> gone;
        while (!stack.empty()) {
            const Node* n = stack.back();
            stack.pop_back();
            gone.push_back(n);
            for (const auto& [key, child] : n->children)
                stack.push_back(child.get());
        }
        // `held_` and `chain_` point into the tree without owning it, so their entries must go
        // before the root is erased.
        auto isGone = [&](Node* n) { return std::find(gone.begin(), gone.end(), n) != gone.end(); };
        held_.erase(std::remove_if(held_.begin(), held_.end(), isGone), held_.end());
        chain_.erase(std::remove_if(chain_.begin(), chain_.end(), isGone), chain_.end());
        it = roots_.erase(it);
    }
}

void StandIns::Set(const std::string& partName, std::vector<Pt3> triangles)
{
    // Replaces an earlier body. Cached models are not touched: a new body takes effect only under
    // a changed operation key.
    bodies_[partName] = std::move(triangles);
}

bool StandIns::Get(const std::string& partName, std::vector<Pt3>& triangles) const
{
    auto it = bodies_.find(partName);
    // `triangles` is left as it was; a part stored with an empty list still counts as found.
    if (it == bodies_.end())
        return false;
    triangles = it->second;
    return true;
}

void StandIns::Remove(const std::string& partName)
{
    bodies_.erase(partName);
}

}  // namespace kvhost::model3d
