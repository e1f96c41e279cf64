// The monthly maintenance fee OAHOT32A against the same reads and writes
// done straight through SQLite.
//
//   BM_FeeRun   the run over every account of a demo bank (a fresh copy of
//               it for each pass): walk, product, class, fee table, special
//               fee, the day's fee movement looked for, pending fees,
//               movements, ledger copies, account updates and re-reads,
//               debit notes, one transaction per group of office, currency
//               and product, the report and the note print of the queue;
//   BM_RawFees  a tight program over another fresh copy: the same walk and
//               look-ups, the same pending fees, movements, ledger copies,
//               account updates and notes, one transaction per account, no
//               report, no note print, no record images.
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

// The root's store (every record-manager file of the root in one
// database), each file's table named through an alias: "<alias>.vq_record"
// in a statement stands for that file's table.
class Db {
public:
    explicit Db(const std::filesystem::path& root) {
        const std::filesystem::path store = root / "vq-records.db";
        if (sqlite3_open_v2(store.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) fail("open");
        exec("PRAGMA synchronous=FULL");  // the record manager's durability
    }
    ~Db() {
        for (sqlite3_stmt* s : statements_) sqlite3_finalize(s);
        sqlite3_close(db_);
    }
    // `alias` names the table of the savings file `logical_name`.
    void alias(const std::string& alias, const char* logical_name) {
        tables_.emplace_back(alias + ".vq_record",
                             bench::floor_detail::table_of(db_, "VARQ\\DATOS\\" + std::string(logical_name) + ".DAT"));
    }
    void exec(const std::string& sql) {
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) fail(sql.c_str());
    }
    sqlite3_stmt* prepare(std::string sql) {
        for (const auto& [name, table] : tables_)
            for (std::size_t at = sql.find(name); at != std::string::npos; at = sql.find(name, at))
                sql.replace(at, name.size(), table);
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) fail(sql.c_str());
        statements_.push_back(s);
        return s;
    }

private:
    [[noreturn]] void fail(const char* what) {
        std::fprintf(stderr, "raw: %s: %s\n", what, sqlite3_errmsg(db_));
        std::abort();
    }
    sqlite3* db_ = nullptr;
    std::vector<sqlite3_stmt*> statements_;
    std::vector<std::pair<std::string, std::string>> tables_;
};

