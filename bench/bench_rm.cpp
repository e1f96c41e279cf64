// The record manager's cost over SQLite: insert, get equal and get next
// along a secondary key, once through `_BTRV` (nine areas, by name) and
// once as the same statements straight on the SQLite API, on files of the
// same layout, durability and indexes.  After the runs it prints, per
// operation, the ratio of the `_BTRV` time to the direct time (goal: at
// most 1.5), and the ratio of a `_BTRV` get-next walk to one SQLite
// statement stepped through the whole index, the tightest walk there is
// (goal: at most 3).
//
// The direct get next makes the keyed step a walk makes when it cannot go
// on from an open statement (the next equal key with a later insertion
// counter, else the next greater key).  The record manager goes on from
// its open statement while nothing was committed since, as here.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/host/paths.h"
#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"

namespace {

using namespace vq;

// A movement-like record: 171 bytes; key 0 unique over 1/21, key 1 with
// duplicates over 22/8 + 1/4 (about 100 records per value of 22/8).
constexpr int kRecord = 171;
// Sets the key 1 spread too: n % (20000 / 100) leaves 200 values of 22/8, each held by 100
// preloaded records. Get equal draws its n below this number, so it looks only for records that
// set_up stored.
constexpr int kPreloaded = 20000;
const char* kHostPath = R"(C:\VARQ\DATOS\BENCH.DAT)";

std::filesystem::path g_root;

// Key positions count from 1, so 1/21 is bytes 0 to 20 and 22/8 is bytes 21 to 28. For n = 20123,
// key 0 ends in 00020123 and bytes 21 to 28 hold 00000123. The number has room for eight digits: a
// ninth would be cut off by the copy, and ten neighbouring records would then share one unique
// key.
void make_record(std::uint8_t* r, long n) {
    std::memset(r, '0', kRecord);
    char buf[32];
    std::snprintf(buf, sizeof buf, "0001001001604%08ld", n);  // 21 bytes
    std::memcpy(r, buf, 21);
    std::snprintf(buf, sizeof buf, "%08ld", n % (kPreloaded / 100));
    std::memcpy(r + 21, buf, 8);
}

void key0(const std::uint8_t* r, std::uint8_t* k) { std::memcpy(k, r, 21); }
// Joins the segments in the order set_up declares them for key 1: 22/8 first, then 1/4, 12 bytes
// in all. The digits are zero-padded, so comparing the bytes sorts them as numbers.
void key1(const std::uint8_t* r, std::uint8_t* k) {
    std::memcpy(k, r + 21, 8);
    std::memcpy(k + 8, r, 4);
}

// --- Through _BTRV ------------------------------------------------------------

struct Btrv {
    // Two-byte numbers, low byte first. Operations and key numbers fit in one byte, so call()
    // writes only the first byte of those two.
    std::uint8_t op[2] = {}, status[2] = {}, length[2] = {}, keynum[2] = {};
    // The open file's position block: the same bytes must go into each later call, which is why
    // all the _BTRV benches share one Btrv.
    std::uint8_t block[128] = {};
    std::uint8_t data[kRecord] = {};
    std::uint8_t key[64] = {};
    char client_text[15] = {};
    std::uint8_t client_number[2] = {};

