// Helpers of the shared-procedure tests: the system log's reports, and the
// records of a record-manager file (from the test kit).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "layouts/common_area.h"
#include "testkit/testkit.h"

namespace vq::procs_test {

// The lines SCONR31 and the other system routines left in SISTEMA.LOG.
std::vector<std::string> system_log(const std::filesystem::path& root);
// Those lines that report a record-manager failure of `label`.
std::vector<std::string> reports_for(const std::filesystem::path& root, const std::string& label);

using testkit::records;

}  // namespace vq::procs_test
