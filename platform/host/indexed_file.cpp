/*
 * Keeps fixed-length records in key order in an SQLite database and answers each operation with a
 * two-character status. Opening compares the stored record and key layout with the caller's
 * definition, or writes it into a new file, and then prepares the statements that the later calls
 * reuse. Reads by key, starts and sequential reads share one position in the connection, held as a
 * key and not as an open cursor; writes and rewrites do not move it. Tests can queue statuses that
 * are returned in place of the real operation.
 */
#include "platform/host/indexed_file.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

#include "layouts/fields.h"
#include "platform/host/paths.h"
#include "platform/rm/btrieve.h"

// Layout of one indexed file (an SQLite database, rollback journal, full
// synchronisation):
//   table vq_indexed_file    one row: record_length, key_offset, key_length
//   table vq_indexed_record  k BLOB PRIMARY KEY (the key's bytes), data BLOB
//                            (the record, exactly record_length bytes);
//                            WITHOUT ROWID, so the records lie in key order.

namespace vq::host {
namespace {

constexpr FileStatus kOk{"00"};
constexpr FileStatus kCreated{"05"};
constexpr FileStatus kAtEnd{"10"};
constexpr FileStatus kDuplicate{"22"};
constexpr FileStatus kNotFound{"23"};
constexpr FileStatus kIoError{"30"};
constexpr FileStatus kMissing{"35"};
constexpr FileStatus kRefused{"37"};
constexpr FileStatus kConflict{"39"};
constexpr FileStatus kAlreadyOpen{"41"};
constexpr FileStatus kNotOpen{"42"};
constexpr FileStatus kBadLength{"44"};
constexpr FileStatus kNoPosition{"46"};
constexpr FileStatus kNotReadable{"47"};
constexpr FileStatus kNotWritable{"48"};
constexpr FileStatus kNotRewritable{"49"};

constexpr int kApplicationId = 1448692817;  // marks the handler's files

struct Injection {
    std::string substring;  // upper-cased
    IndexedOp op;
    FileStatus status;
    int count;
};

struct Injections {
    std::mutex mutex;
    std::vector<Injection> list;
};

Injections& injections() {
    static Injections table;
    return table;
}

// The path must arrive upper-cased, as the stored substrings are. Entries are tried in the order
// they were added; the first that fits both operation and path gives its status and loses one
// count, so an entry with count 2 answers two calls and is then gone.
bool injected(std::string_view path_upper, IndexedOp op, FileStatus& status) {
    Injections& t = injections();
    std::lock_guard lock(t.mutex);
    for (auto it = t.list.begin(); it != t.list.end(); ++it) {
        if (it->op != op) continue;
        if (!it->substring.empty() && path_upper.find(it->substring) == std::string_view::npos) continue;
        status = it->status;
        if (--it->count <= 0) t.list.erase(it);
        return true;
    }
    return false;
}

// The key must lie wholly inside the record: in an 87-byte record a 9-byte key may start at 78 (78
// + 9 = 87) but not at 79.
bool sound(const IndexedFile::Definition& d) {
    return d.record_length > 0 && d.record_length <= 65535 && d.key_length > 0 && d.key_length <= 255 &&
           d.key_offset + d.key_length <= d.record_length;
}

int exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

FileStatus status_of(int rc) {
    // The low byte is the primary SQLite code, so an extended code such as 779 is judged as 11,
    // SQLITE_CORRUPT. A lock still held after the busy wait falls to the default and gives "30".
    switch (rc & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT: return kConflict;
        default: return kIoError;
    }
}

}  // namespace

struct IndexedFile::Connection {
    // First: nothing has been read yet, so reading starts at the lowest key. From: the next read
    // may return pos_key itself. After: the next read must go beyond pos_key. EndSeen: the end has
    // been reported. None: a search found nothing. In the last two read_next has no place to go on
    // from.
    enum class Pos { First, From, After, EndSeen, None };
    // The order must match the sql array in prepare, which is indexed by these values; kStmts is
    // the count and stays last.
    enum Stmt { kSelectEqual, kSelectNotLess, kSelectGreater, kSelectFirst, kInsert, kUpdate, kStmts };

