// The month-end interest capitalisation (OAHOR88) against a tight program
// doing the same reads and writes straight on SQLite.
//
//   BM_Capitalisation     OAHOR88 over a demo bank on its process date, the
//                         last day of the month, when every savings account
//                         is due (the fixed-term quarter of the bank is
//                         passed over by the run's class rule), with the
//                         record-image log on;
//   BM_RawCapitalisation  the same work, run first, on a copy of the store
//                         (removed after it; in the record manager's journal
//                         mode and settings), through prepared SQLite
//                         statements, one transaction per group of office,
//                         category, product and currency: the walk of the
//                         account file on key 6 (taken up a page at a time,
//                         so no read stays open across a commit), the three
//                         product reads once per group, the
//                         rate records and the month's movements the interest
//                         engine reads, then the movement, ledger copy, hold
//                         row (products 004 and 005), account update and
//                         the record image of each.
//
// Before the runs every product asks for ledger copies and each savings
// account is made due on the process date and gets eight more movements
// in the month (about ten in all).  At
// the end it prints the capitalised accounts per second of both, their
// ratio (the goal: the run costs at most twice the raw program) and the
// check that the balances after the run equal the balances before plus the
// capitalisation movements; the exit status is 1 when the check fails.
//
// The demo bank has VARQ_BENCH_ACCOUNTS accounts (default 1,000,000; CI
// runs 10,000) and is built in a temporary folder removed at the end.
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
#include "layouts/hold_record.h"
#include "layouts/ledger_copy_record.h"
#include "layouts/movement_record.h"
#include "layouts/product_records.h"
#include "modules/savings/file_access.h"
#include "modules/savings/setup.h"
#include "platform/host/clock.h"
#include "platform/host/runtime.h"
#include "platform/host/session.h"
#include "platform/rm/btrieve.h"
#include "procedures/file_definitions.h"
#include "procedures/integra_log.h"
#include "bench/rate_reporter.h"
#include "bench/raw_floor.h"

using namespace vq;

namespace {

constexpr const char* kProcessDate = "20261231";

long accounts_wanted() {
    const char* e = std::getenv("VARQ_BENCH_ACCOUNTS");
    const long n = e ? std::atol(e) : 1000000;
    return n > 0 ? n : 1000000;
}

fld::CBytes bytes_of(const void* p, std::size_t n) { return {static_cast<const std::uint8_t*>(p), n}; }

// --- SQLite as the record manager stores a root ----------------------------------

// The root's store (every record-manager file of the root in one database)
// opened with the record manager's settings.
struct StoreDb {
    sqlite3* db = nullptr;
    explicit StoreDb(const std::filesystem::path& root) : db(bench::floor_detail::open_store(root)) {}
    ~StoreDb() {
        if (db) sqlite3_close_v2(db);
    }
    StoreDb(const StoreDb&) = delete;
    StoreDb& operator=(const StoreDb&) = delete;
    void exec(const std::string& sql) {
        char* err = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            std::fprintf(stderr, "%s: %s\n", sql.c_str(), err ? err : "?");
            std::abort();
        }
    }
};

// One record-manager file: its table in the store (whose statements `t`
// gives) and its definition.
struct Db {
    sqlite3* db = nullptr;
    bench::floor_detail::StoredTable t;
    rm::FileDefinition layout;
    Db(StoreDb& store, std::string_view logical_name)
        : db(store.db), t(store.db, bench::floor_detail::savings_identity(logical_name)) {
        if (const file_definitions::CatalogueEntry* e = file_definitions::find_file(logical_name)) layout = e->layout();
    }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;
    sqlite3_stmt* prepare(const std::string& sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "%s: %s\n", sql.c_str(), sqlite3_errmsg(db));
            std::abort();
        }
        return s;
    }
    // The insert of a record with the value of each of its keys.
    sqlite3_stmt* insert_statement() { return prepare(t.insert_sql(layout.keys.size())); }
    void bind_record(sqlite3_stmt* s, const std::uint8_t* record, std::vector<std::string>& keys) {
        sqlite3_bind_blob(s, 1, record, layout.record_length, SQLITE_STATIC);
        keys.resize(layout.keys.size());
        for (std::size_t k = 0; k < layout.keys.size(); ++k) {
            keys[k] = layout.keys[k].value(std::span<const std::uint8_t>(record, layout.record_length));
            sqlite3_bind_blob(s, static_cast<int>(k) + 2, keys[k].data(), static_cast<int>(keys[k].size()),
                              SQLITE_STATIC);
        }
    }
};

