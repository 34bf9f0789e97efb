// Boolean operations of polygons by one plane sweep over both operands' edges.
//
// The sweep runs upwards (by y, then x) over the input vertices and the points
// where two edges cross, keeping the edges that meet the sweep line in x order.
// Every decision (which side of an edge a point lies, whether two edges cross,
// the order of points and of directions) is an exact predicate, so the sweep
// sees one consistent arrangement of the edges cut at all their meeting points.
// Between two sweep points the order of the active edges does not change, so
// each event touches only the edges through its point and their two neighbours:
// the work grows as (n + k) log n for n edges and k crossings.
//
// Each piece of an edge between two sweep points learns, from its left
// neighbour, whether the region on its left lies inside each operand; a piece
// whose two sides differ in the result is a result piece. Result pieces are
// joined into rings with the result on their left; a ring that is a hole finds
// its polygon through the nearest result piece to its left at its lowest point.
//
// Most vertices of an outline touch nothing: each run of a ring (its edges from
// one turn to the next, all going one way in sweep order) holds one status slot
// from its lowest vertex to its highest, the slot's edge moving on as the sweep
// passes the run's vertices, and a result piece runs on with it. Neighbouring
// runs are walked ahead together, edge by edge or, where they lie apart, a
// stretch at a time, to find where they cross or touch; only there, and at the
// runs' ends, does the sweep stop.
#include "QM_Poly_ClippingCore.h"

#include "QM_Poly_ClippingPredicates.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace qm_clipping {

namespace {

// Operand bits of an edge, and of the parity of a region (inside clip, inside subject).
constexpr std::uint8_t kClipBit = 1;
constexpr std::uint8_t kSubjectBit = 2;

struct Slot;

// An edge of an operand. The edges of a run have consecutive indices, in ring
// order.
struct Segment {
    API_Coord lo, hi;  // lo before hi in sweep order
    std::uint8_t operand;
    int last;        // the run's edge that ends highest
    Slot* slot;      // on the run's last edge: the slot holding the run
    unsigned stamp;  // the event at which the segment is known to pass through the sweep point
    int chunk;       // the stretch of its run it belongs to
};

// Consecutive edges of one run, with their extent across the sweep: a walk
// passes two stretches that lie apart in one step.
struct Chunk {
    double xMin, xMax;
    int lastEdge;  // the stretch's edge that ends highest
};

// An input vertex of one ring, with the ring's edges on either side of it.
struct VertexRecord {
    double y, x;
    int a, b;
};

// What a point in the event queue stands for.
enum class EventKind : std::uint8_t {
    kCrossing,  // segments s and t cross there
    kTouch,     // an inner vertex of a run that another run passes through
    kResume,    // where the walk ahead of neighbouring runs s and t (their last edges) goes on
};

// A sweep point: an input vertex or a point of the event queue; `exact` when
// `at` is the point itself (every vertex, and a crossing representable in doubles).
struct EventPoint {
    API_Coord at;
    int s, t;
    bool exact;
    EventKind kind;
};

struct Work;

// A place in the status: the run now there, and for the first slot of a group
// of coincident segments, the group's labels.
struct Slot {
    int seg;  // the run's edge at the last sweep point that looked, or -1 for a free slot
    Slot* leader;
    int piece;        // leader: result piece the group draws, or -1
    int leftResult;   // leader: nearest result piece to the left of the group, or -1
    std::uint8_t leftParity;  // leader: parity of the region on the group's left
    std::uint8_t toggle;      // leader: operand bits the group crosses an odd number of times
    Slot *prev, *next;  // its neighbours in the status, or null: most events need no tree walk
    Slot *up, *kid[2];  // its place in the status tree
    std::uint32_t priority;
};

// The status: the slots in order across the sweep, as a treap (a search tree
// kept balanced by random priorities) threaded through the slots themselves.
// A slot goes in beside known neighbours, so only finding the place of a new
// sweep point asks where the point lies.
class StatusTree {
public:
    // The first slot s for which leftOf(s) is false (slots for which it is true
    // come first), or null.
    template <class LeftOf>
    Slot* FirstNotLeft(LeftOf leftOf) const
    {
        Slot* found = nullptr;
        for (Slot* x = root_; x;) {
            if (leftOf(x)) {
                x = x->kid[1];
            } else {
                found = x;
                x = x->kid[0];
            }
        }
        return found;
    }
    // Slot s between neighbours left and right (either may be null).
    void Insert(Slot* s, Slot* left, Slot* right)
    {
        s->kid[0] = s->kid[1] = nullptr;
        seed_ ^= seed_ << 13;  // xorshift: a fixed sequence, so every run builds the same tree
        seed_ ^= seed_ >> 17;
        seed_ ^= seed_ << 5;
        s->priority = seed_;
        if (!root_) {
            s->up = nullptr;
            root_ = s;
            return;
        }
        // Right's left subtree is empty, or its largest slot is left, without a right child.
        Slot* parent = right && !right->kid[0] ? right : left;
        const int side = parent == right ? 0 : 1;
        assert(parent && !parent->kid[side]);
        parent->kid[side] = s;
        s->up = parent;
        while (s->up && s->up->priority < s->priority)
            Lift(s);
    }
    void Erase(Slot* s)
    {
        while (s->kid[0] && s->kid[1])
            Lift(s->kid[s->kid[0]->priority < s->kid[1]->priority ? 1 : 0]);
        Slot* child = s->kid[0] ? s->kid[0] : s->kid[1];
        if (child)
            child->up = s->up;
        Replace(s, child);
    }

private:
    // x takes its parent's place, the parent becoming its child.
    void Lift(Slot* x)
    {
        Slot* p = x->up;
        const int side = p->kid[0] == x ? 0 : 1;
        p->kid[side] = x->kid[1 - side];
        if (p->kid[side])
            p->kid[side]->up = p;
        Replace(p, x);
        x->up = p->up;
        x->kid[1 - side] = p;
        p->up = x;
    }
    // What hangs where s did is now t.
    void Replace(Slot* s, Slot* t)
    {
        if (!s->up)
            root_ = t;
        else
            s->up->kid[s->up->kid[0] == s ? 0 : 1] = t;
    }

    Slot* root_ = nullptr;
    std::uint32_t seed_ = 2463534242u;
};

// A piece of the result boundary, from its lower node to its upper node: it
// runs along one run of edges, from segment seg to lastSeg, through the
// vertices between them.
struct Piece {
    int from, to;
    int seg, lastSeg;
    int leftResult;
    bool interiorLeft;  // the result lies on its left, seen upwards
};

struct EventLater {
    const Work* w;
    bool operator()(const EventPoint& a, const EventPoint& b) const;
};

// A sort key of a vertex record and the record's index.
struct SortKey {
    std::uint32_t key, index;
};

// A ring of the result: its vertices are ringCoords[begin, end).
struct RingRecord {
    size_t begin, end;
    int lowest;     // its lowest node
    int leftPiece;  // the left of its two pieces at the lowest node
    bool hole;
    int polygon;
};

// All working storage of a call. Each thread keeps one and reuses its memory:
// fresh pages for every call cost a quarter of the run time.
struct Work {
    QM_Poly_Clipping op;
    bool inside[4];
    std::vector<Segment> segs;
    std::vector<Chunk> chunks;
    std::vector<VertexRecord> vertices, sorted;
    std::vector<Slot> slots;
    std::vector<Slot*> freeSlots;
    std::vector<API_Coord> nodes;
    std::vector<char> rounded;  // per node: a crossing that doubles cannot hold, rounded
    bool roundedKept = false;   // a rounded node is a vertex of a result ring
    std::vector<Piece> pieces;
    std::vector<SortKey> keys, keysTmp;
    std::vector<EventPoint> heap;  // the queued points ahead, a binary heap by EventLater
    EventPoint cur{};
    unsigned stamp = 0;

