// The main job: the interest every account of an institution has accrued
// as of the process date, computed through the interest call one account
// at a time, as the capitalisation runs do.  The engine's rate and
// movement files stay open from one account to the next (context
// "CAPITALIZACION") and are closed once at the end ("CIERRA-ARCHIVOS").
//
// What it promises
//   * The walk reads the accounts in key order from the institution's
//     first and ends on the first status other than 0 or on the next
//     institution.  Every account is handed to `on_account` once, computed
//     or not, in that order.
//   * Nothing is posted and no account is rewritten: the accrued interest
//     is taken from the account record the engine filled in.  A fixed-term
//     product's engine writes the interest of its schedule rows, as it
//     does in every accrual.
//   * The writes of the run (one run-log record per engine call, the
//     fixed-term rows) are committed in batches of 500 accounts: one disk
//     flush per batch instead of one per call.  A run stopped half way
//     keeps every batch it committed; a batch that cannot be committed is
//     counted, and the walk goes on.
//   * An engine failure is counted and reported with the engine's message;
//     the next account starts with a clear error flag.  A failed account's
//     interest stays out of the totals.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <tuple>

#include "layouts/account_record.h"
#include "layouts/common_area.h"
#include "layouts/decimal.h"

namespace vq::jobs {

struct Totals {
    long accounts = 0;
    Decimal balance{0, 2};
    Decimal interest{0, 2};
    void add(const Decimal& b, const Decimal& i);
};

// One account as the walk met it.
struct AccountOutcome {
    enum class Kind {
        Computed,        // the engine computed it
        Failed,          // the engine reported a failure: `message`
        NoProduct,       // no product record: not computed
        NoProductClass,  // no product-class record: not computed
        Left,            // a fixed-term account of a run without them
    };
    Kind kind;
    const account::Record& account;
    std::string_view routine;  // the engine routine called (Computed, Failed)
    Decimal opening;           // opening balance, or a fixed-term account's capital
    Decimal accrued;           // the accrued interest (Computed)
    std::string message;       // the engine's message (Failed)
};

struct AccrualRun {
    std::string institution = "0001";
    bool fixed_term = true;  // false: fixed-term accounts are left out
    std::function<void()> on_start;  // the account file answered the first read
    std::function<void(const AccountOutcome&)> on_account;
};

struct AccrualSummary {
    // Did the walk start?  When not, `walk_status` is the account routine's
    // answer to the first read and nothing else was done.
    bool started = false;
    std::string account_routine;
    int walk_status = 0;  // the status that ended the walk (9 at the end of file)

    long walked = 0;
    long failed = 0;
    long without_product = 0;
    long commit_failures = 0;
    std::map<std::string, long> by_routine;  // engine calls per routine, failed ones too
    std::map<std::string, Totals> by_currency;
    std::map<std::tuple<std::string, std::string, std::string>, Totals> by_office_product_currency;
    // Fixed-term accounts: the interest the engine wrote into their schedule
    // rows, and the interest already paid on the rows.
    std::map<std::string, Totals> fixed_term_by_currency;
    std::map<std::string, Decimal> fixed_term_paid_by_currency;

    long computed() const;       // engine calls, failed ones included
    bool walk_failed() const;    // ended on a status other than 0 and 9
    bool complete() const;       // every account computed and committed
};

AccrualSummary accrue_institution(ca::CommonArea c, const AccrualRun& run);

}  // namespace vq::jobs
