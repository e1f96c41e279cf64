// The record manager's engine: sessions, files and operations on SQLite.
// See btrieve.h for what it promises and engine.h for the file layout.
#include <pthread.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <unordered_map>
#include <utility>

#include "layouts/fields.h"
#include "platform/host/paths.h"
#include "platform/rm/btrieve.h"
#include "platform/rm/engine.h"

namespace vq::rm {
namespace detail {

// The value of key `k` of a full record, into `out`.
void build_key(const KeySpec& k, const std::uint8_t* record, int record_length, std::vector<std::uint8_t>& out) {
    out.resize(k.length());
    k.copy_value(std::span(record, static_cast<std::size_t>(record_length)), out);
}

namespace {

// The create buffer in its stored form: 6 bytes per segment.
std::vector<std::uint8_t> stored_segments(const FileSpec& d) {
    std::vector<std::uint8_t> b;
    for (const auto& k : d.keys)
        for (const auto& s : k.segments) {
            std::uint8_t six[6];
            put16(six, s.position);
            put16(six + 2, s.length);
            put16(six + 4, s.flags);
            b.insert(b.end(), six, six + 6);
        }
    return b;
}

// Rebuilds a create buffer (16 + 16 per segment) from the stored row.
std::vector<std::uint8_t> spec_from_stored(int record_length, int page_size, int file_flags, int key_count,
                                           std::span<const std::uint8_t> segs) {
    std::vector<std::uint8_t> spec(16 + 16 * (segs.size() / 6), 0);
    put16(&spec[0], record_length);
    put16(&spec[2], page_size);
    put16(&spec[4], key_count);
    put16(&spec[10], file_flags);
    for (std::size_t i = 0; i < segs.size() / 6; ++i) std::memcpy(&spec[16 + 16 * i], &segs[6 * i], 6);
    return spec;
}

// --- SQLite helpers ----------------------------------------------------------

class Stmt {
public:
    Stmt() = default;
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    ~Stmt() { finalize(); }
    void finalize() {
        if (s_) sqlite3_finalize(s_);
        s_ = nullptr;
    }
    bool prepare(sqlite3* db, const std::string& sql) {
        finalize();
        return sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s_, nullptr) == SQLITE_OK;
    }
    sqlite3_stmt* get() const { return s_; }
    explicit operator bool() const { return s_ != nullptr; }

private:
    sqlite3_stmt* s_ = nullptr;
};

// Resets a statement when the operation is done with it, so no read or
// write transaction outlives the call.
struct ResetGuard {
    sqlite3_stmt* s;
    ~ResetGuard() {
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
};

int status_of(int rc) {
    switch (rc & 0xff) {
        case SQLITE_OK:
        case SQLITE_DONE:
        case SQLITE_ROW: return kOk;
        case SQLITE_BUSY:
        case SQLITE_LOCKED: return kLocked;
        case SQLITE_CONSTRAINT: return kDuplicateKey;
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT: return kNotRecordManagerFile;
        case SQLITE_CANTOPEN: return kFileNotFound;
        default: return kIoError;
    }
}

int exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

std::string col(int k) { return "k" + std::to_string(k); }

// Kinds of prepared read per key.  A step along a key with duplicates is
// two seeks: the next equal key with a later insertion counter, else the
// next greater key; each is one exact index seek, however long the chain
// of duplicates.
enum Kind { kEq, kGe, kGt, kLe, kLt, kFirst, kLast, kNextEqual, kPrevEqual, kKinds };

std::string read_sql(int key, Kind kind) {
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

void configure(sqlite3* db) {
    sqlite3_busy_timeout(db, kBusyWaitMs);
    exec(db, "PRAGMA synchronous=FULL");
    exec(db, "PRAGMA mmap_size=268435456");
    // Statement journals (kept while an insert inside a transaction checks
    // its unique keys) stay in memory: on disk they cost two writes per
    // changed page, and they are never needed after the process ends.
    exec(db, "PRAGMA temp_store=MEMORY");
    // Up to 64 MiB of pages kept per open file; the cache grows only with
    // the pages a process touches.  A large load into keyed files (several
    // secondary keys inserted in no order) then rewrites far fewer pages.
    exec(db, "PRAGMA cache_size=-65536");
}

// --- One file, as this process holds it open ---------------------------------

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
int failure(FileConn& fc) {
    int ext = sqlite3_extended_errcode(fc.db);
    if (((ext & 0xff) == SQLITE_ERROR || (ext & 0xff) == SQLITE_SCHEMA || ext == SQLITE_OK) && fc.replaced())
        return kNotOpen;
    return ext == SQLITE_OK ? kIoError : status_of(ext);
}

// Reads the stored definition of an open connection.
int load_definition(sqlite3* db, FileSpec& def, std::int64_t& stamp) {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT record_length, page_size, file_flags, key_count, spec, stamp FROM vq_file",
                                -1, &s, nullptr);
    if (rc != SQLITE_OK) {
        int ext = sqlite3_extended_errcode(db);
        return (ext & 0xff) == SQLITE_BUSY ? kLocked
               : (ext & 0xff) == SQLITE_ERROR ? kNotRecordManagerFile  // no such table
                                               : status_of(ext);
    }
    int status = kNotRecordManagerFile;
    rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
        const auto* b = static_cast<const std::uint8_t*>(sqlite3_column_blob(s, 4));
        std::span<const std::uint8_t> segs(b, static_cast<std::size_t>(sqlite3_column_bytes(s, 4)));
        auto spec = spec_from_stored(sqlite3_column_int(s, 0), sqlite3_column_int(s, 1), sqlite3_column_int(s, 2),
                                     sqlite3_column_int(s, 3), segs);
        status = FileSpec::parse(spec, def) == kOk ? kOk : kNotRecordManagerFile;
        stamp = sqlite3_column_int64(s, 5);
    } else if (rc != SQLITE_DONE) {
        status = status_of(rc);
    }
    sqlite3_finalize(s);
    return status;
}

// Opens a connection to an existing file for reading and writing.
int open_connection(const std::filesystem::path& file, sqlite3*& db, FileSpec& def, std::int64_t& stamp) {
    db = nullptr;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return kFileNotFound;
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close_v2(db);
        db = nullptr;
        return kIoError;
    }
    configure(db);
    int status = load_definition(db, def, stamp);
    if (status != kOk) {
        sqlite3_close_v2(db);
        db = nullptr;
    }
    return status;
}

// --- Sessions and the process's state ----------------------------------------

constexpr std::uint8_t kMagic[4] = {'V', 'Q', 'R', 'M'};

enum class Pos { kNone, kAt, kAfterEnd, kBeforeStart };

struct Session {
    std::shared_ptr<FileConn> conn;
    std::uint64_t generation = 0;
    std::string host_path;  // as given to open, upper-cased (for the test hook)
    std::uint64_t last_use = 0;
    int key_path = -1;
    Pos pos = Pos::kNone;
    std::vector<std::uint8_t> pos_key;
    std::int64_t pos_id = 0;
    bool current = false;
    std::int64_t current_id = 0;
    std::vector<std::uint8_t> current_data;
    std::vector<std::uint8_t> search;  // scratch of a get, kept for its capacity