    // Scratch of one event.
    std::vector<int> known, starting, news;
    std::vector<Slot*> run, placed;
    // Scratch of the rings.
    std::vector<int> next, ringOf, outStart, out, fill, around, onStack, nodeStack, edgeStack, slotOf;
    std::vector<char> visited;
    std::vector<RingRecord> rings;
    // The operands' rings before the sweep: a contour's own vertices, or where
    // some had to be flushed or left out, a copy in ringPts[0, ringUsed).
    // ringPts is only ever overwritten: it keeps its size.
    struct RingSpan {
        const API_Coord* pts;
        size_t n;
        std::uint8_t operand;
    };
    std::vector<RingSpan> inputRings;
    std::vector<API_Coord> ringPts;
    size_t ringUsed = 0;
    std::vector<size_t> order, outers, polys, holes;
    std::vector<API_Coord> ringCoords;

    void Reset(QM_Poly_Clipping operation)
    {
        op = operation;
        for (auto* v : {&known, &starting, &news, &next, &ringOf, &outStart, &out, &fill, &around,
                        &onStack, &nodeStack, &edgeStack, &slotOf})
            v->clear();
        for (auto* v : {&order, &outers, &polys, &holes})
            v->clear();
        inputRings.clear();
        ringUsed = 0;
        segs.clear();
        chunks.clear();
        vertices.clear();
        slots.clear();  // sorted, keys and keysTmp are only ever overwritten: they keep their size
        freeSlots.clear();
        nodes.clear();
        rounded.clear();
        roundedKept = false;
        pieces.clear();
        heap.clear();
        run.clear();
        placed.clear();
        visited.clear();
        rings.clear();
        ringCoords.clear();
    }

    // What a very large call took is given back rather than kept for the thread.
    void Trim()
    {
        constexpr size_t kKeepSegments = size_t(1) << 17;
        if (segs.capacity() > kKeepSegments || nodes.capacity() > 2 * kKeepSegments) {
            Work empty;
            std::swap(segs, empty.segs);
            std::swap(chunks, empty.chunks);
            std::swap(ringPts, empty.ringPts);
            std::swap(vertices, empty.vertices);
            std::swap(sorted, empty.sorted);
            std::swap(keys, empty.keys);
            std::swap(keysTmp, empty.keysTmp);
            std::swap(slots, empty.slots);
            std::swap(nodes, empty.nodes);
            std::swap(rounded, empty.rounded);
            std::swap(pieces, empty.pieces);
            std::swap(heap, empty.heap);
            std::swap(next, empty.next);
            std::swap(ringOf, empty.ringOf);
            std::swap(ringCoords, empty.ringCoords);
            std::swap(outStart, empty.outStart);
            std::swap(out, empty.out);
            std::swap(fill, empty.fill);
            std::swap(onStack, empty.onStack);
            std::swap(visited, empty.visited);
        }
    }

