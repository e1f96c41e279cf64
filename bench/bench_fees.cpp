// The monthly maintenance fee OAHOT32A against the same reads and writes
// done straight through SQLite.
//
//   BM_FeeRun   the run over every account of a demo bank (a fresh copy of
//               it for each pass): walk, product, class, fee table, special
//               fee, the day's fee movement looked for, pending fees,
//               movements, ledger copies, account updates and re-reads,
//               debit notes, one transaction per group of office, currency
//               and product, the report and the note print of the queue;
//   BM_RawFees  a tight program over another fresh copy: the same walk
//               (taken up a page at a time, so no read stays open across a
//               commit) and look-ups, the same pending fees, movements,
//               ledger copies, account updates and notes, each account read
//               once, one transaction per group of office, currency and
//               product (the run's) with the group's voucher entries in the
//               accounting journal, the record manager's store settings;
//               no report, no note print.
//
// At the end it prints accounts per second of both, the accounts charged
// (which must agree), and the ratio (the goal: the run costs at most twice
// the raw program).  The demo bank has VARQ_BENCH_ACCOUNTS accounts
// (default 100,000), is built once in a temporary folder and removed at the
// end (VARQ_BENCH_ROOT names an existing demo bank to copy instead).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "layouts/account_record.h"
#include "layouts/common_area.h"
#include "layouts/fee_records.h"
#include "layouts/fixed.h"
#include "layouts/ledger_copy_record.h"
#include "layouts/movement_record.h"
#include "layouts/operations_module_records.h"
#include "layouts/product_records.h"
#include "modules/savings/file_access.h"
#include "modules/savings/setup.h"
#include "platform/host/runtime.h"
#include "platform/host/session.h"
#include "platform/rm/btrieve.h"
#include "procedures/file_definitions.h"
#include "procedures/maintenance_fee.h"
#include "modules/accounting/journal.h"
#include "procedures/voucher_posting.h"
#include "demo_bank.h"
#include "raw_floor.h"

#include <unistd.h>

using namespace vq;

