// The root of the survey-file readers: what every import holds, the point blocks
// its readers fill, the distance filter that thins them, and the progress they report.
#pragma once
#include "DefsRecords.h"
#include "QM_File.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Storage of at least this many bytes is first touched by ImportFirstTouch.
constexpr std::size_t kImportTouchFrom = std::size_t(1) << 20;
// Writes one byte of every page of fresh storage, parts of it on several threads,
// before any object lives there: the faults of the first writes to fresh pages
// cost more than the writing, and a vector that value-initialises its elements
// would take them all on one thread. Without threads the pages are left as they are.
void ImportFirstTouch(void* storage, std::size_t bytes);

// The allocator of a reading's large arrays: as std::allocator, the storage of
// kImportTouchFrom bytes or more first touched by ImportFirstTouch. Only for
// arrays that the calling thread allocates, not the workers.
template <class T>
struct ImportAllocator {
    using value_type = T;

    ImportAllocator() = default;
    template <class U>
    ImportAllocator(ImportAllocator<U> const&) noexcept
    {
    }
    T* allocate(std::size_t n)
    {
        T* p = std::allocator<T>().allocate(n);
        if (n * sizeof(T) >= kImportTouchFrom)
            ImportFirstTouch(p, n * sizeof(T));
        return p;
    }
    void deallocate(T* p, std::size_t n) noexcept { std::allocator<T>().deallocate(p, n); }
    friend bool operator==(ImportAllocator const&, ImportAllocator const&) { return true; }
    friend bool operator!=(ImportAllocator const&, ImportAllocator const&) { return false; }
};

// Just under the largest double, as the empty extent has always been written.
constexpr double kImportEmptyMin = 1.79769313486231e308;
// The readers group the file's rows into blocks of this many rows.
constexpr std::size_t kImportRowsPerBlock = 200000;
// Work that is not by block is shared out in parts of this many rows: more parts
// than workers, so that a worker the machine holds up leaves the rest to the others.
constexpr std::size_t kImportRowsPerPart = 50000;
// Two x values closer than this sort by their codes.
constexpr double kImportSameX = 1e-7;
// A filter distance below this filters nothing.
constexpr double kImportNoFilter = 1e-7;

// The filter's order: by x, and by code where the x values are within kImportSameX.
// Not a strict weak ordering: the tolerance is not transitive.
inline bool ImportBeforeByX(double ax, std::string_view aCode, double bx, std::string_view bCode)
{
    const double dx = ax - bx;
    if (dx < kImportSameX && dx > -kImportSameX)
        return aCode < bCode;
    return bx > ax;
}

// A point's code or comment: up to 15 bytes inside (nearly every code and comment), more
// in a block of their own. 16 bytes where a std::string takes 32: a reading ends with 10^5
// points and more, each written once into fresh pages and read once by the import.
class ImportBytes {
public:
    ImportBytes() noexcept { raw_[kTag] = 0; }
    ImportBytes(std::string_view s) { Init(s.data(), s.size()); }
    ImportBytes(std::string const& s) { Init(s.data(), s.size()); }
    ImportBytes(char const* s) { Init(s, std::strlen(s)); }
    ImportBytes(ImportBytes const& o) { Init(o.data(), o.size()); }
    ImportBytes(ImportBytes&& o) noexcept { Take(o); }
    ImportBytes& operator=(ImportBytes const& o)
    {
        if (this != &o)
            assign(o.data(), o.size());
        return *this;
    }
    ImportBytes& operator=(ImportBytes&& o) noexcept
    {
        if (this != &o) {
            Free();
            Take(o);
        }
        return *this;
    }
    ~ImportBytes() { Free(); }

    void assign(char const* bytes, std::size_t n)
    {
        // Made aside first: `bytes` may be this text's own.
        ImportBytes fresh;
        fresh.Init(bytes, n);
        *this = std::move(fresh);
    }
    void assign(std::string_view s) { assign(s.data(), s.size()); }
    std::size_t size() const
    {
        if (raw_[kTag] != kOutside)
            return raw_[kTag];
        std::uint32_t n;
        std::memcpy(&n, raw_ + sizeof(char*), sizeof n);
        return n;
    }
    bool empty() const { return size() == 0; }
    char const* data() const
    {
        if (raw_[kTag] != kOutside)
            return reinterpret_cast<char const*>(raw_);
        char* p;
        std::memcpy(&p, raw_, sizeof p);
        return p;
    }
    operator std::string_view() const { return {data(), size()}; }

