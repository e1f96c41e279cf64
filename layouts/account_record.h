// ACCOUNT-RECORD: the master record of one savings or fixed-term deposit
// account (434 bytes, files OAHOA02 and OAHOA110, which hold the same
// records under the same keys).  Every per-account record of the library
// begins with the 21-byte ACCOUNT-KEY defined here.
//
// Types: amount = 8-byte packed, 15 digits, 2 decimals, signed (C plus,
// D minus); upacked = the same unsigned (sign nibble F); stamp = 5-byte
// packed, unsigned.
//
//   ACCOUNT-KEY (the first 21 bytes)
//   offset  width  picture  meaning
//   0x00        4  X(4)     institution code
//   0x04        3  X(3)     office of the account
//   0x07        3  X(3)     product
//   0x0a        3  X(3)     currency ("000" national currency)
//   0x0d        7  9(7)     account number
//   0x14        1  X        check character
//
//   ACCOUNT-RECORD                                           at creation
//   offset  width  picture     meaning
//   0x000      21  X(21)       ACCOUNT-KEY, key 0                 request
//   0x015      40  X(40)       holder name                        blanks
//   0x03d      40  X(40)       holder address                     blanks
//   0x065       1  X           holder type "1".."5"               "0"
//   0x066       2  X(2)        holder document kind               blanks
//   0x068      18  X(18)       holder document number             blanks
//   0x07a       8  9(8)        accrual start date (opening date,  request
//                              or start of the current term)
//   0x082       8  9(8)        maturity date ("00000000" none)    "00000000"
//   0x08a       8  upacked     term amount 1 (renewal; the fixed  zero
//                              term routines read it as the lower
//                              bound of the account's rate tier)
//   0x092       8  upacked     term amount 2 (upper bound)        zero
//   0x09a       4  9(4)        term days                          "0000"
//   0x09e       5  packed 9(4)V9(5) unsigned: account rate, %     zero
//   0x0a3       1  X           second party type                  "0"
//   0x0a4       2  X(2)        second party document kind         blanks
//   0x0a6      18  X(18)       second party document number       blanks
//   0x0b8      40  X(40)       second party name                  blanks
//   0x0e0       8  9(8)        client number ("00000000" none)    "00000000"
//   0x0e8       1  X           reserved flag                      "0"
//   0x0e9       8  9(8)        reserved date                      "00000000"
//   0x0f1       8  amount      reserved amount                    zero
//   0x0f9       8  amount      period opening balance (start      zero
//                              balance of the accrual when the
//                              account is not fixed term)
//   0x101       8  9(8)        last-operation date                "00000000"
//   0x109       8  amount      balance (capital of a fixed-term   zero
//                              deposit)
//   0x111       8  amount      accrued interest                   zero
//   0x119       8  9(8)        next period-end date ("99999999"   "00000000"
//                              cancelled; above "99999900" none)
//   0x121       8  amount      held amount                        zero
//   0x129       8  amount      reason-02 held amount              zero
//   0x131      25  X(25)       reserved text 1                    blanks
//   0x14a      14  X(14)       reserved text 2                    blanks
//   0x158       1  X           ledger-copy switch ("N" none)      blank
//   0x159       8  9(8)        reserved date 2                    "00000000"
//   0x161       1  X           reserved flag 2                    "0"
//   0x162       1  X           category ("0","1" active, "2","3"  "0"
//                              dormant; odd with profit motive)
//   0x163       8  amount      reserved amount 2                  zero
//   0x16b       8  amount      settled amount (before maturity;   zero
//                              the fixed-term routines' paid
//                              interest total)
//   0x173       4  9(4)        interest period in days ("9999"    "0000"
//                              paid at maturity)
//   0x177       1  X           reserved flag 3                    "0"
//   0x178       2  X(2)        reserved code                      "00"
//   0x17a       3  X(3)        reserved code 2                    "000"
//   0x17d      10  X(10)       reserved text 3                    blanks
//   0x187       6  X(6)        reserved text 4                    blanks
//   0x18d       5  X(5)        reserved text 5                    blanks
//   0x192       1  X           interest-stop flag ("S")           blank
//   0x193       1  X           blocked flag ("S")                 blank
//   0x194       1  X           fee-exemption flag ("S")           blank
//   0x195       8  upacked     item series count                  zero
//   0x19d       5  stamp       last update: user number           common area
//   0x1a2       5  stamp       last update: station number        common area
//   0x1a7       5  stamp       last update: time HHMMSSCC         zero
//   0x1ac       1  X           last update marker "1"             "1"
//   0x1ad       5  stamp       last update: date YYYYMMDD         zero
//   0x1b2                      end (434 bytes)
#pragma once

