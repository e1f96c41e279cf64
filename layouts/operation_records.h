// The records that carry one operation on one account through the
// operation driver, its step programs, the settlement and the journal:
//   OPERATION-REQUEST       what the suite asks the driver to do (read only)
//   OPERATION-RECORD        the operation's definition (operations module,
//                           file OPERA01)
//   OPERATION-BLOCK         the working area of one operation: references,
//                           dates and thirty amount slots
//   HOLD-PARAMETER-RECORD   the product's hold parameters (file OAHOA47),
//                           the eighth item of the settlement
//   ITEM-NUMBER             ten display digits, the eighth item of the item
//                           steps
//   OPERATION-PARAMETER-SET the seven items every step program receives
// All are passed by reference: what a step changes in the block, the
// operation record or the account is what the next step and the caller see.
//
// Types: text n = n characters, blank-padded; digits n = n display digits;
// amount = 8-byte packed decimal, 15 digits, 2 decimals, signed (C plus,
// D minus).
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "layouts/account_record.h"
#include "layouts/area.h"
#include "layouts/common_area.h"
#include "layouts/currency_record.h"
#include "layouts/fields.h"
#include "layouts/product_records.h"

// ---------------------------------------------------------------------------
// OPERATION-REQUEST: the fourth parameter of the operation driver.  Only the
// fields below are read; the last ends at 0xf1, so a request is at least 242
// bytes.  The bytes between them are the caller's and are never read.
//
//   offset  width  type               field
//   0x00        4  text               institution code
//   0x04        8  digits YYYYMMDD    start date: accrual start of an account
//                                     the driver creates
//   0x0c        8  digits HHMMSSCC    operation time
//   0x14        8  digits YYYYMMDD    operation date; "00000000" or
//                                     "99999999" = none
//   0x1c        3  text               operating office
//   0x1f        8  -                  (caller's)
//   0x27        3  text               currency of the account
//   0x2a        1  -                  (caller's)
//   0x2b        3  text               product of the account
//   0x2e       21  -                  (caller's)
//   0x43        3  text               office of the account
//   0x46        1  -                  (caller's)
//   0x47        7  digits             account number
//   0x4e        1  text               check character
//   0x4f        6  digits             operation number; "000000" = to be
//                                     numbered by the settlement
//   0x55        9  -                  (caller's)
//   0x5e        1  digit              kind digit
//   0x5f       33  -                  (caller's)
//   0x80        3  text               operation reference 2
//   0x83       20  text               operation reference 3
//   0x97       10  digits; blanks =   operation reference 4: the item number
//                  none               for codes "02", "15", "20", "04"-"07"
//   0xa1        1  -                  (caller's)
//   0xa2        3  digits             item count of a series (code "20")
//   0xa5       15  -                  (caller's)
//   0xb4       15  digits, 2 dec.     amount of the operation
//   0xc3       30  -                  (caller's)
//   0xe1        2  digits             detail code, taken as a number
//   0xe3       15  text               description
//   0xf2                              end of what is read (242 bytes)
// ---------------------------------------------------------------------------
namespace vq::request {

using namespace vq::fld;

inline constexpr std::size_t kMinSize = 242;

inline constexpr Text<0x00, 4> institution_code{};
inline constexpr Digits<0x04, 8> start_date{"request.start_date"};
inline constexpr Digits<0x0c, 8> operation_time{"request.operation_time"};
inline constexpr Digits<0x14, 8> operation_date{"request.operation_date"};
inline constexpr Text<0x1c, 3> operating_office{};
inline constexpr Text<0x27, 3> currency{};
inline constexpr Text<0x2b, 3> product{};
inline constexpr Text<0x43, 3> account_office{};
inline constexpr Digits<0x47, 7> account_number{"request.account_number"};
inline constexpr Text<0x47, 7> account_number_text{};
inline constexpr Text<0x4e, 1> check_character{};
inline constexpr Digits<0x4f, 6> operation_number{"request.operation_number"};
inline constexpr Text<0x5e, 1> kind_digit{};
inline constexpr Text<0x80, 3> operation_reference_2{};
inline constexpr Text<0x83, 20> operation_reference_3{};
inline constexpr Text<0x97, 10> operation_reference_4{};
inline constexpr Digits<0x97, 10> item_number{"request.item_number"};
inline constexpr Text<0xa2, 3> series_item_count{};
inline constexpr Digits<0xb4, 15, 2> amount{"request.amount"};
inline constexpr Digits<0xe1, 2> detail_code{"request.detail_code"};
inline constexpr Text<0xe3, 15> description{};

static_assert(description.offset + description.width == kMinSize);

// The ACCOUNT-KEY the request names, in the order of the key: institution,
// office, product, currency, account number, check character.
void account_key(CBytes request, Bytes key21);

// The ACCOUNT-RECORD the operation driver creates for an account it does
// not find: the key from the request, every other field its creation value
// (account::set_creation_values), the accrual start date the request's
// start date, the last-update stamp the user and station numbers, time
// zero, "1", date zero.  An account is created only from a key that has the
// account's shape (account::has_account_shape): for any other key this
// returns false and leaves the record as it was, and the driver reports the
// key instead of creating it.
bool created_account(CBytes request, std::int64_t user_number, std::int64_t station_number, Bytes account_record);

// The request's operation date as the block and the request row take it:
// "00000000" when the request has "00000000" or "99999999".
std::string_view operation_date_or_none(CBytes request);

}  // namespace vq::request

