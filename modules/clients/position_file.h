// The client-position work file as the clients module prepares it: the
// caller of the client position creates the user's work file
// (layouts/position_records.h) before the call and reads its lines after
// it.  A stand-in for that part of the clients module, for the host
// command and the tests.
//
// What it promises
//   * `create_position_file` makes (or empties) the work file of the
//     user: 127-byte records under one unique key over bytes 1-9, so the
//     lines read back in prefix and sequence order.  The temporary folder
//     is made when missing.  A user number that is not 8 digits makes
//     nothing.
//   * `read_position_lines` gives every record of the file in key order.
//
// Where it differs from the clients module: the file carries no owner
// name; the library's open passes one and the record manager accepts it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vq::clients {

// The record manager's status (0 made).
int create_position_file(char drive, std::string_view user_number);
std::vector<std::string> read_position_lines(char drive, std::string_view user_number);

}  // namespace vq::clients
