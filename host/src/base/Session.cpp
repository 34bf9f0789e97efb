// Session: the per-test host state, fault injection and the deterministic services.
#include "Session.h"

#include "undo/PosIndex.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

namespace kvhost {

namespace {
UInt64 gSessions = 0;  // sessions opened so far

struct Failure {
    std::string service;
    GSErrCode code;
    int skip;
};

// A GUID as its two words (see Session::NextGuid).
struct GuidWords {
    UInt64 hi = 0;
    UInt64 lo = 0;
    bool operator==(const GuidWords& o) const { return hi == o.hi && lo == o.lo; }
};
struct GuidWordsHash {
    std::size_t operator()(const GuidWords& g) const { return std::size_t(g.hi * 0x9E3779B97F4A7C15ull ^ g.lo); }
};
UInt64 ReadWord(const UInt8* bytes)
{
    UInt64 w = 0;
    for (int i = 0; i < 8; ++i)
        w = (w << 8) | bytes[i];
    return w;
}
void WriteWord(UInt64 w, UInt8* bytes)
{
    for (int i = 0; i < 8; ++i)
        bytes[i] = UInt8(w >> (56 - 8 * i));
}
}  // namespace

struct Session::Impl {
    SessionOptions options;
    Journal journal;
    std::vector<Failure> failures;
    bool recordCalls = false;
    std::vector<std::string> called;
    std::set<std::string, std::less<>> calledSet;
    std::mt19937_64 guidRng;
    // The next draw, made ahead (see UpcomingGuid): the generator's sequence is unchanged.
    bool drawnAhead = false;
    GuidWords ahead;
    GuidWords Draw()
    {
        if (drawnAhead) {
            drawnAhead = false;
            return ahead;
        }
        GuidWords g;
        // Version 4 layout: the high nibble of byte 6 and the top bits of byte 8.
        g.hi = (guidRng() & ~0xF000ull) | 0x4000ull;
        g.lo = (guidRng() & ~(0xC0ull << 56)) | (0x80ull << 56);
        return g;
    }
    void DrawAhead()
    {
        if (drawnAhead)
            return;
        ahead = Draw();
        drawnAhead = true;
        heldIndex.Prefetch(ahead);
    }
    // The GUIDs held, and an index to them (drawn against for every new GUID, so no division).
    std::vector<GuidWords> heldGuids;
    PosIndex<GuidWords, GuidWordsHash> heldIndex;
    bool Held(const GuidWords& g) const
    {
        return heldIndex.find(g, [this](UInt32 at) -> const GuidWords& { return heldGuids[at]; }) !=
               PosIndex<GuidWords, GuidWordsHash>::npos;
    }
    Int64 clock = 0;
    std::filesystem::path root;
    bool ownsRoot = false;
    std::vector<std::pair<std::type_index, std::shared_ptr<void>>> states;
};

Session::Session(SessionOptions options) : impl_(std::make_unique<Impl>())
{
    assert(current_ == nullptr && "only one Session may be open at a time");
    impl_->options = std::move(options);
    impl_->guidRng.seed(impl_->options.guidSeed);
    std::srand(impl_->options.randSeed);
    impl_->clock = impl_->options.clockStart;
    if (impl_->options.root.empty()) {
        // A fresh folder per session; the random part only keeps parallel test
        // processes apart and never reaches the add-on.
        std::random_device rd;
        std::error_code ec;
        auto base = std::filesystem::temp_directory_path(ec);
        if (ec)
            base = "/tmp";
        for (int attempt = 0; attempt < 100; ++attempt) {
            auto candidate = base / ("kvhost-" + std::to_string(rd()) + std::to_string(attempt));
            if (std::filesystem::create_directory(candidate, ec)) {
                impl_->root = candidate;
                impl_->ownsRoot = true;
                break;
            }
        }
        assert(!impl_->root.empty() && "cannot create the session folder");
    } else {
        impl_->root = impl_->options.root;
        std::error_code ec;
        std::filesystem::create_directories(impl_->root, ec);
    }
    serial_ = ++gSessions;
    current_ = this;
}

Session::~Session()
{
    // Module states go first, newest first, while the session is still current; none is
    // found through the cache of State any more.
    serial_ = 0;
    while (!impl_->states.empty())
        impl_->states.pop_back();
    if (impl_->ownsRoot) {
        std::error_code ec;
        std::filesystem::remove_all(impl_->root, ec);
    }
    current_ = nullptr;
}

const SessionOptions& Session::Options() const { return impl_->options; }

Journal& Session::GetJournal() { return impl_->journal; }

void Session::FailNext(std::string_view service, GSErrCode code, int skip)
{
    if (!IsInjectableService(service))
        throw std::invalid_argument("FailNext: no host service is called \"" + std::string(service) + "\"");
    impl_->failures.push_back({std::string(service), code, skip < 0 ? 0 : skip});
    watching_ = true;
}

void Session::ClearFailures()
{
    impl_->failures.clear();
    watching_ = impl_->recordCalls;
}

void Session::RecordCalls(bool on)
{
    impl_->recordCalls = on;
    watching_ = on || !impl_->failures.empty();
    if (on) {
        impl_->called.clear();
        impl_->calledSet.clear();
    }
}

const std::vector<std::string>& Session::CalledServices() const { return impl_->called; }

std::optional<GSErrCode> Session::TakeFailure(std::string_view service)
{
    if (impl_->recordCalls && impl_->calledSet.find(service) == impl_->calledSet.end()) {
        impl_->calledSet.emplace(service);
        impl_->called.emplace_back(service);
    }
    for (auto it = impl_->failures.begin(); it != impl_->failures.end(); ++it) {
        if (it->service != service && it->service != "*")
            continue;
        if (it->skip > 0) {
            --it->skip;
            continue;
        }
        GSErrCode code = it->code;
        impl_->failures.erase(it);
        watching_ = impl_->recordCalls || !impl_->failures.empty();
        impl_->journal.Record(service, "refused by FailNext");
        return code;
    }
    return std::nullopt;
}

void Session::NextGuidBytes(UInt8 out[16])
{
    UInt64 hi = 0, lo = 0;
    NextGuid(hi, lo);
    WriteWord(hi, out);
    WriteWord(lo, out + 8);
}

void Session::NextGuid(UInt64& hi, UInt64& lo)
{
    Impl& m = *impl_;
    GuidWords g = m.Draw();
    while (m.Held(g))
        g = m.Draw();
    hi = g.hi;
    lo = g.lo;
    // The next draw now, so that its entry of the held GUIDs' index is loaded by the time it
    // is handed out (a project of 10^5 elements holds as many GUIDs).
    m.DrawAhead();
}

void Session::UpcomingGuid(UInt64& hi, UInt64& lo)
{
    Impl& m = *impl_;
    m.DrawAhead();
    hi = m.ahead.hi;
    lo = m.ahead.lo;
}

void Session::HoldGuid(const UInt8 bytes[16])
{
    Impl& m = *impl_;
    const GuidWords g{ReadWord(bytes), ReadWord(bytes + 8)};
    if (m.heldIndex.insert(g, UInt32(m.heldGuids.size()), [&m](UInt32 at) -> const GuidWords& { return m.heldGuids[at]; })
            .second)
        m.heldGuids.push_back(g);
}

Int64 Session::Now() const { return impl_->clock; }

void Session::AdvanceClock(Int64 seconds) { impl_->clock += seconds; }

const std::filesystem::path& Session::Root() const { return impl_->root; }

void* Session::FindState(std::type_index key) const
{
    for (auto& [k, v] : impl_->states)
        if (k == key)
            return v.get();
    return nullptr;
}

void Session::AddState(std::type_index key, std::shared_ptr<void> state)
{
    impl_->states.emplace_back(key, std::move(state));
}

void Record(std::string_view service, std::string_view detail)
{
    if (Session* s = Session::Current())
        s->GetJournal().Record(service, detail);
}

}  // namespace kvhost
