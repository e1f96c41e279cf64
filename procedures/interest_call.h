// INTEREST-CALL: how every caller reaches the interest engine, one account
// per call.
//
//   #  item                   size     use
//   1  COMMON-AREA            250,542  process date, drive, context word
//   2  PRODUCT-RECORD         2,155    the account's product (OAHOA01)
//   3  ACCOUNT-RECORD         434      the account; receives the result
//   4  PRODUCT-CLASS-RECORD   96       the product's class (OAHOA50)
//   5  INTEREST-WORK-AMOUNT   8        packed 15,2 signed; passed by every
//                                      caller, ignored by OAHOR140/141
//   6  mode                   9(2)     fixed-term routine only
//   7  2-character item       X(2)     fixed-term routine only
//
// The routine is chosen by class and calculation kind: class "02" goes to
// OAHOR209 with all seven items; otherwise kind '9' goes to OAHOR140 and
// any other kind (blank included) to OAHOR141, with items 1 to 5.  Around
// each call the caller has the host load "tolvex-01.dll" (the file-access
// routines) and "tolvex-02.dll" (this library), calls the routine, takes
// the accrued interest from the account's interest field and releases the
// routine (CANCEL), so the next call starts from initial values.
//
// Callers choose and call in one line:
//
//     interest_call::accrue(c, product, account, product_class);
//     Decimal accrued = interest_call::accrued_interest(account);
//
// Context words honoured by OAHOR140 and OAHOR141 (all 52 characters):
// "CAPITALIZACION" keeps the rate and movement files open between calls;
// "CIERRA-ARCHIVOS" computes nothing, closes them and writes the run log.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "layouts/common_area.h"
#include "layouts/decimal.h"
#include "layouts/fields.h"
#include "platform/host/runtime.h"

namespace vq::interest_call {

inline constexpr std::string_view kDailyCompounding = "OAHOR140";
inline constexpr std::string_view kNominalEffective = "OAHOR141";
inline constexpr std::string_view kFixedTerm = "OAHOR209";

inline constexpr std::string_view kFileAccessLibrary = "tolvex-01.dll";
inline constexpr std::string_view kInterestLibrary = "tolvex-02.dll";

// INTEREST-WORK-AMOUNT: 8 bytes packed, 15 digits with 2 decimals, signed.
inline constexpr std::size_t kWorkAmountSize = 8;
inline constexpr fld::Packed<0, 8, 2, true> work_amount{"interest.work_amount"};
struct WorkAmount {
    std::uint8_t bytes[kWorkAmountSize] = {0, 0, 0, 0, 0, 0, 0, 0x0C};  // zero
};

// The routine a caller uses for this product and class.
std::string_view choose_routine(fld::CBytes product, fld::CBytes product_class);

// The items of one call as the caller holds them.  `mode` and `item` go to
// the fixed-term routine only.
struct Items {
    ca::CommonArea c;
    fld::Bytes product;
    fld::Bytes account;
    fld::Bytes product_class;
    fld::Bytes work_amount;
    fld::Bytes mode = {};  // 9(2)
    fld::Bytes item = {};  // X(2)
};

// Loads the two libraries, calls the chosen routine, releases it, and
// returns its return code (callers store it and never test it; failures
// reach them through the error flag).  A fixed-term call without a mode or
// item gets "00" and two blanks.
int accrue(const Items& items);
int accrue(ca::CommonArea c, fld::Bytes product, fld::Bytes account, fld::Bytes product_class);
// Calls the given routine with the interest call, without choosing.
int call_routine(std::string_view routine, const Items& items);

// The accrued interest the engine left in the account record.
Decimal accrued_interest(fld::CBytes account);

// The items as the engine routines receive them; `well_formed` is false
// when fewer than `count` items came or an item is shorter than its record
// (5 items: the work amount too; 7: the mode and the extra item as well).
// A call that is not well formed is refused: when a whole common area came
// first, its error flag and message text say so on behalf of `program`.
struct Received {
    ca::CommonArea c{nullptr};
    fld::Bytes product;
    fld::Bytes account;
    fld::Bytes product_class;
    fld::Bytes work_amount;
    fld::Bytes mode;
    fld::Bytes item;
    bool well_formed = false;
};
Received receive(call_args::Args args, std::size_t count, std::string_view program);

}  // namespace vq::interest_call