    void lose_position() {
        pos = Pos::kNone;
        current = false;
    }
};

struct Injection {
    std::string substring;  // upper-cased
    int op;
    int status;
    int count;
};

struct Engine {
    std::mutex mutex;
    pid_t pid = getpid();
    std::uint64_t next_id = std::random_device{}() | 1;
    std::uint64_t clock = 0;
    std::unordered_map<std::uint64_t, Session> sessions;
    std::map<std::string, std::weak_ptr<FileConn>> files;
    bool transaction = false;
    std::vector<std::shared_ptr<FileConn>> transaction_files;
    std::vector<Injection> injections;
    std::uint64_t undone = 0;  // see undone_transactions()

    // After fork() the child holds copies of the parent's sessions and
    // connections; they are the parent's, so the child drops them unused.
    // A fork handler marks the child, so a call costs no system call to
    // find out; the process id then settles it.
    void after_fork_check() {
        if (!forked.load(std::memory_order_relaxed)) return;
        forked.store(false, std::memory_order_relaxed);
        pid_t now = getpid();
        if (now == pid) return;
        // Closing a connection of the parent's here could disturb the
        // parent's locks: they are kept, unused, for the life of the child.
        static auto* inherited = new std::vector<std::shared_ptr<FileConn>>;
        for (auto& [id, s] : sessions)
            if (s.conn) inherited->push_back(s.conn);
        for (auto& f : transaction_files) inherited->push_back(f);
        sessions.clear();
        transaction_files.clear();
        transaction = false;
        files.clear();
        pid = now;
        ++undone;
    }
    static inline std::atomic<bool> forked{false};
    static void mark_forked() { forked.store(true, std::memory_order_relaxed); }
};

void close_everything();

// SQLite's memory statistics take a global mutex on every allocation (a
// few per statement step); nothing here reads them.  Set while the
// library loads, before SQLite is first initialised; when it already is,
// the call is refused and the statistics stay on.
const bool memory_statistics_off = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;

Engine& engine() {
    static Engine* e = [] {
        auto* fresh = new Engine;  // outlives static destructors of callers
        pthread_atfork(nullptr, nullptr, &Engine::mark_forked);
        std::atexit(close_everything);
        return fresh;
    }();
    return *e;
}

// At the end of the process every file still open is closed, so its log
// is folded into the file; a transaction still open is rolled back.  A
// child made by fork() leaves its parent's connections alone.
void close_everything() {
    Engine& e = engine();
    if (!e.mutex.try_lock()) return;
    if (getpid() == e.pid) {
        for (auto& fc : e.transaction_files)
            if (fc->in_transaction) exec(fc->db, "ROLLBACK");
        e.transaction_files.clear();
        e.transaction = false;
        e.sessions.clear();
        e.files.clear();
    }
    e.mutex.unlock();
}

// The path text of an open, create or close: the key buffer up to the
// first blank or binary zero.
std::string path_text(std::span<const std::uint8_t> key) {
    std::string p;
    for (std::uint8_t b : key) {
        if (b == ' ' || b == 0) break;
        p.push_back(static_cast<char>(b));
    }
    return p;
}

std::optional<std::filesystem::path> local_path(const std::string& text) {
    if (text.empty()) return std::nullopt;
    auto p = host::resolve_path(text);
    if (!p) return std::nullopt;
    std::error_code ec;
    auto canon = std::filesystem::weakly_canonical(*p, ec);
    return ec ? *p : canon;
}

std::uint64_t handle_of(const std::uint8_t* block) {
    if (std::memcmp(block, kMagic, 4) != 0) return 0;
    std::uint32_t pid;
    std::memcpy(&pid, block + 4, 4);
    if (pid != static_cast<std::uint32_t>(engine().pid)) return 0;
    std::uint64_t id;
    std::memcpy(&id, block + 8, 8);
    return id;
}

void write_handle(std::uint8_t* block, std::uint64_t id) {
    std::memset(block, 0, kPositionBlockSize);
    std::memcpy(block, kMagic, 4);
    auto pid = static_cast<std::uint32_t>(engine().pid);
    std::memcpy(block + 4, &pid, 4);
    std::memcpy(block + 8, &id, 8);
}

Session* find_session(const std::uint8_t* block) {
    if (!block) return nullptr;
    Engine& e = engine();
    auto it = e.sessions.find(handle_of(block));
    if (it == e.sessions.end()) return nullptr;
    Session& s = it->second;
    if (s.generation != s.conn->generation) {  // the file was replaced
        e.sessions.erase(it);
        return nullptr;
    }
    s.last_use = ++e.clock;
    return &s;
}

void close_session(std::uint8_t* block) {
    engine().sessions.erase(handle_of(block));
    std::memset(block, 0, kPositionBlockSize);
}

// Sessions whose blocks were abandoned are reclaimed oldest first.
void reclaim_sessions() {
    Engine& e = engine();
    while (e.sessions.size() >= kSessionLimit) {
        auto oldest = e.sessions.begin();
        for (auto it = e.sessions.begin(); it != e.sessions.end(); ++it)
            if (it->second.last_use < oldest->second.last_use) oldest = it;
        e.sessions.erase(oldest);
    }
}

std::shared_ptr<FileConn> connection(const std::filesystem::path& file, int& status) {
    Engine& e = engine();
    std::string key = file.string();
    if (auto it = e.files.find(key); it != e.files.end())
        if (auto live = it->second.lock()) {
            // Held open by another session of this process: the file must
            // still be there, and a replacement by another process is taken
            // in before a new session starts on it.
            std::error_code ec;
            if (!std::filesystem::is_regular_file(file, ec)) {
                status = kFileNotFound;
                return nullptr;
            }
            live->replaced();
            status = kOk;
            return live;
        }
    auto fc = std::make_shared<FileConn>();
    fc->canonical = key;
    status = open_connection(file, fc->db, fc->def, fc->stamp);
    if (status != kOk) return nullptr;
    e.files[key] = fc;
    return fc;
}

// Inside a transaction every file joins it at its first use.
int join_transaction(const std::shared_ptr<FileConn>& fc) {
    Engine& e = engine();
    if (!e.transaction || fc->in_transaction) return kOk;
    int rc = exec(fc->db, "BEGIN IMMEDIATE");
    if (rc != SQLITE_OK) return status_of(rc);
    fc->in_transaction = true;
    e.transaction_files.push_back(fc);
    return kOk;
}

// --- Operations ---------------------------------------------------------------

int op_open(std::uint8_t* block, std::span<std::uint8_t> key, int key_number) {
    Engine& e = engine();
    if (find_session(block)) close_session(block);  // the new open replaces it
    if (key_number != 0 && key_number != -1) return kInvalidKeyNumber;
    std::string text = path_text(key);
    auto file = local_path(text);
    if (!file) return kFileNotFound;
    int status;
    auto fc = connection(*file, status);
    if (!fc) return status;
    reclaim_sessions();
    std::uint64_t id = e.next_id++;
    Session& s = e.sessions[id];
    s.conn = fc;
    s.generation = fc->generation;
    s.host_path = fld::upper(text);
    s.last_use = ++e.clock;
    write_handle(block, id);
    return kOk;
}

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

// Copies a found record to the caller and makes it the current one.
int deliver(Session& s, int key, sqlite3_stmt* st, std::span<std::uint8_t> data, std::uint16_t& data_length,
            std::span<std::uint8_t> keybuf) {
    const FileSpec& def = s.conn->def;
    const auto* blob = static_cast<const std::uint8_t*>(sqlite3_column_blob(st, 1));
    int n = sqlite3_column_bytes(st, 1);
    if (n != def.record_length || !blob) {
        s.lose_position();
        return kIoError;
    }
    s.pos_key.clear();
    build_key(def.keys[key], blob, n, s.pos_key);
    s.current_data.assign(blob, blob + n);
    s.current_id = sqlite3_column_int64(st, 0);
    s.current = true;
    s.key_path = key;
    s.pos = Pos::kAt;
    s.pos_id = s.current_id;
    std::memcpy(data.data(), s.current_data.data(), static_cast<std::size_t>(n));
    // After the record: the key buffer may lie on the data buffer.
    std::memmove(keybuf.data(), s.pos_key.data(), s.pos_key.size());
    data_length = static_cast<std::uint16_t>(n);
    return kOk;
}

int op_get(Session& s, int op, std::span<std::uint8_t> data, std::uint16_t& data_length,
           std::span<std::uint8_t> keybuf, int key_number) {
    FileConn& fc = *s.conn;
    const FileSpec& def = fc.def;
    bool step = op == kGetNext || op == kGetPrevious;
    int key = step ? s.key_path : key_number;
    if (step && (s.pos == Pos::kNone || key < 0)) {
        s.current = false;
        return kNoCurrentRecord;
    }
    if (key < 0 || key >= static_cast<int>(def.keys.size())) {
        s.lose_position();
        return kInvalidKeyNumber;
    }
    const KeySpec& kd = def.keys[key];
    if (keybuf.size() < kd.length()) {
        s.lose_position();
        return kKeyBufferTooShort;
    }
    if (std::min<std::size_t>(data_length, data.size()) < static_cast<std::size_t>(def.record_length)) {
        s.lose_position();
        return kDataBufferTooShort;
    }
    if (int st = join_transaction(s.conn); st != kOk) {
        s.current = false;
        return st;
    }

    if (op == kGetNext && s.pos == Pos::kAfterEnd) {
        s.current = false;
        return kEndOfFile;
    }
    if (op == kGetPrevious && s.pos == Pos::kBeforeStart) {
        s.current = false;
        return kEndOfFile;
    }
    // The seeks that make up the operation, tried in order until one finds a
    // record; `from_key` seeks bind the key buffer, `from_position` the
    // position (key and insertion counter).
    Kind seeks[2];
    int n_seeks = 1;
    bool from_position = false;
    switch (op) {
        case kGetEqual: seeks[0] = kEq; break;
        case kGetGreater: seeks[0] = kGt; break;
        case kGetGreaterOrEqual: seeks[0] = kGe; break;
        case kGetLess: seeks[0] = kLt; break;
        case kGetLessOrEqual: seeks[0] = kLe; break;
        case kGetFirst: seeks[0] = kFirst; break;
        case kGetLast: seeks[0] = kLast; break;
        case kGetNext:
            from_position = true;
            if (s.pos == Pos::kBeforeStart) seeks[0] = kFirst;
            else if (kd.duplicates) seeks[0] = kNextEqual, seeks[1] = kGt, n_seeks = 2;
            else seeks[0] = kGt;
            break;
        case kGetPrevious:
            from_position = true;
            if (s.pos == Pos::kAfterEnd) seeks[0] = kLast;
            else if (kd.duplicates) seeks[0] = kPrevEqual, seeks[1] = kLt, n_seeks = 2;
            else seeks[0] = kLt;
            break;
    }
    // The search value is copied out first: a found record may overwrite
    // the key buffer (and the position) before the statement is reset.
    std::vector<std::uint8_t>& search = s.search;
    if (!from_position && seeks[0] != kFirst && seeks[0] != kLast)
        search.assign(keybuf.begin(), keybuf.begin() + static_cast<std::ptrdiff_t>(kd.length()));
    else if (from_position)
        search = s.pos_key;
    for (int i = 0; i < n_seeks; ++i) {
        sqlite3_stmt* st = fc.read(key, seeks[i]);
        if (!st) {
            s.lose_position();
            return failure(fc);
        }
        ResetGuard guard{st};
        if (seeks[i] != kFirst && seeks[i] != kLast)
            sqlite3_bind_blob(st, 1, search.data(), static_cast<int>(search.size()), SQLITE_STATIC);
        if (seeks[i] == kNextEqual || seeks[i] == kPrevEqual) sqlite3_bind_int64(st, 2, s.pos_id);
        int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) return deliver(s, key, st, data, data_length, keybuf);
        if (rc != SQLITE_DONE) {
            s.lose_position();
            return failure(fc);
        }
    }
    if (step) {
        // The walk stands past the end it met: a step back finds the
        // record it last delivered.
        s.current = false;
        s.pos = op == kGetNext ? Pos::kAfterEnd : Pos::kBeforeStart;
        return kEndOfFile;
    }
    s.lose_position();
    return op == kGetEqual ? kKeyNotFound : kEndOfFile;
}

