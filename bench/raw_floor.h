// The raw floors of the benches: tight programs that do a run's reads and
// writes straight on a data root's store, with no record manager, no host
// calls and no programs in between.
//
// floor_detail holds what every floor needs of the store, and is the only
// place of the benches that knows the record manager's private schema and
// settings (platform/rm/store.h): the tables of the files, their key
// columns, the statements on them, the connection's settings, the copy of a
// store in the record manager's journal mode, the walk taken up a page at a
// time so that no read stays open across a commit.  A bench names files by
// their logical names and asks floor_detail for its statements.
//
// raw_floor() is the floor of the main job; bench_interest measures the
// main job against it.
//
// Per account of the institution, in key order, in batches of 500 accounts
// per transaction (the main job's):
//   * the product and its class, read once per product;
//   * a savings account (routines OAHOR140 and OAHOR141): its own rate
//     records, else the product's (read once per product and batch: inside
//     the transaction they cannot change), into the day-rate table; its
//     movements from the period start on; the day-by-day accrual on the
//     running balance with the tier of each day (the interest routines' own
//     day-rate table, tier choice, period and day-base rules and fixed-point
//     arithmetic);
//   * a fixed-term account (OAHOR209): its term snapshot read, rewritten with
//     the rate and the stamp of the write, and read back; its rate product
//     read once per product; each of its
//     schedule rows read, its interest by the closed formula (the routine's
//     own factor and rounding), and rewritten with the interest and the
//     stamp;
//   * one run-log record inserted for the routine's call.
// The store's settings are the record manager's: memory mapping, a 256 MiB
// page cache, statement journals in memory, durable commits.
#pragma once

#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "layouts/account_record.h"
#include "layouts/dates.h"
#include "layouts/decimal.h"
#include "layouts/fixed.h"
#include "layouts/movement_record.h"
#include "layouts/pending_operation_record.h"
#include "layouts/product_records.h"
#include "layouts/run_record.h"
#include "layouts/schedule_record.h"
#include "layouts/system_records.h"
#include "layouts/term_record.h"
#include "platform/host/clock.h"
#include "platform/rm/btrieve.h"
#include "procedures/file_definitions.h"
#include "procedures/interest_call.h"
#include "procedures/term_rates.h"
#include "programa/interest/OAHOR209.h"
#include "programa/interest/accrual_walk.h"
#include "programa/interest/day_rate_table.h"

