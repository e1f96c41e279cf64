/*
 * Puts a SQLite VFS in front of the system's one. Opening a file through it builds a CountedFile
 * whose methods forward to the system's file stored right behind it; among those methods only the
 * sync one does more, adding to a total and to an entry for the log's path. This state belongs to
 * the process, so a LogFlushes object holds nothing itself: making one installs the layer as the
 * default VFS and zeroes the counts, and destroying one makes the system's VFS the default again.
 */
#include "testkit/log_flushes.h"

#include <sqlite3.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace vq::testkit {
namespace {

std::atomic<std::uint64_t> g_syncs{0};
std::mutex g_mutex;
// Entries are added but not erased: open files point at the keys, and a std::map keeps a key at
// its address while others are inserted. Guarded by g_mutex.
std::map<std::string, std::uint64_t> g_by_log;  // syncs by the log's path

// The layer's file: its own methods first, the system's file after it.
struct CountedFile {
    // Must stay the first member: SQLite hands back a sqlite3_file pointer, and counted() casts it
    // to the whole struct.
    sqlite3_file base;
    bool log;
    // Set only when log is true, so test log before reading it.
    const std::string* name;  // the log's path, in g_by_log
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

CountedFile* counted(sqlite3_file* f) { return reinterpret_cast<CountedFile*>(f); }
sqlite3_file* real(sqlite3_file* f) { return counted(f)->real(); }

int x_close(sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); }
int x_read(sqlite3_file* f, void* p, int n, sqlite3_int64 o) { return real(f)->pMethods->xRead(real(f), p, n, o); }
int x_write(sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
    return real(f)->pMethods->xWrite(real(f), p, n, o);
}
int x_truncate(sqlite3_file* f, sqlite3_int64 n) { return real(f)->pMethods->xTruncate(real(f), n); }
// Counts the call before passing it on, so a sync that the system then fails is counted too. The
// lock is released before the slow disk work starts.
int x_sync(sqlite3_file* f, int flags) {
    if (counted(f)->log) {
        g_syncs.fetch_add(1);
        std::lock_guard lock(g_mutex);
        ++g_by_log[*counted(f)->name];
    }
    return real(f)->pMethods->xSync(real(f), flags);
}
int x_file_size(sqlite3_file* f, sqlite3_int64* n) { return real(f)->pMethods->xFileSize(real(f), n); }
int x_lock(sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); }
int x_unlock(sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); }
int x_check_reserved(sqlite3_file* f, int* r) { return real(f)->pMethods->xCheckReservedLock(real(f), r); }
int x_file_control(sqlite3_file* f, int op, void* arg) {
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int x_sector_size(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int x_device(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
int x_shm_map(sqlite3_file* f, int i, int n, int w, void volatile** p) {
    return real(f)->pMethods->xShmMap(real(f), i, n, w, p);
}
int x_shm_lock(sqlite3_file* f, int o, int n, int fl) { return real(f)->pMethods->xShmLock(real(f), o, n, fl); }
void x_shm_barrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
int x_shm_unmap(sqlite3_file* f, int d) { return real(f)->pMethods->xShmUnmap(real(f), d); }
int x_fetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p) { return real(f)->pMethods->xFetch(real(f), o, n, p); }
int x_unfetch(sqlite3_file* f, sqlite3_int64 o, void* p) { return real(f)->pMethods->xUnfetch(real(f), o, p); }

// Filled by position, so the order must follow sqlite3_io_methods. The leading 3 is the interface
// version: SQLite uses the shared-memory methods, which write-ahead logging needs, from version 2,
// and xFetch and xUnfetch from version 3.
const sqlite3_io_methods kMethods = {3,          x_close,       x_read,      x_write,         x_truncate,
                                     x_sync,     x_file_size,   x_lock,      x_unlock,        x_check_reserved,
                                     x_file_control, x_sector_size, x_device, x_shm_map,      x_shm_lock,
                                     x_shm_barrier, x_shm_unmap, x_fetch,     x_unfetch};

sqlite3_vfs* g_system = nullptr;
sqlite3_vfs g_layer{};

int x_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out) {
    auto* c = counted(f);
    // SQLite calls xClose after a failed open only if pMethods is set, so it stays null until the
    // system's file is open.
    c->base.pMethods = nullptr;
    // The system's VFS gets itself as first argument, not the layer, because its functions may
    // read their own data through that pointer.
    const int rc = g_system->xOpen(g_system, name, c->real(), flags, out);
    if (rc != SQLITE_OK || c->real()->pMethods == nullptr) return rc;
    c->log = (flags & SQLITE_OPEN_WAL) != 0;
    if (c->log) {
        std::lock_guard lock(g_mutex);
        // try_emplace keeps the count of a log that was opened before; two connections to one log
        // share one entry.
        c->name = &g_by_log.try_emplace(name ? name : "").first->first;
    }
    c->base.pMethods = &kMethods;
    return SQLITE_OK;
}

int x_delete(sqlite3_vfs*, const char* n, int s) { return g_system->xDelete(g_system, n, s); }
int x_access(sqlite3_vfs*, const char* n, int fl, int* r) { return g_system->xAccess(g_system, n, fl, r); }
int x_full_pathname(sqlite3_vfs*, const char* n, int size, char* out) {
    return g_system->xFullPathname(g_system, n, size, out);
}
void* x_dl_open(sqlite3_vfs*, const char* n) { return g_system->xDlOpen(g_system, n); }
void x_dl_error(sqlite3_vfs*, int n, char* m) { g_system->xDlError(g_system, n, m); }
void (*x_dl_sym(sqlite3_vfs*, void* h, const char* s))(void) { return g_system->xDlSym(g_system, h, s); }
void x_dl_close(sqlite3_vfs*, void* h) { g_system->xDlClose(g_system, h); }
int x_randomness(sqlite3_vfs*, int n, char* out) { return g_system->xRandomness(g_system, n, out); }
int x_sleep(sqlite3_vfs*, int us) { return g_system->xSleep(g_system, us); }
int x_current_time(sqlite3_vfs*, double* t) { return g_system->xCurrentTime(g_system, t); }
int x_last_error(sqlite3_vfs*, int n, char* m) { return g_system->xGetLastError(g_system, n, m); }
int x_current_time64(sqlite3_vfs*, sqlite3_int64* t) { return g_system->xCurrentTimeInt64(g_system, t); }

}  // namespace

