// Memos: copies between the caller's handles and the host's stored parts, the
// checks of their counts, and their disposal.
#include "db/Store.h"

#include "GS/GSMemory.h"
#include "gs/Handles.h"

#include <cmath>
#include <cstring>

namespace kvhost::db {

// Moves element memos between the caller's handles and the host's own vectors, and decides whether
// a memo fits its element. MemoFromHandles copies the parts a mask selects, CheckMemo tests
// counts, indices and values against the element, and MemoToHandles builds new blocks that the
// caller frees through ACAPI_DisposeElemMemoHdls. An absent part is kept apart from a part of
// length zero in both directions. UserBlock holds a byte block without its trailing zeros, inside
// the object when short and on the heap otherwise.
bool StoredMemo::Empty() const
{
    return !coords && !pends && !parcs && !vertexIDs && !edgeIDs && !contourIDs && !edgeTrims && !edgePens &&
           !meshPolyZ && !meshLevelCoords && !meshLevelEnds && !params && !bezierDirs && !textContent && !paragraphs &&
           !textLineStarts;
}

const StoredMemo& ElemData::Memo() const
{
    // One shared empty memo lets callers take a reference whether or not the element has a memo.
    static const StoredMemo kEmpty;
    return memo ? *memo : kEmpty;
}

void ElemData::SetMemo(StoredMemo m)
{
    // A memo with no parts is dropped, and Memo() then answers with the shared empty one. A part
    // that is present with length zero still counts as a part.
    if (m.Empty())
        memo.reset();
    else
        memo = MemoRef::Make(std::move(m));
}

// A null handle or a negative size gives false; a handle of length zero gives true. `out` is empty
// in all three cases.
bool HandleBytes(GSConstHandle h, std::vector<char>& out)
{
    out.clear();
    if (!h)
        return false;
    const GSSize n = BMGetHandleSize(h);
    if (n < 0)
        return false;
    out.assign(*h, *h + n);
    return true;
}

// Returns null if the allocation fails; otherwise the caller owns the handle. Empty input still
// asks for a handle, of size zero.
GSHandle NewHandleWith(const std::vector<char>& bytes)
{
    GSHandle h = BMAllocateHandle(GSSize(bytes.size()), 0, 0);
    if (h && !bytes.empty())
        std::memcpy(*h, bytes.data(), bytes.size());
    return h;
}

namespace {

// The length of `data` without its trailing zeros. The add-on's records are mostly trailing
// zeros (600 bytes, of which a survey point writes a few): they are passed over a cache line
// at a time (eight words or'ed, one test), then a word, then a byte.
std::size_t KeptBytes(const char* data, std::size_t n)
{
    // The words are loaded with memcpy because `data` may have any alignment.
    auto word = [data](std::size_t at) {
        UInt64 w;
        std::memcpy(&w, data + at, 8);
        return w;
    };
    std::size_t kept = n;
    while (kept >= 64) {
        const std::size_t at = kept - 64;
        if (((word(at) | word(at + 8)) | (word(at + 16) | word(at + 24)) | (word(at + 32) | word(at + 40)) |
             (word(at + 48) | word(at + 56))) != 0)
            break;
        kept = at;
    }
    while (kept >= 8) {
        const UInt64 w = word(kept - 8);
        // The zero test must come first, since __builtin_clzll is undefined for 0. Example: n = 24
        // and the last non-zero byte, of value 1, at offset 10. The word at 16 is zero, so kept
        // becomes 16. In the word at 8 that byte is bit 16, clz gives 47, (63 - 47) / 8 = 2, and
        // the result is 8 + 2 + 1 = 11.
        if (w != 0) {
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
            // The word's last byte that is not zero is its highest: found at once, where a
            // walk byte by byte would take a branch per byte.
            return kept - 8 + std::size_t((63 - __builtin_clzll(w)) / 8) + 1;
#else
            // Without a known byte order the loop below finds the exact end within this word.
            break;
#endif
        }
        kept -= 8;
    }
    // Also handles the last stretch of fewer than 8 bytes, and gives 0 for a block of zeros.
    while (kept > 0 && data[kept - 1] == 0)
        --kept;
    return kept;
}

}  // namespace

// `size` is the length the caller gave, `used` the length up to the last non-zero byte. The short
// path also needs the old content to lie inside, because a heap buffer has to be released first.
void UserBlock::Assign(const char* data, std::size_t n)
{
    assert(n <= UINT32_MAX);
    const std::size_t kept = KeptBytes(data, n);
    if (kept <= kInside && used <= kInside) {
        // Inside before and after (a survey point's block): no allocation. memmove, since
        // `data` may be this block's own; a block of at least the inside's size is moved
        // whole (the bytes past `kept` are zeros), which is one move of fixed size.
        if (n >= kInside)
            std::memmove(inside, data, kInside);
        else if (kept > 0)
            std::memmove(inside, data, kept);
        used = UInt32(kept);
        size = UInt32(n);
        return;
    }
    Assign(data, kept, n);
}

// The bytes from usedBytes to total are not stored and read back as zeros, so a caller must pass a
// count that cuts off zeros only.
void UserBlock::Assign(const char* data, std::size_t usedBytes, std::size_t total)
{
    assert(total <= UINT32_MAX && usedBytes <= total);
    // The bytes are copied before the old ones go: `data` may be this block's own.
    char* fresh = nullptr;
    char small[kInside];
    // The allocation happens before anything is changed, so if new throws, the block keeps its old
    // content.
    if (usedBytes > kInside) {
        fresh = new char[usedBytes];
        std::memcpy(fresh, data, usedBytes);
    } else if (usedBytes > 0) {
        std::memcpy(small, data, usedBytes);
    }
    Release();
    if (fresh)
        outside = fresh;
    else if (usedBytes > 0)
        std::memcpy(inside, small, usedBytes);
    used = UInt32(usedBytes);
    size = UInt32(total);
}

// On false the block keeps what it held.
bool UserBlock::Assign(GSConstHandle h)
{
    if (!h)
        return false;
    const GSSize n = BMGetHandleSize(h);
    if (n < 0)
        return false;
    Assign(*h, std::size_t(n));
    return true;
}

std::vector<char> UserBlock::Bytes() const
{
    // The vector starts as zeros over the full length, which restores the tail that was cut: size
    // 600 with 12 used bytes gives those 12 and 588 zeros.
    std::vector<char> out(size, 0);
    std::copy(Data(), Data() + used, out.begin());
    return out;
}

GSHandle UserBlock::NewHandle() const { return kvhost::NewFilledHandle(Data(), used, size); }

namespace {

// A null handle is no error and leaves the part unset. A size that is not a whole number of
// records is refused: with 16-byte records, 48 bytes give three and 40 give APIERR_BADPARS. The
// part is reset first, so a refusal leaves it unset as well.
template <class T>
GSErrCode FromHandle(T** h, MemoPart<T>& out)
{
    out.reset();
    if (!h)
        return NoError;
    const GSSize n = BMGetHandleSize(reinterpret_cast<GSConstHandle>(h));
    if (n < 0 || n % GSSize(sizeof(T)) != 0)
        return APIERR_BADPARS;
    std::vector<T> v(std::size_t(n) / sizeof(T));
    if (n > 0)
        std::memcpy(v.data(), *h, std::size_t(n));
    out = std::move(v);
    return NoError;
}

// Follows the rules of FromHandle for a plain pointer block, whose length has to be asked through
// BMGetPtrSize instead.
template <class T>
GSErrCode FromPtr(T* p, MemoPart<T>& out)
{
    out.reset();
    if (!p)
        return NoError;
    const GSSize n = BMGetPtrSize(reinterpret_cast<GSConstPtr>(p));
    if (n < 0 || n % GSSize(sizeof(T)) != 0)
        return APIERR_BADPARS;
    std::vector<T> v(std::size_t(n) / sizeof(T));
    if (n > 0)
        std::memcpy(v.data(), p, std::size_t(n));
    out = std::move(v);
    return NoError;
}

// False means only that the allocation failed. An unset part gives true and a null handle, so
// callers can chain the calls with &&.
template <class T>
bool ToHandle(const MemoPart<T>& part, T**& out)
{
    out = nullptr;
    if (!part)
        return true;
    GSHandle h = BMAllocateHandle(GSSize(part->size() * sizeof(T)), 0, 0);
    if (!h)
        return false;
    if (!part->empty())
        std::memcpy(*h, part->data(), part->size() * sizeof(T));
    out = reinterpret_cast<T**>(h);
    return true;
}

// The counterpart of FromPtr: the block must later go through BMKillPtr, not BMKillHandle.
template <class T>
bool ToPtr(const MemoPart<T>& part, T*& out)
{
    out = nullptr;
    if (!part)
        return true;
    GSPtr p = BMAllocatePtr(GSSize(part->size() * sizeof(T)), 0, 0);
    if (!p)
        return false;
    if (!part->empty())
        std::memcpy(p, part->data(), part->size() * sizeof(T));
    out = reinterpret_cast<T*>(p);
    return true;
}

GSErrCode ParamsFromHandle(API_AddParType** h, std::optional<std::vector<StoredParam>>& out)
{
    out.reset();
    if (!h)
        return NoError;
    const GSSize n = BMGetHandleSize(reinterpret_cast<GSConstHandle>(h));
    if (n < 0 || n % GSSize(sizeof(API_AddParType)) != 0)
        return APIERR_BADPARS;
    std::vector<StoredParam> v(std::size_t(n) / sizeof(API_AddParType));
    for (std::size_t i = 0; i < v.size(); ++i) {
        const API_AddParType& src = (*h)[i];
        StoredParam& p = v[i];
        // The plain copy also takes over the caller's handle values. They are nulled below and the
        // bytes behind them copied, so that the stored record never refers to memory the caller
        // may free.
        std::memcpy(&p.rec, &src, sizeof src);
        p.rec.paramHandle = nullptr;
        // The array handle is cleared only for array parameters; in the others the value is left
        // as copied, so that a simple value survives.
        if (src.typeMod == API_ParArray) {
            p.rec.value.array = nullptr;
            if (src.value.array) {
                p.array.emplace();
                HandleBytes(src.value.array, *p.array);
            }
        }
        if (src.paramHandle) {
            p.paramHandle.emplace();
            HandleBytes(src.paramHandle, *p.paramHandle);
        }
    }
    out = std::move(v);
    return NoError;
}

bool ParamsToHandle(const std::optional<std::vector<StoredParam>>& params, API_AddParType**& out)
{
    out = nullptr;
    if (!params)
        return true;
    // Clearing matters for the records not yet reached: if record 2 of 5 fails, the disposal finds
    // null handles in records 3 and 4.
    GSHandle h = BMAllocateHandle(GSSize(params->size() * sizeof(API_AddParType)), ALLOCATE_CLEAR, 0);
    if (!h)
        return false;
    auto** recs = reinterpret_cast<API_AddParType**>(h);
    // Records are filled one by one so that a failure leaves a handle the
    // disposal can free: every handle field is null or owned.
    for (std::size_t i = 0; i < params->size(); ++i) {
        const StoredParam& p = (*params)[i];
        API_AddParType& dst = (*recs)[i];
        std::memcpy(&dst, &p.rec, sizeof dst);
        dst.paramHandle = nullptr;
        if (dst.typeMod == API_ParArray)
            dst.value.array = nullptr;
        if (p.array && dst.typeMod == API_ParArray) {
            dst.value.array = NewHandleWith(*p.array);
            if (!dst.value.array) {
                ACAPI_DisposeAddParHdl(&recs);
                return false;
            }
        }
        if (p.paramHandle) {
            dst.paramHandle = NewHandleWith(*p.paramHandle);
            if (!dst.paramHandle) {
                ACAPI_DisposeAddParHdl(&recs);
                return false;
            }
        }
    }
    // `out` is set only once every record is complete. After a failure it is still null, so the
    // disposal of the whole memo in MemoToHandles does not free these records again.
    out = recs;
    return true;
}

}  // namespace

// Parts outside the mask keep what `out` already held. For a selected part, a null handle clears
// the stored one.
GSErrCode MemoFromHandles(const API_ElementMemo& memo, UInt64 mask, StoredMemo& out)
{
    GSErrCode err = NoError;
    // Keeps the first error but lets the remaining parts be converted, so `out` may be partly
    // changed when an error is returned.
    auto step = [&](GSErrCode e) {
        if (err == NoError)
            err = e;
    };
    if (mask & APIMemoMask_Polygon) {
        step(FromHandle(memo.coords, out.coords));
        step(FromHandle(memo.pends, out.pends));
        step(FromHandle(memo.parcs, out.parcs));
        step(FromHandle(memo.vertexIDs, out.vertexIDs));
        step(FromHandle(memo.edgeIDs, out.edgeIDs));
        step(FromHandle(memo.contourIDs, out.contourIDs));
    }
    if (mask & APIMemoMask_EdgeTrims) {
        step(FromHandle(memo.edgeTrims, out.edgeTrims));
        step(FromPtr(memo.edgePens, out.edgePens));
    }
    if (mask & APIMemoMask_MeshPolyZ)
        step(FromHandle(memo.meshPolyZ, out.meshPolyZ));
    if (mask & APIMemoMask_MeshLevel) {
        step(FromHandle(memo.meshLevelCoords, out.meshLevelCoords));
        step(FromHandle(memo.meshLevelEnds, out.meshLevelEnds));
    }
    if (mask & APIMemoMask_AddPars)
        step(ParamsFromHandle(memo.params, out.params));
    if (mask & APIMemoMask_BezierDirs)
        step(FromHandle(memo.bezierDirs, out.bezierDirs));
    if (mask & APIMemoMask_TextContent) {
        step(FromHandle(memo.textContent, out.textContent));
        step(FromHandle(memo.textLineStarts, out.textLineStarts));
    }
    // The memo holds paragraphs as an untyped handle, hence the cast to its record type.
    if (mask & APIMemoMask_Paragraph)
        step(FromHandle(reinterpret_cast<API_ParagraphType**>(memo.paragraphs), out.paragraphs));
    return err;
}

GSErrCode MemoToHandles(const StoredMemo& s, UInt64 mask, API_ElementMemo& memo)
{
    // Whatever the memo held is overwritten, not freed, so it must own nothing on entry. The zeros
    // let the disposal below run after a failure at any part.
    std::memset(&memo, 0, sizeof memo);
    bool ok = true;
    // Once `ok` is false the && chain stops, and no later part is allocated.
    if (mask & APIMemoMask_Polygon)
        ok = ok && ToHandle(s.coords, memo.coords) && ToHandle(s.pends, memo.pends) && ToHandle(s.parcs, memo.parcs) &&
             ToHandle(s.vertexIDs, memo.vertexIDs) && ToHandle(s.edgeIDs, memo.edgeIDs) &&
             ToHandle(s.contourIDs, memo.contourIDs);
    if (mask & APIMemoMask_EdgeTrims)
        ok = ok && ToHandle(s.edgeTrims, memo.edgeTrims) && ToPtr(s.edgePens, memo.edgePens);
    if (mask & APIMemoMask_MeshPolyZ)
        ok = ok && ToHandle(s.meshPolyZ, memo.meshPolyZ);
    if (mask & APIMemoMask_MeshLevel)
        ok = ok && ToHandle(s.meshLevelCoords, memo.meshLevelCoords) && ToHandle(s.meshLevelEnds, memo.meshLevelEnds);
    if (mask & APIMemoMask_AddPars)
        ok = ok && ParamsToHandle(s.params, memo.params);
    if (mask & APIMemoMask_BezierDirs)
        ok = ok && ToHandle(s.bezierDirs, memo.bezierDirs);
    if (mask & APIMemoMask_TextContent)
        ok = ok && ToHandle(s.textContent, memo.textContent) && ToHandle(s.textLineStarts, memo.textLineStarts);
    if (mask & APIMemoMask_Paragraph) {
        // If an earlier part failed, `p` stays null and null is what the memo receives.
        API_ParagraphType** p = nullptr;
        ok = ok && ToHandle(s.paragraphs, p);
        memo.paragraphs = reinterpret_cast<GSHandle>(p);
    }
    if (!ok) {
        ACAPI_DisposeElemMemoHdls(&memo);
        return APIERR_MEMFULL;
    }
    return NoError;
}

namespace {

constexpr double kCoincident = 1e-7;

// The tolerance applies to each axis on its own, and a difference equal to it no longer counts as
// the same point.
bool Same(const API_Coord& a, const API_Coord& b)
{
    return std::fabs(a.x - b.x) < kCoincident && std::fabs(a.y - b.y) < kCoincident;
}

bool Finite(const API_Coord& c) { return std::isfinite(c.x) && std::isfinite(c.y); }

template <class T>
std::size_t Count(const MemoPart<T>& p)
{
    return p ? p->size() : 0;
}

// Points are counted from 1 and slot 0 is unused, so n points need n + 1 entries. The contour ends
// likewise start with an extra 0.
GSErrCode CheckPolygon(const API_Polygon& poly, const StoredMemo& m, bool closed)
{
    if (poly.nCoords <= 0 || poly.nSubPolys <= 0 || poly.nArcs < 0)
        return APIERR_IRREGULARPOLY;
    const std::size_t n = std::size_t(poly.nCoords);
    const std::size_t s = std::size_t(poly.nSubPolys);
    // These counts must be tested before the parts are dereferenced below, since either may be
    // unset. With nArcs = 0 the arcs may be missing altogether.
    if (Count(m.coords) < n + 1 || Count(m.pends) < s + 1 || Count(m.parcs) < std::size_t(poly.nArcs))
        return APIERR_IRREGULARPOLY;
    const auto& c = *m.coords;
    const auto& e = *m.pends;
    // Each entry is the index of a contour's last point. With 9 points and ends {0, 5, 9}, the
    // first contour is points 1 to 5 and the second 6 to 9.
    if (e[0] != 0 || e[s] != poly.nCoords)
        return APIERR_IRREGULARPOLY;
    for (std::size_t i = 1; i <= s; ++i) {
        const Int32 first = e[i - 1] + 1;
        const Int32 last = e[i];
        if (last <= e[i - 1])
            return APIERR_IRREGULARPOLY;
        // A closed contour holds at least a triangle and its closing point.
        if (closed && (last - first < 3 || !Same(c[std::size_t(first)], c[std::size_t(last)])))
            return APIERR_IRREGULARPOLY;
    }
    // An open line is a single contour of at least two points.
    if (!closed && (s != 1 || n < 2))
        return APIERR_IRREGULARPOLY;
    for (std::size_t i = 1; i <= n; ++i)
        if (!Finite(c[i]))
            return APIERR_IRREGULARPOLY;
    for (Int32 a = 0; a < poly.nArcs; ++a) {
        const API_PolyArc& arc = (*m.parcs)[std::size_t(a)];
        // An arc spans exactly one edge, for example from point 4 to point 5, and turns by less
        // than a full circle either way.
        if (arc.begIndex < 1 || arc.endIndex != arc.begIndex + 1 || arc.endIndex > poly.nCoords ||
            !std::isfinite(arc.arcAngle) || std::fabs(arc.arcAngle) >= 2 * M_PI)
            return APIERR_IRREGULARPOLY;
    }
    // These parts may be missing, but one that is present must cover the unused slot 0 and all n
    // points.
    for (const MemoPart<UInt32>* ids : {&m.vertexIDs, &m.edgeIDs})
        if (*ids && (*ids)->size() < n + 1)
            return APIERR_IRREGULARPOLY;
    if (m.contourIDs && m.contourIDs->size() < s + 1)
        return APIERR_IRREGULARPOLY;
    if ((m.edgeTrims && m.edgeTrims->size() < n + 1) || (m.edgePens && m.edgePens->size() < n + 1))
        return APIERR_IRREGULARPOLY;
    return NoError;
}

}  // namespace

GSErrCode CheckMemo(const API_Element& elem, const StoredMemo& m)
{
    const TypeInfo* t = FindType(elem.header.typeID);
    if (!t)
        return APIERR_BADELEMENTTYPE;
    if (t->polygon) {
        if (GSErrCode err = CheckPolygon(*PolygonOf(elem), m, t->closedPolygon))
            return err;
    }
    if (t->mesh) {
        const API_MeshType& mesh = elem.mesh();
        // The heights run parallel to the polygon's points, so they too start at index 1.
        if (Count(m.meshPolyZ) < std::size_t(mesh.poly.nCoords) + 1)
            return APIERR_IRREGULARPOLY;
        for (std::size_t i = 1; i <= std::size_t(mesh.poly.nCoords); ++i)
            if (!std::isfinite((*m.meshPolyZ)[i]))
                return APIERR_IRREGULARPOLY;
        const Int32 nc = mesh.levelLines.nCoords;
        const Int32 nl = mesh.levelLines.nSubLines;
        // Level points and level lines come together or not at all.
        if (nc < 0 || nl < 0 || (nl == 0) != (nc == 0))
            return APIERR_IRREGULARPOLY;
        if (Count(m.meshLevelCoords) < std::size_t(nc) || Count(m.meshLevelEnds) < std::size_t(nl))
            return APIERR_IRREGULARPOLY;
        // The ends are running totals over 0-based points. With 7 points, ends {3, 7} give lines
        // of points 0 to 2 and 3 to 6; {3, 3} is refused for an empty line, and {3, 6} because a
        // point is left over.
        Int32 prev = 0;
        for (Int32 i = 0; i < nl; ++i) {
            const Int32 end = (*m.meshLevelEnds)[std::size_t(i)];
            if (end <= prev || end > nc)
                return APIERR_IRREGULARPOLY;
            prev = end;
        }
        if (nl > 0 && prev != nc)
            return APIERR_IRREGULARPOLY;
        for (Int32 i = 0; i < nc; ++i) {
            const API_Coord3D& p = (*m.meshLevelCoords)[std::size_t(i)].c;
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                return APIERR_IRREGULARPOLY;
        }
    }
    if (t->spline) {
        // Spline points are 0-based, one direction record per point.
        if (Count(m.coords) < 2 || Count(m.bezierDirs) != Count(m.coords))
            return APIERR_IRREGULARPOLY;
    }
    // Line starts and paragraphs are tested only when the content is present, as their limits come
    // from its length. The content must end in a zero byte, which `len` leaves out.
    if (t->text && m.textContent) {
        if (m.textContent->empty() || m.textContent->back() != '\0')
            return APIERR_BADPARS;
        const Int32 len = Int32(m.textContent->size() - 1);
        // Line starts rise from 0 and stay inside the text.
        if (m.textLineStarts) {
            // Starting from -1 forces the first entry to be 0. For a text of length 3, {0, 3}
            // passes, while {1} and {0, 0} are refused.
            Int32 prev = -1;
            for (Int16 at : *m.textLineStarts) {
                if (at <= prev || at > len || (prev < 0 && at != 0))
                    return APIERR_BADPARS;
                prev = at;
            }
        }
        // The range is compared with len - from, because from + range could overflow. With length
        // 10 and from = 4, a range of 6 passes and 7 does not.
        if (m.paragraphs)
            for (const API_ParagraphType& p : *m.paragraphs)
                if (p.from < 0 || p.range < 0 || p.from > len || p.range > len - p.from)
                    return APIERR_BADPARS;
    }
    // Parameters on a type that takes none are an error, not something to ignore.
    if (m.params && !t->params)
        return APIERR_BADPARS;
    return NoError;
}

}  // namespace kvhost::db