    QM_ClipCrossing Crossing(const EventPoint& p) const
    {
        return {segs[size_t(p.s)].lo, segs[size_t(p.s)].hi, segs[size_t(p.t)].lo, segs[size_t(p.t)].hi};
    }
    // +1 when the sweep point lies left of the segment, -1 right, 0 on it.
    int Side(const Segment& s) const
    {
        return cur.exact ? QM_ClipOrient(s.lo, s.hi, cur.at) : QM_ClipOrient(s.lo, s.hi, Crossing(cur));
    }
    // Whether vertex v comes before the sweep point.
    bool Passed(const API_Coord& v) const
    {
        if (cur.exact)
            return QM_ClipCompare(v, cur.at) < 0;
        // A crossing lies within the height of both its segments.
        const Segment &s = segs[size_t(cur.s)], &t = segs[size_t(cur.t)];
        if (v.y < std::max(s.lo.y, t.lo.y))
            return true;
        if (v.y > std::min(s.hi.y, t.hi.y))
            return false;
        return QM_ClipCompare(v, Crossing(cur)) < 0;
    }
    // The edge of slot s's run at the sweep point (the one that ends there or
    // after it); the slot's piece runs on through the vertices passed. Inline
    // as the slot has nearly always been moved on already.
    int Current(Slot* s)
    {
        const int e = s->seg;
        const Segment& g = segs[size_t(e)];
        if (e == g.last || !Passed(g.hi))
            return e;
        return MoveOn(s);
    }
    [[gnu::noinline]] int MoveOn(Slot* s)
    {
        int e = s->seg;
        const int last = segs[size_t(e)].last;
        const int step = last > e ? 1 : -1;
        do
            e += step;
        while (e != last && Passed(segs[size_t(e)].hi));
        s->seg = e;
        return e;
    }
    int SideOf(Slot* s) { return Side(segs[size_t(Current(s))]); }
    Slot* RunSlot(int e) const { return segs[size_t(segs[size_t(e)].last)].slot; }
    // The piece drawn by slot s ends at node, along the slot's edge.
    void EndPiece(const Slot* s, int node)
    {
        pieces[size_t(s->piece)].to = node;
        pieces[size_t(s->piece)].lastSeg = s->seg;
    }
    int Compare(const EventPoint& p, const EventPoint& q) const
    {
        if (p.exact && q.exact)
            return QM_ClipCompare(p.at, q.at);
        if (p.exact)
            return QM_ClipCompare(p.at, Crossing(q));
        if (q.exact)
            return -QM_ClipCompare(q.at, Crossing(p));
        if ((p.s == q.s && p.t == q.t) || (p.s == q.t && p.t == q.s))
            return 0;
        return QM_ClipCompare(Crossing(p), Crossing(q));
    }
};

bool EventLater::operator()(const EventPoint& a, const EventPoint& b) const { return w->Compare(a, b) > 0; }

bool Inside(QM_Poly_Clipping op, std::uint8_t parity)
{
    const bool c = parity & kClipBit, s = parity & kSubjectBit;
    switch (op) {
    case QM_Clipping_Difference:
        return s && !c;
    case QM_Clipping_Intersection:
        return s && c;
    case QM_Clipping_Xor:
        return s != c;
    case QM_Clipping_Union:
        return s || c;
    }
    return false;
}

struct Box {
    double xMin, yMin, xMax, yMax;
};

bool Overlap(const Box& a, const Box& b)
{
    return !(b.xMin > a.xMax || a.xMin > b.xMax || b.yMin > a.yMax || a.yMin > b.yMax);
}

Box BoxOf(const InputContour& c) { return {c.xMin, c.yMin, c.xMax, c.yMax}; }

// The contours' boxes in a tree, each node holding the box around its subtree:
// whether a box meets any contour's is asked in about log n steps, so pairing
// many holes with many holes costs n log n rather than their product.
class BoxTree {
public:
    explicit BoxTree(const std::vector<InputContour>& contours)
    {
        std::vector<Box> boxes;
        boxes.reserve(contours.size());
        for (const InputContour& c : contours)
            boxes.push_back(BoxOf(c));
        std::vector<std::uint32_t> order(boxes.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = std::uint32_t(i);
        nodes_.reserve(2 * boxes.size());
        if (!boxes.empty())
            Build(boxes, order, 0, order.size());
    }

    // Whether box b overlaps the box of any contour.
    bool Any(const Box& b) const
    {
        if (nodes_.empty())
            return false;
        // The tree is balanced, its depth at most log2 n + 1: a walk keeps no
        // more nodes waiting than that.
        std::uint32_t stack[80];
        int top = 0;
        stack[top++] = 0;
        while (top > 0) {
            const Node& n = nodes_[stack[--top]];
            if (!Overlap(n.box, b))
                continue;
            if (n.leaf)
                return true;
            stack[top++] = n.left;
            stack[top++] = n.right;
        }
        return false;
    }

private:
    struct Node {
        Box box;
        std::uint32_t left, right;
        bool leaf;
    };

    // The node of boxes order[from, to): split at the median of the centres
    // along the wider side.
    std::uint32_t Build(const std::vector<Box>& boxes, std::vector<std::uint32_t>& order, size_t from, size_t to)
    {
        const std::uint32_t at = std::uint32_t(nodes_.size());
        nodes_.push_back({});
        Box box = boxes[order[from]];
        for (size_t i = from + 1; i < to; ++i) {
            const Box& b = boxes[order[i]];
            box = {std::min(box.xMin, b.xMin), std::min(box.yMin, b.yMin), std::max(box.xMax, b.xMax),
                   std::max(box.yMax, b.yMax)};
        }
        nodes_[at].box = box;
        if (to - from == 1) {
            nodes_[at].leaf = true;
            return at;
        }
        const bool alongX = box.xMax - box.xMin >= box.yMax - box.yMin;
        const size_t mid = from + (to - from) / 2;
        std::nth_element(order.begin() + long(from), order.begin() + long(mid), order.begin() + long(to),
                         [&](std::uint32_t a, std::uint32_t b) {
                             const Box &p = boxes[a], &q = boxes[b];
                             return alongX ? p.xMin + p.xMax < q.xMin + q.xMax : p.yMin + p.yMax < q.yMin + q.yMax;
                         });
        const std::uint32_t left = Build(boxes, order, from, mid);
        const std::uint32_t right = Build(boxes, order, mid, to);
        nodes_[at].left = left;
        nodes_[at].right = right;
        nodes_[at].leaf = false;
        return at;
    }

    std::vector<Node> nodes_;
};

// Whether the sweep takes vertex p: one test for all, as NaN fails every comparison.
inline bool Acceptable(const API_Coord& p)
{
    return std::fabs(p.x) <= kQM_ClipMaxCoordinate && std::fabs(p.y) <= kQM_ClipMaxCoordinate;
}

// Why the sweep refuses vertex p.
ClipStatus Refusal(const API_Coord& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) ? ClipStatus::kOutOfRange : ClipStatus::kNotFinite;
}

ClipStatus CheckContour(const InputContour& c)
{
    for (size_t i = 0; i < c.n; ++i)
        if (!Acceptable(c.pts[i]))
            return Refusal(c.pts[i]);
    return ClipStatus::kDone;
}

ClipStatus CheckInput(const std::vector<InputContour>& contours)
{
    for (const InputContour& c : contours) {
        const ClipStatus status = CheckContour(c);
        if (status != ClipStatus::kDone)
            return status;
    }
    return ClipStatus::kDone;
}

// Also -0 becomes 0: the sweep order keys tell them apart.
inline double Flushed(double v) { return std::fabs(v) < kQM_ClipMinCoordinate ? 0.0 : v; }
inline bool Flushes(double v) { return std::fabs(v) < kQM_ClipMinCoordinate && (v != 0 || std::signbit(v)); }

// The rings of one operand's contours into w.inputRings, every vertex checked on
// the way (those of skipped contours too). Every contour is a closed ring of its
// vertices; a vertex repeating the one before it is left out.
[[nodiscard]] ClipStatus ReadRings(Work& w, const std::vector<InputContour>& contours, const std::vector<char>& skip,
                                   std::uint8_t operand)
{
    for (size_t c = 0; c < contours.size(); ++c) {
        if (skip[c]) {
            const ClipStatus status = CheckContour(contours[c]);
            if (status != ClipStatus::kDone)
                return status;
            continue;
        }
        const API_Coord* in = contours[c].pts;
        const size_t n = contours[c].n;
        // The contour's own vertices as far as none needs flushing or repeats
        // the one before it.
        size_t i = 0;
        for (; i < n; ++i) {
            if (!Acceptable(in[i]))
                return Refusal(in[i]);
            if (Flushes(in[i].x) || Flushes(in[i].y) || (i > 0 && in[i].x == in[i - 1].x && in[i].y == in[i - 1].y))
                break;
        }
        if (i == n && n >= 2 && (in[n - 1].x != in[0].x || in[n - 1].y != in[0].y)) {
            w.inputRings.push_back({in, n, operand});
            continue;
        }
        API_Coord* to = w.ringPts.data() + w.ringUsed;
        std::copy(in, in + i, to);
        size_t k = i;
        for (; i < n; ++i) {
            if (!Acceptable(in[i]))
                return Refusal(in[i]);
            const API_Coord p{Flushed(in[i].x), Flushed(in[i].y)};
            if (k == 0 || p.x != to[k - 1].x || p.y != to[k - 1].y)
                to[k++] = p;
        }
        while (k > 1 && to[k - 1].x == to[0].x && to[k - 1].y == to[0].y)
            --k;
        if (k < 2)
            continue;
        w.inputRings.push_back({to, k, operand});
        w.ringUsed += k;
    }
    return ClipStatus::kDone;
}

// Keys (below 2^22) in ascending order, by two radix passes of 11 bits (a pass
// whose digit all keys share is left out).
void RadixSort(std::vector<SortKey>& keys, std::vector<SortKey>& tmp)
{
    const size_t n = keys.size();
    tmp.resize(n);
    constexpr int kBits = 11;
    constexpr std::uint32_t kMask = (1u << kBits) - 1;
    std::uint32_t counts[2][kMask + 1] = {};
    const SortKey* in = keys.data();
    for (size_t i = 0; i < n; ++i) {
        const std::uint32_t k = in[i].key;
        ++counts[0][k & kMask];
        ++counts[1][(k >> kBits) & kMask];
    }
    for (int p = 0; p < 2; ++p) {
        std::uint32_t* c = counts[p];
        const int shift = p * kBits;
        if (c[(keys[0].key >> shift) & kMask] == n)
            continue;  // every key has this digit
        std::uint32_t sum = 0;
        for (std::uint32_t b = 0; b <= kMask; ++b) {
            const std::uint32_t t = c[b];
            c[b] = sum;
            sum += t;
        }
        const SortKey* from = keys.data();
        SortKey* to = tmp.data();
        for (size_t i = 0; i < n; ++i) {
            const SortKey k = from[i];
            to[c[(k.key >> shift) & kMask]++] = k;
        }
        keys.swap(tmp);
    }
}

// 22-bit keys of values in [lo, hi], in the same order (a monotone map: values
// of one key need sorting among themselves afterwards). Four million keys leave
// few values sharing one, and a third radix pass costs more than sorting those.
struct KeyScale {
    double lo, scale;
    KeyScale(double l, double h) : lo(l), scale(h > l ? 4194240.0 / (h - l) : 0.0) {}
    std::uint32_t operator()(double v) const { return std::uint32_t((v - lo) * scale); }
};

// Edges of a run in one chunk: a longer stretch is passed in one step more
// often, a shorter one has a smaller extent, more often lying apart.
constexpr size_t kChunkEdges = 16;

// Every ring cut into its runs, each from one turn of the ring to the next:
// the segments, the runs' chunks, and a vertex record where each run starts.
void Emit(Work& w)
{
    for (const Work::RingSpan& ring : w.inputRings) {
        const API_Coord* p = ring.pts;
        const size_t m = ring.n;
        const std::uint8_t operand = ring.operand;
        auto rising = [&](size_t i) { return QM_ClipCompare(p[i], p[i + 1 < m ? i + 1 : 0]) < 0; };
        // Start where the direction turns, so that no run wraps around.
        size_t start = 0;
        while (start < m && rising(start > 0 ? start - 1 : m - 1) == rising(start))
            ++start;
        if (start == m)
            start = 0;
        const size_t firstRecord = w.vertices.size();
        bool up = rising(start);
        for (size_t done = 0, i = start; done < m;) {
            const int first = int(w.segs.size());
            w.vertices.push_back({p[i].y, p[i].x, first - 1, first});
            const bool dir = up;
            do {
                const size_t j = i + 1 < m ? i + 1 : 0;
                w.segs.push_back({dir ? p[i] : p[j], dir ? p[j] : p[i], operand, 0, nullptr, 0, 0});
                i = j;
                ++done;
                up = rising(i);
            } while (done < m && up == dir);
            const int count = int(w.segs.size()) - first;
            const int last = dir ? first + count - 1 : first, bottom = dir ? first : first + count - 1;
            const int step = dir ? 1 : -1;
            for (int k = 0; k < count; k += int(kChunkEdges)) {
                Chunk c{HUGE_VAL, -HUGE_VAL, 0};
                for (int q = k; q < std::min(count, k + int(kChunkEdges)); ++q) {
                    c.lastEdge = bottom + step * q;
                    Segment& g = w.segs[size_t(c.lastEdge)];
                    c.xMin = std::min(c.xMin, std::min(g.lo.x, g.hi.x));
                    c.xMax = std::max(c.xMax, std::max(g.lo.x, g.hi.x));
                    g.last = last;
                    g.chunk = int(w.chunks.size());
                }
                w.chunks.push_back(c);
            }
        }
        // The ring's first record follows its last segment.
        w.vertices[firstRecord].a = int(w.segs.size()) - 1;
    }
}

// The orientation tests of CrossesAhead, out of line: its box test nearly always decides.
[[gnu::noinline]] bool LinesCrossAhead(const Segment& l, const Segment& r);

// Whether segments l (left of r just above the sweep point) and r cross at a
// point of both their interiors that the sweep has still to reach: l's lower
// end lies left of r's line and its upper end right of it.
inline bool CrossesAhead(const Segment& l, const Segment& r)
{
    if (std::max(l.lo.x, l.hi.x) < std::min(r.lo.x, r.hi.x) || l.hi.y < r.lo.y || r.hi.y < l.lo.y)
        return false;
    if (l.lo.x == r.lo.x && l.lo.y == r.lo.y)  // from one point, as at a turn of a ring
        return false;
    return LinesCrossAhead(l, r);
}

bool LinesCrossAhead(const Segment& l, const Segment& r)
{
    if (QM_ClipOrient(r.lo, r.hi, l.hi) >= 0 || QM_ClipOrient(r.lo, r.hi, l.lo) <= 0)
        return false;
    return QM_ClipOrient(l.lo, l.hi, r.lo) < 0 && QM_ClipOrient(l.lo, l.hi, r.hi) > 0;
}

// Steps (an edge, or a stretch lying apart from the other run's) a walk ahead
// of two neighbouring runs takes before it leaves the rest to an event of its
// own: runs that stay neighbours are walked once over, and runs whose
// neighbours keep changing cost at most this much at each change.
constexpr int kWalkSteps = 16;

class Sweep {
public:
    explicit Sweep(Work& w) : w_(w), heap_(w.heap), later_{&w} {}
    void Run();

private:
    bool Through(Slot* s);
    [[gnu::noinline]] bool OnLine(const Segment& g) const;
    void Insert(Slot* s, Slot* right);
    Slot* FirstNotLeft()
    {
        return status_.FirstNotLeft([this](Slot* s) { return w_.SideOf(s) < 0; });
    }
    void Erase(Slot* s);
    void Free(Slot* s)
    {
        s->seg = -1;
        w_.freeSlots.push_back(s);
    }
    Slot* Last() const { return last_; }
    bool Lone() const;
    bool Extremum();
    bool Maximum(int a, int b);
    bool Minimum(int a, int b);
    // The common events inline; the rest out of line so that the common path
    // does not pay their register saves.
    void Event()
    {
        if (!Lone() || !Extremum())
            General();
    }
    [[gnu::noinline]] void General();
    Slot* NewSlot();
    void Walk(Slot* l, Slot* r);
    [[gnu::noinline]] void Push(int l, int r);
    [[gnu::noinline]] void PushPoint(const API_Coord& at, EventKind kind, int s, int t);
    [[gnu::noinline]] void Resume();
    void Pop()
    {
        std::pop_heap(heap_.begin(), heap_.end(), later_);
        heap_.pop_back();
    }

