// Inside the record manager: the process's state (its sessions, the files
// it holds open, its transaction, the test hooks) and the sessions that
// position blocks name.
#pragma once

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/rm/btrieve.h"
#include "platform/rm/stored_file.h"

namespace vq::rm::detail {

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
    int skip;  // matching calls still to let through before the first answered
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


// SQLite's memory statistics take a global mutex on every allocation (a
// few per statement step); nothing here reads them.  Set while the
// library loads, before SQLite is first initialised; when it already is,

// The process's state, made at the first call; every call holds its mutex.
Engine& engine();

// The session a position block names; null when the block is not open in
// this process (or its file was replaced).
Session* find_session(const std::uint8_t* block);
void close_session(std::uint8_t* block);

// Open (0): a session on the file named in the key buffer, its handle
// written into the position block.
int op_open(std::uint8_t* block, std::span<std::uint8_t> key, int key_number);

}  // namespace vq::rm::detail