// ---------------------------------------------------------------------------
// OPERATION-RECORD: 121 bytes, an operation's definition in the operations
// module's file OPERA01 (record plus two 29-byte areas), key 0 the first 9
// bytes.  The first 97 bytes also go, as they are, to the tax routine.
//
//   offset  width  type     field
//   0x00        4  text     institution code                    key
//   0x04        4  digits   definition code ("0987")             key
//   0x08        1  digit    variant                              key
//   0x09       25  text     operation description
//   0x22        3  text     operation group ("004", "010" take the
//                           settlement's special rules)
//   0x25        2  digits   operation code: the dispatch of every step
//   0x27        1  text     debit/credit indicator: "1" debit, "2" credit
//   0x28        1  text     voucher flag: "S" the settlement posts its
//                           end-phase vouchers, "N" it does not
//   0x29        4  digits   voucher scheme
//   0x2d        4  -        (module's own)
//   0x31        1  text     flag, "N" from the driver before the step
//   0x32        1  text     flag, "N" from the driver before the step (the
//                           voucher print flag of the vouchers)
//   0x33        8  -        (module's own)
//   0x3b        1  text     voucher field 1
//   0x3c        3  text     voucher field 2
//   0x3f        3  text     voucher field 3
//   0x42        1  digit    kind digit: pending rows, movement kind,
//                           journal line kind
//   0x43       54  -        (module's own)
//   0x79                    end (121 bytes)
// ---------------------------------------------------------------------------
namespace vq::operation {

using namespace vq::fld;

inline constexpr std::size_t kSize = 121;
inline constexpr std::size_t kKeySize = 9;
inline constexpr std::size_t kWorkAreaSize = 29;  // each of the two OPERA01 areas
inline constexpr std::size_t kTaxPartSize = 97;   // bytes handed to the tax routine
using Record = fld::Record<kSize>;

inline constexpr Text<0x00, 4> institution_code{};
inline constexpr Text<0x04, 4> definition_code{};
inline constexpr Text<0x08, 1> variant{};
inline constexpr Text<0x00, 9> key{};
inline constexpr Text<0x04, 5> definition{};         // definition code and variant
inline constexpr Text<0x05, 4> definition_suffix{};  // its last three digits and the variant
inline constexpr Text<0x09, 25> description{};
inline constexpr Text<0x22, 3> group{};
inline constexpr Text<0x25, 2> code{};
inline constexpr Text<0x27, 1> debit_credit_indicator{};
inline constexpr Text<0x28, 1> voucher_flag{};
inline constexpr Digits<0x29, 4> voucher_scheme{"operation.voucher_scheme"};
inline constexpr Text<0x2d, 4> reserved_1{};
inline constexpr Text<0x31, 1> driver_flag_1{};
inline constexpr Text<0x32, 1> driver_flag_2{};
inline constexpr Text<0x33, 8> reserved_2{};
inline constexpr Text<0x3b, 1> voucher_field_1{};
inline constexpr Text<0x3c, 3> voucher_field_2{};
inline constexpr Text<0x3f, 3> voucher_field_3{};
inline constexpr Text<0x42, 1> kind_digit{};
inline constexpr Text<0x43, 54> reserved_3{};

static_assert(reserved_3.offset + reserved_3.width == kSize);

inline constexpr std::string_view kDebit = "1";
inline constexpr std::string_view kCredit = "2";

}  // namespace vq::operation

