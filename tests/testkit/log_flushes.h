// Counts the flushes of the record manager's write-ahead logs to disk.
// While a LogFlushes lives, every store the process opens goes through a
// thin SQLite file layer over the system's that counts each sync of a log
// file; stores opened before it are not seen.  One at a time.
#pragma once

#include <cstdint>
#include <filesystem>

namespace vq::testkit {

class LogFlushes {
public:
    LogFlushes();
    ~LogFlushes();
    LogFlushes(const LogFlushes&) = delete;
    LogFlushes& operator=(const LogFlushes&) = delete;

    // Log syncs since it was made (or since the last reset).
    std::uint64_t count() const;
    // Those of the log of the store of the data root `root` (its path as
    // the store was opened with).
    std::uint64_t count_in(const std::filesystem::path& root) const;
    void reset();
};

}  // namespace vq::testkit
