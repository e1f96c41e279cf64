// The voucher routines of the originating modules (the names SCONR999
// gives, modules/system/voucher_routines.h), as the posting programs call
// them at close-down with 13 arguments:
//   common area; function 9(5) "00001"; the voucher line X(404); seven
//   areas of 66, 69, 66, 66, 57, 65 and 74 bytes, not filled; result 9(7);
//   key number 9(4); mode S9(3).
//
// What they promise
//   * The close ("00001") is kept in the accounting journal (journal.h) as
//     a routine-close entry with the routine's name and the voucher line
//     as it came; result 0.
//   * Any other function answers result 1 and stores nothing: the library
//     only ever closes.
//   * A journal that cannot be written sets the error flag '1' and a
//     message text naming the routine; the result holds the status.
//   * An argument list that is not the 13 areas changes nothing and
//     returns 1.
//
// Where they knowingly differ: the real routines close the originating
// module's own voucher file; these stand-ins only record the call.
#include <cstring>
#include <string>

#include "procedures/access_call.h"
#include "layouts/common_area.h"
#include "procedures/voucher_posting.h"
#include "modules/accounting/journal.h"
#include "platform/host/runtime.h"
#include "modules/system/voucher_routines.h"

namespace vq::journal {
namespace {

int close_voucher_file(call_args::Args args, JournalWorking& w, std::string_view name) {
    // The list is an ACCESS-CALL whose record is the voucher line and whose
    // seven key areas are the routine's record set.
    access::Received r = access::receive(args, 7);
    if (!r.well_formed || r.record.size() < voucher::kLineSize) {
        if (!args.empty() && args[0].data != nullptr && args[0].size >= ca::kSize)
            ca::fail(ca::from_args(args), std::string(name) + ": lista de argumentos no valida");
        return 1;
    }
    if (r.function != 1) {
        access::set_result(r, 1);
        return 0;
    }
    Record entry;
    routine.set(entry, name);
    form.set(entry, std::int64_t{r.function});
    std::memcpy(entry.bytes + voucher_line.offset, r.record.data(), voucher::kLineSize);
    int status = append(w.journal, r.c, entry, kRoutineClose);
    access::set_result(r, status);
    if (status != 0) ca::fail(r.c, std::string(name) + ": no se pudo grabar el diario contable (estado " + std::to_string(status) + ")");
    return 0;
}

// Each routine's working data: the journal, open.
template <std::size_t I>
host::Working<JournalWorking> working;

template <std::size_t I>
int routine_entry(call_args::Args args) {
    return close_voucher_file(args, working<I>.get(), sys::kVoucherRoutines[I].name);
}

template <std::size_t I>
void reset_routine() {
    working<I>.reset();
}

template <std::size_t... I>
bool register_all(std::index_sequence<I...>) {
    // Several letters share a module's routine: each name is registered once.
    ((host::is_registered(sys::kVoucherRoutines[I].name)
          ? true
          : host::register_entry(sys::kVoucherRoutines[I].name, routine_entry<I>, reset_routine<I>)),
     ...);
    return true;
}

const bool registered = register_all(std::make_index_sequence<sys::kVoucherRoutines.size()>{});

}  // namespace
}  // namespace vq::journal