// ---------------------------------------------------------------------------
// OPERATION-BLOCK: 486 bytes, one operation in progress, built by the
// operation driver or by a run.  "Driver" gives what the driver puts in
// before the dispatch; "caller" marks a field it leaves as it came.
//
//   offset  width   type      field                       driver
//   0x000       4   digits    definition code             operation 0x04
//   0x004       1   digit     variant                     operation 0x08
//   0x005       3   text      operation group             operation 0x22
//   0x008       3   digits    operation code, "0" + code  operation 0x25
//   0x00b       6   digits    operation number; "000000"  request 0x4f
//                             = the settlement numbers it
//   0x011       6   digits    related operation number    request 0x4f
//                             (codes "04", "07": holds of
//                             the day carrying it go)
//   0x017       3   text      operating office            office 0x04
//   0x01a       3   text      second office code          office 0x48
//   0x01d      25   text      name of the operating       office 0x07
//                             office
//   0x036       2   text      step status: "98" while a   caller
//                             step runs, "00" at its end
//   0x038       4   text      institution code            operation 0x00
//   0x03c       8   digits    reserved                    "00000000"
//   0x044       2   digits    reserved                    "00"
//   0x046       4   digits    reserved                    "0000"
//   0x04a       4   digits    reserved                    "0000"
//   0x04e       6   digits    reserved                    "000000"
//   0x054   8 x 16  amount    amount slots 1 to 16        zero
//   0x0d4       8   -         reserved                    caller
//   0x0dc       1   digit     kind digit                  request 0x5e
//   0x0dd       8   digits    operation date              request 0x14,
//                                                         "00000000" for none
//   0x0e5       8   digits    operation time HHMMSSCC     request 0x0c
//   0x0ed       3   digits    item count, or operation    "000"; code "20":
//                             reference 2                 request 0xa2
//   0x0f0      35   text      reserved                    blanks
//   0x113      20   text      operation reference 3       blanks
//   0x127      10   digits;   item number, or operation   blanks; "02", "15"
//                   blanks =  reference 4                 (switch "S"), "20":
//                   none                                  request 0x97
//   0x131       3   text      reserved                    blanks
//   0x134       8   digits    reserved                    "00000000"
//   0x13c      48   -         reserved                    caller
//   0x16c       8   amount    capital of a fixed-term     caller
//                             cancellation
//   0x174   8 x 14  amount    amount slots 17 to 30       zero
//   0x1e4       1   text      origin letter: journal and  caller
//                             voucher routine ("V"
//                             savings, blank reads "V",
//                             "Z" automatic close)
//   0x1e5       1   text      batch marker: "B" when a    caller
//                             batch run built the block
//   0x1e6                     end (486 bytes)
//
// Amount slots: slot n at 0x54 + 8 (n - 1) for n = 1 to 16 and at
// 0x174 + 8 (n - 17) for n = 17 to 30.  The meanings the programs give them:
//    1 0x054  operation amount (request amount for "02" and "15"; the
//             capital of a cancellation; the series fee); in the
//             settlement, the total of the account's pending rows
//    2 0x05c  interest to settle; settlement: total of sub-type "0" rows
//    3 0x064  interest to settle again; settlement: sub-type "3" rows
//    4 0x06c  settlement: total of sub-type "2" or "4" rows
//    5 0x074  settlement: sub-type "1" rows, replaced by the open schedule
//             amount of a fixed-term account
//    6 0x07c  transaction tax of the operation
//   16 0x0cc  the account balance when the driver queued the request row;
//             start of the journal's running balances
//   17 0x174  cancellation: capital available, or the net amount of a fixed-
//             term deposit cancelled before maturity
//   18 0x17c  cancellation and early settlement: interest
//   24 0x1ac  extra interest of a cancellation
// The others are zeroed and not otherwise used.
// ---------------------------------------------------------------------------
namespace vq::block {

using namespace vq::fld;

inline constexpr std::size_t kSize = 486;
using Record = fld::Record<kSize>;

inline constexpr Digits<0x000, 4> definition_code{"block.definition_code"};
inline constexpr Text<0x004, 1> variant{};
inline constexpr Text<0x000, 5> definition{};
inline constexpr Text<0x005, 3> group{};
inline constexpr Text<0x008, 3> operation_code{};
inline constexpr Digits<0x00b, 6> operation_number{"block.operation_number"};
inline constexpr Digits<0x011, 6> related_operation_number{"block.related_operation_number"};
inline constexpr Text<0x017, 3> operating_office{};
inline constexpr Text<0x01a, 3> second_office_code{};
inline constexpr Text<0x01d, 25> office_name{};
inline constexpr Text<0x036, 2> step_status{};
inline constexpr Text<0x038, 4> institution_code{};
inline constexpr Digits<0x03c, 8> reserved_date{"block.reserved_date"};
inline constexpr Digits<0x044, 2> reserved_2{"block.reserved_2"};
inline constexpr Digits<0x046, 4> reserved_4a{"block.reserved_4a"};
inline constexpr Digits<0x04a, 4> reserved_4b{"block.reserved_4b"};
inline constexpr Digits<0x04e, 6> reserved_6{"block.reserved_6"};
inline constexpr Text<0x0d4, 8> reserved_caller_1{};
inline constexpr Text<0x0dc, 1> kind_digit{};
inline constexpr Digits<0x0dd, 8> operation_date{"block.operation_date"};
inline constexpr Digits<0x0e5, 8> operation_time{"block.operation_time"};
inline constexpr Text<0x0ed, 3> item_count{};  // or operation reference 2
inline constexpr Text<0x0f0, 35> reserved_text{};
inline constexpr Text<0x113, 20> operation_reference_3{};
inline constexpr Text<0x127, 10> item_number{};  // or operation reference 4
inline constexpr Text<0x131, 3> reserved_3{};
inline constexpr Digits<0x134, 8> reserved_date_2{"block.reserved_date_2"};
inline constexpr Text<0x13c, 48> reserved_caller_2{};
inline constexpr Packed<0x16c, 8, 2, true> cancellation_capital{"block.cancellation_capital"};
inline constexpr Text<0x1e4, 1> origin_letter{};
inline constexpr Text<0x1e5, 1> batch_marker{};

static_assert(batch_marker.offset + batch_marker.width == kSize);

inline constexpr int kSlotCount = 30;

// The offset of amount slot n, 1 to 30.
constexpr std::size_t slot_offset(int n) {
    return n <= 16 ? 0x054 + 8 * static_cast<std::size_t>(n - 1) : 0x174 + 8 * static_cast<std::size_t>(n - 17);
}
template <int N>
    requires(N >= 1 && N <= kSlotCount)
inline constexpr Packed<slot_offset(N), 8, 2, true> slot{"block.slot"};

static_assert(slot_offset(16) + 8 == reserved_caller_1.offset);
static_assert(slot_offset(17) == cancellation_capital.offset + 8);
static_assert(slot_offset(30) + 8 == origin_letter.offset);

// Slot n read and written by number (n outside 1 to 30 is a caller's fault).
Decimal slot_amount(CBytes block, int n);
bool set_slot_amount(Bytes block, int n, const Decimal& v);
void zero_all_slots(Bytes block);

inline constexpr std::string_view kStepRunning = "98";
inline constexpr std::string_view kStepDone = "00";
inline constexpr std::string_view kBatch = "B";
inline constexpr char kSavingsOrigin = 'V';
inline constexpr char kAutomaticCloseOrigin = 'Z';

}  // namespace vq::block