void step_done(sqlite3_stmt* s, sqlite3* db) {
    if (sqlite3_step(s) != SQLITE_DONE) {
        std::fprintf(stderr, "write failed: %s\n", sqlite3_errmsg(db));
        std::abort();
    }
    sqlite3_reset(s);
}

// Reads every row of a key range; the bytes seen.
std::size_t read_range(sqlite3_stmt* s, const std::string& from, const std::string& to) {
    sqlite3_reset(s);
    sqlite3_bind_blob(s, 1, from.data(), static_cast<int>(from.size()), SQLITE_TRANSIENT);
    sqlite3_bind_blob(s, 2, to.data(), static_cast<int>(to.size()), SQLITE_TRANSIENT);
    std::size_t bytes = 0;
    while (sqlite3_step(s) == SQLITE_ROW) bytes += static_cast<std::size_t>(sqlite3_column_bytes(s, 1));
    return bytes;
}

// One keyed read: the record into `out` (when found).
bool read_one(sqlite3_stmt* s, const std::string& key, std::uint8_t* out, std::size_t size) {
    sqlite3_reset(s);
    sqlite3_bind_blob(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(s) != SQLITE_ROW) return false;
    std::memcpy(out, sqlite3_column_blob(s, 1), std::min<std::size_t>(size, sqlite3_column_bytes(s, 1)));
    return true;
}


// --- The bank ---------------------------------------------------------------------

struct Banks {
    std::filesystem::path base, run_root, raw_root;
    std::unique_ptr<host::Session> session;
    long accounts = 0;
    Decimal balances_before{0, 2};

    Banks() {
        base = std::filesystem::temp_directory_path() / ("varq-bench-capitalisation-" + std::to_string(::getpid()));
        run_root = base / "run";
        raw_root = base / "raw";
        std::filesystem::remove_all(base);
        std::filesystem::create_directories(run_root);
        host::SessionOptions so;
        so.data_root = run_root;
        so.process_date = kProcessDate;
        so.log_selector = '1';
        session = std::make_unique<host::Session>(so);
        accounts = accounts_wanted();
        std::fprintf(stderr, "building a demo bank of %ld accounts in %s\n", accounts, run_root.c_str());
        savings::SetupOptions demo;
        demo.demo = true;
        demo.accounts = accounts;
        savings::SetupReport report;
        std::string error;
        if (!savings::set_up_data_root(session->ca(), run_root, demo, report, error)) {
            std::fprintf(stderr, "the demo bank could not be set up: %s\n", error.c_str());
            std::abort();
        }
        savings::close_all_files(session->ca());
        const long added = prepare();
        std::fprintf(stderr, "%ld accounts, %ld movements and %ld more in the month\n", report.accounts,
                     report.movements, added);
        balances_before = balance_total(run_root);
    }

    // The store the raw program works on, copied from the bank before the
    // run changes it; removed again after the raw program (so that the two
    // banks of the largest size need not fit on the disk at once).
    void copy_for_raw() const { bench::floor_detail::copy_store(run_root, raw_root); }
    void remove_raw() const {
        std::error_code ec;
        std::filesystem::remove_all(raw_root, ec);
    }
    ~Banks() {
        session.reset();
        std::error_code ec;
        std::filesystem::remove_all(base, ec);
    }