#include <cstring>

#include <array>
#include <string_view>

#include "layouts/common_area.h"
#include "layouts/fields.h"

namespace vq::account {

inline constexpr std::size_t kKeySize = 21;
inline constexpr std::size_t kSize = 434;
using Record = fld::Record<kSize>;

// ACCOUNT-KEY
inline constexpr fld::Text<0x000, 21> key{};
inline constexpr fld::Text<0x000, 4> institution{};
inline constexpr fld::Text<0x004, 3> office{};
inline constexpr fld::Text<0x007, 3> product{};
inline constexpr fld::Text<0x00a, 3> currency{};
inline constexpr fld::Digits<0x00d, 7> number{"account.number"};
inline constexpr fld::Text<0x00d, 7> number_text{};
inline constexpr fld::Text<0x014, 1> check_character{};

// The six further areas every caller of the account routines (OAHOA02,
// OAHOA110) passes after the record, blank: the routine carries keys 2 to
// 7 in them, one area each, and the callers give them no content.
struct KeyAreas {
    std::uint8_t key2[29];
    std::uint8_t key3[12];
    std::uint8_t key4[44];
    std::uint8_t key5[24];
    std::uint8_t key6[22];
    std::uint8_t key7[21];
    KeyAreas() { std::memset(this, ' ', sizeof *this); }
};

// ACCOUNT-RECORD
inline constexpr fld::Text<0x015, 40> holder_name{};
inline constexpr fld::Text<0x03d, 40> holder_address{};
inline constexpr fld::Text<0x065, 1> holder_type{};
inline constexpr fld::Text<0x066, 2> holder_document_kind{};
inline constexpr fld::Text<0x068, 18> holder_document_number{};
inline constexpr fld::Text<0x066, 20> holder_identification{};  // kind + number
inline constexpr fld::Digits<0x07a, 8> accrual_start_date{"account.accrual_start_date"};
inline constexpr fld::Digits<0x082, 8> maturity_date{"account.maturity_date"};
inline constexpr fld::Packed<0x08a, 8, 2, false> term_amount_1{"account.term_amount_1"};
inline constexpr fld::Packed<0x092, 8, 2, false> term_amount_2{"account.term_amount_2"};
inline constexpr fld::Digits<0x09a, 4> term_days{"account.term_days"};
inline constexpr fld::Packed<0x09e, 5, 5, false> account_rate{"account.account_rate"};
inline constexpr fld::Text<0x0a3, 1> second_party_type{};
inline constexpr fld::Text<0x0a4, 2> second_party_document_kind{};
inline constexpr fld::Text<0x0a6, 18> second_party_document_number{};
inline constexpr fld::Text<0x0b8, 40> second_party_name{};
inline constexpr fld::Digits<0x0e0, 8> client_number{"account.client_number"};
inline constexpr fld::Text<0x0e8, 1> reserved_flag{};
inline constexpr fld::Digits<0x0e9, 8> reserved_date{"account.reserved_date"};
inline constexpr fld::Packed<0x0f1, 8, 2, true> reserved_amount{"account.reserved_amount"};
inline constexpr fld::Packed<0x0f9, 8, 2, true> period_opening_balance{"account.period_opening_balance"};
inline constexpr fld::Digits<0x101, 8> last_operation_date{"account.last_operation_date"};
inline constexpr fld::Packed<0x109, 8, 2, true> balance{"account.balance"};
inline constexpr fld::Packed<0x111, 8, 2, true> accrued_interest{"account.accrued_interest"};
inline constexpr fld::Digits<0x119, 8> next_period_end_date{"account.next_period_end_date"};
inline constexpr fld::Packed<0x121, 8, 2, true> held_amount{"account.held_amount"};
inline constexpr fld::Packed<0x129, 8, 2, true> reason02_held_amount{"account.reason02_held_amount"};
inline constexpr fld::Text<0x131, 25> reserved_text_1{};
inline constexpr fld::Text<0x14a, 14> reserved_text_2{};
inline constexpr fld::Text<0x158, 1> ledger_copy_switch{};
inline constexpr fld::Digits<0x159, 8> reserved_date_2{"account.reserved_date_2"};
inline constexpr fld::Text<0x161, 1> reserved_flag_2{};
inline constexpr fld::Text<0x162, 1> category{};
inline constexpr fld::Packed<0x163, 8, 2, true> reserved_amount_2{"account.reserved_amount_2"};
inline constexpr fld::Packed<0x16b, 8, 2, true> settled_amount{"account.settled_amount"};
inline constexpr fld::Digits<0x173, 4> interest_period{"account.interest_period"};
inline constexpr fld::Text<0x177, 1> reserved_flag_3{};
inline constexpr fld::Text<0x178, 2> reserved_code{};
inline constexpr fld::Text<0x17a, 3> reserved_code_2{};
inline constexpr fld::Text<0x17d, 10> reserved_text_3{};
inline constexpr fld::Text<0x187, 6> reserved_text_4{};
inline constexpr fld::Text<0x18d, 5> reserved_text_5{};
inline constexpr fld::Text<0x192, 1> interest_stop_flag{};
inline constexpr fld::Text<0x193, 1> blocked_flag{};
inline constexpr fld::Text<0x194, 1> fee_exemption_flag{};
inline constexpr fld::Packed<0x195, 8, 0, false> item_series_count{"account.item_series_count"};
inline constexpr fld::Packed<0x19d, 5, 0, false> stamp_user{"account.stamp_user"};
inline constexpr fld::Packed<0x1a2, 5, 0, false> stamp_station{"account.stamp_station"};
inline constexpr fld::Packed<0x1a7, 5, 0, false> stamp_time{"account.stamp_time"};
inline constexpr fld::Text<0x1ac, 1> stamp_marker{};
inline constexpr fld::Packed<0x1ad, 5, 0, false> stamp_date{"account.stamp_date"};

static_assert(stamp_date.offset + stamp_date.width == kSize);

// Texts of the holder type, "" for a value outside the table.
std::string_view holder_type_text(std::string_view type);

// The edited account number, as the account is shown to a person and as
// the vouchers carry it: office, product, currency, account number and
// check character joined by "-", 21 characters ("001-002-000-0001234-7").
std::string display_key(fld::CBytes record);
// The account as the listings print it in 19 columns: office, product,
// currency, the last five digits of the account number and the check
// character, joined by "-" ("001-002-000-01234-7").
std::string listing_key(fld::CBytes record);

// The routine of the account file for this call: "OAHOA110" while the
// calling process code is "FCoNT131" followed by 7 blanks (exactly, case
// included), "OAHOA02" otherwise.  Both hold the same records under the
// same keys; the record-image step names "OAHOA02" in both cases.
std::string_view file_routine(ca::CommonArea c);
inline constexpr std::string_view kImageRoutine = "OAHOA02";

// Whether an ACCOUNT-KEY has the shape of an account: a 7-digit account
// number and a check character that is a digit or an upper-case letter.
// The institution, office, product and currency are codes of text and are
// not judged here.  An account is only created for a key of this shape.
bool has_account_shape(fld::CBytes key21);

// Derived values.
inline constexpr std::string_view kCancelledDate = "99999999";   // next period-end of a cancelled account
inline constexpr std::string_view kStoppedDate = "19999999";     // the driver stops on it too
inline Decimal available_balance(fld::CBytes r) { return balance.get(r) - held_amount.get(r); }
// Category "2" or "3": dormant ("0" and "1" active; odd with profit motive).
bool is_dormant(fld::CBytes r);
// A date field above "99999900" holds no date.
inline bool is_no_date(std::string_view date8) { return date8 > std::string_view("99999900"); }

// Fills every field but the key with the value a newly created account
// receives; the key and the accrual start date are the caller's.
void set_creation_values(fld::Bytes record, std::int64_t user_number, std::int64_t station_number);

}  // namespace vq::account
