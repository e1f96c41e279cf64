// The error policy of the library: how a failure reaches the caller.
//
// A program never reports a failure as success.  There are three ways a
// failure travels, each for its own kind:
//
//   1. Statuses.  The record manager, the file-access routines and the
//      host's file routines answer a status or result.  The calling step
//      tests it in line: the statuses a step expects (the end of a walk, a
//      key not found, a lock waited out) are part of its procedure; any
//      other is an operating error (2).
//
//   2. The error flag.  An operating error (a record-manager status no
//      step handles in line, a refused call of another program, a failed
//      write) ends as the common area's error flag '1' with a message text
//      naming the program, the routine or file, the function, the status
//      and, where one was being worked, the account (`fail_status`,
//      `status_text`); the program then takes its close-down (files closed,
//      run log written) and returns.  The caller tests the flag after every
//      call and goes to its own close-down.  Numbered business messages go
//      through SCONR53 (procedures/messages.h); normal ends that a program
//      makes silent on purpose (nothing to do) stay silent.
//
//   3. Thrown errors.  What C++ throws (a decimal overflow or division by
//      zero, a failed allocation) is never caught inside a step.  A program
//      takes its close-down on the way out (`with_close_down`), and the
//      call boundary (host::call) turns the error into (2): error flag '1',
//      the message "<PROGRAM>: error no previsto: <what>", the program's
//      working data discarded, return code host::kThrownReturnCode.  An
//      amount that does not fit the field or working item it is moved into
//      throws FieldOverflow (layouts/overflow.h): the same way out, with
//      the message "<PROGRAM>: el importe ... no cabe en el campo ... de la
//      cuenta ..."; the unit of work that holds the account names it
//      (FieldOverflow::in_account) and is rolled back.  No
//      thrown error crosses a call between programs, and none reaches the
//      host command as anything but a failed call.
//
// abort() is only for a broken invariant of the code itself, never for
// data or an operating condition: a field outside its record, a program
// called without a common area by a caller that skipped its check, two
// entry points of one name, a file table that does not parse.  It prints
// what broke first.
#pragma once

#include <string>
#include <string_view>

#include "layouts/common_area.h"

namespace vq::failure {

// "OAHOR04: OAHOA04 funcion 00002 resultado 5 en la cuenta 0001-001-..."
// (without the account part when `account` is empty), cut to the message
// text's 200 characters, flag '1'.
std::string status_text(std::string_view program, std::string_view routine, int function, int status,
                        std::string_view account = {});
void fail_status(ca::CommonArea c, std::string_view program, std::string_view routine, int function, int status,
                     std::string_view account = {});

// Runs a program's `work`, then its `close_down` and returns what that
// returns; when an error is thrown inside the work, the close-down runs
// first and the error goes on to the call boundary (see 3 above).
template <class Work, class CloseDown>
int with_close_down(Work&& work, CloseDown&& close_down) {
    try {
        work();
    } catch (...) {
        close_down();
        throw;
    }
    return close_down();
}

// As above, for a program whose close-down after a completed run does more
// than it should after a thrown error (totals, batch files): a thrown error
// runs `on_error` instead (the files closed, the run's end stamped) and
// goes on to the call boundary.
template <class Work, class CloseDown, class OnError>
int with_close_down(Work&& work, CloseDown&& close_down, OnError&& on_error) {
    try {
        work();
    } catch (...) {
        on_error();
        throw;
    }
    return close_down();
}

}  // namespace vq::failure
