// The renewal of the matured fixed-term deposits (OAHOT153A) against a
// tight program doing the same reads and writes straight on SQLite.
//
//   BM_RawRenewal  the same work on a copy of the demo bank, through
//                  prepared SQLite statements, one transaction per renewed
//                  deposit: the walk of the account file, the class of each
//                  product, the deposit's entry, its schedule rows (the open
//                  ones fallen due summed and rewritten settled), the
//                  pending rows inserted, one movement per pending row, the
//                  account update with the new term, the credit account's
//                  read, movement and update when it has one, the term row,
//                  the new term's rows, the provision row deleted, the
//                  pending rows emptied and the renewal record;
//   BM_Renewal     OAHOT153A over another copy of the same bank.
//
// At the end it prints the renewed deposits per second of both and their
// ratio (the goal: the run costs at most twice the raw program); the exit
// status is 1 when the run fails or renews another count of deposits than
// the raw program.
//
// The demo bank has VARQ_BENCH_ACCOUNTS accounts (default 100,000, about
// 12,500 deposits maturing on its process date, half of them paying to a
// credit account); VARQ_BENCH_ROOT names an existing demo bank to copy.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "layouts/account_record.h"
#include "layouts/common_area.h"
#include "layouts/dates.h"
#include "layouts/fixed_term_entry_record.h"
#include "layouts/movement_record.h"
#include "layouts/pending_operation_record.h"
#include "layouts/product_records.h"
#include "layouts/renewal_record.h"
#include "layouts/schedule_record.h"
#include "layouts/term_record.h"
#include "modules/savings/file_access.h"
#include "platform/host/runtime.h"
#include "platform/host/session.h"
#include "bench/demo_bank.h"
#include "bench/rate_reporter.h"
#include "bench/raw_floor.h"

using namespace vq;
using bench::floor_detail::Query;
using bench::floor_detail::Table;

namespace {

constexpr const char* kProcessDate = "20261231";

template <std::size_t N>
std::string_view view(const fld::Record<N>& r) {
    return {reinterpret_cast<const char*>(r.bytes), N};
}

bench::DemoBank* g_bank = nullptr;
bool g_failed = false;
long g_raw_renewed = 0;
long g_run_renewed = 0;

class RawRun {
public:
    explicit RawRun(const std::filesystem::path& root) : db_(bench::floor_detail::open_store(root)) {}
    ~RawRun() { sqlite3_close(db_); }

