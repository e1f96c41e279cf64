#include "platform/host/file_watch.h"

#include <pthread.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/host/files.h"
#include "platform/host/paths.h"

namespace vq::host {
namespace {

// The drive letter of a host path: its own, or the default drive's.
char drive_of(std::string_view path) {
    if (path.size() >= 2 && path[1] == ':') return path[0];
    return default_drive();
}

// The folders of a path, as host paths: "C:\VARQ", "C:\VARQ\externos" for
// "C:\VARQ\externos\trace.dat".
std::vector<std::string> folders_of(std::string_view path) {
    std::vector<std::string> out;
    std::size_t start = path.size() >= 2 && path[1] == ':' ? 2 : 0;
    while (start < path.size() && (path[start] == '\\' || path[start] == '/')) ++start;
    for (std::size_t at = start; at < path.size(); ++at)
        if (path[at] == '\\' || path[at] == '/') out.emplace_back(path.substr(0, at));
    return out;
}

class Watch {
public:
    Watch() = default;
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
    ~Watch() { reset(); }

    bool exists(const std::string& path, std::uint64_t forks) {
        // A forked copy shares the queue: the child makes its own.
        if (fd_ >= 0 && forks_ != forks) reset();
        forks_ = forks;
        const std::uint64_t mapping = drive_mapping_version();
        const char drive = drive_of(path);
        if (valid_ && mapping != mapping_) valid_ = drive_root(drive) == root_;
        if (valid_ && !changed()) {
            mapping_ = mapping;
            return exists_;
        }
        valid_ = watch(path, drive);
        mapping_ = mapping;
        root_ = drive_root(drive);
        exists_ = folder_file_exists(path);
        return exists_;
    }

private:
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        valid_ = false;
    }

    // Drains the event queue; true when anything happened.
    bool changed() {
        alignas(inotify_event) char buf[4096];
        bool any = false;
        for (int i = 0; i < 64; ++i) {  // bounded: a busy folder just stays invalid
            ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n > 0) {
                any = true;
                continue;
            }
            if (n < 0 && errno == EAGAIN) return any;
            return true;  // an error: never trust the answer kept
        }
        return true;
    }

    bool watch(const std::string& path, char drive) {
        reset();
        auto root = drive_root(drive);
        if (!root) return false;
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ < 0) return false;
        const std::uint32_t mask =
            IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ATTRIB;
        // The root and the folders as the path resolves now; a missing one
        // is covered by the watch on its parent.
        std::vector<std::optional<std::filesystem::path>> dirs = {root};
        for (const auto& f : folders_of(path)) dirs.push_back(resolve_path(f));
        for (const auto& dir : dirs) {
            std::error_code ec;
            if (!dir || !std::filesystem::is_directory(*dir, ec)) break;
            if (::inotify_add_watch(fd_, dir->c_str(), mask) < 0) {
                reset();
                return false;
            }
        }
        return true;
    }

    int fd_ = -1;
    std::uint64_t forks_ = 0;  // the forks counted when the watch was last used
    bool valid_ = false;
    std::uint64_t mapping_ = 0;
    std::optional<std::filesystem::path> root_;
    bool exists_ = false;
};

// The watches of the session, by host path, and the forks of this
// process's line since they were made (counted in the child as it starts,
// so a call needs no system call to know it runs in a copy).
struct Watches {
    std::mutex mu;
    std::map<std::string, Watch, std::less<>> by_path;
    std::atomic<std::uint64_t> forks{0};
};
Watches& watches() {
    static Watches* w = [] {
        auto* fresh = new Watches;  // outlives static destructors of callers
        pthread_atfork(nullptr, nullptr, [] { watches().forks.fetch_add(1, std::memory_order_relaxed); });
        return fresh;
    }();
    return *w;
}

}  // namespace

bool watched_file_exists(std::string_view host_path) {
    Watches& w = watches();
    std::lock_guard lock(w.mu);
    auto it = w.by_path.find(host_path);
    if (it == w.by_path.end()) it = w.by_path.try_emplace(std::string(host_path)).first;
    return it->second.exists(it->first, w.forks.load(std::memory_order_relaxed));
}

void drop_file_watches() {
    Watches& w = watches();
    std::lock_guard lock(w.mu);
    w.by_path.clear();
}

}  // namespace vq::host