    Work& w_;
    StatusTree status_;
    Slot* last_ = nullptr;  // the status's last slot
    std::vector<EventPoint>& heap_;
    EventLater later_;
    size_t next_ = 0;  // next vertex record
    bool vertexAlone_ = false;  // the sweep point is the next vertex record's and no queued point's
};

Slot* Sweep::NewSlot()
{
    if (!w_.freeSlots.empty()) {
        Slot* s = w_.freeSlots.back();
        w_.freeSlots.pop_back();
        return s;
    }
    w_.slots.emplace_back();
    return &w_.slots.back();
}

// The crossing of neighbours l and r ahead, as a sweep point to come.
void Sweep::Push(int l, int r)
{
    const Segment &a = w_.segs[size_t(l)], &b = w_.segs[size_t(r)];
    EventPoint e;
    e.s = l;
    e.t = r;
    e.kind = EventKind::kCrossing;
    e.exact = QM_ClipCrossingPoint({a.lo, a.hi, b.lo, b.hi}, &e.at);
    heap_.push_back(e);
    std::push_heap(heap_.begin(), heap_.end(), later_);
}

void Sweep::PushPoint(const API_Coord& at, EventKind kind, int s, int t)
{
    heap_.push_back({at, s, t, true, kind});
    std::push_heap(heap_.begin(), heap_.end(), later_);
}

// Walks runs l and r (l left of r just above the sweep point) upwards together,
// edge beside edge, as far as they stay side by side: to where their edges
// cross, where a vertex of one touches the other, or where one run ends.
// Crossings and touches become sweep points; a run's end is one already.
void Sweep::Walk(Slot* l, Slot* r)
{
    Work& w = w_;
    int a = w.Current(l), b = w.Current(r);
    const int lastA = w.segs[size_t(a)].last, lastB = w.segs[size_t(b)].last;
    const int stepA = lastA > a ? 1 : -1, stepB = lastB > b ? 1 : -1;
    for (int steps = 0;; ++steps) {
        const Chunk &ca = w.chunks[size_t(w.segs[size_t(a)].chunk)], &cb = w.chunks[size_t(w.segs[size_t(b)].chunk)];
        if (ca.xMax < cb.xMin || cb.xMax < ca.xMin) {
            // The stretches lie apart: on to the end of the one that ends
            // first, the other's edge to the one beside that point.
            const bool leftFirst = QM_ClipCompare(w.segs[size_t(ca.lastEdge)].hi, w.segs[size_t(cb.lastEdge)].hi) < 0;
            const Chunk& c = leftFirst ? ca : cb;
            const int lastX = leftFirst ? lastA : lastB;
            if (c.lastEdge == lastX)
                return;
            if (steps == kWalkSteps) {
                PushPoint(w.segs[size_t(c.lastEdge)].hi, EventKind::kResume, lastA, lastB);
                return;
            }
            int &x = leftFirst ? a : b, &y = leftFirst ? b : a;
            const int stepY = leftFirst ? stepB : stepA;
            x = c.lastEdge + (leftFirst ? stepA : stepB);
            const API_Coord& at = w.segs[size_t(x)].lo;
            while (QM_ClipCompare(w.segs[size_t(y)].hi, at) < 0)
                y += stepY;
            continue;
        }
        const Segment &ga = w.segs[size_t(a)], &gb = w.segs[size_t(b)];
        if (CrossesAhead(ga, gb)) {
            Push(a, b);
            return;
        }
        const int order = QM_ClipCompare(ga.hi, gb.hi);
        if (order == 0) {
            if (a != lastA && b != lastB)
                PushPoint(ga.hi, EventKind::kTouch, -1, -1);
            return;
        }
        // The edge that ends first, and the edge beside its upper end.
        const bool leftFirst = order < 0;
        const int x = leftFirst ? a : b, lastX = leftFirst ? lastA : lastB;
        if (x == lastX)
            return;
        const Segment& beside = leftFirst ? gb : ga;
        const API_Coord& v = w.segs[size_t(x)].hi;
        if (v.x >= std::min(beside.lo.x, beside.hi.x) && v.x <= std::max(beside.lo.x, beside.hi.x) &&
            QM_ClipOrient(beside.lo, beside.hi, v) == 0) {
            PushPoint(v, EventKind::kTouch, -1, -1);
            return;
        }
        if (steps == kWalkSteps) {
            PushPoint(v, EventKind::kResume, lastA, lastB);
            return;
        }
        (leftFirst ? a : b) = x + (leftFirst ? stepA : stepB);
    }
}

// The walk of two runs goes on, if they are still neighbours.
void Sweep::Resume()
{
    w_.cur = heap_.front();
    Pop();
    const EventPoint& e = w_.cur;
    Slot* l = w_.RunSlot(e.s);
    if (l->seg < 0 || w_.segs[size_t(l->seg)].last != e.s)
        return;
    Slot* r = l->next;
    if (r && w_.segs[size_t(r->seg)].last == e.t)
        Walk(l, r);
}

// The vertex records in sweep order: a radix sort by y, then each run of one
// key by y and x.
void SortVertices(std::vector<VertexRecord>& v, std::vector<VertexRecord>& gathered, std::vector<SortKey>& keys,
                  std::vector<SortKey>& tmp)
{
    auto byYX = [](const VertexRecord& p, const VertexRecord& q) { return p.y < q.y || (p.y == q.y && p.x < q.x); };
    const size_t n = v.size();
    if (n < 512) {
        std::sort(v.begin(), v.end(), byYX);
        return;
    }
    double yMin = v[0].y, yMax = v[0].y;
    for (const VertexRecord& r : v) {
        yMin = std::min(yMin, r.y);
        yMax = std::max(yMax, r.y);
    }
    const KeyScale key(yMin, yMax);
    keys.resize(n);
    for (size_t i = 0; i < n; ++i)
        keys[i] = {key(v[i].y), std::uint32_t(i)};
    RadixSort(keys, tmp);
    gathered.resize(n);
    const VertexRecord* from = v.data();
    VertexRecord* to = gathered.data();
    for (size_t i = 0; i < n; ++i)
        to[i] = from[keys[i].index];
    v.swap(gathered);
    for (size_t i = 0; i < n;) {
        size_t j = i + 1;
        while (j < n && keys[j].key == keys[i].key)
            ++j;
        if (j - i > 1)
            std::sort(v.begin() + long(i), v.begin() + long(j), byYX);
        i = j;
    }
}

void Sweep::Run()
{
    std::vector<VertexRecord>& v = w_.vertices;
    SortVertices(v, w_.sorted, w_.keys, w_.keysTmp);
    // Every segment can hold a slot at once, no more: the slots never move.
    w_.slots.reserve(w_.segs.size() + 1);
    w_.nodes.reserve(v.size() + 16);
    w_.rounded.reserve(v.size() + 16);
    w_.pieces.reserve(w_.segs.size() + 16);
    while (next_ < v.size() || !heap_.empty()) {
        EventPoint p;
        vertexAlone_ = false;
        if (next_ < v.size()) {
            p = {{v[next_].x, v[next_].y}, -1, -1, true, EventKind::kTouch};  // a vertex: its kind unread
            const int order = heap_.empty() ? 1 : w_.Compare(heap_.front(), p);
            if (order <= 0 && heap_.front().kind == EventKind::kResume) {
                Resume();
                continue;
            }
            if (order < 0)
                p = heap_.front();
            vertexAlone_ = order > 0;
        } else {
            if (heap_.front().kind == EventKind::kResume) {
                Resume();
                continue;
            }
            p = heap_.front();
        }
        w_.cur = p;
        Event();
    }
}

// Slot s into the status just before `at`, between its neighbours.
void Sweep::Insert(Slot* s, Slot* right)
{
    Slot* left = right ? right->prev : Last();
    s->prev = left;
    s->next = right;
    if (left)
        left->next = s;
    if (right)
        right->prev = s;
    else
        last_ = s;
    status_.Insert(s, left, right);
}

void Sweep::Erase(Slot* s)
{
    if (s->prev)
        s->prev->next = s->next;
    if (s->next)
        s->next->prev = s->prev;
    else
        last_ = s->prev;
    status_.Erase(s);
}

// Whether the run in status slot s passes through the exact sweep point: the
// box test inline, as it nearly always decides.
inline bool Sweep::Through(Slot* s)
{
    const Segment& g = w_.segs[size_t(w_.Current(s))];
    const API_Coord& p = w_.cur.at;
    if (p.x < std::min(g.lo.x, g.hi.x) || p.x > std::max(g.lo.x, g.hi.x))
        return false;
    return OnLine(g);
}

bool Sweep::OnLine(const Segment& g) const { return w_.Side(g) == 0; }

// Whether the sweep point is one input vertex and no queued point: the common
// events below then need no run of slots.
bool Sweep::Lone() const
{
    const EventPoint& p = w_.cur;
    const std::vector<VertexRecord>& v = w_.vertices;
    return vertexAlone_ && !(next_ + 1 < v.size() && v[next_ + 1].x == p.at.x && v[next_ + 1].y == p.at.y);
}

// A vertex record is a turn of its ring, where two runs start or two end.
bool Sweep::Extremum()
{
    const VertexRecord& r = w_.vertices[next_];
    const API_Coord& p = w_.cur.at;
    auto ends = [&](int s) { return w_.segs[size_t(s)].hi.x == p.x && w_.segs[size_t(s)].hi.y == p.y; };
    const bool endsA = ends(r.a);
    if (endsA != ends(r.b))
        return false;
    return endsA ? Maximum(r.a, r.b) : Minimum(r.a, r.b);
}

// A local maximum of one ring where nothing else meets the point: its two runs
// end side by side and their slots go.
bool Sweep::Maximum(int a, int b)
{
    Work& w = w_;
    Slot *sa = w.RunSlot(a), *sb = w.RunSlot(b);
    if (sa->next != sb)
        std::swap(sa, sb);
    if (sa->next != sb || sa->leader != sa || sb->leader != sb)
        return false;
    Slot *before = sa->prev, *after = sb->next;
    if ((before && Through(before)) || (after && Through(after)))
        return false;
    ++next_;
    w.Current(sa);
    w.Current(sb);
    if (sa->piece >= 0 || sb->piece >= 0) {
        const int node = int(w.nodes.size());
        w.nodes.push_back(w.cur.at);
        w.rounded.push_back(0);
        if (sa->piece >= 0)
            w.EndPiece(sa, node);
        if (sb->piece >= 0)
            w.EndPiece(sb, node);
    }
    Erase(sa);
    Erase(sb);
    Free(sa);
    Free(sb);
    if (before && after)
        Walk(before, after);
    return true;
}

// A local minimum of one ring where nothing else meets the point: its two runs
// start side by side in two new slots.
bool Sweep::Minimum(int a, int b)
{
    Work& w = w_;
    const Segment &ga = w.segs[size_t(a)], &gb = w.segs[size_t(b)];
    const int turn = QM_ClipCompareDirections(ga.lo, ga.hi, gb.lo, gb.hi);
    if (turn == 0)
        return false;
    Slot* right = FirstNotLeft();
    if (right && Through(right))
        return false;
    ++next_;
    const int first = turn < 0 ? a : b, second = turn < 0 ? b : a;
    Slot* left = right ? right->prev : Last();
    std::uint8_t parity = 0;
    int leftResult = -1;
    if (left) {
        const Slot* g = left->leader;
        parity = std::uint8_t(g->leftParity ^ g->toggle);
        leftResult = g->piece >= 0 ? g->piece : g->leftResult;
    }
    const std::uint8_t toggle = ga.operand;
    const bool result = w.inside[parity] != w.inside[parity ^ toggle];
    const int node = result ? int(w.nodes.size()) : -1;
    if (result) {
        w.nodes.push_back(w.cur.at);
        w.rounded.push_back(0);
    }
    int rank = 0;
    Slot* made[2];
    for (const int seg : {first, second}) {
        Slot* s = NewSlot();
        s->seg = seg;
        s->leader = s;
        s->leftParity = parity;
        s->toggle = toggle;
        s->leftResult = leftResult;
        const bool inLeft = w.inside[parity];
        if (result) {
            s->piece = int(w.pieces.size());
            w.pieces.push_back({node, -1, seg, seg, leftResult, inLeft});
            leftResult = s->piece;
        } else {
            s->piece = -1;
        }
        w.segs[size_t(w.segs[size_t(seg)].last)].slot = s;
        Insert(s, right);
        made[rank++] = s;
        parity ^= toggle;
    }
    if (left)
        Walk(left, made[0]);
    Walk(made[0], made[1]);
    if (right)
        Walk(made[1], right);
    return true;
}

// Any sweep point: every segment through it ends, or goes on in a new order.
void Sweep::General()
{
    Work& w = w_;
    const unsigned stamp = ++w.stamp;
    const EventPoint& p = w.cur;
    w.known.clear();
    w.starting.clear();
    auto know = [&](int s) {
        if (w.segs[size_t(s)].stamp != stamp) {
            w.segs[size_t(s)].stamp = stamp;
            w.known.push_back(s);
        }
    };
    if (p.exact) {
        const std::vector<VertexRecord>& v = w.vertices;
        for (; next_ < v.size() && v[next_].x == p.at.x && v[next_].y == p.at.y; ++next_)
            for (int s : {v[next_].a, v[next_].b}) {
                const Segment& g = w.segs[size_t(s)];
                if (g.hi.x == p.at.x && g.hi.y == p.at.y)
                    know(s);
                else
                    w.starting.push_back(s);
            }
    }
    while (!heap_.empty() && w.Compare(heap_.front(), p) == 0) {
        if (heap_.front().kind == EventKind::kCrossing) {
            know(heap_.front().s);
            know(heap_.front().t);
        }
        Pop();
    }

    // The run of status slots whose segments pass through the point, and its neighbours.
    auto contains = [&](Slot* s) {
        Segment& g = w.segs[size_t(w.Current(s))];
        if (g.stamp == stamp)
            return true;
        if (p.exact && (p.at.x < std::min(g.lo.x, g.hi.x) || p.at.x > std::max(g.lo.x, g.hi.x)))
            return false;
        if (w.Side(g) != 0)
            return false;
        g.stamp = stamp;
        return true;
    };
    Slot *first, *after;  // the run is [first, after), null after it for its end
    if (!w.known.empty()) {
        Slot* at = w.RunSlot(w.known[0]);
        first = at;
        while (first->prev && contains(first->prev))
            first = first->prev;
        after = at->next;
        while (after && contains(after))
            after = after->next;
    } else {
        first = after = FirstNotLeft();
        while (after && contains(after))
            after = after->next;
    }
    Slot* left = first ? first->prev : Last();

    const int node = int(w.nodes.size());
    w.nodes.push_back(p.at);
    w.rounded.push_back(!p.exact);

    // Pieces ending here; the segments going on, with those starting here, in
    // their order just above the point. A run whose edge ends here goes on
    // with its next edge.
    w.run.clear();
    w.news.clear();
    for (Slot* s = first; s != after; s = s->next) {
        w.run.push_back(s);
        const int e = w.Current(s);
        if (s->leader == s && s->piece >= 0)
            w.EndPiece(s, node);
        const Segment& g = w.segs[size_t(e)];
        if (!(p.exact && g.hi.x == p.at.x && g.hi.y == p.at.y))
            w.news.push_back(e);
        else if (e != g.last)
            w.starting.push_back(g.last > e ? e + 1 : e - 1);
    }
    w.news.insert(w.news.end(), w.starting.begin(), w.starting.end());
    const std::vector<Segment>& segs = w.segs;
    auto leftOf = [&](int i, int j) {
        const Segment &a = segs[size_t(i)], &b = segs[size_t(j)];
        const int c = QM_ClipCompareDirections(a.lo, a.hi, b.lo, b.hi);
        return c != 0 ? c < 0 : i < j;
    };
    if (w.news.size() > 1)
        std::sort(w.news.begin(), w.news.end(), leftOf);

    // Slots of the run take the new segments in order; the rest go, or are added
    // before the slot right of the run.
    const size_t m = w.news.size(), k = std::min(m, w.run.size());
    w.placed.clear();
    for (size_t i = 0; i < k; ++i)
        w.placed.push_back(w.run[i]);
    for (size_t i = k; i < w.run.size(); ++i) {
        Erase(w.run[i]);
        Free(w.run[i]);
    }
    for (size_t i = 0; i < m; ++i) {
        Slot* s = i < k ? w.placed[i] : NewSlot();
        s->seg = w.news[i];
        w.segs[size_t(w.segs[size_t(s->seg)].last)].slot = s;
        if (i >= k) {
            Insert(s, after);
            w.placed.push_back(s);
        }
    }
    Slot* right = after;

    // Labels of the new groups, from the region left of the run.
    std::uint8_t parity = 0;
    int leftResult = -1;
    if (left) {
        const Slot* g = left->leader;
        parity = std::uint8_t(g->leftParity ^ g->toggle);
        leftResult = g->piece >= 0 ? g->piece : g->leftResult;
    }
    for (size_t i = 0; i < m;) {
        Slot* leader = w.placed[i];
        std::uint8_t toggle = segs[size_t(w.news[i])].operand;
        size_t j = i + 1;
        for (; j < m; ++j) {
            const Segment &a = segs[size_t(w.news[j - 1])], &b = segs[size_t(w.news[j])];
            if (QM_ClipCompareDirections(a.lo, a.hi, b.lo, b.hi) != 0)
                break;
            toggle ^= b.operand;
        }
        for (size_t t = i; t < j; ++t)
            w.placed[t]->leader = leader;
        leader->leftParity = parity;
        leader->toggle = toggle;
        leader->leftResult = leftResult;
        const bool inLeft = w.inside[parity], inRight = w.inside[parity ^ toggle];
        if (inLeft != inRight) {
            leader->piece = int(w.pieces.size());
            w.pieces.push_back({node, -1, w.news[i], w.news[i], leftResult, inLeft});
            leftResult = leader->piece;
        } else {
            leader->piece = -1;
        }
        parity ^= toggle;
        i = j;
    }

    // Walks ahead of the runs that became neighbours.
    if (m > 0) {
        if (left)
            Walk(left, w.placed.front());
        for (size_t i = 0; i + 1 < m; ++i)
            Walk(w.placed[i], w.placed[i + 1]);
        if (right)
            Walk(w.placed[m - 1], right);
    } else if (left && right) {
        Walk(left, right);
    }
}

// Result pieces joined into rings, the result on their left.
class Rings {
public:
    explicit Rings(Work& w) : w_(w) {}
    void Build(std::vector<OutputPolygon>* out);

private:
    const Piece& P(int e) const { return w_.pieces[size_t(e)]; }
    int Start(int e) const { return P(e).interiorLeft ? P(e).from : P(e).to; }
    int End(int e) const { return P(e).interiorLeft ? P(e).to : P(e).from; }
    // The direction of piece e where it meets node v, as two points in sweep order.
    struct Dir {
        const API_Coord *a, *b;
    };
    int SegAt(int e, int v) const { return P(e).from == v ? P(e).seg : P(e).lastSeg; }
    Dir At(int e, int v) const
    {
        const Segment& g = w_.segs[size_t(SegAt(e, v))];
        return Dir{&g.lo, &g.hi};
    }
    static int Turn(Dir d, Dir f) { return QM_ClipCompareDirections(*d.a, *d.b, *f.a, *f.b); }
    // Whether the ring runs straight on through node v from piece a to piece b.
    bool Straight(int a, int b, int v) const { return SegAt(a, v) == SegAt(b, v) || Turn(At(a, v), At(b, v)) == 0; }
    void Link();
    void Walk();
    void Emit(size_t k);
    void Attach();
    void Coords(const RingRecord& r, std::vector<API_Coord>& pts) const;

