// OAHOR209A: interest of a fixed-term account for the interest provision,
// schedule row by schedule row.  Reached only through OAHOR209, which hands
// it every call made while the context word is "PROVISIONES", with the same
// seven INTEREST-CALL items.
//
// It walks the rows like OAHOR209 and writes each row's interest back, with
// these differences: the running period is computed up to the process date
// and the walk goes on to the account's last row; every paid row adds its
// paid interest to the incoming paid-interest total, whatever the maturity;
// amounts are cut to 2 decimals, and the day-by-day interest is accumulated
// unrounded; the term snapshot is written only when the term has none; the
// caller's product record comes back unchanged; the rows' last-update date
// is the process date.  It names itself "OAHOR209" in the run log and the
// common area.
//
// OAHOR209 does not release it, so only the run frame carries from one call
// to the next; every item of the computation starts afresh on each call.
#include "platform/host/runtime.h"
#include "procedures/run_frame.h"
#include "programa/interest/OAHOR209.h"

namespace vq::fixed_term {

// The rules of OAHOR209A, where they differ from OAHOR209's.
constexpr Rules kProvisionRules = {
    .name = "OAHOR209A",
    .variant = Variant::kProvision,
    .amounts = Round::Cut,
    .equal_shares_switch = false,
    .replaces_snapshot = false,
    .compares_minimum_term = false,
    .clears_paid_total = false,
    .passes_closed_rows_only_when_matured = false,
    .accrues_to_process_date = true,
    .compounds_in_cents = false,
    .settlement_steps_term = false,
    .hands_back_base_rate = false,
    .stamps_system_date = false,
    .day_count_mode = true,
};

namespace {

struct ProvisionWorking {
    run::Frame frame;
};

int oahor209a(call_args::Args args, ProvisionWorking& w) { return interest_call(args, w.frame, kProvisionRules); }

}  // namespace
}  // namespace vq::fixed_term

VQ_PROGRAM(OAHOR209A, vq::fixed_term::ProvisionWorking, vq::fixed_term::oahor209a)
