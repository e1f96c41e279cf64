// Catalogue look-up: a logical file name (the program's file label, such
// as "SPOLA01 ") turned into the file's path, record length and page size
// through the system module's catalogue routines.  Runs inside the
// performing program, on its frame (file label, record-manager status item,
// file-function field) and its `Lookup` items.
//
// What it promises
//   * The file label comes back upper-cased.  The status item is set to 0
//     when the catalogue held the name and gave a path (or any path outside
//     run mode '1'); otherwise it keeps what it held, and the caller treats
//     any value but 0 as the file not being available.
//   * Outputs are cleared first for every name but "SPOLA01 ".
//   * A locked catalogue entry (84) is read again after a short, growing
//     pause; after a long bound it counts as a catalogue failure.
//   * A catalogue failure is shown through SCONR31 under "SCONA02 " and
//     stops the whole run with SCONR31's return code: control never comes
//     back to the caller.
//   * The caller's function, key number and mode are put back on return.
#pragma once

#include <cstdint>
#include <string_view>

#include "layouts/catalogue_record.h"
#include "layouts/common_area.h"
#include "procedures/run_frame.h"

namespace vq::catalogue_lookup {

// The look-up's items in the performing program's working data.
struct Lookup {
    char path[44];                         // output: file path, Windows form
    std::uint8_t record_length[2] = {0, 0};  // output: binary, low byte first
    std::uint8_t page_size[2] = {0, 0};      // output: binary, low byte first
    catalogue::Record record;              // the catalogue record
    char sconr01_result[2] = {' ', ' '};
    Lookup();

    int length() const { return record_length[0] | (record_length[1] << 8); }
    int page() const { return page_size[0] | (page_size[1] << 8); }
    std::string_view path_text() const;    // without trailing blanks
};

// Looks up the name in the frame's file label.
void look_up(ca::CommonArea c, run::Frame& f, Lookup& out);

}  // namespace vq::catalogue_lookup
