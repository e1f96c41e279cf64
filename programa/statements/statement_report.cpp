/*
 * Builds the text lines of an account statement in two forms, fixed-column print lines and HTML
 * rows, and leaves writing them to the caller. Both forms draw on the same heading, movement and
 * closing values, bring text to a set width with fit, and turn amounts into text through edit
 * pictures. The print side places texts by column on a blank line and pairs heading lines with a
 * carriage-control code. The HTML side escapes names, descriptions and concepts, and its pieces
 * depend on order: the heading opens a table that the opening, movement and closing rows fill and
 * html_end closes. No state is kept between calls.
 */
#include "programa/statements/statement_report.h"

#include <algorithm>

#include "layouts/edited.h"

namespace vq::statements {
namespace {

constexpr std::size_t kWidth = 80;
// The label is 11 characters long, so placed at column 19 it ends at 29, right before the cheque
// number at column 30. Changing its length means moving that column too.
constexpr std::string_view kChequeText = "CHEQUE N\xA7  ";  // 0xA7: the sign "º" of code page 850

// A blank print line with texts put at their columns, counted from 1 as the
// layout of the statement counts them.
struct Columns : edit::PrintLine {
    explicit Columns(std::size_t width = kWidth) : edit::PrintLine(width) {}
    // Columns start at 1 here and at 0 in put, so column 0 must not be passed: the unsigned
    // subtraction would wrap round. Returning the object lets calls be chained on a temporary.
    Columns& at(std::size_t column, std::string_view value) {
        put(column - 1, value);
        return *this;
    }
    std::string str() const { return text(); }
};

// `text` cut or blank-padded to `width`.
std::string fit(std::string_view text, std::size_t width) {
    // The result has exactly `width` characters even for empty input. Callers rely on this when
    // they slice fixed positions out of it, since std::string::substr throws if the start lies
    // past the end.
    std::string s(text.substr(0, std::min(text.size(), width)));
    s.resize(width, ' ');
    return s;
}

// The digits in these names are the picture lengths, and the print columns are laid out from them:
// e14 at column 42 ends at 55, and e13 at column 68 ends at 80, the last column. The dash pictures
// have room for a minus sign; the Z pictures have none.
std::string e14(const Decimal& v) { return edit::numeric(v, "---,---,---.--"); }
std::string e13(const Decimal& v) { return edit::numeric(v, "--,---,---.--"); }
std::string t19(const Decimal& v) { return edit::numeric(v, "ZZZZ,ZZZ,ZZZ,ZZZ.ZZ"); }
std::string t18(const Decimal& v) { return edit::numeric(v, "ZZZ,ZZZ,ZZZ,ZZZ.ZZ"); }
std::string s18(const Decimal& v) { return edit::numeric(v, "---,---,---,---.--"); }
std::string p5(int page) { return edit::numeric(std::int64_t{page}, "Z,ZZZ"); }

// A 6-character transaction number as a number; characters that are not
// digits count as 0.
std::int64_t transaction_number(std::string_view text) {
    std::int64_t n = 0;
    // Shorter text is read as it stands, without padding: "123" gives 123, "12A456" gives 120456
    // and empty text gives 0. Six digits at most keep the result well inside the integer range.
    for (char ch : text.substr(0, 6)) n = n * 10 + (ch >= '0' && ch <= '9' ? ch - '0' : 0);
    return n;
}

// An empty number and an all-blank one both count as no cheque.
bool is_cheque(const MovementLine& m) { return m.cheque_number.find_first_not_of(' ') != std::string::npos; }

// The account as the heading shows it: office-product-currency-the last
// five digits of the number-check character.
std::string account_shown(std::string_view key) {
    // Padding to 21 keeps the slices in range for a short key. The first four characters and the
    // two at offsets 13 and 14 are not shown: "000100200300000123455" becomes
    // "002-003-000-12345-5".
    const std::string k = fit(key, 21);
    return k.substr(4, 3) + "-" + k.substr(7, 3) + "-" + k.substr(10, 3) + "-" + k.substr(15, 5) + "-" + k.substr(20, 1);
}

}  // namespace

// The match is exact, and an empty result is the signal both headings use to leave out the
// co-holders, even when the list holds names. The views point at string literals, so they stay
// valid after the call.
std::string_view co_holder_mark(std::string_view holding_type) {
    if (holding_type == "2") return " Y";
    if (holding_type == "5") return " Y-O";
    return {};
}

// --- The printed report ------------------------------------------------------

std::vector<ReportLine> report_heading(const Heading& h) {
    // The institution name fills two lines of 44 characters, so it is padded to 88 before being
    // halved.
    const std::string name = fit(h.institution_name, 88);
    const std::string key = fit(h.account_key, 21);
    std::vector<ReportLine> lines;
    // The "99" line must stay first, as it marks the start of a page; "02" asks for a blank line
    // before the text, and "01" is a plain next line. The test kit's spooled() reads the codes
    // this way.
    lines.push_back({"99", Columns().at(1, name.substr(0, 44)).at(51, "OAHOR30").at(64, "PAGINA.-").at(76, p5(h.page)).str()});
    lines.push_back({"01", Columns().at(1, name.substr(44, 44)).at(63, "FECHA.-").at(71, h.process_date).str()});
    lines.push_back({"01", Columns().at(64, "HORA.-").at(76, fit(h.hour, 2)).at(78, ":").at(79, fit(h.minute, 2)).str()});
    lines.push_back({"02", Columns().at(26, "ESTADO DE CUENTA").at(44, fit(h.class_description, 30)).str()});
    lines.push_back({"01", Columns().at(31, fit(h.currency_description, 20)).str()});
    // These slices are the same as in account_shown, with the dashes placed one by one, so a
    // change to the key layout has to be made in both places.
    lines.push_back({"02", Columns()
                               .at(1, "No DE CUENTA :")
                               .at(16, key.substr(4, 3))
                               .at(19, "-")
                               .at(20, key.substr(7, 3))
                               .at(23, "-")
                               .at(24, key.substr(10, 3))
                               .at(27, "-")
                               .at(28, key.substr(15, 5))
                               .at(33, "-")
                               .at(34, key.substr(20, 1))
                               .str()});
    lines.push_back({"01", Columns().at(1, "TITULAR      :").at(16, fit(h.holder_name, 40)).str()});
    const std::string_view mark = co_holder_mark(h.holding_type);
    // Without co-holders the heading has 11 lines, and one is added for each name shown. With
    // three names it has 14, so a page's line count should come from the size of the result.
    if (!mark.empty())
        for (const std::string& name_of : h.co_holders)
            lines.push_back({"01", Columns().at(1, fit(mark, 13)).at(14, ":").at(16, fit(name_of, 40)).str()});
    lines.push_back({"01", Columns().at(1, "DOMICILIO    :").at(16, fit(h.address, 40)).str()});
    const std::string rule(kWidth, '-');
    lines.push_back({"01", rule});
    // This line is built 83 wide instead of kWidth. Its last text starts at column 64 and is 17
    // characters long, ending at column 80, so the three extra positions stay blank.
    lines.push_back({"01", Columns(83)
                               .at(1, " FECHA  ")
                               .at(10, "TRANS.        CONCEPTO")
                               .at(37, "        IMPORTE     VALUTA")
                               .at(64, "        SALDO    ")
                               .str()});
    lines.push_back({"01", rule});
    return lines;
}

std::string report_opening(const Decimal& previous_balance) {
    // Column 68 and the e13 picture are the ones report_movement uses for the running balance, so
    // the opening balance stands in the same column.
    return Columns().at(16, "SALDO ANTERIOR    ").at(68, e13(previous_balance)).str();
}

std::string report_movement(const MovementLine& m) {
    Columns line;
    line.at(1, edit::date_slashed(m.date, true));
    // The number takes six positions and the added blank a seventh, filling columns 12 to 18 up to
    // the concept at 19.
    line.at(12, edit::numeric(transaction_number(m.transaction), "ZZZZZZ") + " ");
    if (is_cheque(m)) {
        line.at(19, kChequeText).at(30, fit(m.cheque_number, 10));
    } else {
        // The 22 characters shown end at column 40, which leaves column 41 blank before the
        // amount.
        line.at(19, fit(m.statement_text, 22));
    }
    line.at(42, e14(m.amount));
    // The date is held as a DDMMYYYY number, so 5 March 2024 is 5032024. Unlike html_movement,
    // this line does not look at value_date_stored.
    line.at(57, edit::numeric(m.value_date, "ZZ/ZZ/ZZZZ"));
    line.at(68, e13(m.balance));
    return line.str();
}

std::vector<std::string> report_closing(const Closing& c) {
    // The right-hand amounts all start at column 63 and are 18 wide, ending at column 80.
    // Available balance and draw retention use the signed picture s18, the other two the unsigned
    // t18. On the third line the label, date and three blanks fill columns 35 to 62 exactly, so a
    // longer label would run into the date.
    return {
        Columns().at(41, "SALDO CONTABLE").at(63, t18(c.accounting_balance)).str(),
        Columns().at(1, "SALDO PROMEDIO").at(16, t19(c.average)).at(41, "     RETENCION").at(63, t18(c.retention)).str(),
        Columns()
            .at(1, "TOTAL ABONOS")
            .at(16, t19(c.credits))
            .at(35, " DISPONIBLE AL ")
            .at(50, fit(c.process_date, 10) + "   ")
            .at(63, s18(c.available))
            .str(),
        Columns()
            .at(1, "TOTAL CARGOS")
            .at(16, t19(c.charges))
            .at(41, "RETENCION SORTEOS")
            .at(63, s18(c.draw_retention))
            .str(),
    };
}

// The text is 32 characters long, so starting at column 25 centres it in 80 with 24 blanks on
// either side.
std::string report_cancelled() { return Columns().at(25, "C U E N T A    C A N C E L A D A").str(); }

// --- The HTML statement ------------------------------------------------------

std::string html_escape(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    // One pass over the input means the "&" of an entity just written is not escaped again: "A&B
    // <C>" becomes "A&amp;B &lt;C&gt;". Other bytes, those above 127 included, pass unchanged.
    for (char ch : value) {
        switch (ch) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += ch;
        }
    }
    return out;
}

