// FCONR04 and FCONR96: the accounting module's posting of a voucher line
// and close of the voucher, both with the same 16 arguments:
//    1 common area            9 institution name X(88)
//    2 voucher line X(404)   10 9(3)
//    3 X(44), not filled     11 X(20) or X(15)
//    4 binary 2, not filled  12 9(1)
//    5 binary 2, high byte   13 X(10)
//      first, 8              14 9(4), argument 6 again
//    6 9(4) code             15 X(4) second module code
//    7 X(4) module code      16 X(8) voucher routine name
//    8 X(20) or X(25)
//
// What they promise
//   * FCONR04 keeps the line, with arguments 5 to 16, as a line entry of
//     the accounting journal (journal.h); FCONR96 keeps a close entry that
//     ends the voucher of the lines before it.  Either can be listed back
//     with "varq-host journal".
//   * A failure sets the error flag '1' and a message text naming the
//     routine, stores nothing and returns 1: an argument list that is not
//     the 16 areas, a line whose amount (offset 104) is not a packed
//     number (FCONR04 only: a close may carry whatever the area holds), or
//     a journal that cannot be written (no journal under the data root, a
//     record-manager failure).  Success leaves the flag as it was and
//     returns 0.
//   * Both keep the journal open in their working data; callers release
//     them after each call, so each call starts from nothing and the
//     journal itself numbers the vouchers.
//
// Where they knowingly differ from the real module
//   * No ledger is kept and no balance is judged: the library posts
//     single-line vouchers whose counter entry the accounting module draws
//     from its own tables (the voucher code of argument 6), so a voucher's
//     lines need not balance among themselves.  The journal keeps what
//     came, for a person or a test to check.
#include <cstring>
#include <string>

#include "layouts/common_area.h"
#include "procedures/voucher_posting.h"
#include "modules/accounting/journal.h"
#include "platform/host/runtime.h"
#include "modules/system/system_files.h"

namespace vq::journal {
namespace {

void copy_text(Record& entry, std::size_t offset, std::size_t width, const call_args::Area& a) {
    std::memset(entry.bytes + offset, ' ', width);
    std::memcpy(entry.bytes + offset, a.data, std::min(width, a.size));
}

int post(call_args::Args args, JournalWorking& w, std::string_view routine_name, char entry_kind) {
    if (!sys::arguments_fit(args, 16, {ca::kSize, voucher::kLineSize, 44, 2, 2, 4, 4, 20, 88, 3, 15, 1, 10, 4, 4, 8})) {
        if (!args.empty() && args[0].data != nullptr && args[0].size >= ca::kSize)
            ca::fail(ca::from_args(args), std::string(routine_name) + ": lista de argumentos no valida");
        return 1;
    }
    ca::CommonArea c = ca::from_args(args);
    fld::CBytes line(args[1].data, voucher::kLineSize);
    if (entry_kind == kLine) {
        bool valid = true;
        voucher::amount.get(line, &valid);
        if (!valid) {
            ca::fail(c, std::string(routine_name) + ": importe no valido en la linea del comprobante");
            return 1;
        }
    }
    Record entry;
    routine.set(entry, routine_name);
    form.set(entry, std::int64_t{(args[4].data[0] << 8) | args[4].data[1]});
    copy_text(entry, code.offset, code.width, args[5]);
    copy_text(entry, module_code.offset, module_code.width, args[6]);
    copy_text(entry, argument_8.offset, argument_8.width, args[7]);
    copy_text(entry, argument_10.offset, argument_10.width, args[9]);
    copy_text(entry, argument_11.offset, argument_11.width, args[10]);
    copy_text(entry, argument_12.offset, argument_12.width, args[11]);
    copy_text(entry, argument_13.offset, argument_13.width, args[12]);
    copy_text(entry, code_again.offset, code_again.width, args[13]);
    copy_text(entry, second_module_code.offset, second_module_code.width, args[14]);
    copy_text(entry, voucher_routine.offset, voucher_routine.width, args[15]);
    std::memcpy(entry.bytes + voucher_line.offset, args[1].data, voucher::kLineSize);
    int status = append(w.journal, c, entry, entry_kind);
    if (status != 0) {
        ca::fail(c, std::string(routine_name) + ": no se pudo grabar el diario contable (estado " + std::to_string(status) + ")");
        return 1;
    }
    return 0;
}

int fconr04(call_args::Args args, JournalWorking& w) { return post(args, w, "FCONR04", kLine); }
int fconr96(call_args::Args args, JournalWorking& w) { return post(args, w, "FCONR96", kClose); }

}  // namespace
}  // namespace vq::journal

VQ_PROGRAM(FCONR04, vq::journal::JournalWorking, vq::journal::fconr04)
VQ_PROGRAM(FCONR96, vq::journal::JournalWorking, vq::journal::fconr96)
