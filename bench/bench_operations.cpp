// Operations through the operation driver against the raw store.
//
//   BM_DriverPosting  deposits and withdrawals (the demo's 0005/0 and
//                     0004/0), one account after another, each posted as
//                     the teller screen posts it (tools/jobs/
//                     operation_post.h): OAHOR191 with the settlement, the
//                     journal step, the account update, one record-manager
//                     transaction per operation;
//   BM_RawPosting     the same records written straight through SQLite, one
//                     transaction per operation, in one database with the
//                     same durability (write-ahead log, full sync): the
//                     account read and updated, the two movements (the
//                     amount and its tax), the pending rows, the two journal
//                     lines, the voucher line and its close, the two ledger
//                     copies, the counter and the record images.
//
// At the end it prints operations per second of both and their ratio (the
// goal: the driver costs at most three times the raw writes).  The demo
// bank has VARQ_BENCH_ACCOUNTS accounts (default 100,000), built once in a
// temporary folder and removed at the end (VARQ_BENCH_ROOT names an
// existing demo bank to use instead; it is posted on).  VARQ_BENCH_OPS
// operations are posted by each side (default 2,000).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "layouts/account_record.h"
#include "layouts/common_area.h"
#include "modules/savings/file_access.h"
#include "modules/savings/setup.h"
#include "platform/host/clock.h"
#include "platform/host/session.h"
#include "platform/rm/btrieve.h"
#include "procedures/file_definitions.h"
#include "tools/jobs/operation_post.h"

#include <unistd.h>

using namespace vq;

namespace {

constexpr const char* kProcessDate = "20261231";

long from_env(const char* name, long fallback) {
    const char* e = std::getenv(name);
    const long n = e ? std::atol(e) : fallback;
    return n > 0 ? n : fallback;
}

// The demo bank, built on first use, with the savings accounts the driver
// finds due on the process date.
struct DemoBank {
    std::filesystem::path root;
    std::unique_ptr<host::Session> session;
    std::vector<std::string> keys;
    bool keep = false;

    static DemoBank& get() {
        static DemoBank bank;
        return bank;
    }

    DemoBank() {
        host::SessionOptions so;
        so.process_date = kProcessDate;
        so.log_selector = '1';
        if (const char* given = std::getenv("VARQ_BENCH_ROOT")) {
            root = given;
            keep = true;
        } else {
            root = std::filesystem::temp_directory_path() / ("varq-bench-operations-" + std::to_string(::getpid()));
            std::filesystem::remove_all(root);
            std::filesystem::create_directories(root);
        }
        so.data_root = root;
        session = std::make_unique<host::Session>(so);
        if (!keep) {
            const long accounts = from_env("VARQ_BENCH_ACCOUNTS", 100000);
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
        }
        find_due_savings_accounts();
        savings::close_all_files(session->ca());
    }
    ~DemoBank() {
        std::error_code ec;
        if (!keep) std::filesystem::remove_all(root, ec);
    }

    // Savings accounts (not fixed term, not cancelled) due on the process
    // date, in key order.
    void find_due_savings_accounts() {
        ca::CommonArea c = session->ca();
        rm::File f;
        if (f.open(savings::windows_path(*savings::find_file("OAHOA02"), 'C'), c) != rm::kOk) std::abort();
        account::Record a;
        std::uint8_t key[64];
        for (int op = rm::kGetFirst; f.call(op, a.span(), key, 0, c) == rm::kOk; op = rm::kGetNext) {
            const std::string_view next = account::next_period_end_date.text(a);
            if (account::product.equals(a, "002") || next == "19999999" || next > std::string_view("99999900") ||
                next > std::string_view("20261130"))
                continue;
            keys.emplace_back(account::key.get(a));
        }
        f.close(c);
        std::fprintf(stderr, "%zu savings accounts due on %s\n", keys.size(), kProcessDate);
    }
};

double g_driver_rate = 0, g_raw_rate = 0;

// Operations per second since `started`.
double rate(long operations, std::chrono::steady_clock::time_point started) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return seconds > 0 ? static_cast<double>(operations) / seconds : 0;
}

// ---------------------------------------------------------------------------
// Through the driver.

void BM_DriverPosting(benchmark::State& state) {
    DemoBank& bank = DemoBank::get();
    const long ops = from_env("VARQ_BENCH_OPS", 2000);
    ca::CommonArea c = bank.session->ca();
    std::vector<jobs::Posting> postings;
    for (long i = 0; i < ops; ++i) {
        jobs::PostRequest r;
        r.account_key = bank.keys[static_cast<std::size_t>(i) % bank.keys.size()];
        r.definition = i % 2 == 0 ? "0005" : "0004";
        r.amount = i % 2 == 0 ? "1000.00" : "250.00";
        r.operation_time = "09300000";
        jobs::Posting p;
        std::string error;
        if (!jobs::prepare(c, r, p, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::abort();
        }
        postings.push_back(p);
    }
    long failed = 0;
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (jobs::Posting p : postings) {
            jobs::post(c, p);
            if (!ca::ok(c)) {
                if (failed++ == 0) std::fprintf(stderr, "%s\n", fld::trimmed(ca::message_text.get(c)).c_str());
                ca::error_flag.set(c, "0");
            }
        }
    }
    g_driver_rate = rate(ops * static_cast<long>(state.iterations()), started);
    savings::close_all_files(c);
    if (failed != 0) state.SkipWithError("operations failed");
    state.SetItemsProcessed(state.iterations() * ops);
}
BENCHMARK(BM_DriverPosting)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// ---------------------------------------------------------------------------
// The same records straight through SQLite.