    friend bool operator==(ImportBytes const& a, ImportBytes const& b)
    {
        return std::string_view(a) == std::string_view(b);
    }
    friend bool operator!=(ImportBytes const& a, ImportBytes const& b) { return !(a == b); }
    friend std::ostream& operator<<(std::ostream& out, ImportBytes const& b);

private:
    static constexpr std::size_t kInside = 15;
    static constexpr std::size_t kTag = 15;
    static constexpr unsigned char kOutside = 0xFF;

    void Init(char const* bytes, std::size_t n)
    {
        if (n <= kInside) {
            if (n > 0)
                std::memcpy(raw_, bytes, n);
            raw_[kTag] = static_cast<unsigned char>(n);
            return;
        }
        // Readings stay below 2 GiB (kImportMaxFileBytes), so does any text of theirs.
        const std::uint32_t size = static_cast<std::uint32_t>(n);
        char* p = new char[n];
        std::memcpy(p, bytes, n);
        std::memcpy(raw_, &p, sizeof p);
        std::memcpy(raw_ + sizeof p, &size, sizeof size);
        raw_[kTag] = kOutside;
    }
    void Take(ImportBytes& o) noexcept
    {
        std::memcpy(raw_, o.raw_, sizeof raw_);
        o.raw_[kTag] = 0;
    }
    void Free() noexcept
    {
        if (raw_[kTag] == kOutside) {
            char* p;
            std::memcpy(&p, raw_, sizeof p);
            delete[] p;
        }
    }

    alignas(8) unsigned char raw_[16];
};
static_assert(sizeof(ImportBytes) == 16, "a code or comment takes two words");

// One point read from a file. Code and comment are bytes in the application's
// encoding, checked when the line was read.
struct SurveyFilePoint {
    double x = 0;
    double y = 0;
    double z = 0;
    ImportBytes code;
    ImportBytes comment;

    // The filter's order: by x, and by code where the x values are within kImportSameX.
    // Inline: the filter's sort calls it n log n times.
    static bool SortByX(SurveyFilePoint* a, SurveyFilePoint* b, void*)
    {
        return ImportBeforeByX(a->x, a->code, b->x, b->code);
    }
};

// The points a reading ends with.
using SurveyFilePoints = std::vector<SurveyFilePoint, ImportAllocator<SurveyFilePoint>>;

// The points of up to kImportRowsPerBlock rows, each with its kept flag.
struct SurveyFilePtsCls {
    std::vector<SurveyFilePoint> points;
    std::vector<bool> kept;

    void Reset();
    // `index` lies within the points already sized.
    void SetPoint(SurveyFilePoint const& point, long const& index);
    void AddPoint(SurveyFilePoint const& point);
};

// Bytes of a reading's text: where they start and how many (files stay below 2 GiB).
struct ImportSpan {
    std::uint32_t at = 0;
    std::uint32_t size = 0;
};

// A point while it is read and filtered: 40 bytes, its code and comment spans of the reading's text.
struct ImportPoint {
    double x = 0;
    double y = 0;
    double z = 0;
    ImportSpan code;
    ImportSpan comment;
};

// A reading's points while it is read and filtered.
using ImportPoints = std::vector<ImportPoint, ImportAllocator<ImportPoint>>;

// The points of a reading in reading order, grouped in blocks of up to
// kImportRowsPerBlock rows; codes and comments are spans of `text`, which is the
// file's bytes or `arena`.
struct ImportPointSet {
    std::string_view text;
    std::string arena;
    ImportPoints points;
    std::vector<std::size_t> blockStarts;  // where each block starts in `points`

    ImportPointSet() = default;
    ImportPointSet(ImportPointSet const&) = delete;  // `text` may point into `arena`
    ImportPointSet& operator=(ImportPointSet const&) = delete;

    bool empty() const { return blockStarts.empty() && points.empty(); }
    void clear();
    // Room for the blocks of `rows` rows, none filled; the text stays.
    void Start(std::size_t rows);
    // Before the points of row `row`, rows taken in order, `count` points so far.
    void BeginRow(std::size_t row, std::size_t count)
    {
        if (row % kImportRowsPerBlock == 0)
            blockStarts[row / kImportRowsPerBlock] = count;
    }
    // After the last row taken, with the points in place: the blocks not reached stay empty.
    void Finish(std::size_t rowsTaken);
    std::string_view Text(ImportSpan span) const { return text.substr(span.at, span.size); }
};

using TextFilePoint = SurveyFilePoint;
using TextFilePtsCls = SurveyFilePtsCls;
namespace ASCFile {
using ASCFilePoint = SurveyFilePoint;
using ASCFilePtsCls = SurveyFilePtsCls;
}  // namespace ASCFile

struct ImportExtent {
    double xmin = kImportEmptyMin;
    double ymin = kImportEmptyMin;
    double xmax = -kImportEmptyMin;
    double ymax = -kImportEmptyMin;