namespace vq::bench {

struct FloorTotals {
    long accounts = 0;
    long savings = 0;
    long fixed_term = 0;
    long rows_rewritten = 0;
    Decimal savings_interest{0, 2};
    Decimal fixed_term_interest{0, 2};
};

namespace floor_detail {

[[noreturn]] inline void die(sqlite3* db, const std::string& what) {
    std::fprintf(stderr, "raw floor: %s: %s\n", what.c_str(), db ? sqlite3_errmsg(db) : "");
    std::abort();
}

// One prepared statement, stepped row by row.
struct Query {
    sqlite3* db = nullptr;
    sqlite3_stmt* s = nullptr;
    Query(sqlite3* d, const std::string& sql) : db(d) {
        if (sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
            die(db, sql);
    }
    Query(const Query&) = delete;
    ~Query() { sqlite3_finalize(s); }
    Query& bind(int n, std::string_view bytes) {
        sqlite3_bind_blob(s, n, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Query& bind(int n, std::int64_t v) {
        sqlite3_bind_int64(s, n, v);
        return *this;
    }
    bool row() {
        const int rc = sqlite3_step(s);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) die(db, "step");
        return false;
    }
    void done() { sqlite3_reset(s); }
    void run() {
        if (sqlite3_step(s) != SQLITE_DONE) die(db, "write");
        sqlite3_reset(s);
    }
    std::int64_t id(int col = 0) const { return sqlite3_column_int64(s, col); }
    const std::uint8_t* data(int col) const { return static_cast<const std::uint8_t*>(sqlite3_column_blob(s, col)); }
    std::size_t size(int col) const { return static_cast<std::size_t>(sqlite3_column_bytes(s, col)); }
};

// ---------------------------------------------------------------------------
// The record manager's store, as the raw programs see it.  This is the one
// place of the benches that knows how the store lays out its files (one
// table per file, named through vq_files, each record in `data` with its
// keys' bytes in k0 .. kN beside it) and how the record manager sets up its
// connection; a change of the store's tables or settings is made here.

inline constexpr const char* kStoreName = "vq-records.db";

inline std::filesystem::path store_path(const std::filesystem::path& root) { return root / kStoreName; }

// The table of the file whose identity (its path as the store keeps it) is
// `identity`.
inline std::string table_of(sqlite3* db, const std::string& identity) {
    Query q(db, "SELECT id FROM vq_files WHERE path = ?1");
    sqlite3_bind_text(q.s, 1, identity.c_str(), -1, SQLITE_TRANSIENT);
    if (!q.row()) die(db, "no file " + identity);
    return "f" + std::to_string(q.id());
}

// The identity of a savings file (its logical name) and of a system file.
inline std::string savings_identity(std::string_view logical) { return "VARQ\\DATOS\\" + std::string(logical) + ".DAT"; }
inline std::string system_identity(std::string_view logical) {
    return "VARQ\\SISTEMAS\\" + std::string(logical) + ".DAT";
}

// The record manager's settings of a connection: a write-ahead log,
// flushed at every commit (the record manager flushes it itself after
// letting its writer lock go; SQLite's full synchronisation does the same
// flush inside the commit), the whole store mapped, a 256 MiB page cache,
// statement journals in memory.
inline void configure(sqlite3* db) {
    for (const char* pragma : {"PRAGMA synchronous=FULL", "PRAGMA mmap_size=2147418112", "PRAGMA temp_store=MEMORY",
                               "PRAGMA cache_size=-262144"})
        if (sqlite3_exec(db, pragma, nullptr, nullptr, nullptr) != SQLITE_OK) die(db, pragma);
    Query mode(db, "PRAGMA journal_mode");
    if (!mode.row() || std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(mode.s, 0))) != "wal")
        die(db, "the store is not in the record manager's journal mode (wal)");
}

// A data root's store opened for a raw program, with the record manager's
// settings.
inline sqlite3* open_store(const std::filesystem::path& root) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(store_path(root).c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) die(db, "open");
    configure(db);
    return db;
}

// The store of a data root opened to be read (the checks after a pass).
inline sqlite3* open_store_to_read(const std::filesystem::path& root) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(store_path(root).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) die(db, "open");
    return db;
}

// A copy of the store of `from` as the store of `to` (made when missing),
// in the record manager's journal mode: a copy made by VACUUM INTO comes
// out with a rollback journal, whose commits cost several flushes each.
inline void copy_store(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::filesystem::create_directories(to);
    sqlite3* db = open_store_to_read(from);
    std::string target = store_path(to).string();
    for (std::size_t at = target.find('\''); at != std::string::npos; at = target.find('\'', at + 2))
        target.insert(at, 1, '\'');
    const std::string sql = "VACUUM INTO '" + target + "'";
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) die(db, sql);
    sqlite3_close(db);
    db = nullptr;
    if (sqlite3_open_v2(store_path(to).c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) die(db, "open");
    if (sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) != SQLITE_OK) die(db, "journal mode");
    sqlite3_close(db);
}

