// One program call as one record-manager transaction: everything the call
// writes is kept, or none of it.
//
// A program called while its caller holds a transaction open joins that
// transaction (the begin answers 37): it then neither commits nor aborts,
// and a failure it reports through the error flag leaves the abort to the
// caller.  A program called with none open begins its own, commits it when
// its work is done and aborts it on a failure.  Every file the process
// touches meanwhile, the record-image log included, takes part.  The run
// log is written after the commit or abort, so it records the run and its
// message either way.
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
    // The abort of a transaction this program began; nothing when joined.
    void abort(ca::CommonArea c);
    bool own() const { return own_; }

private:
    bool own_ = false;
};

}  // namespace vq::tx
