/*
 * Lays out the fee report as 80-column lines and holds them in memory until flush hands them to
 * the spool in the order they were built. The start call supplies the heading's institution,
 * practice mark and date, so it comes before the first line. Detail and total lines each print a
 * due heading first and then count themselves, which may make the next heading due.
 */
#include "programa/charges/fee_report.h"

#include "layouts/account_record.h"
#include "layouts/edited.h"

namespace vq::charges {
namespace {

constexpr std::size_t kWidth = 80;  // every text the report places ends by column 66
constexpr std::size_t kRuleWidth = 64;
constexpr std::string_view kTitle = "CARGO MANTENIMIENTO DE CUENTA AL  ";
constexpr std::string_view kNamesTitle = "        APELLIDOS Y  NOMBRES";
constexpr std::string_view kAmountTitle = " IMPORTE";
// The blank after \xA7 ends the hex escape; without it the C of CUENTAS would be read as another
// hex digit.
constexpr std::string_view kCountTitle = "    N\xA7 CUENTAS";

// A text ending in `last_column` (from 1).
void put_ending(edit::PrintLine& line, std::size_t last_column, const std::string& text) {
    // The text may not be longer than last_column, as the unsigned subtraction would wrap. Twelve
    // characters ending at 64 start at offset 52.
    line.put(last_column - text.size(), text);
}

}  // namespace

void FeeReport::start(ca::CommonArea c) {
    institution_name_ = std::string(ca::institution_name.get(c));
    practice_ = ca::is_practice(c) ? "PRACTICAS" : "";
    date_text_ = edit::date_slashed(ca::process_date.text(c), false);
}

void FeeReport::heading_if_due() {
    if (!heading_due_) return;
    heading_due_ = false;
    ++page_;
    const std::string_view name = institution_name_;
    hold("99", edit::PrintLine(kWidth)
                   .put(0, name.substr(0, 44))
                   .put(46, form_.program)
                   .put(55, "PAG.-")
                   .put(60, edit::numeric(page_ % 10000, "ZZZZ"))
                   .text());
    // The second half of the name; substr throws if the name has fewer than 44 characters.
    hold("01", edit::PrintLine(kWidth).put(0, name.substr(44, 44)).put(45, practice_).text());
    hold("02", edit::PrintLine(kWidth).put(10, kTitle).put(44, date_text_).text());
    hold("01", edit::PrintLine(kWidth).put(17, product_description_).text());
    edit::PrintLine office(kWidth);
    office.put(0, office_name_);
    if (!form_.office_line_marker.empty()) office.put(29, form_.office_line_marker);
    office.put(form_.currency_column - 1, currency_name_);
    hold("02", office.text());
    const std::string rule(kRuleWidth, '-');
    hold("01", rule);
    hold("01", edit::PrintLine(kWidth).put(0, form_.account_title).put(19, kNamesTitle).put(55, kAmountTitle).text());
    hold("01", rule);
    // The control values held after the "99" line add up to 9 (1+2+1+2+1+1+1).
    line_count_ = 9;
}

void FeeReport::count_line(ca::CommonArea c) {
    line_count_ = (line_count_ + 1) % 100;  // a 2-digit count
    // Only marks the heading, so none is printed unless another line follows. With a limit of 60,
    // the 52nd line after a heading brings the count to 61 and sets the mark.
    if (line_count_ > ca::lines_per_page.num(c)) heading_due_ = true;
}

void FeeReport::detail(ca::CommonArea c, fld::CBytes account, const Decimal& amount, bool left_at_zero) {
    heading_if_due();
    edit::PrintLine line(kWidth);
    line.put(0, account::office.get(account))
        .put(3, "-")
        .put(4, account::product.get(account))
        .put(7, "-")
        .put(8, account::currency.get(account))
        .put(11, "-")
        .put(12, account::number_text.get(account).substr(2, 5))
        .put(17, "-")
        .put(18, account::check_character.get(account))
        .put(20, account::holder_name.get(account).substr(0, 33));
    put_ending(line, form_.detail_end, edit::numeric(amount, form_.detail_picture));
    // Column 65, just past the amount titles, and only for forms that use the marker.
    if (form_.zero_balance_marker && left_at_zero) line.put(64, "C");
    hold("01", line.text());
    count_line(c);
}

void FeeReport::total(ca::CommonArea c, std::int64_t count, const Decimal& amount) {
    heading_if_due();
    edit::PrintLine line(kWidth);
    line.put(0, "TOTAL ").put(11, kCountTitle);
    put_ending(line, 40, edit::numeric(count, form_.count_picture));
    put_ending(line, 64, edit::total(amount, form_.total_picture, "fee_total"));
    hold("01", line.text());
    count_line(c);
}

void FeeReport::flush(ca::CommonArea c, run::Frame& f, spool::Report& spool) {
    for (const auto& [control, text] : held_) spool::write_line(c, f, spool, control, text);
    // Emptied so that a later flush does not write the same lines again.
    held_.clear();
}

}  // namespace vq::charges
