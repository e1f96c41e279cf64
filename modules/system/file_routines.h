// The file-access routines of the system and accounting stand-ins: one per
// file, each following ACCESS-CALL (procedures/access_call.h):
//   common area; function 9(5); record area; key areas (callers pass none
//   or one: 24 bytes for FCONA15, 29 for SCONA05, 80 for the printer
//   set-up routines); result 9(7); key number 9(4); mode S9(3).
//
// What they promise
//   * The functions are the record manager's operations 1 to 13: close,
//     insert, update, delete and the reads.  Key 0 is taken from the record
//     area; the key areas and the mode are accepted and not read.
//   * The result holds the record manager's status: 0 done, 3 not open,
//     4 not found, 5 duplicate, 9 end of file, 84 locked, 12 when the file
//     is not there (the data root was not set up), 6 for a key number the
//     file does not have, 22 for a record area shorter than the record, 1
//     for an open, a create or another function the routines do not take.
//   * A call whose argument list is not an ACCESS-CALL (too few areas, a
//     short common area or items) changes nothing and returns 1; when a
//     common area came first, the error flag and message text say so.
//   * An open file stays open in the routine's working data until a close
//     ("00001"), a CANCEL of the routine or the end of the session.
#pragma once

#include "platform/host/runtime.h"
#include "modules/system/rm_file.h"

namespace vq::sys {

// Serves one ACCESS-CALL on `file`; `routine` names it in messages.
int serve_access_call(call_args::Args args, RmFile& file, std::string_view routine);

}  // namespace vq::sys

// Declares the file-access routine NAME over the system file FILE, its
// file held in its working data.
#define VQ_SYSTEM_FILE_ROUTINE(NAME, FILE)                                                       \
    namespace {                                                                                  \
    struct vq_file_working_##NAME {                                                              \
        ::vq::sys::RmFile file{FILE};                                                            \
    };                                                                                           \
    int vq_access_##NAME(::vq::call_args::Args args, vq_file_working_##NAME& w) {                     \
        return ::vq::sys::serve_access_call(args, w.file, #NAME);                                \
    }                                                                                            \
    }                                                                                            \
    VQ_PROGRAM(NAME, vq_file_working_##NAME, vq_access_##NAME)
