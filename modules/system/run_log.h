// Reading the run log that Smena04 writes (RUN-LOG-RECORD, system_records.h).
#pragma once

#include <functional>
#include <string>

#include "layouts/system_records.h"

namespace vq::sys {

// Walks the run log of `drive` in entry order; returns the status that
// ended the walk (9 at the end, 12 when there is no run log).
int walk_run_log(char drive, const std::function<void(const run_log::Record&)>& each);

// One line of the listing of an entry (varq-host log): entry number,
// program, user, station, start and end, institution, run mode, counters
// and run description.
std::string run_log_line(const run_log::Record& entry);

}  // namespace vq::sys
