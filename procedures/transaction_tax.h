// The call of the tax routine Oitfr02 (layouts/tax_records.h): how the
// settlement and the step programs ask for the financial-transactions tax
// of one movement.
//
//   1. Fill both areas: the input with the first 97 bytes of the
//      OPERATION-RECORD, the movement to tax (its amount field holding the
//      amount), the first 2,000 bytes of the PRODUCT-RECORD, the
//      PRODUCT-CLASS-RECORD and blanks elsewhere; the result area with the
//      holder identification of the ACCOUNT-RECORD at 4 (2) and 6 (18).
//   2. Step programs only: keep the 52-character context word, put
//      "SOLO CALCULO" there (compute only), and put the kept word back after
//      the call.  The settlement leaves the word as it is.
//   3. Call, then CANCEL Oitfr02.  The caller moves its own id back into the
//      current program name where its procedure says so.
//   4. The tax is the 8-byte packed amount at result offset 151.  Failures
//      come back through the error flag, which the settlement tests and the
//      step programs leave to the driver.
//
//     tax::Areas areas;
//     tax::fill_areas(areas, operation, movement, product, product_class, account);
//     Decimal t = tax::ask(c, areas, block, tax::Caller::kStepProgram);
#pragma once

#include "layouts/common_area.h"
#include "layouts/decimal.h"
#include "layouts/fields.h"
#include "layouts/tax_records.h"

namespace vq::tax {

struct Areas {
    tax_input::Record input;
    tax_result::Record result;
};

void fill_areas(Areas& areas, fld::CBytes operation, fld::CBytes movement, fld::CBytes product,
                fld::CBytes product_class, fld::CBytes account);

enum class Caller {
    kSettlement,   // the context word is left as it is
    kStepProgram,  // "SOLO CALCULO" for the call, the kept word put back after it
};

// Calls Oitfr02 with the common area, the areas and the OPERATION-BLOCK,
// releases it, and returns the tax at result offset 151.
Decimal ask(ca::CommonArea c, Areas& areas, fld::Bytes block, Caller caller);

// The tax routine is not called: the tax and the amount after it (result
// offsets 151 and 159) are set to zero.
void set_no_tax(Areas& areas);

}  // namespace vq::tax
