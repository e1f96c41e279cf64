// The rebuild of a fixed-term account's schedule rows (SCHEDULE-RECORD,
// file OAHOA87), shared by OAHOR210 (the renewal run's rebuild) and
// OAHOR244 (the plan to maturity).
//
// The current term, from the account's opening date, is cut into periods
// of the account's interest period days; each period becomes one row whose
// due date SCONR38 gives as the period start plus the period length, the
// next period starting on that due date.  The row count is the term days
// divided by the period days, the remainder dropped (a period of zero days
// divides as 1); a period of "9999" is one row over the whole term.  So the
// last days of a term that the period does not divide have no row, and a
// term shorter than one period has none.
//
// Before it builds, the rebuild deletes every row the account holds, unless
// the rules let the account's last-update marker '9' keep them.  The walk
// reads again from the account key after each delete, so no row is skipped
// whatever the record manager's position after a delete.  Inserts are
// imaged to the record-image log (change kind "00"); deletions are not.
//
// The rebuild reports how it ended and leaves the reaction to its caller;
// it never touches the error flag itself (SCONR38 sets it for a date it
// cannot move on, and the rebuild then stops before writing that row).
#pragma once

#include <string_view>

#include "layouts/common_area.h"
#include "layouts/fields.h"
#include "layouts/schedule_record.h"
#include "procedures/integra_log.h"
#include "procedures/run_frame.h"

namespace vq::postings {

// The variant of each program, chosen once.
struct RebuildRules {
    bool marker_9_keeps_rows;        // OAHOR210: '9' at 0x1ac keeps the rows
    std::string_view program_name;   // current program name, after each SCONR38
    std::string_view image_program;  // program id of the record images
};

struct RebuildEnd {
    enum class Kind {
        kComplete,     // every row of the term written
        kDuplicate,    // an insert met an existing due date (result 5)
        kFileStatus,   // OAHOA87 answered `status` to `function`
        kDateRoutine,  // SCONR38 refused the date; its message is in the area
        kRunaway,      // the deletion walk passed its bound
    };
    Kind kind = Kind::kComplete;
    int function = 0;
    int status = 0;
};

// The items the rebuild works in, in the program's working data.
struct RebuildWork {
    schedule::Record row;
    integra::Log log;
};

RebuildEnd rebuild_schedule(ca::CommonArea c, run::Frame& frame, RebuildWork& work, fld::CBytes account,
                            const RebuildRules& rules);

// A rebuild that ended on a failure, as the error flag '1' and a message
// naming the program, OAHOA87, the function, the status and the account.
// A refused date keeps SCONR38's own message.
void fail_rebuild(ca::CommonArea c, std::string_view program, const RebuildEnd& end, fld::CBytes account);

// The close-down of the rebuild's files: OAHOA87 (function "00001") and the
// record-image log if the rebuild opened it.
void close_rebuild_files(ca::CommonArea c, run::Frame& frame, RebuildWork& work);

}  // namespace vq::postings
