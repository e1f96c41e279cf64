// The periodic interest credit of the fixed-term deposits (OAHOT152A)
// against a tight program doing the same reads and writes straight on
// SQLite.
//
//   BM_InterestCredit     OAHOT152A over a demo bank on its process date,
//                         with the deposits of its entry file due (the
//                         latest row fallen due left open);
//   BM_RawInterestCredit  the same work, run first, on a copy of the store
//                         (removed after it; in the record manager's
//                         journal mode and settings), through prepared
//                         SQLite statements, one transaction per entry (the
//                         run's), each record read once (a product or class
//                         once for the run): the walk
//                         of the entry file, the deposit and its product and
//                         class, its schedule rows (the open ones fallen due
//                         summed and rewritten as paid); then for the
//                         deposit and for its credit account the pending
//                         rows inserted, one movement, the account update
//                         and the pending rows emptied.
//
// At the end it prints the entries per second of both and their ratio (the
// goal: the run costs at most twice the raw program); the exit status is 1
// when the run fails, leaves a deposit of the entry file with interest due,
// or the raw program finds nothing to credit.
//
// The demo bank has VARQ_BENCH_ACCOUNTS accounts (default 100,000; CI runs
// 2,000) and is built in a temporary folder removed at the end.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "layouts/account_record.h"
#include "layouts/common_area.h"
#include "layouts/fixed_term_entry_record.h"
#include "layouts/movement_record.h"
#include "layouts/pending_operation_record.h"
#include "layouts/schedule_record.h"
#include "modules/savings/file_access.h"
#include "modules/savings/setup.h"
#include "platform/host/runtime.h"
#include "platform/host/session.h"
#include "platform/rm/btrieve.h"
#include "procedures/file_definitions.h"
#include "bench/rate_reporter.h"
#include "bench/raw_floor.h"

using namespace vq;
using bench::floor_detail::Query;
using bench::floor_detail::Table;

namespace {

constexpr const char* kProcessDate = "20261231";

long accounts_wanted() {
    const char* e = std::getenv("VARQ_BENCH_ACCOUNTS");
    const long n = e ? std::atol(e) : 100000;
    return n > 0 ? n : 100000;
}

template <std::size_t N>
std::string_view view(const fld::Record<N>& r) {
    return {reinterpret_cast<const char*>(r.bytes), N};
}

// --- The bank ---------------------------------------------------------------------

struct Banks {
    std::filesystem::path base, run_root, raw_root;
    std::unique_ptr<host::Session> session;

    Banks() {
        base = std::filesystem::temp_directory_path() / ("varq-bench-interest-credit-" + std::to_string(::getpid()));
        run_root = base / "run";
        raw_root = base / "raw";
        std::filesystem::remove_all(base);
        std::filesystem::create_directories(run_root);
        host::SessionOptions so;
        so.data_root = run_root;
        so.process_date = kProcessDate;
        session = std::make_unique<host::Session>(so);
        savings::SetupOptions demo;
        demo.demo = true;
        demo.accounts = accounts_wanted();
        savings::SetupReport report;
        std::string error;
        if (!savings::set_up_data_root(session->ca(), run_root, demo, report, error)) {
            std::fprintf(stderr, "the demo bank could not be set up: %s\n", error.c_str());
            std::abort();
        }
        savings::close_all_files(session->ca());
        std::fprintf(stderr, "demo bank of %ld accounts in %s\n", report.accounts, run_root.c_str());
    }
    ~Banks() {
        session.reset();
        std::error_code ec;
        std::filesystem::remove_all(base, ec);
    }

    // The store the raw program works on, copied before the run changes it.
    void copy_for_raw() const { bench::floor_detail::copy_store(run_root, raw_root); }
    void remove_raw() const {
        std::error_code ec;
        std::filesystem::remove_all(raw_root, ec);
    }
};

Banks* g_banks = nullptr;
bool g_failed = false;

// --- The raw program ----------------------------------------------------------------

// The open interest of a deposit's schedule rows fallen due by the process
// date, summed with its sign; the rows it took in `due`.
Decimal open_due(Query& row_walk, const std::string& key, std::vector<std::pair<std::int64_t, schedule::Record>>& due) {
    Decimal amount(0, 2);
    row_walk.bind(1, key + "00000000");
    while (row_walk.row()) {
        schedule::Record r;
        bench::floor_detail::copy_row(row_walk, 1, r);
        if (!schedule::account_key.equals(r, key) || schedule::due_date.text(r) > std::string_view(kProcessDate)) break;
        if (schedule::row_state.get(r) > std::string_view("1")) continue;
        amount += schedule::period_interest.get(r) - schedule::interest_paid.get(r);
        due.emplace_back(row_walk.id(), r);
    }
    row_walk.done();
    return amount;
}

class RawRun {
public:
    explicit RawRun(const std::filesystem::path& root) : db_(bench::floor_detail::open_store(root)) {}
    ~RawRun() { sqlite3_close(db_); }

