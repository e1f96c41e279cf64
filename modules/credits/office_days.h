// OCRER75, the credits module's count of an office's working days: a
// stand-in.
//
// Arguments, by reference: common area; start date 9(8) YYYYMMDD; result
// date 9(8) (the callers put the start date in it); number of days 9(4);
// mode 9(1); office 9(3); a work area of 2,451 bytes (the callers fill it
// with "0"; it is not read or written).
//
// What it promises
//   * Mode "8": the result date is the start date moved on by the number of
//     working days of the office: a day counts when it is not a Saturday or
//     a Sunday and the office has no holiday on it.  Zero days give the
//     start date itself, working day or not.
//   * Holidays are OFFICE-HOLIDAY-RECORDs in the file OCREA75 (under
//     "<drive>:\VARQ\SISTEMAS\", created empty by the data-root set-up),
//     keyed by the common area's institution, the office and the date; a
//     holiday of office "000" is a holiday of every office.
//   * Failures set the error flag '1' and a message naming OCRER75, and
//     leave the result date as it came: a start date that is not a date, a
//     mode other than "8", days or an office that are not digits, a holiday
//     file that cannot be read (any result but 0 and 4 on a look-up), an
//     argument list that does not fit (return code 1; otherwise 0).
//   * Its callers release it after each call, which also closes its
//     session on the holiday file.
//
// Where it knowingly differs from the real module
//   * Only mode "8" is known to the library, so only mode "8" is served.
//     The weekend is Saturday and Sunday for every office.
//
// OFFICE-HOLIDAY-RECORD: 40 bytes, key 0 bytes 0-14 (unique).
//   offset  width  type     field
//   0           4  text     institution code
//   4           3  text     office ("000" every office)
//   7           8  digits   date YYYYMMDD
//   15         25  text     description
#pragma once

#include <cstddef>
#include <string_view>

#include "layouts/fields.h"

namespace vq::credits {

inline constexpr std::string_view kOfficeDays = "OCRER75";
inline constexpr std::string_view kHolidayFile = "OCREA75";
inline constexpr std::size_t kWorkAreaSize = 2451;
inline constexpr std::string_view kWorkingDays = "8";

namespace holiday {
using namespace vq::fld;
inline constexpr std::size_t kSize = 40;
using Record = fld::Record<kSize>;
inline constexpr Text<0, 4> institution_code{};
inline constexpr Text<4, 3> office{};
inline constexpr Digits<7, 8> date{"credits.holiday.date"};
inline constexpr Text<0, 15> key{};
inline constexpr Text<15, 25> description{};
static_assert(description.offset + description.width == kSize);
inline constexpr std::string_view kEveryOffice = "000";
}  // namespace holiday

}  // namespace vq::credits