    // Ledger copies asked by every product; every savings account due on
    // the process date, with eight more movements in the month.
    long prepare() {
        StoreDb store(run_root);
        Db products(store, "OAHOA01");
        sqlite3_stmt* each = products.prepare(products.t.every());
        sqlite3_stmt* ask = products.prepare(products.t.update());
        std::vector<std::pair<std::int64_t, product::Record>> all;
        while (sqlite3_step(each) == SQLITE_ROW) {
            all.emplace_back(sqlite3_column_int64(each, 0), product::Record());
            std::memcpy(all.back().second.bytes, sqlite3_column_blob(each, 1), product::kSize);
        }
        for (auto& [id, p] : all) {
            product::ledger_copy_selector.set(p, "S");
            sqlite3_bind_blob(ask, 1, p.bytes, product::kSize, SQLITE_STATIC);
            sqlite3_bind_int64(ask, 2, id);
            step_done(ask, products.db);
        }
        sqlite3_finalize(each);
        sqlite3_finalize(ask);
        Db accounts_db(store, "OAHOA02");
        Db moves(store, "OAHOA04");
        sqlite3_stmt* walk = accounts_db.prepare(accounts_db.t.all());
        sqlite3_stmt* due = accounts_db.prepare(accounts_db.t.update());
        sqlite3_stmt* insert = moves.insert_statement();
        std::vector<std::string> keys;
        std::vector<std::pair<std::int64_t, account::Record>> savings_accounts;
        while (sqlite3_step(walk) == SQLITE_ROW) {
            account::Record a;
            std::memcpy(a.bytes, sqlite3_column_blob(walk, 1), account::kSize);
            if (account::product.get(a) == "002") continue;  // fixed term
            savings_accounts.emplace_back(sqlite3_column_int64(walk, 0), a);
        }
        long added = 0;
        store.exec("BEGIN");
        for (auto& [id, a] : savings_accounts) {
            // Due on the process date, the month's last day.
            account::next_period_end_date.set(a, Decimal::parse(kProcessDate));
            sqlite3_bind_blob(due, 1, a.bytes, account::kSize, SQLITE_STATIC);
            sqlite3_bind_int64(due, 2, id);
            step_done(due, accounts_db.db);
            for (int m = 0; m < 8; ++m) {
                movement::Record r;
                movement::account_key.set(r, account::key.get(a));
                const std::int64_t day = 20261201 + 3 * m + 1;
                movement::movement_date.set(r, day);
                movement::movement_time.set(r, std::int64_t{10000000 + m});
                movement::office.set(r, "001");
                movement::movement_code.set(r, m % 3 == 0 ? "04" : "05");
                movement::movement_kind.set(r, std::int64_t{0});
                movement::reference_kind.set(r, std::int64_t{0});
                movement::operation.set(r, "000000");
                movement::operation_number.set(r, std::int64_t{0});
                movement::amount.set(r, Decimal(1000 + 37 * m, 2));
                movement::operation_date.set(r, std::int64_t{0});
                movement::value_date.set(r, day);
                movement::description.set(r, m % 3 == 0 ? "RETIRO EFECTIVO" : "DEPOSITO EFECTIVO");
                movement::debit_credit_class.set(r, m % 3 == 0 ? "2" : "1");
                movement::stamp_user.set(r, std::int64_t{1});
                movement::stamp_station.set(r, std::int64_t{1});
                movement::stamp_marker.set(r, "1");
                movement::stamp_date.set(r, day);
                moves.bind_record(insert, r.bytes, keys);
                step_done(insert, moves.db);
                ++added;
            }
            if (added % 20000 == 0) {
                store.exec("COMMIT");
                store.exec("BEGIN");
            }
        }
        store.exec("COMMIT");
        sqlite3_finalize(walk);
        sqlite3_finalize(due);
        sqlite3_finalize(insert);
        return added;
    }

    static Decimal balance_total(const std::filesystem::path& root) {
        StoreDb store(root);
        Db accounts_db(store, "OAHOA02");
        sqlite3_stmt* walk = accounts_db.prepare(accounts_db.t.every());
        Decimal total(0, 2);
        while (sqlite3_step(walk) == SQLITE_ROW)
            total += account::balance.get(bytes_of(sqlite3_column_blob(walk, 1), account::kSize));
        sqlite3_finalize(walk);
        return total;
    }

