// Inside the record manager: the layout of a stored file, and the helpers
// that the engine, the `_BTRV` entry and the record-manager utility share.
// Nothing outside platform/rm and the host command's utility includes this.
//
// Layout of one record-manager file (an SQLite database):
//   table vq_file    one row: record_length, page_size, file_flags,
//                    key_count, `spec`, the key segments as the create
//                    buffer carried them (position, length, key
//                    flags; 6 bytes per segment, binaries low byte first),
//                    and `stamp`, a number drawn at each create, so a
//                    process that holds the file open notices a replacement
//   table vq_record  id INTEGER PRIMARY KEY (the insertion counter: rowids
//                    only grow, so equal keys keep insertion order),
//                    data BLOB (the record, exactly record_length bytes),
//                    k0 .. kN BLOB (each key's bytes, built from its segments)
//   index vq_keyN    UNIQUE (kN) for a unique key, (kN, id) for a key with
//                    duplicates; BLOB comparison is byte by byte.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/rm/btrieve.h"

namespace vq::rm::detail {

inline int get16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
inline void put16(std::uint8_t* p, int v) {
    p[0] = static_cast<std::uint8_t>(v & 0xff);
    p[1] = static_cast<std::uint8_t>((v >> 8) & 0xff);
}

// What the utility needs: the definition and the records of a file on this
// machine, and a load of records from outside.  Each answers a
// record-manager status and, when not 0, a text for people in `error`.
int read_definition(const std::filesystem::path& file, FileSpec& def, long long& record_count, std::string& error);
// Calls `each` for every record, in insertion order.
int for_each_record(const std::filesystem::path& file, void (*each)(void* ctx, std::span<const std::uint8_t>),
                    void* ctx, std::string& error);
// Inserts all records in one transaction: all or none.  A record that is
// refused names its index (from 0) in `error`.
int insert_records(const std::filesystem::path& file, const std::vector<std::vector<std::uint8_t>>& records,
                   std::string& error);

}  // namespace vq::rm::detail
