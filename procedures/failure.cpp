/*
 * Composes the Spanish text of an operating error and passes it to ca::fail, leaving out the
 * account part when no account is given.
 */
#include "procedures/failure.h"

#include <cstdio>

namespace vq::failure {

std::string status_text(std::string_view program, std::string_view routine, int function, int status,
                        std::string_view account) {
    char fn[16];
    // Pads to five digits, so 2 becomes "00002"; a longer number keeps all its digits and still
    // fits the buffer.
    std::snprintf(fn, sizeof fn, "%05d", function);
    std::string text(program);
    text += ": ";
    text += routine;
    text += " funcion ";
    text += fn;
    text += " resultado ";
    text += std::to_string(status);
    if (!account.empty()) {
        text += " en la cuenta ";
        text += account;
    }
    return text;
}

void fail_status(ca::CommonArea c, std::string_view program, std::string_view routine, int function, int status,
                     std::string_view account) {
    ca::fail(c, status_text(program, routine, function, status, account));
}

}  // namespace vq::failure