    // The capitalisation movements of the process date: their count and sum.
    static Decimal capitalised(const std::filesystem::path& root, long& count) {
        StoreDb store(root);
        Db moves(store, "OAHOA04");
        sqlite3_stmt* walk = moves.prepare(moves.t.every());
        Decimal total(0, 2);
        count = 0;
        while (sqlite3_step(walk) == SQLITE_ROW) {
            const fld::CBytes m = bytes_of(sqlite3_column_blob(walk, 1), movement::kSize);
            if (movement::movement_date.text(m) != kProcessDate || movement::movement_time.text(m) != "24595900") continue;
            total += movement::amount.get(m);
            ++count;
        }
        sqlite3_finalize(walk);
        return total;
    }
};

// The banks, made by main before the runs and removed by it after them
// (not at exit, when the host's own tables may already be gone).
Banks* g_banks = nullptr;
bool g_checked = false, g_check_passed = false;

// --- The raw program ----------------------------------------------------------------

class RawRun {
public:
    explicit RawRun(const std::filesystem::path& root)
        : store_(root),
          accounts_(store_, "OAHOA02"),
          products_(store_, "OAHOA01"),
          parameters_(store_, "OAHOA47"),
          classes_(store_, "OAHOA50"),
          rates_(store_, "OAHOA03"),
          movements_(store_, "OAHOA04"),
          holds_(store_, "OAHOA05"),
          copies_(store_, "OAHOA06"),
          images_(store_, "INTEGRA") {
        images_.layout = rm::FileDefinition(integra::kSize, 4096).key({{1, static_cast<int>(integra::kHeaderSize)}}, 0);
        update_ = accounts_.prepare(accounts_.t.update());
        product_read_ = products_.prepare(products_.t.equal());
        parameter_read_ = parameters_.prepare(parameters_.t.equal());
        class_read_ = classes_.prepare(classes_.t.equal());
        own_rates_ = rates_.prepare(rates_.t.between(0));
        product_rates_ = rates_.prepare(rates_.t.between(1));
        month_ = movements_.prepare(movements_.t.between(3));
        insert_movement_ = movements_.insert_statement();
        insert_hold_ = holds_.insert_statement();
        insert_copy_ = copies_.insert_statement();
        insert_image_ = images_.insert_statement();
    }
    ~RawRun() {
        for (sqlite3_stmt* s : {update_, product_read_, parameter_read_, class_read_, own_rates_, product_rates_, month_,
                                insert_movement_, insert_hold_, insert_copy_, insert_image_})
            sqlite3_finalize(s);
    }

    long run() {
        std::string group;
        bool open = false;
        // The walk along the key the run walks, taken up a page at a time:
        // no read stays open across a group's commit.
        bench::floor_detail::PagedWalk walk(store_.db, accounts_.t, 6);
        std::int64_t id = 0;
        std::string row;
        while (walk.next(id, row)) {
            std::memcpy(account_.bytes, row.data(), std::min(row.size(), account::kSize));
            const fld::CBytes a = account_;
            if (account::next_period_end_date.text(a) != kProcessDate) continue;
            const std::string key(account::key.get(a));
            std::string this_group = key.substr(4, 3) + std::string(account::category.get(a)) + key.substr(7, 6);
            if (this_group != group) {
                if (open) commit();
                group = this_group;
                begin();
                open = true;
                read_product_context(key);
            }
            if (product::capitalisation_frequency.equals(product_, "99") ||
                product_class::product_class.equals(class_record_, "02"))
                continue;
            if (account::balance.get(a).is_negative()) {
                account::next_period_end_date.set(account_, std::int64_t{20270131});
                account::accrued_interest.set(account_, Decimal(0, 2));
                rewrite(id);
                continue;
            }
            capitalise(key, id);
        }
        if (open) commit();
        return capitalised_;
    }

private:
    void begin() { store_.exec("BEGIN IMMEDIATE"); }
    void commit() { store_.exec("COMMIT"); }

