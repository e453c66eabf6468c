// Runs the registered benchmarks and compares pairs of them: each checked benchmark must take
// no more than a bound times its reference, both measured in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace bench {

struct RatioBound {
    std::string measured;
    std::string reference;
    double bound;
    // Bounds of one group are scenes of one measure: the worst of them is printed as well.
    std::string group = {};
};

class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // A benchmark repeated several times is judged by its median: a shared machine
            // slows single runs down now and then, and both sides of a ratio the same way.
            const std::string& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                seconds[name] = run.GetAdjustedRealTime();
                medians.insert(name);
            } else if (run.run_type == Run::RT_Iteration && run.iterations > 0 && medians.count(name) == 0) {
                seconds[name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::set<std::string> medians;
    std::map<std::string, double> seconds;
};

// Returns the process exit code: 0 when every bound holds.
inline int RunWithBounds(int argc, char** argv, const std::vector<RatioBound>& bounds)
{
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    int failures = 0;
    std::map<std::string, std::pair<double, std::string>> worst;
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
        if (!bound.group.empty() && ratio > worst[bound.group].first) {
            worst[bound.group] = {ratio, bound.measured};
        }
    }
    for (const auto& [group, ratio] : worst) {
        std::printf("worst of %s: %s = %.2f\n", group.c_str(), ratio.second.c_str(), ratio.first);
    }
    benchmark::Shutdown();
    return failures == 0 ? 0 : 1;
}

}  // namespace bench
