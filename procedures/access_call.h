// ACCESS-CALL: the argument list of every savings file-access routine and
// of the catalogue routine, in order:
//   common area; function 9(5); record area; the routine's key areas (none,
//   one or three); result 9(7); key number 9(4); mode S9(3).
// The function is the record manager's operation number in display digits
// (rm::Op); the result holds the record manager's status (rm::Status: 0 ok,
// 3 not open, 4 not found, 5 duplicate, 9 end of file, 84 locked).  Callers
// never send an open: a routine opens its file on the first call that needs
// it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

#include "layouts/common_area.h"
#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"

namespace vq::access {

// Calls `routine` with the ACCESS-CALL list and returns the result as a
// number.  `mode` is the signed 3-digit mode (-2 on reads of product,
// class, rate, movement and catalogue files, 0 on schedule and term files).
// A routine that is not linked in answers 3.
int call(ca::CommonArea c, std::string_view routine, int function, std::span<std::uint8_t> record,
         std::initializer_list<std::span<std::uint8_t>> key_areas, int key_number = 0, int mode = 0);

// The answers of a read whose outcome the procedure takes as it comes: the
// record found (0), missing (3 the file not open, 4 not found) or the end
// of a walk (9).  Any other answer (84 still locked after the waits, an
// I/O error, a damaged file) is a failure of the read, never a miss.
inline bool read_answered(int status) {
    return status == rm::kOk || status == rm::kNotOpen || status == rm::kKeyNotFound || status == rm::kEndOfFile;
}

// Decodes the items of a call as a routine receives them.
struct Received {
    ca::CommonArea c;
    int function = 0;
    std::span<std::uint8_t> record;
    std::span<const call_args::Area> key_areas;
    std::uint8_t* result = nullptr;  // 7 display digits
    int key_number = 0;
    int mode = 0;
    bool well_formed = false;
};
// `key_area_count` is the routine's own number of key areas.
Received receive(call_args::Args args, std::size_t key_area_count);
void set_result(const Received& r, int status);

}  // namespace vq::access
