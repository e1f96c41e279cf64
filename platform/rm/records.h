// Inside the record manager: the operations on records (the gets, insert,
// update and delete) of one session.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/rm/sessions.h"

namespace vq::rm::detail {

// Opens the file a path names (key buffer) in a new session whose handle
// goes into the position block, replacing the block's session if it has one.
int op_open(std::uint8_t* block, std::span<std::uint8_t> key, int key_number);

// Get equal, next, previous, greater, greater or equal, less, less or
// equal, first and last.
int op_get(Session& s, int op, std::span<std::uint8_t> data, std::uint16_t& data_length,
           std::span<std::uint8_t> keybuf, int key_number);
int op_insert(Session& s, std::span<std::uint8_t> data, std::uint16_t& data_length, std::span<std::uint8_t> keybuf,
              int key_number);
int op_update(Session& s, std::span<std::uint8_t> data, std::uint16_t data_length);
int op_delete(Session& s);

// Binds the keys of `record` from parameter 2 on; returns the next
// parameter.  `keys` keeps the bound values.
int bind_keys(sqlite3_stmt* st, const FileDefinition& def, const std::uint8_t* record,
              std::vector<std::vector<std::uint8_t>>& keys);

// The status of a failed statement on `file`.  A statement that no longer
// fits the tables (another process removed or re-created the file) ends
// this process's sessions on it: 3, as for a file not open.
int failure(StoredFile& file);

}  // namespace vq::rm::detail