    Work& w_;
};

void Rings::Link()
{
    const size_t n = w_.nodes.size(), e = w_.pieces.size();
    // Pieces leaving each node, grouped by node.
    std::vector<int>&outStart = w_.outStart, &out = w_.out, &fill = w_.fill, &around = w_.around;
    outStart.assign(n + 1, 0);
    out.resize(e);
    for (size_t i = 0; i < e; ++i)
        ++outStart[size_t(Start(int(i))) + 1];
    for (size_t i = 0; i < n; ++i)
        outStart[i + 1] += outStart[i];
    fill.assign(outStart.begin(), outStart.end() - 1);
    for (size_t i = 0; i < e; ++i)
        out[size_t(fill[size_t(Start(int(i)))]++)] = int(i);
    w_.next.assign(e, -1);
    for (size_t i = 0; i < e; ++i) {
        const int v = End(int(i));
        const int count = outStart[size_t(v) + 1] - outStart[size_t(v)];
        if (count == 1) {
            w_.next[i] = out[size_t(outStart[size_t(v)])];
            continue;
        }
        if (count == 0)
            continue;
        // Several rings meet at v: the next piece is the first leaving v clockwise
        // from the one arriving, so that the result on the left stays one region.
        around.clear();
        for (int k = outStart[size_t(v)]; k < outStart[size_t(v) + 1]; ++k)
            around.push_back(out[size_t(k)]);
        around.push_back(int(i));
        // Counter-clockwise from the x axis: pieces going up from v (v is their
        // lower node), then those going down; within a half by the direction.
        auto half = [&](int p) { return P(p).from == v ? 0 : 1; };
        auto ccw = [&](int a, int b) {
            if (half(a) != half(b))
                return half(a) < half(b);
            return Turn(At(a, v), At(b, v)) > 0;
        };
        std::sort(around.begin(), around.end(), ccw);
        const size_t at = size_t(std::find(around.begin(), around.end(), int(i)) - around.begin());
        w_.next[i] = around[(at + around.size() - 1) % around.size()];
    }
}

// The loop nodeStack[k..], edgeStack[k..] as a ring.
void Rings::Emit(size_t k)
{
    const std::vector<int>&nodes = w_.nodeStack, &edges = w_.edgeStack;
    RingRecord r;
    const size_t count = nodes.size() - k;
    size_t low = 0;
    for (size_t j = 1; j < count; ++j)
        if (nodes[k + j] < nodes[k + low])
            low = j;
    r.lowest = nodes[k + low];
    const int outPiece = edges[k + low], inPiece = edges[k + (low + count - 1) % count];
    // Both pieces rise from the lowest node; the ring runs counter-clockwise
    // when it arrives along the left one.
    r.hole = Turn(At(outPiece, r.lowest), At(inPiece, r.lowest)) < 0;
    r.leftPiece = r.hole ? outPiece : inPiece;
    r.polygon = -1;
    const int index = int(w_.rings.size());
    for (size_t j = 0; j < count; ++j)
        w_.ringOf[size_t(edges[k + j])] = index;
    // Vertices where the ring runs straight on are left out; a piece brings the
    // vertices it passes.
    std::vector<API_Coord>& pts = w_.ringCoords;
    r.begin = pts.size();
    auto add = [&](const API_Coord& c) {
        if (pts.size() == r.begin || c.x != pts.back().x || c.y != pts.back().y)
            pts.push_back(c);
    };
    for (size_t j = 0; j < count; ++j) {
        const int e = edges[k + j];
        if (!Straight(edges[k + (j + count - 1) % count], e, nodes[k + j])) {
            add(w_.nodes[size_t(nodes[k + j])]);
            w_.roundedKept |= w_.rounded[size_t(nodes[k + j])] != 0;
        }
        // The vertices between the piece's first and last edge, in the ring's
        // direction.
        const int a = P(e).seg, b = P(e).lastSeg;
        if (a != b) {
            const std::vector<Segment>& segs = w_.segs;
            const int step = b > a ? 1 : -1;
            const bool forward = Start(e) == P(e).from;
            for (int k = forward ? a : b - step; k != (forward ? b : a - step); k += forward ? step : -step) {
                const Segment &f = segs[size_t(k)], &g = segs[size_t(k + step)];
                if (QM_ClipCompareDirections(f.lo, f.hi, g.lo, g.hi) != 0)
                    add(f.hi);
            }
        }
    }
    while (pts.size() > r.begin + 1 && pts.back().x == pts[r.begin].x && pts.back().y == pts[r.begin].y)
        pts.pop_back();
    r.end = pts.size();
    w_.rings.push_back(r);
}

void Rings::Walk()
{
    const size_t e = w_.pieces.size();
    w_.ringOf.assign(e, -1);
    w_.visited.assign(e, 0);
    w_.onStack.assign(w_.nodes.size(), -1);
    w_.ringCoords.reserve(w_.nodes.size() + w_.segs.size());
    std::vector<int>&nodes = w_.nodeStack, &edges = w_.edgeStack, &onStack = w_.onStack;
    for (size_t e0 = 0; e0 < e; ++e0) {
        if (w_.visited[e0])
            continue;
        // Walk the ring of e0; where the walk comes back to a node it passed, the
        // loop since then is a ring of its own, so every ring is simple.
        nodes.assign(1, Start(int(e0)));
        edges.clear();
        onStack[size_t(nodes[0])] = 0;
        int p = int(e0);
        do {
            if (p < 0 || w_.visited[size_t(p)]) {
                assert(!"result pieces do not close into rings");
                break;
            }
            w_.visited[size_t(p)] = 1;
            edges.push_back(p);
            const int v = End(p);
            if (onStack[size_t(v)] >= 0) {
                const size_t k = size_t(onStack[size_t(v)]);
                Emit(k);
                for (size_t j = k + 1; j < nodes.size(); ++j)
                    onStack[size_t(nodes[j])] = -1;
                nodes.resize(k + 1);
                edges.resize(k);
            } else {
                onStack[size_t(v)] = int(nodes.size());
                nodes.push_back(v);
            }
            p = w_.next[size_t(p)];
        } while (p != int(e0));
        for (int v : nodes)
            onStack[size_t(v)] = -1;
    }
}

// Outer rings make the polygons; a hole belongs to the polygon of the nearest
// result piece left of its lowest point. That piece was made before the hole's
// own, so holes taken in the order of their pieces find it resolved.
void Rings::Attach()
{
    std::vector<RingRecord>& rings = w_.rings;
    std::vector<size_t>& order = w_.order;
    order.resize(rings.size());
    for (size_t i = 0; i < rings.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return rings[a].leftPiece < rings[b].leftPiece; });
    w_.outers.clear();
    for (size_t i : order) {
        RingRecord& r = rings[i];
        if (!r.hole) {
            r.polygon = int(w_.outers.size());
            w_.outers.push_back(i);
            continue;
        }
        const int by = P(r.leftPiece).leftResult;
        if (by >= 0 && w_.ringOf[size_t(by)] >= 0)
            r.polygon = rings[size_t(w_.ringOf[size_t(by)])].polygon;
        assert(r.polygon >= 0 && "a hole outside every polygon");
    }
}

