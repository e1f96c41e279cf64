// Inside the record manager: the writer lock of a data root.
//
// One process at a time writes into a root's store.  A writer waits for its
// turn in a blocking lock shared by every process of the root, and waiting
// writers are let in in the order they came: the lock is handed to the
// writer that has waited longest, never taken over by one that comes back
// at once.  A process killed while it holds the lock frees it (the next
// writer finds the store as its last commit left it).  A writer that
// cannot have it within its wait gets 84.
//
// The lock is a robust, priority-inheriting, process-shared mutex in the
// first page of the file "vq-records.lock" at the top of the root (the
// kernel then hands it from one waiter to the next in order), with the
// root's commit count beside it; the file is made whole beside its name
// and linked into place, so no process ever meets half a lock.
#pragma once

#include <cstdint>
#include <filesystem>

namespace vq::rm::detail {

class WriterLock {
public:
    WriterLock() = default;
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;
    ~WriterLock();

    // Opens (making it when missing) the lock of `root`; a record-manager
    // status: 0, 2 when it cannot be made or mapped, 30 when the file there
    // is not a lock of this record manager.
    int open(const std::filesystem::path& root);
    // Waits up to `wait_ms` for the lock: 0 held, 84 another writer kept it
    // past the wait, 2 the lock is unusable.
    int acquire(int wait_ms);
    void release();
    bool held() const { return held_; }
    // The root's commit count: raised by every writer's commit (and by the
    // writer that finds the lock's last holder killed, which may have
    // committed without raising it), so a reader knows in one load whether
    // anything changed since it last looked.
    std::uint64_t commits() const;
    void count_commit();
    // After fork(): the child does not hold its parent's lock.
    void forget() { held_ = false; }

private:
    int fd_ = -1;
    void* page_ = nullptr;
    bool held_ = false;
};

}  // namespace vq::rm::detail
