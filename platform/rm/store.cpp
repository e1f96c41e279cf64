// The store of a data root: its connection, catalogue of files and write
// transactions.
#include "platform/rm/store.h"

#include <sys/stat.h>

#include <cstring>
#include <system_error>

#include "platform/rm/le16.h"

namespace vq::rm::detail {
namespace {

constexpr int kApplicationId = 0x56515253;  // "VQRS"
constexpr int kFoldPages = 1000;  // SQLite's own point for folding its log

// The create buffer in its stored form: 6 bytes per segment.
std::vector<std::uint8_t> stored_segments(const FileDefinition& d) {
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

std::string read_sql(const std::string& table, int key, Kind kind) {
    const std::string k = col(key);
    const std::string asc = " ORDER BY " + k + ", id";
    const std::string desc = " ORDER BY " + k + " DESC, id DESC";
    const std::string sel = "SELECT id, data, " + k + " FROM " + table;
    switch (kind) {
        case kFromGe: return sel + " WHERE " + k + " >= ?1" + asc;
        case kFromGt: return sel + " WHERE " + k + " > ?1" + asc;
        case kFromAfter: return sel + " WHERE (" + k + ", id) > (?1, ?2)" + asc;
        case kFromFirst: return sel + asc;
        case kBackLe: return sel + " WHERE " + k + " <= ?1" + desc;
        case kBackLt: return sel + " WHERE " + k + " < ?1" + desc;
        case kBackBefore: return sel + " WHERE (" + k + ", id) < (?1, ?2)" + desc;
        case kBackLast: return sel + desc;
        default: return {};
    }
}

const char* const kSchema =
    "CREATE TABLE IF NOT EXISTS vq_files(id INTEGER PRIMARY KEY AUTOINCREMENT, path TEXT NOT NULL UNIQUE,"
    " record_length INTEGER NOT NULL, page_size INTEGER NOT NULL, file_flags INTEGER NOT NULL,"
    " key_count INTEGER NOT NULL, layout BLOB NOT NULL);"
    "CREATE TABLE IF NOT EXISTS vq_root(name TEXT PRIMARY KEY, value TEXT NOT NULL) WITHOUT ROWID;";

}  // namespace

void build_key(const KeyDefinition& k, const std::uint8_t* record, int record_length, std::vector<std::uint8_t>& out) {
    out.resize(k.length());
    k.copy_value(std::span(record, static_cast<std::size_t>(record_length)), out);
}

std::filesystem::path store_path(const std::filesystem::path& root) { return root / kStoreName; }

ReadOnlyStore::~ReadOnlyStore() {
    if (db) sqlite3_close_v2(db);
}

int ReadOnlyStore::open(const std::filesystem::path& root) {
    const std::filesystem::path file = store_path(root);
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) return kFileNotFound;
    if (!S_ISREG(st.st_mode)) return kNotRecordManagerFile;
    std::error_code ec;
    const bool logged = std::filesystem::exists(file.string() + "-wal", ec);
    const std::string uri = "file:" + file.string() + (logged ? "?mode=ro" : "?immutable=1");
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW, nullptr) !=
        SQLITE_OK)
        return kIoError;
    sqlite3_busy_timeout(db, kBusyWaitMs);
    return kOk;
}

int definition_from_row(sqlite3_stmt* s, int c, FileDefinition& def) {
    const auto* b = static_cast<const std::uint8_t*>(sqlite3_column_blob(s, c + 4));
    const std::size_t n = static_cast<std::size_t>(sqlite3_column_bytes(s, c + 4));
    std::vector<std::uint8_t> layout(16 + 16 * (n / 6), 0);
    put16(&layout[0], sqlite3_column_int(s, c));
    put16(&layout[2], sqlite3_column_int(s, c + 1));
    put16(&layout[4], sqlite3_column_int(s, c + 3));
    put16(&layout[10], sqlite3_column_int(s, c + 2));
    for (std::size_t i = 0; b != nullptr && i < n / 6; ++i) std::memcpy(&layout[16 + 16 * i], b + 6 * i, 6);
    return FileDefinition::parse(layout, def) == kOk ? kOk : kNotRecordManagerFile;
}

// --- Recent answers -------------------------------------------------------------

