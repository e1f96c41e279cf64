// The journal call: how every journal step of the library hands one line of
// an operation's journal to the journal routine of the module the operation
// came from (layouts/journal_record.h for the record, the eight areas and
// the origin-letter table).
//
// The call has 14 items by reference: common area, function 9(5) ("00002"
// store a line, "00001" close), the JOURNAL-RECORD, the eight journal areas
// (53, 79, 55, 54, 55, 64, 26, 15 bytes; passed blank, never filled or
// read), result 9(7), key number 9(4) "0000" and mode S9(3) 0.  The
// routine is looked up again by name for each call and is never released.
//
//     journal_call::Areas areas;
//     journal_call::Routine r = journal_call::routine_of_block(block);
//     if (!r.known()) ...failure naming r.letter...
//     int result = journal_call::call(c, r.name, rm::kInsert, line, areas);
//
// What it promises
//   * `routine_of_block` reads the block's origin letter (offset 0x1e4): a
//     blank becomes "V" and is written back into the block; "Z" (the
//     automatic close) journals through OPERA04 as "V" does; any other
//     letter outside the table has no routine (`known()` false), and no
//     call is ever made by an empty or guessed name.
//   * `call` makes the call only when the routine is linked in and
//     registered with the host; otherwise it answers kNotLinked and calls
//     nothing.  A routine named in data never runs unless it was linked in.
//   * The result returned is the routine's 7-digit result as a number; the
//     journal steps take anything but 0 as a failure.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "layouts/common_area.h"
#include "layouts/fields.h"
#include "layouts/journal_record.h"

namespace vq::journal_call {

// The answer of `call` for a routine that is not linked in.
inline constexpr int kNotLinked = -1;

// The eight journal areas, blank.
struct Areas {
    std::uint8_t a53[53], a79[79], a55a[55], a54[54], a55b[55], a64[64], a26[26], a15[15];
    Areas();
};
static_assert(journal_record::kAreaSizes == std::array<std::size_t, 8>{53, 79, 55, 54, 55, 64, 26, 15});

struct Routine {
    char letter = ' ';
    std::string_view name;  // empty: the letter has no journal routine
    bool known() const { return !name.empty(); }
};

// The routine of the block's origin letter; a blank letter becomes "V" in
// the block.
Routine routine_of_block(fld::Bytes block);

// One call of `routine` with `function` over `line`; the routine's result,
// or kNotLinked.
int call(ca::CommonArea c, std::string_view routine, int function, journal_record::Record& line, Areas& areas);

}  // namespace vq::journal_call