// ---------------------------------------------------------------------------
// HOLD-PARAMETER-RECORD: 174 bytes, file OAHOA47, one record per
// institution, product and currency (key 0, 10 bytes, unique): the
// product-level hold and unit parameters.  The operation driver reads it and
// hands it to the settlement as its eighth item; the fixed-term postings
// receive it as well.
//
//   offset  width  type      field
//   0x00       10  text      key: institution 4, product 3, currency 3
//   0x0a        3  digits    hold days: days a new hold of the settlement
//                            lasts; "000" = none
//   0x0d        1  text      switch: the callers preset "N", and set "N"
//                            again when the date at 0x12 is before the
//                            process date
//   0x0e        1  text      reason flag: "T" the settlement's holds take
//                            reason "02"; "O" the fixed-term unit rows are
//                            issued only for operation code "22"
//   0x0f        1  text      unit-close flag: "M" unit rows are never closed
//   0x10        2  text      further switches (preset "NN" with 0x0d to 0x0f
//                            by the capitalisation runs)
//   0x12        8  digits    switch expiry date YYYYMMDD: operation code
//                            "22" is refused when the process date is later
//   0x1a        8  -         (parameter maintenance's own)
//   0x22   8 x 16            unit-amount table, slot k at 0x22 + 16 (k - 1):
//     +0        8  amount      unit amount
//     +8        8  digits      limit date YYYYMMDD
//   0xa2       12  -         (parameter maintenance's own)
//   0xae                     end (174 bytes)
// ---------------------------------------------------------------------------
namespace vq::hold_parameter {

using namespace vq::fld;

inline constexpr std::size_t kSize = 174;
inline constexpr std::size_t kKeySize = 10;
using Record = fld::Record<kSize>;

inline constexpr Text<0x00, 10> key{};
inline constexpr Text<0x00, 4> institution_code{};
inline constexpr Text<0x04, 3> product_code{};
inline constexpr Text<0x07, 3> currency_code{};
inline constexpr Digits<0x0a, 3> hold_days{"hold_parameter.hold_days"};
inline constexpr Text<0x0d, 1> switch_flag{};
inline constexpr Text<0x0e, 1> reason_flag{};
inline constexpr Text<0x0f, 1> unit_close_flag{};
inline constexpr Text<0x10, 2> further_switches{};
inline constexpr Digits<0x12, 8> switch_expiry_date{"hold_parameter.switch_expiry_date"};
inline constexpr Text<0x1a, 8> reserved_1{};
inline constexpr Text<0xa2, 12> reserved_2{};

inline constexpr int kUnitSlotCount = 8;
inline constexpr std::size_t kUnitSlotsOffset = 0x22;
inline constexpr std::size_t kUnitSlotSize = 16;
namespace unit_slot {
inline constexpr Packed<0, 8, 2, true> amount{"hold_parameter.unit_slot.amount"};
inline constexpr Digits<8, 8> limit_date{"hold_parameter.unit_slot.limit_date"};
}  // namespace unit_slot
// Unit slot k, 1 to 8.
inline Bytes unit(Bytes r, int k) { return r.subspan(kUnitSlotsOffset + kUnitSlotSize * (k - 1), kUnitSlotSize); }
inline CBytes unit(CBytes r, int k) { return r.subspan(kUnitSlotsOffset + kUnitSlotSize * (k - 1), kUnitSlotSize); }

static_assert(kUnitSlotsOffset + kUnitSlotCount * kUnitSlotSize == reserved_2.offset);
static_assert(reserved_2.offset + reserved_2.width == kSize);

inline constexpr std::string_view kReasonTwo = "T";

}  // namespace vq::hold_parameter

