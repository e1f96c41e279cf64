// Inside the record manager: the store of a data root and the files in it.
//
// Every record-manager file of a data root lives in one SQLite database at
// the top of the root, "vq-records.db" (write-ahead log, full
// synchronisation), so a transaction over any number of the root's files is
// one commit.  Its tables:
//   vq_files   one row per file: id (drawn once per create, never reused:
//              the file's generation), path (its identity, names.h, unique),
//              record_length, page_size, file_flags, key_count, and layout,
//              the key segments as the create buffer carried them
//              (position, length, key flags; 6 bytes per segment, binaries
//              low byte first)
//   vq_root    name, value: "state" is "incomplete" while a set-up of the
//              root runs and "complete" once it ended
//   f<id>      the records of file <id>: id INTEGER PRIMARY KEY
//              AUTOINCREMENT (the insertion counter: it only grows, so equal
//              keys keep insertion order and a number is never used twice),
//              data BLOB (the record, exactly record_length bytes), k0 .. kN
//              BLOB (each key's bytes, built from its segments)
//   f<id>_k<n> UNIQUE (kN) for a unique key, (kN, id) for a key with
//              duplicates; BLOB comparison is byte by byte.
// A create replaces the file's row and tables with new ones (a new id), so
// a statement prepared on the old file fails instead of reading the new.
#pragma once

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/rm/btrieve.h"
#include "platform/rm/sqlite_kit.h"
#include "platform/rm/writer_lock.h"

namespace vq::rm::detail {

inline constexpr const char* kStoreName = "vq-records.db";

// The value of key `k` of a full record, into `out`.
void build_key(const KeyDefinition& k, const std::uint8_t* record, int record_length, std::vector<std::uint8_t>& out);

// The reads of a key.  A walk forward is a statement stepped along the key's
// index in (key, insertion counter) order, a walk backward the same in
// reverse; each starts with one exact seek.
enum Kind {
    kFromGe,     // key >= ?1            (get equal, get greater or equal)
    kFromGt,     // key > ?1             (get greater; next along a unique key)
    kFromAfter,  // (key, id) > (?1, ?2) (next along a key with duplicates)
    kFromFirst,  // the first            (get first)
    kBackLe,     // key <= ?1            (get less or equal)
    kBackLt,     // key < ?1             (get less; previous along a unique key)
    kBackBefore, // (key, id) < (?1, ?2) (previous along a key with duplicates)
    kBackLast,   // the last             (get last)
    kKinds
};
inline bool forward(Kind k) { return k <= kFromFirst; }

struct Store;

// The answers of the last few gets that sought their record on a file,
// given again to the same question without reading the store.  Only while
// nothing could have changed the answer: this process made no change to the
// file since (its `changes`), nobody else committed to the root since (the
// root's commit count less this process's own commits), and this process
// rolled back no write transaction since (a rollback clears the answers of
// every file of the store: the data reverts while `changes` does not go
// back).  A file removed or re-created is a new StoredFile with no answers.
// Another process's commit is visible a moment before it raises the count:
// an answer kept over that moment is the one a walk kept open then gives
// too (records.cpp, walk_goes_on), and the next call after the raise reads
// afresh.  An answer is marked with the count of the read it came from, not
// the count when it is kept, so a commit counted in between clears it.
//
// Bounded: kAnswers per file, each one record and its key; the one used
// longest ago makes room.
struct ReadCache {
    // A get's question: the operation, the key, its seek and what the seek
    // binds (the key buffer's value, or the position's key and insertion
    // counter), with a hash of it all so most answers are passed over in
    // one comparison.
    struct Question {
        int op, key;
        Kind kind;
        const std::vector<std::uint8_t>& asked;
        std::int64_t asked_id;
        std::uint64_t tag;
        Question(int op, int key, Kind kind, const std::vector<std::uint8_t>& asked, std::int64_t asked_id);
    };
    struct Answer {
        std::uint64_t used = 0;  // the cache's clock at its last use
        int op = 0, key = 0;
        Kind kind = kFromGe;
        std::vector<std::uint8_t> asked;
        std::int64_t asked_id = 0;
        // The status (0, 4 or 9) and for 0 the record, its insertion
        // counter and its key on the key path.
        int status = 0;
        std::vector<std::uint8_t> record, found;
        std::int64_t id = 0;
    };
    static constexpr std::size_t kAnswers = 16;

