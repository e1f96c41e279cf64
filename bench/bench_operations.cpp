// Operations through the operation driver against the raw store.
//
//   BM_DriverPosting  cash deposits and withdrawals (the demo's 0001/1 and
//                     0002/1), one account after another, each posted as
//                     the teller screen posts it (tools/jobs/
//                     operation_post.h): OAHOR191 with the settlement, the
//                     journal step, the account update and the charge
//                     collection, and the run-log records of the programs;
//   BM_RawPosting     the same records written straight through SQLite into
//                     a copy of the bank's store taken before the driver
//                     ran, one transaction per operation, with the record
//                     manager's settings and the same durability (each
//                     commit flushed to disk before the next operation):
//                     the records the driver inserted (movements, pending
//                     rows, tax register, journal and voucher lines, ledger
//                     copies, record images, run log), byte for byte with
//                     their keys; as many updates per operation of each file
//                     as the driver made (the account, the operation
//                     counter), with the records it left; as many deletes
//                     (the pending rows of the operation before); and the
//                     account read.  The driver's writes are tallied as it
//                     runs (the record manager's call observer).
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
#include <deque>
#include <filesystem>
#include <map>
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
#include "bench/raw_floor.h"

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
// takes operations on, on the process date.
struct DemoBank {
    std::filesystem::path root;
    std::filesystem::path raw_root;  // the bank as it was before the driver posted on it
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
        raw_root = std::filesystem::temp_directory_path() / ("varq-bench-operations-raw-" + std::to_string(::getpid()));
        std::filesystem::remove_all(raw_root);
        std::filesystem::copy(root, raw_root, std::filesystem::copy_options::recursive);
    }
    ~DemoBank() {
        std::error_code ec;
        std::filesystem::remove_all(raw_root, ec);
        if (!keep) std::filesystem::remove_all(root, ec);
    }

    // Savings accounts (not fixed term, not cancelled, not of product
    // "001", on which a code "02" is a cheque payment) current on the
    // process date, in key order.
    void find_due_savings_accounts() {
        ca::CommonArea c = session->ca();
        rm::File f;
        if (f.open(file_definitions::windows_path(*file_definitions::find_file("OAHOA02"), 'C'), c) != rm::kOk) std::abort();
        account::Record a;
        std::uint8_t key[64];
        for (int op = rm::kGetFirst; f.call(op, a.span(), key, 0, c) == rm::kOk; op = rm::kGetNext) {
            const std::string_view next = account::next_period_end_date.text(a);
            if (account::product.equals(a, "002") || account::product.equals(a, "001") || next == "19999999" ||
                next > std::string_view("99999900") || next < std::string_view(kProcessDate))
                continue;
            keys.emplace_back(account::key.get(a));
        }
        f.close(c);
        std::fprintf(stderr, "%zu savings accounts current on %s\n", keys.size(), kProcessDate);
    }
};

double g_driver_rate = 0, g_raw_rate = 0;
long g_driver_operations = 0;

// The driver's writes, by file (its name in the store) and operation.
struct Writes {
    long inserts = 0, updates = 0, deletes = 0;
};
std::map<std::string, Writes> g_driver_writes;

std::string stored_name(std::string_view host_path) { return bench::floor_detail::identity_of(host_path); }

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
        r.definition = i % 2 == 0 ? "0001" : "0002";
        r.variant = "1";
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
    rm::set_call_observer([](int op, std::string_view path, int) {
        if (op == rm::kInsert) ++g_driver_writes[stored_name(path)].inserts;
        else if (op == rm::kUpdate) ++g_driver_writes[stored_name(path)].updates;
        else if (op == rm::kDelete) ++g_driver_writes[stored_name(path)].deletes;
    });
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
    rm::set_call_observer({});
    g_driver_operations = ops * static_cast<long>(state.iterations());
    savings::close_all_files(c);
    if (failed != 0) state.SkipWithError("operations failed");
    state.SetItemsProcessed(state.iterations() * ops);
}
BENCHMARK(BM_DriverPosting)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// ---------------------------------------------------------------------------
// The same records straight through SQLite.