struct Raw {
    sqlite3* db = nullptr;
    explicit Raw(const std::filesystem::path& p) {
        std::filesystem::remove(p);
        if (sqlite3_open(p.c_str(), &db) != SQLITE_OK) std::abort();
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=FULL");
        for (const char* table : {"accounts", "counters"})
            exec(std::string("CREATE TABLE ") + table + "(k BLOB PRIMARY KEY, data BLOB)");
        for (const char* table : {"movements", "pending", "journal_lines", "vouchers", "ledger_copies", "images"})
            exec(std::string("CREATE TABLE ") + table + "(id INTEGER PRIMARY KEY, k BLOB, data BLOB)");
        for (const char* table : {"movements", "pending", "ledger_copies", "images"})
            exec(std::string("CREATE INDEX ") + table + "_k ON " + table + "(k, id)");
    }
    ~Raw() { sqlite3_close(db); }
    void exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            std::fprintf(stderr, "%s: %s\n", sql.c_str(), error);
            std::abort();
        }
    }
    sqlite3_stmt* prepare(const std::string& sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) std::abort();
        return s;
    }
};

// One statement with its parameters: a key, and the record when there is one.
void step(sqlite3_stmt* s, const std::string* k = nullptr, const std::string* data = nullptr) {
    sqlite3_reset(s);
    if (k != nullptr) sqlite3_bind_blob(s, 1, k->data(), static_cast<int>(k->size()), SQLITE_STATIC);
    if (data != nullptr) sqlite3_bind_blob(s, 2, data->data(), static_cast<int>(data->size()), SQLITE_STATIC);
    const int rc = sqlite3_step(s);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) std::abort();
}

void BM_RawPosting(benchmark::State& state) {
    DemoBank& bank = DemoBank::get();
    const long ops = from_env("VARQ_BENCH_OPS", 2000);
    Raw raw(bank.root / "raw-operations.db");
    sqlite3_stmt* put_account = raw.prepare("INSERT INTO accounts(k, data) VALUES(?1, ?2)");
    const std::string blank_account(account::kSize, ' ');
    raw.exec("BEGIN");
    for (const std::string& k : bank.keys) step(put_account, &k, &blank_account);
    raw.exec("COMMIT");
    sqlite3_stmt* read_account = raw.prepare("SELECT data FROM accounts WHERE k = ?1");
    sqlite3_stmt* update_account = raw.prepare("UPDATE accounts SET data = ?2 WHERE k = ?1");
    sqlite3_stmt* counter = raw.prepare("INSERT OR REPLACE INTO counters(k, data) VALUES(?1, ?2)");
    sqlite3_stmt* movement = raw.prepare("INSERT INTO movements(k, data) VALUES(?1, ?2)");
    sqlite3_stmt* pending = raw.prepare("INSERT INTO pending(k, data) VALUES(?1, ?2)");
    sqlite3_stmt* empty_pending = raw.prepare("DELETE FROM pending");
    sqlite3_stmt* journal = raw.prepare("INSERT INTO journal_lines(k, data) VALUES(?1, ?2)");
    sqlite3_stmt* voucher = raw.prepare("INSERT INTO vouchers(k, data) VALUES(?1, ?2)");
    sqlite3_stmt* copy = raw.prepare("INSERT INTO ledger_copies(k, data) VALUES(?1, ?2)");
    sqlite3_stmt* image = raw.prepare("INSERT INTO images(k, data) VALUES(?1, ?2)");
    const std::string row(129, 'P'), move(171, 'M'), line(279, 'J'), vline(404, 'V'), ledger(129, 'L'),
        img(3571, 'I'), acct(account::kSize, 'A'), count(37, 'C');
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (long i = 0; i < ops; ++i) {
            const std::string& k = bank.keys[static_cast<std::size_t>(i) % bank.keys.size()];
            raw.exec("BEGIN");
            const std::string office = k.substr(0, 7);
            step(empty_pending);
            step(read_account, &k);
            step(counter, &office, &count);
            step(pending, &k, &row);
            for (int m = 0; m < 2; ++m) step(movement, &k, &move);
            step(pending, &k, &row);  // the tax row
            step(voucher, &k, &vline);
            step(voucher, &k, &vline);  // the close
            for (int j = 0; j < 2; ++j) step(journal, &k, &line);
            for (int j = 0; j < 2; ++j) step(copy, &k, &ledger);
            step(update_account, &k, &acct);
            for (int j = 0; j < 4; ++j) {
                const std::string image_key = k + std::to_string(i * 4 + j);
                step(image, &image_key, &img);
            }
            raw.exec("COMMIT");
        }
    }
    g_raw_rate = rate(ops * static_cast<long>(state.iterations()), started);
    for (sqlite3_stmt* s : {put_account, read_account, update_account, counter, movement, pending, empty_pending,
                            journal, voucher, copy, image})
        sqlite3_finalize(s);
    state.SetItemsProcessed(state.iterations() * ops);
}
BENCHMARK(BM_RawPosting)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_driver_rate > 0 && g_raw_rate > 0)
        std::printf("operations per second: driver %.0f, raw %.0f; ratio %.2f (goal at most 3)\n", g_driver_rate,
                    g_raw_rate, g_raw_rate / g_driver_rate);
    return 0;
}