    sqlite3* db = nullptr;  // null: an optional file opened input while missing
    Mode mode = Mode::Input;
    std::string path_upper;
    sqlite3_stmt* stmts[kStmts] = {};
    Pos pos = Pos::First;
    std::vector<std::uint8_t> pos_key;

    ~Connection() {
        // Statements go before the connection, because sqlite3_close_v2 puts off the real close
        // while any of them remains. Finalizing a null one does nothing, so a connection that was
        // only partly prepared is released the same way.
        for (sqlite3_stmt*& s : stmts) sqlite3_finalize(s);
        if (db) sqlite3_close_v2(db);
    }

    int prepare() {
        static constexpr const char* sql[kStmts] = {
            "SELECT k, data FROM vq_indexed_record WHERE k = ?1",
            "SELECT k, data FROM vq_indexed_record WHERE k >= ?1 ORDER BY k LIMIT 1",
            "SELECT k, data FROM vq_indexed_record WHERE k > ?1 ORDER BY k LIMIT 1",
            "SELECT k, data FROM vq_indexed_record ORDER BY k LIMIT 1",
            "INSERT INTO vq_indexed_record(k, data) VALUES(?1, ?2)",
            "UPDATE vq_indexed_record SET data = ?2 WHERE k = ?1",
        };
        for (int i = 0; i < kStmts; ++i)
            if (int rc = sqlite3_prepare_v2(db, sql[i], -1, &stmts[i], nullptr); rc != SQLITE_OK) return rc;
        return SQLITE_OK;
    }