int bind_keys(sqlite3_stmt* st, const FileSpec& def, const std::uint8_t* record,
              std::vector<std::vector<std::uint8_t>>& keys) {
    keys.assign(def.keys.size(), {});
    for (std::size_t k = 0; k < def.keys.size(); ++k) {
        build_key(def.keys[k], record, def.record_length, keys[k]);
        sqlite3_bind_blob(st, static_cast<int>(k) + 2, keys[k].data(), static_cast<int>(keys[k].size()),
                          SQLITE_STATIC);
    }
    return static_cast<int>(def.keys.size()) + 2;  // the next parameter
}

int op_insert(Session& s, std::span<std::uint8_t> data, std::uint16_t& data_length, std::span<std::uint8_t> keybuf,
              int key_number) {
    FileConn& fc = *s.conn;
    const FileSpec& def = fc.def;
    if (data_length != def.record_length || data.size() < static_cast<std::size_t>(def.record_length))
        return kDataBufferTooShort;
    if (key_number < 0 || key_number >= static_cast<int>(def.keys.size())) return kInvalidKeyNumber;
    if (keybuf.size() < def.keys[key_number].length()) return kKeyBufferTooShort;
    if (int st = join_transaction(s.conn); st != kOk) return st;
    sqlite3_stmt* st = fc.insert_stmt();
    if (!st) return failure(fc);
    // The record is copied first: the key write-back may overwrite the
    // caller's area.
    std::vector<std::uint8_t> record(data.begin(), data.begin() + def.record_length);
    std::vector<std::vector<std::uint8_t>> keys;
    {
        ResetGuard guard{st};
        sqlite3_bind_blob(st, 1, record.data(), def.record_length, SQLITE_STATIC);
        int next = bind_keys(st, def, record.data(), keys);
        sqlite3_bind_int64(st, next, fc.stamp);
        int rc = sqlite3_step(st);
        if (rc != SQLITE_DONE) return failure(fc);
        if (sqlite3_changes(fc.db) == 0) {
            fc.replaced();
            return kNotOpen;  // the file was replaced under this session
        }
    }
    s.current_id = sqlite3_last_insert_rowid(fc.db);
    s.current_data = std::move(record);
    s.current = true;
    s.key_path = key_number;
    s.pos = Pos::kAt;
    s.pos_key = keys[key_number];
    s.pos_id = s.current_id;
    std::memmove(keybuf.data(), s.pos_key.data(), s.pos_key.size());
    return kOk;
}

