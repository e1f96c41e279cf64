// Inside the record manager: the process's transaction (operations 19, 20
// and 21) and the files that join it.
#pragma once

#include <memory>

#include "platform/rm/stored_file.h"

namespace vq::rm::detail {

// Inside a transaction every file joins it at its first use; the status.
int join_transaction(const std::shared_ptr<FileConn>& fc);

// Begin (19).
int op_begin_transaction();
// End (20) with `commit`, abort (21) without.
int op_end_transaction(bool commit);

}  // namespace vq::rm::detail
