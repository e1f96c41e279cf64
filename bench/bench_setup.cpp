// The data-root set-up with a demo bank against a raw bulk load of the same
// records.
//
//   BM_SetupDemoBank/N  the set-up of a demo bank of N accounts, through the
//                       record manager, in its own batches;
//   BM_RawBulkLoad/N    the same records (every file's, in the order they
//                       were inserted) loaded straight into an empty store
//                       of the same tables and indexes (made as the set-up
//                       makes them: tables and unique indexes in its first
//                       transaction, each index of a duplicates key in a
//                       transaction of its own after the rows), with the
//                       record manager's settings
//                       (write-ahead log, durable commits, memory mapping,
//                       page cache), 100,000 records to a transaction.
//
// At the end it prints, per size, both times and their ratio (goal: the
// set-up at most 1.5 times the raw load), both processor times and their
// ratio, and the set-up's cost of each further account from one size to
// the next (linear: the same at every step).  The sizes are 1,000, 10,000
// and 100,000 accounts; VARQ_BENCH_SETUP_ACCOUNTS adds one more (1000000
// for the largest bank).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "modules/savings/file_access.h"
#include "modules/savings/setup.h"
#include "platform/host/session.h"
#include "bench/raw_floor.h"

namespace {

namespace fs = std::filesystem;

struct Sizes {
    double setup_s = 0, raw_s = 0;          // wall clock
    double setup_cpu_s = 0, raw_cpu_s = 0;  // the process's processor time
};
std::map<long, Sizes> g_times;
std::map<long, fs::path> g_made;  // the set-up store of each size, for the raw load

fs::path fresh_folder() {
    std::string tmpl = (fs::temp_directory_path() / "varq-bench-setup-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) std::abort();
    return tmpl;
}

double cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_SetupDemoBank(benchmark::State& state) {
    const long accounts = static_cast<long>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path root = fresh_folder();
        vq::host::SessionOptions options;
        options.data_root = root;
        auto session = std::make_unique<vq::host::Session>(options);
        state.ResumeTiming();

        const auto t0 = std::chrono::steady_clock::now();
        const double cpu0 = cpu_seconds();
        vq::savings::SetupOptions o;
        o.demo = true;
        o.accounts = accounts;
        vq::savings::SetupReport report;
        std::string error;
        const bool ok = vq::savings::set_up_data_root(session->ca(), root, o, report, error);
        vq::savings::close_all_files(session->ca());
        session.reset();
        g_times[accounts].setup_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        g_times[accounts].setup_cpu_s = cpu_seconds() - cpu0;

        state.PauseTiming();
        if (!ok) {
            state.SkipWithError(error.c_str());
            return;
        }
        g_made[accounts] = root;
        state.ResumeTiming();
    }
    state.counters["accounts/s"] =
        benchmark::Counter(static_cast<double>(accounts), benchmark::Counter::kIsIterationInvariantRate);
}

// Every record-manager table of the store made by the set-up, in the order
// its records were inserted, into a new store of the same schema.
void BM_RawBulkLoad(benchmark::State& state) {
    const long accounts = static_cast<long>(state.range(0));
    const auto made = g_made.find(accounts);
    if (made == g_made.end()) {
        state.SkipWithError("no set-up of this size to load again");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3* from = vq::bench::floor_detail::open_store_to_read(made->second);
        const vq::bench::floor_detail::StoreSchema store = vq::bench::floor_detail::store_schema(from);
        const fs::path to_root = fresh_folder();
        sqlite3* to = vq::bench::floor_detail::create_store_file(to_root / "raw.db");
        state.ResumeTiming();

        // The tables and their unique indexes, the rows, then the indexes
        // of duplicates keys, as the set-up makes them.
        const auto t0 = std::chrono::steady_clock::now();
        const double cpu0 = cpu_seconds();
        vq::bench::floor_detail::load_store(from, store, to);
        sqlite3_close(to);
        g_times[accounts].raw_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        g_times[accounts].raw_cpu_s = cpu_seconds() - cpu0;

        state.PauseTiming();
        sqlite3_close(from);
        std::error_code ec;
        fs::remove_all(to_root, ec);
        fs::remove_all(made->second, ec);
        state.ResumeTiming();
    }
}

std::vector<long> sizes() {
    std::vector<long> v = {1000, 10000, 100000};
    if (const char* extra = std::getenv("VARQ_BENCH_SETUP_ACCOUNTS"); extra && std::atol(extra) >= 10)
        v.push_back(std::atol(extra));
    return v;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (long n : sizes()) {
        benchmark::RegisterBenchmark("BM_SetupDemoBank", BM_SetupDemoBank)
            ->Arg(n)
            ->Iterations(1)
            ->Unit(benchmark::kSecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark("BM_RawBulkLoad", BM_RawBulkLoad)
            ->Arg(n)
            ->Iterations(1)
            ->Unit(benchmark::kSecond)
            ->UseRealTime();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The cost of each further account, from one size to the next: the
    // set-up's fixed part (files, catalogue, parameters) drops out.
    std::printf("\n%12s %12s %12s %8s %12s %12s %10s %22s\n", "accounts", "set-up s", "raw load s", "ratio",
                "set-up cpu s", "raw cpu s", "cpu ratio", "us per further account");
    double first = 0, last = 0, prev_s = 0;
    long prev_n = 0;
    for (const auto& [n, t] : g_times) {
        if (t.setup_s <= 0) continue;
        std::printf("%12ld %12.2f %12.2f %8.2f %12.2f %12.2f %10.2f", n, t.setup_s, t.raw_s,
                    t.raw_s > 0 ? t.setup_s / t.raw_s : 0, t.setup_cpu_s, t.raw_cpu_s,
                    t.raw_cpu_s > 0 ? t.setup_cpu_s / t.raw_cpu_s : 0);
        if (prev_n > 0) {
            const double marginal = (t.setup_s - prev_s) * 1e6 / static_cast<double>(n - prev_n);
            std::printf(" %22.1f", marginal);
            if (first == 0) first = marginal;
            last = marginal;
        }
        std::printf("\n");
        prev_n = n;
        prev_s = t.setup_s;
    }
    std::printf("goal: ratio <= 1.5; linear: the cost of a further account at the largest step / at the first = %.2f\n",
                first > 0 ? last / first : 0);
    return 0;
}
