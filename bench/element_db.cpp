// Element database throughput: hotspots with 600-byte user data created in one
// undoable command, read back by type, and undone; each phase per element at
// 10^5 elements against 10^3. Both sizes run the same way: one warm-up run,
// then the median of the same number of runs.
#include "API/Notify.h"
#include "GS/GSMemory.h"
#include "Project.h"
#include "Session.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct Times {
    double create = 0, read = 0, undo = 0;  // seconds, median of the runs
};

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

Times Run(int n, int repeats)
{
    std::vector<double> create, read, undo;
    for (int r = 0; r < repeats; ++r) {
        kvhost::Session session;
        API_Element proto{};
        proto.header.typeID = API_HotspotID;
        ACAPI_Element_GetDefaults(&proto, nullptr);
        API_UserData ud{};
        ud.dataVersion = 2;
        ud.platformSign = 0x6D6D;
        ud.dataHdl = BMAllocateHandle(600, ALLOCATE_CLEAR, 0);
        std::memcpy(*ud.dataHdl, "1", 1);

        auto t0 = std::chrono::steady_clock::now();
        GSErrCode err = ACAPI_CallUndoableCommand(GS::UniString("Points"), [&]() -> GSErrCode {
            for (int i = 0; i < n; ++i) {
                API_Element e = proto;
                e.hotspot().pos = {double(i % 1000), double(i / 1000)};
                if (GSErrCode c = ACAPI_Element_Create(&e, nullptr))
                    return c;
                if (GSErrCode c = ACAPI_Element_SetUserData(&e.header, &ud))
                    return c;
            }
            return NoError;
        });
        auto t1 = std::chrono::steady_clock::now();
        if (err != NoError) {
            std::fprintf(stderr, "create failed: %d\n", err);
            std::exit(1);
        }
        GS::Array<API_Guid> list;
        ACAPI_Element_GetElemList(API_HotspotID, &list);
        double sum = 0;
        for (const API_Guid& g : list) {
            API_Element e{};
            e.header.guid = g;
            ACAPI_Element_Get(&e);
            API_UserData got{};
            ACAPI_Element_GetUserData(&e.header, &got);
            sum += e.hotspot().pos.x + (*got.dataHdl)[0];
            BMKillHandle(&got.dataHdl);
        }
        auto t2 = std::chrono::steady_clock::now();
        if (list.GetSize() != UInt32(n) || sum <= 0) {
            std::fprintf(stderr, "read back %u of %d\n", list.GetSize(), n);
            std::exit(1);
        }
        kvhost::Undo();
        auto t3 = std::chrono::steady_clock::now();
        if (!kvhost::AllElements().empty()) {
            std::fprintf(stderr, "undo left elements\n");
            std::exit(1);
        }
        BMKillHandle(&ud.dataHdl);
        create.push_back(Seconds(t0, t1));
        read.push_back(Seconds(t1, t2));
        undo.push_back(Seconds(t2, t3));
    }
    return {Median(create), Median(read), Median(undo)};
}

}  // namespace

int main()
{
    const int small = 1000, large = 100000, runs = 7;
    Run(small, 1);  // warm-up of each size: allocator, caches, page tables
    const Times a = Run(small, runs);
    Run(large, 1);
    const Times b = Run(large, runs);
    auto rate = [](int n, double s) { return n / s; };
    std::printf("figure element_db_create_per_s_100000: %.0f\n", rate(large, b.create));
    std::printf("figure element_db_read_per_s_100000: %.0f\n", rate(large, b.read));
    std::printf("figure element_db_undo_per_s_100000: %.0f\n", rate(large, b.undo));
    std::printf("figure element_db_create_per_s_1000: %.0f\n", rate(small, a.create));
    std::printf("figure element_db_read_per_s_1000: %.0f\n", rate(small, a.read));
    std::printf("figure element_db_undo_per_s_1000: %.0f\n", rate(small, a.undo));
    std::printf("figure element_db_create_ratio_100000_vs_1000: %.2f\n", (b.create / large) / (a.create / small));
    std::printf("figure element_db_read_ratio_100000_vs_1000: %.2f\n", (b.read / large) / (a.read / small));
    std::printf("figure element_db_undo_ratio_100000_vs_1000: %.2f\n", (b.undo / large) / (a.undo / small));
    return 0;
}
