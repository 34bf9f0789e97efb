// One fresh host: every host service keeps its state in the current Session,
// so that tests share nothing. Only one session is current at a time.
#pragma once
#include "GS/GSTypes.h"
#include "Journal.h"

#include <cassert>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace kvhost {

struct SessionOptions {
    Int32 releaseNumber = 22;          // host release the add-on sees
    UInt64 guidSeed = 0x4B56'5048'4F53'5431ull;  // seed of the GUID generator
    Int64 clockStart = 1'767'225'600;  // session clock at start, seconds since 1970 (2026-01-01)
    // Root folder of all file access; empty: a fresh temporary folder removed with the session.
    std::filesystem::path root;
    std::string languageCode = "INT";  // host edition's language code ('APPL' request)
    // ICU converter name of the application's byte encoding (GS::CharCode::Default).
    std::string applicationCharset = "UTF-8";
    // Separator that IO::Location::ToPath writes ('\\' for a Windows-style host);
    // both '/' and '\\' are read as separators whatever it is.
    char pathSeparator = '/';
    // Name of the add-on file in the session's "Addons" folder (ACAPI_GetOwnLocation).
    std::string addonFileName = "KorvanePlus";
    // Seed of the C library's generator (std::srand), which the add-on's random values use.
    unsigned randSeed = 1;
    // Whether each dialog's title and tooltips, as the user saw them before it closed, go to the journal
    // ("DGShown" lines), so that a run shows which texts the user saw.
    bool journalShownTexts = false;
};

class Session {
public:
    explicit Session(SessionOptions options = {});
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The current session, or nullptr when none is open.
    static Session* Current() { return current_; }

    const SessionOptions& Options() const;
    Journal& GetJournal();

    // Fault injection: the call of `service` after `skip` further successful calls
    // fails with `code`. The service "*" matches any injectable host call, so a
    // loop over skip = 0, 1, 2, ... fails every call of an operation in turn.
    // A name that no host service answers to throws std::invalid_argument, which
    // fails the test that gave it: a misspelt name would otherwise inject nothing.
    void FailNext(std::string_view service, GSErrCode code, int skip = 0);
    void ClearFailures();
    // From RecordCalls(true) on, the injectable services called, each once, in the order of
    // their first call (for fault loops that refuse only what an operation calls).
    void RecordCalls(bool on);
    const std::vector<std::string>& CalledServices() const;
    // Called by each injectable host service on entry; the code to fail with, if any.
    std::optional<GSErrCode> TakeFailure(std::string_view service);
    // False while no failure is armed and no calls are recorded: a service then has
    // nothing to ask TakeFailure, and the check on every host call stays a flag.
    bool Watching() const { return watching_; }

    // Deterministic GUID bytes (16) from the seeded generator. A GUID that the session
    // holds already is drawn past, so the seed still repeats a run; only such draws are
    // skipped.
    void NextGuidBytes(UInt8 out[16]);
    // The same GUID as two words, each of eight bytes read first byte highest.
    void NextGuid(UInt64& hi, UInt64& lo);
    // The GUID the next NextGuid draws first (it hands it out unless the session holds it by
    // then), so that a caller may start loading what it will look up for it.
    void UpcomingGuid(UInt64& hi, UInt64& lo);
    // A GUID that came in from outside the generator (a project file, a library part):
    // a session started from the same seed would otherwise hand it out again.
    void HoldGuid(const UInt8 bytes[16]);

    // Session clock (seconds since 1970); time only moves when a test moves it.
    Int64 Now() const;
    void AdvanceClock(Int64 seconds);

    // Root of the per-session file system; every IO::Location is resolved inside it.
    const std::filesystem::path& Root() const;

    // The add-on's resources (the JSON text that KV_AddonResources() returns).
    bool LoadAddonResources(const char* json, std::string* error = nullptr);

    // Per-module state, created on first use and destroyed with the session in
    // reverse order of creation. Host modules keep all their state here.
    template <class T>
    T& State()
    {
        // Host services find their state on every call: the last one found is kept per type,
        // for this session only (serial_ is 0 while the session closes).
        struct Cache {
            UInt64 serial = 0;
            T* state = nullptr;
        };
        static Cache cache;
        if (serial_ != 0 && cache.serial == serial_)
            return *cache.state;
        T* raw = static_cast<T*>(FindState(typeid(T)));
        if (!raw) {
            auto owned = std::make_shared<T>();
            raw = owned.get();
            AddState(typeid(T), std::move(owned));
        }
        cache = {serial_, raw};
        return *raw;
    }

private:
    void* FindState(std::type_index key) const;
    void AddState(std::type_index key, std::shared_ptr<void> state);

    static inline Session* current_ = nullptr;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    UInt64 serial_ = 0;  // unique to this session while it is open
    bool watching_ = false;
};

// Every name that a host service passes to InjectedFailure, one list for the whole host.
const std::vector<std::string_view>& InjectableServices();
// True for a name of InjectableServices() and for "*".
bool IsInjectableService(std::string_view service);

// Shorthand for host services: the failure to return for `service`, if one is
// injected in the current session.
inline std::optional<GSErrCode> InjectedFailure(std::string_view service)
{
    Session* s = Session::Current();
    return s && s->Watching() ? s->TakeFailure(service) : std::nullopt;
}

// The current session; host services that need one assert that it exists.
inline Session& CurrentSession()
{
    Session* s = Session::Current();
    assert(s && "host service called with no open Session");
    return *s;
}

// Records into the current session's journal, if any.
void Record(std::string_view service, std::string_view detail = {});

}  // namespace kvhost