void Rings::Coords(const RingRecord& r, std::vector<API_Coord>& pts) const
{
    // Outer rings start at their top right vertex, holes at their bottom right one.
    const API_Coord* c = w_.ringCoords.data();
    size_t s = r.begin;
    for (size_t j = r.begin + 1; j < r.end; ++j) {
        const API_Coord &p = c[j], &b = c[s];
        const bool better =
            r.hole ? (p.y < b.y || (p.y == b.y && p.x > b.x)) : (p.y > b.y || (p.y == b.y && p.x > b.x));
        if (better)
            s = j;
    }
    pts.reserve(r.end - r.begin);
    pts.assign(c + s, c + r.end);
    pts.insert(pts.end(), c + r.begin, c + s);
}

void Rings::Build(std::vector<OutputPolygon>* out)
{
    Link();
    Walk();
    Attach();
    std::vector<RingRecord>& rings = w_.rings;

    // Newest first: by the lowest node, descending; holes after their polygon's
    // outer ring in the same order.
    std::vector<size_t>&polys = w_.polys, &holes = w_.holes, &order = w_.order;
    polys = w_.outers;
    auto newer = [&](size_t a, size_t b) { return rings[a].lowest > rings[b].lowest; };
    std::sort(polys.begin(), polys.end(), newer);
    w_.slotOf.resize(polys.size());
    for (size_t i = 0; i < polys.size(); ++i)
        w_.slotOf[size_t(rings[polys[i]].polygon)] = int(i);
    holes.clear();
    for (size_t i : order)
        if (rings[i].hole && rings[i].polygon >= 0)
            holes.push_back(i);
    std::sort(holes.begin(), holes.end(), [&](size_t a, size_t b) {
        const int pa = w_.slotOf[size_t(rings[a].polygon)], pb = w_.slotOf[size_t(rings[b].polygon)];
        return pa != pb ? pa < pb : rings[a].lowest > rings[b].lowest;
    });

    out->reserve(polys.size());
    size_t h = 0;
    for (size_t i = 0; i < polys.size(); ++i) {
        OutputPolygon poly;
        poly.rings.emplace_back();
        Coords(rings[polys[i]], poly.rings.back());
        const bool kept = poly.rings.back().size() >= 3;
        for (; h < holes.size() && w_.slotOf[size_t(rings[holes[h]].polygon)] == int(i); ++h) {
            if (!kept)
                continue;
            if (rings[holes[h]].end - rings[holes[h]].begin < 3)
                continue;
            poly.rings.emplace_back();
            Coords(rings[holes[h]], poly.rings.back());
        }
        if (kept)
            out->push_back(std::move(poly));
    }
}