    void read_product_context(const std::string& key) {
        const std::string product_key = key.substr(0, 4) + key.substr(7, 6);
        read_one(product_read_, product_key, product_.bytes, product::kSize);
        read_one(parameter_read_, product_key, parameters_record_, sizeof parameters_record_);
        read_one(class_read_, key.substr(0, 4) + key.substr(7, 3), class_record_.bytes, product_class::kSize);
    }

    void capitalise(const std::string& key, std::int64_t id) {
        // What the interest engine reads: the account's and the product's
        // rate records, and the account's movements of the month.
        const std::string owner = key.substr(0, 4) + key.substr(7, 3) + key.substr(10, 3) + key.substr(4, 3) +
                                  key.substr(13, 8);
        read_range(own_rates_, owner + "00000000", owner + kProcessDate + "~");
        read_range(product_rates_, owner.substr(0, 10) + "00000000", owner.substr(0, 10) + "20261231~");
        read_range(month_, key + "20261200", key + "99999999");

        const Decimal balance = account::balance.get(account_);
        const Decimal interest =
            Decimal::divide(balance * account::account_rate.get(account_), Decimal(1200, 0), 2, Round::Cut).abs();
        const Decimal new_balance = (balance + interest).abs();
        if (!new_balance.is_zero()) {
            movement::Record& m = movement_;
            movement::account_key.set(m, key);
            fld::text_set(fld::bytes_of(movement::movement_date, m.span()), kProcessDate);
            movement::movement_time.set(m, std::int64_t{24595900});
            movement::office.set(m, "000");
            movement::movement_code.set(m, "01");
            movement::amount.set(m, interest);
            movement::description.set(m, "CAPITALIZACION INTERESES ");
            insert(movements_, insert_movement_, m.bytes, "OAHOA04", "00");
            ledger_copy::Record& c = copy_;
            ledger_copy::account_key.set(c, key);
            fld::text_set(fld::bytes_of(ledger_copy::movement_date, c.span()), kProcessDate);
            ledger_copy::time.set(c, std::int64_t{24595900});
            ledger_copy::amount.set(c, interest);
            ledger_copy::balance_after.set(c, balance + interest);
            insert(copies_, insert_copy_, c.bytes, "OAHOA06", "00");
            const std::string_view product = account::product.get(account_);
            if (product == "004" || product == "005") {
                hold::Record& h = hold_;
                h.fill('0');
                hold::account_key.set(h, key);
                hold::reason.set(h, "09");
                hold::held_amount.set(h, interest);
                insert(holds_, insert_hold_, h.bytes, "OAHOA05", "00");
            }
        }
        account::balance.set(account_, new_balance);
        account::period_opening_balance.set(account_, new_balance);
        account::accrued_interest.set(account_, Decimal(0, 2));
        account::next_period_end_date.set(account_, std::int64_t{20270131});
        rewrite(id);
        ++capitalised_;
    }

    void rewrite(std::int64_t id) {
        sqlite3_bind_blob(update_, 1, account_.bytes, account::kSize, SQLITE_STATIC);
        sqlite3_bind_int64(update_, 2, id);
        step_done(update_, accounts_.db);
        image(account_.bytes, account::kSize, "OAHOA02", "01");
    }

    void insert(Db& db, sqlite3_stmt* s, const std::uint8_t* record, const char* routine, const char* kind) {
        db.bind_record(s, record, keys_);
        step_done(s, db.db);
        image(record, static_cast<std::size_t>(db.layout.record_length), routine, kind);
    }

