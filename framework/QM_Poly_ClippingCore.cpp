// Vatti's scan-beam clipping in the form of the General Polygon Clipper: bounds in
// a local-minima table, scan beams between the distinct vertex heights, bundles of
// coincident edges, and output contours grown from both ends.
#include "QM_Poly_ClippingCore.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

namespace qm_clipping {

namespace {

enum { kClip = 0, kSubject = 1 };
enum { kLeft = 0, kRight = 1 };
enum { kAbove = 0, kBelow = 1 };
enum { kUnbundled = 0, kBundleHead = 1, kBundleTail = 2 };
enum { kNoHoriz = 0, kBottomHoriz = 1, kTopHoriz = 2 };

constexpr double kEpsilon = DBL_EPSILON;
inline bool Eq(double a, double b) { return std::fabs(a - b) <= kEpsilon; }

// Horizontal-edge state transitions: rows by current state, columns by the
// edge's existence (above, below, crossing) and the new parity.
constexpr int kQM_Next_HorizEdgeState[3][6] = {
    {kBottomHoriz, kTopHoriz, kTopHoriz, kBottomHoriz, kNoHoriz, kNoHoriz},
    {kNoHoriz, kNoHoriz, kNoHoriz, kNoHoriz, kTopHoriz, kTopHoriz},
    {kNoHoriz, kNoHoriz, kNoHoriz, kNoHoriz, kBottomHoriz, kBottomHoriz},
};

struct Point {
    double x, y;
};

struct QM_VertexNode {
    double x, y;
    QM_VertexNode* next;
};

struct QM_PolyNode {
    int active;
    int hole;
    QM_VertexNode* v[2];
    QM_PolyNode* next;
    QM_PolyNode* proxy;
};

// Small per-edge flags are bytes: the sweep walks every active edge in every
// beam, so the record is kept compact (hot fields first). Fields only needed
// while bounds are built (the working vertex, the bound's previous edge) are
// not stored.
using Flag = signed char;

struct QM_EdgeNode {
    double xb;
    double xt;
    double dx;
    Point bot;
    Point top;
    QM_EdgeNode* prev;
    QM_EdgeNode* next;
    QM_PolyNode* outp[2];
    QM_EdgeNode* succ;
    QM_EdgeNode* nextBound;
    Flag type;
    Flag bundle[2][2];
    Flag bside[2];
    Flag bstate[2];
};

// A local-minima table entry: the bounds starting at height y, in table order,
// are bounds[first .. last).
struct QM_LMTNode {
    double y;
    size_t first, last;
};

struct QM_ITNode {
    QM_EdgeNode* ie[2];
    Point point;
};

// A sorted-edge table entry keeps the value nearly every comparison needs (an
// edge's xb and dx do not change while the table is built).
struct QM_STNode {
    double xt;
    QM_EdgeNode* edge;
};

// Records handed out one at a time from large blocks. Reset hands the same
// blocks out again, so a thread's later calls touch memory already mapped.
template <class T>
class Pool {
public:
    T* Make(T const& value)
    {
        if (used_ == kBlock) {
            ++block_;
            used_ = 0;
        }
        if (block_ == blocks_.size()) {
            std::unique_ptr<T[]> block(new T[kBlock]);
            blocks_.push_back(std::move(block));
        }
        T* p = &blocks_[block_][used_++];
        *p = value;
        return p;
    }
    void Reset(size_t keepBlocks)
    {
        if (blocks_.size() > keepBlocks)
            blocks_.resize(keepBlocks);
        block_ = 0;
        used_ = 0;
    }

private:
    static constexpr size_t kBlock = 4096;
    std::vector<std::unique_ptr<T[]>> blocks_;
    size_t block_ = 0;  // block being handed out
    size_t used_ = 0;   // records of it handed out
};

// A block of records that keeps its capacity from one call to the next.
template <class T>
class Store {
public:
    T* Get(size_t n)
    {
        if (n > capacity_) {
            data_.reset();
            data_.reset(new T[n]);
            capacity_ = n;
        }
        return data_.get();
    }
    void Trim(size_t keep)
    {
        if (capacity_ > keep) {
            data_.reset();
            capacity_ = 0;
        }
    }

private:
    std::unique_ptr<T[]> data_;
    size_t capacity_ = 0;
};

// A bound rising from a local minimum, with its place among the bounds built
// (bounds of equal height and start keep that order in the table).
struct BoundRef {
    QM_EdgeNode* edge;
    size_t seq;
};

// All working records of a call. Each thread keeps one and reuses its storage:
// allocating and first touching the edge blocks anew on every call cost about a
// quarter of the run time. Everything is reset at the start of a call.
struct Work {
    QM_Poly_Clipping op;
    std::vector<BoundRef> bounds;
    std::vector<QM_LMTNode> lmt;
    std::vector<double> heights;
    Store<QM_EdgeNode> edgeStore[2];  // one block per operand; every field is set before use
    Pool<QM_PolyNode> polyNodes;
    Pool<QM_VertexNode> vertexNodes;
    std::vector<QM_ITNode> it;
    std::vector<QM_STNode> st;  // room for every AET edge
    std::vector<Point> list, v;  // a contour's working vertices while its bounds are built
    QM_PolyNode* outPoly = nullptr;

