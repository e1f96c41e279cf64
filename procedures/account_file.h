// The account file as the programs reach it: the file-access routine
// OAHOA02, or OAHOA110 (the copy kept for the accounting close) when the
// common area's calling process code holds "FCoNT131" and blanks, called
// with the ACCOUNT-RECORD and the routine's six key areas.
//
//   area  bytes  key it carries (positions from 1)
//   1        29  key 2: institution, product, currency, maturity date,
//                office, account number
//   2        12  key 3 (too short for its 29 bytes: taken from the record)
//   3        44  key 4: institution, client number, currency, product,
//                office, account number
//   4        24  key 5: institution, holder document kind and number
//   5        22  key 6: institution, office, category, product, currency,
//                account number
//   6        21  key 7: institution, product, office, account number
//
// Key 0 (the ACCOUNT-KEY) is always taken from the record area; on another
// key the routine takes the value from the area that carries it and hands
// the key found back there.
#pragma once

#include <cstdint>
#include <string_view>

#include "layouts/account_record.h"
#include "layouts/common_area.h"
#include "procedures/run_frame.h"

namespace vq::account_file {

inline constexpr std::string_view kAccounts = "OAHOA02";
inline constexpr std::string_view kAccountsForClose = "OAHOA110";

// The routine of this call's common area.
std::string_view routine(ca::CommonArea c);

// The six key areas, blank (layouts/account_record.h).
using KeyAreas = account::KeyAreas;

// One ACCESS-CALL of the account routine through the program's
// file-function field; the result.
int call(ca::CommonArea c, run::Frame& f, int function, account::Record& record, KeyAreas& areas, int key_number = 0,
         int mode = -2);

// The close of the routine at close-down (function "00001").
void close(ca::CommonArea c, run::Frame& f, account::Record& record, KeyAreas& areas);
// The same close as one of the files of run::close_down.
run::FileToClose to_close(ca::CommonArea c, account::Record& record, KeyAreas& areas);

}  // namespace vq::account_file