// An insert of a record with every key column of its file.
struct Insert {
    sqlite3_stmt* st = nullptr;
    const savings::CatalogueEntry* file = nullptr;
    Insert(Db& db, const char* schema, const char* name) : file(savings::find_file(name)) {
        std::string cols = "data", vals = "?1";
        for (std::size_t k = 0; k < file->layout().keys.size(); ++k) {
            cols += ", k" + std::to_string(k);
            vals += ", ?" + std::to_string(k + 2);
        }
        st = db.prepare(std::string("INSERT INTO ") + schema + ".vq_record(" + cols + ") VALUES (" + vals + ")");
    }
    void run(fld::CBytes record) {
        sqlite3_reset(st);
        sqlite3_bind_blob(st, 1, record.data(), static_cast<int>(record.size()), SQLITE_TRANSIENT);
        const rm::FileDefinition layout = file->layout();
        for (std::size_t k = 0; k < layout.keys.size(); ++k) {
            const std::string v = layout.keys[k].value(record);
            sqlite3_bind_blob(st, static_cast<int>(k + 2), v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        }
        if (sqlite3_step(st) != SQLITE_DONE) std::abort();
    }
};

bool find(sqlite3_stmt* st, const std::string& key, fld::Bytes out) {
    sqlite3_reset(st);
    sqlite3_bind_blob(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(st) != SQLITE_ROW) return false;
    const int n = std::min<int>(sqlite3_column_bytes(st, 0), static_cast<int>(out.size()));
    std::memcpy(out.data(), sqlite3_column_blob(st, 0), static_cast<std::size_t>(n));
    return true;
}

std::string text(fld::CBytes r, std::size_t offset, std::size_t width) {
    return std::string(reinterpret_cast<const char*>(r.data()) + offset, width);
}

Outcome raw_pass(const std::filesystem::path& root) {
    Db db(root);
    for (auto [name, alias] : {std::pair{"OAHOA02", "main"}, {"OAHOA01", "products"}, {"OAHOA50", "classes"},
                               {"OAHOA11", "tables"}, {"OAHOA103", "specials"}, {"OAHOA04", "movements"},
                               {"OAHOA06", "copies"}, {"OAHOA35", "notes"}, {"OAHOA62", "pending"}})
        db.alias(alias, name);
    sqlite3_stmt* walk = db.prepare("SELECT id, data FROM main.vq_record ORDER BY k0");
    sqlite3_stmt* product_of = db.prepare("SELECT data FROM products.vq_record WHERE k0 = ?1");
    sqlite3_stmt* class_of = db.prepare("SELECT data FROM classes.vq_record WHERE k0 = ?1");
    sqlite3_stmt* table_of = db.prepare("SELECT data FROM tables.vq_record WHERE k0 = ?1");
    sqlite3_stmt* special_of = db.prepare("SELECT data FROM specials.vq_record WHERE k0 = ?1");
    sqlite3_stmt* charged_today = db.prepare("SELECT data FROM movements.vq_record WHERE k0 = ?1");
    sqlite3_stmt* update = db.prepare("UPDATE main.vq_record SET data = ?1 WHERE id = ?2");
    sqlite3_stmt* read_again = db.prepare("SELECT data FROM main.vq_record WHERE id = ?1");
    Insert movement_in(db, "movements", "OAHOA04"), copy_in(db, "copies", "OAHOA06"), note_in(db, "notes", "OAHOA35"),
        pending_in(db, "pending", "OAHOA62");

    Outcome o;
    std::string product_key, class_key;
    product::Record product;
    product_class::Record cls;
    fee_table::Record table;
    std::int64_t number = 0;
    const std::string date = kProcessDate;
    while (sqlite3_step(walk) == SQLITE_ROW) {
        ++o.accounts;
        const std::int64_t id = sqlite3_column_int64(walk, 0);
        account::Record a;
        std::memcpy(a.bytes, sqlite3_column_blob(walk, 1), account::kSize);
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
            db.exec("BEGIN");
            pending_in.run(p);
            db.exec("COMMIT");
            continue;
        }
        if (fee.is_zero()) continue;
        db.exec("BEGIN");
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
        movement_in.run(m);
        if (account::ledger_copy_switch.equals(a, "S") ||
            (account::ledger_copy_switch.equals(a, " ") && product::ledger_copy_selector.equals(product, "S"))) {
            account::ledger_copy_switch.set(a, "L");
            ledger_copy::Record copy;
            std::memcpy(copy.bytes, m.bytes, 42);
            ledger_copy::amount.set(copy, fee);
            ledger_copy::balance_after.set(copy, balance - fee);
            copy_in.run(copy);
        }
        sqlite3_reset(update);
        sqlite3_bind_blob(update, 1, a.bytes, account::kSize, SQLITE_TRANSIENT);
        sqlite3_bind_int64(update, 2, id);
        if (sqlite3_step(update) != SQLITE_DONE) std::abort();
        sqlite3_reset(read_again);
        sqlite3_bind_int64(read_again, 1, id);
        if (sqlite3_step(read_again) != SQLITE_ROW) std::abort();
        debit_note::Record n;
        std::memcpy(n.bytes, a.bytes, 101);
        debit_note::amount.set(n, fee);
        debit_note::currency_name.set(n, product::currency_name.get(product));
        debit_note::operation_number.set(n, "000001");
        debit_note::date.set(n, date);
        debit_note::product_description.set(n, product_class::description.get(cls));
        note_in.run(n);
        db.exec("COMMIT");
        ++o.charged;
    }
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
        std::printf("ratio (raw rate / run rate): %.2f (goal: at most 2)%s\n", raw_rate / run_rate,
                    g_run.charged == g_raw.charged ? "" : "  -- the charged counts differ");
    }
    return 0;
}