    void Reset(QM_Poly_Clipping operation)
    {
        op = operation;
        bounds.clear();
        lmt.clear();
        heights.clear();
        polyNodes.Reset(SIZE_MAX);
        vertexNodes.Reset(SIZE_MAX);
        it.clear();
        outPoly = nullptr;
    }

    // Storage kept for the next call is bounded; a very large call gives its memory back.
    void Trim()
    {
        constexpr size_t kKeepEdges = size_t(1) << 15;  // about 4 MB of edge records per operand
        constexpr size_t kKeepBlocks = 16;
        for (Store<QM_EdgeNode>& s : edgeStore)
            s.Trim(kKeepEdges);
        polyNodes.Reset(kKeepBlocks);
        vertexNodes.Reset(kKeepBlocks);
        auto trim = [](auto& vec) {
            if (vec.capacity() > kKeepEdges) {
                vec.clear();
                vec.shrink_to_fit();
            }
        };
        trim(bounds);
        trim(lmt);
        trim(heights);
        trim(it);
        trim(st);
        trim(list);
        trim(v);
    }
};

// QM_Poly_Clipping_ADD_Lmt: the bound rising from the minimum at index `min`.
// The table itself is put in order once all bounds are built (see BuildLmt).
void AddLmt(Work& w, long min, long nv, long& freeIndex, int type, QM_EdgeNode* store, const std::vector<Point>& v,
            short direction)
{
    auto step = [&](long i) { return direction == 0 ? (i + 1 == nv ? 0 : i + 1) : (i == 0 ? nv - 1 : i - 1); };
    long k = 0;
    for (long i = min, j = step(min); v[size_t(j)].y > v[size_t(i)].y; i = j, j = step(j))
        ++k;
    QM_EdgeNode* e = store + freeIndex;
    freeIndex += k;
    e[0].bstate[kBelow] = kUnbundled;
    e[0].bundle[kBelow][kClip] = 0;
    e[0].bundle[kBelow][kSubject] = 0;
    long vi = min;
    const Flag clipSide = Flag(w.op == QM_Clipping_Difference ? kRight : kLeft);
    for (long t = 0; t < k; ++t) {
        QM_EdgeNode& r = e[t];
        r.xb = r.bot.x = v[size_t(vi)].x;
        r.bot.y = v[size_t(vi)].y;
        vi = step(vi);
        r.top = v[size_t(vi)];
        r.dx = (r.top.x - r.bot.x) / (r.top.y - r.bot.y);
        r.type = Flag(type);
        r.outp[kAbove] = r.outp[kBelow] = nullptr;
        r.prev = r.next = r.nextBound = nullptr;
        r.succ = (k > 1 && t < k - 1) ? &e[t + 1] : nullptr;
        r.bside[kClip] = clipSide;
        r.bside[kSubject] = kLeft;
    }
    if (k == 0)
        return;
    w.bounds.push_back({&e[0], w.bounds.size()});
}

// QM_Poly_Clipping_INIT_Lmt for one operand.
void InitLmt(Work& w, const std::vector<InputContour>& contours, int type, const std::vector<int>& skip)
{
    size_t total = 0;
    for (size_t c = 0; c < contours.size(); ++c)
        if (!skip[c])
            total += contours[c].n + 1;
    QM_EdgeNode* store = w.edgeStore[type].Get(total);
    long freeIndex = 0;
    std::vector<Point>& list = w.list;
    std::vector<Point>& v = w.v;
    w.heights.reserve(w.heights.size() + total);
    for (size_t c = 0; c < contours.size(); ++c) {
        if (skip[c])
            continue;
        const InputContour& in = contours[c];
        list.clear();
        for (size_t i = 0; i < in.n; ++i)
            list.push_back({in.pts[i].x, in.pts[i].y});
        if (in.properClosed && in.n > 0)
            list.push_back(list.front());
        const long m = long(list.size());
        v.clear();
        for (long i = 0; i < m; ++i) {
            const double py = list[size_t(i == 0 ? m - 1 : i - 1)].y, ny = list[size_t(i + 1 == m ? 0 : i + 1)].y;
            const double y = list[size_t(i)].y;
            if (!(py == y && ny == y)) {
                v.push_back(list[size_t(i)]);
                w.heights.push_back(y);
            }
        }
        const long nv = long(v.size());
        for (long i = 0; i < nv; ++i) {
            const double py = v[size_t(i == 0 ? nv - 1 : i - 1)].y, ny = v[size_t(i + 1 == nv ? 0 : i + 1)].y;
            const double y = v[size_t(i)].y;
            if (py >= y && ny > y)
                AddLmt(w, i, nv, freeIndex, type, store, v, 0);
        }
        for (long i = 0; i < nv; ++i) {
            const double py = v[size_t(i == 0 ? nv - 1 : i - 1)].y, ny = v[size_t(i + 1 == nv ? 0 : i + 1)].y;
            const double y = v[size_t(i)].y;
            if (py > y && ny >= y)
                AddLmt(w, i, nv, freeIndex, type, store, v, 1);
        }
    }
}

// The local-minima table: entries in ascending height, each entry's bounds by
// the start's x, then dx, then the order in which they were built. That is the
// order inserting the bounds one at a time (before the first larger one) gives.
void BuildLmt(Work& w)
{
    std::sort(w.bounds.begin(), w.bounds.end(), [](const BoundRef& a, const BoundRef& b) {
        const QM_EdgeNode &p = *a.edge, &q = *b.edge;
        if (p.bot.y != q.bot.y)
            return p.bot.y < q.bot.y;
        if (p.bot.x != q.bot.x)
            return p.bot.x < q.bot.x;
        if (p.dx != q.dx)
            return p.dx < q.dx;
        return a.seq < b.seq;
    });
    for (size_t i = 0; i < w.bounds.size(); ++i) {
        const double y = w.bounds[i].edge->bot.y;
        if (w.lmt.empty() || w.lmt.back().y != y)
            w.lmt.push_back({y, i, i});
        w.lmt.back().last = i + 1;
    }
}

void AddEdgeToAet(QM_EdgeNode** aet, QM_EdgeNode* edge)
{
    QM_EdgeNode* prev = nullptr;
    QM_EdgeNode** at = aet;
    while (*at) {
        if (edge->xb < (*at)->xb || (edge->xb == (*at)->xb && edge->dx < (*at)->dx))
            break;
        prev = *at;
        at = &(*at)->next;
    }
    edge->prev = prev;
    edge->next = *at;
    if (*at)
        (*at)->prev = edge;
    *at = edge;
}

// Bundles above the boundary at height yb, for one edge in AET order; `ref` is
// the reference edge (none before the first edge).
inline void BundleAbove(QM_EdgeNode* e, QM_EdgeNode*& ref, double yb)
{
    const int t = e->type;
    const Flag own = e->top.y != yb;
    e->bundle[kAbove][t] = own;
    e->bundle[kAbove][!t] = 0;
    e->bstate[kAbove] = kUnbundled;
    if (!ref) {
        ref = e;
        return;
    }
    if (own) {
        QM_EdgeNode* r = ref;
        if (Eq(r->xb, e->xb) && Eq(r->dx, e->dx) && r->top.y != yb) {
            e->bundle[kAbove][t] ^= r->bundle[kAbove][t];
            e->bundle[kAbove][!t] = r->bundle[kAbove][!t];
            e->bstate[kAbove] = kBundleHead;
            r->bundle[kAbove][kClip] = 0;
            r->bundle[kAbove][kSubject] = 0;
            r->bstate[kAbove] = kBundleTail;
        }
        ref = e;
    }
}

// QM_Poly_Clipping_ADD_Lm
void AddLocalMin(Work& w, QM_EdgeNode* edge, double x, double y)
{
    QM_VertexNode* nv = w.vertexNodes.Make({x, y, nullptr});
    QM_PolyNode* p = w.polyNodes.Make({1, 0, {nv, nv}, w.outPoly, nullptr});
    p->proxy = p;
    w.outPoly = p;
    edge->outp[kAbove] = p;
}

// The contour that holds p's vertices now. Proxies form a forest (a merged
// contour points at the one it was merged into); following and compressing the
// links gives the same answer as relabelling every contour of the output list at
// each merge, without walking the list.
QM_PolyNode* Proxy(QM_PolyNode* p)
{
    QM_PolyNode* root = p;
    while (root->proxy != root)
        root = root->proxy;
    while (p->proxy != root) {
        QM_PolyNode* next = p->proxy;
        p->proxy = root;
        p = next;
    }
    return root;
}

void AddLeft(Work& w, QM_PolyNode* p, double x, double y)
{
    if (!p)
        return;
    QM_PolyNode* h = Proxy(p);
    h->v[kLeft] = w.vertexNodes.Make({x, y, h->v[kLeft]});
}

void AddRight(Work& w, QM_PolyNode* p, double x, double y)
{
    if (!p)
        return;
    QM_PolyNode* h = Proxy(p);
    QM_VertexNode* nv = w.vertexNodes.Make({x, y, nullptr});
    h->v[kRight]->next = nv;
    h->v[kRight] = nv;
}

// QM_Poly_Clipping_MERGE: joins p's chain into q's (right: at q's right end).
// Every contour whose proxy was p's becomes inactive and takes q's proxy: the
// root's link does that for all of them at once (see Proxy).
void Merge(QM_PolyNode* p, QM_PolyNode* q, bool right)
{
    if (!p || !q)
        return;
    QM_PolyNode* qh = Proxy(q);
    qh->hole = right ? 0 : 1;
    QM_PolyNode* target = Proxy(p);
    if (target == qh)
        return;
    if (right) {
        qh->v[kRight]->next = target->v[kLeft];
        qh->v[kRight] = target->v[kRight];
    } else {
        target->v[kRight]->next = qh->v[kLeft];
        qh->v[kLeft] = target->v[kLeft];
    }
    target->active = 0;
    target->proxy = qh;
}

// One edge into the sorted-edge table, recording its crossings with the edges
// before it. The table is kept as an array in order from its last entry to its
// head: walking from the head means walking down from the array's end, and an
// entry put in front of s goes just above s.
// `st` holds `count` entries and has room for one more.
inline void AddToSortedEdges(Work& w, QM_STNode* st, size_t& count, QM_EdgeNode* edge, double dy)
{
    size_t at = count;
    const double exb = edge->xb, ext = edge->xt, edx = edge->dx;
    while (at > 0) {
        const double sxt = st[at - 1].xt;
        if (ext >= sxt)  // the common case: no crossing with the edge before
            break;
        const QM_EdgeNode* s = st[at - 1].edge;
        const double den = (sxt - s->xb) - (ext - exb);
        if (edx == s->dx || std::fabs(den) <= kEpsilon)
            break;
        const double r = (exb - s->xb) / den;
        w.it.push_back({{st[at - 1].edge, edge}, {s->xb + r * (sxt - s->xb), r * dy}});
        --at;
    }
    if (at < count)
        std::memmove(st + at + 1, st + at, (count - at) * sizeof(QM_STNode));
    st[at] = {ext, edge};
    ++count;
}

inline int Combine(QM_Poly_Clipping op, int c, int s)
{
    switch (op) {
    case QM_Clipping_Difference:
    case QM_Clipping_Intersection:
        return c && s;
    case QM_Clipping_Xor:
        return c ^ s;
    case QM_Clipping_Union:
        return c || s;
    }
    return 0;
}

// The classification of an edge at a boundary, looked up rather than computed:
// it depends only on the operation, the running state (both parities and both
// horizontal states, packed as parity clip bit 0, parity subject bit 1, horiz
// clip bits 2-3, horiz subject bits 4-5) and the edge's four bundle flags. An
// entry holds the class (bits 0-3), whether the edge contributes (bit 4),
// whether it is passed over (bit 5) and the state after it (bits 6-11).
enum : unsigned { kClassMask = 15u, kContributing = 16u, kPassOver = 32u, kStateShift = 6u, kStateMask = 63u };

inline unsigned PackState(int pc, int ps, int hc, int hs) { return unsigned(pc | ps << 1 | hc << 2 | hs << 4); }

// The four bundle flags of an edge (each 0 or 1: above clip, above subject,
// below clip, below subject, in memory order) as bits 0-3. The multiplication
// moves byte k's low bit to bit 24 + k; no other product term reaches bits 24-27.
inline unsigned BundleBits(const QM_EdgeNode* e)
{
    std::uint32_t u;
    std::memcpy(&u, e->bundle, sizeof u);
    return ((u * 0x01020408u) >> 24) & 15u;
}

struct ClassTable {
    std::uint16_t entry[4][64 * 16] = {};

