// Helpers of the schedule-row tests: an account's rows as the file holds
// them, the record images logged, and the calls of the rebuild programs.
#pragma once

#include <string>
#include <vector>

#include "layouts/common_area.h"
#include "layouts/schedule_record.h"

namespace vq::fixedterm_kit {

// The account's rows in key order, read through OAHOA87.
std::vector<schedule::Record> rows_of(ca::CommonArea c, const char* account_key);
// The due dates of those rows.
std::vector<std::int64_t> due_dates(ca::CommonArea c, const char* account_key);
// The record images of the log file the common area names.
std::vector<std::string> images(ca::CommonArea c);

}  // namespace vq::fixedterm_kit
