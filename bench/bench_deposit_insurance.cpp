// The deposit-insurance fund charge (OAHOR97 and its chain: OAHOR98,
// OAHOR99, OAHOR100) against the same reads and writes done straight
// through SQLite.
//
//   BM_InsuranceChain  the chain over every account of a demo bank (a fresh
//                      copy of it): the account walk, the class, the
//                      movement walk over the three month ends, the work
//                      records, the report and charge check by group, the
//                      debit notes and vouchers, the note print, then the
//                      charge movements, ledger copies and account updates,
//                      one transaction per account;
//   BM_RawInsurance    a tight program over another fresh copy: the same
//                      walk, class look-ups and movement walk, the work
//                      record inserted on its own (as OAHOR97 commits each),
//                      the debit notes one transaction per group of office,
//                      currency and product (as OAHOR98), then the movement,
//                      ledger copy and account update one transaction per
//                      charged account (as OAHOR100); each account read once
//                      (the walk taken up a page at a time, so no read stays
//                      open across a commit), the record manager's store
//                      settings; no report, no vouchers, no note print.
//
// At the end it prints accounts per second of both, the accounts charged
// (which must agree), and the ratio (the goal: the chain costs at most
// twice the raw program).  The demo bank has VARQ_BENCH_ACCOUNTS accounts
// (default 100,000), is built once in a temporary folder and removed at the
// end (VARQ_BENCH_ROOT names an existing demo bank to copy instead).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "layouts/account_record.h"
#include "layouts/accounting_records.h"
#include "layouts/common_area.h"
#include "layouts/deposit_insurance_records.h"
#include "layouts/fee_records.h"
#include "layouts/ledger_copy_record.h"
#include "layouts/movement_record.h"
#include "layouts/product_records.h"
#include "modules/savings/file_access.h"
#include "modules/savings/setup.h"
#include "platform/host/runtime.h"
#include "platform/host/session.h"
#include "procedures/file_definitions.h"
#include "programa/charges/deposit_insurance.h"
#include "demo_bank.h"
#include "raw_floor.h"
#include "rate_reporter.h"

#include <unistd.h>

using namespace vq;

