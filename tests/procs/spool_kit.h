// A data root with the system files and the spool's catalogue entries, and
// a report program's frame and spool items over it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "procedures/run_frame.h"
#include "procedures/spool.h"
#include "testkit/testkit.h"

namespace vq::procs_test {

inline constexpr const char* kHeaderPath = "C:\\VARQ\\SPOOL\\SPOLA01.DAT";
inline constexpr const char* kCopyPath = "C:\\VARQ\\SPOOL\\SPOLA03.DAT";

// The system files of a fresh data root, the spool folder and the
// catalogue entries of SPOLA01, SPOLA02 and SPOLA03.
void set_up_spool_root(const std::filesystem::path& root);
void catalogue_entry(const std::string& name, const std::string& path, int record_length, int page_size = 1024);

struct SpoolFixture {
    testkit::HostFixture fx;
    run::Frame frame;
    spool::Report report;
    SpoolFixture();
    ca::CommonArea ca() { return fx.ca(); }
    std::vector<std::string> headers() const;  // every record of SPOLA01
    std::vector<std::string> lines(const std::string& lines_file) const;  // "00000001.1"
    std::vector<std::string> copies() const;  // every record of SPOLA03
};

}  // namespace vq::procs_test