// One file of the store as a table: the statements a raw program prepares
// on it.  Reads answer the row's id (column 0) and the record (column 1).
struct StoredTable {
    std::string name;
    StoredTable() = default;
    StoredTable(sqlite3* db, const std::string& identity) : name(table_of(db, identity)) {}
    static std::string key(int k) { return "k" + std::to_string(k); }
    // The records whose key `k` equals ?1 (in insertion order).
    std::string equal(int k = 0) const {
        return "SELECT id, data FROM " + name + " WHERE " + key(k) + " = ?1";
    }
    // The records from key ?1 on, along key `k`.
    std::string from(int k = 0) const {
        return "SELECT id, data FROM " + name + " WHERE " + key(k) + " >= ?1 ORDER BY " + key(k) + ", id";
    }
    // The records whose key `k` is ?1 or greater and below ?2.
    std::string between(int k = 0) const {
        return "SELECT id, data FROM " + name + " WHERE " + key(k) + " >= ?1 AND " + key(k) + " < ?2 ORDER BY " +
               key(k) + ", id";
    }
    // Every record along key `k`.
    std::string all(int k = 0) const { return "SELECT id, data FROM " + name + " ORDER BY " + key(k) + ", id"; }
    // Every record, in no order.
    std::string every() const { return "SELECT id, data FROM " + name; }
    // At most ?3 records after the one of key ?1 and id ?2 along key `k`
    // (a walk taken up page by page: no read stays open across a commit,
    // so the log starts again after each fold).  Column 2 is the key.
    std::string page(int k = 0) const {
        return "SELECT id, data, " + key(k) + " FROM " + name + " WHERE (" + key(k) + ", id) > (?1, ?2) ORDER BY " +
               key(k) + ", id LIMIT ?3";
    }
    // The last record along key `k`.
    std::string last(int k = 0) const {
        return "SELECT id, data FROM " + name + " ORDER BY " + key(k) + " DESC, id DESC LIMIT 1";
    }
    // An insert of the record (?1) and its `keys` keys' values (?2 on).
    std::string insert_sql(std::size_t keys) const {
        std::string cols = "data", vals = "?1";
        for (std::size_t k = 0; k < keys; ++k) {
            cols += ", " + key(static_cast<int>(k));
            vals += ", ?" + std::to_string(k + 2);
        }
        return "INSERT INTO " + name + "(" + cols + ") VALUES (" + vals + ")";
    }
    std::string update() const { return "UPDATE " + name + " SET data = ?1 WHERE id = ?2"; }
    // The record of id ?1.
    std::string by_id() const { return "SELECT id, data FROM " + name + " WHERE id = ?1"; }
    std::string remove_id() const { return "DELETE FROM " + name + " WHERE id = ?1"; }
    // The id of the last record inserted (0 for none).
    std::string last_id() const { return "SELECT coalesce(max(id), 0) FROM " + name; }
    // The record and its `keys` keys' values (columns 0 on) of the records
    // inserted after id ?1, in insertion order.
    std::string rows_after(int keys) const {
        return "SELECT data" + key_list(keys) + " FROM " + name + " WHERE id > ?1 ORDER BY id";
    }
    // The id, the record and its keys' values of the records up to id ?1.
    std::string rows_up_to(int keys) const {
        return "SELECT id, data" + key_list(keys) + " FROM " + name + " WHERE id <= ?1 ORDER BY id";
    }
    // A rewrite of the record (?1) and its keys' values (?2 on) where its
    // id is the last parameter.
    std::string rewrite(int keys) const {
        std::string set = "data = ?1";
        for (int k = 0; k < keys; ++k) set += ", " + key(k) + " = ?" + std::to_string(k + 2);
        return "UPDATE " + name + " SET " + set + " WHERE id = ?" + std::to_string(keys + 2);
    }
    static std::string key_list(int keys) {
        std::string cols;
        for (int k = 0; k < keys; ++k) cols += ", " + key(k);
        return cols;
    }
    // The records whose key `k` is ?1 or greater and below ?2.
    std::string remove_range(int k = 0) const {
        return "DELETE FROM " + name + " WHERE " + key(k) + " >= ?1 AND " + key(k) + " < ?2";
    }
    std::string remove_equal(int k = 0) const { return "DELETE FROM " + name + " WHERE " + key(k) + " = ?1"; }
    std::string count() const { return "SELECT count(*) FROM " + name; }
};

