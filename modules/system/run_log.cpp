// The run log: Sconr974 and Smena04, called by every program at its
// close-down with its RUN-RECORD (procedures/run_frame.h).
//
// Sconr974 — common area; RUN-RECORD (325 bytes).  Accepts the record:
//   checks the argument list and returns 0 (1 for a list that is not a
//   common area and a 325-byte record).  It stores nothing; the run log is
//   Smena04's.
//
// Smena04 — common area; function 9(5) "00002"; RUN-RECORD; X(60); result
//   9(7); key number 9(4); mode S9(3).  Inserts the record, whole and
//   unchanged, into the run log "<drive>:\VARQ\SISTEMAS\SMENA04.DAT" as a
//   RUN-LOG-RECORD (system_records.h) numbered one above the last entry,
//   so the log lists the runs in the order they ended ("varq-host log").
//   The result receives the record manager's status; the return code is 0
//   when the record was stored.  When it could not be stored (no run log
//   under the data root, a write failure, a function other than "00002")
//   the return code is that status (never 0), the failure goes to the
//   system log, and the call fails: the error flag '1' and a message
//   naming the program and the status, unless the program had already
//   failed (its own message then stands).  A run that is not on record is
//   never reported as done.  The 60-byte area, key number and mode are not
//   read.  The entry number is taken and the entry inserted under the
//   root's writer lock in one step (RmFile::append), so another work
//   station writing the log at the same moment waits its turn.
//   The run log stays open in Smena04's working data from one call to the
//   next; a CANCEL of Smena04 or the end of the session closes it.  Inside
//   a record-manager transaction the entry joins it (one commit with the
//   caller's work) and outlives its rollback: a run whose work was undone
//   is still on record.
#include <cstdio>
#include <cstring>
#include <string>

#include "procedures/access_call.h"
#include "layouts/common_area.h"
#include "procedures/run_frame.h"
#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"
#include "modules/system/rm_file.h"
#include "modules/system/run_log.h"
#include "modules/system/system_files.h"
#include "layouts/system_records.h"

namespace vq::sys {
namespace {

inline constexpr std::size_t kRunRecordSize = run_record::kSize;
static_assert(run_log::run_record.width == kRunRecordSize);

// What Smena04 keeps between calls: the run log, open.  An entry written
// inside a record-manager transaction joins it, and is written again when
// the transaction is rolled back: the run and its message stay on record.
struct RunLogWorking {
    RmFile log{"SMENA04", RmFile::Inserts::kOutliveRollback};
};

int sconr974(call_args::Args args) {
    if (!arguments_fit(args, 2, {ca::kSize, kRunRecordSize})) {
        std::fprintf(stderr, "varq: Sconr974 called with a wrong argument list\n");
        return 1;
    }
    return 0;
}

// Stores the run record as the log's next entry.
int store(RmFile& log, ca::CommonArea c, const std::uint8_t* run_record) {
    run_log::Record entry;
    std::memcpy(entry.bytes + run_log::run_record.offset, run_record, kRunRecordSize);
    return log.append(c, entry, [](const run_log::Record* last, run_log::Record& next) {
        run_log::entry_number.set(next, last != nullptr ? run_log::entry_number.num(*last) + 1 : 1);
    });
}

int smena04(call_args::Args args, RunLogWorking& w) {
    // The list is an ACCESS-CALL whose record is the run record and whose
    // one key area is the 60-byte area.
    access::Received r = access::receive(args, 1);
    if (!r.well_formed || args[2].size < kRunRecordSize) {
        std::fprintf(stderr, "varq: Smena04 called with a wrong argument list\n");
        return 1;
    }
    int status = r.function == rm::kInsert ? store(w.log, r.c, args[2].data) : rm::kInvalidOperation;
    access::set_result(r, status);
    if (status != rm::kOk) {
        const std::string program = printable(std::string(run_record::program_name.get(
            fld::CBytes(args[2].data, kRunRecordSize))));
        const std::string event = "no se pudo grabar el registro de ejecucion de " + fld::trimmed(program) +
                                  ", estado " + std::to_string(status);
        log_event(r.c, "Smena04", event);
        if (ca::ok(r.c)) ca::fail(r.c, "Smena04: " + event);
    }
    return status;
}

}  // namespace
}  // namespace vq::sys

VQ_ENTRY(Sconr974, vq::sys::sconr974)
VQ_PROGRAM(Smena04, vq::sys::RunLogWorking, vq::sys::smena04)

namespace vq::sys {

int walk_run_log(char drive, const std::function<void(const run_log::Record&)>& each) {
    return RmFile::walk<run_log::Record>(drive, "SMENA04", each);
}

std::string run_log_line(const run_log::Record& entry) {
    fld::CBytes r = run_log::run_record.span(entry);
    auto text = [&](auto field) { return std::string(field.get(r)); };
    auto digits = [&](auto field) { return std::string(field.text(r)); };
    std::string line = std::string(run_log::entry_number.text(entry)) + " " + text(run_record::program_name) + " USUARIO " +
                       text(run_record::user_identification) + " " + digits(run_record::user_number) + " ESTACION " +
                       digits(run_record::station_number) + " INICIO " + digits(run_record::start_date) + " " +
                       digits(run_record::start_time) + " FIN " + digits(run_record::end_date) + " " + digits(run_record::end_time) +
                       " INST " + text(run_record::institution_code) + " MODO " + text(run_record::run_mode) + " ALTAS " +
                       digits(run_record::insert_counter) + " CAMBIOS " + digits(run_record::update_counter) + " BAJAS " +
                       digits(run_record::delete_counter) + " " + text(run_record::run_description);
    return printable(line);
}

}  // namespace vq::sys