    void image(const std::uint8_t* record, std::size_t size, const char* routine, const char* kind) {
        integra::Record& r = image_;
        integra::user_identification.set(r, "OPERADOR");
        integra::routine_name.set(r, routine);
        integra::log_date.set(r, std::int64_t{20261231});
        integra::log_time.set(r, Decimal::parse(host::now().time));
        integra::change_kind.set(r, kind);
        integra::sequence_number.set(r, ++sequence_ % 100000);
        integra::program_id.set(r, "OAHOR88");
        auto body = integra::record_image.span(r.span());
        std::memset(body.data(), ' ', body.size());
        std::memcpy(body.data(), record, size);
        images_.bind_record(insert_image_, r.bytes, keys_);
        step_done(insert_image_, images_.db);
    }

    StoreDb store_;
    Db accounts_, products_, parameters_, classes_, rates_, movements_, holds_, copies_, images_;
    sqlite3_stmt *update_, *product_read_, *parameter_read_, *class_read_, *own_rates_, *product_rates_, *month_;
    sqlite3_stmt *insert_movement_, *insert_hold_, *insert_copy_, *insert_image_;
    account::Record account_;
    product::Record product_;
    std::uint8_t parameters_record_[174];
    product_class::Record class_record_;
    movement::Record movement_;
    ledger_copy::Record copy_;
    hold::Record hold_;
    integra::Record image_;
    std::vector<std::string> keys_;
    long capitalised_ = 0;
    std::int64_t sequence_ = 0;
};

void BM_RawCapitalisation(benchmark::State& state) {
    Banks& banks = *g_banks;
    long n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        banks.copy_for_raw();
        state.ResumeTiming();
        {
            RawRun raw(banks.raw_root);
            n = raw.run();
        }
        state.PauseTiming();
        banks.remove_raw();
        state.ResumeTiming();
    }
    state.counters["accounts"] = static_cast<double>(n);
    state.counters["accounts_per_s"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RawCapitalisation)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_Capitalisation(benchmark::State& state) {
    Banks& banks = *g_banks;
    long capitalised = 0;
    for (auto _ : state) {
        // The daily close calls the run with the context word
        // "CAPITALIZACION": the interest engine keeps its files open from
        // one account to the next (the run blanks the word at its end).
        ca::set_context(banks.session->ca(), ca::kCapitalisation);
        const int rc = host::call("OAHOR88", {banks.session->ca().area()});
        host::cancel("OAHOR88");
        savings::close_all_files(banks.session->ca());
        state.PauseTiming();
        if (rc != 0 || !ca::ok(banks.session->ca())) {
            std::fprintf(stderr, "OAHOR88 ended with %d: %s\n", rc, ca::message_text.str(banks.session->ca()).c_str());
            state.SkipWithError("the run failed");
            return;
        }
        const Decimal credited = Banks::capitalised(banks.run_root, capitalised);
        const Decimal after = Banks::balance_total(banks.run_root);
        g_checked = true;
        g_check_passed = after == banks.balances_before + credited;
        std::fprintf(stderr, "balances before %s + capitalised %s = %s; after %s\n",
                     banks.balances_before.str().c_str(), credited.str().c_str(),
                     (banks.balances_before + credited).str().c_str(), after.str().c_str());
        state.ResumeTiming();
    }
    state.counters["accounts"] = static_cast<double>(capitalised);
    state.counters["accounts_per_s"] =
        benchmark::Counter(static_cast<double>(capitalised), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Capitalisation)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    auto banks = std::make_unique<Banks>();
    g_banks = banks.get();
    bench::RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // "BM_Capitalisation/" so that the raw run's name is not taken for it.
    const double run_rate = reporter.rate("BM_Capitalisation/"), raw_rate = reporter.rate("BM_RawCapitalisation");
    g_banks = nullptr;
    banks.reset();
    if (run_rate > 0 && raw_rate > 0)
        std::printf("\nOAHOR88: %.0f accounts/s, raw SQLite: %.0f accounts/s, ratio run/raw cost: %.2f (goal <= 2)\n",
                    run_rate, raw_rate, raw_rate / run_rate);
    if (g_checked)
        std::printf("balances after = balances before + capitalisation movements: %s\n",
                    g_check_passed ? "yes" : "NO");
    return g_checked && !g_check_passed ? 1 : 0;
}