// The identity the store keeps for a host path: "VARQ\DATOS\OAHOA02.DAT"
// for "C:\VARQ\DATOS\OAHOA02.DAT".
inline std::string identity_of(std::string_view host_path) {
    if (host_path.size() >= 2 && host_path[1] == ':') host_path.remove_prefix(2);
    while (!host_path.empty() && (host_path.front() == '\\' || host_path.front() == '/')) host_path.remove_prefix(1);
    std::string n(host_path);
    for (char& ch : n)
        if (ch == '/') ch = '\\';
    return n;
}

// Every file of the store: its identity, its table and its number of keys.
struct StoreFile {
    std::string identity;
    StoredTable table;
    int keys = 0;
};
inline std::vector<StoreFile> store_files(sqlite3* db) {
    std::vector<StoreFile> files;
    Query list(db, "SELECT id, path, key_count FROM vq_files ORDER BY id");
    while (list.row()) {
        StoreFile f;
        f.identity = reinterpret_cast<const char*>(sqlite3_column_text(list.s, 1));
        f.table.name = "f" + std::to_string(list.id(0));
        f.keys = sqlite3_column_int(list.s, 2);
        files.push_back(std::move(f));
    }
    return files;
}

// The statements that make a store's schema again in an empty database:
// `first` the tables and their unique indexes, `later` the indexes of keys
// with duplicates (made after the rows, as the set-up makes them); `tables`
// every table, in the order they were made.
struct StoreSchema {
    std::vector<std::string> first, later, tables;
};
inline StoreSchema store_schema(sqlite3* db) {
    StoreSchema schema;
    Query q(db,
            "SELECT type, name, sql FROM sqlite_schema WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite_%' "
            "ORDER BY type = 'index', rowid");
    while (q.row()) {
        const std::string sql = reinterpret_cast<const char*>(sqlite3_column_text(q.s, 2));
        (sql.starts_with("CREATE INDEX") ? schema.later : schema.first).push_back(sql);
        if (std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(q.s, 0))) == "table")
            schema.tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(q.s, 1)));
    }
    return schema;
}

// A new, empty database at `path` with the record manager's settings.
inline sqlite3* create_store_file(const std::filesystem::path& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        die(db, "create");
    if (sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) != SQLITE_OK) die(db, "journal mode");
    configure(db);
    return db;
}

// The store `from` (its schema `schema`) loaded into the empty database
// `to`: the tables and their unique indexes made in the first transaction,
// the rows in the order they were inserted, committed every 100,000 rows,
// then each index of a duplicates key in a transaction of its own after the
// rows, as the set-up makes them.
inline void load_store(sqlite3* from, const StoreSchema& schema, sqlite3* to) {
    const auto exec = [&](const std::string& sql) {
        if (sqlite3_exec(to, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) die(to, sql);
    };
    long in_batch = 0;
    exec("BEGIN IMMEDIATE");
    for (const auto& sql : schema.first) exec(sql);
    for (const auto& table : schema.tables) {
        sqlite3_stmt* read = nullptr;
        // Rowid tables in insertion order; a table without rowids in its
        // key's order.
        if (sqlite3_prepare_v2(from, ("SELECT * FROM " + table + " ORDER BY rowid").c_str(), -1, &read, nullptr) !=
                SQLITE_OK &&
            sqlite3_prepare_v2(from, ("SELECT * FROM " + table).c_str(), -1, &read, nullptr) != SQLITE_OK)
            die(from, "read " + table);
        const int columns = sqlite3_column_count(read);
        std::string sql = "INSERT INTO " + table + " VALUES (?1";
        for (int c = 2; c <= columns; ++c) sql += ", ?" + std::to_string(c);
        sql += ")";
        sqlite3_stmt* write = nullptr;
        if (sqlite3_prepare_v2(to, sql.c_str(), -1, &write, nullptr) != SQLITE_OK) die(to, sql);
        while (sqlite3_step(read) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) sqlite3_bind_value(write, c + 1, sqlite3_column_value(read, c));
            if (sqlite3_step(write) != SQLITE_DONE) die(to, "insert row");
            sqlite3_reset(write);
            if (++in_batch == 100000) {
                exec("COMMIT; BEGIN IMMEDIATE");
                in_batch = 0;
            }
        }
        sqlite3_finalize(read);
        sqlite3_finalize(write);
    }
    for (const auto& sql : schema.later) {
        exec("COMMIT; BEGIN IMMEDIATE");
        exec(sql);
    }
    exec("COMMIT");
}

