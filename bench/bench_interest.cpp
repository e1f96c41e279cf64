// The main job against a tight raw floor.
//
//   BM_EngineAccrual   the main job (tools/jobs/accrual_job.h) over every
//                      account of a demo bank, savings and fixed term: the
//                      interest routines called by name through the host,
//                      files kept open with "CAPITALIZACION", the run log
//                      written at every call, the fixed-term schedule rows
//                      rewritten, batches of 500 accounts in one transaction;
//   BM_RawFloor        the same work as one tight program straight on the
//                      store's tables (bench/raw_floor.h): the same rows
//                      read (the account walk, products and classes once per
//                      product, the rate records, the movements, the term
//                      snapshots and schedule rows), the same arithmetic
//                      (the day-rate table, the day-by-day accrual of the
//                      savings routines, the closed formula of the fixed-term
//                      rows), the same writes (every schedule row and term
//                      snapshot rewritten, one run-log record per account),
//                      the engine's settings (memory mapping, page cache,
//                      durable commits) and batches of 500 accounts;
//   BM_DaysAndMovements one account over a growing number of days and of
//                      movements, to show the cost grows linearly.
//
// At the end it prints accounts per second of both passes and their ratio
// (goal: the main job costs at most twice the floor), the processor time of
// a pass of each and their ratio (steadier than wall time on a busy
// machine), the interest both computed for the savings routines (the same
// arithmetic gives the same sums), and the main job's cost per account on
// the bank and on a bank of half its size (linear: the same cost per
// account).  The demo bank has
// VARQ_BENCH_ACCOUNTS accounts (default 20,000); the banks are built once in
// a temporary folder and removed at the end (VARQ_BENCH_ROOT names an
// existing demo bank to use instead; its floor copy is made beside it).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/raw_floor.h"
#include "bench/rate_reporter.h"
#include "layouts/account_record.h"
#include "layouts/common_area.h"
#include "layouts/dates.h"
#include "layouts/movement_record.h"
#include "layouts/product_records.h"
#include "modules/savings/file_access.h"
#include "modules/savings/setup.h"
#include "platform/host/paths.h"
#include "platform/host/runtime.h"
#include "platform/host/session.h"
#include "platform/rm/btrieve.h"
#include "procedures/access_call.h"
#include "procedures/interest_call.h"
#include "tools/jobs/accrual_job.h"

using namespace vq;

namespace {

constexpr const char* kProcessDate = "20261231";

long accounts_wanted() {
    const char* e = std::getenv("VARQ_BENCH_ACCOUNTS");
    long n = e ? std::atol(e) : 20000;
    return n >= 10 ? n : 20000;
}

// A demo bank of `accounts` accounts, built on first use, with a copy for
// the floor (its writes must not change what the engine reads, nor the
// engine's the floor's).
struct DemoBank {
    std::filesystem::path root, floor_root;
    std::unique_ptr<host::Session> session;
    long accounts = 0;
    bool keep = false;  // a bank the caller named (VARQ_BENCH_ROOT) is kept

