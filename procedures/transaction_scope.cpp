/*
 * Ties a transaction to an object's lifetime: the constructor begins or joins one, close settles
 * it from the failure flags, and the destructor undoes it if close never ran.
 */
#include "procedures/transaction_scope.h"

#include "platform/rm/btrieve.h"
#include "procedures/failure.h"

namespace vq::tx {

Scope::Scope(ca::CommonArea c, std::string_view program) : program_(program) {
    if (rm::transaction_active()) {
        open_ = true;  // joined: the owner ends it
        return;
    }
    status_ = rm::begin_transaction(c);
    owner_ = status_ == rm::kOk;
    open_ = owner_;
}

Scope::~Scope() {
    if (!open_) return;
    if (owner_) rm::abort_transaction();
    else rm::doom_transaction();
}

int Scope::close(ca::CommonArea c) {
    if (!open_) return status_;
    // Cleared first, so the destructor leaves a settled transaction alone and a second close only
    // returns the begin's status.
    open_ = false;
    const bool ok = !failed_ && ca::ok(c);
    if (!owner_) {
        if (!ok) rm::doom_transaction();
        return rm::kOk;
    }
    if (!ok) return rm::abort_transaction(c);
    const int status = rm::end_transaction(c);
    if (status != rm::kOk) ca::fail_status(c, program_, "TRANSACCION", rm::kEndTransaction, status);
    return status;
}

}  // namespace vq::tx
