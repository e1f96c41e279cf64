// The credits module's loan routine OCREA38 as the savings programs call
// it: the 358-byte LOAN-RECORD (layouts/loan_record.h) followed by the 18
// further areas of the routine's argument list (the programs neither fill
// nor read them), then result, key number and mode: 24 arguments.
//
// The holds listing looks a guarantee's loan up by its whole key; the
// dormant-account fee run reads the first loan at or after the holder's
// institution and client code (the first part of the loan reference) and
// counts a current loan (status "00") of that client as a credit.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "layouts/common_area.h"
#include "layouts/loan_record.h"
#include "procedures/run_frame.h"

namespace vq::loans {

inline constexpr std::string_view kRoutine = "OCREA38";

struct LoanArea {
    loan::Record record;
    std::uint8_t areas[583];  // the 18 areas of the routine, one after the other
    LoanArea();
    std::span<std::uint8_t> area(std::size_t n);
    // One call through the frame's function item, key number 0; the result.
    int call(ca::CommonArea c, run::Frame& f, int function, int mode = -2);
    run::FileToClose to_close();
};

}  // namespace vq::loans
