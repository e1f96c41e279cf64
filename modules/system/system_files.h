// Where the system module keeps its files, and its text log.
//
// Every file of the system and accounting stand-ins lives in the folder
// "<drive>:\VARQ\SISTEMAS\" of the data drive named by the common area (the
// drive letter is never hard-coded).  Paths stay in Windows form here and
// are resolved onto the data root only where a file is touched.
//
// The system log "<drive>:\VARQ\SISTEMAS\SISTEMA.LOG" is a line-sequential
// file that the module's routines append to: record-manager failures
// (SCONR31), numbered messages shown (SCONR53) and names the catalogue
// lacks (SCONR01).  Each line carries the system date and time, the program
// then running, the user and station numbers and the event.  Nothing that
// could be a secret (record contents, owner names, client text) is written;
// text taken from the common area is cleaned of control characters first.
#pragma once

#include <string>
#include <string_view>

#include "layouts/common_area.h"
#include "platform/host/runtime.h"

namespace vq::sys {

inline constexpr std::string_view kSystemFolder = "\\VARQ\\SISTEMAS\\";

// The drive letter of the common area, upper-cased; 0 when the field is
// blank or not a letter (the paths then leave the drive out and resolve on
// the default drive).
char drive_of(ca::CommonArea c);

// "<drive>:\VARQ\SISTEMAS\<file>", or "\VARQ\SISTEMAS\<file>" for drive 0.
std::string system_path(char drive, std::string_view file);
inline std::string system_path(ca::CommonArea c, std::string_view file) { return system_path(drive_of(c), file); }

// Makes "<drive>:\VARQ" and "<drive>:\VARQ\SISTEMAS" when missing; false
// when the drive has no data root or a folder cannot be made.
bool ensure_system_folder(char drive);

// Text fit to print: control bytes and bytes above 0x7e become '?', and
// trailing blanks go.
std::string printable(std::string_view text);

// Appends one event line to the system log; false when it could not be
// written (the callers report through other means then).
bool log_event(ca::CommonArea c, std::string_view routine, std::string_view event);

// Checks the argument list of a routine: at least `min_count` areas and
// each of the first sizes.size() at least that large (pass ca::kSize first
// for a routine that takes the common area).
bool arguments_fit(call_args::Args args, std::size_t min_count, std::initializer_list<std::size_t> sizes);

}  // namespace vq::sys
