// The session options every sub-command that calls programs accepts.
#pragma once

#include <string>
#include <vector>

#include "platform/host/session.h"
#include "tools/command.h"

namespace vq::tool {

std::vector<std::string> session_flags();
std::string session_help();
// Fills `so` from the options; prints the error and returns false on bad
// input (a missing root, a date that is not a date).
bool session_from_options(const Options& o, host::SessionOptions& so);

}  // namespace vq::tool
