// varq-host post --root DIR --account KEY --operation DDDD/V --amount A:
// posts one operation on one account as the suite's teller screen does:
// the operation's definition read through OPERA01, the request and a fresh
// operation block handed to the operation driver OAHOR191 (tools/jobs/
// operation_post.h), and then what the operation left:
//
//   operation 0001/1 code 01 DEPOSITO EN EFECTIVO account 001-001-000-0000012-7
//   result    return code 0, error flag 0
//   movements the account's movements the call wrote
//   account   balance, held amounts, accrued interest, last operation date
//   journal   the journal lines the journal routines stored
//   vouchers  the voucher lines and closes of the accounting journal
//   images    the record images the call kept, by file
//   prints    with --vouchers: the teller voucher and the narrow voucher
//             printed after the posting, as print files
//   certificate  with --certificate: the deposit certificate and the
//             interest payment schedule of a fixed-term deposit, as print
//             files
//   settlement voucher  with --settlement-voucher: the settlement voucher
//             of an account cancellation (OAHOR179A), as print files
//
// or, when the driver reports a failure, its message (then nothing of the
// operation is kept: the driver rolls it back).  When the operation is
// posted and a charge collected after its commit failed, the driver says
// so (programa/operations/driver_result.h): the command shows the
// operation as posted, the charge's message, and what the operation wrote.
// The movements, journal lines and voucher lines shown are those of the
// operation's own number (the block's, as the driver leaves it), written
// by this call: another station posting on the same account meanwhile
// adds nothing to them; a voucher close is shown for a voucher of those
// lines.  Nothing printed depends on the clock but the operation time,
// which --time fixes.  The record-image log selector is '1', so every
// record written is kept as an image.
//
// Exit status 0 posted, 1 the driver reported a failure (an account it
// refuses as cancelled or overdue among them; nothing of the operation is
// kept) or the definition is not on file, 2 a usage error, 3 the operation
// is posted but a charge collected after it failed (the charge stays
// queued).
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "layouts/account_record.h"
#include "layouts/common_area.h"
#include "layouts/edited.h"
#include "layouts/journal_record.h"
#include "layouts/movement_record.h"
#include "modules/accounting/journal.h"
#include "layouts/currency_record.h"
#include "modules/journals/journal_lines.h"
#include "modules/printer/printer.h"
#include "modules/savings/file_access.h"
#include "platform/host/clock.h"
#include "platform/host/session.h"
#include "platform/rm/btrieve.h"
#include "procedures/access_call.h"
#include "procedures/integra_log.h"
#include "procedures/operation_voucher.h"
#include "procedures/voucher_posting.h"
#include "programa/operations/driver_result.h"
#include "tools/command.h"
#include "tools/jobs/account_records.h"
#include "tools/jobs/operation_post.h"

