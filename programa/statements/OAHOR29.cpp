// OAHOR29: the statement lines of one savings account from a given date on.
//
// Called by the suite's menu with the common area, the account number in
// its edited form (office in positions 1-3, product 5-7, currency 9-11,
// number 13-19, check character 21; the separators between are not read)
// and the first day of the statement (YYYYMMDD).  Each current movement of
// the account from that day on becomes a line of the statement line file
// OAHOA24, and the account then gets its opening-balance line (rules in
// statement_preparation.h).
//
// It does not print: its caller empties the line file before the call and
// has the lines printed afterwards by calling OAHOR30, as the batch
// preparation OAHOR29A does for its accounts.
//
// An account that cannot be read, a product class that cannot be read (one
// that is missing only gives no cheque numbers), a failed movement read or
// a failed insert end the preparation with the error flag and a message
// naming the file, the function, the status and the account; the lines
// already inserted stay.  Every way out closes the files it can use
// (OAHOA23 and OAHOA24 a second time with key number "9999") and writes the
// run log.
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

constexpr std::string_view kProgram = "OAHOR29";

struct Working {
    run::Frame frame;
    PreparationAreas areas;
    bool show_cheques = false;
};

// The ACCOUNT-KEY: the common area's institution and the edited number.
void build_account_key(ca::CommonArea c, std::string_view edited, account::Record& a) {
    std::string key(ca::institution_code.get(c));
    key += edited.substr(0, 3);
    key += edited.substr(4, 3);
    key += edited.substr(8, 3);
    key += edited.substr(12, 7);
    key += edited.substr(20, 1);
    account::key.set(a, key);
}

bool read_account(ca::CommonArea c, Working& w) {
    PreparationAreas& a = w.areas;
    const int status = account_file::call(c, w.frame, rm::kGetEqual, a.account, a.account_keys, 0, -2);
    if (status == rm::kOk) return true;
    failure::fail_status(c, kProgram, account_file::routine(c), rm::kGetEqual, status, account::display_key(a.account));
    return false;
}

int close_down(ca::CommonArea c, Working& w) {
    close_preparation_files(c, w.frame, w.areas);
    close_work_files(c, w.frame, w.areas.header, w.areas.line);
    return run::finish(c, w.frame);
}

int oahor29(call_args::Args args, Working& w) {
    if (args.size() < 3 || args[0].size < ca::kSize) return 1;
    ca::CommonArea c = ca::from_args(args);
    if (args[1].size < 21 || args[2].size < 8) {
        ca::fail(c, "OAHOR29: lista de argumentos no valida");
        return 1;
    }
    const std::string_view edited(reinterpret_cast<const char*>(args[1].data), 21);
    const std::string_view start_date(reinterpret_cast<const char*>(args[2].data), 8);

    run::start_up(c, w.frame, "Oahor29");
    ca::set_message_program(c, kProgram);
    ca::message_code.set(c, std::int64_t{0});

    return failure::with_close_down(
        [&] {
            build_account_key(c, edited, w.areas.account);
            if (read_account(c, w) && read_cheque_flag(c, w.frame, w.areas, kProgram, w.show_cheques))
                prepare_account(c, w.frame, w.areas, w.areas.account, w.show_cheques,
                                {kProgram, start_date, {}, false});
        },
        [&] { return close_down(c, w); });
}

}  // namespace
}  // namespace vq::statements

VQ_PROGRAM(OAHOR29, vq::statements::Working, vq::statements::oahor29)
