/*
 * Walks the accounts of one institution in key order, has the interest call compute them, and
 * gathers counts and totals into a summary. Each account is first matched with its product and
 * class, then skipped, computed or counted as failed, and reported through the optional callback.
 * The work is grouped into transactions that span many accounts. One account's failure does not
 * stop the walk; the summary's tests tell afterwards whether the run was whole. The engine's files
 * and the reader's are closed once the last transaction has ended.
 */
#include "tools/jobs/accrual_job.h"

#include <cstring>

#include "layouts/product_records.h"
#include "platform/rm/btrieve.h"
#include "procedures/access_call.h"
#include "procedures/interest_call.h"
#include "tools/jobs/account_records.h"

namespace vq::jobs {
namespace {

// Accounts walked per transaction, skipped ones included. A walk of 1,200 commits after 500 and
// 1,000, and the last 200 after the loop.
constexpr long kBatchAccounts = 500;

// The engine was called with its files kept open: one closing call to each
// routine that computed an account.
void close_engine_files(ca::CommonArea c, const std::string& institution, const AccrualSummary& s) {
    // Records that name no account: OAHOR141 sets up its trace on this call
    // too, and must not empty a real account's trace file.
    account::Record blank_account;
    account::key.set(blank_account, institution + std::string(account::kKeySize - account::institution.width, '0'));
    product::Record blank_product;
    product_class::Record blank_class;
    interest_call::WorkAmount amount;
    for (std::string_view routine : {interest_call::kDailyCompounding, interest_call::kNominalEffective}) {
        // A routine with no count was not called in this run and gets no close.
        if (s.by_routine.count(std::string(routine)) == 0) continue;
        // The context turns the call into a close. It is cleared again so that the next call on
        // this common area is not taken for one.
        ca::set_context(c, ca::kCloseFiles);
        interest_call::call_routine(routine, {c, blank_product, blank_account, blank_class,
                                         fld::Bytes(amount.bytes, interest_call::kWorkAmountSize)});
        ca::clear_context(c);
    }
}

}  // namespace

void Totals::add(const Decimal& b, const Decimal& i) {
    ++accounts;
    balance += b;
    interest += i;
}

long AccrualSummary::computed() const {
    long n = 0;
    // Accounts are counted by routine before their outcome is known, so the sum includes those
    // that failed.
    for (const auto& [routine, count] : by_routine) n += count;
    return n;
}

bool AccrualSummary::walk_failed() const {
    // kOk is a normal end too: the walk stops at the first account of another institution, whose
    // read succeeded.
    return walk_status != rm::kOk && walk_status != rm::kEndOfFile;
}

bool AccrualSummary::complete() const {
    // Fixed-term accounts left out on request do not count against the run.
    return started && !walk_failed() && failed == 0 && without_product == 0 && commit_failures == 0;
}

AccrualSummary accrue_institution(ca::CommonArea c, const AccrualRun& run) {
    AccrualSummary s;
    AccountRecords files(c);
    s.account_routine = files.account_routine();
    account::Record acc;
    product::Record product_copy;

    int result = files.first_of(run.institution, acc);
    s.walk_status = result;
    // Other results return before on_start and before a transaction is begun, with `started` still
    // false; the destructor of `files` sends the close.
    if (result != rm::kOk && result != rm::kEndOfFile && result != rm::kKeyNotFound) return s;
    s.started = true;
    if (run.on_start) run.on_start();

    // Reads `acc` as it stands at the call, so an account must be reported before the next one is
    // read over it.
    auto report = [&](AccountOutcome::Kind kind, std::string_view routine, const Decimal& opening,
                      const Decimal& accrued, std::string message) {
        if (run.on_account) run.on_account(AccountOutcome{kind, acc, routine, opening, accrued, std::move(message)});
    };

    // If no transaction can be begun the walk goes on without one, and the batch step below, which
    // depends on in_batch, does not try again.
    bool in_batch = rm::begin_transaction(c) == 0;
    while (result == rm::kOk && account::institution.equals(acc, run.institution)) {
        const auto found = files.read_product(acc);
        // The class record is looked at just when both reads succeeded; otherwise it does not
        // describe this account.
        const bool fixed_term =
            found == AccountRecords::Found::Both &&
            product_class::product_class.equals(files.product_class(), product_class::kFixedTerm);
        if (found != AccountRecords::Found::Both) {
            ++s.without_product;
            report(found == AccountRecords::Found::NoProduct ? AccountOutcome::Kind::NoProduct
                                                             : AccountOutcome::Kind::NoProductClass,
                   {}, Decimal(0, 2), Decimal(0, 2), {});
        } else if (fixed_term && !run.fixed_term) {
            // Counted in `walked` alone, with zero amounts reported.
            report(AccountOutcome::Kind::Left, {}, Decimal(0, 2), Decimal(0, 2), {});
        } else {
            // The engine may use the product record as scratch; each call
            // gets the record as read.
            std::memcpy(product_copy.bytes, files.product().bytes, product::kSize);
            product_class::Record& product_class = files.product_class();
            // Chosen before accrue runs, while the product copy is still as read.
            const std::string_view routine = interest_call::choose_routine(product_copy, product_class);
            ca::set_context(c, ca::kCapitalisation);
            interest_call::accrue(c, product_copy, acc, product_class);
            ca::clear_context(c);
            // Counted even if the call failed, so that close_engine_files still closes a routine
            // whose calls all failed.
            ++s.by_routine[std::string(routine)];
            // The message is handed on before it is blanked. An error flag left set could make the
            // next account look failed as well.
            if (!ca::ok(c)) {
                ++s.failed;
                report(AccountOutcome::Kind::Failed, routine, Decimal(0, 2), Decimal(0, 2),
                       ca::message_text.str(c));
                // The failure is reported; the next account starts clean.
                ca::error_flag.set(c, "0");
                ca::message_text.set(c, "");
            } else {
                // Taken from the account as the engine left it: the balance for a fixed-term
                // account, the period's opening balance for the others.
                const Decimal opening =
                    fixed_term ? account::balance.get(acc) : account::period_opening_balance.get(acc);
                const Decimal accrued = interest_call::accrued_interest(acc);
                const std::string currency(account::currency.get(acc));
                s.by_currency[currency].add(opening, accrued);
                if (routine == interest_call::kFixedTerm) {
                    s.fixed_term_by_currency[currency].add(opening, accrued);
                    // Starts a currency at 0.00 on its first account and leaves a running total
                    // alone: settled amounts of 10.00 and 5.50 give 10.00, then 15.50.
                    auto paid = s.fixed_term_paid_by_currency.try_emplace(currency, Decimal(0, 2)).first;
                    paid->second += account::settled_amount.get(acc);
                }
                // The same two figures go into by_currency, so the entries here for a currency add
                // up to its total there.
                s.by_office_product_currency[{std::string(account::office.get(acc)),
                                              std::string(account::product.get(acc)), currency}]
                    .add(opening, accrued);
                report(AccountOutcome::Kind::Computed, routine, opening, accrued, {});
            }
        }
        ++s.walked;
        // Runs after the account's work and before the next read, so no account is split between
        // two transactions. A failed commit is counted and the walk goes on.
        if (in_batch && s.walked % kBatchAccounts == 0) {
            if (rm::end_transaction(c) != 0) ++s.commit_failures;
            in_batch = rm::begin_transaction(c) == 0;
        }
        result = files.next(acc);
    }
    // Ends the last, usually partial, batch.
    if (in_batch && rm::end_transaction(c) != 0) ++s.commit_failures;
    // Replaces the first read's result with the one that ended the loop, which walk_failed judges.
    s.walk_status = result;

    close_engine_files(c, run.institution, s);
    files.close();
    return s;
}

}  // namespace vq::jobs