// One sweep over the operands' contours (those not skipped), its rings into out.
ClipStatus SweepOnce(Work& w, QM_Poly_Clipping op, const std::vector<InputContour>& subject,
                     const std::vector<char>& skipSubject, const std::vector<InputContour>& clip,
                     const std::vector<char>& skipClip, std::vector<OutputPolygon>* out)
{
    out->clear();
    w.Reset(op);
    for (int parity = 0; parity < 4; ++parity)
        w.inside[parity] = Inside(op, std::uint8_t(parity));
    size_t total = 0;
    for (const InputContour& c : subject)
        total += c.n;
    for (const InputContour& c : clip)
        total += c.n;
    if (w.ringPts.size() < total)
        w.ringPts.resize(total);
    ClipStatus status = ReadRings(w, subject, skipSubject, kSubjectBit);
    if (status == ClipStatus::kDone)
        status = ReadRings(w, clip, skipClip, kClipBit);
    if (status != ClipStatus::kDone)
        return status;
    w.segs.reserve(total);
    w.vertices.reserve(total);
    Emit(w);
    if (w.segs.empty())
        return ClipStatus::kDone;
    {
        Sweep sweep(w);
        sweep.Run();
    }
    Rings(w).Build(out);
    return ClipStatus::kDone;
}

// Sweeps of the rings rounding left: after at most this many the last result
// stands (rounding a crossing moves it by half a unit in the last place, and
// each sweep only meets what the one before moved).
constexpr int kRoundingSweeps = 8;

}  // namespace

