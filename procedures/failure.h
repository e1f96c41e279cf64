// Operating errors: how a program reports a failure to its caller.
//
// A program never reports a failure as success.  An operating error (a
// record-manager status no step handles in line, a refused call of another
// program, a failed write) ends as the common area's error flag '1' with a
// message text naming the program, the routine or file, the function, the
// status and, where one was being worked, the account; the program then
// takes its close-down (files closed, run log written) and returns.  The
// caller tests the flag after every call and goes to its own close-down.
//
// Normal ends that a program makes silent on purpose (the end of a walk,
// nothing to do) stay silent; numbered business messages go through
// SCONR53 (procedures/messages.h).
#pragma once

#include <string>
#include <string_view>

#include "layouts/common_area.h"

namespace vq::ca {

// "OAHOR04: OAHOA04 funcion 00002 resultado 5 en la cuenta 0001-001-..."
// (without the account part when `account` is empty), cut to the message
// text's 200 characters, flag '1'.
std::string status_text(std::string_view program, std::string_view routine, int function, int status,
                        std::string_view account = {});
void fail_status(CommonArea c, std::string_view program, std::string_view routine, int function, int status,
                 std::string_view account = {});

}  // namespace vq::ca
