// The interest engine against the raw reading of its records.
//
//   BM_EngineAccrual   the main job (tools/jobs/accrual_job.h) over every
//                      savings account of a demo bank: OAHOR140 or OAHOR141
//                      by calculation kind, files kept open with
//                      "CAPITALIZACION", as the capitalisation runs do;
//   BM_RawReading      the same account, rate and movement records read
//                      straight through SQLite, account by account, with the
//                      same key ranges the engine walks;
//   BM_DaysAndMovements one account over a growing number of days and of
//                      movements, to show the cost grows linearly.
//
// At the end it prints accounts per second of both and their ratio (the
// goal: the engine costs at most twice the raw reading).  The demo bank has
// VARQ_BENCH_ACCOUNTS accounts (default 100,000) with a month of movements
// each; it is built once in a temporary folder and removed at the end
// (VARQ_BENCH_ROOT names an existing demo bank to use instead).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "procedures/access_call.h"
#include "layouts/account_record.h"
#include "layouts/common_area.h"
#include "layouts/dates.h"
#include "procedures/interest_call.h"
#include "layouts/movement_record.h"
#include "layouts/product_records.h"
#include "platform/host/runtime.h"
#include "platform/host/session.h"
#include "modules/savings/file_access.h"
#include "platform/rm/btrieve.h"
#include "modules/savings/setup.h"
#include "platform/host/paths.h"
#include "tools/jobs/accrual_job.h"
#include "bench/rate_reporter.h"

#include <unistd.h>

using namespace vq;

namespace {

constexpr const char* kProcessDate = "20261231";

long accounts_wanted() {
    const char* e = std::getenv("VARQ_BENCH_ACCOUNTS");
    long n = e ? std::atol(e) : 100000;
    return n > 0 ? n : 100000;
}

// The demo bank, built on first use.
struct DemoBank {
    std::filesystem::path root;
    std::unique_ptr<host::Session> session;
    long accounts = 0;

    // Built on first use; dropped by main before it returns (at exit the
    // host's own tables may already be gone).
    static std::unique_ptr<DemoBank>& slot() {
        static std::unique_ptr<DemoBank> bank;
        return bank;
    }
    static DemoBank& get() {
        if (!slot()) slot() = std::make_unique<DemoBank>();
        return *slot();
    }

    bool keep = false;  // a bank the caller named (VARQ_BENCH_ROOT) is kept

    DemoBank() {
        if (const char* given = std::getenv("VARQ_BENCH_ROOT")) {
            // An existing demo bank, for profiling runs.
            root = given;
            keep = true;
            host::SessionOptions so;
            so.data_root = root;
            so.process_date = kProcessDate;
            session = std::make_unique<host::Session>(so);
            return;
        }
        root = std::filesystem::temp_directory_path() / ("varq-bench-interest-" + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        host::SessionOptions so;
        so.data_root = root;
        so.process_date = kProcessDate;
        session = std::make_unique<host::Session>(so);
        accounts = accounts_wanted();
        std::fprintf(stderr, "building a demo bank of %ld accounts in %s\n", accounts, root.c_str());
        savings::SetupOptions demo;
        demo.demo = true;
        demo.accounts = accounts;
        savings::SetupReport report;
        std::string error;
        if (!savings::set_up_data_root(session->ca(), root, demo, report, error)) {
            std::fprintf(stderr, "the demo bank could not be set up: %s\n", error.c_str());
            std::abort();
        }
        std::fprintf(stderr, "%ld accounts, %ld movements\n", report.accounts, report.movements);
        savings::close_all_files(session->ca());
    }
    ~DemoBank() {
        std::error_code ec;
        if (!keep) std::filesystem::remove_all(root, ec);
    }
};

// ---------------------------------------------------------------------------
// The engine, account after account.

// The main job over the savings accounts (fixed-term accounts left out, as
// the raw reading leaves them).
long engine_pass(DemoBank& bank, Decimal& total) {
    jobs::AccrualRun run;
    run.fixed_term = false;
    run.on_account = [&total](const jobs::AccountOutcome& o) {
        if (o.kind == jobs::AccountOutcome::Kind::Computed) total += o.accrued;
    };
    const jobs::AccrualSummary s = jobs::accrue_institution(bank.session->ca(), run);
    savings::close_all_files(bank.session->ca());
    return s.computed();
}


void BM_EngineAccrual(benchmark::State& state) {
    DemoBank& bank = DemoBank::get();
    long n = 0;
    for (auto _ : state) {
        Decimal total(0, 2);
        n = engine_pass(bank, total);
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["accounts"] = static_cast<double>(n);
    state.counters["accounts_per_s"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_EngineAccrual)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// ---------------------------------------------------------------------------
// The same records straight through SQLite.

struct RawFile {
    sqlite3* db = nullptr;
    explicit RawFile(const std::filesystem::path& p) {
        if (sqlite3_open_v2(p.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "cannot open %s\n", p.c_str());
            std::abort();
        }
    }
    ~RawFile() { sqlite3_close(db); }
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db));
            std::abort();
        }
        return s;
    }
};