ReadCache::Question::Question(int op, int key, Kind kind, const std::vector<std::uint8_t>& asked,
                              std::int64_t asked_id)
    : op(op), key(key), kind(kind), asked(asked), asked_id(asked_id) {
    constexpr std::uint64_t kMix = 0x9E3779B97F4A7C15ull;
    std::uint64_t h = (static_cast<std::uint64_t>(op) << 48) ^ (static_cast<std::uint64_t>(key) << 40) ^
                      (static_cast<std::uint64_t>(kind) << 32) ^ asked.size() ^
                      static_cast<std::uint64_t>(asked_id) * kMix;
    const std::uint8_t* p = asked.data();
    std::size_t n = asked.size();
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        h = (h ^ w) * kMix;
        h ^= h >> 29;
    }
    if (n > 0) {
        std::uint64_t w = 0;
        std::memcpy(&w, p, n);
        h = (h ^ w) * kMix;
        h ^= h >> 29;
    }
    tag = h;
}

const ReadCache::Answer* ReadCache::find(const Question& q, std::uint64_t changes, std::uint64_t others) {
    if (count_ == 0) return nullptr;
    if (changes != changes_ || others != others_) {
        clear();
        return nullptr;
    }
    for (std::size_t i = 0; i < count_; ++i) {
        if (tags_[i] != q.tag) continue;
        Answer& a = answers_[i];
        if (a.op != q.op || a.key != q.key || a.kind != q.kind || a.asked_id != q.asked_id ||
            a.asked.size() != q.asked.size() ||
            (!q.asked.empty() && std::memcmp(a.asked.data(), q.asked.data(), q.asked.size()) != 0))
            continue;
        a.used = ++clock_;
        return &a;
    }
    return nullptr;
}

ReadCache::Answer& ReadCache::keep(const Question& q, std::uint64_t changes, std::uint64_t others) {
    if (count_ == 0 || changes != changes_ || others != others_) {
        clear();
        changes_ = changes;
        others_ = others;
    }
    std::size_t room = count_;
    if (count_ < kAnswers) {
        ++count_;
    } else {  // the answer used longest ago makes room
        room = 0;
        for (std::size_t i = 1; i < kAnswers; ++i)
            if (answers_[i].used < answers_[room].used) room = i;
    }
    Answer& a = answers_[room];
    tags_[room] = q.tag;
    a.used = ++clock_;
    a.op = q.op;
    a.key = q.key;
    a.kind = q.kind;
    a.asked.assign(q.asked.begin(), q.asked.end());
    a.asked_id = q.asked_id;
    return a;
}

// --- One file -------------------------------------------------------------------

StoredFile::~StoredFile() {
    for (auto& by_kind : free_)
        for (auto& stmts : by_kind)
            for (sqlite3_stmt* s : stmts) sqlite3_finalize(s);
}

sqlite3_stmt* StoredFile::take(int key, Kind kind) {
    if (free_.size() != def.keys.size()) free_.resize(def.keys.size());
    auto& stmts = free_[static_cast<std::size_t>(key)][kind];
    if (!stmts.empty()) {
        sqlite3_stmt* s = stmts.back();
        stmts.pop_back();
        return s;
    }
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v3(store->db, read_sql(table, key, kind).c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s,
                           nullptr) != SQLITE_OK) {
        sqlite3_finalize(s);
        return nullptr;
    }
    return s;
}

void StoredFile::give_back(int key, Kind kind, sqlite3_stmt* s) {
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    if (free_.size() != def.keys.size()) free_.resize(def.keys.size());
    free_[static_cast<std::size_t>(key)][kind].push_back(s);
}

sqlite3_stmt* StoredFile::insert_stmt() {
    if (!insert_) {
        std::string cols = "data", vals = "?1";
        for (std::size_t k = 0; k < def.keys.size(); ++k) {
            cols += ", " + col(static_cast<int>(k));
            vals += ", ?" + std::to_string(k + 2);
        }
        insert_.prepare(store->db, "INSERT INTO " + table + "(" + cols + ") VALUES (" + vals + ")");
    }
    return insert_.get();
}

sqlite3_stmt* StoredFile::update_stmt() {
    if (!update_) {
        std::string set = "data = ?1";
        for (std::size_t k = 0; k < def.keys.size(); ++k)
            set += ", " + col(static_cast<int>(k)) + " = ?" + std::to_string(k + 2);
        const std::size_t n = def.keys.size() + 2;
        // Only over the record as it was read: a change made since by
        // another session is not overwritten.
        update_.prepare(store->db, "UPDATE " + table + " SET " + set + " WHERE id = ?" + std::to_string(n) +
                                       " AND data = ?" + std::to_string(n + 1));
    }
    return update_.get();
}

