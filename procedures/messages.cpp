/*
 * Hands a message code to SCONR53 through the common area; a code that is not nine characters long
 * is replaced by a default `Decimal`.
 */
#include "procedures/messages.h"

#include "platform/host/runtime.h"

namespace vq::messages {

void raise_message(ca::CommonArea c, std::string_view code9) {
    ca::message_code.set(c, std::string_view(code9).size() == 9 ? Decimal::parse(code9) : Decimal());
    host::call("SCONR53", {c.area()});
    host::cancel("SCONR53");
}

void warn(ca::CommonArea c, std::string_view code9) {
    raise_message(c, code9);
    // Must follow the call, since SCONR53 leaves the flag set.
    ca::error_flag.set(c, "0");
}

}  // namespace vq::messages
