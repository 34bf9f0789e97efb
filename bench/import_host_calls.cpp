// The host's calls that an import of survey points makes for each point, besides creating
// it: the process value, the link record, the observer, the selection run by run and the
// events at the end of the command. 10^5 points are made in one command as the import makes
// them (value, create, user data, observer, a selection every 1024 points), each call timed
// on its own; the events are the command's end with the handlers installed less its end
// without. Each figure is nanoseconds per point, the fastest of several sessions: the
// machine is shared and interference only ever slows a run down.
#include "API/Notify.h"
#include "API/Selection.h"
#include "API/UserInterface.h"
#include "GS/GSMemory.h"
#include "Project.h"
#include "Session.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ns(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::nano>(b - a).count(); }

void Require(GSErrCode err, const char* what)
{
    if (err != NoError) {
        std::fprintf(stderr, "%s failed: %d\n", what, err);
        std::exit(1);
    }
}

// What the add-on keeps of each event: its head.
std::vector<API_Elem_Head> gHeads;
GSErrCode KeepHead(const API_NotifyElementType* ev)
{
    if (ev->notifID > 0)
        gHeads.push_back(ev->elemHead);
    return NoError;
}

struct Times {
    double value = 0, userData = 0, observer = 0, select = 0, events = 0;  // ns per point
};

// Nanoseconds of the calls of one session of n points; `handlers`: with the add-on's
// catcher and observer installed (the events are sent), else without.
Times Run(int n, bool handlers)
{
    constexpr Int32 kRun = 1024;
    kvhost::Session session;
    if (handlers) {
        Require(ACAPI_Notify_CatchNewElement(nullptr, KeepHead), "catcher");
        Require(ACAPI_Notify_InstallElementObserver(KeepHead), "observer");
    }
    gHeads.clear();
    gHeads.reserve(std::size_t(n));
    GS::UniString title("Points");
    short phases = 1;
    Require(ACAPI_Interface_InitProcessWindow(&title, &phases), "process window");
    Int32 max = n;
    Require(ACAPI_Interface_SetNextProcessPhase(&title, &max), "process phase");
    API_Element proto{};
    proto.header.typeID = API_HotspotID;
    Require(ACAPI_Element_GetDefaults(&proto, nullptr), "defaults");
    API_UserData ud{};
    ud.dataVersion = 2;
    ud.platformSign = 0x6D6D;
    ud.dataHdl = BMAllocateHandle(600, ALLOCATE_CLEAR, 0);
    GSHandle neigBlock = BMAllocateHandle(GSSize(kRun * sizeof(API_Neig)), ALLOCATE_CLEAR, 0);
    auto** neigs = reinterpret_cast<API_Neig**>(neigBlock);
    double clockNs = 1e9;  // what a pair of readings costs at least, taken off each call
    for (int k = 0; k < 1000; ++k) {
        const Clock::time_point c0 = Clock::now(), c1 = Clock::now();
        clockNs = std::min(clockNs, Ns(c0, c1));
    }
    Times t;
    Clock::time_point bodyEnd;
    Require(ACAPI_CallUndoableCommand(title, [&]() -> GSErrCode {
        Int32 pending = 0;
        for (Int32 i = 0; i < n; ++i) {
            Int32 value = i + 1;
            Clock::time_point a = Clock::now();
            (void)ACAPI_Interface_SetProcessValue(&value);
            Clock::time_point b = Clock::now();
            t.value += Ns(a, b) - clockNs;
            API_Element e = proto;
            e.hotspot().pos = {double(i % 1000), double(i / 1000)};
            if (GSErrCode c = ACAPI_Element_Create(&e, nullptr))
                return c;
            std::snprintf(*ud.dataHdl, 16, "%c%.3f", 'A' + i % 26, double(i % 977));
            a = Clock::now();
            const GSErrCode u = ACAPI_Element_SetUserData(&e.header, &ud);
            b = Clock::now();
            t.userData += Ns(a, b) - clockNs;
            if (u != NoError)
                return u;
            a = Clock::now();
            const GSErrCode o = ACAPI_Element_AttachObserver(e.header.guid);
            b = Clock::now();
            t.observer += Ns(a, b) - clockNs;
            if (o != NoError)
                return o;
            (*neigs)[pending].neigID = APINeig_Hot;
            (*neigs)[pending].guid = e.header.guid;
            if (++pending == kRun || i + 1 == n) {
                a = Clock::now();
                const GSErrCode s = ACAPI_Element_Select(neigs, pending, true);
                b = Clock::now();
                t.select += Ns(a, b) - clockNs;
                if (s != NoError)
                    return s;
                pending = 0;
            }
        }
        bodyEnd = Clock::now();
        return NoError;
    }), "command");
    t.events = Ns(bodyEnd, Clock::now());
    if (handlers && gHeads.size() != std::size_t(n)) {
        std::fprintf(stderr, "%zu events for %d points\n", gHeads.size(), n);
        std::exit(1);
    }
    if (kvhost::SelectedGuids().size() != std::size_t(n)) {
        std::fprintf(stderr, "%zu selected of %d points\n", kvhost::SelectedGuids().size(), n);
        std::exit(1);
    }
    (void)ACAPI_Interface_CloseProcessWindow();
    BMKillHandle(&ud.dataHdl);
    BMKillHandle(&neigBlock);
    for (double Times::*f : {&Times::value, &Times::userData, &Times::observer, &Times::select, &Times::events})
        t.*f /= n;
    return t;
}

}  // namespace

int main()
{
    const int n = 100000, rounds = 7;
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    Run(n, true);  // warm-up: allocator, caches, page tables
    Times best, bestBare;
    for (int r = 0; r < rounds; ++r) {
        const Times with = Run(n, true), bare = Run(n, false);
        for (double Times::*f : {&Times::value, &Times::userData, &Times::observer, &Times::select, &Times::events}) {
            best.*f = r == 0 ? with.*f : std::min(best.*f, with.*f);
            bestBare.*f = r == 0 ? bare.*f : std::min(bestBare.*f, bare.*f);
        }
    }
    std::printf("figure import_host_process_value_ns_per_point_%d: %.1f\n", n, best.value);
    std::printf("figure import_host_set_user_data_ns_per_point_%d: %.1f\n", n, best.userData);
    std::printf("figure import_host_attach_observer_ns_per_point_%d: %.1f\n", n, best.observer);
    std::printf("figure import_host_select_ns_per_point_%d: %.1f\n", n, best.select);
    std::printf("figure import_host_events_ns_per_point_%d: %.1f\n", n, std::max(0.0, best.events - bestBare.events));
    return 0;
}