sqlite3_stmt* StoredFile::update_data_stmt() {
    if (!update_data_) update_data_.prepare(store->db, "UPDATE " + table + " SET data = ?1 WHERE id = ?2 AND data = ?3");
    return update_data_.get();
}

sqlite3_stmt* StoredFile::erase_stmt() {
    if (!erase_) erase_.prepare(store->db, "DELETE FROM " + table + " WHERE id = ?1 AND data = ?2");
    return erase_.get();
}

sqlite3_stmt* StoredFile::count_stmt() {
    if (!count_) count_.prepare(store->db, "SELECT count(*) FROM " + table);
    return count_.get();
}

// --- The store --------------------------------------------------------------------

Store::~Store() {
    if (writing && db) {
        quiesce(db);
        exec(db, "ROLLBACK");
    }
    lock.release();
    // Commits made under a flush hold reach the disk before the connection
    // goes, even when another connection keeps the store open (SQLite then
    // closes without folding, so without flushing the log).
    if (db && !flush_deferred) sync_log();
    files.clear();
    find_.finalize();
    begin_.finalize();
    commit_.finalize();
    rollback_.finalize();
    // A store whose file was removed or replaced since it was opened is
    // closed without folding its log and without removing the log or the
    // shared memory by name (SQLite checks the file is unmoved), so the
    // files of the store now at its place are left alone.
    if (db) sqlite3_close_v2(db);
}

