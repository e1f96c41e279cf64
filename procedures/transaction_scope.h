// A program's unit of work on the record manager: the scoped transaction
// of the daily-close runs and of the operation driver.
//
// The rule: a program called while a transaction is open joins it; one
// called with none open is its own transaction; a failure (the error flag
// not '0' at close-down, or any status the program did not expect) rolls
// it all back; the run log still records the run and its message.
//
// Usage in a program (the scope lives for one call, on the stack):
//
//     run::start_up(c, w.frame, "OAHOR04");
//     tx::Scope scope(c, "OAHOR04");       // begins, or joins the caller's
//     if (scope.status() != rm::kOk) ...   // not even begun: fail the program
//     ... the program's work; a status it does not handle:
//         ca::fail_status(c, ...); scope.fail(); go to close-down ...
//     scope.close(c);                      // commits, or rolls back / dooms
//     return run::close_down(c, w.frame, {...});
//
// What it promises
//   * With no transaction open in the process, the scope begins one and is
//     its owner; with one open, it joins it and never ends it.
//   * `close` of an owner commits when nothing failed: the error flag is '0'
//     and `fail` was not called.  Otherwise it rolls the whole transaction
//     back.  A commit that fails (a full disk, a part of the transaction
//     that doomed it) sets the error flag '1' with a message naming the
//     program and the status (procedures/failure.h); nothing of the
//     transaction stays.
//   * `close` of a scope that joined dooms the transaction on failure
//     (rm::doom_transaction): whatever its owner does then, it rolls back
//     at its end, and a plain end (20) answers 2.
//   * A scope that goes without `close` (an early return, an exception)
//     counts as failed.
//   * The run log's entries join the transaction and outlive its rollback
//     (the run log's file keeps its inserts, rm::keep_inserts): the failed
//     run, and every run whose work was undone with it, stay on record
//     with their messages.
#pragma once

#include <string>
#include <string_view>

#include "layouts/common_area.h"

namespace vq::tx {

class Scope {
public:
    Scope(ca::CommonArea c, std::string_view program);
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    ~Scope();

    // 0 when the scope stands (begun or joined); the status of the begin
    // that failed otherwise (nothing was begun: the program fails).
    int status() const { return status_; }
    // Whether this scope began the transaction (and so ends it).
    bool owner() const { return owner_; }

    // A failure the error flag does not show (a status the program did not
    // expect): the scope's work must not commit.
    void fail() { failed_ = true; }
    bool failed() const { return failed_; }

    // The end, at the program's close-down (see above); the record
    // manager's status of the end, 0 for a joined scope.
    int close(ca::CommonArea c);

private:
    std::string program_;
    bool owner_ = false;
    bool open_ = false;
    bool failed_ = false;
    int status_ = 0;
};

}  // namespace vq::tx
