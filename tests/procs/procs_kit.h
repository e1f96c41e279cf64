// Helpers of the shared-procedure tests: the system log's reports and the
// records of a record-manager file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "layouts/common_area.h"

namespace vq::procs_test {

// The lines SCONR31 and the other system routines left in SISTEMA.LOG.
std::vector<std::string> system_log(const std::filesystem::path& root);
// Those lines that report a record-manager failure of `label`.
std::vector<std::string> reports_for(const std::filesystem::path& root, const std::string& label);

// Every record of a record-manager file in key-0 order.
std::vector<std::string> records(const std::string& host_path, std::size_t record_size, ca::CommonArea c);

}  // namespace vq::procs_test
