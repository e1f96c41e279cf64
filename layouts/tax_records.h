// The financial-transactions tax (ITF): the two areas of the tax routine
// Oitfr02 and the tax module's parameter record.
//
// Oitfr02 takes four arguments by reference: the common area, the
// OITF-INPUT-AREA, the OITF-RESULT-AREA and the OPERATION-BLOCK.  With the
// context word "SOLO CALCULO" it only computes the tax; otherwise it also
// keeps the movement it taxed in the tax module's register.
#pragma once

#include <cstddef>
#include <string_view>

#include "layouts/fields.h"

// ---------------------------------------------------------------------------
// OITF-INPUT-AREA: 4,097 bytes, filled completely by the caller before every
// call.
//
//   offset  width  content
//   0          97  the first 97 bytes of the OPERATION-RECORD
//   97        171  a MOVEMENT-RECORD of the movement to tax, its amount
//                  field holding the amount to tax
//   268     1,329  blanks
//   1,597   2,000  the first 2,000 bytes of the PRODUCT-RECORD
//   3,597      96  the PRODUCT-CLASS-RECORD
//   3,693     404  blanks
// ---------------------------------------------------------------------------
namespace vq::tax_input {
using namespace vq::fld;
inline constexpr std::size_t kSize = 4097;
using Record = fld::Record<kSize>;
inline constexpr std::size_t kOperationOffset = 0, kOperationSize = 97;
inline constexpr std::size_t kMovementOffset = 97, kMovementSize = 171;
inline constexpr std::size_t kProductOffset = 1597, kProductSize = 2000;
inline constexpr std::size_t kProductClassOffset = 3597, kProductClassSize = 96;
inline constexpr Text<0, 97> operation{};
inline constexpr Text<97, 171> movement{};
inline constexpr Text<268, 1329> blanks_1{};
inline constexpr Text<1597, 2000> product{};
inline constexpr Text<3597, 96> product_class{};
inline constexpr Text<3693, 404> blanks_2{};
static_assert(blanks_2.offset + blanks_2.width == kSize);
// Views into the movement part the routine reads (MOVEMENT-RECORD offsets
// 0x28, 0x69 and 0x9a, moved by 97).
inline constexpr Text<97 + 0x00, 21> movement_account_key{};
inline constexpr Text<97 + 0x28, 2> movement_code{};
inline constexpr Digits<97 + 0x33, 6> movement_operation_number{"tax_input.movement_operation_number"};
inline constexpr Packed<97 + 0x69, 8, 2, true> movement_amount{"tax_input.movement_amount"};
inline constexpr Text<97 + 0x9a, 1> movement_debit_credit_class{};
// The product class (PRODUCT-CLASS-RECORD 0x25) inside the area.
inline constexpr Text<3597 + 0x25, 2> class_code{};
}  // namespace vq::tax_input

// ---------------------------------------------------------------------------
// OITF-RESULT-AREA: 238 bytes.  The caller sets the holder identification;
// the routine returns the tax at offset 151.  The callers read no other
// byte; where the settlement decides not to call, it zeroes 151 and 159.
//
//   offset  width  type     field
//   0           4  -        (tax module's own)
//   4           2  text     holder document kind (the caller's)
//   6          18  text     holder document number (the caller's)
//   24          4  digits   rate applied, percent, 4 decimals (as in the
//                           parameter record)
//   28          2  text     exemption: "00" taxed, "01" exempt product
//                           class, "02" exempt movement code
//   30        121  -        (tax module's own)
//   151         8  amount   tax of the movement
//   159         8  amount   amount taxed (zero when exempt)
//   167        71  -        (tax module's own)
// ---------------------------------------------------------------------------
namespace vq::tax_result {
using namespace vq::fld;
inline constexpr std::size_t kSize = 238;
using Record = fld::Record<kSize>;
inline constexpr Text<0, 4> reserved_1{};
inline constexpr Text<4, 2> holder_document_kind{};
inline constexpr Text<6, 18> holder_document_number{};
inline constexpr Digits<24, 4, 4> rate_applied{"tax_result.rate_applied"};
inline constexpr Text<28, 2> exemption{};
inline constexpr Text<30, 121> reserved_2{};
inline constexpr Packed<151, 8, 2, true> tax{"tax_result.tax"};
inline constexpr Packed<159, 8, 2, true> amount_taxed{"tax_result.amount_taxed"};
inline constexpr Text<167, 71> reserved_3{};
static_assert(reserved_3.offset + reserved_3.width == kSize);
inline constexpr std::string_view kTaxed = "00";
inline constexpr std::string_view kExemptClass = "01";
inline constexpr std::string_view kExemptMovement = "02";
}  // namespace vq::tax_result

// ---------------------------------------------------------------------------
// TAX-PARAMETER-RECORD: 137 bytes, file OITFA03 of the tax module, key 0
// the institution code (unique).  The vouchers print its rate; the tax
// routine computes with it.
//
//   offset  width  type     field
//   0           4  text     institution code                          key
//   4           4  digits   tax rate, percent, all four digits decimals
//                           ("0050" = 0.005 %)
//   8          10  text     exempt product classes: five 2-character
//                           codes, blanks = none
//   18         20  text     exempt movement codes: ten 2-character codes,
//                           blanks = none
//   38         99  -        (tax module's own)
// ---------------------------------------------------------------------------
namespace vq::tax_parameter {
using namespace vq::fld;
inline constexpr std::size_t kSize = 137;
using Record = fld::Record<kSize>;
inline constexpr Text<0, 4> institution_code{};
inline constexpr Digits<4, 4, 4> rate{"tax_parameter.rate"};
inline constexpr Text<8, 10> exempt_classes{};
inline constexpr Text<18, 20> exempt_movement_codes{};
inline constexpr Text<38, 99> reserved{};
static_assert(reserved.offset + reserved.width == kSize);
// Whether a 2-character code is in one of the code lists.
bool lists(std::string_view codes, std::string_view code2);
}  // namespace vq::tax_parameter
