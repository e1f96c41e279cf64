// The capitalisation run's groups: their breaks and totals, the voucher of
// each group, the listing "CAPITALIZACION DE INTERESES" and the close-down
// (capitalisation.h).
#include <cstring>
#include <string>
#include <vector>

#include "layouts/common_area.h"
#include "layouts/edited.h"
#include "platform/host/clock.h"
#include "procedures/failure.h"
#include "procedures/group_voucher.h"
#include "procedures/ledger_copy.h"
#include "procedures/operation_numbering.h"
#include "programa/close-runs/capitalisation_steps.h"

namespace vq::close_runs {

namespace {

constexpr std::string_view kOffices = "SCONA05";
constexpr std::string_view kTransaction = "TRANSACCION";
constexpr std::string_view kVoucherText = "CAPITALIZACION DE INTERES";
constexpr std::string_view kTitle = "CAPITALIZACION DE INTERESES";

// Edit pictures; each field ends in the column the listing gives it.
constexpr std::string_view kAmount = "ZZZ,ZZZ,ZZZ,ZZ9.99";      // 15 digits
// This picture is 22 characters wide against the 18 of kAmount, so a total that ends in column 96
// starts in column 75, while a balance that ends in column 95 starts in column 78.
constexpr std::string_view kTotal = "ZZZ,ZZZ,ZZZ,ZZZ,ZZ9.99";  // 17 digits
// Six decimals match the rate that capitalise_account hands over, which it has divided by 10 and
// cut to six decimals.
constexpr std::string_view kRate = "Z9.999999";
constexpr std::string_view kCount = "ZZZ,ZZZ,ZZ9";
constexpr std::string_view kPage = "ZZZ9";

// Puts `text` so that it ends in `last_column` (columns from 1).
edit::PrintLine& ending_at(edit::PrintLine& line, std::size_t last_column, std::string_view text) {
    // put counts its offset from 0, so a start of last_column minus the length makes the text end
    // in last_column. A four-character page number ending in column 152 goes to offset 148 and
    // fills columns 149 to 152. The text must not be longer than last_column, as the subtraction
    // is unsigned and would wrap.
    return line.put(last_column - text.size(), text);
}
edit::PrintLine& at(edit::PrintLine& line, std::size_t column, std::string_view text) {
    return line.put(column - 1, text);
}

// A 9-byte unsigned total: the magnitude of the sum is kept.
void add_unsigned(Total& total, const Decimal& v) { total = Decimal(Decimal(total) + v).abs(); }

// hh:mm:ss of an HHMMSScc time, a leading zero of the hour as a blank.
std::string clock_text(std::string_view hhmmsscc) {
    // The hundredths are dropped: "09301500" becomes "09:30:15", and the next step makes it "
    // 9:30:15".
    std::string t = std::string(hhmmsscc.substr(0, 2)) + ":" + std::string(hhmmsscc.substr(2, 2)) + ":" +
                    std::string(hhmmsscc.substr(4, 2));
    if (t[0] == '0') t[0] = ' ';
    return t;
}

}  // namespace

// --- The group's transaction ------------------------------------------------

// The first write of a group begins its transaction.
bool Capitalisation::begin_group_work() {
    // Every step that writes for a group may call this; once the transaction is open, a further
    // call changes nothing.
    if (w_.group_open) return true;
    const int status = w_.group_unit.begin(c_);
    // group_open is still false here, so after a failed begin close_down does not try to abort a
    // transaction that never started.
    if (status != rm::kOk) return failed(kTransaction, rm::kBeginTransaction, status, true);
    w_.group_open = true;
    return true;
}

// --- Group breaks -----------------------------------------------------------

// The account's office and category, then its currency, then its product
// against the group's; each change closes the group and reads the product
// context again.
bool Capitalisation::change_group() {
    const fld::CBytes a = w_.account;
    Group& g = w_.group;
    // The group keeps its codes with a "0" in front, so each code from the account gets the same
    // prefix before it is compared or stored.
    const std::string category = "0" + std::string(account::category.get(a));
    if (!account::office.equals(a, g.office) || category != g.category) {
        // The old group must be closed before anything of the new one is stored: post_vouchers
        // still takes the ledger accounts, posting flag and offices from w_.product and w_.group,
        // and read_product_context overwrites the product.
        if (!close_group()) return false;
        g.office = std::string(account::office.get(a));
        g.category = category;
        // No prefixed currency can equal "9999", so a change of office also goes through the
        // currency step below. With currency "001" the comparison is "0001" against "9999". The
        // close_group call made there finds empty totals and no open transaction, so it posts and
        // commits nothing.
        g.currency = "9999";
        g.product = "0000";
        // The block goes into the voucher posting, so its office may change only after the old
        // group's voucher is out.
        block::operating_office.set(w_.block, g.office);
        if (!read_office() || !read_product_context()) return false;
        w_.pages.heading_needed = true;
    }
    if ("0" + std::string(account::currency.get(a)) != g.currency) {
        if (!close_group() || !read_product_context()) return false;
        g.currency = "0" + std::string(account::currency.get(a));
        // The text that headings prints at column 133 is the product record's currency name, taken
        // after the context has been read for the new currency.
        g.product_text = std::string(product::currency_name.get(w_.product));
        g.product = "0000";
        w_.pages.heading_needed = true;
    }
    if ("0" + std::string(account::product.get(a)) != g.product) {
        if (!close_group() || !read_product_context()) return false;
        g.product = "0" + std::string(account::product.get(a));
        w_.pages.heading_needed = true;
    }
    return true;
}

// The office of a new group: its heading text and its accounting office.
// An office without a record is accepted; the heading then shows its code.
bool Capitalisation::read_office() {
    office::Record& o = w_.office;
    const Group& g = w_.group;
    // The record is emptied first, so that no field of the previous office remains when the read
    // finds nothing.
    o = office::Record();
    // The office code stands in the key twice, after the institution. The same key goes into the
    // record and, padded with blanks, into the key area.
    const std::string key = institution_ + g.office + g.office;
    fld::text_set(o.span().first(key.size()), key);
    std::memset(w_.office_key, ' ', sizeof w_.office_key);
    std::memcpy(w_.office_key, key.data(), key.size());
    const int status = f_.access(c_, kOffices, rm::kGetEqual, o.span(), {w_.office_key}, 0, -2);
    if (status != rm::kOk && status != rm::kNotOpen && status != rm::kKeyNotFound)
        return failed(kOffices, rm::kGetEqual, status, true);
    w_.group.heading_office = std::string(office::name.get(o));
    w_.group.accounting_office = std::string(office::second_office(o));
    return true;
}

// What a capitalised account adds to its group.
void Capitalisation::add_to_group(const Amount& balance, const Amount& accrued, const Amount& interest,
                                  const Amount& new_balance) {
    Group& g = w_.group;
    add_unsigned(g.listed_balance, balance);
    add_unsigned(g.listed_interest, interest);
    add_unsigned(g.listed_new_balance, new_balance);
    // Slots 1 and 2 keep signed sums, unlike the totals built with add_unsigned. They live in the
    // block because the voucher posting receives that block as its operation form.
    block::slot<1>.set(w_.block, Amount(block::slot<1>.get(w_.block)) + balance);
    block::slot<2>.set(w_.block, Amount(block::slot<2>.get(w_.block)) + accrued);
    add_unsigned(g.new_balance, new_balance);
    const std::string_view category = account::category.get(w_.account);
    // The category digit is the index: category "2" adds to category_interest[2]. An account with
    // another category still counts in the other totals but gets no voucher line of its own.
    if (category >= "0" && category <= "3") add_unsigned(g.category_interest[category[0] - '0'], accrued);
}

// Closes the running group: its voucher, its totals line, the commit of
// its transaction, then its lines on the listing.
bool Capitalisation::close_group() {
    Group& g = w_.group;
    // A group whose accounts all had negative balances has a transaction open but nothing
    // accumulated: it gets no voucher, yet its account updates are still committed below.
    const bool posted = !(block::slot<1>.get(w_.block).is_zero() && block::slot<2>.get(w_.block).is_zero() &&
                          g.new_balance.is_zero());
    // On failure the totals stay and group_open remains true, which is how close_down knows that
    // it has to abort the transaction and drop the held lines.
    if (posted && !post_vouchers()) return false;
    block::slot<1>.set(w_.block, Decimal(0, 2));
    block::slot<2>.set(w_.block, Decimal(0, 2));
    g.new_balance = Total();
    g.category_interest = {};
    // The listed totals are printed before they are cleared, and the line is only held at this
    // point, like the detail lines before it.
    totals_line();
    g.accounts = 0;
    g.listed_balance = g.listed_interest = g.listed_new_balance = Total();
    if (w_.group_open) {
        // Cleared before the commit, so that a failed commit is not followed by an abort in
        // close_down.
        w_.group_open = false;
        const int status = w_.group_unit.commit(c_);
        if (status != rm::kOk) {
            // The held lines describe work whose commit failed, so they must not reach the report.
            w_.held.drop();
            return failed(kTransaction, rm::kEndTransaction, status, false);
        }
    }
    // Printing waits for the commit, so the listing shows only groups whose work has been kept.
    w_.held.print(c_, f_, w_.report, program_);
    return ca::ok(c_);
}

// The group's voucher: two lines for each category that earned interest,
// when the product posts to accounting, then the close of the voucher.
bool Capitalisation::post_vouchers() {
    // The accounts of the group have normally opened the transaction already, and the voucher then
    // joins their updates in it: both are committed or rolled back together.
    if (!begin_group_work()) return false;
    voucher::Posting& p = w_.posting;
    const Group& g = w_.group;
    // A close with no line before it carries blanks for the ledger account,
    // the side and the amount.
    p.line = voucher::Line();
    // These values are common to all lines of the voucher. substr(1) takes off the "0" that
    // change_group put before the currency, so "0001" goes out as "001". The voucher number is the
    // operation number, which is taken once per run, so all groups share it.
    const group_voucher::LineValues group{
        .institution = institution_,
        .currency = std::string_view(g.currency).substr(1),
        .offices = g.office + g.accounting_office,
        .entry_class = product::posting_flag.get(w_.product),
        .voucher_number = Decimal::parse(w_.operation_number),
        .description = kVoucherText,
        .second_description = "",
        .text_120 = "",  // blanks
        .operation_code = "   0",
        .operation_definition = "0",
    };
    const std::string_view code = product::interest_credit_scheme.text(w_.product);
    std::memcpy(p.code_6, code.data(), sizeof p.code_6);
    std::memcpy(p.module_7, "XXXX", sizeof p.module_7);
    std::memcpy(p.module_15, "OAHO", sizeof p.module_15);

    // Per category that earned interest its ledger account (side "2") and
    // the counter line (side "0"), when the product posts to accounting.
    const bool posts = code > std::string_view("0000");
    const std::string_view ledgers[4] = {product::ledger_account_category0.get(w_.product),
                                         product::ledger_account_category1.get(w_.product),
                                         product::ledger_account_category2.get(w_.product),
                                         product::ledger_account_category3.get(w_.product)};
    std::vector<group_voucher::Entry> entries;
    // Eight entries are built every time, two per category in category order; the flag at the head
    // of each tells whether it applies. When none applies, post is still called, for the close of
    // the voucher.
    for (std::size_t category = 0; category < 4; ++category) {
        const Total& interest = g.category_interest[category];
        for (const bool first : {true, false}) {
            // The side and the ledger are captured by value because they change with each turn of
            // the loops. The group values and the interest are captured by reference and must stay
            // unchanged until post has used the entries.
            entries.push_back({posts && !interest.is_zero(), [&group, &interest, first, ledger = ledgers[category],
                                                             this](voucher::Line& l) {
                                   group_voucher::LineValues v = group;
                                   v.ledger_account = first ? ledger : std::string_view();
                                   v.entry_kind = first ? "2" : "0";
                                   v.amount = Decimal(Amount(interest)).abs();  // its low 15 digits
                                   group_voucher::fill_line(c_, l, v);
                               }});
        }
    }
    group_voucher::post(c_, f_, p, voucher::operation_form(w_.block.span()), entries,
                        {.ends_at_error_flag = true,
                         .before_close = [&](voucher::Line& l) { group_voucher::fill_group_fields(c_, l, group); }});
    // The outcome of the posting is read from the common area, where a failure leaves its mark.
    return ca::ok(c_);
}

// --- The listing ----------------------------------------------------------------

void Capitalisation::hold_line(std::string_view carriage_control, std::string_view text) {
    // Lines wait here until close_group prints them after the commit, or until a failure drops
    // them.
    w_.held.add(carriage_control, text);
}

// The office, category text and class come from the current group and product context, so this
// must run while those still belong to the lines that follow.
void Capitalisation::headings() {
    listing::Pages& pages = w_.pages;
    ++pages.page;
    const std::string_view name = ca::institution_name.get(c_);
    const Group& g = w_.group;
    edit::PrintLine h1(kWidth), h2(kWidth), h3(kWidth), h4(kWidth), h5(kWidth), heads(kWidth);
    at(h1, 1, name.substr(0, 44));
    at(h1, 87, e_.heading_id);
    at(h1, 136, "PAGINA.-");
    // The picture has four digits, so the number starts again after 9999: page 10000 prints as 0.
    ending_at(h1, 152, edit::numeric(pages.page % 10000, kPage));
    // The institution name is split over two lines of 44 characters. The field has to be at least
    // 44 long, as substr throws when it starts past the end.
    at(h2, 1, name.substr(44, 44));
    if (ca::is_practice(c_)) at(h2, 86, "PRACTICAS");
    at(h2, 135, "FECHA.-");
    at(h2, 143, edit::date_slashed(process_date_, false));
    at(h3, 62, kTitle);
    at(h4, 62, product_class::description.get(w_.product_class));
    at(h5, 1, g.heading_office);
    at(h5, 71, g.category == "00" || g.category == "02" ? "SIN FINES DE LUCRO" : "CON FINES DE LUCRO");
    at(h5, 133, g.product_text);
    at(heads, 1, " No.  DE LIBRETA");
    at(heads, 21, "   APELLIDOS Y  NOMBRES");
    at(heads, 61, "  APERTURA   ");
    at(heads, 74, "SALDO  CAPITAL");
    at(heads, 100, "INTERES  ACUMULADO");
    at(heads, 124, "NUEVO  SALDO");
    at(heads, 145, " TASA ");
    const std::string rule(kWidth, '-');
    hold_line("99", h1);
    hold_line("01", h2);
    hold_line("01", h3);
    hold_line("01", h4);
    hold_line("02", h5);
    hold_line("01", rule);
    hold_line("01", heads);
    hold_line("01", rule);
    // The count is set, not added to, so every page starts from the same figure whatever the
    // previous one reached.
    pages.line_count = 10;
}

// Must be called before capitalise_account stores the new balance and clears the interest, because
// the old balance and the accrued interest are read from the account record itself.
void Capitalisation::detail_line(const Decimal& printed_rate, const Amount& new_balance) {
    const fld::CBytes a = w_.account;
    edit::PrintLine l(kWidth);
    at(l, 1, account::listing_key(a));
    at(l, 21, account::holder_name.get(a));
    at(l, 62, edit::date_slashed(account::accrual_start_date.text(a), false));
    ending_at(l, 95, edit::numeric(account::balance.get(a), kAmount));
    ending_at(l, 121, edit::numeric(account::accrued_interest.get(a), kAmount));
    ending_at(l, 143, edit::numeric(new_balance, kAmount));
    ending_at(l, 152, edit::numeric(printed_rate, kRate));
    listing::Pages& pages = w_.pages;
    // Headings are put off until a line needs them, so a group break or a full page does not by
    // itself produce a page without accounts.
    if (pages.heading_needed) {
        headings();
        pages.heading_needed = false;
    }
    hold_line("01", l);
    ++w_.group.accounts;
    pages.count_line();
    if (pages.past_page_length(c_)) pages.heading_needed = true;
}

void Capitalisation::totals_line() {
    const Group& g = w_.group;
    // Nothing is printed for a group without listed amounts. This also keeps the repeated
    // close_group calls of one change_group from printing several totals lines.
    if (g.listed_balance.is_zero() && g.listed_interest.is_zero() && g.listed_new_balance.is_zero()) return;
    edit::PrintLine l(kWidth);
    at(l, 1, "TOTAL GENERAL");
    at(l, 14, "    N\xA7 LIBRETAS");  // 0xA7: the sign "º" of code page 850
    ending_at(l, 42, edit::numeric(g.accounts, kCount));
    ending_at(l, 96, edit::numeric(g.listed_balance, kTotal));
    ending_at(l, 122, edit::numeric(g.listed_interest, kTotal));
    ending_at(l, 144, edit::numeric(g.listed_new_balance, kTotal));
    listing::Pages& pages = w_.pages;
    // The flag can be set here when the group's last account filled its page; the totals line then
    // opens a new page under the headings of the same group.
    if (pages.heading_needed) {
        headings();
        pages.heading_needed = false;
    }
    hold_line("01", l);
    pages.count_line();
    if (pages.past_page_length(c_)) headings();
}

void Capitalisation::end_line() {
    edit::PrintLine l(kWidth);
    at(l, 51, "HORA INICIO : ");
    at(l, 65, clock_text(w_.start_time));
    at(l, 76, "HORA FINAL : ");
    at(l, 89, clock_text(host::now().time));
    // Goes straight to the report, not through the held lines: by now the last group's lines have
    // been printed or dropped.
    spool::write_line(c_, f_, w_.report, "02", l);
}

// --- Close-down ---------------------------------------------------------------

int Capitalisation::close_down() {
    // A group still running ended by a failure: none of it is kept.
    if (w_.group_open) {
        w_.group_open = false;
        // The rollback comes first, while the files it concerns are still open.
        w_.group_unit.abort(c_);
        w_.held.drop();
    }
    if (w_.report_opened) {
        // The closing times appear only on a run without error, but an opened report has its
        // totals recorded and is closed in either case.
        if (ca::ok(c_)) end_line();
        spool::record_totals(c_, f_, w_.report);
        spool::close_report(c_, f_, w_.report);
    }
    account::KeyAreas& k = w_.account_keys;
    run::close_files(c_, f_,
                     {{"FCONA16", w_.rate.span()},
                      {"OMEXA01", w_.foreign_rate.span()},
                      {"OAHOA01", w_.product.span(), {w_.product_key}},
                      {account_file::routine(c_), w_.account.span(), {k.key2, k.key3, k.key4, k.key5, k.key6, k.key7}},
                      w_.movement.to_close(),
                      w_.hold.to_close(),
                      {ledger_copies::kRoutine, w_.copy.span()},
                      {operation_numbering::kCounters, w_.counter.span()}});
    voucher::close_down_call(c_, f_, w_.posting, fld::bytes_of(block::origin_letter, w_.block.span()));
    run::close_files(c_, f_, {{kOffices, w_.office.span(), {w_.office_key}}, {"OAHOA47", w_.parameters.span()}});
    integra::close_step(c_, f_.rm, w_.log);
    // start_up saved the driver marker in byte_4 on entry; it is put back after the clearing, so
    // that the clearing cannot affect it.
    ca::clear_context(c_);
    *ca::operation_driver_marker.span(c_.bytes()).data() = w_.byte_4;
    return run::finish(c_, f_);
}

}  // namespace vq::close_runs