    ClassTable()
    {
        for (int op = 0; op < 4; ++op)
            for (int pc = 0; pc < 2; ++pc)
                for (int ps = 0; ps < 2; ++ps)
                    for (int hcs = 0; hcs < 3; ++hcs)
                        for (int hss = 0; hss < 3; ++hss)
                            for (int bits = 0; bits < 16; ++bits)
                                Fill(QM_Poly_Clipping(op), pc, ps, hcs, hss, bits & 1, (bits >> 1) & 1,
                                     (bits >> 2) & 1, bits >> 3);
    }

    void Fill(QM_Poly_Clipping op, int pc, int ps, int hcs, int hss, int ac, int as, int bc, int bs)
    {
        const unsigned state = PackState(pc, ps, hcs, hss);
        std::uint16_t& out = entry[op][state << 4 | unsigned(ac | as << 1 | bc << 2 | bs << 3)];
        const int existsC = ac + (bc << 1), existsS = as + (bs << 1);
        if (!existsC && !existsS) {
            out = std::uint16_t(kPassOver | state << kStateShift);
            return;
        }
        const int hc = hcs != kNoHoriz, hs = hss != kNoHoriz;
        int contributing = 0;
        switch (op) {
        case QM_Clipping_Difference:
        case QM_Clipping_Intersection:
            contributing = (existsC && (ps || hs)) || (existsS && (pc || hc)) || (existsC && existsS && pc == ps);
            break;
        case QM_Clipping_Xor:
            contributing = existsC || existsS;
            break;
        case QM_Clipping_Union:
            contributing = (existsC && (!ps || hs)) || (existsS && (!pc || hc)) || (existsC && existsS && pc == ps);
            break;
        }
        const int br = Combine(op, pc, ps);
        const int bl = Combine(op, pc ^ ac, ps ^ as);
        const int tr = Combine(op, pc ^ hc, ps ^ hs);
        const int tl = Combine(op, pc ^ hc ^ bc, ps ^ hs ^ bs);
        const int npc = pc ^ ac, nps = ps ^ as;
        const int nhc = existsC ? kQM_Next_HorizEdgeState[hcs][((existsC - 1) << 1) + npc] : hcs;
        const int nhs = existsS ? kQM_Next_HorizEdgeState[hss][((existsS - 1) << 1) + nps] : hss;
        const unsigned cls = unsigned(tr + (tl << 1) + (br << 2) + (bl << 3));
        out = std::uint16_t(cls | (contributing ? kContributing : 0u) | PackState(npc, nps, nhc, nhs) << kStateShift);
    }
};

const ClassTable& Classes()
{
    static const ClassTable table;
    return table;
}

void ProcessIntersections(Work& w, QM_EdgeNode*& aet, double yb)
{
    const QM_Poly_Clipping op = w.op;
    for (const QM_ITNode& node : w.it) {
        QM_EdgeNode* e0 = node.ie[0];
        QM_EdgeNode* e1 = node.ie[1];
        if ((e0->bundle[kAbove][kClip] || e0->bundle[kAbove][kSubject]) &&
            (e1->bundle[kAbove][kClip] || e1->bundle[kAbove][kSubject])) {
            QM_PolyNode* p = e0->outp[kAbove];
            QM_PolyNode* q = e1->outp[kAbove];
            const double ix = node.point.x;
            const double iy = node.point.y + yb;
            int in[2];
            for (int o = 0; o < 2; ++o)
                in[o] = (e0->bundle[kAbove][o] && !e0->bside[o]) || (e1->bundle[kAbove][o] && e1->bside[o]) ||
                        (!e0->bundle[kAbove][o] && !e1->bundle[kAbove][o] && e0->bside[o] && e1->bside[o]);
            const Flag* a0 = e0->bundle[kAbove];
            const Flag* a1 = e1->bundle[kAbove];
            const int tr = Combine(op, in[kClip], in[kSubject]);
            const int tl = Combine(op, in[kClip] ^ a1[kClip], in[kSubject] ^ a1[kSubject]);
            const int br = Combine(op, in[kClip] ^ a0[kClip], in[kSubject] ^ a0[kSubject]);
            const int bl = Combine(op, in[kClip] ^ a1[kClip] ^ a0[kClip], in[kSubject] ^ a1[kSubject] ^ a0[kSubject]);
            switch (tr + (tl << 1) + (br << 2) + (bl << 3)) {
            case 1:  // external maximum
                if (p && q) {
                    AddLeft(w, p, ix, iy);
                    Merge(p, q, true);
                    e0->outp[kAbove] = e1->outp[kAbove] = nullptr;
                }
                break;
            case 2:  // external left intermediate
                if (q) {
                    AddLeft(w, q, ix, iy);
                    e0->outp[kAbove] = q;
                    e1->outp[kAbove] = nullptr;
                }
                break;
            case 4:  // external right intermediate
                if (p) {
                    AddRight(w, p, ix, iy);
                    e1->outp[kAbove] = p;
                    e0->outp[kAbove] = nullptr;
                }
                break;
            case 6:  // internal maximum and minimum
                if (p && q) {
                    AddRight(w, p, ix, iy);
                    Merge(p, q, false);
                    AddLocalMin(w, e0, ix, iy);
                    e1->outp[kAbove] = e0->outp[kAbove];
                }
                break;
            case 7:  // internal minimum
            case 8:  // external minimum
                AddLocalMin(w, e0, ix, iy);
                e1->outp[kAbove] = e0->outp[kAbove];
                break;
            case 9:  // external maximum and minimum
                if (p && q) {
                    AddLeft(w, p, ix, iy);
                    Merge(p, q, true);
                    AddLocalMin(w, e0, ix, iy);
                    e1->outp[kAbove] = e0->outp[kAbove];
                }
                break;
            case 11:  // internal left intermediate
                if (p) {
                    AddLeft(w, p, ix, iy);
                    e1->outp[kAbove] = p;
                    e0->outp[kAbove] = nullptr;
                }
                break;
            case 13:  // internal right intermediate
                if (q) {
                    AddRight(w, q, ix, iy);
                    e0->outp[kAbove] = q;
                    e1->outp[kAbove] = nullptr;
                }
                break;
            case 14:  // internal maximum
                if (p && q) {
                    AddRight(w, p, ix, iy);
                    Merge(p, q, false);
                    e0->outp[kAbove] = e1->outp[kAbove] = nullptr;
                }
                break;
            default:
                break;
            }
        }
        // The two bundles change sides and places in the AET.
        for (int o = 0; o < 2; ++o) {
            if (e0->bundle[kAbove][o])
                e1->bside[o] = !e1->bside[o];
            if (e1->bundle[kAbove][o])
                e0->bside[o] = !e0->bside[o];
        }
        QM_EdgeNode* prev = e0->prev;
        QM_EdgeNode* next = e1->next;
        if (next)
            next->prev = e0;
        if (e0->bstate[kAbove] == kBundleHead) {
            do
                prev = prev ? prev->prev : nullptr;
            while (prev && prev->bstate[kAbove] == kBundleTail);
        }
        if (!prev) {
            aet->prev = e1;
            e1->next = aet;
            aet = e0->next;
        } else {
            prev->next->prev = e1;
            e1->next = prev->next;
            prev->next = e0->next;
        }
        e0->next->prev = prev;
        e1->next->prev = e1;
        e0->next = next;
    }
}

bool Overlap(const InputContour& a, const InputContour& b)
{
    return !(b.xMin > a.xMax || a.xMin > b.xMax || b.yMin > a.yMax || a.yMin > b.yMax);
}

}  // namespace

void Clip(QM_Poly_Clipping op, const std::vector<InputContour>& subject, const std::vector<InputContour>& clip,
          std::vector<OutputContour>* out)
{
    out->clear();
    if ((subject.empty() && clip.empty()) ||
        (subject.empty() && (op == QM_Clipping_Difference || op == QM_Clipping_Intersection)) ||
        (clip.empty() && op == QM_Clipping_Intersection))
        return;

    std::vector<int> skipSubject(subject.size(), 0), skipClip(clip.size(), 0);
    if ((op == QM_Clipping_Difference || op == QM_Clipping_Intersection) && !subject.empty() && !clip.empty()) {
        std::vector<char> subjectHit(subject.size(), 0), clipHit(clip.size(), 0);
        for (size_t s = 0; s < subject.size(); ++s)
            for (size_t c = 0; c < clip.size(); ++c)
                if (Overlap(subject[s], clip[c]))
                    subjectHit[s] = clipHit[c] = 1;
        for (size_t c = 0; c < clip.size(); ++c)
            skipClip[c] = !clipHit[c];
        if (op == QM_Clipping_Intersection)
            for (size_t s = 0; s < subject.size(); ++s)
                skipSubject[s] = !subjectHit[s];
    }

    static thread_local Work w;
    w.Reset(op);
    struct TrimOnExit {
        Work& w;
        ~TrimOnExit() { w.Trim(); }
    } trimOnExit{w};

    if (!subject.empty())
        InitLmt(w, subject, kSubject, skipSubject);
    if (!clip.empty())
        InitLmt(w, clip, kClip, skipClip);
    if (w.bounds.empty())
        return;
    BuildLmt(w);

    // QM_Poly_Clipping_INIT_SbTree: the distinct heights in ascending order.
    std::sort(w.heights.begin(), w.heights.end());
    w.heights.erase(std::unique(w.heights.begin(), w.heights.end()), w.heights.end());
    const std::vector<double>& sbt = w.heights;
    const size_t count = sbt.size();

    const std::uint16_t* classes = Classes().entry[op];
    QM_EdgeNode* aet = nullptr;
    size_t aetCount = 0;
    size_t localMin = 0;
    int parity[2] = {op == QM_Clipping_Difference ? 1 : 0, 0};
    double yt = 0, dy = 0;
    bool bundled = false;  // the bundles above this beam's boundary are already set

    for (size_t beam = 0; beam < count; ++beam) {
        const double yb = sbt[beam];
        const bool inner = beam + 1 < count;  // a beam above this boundary follows
        if (inner) {
            yt = sbt[beam + 1];
            dy = yt - yb;
        }
        if (localMin < w.lmt.size() && w.lmt[localMin].y == yb) {
            for (size_t b = w.lmt[localMin].first; b < w.lmt[localMin].last; ++b)
                AddEdgeToAet(&aet, w.bounds[b].edge);
            aetCount += w.lmt[localMin].last - w.lmt[localMin].first;
            ++localMin;
            bundled = false;
        }
        if (!aet)
            continue;
        double px = -DBL_MAX;
        QM_PolyNode* cf = nullptr;

        // Bundles of coincident edges above the boundary (set by the previous
        // beam's last pass when no bound started here).
        if (!bundled) {
            QM_EdgeNode* ref = nullptr;
            for (QM_EdgeNode* e = aet; e; e = e->next)
                BundleAbove(e, ref, yb);
        }
        bundled = false;

        // One pass over the AET: each edge is classified at the boundary, then
        // leaves the AET if it ends here or gets its x at the beam's top and its
        // place in the sorted-edge table. Each step reads and writes only the
        // edge itself and edges before it, so doing them edge by edge gives what
        // doing each over the whole AET in turn gives.
        unsigned state = PackState(parity[kClip], parity[kSubject], kNoHoriz, kNoHoriz);
        w.it.clear();
        if (w.st.size() < aetCount)
            w.st.resize(std::max(aetCount, 2 * w.st.size()));
        QM_STNode* const st = w.st.data();
        size_t stCount = 0;
        for (QM_EdgeNode *edge = aet, *next = nullptr; edge; edge = next) {
            next = edge->next;
            const unsigned bits = BundleBits(edge);
            const unsigned entry = classes[state << 4 | bits];
            if (!(entry & kPassOver)) {
                edge->bside[kClip] = Flag(state & 1u);
                edge->bside[kSubject] = Flag(state >> 1 & 1u);
            }
            state = entry >> kStateShift & kStateMask;
            if (entry & kContributing) {
                const double xb = edge->xb;
                switch (entry & kClassMask) {
                case 1:  // external maximum
                    if (xb != px) {
                        AddLeft(w, cf, xb, yb);
                        px = xb;
                    }
                    Merge(cf, edge->outp[kBelow], true);
                    cf = nullptr;
                    break;
                case 2:  // external left intermediate
                    AddLeft(w, edge->outp[kBelow], xb, yb);
                    px = xb;
                    cf = edge->outp[kBelow];
                    break;
                case 4:  // external right intermediate
                    if (xb != px) {
                        AddRight(w, cf, xb, yb);
                        px = xb;
                    }
                    edge->outp[kAbove] = cf;
                    cf = nullptr;
                    break;
                case 5:  // right edge
                    if (edge->bot.y == yb)
                        AddRight(w, edge->outp[kBelow], xb, yb);
                    edge->outp[kAbove] = edge->outp[kBelow];
                    px = xb;
                    break;
                case 6:  // internal maximum and minimum
                    if (xb != px) {
                        AddRight(w, cf, xb, yb);
                        px = xb;
                    }
                    Merge(cf, edge->outp[kBelow], false);
                    edge->outp[kBelow] = nullptr;
                    AddLocalMin(w, edge, xb, yb);
                    cf = edge->outp[kAbove];
                    break;
                case 7:  // internal minimum
                case 8:  // external minimum
                    AddLocalMin(w, edge, xb, yb);
                    px = xb;
                    cf = edge->outp[kAbove];
                    break;
                case 9:  // external maximum and minimum
                    if (xb != px) {
                        AddLeft(w, cf, xb, yb);
                        px = xb;
                    }
                    Merge(cf, edge->outp[kBelow], true);
                    edge->outp[kBelow] = nullptr;
                    AddLocalMin(w, edge, xb, yb);
                    cf = edge->outp[kAbove];
                    break;
                case 10:  // left edge
                    if (edge->bot.y == yb)
                        AddLeft(w, edge->outp[kBelow], xb, yb);
                    edge->outp[kAbove] = edge->outp[kBelow];
                    px = xb;
                    break;
                case 11:  // internal left intermediate
                    if (xb != px) {
                        AddLeft(w, cf, xb, yb);
                        px = xb;
                    }
                    edge->outp[kAbove] = cf;
                    cf = nullptr;
                    break;
                case 13:  // internal right intermediate
                    AddRight(w, edge->outp[kBelow], xb, yb);
                    px = xb;
                    cf = edge->outp[kBelow];
                    edge->outp[kBelow] = nullptr;
                    break;
                case 14:  // internal maximum
                    if (xb != px) {
                        AddRight(w, cf, xb, yb);
                        px = xb;
                    }
                    Merge(cf, edge->outp[kBelow], false);
                    cf = nullptr;
                    edge->outp[kBelow] = nullptr;
                    break;
                default:  // empty, top edge, bottom edge, full
                    break;
                }
            }

            if (edge->top.y == yb) {
                --aetCount;
                QM_EdgeNode* prev = edge->prev;
                if (prev)
                    prev->next = next;
                else
                    aet = next;
                if (next)
                    next->prev = prev;
                if (edge->bstate[kBelow] == kBundleHead && prev && prev->bstate[kBelow] == kBundleTail) {
                    prev->outp[kBelow] = edge->outp[kBelow];
                    prev->bstate[kBelow] = kUnbundled;
                    if (prev->prev && prev->prev->bstate[kBelow] == kBundleTail)
                        prev->bstate[kBelow] = kBundleHead;
                }
            } else {
                edge->xt = edge->top.y == yt ? edge->top.x : edge->bot.x + edge->dx * (yt - edge->bot.y);
                if (inner && ((bits & 3u) || edge->bstate[kAbove] == kBundleHead))
                    AddToSortedEdges(w, st, stCount, edge, dy);
            }
        }
        parity[kClip] = int(state & 1u);
        parity[kSubject] = int(state >> 1 & 1u);

        if (inner && aet) {
            // The intersection table in ascending height, crossings of equal height
            // in the order found.
            if (w.it.size() > 1)
                std::stable_sort(w.it.begin(), w.it.end(),
                                 [](const QM_ITNode& p, const QM_ITNode& q) { return p.point.y < q.point.y; });
            ProcessIntersections(w, aet, yb);

            // Ready for the next beam; when no bound starts at its boundary, its
            // bundles are set in the same pass (in AET order, as that beam would).
            const bool bundleNext = !(localMin < w.lmt.size() && w.lmt[localMin].y == yt);
            QM_EdgeNode* ref = nullptr;
            for (QM_EdgeNode *edge = aet, *next = nullptr; edge; edge = next) {
                next = edge->next;
                QM_EdgeNode* succ = edge->succ;
                QM_EdgeNode* placed = edge;
                if (edge->top.y == yt && succ) {
                    succ->outp[kBelow] = edge->outp[kAbove];
                    succ->bstate[kBelow] = edge->bstate[kAbove];
                    succ->bundle[kBelow][kClip] = edge->bundle[kAbove][kClip];
                    succ->bundle[kBelow][kSubject] = edge->bundle[kAbove][kSubject];
                    QM_EdgeNode* prev = edge->prev;
                    if (prev)
                        prev->next = succ;
                    else
                        aet = succ;
                    if (next)
                        next->prev = succ;
                    succ->prev = prev;
                    succ->next = next;
                    placed = succ;
                } else {
                    edge->outp[kBelow] = edge->outp[kAbove];
                    edge->bstate[kBelow] = edge->bstate[kAbove];
                    edge->bundle[kBelow][kClip] = edge->bundle[kAbove][kClip];
                    edge->bundle[kBelow][kSubject] = edge->bundle[kAbove][kSubject];
                    edge->xb = edge->xt;
                }
                edge->outp[kAbove] = nullptr;
                if (bundleNext)
                    BundleAbove(placed, ref, yt);
            }
            bundled = bundleNext;
        }
    }

    // Output: live contours with at least 3 vertices, newest first.
    for (QM_PolyNode* p = w.outPoly; p; p = p->next) {
        if (!p->active || Proxy(p) != p)  // merged into another contour
            continue;
        int n = 0;
        for (QM_VertexNode* v = p->v[kLeft]; v; v = v->next)
            ++n;
        p->active = n < 3 ? 0 : n;
    }
    for (QM_PolyNode* p = w.outPoly; p; p = p->next) {
        if (!p->active || p->proxy != p)
            continue;
        OutputContour oc;
        oc.hole = p->hole != 0;
        oc.pts.reserve(size_t(p->active));
        for (QM_VertexNode* v = p->v[kLeft]; v; v = v->next)
            oc.pts.push_back({v->x, v->y});
        out->push_back(std::move(oc));
    }
}

namespace {

double SignedArea(const std::vector<API_Coord>& r)
{
    double a = 0;
    for (size_t i = 0; i < r.size(); ++i) {
        const API_Coord &p = r[i], &q = r[(i + 1) % r.size()];
        a += p.x * q.y - q.x * p.y;
    }
    return a / 2;
}

// 1 inside, -1 outside, 0 on the boundary (even-odd rule, exact comparisons:
// result contours share their vertices exactly where they touch).
int PointInRing(const std::vector<API_Coord>& r, API_Coord p)
{
    bool inside = false;
    for (size_t i = 0, j = r.size() - 1; i < r.size(); j = i++) {
        const API_Coord &a = r[i], &b = r[j];
        const double cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        if (cross == 0 && p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x) && p.y >= std::min(a.y, b.y) &&
            p.y <= std::max(a.y, b.y))
            return 0;
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside ? 1 : -1;
}

// Whether `hole` lies inside `outer`: decided by the first of its vertices, or
// edge midpoints, that is not on the outer boundary.
bool RingInside(const std::vector<API_Coord>& hole, const std::vector<API_Coord>& outer)
{
    for (const API_Coord& p : hole) {
        const int r = PointInRing(outer, p);
        if (r != 0)
            return r > 0;
    }
    for (size_t i = 0; i < hole.size(); ++i) {
        const API_Coord &a = hole[i], &b = hole[(i + 1) % hole.size()];
        const int r = PointInRing(outer, {(a.x + b.x) / 2, (a.y + b.y) / 2});
        if (r != 0)
            return r > 0;
    }
    return true;  // the same ring: a hole that exactly fills its outer contour
}

struct Box {
    double xMin, yMin, xMax, yMax;
};

Box BoxOf(const std::vector<API_Coord>& r)
{
    Box b{DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX};
    for (const API_Coord& p : r) {
        b.xMin = std::min(b.xMin, p.x);
        b.yMin = std::min(b.yMin, p.y);
        b.xMax = std::max(b.xMax, p.x);
        b.yMax = std::max(b.yMax, p.y);
    }
    return b;
}

}  // namespace

std::vector<std::vector<std::size_t>> AttachHoles(const std::vector<OutputContour>& contours)
{
    std::vector<std::vector<std::size_t>> polygons;
    std::vector<size_t> outerIndex;  // contour index of each polygon's outer contour
    std::vector<Box> boxes(contours.size());
    std::vector<double> areas(contours.size());
    for (size_t i = 0; i < contours.size(); ++i) {
        boxes[i] = BoxOf(contours[i].pts);
        areas[i] = std::fabs(SignedArea(contours[i].pts));
        if (!contours[i].hole) {
            polygons.push_back({i});
            outerIndex.push_back(i);
        }
    }
    for (size_t h = 0; h < contours.size(); ++h) {
        if (!contours[h].hole)
            continue;
        const Box& hb = boxes[h];
        size_t best = SIZE_MAX;
        for (size_t k = 0; k < outerIndex.size(); ++k) {
            const size_t o = outerIndex[k];
            const Box& ob = boxes[o];
            if (hb.xMin < ob.xMin || hb.yMin < ob.yMin || hb.xMax > ob.xMax || hb.yMax > ob.yMax)
                continue;
            if (best != SIZE_MAX && areas[o] >= areas[outerIndex[best]])
                continue;
            if (RingInside(contours[h].pts, contours[o].pts))
                best = k;
        }
        if (best != SIZE_MAX)
            polygons[best].push_back(h);
    }
    return polygons;
}

}  // namespace qm_clipping
