// SCONR53: shows the numbered message whose 9-digit code is in the common
// area's message code.
//
// Argument: the common area alone.
//
// What it promises
//   * The text comes from the message table, the line-sequential file
//     "<drive>:\VARQ\SISTEMAS\MENSAJES.TXT": one line per message, the
//     9-digit code, one blank, the text.  The first line with the code wins.
//   * The message text (200 characters) receives
//         <code> <message program name>: <text>
//     the program name left out when blank.  Where the text holds "%1" the
//     message argument (trailing blanks dropped) takes its place; otherwise
//     a non-blank argument follows the text after ": ".
//   * An unknown code, or a table that cannot be read, shows the code
//     itself: "<code> <program>: Mensaje <code> no registrado".
//   * The error flag is left '1' in every case; callers that only warn put
//     '0' back themselves.  The message code, program name and argument
//     are left as they were.  The message also goes to the system log.
//   * Returns 0; 1, changing nothing, when the argument is not a whole
//     common area.
#include <cstdio>
#include <string>

#include "layouts/common_area.h"
#include "platform/host/files.h"
#include "platform/host/runtime.h"
#include "modules/system/system_files.h"

namespace vq::sys {
namespace {

std::string find_text(ca::CommonArea c, std::string_view code) {
    host::LineFile table;
    if (!table.open_input(system_path(c, "MENSAJES.TXT"))) return {};
    std::string line;
    // A table is a few thousand lines at most; the walk ends at end of file.
    while (table.read_line(line)) {
        if (line.size() >= 10 && std::string_view(line).substr(0, 9) == code && line[9] == ' ') {
            std::string text = line.substr(10);
            while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.pop_back();
            return text.empty() ? std::string(" ") : text;
        }
    }
    return {};
}

int sconr53(call_args::Args args) {
    if (!arguments_fit(args, 1, {ca::kSize})) {
        std::fprintf(stderr, "varq: SCONR53 called without a common area\n");
        return 1;
    }
    ca::CommonArea c = ca::from_args(args);
    std::string code = printable(ca::message_code.text(c));
    if (code.empty()) code = "(sin codigo)";  // a blank code field still shows something
    std::string program = printable(ca::message_program_name.get(c));
    std::string argument = printable(ca::message_argument.get(c));

    std::string text = find_text(c, code);
    if (text.empty()) text = "Mensaje " + code + " no registrado";
    if (auto at = text.find("%1"); at != std::string::npos) {
        text.replace(at, 2, argument);
    } else if (!argument.empty()) {
        text += ": " + argument;
    }
    std::string shown = code + (program.empty() ? std::string() : " " + program) + ": " + text;
    ca::fail(c, shown);
    log_event(c, "SCONR53", shown);
    return 0;
}

}  // namespace
}  // namespace vq::sys

VQ_ENTRY(SCONR53, vq::sys::sconr53)