LogFlushes::LogFlushes() {
    if (g_system == nullptr) {
        g_system = sqlite3_vfs_find(nullptr);
        if (g_system == nullptr) std::abort();
        g_layer.iVersion = 2;
        // SQLite allocates this many bytes per open file, so it must cover both parts. With 8-byte
        // pointers CountedFile takes 24, and the system's file starts at byte 24.
        g_layer.szOsFile = static_cast<int>(sizeof(CountedFile)) + g_system->szOsFile;
        g_layer.mxPathname = g_system->mxPathname;
        g_layer.zName = "varq-log-flushes";
        g_layer.xOpen = x_open;
        g_layer.xDelete = x_delete;
        g_layer.xAccess = x_access;
        g_layer.xFullPathname = x_full_pathname;
        g_layer.xDlOpen = x_dl_open;
        g_layer.xDlError = x_dl_error;
        g_layer.xDlSym = x_dl_sym;
        g_layer.xDlClose = x_dl_close;
        g_layer.xRandomness = x_randomness;
        g_layer.xSleep = x_sleep;
        g_layer.xCurrentTime = x_current_time;
        g_layer.xGetLastError = x_last_error;
        g_layer.xCurrentTimeInt64 = x_current_time64;
    }
    // Runs for each new object, since the destructor takes the default away; the table above is
    // filled once.
    sqlite3_vfs_register(&g_layer, 1);
    reset();
}

// Stores opened meanwhile keep the layer (it stays registered, not as the
// default), so their connections stay sound after this goes.
LogFlushes::~LogFlushes() { sqlite3_vfs_register(g_system, 1); }

std::uint64_t LogFlushes::count() const { return g_syncs.load(); }

std::uint64_t LogFlushes::count_in(const std::filesystem::path& root) const {
    // The lookup compares text exactly: root "/tmp/a" looks for "/tmp/a/vq-records.db-wal". A log
    // not opened through the layer gives 0.
    const std::string log = (root / "vq-records.db-wal").string();
    std::lock_guard lock(g_mutex);
    auto it = g_by_log.find(log);
    return it == g_by_log.end() ? 0 : it->second;
}

void LogFlushes::reset() {
    g_syncs = 0;
    std::lock_guard lock(g_mutex);
    // Zeroes the counts instead of clearing the map, because the name pointers of open logs would
    // dangle.
    for (auto& [name, n] : g_by_log) n = 0;
}

}  // namespace vq::testkit
