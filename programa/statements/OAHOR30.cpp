// OAHOR30: the statement print "ESTADO DE CUENTA".
//
// Called with the common area alone, by the batch preparation OAHOR29A
// (which releases it after the call) or by the host after OAHOR29.  It
// walks every line of the statement line file OAHOA24 in key order, one
// account after another, and sends each account to exactly one output:
//   * an account whose statement header (OAHOA23) carries an e-mail
//     address gets its own HTML statement in the dated folder
//     [drive]:\ESTADO[yyyymmdd] (statement_mail.h), when its file can be
//     made there;
//   * every other account is printed on one spooled report of 80 columns,
//     each account from a new page.
// After the last account it writes the batch file ESTADOS.BAT with one
// mail command line per HTML statement of the header file, and ends with
// the run log.  Nothing here runs the batch file, and nothing deletes a
// line or a header: the caller empties the work files before a run.
//
// Per account: the running balance starts at the opening line's balance
// brought forward, credits (class "1") add and charges (class "2")
// subtract; the closing lines show the accounting balance and the available
// balance (the account balance, less the retention), the average (the net
// movement sum over the number of movement lines, cut to the cent), the
// totals of credits and charges, the retention (every hold of the account
// in force, released ones left out, and an expired reason-"01" hold too
// when the product's class leaves those out) and the draw retention (reason
// "02"); an account without a next period ("above 99999900") shows
// "C U E N T A    C A N C E L A D A" instead.  An account with only its
// opening line gets no closing lines.  Every per-account value starts
// afresh with each account, and the available balance keeps all 15 digits.
//
// Page control: the heading takes 12 lines whatever its co-holder lines;
// the movement line that brings the page past the lines per page is
// printed and the account's next line begins a new page.
//
// Failures are never passed off as a finished print: a line walk that
// ends on a failed read (the report stops without the current account's
// closing lines), an account of the line file that cannot be read (its
// lines are left out), a hold walk that fails (its statement shows what
// was counted), a header walk of the batch file that fails, and a mailed
// statement that gets no command line (no SMTP server for the institution,
// or mail data the command line may not carry: the statement stays in the
// dated folder) set the error flag with a message naming the account.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "layouts/account_record.h"
#include "layouts/currency_record.h"
#include "layouts/edited.h"
#include "layouts/hold_record.h"
#include "layouts/product_records.h"
#include "layouts/statement_records.h"
#include "layouts/system_records.h"
#include "platform/host/clock.h"
#include "platform/host/runtime.h"
#include "procedures/account_file.h"
#include "procedures/failure.h"
#include "procedures/run_frame.h"
#include "procedures/spool.h"
#include "programa/statements/statement_mail.h"
#include "programa/statements/statement_preparation.h"
#include "programa/statements/statement_report.h"

namespace vq::statements {
namespace {

constexpr std::string_view kProgram = "OAHOR30";
namespace ln = statement::line;
namespace hd = statement::header;

// What is kept for the account in hand; all of it starts afresh with each
// account.
struct AccountValues {
    bool readable = false;  // its record was read: its lines are shown
    bool mailed = false;    // it goes to its HTML statement
    std::string name;       // the statement's file name
    std::string class_description, currency_description;
    Decimal running_balance{0, 2}, net_sum{0, 2}, credits{0, 2}, charges{0, 2};
    Decimal accounting_balance{0, 2}, retention{0, 2}, draw_retention{0, 2}, available{0, 2};
    std::int64_t movement_lines = 0;
};

struct Working {
    run::Frame frame;
    spool::Report report;
    ln::Record line;
    hd::Record header;
    account::Record account;
    account_file::KeyAreas account_keys;
    product::Record product;
    std::uint8_t product_key[product::kKeySize];
    product_class::Record product_class;
    std::uint8_t class_key[product_class::kKeyAreaSize];
    currency::Record currency;
    std::uint8_t currency_key[currency::kKeyAreaSize];
    co_holder::Record co_holders;
    hold::Record hold;
    std::uint8_t hold_key1[hold::kKey1AreaSize];
    std::uint8_t hold_key2[hold::kKey2AreaSize];
    mail_setup::Record mail;
    HtmlTemplate html_template;
    HtmlFile html;

