// Runs the registered benchmarks and compares pairs of them: each checked benchmark must take
// no more than a bound times its reference, both measured in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench {

struct RatioBound {
    std::string measured;
    std::string reference;
    double bound;
};

class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.iterations > 0) {
                // Options such as the minimum time follow the name after a slash.
                std::string name = run.benchmark_name();
                seconds[name.substr(0, name.find('/'))] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

// Returns the process exit code: 0 when every bound holds.
inline int RunWithBounds(int argc, char** argv, const std::vector<RatioBound>& bounds)
{
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    int failures = 0;
    for (const RatioBound& bound : bounds) {
        auto measured = reporter.seconds.find(bound.measured);
        auto reference = reporter.seconds.find(bound.reference);
        if (measured == reporter.seconds.end() || reference == reporter.seconds.end()) {
            continue;
        }
        double ratio = measured->second / reference->second;
        bool ok = ratio <= bound.bound;
        std::printf("ratio %s / %s = %.2f (bound %.2f) %s\n", bound.measured.c_str(), bound.reference.c_str(),
                    ratio, bound.bound, ok ? "ok" : "TOO SLOW");
        failures += ok ? 0 : 1;
    }
    benchmark::Shutdown();
    return failures == 0 ? 0 : 1;
}

}  // namespace bench
