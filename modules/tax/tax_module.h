// The tax module's routines that the savings operations call: a stand-in.
//
//   Oitfr02  the financial-transactions tax (ITF) of one movement.
//   OITFA03  file-access routine of the tax parameters (TAX-PARAMETER-
//            RECORD, 137 bytes, key the institution code), the ACCESS-CALL.
// Files under "<drive>:\VARQ\SISTEMAS\": OITFA03.DAT (the parameters) and
// OITFA02.DAT (the register below), created empty by the data-root set-up.
// Layouts of the two areas and of the parameters: layouts/tax_records.h.
//
// Oitfr02 (common area, OITF-INPUT-AREA 4,097, OITF-RESULT-AREA 238,
// OPERATION-BLOCK 486), what it promises
//   * The tax parameters of the institution of the operation (input bytes
//     0-3, the OPERATION-RECORD's institution) are read through OITFA03.
//   * The movement to tax is the MOVEMENT-RECORD at input offset 97: its
//     amount (0x69) taken without its sign, its movement code (0x28); the
//     product class is the PRODUCT-CLASS-RECORD's at input offset 3,597.
//   * Exempt: a product class listed in the parameters' exempt classes
//     (exemption "01"), or a movement code listed in the exempt movement
//     codes ("02"); the tax is then zero.  Otherwise tax = amount x rate /
//     100, computed exactly and cut to the cent (the rate is a percentage
//     with four decimals: "0050" = 0.005 %, so 1,000.00 gives 0.05).
//   * The result area: tax at 151 (8-byte packed, 2 decimals, plus sign),
//     the amount taxed at 159 (zero when exempt), the rate applied at 24 and
//     the exemption at 28.  Bytes 4 to 23 (the holder identification the
//     caller put there) and every other byte are left as they came.
//   * With the context word "SOLO CALCULO" (all 52 characters) the tax is
//     only computed.  With any other word the taxed movement is also kept in
//     the tax register OITFA02 (one entry per call, numbered, with the
//     system date and time, the program then running, the account key,
//     movement code, debit/credit class, operation number, amount taxed, tax,
//     rate and exemption).  The register joins a transaction that is open.
//   * Failures set the error flag '1' and a message naming Oitfr02, the
//     routine or file, the function and the status, with the tax and the
//     amount taxed left zero: no parameters for the institution (OITFA03
//     result 4) or a parameter read that fails, a movement amount that is
//     not a packed number, a register entry that cannot be written, an
//     argument list that does not fit (nothing else is touched then).
//     Success leaves the flag as it was.  The return code is 0, or 1 for an
//     argument list that does not fit.
//   * Its callers release it after each call, which also closes its session
//     on the register; the operation block is passed and not read.
//
// Where it knowingly differs from the real module
//   * Rate and exemptions are this stand-in's: one rate per institution, and
//     exemptions by product class and by movement code only (no exemption by
//     holder, account pair or amount threshold, no rounding to a coin).
//   * The register is a plain list for a person or a test to read; no tax
//     return or declaration is built from it.
#pragma once

#include <cstddef>
#include <string_view>

#include "layouts/fields.h"

namespace vq::tax {

inline constexpr std::string_view kRoutine = "Oitfr02";
inline constexpr std::string_view kParameters = "OITFA03";
inline constexpr std::string_view kRegister = "OITFA02";

// TAX-REGISTER-RECORD: 87 bytes, file OITFA02, key 0 the entry number.
//
//   offset  width  type     field
//   0           9  digits   entry number, 1 up, in the order written
//   9           8  digits   system date YYYYMMDD
//   17          8  digits   system time HHMMSScc
//   25         10  text     program then running (current program name)
//   35         21  text     ACCOUNT-KEY of the movement
//   56          2  text     movement code
//   58          1  text     debit/credit class
//   59          6  digits   operation number of the movement
//   65          8  amount   amount taxed
//   73          8  amount   tax
//   81          4  digits   rate applied, percent, 4 decimals
//   85          2  text     exemption ("00" taxed)
namespace register_entry {
using namespace vq::fld;
inline constexpr std::size_t kSize = 87;
using Record = fld::Record<kSize>;
inline constexpr Digits<0, 9> entry_number{"tax.register_entry.entry_number"};
inline constexpr Digits<9, 8> date{"tax.register_entry.date"};
inline constexpr Digits<17, 8> time{"tax.register_entry.time"};
inline constexpr Text<25, 10> program{};
inline constexpr Text<35, 21> account_key{};
inline constexpr Text<56, 2> movement_code{};
inline constexpr Text<58, 1> debit_credit_class{};
inline constexpr Digits<59, 6> operation_number{"tax.register_entry.operation_number"};
inline constexpr Packed<65, 8, 2, true> amount_taxed{"tax.register_entry.amount_taxed"};
inline constexpr Packed<73, 8, 2, true> tax{"tax.register_entry.tax"};
inline constexpr Digits<81, 4, 4> rate{"tax.register_entry.rate"};
inline constexpr Text<85, 2> exemption{};
static_assert(exemption.offset + exemption.width == kSize);
}  // namespace register_entry

}  // namespace vq::tax