std::vector<std::string> html_heading(const Heading& h) {
    const std::string name = fit(h.institution_name, 88);
    std::vector<std::string> lines;
    lines.push_back("<h2>");
    lines.push_back("<center><table width=100% border=0>");
    // Values are cut to width first and escaped afterwards. In the other order the cut could fall
    // inside an entity and leave a broken one such as "&am".
    lines.push_back("<tr><b><th align=left>" + html_escape(name.substr(0, 44)) +
                    "</th><th colspan=3 align=center>OAHOR30</th><th align=left>PAGINA.-</th><th align=right>" +
                    p5(h.page) + "</th></tr></b>");
    lines.push_back("<tr><b><th align=left>" + html_escape(name.substr(44, 44)) +
                    "</th><th align=left colspan=3></th><th align=left><b>FECHA.-</th><th align=right>" +
                    h.process_date + "</th></tr></b>");
    lines.push_back("<tr><b><th colspan=4>&nbsp;</th><th align=left>HORA.-</th><th align=right>" + fit(h.hour, 2) + ":" +
                    fit(h.minute, 2) + "</th></tr></b>");
    lines.push_back("<tr><b><th align=left>&nbsp;</th><th align=center>ESTADO DE CUENTA&nbsp;" +
                    html_escape(fit(h.class_description, 30)) + "</th><th align=left colspan=4>&nbsp;</th></tr></b>");
    lines.push_back("<tr><b><th align=left>&nbsp;</th><th align=left colspan=5>" +
                    html_escape(fit(h.currency_description, 20)) + "</th></tr></b>");
    lines.push_back("<tr><b><th colspan=6>&nbsp;</th></tr></b>");
    lines.push_back("<tr><b><th align=left>N&#176 DE CUENTA </th><th align=left colspan=5>" +
                    html_escape(account_shown(h.account_key)) + "</th></tr></b>");
    lines.push_back("<tr><b><th align=left>TITULAR</th><th align=left colspan=5>" + html_escape(fit(h.holder_name, 40)) +
                    "</th></tr></b>");
    const std::string_view mark = co_holder_mark(h.holding_type);
    // The same rule as in report_heading decides whether co-holders appear, so both forms list the
    // same names.
    if (!mark.empty())
        for (const std::string& name_of : h.co_holders)
            lines.push_back("<tr><td align=left>" + fit(mark, 13) + "</td><td align=left colspan=5>" +
                            html_escape(fit(name_of, 40)) + "</td></tr>");
    lines.push_back("<tr><b><th align=left>DOMICILIO</th><th align=left colspan=5>" + html_escape(fit(h.address, 40)) +
                    "</tH></tr></b>");
    lines.push_back("</table>");
    // This second table has six columns and is left open on purpose: the opening, movement and
    // closing lines are its rows, and html_end writes its closing tag.
    lines.push_back("<table width=100% border=1>");
    lines.push_back(
        "<tr><td align=center><b>FECHA</b></td><td align=center><b>TRANS.</b></td><td align=center><b>CONCEPTO</b></td>"
        "<td align=center><b>IMPORTE</b></td><td align=center><b>VALUTA</b></td><td align=center><b>SALDO</b></td></tr>");
    lines.push_back("</h2>");
    return lines;
}

