// The daily close as the suite's close runs it: the runs of the
// capitalisation and dormancy, fixed-term and fee and deposit-insurance
// subsystems one after the other, each with the common area the suite
// gives it: the automatic-close marker "CIERRE AUTOMATICO" (so postings
// journal with origin 'Z'), the process date, the error flag '0', the
// message and the context word blank, and the run's own items.
//
// The order, and why (each run reads what the runs before it wrote):
//   1 OAHOR88   interest capitalisation of the accounts due on the date;
//               first, so that every later run sees the balances with the
//               period's interest in them.
//   2 OAHOT157A reclassification active/dormant: after the capitalisation,
//               so the balance it moves between the categories' ledger
//               accounts is the balance with the interest, and the
//               interest was posted under the category it was earned in.
//   3 OAHOT166A blocking of dormant accounts: moves no money; after the
//               reclassification, as the dormancy of the day stands.
//   4 OAHOT168A interest-payment block: reverses the capitalisation
//               movements OAHOR88 wrote since the account became dormant
//               (the day's included) and posts them per category, so it
//               comes after both OAHOR88 and the reclassification.
//   5 OAHOT153A renewal of the deposits maturing on the date: pays or
//               capitalises the term's interest, starts a new term and
//               deletes the term's provision record.
//   6 OAHOT152A periodic interest credit of the running deposits: after the
//               renewal, as a renewed deposit runs again and its new term's
//               rows are the credit's (for an interest period "9999" every
//               row is taken whatever its date); before it, a second close
//               of the day would find them and post.
//   7 OAHOT36A  provision of the fixed-term interest: last, on the terms as
//               they stand at the day's end: a renewed term is provisioned
//               from its new start, and what the credit paid is settled in
//               the rows it reads.  Before the renewal, a close started
//               again after a kill would provision the new terms of the
//               deposits renewed before the kill, which a close that never
//               failed does not.
//   8 OAHOR97   the deposit-insurance fund charge chain (OAHOR98, OAHOR99,
//               OAHOR100) with the bank's FSD-PARAMETER-BLOCK: before the
//               fees, as the fee of a balance range is taken on the balance
//               the charge leaves (after it, the charge would lower a
//               balance into a range with a fee that a second close of the
//               day would then charge).  Its base is rebuilt from the
//               month-end balances and is the same either way.
//   9 OAHOT32A  maintenance fee, and
//  10 OAHOT35A  the dormant accounts' fee: after the interest runs and the
//               insurance charge, on the day's last balance; the active
//               run first, so the dormant run's whole-balance rule (which
//               closes an account at zero) has the last word.
//               Each of the three prints its debit notes at its end (OAHOR99,
//               OAHOR57); the close then empties the debit-note queue, so
//               the next print holds only its own notes.  Notes waiting in
//               the queue before the chain (the day's charge collection
//               queues maintenance-charge notes) are printed first by
//               OAHOR57 as maintenance-charge notes, and emptied; its report
//               is listed with the chain's.
//
// When a run has work
//   * The runs 1 to 7 choose their accounts themselves by the date (due,
//     idle days, maturity, rows fallen due) and are called every day; a
//     run with nothing due does nothing.
//   * The fee runs charge every account they select each time they are
//     called, and the fee is monthly; the deposit-insurance charge averages
//     the balances of the three month ends before the process date's month
//     and is monthly too.  The close calls these three on the last day of
//     the month only, the month-end close.
//
// Started again
//   Each run takes up the accounts or groups not yet committed (a due
//   account capitalised moves its next date, a fee charged on the date is
//   passed over, a renewed term matures later, ...), so a close started
//   again on the same date after a failure or a kill calls the runs again
//   and nothing is posted twice.  A second close of the day posts no
//   movement; what the later runs of the first close made due to an
//   earlier run (an account that the day's interest credit made active
//   again is reclassified) is done then, as the next day's close would.
//   The deposit-insurance chain has no such rule (its base would be
//   rebuilt and every account charged again): the close runs it at most
//   once per base.  It keeps the base's work file
//   OAHOA44 and, once the chain has ended well, a line for the base in
//   "\VARQ\SISTEMAS\CIERRE-FSD.DAT"; a base already charged is not charged
//   again, and a base whose chain was started but did not end stops the
//   close with a message, for the bank's staff to see to.
//
// What it promises
//   * It stops at the first run that fails (return code other than 0 or
//     error flag other than '0') and gives that run's message; the runs
//     after it are listed as not made.
//   * Per run: the accounts it read and rewrote (its reads and updates of
//     the account file, counted through the record manager's call observer
//     while the run works, so a caller must not have one of its own set),
//     the movements of the process date it wrote with their credits and
//     debits (the movement file read by date before and after the run), the
//     reports it spooled and its time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "layouts/common_area.h"
#include "layouts/decimal.h"
#include "layouts/deposit_insurance_records.h"
#include "platform/host/session.h"