// A walk along key `k` of a table read a page at a time.
class PagedWalk {
public:
    // From the key `start` on (the first record on).
    PagedWalk(sqlite3* db, const StoredTable& t, int k = 0, std::string start = {}, int page = 512)
        : q_(db, t.page(k)), page_(page), last_key_(std::move(start)) {}
    // The next record (its id and bytes), false at the end.
    bool next(std::int64_t& id, std::string& data) {
        if (at_ == rows_.size()) {
            rows_.clear();
            at_ = 0;
            if (ended_) return false;
            q_.bind(1, std::string_view(last_key_)).bind(2, last_id_).bind(3, std::int64_t{page_});
            while (q_.row())
                rows_.push_back({q_.id(), std::string(reinterpret_cast<const char*>(q_.data(1)), q_.size(1)),
                                 std::string(reinterpret_cast<const char*>(q_.data(2)), q_.size(2))});
            q_.done();
            if (static_cast<int>(rows_.size()) < page_) ended_ = true;
            if (rows_.empty()) return false;
            last_key_ = rows_.back().key;
            last_id_ = rows_.back().id;
        }
        id = rows_[at_].id;
        data = std::move(rows_[at_].data);
        ++at_;
        return true;
    }

private:
    struct Row {
        std::int64_t id;
        std::string data, key;
    };
    Query q_;
    int page_;
    std::string last_key_;
    std::vector<Row> rows_;
    std::size_t at_ = 0;
    bool ended_ = false;
    std::int64_t last_id_ = -1;
};

template <std::size_t N>
void copy_row(const Query& q, int col, fld::Record<N>& r) {
    std::memcpy(r.bytes, q.data(col), std::min(N, q.size(col)));
}

// The records of a record-manager file of the data root (its logical name).
inline long count_records(const std::filesystem::path& root, const std::string& logical) {
    sqlite3* db = open_store_to_read(root);
    long n = 0;
    {
        Query q(db, StoredTable(db, savings_identity(logical)).count());
        if (q.row()) n = static_cast<long>(q.id());
    }
    sqlite3_close(db);
    return n;
}

// The pending row and the movement a raw program writes for one posting of
// `amount` under `code` on the account `key` on `date`.
inline pending::Record raw_pending_row(std::string_view key, std::string_view code, const Decimal& amount) {
    pending::Record p;
    p.fill(' ');
    pending::account_key.set(p, key);
    pending::row_type.set(p, code);
    pending::amount.set(p, amount);
    return p;
}
inline movement::Record raw_movement(std::string_view key, std::string_view code, const Decimal& amount,
                                     std::string_view date) {
    movement::Record m;
    m.fill(' ');
    movement::account_key.set(m, key);
    movement::movement_date.set(m, Decimal::parse(date));
    movement::movement_time.set(m, std::int64_t{12000000});
    movement::movement_code.set(m, code);
    movement::amount.set(m, amount);
    movement::value_date.set(m, Decimal::parse(date));
    return m;
}

// One record-manager file of the store: its table and the values of its keys.
struct Table : StoredTable {
    rm::FileDefinition layout;
    Table(sqlite3* db, std::string_view logical) : StoredTable(db, savings_identity(logical)) {
        layout = file_definitions::find_file(logical)->layout();
    }
    std::string insert_sql() const { return StoredTable::insert_sql(layout.keys.size()); }
    void insert(Query& q, std::string_view record) const {
        q.bind(1, record);
        const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(record.data()), record.size());
        for (std::size_t k = 0; k < layout.keys.size(); ++k) q.bind(static_cast<int>(k) + 2, layout.keys[k].value(bytes));
        q.run();
    }
};

}  // namespace floor_detail

