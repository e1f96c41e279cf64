// The twelve journal routines over the journal-lines file (journal_lines.h).
#include <cstring>
#include <string>

#include "layouts/common_area.h"
#include "layouts/journal_record.h"
#include "platform/host/clock.h"
#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"
#include "procedures/access_call.h"
#include "modules/journals/journal_lines.h"
#include "modules/system/rm_file.h"
#include "modules/system/system_files.h"

namespace vq::journal_lines {
namespace {

// A routine's working data: its session on the file and the line it read
// last (the one a rewrite replaces).
struct Routine {
    sys::RmFile file{kFile};
    // Meaningful only while has_read is true.
    Record last_read;
    bool has_read = false;
};

// Copies a fixed 279 bytes, so the source must be at least that long; serve checks the size and
// trims the area first. The line's other fields are left alone.
void put_journal(Record& line, fld::CBytes journal) {
    std::memcpy(line.bytes + kJournalOffset, journal.data(), journal_record::kSize);
}

// The new line is built inside the append, from the last record it supplies: none gives entry
// number 1, while a last number of 41 gives 42.
int store(ca::CommonArea c, Routine& r, std::string_view name, fld::CBytes journal) {
    Record line;
    return r.file.append(c, line, [&](const Record* last, Record& next) {
        // One clock reading supplies both date and time, so the pair cannot straddle midnight.
        host::Stamp now = host::now();
        entry_number.set(next, last == nullptr ? 1 : entry_number.num(*last) + 1);
        routine.set(next, name);
        put_journal(next, journal);
        date.set(next, Decimal::parse(now.date));
        time.set(next, Decimal::parse(now.time));
        program.set(next, ca::current_program_name.get(c));
    });
}

// Shared body of the journal routines. The return value only says whether the argument list
// fitted; the outcome of the function goes into the result area. State between calls lives in the
// Routine: a get-equal sets the line that a later update replaces.
int serve(call_args::Args args, Routine& r, std::string_view name) {
    access::Received in = access::receive(args, journal_record::kAreaSizes.size());
    if (!in.well_formed || in.record.size() < journal_record::kSize) {
        if (!args.empty() && args[0].data != nullptr && args[0].size >= ca::kSize)
            ca::fail(ca::from_args(args), std::string(name) + ": lista de argumentos no valida");
        return 1;
    }
    fld::Bytes journal = in.record.first(journal_record::kSize);
    // Stays as the answer for a function that no case handles.
    int status = rm::kInvalidOperation;
    switch (in.function) {
        case rm::kClose:
            r.has_read = false;
            status = r.file.close(in.c);
            if (status == rm::kNotOpen) status = rm::kOk;
            break;
        case rm::kInsert:
            // An insert drops the remembered line even if it fails, so an update needs a new
            // get-equal first.
            r.has_read = false;
            status = store(in.c, r, name, journal);
            break;
        case rm::kGetEqual: {
            Record wanted;
            // Only the routine name and the start of the journal record form key 1; the zeros
            // merely give the remaining fields a defined content.
            wanted.fill('0');
            routine.set(wanted, name);
            put_journal(wanted, journal);
            // Cleared before the look-up, so a failed read cannot leave an older line open to
            // rewriting.
            r.has_read = false;
            status = r.file.call(in.c, rm::kGetEqual, wanted.span(), 1);
            if (status == rm::kOk) {
                r.last_read = wanted;
                r.has_read = true;
                // Done only on success, which keeps the caller's area intact when no line is
                // found.
                std::memcpy(journal.data(), wanted.bytes + kJournalOffset, journal_record::kSize);
            }
            break;
        }
        case rm::kUpdate: {
            if (!r.has_read) {
                status = rm::kNoCurrentRecord;
                break;
            }
            // Starting from the line as read preserves its entry number, routine, date, time and
            // program; only the journal record changes.
            Record changed = r.last_read;
            put_journal(changed, journal);
            status = r.file.call(in.c, rm::kUpdate, changed.span(), 1);
            if (status == rm::kOk) r.last_read = changed;
            break;
        }
        default:
            break;
    }
    access::set_result(in, status);
    return 0;
}

}  // namespace
}  // namespace vq::journal_lines

// The name becomes the text stored in each line and shown in messages, and is also pasted into the
// wrapper's name so that the expansions do not collide.
#define VQ_JOURNAL_ROUTINE(NAME)                                                              \
    namespace {                                                                               \
    int vq_journal_##NAME(::vq::call_args::Args args, ::vq::journal_lines::Routine& r) {          \
        return ::vq::journal_lines::serve(args, r, #NAME);                                    \
    }                                                                                         \
    }                                                                                         \
    VQ_PROGRAM(NAME, ::vq::journal_lines::Routine, vq_journal_##NAME)

// The routines share one file but not their lines: a get-equal through OPERA04 does not find a
// line stored by OPERA16, since the name is part of the key.
VQ_JOURNAL_ROUTINE(OPERA04)
VQ_JOURNAL_ROUTINE(OPERA16)
VQ_JOURNAL_ROUTINE(OCREA90)
VQ_JOURNAL_ROUTINE(FCTTA15)
VQ_JOURNAL_ROUTINE(OIAFA10)
VQ_JOURNAL_ROUTINE(FCONA141)
VQ_JOURNAL_ROUTINE(OCAJA02)
VQ_JOURNAL_ROUTINE(OCREA216)
VQ_JOURNAL_ROUTINE(OESPA02)
VQ_JOURNAL_ROUTINE(OPERA42)
VQ_JOURNAL_ROUTINE(OHOTA15)
VQ_JOURNAL_ROUTINE(OBOVA04)
