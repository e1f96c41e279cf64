// The record-manager utility's access to a file: its definition and
// records read, and records loaded all or none.
#include <mutex>

#include "platform/rm/engine.h"
#include "platform/rm/records.h"
#include "platform/rm/sessions.h"

namespace vq::rm::detail {

int read_definition(const std::filesystem::path& file, FileSpec& def, long long& record_count_out,
                    std::string& error) {
    std::lock_guard lock(engine().mutex);
    engine().after_fork_check();
    sqlite3* db = nullptr;
    std::int64_t stamp = 0;
    int st = open_connection(file, db, def, stamp);
    if (st != kOk) {
        error = st == kFileNotFound ? "file not found" : st == kNotRecordManagerFile ? "not a record-manager file"
                                                                                       : "cannot open the file";
        return st;
    }
    sqlite3_stmt* s = nullptr;
    st = kIoError;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM vq_record", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW) {
        record_count_out = sqlite3_column_int64(s, 0);
        st = kOk;
    } else {
        error = sqlite3_errmsg(db);
    }
    sqlite3_finalize(s);
    sqlite3_close_v2(db);
    return st;
}

int for_each_record(const std::filesystem::path& file, void (*each)(void*, std::span<const std::uint8_t>),
                    void* ctx, std::string& error) {
    std::lock_guard lock(engine().mutex);
    engine().after_fork_check();
    sqlite3* db = nullptr;
    FileSpec def;
    std::int64_t stamp = 0;
    int st = open_connection(file, db, def, stamp);
    if (st != kOk) {
        error = st == kFileNotFound ? "file not found" : "not a record-manager file";
        return st;
    }
    sqlite3_stmt* s = nullptr;
    st = kIoError;
    if (sqlite3_prepare_v2(db, "SELECT data FROM vq_record ORDER BY id", -1, &s, nullptr) == SQLITE_OK) {
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            const auto* b = static_cast<const std::uint8_t*>(sqlite3_column_blob(s, 0));
            each(ctx, std::span<const std::uint8_t>(b, static_cast<std::size_t>(sqlite3_column_bytes(s, 0))));
        }
        if (rc == SQLITE_DONE) st = kOk;
    }
    if (st != kOk) error = sqlite3_errmsg(db);
    sqlite3_finalize(s);
    sqlite3_close_v2(db);
    return st;
}

int insert_records(const std::filesystem::path& file, const std::vector<std::vector<std::uint8_t>>& records,
                   std::string& error) {
    std::lock_guard lock(engine().mutex);
    engine().after_fork_check();
    auto fc = std::make_shared<FileConn>();
    int st = open_connection(file, fc->db, fc->def, fc->stamp);
    if (st != kOk) {
        error = st == kFileNotFound ? "file not found" : "not a record-manager file";
        return st;
    }
    int rc = exec(fc->db, "BEGIN IMMEDIATE");
    if (rc != SQLITE_OK) {
        error = "the file is locked by another process";
        return status_of(rc);
    }
    sqlite3_stmt* ins = fc->insert_stmt();
    st = ins ? kOk : kIoError;
    for (std::size_t i = 0; st == kOk && i < records.size(); ++i) {
        const auto& r = records[i];
        if (r.size() != static_cast<std::size_t>(fc->def.record_length)) {
            error = "record " + std::to_string(i) + ": " + std::to_string(r.size()) + " bytes, the file's records have " +
                    std::to_string(fc->def.record_length);
            st = kDataBufferTooShort;
            break;
        }
        ResetGuard guard{ins};
        std::vector<std::vector<std::uint8_t>> keys;
        sqlite3_bind_blob(ins, 1, r.data(), static_cast<int>(r.size()), SQLITE_STATIC);
        sqlite3_bind_int64(ins, bind_keys(ins, fc->def, r.data(), keys), fc->stamp);
        if (sqlite3_step(ins) != SQLITE_DONE) {
            st = status_of(sqlite3_extended_errcode(fc->db));
            error = "record " + std::to_string(i) + ": " +
                    (st == kDuplicateKey ? std::string("duplicate value of a unique key") : sqlite3_errmsg(fc->db));
        }
    }
    if (st == kOk) {
        rc = exec(fc->db, "COMMIT");
        if (rc != SQLITE_OK) {
            st = status_of(rc);
            error = "commit failed";
        }
    }
    if (st != kOk && !sqlite3_get_autocommit(fc->db)) exec(fc->db, "ROLLBACK");
    return st;
}

}  // namespace vq::rm::detail
