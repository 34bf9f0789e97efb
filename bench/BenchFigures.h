// The benchmarks' figures come from the fastest repetition of each run: the machine is shared,
// and the slower repetitions measure the neighbours.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace benchfig {

class FastestReporter : public benchmark::ConsoleReporter {
public:
    // Seconds per iteration, by benchmark function and first argument.
    std::map<std::pair<std::string, long>, double> seconds;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred)
                continue;
            const long n = std::atol(r.run_name.args.c_str());
            const double s = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
            auto key = std::make_pair(r.run_name.function_name, n);
            auto it = seconds.find(key);
            if (it == seconds.end() || s < it->second)
                seconds[key] = s;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Nanoseconds per element of the run of `function` over n elements; negative when absent.
    double NsPerElement(const std::string& function, long n) const
    {
        auto it = seconds.find({function, n});
        return it == seconds.end() || n <= 0 ? -1.0 : it->second * 1e9 / double(n);
    }
};

}  // namespace benchfig
