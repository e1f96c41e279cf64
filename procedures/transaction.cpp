/*
 * Two flags record whether begin started a transaction or joined one, so that commit and abort
 * reach the record manager only where this unit may.
 */
#include "procedures/transaction.h"

#include "platform/rm/btrieve.h"

namespace vq::tx {

int Unit::begin(ca::CommonArea c) {
    own_ = false;
    joined_ = false;
    const int status = rm::begin_transaction(c);
    if (status == rm::kTransactionActive) {  // the caller's transaction
        joined_ = true;
        return rm::kOk;
    }
    own_ = status == rm::kOk;
    return status;
}

int Unit::commit(ca::CommonArea c) {
    joined_ = false;
    if (!own_) return rm::kOk;
    // Cleared before the call, so a later finish does nothing even when this commit fails.
    own_ = false;
    return rm::end_transaction(c);
}

void Unit::abort(ca::CommonArea c) {
    if (joined_) rm::doom_transaction();
    joined_ = false;
    if (!own_) return;
    own_ = false;
    rm::abort_transaction(c);
}

int Unit::finish(ca::CommonArea c, bool keep) {
    if (!own_) return rm::kOk;
    if (keep) return commit(c);
    abort(c);
    return rm::kOk;
}

}  // namespace vq::tx
