// OAHOR29A: the statements of every account of the statement header file,
// prepared and then printed in one run.
//
// Called by the suite's menu with the common area alone.  The caller has
// filled the header file OAHOA23 (one header per account: period and
// e-mail address) and the concept file OAHOA96, and emptied the line file
// OAHOA24: the print takes every line the file holds.  For each header the
// account's current movements dated within the period become statement
// lines, code "27" movements taking the account's own text from the concept
// file, and the account gets its opening-balance line (rules in
// statement_preparation.h).  After the last header it closes its files and
// calls the statement print OAHOR30 once for all accounts, releasing it
// afterwards; an empty header file still gets its print.
//
// A header whose account is not in the account file is passed over.  A
// failed read of the header, account, product-class, movement or concept
// file (other than the end of the file or a record not found) or a failed
// insert ends the run without the print, with the error flag and a message
// naming the file, the function, the status and the account; the lines
// already inserted stay.  The print's own flag and message come back to
// the caller as the print leaves them.
#include <cstring>
#include <string>

#include "layouts/account_record.h"
#include "layouts/product_records.h"
#include "layouts/statement_records.h"
#include "platform/host/runtime.h"
#include "procedures/account_file.h"
#include "procedures/failure.h"
#include "procedures/run_frame.h"
#include "programa/statements/statement_preparation.h"

namespace vq::statements {
namespace {

constexpr std::string_view kProgram = "OAHOR29A";

struct Working {
    run::Frame frame;
    PreparationAreas areas;
    std::string class_read_for;  // product and currency of the class in hand
    bool show_cheques = false;
};

// The product class of the account, read again only when the product or
// the currency changes.  A class that is missing shows no cheque numbers.
bool read_product_class(ca::CommonArea c, Working& w) {
    PreparationAreas& a = w.areas;
    const std::string product_and_currency =
        std::string(account::product.get(a.account)) + std::string(account::currency.get(a.account));
    if (product_and_currency == w.class_read_for) return true;
    w.class_read_for = product_and_currency;
    return read_cheque_flag(c, w.frame, a, kProgram, w.show_cheques);
}

// One header: its account's lines.  False after a failure.
bool prepare_header(ca::CommonArea c, Working& w) {
    PreparationAreas& a = w.areas;
    account::key.set(a.account, statement::header::account_key.get(a.header));
    const int status = account_file::call(c, w.frame, rm::kGetEqual, a.account, a.account_keys, 0, -2);
    if (status == rm::kNotOpen || status == rm::kKeyNotFound) return true;  // no such account: passed over
    if (status != rm::kOk) {
        failure::fail_status(c, kProgram, account_file::routine(c), rm::kGetEqual, status,
                        account::display_key(a.header));
        return false;
    }
    if (!read_product_class(c, w)) return false;
    const PreparationRules rules{kProgram, statement::header::period_start.get(a.header),
                                 statement::header::period_end.get(a.header), true};
    return prepare_account(c, w.frame, a, a.account, w.show_cheques, rules);
}

// Walks the headers in key order.  True when the walk reached the end of
// the file (the run goes on to the print).
bool walk_headers(ca::CommonArea c, Working& w) {
    statement::header::Record& header = w.areas.header;
    std::memset(header.bytes, '0', statement::header::account_key.width);
    int function = rm::kGetGreaterOrEqual;
    int status = w.frame.access(c, "OAHOA23", function, header, {}, 0, -2);
    if (status == rm::kNotOpen) return true;
    while (status == rm::kOk) {
        if (!prepare_header(c, w)) return false;
        function = rm::kGetNext;
        status = w.frame.access(c, "OAHOA23", function, header, {}, 0, -2);
    }
    if (status == rm::kEndOfFile) return true;
    failure::fail_status(c, kProgram, "OAHOA23", function, status);
    return false;
}

// The print of every account prepared, once, released right after.
void print_statements(ca::CommonArea c) {
    host::call("OAHOR30", {c.area()});
    host::cancel("OAHOR30");
    ca::enter_program(c, kProgram);
}

int oahor29a(call_args::Args args, Working& w) {
    if (args.empty() || args[0].size < ca::kSize) return 1;
    ca::CommonArea c = ca::from_args(args);
    run::start_up(c, w.frame, "Oahor29a");
    ca::set_message_program(c, kProgram);
    ca::message_code.set(c, std::int64_t{0});
    w.class_read_for.clear();  // a call after an earlier one reads the class afresh

    // A thrown error still closes every file and stamps the run's end; the
    // preparation files are closed once, before the print or on the way out.
    bool preparation_open = true;
    return failure::with_close_down(
        [&] {
            const bool complete = walk_headers(c, w);
            close_preparation_files(c, w.frame, w.areas);
            preparation_open = false;
            if (complete) print_statements(c);
        },
        [&] {
            if (preparation_open) close_preparation_files(c, w.frame, w.areas);
            close_work_files(c, w.frame, w.areas.header, w.areas.line);
            return run::finish(c, w.frame);
        });
}

}  // namespace
}  // namespace vq::statements

VQ_PROGRAM(OAHOR29A, vq::statements::Working, vq::statements::oahor29a)
