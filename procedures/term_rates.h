// Term snapshot and term-rate lookup of a fixed-term account, over the
// TERM-RECORD files OAHOA90 (dated term rates, read only here) and OAHOA90A
// (one snapshot per account and term start date).
//
// Both files are reached through their file-access routines with six items:
// common area, function, a TERM-RECORD area, result, key number "0000" and
// mode "000".  Every call goes through the calling program's file-function
// field (`run::Frame::access`), as the program's own calls do.
//
// The snapshot records the rate and tier bounds the account had when its
// interest was computed for the term: rows 1 to 6 are reset (row 1 takes the
// account's bounds and term in days, rates zero), rows 7 to 60 keep what an
// existing snapshot held (zero bytes in a new one).
//
// Failure handling
//   * A snapshot that exists is rewritten in place (update), so a failed
//     write can never leave the account without one; a failed read is not
//     followed by any write, so no other record is touched.  A write or read
//     that fails with a status other than the expected ones is shown through
//     SCONR31 under "OAHOA90A"; the error flag is not set and the program
//     goes on, as for any record-manager status it does not handle.
//   * A failing read during the lookup ends the lookup with the rate
//     unchanged, silently.
#pragma once

#include <cstdint>

#include "layouts/common_area.h"
#include "layouts/fields.h"
#include "layouts/fixed.h"
#include "procedures/run_frame.h"
#include "layouts/term_record.h"

namespace vq::term {

// The rate work field of the fixed-term routines, 9(8): the rate in
// percent with 5 decimals, as the account holds it.
using RateWork = Fixed<8, 5>;

// Snapshot replace (OAHOR209): writes the account's snapshot for its
// current term start date, replacing an earlier one.
void replace_snapshot(ca::CommonArea c, run::Frame& f, Record& area, fld::CBytes account);

// Snapshot insert-if-absent (OAHOR209A): writes the snapshot only when
// none exists for the term start date; an existing one stays as it was.
void insert_snapshot_if_absent(ca::CommonArea c, run::Frame& f, Record& area, fld::CBytes account);

// Snapshot read-back: on a stored snapshot, the account's rate and the
// rate work field take the stored rate cut to 8 digits.  Nothing changes
// otherwise.
void read_back_snapshot(ca::CommonArea c, run::Frame& f, Record& area, fld::Bytes account, RateWork& rate_work);

// Term-rate lookup for `lookup_date`, bounded by `bound_date` (the row's due
// date): the account's own dated records when it has any, else the
// product-level records and their rows 1 to 6 matched against the
// account's tier.  A matching rate goes into the account's rate and the
// rate work field; otherwise both keep their values.
void look_up_rate(ca::CommonArea c, run::Frame& f, Record& area, fld::Bytes account, std::int64_t lookup_date,
                  std::int64_t bound_date, RateWork& rate_work);

// A stored 5-byte rate as the 8 digits the account and the rate work field
// keep (an unsigned field: a stray sign nibble is dropped).
RateWork rate_work_of(const Decimal& stored_rate);

}  // namespace vq::term