    // The answer to `q` kept at marks (`changes`, `others`), or null; a
    // cache kept at other marks is emptied first.
    const Answer* find(const Question& q, std::uint64_t changes, std::uint64_t others);
    // Room for the answer to `q` asked at those marks, its question filled
    // in; the caller fills the answer.
    Answer& keep(const Question& q, std::uint64_t changes, std::uint64_t others);
    void clear() { count_ = 0; }

private:
    std::array<Answer, kAnswers> answers_{};
    std::array<std::uint64_t, kAnswers> tags_{};
    std::size_t count_ = 0;  // answers_[0, count_) are kept
    std::uint64_t clock_ = 0;
    // The marks every kept answer was made at (they only move forward).
    std::uint64_t changes_ = 0, others_ = 0;
};

// One file of the store as this process knows it: its definition and its
// prepared statements.  The store keeps it while the store is open.
struct StoredFile {
    Store* store = nullptr;
    std::string identity;
    std::int64_t id = 0;  // its generation: the number its create drew
    FileDefinition def;
    std::string table;    // "f<id>"
    // This process removed or re-created the file: its sessions end.
    bool replaced = false;
    // Raised at every change this process makes to the file's records: a
    // walk kept open on the file then seeks again.
    std::uint64_t changes = 0;
    // The store's transaction serial when the file was last found in the
    // catalogue (inside one write transaction nobody else can change it).
    std::uint64_t verified = 0;
    // Recent answers of its gets (see ReadCache).
    ReadCache answers;

    StoredFile() = default;
    StoredFile(const StoredFile&) = delete;
    StoredFile& operator=(const StoredFile&) = delete;
    ~StoredFile();

    // A read statement of key `key` and kind `kind`, from the file's free
    // ones or prepared; nullptr when it cannot be prepared.  Its caller
    // gives it back when done.
    sqlite3_stmt* take(int key, Kind kind);
    void give_back(int key, Kind kind, sqlite3_stmt* s);
    sqlite3_stmt* insert_stmt();
    sqlite3_stmt* update_stmt();
    // An update that leaves every key as it was: the record only, so no
    // index entry is written again.
    sqlite3_stmt* update_data_stmt();
    sqlite3_stmt* erase_stmt();
    sqlite3_stmt* count_stmt();

private:
    std::vector<std::array<std::vector<sqlite3_stmt*>, kKinds>> free_;
    Stmt insert_, update_, update_data_, erase_, count_;
};

// The store of one data root, opened once per process.
struct Store {
    std::string key;             // the root as mapped: the engine's key
    std::filesystem::path root;
    sqlite3* db = nullptr;
    WriterLock lock;
    std::map<std::string, std::shared_ptr<StoredFile>> files;  // by identity
    bool writing = false;  // a write transaction is open (the writer lock held)
    bool joined = false;   // ... and it is the process's transaction
    // Raised when a write transaction starts and when it ends: a walk kept
    // open from one of them is not continued in another.
    std::uint64_t serial = 1;
    // Outside a write transaction walks are kept open while nothing was
    // committed since the read they stand in began: the root's commit count
    // then (writer_lock.h), and whether a walk may still hold that read.
    std::uint64_t read_mark = 0;
    bool walks_kept = false;
    // This process's commits to the root, raised with the root's count: the
    // difference is what other processes committed.
    std::uint64_t own_commits = 0;
    // What other processes committed to the root before the reads this
    // process now makes (the read's commit count, exact inside a write
    // transaction; outside one that of the read the kept walks stand in).
    std::uint64_t others_before_read() const { return (writing ? lock.commits() : read_mark) - own_commits; }
    // What other processes committed to the root by now.
    std::uint64_t others_now() const { return lock.commits() - own_commits; }
    // Before a read outside a write transaction: when anything was committed
    // since the kept walks' read began, they are let go, so this read sees
    // it.
    void fresh_read();

    Store() = default;
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;
    ~Store();