bool Store::still_at_root() const {
    struct stat st {};
    return identity_known_ && ::lstat(store_path(root).c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           static_cast<std::uint64_t>(st.st_dev) == device_ && static_cast<std::uint64_t>(st.st_ino) == inode_;
}

std::shared_ptr<Store> Store::open(const std::filesystem::path& root, Open how, const char* state, int& status) {
    const std::filesystem::path file = store_path(root);
    struct stat st {};
    const bool exists = ::lstat(file.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {  // a link or anything else is not our store
        status = how == Open::kCreate ? kIoError : kNotRecordManagerFile;
        return nullptr;
    }
    if (!exists && how == Open::kExisting) {
        status = kFileNotFound;
        return nullptr;
    }
    auto s = std::make_shared<Store>();
    s->root = root;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
    if (how == Open::kCreate) flags |= SQLITE_OPEN_CREATE;
    if (sqlite3_open_v2(file.c_str(), &s->db, flags, nullptr) != SQLITE_OK) {
        status = how == Open::kCreate ? kIoError : kFileNotFound;
        return nullptr;
    }
    // The file opened: the one the name gave before the open and after it.
    struct stat opened {};
    if (::lstat(file.c_str(), &opened) == 0 && S_ISREG(opened.st_mode) &&
        (!exists || (opened.st_dev == st.st_dev && opened.st_ino == st.st_ino))) {
        s->identity_known_ = true;
        s->device_ = static_cast<std::uint64_t>(opened.st_dev);
        s->inode_ = static_cast<std::uint64_t>(opened.st_ino);
    }
    configure(s->db);
    // The log's size after each commit; the fold waits for release_lock
    // (SQLite would otherwise fold inside the commit, under the lock).
    sqlite3_wal_hook(
        s->db,
        [](void* store, sqlite3*, const char*, int pages) {
            static_cast<Store*>(store)->log_pages = pages;
            return SQLITE_OK;
        },
        s.get());
    if (int st_lock = s->lock.open(root); st_lock != kOk) {
        status = st_lock;
        return nullptr;
    }
    auto pragma_int = [&](const char* sql) {
        sqlite3_stmt* q = nullptr;
        int v = -1;
        if (sqlite3_prepare_v2(s->db, sql, -1, &q, nullptr) == SQLITE_OK && sqlite3_step(q) == SQLITE_ROW)
            v = sqlite3_column_int(q, 0);
        sqlite3_finalize(q);
        return v;
    };
    int app = pragma_int("PRAGMA application_id");
    if (app == -1) {
        status = how == Open::kCreate ? kIoError : kNotRecordManagerFile;
        return nullptr;
    }
    if (app == 0 && how == Open::kCreate && pragma_int("SELECT count(*) FROM sqlite_schema") == 0) {
        // A new store: made whole in one transaction, under the writer lock,
        // so another process meets either no store or a whole one.
        if (exec(s->db, "PRAGMA journal_mode=WAL") != SQLITE_OK) {
            status = kIoError;
            return nullptr;
        }
        if (int b = s->begin_write(); b != kOk) {
            status = b;
            return nullptr;
        }
        std::string made = std::string(kSchema) + "PRAGMA application_id=" + std::to_string(kApplicationId) + ";";
        int rc = exec(s->db, made.c_str());
        if (rc == SQLITE_OK && state != nullptr) {
            sqlite3_stmt* q = nullptr;
            rc = sqlite3_prepare_v2(s->db, "INSERT OR IGNORE INTO vq_root VALUES ('state', ?1)", -1, &q, nullptr);
            if (rc == SQLITE_OK) {
                sqlite3_bind_text(q, 1, state, -1, SQLITE_STATIC);
                rc = run(q);
            }
            sqlite3_finalize(q);
        }
        int end = s->end_write(rc == SQLITE_OK);
        if (rc != SQLITE_OK || end != kOk) {
            status = rc != SQLITE_OK ? status_of(rc) : end;
            return nullptr;
        }
        app = kApplicationId;
    }
    if (app != kApplicationId) {
        status = how == Open::kCreate ? kIoError : kNotRecordManagerFile;
        return nullptr;
    }
    if (!s->find_.prepare(s->db, "SELECT id, record_length, page_size, file_flags, key_count, layout FROM vq_files"
                                 " WHERE path = ?1")) {
        status = kNotRecordManagerFile;
        return nullptr;
    }
    status = kOk;
    return s;
}

void Store::fresh_read() {
    if (writing) return;
    const std::uint64_t now = lock.commits();
    if (walks_kept && now != read_mark) {
        quiesce(db);
        walks_kept = false;
    }
    if (!walks_kept) read_mark = now;
}

int Store::begin_write() {
    if (writing) return kOk;
    if (int st = lock.acquire(kBusyWaitMs); st != kOk) return st;
    // A store removed from its root (or replaced there) while this
    // connection had it open takes no more writes: they would go to a file
    // no one can open again and be lost.
    if (!still_at_root()) {
        lock.release();
        return kIoError;
    }
    // Walks kept open stand in an older read: the write starts from the
    // newest.
    quiesce(db);
    walks_kept = false;
    if (!begin_) begin_.prepare(db, "BEGIN IMMEDIATE");
    int rc = begin_ ? run(begin_.get()) : SQLITE_ERROR;
    if (rc != SQLITE_OK) {
        release_lock();
        return status_of(rc);
    }
    writing = true;
    ++serial;
    return kOk;
}

int Store::end_write(bool commit, bool release) {
    if (!writing) return kOk;
    quiesce(db);
    int status = kOk;
    if (commit && !still_at_root()) {
        // Removed from the root since the write began: nothing of it is
        // committed to a file that is gone.
        status = kIoError;
    } else if (commit) {
        if (!commit_) commit_.prepare(db, "COMMIT");
        int rc = commit_ ? run(commit_.get()) : SQLITE_ERROR;
        if (rc != SQLITE_OK) status = status_of(rc) == kOk ? kIoError : status_of(rc);
        else {
            lock.count_commit();
            ++own_commits;
        }
    }
    if (!commit || status != kOk) {
        // A commit that failed (a full disk, an error writing the log)
        // leaves nothing of the transaction behind, and the answers kept
        // meanwhile may hold what it wrote.
        for (auto& [identity, file] : files) file->answers.clear();
        if (!sqlite3_get_autocommit(db)) {
            if (!rollback_) rollback_.prepare(db, "ROLLBACK");
            if (!rollback_ || run(rollback_.get()) != SQLITE_OK) exec(db, "ROLLBACK");
        }
    }
    writing = false;
    joined = false;
    ++serial;
    unsynced = unsynced || (commit && status == kOk);
    if (release)
        if (int synced = release_lock(); status == kOk) status = synced;
    return status;
}

int Store::release_lock() {
    lock.release();
    // The commit reaches the disk after the lock is let go: the next
    // writer's commit goes on meanwhile, and stations' flushes of the log
    // overlap.  Nothing answers 0 before its commit is on disk.
    int status = kOk;
    if (!flush_deferred && !flush_held) status = sync_log();
    // A passive fold runs beside other writers and readers; the log starts
    // again from its beginning once every reader has moved past it.
    if (log_pages >= kFoldPages) {
        log_pages = 0;
        sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }
    return status;
}

int Store::sync_log() {
    if (!unsynced) return kOk;
    unsynced = false;
    sqlite3_file* log = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) != SQLITE_OK || log == nullptr ||
        log->pMethods == nullptr || log->pMethods->xSync(log, SQLITE_SYNC_NORMAL) != SQLITE_OK)
        return kIoError;
    return kOk;
}