    // The entries walked; `credited` those that moved interest.
    long run(long& credited) {
        const Table entries(db_, "OAHOA80"), accounts(db_, "OAHOA02"), products(db_, "OAHOA01"),
            classes(db_, "OAHOA50"), rows(db_, "OAHOA87"), pending_t(db_, "OAHOA99"), moves(db_, "OAHOA04");
        Query begin(db_, "BEGIN IMMEDIATE"), commit(db_, "COMMIT");
        Query walk(db_, entries.all());
        Query account_read(db_, accounts.equal());
        Query account_update(db_, accounts.update());
        Query product_read(db_, products.equal());
        Query class_read(db_, classes.equal());
        Query row_walk(db_, rows.from());
        Query row_update(db_, rows.update());
        Query pending_insert(db_, pending_t.insert_sql());
        Query pending_empty(db_, pending_t.remove_range());
        Query move_insert(db_, moves.insert_sql());

        // A product or class read once: its record kept for the entries after.
        std::map<std::string, std::string> held;
        auto read_one = [&](Query& q, const std::string& key) {
            const std::string id = std::to_string(reinterpret_cast<std::uintptr_t>(&q)) + key;
            if (held.count(id)) return;
            q.bind(1, key);
            std::string record;
            if (q.row()) record.assign(reinterpret_cast<const char*>(q.data(1)), q.size(1));
            q.done();
            held.emplace(id, std::move(record));
        };
        auto read_account = [&](const std::string& key, account::Record& a) {
            account_read.bind(1, key);
            std::int64_t id = -1;
            if (account_read.row()) {
                id = account_read.id();
                bench::floor_detail::copy_row(account_read, 1, a);
            }
            account_read.done();
            return id;
        };
        // One side: its pending rows, the movement, the account update and
        // the pending rows emptied.
        auto post_side = [&](account::Record& a, std::int64_t id, const char* code, int rows_of_side,
                             const Decimal& amount, bool credit) {
            const std::string key(account::key.get(a));
            for (int k = 0; k < rows_of_side; ++k)
                pending_t.insert(pending_insert,
                                 view(bench::floor_detail::raw_pending_row(key, k == 0 ? code : "21", amount)));
            moves.insert(move_insert, view(bench::floor_detail::raw_movement(key, code, amount, kProcessDate)));
            const Decimal balance = account::balance.get(a);
            account::balance.set(a, credit ? balance + amount : balance - amount);
            account_update.bind(1, view(a)).bind(2, id).run();
            pending_empty.bind(1, key).bind(2, key + "~").run();
        };

        long walked = 0;
        credited = 0;
        std::vector<fixed_term_entry::Record> all;
        while (walk.row()) {
            all.emplace_back();
            bench::floor_detail::copy_row(walk, 1, all.back());
        }
        walk.done();
        for (const fixed_term_entry::Record& e : all) {
            ++walked;
            begin.run();
            account::Record deposit, credit_account;
            const std::string key(fixed_term_entry::account_key.get(e));
            const std::int64_t deposit_id = read_account(key, deposit);
            if (deposit_id < 0 || !(account::maturity_date.text(deposit) > std::string_view(kProcessDate))) {
                commit.run();
                continue;
            }
            read_one(product_read, key.substr(0, 4) + key.substr(7, 6));
            read_one(class_read, key.substr(0, 7));
            // The open interest of the rows fallen due, each rewritten paid.
            std::vector<std::pair<std::int64_t, schedule::Record>> due;
            const Decimal amount = open_due(row_walk, key, due);
            for (auto& [id, r] : due) {
                schedule::interest_paid.set(r, schedule::period_interest.get(r));
                schedule::row_state.set(r, "2");
                schedule::payment_date.set(r, Decimal::parse(kProcessDate));
                row_update.bind(1, view(r)).bind(2, id).run();
            }
            if (amount.signum() > 0) {
                post_side(deposit, deposit_id, "18", 2, amount, false);
                const std::int64_t credit_id = read_account(fixed_term_entry::credit_account_key(e), credit_account);
                if (credit_id < 0) bench::floor_detail::die(db_, "no credit account for " + key);
                read_one(product_read, fixed_term_entry::credit_account_key(e).substr(0, 4) +
                                           std::string(fixed_term_entry::credit_product.get(e)) +
                                           std::string(fixed_term_entry::credit_currency.get(e)));
                post_side(credit_account, credit_id, "01", 1, amount, true);
                ++credited;
            }
            commit.run();
        }
        return walked;
    }

private:
    sqlite3* db_ = nullptr;
};

long g_raw_credited = 0;

void BM_RawInterestCredit(benchmark::State& state) {
    Banks& banks = *g_banks;
    long n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        banks.copy_for_raw();
        state.ResumeTiming();
        {
            RawRun raw(banks.raw_root);
            n = raw.run(g_raw_credited);
        }
        state.PauseTiming();
        banks.remove_raw();
        state.ResumeTiming();
    }
    if (g_raw_credited == 0) {
        g_failed = true;
        state.SkipWithError("nothing due on the demo bank");
        return;
    }
    state.counters["entries"] = static_cast<double>(n);
    state.counters["credited"] = static_cast<double>(g_raw_credited);
    state.counters["accounts_per_s"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RawInterestCredit)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The entries of the bank's entry file whose deposit runs past the process
// date and still has interest due after the run: none when the run credited
// them all (a deposit maturing on it is the renewal's).
long entries_still_due(const std::filesystem::path& root) {
    sqlite3* db = bench::floor_detail::open_store_to_read(root);
    long n = 0;
    {
        const Table entries(db, "OAHOA80"), rows(db, "OAHOA87"), accounts(db, "OAHOA02");
        Query walk(db, entries.every());
        Query account_read(db, accounts.equal());
        Query row_walk(db, rows.from());
        while (walk.row()) {
            fixed_term_entry::Record e;
            bench::floor_detail::copy_row(walk, 1, e);
            const std::string key(fixed_term_entry::account_key.get(e));
            account::Record deposit;
            account_read.bind(1, key);
            const bool found = account_read.row();
            if (found) bench::floor_detail::copy_row(account_read, 1, deposit);
            account_read.done();
            if (!found || !(account::maturity_date.text(deposit) > std::string_view(kProcessDate))) continue;
            std::vector<std::pair<std::int64_t, schedule::Record>> due;
            if (open_due(row_walk, key, due).signum() > 0) ++n;
        }
    }
    sqlite3_close(db);
    return n;
}

long entry_count(const std::filesystem::path& root) { return bench::floor_detail::count_records(root, "OAHOA80"); }

void BM_InterestCredit(benchmark::State& state) {
    Banks& banks = *g_banks;
    const long n = entry_count(banks.run_root);
    for (auto _ : state) {
        const int rc = host::call("OAHOT152A", {banks.session->ca().area()});
        host::cancel("OAHOT152A");
        savings::close_all_files(banks.session->ca());
        if (rc != 0 || !ca::ok(banks.session->ca())) {
            std::fprintf(stderr, "OAHOT152A ended with %d: %s\n", rc,
                         ca::message_text.str(banks.session->ca()).c_str());
            g_failed = true;
            state.SkipWithError("the run failed");
            return;
        }
        state.PauseTiming();
        const long left = entries_still_due(banks.run_root);
        state.ResumeTiming();
        if (left != 0) {
            std::fprintf(stderr, "%ld entries still have interest due after the run\n", left);
            g_failed = true;
            state.SkipWithError("the run left interest due");
            return;
        }
    }
    state.counters["entries"] = static_cast<double>(n);
    state.counters["accounts_per_s"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_InterestCredit)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    auto banks = std::make_unique<Banks>();
    g_banks = banks.get();
    bench::RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // "BM_InterestCredit/" so that the raw run's name is not taken for it.
    const double run_rate = reporter.rate("BM_InterestCredit/"), raw_rate = reporter.rate("BM_RawInterestCredit");
    g_banks = nullptr;
    banks.reset();
    if (run_rate > 0 && raw_rate > 0)
        std::printf("\nOAHOT152A: %.0f entries/s, raw SQLite: %.0f entries/s (%ld credited), ratio run/raw cost: "
                    "%.2f (goal <= 2)\n",
                    run_rate, raw_rate, g_raw_credited, raw_rate / run_rate);
    return g_failed ? 1 : 0;
}
