// Numbered messages: the message convention's call of SCONR53, the
// system module's routine that holds the message texts.
#pragma once

#include <string_view>

#include "layouts/common_area.h"

namespace vq::messages {

// A numbered message: code into the message code, SCONR53 called with the
// area and released.  The flag stays as SCONR53 leaves it (not '0').
void raise_message(ca::CommonArea c, std::string_view code9);
// A warning: the message raised, then the flag back to '0'.
void warn(ca::CommonArea c, std::string_view code9);

}  // namespace vq::messages