GSErrCode ACAPI_DisposeElemMemoHdls(API_ElementMemo* memo)
{
    if (!memo)
        return NoError;
    // BMKillHandle gets the address of a local copy, so the memo's own field has to be nulled
    // separately; otherwise a second disposal would free it again.
    auto kill = [](auto**& h) {
        GSHandle g = reinterpret_cast<GSHandle>(h);
        BMKillHandle(&g);
        h = nullptr;
    };
    kill(memo->coords);
    kill(memo->pends);
    kill(memo->parcs);
    kill(memo->vertexIDs);
    kill(memo->edgeIDs);
    kill(memo->contourIDs);
    kill(memo->edgeTrims);
    // The edge pens are a pointer block, not a handle, and need the matching release call.
    if (memo->edgePens) {
        GSPtr p = reinterpret_cast<GSPtr>(memo->edgePens);
        BMKillPtr(&p);
        memo->edgePens = nullptr;
    }
    kill(memo->meshPolyZ);
    kill(memo->meshLevelCoords);
    kill(memo->meshLevelEnds);
    // Parameter records own further handles for arrays and paramHandle, so freeing the outer
    // handle alone would leak them.
    ACAPI_DisposeAddParHdl(&memo->params);
    kill(memo->bezierDirs);
    kill(memo->textContent);
    kill(memo->textLineStarts);
    BMKillHandle(&memo->paragraphs);
    // This string is a C++ object and not a memory manager block; delete does nothing when it is
    // null.
    delete memo->elemInfoString;
    memo->elemInfoString = nullptr;
    return NoError;
}
