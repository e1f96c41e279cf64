/*
 * Finds the journal routine for a block's origin letter and calls it with one journal line and the
 * eight areas, answering kNotLinked without a call when the host has no such routine.
 */
#include "procedures/journal_call.h"

#include <cstring>

#include "layouts/operation_records.h"
#include "platform/host/runtime.h"
#include "procedures/access_call.h"

namespace vq::journal_call {

// The members are all byte arrays, so one memset blanks all eight.
Areas::Areas() { std::memset(this, ' ', sizeof *this); }

Routine routine_of_block(fld::Bytes block) {
    Routine r;
    if (block::origin_letter.equals(block, " ")) block::origin_letter.set(block, std::string_view("V"));
    r.letter = block::origin_letter.get(block)[0];
    r.name = journal_record::routine_of(r.letter);
    return r;
}

int call(ca::CommonArea c, std::string_view routine, int function, journal_record::Record& line, Areas& a) {
    if (routine.empty() || !host::is_registered(routine)) return kNotLinked;
    return access::call(c, routine, function, line.span(),
                        {a.a53, a.a79, a.a55a, a.a54, a.a55b, a.a64, a.a26, a.a15}, 0, 0);
}

}  // namespace vq::journal_call
