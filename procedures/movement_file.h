// The current movement file OAHOA04 as the posting programs write it: the
// MOVEMENT-RECORD (layouts/movement_record.h) with the routine's three key
// areas (keys 1, 3 and 4; 48, 42 and 42 bytes), which the writers pass
// without filling or reading them.
//
//     movements::MovementArea m;
//     ... fill m.record ...
//     int result = movements::write(c, frame, log, m, "OAHOR04");
//     if (result != rm::kOk) ...the writer's failure...
//
// What it promises
//   * `write` inserts the record ("00002", key 0, mode 0) and, when the
//     insert answers 0, performs the record-image step with routine
//     "OAHOA04", change kind "00", the program id given and the record.
//     Any other result is returned untouched and nothing is imaged: a
//     writer treats every result but 0 as a failed insert.
//   * `to_close` is the routine's entry in a close-down's file list.
//   * `fill_interest_movement` builds the interest movement of a close run
//     (the capitalisation's credit, the dormant account's reversal) in a
//     cleared record; the run then writes it.
#pragma once

#include <cstdint>
#include <string_view>

#include "layouts/common_area.h"
#include "layouts/fixed.h"
#include "layouts/movement_record.h"
#include "procedures/integra_log.h"
#include "procedures/run_frame.h"

namespace vq::movements {

inline constexpr std::string_view kRoutine = "OAHOA04";

struct MovementArea {
    movement::Record record;
    std::uint8_t key1[movement::kKey1AreaSize];
    std::uint8_t key3[movement::kKey3AreaSize];
    std::uint8_t key4[movement::kKey4AreaSize];
    MovementArea();  // everything blank

    // One call with key number 0 through the frame's function item; the result.
    int call(ca::CommonArea c, run::Frame& f, int function, int mode = 0);
    run::FileToClose to_close();
};

// Inserts the movement and images it; the insert's result.
int write(ca::CommonArea c, run::Frame& f, integra::Log& log, MovementArea& area, std::string_view program_id);

// What sets one close run's interest movement apart.
struct InterestMovement {
    std::string_view account_key;       // 21
    std::string_view process_date;      // YYYYMMDD: movement and value date
    std::string_view time;              // hhmmsscc, the run's own
    std::string_view operation_number;  // 6 digits, the run's
    std::string_view description;       // 25
    Amount amount;
};

// The record cleared, then: the account key, the process date, the time,
// office "000", code "01" of kind "4" with "000000" at 0x2d, the operation
// number, blank references, the amount, operation date zero, the value
// date, the description, credit class "1", the common area's user and
// station numbers, "1" and the system date.
void fill_interest_movement(ca::CommonArea c, movement::Record& m, const InterestMovement& im);

}  // namespace vq::movements
