// The savings file-access routines: one entry point per savings data file
// (OAHOA01 products, OAHOA02 accounts, OAHOA04 movements, ...), each
// reached by name with the ACCESS-CALL list.  One implementation serves
// them all, driven by the savings file table; each name is registered once.
//
// What it promises
//   * A routine opens its file on the first call that needs it, and again
//     on the first call after a close: it asks the catalogue (SCONA02, get
//     equal on the logical name) for the path and the record length and
//     opens the path through the record manager.  When the catalogue has
//     no entry the result is 12 (file not found); when the open fails the
//     result is the open's own status (12 for a missing file), so a
//     missing file is never read as "no records".  A session that the
//     record manager ended (the file was created anew meanwhile) counts as
//     a close: a call that finds its own record (insert, get-equal, get-
//     greater-or-equal, get-first, get-last, ...) opens the file again at
//     once; get-next, get-previous, update and delete, whose position is
//     gone, answer 3 and the next call opens it again.
//   * The routines are never released: an open file stays open from one
//     program call to the next until "00001" closes it.  What a routine
//     keeps (its file, position and key) is its working data: a CANCEL of
//     the routine (no caller cancels them) or the end of the session
//     closes the file, and the next call opens it again.
//   * Functions: "00001" close, "00002" insert, "00003" update, "00004"
//     delete (of the record last read), "00005" get-equal, "00006"
//     get-next, "00007" get-previous, "00008" get-greater, "00009"
//     get-greater-or-equal, "00010" get-less, "00011" get-less-or-equal,
//     "00012" get-first, "00013" get-last.  "00000" only opens.  Any other
//     function answers 1 (invalid operation) and touches nothing.  A close
//     with key number "9999" is a plain close.
//   * "00013" on key 0 with the record's key holding an account key
//     followed by "0" characters (the first 42 bytes of a movement: account
//     key and 21 "0") delivers that account's latest record, and "00007"
//     the ones before it; an account without records gets the record
//     before it in key order (another account's) or 9.  With any other key
//     value, or on another key, "00013" delivers the file's last record.
//   * Key values: a search on key 0 takes the key from the record area; on
//     another key, from the key area that carries it when the caller passed
//     that area and it holds the whole key, otherwise from the record area
//     (the key's segments).  A read hands the key found back in that key
//     area.  Which area carries which key is the file table's
//     (`file_definitions::CatalogueEntry::key_area_keys`): OAHOA04's areas carry keys 1, 3
//     and 4; OAHOA02's six areas keys 2 to 7.
//   * The caller's own number of key areas is accepted (OAHOA86 is passed
//     two areas by some callers and three by others); areas beyond those
//     the table maps are passed over.
//   * The result is the record manager's status: 0, 3, 4, 5, 9, 84, or
//     another status the record manager gave (12, 22, ...).  A call whose
//     items are too short to read is answered 3 without any file access.
//   * The record area's size bounds every transfer; writes send the file's
//     record length (or the area, when it is shorter).
//
// Caveats
//   * The mode item is accepted and ignored.
//   * One position per routine: like the original, two programs walking
//     the same file through one routine share its position.
//   * A routine stays on the file it opened until it is closed, unless the
//     drive of the file's path is mapped onto another data root meanwhile:
//     the file is then closed and the call opens the file of the new root
//     (through its catalogue); the position in the old file is gone.
#pragma once

#include "layouts/common_area.h"

namespace vq::savings {

// Closes every open savings file (the host command and the tests use this
// at the end of a run; programs close their own routines).
void close_all_files(ca::CommonArea c);

// True while the routine of `logical_name` has its file open.
bool is_open(std::string_view logical_name);

}  // namespace vq::savings