    // The whole run.
    int page = 0;        // 4 digits, shared by the report pages and the HTML statements
    int page_lines = 0;  // lines on the current report page
    bool new_page = false;
    std::string process_date, heading_date, full_date, hour, minute;
    std::optional<std::string> folder;  // the dated folder, when its path is safe
    std::vector<std::string> unmailed;  // accounts whose statement got no command line
    AccountValues acc;

    Working() {
        std::memset(product_key, ' ', sizeof product_key);
        std::memset(class_key, ' ', sizeof class_key);
        std::memset(currency_key, ' ', sizeof currency_key);
        std::memset(hold_key1, ' ', sizeof hold_key1);
        std::memset(hold_key2, ' ', sizeof hold_key2);
    }
};

std::string account_shown(fld::CBytes record_with_key) { return account::display_key(record_with_key); }

int read_line(ca::CommonArea c, Working& w, int function) {
    return w.frame.access(c, "OAHOA24", function, w.line, {}, 0, -2);
}

// --- Start of the run ------------------------------------------------------------

// The values of the run start afresh at each call, released or not: a
// second call must not take its first account for the one in hand.
void reset_run_values(Working& w) {
    w.page = 0;
    w.page_lines = 0;
    w.new_page = false;
    w.unmailed.clear();
    w.acc = AccountValues{};
    w.account.fill(' ');
    w.product.fill(' ');
    w.product_class.fill(' ');
}

void start_run(ca::CommonArea c, Working& w) {
    reset_run_values(w);
    run::start_up(c, w.frame, "OAHOR30");
    ca::set_message_program(c, "Oahor30");
    ca::message_code.set(c, std::int64_t{0});
    const host::Stamp started = host::now();
    w.report.set_program("OAHOR30 ", "10", 90);
    spool::open_report(c, w.frame, w.report);
    load_template(ca::drive_letter(c), w.html_template);

    w.process_date = std::string(ca::process_date.text(c));
    w.heading_date = edit::date_slashed(w.process_date, true);
    w.full_date = edit::date_slashed(w.process_date, false);
    w.hour = started.time.substr(0, 2);
    if (w.hour[0] == '0') w.hour[0] = ' ';
    w.minute = started.time.substr(2, 2);
    w.folder = statement_folder(ca::data_drive_letter.get(c), w.process_date);
}

// --- Headings ----------------------------------------------------------------------

// The co-holders shown for a joint or solidary account; none when the
// co-holder record cannot be read.
std::vector<std::string> co_holder_names(ca::CommonArea c, Working& w) {
    std::vector<std::string> names;
    if (co_holder_mark(account::holder_type.get(w.account)).empty()) return names;
    w.co_holders.fill(' ');
    co_holder::account_key.set(w.co_holders, account::key.get(w.account));
    if (w.frame.access(c, "OAHOA27", rm::kGetEqual, w.co_holders, {}, 0, -2) != rm::kOk) return names;
    for (int n = 1; n <= co_holder::kNames; ++n) {
        const std::string_view name = co_holder::name(w.co_holders, n);
        if (name.find_first_not_of(' ') != std::string_view::npos) names.emplace_back(name);
    }
    return names;
}

Heading heading(ca::CommonArea c, Working& w) {
    Heading h;
    h.institution_name = std::string(ca::institution_name.get(c));
    h.process_date = w.heading_date;
    h.hour = w.hour;
    h.minute = w.minute;
    h.page = w.page;
    h.class_description = w.acc.class_description;
    h.currency_description = w.acc.currency_description;
    h.account_key = std::string(account::key.get(w.account));
    h.holder_name = std::string(account::holder_name.get(w.account));
    h.address = std::string(account::holder_address.get(w.account));
    h.holding_type = std::string(account::holder_type.get(w.account));
    h.co_holders = co_holder_names(c, w);
    return h;
}

void next_page_number(Working& w) { w.page = (w.page + 1) % 10000; }

void print(ca::CommonArea c, Working& w, std::string_view control, std::string_view text) {
    spool::write_line(c, w.frame, w.report, control, text);
}

void print_page_heading(ca::CommonArea c, Working& w) {
    next_page_number(w);
    for (const ReportLine& l : report_heading(heading(c, w))) print(c, w, l.control, l.text);
    w.page_lines = 12;
}

void write_html(Working& w, const std::vector<std::string>& lines) {
    for (const std::string& l : lines) w.html.write(l);
}

void write_html_head(ca::CommonArea c, Working& w) {
    next_page_number(w);
    write_html(w, template_head(w.html_template));
    write_html(w, html_heading(heading(c, w)));
}

// The heading an account's first line needs, in its output.
void head_if_new(ca::CommonArea c, Working& w) {
    if (!w.new_page) return;
    w.new_page = false;
    if (w.acc.mailed) write_html_head(c, w);
    else print_page_heading(c, w);
}

bool page_full(ca::CommonArea c, const Working& w) { return w.page_lines > ca::lines_per_page.num(c); }

// --- Starting an account -------------------------------------------------------------

void end_html_statement(Working& w) {
    if (!w.html.is_open()) return;
    write_html(w, html_end());
    w.html.close();
}

// The product and its class, read again only when the institution, product
// or currency changes.  A record not found shows its code as description;
// a missing class gives no class and no flags.
void read_product(ca::CommonArea c, Working& w) {
    std::string key(account::institution.get(w.account));
    key += account::product.get(w.account);
    key += account::currency.get(w.account);
    if (product::key.equals(w.product, key)) return;
    w.product.fill(' ');
    product::key.set(w.product, key);
    product::currency_name.set(w.product, account::currency.get(w.account));
    w.frame.access(c, "OAHOA01", rm::kGetEqual, w.product, {w.product_key}, 0, -2);
    product::key.set(w.product, key);

    w.product_class.fill(' ');
    product_class::institution_code.set(w.product_class, account::institution.get(w.account));
    product_class::product_code.set(w.product_class, account::product.get(w.account));
    product_class::description.set(w.product_class, account::product.get(w.account));
    w.frame.access(c, "OAHOA50", rm::kGetEqual, w.product_class, {w.class_key}, 0, -2);
}

void sum_holds(ca::CommonArea c, Working& w) {
    const std::string_view key = account::key.get(w.account);
    std::memset(w.hold.bytes, '0', 80);
    hold::account_key.set(w.hold, key);
    const bool expired_cheques_left_out = product_class::cheque_release_switch.equals(w.product_class, "S");
    int function = rm::kGetGreaterOrEqual;
    int status = w.frame.access(c, "OAHOA05", function, w.hold, {w.hold_key1, w.hold_key2}, 0, -2);
    while (status == rm::kOk && hold::account_key.equals(w.hold, key)) {
        const bool expired = hold::expiry_date.text(w.hold) < std::string_view(w.process_date);
        // Only a hold in force retains: a released one (a lifted
        // attachment) holds nothing back any more.
        if (hold::is_active(w.hold) && !(hold::reason.equals(w.hold, "01") && expired_cheques_left_out && expired)) {
            const Decimal held = hold::held_amount.get(w.hold);
            w.acc.retention += held;
            if (hold::reason.equals(w.hold, "02")) w.acc.draw_retention += held;
        }
        function = rm::kGetNext;
        status = w.frame.access(c, "OAHOA05", function, w.hold, {w.hold_key1, w.hold_key2}, 0, -2);
    }
    if (status != rm::kOk && !ends_walk_quietly(status))
        failure::fail_status(c, kProgram, "OAHOA05", function, status, account_shown(w.account));
}

// The account's HTML statement, when its file can be made.
bool open_html_statement(Working& w) {
    const auto name = statement_name(account::key.get(w.account));
    if (!w.folder || !name) return false;
    make_statement_folder(*w.folder);
    if (!w.html.open(*w.folder, *name)) return false;
    w.acc.name = *name;
    return true;
}

void read_header(ca::CommonArea c, Working& w) {
    hd::account_key.set(w.header, account::key.get(w.account));
    hd::email_address.fill(w.header, ' ');
    w.frame.access(c, "OAHOA23", rm::kGetEqual, w.header, {}, 0, -2);
    w.acc.mailed = !hd::email_address.str(w.header).empty() && open_html_statement(w);
}

std::string currency_description(ca::CommonArea c, Working& w) {
    const std::string_view code = account::currency.get(w.account);
    if (code == "000") return std::string(ca::national_currency_name.get(c));
    w.currency.fill(' ');
    currency::institution_code.set(w.currency, account::institution.get(w.account));
    currency::currency_code.set(w.currency, code);
    currency::name.set(w.currency, code);
    w.frame.access(c, "FCONA15", rm::kGetEqual, w.currency, {w.currency_key}, 0, -2);
    return std::string(currency::name.get(w.currency));
}

void start_account(ca::CommonArea c, Working& w) {
    end_html_statement(w);
    w.acc = AccountValues{};
    const std::string key(ln::account_key.get(w.line));
    account::key.set(w.account, key);
    const int status = account_file::call(c, w.frame, rm::kGetEqual, w.account, w.account_keys, 0, -2);
    if (status != rm::kOk) {
        // Its lines are left out; the key stays in hand so they are known.
        failure::fail_status(c, kProgram, account_file::routine(c), rm::kGetEqual, status, account_shown(w.line));
        w.account.fill(' ');
        account::key.set(w.account, key);
        return;
    }
    w.acc.readable = true;
    read_product(c, w);
    w.acc.class_description = std::string(product_class::description.get(w.product_class));
    sum_holds(c, w);
    w.acc.accounting_balance = account::balance.get(w.account);
    w.acc.available = w.acc.accounting_balance - w.acc.retention;
    read_header(c, w);
    w.acc.currency_description = currency_description(c, w);
    w.new_page = true;
}

// --- The lines ------------------------------------------------------------------------

void opening_line(ca::CommonArea c, Working& w) {
    w.acc.running_balance = ln::previous_balance.get(w.line);
    head_if_new(c, w);
    if (w.acc.mailed) {
        write_html(w, html_opening(w.acc.running_balance));
        return;
    }
    print(c, w, "01", report_opening(w.acc.running_balance));
    ++w.page_lines;
    if (page_full(c, w)) print_page_heading(c, w);
}

// The value date as SCONR08 accepts it, DDMMYYYY; 0 when it is none or
// not a date.
std::int64_t validated_value_date(std::int64_t yyyymmdd) {
    std::string date = edit::numeric(yyyymmdd, "99999999");
    char status[2] = {' ', ' '};
    host::call("SCONR08", {call_args::Area{reinterpret_cast<std::uint8_t*>(date.data()), 8}, call_args::area(status)});
    const bool valid = status[0] == '0' && status[1] == '0' && date.substr(4, 2) != "00" && date.substr(6, 2) != "00";
    if (!valid) return 0;
    return std::stoll(date.substr(6, 2) + date.substr(4, 2) + date.substr(0, 4));
}

void movement_line(ca::CommonArea c, Working& w) {
    const Decimal amount = ln::amount.get(w.line);
    const std::string_view cls = ln::debit_credit_class.get(w.line);
    const std::int64_t stored_value_date = ln::value_date.num(w.line);
    MovementLine m;
    m.value_date = validated_value_date(stored_value_date);
    m.value_date_stored = stored_value_date != 0;
    if (cls == "1") {
        w.acc.running_balance += amount;
        w.acc.net_sum += amount;
    } else if (cls == "2") {
        w.acc.running_balance -= amount;
        w.acc.net_sum -= amount;
    }
    ++w.acc.movement_lines;
    if (cls < std::string_view("2")) w.acc.credits += amount;
    else w.acc.charges += amount;

    m.date = std::string(ln::movement_date.get(w.line));
    m.transaction = std::string(ln::operation_number.get(w.line));
    m.statement_text = std::string(ln::statement_text.get(w.line));
    m.amount = amount;
    m.balance = w.acc.running_balance;
    m.cheque_number = std::string(ln::cheque_number.get(w.line));
    head_if_new(c, w);
    if (w.acc.mailed) {
        w.html.write(html_movement(m));
        return;
    }
    print(c, w, "01", report_movement(m));
    ++w.page_lines;
    if (page_full(c, w)) w.new_page = true;
}

// --- Closing an account ------------------------------------------------------------------

void close_account(ca::CommonArea c, Working& w) {
    if (!w.acc.readable || w.acc.movement_lines == 0) return;
    Closing k;
    k.accounting_balance = w.acc.accounting_balance;
    k.average = Decimal::divide(w.acc.net_sum, Decimal::integer(w.acc.movement_lines), 2, Round::Cut);
    k.retention = w.acc.retention;
    k.draw_retention = w.acc.draw_retention;
    k.available = w.acc.available;
    k.credits = w.acc.credits;
    k.charges = w.acc.charges;
    k.process_date = w.heading_date;
    k.process_date_full = w.full_date;
    const bool cancelled = account::is_no_date(account::next_period_end_date.text(w.account));
    if (w.acc.mailed) {
        write_html(w, cancelled ? html_cancelled() : html_closing(k));
    } else if (cancelled) {
        print(c, w, "01", report_cancelled());
    } else {
        for (const std::string& l : report_closing(k)) print(c, w, "01", l);
    }
    w.acc.movement_lines = 0;
}

// --- The walk ------------------------------------------------------------------------------

void walk_lines(ca::CommonArea c, Working& w) {
    std::memset(w.line.bytes, '0', ln::key.width);
    int status = read_line(c, w, rm::kGetGreaterOrEqual);
    if (status != rm::kOk) {
        if (!ends_walk_quietly(status))
            failure::fail_status(c, kProgram, "OAHOA24", rm::kGetGreaterOrEqual, status);
        return;
    }
    for (;;) {
        if (!ln::account_key.equals(w.line, account::key.get(w.account))) {
            close_account(c, w);
            start_account(c, w);
        }
        if (w.acc.readable) {
            if (ln::is_opening(w.line)) opening_line(c, w);
            else movement_line(c, w);
        }
        status = read_line(c, w, rm::kGetNext);
        if (status == rm::kEndOfFile) {
            close_account(c, w);
            return;
        }
        if (status != rm::kOk) {
            failure::fail_status(c, kProgram, "OAHOA24", rm::kGetNext, status, account_shown(w.line));
            return;
        }
    }
}

// --- The batch file ----------------------------------------------------------------------

// The mail set-up of an institution; blank fields when there is none.
void read_mail_setup(ca::CommonArea c, Working& w, std::string_view institution) {
    w.mail.fill(' ');
    mail_setup::institution_code.set(w.mail, institution);
    mail_setup::key_suffix.set(w.mail, "00000000");
    w.frame.access(c, "SCONA62", rm::kGetEqual, w.mail, {}, 0, -2);
}

bool html_exists(const std::string& folder, const std::string& name) {
    std::string path = folder + "\\" + name + ".htm";
    path.resize(std::max<std::size_t>(path.size(), 42), ' ');
    char status[2] = {' ', ' '};
    host::call("EXIST", {call_args::Area{reinterpret_cast<std::uint8_t*>(path.data()), path.size()}, call_args::area(status)});
    return status[0] == '0' && status[1] == '0';
}

// One header's command line, when its statement can be mailed.
void mail_header(ca::CommonArea c, Working& w, host::LineFile& batch) {
    const std::string_view address = hd::email_address.get(w.header);
    if (address.find_first_not_of(' ') == std::string_view::npos) return;
    const auto name = statement_name(hd::account_key.get(w.header));
    if (!name || !html_exists(*w.folder, *name)) return;
    read_mail_setup(c, w, hd::account_key.get(w.header).substr(0, 4));
    const std::string_view server = mail_setup::smtp_server.get(w.mail);
    const std::string_view sender = mail_setup::sender.get(w.mail);
    if (server.find_first_not_of(' ') == std::string_view::npos || !is_mail_safe(server) || !is_mail_safe(sender) ||
        !is_mail_safe(address)) {
        w.unmailed.push_back(account_shown(w.header));
        return;
    }
    batch.write(mail_command_line({ca::drive_letter(c), server, sender, address, *name, w.process_date}));
}

void write_batch_file(ca::CommonArea c, Working& w) {
    if (!w.folder) return;
    host::LineFile batch;
    if (!batch.open_output(*w.folder + "\\ESTADOS.BAT", host::Access::kOwnerOnly)) return;
    std::memset(w.header.bytes, '0', hd::account_key.width);
    int function = rm::kGetGreaterOrEqual;
    int status = w.frame.access(c, "OAHOA23", function, w.header, {}, 0, -2);
    while (status == rm::kOk) {
        mail_header(c, w, batch);
        function = rm::kGetNext;
        status = w.frame.access(c, "OAHOA23", function, w.header, {}, 0, -2);
    }
    batch.close();
    if (!ends_walk_quietly(status)) failure::fail_status(c, kProgram, "OAHOA23", function, status);
}

void report_unmailed(ca::CommonArea c, const Working& w) {
    if (w.unmailed.empty()) return;
    std::string text = "OAHOR30: estado de cuenta sin envio por correo (sin servidor SMTP o datos de correo no "
                       "validos), queda en " + *w.folder + ": cuenta " + w.unmailed.front();
    if (w.unmailed.size() > 1) text += " y " + std::to_string(w.unmailed.size() - 1) + " mas";
    ca::fail(c, text);
}

// --- End of the run ------------------------------------------------------------------------

void close_run_files(ca::CommonArea c, Working& w) {
    close_work_files(c, w.frame, w.header, w.line);
    run::close_files(c, w.frame,
                     {{account_file::routine(c), w.account,
                       {w.account_keys.key2, w.account_keys.key3, w.account_keys.key4, w.account_keys.key5,
                        w.account_keys.key6, w.account_keys.key7}},
                      {"OAHOA01", w.product, {w.product_key}},
                      {"OAHOA50", w.product_class, {w.class_key}},
                      {"FCONA15", w.currency, {w.currency_key}},
                      {"OAHOA27", w.co_holders},
                      {"OAHOA05", w.hold, {w.hold_key1, w.hold_key2}},
                      {"SCONA62", w.mail}});
}

int end_run(ca::CommonArea c, Working& w) {
    end_html_statement(w);
    spool::record_totals(c, w.frame, w.report);
    spool::close_report(c, w.frame, w.report);
    write_batch_file(c, w);
    close_run_files(c, w);
    report_unmailed(c, w);
    return run::finish(c, w.frame);
}

int oahor30(call_args::Args args, Working& w) {
    if (args.empty() || args[0].size < ca::kSize) return 1;
    ca::CommonArea c = ca::from_args(args);
    start_run(c, w);
    // A thrown error closes the report and every file and stamps the run's
    // end before it leaves; the totals and the batch file are written only
    // for a run that went through.
    return failure::with_close_down([&] { walk_lines(c, w); },
                               [&] { return end_run(c, w); },
                               [&] {
                                   spool::close_report(c, w.frame, w.report);
                                   close_run_files(c, w);
                                   run::finish(c, w.frame);
                               });
}

}  // namespace
}  // namespace vq::statements

VQ_PROGRAM(OAHOR30, vq::statements::Working, vq::statements::oahor30)
