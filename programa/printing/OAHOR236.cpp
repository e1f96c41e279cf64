// OAHOR236: the interest payment schedule of a fixed-term account in the
// narrow layout: one copy of 38-character lines, one heading, a "TOTAL"
// line; document code "0038".  Called with the OPERATION-PARAMETER-SET,
// by the suite or by OAHOR231 for the voucher variants "5" and "7".  The
// procedure: programa/printing/payment_schedule.h.
//
// For an account in currency "000" the local currency name of the common
// area is first moved into the caller's CURRENCY-RECORD, whose name the
// heading prints.
#include <string>
#include <vector>

#include "layouts/account_record.h"
#include "layouts/common_area.h"
#include "layouts/currency_record.h"
#include "layouts/edited.h"
#include "platform/host/runtime.h"
#include "programa/printing/operation_items.h"
#include "programa/printing/payment_schedule.h"

namespace vq::printing {
namespace {

constexpr std::string_view kProgram = "OAHOR236";
constexpr std::size_t kWidth = 38;

// Positions count from 0 in this layout, as the form gives them.
edit::PrintLine line() { return edit::PrintLine(kWidth); }

class NarrowSchedule : public schedule_print::Layout {
public:
    std::string_view document_code() const override { return "0038"; }
    bool heading_due(bool first_row) const override { return first_row; }

    std::vector<std::string> heading(const parameter_set::ParameterSet& p) override {
        const ca::CommonArea c = p.c;
        if (account::currency.equals(p.account, "000")) currency::name.set(p.currency, ca::national_currency_name.get(c));
        const std::string rule(kWidth, '-');
        return {line().put(0, ca::institution_name.get(c).substr(0, kWidth)).text(),
                line().put(0, block::office_name.get(p.block)).text(),
                line().put(1, schedule_print::kTitle).text(),
                line().put(14, edit::date_slashed(ca::process_date.text(c), true)).text(),
                line().put(0, "CTA:").put(5, account::listing_key(p.account)).text(),
                line().put(0, account::holder_name.get(p.account).substr(0, kWidth)).text(),
                line().put(0, currency::name.get(p.currency)).text(),
                rule,
                line().put(7, "FECHA").put(18, "INTERES A PAGAR").text(),
                line().put(8, "VTO").text(),
                rule};
    }
    std::string row(const schedule::Record& r) const override {
        return line()
            .put(4, schedule_print::due_date(r))
            .put(14, schedule_print::amount(schedule::period_interest.get(r), 21))
            .text();
    }
    std::string total(const Decimal& t) const override {
        return line().put(4, "TOTAL").put(14, schedule_print::amount(t, 21)).text();
    }
};

struct Working {
    schedule_print::Working schedule;
};

int oahor236(call_args::Args args, Working& w) {
    const auto p = received_items(args, kProgram);
    if (!p) return 1;
    NarrowSchedule layout;
    return schedule_print::print_schedule(*p, w.schedule, kProgram, layout);
}

}  // namespace
}  // namespace vq::printing

VQ_PROGRAM(OAHOR236, vq::printing::Working, vq::printing::oahor236)
