// What the two maintenance-fee runs of the daily close (the active-account
// run OAHOT32A and the dormant-account run OAHOT35A) share: the fee rule,
// the fee movement and the run's operation number.
//
// The fee rule (`fee_from_table`), over the six balance ranges of the
// product's FEE-TABLE-RECORD (layouts/fee_records.h), in order 1 to 6:
//   1. a range whose lower and upper bounds are both zero ends the search:
//      no fee;
//   2. the first range with lower bound <= balance <= upper bound (both
//      ends inclusive) gives the fee: its fixed fee when its rate is zero,
//      otherwise balance x rate / 100 cut (not rounded) to 2 decimals;
//   3. no range: no fee.
// A special fee (SPECIAL-FEE-RECORD) takes the table's place and is
// charged as its absolute value (`special_fee_charged`).
//
// The fee movement (`fill_movement`): every byte of the MOVEMENT-RECORD of
// a fee charge: the account key, the process date, the run's own time
// ("24585800" active accounts, "24595700" dormant ones), "000", code "26",
// "4", "00", "000000", the operation number, "000", blanks at 60-104, the
// amount (sign C), "00000000", the process date as value date, the first
// 25 characters of the description, debit class "2", the user and station
// numbers, "1" and the date stamp in the run's form.  The same account,
// date, time, office "000" and code "26" make the first 42 bytes, key 0:
// `already_charged` looks for them, so that a run started again passes
// over an account that a run of the same day has charged.
//
// The operation number, once per run, from the operations module's
// counter keyed "0001", three blanks and the process year (`counter_key`)
// through the shared numbering, stamped with the process date.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "layouts/common_area.h"
#include "layouts/decimal.h"
#include "layouts/fields.h"
#include "layouts/movement_record.h"
#include "procedures/movement_file.h"
#include "procedures/run_frame.h"

namespace vq::maintenance_fee {

inline constexpr std::string_view kFeeTables = "OAHOA11";
inline constexpr std::string_view kSpecialFees = "OAHOA103";
inline constexpr std::string_view kFeeCode = "26";
inline constexpr std::string_view kActiveRunTime = "24585800";
inline constexpr std::string_view kDormantRunTime = "24595700";
inline constexpr std::string_view kFeeText = "MANTENIMIENTO DE CUENTA";

// The fee of `balance` by the table's ranges; zero when none applies.
Decimal fee_from_table(fld::CBytes fee_table, const Decimal& balance);
// What a special fee charges: its absolute value.
Decimal special_fee_charged(fld::CBytes special_fee);

struct FeeMovement {
    std::string_view time;              // the run's time
    std::int64_t operation_number = 0;
    Decimal amount{0, 2};
    std::string_view description;       // the first 25 characters go in
    std::int64_t stamp_date = 0;        // the run's form of the date stamp
};
void fill_movement(ca::CommonArea c, movement::Record& m, fld::CBytes account, const FeeMovement& fee);

// Whether the account already has the day's fee movement of the run of
// `time`: a get-equal on its first 42 bytes.  Any result but 0 and 4 is
// returned in `status` for the run to report.
bool already_charged(ca::CommonArea c, run::Frame& f, movements::MovementArea& area, fld::CBytes account,
                     std::string_view time, int& status);

// The key of the runs' operation counter: "0001", three blanks and the
// process year (procedures/operation_numbering.h gives the number).
std::string counter_key(ca::CommonArea c);

}  // namespace vq::maintenance_fee
