// The voucher copies of the teller vouchers: one VOUCHER-COPY-RECORD
// (layouts/voucher_records.h) per voucher line, inserted through the
// operations module's routine Opera87 (function "00002", key number
// "0000"), which is how the operations module reprints and audits what a
// teller handed out.  Shared by the teller-operation voucher, the
// settlement voucher and the narrow voucher, which differ only in the kind
// ("NT", "TI"), the program id and the amount they store.
//
// Usage:
//     voucher_copies::Copy copy;
//     copy.start(c, p, voucher_copy::kTellerKind, "OAHOR179");
//     ... for each line: copy.keep(c, frame, request, amount);
// `keep` stores the line text of the request as it stands, numbers the
// records from "00000000" within the call and copies the request's codes
// and blanks with the first record only.  Opera87's result is not examined:
// a copy that could not be kept does not stop the voucher.
#pragma once

#include <string_view>

#include "layouts/common_area.h"
#include "layouts/decimal.h"
#include "layouts/operation_records.h"
#include "layouts/print_request.h"
#include "layouts/voucher_records.h"
#include "procedures/run_frame.h"

namespace vq::voucher_copies {

inline constexpr std::string_view kRoutine = "Opera87";

class Copy {
public:
    // The fixed fields of the call's records and the sequence at zero;
    // without `with_holder` the holder name and currency (470 to 533) stay
    // blank.
    void start(ca::CommonArea c, const parameter_set::ParameterSet& p, std::string_view kind,
               std::string_view program, bool with_holder = true);
    // One record for the request's line; the sequence then counts on.
    void keep(ca::CommonArea c, run::Frame& f, const print_request::Record& request, const Decimal& amount);
    long sequence() const { return sequence_; }

private:
    voucher_copy::Record record_;
    long sequence_ = 0;
};

// The transaction tax rate of the tax parameter record (OITFA03) as every
// voucher prints it: one digit, a point and four decimals ("0.0050").
std::string printed_tax_rate(fld::CBytes tax_parameter);

// The time of day of the host's clock as a voucher prints it, "hh:mm",
// the hour's leading zero as a blank when `blank_hour_zero`.
std::string printed_time(bool blank_hour_zero);

}  // namespace vq::voucher_copies
