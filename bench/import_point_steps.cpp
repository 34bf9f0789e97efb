// Two of an import's per-point steps at 10^5 survey points, each on its own: reading the
// valley's text file (TextFileCls::ReadBytes with the host's process window, as the import
// command reads it) and writing each new point's link record (UserData::LinkPoint through
// one writer from the bytes of its code and comment, as the import writes it, timed call by
// call inside the command that makes the points), beside the
// observer the import attaches to each. Each figure is nanoseconds per point, the fastest of
// several rounds: the machine is shared and interference only ever slows a run down.
#include "Defs.h"
#include "ImportHost.h"
#include "TextFile.h"

#include "API/Elements.h"
#include "API/Notify.h"
#include "API/UserInterface.h"
#include "Session.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr long kPoints = 100000;

double Ns(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::nano>(b - a).count(); }

// The valley of the site session, written by make_valley.py.
std::string Valley()
{
    const std::string path = "/tmp/kv_point_steps_" + std::to_string(::getpid()) + ".txt";
    const std::string cmd = std::string("/usr/bin/python3 '") + KV_SOURCE_DIR + "/examples/make_valley.py' '" + path +
                            "' --points " + std::to_string(kPoints);
    if (std::system(cmd.c_str()) != 0)
        return std::string();
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    std::remove(path.c_str());
    return s.str();
}

// Nanoseconds per point of one reading, or a negative value when it lost points.
double Read(const std::string& bytes, long& imported)
{
    kvhost::Session session;
    TextFileCls r;
    r.InitConfig(bytes);
    r.position = 0;
    short phases = 5;
    InitPrgForImport(phases);
    HostImportProgress progress;
    r.progress = &progress;
    kvinput::Failure why;
    const Clock::time_point a = Clock::now();
    const bool ok = r.ReadBytes(bytes, why);
    const Clock::time_point b = Clock::now();
    CloseImportProgress();
    imported = long(r.imported);
    return ok ? Ns(a, b) / double(kPoints) : -1;
}

struct Calls {
    double link = 0, observer = 0;  // ns per point
};

// The link records and observers of kPoints new hotspots made in one command.
Calls Link()
{
    kvhost::Session session;
    API_Element proto{};
    proto.header.typeID = API_HotspotID;
    if (ACAPI_Element_GetDefaults(&proto, nullptr) != NoError)
        return {-1, -1};
    double clockNs = 1e9;  // what a pair of readings costs at least, taken off each call
    for (int k = 0; k < 1000; ++k) {
        const Clock::time_point c0 = Clock::now(), c1 = Clock::now();
        clockNs = std::min(clockNs, Ns(c0, c1));
    }
    Calls t;
    bool ok = true;
    const GSErrCode err = ACAPI_CallUndoableCommand(GS::UniString("Points"), [&]() -> GSErrCode {
        UserDataWriter writer;
        if (!writer.Open())
            return APIERR_GENERAL;
        for (long i = 0; i < kPoints && ok; ++i) {
            API_Element e = proto;
            e.hotspot().pos = {double(i % 1000), double(i / 1000)};
            if (GSErrCode c = ACAPI_Element_Create(&e, nullptr))
                return c;
            Clock::time_point a = Clock::now();
            ok = ACAPI_Element_AttachObserver(e.header.guid) == NoError;
            Clock::time_point b = Clock::now();
            t.observer += Ns(a, b) - clockNs;
            // Heights of a survey: three decimals; the valley's rows hold no code or comment.
            const double z = 140.0 + double(i % 40000) * 0.001;
            a = Clock::now();
            ok = ok && UserData::LinkPoint(e.header, writer, z, std::string_view(), std::string_view());
            b = Clock::now();
            t.link += Ns(a, b) - clockNs;
        }
        return NoError;
    });
    if (err != NoError || !ok)
        return {-1, -1};
    t.link /= double(kPoints);
    t.observer /= double(kPoints);
    return t;
}

}  // namespace

int main()
{
    const std::string bytes = Valley();
    if (bytes.empty()) {
        std::fprintf(stderr, "make_valley.py failed\n");
        return 1;
    }
    constexpr int kRounds = 7;
    double read = 1e18;
    Calls best{1e18, 1e18};
    long imported = 0;
    for (int r = 0; r < kRounds; ++r) {
        const double once = Read(bytes, imported);
        const Calls calls = Link();
        if (once < 0 || calls.link < 0) {
            std::fprintf(stderr, "a round failed\n");
            return 1;
        }
        read = std::min(read, once);
        best.link = std::min(best.link, calls.link);
        best.observer = std::min(best.observer, calls.observer);
    }
    std::printf("valley of %ld points, %ld imported\n", kPoints, imported);
    std::printf("figure import_read_text_ns_per_point_%ld: %.1f\n", kPoints, read);
    std::printf("figure import_link_record_ns_per_point_%ld: %.1f\n", kPoints, best.link);
    std::printf("figure import_attach_observer_ns_per_point_%ld: %.1f\n", kPoints, best.observer);
    return 0;
}
