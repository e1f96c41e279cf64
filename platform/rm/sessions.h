// Inside the record manager: the process's state (its sessions, the stores
// it holds open, its transaction, the test hooks) and the sessions that
// position blocks name.
#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/rm/btrieve.h"
#include "platform/rm/names.h"
#include "platform/rm/store.h"

namespace vq::rm::detail {

enum class Pos { kNone, kAt, kAfterEnd, kBeforeStart };

// The statement a session's last get stepped, kept open so the next step
// along the same key goes on from it while nothing invalidated it.
struct Walk {
    sqlite3_stmt* stmt = nullptr;
    int key = -1;
    Kind kind = kFromGe;
    std::uint64_t serial = 0;   // the store's transaction serial it belongs to
    std::uint64_t changes = 0;  // the file's changes when it was stepped
    std::uint64_t commits = 0;  // the root's commit count of the read it stands in
};

struct Session {
    std::shared_ptr<Store> store;
    std::shared_ptr<StoredFile> file;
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
    std::vector<std::uint8_t> found;   // scratch: the found record's key
    Walk walk;
    bool keep_inserts = false;  // its inserts outlive a rollback (keep_inserts)

    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session() { end_walk(); }

    void lose_position() {
        pos = Pos::kNone;
        current = false;
    }
    // Gives the kept statement back to its file.
    void end_walk() {
        if (walk.stmt) file->give_back(walk.key, walk.kind, walk.stmt);
        walk.stmt = nullptr;
    }
};

struct Injection {
    std::string substring;  // upper-cased
    int op;
    int status;
    int count;
    int skip;  // matching calls still to let through before the first answered
};

// An insert made inside the transaction through a session whose inserts
// outlive a rollback: made again after one.
struct KeptInsert {
    std::shared_ptr<StoredFile> file;
    std::vector<std::uint8_t> record;
};

struct Engine {
    std::mutex mutex;
    pid_t pid = getpid();
    std::uint64_t next_id = 0;
    std::uint64_t clock = 0;
    std::unordered_map<std::uint64_t, Session> sessions;
    std::map<std::string, std::weak_ptr<Store>> stores;  // by root as mapped
    // The stores used last (the most recent at the back), kept open when
    // their last file closes: the next program's open on the root then
    // finds the connection, its catalogue and its prepared statements, and
    // costs neither a new connection nor the fold of the log at a close.
    // Let go before a fork (see btrieve.h) and at the end of the process.
    std::vector<std::shared_ptr<Store>> kept;
    static constexpr std::size_t kKeptStores = 4;
    std::map<std::string, std::shared_ptr<Store>> setting_up;  // held open from a set-up's begin to its end
    bool transaction = false;
    bool doomed = false;  // a part of the transaction failed: it cannot commit
    std::vector<std::shared_ptr<Store>> transaction_stores;
    std::vector<KeptInsert> kept_inserts;
    std::vector<Injection> injections;
    CallObserver observer;     // see set_call_observer()
    // A child's copies of its parent's sessions and stores, kept unused for
    // the life of the child (closing them could disturb the parent's locks).
    std::vector<std::shared_ptr<void>> inherited_from_parent;
    std::uint64_t undone = 0;  // see undone_transactions()
    int flushes_held = 0;      // FlushHolds alive in this process (nested)

    // The store of `root`, opened when this process has none open.
    std::shared_ptr<Store> store(const std::filesystem::path& root, Store::Open how, int& status,
                                 const char* state = "complete");

    // After fork() the child holds copies of the parent's sessions and
    // connections; they are the parent's, so the child drops them unused.
    // A fork handler marks the child, so a call costs no system call to
    // find out; the process id then settles it.
    void after_fork_check() {
        if (forked.load(std::memory_order_relaxed)) settle_fork();
    }
    void settle_fork();
    static inline std::atomic<bool> forked{false};
    // Around fork(): the parent lets go of the stores only `kept` holds, so
    // the child inherits no connection of a root no file is open on, and
    // the engine's mutex is held across the fork so the child's copy is
    // free.
    static void before_fork();
    static void after_fork_in_parent();
    static void after_fork_in_child();

    // `s` as the store used last.
    void keep(const std::shared_ptr<Store>& s);
    // Whether nothing but `kept` (and the caller's `s`) holds `s`.
    bool only_kept(const std::shared_ptr<Store>& s) const;
};

// The process's state, made at the first call; every call holds its mutex.
Engine& engine();

// The session a position block names; null when the block is not open in
// this process (or its file was removed or re-created).
Session* find_session(const std::uint8_t* block);
void close_session(std::uint8_t* block);

// Open (0): a session on the file named in the key buffer, its handle
// written into the position block.
// A new session on `file` of `store`, its handle written into the
// position block; abandoned sessions are reclaimed first, oldest first.
void add_session(std::uint8_t* block, std::shared_ptr<Store> store, std::shared_ptr<StoredFile> file,
                 std::string host_path);

}  // namespace vq::rm::detail