    // Runs a select; SQLITE_ROW with the key and record copied out, or
    // SQLITE_DONE when no record answers.
    int fetch(Stmt which, std::span<const std::uint8_t> key, std::vector<std::uint8_t>& found_key,
              std::span<std::uint8_t> record) {
        sqlite3_stmt* s = stmts[which];
        sqlite3_reset(s);
        // SQLITE_STATIC makes SQLite use the caller's bytes without copying them, so they must
        // stay alive through the step. The binding outlasts the reset, which is why each use binds
        // again before stepping. The select of the first record has no parameter.
        if (which != kSelectFirst) sqlite3_bind_blob(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        int rc = sqlite3_step(s);
        if (rc == SQLITE_ROW) {
            auto* k = static_cast<const std::uint8_t*>(sqlite3_column_blob(s, 0));
            // The column pointers are valid only until the statement is stepped or reset, so key
            // and record are copied out before the reset below.
            found_key.assign(k, k + sqlite3_column_bytes(s, 0));
            // An empty span means that only the key is wanted, as start does.
            if (!record.empty()) {
                auto* d = static_cast<const std::uint8_t*>(sqlite3_column_blob(s, 1));
                std::size_t n = static_cast<std::size_t>(sqlite3_column_bytes(s, 1));
                // A stored record of another length is reported as corruption, which the callers
                // turn into status "39".
                if (n != record.size()) rc = SQLITE_CORRUPT;
                else std::memcpy(record.data(), d, n);
            }
        }
        // Ends the read and gives up its lock on the file, so an idle connection does not hold up
        // writers in other processes.
        sqlite3_reset(s);
        return rc;
    }

    int store(Stmt which, std::span<const std::uint8_t> key, std::span<const std::uint8_t> record) {
        sqlite3_stmt* s = stmts[which];
        sqlite3_reset(s);
        sqlite3_bind_blob(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_blob(s, 2, record.data(), static_cast<int>(record.size()), SQLITE_STATIC);
        // No transaction is open here, so the statement is one of its own: SQLITE_DONE means that
        // the change is committed.
        int rc = sqlite3_step(s);
        sqlite3_reset(s);
        return rc;
    }
};

IndexedFile::IndexedFile(Definition definition) : definition_(definition) {}
IndexedFile::~IndexedFile() = default;

bool IndexedFile::is_open() const { return conn_ != nullptr; }

namespace {

// Creates the file owner-only and empty, so that SQLite finds a new
// database there; false when it exists already (another process may have
// made it a moment ago) or cannot be made.
bool make_empty_file(const std::filesystem::path& file, bool& exists) {
    // O_EXCL lets just one process create the file. The others get EEXIST, reported through
    // exists, and can go on to open the file made by the winner.
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        exists = errno == EEXIST;
        return false;
    }
    bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// Checks (and, for a new file, writes) the stored definition.
FileStatus settle_definition(sqlite3* db, const IndexedFile::Definition& d, bool may_initialise) {
    // Only a file about to be initialised needs the write lock from the
    // start; a plain check reads, so a file its owner made read-only opens.
    int rc = exec(db, may_initialise ? "BEGIN IMMEDIATE" : "BEGIN");
    // Of two processes opening the same new file, the second waits at BEGIN IMMEDIATE until the
    // first commits; it then finds the tables and only compares the definition.
    if (rc != SQLITE_OK) return status_of(rc);
    auto fail = [&](FileStatus s) {
        exec(db, "ROLLBACK");
        return s;
    };
    sqlite3_stmt* s = nullptr;
    rc = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_schema", -1, &s, nullptr);
    if (rc != SQLITE_OK) return fail(status_of(rc));
    rc = sqlite3_step(s);
    // -1 marks a failed count, to keep it apart from 0, which means an empty database.
    int objects = rc == SQLITE_ROW ? sqlite3_column_int(s, 0) : -1;
    sqlite3_finalize(s);
    if (objects < 0) return fail(status_of(rc));

    if (objects == 0) {
        // A database with nothing in it: one this handler is making (here
        // or in another process that has not got this far).
        if (!may_initialise) return fail(kConflict);
        // Tables, application id and definition row are made inside the open transaction, so
        // another process sees all of them or none, and a failure rolls back to an empty database.
        std::string ddl =
            "CREATE TABLE vq_indexed_file(record_length INTEGER NOT NULL, key_offset INTEGER NOT NULL,"
            " key_length INTEGER NOT NULL);"
            "CREATE TABLE vq_indexed_record(k BLOB PRIMARY KEY, data BLOB NOT NULL) WITHOUT ROWID;"
            "PRAGMA application_id=" +
            std::to_string(kApplicationId) + ";INSERT INTO vq_indexed_file VALUES(" +
            std::to_string(d.record_length) + "," + std::to_string(d.key_offset) + "," +
            std::to_string(d.key_length) + ");";
        if ((rc = exec(db, ddl.c_str())) != SQLITE_OK) return fail(status_of(rc));
    } else {
        rc = sqlite3_prepare_v2(db, "SELECT record_length, key_offset, key_length FROM vq_indexed_file", -1, &s,
                                nullptr);
        if (rc != SQLITE_OK) return fail(kConflict);  // a database, but not an indexed file of ours
        // All three numbers must agree. A program that defines 80-byte records cannot open a file
        // made for 87-byte ones and gets "39", before any record is touched.
        bool same = sqlite3_step(s) == SQLITE_ROW &&
                    sqlite3_column_int64(s, 0) == static_cast<sqlite3_int64>(d.record_length) &&
                    sqlite3_column_int64(s, 1) == static_cast<sqlite3_int64>(d.key_offset) &&
                    sqlite3_column_int64(s, 2) == static_cast<sqlite3_int64>(d.key_length);
        sqlite3_finalize(s);
        if (!same) return fail(kConflict);
    }
    if ((rc = exec(db, "COMMIT")) != SQLITE_OK) return fail(status_of(rc));
    return kOk;
}

}  // namespace

FileStatus IndexedFile::open(std::string_view host_path, Mode mode) {
    std::string path_upper = fld::upper_case(host_path);
    if (FileStatus s; injected(path_upper, IndexedOp::Open, s)) return answer(s);
    if (conn_) return answer(kAlreadyOpen);
    if (!sound(definition_)) return answer(kIoError);
    std::optional<std::filesystem::path> file = resolve_path(host_path);
    if (!file) return answer(kRefused);
    // A record-manager file of that name is another kind of file.
    if (rm::file_exists(host_path)) return answer(kConflict);

    // Built apart and moved to conn_ only when the open succeeds; an early return destroys it,
    // which closes the database and leaves this object not open.
    auto c = std::make_unique<Connection>();
    c->mode = mode;
    c->path_upper = std::move(path_upper);

    std::error_code ec;
    bool created = false;
    if (!std::filesystem::exists(*file, ec)) {
        // A missing file is an error unless the definition calls it optional. An optional one
        // opens with "05": in input mode without a database, in input-output mode by creating the
        // file.
        if (!definition_.optional) return answer(kMissing);
        if (!std::filesystem::is_directory(file->parent_path(), ec)) return answer(kMissing);
        if (mode == Mode::Input) {
            conn_ = std::move(c);  // reads as an empty file; nothing is made
            return answer(kCreated);
        }
        bool exists = false;
        // When another process made the file after the check above, created stays false, so a
        // later failure here does not remove that file.
        if (make_empty_file(*file, exists)) created = true;
        else if (!exists) return answer(kIoError);
    } else if (!std::filesystem::is_regular_file(*file, ec)) {
        return answer(kConflict);
    }

    // Without SQLITE_OPEN_CREATE SQLite makes no file by itself. SQLITE_OPEN_NOMUTEX leaves the
    // connection without a lock, so two threads must not use it at the same time.
    int rc = sqlite3_open_v2(file->c_str(), &c->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) return answer(status_of(rc));
    sqlite3_busy_timeout(c->db, kBusyWaitMs);
    exec(c->db, "PRAGMA synchronous=FULL");
    if (FileStatus s = settle_definition(c->db, definition_, mode == Mode::InputOutput); !s.ok()) {
        if (created) {
            // The database is closed before its file is removed; only a file created by this call
            // is taken away again.
            c.reset();
            std::filesystem::remove(*file, ec);
        }
        return answer(s);
    }
    if (rc = c->prepare(); rc != SQLITE_OK) return answer(status_of(rc));
    conn_ = std::move(c);
    return answer(created ? kCreated : kOk);
}

FileStatus IndexedFile::close() {
    // An injected status returns before the reset, so the file stays open and a further close is
    // needed.
    if (FileStatus s; conn_ && injected(conn_->path_upper, IndexedOp::Close, s)) return answer(s);
    if (!conn_) return answer(kNotOpen);
    conn_.reset();
    return answer(kOk);
}

FileStatus IndexedFile::read(std::span<std::uint8_t> record) {
    if (!conn_) return answer(kNotReadable);
    if (FileStatus s; injected(conn_->path_upper, IndexedOp::Read, s)) return answer(s);
    if (record.size() < definition_.record_length) return answer(kBadLength);
    Connection& c = *conn_;
    // A longer buffer is accepted, and its bytes past the record length are left as they were.
    record = record.first(definition_.record_length);
    if (!c.db) {
        c.pos = Connection::Pos::None;
        return answer(kNotFound);
    }
    std::vector<std::uint8_t> key(record.begin() + definition_.key_offset,
                                  record.begin() + definition_.key_offset + definition_.key_length);
    std::vector<std::uint8_t> found;
    // Read into a separate buffer, so the caller's record stays unchanged when the key is not
    // found or the read fails.
    std::vector<std::uint8_t> into(definition_.record_length);
    int rc = c.fetch(Connection::kSelectEqual, key, found, into);
    if (rc == SQLITE_DONE) {
        // A failed search gives up the position: a read_next straight after it answers "46".
        c.pos = Connection::Pos::None;
        return answer(kNotFound);
    }
    if (rc != SQLITE_ROW) return answer(status_of(rc));
    std::memcpy(record.data(), into.data(), into.size());
    // A following read_next goes on with the next higher key and does not repeat this record.
    c.pos = Connection::Pos::After;
    c.pos_key = std::move(found);
    return answer(kOk);
}

FileStatus IndexedFile::start(std::span<const std::uint8_t> record, Start how) {
    if (!conn_) return answer(kNotReadable);
    if (FileStatus s; injected(conn_->path_upper, IndexedOp::Start, s)) return answer(s);
    if (record.size() < definition_.record_length) return answer(kBadLength);
    Connection& c = *conn_;
    if (!c.db) {
        c.pos = Connection::Pos::None;
        return answer(kNotFound);
    }
    auto key = record.subspan(definition_.key_offset, definition_.key_length);
    Connection::Stmt which = how == Start::Equal     ? Connection::kSelectEqual
                             : how == Start::Greater ? Connection::kSelectGreater
                                                     : Connection::kSelectNotLess;
    std::vector<std::uint8_t> found;
    int rc = c.fetch(which, key, found, {});
    if (rc == SQLITE_DONE) {
        c.pos = Connection::Pos::None;
        return answer(kNotFound);
    }
    if (rc != SQLITE_ROW) return answer(status_of(rc));
    // The key kept is the one found, not the one asked for. With keys 10, 20 and 30, a Greater
    // start on 20 keeps 30; read_next then asks for 30 or higher and returns record 30, and the
    // call after that reports the end.
    c.pos = Connection::Pos::From;
    c.pos_key = std::move(found);
    return answer(kOk);
}

FileStatus IndexedFile::read_next(std::span<std::uint8_t> record) {
    if (!conn_) return answer(kNotReadable);
    if (FileStatus s; injected(conn_->path_upper, IndexedOp::ReadNext, s)) return answer(s);
    if (record.size() < definition_.record_length) return answer(kBadLength);
    Connection& c = *conn_;
    using Pos = Connection::Pos;
    // The end is reported once: the first read past the last record gives "10", a further one
    // "46", until a read or start finds a record again.
    if (c.pos == Pos::None || c.pos == Pos::EndSeen) {
        c.pos = Pos::None;
        return answer(kNoPosition);
    }
    if (!c.db) {
        c.pos = Pos::EndSeen;
        return answer(kAtEnd);
    }
    // Each call searches afresh from the kept key, so a record added beyond the position between
    // two calls is still met in its order.
    Connection::Stmt which = c.pos == Pos::First  ? Connection::kSelectFirst
                             : c.pos == Pos::From ? Connection::kSelectNotLess
                                                  : Connection::kSelectGreater;
    std::vector<std::uint8_t> found;
    std::vector<std::uint8_t> into(definition_.record_length);
    int rc = c.fetch(which, c.pos_key, found, into);
    if (rc == SQLITE_DONE) {
        c.pos = Pos::EndSeen;
        return answer(kAtEnd);
    }
    // The position is not moved on such a failure, so the next call tries the same place again.
    if (rc != SQLITE_ROW) return answer(status_of(rc));
    std::memcpy(record.data(), into.data(), into.size());
    c.pos = Pos::After;
    c.pos_key = std::move(found);
    return answer(kOk);
}

FileStatus IndexedFile::write(std::span<const std::uint8_t> record) {
    // Input-output mode always has a database behind it, since only input mode opens without one;
    // store therefore needs no check for a null connection.
    if (!conn_ || conn_->mode != Mode::InputOutput) return answer(kNotWritable);
    if (FileStatus s; injected(conn_->path_upper, IndexedOp::Write, s)) return answer(s);
    if (record.size() < definition_.record_length) return answer(kBadLength);
    record = record.first(definition_.record_length);
    int rc = conn_->store(Connection::kInsert, record.subspan(definition_.key_offset, definition_.key_length), record);
    if (rc == SQLITE_DONE) return answer(kOk);
    // The key is the table's primary key, so a second record with the same key is refused with
    // "22" and the first one stays as it was.
    if ((rc & 0xff) == SQLITE_CONSTRAINT) return answer(kDuplicate);
    return answer(status_of(rc));
}

FileStatus IndexedFile::rewrite(std::span<const std::uint8_t> record) {
    if (!conn_ || conn_->mode != Mode::InputOutput) return answer(kNotRewritable);
    if (FileStatus s; injected(conn_->path_upper, IndexedOp::Rewrite, s)) return answer(s);
    if (record.size() < definition_.record_length) return answer(kBadLength);
    record = record.first(definition_.record_length);
    int rc = conn_->store(Connection::kUpdate, record.subspan(definition_.key_offset, definition_.key_length), record);
    if (rc != SQLITE_DONE) return answer(status_of(rc));
    // An update that matches no row also ends in SQLITE_DONE, so the count of changed rows is what
    // tells a missing key. The row is found by the key inside the new record, so a rewrite cannot
    // change a record's key.
    return answer(sqlite3_changes(conn_->db) == 0 ? kNotFound : kOk);
}

void inject_indexed_status(std::string_view file_name_substring, IndexedOp op, FileStatus status, int count) {
    if (count <= 0) return;
    Injections& t = injections();
    std::lock_guard lock(t.mutex);
    // Added at the end, so of two entries that fit the same call the older is used up first.
    t.list.push_back({fld::upper_case(file_name_substring), op, status, count});
}

void clear_indexed_injections() {
    Injections& t = injections();
    std::lock_guard lock(t.mutex);
    t.list.clear();
}

}  // namespace vq::host