namespace {

constexpr const char* kProcessDate = "20261231";
constexpr std::string_view kInstitution = "0001";

// The demo bank's block, as the host command fills it by default.
fsd_block::Record demo_block() {
    fsd_block::Record b;
    b.fill(' ');
    fsd_block::rate.set(b, Decimal::parse("0.4500"));
    fsd_block::voucher_switch.set(b, "S");
    fsd_block::voucher_kind.set(b, "F");
    fsd_block::voucher_number.set(b, Decimal::parse("000000"));
    fsd_block::counterpart_ledger.set(b, "2911010101");
    fsd_block::insured_limit.set(b, Decimal::parse("100000.00"));
    fsd_block::client_charge.set(b, "S");
    fsd_block::office_filter.set(b, "000");
    fsd_block::alternate_ledger.set(b, "4511090101");
    return b;
}

bench::DemoBank& demo_bank() {
    static bench::DemoBank bank("insurance", kProcessDate);
    return bank;
}

struct Outcome {
    long accounts = 0;  // walked
    long charged = 0;   // charge movements written
    double seconds = 0;
};
Outcome g_run, g_raw;
bool g_chain_failed = false;

// The charge movements of the day ("23" on the process date) and the
// accounts of the store, counted straight from it after a pass.
void count(const std::filesystem::path& root, Outcome& o) {
    using namespace bench::floor_detail;
    sqlite3* db = open_store_to_read(root);
    {
        const Table movements(db, "OAHOA04"), accounts_t(db, "OAHOA02");
        Query moves(db, movements.every());
        movement::Record m;
        o.charged = 0;
        while (moves.row()) {
            copy_row(moves, 1, m);
            if (movement::movement_code.equals(m, "23") && movement::movement_date.text(m) == kProcessDate) ++o.charged;
        }
        Query accounts(db, accounts_t.count());
        accounts.row();
        o.accounts = static_cast<long>(accounts.id());
    }
    sqlite3_close(db);
}

// ---------------------------------------------------------------------------
// The chain.

void BM_InsuranceChain(benchmark::State& state) {
    const bench::DemoBank& bank = demo_bank();
    for (auto _ : state) {
        state.PauseTiming();
        const std::filesystem::path root = bank.copy("run");
        {
            host::SessionOptions so;
            so.data_root = root;
            so.process_date = kProcessDate;
            host::Session session(so);
            fsd_block::Record block = demo_block();
            state.ResumeTiming();
            const auto started = std::chrono::steady_clock::now();
            const int rc = host::run_outermost("OAHOR97", {session.area(), call_args::area(block.span())});
            g_run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            state.PauseTiming();
            savings::close_all_files(session.ca());
            if (rc != 0 || !ca::ok(session.ca())) {
                g_chain_failed = true;
                state.SkipWithError(("OAHOR97: " + ca::message_text.str(session.ca())).c_str());
                std::error_code ec;
                std::filesystem::remove_all(root, ec);
                break;
            }
        }
        count(root, g_run);
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
        state.ResumeTiming();
    }
    if (g_run.seconds > 0) state.counters["accounts_per_s"] = static_cast<double>(g_run.accounts) / g_run.seconds;
    state.counters["charged"] = static_cast<double>(g_run.charged);
}
BENCHMARK(BM_InsuranceChain)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// ---------------------------------------------------------------------------
// The raw program.

using bench::floor_detail::Query;

// An insert into one file's table with its key columns.
struct Insert {
    bench::floor_detail::Table table;
    Query q;
    Insert(sqlite3* db, const char* file) : table(db, file), q(db, table.insert_sql()) {}
    void run(fld::CBytes record) {
        table.insert(q, std::string_view(reinterpret_cast<const char*>(record.data()), record.size()));
    }
};

// An account the first step found a charge for: what the later steps
// write for it.
struct Charged {
    std::int64_t id;
    account::Record account;
    Decimal charge;
    std::string group;  // office, currency and product
    std::string currency_name, product_description;
};

Outcome raw_pass(const std::filesystem::path& root) {
    using namespace bench::floor_detail;
    sqlite3* db = open_store(root);
    Outcome o;
    {
        const Table accounts(db, "OAHOA02"), classes(db, "OAHOA50"), products(db, "OAHOA01"),
            movements(db, "OAHOA04");
        const StoredTable rates(db, system_identity("FCONA16"));
        Query class_of(db, classes.equal());
        Query product_of(db, products.equal());
        Query rate_of(db, rates.equal());
        Query moves(db, movements.from());
        Query update(db, accounts.update());
        Query begin(db, "BEGIN IMMEDIATE"), commit(db, "COMMIT");
        Insert work_in(db, "OAHOA44"), note_in(db, "OAHOA35"), movement_in(db, "OAHOA04"), copy_in(db, "OAHOA06");

        const fsd_block::Record block = demo_block();
        const auto ends = insurance::month_ends(kProcessDate);
        std::string firsts[3];
        for (int i = 0; i < 3; ++i) firsts[i] = ends[i].substr(0, 6) + "01";
        const Decimal limit = fsd_block::insured_limit.get(block);
        const Decimal fund = Decimal::divide(fsd_block::rate.get(block), Decimal(100, 0), 7, Round::Cut);

        std::string class_key, product_key;
        product_class::Record cls;
        product::Record prod;
        // The walk taken up a page at a time: no read stays open across the
        // accounts' commits.
        PagedWalk walk(db, accounts, 0, std::string(kInstitution) + std::string(17, '0'));
        std::vector<Charged> charged;
        std::int64_t id = 0;
        std::string row;
        while (walk.next(id, row)) {
            ++o.accounts;
            account::Record a;
            std::memcpy(a.bytes, row.data(), std::min(row.size(), account::kSize));
            if (account::next_period_end_date.text(a) > insurance::kClosedAccount) continue;
            const Decimal balance = account::balance.get(a);
            if (balance.is_zero()) continue;
            const std::string key(account::key.get(a));
            if (key.substr(0, 4) + key.substr(7, 3) != class_key) {
                class_key = key.substr(0, 4) + key.substr(7, 3);
                product_class::product_class.set(cls, "01");
                class_of.bind(1, class_key);
                if (class_of.row()) copy_row(class_of, 1, cls);
                class_of.done();
            }
            if (product_class::product_class.equals(cls, "02")) continue;
            if (key.substr(0, 4) + key.substr(7, 6) != product_key) {
                product_key = key.substr(0, 4) + key.substr(7, 6);
                product_of.bind(1, product_key);
                if (product_of.row()) copy_row(product_of, 1, prod);
                product_of.done();
            }
            // The movement walk: debits add, credits take away.
            Decimal month[3] = {Decimal(0, 2), Decimal(0, 2), Decimal(0, 2)}, later(0, 2);
            moves.bind(1, key + std::string(21, '0'));
            movement::Record m;
            while (moves.row()) {
                copy_row(moves, 1, m);
                if (movement::account_key.get(m) != key) break;
                Decimal amount = movement::amount.get(m);
                if (!movement::debit_credit_class.equals(m, movement::kDebit)) amount = -amount;
                const std::string_view date = movement::movement_date.text(m);
                if (date > ends[0]) {
                    later += amount;
                    continue;
                }
                for (int i = 0; i < 3; ++i)
                    if (date >= firsts[i] && date <= ends[i]) month[i] += amount;
            }
            moves.done();
            const Decimal closing = balance + later;
            if (month[0].is_zero() && month[1].is_zero() && month[2].is_zero() && closing.is_zero()) continue;
            Decimal base[3] = {closing, closing + month[0], closing + month[0] + month[1]};
            deposit_insurance::Record w;
            w.fill(0);
            deposit_insurance::account_key.set(w, key);
            deposit_insurance::own_balance_1.set(w, base[0]);
            deposit_insurance::own_balance_2.set(w, base[1]);
            deposit_insurance::own_balance_3.set(w, base[2]);
            Decimal rate2(0, 2);
            const bool local = deposit_insurance::is_local(w);
            if (!local) {
                exchange_rate::Record r;
                rate_of.bind(1, key.substr(0, 4) + key.substr(10, 3) + ends[0]);
                Decimal rate(1, 0);
                if (rate_of.row()) {
                    copy_row(rate_of, 1, r);
                    rate = exchange_rate::rate.get(r);
                }
                rate_of.done();
                for (Decimal& b : base) b = (b * rate).rescale(2, Round::Cut);
                rate2 = rate.rescale(2, Round::Cut);
            }
            Decimal capped(0, 2);
            for (const Decimal& b : base) capped += b > limit ? limit : b;
            const Decimal average = Decimal::divide(capped, Decimal(3, 0), 3, Round::Cut).rescale(2, Round::HalfAway);
            Decimal charge = (average * fund).rescale(2, Round::Cut);
            if (!local) {
                const Decimal own_average =
                    Decimal::divide(average, rate2.is_zero() ? Decimal(1, 2) : rate2, 3, Round::Cut)
                        .rescale(2, Round::HalfAway);
                charge = (own_average * fund).rescale(2, Round::Cut);
            }
            if (charge > balance) charge = balance;
            deposit_insurance::base_balance_1.set(w, base[0]);
            deposit_insurance::average_base.set(w, average);
            deposit_insurance::fsd_amount.set(w, charge);

            // The work record, inserted on its own as the first step of the
            // chain inserts it (each insert its own commit).
            work_in.run(w);
            if (charge.is_zero()) continue;
            charged.push_back({id, a, charge,
                               std::string(account::office.get(a)) + std::string(account::currency.get(a)) +
                                   std::string(account::product.get(a)),
                               std::string(product::currency_name.get(prod)),
                               std::string(product_class::description.get(cls))});
        }
        // The debit notes, one transaction per group of office, currency
        // and product, as the second step commits them.
        for (std::size_t i = 0; i < charged.size(); ++i) {
            const Charged& c = charged[i];
            if (i == 0 || charged[i - 1].group != c.group) begin.run();
            debit_note::Record n;
            n.fill(' ');
            std::memcpy(n.bytes, c.account.bytes, 101);
            debit_note::amount.set(n, c.charge);
            debit_note::currency_name.set(n, c.currency_name);
            debit_note::operation_number.set(n, "000001");
            debit_note::date.set(n, kProcessDate);
            debit_note::product_description.set(n, c.product_description);
            note_in.run(n);
            if (i + 1 == charged.size() || charged[i + 1].group != c.group) commit.run();
        }
        // The charges, one transaction per account, as the last step
        // commits them.
        for (Charged& c : charged) {
            account::Record& a = c.account;
            const std::string key(account::key.get(a));
            const Decimal balance = account::balance.get(a);
            const Decimal& charge = c.charge;
            begin.run();
            movement::Record mv;
            mv.fill(' ');
            movement::account_key.set(mv, key);
            movement::movement_date.set(mv, std::int64_t{20261231});
            movement::movement_time.set(mv, std::int64_t{1200000});
            movement::office.set(mv, "000");
            movement::movement_code.set(mv, "23");
            movement::operation_number.set(mv, std::int64_t{1});
            movement::amount.set(mv, charge);
            movement::description.set(mv, "FONDO SEGURO DEPOSITOS   ");
            movement::debit_credit_class.set(mv, movement::kDebit);
            movement_in.run(mv);
            const std::string_view marker = account::ledger_copy_switch.get(a);
            if (!(marker == "N" || marker == " " || marker == "M")) {
                ledger_copy::Record copy;
                copy.fill(' ');
                std::memcpy(copy.bytes, mv.bytes, 42);
                ledger_copy::amount.set(copy, charge);
                ledger_copy::balance_after.set(copy, balance - charge);
                copy_in.run(copy);
            }
            account::balance.set(a, balance - charge);
            update.bind(1, a.view()).bind(2, c.id).run();
            commit.run();
        }
    }
    sqlite3_close(db);
    return o;
}

void BM_RawInsurance(benchmark::State& state) {
    const bench::DemoBank& bank = demo_bank();
    for (auto _ : state) {
        state.PauseTiming();
        const std::filesystem::path root = bank.copy("raw");
        state.ResumeTiming();
        const auto started = std::chrono::steady_clock::now();
        g_raw = raw_pass(root);
        g_raw.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        state.PauseTiming();
        count(root, g_raw);
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
        state.ResumeTiming();
    }
    if (g_raw.seconds > 0) state.counters["accounts_per_s"] = static_cast<double>(g_raw.accounts) / g_raw.seconds;
    state.counters["charged"] = static_cast<double>(g_raw.charged);
}
BENCHMARK(BM_RawInsurance)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

// Exit status 1 when the chain failed or the two passes charged different
// numbers of accounts.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double run_rate = reporter.rate("BM_InsuranceChain"), raw_rate = reporter.rate("BM_RawInsurance");
    if (g_chain_failed) return 1;
    if (run_rate <= 0 || raw_rate <= 0) return 0;  // one of the two filtered out
    std::printf("\ninsurance chain: %ld accounts, %ld charged, %.0f accounts/s\n", g_run.accounts, g_run.charged,
                run_rate);
    std::printf("raw:             %ld accounts, %ld charged, %.0f accounts/s\n", g_raw.accounts, g_raw.charged, raw_rate);
    std::printf("ratio (raw rate / chain rate): %.2f (goal: at most 2)%s\n", raw_rate / run_rate,
                g_run.charged == g_raw.charged ? "" : "  -- the charged counts differ");
    return g_run.charged == g_raw.charged ? 0 : 1;
}
