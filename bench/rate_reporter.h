// The console reporter of the benches that set a program against a raw
// pass over the same store: it keeps each run's "accounts_per_s" counter and
// processor time so that the closing lines can print the two rates, the two
// processor times and their ratios.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vq::bench {

class RateReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs) {
            auto it = r.counters.find("accounts_per_s");
            if (it != r.counters.end()) rates_[r.benchmark_name()] = it->second.value;
            if (r.iterations > 0)
                cpu_[r.benchmark_name()] = r.cpu_accumulated_time / static_cast<double>(r.iterations);
        }
    }

    // The accounts per second of the run whose name starts with `prefix`
    // (0 when none ran: filtered out or failed).
    double rate(std::string_view prefix) const {
        for (const auto& [name, value] : rates_)
            if (std::string_view(name).starts_with(prefix)) return value;
        return 0;
    }

    // The processor seconds of one iteration of the run whose name starts
    // with `prefix` (0 when none ran).  The benches run on one thread, so
    // this is the process's work, without the time spent waiting for the
    // disk.
    double cpu_seconds(std::string_view prefix) const {
        for (const auto& [name, value] : cpu_)
            if (std::string_view(name).starts_with(prefix)) return value;
        return 0;
    }

private:
    std::map<std::string, double> rates_;
    std::map<std::string, double> cpu_;
};

}  // namespace vq::bench
