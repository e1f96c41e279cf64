// varq-host vouchers reprint --root DIR --account KEY --posted YYYYMMDD
//                            --number NNNNNN [--settlement]
// reprints the voucher of an operation already posted on one account, as
// the teller screen does when the client asks for a copy: the context word
// "COPIAS", the operation rebuilt from the account's movements of that
// date and operation number by OAHOR219 (its checks, the totals, the
// operation's definition, office, date and user), and then the teller
// voucher OAHOR179, or with --settlement the settlement voucher OAHOR179A
// of a cancellation, with the rebuilt block and record.  The vouchers carry
// "COPIA".  Each print file the reprint made is shown line by line.
//
// Exit status 1 when the account cannot be read, OAHOR219 refuses the
// operation (its message on standard error; nothing is printed) or the
// voucher program ends with its error flag set.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "layouts/account_record.h"
#include "layouts/common_area.h"
#include "layouts/currency_record.h"
#include "layouts/operation_records.h"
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

struct ReprintArgs {
    host::SessionOptions session;
    std::string account;
    std::string date;
    std::string number;
    bool settlement = false;
};

// The block as the teller screen hands it over for a reprint: its amount
// slots zero, the operation number of the operation to reprint, the
// digit fields zero and the rest blank.
template <std::size_t... I>
void zero_slots(block::Record& b, std::index_sequence<I...>) {
    (block::slot<static_cast<int>(I) + 1>.set(b, Decimal()), ...);
}
void fresh_block(block::Record& b, std::string_view institution, const std::string& number) {
    b.fill(' ');
    zero_slots(b, std::make_index_sequence<block::kSlotCount>());
    block::cancellation_capital.set(b, Decimal());
    block::definition_code.set(b, std::int64_t{0});
    block::operation_number.set(b, std::stoll(number));
    block::related_operation_number.set(b, std::int64_t{0});
    block::institution_code.set(b, institution);
    block::operation_date.set(b, std::int64_t{0});
    block::operation_time.set(b, std::int64_t{0});
}

int reprint(ReprintArgs& a) {
    finish_session(a.session);
    host::Session session(a.session);
    ca::CommonArea c = session.ca();
    account::Record acc;
    jobs::AccountRecords files(c);
    if (const int read = files.read(account_key(a.account, a.session.institution), acc); read != rm::kOk) {
        std::fprintf(stderr, "varq-host vouchers reprint: account %s: %s answers %d%s\n", a.account.c_str(),
                     files.account_routine().c_str(), read, read == rm::kKeyNotFound ? " (not on file)" : "");
        return 1;
    }
    if (const auto found = files.read_product(acc); found != jobs::AccountRecords::Found::Both) {
        std::fprintf(stderr, "varq-host vouchers reprint: account %s has no %s record\n",
                     account::display_key(acc).c_str(),
                     found == jobs::AccountRecords::Found::NoProduct ? "product" : "product-class");
        return 1;
    }
    product::Record product = files.product();
    product_class::Record product_class = files.product_class();
    files.close();
    currency::Record cur;
    if (account::currency.equals(acc, currency::kNational)) {
        currency::set_national(cur, ca::national_currency_symbol3.get(c));
    } else {
        std::uint8_t currency_area[currency::kKeyAreaSize];
        std::memset(currency_area, ' ', sizeof currency_area);
        currency::key.set(cur, std::string(account::institution.get(acc)) + std::string(account::currency.get(acc)));
        access::call(c, "FCONA15", rm::kGetEqual, cur.span(), {currency_area}, 0, -2);
        access::call(c, "FCONA15", rm::kClose, cur.span(), {currency_area});
    }

    ca::set_context(c, "COPIAS");
    block::Record block;
    fresh_block(block, account::institution.get(acc), a.number);
    operation::Record op;
    operation::institution_code.set(op, account::institution.get(acc));
    char date[8], number[6];
    std::memcpy(date, a.date.data(), 8);
    std::memcpy(number, a.number.data(), 6);
    const call_args::Area items[] = {c.area(),
                                call_args::area(block.span()),
                                call_args::area(op.span()),
                                call_args::area(product.span()),
                                call_args::area(acc.span()),
                                call_args::area(product_class.span()),
                                call_args::area(cur.span())};
    const call_args::Area rebuild[] = {items[0], items[1], items[2], items[3], items[4], items[5], items[6],
                                  call_args::area(date), call_args::area(number)};
    const int rebuilt = host::run_outermost("OAHOR219", call_args::Args(rebuild, 9));
    host::cancel("OAHOR219");
    if (rebuilt != 0 || !ca::ok(c)) {
        std::fprintf(stderr, "varq-host vouchers reprint: OAHOR219 refuses operation %s of %s: %s\n",
                     a.number.c_str(), a.date.c_str(), ca::message_text.str(c).c_str());
        savings::close_all_files(c);
        return 1;
    }
    // OAHOR219 leaves the block's transaction number "000000" (its related
    // operation number); the screen puts back the number of the operation
    // it reprints, by which the voucher programs find its movements.
    block::operation_number.set(block, std::stoll(a.number));
    const char drive = ca::data_drive_letter.get(c)[0];
    const std::size_t before = printer::print_files(drive).size();
    const std::string_view voucher = a.settlement ? "OAHOR179A" : "OAHOR179";
    const int rc = host::run_outermost(voucher, call_args::Args(items, 7));
    host::cancel(voucher);
    savings::close_all_files(c);
    const auto prints = printer::print_files(drive);
    for (std::size_t n = before; n < prints.size(); ++n) {
        std::printf("document %06ld %s form %s, %zu lines\n", prints[n].number, prints[n].document_name.c_str(),
                    prints[n].form_code.c_str(), prints[n].lines.size());
        for (const std::string& line : prints[n].lines) std::printf("%s\n", line.c_str());
    }
    if (prints.size() == before) std::printf("no voucher was printed\n");
    if (rc != 0 || !ca::ok(c)) {
        std::fprintf(stderr, "varq-host vouchers reprint: %s ends with return code %d, error flag %s: %s\n",
                     std::string(voucher).c_str(), rc, std::string(ca::error_flag.get(c)).c_str(),
                     ca::message_text.str(c).c_str());
        return 1;
    }
    return 0;
}

void add_vouchers(Commands& commands) {
    CLI::App* vouchers = commands.add("vouchers", "the vouchers of operations already posted");
    vouchers->require_subcommand(1);
    auto a = std::make_shared<ReprintArgs>();
    CLI::App* cmd = commands.add(
        "reprint", "reprint the voucher of a posted operation (OAHOR219, then OAHOR179 or OAHOR179A)", vouchers);
    add_session_options(*cmd, a->session);
    add_account_option(*cmd, a->account);
    cmd->add_option("--posted", a->date, "the posting date of the operation's movements")
        ->required()
        ->type_name("YYYYMMDD")
        ->check(date_yyyymmdd());
    cmd->add_option("--number", a->number, "the operation number its movements carry")
        ->required()
        ->type_name("NNNNNN")
        ->check(CLI::Validator(
            [](std::string& t) -> std::string {
                return t.size() == 6 && t.find_first_not_of("0123456789") == std::string::npos
                           ? std::string()
                           : "must be 6 digits";
            },
            ""));
    cmd->add_flag("--settlement", a->settlement, "the settlement voucher of a cancellation (OAHOR179A)");
    commands.on_run(cmd, [a] { return reprint(*a); });
}

}  // namespace
}  // namespace vq::tool

VQ_COMMAND(vouchers, vq::tool::add_vouchers)
