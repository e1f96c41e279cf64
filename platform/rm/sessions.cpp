// The process's state and its sessions: position blocks, the stores held
// open, the end of the process and fork().
#include "platform/rm/sessions.h"

#include <pthread.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>


namespace vq::rm::detail {
namespace {

constexpr std::uint8_t kMagic[4] = {'V', 'Q', 'R', 'M'};

void close_everything();

// SQLite's memory statistics take a global mutex on every allocation (a
// few per statement step); nothing here reads them.  Set while the
// library loads, before SQLite is first initialised; when it already is,
// the call is refused and the statistics stay on.
const bool memory_statistics_off = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;

}  // namespace

Engine& engine() {
    static Engine* e = [] {
        auto* fresh = new Engine;  // outlives static destructors of callers
        fresh->next_id = std::random_device{}() | 1;
        pthread_atfork(&Engine::before_fork, &Engine::after_fork_in_parent, &Engine::after_fork_in_child);
        std::atexit(close_everything);
        return fresh;
    }();
    return *e;
}

std::shared_ptr<Store> Engine::store(const std::filesystem::path& root, Store::Open how, int& status,
                                     const char* state) {
    const std::string key = root.string();
    if (auto it = stores.find(key); it != stores.end()) {
        if (auto live = it->second.lock()) {
            // A store only kept open may have been removed with its root,
            // or the root made anew, since its last file closed: it is let
            // go and the store there now opened.
            if (!only_kept(live) || live->still_at_root()) {
                keep(live);
                status = kOk;
                return live;
            }
            std::erase(kept, live);
        }
        stores.erase(it);
    }
    auto s = Store::open(root, how, state, status);
    if (!s) return nullptr;
    s->key = key;
    s->flush_held = flushes_held > 0;
    stores[key] = s;
    keep(s);
    return s;
}

void Engine::keep(const std::shared_ptr<Store>& s) {
    if (!kept.empty() && kept.back() == s) return;
    std::erase(kept, s);
    if (kept.size() >= kKeptStores) kept.erase(kept.begin());
    kept.push_back(s);
}

bool Engine::only_kept(const std::shared_ptr<Store>& s) const {
    return s.use_count() <= 2 && std::find(kept.begin(), kept.end(), s) != kept.end();
}

void Engine::before_fork() {
    Engine& e = engine();
    e.mutex.lock();
    if (getpid() == e.pid) e.kept.clear();
}

void Engine::after_fork_in_parent() { engine().mutex.unlock(); }

void Engine::after_fork_in_child() {
    forked.store(true, std::memory_order_relaxed);
    engine().mutex.unlock();
}

void Engine::settle_fork() {
    forked.store(false, std::memory_order_relaxed);
    pid_t now = getpid();
    if (now == pid) return;
    // Closing a connection of the parent's here could disturb the parent's
    // locks (and a writer lock the parent holds is the parent's): they are
    // kept, unused, for the life of the child.
    struct Inherited {
        std::unordered_map<std::uint64_t, Session> sessions;
        std::vector<std::shared_ptr<Store>> stores;
        std::vector<KeptInsert> kept;
    };
    auto inherited = std::make_shared<Inherited>();
    inherited->sessions.swap(sessions);
    for (auto& [key, weak] : stores)
        if (auto s = weak.lock()) {
            s->lock.forget();
            inherited->stores.push_back(s);
        }
    for (auto& s : transaction_stores) inherited->stores.push_back(s);
    for (auto& [key, s] : setting_up) inherited->stores.push_back(s);
    setting_up.clear();
    inherited->kept.swap(kept_inserts);
    stores.clear();
    inherited_from_parent.push_back(std::move(inherited));
    transaction_stores.clear();
    transaction = false;
    doomed = false;
    flushes_held = 0;  // the parent's holds; the child's own stores flush as usual
    pid = now;
    ++undone;
}

namespace {

// At the end of the process every file still open is closed, so the
// store's log is folded into it; a transaction still open is rolled back.
// A child made by fork() leaves its parent's connections alone.
void close_everything() {
    Engine& e = engine();
    if (!e.mutex.try_lock()) return;
    if (getpid() == e.pid) {
        for (auto& s : e.transaction_stores) s->end_write(false);
        e.transaction_stores.clear();
        e.kept_inserts.clear();
        e.transaction = false;
        e.sessions.clear();
        e.setting_up.clear();
        e.kept.clear();
        e.stores.clear();
    }
    e.mutex.unlock();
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

}  // namespace

Session* find_session(const std::uint8_t* block) {
    if (!block) return nullptr;
    Engine& e = engine();
    auto it = e.sessions.find(handle_of(block));
    if (it == e.sessions.end()) return nullptr;
    Session& s = it->second;
    if (s.file->replaced) {  // the file was removed or re-created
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

void add_session(std::uint8_t* block, std::shared_ptr<Store> store, std::shared_ptr<StoredFile> file,
                 std::string host_path) {
    Engine& e = engine();
    reclaim_sessions();
    std::uint64_t id = e.next_id++;
    Session& s = e.sessions[id];
    s.store = std::move(store);
    s.file = std::move(file);
    s.host_path = std::move(host_path);
    s.last_use = ++e.clock;
    write_handle(block, id);
}

}  // namespace vq::rm::detail