std::vector<std::string> html_opening(const Decimal& previous_balance) {
    // The label spans five columns, so the amount falls in the sixth, under SALDO.
    return {"<h3>",
            "<tr><td colspan=5 align=right><b>SALDO ANTERIOR </td><td align=right><b>" +
                edit::numeric(previous_balance, "---,---,--9.99") + "</td></b></tr>",
            "</h3>"};
}

std::string html_movement(const MovementLine& m) {
    const std::string date = edit::date_slashed(m.date, false);
    // The text is compared and kept as text, so leading zeros survive: "000123" shows in full
    // here, while the print line goes through a number and drops them.
    const std::string transaction =
        m.transaction == "000000" ? std::string("&nbsp;") : html_escape(fit(m.transaction, 6));
    std::string value_date = "&nbsp;";
    // The flag decides, not the number, so a stored date of 0 is still edited. The picture keeps
    // all eight digits: 5032024 reads 05032024.
    if (m.value_date_stored) value_date = edit::numeric(m.value_date, "99999999");
    // Amount, value date and balance end both kinds of row, so they are built once and appended to
    // either.
    const std::string tail = "</td><td align=right>" + e14(m.amount) + "</td><td align=right>" + value_date +
                             "</td><td align=right>" + e13(m.balance) + "</td></tr>";
    if (is_cheque(m))
        return "<tr><td align=center>" + date + "</td><td align=center>" + transaction + std::string(kChequeText) +
               html_escape(fit(m.cheque_number, 10)) + tail;
    return "<tr><td align=center>" + date + "</td><td align=center>" + transaction + "</td><td align=left>" +
           html_escape(fit(m.statement_text, 22)) + tail;
}