    // The deposits renewed.
    long run() {
        const Table accounts(db_, "OAHOA02"), classes(db_, "OAHOA50"), entries(db_, "OAHOA80"),
            rows(db_, "OAHOA87"), pending_t(db_, "OAHOA99"), moves(db_, "OAHOA04"), terms(db_, "OAHOA90"),
            reversals(db_, "OAHOA82"), renewals(db_, "OAHOA79");
        Query begin(db_, "BEGIN IMMEDIATE"), commit(db_, "COMMIT");
        Query walk(db_, accounts.from());
        Query account_read(db_, accounts.equal());
        Query account_update(db_, accounts.update());
        Query class_read(db_, classes.equal());
        Query entry_read(db_, entries.equal());
        Query row_walk(db_, rows.from());
        Query row_update(db_, rows.update());
        Query row_insert(db_, rows.insert_sql());
        Query pending_insert(db_, pending_t.insert_sql());
        Query pending_empty(db_, pending_t.remove_range());
        Query move_insert(db_, moves.insert_sql());
        Query term_insert(db_, terms.insert_sql());
        Query reversal_delete(db_, reversals.remove_equal());
        Query renewal_insert(db_, renewals.insert_sql());

        // The deposits of the walk, read first: the walk's statement stays
        // apart from the writes.
        std::vector<std::pair<std::int64_t, account::Record>> all;
        walk.bind(1, std::string("0001") + std::string(17, '0'));
        while (walk.row()) {
            all.emplace_back(walk.id(), account::Record());
            bench::floor_detail::copy_row(walk, 1, all.back().second);
        }
        walk.done();

        std::map<std::string, product_class::Record> class_of;
        auto read_class = [&](const std::string& key) -> const product_class::Record& {
            auto [at, fresh] = class_of.try_emplace(key);
            if (fresh) {
                class_read.bind(1, key);
                if (class_read.row()) bench::floor_detail::copy_row(class_read, 1, at->second);
                class_read.done();
            }
            return at->second;
        };
        // The pending rows and movements of one side.
        auto post = [&](account::Record& a, std::initializer_list<const char*> codes, const Decimal& amount,
                        bool credit) {
            const std::string key(account::key.get(a));
            for (const char* code : codes) {
                pending_t.insert(pending_insert, view(bench::floor_detail::raw_pending_row(key, code, amount)));
                moves.insert(move_insert, view(bench::floor_detail::raw_movement(key, code, amount, kProcessDate)));
            }
            if (credit) account::balance.set(a, account::balance.get(a) + amount);
            account::last_operation_date.set(a, Decimal::parse(kProcessDate));
        };

        long renewed = 0;
        for (auto& [id, a] : all) {
            if (account::next_period_end_date.text(a) > std::string_view("99999900")) continue;
            if (account::balance.get(a).is_zero()) continue;
            const std::string key(account::key.get(a));
            const product_class::Record& k = read_class(key.substr(0, 4) + key.substr(7, 3));
            if (!product_class::product_class.equals(k, "02") || !product_class::renewable_flag.equals(k, "S") ||
                account::maturity_date.text(a) > std::string_view(kProcessDate) ||
                account::accrual_start_date.text(a) < product_class::renewal_cutoff_date.text(k))
                continue;
            begin.run();
            fixed_term_entry::Record e;
            entry_read.bind(1, key);
            const bool has_entry = entry_read.row();
            if (has_entry) bench::floor_detail::copy_row(entry_read, 1, e);
            entry_read.done();
            account::Record credit;
            std::int64_t credit_id = -1;
            if (has_entry) {
                account_read.bind(1, fixed_term_entry::credit_account_key(e));
                if (account_read.row()) {
                    credit_id = account_read.id();
                    bench::floor_detail::copy_row(account_read, 1, credit);
                }
                account_read.done();
            }
            // The finished term's open rows summed and settled.
            Decimal interest(0, 2);
            std::vector<std::pair<std::int64_t, schedule::Record>> settled;
            row_walk.bind(1, key + "00000000");
            while (row_walk.row()) {
                schedule::Record r;
                bench::floor_detail::copy_row(row_walk, 1, r);
                if (!schedule::account_key.equals(r, key)) break;
                if (!schedule::is_pending(r)) continue;
                if (schedule::due_date.text(r) <= std::string_view(kProcessDate))
                    interest += schedule::period_interest.get(r) - schedule::interest_paid.get(r);
                settled.emplace_back(row_walk.id(), r);
            }
            row_walk.done();
            for (auto& [row_id, r] : settled) {
                schedule::row_state.set(r, "3");
                schedule::interest_paid.set(r, schedule::period_interest.get(r));
                schedule::payment_date.set(r, Decimal::parse(kProcessDate));
                row_update.bind(1, view(r)).bind(2, row_id).run();
            }
            // The postings, the new term and its row.
            const Decimal balance_before = account::balance.get(a);
            if (credit_id >= 0) {
                post(a, {"18", "21"}, interest, false);
                post(credit, {"01"}, interest, true);
                account_update.bind(1, view(credit)).bind(2, credit_id).run();
            } else {
                post(a, {"21"}, interest, true);
            }
            const auto maturity = dates::parse_yyyymmdd(account::maturity_date.text(a));
            const dates::Ymd next = dates::add_days(*maturity, account::term_days.num(a));
            account::accrual_start_date.set(a, account::maturity_date.num(a));
            account::maturity_date.set(a, dates::as_number(next));
            account::period_opening_balance.set(a, account::balance.get(a));
            account_update.bind(1, view(a)).bind(2, id).run();
            term::Record t;
            t.fill(' ');
            term::set_key_from_account(t, key);
            term::date.set(t, account::accrual_start_date.num(a));
            term::rate.set(t, account::account_rate.get(a));
            terms.insert(term_insert, view(t));
            schedule::Record fresh;
            fresh.fill(' ');
            schedule::account_key.set(fresh, key);
            schedule::due_date.set(fresh, dates::as_number(next));
            schedule::period_start_date.set(fresh, account::accrual_start_date.num(a));
            schedule::row_state.set(fresh, "1");
            schedule::period_interest.set(fresh, Decimal(0, 2));
            schedule::interest_paid.set(fresh, Decimal(0, 2));
            rows.insert(row_insert, view(fresh));
            reversal_delete.bind(1, key).run();
            pending_empty.bind(1, key).bind(2, key + "~").run();
            if (credit_id >= 0) {
                const std::string credit_key(account::key.get(credit));
                pending_empty.bind(1, credit_key).bind(2, credit_key + "~").run();
            }
            renewal::Record k2;
            k2.fill(' ');
            renewal::key.set(k2, key + kProcessDate + "12000000");
            renewal::balance.set(k2, balance_before);
            renewal::interest.set(k2, interest);
            renewals.insert(renewal_insert, view(k2));
            commit.run();
            ++renewed;
        }
        return renewed;
    }

private:
    sqlite3* db_ = nullptr;
};

void BM_RawRenewal(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        const std::filesystem::path root = g_bank->copy("raw");
        state.ResumeTiming();
        {
            RawRun raw(root);
            g_raw_renewed = raw.run();
        }
        state.PauseTiming();
        std::filesystem::remove_all(root);
        state.ResumeTiming();
    }
    if (g_raw_renewed == 0) {
        g_failed = true;
        state.SkipWithError("nothing matures on the demo bank");
        return;
    }
    state.counters["renewed"] = static_cast<double>(g_raw_renewed);
    state.counters["accounts_per_s"] =
        benchmark::Counter(static_cast<double>(g_raw_renewed), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RawRenewal)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_Renewal(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        const std::filesystem::path root = g_bank->copy("run");
        {
            host::SessionOptions so;
            so.data_root = root;
            so.process_date = kProcessDate;
            host::Session session(so);
            state.ResumeTiming();
            const int rc = host::call("OAHOT153A", {session.ca().area()});
            host::cancel("OAHOT153A");
            savings::close_all_files(session.ca());
            state.PauseTiming();
            if (rc != 0 || !ca::ok(session.ca())) {
                std::fprintf(stderr, "OAHOT153A ended with %d: %s\n", rc, ca::message_text.str(session.ca()).c_str());
                g_failed = true;
                state.SkipWithError("the run failed");
            }
        }
        g_run_renewed = bench::floor_detail::count_records(root, "OAHOA79");
        std::filesystem::remove_all(root);
        state.ResumeTiming();
    }
    state.counters["renewed"] = static_cast<double>(g_run_renewed);
    state.counters["accounts_per_s"] =
        benchmark::Counter(static_cast<double>(g_run_renewed), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Renewal)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    auto bank = std::make_unique<bench::DemoBank>("renewal", kProcessDate);
    g_bank = bank.get();
    bench::RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double run_rate = reporter.rate("BM_Renewal/"), raw_rate = reporter.rate("BM_RawRenewal");
    g_bank = nullptr;
    bank.reset();
    if (g_run_renewed != g_raw_renewed) {
        std::fprintf(stderr, "OAHOT153A renewed %ld deposits, the raw program %ld\n", g_run_renewed, g_raw_renewed);
        g_failed = true;
    }
    if (run_rate > 0 && raw_rate > 0)
        std::printf("\nOAHOT153A: %.0f accounts/s, raw SQLite: %.0f accounts/s (%ld renewed), ratio run/raw cost: "
                    "%.2f (goal <= 2)\n",
                    run_rate, raw_rate, g_raw_renewed, raw_rate / run_rate);
    return g_failed ? 1 : 0;
}
