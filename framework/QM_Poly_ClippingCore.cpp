// Vatti's scan-beam clipping in the form of the General Polygon Clipper: bounds in
// a local-minima table, scan beams between the distinct vertex heights, bundles of
// coincident edges, and output contours grown from both ends.
#include "QM_Poly_ClippingCore.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <deque>
#include <map>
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

struct QM_LMTNode {
    double y;
    QM_EdgeNode* firstBound;
    QM_LMTNode* next;
};

struct QM_ITNode {
    QM_EdgeNode* ie[2];
    Point point;
    int next;  // index in the beam's table, -1 at the end
};

struct QM_STNode {
    QM_EdgeNode* edge;
    double xb, xt, dx;
    int prev;  // index, -1 at the end
};

// Records handed out one at a time from large blocks, released together.
template <class T>
class Pool {
public:
    T* Make(T const& value)
    {
        if (used_ == kBlock || blocks_.empty()) {
            blocks_.emplace_back(new T[kBlock]);
            used_ = 0;
        }
        T* p = &blocks_.back()[used_++];
        *p = value;
        return p;
    }

private:
    static constexpr size_t kBlock = 4096;
    std::vector<std::unique_ptr<T[]>> blocks_;
    size_t used_ = 0;
};

// All working records of one call; released together when it returns.
struct Work {
    QM_Poly_Clipping op;
    std::deque<QM_LMTNode> lmtNodes;
    std::map<double, QM_LMTNode*> lmtByY;  // finds a height's table entry without walking the list
    QM_LMTNode* lmt = nullptr;
    std::vector<double> heights;
    std::unique_ptr<QM_EdgeNode[]> edgeStore[2];  // one block per operand; every field is set before use
    Pool<QM_PolyNode> polyNodes;
    Pool<QM_VertexNode> vertexNodes;
    std::vector<QM_ITNode> it;
    int itHead = -1;
    std::vector<QM_STNode> st;  // grown on demand, never shrunk; stCount entries in use
    size_t stCount = 0;
    size_t edgeCount = 0;  // edge records of both operands
    QM_PolyNode* outPoly = nullptr;
};

QM_LMTNode* BoundList(Work& w, double y)
{
    auto found = w.lmtByY.lower_bound(y);
    if (found != w.lmtByY.end() && found->first == y)
        return found->second;
    w.lmtNodes.push_back({y, nullptr, nullptr});
    QM_LMTNode* node = &w.lmtNodes.back();
    // Link in ascending order: after the next lower entry, or at the head.
    if (found == w.lmtByY.begin()) {
        node->next = w.lmt;
        w.lmt = node;
    } else {
        QM_LMTNode* lower = std::prev(found)->second;
        node->next = lower->next;
        lower->next = node;
    }
    w.lmtByY.emplace_hint(found, y, node);
    return node;
}

void InsertBound(QM_EdgeNode** b, QM_EdgeNode* e)
{
    while (*b) {
        if (e->bot.x < (*b)->bot.x || (e->bot.x == (*b)->bot.x && e->dx < (*b)->dx))
            break;
        b = &(*b)->nextBound;
    }
    e->nextBound = *b;
    *b = e;
}

// QM_Poly_Clipping_ADD_Lmt: the bound rising from the minimum at index `min`.
void AddLmt(Work& w, long min, long nv, long& freeIndex, int type, QM_EdgeNode* store, const std::vector<Point>& v,
            short direction)
{
    auto step = [&](long i) { return direction == 0 ? (i + 1) % nv : (i - 1 + nv) % nv; };
    long k = 0;
    for (long i = min, j = step(min); v[size_t(j)].y > v[size_t(i)].y; i = j, j = step(j))
        ++k;
    QM_EdgeNode* e = store + freeIndex;
    freeIndex += k;
    e[0].bstate[kBelow] = kUnbundled;
    e[0].bundle[kBelow][kClip] = 0;
    e[0].bundle[kBelow][kSubject] = 0;
    long vi = min;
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
        r.bside[kClip] = Flag(w.op == QM_Clipping_Difference ? kRight : kLeft);
        r.bside[kSubject] = kLeft;
    }
    if (k == 0)
        return;
    InsertBound(&BoundList(w, v[size_t(min)].y)->firstBound, &e[0]);
}

