// What the four steps of the deposit-insurance fund charge share: the
// chain's names, the block as the steps receive it, the month ends of a
// process date and the charge of a work record.
//
//   OAHOR97   the base: every qualifying account's last three month-end
//             balances into OAHOA44, capped, averaged, the fund rate applied
//   OAHOR98   the charge limited to the balance, the report, the debit
//             notes and one voucher per group of office, currency, product
//   OAHOR99   the debit notes printed
//   OAHOR100  the charge taken from the accounts
//
// Each step calls the next at its normal end and cancels it; a caller
// calls OAHOR97 only, with the common area and the FSD-PARAMETER-BLOCK
// (layouts/deposit_insurance_records.h).
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "layouts/decimal.h"
#include "layouts/deposit_insurance_records.h"
#include "platform/host/runtime.h"

namespace vq::insurance {

inline constexpr std::string_view kWorkFile = deposit_insurance::kRoutine;
inline constexpr int kFinalCloseKeyNumber = 9999;
inline constexpr std::string_view kClosedAccount = "99990000";  // a next period end above it: closed

// The block of a step's call, or null when the call did not pass one.
inline fld::Bytes block_of(call_args::Args args) {
    if (args.size() < 2 || args[1].size < fsd_block::kSize) return {};
    return {args[1].data, fsd_block::kSize};
}

// The last days of the three months before the process date's month, the
// nearest first (month-end date 1, 2, 3), YYYYMMDD; February by the
// Gregorian rule.
std::array<std::string, 3> month_ends(std::string_view process_date);

// The charge of a work record: the FSD amount for a local-currency account,
// the account-currency FSD amount for any other.
Decimal charge_of(fld::CBytes work);
void set_charge(fld::Bytes work, const Decimal& charge);

// Calls the next step of the chain with the common area and the block, and
// cancels it.
void call_step(std::string_view program, call_args::Args args);

}  // namespace vq::insurance
