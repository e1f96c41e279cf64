// Operation numbering: the next number of the operations module's
// operation counter (OPERA05, layouts/operations_module_records.h), as the
// posting programs give an operation its number.
//
// The counter holds the last number given per institution, office and year;
// each caller keys it as its own procedure says and passes the 11-byte key.
// One numbering:
//   1. get-equal "00005" on the key (mode 0, key number "0000");
//   2. result 4, no counter yet: the number is "000001", the stamps are
//      filled and the record is inserted ("00002");
//   3. result 0: the number is the last one plus 1, the stamps are filled
//      and the record is updated ("00003");
//   4. after a successful write, the record-image step with routine
//      "OPERA05" ("00" after the insert, "01" after the update) when the
//      caller names a program for the image.
// Stamps: the common area's user and station numbers, the system time
// (HHMMSScc) and the system date, unless the caller's procedure stamps
// otherwise (`Stamps`): the process date, or the system date as YYMMDD, in
// place of the system date; no time (an insert then leaves it zero, an
// update as it stood).
//
// What it promises
//   * A number is only handed out once its counter is written.  Any other
//     result of the read, a write that does not answer 0, or a counter
//     that already stands at 999999 (the next number would wrap to
//     "000000", which means "to be numbered") ends the numbering as a
//     failure naming the function and the status; the counter is then left
//     as it was.  The caller reports it (procedures/failure.h).
//   * The counter is not closed here: callers close OPERA05 in their own
//     close-down.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "layouts/common_area.h"
#include "layouts/operations_module_records.h"
#include "procedures/integra_log.h"
#include "procedures/run_frame.h"

namespace vq::operation_numbering {

inline constexpr std::string_view kCounters = "OPERA05";
inline constexpr std::int64_t kLastNumber = 999999;
struct Result {
    std::int64_t number = 0;  // the number given, 1 to 999999
    int function = 0;         // of a failed call
    int status = 0;           // of a failed call
    bool exhausted = false;   // the counter stood at 999999: nothing written
    bool failed() const { return status != 0 || exhausted; }
};

struct Stamps {
    enum class Date { System, Process, SystemYymmdd };
    Date date = Date::System;
    bool time = true;
};

// The message text of a failed numbering, for the error flag's message:
// the routine, function and status, or the used-up counter and its key.
std::string failure_text(std::string_view program, const Result& r, std::string_view key11);

// Gives the next number of the counter whose key is `key11` (institution,
// then the caller's office and year parts).  `image_program` names the
// program of the record image; empty for a caller that images none.
Result next_number(ca::CommonArea c, run::Frame& f, integra::Log& log, operation_counter::Record& counter,
                   std::string_view key11, std::string_view image_program, Stamps stamps = {});

}  // namespace vq::operation_numbering