// QM_Poly_Clipping_INIT_Lmt for one operand.
void InitLmt(Work& w, const std::vector<InputContour>& contours, int type, const std::vector<int>& skip)
{
    size_t total = 0;
    for (size_t c = 0; c < contours.size(); ++c)
        if (!skip[c])
            total += contours[c].n + 1;
    w.edgeStore[type].reset(new QM_EdgeNode[total]);
    w.edgeCount += total;
    QM_EdgeNode* store = w.edgeStore[type].get();
    long freeIndex = 0;
    std::vector<Point> list, v;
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
            const double py = list[size_t((i - 1 + m) % m)].y, ny = list[size_t((i + 1) % m)].y;
            const double y = list[size_t(i)].y;
            if (!(py == y && ny == y)) {
                v.push_back(list[size_t(i)]);
                w.heights.push_back(y);
            }
        }
        const long nv = long(v.size());
        for (long i = 0; i < nv; ++i) {
            const double py = v[size_t((i - 1 + nv) % nv)].y, ny = v[size_t((i + 1) % nv)].y, y = v[size_t(i)].y;
            if (py >= y && ny > y)
                AddLmt(w, i, nv, freeIndex, type, store, v, 0);
        }
        for (long i = 0; i < nv; ++i) {
            const double py = v[size_t((i - 1 + nv) % nv)].y, ny = v[size_t((i + 1) % nv)].y, y = v[size_t(i)].y;
            if (py > y && ny >= y)
                AddLmt(w, i, nv, freeIndex, type, store, v, 1);
        }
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

void AddIntersection(Work& w, QM_EdgeNode* e0, QM_EdgeNode* e1, double x, double y)
{
    const int index = int(w.it.size());
    w.it.push_back({{e0, e1}, {x, y}, -1});
    int* at = &w.itHead;
    while (*at >= 0 && w.it[size_t(*at)].point.y <= y)
        at = &w.it[size_t(*at)].next;
    w.it[size_t(index)].next = *at;
    *at = index;
}

void BuildIntersectionTable(Work& w, QM_EdgeNode* aet, double dy)
{
    w.it.clear();
    w.itHead = -1;
    w.stCount = 0;
    int stHead = -1;
    for (QM_EdgeNode* edge = aet; edge; edge = edge->next) {
        if (!(edge->bstate[kAbove] == kBundleHead || edge->bundle[kAbove][kClip] || edge->bundle[kAbove][kSubject]))
            continue;
        if (w.stCount == w.st.size())
            w.st.resize(w.st.size() * 2 + 64);  // one entry per edge at most; entries are indexes, so moving is safe
        // The link being looked at: the head, or the `prev` of entry `owner`. Held
        // as an index because appending to the table may move its entries.
        int owner = -1;
        auto link = [&]() -> int& { return owner < 0 ? stHead : w.st[size_t(owner)].prev; };
        for (;;) {
            const int at = link();
            if (at < 0) {
                w.st[w.stCount] = {edge, edge->xb, edge->xt, edge->dx, -1};
                link() = int(w.stCount++);
                break;
            }
            const QM_STNode s = w.st[size_t(at)];
            const double den = (s.xt - s.xb) - (edge->xt - edge->xb);
            if (edge->xt >= s.xt || edge->dx == s.dx || std::fabs(den) <= kEpsilon) {
                w.st[w.stCount] = {edge, edge->xb, edge->xt, edge->dx, at};
                link() = int(w.stCount++);
                break;
            }
            const double r = (edge->xb - s.xb) / den;
            const double x = s.xb + r * (s.xt - s.xb);
            const double y = r * dy;
            AddIntersection(w, s.edge, edge, x, y);
            owner = at;
        }
    }
}

struct Quadrants {
    int tr, tl, br, bl;
};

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