std::vector<std::string> html_closing(const Closing& c) {
    // Both pictures end in 9.99 and so, in COBOL picture terms, show a zero as 0.00 instead of
    // blanks.
    const std::string_view total = "Z,ZZZ,ZZZ,ZZZ,ZZ9.99";
    const std::string_view signed_amount = "---,---,---,--9.99";
    // The accounting balance of the printed closing has no place in these rows. The date comes
    // from process_date_full, while the printed form takes process_date.
    return {
        "<h4>",
        "<tr><td colspan=2 align=left><b>SALDO PROMEDIO</td></b><td align=right>" +
            edit::numeric(c.average, "Z,ZZZ,ZZZ,ZZZ,ZZZ.ZZ") +
            "</td><td colspan=2 align=left><b>RETENCION</td></b><td align=right>" +
            edit::numeric(c.retention, "ZZZ,ZZZ,ZZZ,ZZ9.99") + "</td></tr>",
        "<tr><td colspan=2 align=left><b>TOTAL ABONOS</td></b><td align=right>" + edit::total(c.credits, total, "credits") +
            "</td><td colspan=2 align=left><b>SALDO AL " + c.process_date_full + "</td></b><td align=right>" +
            edit::numeric(c.available, signed_amount) + "</td></tr>",
        "<tr><td colspan=2 align=left><b>TOTAL CARGOS</td></b><td align=right>" + edit::total(c.charges, total, "charges") +
            "</td><td colspan=2 align=left><b>RETENCION SORTEOS</td></b><td align=right>" +
            edit::numeric(c.draw_retention, signed_amount) + "</td></tr>",
        "</h4>",
    };
}

std::vector<std::string> html_cancelled() {
    return {"<h4>", "<tr><td colspan=5>&nbsp;</td><td align=center>C U E N T A    C A N C E L A D A</td></tr>", "</h4>"};
}

// The table closed here is the second one opened by html_heading. The body and html elements are
// opened by none of the functions here, so the caller must have written their start tags before.
std::vector<std::string> html_end() { return {"</table>", "</body>", "</html>"}; }

}  // namespace vq::statements
