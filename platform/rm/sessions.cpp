// The process's state and its sessions: position blocks, the files held
// open, the end of the process and fork().
#include "platform/rm/sessions.h"

#include <cstdlib>
#include <cstring>

#include "layouts/fields.h"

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
        pthread_atfork(nullptr, nullptr, &Engine::mark_forked);
        std::atexit(close_everything);
        return fresh;
    }();
    return *e;
}

namespace {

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

}  // namespace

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

namespace {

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

}  // namespace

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

}  // namespace vq::rm::detail
