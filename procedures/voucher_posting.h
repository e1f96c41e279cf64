// Voucher posting: the voucher line, the FCONR04 / FCONR96 argument list
// and the module-library preload, in the run form and the operation form.
//
// Voucher line, 404 bytes (argument 2 of FCONR04 and FCONR96, and the
// record of the voucher routine's close call):
//
//   offset  width  picture        meaning
//        0      4  X(4)           institution code
//        4      3  X(3)           currency code of the entry
//        7      6  X(6)           office codes, two of 3 characters
//       13      6  9(6)           operation reference
//       19      8  9(8)           accounting date: the process date
//       27      1  X              entry class character
//       28      6  9(6)           voucher number
//       34     30  X(30)          ledger account
//       64      4  9(4)           "0000"
//       68      1  X              entry kind '1' or '2'
//       69     35  X(35)          line description
//      104      8  packed 15,2    amount of the line (signed where the
//                                 posting passes a sign)
//      112      8  packed 15,2    second amount, 0
//      120      4  9(4)           "0000" where set
//      124     10  9(10)          reference digits
//      134     10  9(10)          reference digits
//      144      7  9(7)           zeros; the operation posting puts a
//                                 3-digit block field in the last 3
//      151     20  X(20)          blanks, or the operation's field
//      171     10  9(10)          zeros, or the operation's field
//      181      5  packed 8       user number
//      186     17  X(17)          account key without the institution:
//                                 office 3, product 3, currency 3,
//                                 number 7, check character 1
//      203     23  X(23)          blanks
//      226      6  X(6)           operation code block
//      232      6  9(6)           "0" and five characters of the
//                                 operation definition
//      238    150  X(150)         second description
//      388      5  packed 8       station number
//      393      5  packed 8       date of the posting YYYYMMDD (clock)
//      398      1  X              '1' (the operation posting also '2')
//      399      5  packed 8       time of the posting (clock)
//
// Posting a line (FCONR04) and closing the voucher (FCONR96), each:
//   1. origin letter := 'Z' when the automatic-close marker is exactly
//      "CIERRE AUTOMATICO" and blanks; otherwise left as it is (never set
//      back);
//   2. SCONR999 names the origin module's voucher routine in the file label;
//   3. the 53 libraries of the module-library list are loaded, in order;
//   4. argument 5 := 8 (high byte first); the routine called with the 16
//      arguments and released.
// At close-down (every posting program but the charge collection) the
// voucher routine named by SCONR999 is called with the close function and
// 13 arguments, whether or not anything was posted.
//
// Run form: the origin letter and arguments 8, 10, 11, 12 and 13 are items
// of the program (`RunItems`).  Operation form: they are fields of the
// OPERATION-BLOCK (offsets 0x1e4, 0x1d, 0xed, 0x113, 0xdc, 0x127).
//
// Caveats
//   * Libraries are never loaded from a name: a load checks the name
//     against what is linked into this build.  A voucher routine name that
//     is not linked in is not called; the close-down reports it through
//     the error flag and the message text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "layouts/common_area.h"
#include "layouts/fields.h"
#include "procedures/run_frame.h"

