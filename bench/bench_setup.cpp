// Time of the data-root set-up with a demo bank: the target is a bank of
// 100,000 accounts with their movements in seconds, loaded in batches
// inside record-manager transactions.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/host/session.h"
#include "modules/savings/file_access.h"
#include "modules/savings/setup.h"

namespace {

void BM_SetupDemoBank(benchmark::State& state) {
    const long accounts = static_cast<long>(state.range(0));
    long movements = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::string tmpl = (std::filesystem::temp_directory_path() / "varq-bench-XXXXXX").string();
        if (mkdtemp(tmpl.data()) == nullptr) {
            state.SkipWithError("no temporary folder");
            return;
        }
        vq::host::SessionOptions options;
        options.data_root = tmpl;
        vq::host::Session session(options);
        state.ResumeTiming();

        vq::savings::SetupOptions o;
        o.demo = true;
        o.accounts = accounts;
        vq::savings::SetupReport report;
        std::string error;
        bool ok = vq::savings::set_up_data_root(session.ca(), tmpl, o, report, error);

        state.PauseTiming();
        vq::savings::close_all_files(session.ca());
        std::error_code ec;
        std::filesystem::remove_all(tmpl, ec);
        if (!ok) {
            state.SkipWithError(error.c_str());
            return;
        }
        movements = report.movements;
        state.ResumeTiming();
    }
    state.counters["accounts"] = static_cast<double>(accounts);
    state.counters["movements"] = static_cast<double>(movements);
    state.counters["accounts/s"] = benchmark::Counter(static_cast<double>(accounts), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_SetupDemoBank)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