// ---------------------------------------------------------------------------
// ITEM-NUMBER: ten display digits, the eighth item of the item operation
// and item series steps (the driver starts it at "0000000000").
// ---------------------------------------------------------------------------
namespace vq::item_number {
inline constexpr std::size_t kSize = 10;
using Record = fld::Record<kSize>;
inline constexpr fld::Digits<0, 10> value{"item_number.value"};
}  // namespace vq::item_number

// ---------------------------------------------------------------------------
// OPERATION-PARAMETER-SET: the seven items every operation step program,
// the settlement, the journal step and the charge collection receive, in
// this order (sizes are the least each area must hold):
//   1 COMMON-AREA           250,542
//   2 OPERATION-BLOCK           486
//   3 OPERATION-RECORD          121
//   4 PRODUCT-RECORD          2,155
//   5 ACCOUNT-RECORD            434
//   6 PRODUCT-CLASS-RECORD       96
//   7 CURRENCY-RECORD            56
// The settlement takes the HOLD-PARAMETER-RECORD as an eighth item, the
// item steps the ITEM-NUMBER.
// ---------------------------------------------------------------------------
namespace vq::parameter_set {

inline constexpr std::size_t kItemCount = 7;
inline constexpr std::array<std::size_t, kItemCount> kSizes = {
    ca::kSize, block::kSize, operation::kSize, product::kSize, account::kSize, product_class::kSize, currency::kSize};

struct ParameterSet {
    ca::CommonArea c{nullptr};
    fld::Bytes block, operation, product, account, product_class, currency;
    fld::Bytes eighth;  // the eighth item when the program takes one, else empty

    // The items in call order: the seven, then the eighth when there is one.
    struct Areas {
        std::array<call_args::Area, kItemCount + 1> items;
        std::size_t count;
        call_args::Args args() const { return call_args::Args(items.data(), count); }
    };
    Areas areas() const;
};

// The parameter set of a call's arguments: the seven items, each at least
// its size, and `eighth_size` > 0 for a program that takes an eighth item of
// at least that size.  Empty when the list does not fit; areas beyond those
// are passed over.
std::optional<ParameterSet> receive(call_args::Args args, std::size_t eighth_size = 0);

}  // namespace vq::parameter_set
