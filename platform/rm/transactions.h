// Inside the record manager: the process's transaction (operations 19, 20
// and 21) over the stores it touches, and the writes made outside one.
#pragma once

#include <memory>

#include "platform/rm/store.h"

namespace vq::rm::detail {

// Inside a transaction every store joins it at its first use (its write
// transaction begins); the status.  Outside one, nothing.
int join_transaction(const std::shared_ptr<Store>& store);

// A write of one operation: inside the transaction it joins it, outside it
// is a write transaction of its own, committed by `finish`.
class WriteScope {
public:
    explicit WriteScope(const std::shared_ptr<Store>& store);
    ~WriteScope();
    int status() const { return status_; }
    // Commits an own write transaction when `ok` (rolls it back when not);
    // the status of the commit.  Inside the process's transaction, 0.
    int finish(bool ok);

private:
    Store& store_;
    bool own_ = false;
    bool open_ = false;
    int status_;
};

// Begin (19).
int op_begin_transaction();
// End (20) with `commit`, abort (21) without.
int op_end_transaction(bool commit);

}  // namespace vq::rm::detail