namespace vq::tool {
namespace {

struct PostArgs {
    host::SessionOptions session;
    std::string account;
    std::string operation;
    std::string amount;
    jobs::PostRequest request;
    std::string origin = " ";
    bool vouchers = false;
    bool certificate = false;
    bool settlement_voucher = false;
    std::string voucher_variant;  // empty: as the session leaves it
};

// An amount as the listing shows it: every digit of a 15-digit amount,
// grouped, with its sign, without leading blanks.
std::string money(const Decimal& d) {
    const std::string edited = edit::numeric(d, "--,---,---,---,--9.99");
    return edited.substr(edited.find_first_not_of(' '));
}
std::string right(const std::string& s, std::size_t width) {
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

// The account's movements in key order, each as its 171 bytes.
std::vector<std::string> movements_of(ca::CommonArea c, const std::string& key) {
    std::vector<std::string> out;
    movement::Record m;
    std::uint8_t k1[movement::kKey1AreaSize], k3[movement::kKey3AreaSize], k4[movement::kKey4AreaSize];
    std::memset(m.bytes, '0', 42);
    movement::account_key.set(m, key);
    int status = access::call(c, "OAHOA04", rm::kGetGreaterOrEqual, m.span(), {k1, k3, k4}, 0, -2);
    while (status == rm::kOk && movement::account_key.equals(m, key)) {
        out.emplace_back(m.view());
        status = access::call(c, "OAHOA04", rm::kGetNext, m.span(), {k1, k3, k4}, 0, -2);
    }
    access::call(c, "OAHOA04", rm::kClose, m.span(), {k1, k3, k4}, 0, 0);
    return out;
}

std::string movement_line(const std::string& raw) {
    movement::Record m;
    std::memcpy(m.bytes, raw.data(), movement::kSize);
    const bool credit = movement::debit_credit_class.equals(m, movement::kCredit);
    return "  " + std::string(movement::movement_date.text(m)) + " " + std::string(movement::movement_time.text(m)) +
           " " + std::string(movement::movement_code.get(m)) + " " + std::string(movement::description.get(m)) +
           (credit ? " credit " : " debit  ") + right(money(movement::amount.get(m)), 16) + "  value " +
           std::string(movement::value_date.text(m)) + "  operation " + std::string(movement::operation_number.text(m));
}

std::string journal_line(const journal_lines::Record& line) {
    namespace jr = journal_record;
    const fld::CBytes j = journal_lines::journal_of(line);
    return "  " + std::string(journal_lines::routine.get(line)) + " GRP " + std::string(jr::group.get(j)) + " COD " +
           std::string(jr::operation_code.get(j)) + " CL " + std::string(jr::line_class.get(j)) + " DEF " +
           std::string(jr::definition_code.get(j)) + "/" + std::string(jr::second_definition_code.get(j)) + " TIPO " +
           std::string(jr::line_kind.get(j)) + " OPER " + std::string(jr::operation_number.text(j)) + " " +
           std::string(jr::description.get(j)) + " IMPORTE " + money(jr::line_amount.get(j)) + " SALDO " +
           money(jr::balance_after.get(j));
}

std::string voucher_entry(const journal::Record& e) {
    const char kind = journal::kind.get(e)[0];
    if (kind == journal::kClose)
        return "  voucher " + std::string(journal::voucher.text(e)) + " closed, " +
               std::string(journal::line_count.text(e)) + " lines";
    if (kind != journal::kLine) return {};
    voucher::Line l;
    std::memcpy(l.bytes, e.bytes + journal::voucher_line.offset, voucher::kLineSize);
    return "  voucher " + std::string(journal::voucher.text(e)) + " line " + std::string(journal::line_count.text(e)) +
           " ledger " + fld::trimmed(voucher::ledger_account.get(l)) + " kind " +
           std::string(voucher::entry_kind.get(l)) + " " + right(money(voucher::amount.get(l)), 16) + " " +
           fld::trimmed(voucher::description.get(l));
}

std::map<std::string, long> image_counts(ca::CommonArea c) {
    std::map<std::string, long> counts;
    rm::File log;
    if (log.open(ca::log_file_path.str(c), c) != rm::kOk) return counts;
    integra::Record r;
    std::vector<std::uint8_t> key(integra::kHeaderSize);
    for (int op = rm::kGetFirst; log.call(op, r.span(), key, 0, c) == rm::kOk; op = rm::kGetNext)
        ++counts[integra::routine_name.str(r) + " " + integra::change_kind.str(r)];
    log.close(c);
    return counts;
}

int count_journal_lines(char drive) {
    int n = 0;
    journal_lines::walk(drive, [&](const journal_lines::Record&) { ++n; });
    return n;
}
int count_accounting_entries(char drive) {
    int n = 0;
    journal::walk(drive, [&](const journal::Record&) { ++n; });
    return n;
}

std::string account_key_of(const PostArgs& a) { return account_key(a.account, a.session.institution); }

// Documents of the operation just posted, printed by `print` with the
// seven items a printing program receives: the operation's definition
// read afresh (the driver marks its copy not to print), the block as the
// driver left it and the account, product, class and currency as they now
// stand.  Then the print files they made, under `heading`.
void print_documents(ca::CommonArea c, const jobs::PostRequest& r, jobs::Posting& p, const char* heading,
                     const std::function<void(const call_args::Args&)>& print) {
    std::printf("%s\n", heading);
    jobs::Posting fresh;
    std::string error;
    account::Record account;
    jobs::AccountRecords files(c);
    if (!jobs::prepare(c, r, fresh, error) || files.read(r.account_key, account) != rm::kOk ||
        files.read_product(account) != jobs::AccountRecords::Found::Both) {
        std::printf("  none (the operation's records could not be read again)\n");
        return;
    }
    product::Record product = files.product();
    product_class::Record product_class = files.product_class();
    files.close();
    currency::Record cur;
    std::uint8_t currency_area[currency::kKeyAreaSize];
    std::memset(currency_area, ' ', sizeof currency_area);
    if (account::currency.equals(account, currency::kNational)) {
        currency::set_national(cur, ca::national_currency_symbol3.get(c));
    } else {
        currency::key.set(cur, std::string(account::institution.get(account)) + std::string(account::currency.get(account)));
        access::call(c, "FCONA15", rm::kGetEqual, cur.span(), {currency_area}, 0, -2);
    }
    const std::size_t before = printer::print_files(ca::data_drive_letter.get(c)[0]).size();
    const call_args::Area items[] = {c.area(),
                                call_args::area(p.block.span()),
                                call_args::area(fresh.operation.span()),
                                call_args::area(product.span()),
                                call_args::area(account.span()),
                                call_args::area(product_class.span()),
                                call_args::area(cur.span())};
    // The documents print the operation's time when --time gives it.
    if (!r.operation_time.empty()) host::fix_clock(std::string(ca::process_date.text(c)), r.operation_time);
    print(call_args::Args(items, 7));
    if (!r.operation_time.empty()) host::release_clock();
    savings::close_all_files(c);
    if (!ca::ok(c)) std::printf("  failed: %s\n", fld::trimmed(ca::message_text.get(c)).c_str());
    const auto prints = printer::print_files(ca::data_drive_letter.get(c)[0]);
    for (std::size_t n = before; n < prints.size(); ++n)
        std::printf("  document %06ld %s form %s, %zu lines\n", prints[n].number, prints[n].document_name.c_str(),
                    prints[n].form_code.c_str(), prints[n].lines.size());
}

// The teller's vouchers: the teller-operation voucher OAHOR179 and the
// narrow voucher OAHOR234 (when the user's voucher variant has not already
// handed over to it).
void print_vouchers(ca::CommonArea c, const jobs::PostRequest& r, jobs::Posting& p) {
    print_documents(c, r, p, "prints", [&](const call_args::Args& args) {
        host::call("OAHOR179", args);
        const std::string_view variant = ca::voucher_variant_code.get(c);
        if (ca::ok(c) && variant != "5" && variant != "7") host::call("OAHOR234", args);
    });
}

// The settlement voucher of an account cancellation, OAHOR179A, which
// rebuilds its amounts from the movements the operation posted (and hands
// over to the narrow voucher itself by the user's voucher variant).
void print_settlement_voucher(ca::CommonArea c, const jobs::PostRequest& r, jobs::Posting& p) {
    print_documents(c, r, p, "settlement voucher", [&](const call_args::Args& args) { host::call("OAHOR179A", args); });
}

// What the client of a fixed-term deposit takes home: the deposit
// certificate OAHOR180 (from the installation's template when there is
// one, else in the fixed layout) and the interest payment schedule
// OAHOR231.  Each gets the product record as read: the certificate's tier
// match is not handed on to the schedule.
void print_certificate(ca::CommonArea c, const jobs::PostRequest& r, jobs::Posting& p) {
    print_documents(c, r, p, "certificate", [&](const call_args::Args& args) {
        const std::vector<std::uint8_t> product(args[3].bytes().begin(), args[3].bytes().end());
        host::call("OAHOR180", args);
        host::cancel("OAHOR180");
        if (!ca::ok(c)) return;
        std::copy(product.begin(), product.end(), args[3].bytes().begin());
        host::call("OAHOR231", args);
        host::cancel("OAHOR231");
    });
}

int post(PostArgs& a) {
    a.session.log_selector = '1';
    finish_session(a.session);
    host::Session session(a.session);
    ca::CommonArea c = session.ca();
    const char drive = a.session.drive;

    jobs::PostRequest& r = a.request;
    r.account_key = account_key_of(a);
    const std::size_t slash = a.operation.find('/');
    r.definition = a.operation.substr(0, slash);
    r.variant = slash == std::string::npos ? "0" : a.operation.substr(slash + 1);
    r.amount = a.amount;
    r.origin_letter = a.origin[0];
    jobs::Posting p;
    std::string error;
    if (!jobs::prepare(c, r, p, error)) {
        std::fprintf(stderr, "varq-host post: %s\n", error.c_str());
        savings::close_all_files(c);
        return 1;
    }

    const std::vector<std::string> before = movements_of(c, r.account_key);
    const int lines_before = count_journal_lines(drive);
    const int entries_before = count_accounting_entries(drive);
    const std::map<std::string, long> images_before = image_counts(c);

    const int rc = jobs::post(c, p);
    savings::close_all_files(c);

    account::Record shown;
    account::key.set(shown, r.account_key);
    std::printf("operation %s/%s code %s %s account %s\n", r.definition.c_str(), r.variant.c_str(),
                std::string(operation::code.get(p.operation)).c_str(),
                fld::trimmed(operation::description.get(p.operation)).c_str(), account::display_key(shown).c_str());
    const bool ok = ca::ok(c);
    const bool charge_failed = !ok && rc == operations::kPostedChargeFailed;
    std::printf("result    return code %d, error flag %s\n", rc, std::string(ca::error_flag.get(c)).c_str());
    if (!ok) {
        std::printf("message   %s\n", fld::trimmed(ca::message_text.get(c)).c_str());
        std::fprintf(stderr, "varq-host post: %s\n", fld::trimmed(ca::message_text.get(c)).c_str());
        if (!charge_failed) return 1;
        std::printf("posted    the operation is posted; the charge stays queued\n");
    }

    // What this call wrote under the operation's own number.
    const std::string number(block::operation_number.text(p.block));
    std::multiset<std::string> old(before.begin(), before.end());
    std::printf("movements\n");
    int written = 0;
    for (const std::string& m : movements_of(c, r.account_key)) {
        if (auto it = old.find(m); it != old.end()) {
            old.erase(it);
            continue;
        }
        if (m.compare(movement::operation_number.offset, movement::operation_number.width, number) != 0) continue;
        std::printf("%s\n", movement_line(m).c_str());
        ++written;
    }
    if (written == 0) std::printf("  none (the operation posts no movement)\n");

    account::Record after;
    {
        jobs::AccountRecords files(c);
        if (files.read(r.account_key, after) == rm::kOk)
            std::printf("account   balance %s held %s reason-02 held %s accrued interest %s last operation %s\n",
                        money(account::balance.get(after)).c_str(), money(account::held_amount.get(after)).c_str(),
                        money(account::reason02_held_amount.get(after)).c_str(),
                        money(account::accrued_interest.get(after)).c_str(),
                        std::string(account::last_operation_date.text(after)).c_str());
    }

    std::printf("journal\n");
    int n = 0;
    journal_lines::walk(drive, [&](const journal_lines::Record& l) {
        if (++n > lines_before && journal_record::operation_number.text(journal_lines::journal_of(l)) == number)
            std::printf("%s\n", journal_line(l).c_str());
    });
    std::printf("vouchers\n");
    n = 0;
    std::set<std::string> vouchers;  // the vouchers of the operation's lines
    journal::walk(drive, [&](const journal::Record& e) {
        if (++n <= entries_before) return;
        const char kind = journal::kind.get(e)[0];
        const std::string voucher_number(journal::voucher.text(e));
        if (kind == journal::kLine) {
            const fld::CBytes line = fld::CBytes(e.bytes, journal::kSize).subspan(journal::voucher_line.offset);
            if (voucher::operation_line::operation_number.get(line) != number) return;
            vouchers.insert(voucher_number);
        } else if (kind != journal::kClose || !vouchers.count(voucher_number)) {
            return;
        }
        const std::string line = voucher_entry(e);
        if (!line.empty()) std::printf("%s\n", line.c_str());
    });
    std::printf("images\n");
    for (const auto& [file, count] : image_counts(c)) {
        const auto it = images_before.find(file);
        const long added = count - (it == images_before.end() ? 0 : it->second);
        if (added > 0) std::printf("  %-12s %ld\n", file.c_str(), added);
    }
    // The user's voucher variant, as the teller's station sets it before the
    // documents print ("5" or "7": the narrow vouchers and schedule).
    if (!a.voucher_variant.empty()) ca::voucher_variant_code.set(c, a.voucher_variant);
    if (a.vouchers) print_vouchers(c, r, p);
    if (a.certificate) print_certificate(c, r, p);
    if (a.settlement_voucher) print_settlement_voucher(c, r, p);
    return charge_failed ? 3 : 0;
}

void add_post(Commands& commands) {
    auto a = std::make_shared<PostArgs>();
    CLI::App* cmd = commands.add("post", "post one operation on one account, as the teller screen does (OAHOR191)");
    add_session_options(*cmd, a->session);
    cmd->add_option("--account", a->account, "OOO-PPP-CCC-NNNNNNN-K under --institution, or its 21-character key")
        ->required()
        ->type_name("KEY")
        ->check(account_form());
    cmd->add_option("--operation", a->operation, "the operation's definition and variant in OPERA01 (0001/1 the demo's cash deposit)")
        ->required()
        ->type_name("DDDD/V")
        ->check(operation_definition());
    cmd->add_option("--amount", a->amount, "the amount, with at most 2 decimals")
        ->required()
        ->type_name("AMOUNT")
        ->check(amount(13));
    jobs::PostRequest& r = a->request;
    cmd->add_option("--operation-date", r.operation_date, "the operation date (default none)")
        ->type_name("YYYYMMDD")
        ->check(date_yyyymmdd());
    cmd->add_option("--time", r.operation_time, "the operation time (default the system time)")
        ->type_name("HHMMSSCC")
        ->check(time_hhmmsscc());
    cmd->add_option("--start-date", r.start_date, "accrual start of an account the driver creates (default the process date)")
        ->type_name("YYYYMMDD")
        ->check(date_yyyymmdd());
    cmd->add_option("--office", r.operating_office, "the operating office (default the account's)")
        ->type_name("OOO")
        ->check(digits(3, "an office of 3 digits"));
    cmd->add_option("--number", r.operation_number, "the operation number (default 000000: numbered by the settlement)")
        ->type_name("NNNNNN")
        ->check(digits(6, "an operation number of 6 digits"));
    cmd->add_option("--item", r.reference_4, "the item number (codes 02, 15, 20 and 04 to 07)")
        ->type_name("NNNNNNNNNN")
        ->check(digits(10, "an item number of 10 digits"));
    cmd->add_option("--items", r.item_count, "the series size of code 20")
        ->type_name("NNN")
        ->check(digits(3, "a series size of 3 digits"));
    cmd->add_option("--reference2", r.reference_2, "operation reference 2")->type_name("XXX")->check(text_up_to(3));
    cmd->add_option("--reference3", r.reference_3, "operation reference 3")->type_name("TEXT")->check(text_up_to(20));
    cmd->add_option("--detail", r.detail_code, "the detail code")
        ->type_name("NN")
        ->check(digits(2, "a detail code of 2 digits"));
    cmd->add_option("--text", r.description, "the description of the request (15 characters)")
        ->type_name("TEXT")
        ->check(text_up_to(15));
    cmd->add_option("--origin", a->origin, "the origin letter of the journal (default blank: V)")
        ->type_name("L")
        ->check(letter());
    cmd->add_flag("--batch", r.batch, "the block carries the batch marker B");
    cmd->add_flag("--vouchers", a->vouchers,
                  "then print the teller voucher and the narrow voucher (see 'varq-host prints')");
    cmd->add_flag("--certificate", a->certificate,
                  "then print the deposit certificate and the interest payment schedule (see 'varq-host prints')");
    cmd->add_flag("--settlement-voucher", a->settlement_voucher,
                  "then print the settlement voucher of an account cancellation (OAHOR179A; see 'varq-host prints')");
    cmd->add_option("--voucher-variant", a->voucher_variant,
                    "the user's voucher variant for the documents (5 or 7: the narrow voucher and schedule)")
        ->type_name("V")
        ->check(CLI::Validator(
            [](std::string& t) -> std::string { return t.size() == 1 ? std::string() : "must be one character"; }, ""));
    commands.on_run(cmd, [a] { return post(*a); });
}

}  // namespace
}  // namespace vq::tool

VQ_COMMAND(post, vq::tool::add_post)