void ProcessIntersections(Work& w, QM_EdgeNode*& aet, double yb)
{
    const QM_Poly_Clipping op = w.op;
    for (int i = w.itHead; i >= 0; i = w.it[size_t(i)].next) {
        QM_EdgeNode* e0 = w.it[size_t(i)].ie[0];
        QM_EdgeNode* e1 = w.it[size_t(i)].ie[1];
        if ((e0->bundle[kAbove][kClip] || e0->bundle[kAbove][kSubject]) &&
            (e1->bundle[kAbove][kClip] || e1->bundle[kAbove][kSubject])) {
            QM_PolyNode* p = e0->outp[kAbove];
            QM_PolyNode* q = e1->outp[kAbove];
            const double ix = w.it[size_t(i)].point.x;
            const double iy = w.it[size_t(i)].point.y + yb;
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

    Work w;
    w.op = op;
    if (!subject.empty())
        InitLmt(w, subject, kSubject, skipSubject);
    if (!clip.empty())
        InitLmt(w, clip, kClip, skipClip);
    if (!w.lmt)
        return;

    // QM_Poly_Clipping_INIT_SbTree: the distinct heights in ascending order.
    std::sort(w.heights.begin(), w.heights.end());
    w.heights.erase(std::unique(w.heights.begin(), w.heights.end()), w.heights.end());
    const std::vector<double>& sbt = w.heights;
    const size_t count = sbt.size();

    QM_EdgeNode* aet = nullptr;
    QM_LMTNode* localMin = w.lmt;
    int parity[2] = {op == QM_Clipping_Difference ? 1 : 0, 0};
    double yt = 0, dy = 0;

    for (size_t beam = 0; beam < count; ++beam) {
        const double yb = sbt[beam];
        if (beam + 1 < count) {
            yt = sbt[beam + 1];
            dy = yt - yb;
        }
        if (localMin && localMin->y == yb) {
            for (QM_EdgeNode* e = localMin->firstBound; e; e = e->nextBound)
                AddEdgeToAet(&aet, e);
            localMin = localMin->next;
        }
        if (!aet)
            continue;
        double px = -DBL_MAX;
        QM_PolyNode* cf = nullptr;

        // Bundles of coincident edges above the boundary.
        QM_EdgeNode* e0 = aet;
        aet->bundle[kAbove][aet->type] = aet->top.y != yb;
        aet->bundle[kAbove][!aet->type] = 0;
        aet->bstate[kAbove] = kUnbundled;
        for (QM_EdgeNode* ne = aet->next; ne; ne = ne->next) {
            ne->bundle[kAbove][ne->type] = ne->top.y != yb;
            ne->bundle[kAbove][!ne->type] = 0;
            ne->bstate[kAbove] = kUnbundled;
            if (ne->bundle[kAbove][ne->type]) {
                if (Eq(e0->xb, ne->xb) && Eq(e0->dx, ne->dx) && e0->top.y != yb) {
                    ne->bundle[kAbove][ne->type] ^= e0->bundle[kAbove][ne->type];
                    ne->bundle[kAbove][!ne->type] = e0->bundle[kAbove][!ne->type];
                    ne->bstate[kAbove] = kBundleHead;
                    e0->bundle[kAbove][kClip] = 0;
                    e0->bundle[kAbove][kSubject] = 0;
                    e0->bstate[kAbove] = kBundleTail;
                }
                e0 = ne;
            }
        }

        int horiz[2] = {kNoHoriz, kNoHoriz};
        for (QM_EdgeNode* edge = aet; edge; edge = edge->next) {
            int exists[2];
            for (int o = 0; o < 2; ++o)
                exists[o] = edge->bundle[kAbove][o] + (edge->bundle[kBelow][o] << 1);
            if (!exists[kClip] && !exists[kSubject])
                continue;
            edge->bside[kClip] = parity[kClip];
            edge->bside[kSubject] = parity[kSubject];
            const int pc = parity[kClip], ps = parity[kSubject];
            const int hc = horiz[kClip] != kNoHoriz, hs = horiz[kSubject] != kNoHoriz;
            const Flag* a = edge->bundle[kAbove];
            const Flag* b = edge->bundle[kBelow];
            int contributing = 0;
            switch (op) {
            case QM_Clipping_Difference:
            case QM_Clipping_Intersection:
                contributing = (exists[kClip] && (ps || hs)) || (exists[kSubject] && (pc || hc)) ||
                               (exists[kClip] && exists[kSubject] && pc == ps);
                break;
            case QM_Clipping_Xor:
                contributing = exists[kClip] || exists[kSubject];
                break;
            case QM_Clipping_Union:
                contributing = (exists[kClip] && (!ps || hs)) || (exists[kSubject] && (!pc || hc)) ||
                               (exists[kClip] && exists[kSubject] && pc == ps);
                break;
            }
            const int br = Combine(op, pc, ps);
            const int bl = Combine(op, pc ^ a[kClip], ps ^ a[kSubject]);
            const int tr = Combine(op, pc ^ hc, ps ^ hs);
            const int tl = Combine(op, pc ^ hc ^ b[kClip], ps ^ hs ^ b[kSubject]);

            parity[kClip] ^= a[kClip];
            parity[kSubject] ^= a[kSubject];
            for (int o = 0; o < 2; ++o)
                if (exists[o])
                    horiz[o] = kQM_Next_HorizEdgeState[horiz[o]][((exists[o] - 1) << 1) + parity[o]];
            if (!contributing)
                continue;
            const double xb = edge->xb;
            switch (tr + (tl << 1) + (br << 2) + (bl << 3)) {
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

        // Edges ending here leave the AET; the others get their x at the beam's top.
        for (QM_EdgeNode* edge = aet; edge; edge = edge->next) {
            if (edge->top.y == yb) {
                QM_EdgeNode* prev = edge->prev;
                QM_EdgeNode* next = edge->next;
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
            }
        }

        if (beam + 1 < count && aet) {
            BuildIntersectionTable(w, aet, dy);
            ProcessIntersections(w, aet, yb);
            for (QM_EdgeNode* edge = aet, *next = nullptr; edge; edge = next) {
                next = edge->next;
                QM_EdgeNode* succ = edge->succ;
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
                } else {
                    edge->outp[kBelow] = edge->outp[kAbove];
                    edge->bstate[kBelow] = edge->bstate[kAbove];
                    edge->bundle[kBelow][kClip] = edge->bundle[kAbove][kClip];
                    edge->bundle[kBelow][kSubject] = edge->bundle[kAbove][kSubject];
                    edge->xb = edge->xt;
                }
                edge->outp[kAbove] = nullptr;
            }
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
