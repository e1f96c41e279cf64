// A stand-in for the suite's selection program, the writer of the
// selection files (procedures/selection_files.h): the menu lets a user
// choose offices, products and currencies, and that program writes the
// choices into the three indexed files of the temporary folder before it
// calls a listing.  Here it writes one file from a list of codes, for the
// host command and the tests.
//
// What it promises
//   * The file named by the host path is replaced by one holding a record
//     per code: the key value of the code (selection::key_value) followed
//     by blanks to the record length.  A code listed twice is written once.
//   * The temporary folder is made when it is missing; the file is readable
//     and writable by its owner only (the host file handler's rule).
//   * A path that does not resolve under the data root, or a code that is
//     not 3 characters, writes nothing and says why.
//
// Where it differs from the suite's program: it writes only the keys; the
// bytes after them, which the library never reads, are blanks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "procedures/selection_files.h"

namespace vq::menu {

bool write_selection_file(std::string_view host_path, selection::Kind kind, const std::vector<std::string>& codes,
                          std::string& error);

}  // namespace vq::menu