int op_update(Session& s, std::span<std::uint8_t> data, std::uint16_t data_length) {
    FileConn& fc = *s.conn;
    const FileSpec& def = fc.def;
    if (!s.current) return kNoCurrentRecord;
    if (data_length != def.record_length || data.size() < static_cast<std::size_t>(def.record_length))
        return kDataBufferTooShort;
    std::vector<std::uint8_t> record(data.begin(), data.begin() + def.record_length);
    std::vector<std::uint8_t> before, after;
    for (const auto& kd : def.keys) {
        if (kd.modifiable) continue;
        before.clear();
        after.clear();
        build_key(kd, s.current_data.data(), def.record_length, before);
        build_key(kd, record.data(), def.record_length, after);
        if (before != after) return kKeyNotModifiable;
    }
    if (int st = join_transaction(s.conn); st != kOk) return st;
    sqlite3_stmt* st = fc.update_stmt();
    if (!st) return failure(fc);
    std::vector<std::vector<std::uint8_t>> keys;
    {
        ResetGuard guard{st};
        sqlite3_bind_blob(st, 1, record.data(), def.record_length, SQLITE_STATIC);
        int next = bind_keys(st, def, record.data(), keys);
        sqlite3_bind_int64(st, next, s.current_id);
        sqlite3_bind_blob(st, next + 1, s.current_data.data(), static_cast<int>(s.current_data.size()),
                          SQLITE_STATIC);
        sqlite3_bind_int64(st, next + 2, fc.stamp);
        int rc = sqlite3_step(st);
        if (rc != SQLITE_DONE) return failure(fc);
        // Nothing changed: the record was changed or deleted elsewhere since
        // it was read, or the whole file was replaced.
        if (sqlite3_changes(fc.db) == 0) return fc.replaced() ? kNotOpen : kConflict;
    }
    s.current_data = std::move(record);
    if (s.key_path >= 0 && s.pos == Pos::kAt && s.pos_id == s.current_id) s.pos_key = keys[s.key_path];
    return kOk;
}

