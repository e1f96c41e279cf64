// The operations module's routines that the savings operations call: a
// stand-in.  Each file lives at "<drive>:\VARQ\SISTEMAS\<name>.DAT" of the
// calling common area's data drive and is created empty by the data-root
// set-up (modules/system/rm_file.cpp holds the definitions).
//
//   OPERA01  operation definitions (OPERATION-RECORD, 121 bytes, key the
//            first 9 bytes: institution, definition code, variant).  The
//            ACCESS-CALL with two 29-byte areas: common area, function,
//            record, area, area, result, key number, mode.
//   OPERA02  users' day totals (USER-DAY-TOTALS-RECORD, 94 bytes, key the
//            first 31 bytes: institution, user, office, date, currency).
//            The ACCESS-CALL with one 23-byte area.
//   OPERA91  the same totals as the cash module keeps them, for operations
//            of origin letter "C"; its own file, same layout.
//   OPERA05  operation counters (OPERATION-COUNTER-RECORD, 37 bytes, key
//            the first 11 bytes).  ACCESS-CALL without key areas.
//   OPERA13  hold days (HOLD-DAYS-RECORD, 56 bytes, key the first 32).
//   OPERA53  operation holds (OPERATION-HOLD-RECORD, 37 bytes, key the
//            first 9).
//   OPERA47  fee parameters (FEE-PARAMETER-RECORD, 119 bytes, key the
//            first 14: institution, currency, operation, origin letter).
//   OPERA45  a routine that the operation checks only close.
//   OPERR13  the operations module's check of a teller operation.
// Layouts: layouts/operation_records.h, layouts/operations_module_records.h.
//
// What they promise
//   * OPERA01, OPERA02, OPERA05, OPERA13, OPERA47, OPERA53 and OPERA91 are
//     file-access routines over their files (modules/system/file_routines.h):
//     functions "00001" to "00013" with the record manager's meaning; the
//     result is the record manager's status: 0 done or found, 3 not open
//     (a session the record manager ended), 4 not found, 5 a duplicate key
//     on insert, 9 end of file on a walk, 84 locked, 12 when the data root
//     has no such file.
//     The key is taken from the record area; the key areas and the mode are
//     accepted and not read.  Every result can be injected per call through
//     the record manager's test hook (rm::inject_status on the file name).
//   * A get-equal that does not find the key (3, 4, any failure) leaves the
//     caller's record area exactly as it was: the journal step relies on a
//     description it put there before reading the tax operation.
//   * OPERA45 answers a close ("00001") with 0 and any other function with
//     1 (invalid operation); it keeps no file.
//   * OPERR13 takes six areas: common area, OPERATION-BLOCK (486),
//     OPERATION-RECORD (121), CURRENCY-RECORD (56), an 8-byte packed amount
//     and a 2-character status.  It answers in the status: "00" when the
//     operation of the OPERATION-RECORD (its 9-byte key) is defined in
//     OPERA01, "01" when it is not, "99" when OPERA01 cannot be read (any
//     other result).  The amount and the currency are not read; it returns
//     0 and leaves the error flag alone.  An argument list that does not fit
//     changes nothing but the error flag ('1') and message, and returns 1.
//
// Where they knowingly differ from the real module
//   * No cash position, teller limit or operation log is kept: OPERR13 only
//     checks that the operation is defined.  The hold days, operation holds
//     and operation definitions are plain tables that the demo bank or an
//     operator fills (put_configuration_record, "varq-host rm load").
//   * The day totals are only stored: totals 1 to 3 and the last 23 bytes
//     of a totals record keep what the caller wrote, and nothing reads the
//     totals back into a teller's balance.
//   * OPERA45's file and records are unknown to the library, which only
//     closes it.
#pragma once

#include <string_view>

namespace vq::operations_module {

inline constexpr std::string_view kDefinitions = "OPERA01";
inline constexpr std::string_view kDayTotals = "OPERA02";
inline constexpr std::string_view kCashDayTotals = "OPERA91";
inline constexpr std::string_view kCounters = "OPERA05";
inline constexpr std::string_view kHoldDays = "OPERA13";
inline constexpr std::string_view kOperationHolds = "OPERA53";
inline constexpr std::string_view kFeeParameters = "OPERA47";

// OPERR13's statuses.
inline constexpr std::string_view kCheckPassed = "00";
inline constexpr std::string_view kNotDefined = "01";
inline constexpr std::string_view kDefinitionsUnreadable = "99";

}  // namespace vq::operations_module
