// The writer lock of a data root: a robust, priority-inheriting mutex in a
// shared page.
#include "platform/rm/writer_lock.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <atomic>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

#include "platform/rm/btrieve.h"

namespace vq::rm::detail {
namespace {

constexpr char kMagic[8] = {'V', 'Q', 'R', 'M', 'L', 'O', 'C', 'K'};
constexpr std::size_t kPage = 4096;
constexpr std::size_t kCommitsAt = 512;  // the commit count, past the mutex

struct LockPage {
    char magic[8];
    std::uint32_t version;
    pthread_mutex_t mutex;
};
static_assert(sizeof(LockPage) <= kCommitsAt);

const char* const kLockName = "vq-records.lock";

// Writes a fresh lock beside its name and links it into place; an existing
// lock (another process made it first) is kept.
bool make_lock(const std::filesystem::path& file) {
    const std::string partial = file.string() + "." + std::to_string(::getpid()) + ".part";
    int fd = ::open(partial.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = ::ftruncate(fd, kPage) == 0;
    void* map = ok ? ::mmap(nullptr, kPage, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
    if (map != MAP_FAILED) {
        auto* page = new (map) LockPage{};
        pthread_mutexattr_t a;
        pthread_mutexattr_init(&a);
        pthread_mutexattr_setpshared(&a, PTHREAD_PROCESS_SHARED);
        pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_ROBUST);
        pthread_mutexattr_setprotocol(&a, PTHREAD_PRIO_INHERIT);
        ok = pthread_mutex_init(&page->mutex, &a) == 0;
        pthread_mutexattr_destroy(&a);
        page->version = 1;
        std::memcpy(page->magic, kMagic, sizeof kMagic);
        ok = ::msync(map, kPage, MS_SYNC) == 0 && ok;
        ::munmap(map, kPage);
    } else {
        ok = false;
    }
    ok = ::fsync(fd) == 0 && ok;
    ::close(fd);
    if (ok && ::link(partial.c_str(), file.c_str()) != 0 && errno != EEXIST) ok = false;
    ::unlink(partial.c_str());
    return ok;
}

}  // namespace

WriterLock::~WriterLock() {
    if (held_) release();
    if (page_) ::munmap(page_, kPage);
    if (fd_ >= 0) ::close(fd_);
}

int WriterLock::open(const std::filesystem::path& root) {
    const std::filesystem::path file = root / kLockName;
    int fd = ::open(file.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        if (!make_lock(file)) return kIoError;
        fd = ::open(file.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0) return kIoError;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < static_cast<off_t>(kPage)) {
        ::close(fd);
        return kNotRecordManagerFile;
    }
    void* map = ::mmap(nullptr, kPage, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) {
        ::close(fd);
        return kIoError;
    }
    const auto* page = static_cast<const LockPage*>(map);
    if (std::memcmp(page->magic, kMagic, sizeof kMagic) != 0 || page->version != 1) {
        ::munmap(map, kPage);
        ::close(fd);
        return kNotRecordManagerFile;
    }
    fd_ = fd;
    page_ = map;
    return kOk;
}

int WriterLock::acquire(int wait_ms) {
    if (held_) return kOk;
    if (!page_) return kIoError;
    timespec deadline{};
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += wait_ms / 1000;
    deadline.tv_nsec += static_cast<long>(wait_ms % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    pthread_mutex_t* m = &static_cast<LockPage*>(page_)->mutex;
    int rc;
    do rc = pthread_mutex_timedlock(m, &deadline);
    while (rc == EINTR);
    if (rc == EOWNERDEAD) {
        // Its holder was killed: SQLite's log already undid its unfinished
        // transaction; the lock is sound again.  It may have been killed
        // between its commit and raising the count: the count is raised for
        // it, so readers let go of what they kept from before that commit.
        rc = pthread_mutex_consistent(m);
        if (rc == 0) count_commit();
    }
    if (rc == ETIMEDOUT) return kLocked;
    if (rc != 0) return kIoError;
    held_ = true;
    return kOk;
}

std::uint64_t WriterLock::commits() const {
    if (!page_) return 0;
    return std::atomic_ref<std::uint64_t>(*reinterpret_cast<std::uint64_t*>(static_cast<char*>(page_) + kCommitsAt))
        .load(std::memory_order_acquire);
}

void WriterLock::count_commit() {
    if (!page_) return;
    std::atomic_ref<std::uint64_t>(*reinterpret_cast<std::uint64_t*>(static_cast<char*>(page_) + kCommitsAt))
        .fetch_add(1, std::memory_order_acq_rel);
}

void WriterLock::release() {
    if (!held_) return;
    held_ = false;
    pthread_mutex_unlock(&static_cast<LockPage*>(page_)->mutex);
}

}  // namespace vq::rm::detail