void check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::abort();
    }
}

sqlite3_stmt* prepare(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    check(sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr), db, sql.c_str());
    return s;
}


// A record as its file's table holds it: the record, then each key's bytes.
using Row = std::vector<std::string>;

Row row_of(sqlite3_stmt* s, int first, int columns) {
    Row r;
    for (int i = first; i < first + columns; ++i)
        r.emplace_back(static_cast<const char*>(sqlite3_column_blob(s, i)), static_cast<std::size_t>(sqlite3_column_bytes(s, i)));
    return r;
}

// One file of the store: its table, its keys, and what the driver did to it.
struct StoredFile {
    bench::floor_detail::StoredTable table;
    int keys = 0;
    std::int64_t last_id_before = 0;  // the bank's last record before the driver posted
    std::vector<Row> inserted;        // the driver's new records, in insertion order
    std::vector<std::pair<std::int64_t, Row>> updated;  // records the driver changed, as it left them
    Writes writes;
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* update = nullptr;
    sqlite3_stmt* erase = nullptr;
    std::deque<std::int64_t> ours;    // the records this side inserted, oldest first
};

// What the driver wrote, read from its store and the copy taken before.
std::map<std::string, StoredFile> driver_writes(const std::filesystem::path& driver_root,
                                                const std::filesystem::path& raw_root) {
    sqlite3* after = bench::floor_detail::open_store_to_read(driver_root);
    sqlite3* before = bench::floor_detail::open_store_to_read(raw_root);
    std::map<std::string, StoredFile> files;
    for (const bench::floor_detail::StoreFile& stored : bench::floor_detail::store_files(after)) {
        const std::string& path = stored.identity;
        auto w = g_driver_writes.find(path);
        if (w == g_driver_writes.end()) continue;
        StoredFile& f = files[path];
        f.table = stored.table;
        f.keys = stored.keys;
        f.writes = w->second;
        sqlite3_stmt* last = prepare(before, f.table.last_id());
        check(sqlite3_step(last), before, "last id");
        f.last_id_before = sqlite3_column_int64(last, 0);
        sqlite3_finalize(last);
        sqlite3_stmt* fresh = prepare(after, f.table.rows_after(f.keys));
        sqlite3_bind_int64(fresh, 1, f.last_id_before);
        while (sqlite3_step(fresh) == SQLITE_ROW) f.inserted.push_back(row_of(fresh, 0, f.keys + 1));
        sqlite3_finalize(fresh);
        if (f.writes.updates > 0) {
            sqlite3_stmt* now = prepare(after, f.table.rows_up_to(f.keys));
            sqlite3_stmt* then = prepare(before, f.table.by_id());
            sqlite3_bind_int64(now, 1, f.last_id_before);
            while (sqlite3_step(now) == SQLITE_ROW) {
                const std::int64_t id = sqlite3_column_int64(now, 0);
                sqlite3_reset(then);
                sqlite3_bind_int64(then, 1, id);
                Row r = row_of(now, 1, f.keys + 1);
                if (sqlite3_step(then) == SQLITE_ROW &&
                    std::string(static_cast<const char*>(sqlite3_column_blob(then, 1)),
                                static_cast<std::size_t>(sqlite3_column_bytes(then, 1))) != r[0])
                    f.updated.emplace_back(id, std::move(r));
            }
            sqlite3_finalize(now);
            sqlite3_finalize(then);
        }
    }
    for (const auto& [path, w] : g_driver_writes)
        if (!files.count(path)) std::fprintf(stderr, "the driver wrote into %s, not found in its store\n", path.c_str());
    sqlite3_close(after);
    sqlite3_close(before);
    return files;
}

// The share of `total` that falls to operation `i` of `n`, spread evenly.
long share(long total, long i, long n) { return (i + 1) * total / n - i * total / n; }