// Reads every row of a range query; returns the bytes seen.
std::size_t read_range(sqlite3_stmt* s, const std::string& from, const std::string& to) {
    sqlite3_reset(s);
    sqlite3_bind_blob(s, 1, from.data(), static_cast<int>(from.size()), SQLITE_TRANSIENT);
    sqlite3_bind_blob(s, 2, to.data(), static_cast<int>(to.size()), SQLITE_TRANSIENT);
    std::size_t bytes = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        const void* d = sqlite3_column_blob(s, 0);
        bytes += static_cast<std::size_t>(sqlite3_column_bytes(s, 0)) + (d != nullptr);
    }
    return bytes;
}

long raw_pass(DemoBank& bank, std::size_t& bytes) {
    const auto data = bank.root / "VARQ" / "DATOS";
    RawFile accounts(data / "OAHOA02.DAT"), rates(data / "OAHOA03.DAT"), movements(data / "OAHOA04.DAT"),
        classes(data / "OAHOA50.DAT");
    sqlite3_stmt* class_of = classes.prepare("SELECT data FROM vq_record WHERE k0 = ?1");
    std::string held_class;
    bool fixed_term = false;
    sqlite3_stmt* walk = accounts.prepare("SELECT data FROM vq_record ORDER BY k0");
    sqlite3_stmt* own_rates = rates.prepare("SELECT data FROM vq_record WHERE k0 >= ?1 AND k0 < ?2 ORDER BY k0");
    sqlite3_stmt* product_rates =
        rates.prepare("SELECT data FROM vq_record WHERE k1 >= ?1 AND k1 < ?2 ORDER BY k1, id");
    sqlite3_stmt* moves = movements.prepare("SELECT data FROM vq_record WHERE k3 >= ?1 AND k3 < ?2 ORDER BY k3, id");
    long n = 0;
    while (sqlite3_step(walk) == SQLITE_ROW) {
        const auto* rec = static_cast<const char*>(sqlite3_column_blob(walk, 0));
        if (sqlite3_column_bytes(walk, 0) < static_cast<int>(account::kSize)) continue;
        std::string key(rec, 21);
        if (std::string product_class_key = key.substr(0, 4) + key.substr(7, 3); product_class_key != held_class) {
            held_class = product_class_key;
            sqlite3_reset(class_of);
            sqlite3_bind_blob(class_of, 1, held_class.data(), 7, SQLITE_TRANSIENT);
            fixed_term = sqlite3_step(class_of) == SQLITE_ROW &&
                         std::string_view(static_cast<const char*>(sqlite3_column_blob(class_of, 0)) + 37, 2) == "02";
        }
        if (fixed_term) continue;
        // Rate records in the rate record's key order.
        std::string owner = key.substr(0, 4) + key.substr(7, 3) + key.substr(10, 3) + key.substr(4, 3) +
                            key.substr(13, 8);
        bytes += read_range(own_rates, owner + "00000000", owner + kProcessDate + "~");
        bytes += read_range(product_rates, owner.substr(0, 10) + "00000000", owner.substr(0, 10) + "20261231~");
        bytes += read_range(moves, key + "20261200", key + "99999999");
        ++n;
    }
    sqlite3_finalize(walk);
    sqlite3_finalize(own_rates);
    sqlite3_finalize(product_rates);
    sqlite3_finalize(moves);
    sqlite3_finalize(class_of);
    return n;
}

void BM_RawReading(benchmark::State& state) {
    DemoBank& bank = DemoBank::get();
    long n = 0;
    for (auto _ : state) {
        std::size_t bytes = 0;
        n = raw_pass(bank, bytes);
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["accounts"] = static_cast<double>(n);
    state.counters["accounts_per_s"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RawReading)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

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

    static GrowthBank& get() {
        static GrowthBank bank;
        return bank;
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
    GrowthBank& bank = GrowthBank::get();
    const int days = static_cast<int>(state.range(0));
    const int movements = static_cast<int>(state.range(1));
    account::Record a = bank.make_account(days, movements);
    ca::CommonArea c = bank.session->ca();
    for (auto _ : state) {
        product::Record p = bank.product;
        interest::WorkAmount amount;
        ca::set_context(c, ca::kCapitalisation);
        interest::call_routine(interest::kDailyCompounding,
                               {c, p, a, bank.cls, fld::Bytes(amount.bytes, interest::kWorkAmountSize)});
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
    DemoBank::slot().reset();
    const double engine_rate = reporter.rate("BM_EngineAccrual"), raw_rate = reporter.rate("BM_RawReading");
    if (engine_rate > 0 && raw_rate > 0) {
        std::printf("\nengine: %.0f accounts/s, raw reading: %.0f accounts/s, ratio engine/raw cost: %.2f (goal <= 2)\n",
                    engine_rate, raw_rate, raw_rate / engine_rate);
    }
    return 0;
}
