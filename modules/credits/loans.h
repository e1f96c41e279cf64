// The credits module's loans, as a stand-in: the routine OCREA38 over the
// loan file "<drive>:\VARQ\SISTEMAS\OCREA38.DAT" (LOAN-RECORD,
// layouts/loan_record.h), kept with the system module's files.
//
// OCREA38 — ACCESS-CALL (procedures/access_call.h) with the 358-byte loan
//   record, the 18 further areas of the real routine (accepted, neither
//   read nor filled), result, key number and mode.  Key 0 is the record's
//   first 30 bytes (institution, loan reference with the loan status in
//   its middle).  A get-equal answers 0 with the whole record, 4 for a
//   loan the file does not hold, 12 when the file is not there; the other
//   reads, the writes and the close as every system file routine does.
//
// Where it differs from the real module: it holds only the loans put into
// it (the data-root set-up creates the file empty; `put_loan` adds one) and
// knows nothing of a loan but its key; the real routine reads the credits
// module's own files and fills the 18 areas.
#pragma once

#include <span>
#include <string>

#include "layouts/loan_record.h"

namespace vq::credits {

// Adds the loan (or replaces the one with the same key) on the data drive.
bool put_loan(char drive, const loan::Record& record, std::string* error = nullptr);

}  // namespace vq::credits