inline FloorTotals raw_floor(const std::filesystem::path& root, const std::string& institution,
                             const std::string& process_date) {
    using namespace floor_detail;
    using namespace interest;
    FloorTotals t;
    sqlite3* db = open_store(root);
    const auto T = [&](const char* name) { return StoredTable(db, savings_identity(name)); };
    const StoredTable accounts_t = T("OAHOA02"), products_t = T("OAHOA01"), classes_t = T("OAHOA50"),
                      rates_t = T("OAHOA03"), moves_t = T("OAHOA04"), rows_t = T("OAHOA87"),
                      snapshots_t = T("OAHOA90A"), log_t(db, system_identity("SMENA04"));
    {
        Query begin(db, "BEGIN IMMEDIATE");
        begin.run();
        Query product_of(db, products_t.equal());
        Query class_of(db, classes_t.equal());
        Query own_rates(db, rates_t.from(0));
        Query product_rates(db, rates_t.from(1));
        Query moves(db, moves_t.from(3));
        Query rows(db, rows_t.from(0));
        Query rewrite_row(db, rows_t.update());
        Query snapshot(db, snapshots_t.equal());
        Query rewrite_snapshot(db, snapshots_t.update());
        Query log(db, log_t.insert_sql(1));
        Query last_entry(db, log_t.last());
        Query commit(db, "COMMIT");

        std::int64_t entry = 0;
        if (last_entry.row()) entry = std::atoll(std::string(reinterpret_cast<const char*>(last_entry.data(1)), 9).c_str());
        last_entry.done();

        const std::string month_start = process_date.substr(0, 6) + "00";
        const std::string month_end = process_date.substr(0, 6) + "31";
        const auto end_day = process_day(process_date);
        std::string held_product;
        product::Record prod;
        product_class::Record cls;
        std::map<std::string, DayRateTable> product_tables;  // by product, within the batch
        std::map<std::string, product::Record> rate_products;
        run_record::Record run_record;
        run_record.fill(' ');
        std::memcpy(run_record.bytes, "Oahor140", 8);

        PagedWalk walk(db, accounts_t, 0, institution + std::string(account::kKeySize - institution.size(), ' '));
        account::Record a;
        std::int64_t walked_id = 0;
        std::string walked;
        while (walk.next(walked_id, walked)) {
            std::memcpy(a.bytes, walked.data(), std::min(walked.size(), sizeof a.bytes));
            if (!account::institution.equals(a, institution)) break;
            const std::string key(account::key.get(a));
            const std::string product_key = std::string(account::institution.get(a)) +
                                            std::string(account::product.get(a)) +
                                            std::string(account::currency.get(a));
            if (product_key != held_product) {
                held_product = product_key;
                product_of.bind(1, product_key);
                if (product_of.row()) copy_row(product_of, 1, prod);
                product_of.done();
                class_of.bind(1, product_key.substr(0, 7));
                if (class_of.row()) copy_row(class_of, 1, cls);
                class_of.done();
            }
            const std::string_view routine = interest_call::choose_routine(prod, cls);
            ++t.accounts;
            const bool operated = account::last_operation_date.text(a) != "00000000";
            if (routine == interest_call::kFixedTerm) {
                ++t.fixed_term;
                // The term snapshot: read, rewritten where it stands, read back.
                term::Record snap;
                term::set_key_from_account(snap, key);
                term::date.set(snap, account::accrual_start_date.get(a));
                const std::string snap_key(reinterpret_cast<const char*>(snap.bytes), 29);
                snapshot.bind(1, snap_key);
                if (snapshot.row()) {
                    const std::int64_t id = snapshot.id();
                    copy_row(snapshot, 1, snap);
                    snapshot.done();
                    // Rewritten as the job does: the rate and the stamp of
                    // the write, whose time changes from run to run (a
                    // record written back unchanged would write no page).
                    term::rate.set(snap, account::account_rate.get(a));
                    term::written_marker.set(snap, "1");
                    term::write_time.set(snap, Decimal::parse(host::now().time));
                    term::write_date.set(snap, Decimal::parse(process_date));
                    rewrite_snapshot.bind(1, std::string_view(reinterpret_cast<const char*>(snap.bytes), term::kSize))
                        .bind(2, id)
                        .run();
                    snapshot.bind(1, snap_key);
                    if (snapshot.row()) copy_row(snapshot, 1, snap);
                }
                snapshot.done();
                const std::string rate_product_key = product_key.substr(0, 4) +
                                                     std::string(product_class::rate_product.get(cls)) +
                                                     product_key.substr(7, 3);
                if (!rate_products.count(rate_product_key)) {
                    product_of.bind(1, rate_product_key);
                    product::Record rp;
                    if (product_of.row()) copy_row(product_of, 1, rp);
                    product_of.done();
                    rate_products.emplace(rate_product_key, rp);
                }
                // The rows: the closed formula to the due date or the
                // process date, each rewritten with its interest and stamp.
                const double r = fixed_term::rate_fraction(term::rate_work_of(account::account_rate.get(a)));
                int day_base = 365;
                if (account::accrual_start_date.text(a) > product::day_base_date.text(prod))
                    day_base = static_cast<int>(product::day_base.num(prod));
                const Decimal capital = account::balance.get(a);
                const std::int64_t p = std::atoll(process_date.c_str());
                Amount accrued;
                rows.bind(1, key + "00000000");
                while (rows.row()) {
                    schedule::Record row;
                    copy_row(rows, 1, row);
                    if (!schedule::account_key.equals(row, key)) break;
                    const std::int64_t id = rows.id();
                    Amount interest;
                    if (schedule::is_pending(row)) {
                        const auto from = dates::from_yyyymmdd(schedule::period_start_date.num(row));
                        const auto to = dates::from_yyyymmdd(std::min(schedule::due_date.num(row), p));
                        if (from && to && dates::days_between(*from, *to) > 0)
                            interest = fixed_term::capital_times(
                                capital, fixed_term::closed_factor(r, day_base, dates::days_between(*from, *to)),
                                fixed_term::Variant::kInterest);
                        accrued = accrued + interest;
                        schedule::period_interest.set(row, interest);
                    }
                    schedule::stamp_marker.set(row, "1");
                    rewrite_row.bind(1, std::string_view(reinterpret_cast<const char*>(row.bytes), schedule::kSize))
                        .bind(2, id)
                        .run();
                    ++t.rows_rewritten;
                }
                rows.done();
                account::accrued_interest.set(a, accrued);
                t.fixed_term_interest += account::accrued_interest.get(a);
            } else if (operated) {
                ++t.savings;
                // The day-rate table: the account's own records, else the
                // product's (kept for the batch).
                DayRateTable table;
                fill_rows(table, product_tiers(prod), 1);
                const std::string owner = product_key + std::string(account::office.get(a)) +
                                          std::string(account::number.text(a)) +
                                          std::string(account::check_character.get(a));
                own_rates.bind(1, owner + "00000000");
                rate::Record rec;
                while (own_rates.row()) {
                    copy_row(own_rates, 1, rec);
                    if (!rate::owner_key.equals(rec, owner) || rate::date_from_text.get(rec) > std::string_view(process_date))
                        break;
                    apply_record(table, rec, month_start);
                    table.account_record_applied = true;
                }
                own_rates.done();
                if (!table.account_record_applied) {
                    auto held = product_tables.find(product_key);
                    if (held == product_tables.end()) {
                        DayRateTable pt;
                        fill_rows(pt, product_tiers(prod), 1);
                        product_rates.bind(1, product_key + "00000000");
                        while (product_rates.row()) {
                            copy_row(product_rates, 1, rec);
                            if (!rate::product_key.equals(rec, product_key) ||
                                rate::date_from_text.get(rec) > std::string_view(month_end))
                                break;
                            if (rate::account_number.equals(rec, rate::kProductLevelAccount))
                                apply_record(pt, rec, month_start);
                        }
                        product_rates.done();
                        held = product_tables.emplace(product_key, pt).first;
                    }
                    table = held->second;
                }
                // The accrual: day by day on the running balance, the
                // movements applied on their value dates.
                const TierRule rule = tier_rule_of(prod);
                const int day_base = day_base_of(prod, a);
                const char kind = static_cast<char>(product::calculation_kind.get(prod)[0]);
                const auto start = period_start(process_date, account::accrual_start_date.text(a), false);
                AccruedInterest accrued;
                if (start && end_day && !table.record_without_row) {
                    AccrualDay day = *start;
                    Fixed<17, 4> balance;
                    balance = account::period_opening_balance.get(a);
                    TierRate rate;
                    std::optional<TierRate> factor_rate;
                    double factor = 0;
                    auto accrue_until = [&](const AccrualDay& stop) {
                        while (day.number() < stop.number()) {
                            if (const auto chosen = choose_tier(table, rule, day.row(), balance)) rate = *chosen;
                            if (rate != factor_rate) {
                                constexpr Fixed<1, 0> kOne = Fixed<1, 0>::from_units(1);
                                factor = day_base <= 0 ? 0
                                         : kind == '1'
                                             ? (Fixed<7, 4>(rate).to_double() / 100) / (day_base / 12.0)
                                             : std::pow((kOne + rate.per_cent()).to_double(), 1.0 / day_base) - 1.0;
                                factor_rate = rate;
                            }
                            AccruedInterest day_interest;
                            if (balance.is_positive()) day_interest = balance * factor;
                            accrued = accrued + day_interest;
                            if (kind == '9') balance = balance + day_interest;
                            day.step();
                        }
                    };
                    std::string from = key + start->text() + std::string(13, '0');
                    moves.bind(1, from);
                    movement::Record mv;
                    std::int64_t last_date = start->number();
                    while (moves.row()) {
                        copy_row(moves, 1, mv);
                        if (!movement::account_key.equals(mv, key)) break;
                        bool numeric = true;
                        const std::int64_t date = movement::value_date.num(mv, &numeric);
                        if (!numeric || date < start->number() || date > end_day->number()) continue;
                        if (date != last_date) {
                            const auto d = dates::from_yyyymmdd(date);
                            if (!d) break;
                            accrue_until(AccrualDay{d->year, d->month, d->day});
                            last_date = date;
                        }
                        const Amount amount(movement::amount.get(mv));
                        balance = balance + (is_credit_code(movement::movement_code.get(mv)) ? amount : -amount);
                    }
                    moves.done();
                    accrue_until(*end_day);
                }
                constexpr Fixed<4, 4> kHalfCent = Fixed<4, 4>::from_units(50);
                account::accrued_interest.set(a, accrued + kHalfCent);
                if (account::interest_stop_flag.equals(a, "S")) account::accrued_interest.set(a, 0);
                t.savings_interest += account::accrued_interest.get(a);
            } else {
                ++t.savings;
            }
            // The routine's run-log record.
            char number[32];
            std::snprintf(number, sizeof number, "%09lld", static_cast<long long>(++entry));
            std::string logged = std::string(number, 9) +
                                 std::string(reinterpret_cast<const char*>(run_record.bytes), run_record::kSize);
            log.bind(1, logged).bind(2, std::string_view(number, 9)).run();
            if (t.accounts % 500 == 0) {
                commit.run();
                product_tables.clear();
                begin.run();
            }
        }
        commit.run();
    }
    sqlite3_close(db);
    return t;
}

}  // namespace vq::bench
