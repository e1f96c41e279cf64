#include "procedures/transaction.h"

#include "platform/rm/btrieve.h"

namespace vq::tx {

int Unit::begin(ca::CommonArea c) {
    own_ = false;
    const int status = rm::begin_transaction(c);
    if (status == rm::kTransactionActive) return rm::kOk;  // the caller's transaction
    own_ = status == rm::kOk;
    return status;
}

int Unit::commit(ca::CommonArea c) {
    if (!own_) return rm::kOk;
    own_ = false;
    return rm::end_transaction(c);
}

void Unit::abort(ca::CommonArea c) {
    if (!own_) return;
    own_ = false;
    rm::abort_transaction(c);
}

}  // namespace vq::tx