std::shared_ptr<StoredFile> Store::file(const std::string& identity, int& status) {
    auto it = files.find(identity);
    if (it != files.end() && writing && it->second->verified == serial) {
        status = kOk;
        return it->second;
    }
    fresh_read();
    sqlite3_stmt* q = find_.get();
    ResetGuard guard{q};
    sqlite3_bind_text(q, 1, identity.data(), static_cast<int>(identity.size()), SQLITE_STATIC);
    int rc = sqlite3_step(q);
    if (rc != SQLITE_ROW) {
        if (it != files.end()) forget_file(identity);
        status = rc == SQLITE_DONE ? kFileNotFound : status_of(rc);
        return nullptr;
    }
    const std::int64_t id = sqlite3_column_int64(q, 0);
    if (it != files.end()) {
        if (it->second->id == id) {
            it->second->verified = serial;
            status = kOk;
            return it->second;
        }
        forget_file(identity);  // re-created by another process
    }
    auto f = std::make_shared<StoredFile>();
    if (definition_from_row(q, 1, f->def) != kOk) {
        status = kNotRecordManagerFile;
        return nullptr;
    }
    f->store = this;
    f->identity = identity;
    f->id = id;
    f->table = "f" + std::to_string(id);
    f->verified = serial;
    files[identity] = f;
    status = kOk;
    return f;
}

bool Store::holds(const StoredFile& f) {
    sqlite3_stmt* q = find_.get();
    ResetGuard guard{q};
    sqlite3_bind_text(q, 1, f.identity.data(), static_cast<int>(f.identity.size()), SQLITE_STATIC);
    return sqlite3_step(q) == SQLITE_ROW && sqlite3_column_int64(q, 0) == f.id;
}

void Store::forget_file(const std::string& identity) {
    auto it = files.find(identity);
    if (it == files.end()) return;
    it->second->replaced = true;
    files.erase(it);
}

