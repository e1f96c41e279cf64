// varq-host documents: the documents the suite's menu prints for one
// account, called as the menu calls them, and shown as the client reads
// them (each print file the call made, line by line).
//
//   varq-host documents opening --root DIR --account KEY
//       the account-opening document OAHOR170, as the menu prints it right
//       after the account is opened: the account record as it stands and a
//       co-holder area the program fills itself from OAHOA27.
//   varq-host documents signature --root DIR --account KEY
//       the signature card OAHOR215: the account record, the co-holder
//       area, the account's office record (SCONA05) and the client switch
//       "0" (the clients module's client record is not part of this
//       system, so the card takes what it can from the account).
//   varq-host documents values --root DIR --account KEY --amount A
//       the certificate values OAHOR242 of a deposit of A on a fixed-term
//       account: what the program hands back (interest to maturity, final
//       amount, holder, amount in words, dates, term, rate and its basis),
//       one item a line.  It prints nothing and writes no file; the
//       account file is not rewritten.
//
// Exit status 1 when the account is not on file or the program ends with
// its error flag set (its message on standard error).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "layouts/account_record.h"
#include "layouts/common_area.h"
#include "layouts/decimal.h"
#include "layouts/edited.h"
#include "layouts/statement_records.h"
#include "layouts/system_records.h"
#include "modules/printer/printer.h"
#include "modules/savings/file_access.h"
#include "platform/host/runtime.h"
#include "platform/host/session.h"
#include "platform/rm/btrieve.h"
#include "procedures/access_call.h"
#include "tools/account_option.h"
#include "tools/command.h"
#include "tools/jobs/account_records.h"

