// OAHOR231: the interest payment schedule of a fixed-term account in the
// wide layout: 130-character lines holding two copies of 65 side by side,
// paged (a heading of nine lines, a new page before the row that follows
// a full one), an unlabelled total line; document code "0130".  Called
// with the OPERATION-PARAMETER-SET.  When the voucher variant is "5" or
// "7" it first hands the call to the narrow schedule OAHOR236 (and
// releases it), then prints its own document.  The procedure:
// programa/printing/payment_schedule.h.
#include <string>
#include <vector>

#include "layouts/account_record.h"
#include "layouts/common_area.h"
#include "layouts/edited.h"
#include "platform/host/runtime.h"
#include "programa/printing/operation_items.h"
#include "programa/printing/payment_schedule.h"

namespace vq::printing {
namespace {

constexpr std::string_view kProgram = "OAHOR231";
constexpr std::size_t kCopy = 65;
constexpr std::string_view kNarrow = "OAHOR236";
constexpr int kHeadingLines = 9;
constexpr int kPageFull = 17;

class WideSchedule : public schedule_print::Layout {
public:
    std::string_view document_code() const override { return "0130"; }
    bool heading_due(bool first_row) const override { return first_row || counter_ >= kPageFull; }

    bool before_engine(const parameter_set::ParameterSet& p) override {
        const auto items = p.areas();
        for (std::string_view variant : {"5", "7"})
            if (ca::voucher_variant_code.equals(p.c, variant)) {
                host::call(kNarrow, items.args());
                host::cancel(kNarrow);
            }
        return true;
    }

    std::vector<std::string> heading(const parameter_set::ParameterSet& p) override {
        ++page_;
        counter_ = kHeadingLines;
        const ca::CommonArea c = p.c;
        const std::string_view name = ca::institution_name.get(c);
        const std::string rule(60, '-');
        // The page number ends at 59, in the left copy only.
        std::string first = both(line().put(0, name.substr(0, 44)).put(45, "PAG. "));
        first.replace(57, 3, edit::numeric(page_, "ZZ9"));
        return {first,
                both(line().put(0, name.substr(44, 44))),
                std::string(2 * kCopy, ' '),
                both(line().put(9, schedule_print::kTitle).put(45, edit::date_slashed(ca::process_date.text(c), true))),
                std::string(2 * kCopy, ' '),
                both(line()
                         .put(0, "CUENTA :")
                         .put(9, account::listing_key(p.account))
                         .put(29, account::holder_name.get(p.account).substr(0, 31))),
                both(line().put(0, rule)),
                both(line().put(10, "FECHA VTO.").put(30, "  INTERES A PAGAR   ")),
                both(line().put(0, rule))};
    }
    std::string row(const schedule::Record& r) const override {
        return both(line()
                        .put(10, schedule_print::due_date(r))
                        .put(20, schedule_print::amount(schedule::period_interest.get(r), 30)));
    }
    std::string total(const Decimal& t) const override {
        return both(line().put(20, schedule_print::amount(t, 30)));
    }
    void row_printed() override { ++counter_; }

private:
    static edit::PrintLine line() { return edit::PrintLine(kCopy); }
    // The left copy and the same line as the right copy.
    static std::string both(const edit::PrintLine& l) { return l.text() + l.text(); }

    int page_ = 0;
    int counter_ = 0;
};

struct Working {
    schedule_print::Working schedule;
};

int oahor231(call_args::Args args, Working& w) {
    const auto p = received_items(args, kProgram);
    if (!p) return 1;
    WideSchedule layout;
    return schedule_print::print_schedule(*p, w.schedule, kProgram, layout);
}

}  // namespace
}  // namespace vq::printing

VQ_PROGRAM(OAHOR231, vq::printing::Working, vq::printing::oahor231)