    explicit DemoBank(long n, const char* given = nullptr) : accounts(n) {
        host::SessionOptions so;
        so.process_date = kProcessDate;
        if (given) {
            root = given;
            keep = true;
        } else {
            root = std::filesystem::temp_directory_path() /
                   ("varq-bench-interest-" + std::to_string(::getpid()) + "-" + std::to_string(n));
            std::filesystem::remove_all(root);
            std::filesystem::create_directories(root);
        }
        so.data_root = root;
        session = std::make_unique<host::Session>(so);
        if (!given) {
            std::fprintf(stderr, "building a demo bank of %ld accounts in %s\n", n, root.c_str());
            savings::SetupOptions demo;
            demo.demo = true;
            demo.accounts = n;
            savings::SetupReport report;
            std::string error;
            if (!savings::set_up_data_root(session->ca(), root, demo, report, error)) {
                std::fprintf(stderr, "the demo bank could not be set up: %s\n", error.c_str());
                std::abort();
            }
            savings::close_all_files(session->ca());
        }
        floor_root = root.string() + "-floor";
        std::filesystem::remove_all(floor_root);
        std::filesystem::copy(root, floor_root, std::filesystem::copy_options::recursive);
    }
    ~DemoBank() {
        std::error_code ec;
        std::filesystem::remove_all(floor_root, ec);
        if (!keep) std::filesystem::remove_all(root, ec);
    }
};

// The banks live from their first use to the end of main (their sessions
// end before the host's own state goes at exit).
std::unique_ptr<DemoBank> g_bank, g_half_bank;

DemoBank& bank() {
    if (!g_bank) g_bank = std::make_unique<DemoBank>(accounts_wanted(), std::getenv("VARQ_BENCH_ROOT"));
    return *g_bank;
}

// ---------------------------------------------------------------------------
// The main job, account after account.

struct EngineTotals {
    long accounts = 0;
    Decimal savings_interest{0, 2};
};

EngineTotals engine_pass(DemoBank& b) {
    EngineTotals t;
    host::set_drive_root('C', b.root);
    jobs::AccrualRun run;
    run.on_account = [&t](const jobs::AccountOutcome& o) {
        if (o.kind == jobs::AccountOutcome::Kind::Computed && o.routine != interest_call::kFixedTerm)
            t.savings_interest += o.accrued;
    };
    const jobs::AccrualSummary s = jobs::accrue_institution(b.session->ca(), run);
    savings::close_all_files(b.session->ca());
    t.accounts = s.computed();
    return t;
}

double g_half_us = 0, g_full_us = 0;
EngineTotals g_engine;
bench::FloorTotals g_floor;

void BM_EngineAccrual(benchmark::State& state) {
    DemoBank& b = bank();
    for (auto _ : state) g_engine = engine_pass(b);
    state.SetItemsProcessed(state.iterations() * g_engine.accounts);
    state.counters["accounts"] = static_cast<double>(g_engine.accounts);
    state.counters["accounts_per_s"] =
        benchmark::Counter(static_cast<double>(g_engine.accounts), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_EngineAccrual)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_RawFloor(benchmark::State& state) {
    DemoBank& b = bank();
    for (auto _ : state) g_floor = bench::raw_floor(b.floor_root, "0001", kProcessDate);
    state.SetItemsProcessed(state.iterations() * g_floor.accounts);
    state.counters["accounts"] = static_cast<double>(g_floor.accounts);
    state.counters["accounts_per_s"] =
        benchmark::Counter(static_cast<double>(g_floor.accounts), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RawFloor)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The main job's cost per account on the bank and on one of half its size.
void BM_LinearInAccounts(benchmark::State& state) {
    DemoBank& full = bank();
    if (!g_half_bank) g_half_bank = std::make_unique<DemoBank>(std::max(10L, full.accounts / 2));
    DemoBank& half = *g_half_bank;
    auto per_account = [](DemoBank& b) {
        const auto t0 = std::chrono::steady_clock::now();
        const long n = engine_pass(b).accounts;
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() /
               std::max(1L, n);
    };
    for (auto _ : state) {
        g_half_us = per_account(half);
        g_full_us = per_account(full);
    }
    state.counters["us_per_account_half"] = g_half_us;
    state.counters["us_per_account_full"] = g_full_us;
}
BENCHMARK(BM_LinearInAccounts)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// ---------------------------------------------------------------------------
// One account over a growing number of days and movements: a fixed-term
// account (its period starts at its start date) on drive D, computed by
// OAHOR140.  Argument 0 is the number of days, argument 1 the movements.

struct GrowthBank {
    std::filesystem::path root;
    std::unique_ptr<host::Session> session;
    product::Record product;
    product_class::Record cls;
    int next_number = 1;

    static std::unique_ptr<GrowthBank>& held() {
        static std::unique_ptr<GrowthBank> bank;
        return bank;
    }
    static GrowthBank& get() {
        if (!held()) held() = std::make_unique<GrowthBank>();
        return *held();
    }
    GrowthBank() {
        root = std::filesystem::temp_directory_path() / ("varq-bench-growth-" + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        host::SessionOptions so;
        so.data_root = root;
        so.drive = 'D';
        so.process_date = kProcessDate;
        session = std::make_unique<host::Session>(so);
        savings::SetupReport report;
        std::string error;
        if (!savings::set_up_data_root(session->ca(), root, {}, report, error)) std::abort();
        product::key.set(product, "0001900000");
        product::base_rate.set(product, Decimal::parse("5.0000"));
        product::calculation_kind.set(product, "9");
        for (int n = 1; n <= product::kTierCount; ++n) {
            auto t = product::tier(product.span(), n);
            product::tier_field::lower_bound.set(t, 0);
            product::tier_field::upper_bound.set(t, 0);
            product::tier_field::rate.set(t, 0);
        }
        product::day_base.set(product, 365);
        product::day_base_date.set(product, 99999999);
        product::first_tier_limit.set(product, 0);
        product::second_tier_limit.set(product, 0);
        product_class::key.set(cls, "0001900");
        product_class::product_class.set(cls, "02");
        product_class::rate_product.set(cls, "900");
    }
    ~GrowthBank() {
        savings::close_all_files(session->ca());
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    // A fixed-term account started `days` before the process date, with
    // `movements` credits spread over its period.
    account::Record make_account(int days, int movements) {
        ca::CommonArea c = session->ca();
        account::Record a;
        account::set_creation_values(a, 1, 1);
        const int number = next_number++;
        char key[22];
        std::snprintf(key, sizeof key, "0001001900000%07d5", number);
        account::key.set(a, key);
        auto pd = *dates::parse_yyyymmdd(kProcessDate);
        account::accrual_start_date.set(a, dates::as_number(dates::add_days(pd, -days)));
        account::period_opening_balance.set(a, Decimal::parse("10000.00"));
        account::last_operation_date.set(a, 20261201);
        std::uint8_t k1[48], k2[42], k3[42];
        for (int m = 0; m < movements; ++m) {
            movement::Record mv;
            movement::account_key.set(mv, key);
            auto when = dates::add_days(pd, -days + 1 + (m * static_cast<long>(days - 1)) / std::max(1, movements));
            movement::movement_date.set(mv, dates::as_number(when));
            movement::value_date.set(mv, dates::as_number(when));
            movement::movement_time.set(mv, 10000000 + m);
            movement::office.set(mv, "001");
            movement::movement_code.set(mv, "01");
            movement::amount.set(mv, Decimal::parse("10.00"));
            std::memset(k1, ' ', sizeof k1);
            std::memset(k2, ' ', sizeof k2);
            std::memset(k3, ' ', sizeof k3);
            if (access::call(c, "OAHOA04", rm::kInsert, mv, {k1, k2, k3}, 0, 0) != 0) std::abort();
        }
        return a;
    }
};

void BM_DaysAndMovements(benchmark::State& state) {
    GrowthBank& g = GrowthBank::get();
    const int days = static_cast<int>(state.range(0));
    const int movements = static_cast<int>(state.range(1));
    account::Record a = g.make_account(days, movements);
    ca::CommonArea c = g.session->ca();
    for (auto _ : state) {
        product::Record p = g.product;
        interest_call::WorkAmount amount;
        ca::set_context(c, ca::kCapitalisation);
        interest_call::call_routine(interest_call::kDailyCompounding,
                               {c, p, a, g.cls, fld::Bytes(amount.bytes, interest_call::kWorkAmountSize)});
        ca::clear_context(c);
        benchmark::DoNotOptimize(a.bytes[account::accrued_interest.offset]);
    }
    state.counters["days"] = days;
    state.counters["movements"] = movements;
    state.SetComplexityN(days + movements);
}
BENCHMARK(BM_DaysAndMovements)
    ->Args({30, 0})
    ->Args({120, 0})
    ->Args({480, 0})
    ->Args({1920, 0})
    ->Args({360, 10})
    ->Args({360, 100})
    ->Args({360, 1000})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double engine_rate = reporter.rate("BM_EngineAccrual"), floor_rate = reporter.rate("BM_RawFloor");
    if (engine_rate > 0 && floor_rate > 0) {
        std::printf("\nmain job: %.0f accounts/s, raw floor: %.0f accounts/s, ratio main job/floor cost: %.2f "
                    "(goal <= 2)\n",
                    engine_rate, floor_rate, floor_rate / engine_rate);
        const double engine_cpu = reporter.cpu_seconds("BM_EngineAccrual"),
                     floor_cpu = reporter.cpu_seconds("BM_RawFloor");
        if (engine_cpu > 0 && floor_cpu > 0)
            std::printf("processor time of a pass: main job %.0f ms, raw floor %.0f ms, ratio %.2f (goal <= 2)\n",
                        engine_cpu * 1e3, floor_cpu * 1e3, engine_cpu / floor_cpu);
        std::printf("accounts: main job %ld, floor %ld (%ld savings, %ld fixed term, %ld schedule rows rewritten)\n",
                    g_engine.accounts, g_floor.accounts, g_floor.savings, g_floor.fixed_term, g_floor.rows_rewritten);
        std::printf("savings interest: main job %s, floor %s\n", g_engine.savings_interest.str().c_str(),
                    g_floor.savings_interest.str().c_str());
    }
    if (g_half_us > 0 && g_full_us > 0)
        std::printf("main job per account: %.1f us on %ld accounts, %.1f us on %ld: ratio %.2f (linear: 1)\n",
                    g_half_us, g_half_bank->accounts, g_full_us, g_bank->accounts, g_full_us / g_half_us);
    std::fflush(stdout);
    g_half_bank.reset();
    g_bank.reset();
    GrowthBank::held().reset();
    return 0;
}