    void Empty() { *this = ImportExtent(); }
    void Take(double x, double y)
    {
        if (x < xmin) xmin = x;
        if (y < ymin) ymin = y;
        if (x > xmax) xmax = x;
        if (y > ymax) ymax = y;
    }
    // The extent of this one's points and then the other's, as taken one by one.
    void Join(ImportExtent const& e)
    {
        if (e.xmin < xmin) xmin = e.xmin;
        if (e.ymin < ymin) ymin = e.ymin;
        if (e.xmax > xmax) xmax = e.xmax;
        if (e.ymax > ymax) ymax = e.ymax;
    }
};

// What a reader tells about its phases. The reading runs without one in tests
// and fuzzing; the import commands pass the host's process window.
class ImportProgress {
public:
    virtual ~ImportProgress() = default;
    virtual void Phase(QM_String const& title, int maximum) = 0;
    virtual void Step() = 0;
    // Asked after each interpreted row.
    virtual bool Cancelled() = 0;
};

// The most threads that work on a reading's blocks.
constexpr unsigned kImportMaxWorkers = 8;
// The threads for `blocks` blocks: `wanted` (0: as many as the machine runs at
// once), at most kImportMaxWorkers and one a block.
unsigned ImportWorkers(std::size_t blocks, unsigned wanted);

// Runs work(b) for every block b below `count` on `workers` threads, each block
// by one of them, and done(b) on the calling thread for the blocks in order, each
// once it and those before it are finished: the host is only called from there.
// An exception in a work or a done stops the blocks not yet begun; it is thrown
// again on the calling thread once every worker has stopped.
void ImportEachBlock(std::size_t count, unsigned workers, std::function<void(std::size_t)> const& work,
                     std::function<void(std::size_t)> const& done);

// Threads that run ImportEachBlock's blocks while a reading lasts: started once for all of
// its phases, where each phase would start and end threads of its own. While the pool lives,
// ImportEachBlock on the thread that made it hands its blocks to the pool's threads; on any
// other thread it starts threads as without a pool.
class ImportWorkerPool {
public:
    // Up to `threads` threads: fewer when the machine gives no more.
    explicit ImportWorkerPool(unsigned threads);
    ~ImportWorkerPool();
    ImportWorkerPool(ImportWorkerPool const&) = delete;
    ImportWorkerPool& operator=(ImportWorkerPool const&) = delete;

    unsigned Size() const;

    struct State;

private:
    std::unique_ptr<State> state_;
    State* outer_;  // the pool this one stands in for while it lives
};

// The factor of a unit: 1 centimetre, 2 millimetre, 3 decimal feet, 4 decimal inches, else metre.
double ImportUnitFactor(short unit);

// The distance filter over the blocks of a reading: the blocks' points end in
// `points` (the blocks are emptied), thinned at distance `d`; the extent is
// computed anew when a point was dropped. One progress step per block and one at the end.
// The blocks are worked on by ImportWorkers(blocks, workers) threads; the result
// is the same for any number.
void ImportFilter(std::vector<SurveyFilePtsCls>& blocks, double d, SurveyFilePoints& points,
                  ImportExtent& extent, ImportProgress* progress, unsigned workers = 0);
// The same filter over a reading's compact points; the set is emptied.
void ImportFilter(ImportPointSet& set, double d, SurveyFilePoints& points, ImportExtent& extent,
                  ImportProgress* progress, unsigned workers = 0);

class BaseFileCls {
public:
    BaseFileCls();
    virtual ~BaseFileCls();
    BaseFileCls(BaseFileCls const&) = delete;
    BaseFileCls& operator=(BaseFileCls const&) = delete;

    virtual void Reset();
    // True with `cancelled` set when the user cancels; true when the chosen file
    // has the kind's extension; false otherwise. The kind is set first.
    bool AskForFile(bool& cancelled);
    void SetPointData(PointData& data);

    // The extension that the kind's files carry ("TXT", "ASC", ...), empty for another kind.
    static char const* KindExtension(short kind);
    // Whether the path's extension (after its last full stop, past its last separator) is `extension`.
    static bool HasExtension(QM_String const& path, char const* extension);

    short kind = -1;
    QM_Location file;
    IO::File* openFile = nullptr;
    std::uint64_t length = 0;
    std::uint64_t position = 0;
    PointData pointDefaults;
    double distance = 0.1;
    ImportExtent extent;
    double offsetX = 0;
    double offsetY = 0;
    bool limited = false;
    ImportExtent area{0, 0, 0, 0};
    std::int64_t read = 0;
    std::int64_t imported = 0;
    bool importAgain = false;

private:
    void ResetBase();
};