    enum class Open { kExisting, kCreate };
    // Opens the store of `root`.  kExisting answers 12 when the root has
    // none; kCreate makes it (its state row `state`), and answers 2 when it
    // cannot.  30 for a store that is not this record manager's.
    static std::shared_ptr<Store> open(const std::filesystem::path& root, Open how, const char* state, int& status);

    // The write transaction: the writer lock (84 when it is kept past the
    // wait), then SQLite's.
    int begin_write();
    // Commits or rolls back; `release` false keeps the writer lock (for a
    // write that follows at once).
    int end_write(bool commit, bool release = true);
    // Lets the next writer in, then folds the log into the store when it
    // has grown (outside the lock, so no writer waits for it).
    int release_lock();
    bool unsynced = false;  // a commit is in the log, not yet flushed to disk
    // The process holds its flushes (rm::FlushHold): commits are not
    // flushed one by one, the hold's release flushes them together.
    bool flush_held = false;
    // Flushes the log when a commit in it is not on disk yet; 0, or 2 when
    // the flush failed.
    int sync_log();
    // A set-up of the root runs in this process (rm::begin_root_setup to
    // rm::complete_root_setup): its commits are not flushed one by one.  The
    // root is refused until it is marked complete, and the commit of that
    // mark flushes the log with every commit before it, so a set-up cut
    // short loses only work that nobody may use.
    bool flush_deferred = false;
    // The indexes of duplicates keys of files made during that set-up: built
    // by complete_setup, each in one sorted pass, instead of growing entry by
    // entry in key order while the records are loaded in another.  Unique
    // keys keep their index from the start (an insert still answers 5).
    struct DeferredIndex {
        std::string table, ddl;
    };
    std::vector<DeferredIndex> deferred_indexes;
    // Pages in the store's log after the last commit (SQLite's log hook).
    int log_pages = 0;

    // Whether the store's name at the top of the root still names the file
    // this connection has open (the root was not removed or made anew).
    bool still_at_root() const;

    // The file of `identity`: 0, 12 when the store has none, 30 when its
    // row is not sound.
    std::shared_ptr<StoredFile> file(const std::string& identity, int& status);
    // Whether the catalogue still holds `f` (the same generation).
    bool holds(const StoredFile& f);
    // Inside a write transaction: makes (or replaces) the file `identity`
    // with `def`; removes the file `identity` (12 when there is none).
    int create_file(const std::string& identity, const FileDefinition& def);
    int remove_file(const std::string& identity);

    // The value of `name` in vq_root ("" when there is none); sets it (in a
    // write transaction of its own).
    std::string root_value(const char* name);
    int set_root_value(const char* name, const char* value);
    // Ends a set-up: builds the deferred indexes and marks the root
    // complete, in one commit that flushes every commit of the set-up.
    int complete_setup();

    // Drops the file of `identity` this process knows (removed or
    // re-created): its sessions end.
    void forget_file(const std::string& identity);

private:
    Stmt find_, begin_, commit_, rollback_;
    // The file the connection opened (device and inode); known false when
    // the name changed hands while it was being opened.
    bool identity_known_ = false;
    std::uint64_t device_ = 0, inode_ = 0;
};

// A read-only connection to the store of `root`, that changes nothing in
// or beside it.  When the store has a log beside it (another process has it
// open, or its last one was stopped) it is read through the log; when it
// has none the store is whole in its file and is read as it stands, so
// nothing is made beside it.
struct ReadOnlyStore {
    sqlite3* db = nullptr;
    ReadOnlyStore() = default;
    ReadOnlyStore(const ReadOnlyStore&) = delete;
    ReadOnlyStore& operator=(const ReadOnlyStore&) = delete;
    ~ReadOnlyStore();
    // 0, 12 when the root has no store, 30 when it is not a file, 2.
    int open(const std::filesystem::path& root);
};

// The path of the store of `root`.
std::filesystem::path store_path(const std::filesystem::path& root);

// Reads a file's definition from its catalogue row: record length, page
// size, file flags, key count and the stored segments.
int definition_from_row(sqlite3_stmt* s, int first_column, FileDefinition& def);

}  // namespace vq::rm::detail