void bind_row(sqlite3_stmt* s, const Row& r) {
    for (std::size_t c = 0; c < r.size(); ++c)
        sqlite3_bind_blob(s, static_cast<int>(c) + 1, r[c].data(), static_cast<int>(r[c].size()), SQLITE_STATIC);
}

void step(sqlite3* db, sqlite3_stmt* s) {
    check(sqlite3_step(s), db, sqlite3_sql(s));
    sqlite3_reset(s);
}

void BM_RawPosting(benchmark::State& state) {
    DemoBank& bank = DemoBank::get();
    if (g_driver_operations == 0) {
        state.SkipWithError("the driver's run comes first: it gives the records");
        return;
    }
    const long ops = g_driver_operations;
    std::map<std::string, StoredFile> files = driver_writes(bank.root, bank.raw_root);
    // The record manager's settings, with each commit flushed to disk.
    sqlite3* db = bench::floor_detail::open_store(bank.raw_root);
    sqlite3_busy_timeout(db, 5000);
    long inserts = 0, updates = 0, deletes = 0;
    for (auto& [path, f] : files) {
        f.insert = prepare(db, f.table.insert_sql(static_cast<std::size_t>(f.keys)));
        f.update = prepare(db, f.table.rewrite(f.keys));
        f.erase = prepare(db, f.table.remove_id());
        inserts += static_cast<long>(f.inserted.size());
        updates += f.writes.updates;
        deletes += f.writes.deletes;
    }
    const StoredFile& accounts = files.at(stored_name(file_definitions::windows_path(*file_definitions::find_file("OAHOA02"), 'C')));
    sqlite3_stmt* read_account = prepare(db, accounts.table.equal());
    sqlite3_stmt* begin = prepare(db, "BEGIN IMMEDIATE");
    sqlite3_stmt* commit = prepare(db, "COMMIT");
    std::fprintf(stderr, "per operation: %.1f inserts, %.1f updates, %.1f deletes\n",
                 static_cast<double>(inserts) / static_cast<double>(ops),
                 static_cast<double>(updates) / static_cast<double>(ops),
                 static_cast<double>(deletes) / static_cast<double>(ops));

    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (long i = 0; i < ops; ++i) {
            step(db, begin);
            const std::string& k = bank.keys[static_cast<std::size_t>(i) % bank.keys.size()];
            sqlite3_bind_blob(read_account, 1, k.data(), static_cast<int>(k.size()), SQLITE_STATIC);
            step(db, read_account);
            for (auto& [path, f] : files) {
                for (long d = share(f.writes.deletes, i, ops); d > 0 && !f.ours.empty(); --d) {
                    sqlite3_bind_int64(f.erase, 1, f.ours.front());
                    f.ours.pop_front();
                    step(db, f.erase);
                }
                const long n = static_cast<long>(f.inserted.size());
                for (long r = i * n / ops; r < (i + 1) * n / ops; ++r) {
                    bind_row(f.insert, f.inserted[static_cast<std::size_t>(r)]);
                    step(db, f.insert);
                    f.ours.push_back(sqlite3_last_insert_rowid(db));
                }
                for (long u = share(f.writes.updates, i, ops); u > 0 && !f.updated.empty(); --u) {
                    const auto& [id, r] = f.updated[static_cast<std::size_t>(i) % f.updated.size()];
                    bind_row(f.update, r);
                    sqlite3_bind_int64(f.update, f.keys + 2, id);
                    step(db, f.update);
                }
            }
            step(db, commit);
        }
    }
    g_raw_rate = rate(ops * static_cast<long>(state.iterations()), started);
    for (auto& [path, f] : files)
        for (sqlite3_stmt* s : {f.insert, f.update, f.erase}) sqlite3_finalize(s);
    for (sqlite3_stmt* s : {read_account, begin, commit}) sqlite3_finalize(s);
    sqlite3_close(db);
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