int op_delete(Session& s) {
    FileConn& fc = *s.conn;
    if (!s.current) return kNoCurrentRecord;
    if (int st = join_transaction(s.conn); st != kOk) return st;
    sqlite3_stmt* st = fc.erase_stmt();
    if (!st) return failure(fc);
    ResetGuard guard{st};
    sqlite3_bind_int64(st, 1, s.current_id);
    sqlite3_bind_blob(st, 2, s.current_data.data(), static_cast<int>(s.current_data.size()), SQLITE_STATIC);
    sqlite3_bind_int64(st, 3, fc.stamp);
    int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE) return failure(fc);
    if (sqlite3_changes(fc.db) == 0) return fc.replaced() ? kNotOpen : kConflict;
    s.current = false;  // the walk goes on from where the record stood
    return kOk;
}

int record_count(FileConn& fc, long long& n) {
    sqlite3_stmt* st = fc.count_stmt();
    if (!st) return kIoError;
    ResetGuard guard{st};
    int rc = sqlite3_step(st);
    if (rc != SQLITE_ROW) return status_of(rc);
    n = sqlite3_column_int64(st, 0);
    return kOk;
}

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

int op_end_transaction(bool commit) {
    Engine& e = engine();
    if (!e.transaction) return kNoTransaction;
    int status = kOk;
    if (!commit) ++e.undone;
    for (auto& fc : e.transaction_files) {
        if (!fc->in_transaction) continue;
        if (commit && status != kOk) ++e.undone;  // a failed commit rolls the rest back
        int rc = exec(fc->db, commit && status == kOk ? "COMMIT" : "ROLLBACK");
        if (rc != SQLITE_OK) {
            if (status == kOk) status = status_of(rc);
            ++e.undone;
            if (!sqlite3_get_autocommit(fc->db)) exec(fc->db, "ROLLBACK");
        }
        fc->in_transaction = false;
    }
    e.transaction_files.clear();
    e.transaction = false;
    return status;
}