namespace vq::tool {
namespace {

struct DocumentArgs {
    host::SessionOptions session;
    std::string account;
    std::string amount;
};

// The account as it stands on file; false (with the reason on standard
// error) when it cannot be read.
bool read_account(ca::CommonArea c, const std::string& command, const std::string& key, account::Record& acc) {
    jobs::AccountRecords files(c);
    const int read = files.read(key, acc);
    files.close();
    if (read == rm::kOk) return true;
    std::fprintf(stderr, "varq-host documents %s: account %s: %s answers %d%s\n", command.c_str(), key.c_str(),
                 files.account_routine().c_str(), read, read == rm::kKeyNotFound ? " (not on file)" : "");
    return false;
}

// Calls `program` with `args`, then shows each print file the call made.
int print_and_show(ca::CommonArea c, const std::string& command, std::string_view program,
                   std::initializer_list<call_args::Area> args) {
    const char drive = ca::data_drive_letter.get(c)[0];
    const std::size_t before = printer::print_files(drive).size();
    const int rc = host::run_outermost(program, args);
    host::cancel(program);
    savings::close_all_files(c);
    const bool ok = rc == 0 && ca::ok(c);
    const auto prints = printer::print_files(drive);
    for (std::size_t n = before; n < prints.size(); ++n) {
        std::printf("document %06ld %s form %s, %zu lines\n", prints[n].number, prints[n].document_name.c_str(),
                    prints[n].form_code.c_str(), prints[n].lines.size());
        for (const std::string& line : prints[n].lines) std::printf("%s\n", line.c_str());
    }
    if (prints.size() == before) std::printf("no document was printed\n");
    if (!ok)
        std::fprintf(stderr, "varq-host documents %s: %s ends with return code %d, error flag %s: %s\n",
                     command.c_str(), std::string(program).c_str(), rc, std::string(ca::error_flag.get(c)).c_str(),
                     ca::message_text.str(c).c_str());
    return ok ? 0 : 1;
}

int opening(DocumentArgs& a) {
    finish_session(a.session);
    host::Session session(a.session);
    ca::CommonArea c = session.ca();
    account::Record acc;
    if (!read_account(c, "opening", account_key(a.account, a.session.institution), acc)) return 1;
    co_holder::Record co_holders;
    std::uint8_t unused[8];
    std::memset(unused, ' ', sizeof unused);
    return print_and_show(c, "opening", "OAHOR170",
                          {c.area(), call_args::area(unused), call_args::area(acc.span()), call_args::area(co_holders.span()),
                           call_args::area(unused)});
}

int signature(DocumentArgs& a) {
    finish_session(a.session);
    host::Session session(a.session);
    ca::CommonArea c = session.ca();
    account::Record acc;
    if (!read_account(c, "signature", account_key(a.account, a.session.institution), acc)) return 1;
    // The menu's record of the account's office: the card prints the 30
    // characters at its offset 7 as the office name, so it holds the
    // office's name (SCONA05, 25 characters) followed by blanks; blank when
    // the office is not on file.
    office::Record office_record;
    std::uint8_t office_area[office::kKeyAreaSize];
    std::memset(office_area, ' ', sizeof office_area);
    office::institution_code.set(office_record, account::institution.get(acc));
    office::office_code.set(office_record, account::office.get(acc));
    const bool office_found =
        access::call(c, "SCONA05", rm::kGetEqual, office_record, {office_area}, 0, -2) == rm::kOk;
    access::call(c, "SCONA05", rm::kClose, office_record, {office_area});
    std::vector<std::uint8_t> office_item(office::kSize, ' ');
    if (office_found) {
        const std::string_view name = office::name.get(office_record);
        std::copy(office_record.bytes, office_record.bytes + office::name.offset, office_item.begin());
        std::copy(name.begin(), name.end(), office_item.begin() + static_cast<std::ptrdiff_t>(office::name.offset));
    }
    co_holder::Record co_holders;
    std::vector<std::uint8_t> client(512, ' ');
    std::uint8_t unused[8];
    std::memset(unused, ' ', sizeof unused);
    std::uint8_t client_switch[1] = {'0'};
    return print_and_show(c, "signature", "OAHOR215",
                          {c.area(), call_args::area(unused), call_args::area(acc.span()), call_args::area(co_holders.span()),
                           call_args::Area{office_item.data(), office_item.size()}, call_args::Area{client.data(), client.size()},
                           call_args::area(unused), call_args::area(client_switch)});
}

// 15 display digits, 2 of them decimals, as the clerk reads them.
std::string amount_of(std::string_view digits) {
    const Decimal d(static_cast<int128>(std::stoll(std::string(digits))), 2);
    const std::string edited = edit::numeric(d, "---,---,---,--9.99");
    return edited.substr(edited.find_first_not_of(' '));
}

std::string trimmed(std::string_view text) {
    const auto end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

int values(DocumentArgs& a) {
    Decimal amount;
    try {
        amount = Decimal::parse(a.amount);
    } catch (const std::exception&) {
        std::fprintf(stderr, "varq-host documents values: the amount '%s' is not a number\n", a.amount.c_str());
        return 2;
    }
    if (amount.is_negative() || amount.scale() > 2 || amount.units_at(2) > 999'999'999'999'999) {
        std::fprintf(stderr, "varq-host documents values: the amount must be positive with at most 13 digits "
                             "and 2 decimals\n");
        return 2;
    }
    finish_session(a.session);
    host::Session session(a.session);
    ca::CommonArea c = session.ca();
    account::Record acc;
    if (!read_account(c, "values", account_key(a.account, a.session.institution), acc)) return 1;
    char deposit[16];
    std::snprintf(deposit, sizeof deposit, "%015lld", static_cast<long long>(amount.units_at(2)));
    char interest[15], final_amount[15], opening_date[8], holder[100], words[150], term[4], maturity[8], rate[9],
        basis[12];
    for (auto [area, size] : {std::pair<char*, std::size_t>{interest, 15}, {final_amount, 15}, {opening_date, 8},
                              {holder, 100}, {words, 150}, {term, 4}, {maturity, 8}, {rate, 9}, {basis, 12}})
        std::memset(area, ' ', size);
    const int rc = host::run_outermost(
        "OAHOR242", {c.area(), call_args::area(acc.span()), call_args::Area{reinterpret_cast<std::uint8_t*>(deposit), 15},
                     call_args::area(interest), call_args::area(final_amount), call_args::area(opening_date), call_args::area(holder),
                     call_args::area(words), call_args::area(term), call_args::area(maturity), call_args::area(rate), call_args::area(basis)});
    host::cancel("OAHOR242");
    savings::close_all_files(c);
    if (rc != 0 || !ca::ok(c)) {
        std::fprintf(stderr, "varq-host documents values: OAHOR242 ends with return code %d, error flag %s: %s\n", rc,
                     std::string(ca::error_flag.get(c)).c_str(), ca::message_text.str(c).c_str());
        return 1;
    }
    auto all_digits = [](std::string_view s) { return s.find_first_not_of("0123456789") == std::string_view::npos; };
    const std::string_view interest_digits(interest, 15), final_digits(final_amount, 15), rate_digits(rate, 9);
    if (!all_digits(interest_digits) || !all_digits(final_digits) || !all_digits(rate_digits)) {
        std::fprintf(stderr, "varq-host documents values: OAHOR242 handed back amounts that are not numbers\n");
        return 1;
    }
    const std::string rate_text =
        edit::numeric(Decimal(static_cast<int128>(std::stoll(std::string(rate_digits))), 5), "ZZZ9.99999");
    std::printf("account        %s\n", account::display_key(acc).c_str());
    std::printf("holder         %s\n", trimmed(std::string_view(holder, 100)).c_str());
    std::printf("deposit        %s\n", amount_of(std::string_view(deposit, 15)).c_str());
    std::printf("interest       %s\n", amount_of(interest_digits).c_str());
    std::printf("final amount   %s\n", amount_of(final_digits).c_str());
    std::printf("in words       %s\n", trimmed(std::string_view(words, 150)).c_str());
    std::printf("opening date   %s\n", edit::date_slashed(std::string_view(opening_date, 8), false).c_str());
    std::printf("maturity date  %s\n", edit::date_slashed(std::string_view(maturity, 8), false).c_str());
    std::string days(term, 4);
    days.erase(0, std::min(days.find_first_not_of('0'), days.size() - 1));
    std::printf("term           %s days\n", days.c_str());
    std::printf("rate           %s%s\n", rate_text.substr(rate_text.find_first_not_of(' ')).c_str(),
                trimmed(std::string_view(basis, 12)).c_str());
    return 0;
}

void add_documents(Commands& commands) {
    CLI::App* documents = commands.add("documents", "the documents the menu prints for one account");
    documents->require_subcommand(1);
    auto add_one = [&](const char* name, const char* what, int (*run)(DocumentArgs&)) {
        auto a = std::make_shared<DocumentArgs>();
        CLI::App* cmd = commands.add(name, what, documents);
        add_session_options(*cmd, a->session);
        add_account_option(*cmd, a->account);
        if (std::string(name) == "values")
            cmd->add_option("--amount", a->amount, "the deposit, with at most 2 decimals")
                ->required()
                ->type_name("AMOUNT");
        commands.on_run(cmd, [a, run] { return run(*a); });
    };
    add_one("opening", "print the account-opening document OAHOR170 and show it", opening);
    add_one("signature", "print the signature card OAHOR215 and show it", signature);
    add_one("values", "the certificate values OAHOR242 of a deposit on a fixed-term account", values);
}

}  // namespace
}  // namespace vq::tool

VQ_COMMAND(documents, vq::tool::add_documents)
