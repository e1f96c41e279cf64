#include "procedures/transaction.h"

#include <cstdint>

namespace vq::tx {
namespace {

int session_call(direct::Items& items, ca::CommonArea c, int operation) {
    std::uint16_t length = 0;
    return direct::call(items, c, operation, nullptr, {}, length, {}, 0);
}

}  // namespace

int Unit::begin(direct::Items& items, ca::CommonArea c) {
    own_ = false;
    const int status = session_call(items, c, direct::kBeginTransaction);
    if (status == rm::kTransactionActive) return direct::kOk;  // the caller's transaction
    own_ = status == direct::kOk;
    return status;
}

int Unit::commit(direct::Items& items, ca::CommonArea c) {
    if (!own_) return direct::kOk;
    own_ = false;
    return session_call(items, c, direct::kEndTransaction);
}

void Unit::abort(direct::Items& items, ca::CommonArea c) {
    if (!own_) return;
    own_ = false;
    session_call(items, c, direct::kAbortTransaction);
}

}  // namespace vq::tx