namespace {

constexpr const char* kProcessDate = "20261231";

bench::DemoBank& demo_bank() {
    static bench::DemoBank bank("fees", kProcessDate);
    return bank;
}

struct Outcome {
    long accounts = 0;  // walked
    long charged = 0;
    long journal_entries = 0;  // the vouchers' lines and closes
    double seconds = 0;
};
Outcome g_run, g_raw;

// ---------------------------------------------------------------------------
// The run.

void BM_FeeRun(benchmark::State& state) {
    const bench::DemoBank& bank = demo_bank();
    for (auto _ : state) {
        state.PauseTiming();
        const std::filesystem::path root = bank.copy("run");
        {
            host::SessionOptions so;
            so.data_root = root;
            so.process_date = kProcessDate;
            host::Session session(so);
            state.ResumeTiming();
            const auto started = std::chrono::steady_clock::now();
            host::call("OAHOT32A", {session.ca().area()});
            host::cancel("OAHOT32A");
            g_run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            state.PauseTiming();
            if (!ca::ok(session.ca())) std::fprintf(stderr, "OAHOT32A: %s\n", ca::message_text.str(session.ca()).c_str());
            savings::close_all_files(session.ca());
            // What was charged: the day's fee movements.
            rm::File movements;
            movements.open("C:\\VARQ\\DATOS\\OAHOA04.DAT", session.ca());
            std::vector<std::uint8_t> data(movement::kSize), key(255);
            g_run.charged = 0;
            g_run.accounts = 0;
            for (int op = rm::kGetFirst; movements.call(op, data, key, 0, session.ca()) == rm::kOk; op = rm::kGetNext)
                if (std::memcmp(data.data() + 29, "24585800", 8) == 0 && std::memcmp(data.data() + 40, "26", 2) == 0)
                    ++g_run.charged;
            movements.close(session.ca());
            rm::File accounts;
            accounts.open("C:\\VARQ\\DATOS\\OAHOA02.DAT", session.ca());
            std::vector<std::uint8_t> a(account::kSize);
            for (int op = rm::kGetFirst; accounts.call(op, a, key, 0, session.ca()) == rm::kOk; op = rm::kGetNext)
                ++g_run.accounts;
            accounts.close(session.ca());
            rm::File journal_file;
            g_run.journal_entries = 0;
            if (journal_file.open("C:\\VARQ\\SISTEMAS\\FCONR04.DAT", session.ca()) == rm::kOk) {
                std::vector<std::uint8_t> j(journal::kSize);
                for (int op = rm::kGetFirst; journal_file.call(op, j, key, 0, session.ca()) == rm::kOk; op = rm::kGetNext)
                    ++g_run.journal_entries;
                journal_file.close(session.ca());
            }
        }
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
        state.ResumeTiming();
    }
    state.counters["accounts"] = static_cast<double>(g_run.accounts);
    state.counters["charged"] = static_cast<double>(g_run.charged);
}
BENCHMARK(BM_FeeRun)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// ---------------------------------------------------------------------------
// The raw program.

using bench::floor_detail::Query;
using bench::floor_detail::Table;

// The first record of `q` for the key `key` into `out`; false when none.
bool find(Query& q, const std::string& key, fld::Bytes out) {
    q.bind(1, key);
    const bool found = q.row();
    if (found) std::memcpy(out.data(), q.data(1), std::min(out.size(), q.size(1)));
    q.done();
    return found;
}

std::string text(fld::CBytes r, std::size_t offset, std::size_t width) {
    return std::string(reinterpret_cast<const char*>(r.data()) + offset, width);
}

Outcome raw_pass(const std::filesystem::path& root) {
    sqlite3* db = bench::floor_detail::open_store(root);
    Outcome o;
    {
        const Table accounts(db, "OAHOA02"), products(db, "OAHOA01"), classes(db, "OAHOA50"), tables(db, "OAHOA11"),
            specials(db, "OAHOA103"), movements(db, "OAHOA04"), copies(db, "OAHOA06"), notes(db, "OAHOA35"),
            pendings(db, "OAHOA62");
        bench::floor_detail::PagedWalk walk(db, accounts);
        Query product_of(db, products.equal()), class_of(db, classes.equal()), table_of(db, tables.equal()),
            special_of(db, specials.equal()), charged_today(db, movements.equal()), update(db, accounts.update()),
            movement_in(db, movements.insert_sql()), copy_in(db, copies.insert_sql()), note_in(db, notes.insert_sql()),
            pending_in(db, pendings.insert_sql()), begin(db, "BEGIN IMMEDIATE"), commit(db, "COMMIT");
        // The accounting journal the group's voucher goes to: its last entry
        // read once, the entries numbered on from it.
        const bench::floor_detail::StoredTable journal(db, bench::floor_detail::system_identity("FCONR04"));
        Query journal_in(db, journal.insert_sql(1)), journal_last(db, journal.last());
        std::int64_t entry = 0, voucher_number = 0;
        if (journal_last.row()) {
            journal::Record last;
            bench::floor_detail::copy_row(journal_last, 1, last);
            entry = journal::entry_number.num(last);
            voucher_number = journal::voucher.num(last);
        }
        journal_last.done();
        Decimal first_total(0, 2), second_total(0, 2);  // the group's fees: accounts of category '0'; the others
        product::Record group_product;
        auto journal_entry = [&](char kind, int lines, bool with_line) {
            journal::Record j;
            j.fill(' ');
            journal::entry_number.set(j, ++entry);
            journal::voucher.set(j, voucher_number + 1);
            journal::line_count.set(j, std::int64_t{lines});
            journal::kind.set(j, std::string_view(&kind, 1));
            journal::routine.set(j, kind == journal::kLine ? "FCONR04" : "FCONR96");
            journal::program.set(j, "OAHOT32A");
            if (with_line) {
                voucher::Line l;
                l.fill('0');
                std::memcpy(j.bytes + journal::voucher_line.offset, l.bytes, sizeof l.bytes);
            }
            journal_in.bind(1, j.view()).bind(2, std::string_view(reinterpret_cast<const char*>(j.bytes), 9)).run();
            ++o.journal_entries;
        };
        // The group's voucher, as the run posts it: a line per total that
        // has a ledger account, then the close.
        auto post_voucher = [&] {
            const auto blank = [](std::string_view v) { return v.find_first_not_of(' ') == std::string_view::npos; };
            const std::string_view first_ledger = product::ledger_account_category0.get(group_product);
            const std::string_view second_ledger = product::ledger_account_category1.get(group_product);
            if (!(first_total.is_zero() && second_total.is_zero()) && !blank(first_ledger)) {
                int lines = 0;
                if (first_total.signum() > 0) journal_entry(journal::kLine, ++lines, true);
                if (!blank(second_ledger) && second_total.signum() > 0) journal_entry(journal::kLine, ++lines, true);
                journal_entry(journal::kClose, lines, false);
                ++voucher_number;
            }
            first_total = Decimal(0, 2);
            second_total = Decimal(0, 2);
        };

        std::string product_key, class_key, group;
        bool open = false;  // a transaction of the group in progress
        // A group's writes are one transaction, opened at its first write
        // and committed at its end, as the run commits them.
        auto write = [&] {
            if (!open) begin.run();
            open = true;
        };
        product::Record product;
        product_class::Record cls;
        fee_table::Record table;
        std::int64_t number = 0;
        const std::string date = kProcessDate;
        std::int64_t id = 0;
        std::string row;
        while (walk.next(id, row)) {
            ++o.accounts;
            account::Record a;
            std::memcpy(a.bytes, row.data(), std::min(row.size(), account::kSize));
            const std::string this_group = std::string(account::office.get(a)) + std::string(account::currency.get(a)) +
                                           std::string(account::product.get(a));
            if (this_group != group) {
                if (open) {
                    post_voucher();
                    commit.run();
                }
                open = false;
                group = this_group;
            }
            if (account::next_period_end_date.text(a) > std::string_view("99990000")) continue;
            const Decimal balance = account::balance.get(a);
            if (balance.is_zero()) continue;
            const std::string key = text(a, 0, 21);
            if (key.substr(0, 4) + key.substr(7, 3) != class_key) {
                class_key = key.substr(0, 4) + key.substr(7, 3);
                find(class_of, class_key, cls);
            }
            if (key.substr(0, 4) + key.substr(7, 6) != product_key) {
                product_key = key.substr(0, 4) + key.substr(7, 6);
                product::maintenance_fee.set(product, Decimal(0, 2));
                find(product_of, product_key, product);
                fee_table::clear_ranges(table);
                find(table_of, product_key, table);
            }
            const std::string_view c = product_class::product_class.get(cls);
            if (c == "02" || c == "04" || c == "05") continue;
            special_fee::Record special;
            const bool has_special = find(special_of, key, special);
            if (product::maintenance_fee.get(product).is_zero() || account::fee_exemption_flag.equals(a, "S")) continue;
            const Decimal fee = has_special ? maintenance_fee::special_fee_charged(special)
                                            : maintenance_fee::fee_from_table(table, balance);
            movement::Record probe;
            if (find(charged_today, key + date + "24585800" + "000" + "26", probe)) continue;
            if (balance <= fee) {
                pending_fee::Record p;
                std::memcpy(p.bytes, key.data(), 21);
                pending_fee::date.set(p, std::int64_t{20261231});
                pending_fee::fee.set(p, fee);
                write();
                pendings.insert(pending_in, p.view());
                continue;
            }
            if (fee.is_zero()) continue;
            write();
            group_product = product;
            (account::category.equals(a, "0") ? first_total : second_total) += fee;
            if (number == 0) number = 1;  // the counter of the run is drawn once: not timed apart
            account::balance.set(a, balance - fee);
            movement::Record m;
            std::memcpy(m.bytes, key.data(), 21);
            movement::movement_date.set(m, std::int64_t{20261231});
            movement::movement_time.set(m, std::int64_t{24585800});
            movement::office.set(m, "000");
            movement::movement_code.set(m, "26");
            movement::operation_number.set(m, number);
            movement::amount.set(m, fee);
            movement::description.set(m, "MANTENIMIENTO DE CUENTA");
            movement::debit_credit_class.set(m, "2");
            movements.insert(movement_in, m.view());
            if (account::ledger_copy_switch.equals(a, "S") ||
                (account::ledger_copy_switch.equals(a, " ") && product::ledger_copy_selector.equals(product, "S"))) {
                account::ledger_copy_switch.set(a, "L");
                ledger_copy::Record copy;
                std::memcpy(copy.bytes, m.bytes, 42);
                ledger_copy::amount.set(copy, fee);
                ledger_copy::balance_after.set(copy, balance - fee);
                copies.insert(copy_in, copy.view());
            }
            update.bind(1, a.view()).bind(2, id).run();
            debit_note::Record n;
            std::memcpy(n.bytes, a.bytes, 101);
            debit_note::amount.set(n, fee);
            debit_note::currency_name.set(n, product::currency_name.get(product));
            debit_note::operation_number.set(n, "000001");
            debit_note::date.set(n, date);
            debit_note::product_description.set(n, product_class::description.get(cls));
            notes.insert(note_in, n.view());
            ++o.charged;
        }
        if (open) {
            post_voucher();
            commit.run();
        }
        // The voucher routine's close-down at the run's end, on its own.
        journal_entry(journal::kRoutineClose, 0, false);
    }
    sqlite3_close(db);
    return o;
}

void BM_RawFees(benchmark::State& state) {
    const bench::DemoBank& bank = demo_bank();
    for (auto _ : state) {
        state.PauseTiming();
        const std::filesystem::path root = bank.copy("raw");
        state.ResumeTiming();
        const auto started = std::chrono::steady_clock::now();
        const Outcome o = raw_pass(root);
        g_raw = o;
        g_raw.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        state.PauseTiming();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
        state.ResumeTiming();
    }
    state.counters["accounts"] = static_cast<double>(g_raw.accounts);
    state.counters["charged"] = static_cast<double>(g_raw.charged);
}
BENCHMARK(BM_RawFees)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_run.seconds > 0 && g_raw.seconds > 0) {
        const double run_rate = static_cast<double>(g_run.accounts) / g_run.seconds;
        const double raw_rate = static_cast<double>(g_raw.accounts) / g_raw.seconds;
        std::printf("\nfee run: %ld accounts, %ld charged, %.0f accounts/s\n", g_run.accounts, g_run.charged, run_rate);
        std::printf("raw:     %ld accounts, %ld charged, %.0f accounts/s\n", g_raw.accounts, g_raw.charged, raw_rate);
        std::printf("journal entries: run %ld, raw %ld\n", g_run.journal_entries, g_raw.journal_entries);
        std::printf("ratio (raw rate / run rate): %.2f (goal: at most 2)%s\n", raw_rate / run_rate,
                    g_run.charged == g_raw.charged && g_run.journal_entries == g_raw.journal_entries
                        ? ""
                        : "  -- the charged counts or journal entries differ");
    }
    return 0;
}
