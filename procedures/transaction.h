// One program call as one record-manager transaction: everything the call
// writes is kept, or none of it.  The one unit of work of the programs
// (daily-close runs, postings, the operation driver).
//
// What it promises
//   * A program called with no transaction open in the process begins its
//     own (`begin`), commits it when its work is done (`commit`) and rolls
//     it back on a failure (`abort`): every file the process touches
//     meanwhile, over every file of the root, is one commit.
//   * A program called while its caller holds a transaction open joins it
//     (the begin answers 37, taken as 0): it then never ends it.  Its
//     `abort` dooms the caller's transaction (rm::doom_transaction): the
//     caller's abort rolls it back as before, and a caller that ends it
//     anyway gets 2 and nothing of it is kept, so the failed program's
//     partial writes never ride on the caller's commit.
//   * The run log's entries join the transaction and outlive its rollback
//     (the run log's file keeps its inserts, rm::keep_inserts): a failed
//     run, and every run whose work was undone with it, stay on record
//     with their messages.
#pragma once

#include "layouts/common_area.h"

namespace vq::tx {

class Unit {
public:
    // Begins the program's transaction, or joins the caller's; the status
    // of the begin (0 also when joined).
    int begin(ca::CommonArea c);
    // The end (commit) of a transaction this program began; 0 when it
    // joined one or began none.
    int commit(ca::CommonArea c);
    // The abort of a transaction this program began; when it joined one,
    // dooms it (above).
    void abort(ca::CommonArea c);
    // The end of the unit at a program's close-down: a transaction this
    // program began is committed when `keep`, else rolled back; the status
    // of the commit (0 when rolled back, joined or none began).
    int finish(ca::CommonArea c, bool keep);
    bool own() const { return own_; }

private:
    bool own_ = false;
    bool joined_ = false;
};

}  // namespace vq::tx
