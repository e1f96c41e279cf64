// TERM-RECORD: the rate information of fixed-term accounts, 1,855 bytes.
// One layout serves two record-manager files:
//   OAHOA90   dated term rates: a record applies from its date, either to
//             one account (account-level record) or to one product and
//             currency (product-level record: office "000", account
//             "0000000", check character '0', with term-rate rows);
//   OAHOA90A  term snapshots: one record per account and term start date,
//             holding the rate and tier bounds the account had when its
//             interest was computed for that term.
// Packed fields carry the sign in the last half-byte.
//
//   offset  width  picture                      field
//        0      4  X(4)                         institution code
//        4      3  X(3)                         product code
//        7      3  X(3)                         currency code
//       10      3  X(3)                         office code ("000" product level)
//       13      7  X(7)                         account number ("0000000" product level)
//       20      1  X                            check character ('0' product level)
//       21      8  9(8)                         date YYYYMMDD: OAHOA90 the date the record
//                                               applies from; OAHOA90A the term start date
//       29      5  packed 9 digits, 5 decimals  rate in percent (account-level rate in
//                                               OAHOA90; the account's rate in OAHOA90A)
//       34   1800  60 rows of 30 bytes          term-rate rows, below
//     1834      5  packed 8 digits              user number of the last write
//     1839      5  packed 8 digits              station number of the last write
//     1844      1  X                            '1'
//     1845      5  packed 8 digits              system time of the last write HHMMSSCC
//     1850      5  packed 8 digits              process date of the last write YYYYMMDD
//
// Term-rate row n (1-60) begins at offset 34 + 30 * (n - 1); it has the
// form of a product rate tier:
//   offset  width  picture                       field
//        0      8  packed 15 digits, 2 decimals  lower amount bound (unsigned)
//        8      8  packed 15 digits, 2 decimals  upper amount bound (unsigned)
//       16      4  9(4)                          term in days: longest term the row covers
//       20      5  packed 9 digits, 5 decimals   rate in percent
//       25      5  packed 9 digits, 5 decimals   rate in percent for whole-term accounts
//                                                (interest period "9999")
// The ACCOUNT-RECORD carries the account's own tier in the form of the
// first 25 bytes of a row, from its offset 138.
//
// Keys (1-based byte positions):
//   OAHOA90   key 0  1-29 (institution .. check character, date), unique
//             key 1  1-10 and 22-29 (institution, product, currency, date),
//                    duplicates; all segments of OAHOA90 modifiable
//   OAHOA90A  key 0  1-29, unique
// In key order a product's product-level records come before its
// account-level records, each kind in date order.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "layouts/fields.h"

namespace vq::term {

inline constexpr std::size_t kSize = 1855;
inline constexpr std::size_t kRowCount = 60;
inline constexpr std::size_t kRowSize = 30;
inline constexpr std::size_t kRowsOffset = 34;
inline constexpr std::size_t kKey0Length = 29;  // bytes 1-29

inline constexpr std::string_view kRatesFile = "OAHOA90";
inline constexpr std::string_view kSnapshotFile = "OAHOA90A";

using Record = fld::Record<kSize>;

inline constexpr fld::Text<0, 4> institution_code{};
inline constexpr fld::Text<4, 3> product_code{};
inline constexpr fld::Text<7, 3> currency_code{};
inline constexpr fld::Text<10, 3> office_code{};
inline constexpr fld::Text<13, 7> account_number{};
inline constexpr fld::Text<20, 1> check_character{};
inline constexpr fld::Text<0, 20> account_fields{};  // institution .. account number
inline constexpr fld::Text<0, 21> key_fields{};      // institution .. check character
inline constexpr fld::Text<0, 10> product_fields{};  // institution, product, currency
inline constexpr fld::Digits<21, 8> date{"term.date"};
inline constexpr fld::Packed<29, 5, 5> rate{"term.rate"};
inline constexpr fld::Packed<1834, 5> user_number{"term.user_number"};
inline constexpr fld::Packed<1839, 5> station_number{"term.station_number"};
inline constexpr fld::Text<1844, 1> written_marker{};  // '1'
inline constexpr fld::Packed<1845, 5> write_time{"term.write_time"};
inline constexpr fld::Packed<1850, 5> write_date{"term.write_date"};

static_assert(write_date.offset + write_date.width == kSize);
static_assert(kRowsOffset + kRowCount * kRowSize == user_number.offset);

// Fields of a term-rate row, on the row's own 30 bytes (see `row`).
namespace row_field {
inline constexpr fld::Packed<0, 8, 2> lower_bound{"term.row_field.lower_bound"};
inline constexpr fld::Packed<8, 8, 2> upper_bound{"term.row_field.upper_bound"};
inline constexpr fld::Digits<16, 4> term_days{"term.row_field.term_days"};
inline constexpr fld::Packed<20, 5, 5> rate{"term.row_field.rate"};
inline constexpr fld::Packed<25, 5, 5> whole_term_rate{"term.row_field.whole_term_rate"};
}  // namespace row_field

// The 30 bytes of row n, 1 to 60.
inline fld::Bytes row(fld::Bytes record, std::size_t n) {
    return record.subspan(kRowsOffset + kRowSize * (n - 1), kRowSize);
}
inline fld::CBytes row(fld::CBytes record, std::size_t n) {
    return record.subspan(kRowsOffset + kRowSize * (n - 1), kRowSize);
}
inline fld::Bytes row(Record& record, std::size_t n) { return row(record.span(), n); }
inline fld::CBytes row(const Record& record, std::size_t n) { return row(record.span(), n); }

// The record's key fields from an ACCOUNT-KEY (institution 4, office 3,
// product 3, currency 3, account number 7, check character 1): the term
// record orders them institution, product, currency, office, account
// number, check character.
inline void set_key_from_account(fld::Bytes record, std::string_view account_key) {
    auto part = [&](std::size_t at, std::size_t n) {
        return account_key.size() >= at + n ? account_key.substr(at, n) : std::string_view{};
    };
    institution_code.set(record, part(0, 4));
    product_code.set(record, part(7, 3));
    currency_code.set(record, part(10, 3));
    office_code.set(record, part(4, 3));
    account_number.set(record, part(13, 7));
    check_character.set(record, part(20, 1));
}

}  // namespace vq::term
