/*
 * Prints the interest still to be paid on a fixed-term account, summing it row by row.
 * print_schedule builds a SchedulePrint for one call, whose work method runs the engine, sets the
 * form and then walks the schedule file. The Layout supplies the texts and decides when a heading
 * is due, while Working holds the record, frame and document the steps share. The engine has to
 * run before the rows are read, and the form has to be set before the first line.
 */
#include "programa/printing/payment_schedule.h"

#include "layouts/account_record.h"
#include "layouts/common_area.h"
#include "layouts/edited.h"
#include "layouts/product_records.h"
#include "platform/rm/btrieve.h"
#include "procedures/failure.h"

namespace vq::schedule_print {
namespace {

class SchedulePrint {
public:
    SchedulePrint(const parameter_set::ParameterSet& p, Working& w, std::string_view program, Layout& layout)
        : p_(p), c_(p.c), w_(w), program_(program), layout_(layout) {}

    void work() {
        ca::print_key_second.set(c_, "0" + std::string(block::operating_office.get(p_.block)));
        if (!product_class::product_class.equals(p_.product_class, product_class::kFixedTerm)) return;
        const bool went_on = layout_.before_engine(p_);
        // The hand-over may run another program, so this name is put back before either result is
        // tested and also stands on an early return.
        ca::current_program_name.set(c_, program_);
        if (!went_on || !ca::ok(c_)) return;
        if (!accrue_to_maturity()) return;
        print::look_up_setup(c_, w_.frame, w_.setup);
        w_.document.set_form({operation::description.get(p_.operation), layout_.document_code(), "00", "00",
                              w_.setup.first_code(), "", "00", "07"});
        print_rows();
    }

private:
    // The engine as of maturity; false when it failed (its message stays).
    bool accrue_to_maturity() {
        {
            // The guard lives only in this inner block, so the process date is back before the
            // error flag is tested and before anything prints.
            const ca::ProcessDateGuard at_maturity(c_, account::maturity_date.text(p_.account));
            interest_call::Items items{c_, p_.product, p_.account, p_.product_class, fld::Bytes(w_.work_amount.bytes)};
            items.mode = operation::code.span(p_.operation);
            items.item = fld::Bytes(w_.engine_item);
            interest_call::call_routine(interest_call::kFixedTerm, items);
        }
        ca::current_program_name.set(c_, program_);
        return ca::ok(c_);
    }

    bool print(const std::string& text) {
        ca::narrow_width_limit.set(c_, Decimal::parse(layout_.document_code()));
        if (w_.document.print_line(c_, text)) return true;
        w_.document.end_after_failure(c_);
        return false;
    }

    void print_rows() {
        schedule::Record& r = w_.row;
        r.fill('0');
        // With zeros after the account key the read lands on the account's first row, or on
        // another account's when it has none; the loop condition then ends the walk at once.
        schedule::account_key.set(r, account::key.get(p_.account));
        int status = w_.frame.access(c_, "OAHOA87", rm::kGetGreaterOrEqual, r, {}, 0, -2);
        if (status != rm::kOk) return;
        Decimal total;
        bool first = true;
        while (schedule::account_key.get(r) == account::key.get(p_.account)) {
            if (schedule::is_pending(r)) {
                if (layout_.heading_due(first))
                    for (const std::string& h : layout_.heading(p_))
                        if (!print(h)) return;
                first = false;
                if (!print(layout_.row(r))) return;
                layout_.row_printed();
                total += schedule::period_interest.get(r);
            }
            status = w_.frame.access(c_, "OAHOA87", rm::kGetNext, r, {}, 0, -2);
            // End of file still leads to the total, since the account may own the last rows of the
            // file.
            if (status == rm::kEndOfFile) break;
            if (status != rm::kOk) return;  // no total line
        }
        if (!total.is_zero()) print(layout_.total(total));
    }

    const parameter_set::ParameterSet& p_;
    ca::CommonArea c_;
    Working& w_;
    std::string_view program_;
    Layout& layout_;
};

}  // namespace

int print_schedule(const parameter_set::ParameterSet& p, Working& w, std::string_view program, Layout& layout) {
    run::start_up(p.c, w.frame, program);
    SchedulePrint s(p, w, program, layout);
    return failure::with_close_down([&] { s.work(); }, [&] { return run::finish(p.c, w.frame); });
}

std::string due_date(const schedule::Record& r) { return edit::date_slashed(schedule::due_date.text(r), true); }

std::string amount(const Decimal& v, std::size_t width) {
    std::string s = edit::numeric(v, "---,---,---,--9.99");
    // The edit's leading blanks are stripped and the text is padded again to the width asked for:
    // 1234.5 in 12 positions gives four blanks and 1,234.50. A longer text is returned whole, so
    // it keeps its digits but takes more columns.
    const std::size_t first = s.find_first_not_of(' ');
    s = s.substr(first == std::string::npos ? s.size() : first);
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

}  // namespace vq::schedule_print
