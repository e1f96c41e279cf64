// What the operation driver OAHOR191 answers its caller besides the error
// flag and the message text.
//
// The return code is the run log's (0 when the driver's entry was
// written), except when the operation was posted and kept and the charge
// collection that follows its commit failed: then it is
// `kPostedChargeFailed`, with the error flag '1' and a message that says
// the operation is posted and which charge failed and why.  The charge
// stays queued for the next operation or run.  Any other flag '1' means
// nothing of the operation was kept.
#pragma once

namespace vq::operations {

// Distinct from every record-manager status a run log can answer.
inline constexpr int kPostedChargeFailed = 1000;

}  // namespace vq::operations
