// Inside the record manager: one file as this process holds it open (its
// connection, definition and prepared statements), the stored form of its
// definition, and the path of a file named in a key buffer.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/rm/btrieve.h"

#include "platform/rm/sqlite_kit.h"

namespace vq::rm::detail {

// The value of key `k` of a full record, into `out`.
void build_key(const KeySpec& k, const std::uint8_t* record, int record_length, std::vector<std::uint8_t>& out);

// The create buffer in its stored form: 6 bytes per segment.
std::vector<std::uint8_t> stored_segments(const FileSpec& d);

// Kinds of prepared read per key.  A step along a key with duplicates is
// two seeks: the next equal key with a later insertion counter, else the
// next greater key; each is one exact index seek, however long the chain
// of duplicates.
enum Kind { kEq, kGe, kGt, kLe, kLt, kFirst, kLast, kNextEqual, kPrevEqual, kKinds };

inline std::string read_sql(int key, Kind kind) {
    std::string k = col(key);
    std::string asc = " ORDER BY " + k + ", id LIMIT 1";
    std::string desc = " ORDER BY " + k + " DESC, id DESC LIMIT 1";
    std::string sel = "SELECT id, data FROM vq_record";
    switch (kind) {
        case kEq: return sel + " WHERE " + k + " = ?1" + asc;
        case kGe: return sel + " WHERE " + k + " >= ?1" + asc;
        case kGt: return sel + " WHERE " + k + " > ?1" + asc;
        case kLe: return sel + " WHERE " + k + " <= ?1" + desc;
        case kLt: return sel + " WHERE " + k + " < ?1" + desc;
        case kFirst: return sel + asc;
        case kLast: return sel + desc;
        case kNextEqual: return sel + " WHERE " + k + " = ?1 AND id > ?2" + asc;
        case kPrevEqual: return sel + " WHERE " + k + " = ?1 AND id < ?2" + desc;
        default: return {};
    }
}

// Reads the stored definition of an open connection.
int load_definition(sqlite3* db, FileSpec& def, std::int64_t& stamp);

struct FileConn {
    std::string canonical;
    sqlite3* db = nullptr;
    FileSpec def;
    std::int64_t stamp = 0;        // drawn at each create: tells a replaced file
    std::uint64_t generation = 0;  // raised when a create replaces the file
    bool in_transaction = false;
    std::vector<std::array<Stmt, kKinds>> reads;
    Stmt insert, update, erase, count;
    bool statements_stale = false;

    void refresh() {
        if (!statements_stale) return;
        drop_statements();
        statements_stale = false;
    }

    ~FileConn() {
        drop_statements();
        if (db) sqlite3_close_v2(db);
    }
    void drop_statements() {
        for (auto& r : reads)
            for (auto& s : r) s.finalize();
        reads.clear();
        insert.finalize();
        update.finalize();
        erase.finalize();
        count.finalize();
    }
    sqlite3_stmt* read(int key, Kind kind) {
        refresh();
        if (reads.size() != def.keys.size()) reads = std::vector<std::array<Stmt, kKinds>>(def.keys.size());
        Stmt& s = reads[key][kind];
        if (!s) s.prepare(db, read_sql(key, kind));
        return s.get();
    }
    sqlite3_stmt* insert_stmt() {
        refresh();
        if (!insert) {
            std::string cols = "data", vals = "?1";
            for (std::size_t k = 0; k < def.keys.size(); ++k) {
                cols += ", " + col(static_cast<int>(k));
                vals += ", ?" + std::to_string(k + 2);
            }
            // Only into the file this process opened: a replaced file (another
            // stamp) takes nothing.
            insert.prepare(db, "INSERT INTO vq_record(" + cols + ") SELECT " + vals +
                                   " WHERE (SELECT stamp FROM vq_file) = ?" + std::to_string(def.keys.size() + 2));
        }
        return insert.get();
    }
    sqlite3_stmt* update_stmt() {
        refresh();
        if (!update) {
            std::string set = "data = ?1";
            for (std::size_t k = 0; k < def.keys.size(); ++k)
                set += ", " + col(static_cast<int>(k)) + " = ?" + std::to_string(k + 2);
            std::size_t n = def.keys.size() + 2;
            update.prepare(db, "UPDATE vq_record SET " + set + " WHERE id = ?" + std::to_string(n) +
                                   " AND data = ?" + std::to_string(n + 1) +
                                   " AND (SELECT stamp FROM vq_file) = ?" + std::to_string(n + 2));
        }
        return update.get();
    }
    sqlite3_stmt* erase_stmt() {
        refresh();
        if (!erase)
            erase.prepare(db, "DELETE FROM vq_record WHERE id = ?1 AND data = ?2 AND (SELECT stamp FROM vq_file) = ?3");
        return erase.get();
    }
    // Whether another process replaced the file since this one read its
    // definition; if so the definition is read again and every session of
    // this process on the old file ends (answers 3).
    bool replaced() {
        sqlite3_stmt* s = nullptr;
        std::int64_t now = stamp;
        if (sqlite3_prepare_v2(db, "SELECT stamp FROM vq_file", -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            now = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
        if (now == stamp) return false;
        // The statements may be in use by the caller; they are dropped at
        // their next use.
        statements_stale = true;
        FileSpec fresh;
        std::int64_t fresh_stamp = 0;
        if (load_definition(db, fresh, fresh_stamp) == kOk) {
            def = std::move(fresh);
            stamp = fresh_stamp;
        }
        ++generation;
        return true;
    }
    sqlite3_stmt* count_stmt() {
        refresh();
        if (!count) count.prepare(db, "SELECT count(*) FROM vq_record");
        return count.get();
    }
};

// The status of a failed statement.  A statement that no longer fits the
// tables (another process replaced the file with another definition) ends
// this process's sessions on the file: 3, as for a file not open.
int failure(FileConn& fc);

// Opens a connection to an existing file for reading and writing.
int open_connection(const std::filesystem::path& file, sqlite3*& db, FileSpec& def, std::int64_t& stamp);

// The path text of an open, create or close: the key buffer up to the
// first blank or binary zero.
std::string path_text(std::span<const std::uint8_t> key);

// The file on this machine of a host path; none when it does not resolve
// under the data root.
std::optional<std::filesystem::path> local_path(const std::string& text);

}  // namespace vq::rm::detail