    // Passes the nine areas in the fixed order that _BTRV expects and returns the status, 0 for
    // success. The length is split into two bytes, 171 becoming 171 and 0, so dsize must stay
    // below 65536.
    int call(int operation, std::uint8_t* d, std::size_t dsize, std::uint8_t* k, std::size_t ksize, int key_number) {
        op[0] = static_cast<std::uint8_t>(operation);
        length[0] = static_cast<std::uint8_t>(dsize & 0xff);
        length[1] = static_cast<std::uint8_t>(dsize >> 8);
        keynum[0] = static_cast<std::uint8_t>(key_number);
        host::call("_BTRV", {call_args::area(op), call_args::area(status), call_args::area(block), call_args::Area{d, dsize},
                             call_args::area(length), call_args::Area{k, ksize}, call_args::area(keynum), call_args::area(client_text),
                             call_args::area(client_number)});
        return status[0] | (status[1] << 8);
    }
    int open() {
        // The file name travels in the key area and ends at the blank. It is a local copy because
        // the area takes a writable pointer.
        std::string p = std::string(kHostPath) + " ";
        return call(rm::kOpen, data, 0, reinterpret_cast<std::uint8_t*>(p.data()), p.size(), 0);
    }
};

Btrv& btrv() {
    static Btrv b;
    return b;
}

// --- Straight on SQLite ------------------------------------------------------

struct Direct {
    sqlite3* db = nullptr;
    sqlite3_stmt *insert = nullptr, *equal = nullptr, *next_equal = nullptr, *next_greater = nullptr,
                 *cursor = nullptr;
    std::uint8_t data[kRecord] = {};
    std::uint8_t key[64] = {};
    // Where the keyed walk stands: key 1 and id of the last row read. Both are needed, since about
    // a hundred rows share a key.
    std::vector<std::uint8_t> pos_key;
    sqlite3_int64 pos_id = 0;
};

Direct& direct() {
    static Direct d;
    return d;
}

// Takes the three SQLite results that are not errors, so one test serves for open, exec, prepare
// and step. Anything else ends the process.
void check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "bench_rm: %s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

// The order matters: the drive must point at the new folder before the file is created by its host
// path, and the tables must exist before the statements are prepared. Both files then get the same
// records in the same order.
void set_up() {
    // An array, not a pointer to a literal, because mkdtemp writes the final name over the X's.
    char tmpl[] = "/tmp/bench-rm-XXXXXX";
    g_root = mkdtemp(tmpl);
    std::filesystem::create_directories(g_root / "VARQ" / "DATOS");
    host::set_drive_root('C', g_root);
    host::set_default_drive('C');
    // The order of the key() calls gives the key numbers, 0 and 1, that the benches pass to
    // call().
    if (rm::create(kHostPath, rm::FileDefinition(kRecord, 4096)
                                  .key({{1, 21}}, rm::kFlagModifiable)
                                  .key({{22, 8}, {1, 4}}, rm::kFlagDuplicates | rm::kFlagModifiable)) != 0) {
        std::fprintf(stderr, "bench_rm: create failed\n");
        std::exit(1);
    }
    Btrv& b = btrv();
    if (b.open() != 0) std::exit(1);

    Direct& d = direct();
    std::string path = (g_root / "direct.db").string();
    check(sqlite3_open_v2(path.c_str(), &d.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                          nullptr),
          d.db, "open");
    sqlite3_busy_timeout(d.db, rm::kBusyWaitMs);
    // WAL with synchronous=FULL syncs the log at each commit, which is the main cost of a single
    // insert. Index t1 ends in id, so equal keys are read in insertion order without a sort.
    check(sqlite3_exec(d.db,
                       "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA mmap_size=268435456;"
                       "CREATE TABLE t(id INTEGER PRIMARY KEY, data BLOB NOT NULL, k0 BLOB NOT NULL, k1 BLOB NOT NULL);"
                       "CREATE UNIQUE INDEX t0 ON t(k0); CREATE INDEX t1 ON t(k1, id);",
                       nullptr, nullptr, nullptr),
          d.db, "schema");
    auto prep = [&](const char* sql, sqlite3_stmt** s) {
        check(sqlite3_prepare_v3(d.db, sql, -1, SQLITE_PREPARE_PERSISTENT, s, nullptr), d.db, sql);
    };
    prep("INSERT INTO t(data, k0, k1) VALUES (?1, ?2, ?3)", &d.insert);
    prep("SELECT id, data FROM t WHERE k0 = ?1 ORDER BY k0, id LIMIT 1", &d.equal);
    prep("SELECT id, data FROM t WHERE k1 = ?1 AND id > ?2 ORDER BY k1, id LIMIT 1", &d.next_equal);
    prep("SELECT id, data FROM t WHERE k1 > ?1 ORDER BY k1, id LIMIT 1", &d.next_greater);
    prep("SELECT id, data FROM t ORDER BY k1, id", &d.cursor);

    // The same records in both files, in one transaction each.
    std::uint8_t r[kRecord], k0[21], k1[12];
    Btrv& bb = btrv();
    // Outside a transaction each of the 20,000 inserts would be a durable commit of its own.
    bb.call(rm::kBeginTransaction, r, 0, r, 0, 0);
    sqlite3_exec(d.db, "BEGIN", nullptr, nullptr, nullptr);
    for (long n = 0; n < kPreloaded; ++n) {
        make_record(r, n);
        std::memcpy(bb.data, r, kRecord);
        // Key 0 starts at the record's first byte, so the record buffer can double as the key
        // area.
        if (bb.call(rm::kInsert, bb.data, kRecord, bb.data, kRecord, 0) != 0) std::exit(1);
        key0(r, k0);
        key1(r, k1);
        // SQLITE_STATIC makes no copy: r, k0 and k1 must stay unchanged until the step is done.
        sqlite3_bind_blob(d.insert, 1, r, kRecord, SQLITE_STATIC);
        sqlite3_bind_blob(d.insert, 2, k0, 21, SQLITE_STATIC);
        sqlite3_bind_blob(d.insert, 3, k1, 12, SQLITE_STATIC);
        check(sqlite3_step(d.insert), d.db, "preload");
        // A statement must be reset before it can be bound again for the next record.
        sqlite3_reset(d.insert);
    }
    bb.call(rm::kEndTransaction, r, 0, r, 0, 0);
    sqlite3_exec(d.db, "COMMIT", nullptr, nullptr, nullptr);
}

// Kept outside the bench because the library may call it several times while it settles the
// iteration count, and key 0 refuses a repeated number. It starts well above the preloaded numbers
// and still has eight digits.
long g_next_insert = 10'000'000;

void BM_Insert_Btrv(benchmark::State& state) {
    Btrv& b = btrv();
    for (auto _ : state) {
        make_record(b.data, g_next_insert++);
        if (b.call(rm::kInsert, b.data, kRecord, b.data, kRecord, 0) != 0) state.SkipWithError("insert");
    }
}

// A separate counter with the same start, so both sides insert the same sequence of records.
long g_next_direct = 10'000'000;

void BM_Insert_Direct(benchmark::State& state) {
    Direct& d = direct();
    std::uint8_t k0[21], k1[12];
    for (auto _ : state) {
        make_record(d.data, g_next_direct++);
        key0(d.data, k0);
        key1(d.data, k1);
        sqlite3_bind_blob(d.insert, 1, d.data, kRecord, SQLITE_STATIC);
        sqlite3_bind_blob(d.insert, 2, k0, 21, SQLITE_STATIC);
        sqlite3_bind_blob(d.insert, 3, k1, 12, SQLITE_STATIC);
        // No transaction is open here, so each step commits by itself.
        if (sqlite3_step(d.insert) != SQLITE_DONE) state.SkipWithError("insert");
        sqlite3_reset(d.insert);
    }
}

void BM_GetEqual_Btrv(benchmark::State& state) {
    Btrv& b = btrv();
    // The same fixed seed as in the direct bench, so both look up the same sequence of keys.
    std::mt19937 rng(7);
    std::uint8_t r[kRecord];
    for (auto _ : state) {
        make_record(r, static_cast<long>(rng() % kPreloaded));
        std::memcpy(b.data, r, 21);
        if (b.call(rm::kGetEqual, b.data, kRecord, b.data, kRecord, 0) != 0) state.SkipWithError("get equal");
        benchmark::DoNotOptimize(b.data[kRecord - 1]);
    }
}

void BM_GetEqual_Direct(benchmark::State& state) {
    Direct& d = direct();
    std::mt19937 rng(7);
    std::uint8_t r[kRecord];
    for (auto _ : state) {
        make_record(r, static_cast<long>(rng() % kPreloaded));
        std::memcpy(d.key, r, 21);
        sqlite3_bind_blob(d.equal, 1, d.key, 21, SQLITE_STATIC);
        if (sqlite3_step(d.equal) != SQLITE_ROW) state.SkipWithError("get equal");
        // The column pointer is valid only until the statement is stepped or reset, so the record
        // is copied out first.
        std::memcpy(d.data, sqlite3_column_blob(d.equal, 1), kRecord);
        d.pos_id = sqlite3_column_int64(d.equal, 0);
        sqlite3_reset(d.equal);
        benchmark::DoNotOptimize(d.data[kRecord - 1]);
    }
}

void BM_GetNextKey1_Btrv(benchmark::State& state) {
    Btrv& b = btrv();
    if (b.call(rm::kGetFirst, b.data, kRecord, b.key, sizeof b.key, 1) != 0) state.SkipWithError("get first");
    for (auto _ : state) {
        int st = b.call(rm::kGetNext, b.data, kRecord, b.key, sizeof b.key, 1);
        // The wrap to the first record happens within the same iteration, so the walk can go on
        // for as many iterations as the library asks.
        if (st == rm::kEndOfFile) st = b.call(rm::kGetFirst, b.data, kRecord, b.key, sizeof b.key, 1);
        if (st != 0) state.SkipWithError("get next");
        benchmark::DoNotOptimize(b.data[kRecord - 1]);
    }
}

void BM_GetNextKey1_Direct(benchmark::State& state) {
    Direct& d = direct();
    // Twelve zero bytes sort before any stored key, as those are ASCII digits. The first equal
    // search therefore finds nothing and the greater one lands on the first row.
    d.pos_key.assign(12, 0);
    d.pos_id = 0;
    for (auto _ : state) {
        // The next equal key with a later id, else the next greater key.
        int rc = SQLITE_DONE;
        // The equal search must come first, or the remaining duplicates would be skipped. From
        // record 123 (id 124, key 00000123) it finds id 324, record 323; after the last row of
        // that key, the greater search moves on to 00000124.
        for (sqlite3_stmt* st : {d.next_equal, d.next_greater}) {
            sqlite3_bind_blob(st, 1, d.pos_key.data(), static_cast<int>(d.pos_key.size()), SQLITE_STATIC);
            // Only next_equal has a second parameter.
            if (st == d.next_equal) sqlite3_bind_int64(st, 2, d.pos_id);
            rc = sqlite3_step(st);
            if (rc == SQLITE_ROW) {
                const auto* blob = static_cast<const std::uint8_t*>(sqlite3_column_blob(st, 1));
                std::memcpy(d.data, blob, kRecord);
                d.pos_id = sqlite3_column_int64(st, 0);
                key1(d.data, d.key);
                d.pos_key.assign(d.key, d.key + 12);
            }
            sqlite3_reset(st);
            if (rc == SQLITE_ROW) break;
        }
        if (rc != SQLITE_ROW) {
            d.pos_key.assign(12, 0);  // wrap to the start, as the _BTRV walk does
            d.pos_id = 0;
        }
        benchmark::DoNotOptimize(d.data[kRecord - 1]);
    }
}

void BM_GetNextKey1_Cursor(benchmark::State& state) {
    Direct& d = direct();
    for (auto _ : state) {
        // The statement stays open between iterations, so each step just moves on in the index and
        // fetches the row's data from the table.
        int rc = sqlite3_step(d.cursor);
        if (rc != SQLITE_ROW) {
            sqlite3_reset(d.cursor);
            rc = sqlite3_step(d.cursor);
        }
        std::memcpy(d.data, sqlite3_column_blob(d.cursor, 1), kRecord);
        benchmark::DoNotOptimize(d.data[kRecord - 1]);
    }
    // Ends the read left open in the middle of the index, and makes the next call start from the
    // first row.
    sqlite3_reset(d.cursor);
}

// UseRealTime counts the wait for the disk and adds the "/real_time" suffix that main looks for in
// the names. The inserts are registered first, so in a full run the walks also pass over the
// records they added.
BENCHMARK(BM_Insert_Btrv)->UseRealTime();
BENCHMARK(BM_Insert_Direct)->UseRealTime();
BENCHMARK(BM_GetEqual_Btrv)->UseRealTime();
BENCHMARK(BM_GetEqual_Direct)->UseRealTime();
BENCHMARK(BM_GetNextKey1_Btrv)->UseRealTime();
BENCHMARK(BM_GetNextKey1_Direct)->UseRealTime();
BENCHMARK(BM_GetNextKey1_Cursor)->UseRealTime();

// Keeps each run's time per iteration so the ratios can be printed.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> ns;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs)
            if (r.iterations > 0) ns[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    set_up();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n_BTRV time / direct SQLite time (goal <= 1.5):\n");
    for (const char* op : {"Insert", "GetEqual", "GetNextKey1"}) {
        std::string b = std::string("BM_") + op + "_Btrv/real_time", d = std::string("BM_") + op + "_Direct/real_time";
        // A filter on the command line can leave out either side. The count tests come first
        // because ns[] would add a missing name, and the last test avoids dividing by zero.
        if (reporter.ns.count(b) && reporter.ns.count(d) && reporter.ns[d] > 0)
            std::printf("  %-12s %6.2f  (%.0f ns vs %.0f ns)\n", op, reporter.ns[b] / reporter.ns[d], reporter.ns[b],
                        reporter.ns[d]);
    }
    std::string b = "BM_GetNextKey1_Btrv/real_time", c = "BM_GetNextKey1_Cursor/real_time";
    if (reporter.ns.count(b) && reporter.ns.count(c) && reporter.ns[c] > 0)
        std::printf("  %-12s %6.2f  a get-next walk against one statement stepped through the index (goal <= 3)\n",
                    "GetNext/cur", reporter.ns[b] / reporter.ns[c]);
    benchmark::Shutdown();
    std::error_code ec;
    // With ec given, a folder that cannot be removed raises no exception and leaves the exit
    // status at 0.
    std::filesystem::remove_all(g_root, ec);
    return 0;
}