CallObserver& call_observer() {
    static CallObserver o;
    return o;
}

bool injected(std::string_view path_upper, int op, int& status) {
    Engine& e = engine();
    for (auto it = e.injections.begin(); it != e.injections.end(); ++it) {
        if (it->op != op) continue;
        if (!it->substring.empty() && path_upper.find(it->substring) == std::string_view::npos) continue;
        status = it->status;
        if (--it->count <= 0) e.injections.erase(it);
        return true;
    }
    return false;
}

}  // namespace

// --- The utility's access ---------------------------------------------------------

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

}  // namespace detail

// --- The public entry -----------------------------------------------------------

int call(int op, std::uint8_t* block, std::span<std::uint8_t> data, std::uint16_t& data_length,
         std::span<std::uint8_t> key, int key_number, ca::CommonArea /*c: client text and number, not used*/) {
    using namespace detail;
    Engine& e = engine();
    std::lock_guard lock(e.mutex);
    e.after_fork_check();

    bool needs_block = !(op == kBeginTransaction || op == kEndTransaction || op == kAbortTransaction ||
                         op == kCreate);
    if (needs_block && !block) return kNotOpen;

    if (CallObserver& o = call_observer(); o) {
        std::string path;
        if (op == kOpen || op == kCreate)
            path = path_text(key);
        else if (block)
            if (Session* s = find_session(block)) path = s->host_path;
        o(op, path, key_number);
    }

    if (!e.injections.empty()) {
        std::string path;
        if (op == kOpen || op == kCreate)
            path = fld::upper(path_text(key));
        else if (block)
            if (Session* s = find_session(block)) path = s->host_path;
        int status;
        if (injected(path, op, status)) return status;
    }

    switch (op) {
        case kOpen: return op_open(block, key, key_number);
        case kCreate:
            return op_create(std::span<const std::uint8_t>(data.data(), std::min<std::size_t>(data_length, data.size())),
                             key);
        case kBeginTransaction:
            if (e.transaction) return kTransactionActive;
            e.transaction = true;
            return kOk;
        case kEndTransaction: return op_end_transaction(true);
        case kAbortTransaction: return op_end_transaction(false);
        default: break;
    }

    Session* s = find_session(block);
    switch (op) {
        case kClose:
            if (!s) return kNotOpen;
            close_session(block);
            return kOk;
        case kInsert: return s ? op_insert(*s, data, data_length, key, key_number) : kNotOpen;
        case kUpdate: return s ? op_update(*s, data, data_length) : kNotOpen;
        case kDelete: return s ? op_delete(*s) : kNotOpen;
        case kGetEqual:
        case kGetNext:
        case kGetPrevious:
        case kGetGreater:
        case kGetGreaterOrEqual:
        case kGetLess:
        case kGetLessOrEqual:
        case kGetFirst:
        case kGetLast: return s ? op_get(*s, op, data, data_length, key, key_number) : kNotOpen;
        case kStat: return s ? op_stat(*s, data, data_length) : kNotOpen;
        case kUnlock: return s ? kOk : kNotOpen;  // no lock is ever held
        default: return kInvalidOperation;
    }
}

void inject_status(std::string_view file_name_substring, int op, int status, int count) {
    auto& e = detail::engine();
    std::lock_guard lock(e.mutex);
    if (count <= 0) return;
    e.injections.push_back({fld::upper(file_name_substring), op, status, count});
}

std::uint64_t undone_transactions() {
    auto& e = detail::engine();
    std::lock_guard lock(e.mutex);
    e.after_fork_check();
    return e.undone;
}

void set_call_observer(CallObserver observer) {
    std::lock_guard lock(detail::engine().mutex);
    detail::call_observer() = std::move(observer);
}

void clear_injections() {
    auto& e = detail::engine();
    std::lock_guard lock(e.mutex);
    e.injections.clear();
}

}  // namespace vq::rm
