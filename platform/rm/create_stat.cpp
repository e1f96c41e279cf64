// Create and stat: a file's definition written and read.
#include "platform/rm/create_stat.h"

#include <algorithm>
#include <cstring>
#include <random>

#include "platform/rm/engine.h"
#include "platform/rm/transactions.h"

namespace vq::rm::detail {

int op_create(std::span<const std::uint8_t> spec, std::span<std::uint8_t> key) {
    Engine& e = engine();
    if (e.transaction) return kNotInTransaction;
    FileSpec def;
    if (int st = FileSpec::parse(spec, def); st != kOk) return st;
    auto file = local_path(path_text(key));
    if (!file) return kIoError;
    std::string key_text = file->string();

    std::shared_ptr<FileConn> live;
    if (auto it = e.files.find(key_text); it != e.files.end()) live = it->second.lock();

    sqlite3* db = live ? live->db : nullptr;
    bool own = false;
    auto open_new = [&]() -> int {
        int rc = sqlite3_open_v2(file->c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_close_v2(db);
            db = nullptr;
            return kIoError;
        }
        own = true;
        configure(db);
        return kOk;
    };
    auto remove_files = [&]() {
        std::error_code ec;
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            std::filesystem::remove(file->string() + suffix, ec);
    };
    if (!db)
        if (int st = open_new(); st != kOk) return st;

    // A file that is not one of ours (or not a database at all) is removed
    // and made anew; one of ours is emptied and redefined in one transaction,
    // so other processes never see half a file.
    auto is_ours = [&]() -> int {
        FileSpec old;
        std::int64_t old_stamp = 0;
        return load_definition(db, old, old_stamp);
    };
    int ours = is_ours();
    if (ours == kLocked) {
        if (own) sqlite3_close_v2(db);
        return kLocked;
    }
    if (ours != kOk) {
        bool empty_db = false;
        if (ours == kNotRecordManagerFile) {
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_schema", -1, &s, nullptr) == SQLITE_OK &&
                sqlite3_step(s) == SQLITE_ROW)
                empty_db = sqlite3_column_int(s, 0) == 0;
            sqlite3_finalize(s);
        }
        if (!empty_db) {
            if (live) return kNotRecordManagerFile;  // cannot happen: live files are ours
            sqlite3_close_v2(db);
            db = nullptr;
            remove_files();
            if (int st = open_new(); st != kOk) return st;
        }
    }
    if (exec(db, "PRAGMA journal_mode=WAL") != SQLITE_OK) {
        if (own) sqlite3_close_v2(db);
        return kIoError;
    }
    exec(db, "PRAGMA application_id=1448170033");
    if (live) live->drop_statements();  // the tables are about to change

    std::string ddl =
        "DROP TABLE IF EXISTS vq_record; DROP TABLE IF EXISTS vq_file;"
        "CREATE TABLE vq_file(record_length INTEGER NOT NULL, page_size INTEGER NOT NULL,"
        " file_flags INTEGER NOT NULL, key_count INTEGER NOT NULL, spec BLOB NOT NULL, stamp INTEGER NOT NULL);"
        "CREATE TABLE vq_record(id INTEGER PRIMARY KEY, data BLOB NOT NULL";
    for (std::size_t k = 0; k < def.keys.size(); ++k) ddl += ", " + col(static_cast<int>(k)) + " BLOB NOT NULL";
    ddl += ");";
    for (std::size_t k = 0; k < def.keys.size(); ++k) {
        std::string c = col(static_cast<int>(k));
        ddl += def.keys[k].duplicates ? "CREATE INDEX vq_key" + std::to_string(k) + " ON vq_record(" + c + ", id);"
                                      : "CREATE UNIQUE INDEX vq_key" + std::to_string(k) + " ON vq_record(" + c + ");";
    }
    int status = kOk;
    std::int64_t stamp = 0;
    int rc = exec(db, "BEGIN IMMEDIATE");
    if (rc != SQLITE_OK) status = status_of(rc);
    if (status == kOk && exec(db, ddl.c_str()) != SQLITE_OK) status = kIoError;
    if (status == kOk) {
        sqlite3_stmt* s = nullptr;
        auto segs = stored_segments(def);
        if (sqlite3_prepare_v2(db, "INSERT INTO vq_file VALUES (?1, ?2, ?3, ?4, ?5, ?6)", -1, &s, nullptr) != SQLITE_OK) {
            status = kIoError;
        } else {
            sqlite3_bind_int(s, 1, def.record_length);
            sqlite3_bind_int(s, 2, def.page_size);
            sqlite3_bind_int(s, 3, def.file_flags);
            sqlite3_bind_int(s, 4, static_cast<int>(def.keys.size()));
            sqlite3_bind_blob(s, 5, segs.data(), static_cast<int>(segs.size()), SQLITE_TRANSIENT);
            stamp = static_cast<std::int64_t>(std::random_device{}()) << 31 ^ std::random_device{}();
            sqlite3_bind_int64(s, 6, stamp);
            if (sqlite3_step(s) != SQLITE_DONE) status = kIoError;
            sqlite3_finalize(s);
        }
    }
    if (status == kOk) {
        rc = exec(db, "COMMIT");
        if (rc != SQLITE_OK) status = status_of(rc);
    }
    if (status != kOk && !sqlite3_get_autocommit(db)) exec(db, "ROLLBACK");
    if (live) {
        if (status == kOk) {
            live->def = def;
            live->stamp = stamp;
            ++live->generation;  // this process's sessions on the old file end
        } else {
            load_definition(db, live->def, live->stamp);
        }
    }
    if (own) sqlite3_close_v2(db);
    return status;
}

namespace {

int record_count(FileConn& fc, long long& n) {
    sqlite3_stmt* st = fc.count_stmt();
    if (!st) return kIoError;
    ResetGuard guard{st};
    int rc = sqlite3_step(st);
    if (rc != SQLITE_ROW) return status_of(rc);
    n = sqlite3_column_int64(st, 0);
    return kOk;
}

}  // namespace

int op_stat(Session& s, std::span<std::uint8_t> data, std::uint16_t& data_length) {
    FileConn& fc = *s.conn;
    const FileSpec& def = fc.def;
    std::size_t need = 16 + 16 * static_cast<std::size_t>(def.segment_count());
    if (std::min<std::size_t>(data_length, data.size()) < need) return kDataBufferTooShort;
    if (int st = join_transaction(s.conn); st != kOk) return st;
    long long n = 0;
    if (int st = record_count(fc, n); st != kOk) return st;
    std::memset(data.data(), 0, need);
    put16(&data[0], def.record_length);
    put16(&data[2], def.page_size);
    put16(&data[4], static_cast<int>(def.keys.size()));
    auto n32 = static_cast<std::uint32_t>(std::min<long long>(n, 0xffffffffLL));
    std::memcpy(&data[6], &n32, 4);
    put16(&data[10], def.file_flags);
    std::size_t at = 16;
    for (const auto& k : def.keys)
        for (const auto& seg : k.segments) {
            put16(&data[at], seg.position);
            put16(&data[at + 2], seg.length);
            put16(&data[at + 4], seg.flags);
            at += 16;
        }
    data_length = static_cast<std::uint16_t>(need);
    return kOk;
}

}  // namespace vq::rm::detail