namespace vq::jobs {

// The deposit-insurance parameter block the close gives the chain (the
// demo bank's: rate, insured limit, the clients charged, vouchers posted).
struct InsuranceParameters {
    std::string rate = "0.4500";
    std::string limit = "100000.00";
    std::string client_charge = "S";
    std::string vouchers = "S";
    std::string kind = "F";
    std::string voucher_number = "000000";  // 000000: the counter's next
    std::string counterpart = "2911010101";
    std::string alternate = "4511090101";
    std::string office = "000";
};

// The FSD-PARAMETER-BLOCK of `p`; false, and nothing of the amounts set,
// when the rate, the limit or the voucher number does not fit its field.
bool build_insurance_block(const InsuranceParameters& p, fsd_block::Record& b);

// Deletes every record of a savings file through its routine, in one
// transaction, and closes it; the status that stopped it (0 when the file
// is empty).  `deleted`, when given, counts the records deleted.
int empty_savings_file(ca::CommonArea c, std::string_view routine, std::span<std::uint8_t> record,
                       std::size_t key_size, int* deleted = nullptr);

// A run of the close, in its order, with the reason for its place.
struct CloseStep {
    std::string_view program;
    std::string_view subsystem;  // "capitalisation and dormancy", ...
    std::string_view what;       // what the run does
};
const std::vector<CloseStep>& close_steps();

enum class RunOutcome {
    Done,      // called and ended well
    NotToday,  // its date rule does not apply on the process date
    Already,   // (deposit insurance) the base was charged before
    Failed,    // return code or error flag
    NotMade,   // a run before it failed
};

struct CloseRunLine {
    std::string program;
    RunOutcome outcome = RunOutcome::NotMade;
    std::string note;      // why it was not called, or the failure's message
    int return_code = 0;
    std::string error_flag = "0";
    long accounts_read = 0;     // reads of the account file
    long accounts_written = 0;  // rewrites of the account file
    long movements = 0;         // movements of its date written
    Decimal credits{0, 2};      // their credits ...
    Decimal debits{0, 2};       // ... and debits
    std::vector<std::string> reports;  // "number.mode" of each report it spooled
    double seconds = 0;
};

struct CloseResult {
    bool ok = false;
    std::vector<CloseRunLine> runs;  // every step, in order
};

struct CloseOptions {
    host::SessionOptions session;  // root, date, practice; the marker is set by the close
    InsuranceParameters insurance;
    // Called before each run is called (progress), and after it ended.
    std::function<void(const CloseStep&)> starting;
    std::function<void(const CloseRunLine&)> ended;
};

CloseResult run_daily_close(const CloseOptions& options);

// True on the days the run's date rule calls it (the fee runs and the
// insurance chain on the month's last day; the others always).
bool runs_on(std::string_view program, std::string_view process_date);

}  // namespace vq::jobs
