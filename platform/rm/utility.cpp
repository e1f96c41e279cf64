// The record-manager utility's access to a file: its definition and
// records read without writing anything, and records loaded all or none.
#include <mutex>
#include <system_error>

#include "layouts/fields.h"
#include "platform/host/paths.h"
#include "platform/rm/utility.h"
#include "platform/rm/records.h"
#include "platform/rm/sessions.h"
#include "platform/rm/transactions.h"

namespace vq::rm::detail {
namespace {

const char* text_of(int status) {
    // Statuses other than these two share the last text, so a locked store and an I/O error read
    // alike; the caller still gets the number itself as the status.
    return status == kFileNotFound           ? "file not found"
           : status == kNotRecordManagerFile ? "not a record-manager file"
                                             : "cannot open the file";
}

// The file's row: its generation and definition.
int find(sqlite3* db, const StoredName& file, std::int64_t& id, FileDefinition& def) {
    sqlite3_stmt* q = nullptr;
    // This stands when the statement cannot be prepared, for instance on a database that has no
    // vq_files table.
    int status = kNotRecordManagerFile;
    if (sqlite3_prepare_v2(db, "SELECT id, record_length, page_size, file_flags, key_count, layout FROM vq_files"
                               " WHERE path = ?1",
                           -1, &q, nullptr) == SQLITE_OK) {
        // SQLITE_STATIC makes no copy of the identity, so `file` has to outlive the statement,
        // which is finalised before the return.
        sqlite3_bind_text(q, 1, file.identity.data(), static_cast<int>(file.identity.size()), SQLITE_STATIC);
        int rc = sqlite3_step(q);
        if (rc == SQLITE_ROW) {
            // The id is column 0 and the definition is read from column 1 on, so the order of the
            // SELECT list matters.
            id = sqlite3_column_int64(q, 0);
            status = definition_from_row(q, 1, def);
        } else {
            status = rc == SQLITE_DONE ? kFileNotFound : status_of(rc);
        }
    }
    // Finalising a null statement does nothing, so this also serves a failed prepare.
    sqlite3_finalize(q);
    return status;
}

}  // namespace

std::optional<StoredName> stored_name(std::string_view host_path) {
    auto name = file_name(host_path);
    if (!name) return std::nullopt;
    return StoredName{name->root, name->identity};
}

// Climbs from the file's folder until a folder holds a store. With a store in /srv/data,
// /srv/data/varq/datos/x.dat tries /srv/data/varq/datos, then /srv/data/varq, then /srv/data, and
// gives the identity VARQ\DATOS\X.DAT. The file itself need not exist.
std::optional<StoredName> stored_name_of_local(const std::filesystem::path& local) {
    std::error_code ec;
    // Normalising removes "." and ".." by text alone, so neither can turn up among the parts of
    // the identity.
    const std::filesystem::path full = std::filesystem::absolute(local, ec).lexically_normal();
    if (ec || !full.has_filename()) return std::nullopt;
    for (std::filesystem::path root = full.parent_path(); !root.empty(); root = root.parent_path()) {
        if (std::filesystem::is_regular_file(store_path(root), ec)) {
            StoredName name{host::real_root(root), {}};
            for (const auto& part : full.lexically_relative(root)) {
                if (!name.identity.empty()) name.identity += "\\";
                name.identity += fld::upper_case(part.string());
            }
            return name;
        }
        // The parent of the root folder is the root folder itself, so without this stop the climb
        // would never end.
        if (root == root.root_path()) break;
    }
    return std::nullopt;
}

std::vector<std::filesystem::path> store_files(const std::filesystem::path& root) {
    // SQLite forms the first three extra names by adding to the database's name; the last must
    // stay equal to kLockName in writer_lock.cpp. They are listed whether or not they exist.
    const std::string store = store_path(root).string();
    return {store, store + "-wal", store + "-shm", store + "-journal", root / "vq-records.lock"};
}

int read_definition(const StoredName& file, FileDefinition& def, long long& record_count_out, std::string& error) {
    ReadOnlyStore ro;
    std::int64_t id = 0;
    int st = ro.open(file.root);
    if (st == kOk) st = find(ro.db, file, id, def);
    if (st != kOk) {
        error = text_of(st);
        return st;
    }
    sqlite3_stmt* s = nullptr;
    // A table name cannot be a bound parameter, so it is built from the integer id: id 7 reads
    // table f7.
    const std::string sql = "SELECT count(*) FROM f" + std::to_string(id);
    st = kIoError;
    if (sqlite3_prepare_v2(ro.db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW) {
        record_count_out = sqlite3_column_int64(s, 0);
        st = kOk;
    } else {
        // Copied before the statement is finalised, since later calls on the connection may
        // replace SQLite's message.
        error = sqlite3_errmsg(ro.db);
    }
    sqlite3_finalize(s);
    return st;
}

// Hands out records as they are read, so `each` may already have seen some when an error status
// comes back.
int for_each_record(const StoredName& file, void (*each)(void*, std::span<const std::uint8_t>), void* ctx,
                    std::string& error) {
    ReadOnlyStore ro;
    std::int64_t id = 0;
    FileDefinition def;
    int st = ro.open(file.root);
    if (st == kOk) st = find(ro.db, file, id, def);
    if (st != kOk) {
        error = text_of(st);
        return st;
    }
    sqlite3_stmt* s = nullptr;
    const std::string sql = "SELECT data FROM f" + std::to_string(id) + " ORDER BY id";
    st = kIoError;
    if (sqlite3_prepare_v2(ro.db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK) {
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            // The bytes belong to SQLite and last only until the next step; `each` must copy what
            // it wants to keep.
            const auto* b = static_cast<const std::uint8_t*>(sqlite3_column_blob(s, 0));
            each(ctx, std::span<const std::uint8_t>(b, static_cast<std::size_t>(sqlite3_column_bytes(s, 0))));
        }
        // Only SQLITE_DONE means the walk reached its end; a step that fails midway leaves
        // kIoError.
        if (rc == SQLITE_DONE) st = kOk;
    }
    if (st != kOk) error = sqlite3_errmsg(ro.db);
    sqlite3_finalize(s);
    return st;
}

int insert_records(const StoredName& name, const std::vector<std::vector<std::uint8_t>>& records,
                   std::string& error) {
    Engine& e = engine();
    std::lock_guard lock(e.mutex);
    e.after_fork_check();
    int st;
    auto store = e.store(name.root, Store::Open::kExisting, st);
    // When there is no store the lookup is skipped, so `st` still tells why the store was refused.
    std::shared_ptr<StoredFile> file = store ? store->file(name.identity, st) : nullptr;
    if (!file) {
        error = text_of(st);
        return st;
    }
    WriteScope write(store);
    if (write.status() != kOk) {
        error = "the file is locked by another process";
        return write.status();
    }
    sqlite3_stmt* ins = file->insert_stmt();
    st = ins ? kOk : kIoError;
    std::vector<std::vector<std::uint8_t>> keys;
    for (std::size_t i = 0; st == kOk && i < records.size(); ++i) {
        const auto& r = records[i];
        // The length must match exactly: with records of 128 bytes, both 127 and 129 are refused
        // with this status.
        if (r.size() != static_cast<std::size_t>(file->def.record_length)) {
            error = "record " + std::to_string(i) + ": " + std::to_string(r.size()) +
                    " bytes, the file's records have " + std::to_string(file->def.record_length);
            st = kDataBufferTooShort;
            break;
        }
        // Lives for one pass, because SQLite refuses new bindings on a stepped statement until it
        // is reset.
        ResetGuard guard{ins};
        sqlite3_bind_blob(ins, 1, r.data(), static_cast<int>(r.size()), SQLITE_STATIC);
        bind_keys(ins, file->def, r.data(), keys);
        if (sqlite3_step(ins) != SQLITE_DONE) {
            st = failure(*file);
            error = "record " + std::to_string(i) + ": " +
                    (st == kDuplicateKey ? std::string("duplicate value of a unique key") : sqlite3_errmsg(store->db));
        }
    }
    ++file->changes;
    if (st == kOk) {
        // Reached only when every record went in; a refused record leaves the function without
        // this commit.
        st = write.finish(true);
        if (st != kOk) error = "commit failed";
    }
    return st;
}

}  // namespace vq::rm::detail