ClipStatus Clip(QM_Poly_Clipping op, const std::vector<InputContour>& subject, const std::vector<InputContour>& clip,
                std::vector<OutputPolygon>* out)
{
    out->clear();
    if ((subject.empty() && clip.empty()) ||
        (subject.empty() && (op == QM_Clipping_Difference || op == QM_Clipping_Intersection)) ||
        (clip.empty() && op == QM_Clipping_Intersection)) {
        const ClipStatus status = CheckInput(subject);
        return status != ClipStatus::kDone ? status : CheckInput(clip);
    }

    // Contours that cannot contribute: for difference a clip contour meeting no
    // subject contour's box, for intersection also such a subject contour.
    std::vector<char> skipSubject(subject.size(), 0), skipClip(clip.size(), 0);
    if ((op == QM_Clipping_Difference || op == QM_Clipping_Intersection) && !subject.empty() && !clip.empty()) {
        const BoxTree subjectBoxes(subject);
        for (size_t c = 0; c < clip.size(); ++c)
            skipClip[c] = !subjectBoxes.Any(BoxOf(clip[c]));
        if (op == QM_Clipping_Intersection) {
            const BoxTree clipBoxes(clip);
            for (size_t s = 0; s < subject.size(); ++s)
                skipSubject[s] = !clipBoxes.Any(BoxOf(subject[s]));
        }
    }

    static thread_local Work w;
    struct TrimOnExit {
        Work& w;
        ~TrimOnExit() { w.Trim(); }
    } trimOnExit{w};
    ClipStatus status = SweepOnce(w, op, subject, skipSubject, clip, skipClip, out);
    // Rings with a rounded crossing as a vertex can cross where the exact ones
    // touched or came near, turn round, or lose their area. Their union, swept
    // again by the even-odd rule, is the same region within rounding: where no
    // crossing had to be rounded that sweep's rings are exact, so valid.
    std::vector<OutputPolygon> again;
    std::vector<InputContour> rings;
    const std::vector<InputContour> noClip;
    const std::vector<char> noClipSkipped;
    std::vector<char> keep;
    for (int k = 0; status == ClipStatus::kDone && w.roundedKept && k < kRoundingSweeps; ++k) {
        rings.clear();
        for (const OutputPolygon& polygon : *out)
            for (const std::vector<API_Coord>& ring : polygon.rings) {
                InputContour c;
                c.pts = ring.data();
                c.n = ring.size();
                c.properClosed = true;
                rings.push_back(c);  // its box is not read: no contour is skipped
            }
        keep.assign(rings.size(), 0);
        status = SweepOnce(w, QM_Clipping_Union, rings, keep, noClip, noClipSkipped, &again);
        out->swap(again);
    }
    return status;
}

}  // namespace qm_clipping