namespace vq::voucher {

using namespace vq::fld;

inline constexpr std::size_t kLineSize = 404;
using Line = fld::Record<kLineSize>;

inline constexpr Text<0, 4> institution_code{};
inline constexpr Text<4, 3> currency_code{};
inline constexpr Text<7, 6> office_codes{};
inline constexpr Digits<13, 6> operation_reference{"voucher.operation_reference"};
inline constexpr Digits<19, 8> accounting_date{"voucher.accounting_date"};
inline constexpr Text<27, 1> entry_class{};
inline constexpr Digits<28, 6> voucher_number{"voucher.voucher_number"};
inline constexpr Text<34, 30> ledger_account{};
inline constexpr Digits<64, 4> zeros_64{"voucher.zeros_64"};
inline constexpr Text<68, 1> entry_kind{};
inline constexpr Text<69, 35> description{};
inline constexpr Packed<104, 8, 2, true> amount{"voucher.amount"};
inline constexpr Packed<112, 8, 2> second_amount{"voucher.second_amount"};
inline constexpr Digits<120, 4> zeros_120{"voucher.zeros_120"};
inline constexpr Digits<124, 10> reference_1{"voucher.reference_1"};
inline constexpr Digits<134, 10> reference_2{"voucher.reference_2"};
inline constexpr Digits<144, 7> operation_field_144{"voucher.operation_field_144"};
inline constexpr Text<151, 20> operation_field_151{};
inline constexpr Digits<171, 10> operation_field_171{"voucher.operation_field_171"};
inline constexpr Packed<181, 5> user_number{"voucher.user_number"};
inline constexpr Text<186, 17> account_key{};
inline constexpr Text<203, 23> blanks_203{};
inline constexpr Text<226, 6> operation_code_block{};
inline constexpr Digits<232, 6> operation_definition{"voucher.operation_definition"};
inline constexpr Text<238, 150> second_description{};
inline constexpr Packed<388, 5> station_number{"voucher.station_number"};
inline constexpr Packed<393, 5> posting_date{"voucher.posting_date"};
inline constexpr Text<398, 1> line_marker{};
inline constexpr Packed<399, 5> posting_time{"voucher.posting_time"};
static_assert(posting_time.offset + posting_time.width == kLineSize);

// --- Module-library list -------------------------------------------------
// The suite's 53 module libraries, in load order: the system module's
// library first, the savings module's two libraries at 19 and 20, the 11
// credit-module libraries at 39 to 49.  Configuration of the suite; every
// name counts as present in this build.
inline constexpr std::size_t kModuleLibraryCount = 53;
std::span<const std::string_view> module_libraries();
std::string_view system_module_library();
std::span<const std::string_view> credit_module_libraries();  // the 11
// Loads every library of the list by name, in order.
void load_module_libraries();

// --- Posting items -------------------------------------------------------

// What both forms hold the same way: the line and arguments 3 to 7, 9, 14
// to 16.  The posting program fills what it needs before each step.
struct Posting {
    Line line;
    std::uint8_t area_3[44];                      // filled by no posting program
    std::uint8_t item_4[2] = {0, 0};              // filled by no posting program
    std::uint8_t item_5[2] = {0, 0};              // 8, high byte first, set by the step
    std::uint8_t code_6[4] = {'0', '0', '0', '0'};  // also argument 14
    std::uint8_t module_7[4] = {'O', 'A', 'H', 'O'};
    std::uint8_t module_15[4] = {'O', 'A', 'H', 'O'};
    Posting();
};

// The five arguments and the origin letter that differ between the forms.
struct FormItems {
    std::span<std::uint8_t> origin;  // X(1)
    std::span<std::uint8_t> arg_8;   // X(20) or X(25)
    std::span<std::uint8_t> arg_10;  // 9(3)
    std::span<std::uint8_t> arg_11;  // X(20) or X(15)
    std::span<std::uint8_t> arg_12;  // 9(1)
    std::span<std::uint8_t> arg_13;  // X(10)
};

// The run form's own items.
struct RunItems {
    std::uint8_t origin[1] = {'V'};
    std::uint8_t arg_8[25];
    std::size_t arg_8_width = 25;
    std::uint8_t arg_10[3] = {'0', '0', '0'};
    std::uint8_t arg_11[20];
    std::size_t arg_11_width = 20;
    std::uint8_t arg_12[1] = {'0'};
    std::uint8_t arg_13[10];
    RunItems();
};
FormItems run_form(RunItems& items);

// The operation form: fields of the caller's OPERATION-BLOCK.
inline constexpr std::size_t kBlockOrigin = 0x1e4;
FormItems operation_form(std::span<std::uint8_t> operation_block);

// One line: FCONR04.  The frame's file label receives the voucher-routine
// name.  Returns FCONR04's return code, which the runs store and never
// test (the operation posting tests it, with the error flag).
int post_line(ca::CommonArea c, run::Frame& f, Posting& p, const FormItems& form);
// The voucher's close: FCONR96 with the same items as they stand; its
// return code.
int close_voucher(ca::CommonArea c, run::Frame& f, Posting& p, const FormItems& form);

// The close-down call of the voucher routine: the frame's function field
// set to "00001", the voucher line as it stands, seven areas no posting
// program fills, and the frame's result, key number and mode items.
void close_down_call(ca::CommonArea c, run::Frame& f, Posting& p, std::span<std::uint8_t> origin);

}  // namespace vq::voucher
