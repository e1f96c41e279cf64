/*
 * Turns the common area's drive letter into Windows-form paths under the system folder and appends
 * event lines to the text log kept there. log_event ties the helpers together: it takes the drive,
 * makes the folders, builds one cleaned line, then opens, extends and closes the log within the
 * call, so nothing is held between calls. The argument check stands apart; routines run it before
 * they touch their areas.
 */
#include "modules/system/system_files.h"

#include <cctype>

#include "layouts/fields.h"
#include "platform/host/clock.h"
#include "platform/host/files.h"

namespace vq::sys {

char drive_of(ca::CommonArea c) {
    char d = ca::drive_letter(c);
    // isalpha is undefined for a negative char, hence the cast. A digit or blank gives '\0', which
    // drive_prefix turns into no prefix.
    return std::isalpha(static_cast<unsigned char>(d)) ? fld::upper_case(d) : '\0';
}

namespace {
std::string drive_prefix(char drive) { return drive == '\0' ? std::string() : std::string(1, drive) + ":"; }
}  // namespace

std::string system_path(char drive, std::string_view file) {
    std::string p = drive_prefix(drive);
    p += kSystemFolder;
    p += file;
    return p;
}

bool ensure_system_folder(char drive) {
    std::string root = drive_prefix(drive) + "\\VARQ";
    return host::create_dir(root) == 0 && host::create_dir(root + "\\SISTEMAS") == 0;
}

std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        auto u = static_cast<unsigned char>(ch);
        out += (u < 0x20 || u > 0x7e) ? '?' : ch;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

bool log_event(ca::CommonArea c, std::string_view routine, std::string_view event) {
    char drive = drive_of(c);
    if (!ensure_system_folder(drive)) return false;
    host::Stamp now = host::now();
    std::string line = now.date + " " + now.time + " " + std::string(routine) + " programa " +
                       printable(ca::current_program_name.get(c)) + " usuario " +
                       printable(ca::user_number.text(c)) + " estacion " + printable(ca::station_number.text(c)) +
                       ": " + printable(event);
    host::LineFile log;
    if (!log.open_extend(system_path(drive, "SISTEMA.LOG"))) return false;
    bool written = log.write(line);
    log.close();
    return written;
}

bool arguments_fit(call_args::Args args, std::size_t min_count, std::initializer_list<std::size_t> sizes) {
    // The second test keeps args[i] inside the list when `sizes` is longer than min_count.
    if (args.size() < min_count || args.size() < sizes.size()) return false;
    std::size_t i = 0;
    for (std::size_t s : sizes) {
        if (args[i].data == nullptr || args[i].size < s) return false;
        ++i;
    }
    return true;
}

}  // namespace vq::sys
