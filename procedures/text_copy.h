// Report text copy: a line-sequential file of 500-character lines (each
// print line's 300 characters and 200 spaces) in the user's folder
// <drive>:\VARQ\TEXTOS\<user number>, named after the report title and the
// moment the report was opened, e.g.
//     C:\VARQ\TEXTOS\00001234\CUOTA_MENSUAL_DE_MANTENIMIENTO_19_12_2026_14_05_09_37
// Made unless the common area's text-copy switch is 'N'; the switch is read
// at every step.  Failures of the copy are never reported and never stop
// the report.
//
// Caveats
//   * The title is cleaned over its whole length: "/", "\", ":", ".." and
//     control characters become "_", so the file always stays in the
//     user's folder (ordinary titles keep the names shown above; a single
//     "." after the 42nd character of the title stays, as it always did).
//   * A user number that is not 8 digits or a drive that is not a letter
//     makes no copy (and no folder).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "layouts/common_area.h"
#include "platform/host/files.h"

namespace vq::textcopy {

// The copy's working data in the report program.
struct TextCopy {
    char name_area[200];  // folder, then the full file name
    bool open = false;    // the copy open flag
    host::LineFile file;
    TextCopy();

    std::string_view file_name() const;  // the name area up to its last non-space
};

// Opening the copy, run first in `open report` when the switch is not 'N'.
void open_copy(ca::CommonArea c, TextCopy& t);
// Appending one line: the spool line's 300 characters and 200 spaces.
void append_line(ca::CommonArea c, TextCopy& t, std::span<const std::uint8_t> line_text_300);
// Closing the copy, last in `close report`.
void close_copy(ca::CommonArea c, TextCopy& t);

bool switched_off(ca::CommonArea c);  // text-copy switch 'N'

}  // namespace vq::textcopy