int Store::create_file(const std::string& identity, const FileDefinition& def) {
    quiesce(db);
    if (int st = remove_file(identity); st != kOk && st != kFileNotFound) return st;
    sqlite3_stmt* q = nullptr;
    int rc = sqlite3_prepare_v2(db,
                                "INSERT INTO vq_files(path, record_length, page_size, file_flags, key_count, layout)"
                                " VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                                -1, &q, nullptr);
    if (rc == SQLITE_OK) {
        auto segs = stored_segments(def);
        sqlite3_bind_text(q, 1, identity.data(), static_cast<int>(identity.size()), SQLITE_STATIC);
        sqlite3_bind_int(q, 2, def.record_length);
        sqlite3_bind_int(q, 3, def.page_size);
        sqlite3_bind_int(q, 4, def.file_flags);
        sqlite3_bind_int(q, 5, def.number_of_keys());
        sqlite3_bind_blob(q, 6, segs.data(), static_cast<int>(segs.size()), SQLITE_TRANSIENT);
        rc = run(q);
    }
    sqlite3_finalize(q);
    if (rc != SQLITE_OK) return status_of(rc) == kOk ? kIoError : status_of(rc);
    const std::string table = "f" + std::to_string(sqlite3_last_insert_rowid(db));
    std::string ddl = "CREATE TABLE " + table + "(id INTEGER PRIMARY KEY AUTOINCREMENT, data BLOB NOT NULL";
    for (std::size_t k = 0; k < def.keys.size(); ++k) ddl += ", " + col(static_cast<int>(k)) + " BLOB NOT NULL";
    ddl += ");";
    for (std::size_t k = 0; k < def.keys.size(); ++k) {
        const std::string c = col(static_cast<int>(k));
        const std::string index = table + "_" + c;
        if (!def.keys[k].duplicates)
            ddl += "CREATE UNIQUE INDEX " + index + " ON " + table + "(" + c + ");";
        else if (flush_deferred)
            deferred_indexes.push_back({table, "CREATE INDEX " + index + " ON " + table + "(" + c + ", id);"});
        else
            ddl += "CREATE INDEX " + index + " ON " + table + "(" + c + ", id);";
    }
    return exec(db, ddl.c_str()) == SQLITE_OK ? kOk : kIoError;
}

int Store::remove_file(const std::string& identity) {
    quiesce(db);
    sqlite3_stmt* q = find_.get();
    std::int64_t id = 0;
    {
        ResetGuard guard{q};
        sqlite3_bind_text(q, 1, identity.data(), static_cast<int>(identity.size()), SQLITE_STATIC);
        int rc = sqlite3_step(q);
        if (rc == SQLITE_DONE) return kFileNotFound;
        if (rc != SQLITE_ROW) return status_of(rc);
        id = sqlite3_column_int64(q, 0);
    }
    forget_file(identity);
    const std::string sql = "DROP TABLE IF EXISTS f" + std::to_string(id) + "; DELETE FROM vq_files WHERE id = " +
                            std::to_string(id) + ";";
    return exec(db, sql.c_str()) == SQLITE_OK ? kOk : kIoError;
}

std::string Store::root_value(const char* name) {
    sqlite3_stmt* q = nullptr;
    std::string value;
    if (sqlite3_prepare_v2(db, "SELECT value FROM vq_root WHERE name = ?1", -1, &q, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(q, 1, name, -1, SQLITE_STATIC);
        if (sqlite3_step(q) == SQLITE_ROW) value = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
    }
    sqlite3_finalize(q);
    return value;
}

int Store::set_root_value(const char* name, const char* value) {
    const bool own = !writing;
    if (own)
        if (int st = begin_write(); st != kOk) return st;
    sqlite3_stmt* q = nullptr;
    int rc = sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO vq_root VALUES (?1, ?2)", -1, &q, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(q, 1, name, -1, SQLITE_STATIC);
        sqlite3_bind_text(q, 2, value, -1, SQLITE_STATIC);
        rc = run(q);
    }
    sqlite3_finalize(q);
    int status = rc == SQLITE_OK ? kOk : kIoError;
    if (own) {
        int end = end_write(status == kOk);
        if (status == kOk) status = end;
    }
    return status;
}

int Store::complete_setup() {
    // The sorts of the index builds may outgrow memory: they spill to
    // temporary files meanwhile.
    exec(db, "PRAGMA temp_store=FILE");
    sqlite3_stmt* q = nullptr;
    int status = sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?1", -1, &q,
                                    nullptr) == SQLITE_OK
                     ? kOk
                     : kIoError;
    // Each index is its own commit (not yet flushed, like every commit of
    // the set-up), so the log is folded into the store between them: one
    // commit of every index would grow the log by all of them, and each
    // page read meanwhile searches the whole log.  A file re-created
    // during the set-up dropped its old table (table names are never used
    // again) and deferred the indexes of its new one.
    std::size_t built = 0;
    while (status == kOk && built < deferred_indexes.size()) {
        const DeferredIndex& d = deferred_indexes[built];
        const bool own = !writing;
        if (own) status = begin_write();
        if (status != kOk) break;
        {
            ResetGuard guard{q};
            sqlite3_bind_text(q, 1, d.table.data(), static_cast<int>(d.table.size()), SQLITE_STATIC);
            const int rc = sqlite3_step(q);
            if (rc == SQLITE_ROW ? exec(db, d.ddl.c_str()) != SQLITE_OK : rc != SQLITE_DONE) status = kIoError;
        }
        if (own) {
            const int end = end_write(status == kOk);
            if (status == kOk) status = end;
        }
        if (status == kOk) ++built;
    }
    sqlite3_finalize(q);
    deferred_indexes.erase(deferred_indexes.begin(), deferred_indexes.begin() + static_cast<std::ptrdiff_t>(built));
    exec(db, "PRAGMA temp_store=MEMORY");
    if (status != kOk) return status;
    // This commit's flush takes every commit of the set-up with it.
    flush_deferred = false;
    return set_root_value("state", "complete");
}

}  // namespace vq::rm::detail
