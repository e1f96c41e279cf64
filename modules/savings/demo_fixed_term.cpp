/*
 * Turns part of the demo bank's fixed-term deposits into cases for the due-interest and renewal
 * runs. A single walk over OAHOA02 remembers the first savings account met for each office and
 * currency, and decides from a deposit's number what to do with it. Some deposits are cut short to
 * mature on the process date, others have their latest due schedule row opened again, and those to
 * be paid into a savings account get an entry in OAHOA80. The walk depends on key order, as a
 * savings account is found only if it was read before the deposit. All changes share one
 * transaction.
 */
#include "modules/savings/demo_fixed_term.h"

#include <cstring>
#include <map>
#include <string_view>
#include <vector>

#include "layouts/account_record.h"
#include "layouts/dates.h"
#include "layouts/fixed_term_entry_record.h"
#include "layouts/schedule_record.h"
#include "modules/savings/file_access.h"
#include "platform/rm/btrieve.h"
#include "procedures/file_definitions.h"

namespace vq::savings {
namespace {

constexpr std::string_view kFixedTermProduct = "002";
constexpr std::string_view kSavingsProduct = "001";
constexpr int kEntryEvery = 3;
// Deposits whose number leaves 3 divided by 4 mature on the process date; of
// those, the ones whose number leaves 3 divided by 8 pay their interest to a
// credit account.
bool matures_today(std::int64_t number) { return number % 4 == 3; }
// Number 11 leaves 3 under both divisors, so it matures and gets an entry; number 7 leaves 3 by 4
// but 7 by 8, so it only matures. A number that passes this test also passes matures_today, which
// is why load asks it inside that branch.
bool matured_with_credit(std::int64_t number) { return number % 8 == 3; }

class FixedTermLoader {
public:
    FixedTermLoader(ca::CommonArea c, std::string& error)
        : c_(c), drive_(ca::drive_letter(c)), error_(error), process_(ca::process_date.text(c)) {}

    // A false from load undoes the changes to all four files together, so an entry is not left
    // without its reopened row.
    bool run() {
        int status = rm::begin_transaction(c_);
        if (status != rm::kOk) return failed("begin transaction", status);
        if (!load()) {
            rm::abort_transaction(c_);
            return false;
        }
        status = rm::end_transaction(c_);
        return status == rm::kOk || failed("end transaction", status);
    }

private:
    bool failed(const std::string& what, int status) {
        error_ = "demo bank: " + what + ": record manager status " + std::to_string(status);
        return false;
    }
    std::string path(const char* name) const { return file_definitions::windows_path(*file_definitions::find_file(name), drive_); }

    bool load() {
        rm::File accounts, accounts_110, entries, schedule;
        int status = accounts.open(path("OAHOA02"), c_);
        if (status != rm::kOk) return failed("OAHOA02", status);
        if ((status = accounts_110.open(path("OAHOA110"), c_)) != rm::kOk) return failed("OAHOA110", status);
        if ((status = entries.open(path("OAHOA80"), c_)) != rm::kOk) return failed("OAHOA80", status);
        if ((status = schedule.open(path("OAHOA87"), c_)) != rm::kOk) return failed("OAHOA87", status);
        // Key order: office, product, currency; a savings account of product
        // "001" comes before the deposits of its office.
        std::map<std::string, std::string> credit_of;  // office + currency -> account key
        // This record and the key buffer below are handed to mature, whose update of OAHOA02 acts
        // on the record last read here.
        account::Record a;
        std::uint8_t key[255];
        std::memset(key, ' ', sizeof key);
        for (int op = rm::kGetFirst;; op = rm::kGetNext) {
            status = accounts.call(op, a.span(), key, 0, c_);
            if (status == rm::kEndOfFile) return true;
            if (status != rm::kOk) return failed("OAHOA02", status);
            const std::string place = std::string(account::office.get(a)) + std::string(account::currency.get(a));
            if (account::product.get(a) == kSavingsProduct) {
                // emplace leaves an existing entry alone, so the first account in key order stays
                // the credit account of its office and currency.
                credit_of.emplace(place, std::string(account::key.get(a)));
                continue;
            }
            if (account::product.get(a) != kFixedTermProduct) continue;
            // A deposit opened on the process date has nothing due yet.
            if (account::accrual_start_date.text(a) == process_) continue;
            // There may be no credit account. A maturing deposit is still cut short then and
            // merely gets no entry, while the other deposits are skipped altogether.
            const auto credit = credit_of.find(place);
            if (matures_today(account::number.num(a))) {
                if (!mature(accounts, accounts_110, schedule, a, key)) return false;
                if (!matured_with_credit(account::number.num(a)) || credit == credit_of.end()) continue;
            } else {
                // Number 6 divides by 3 and leaves 2 by 4, so it comes here and passes; number 15
                // divides by 3 as well but leaves 3 by 4 and was taken by the branch above.
                if (account::interest_period.text(a) == "9999" || account::number.num(a) % kEntryEvery != 0 ||
                    credit == credit_of.end())
                    continue;
                if (!reopen_due_row(schedule, a)) return false;
            }
            fixed_term_entry::Record e;
            e.fill(' ');
            fixed_term_entry::account_key.set(e, account::key.get(a));
            // The entry takes the credit account's key without its first four characters. The
            // iterator is valid here because both branches above skip the deposit when no account
            // was found.
            fixed_term_entry::credit_account_part.set(e, std::string_view(credit->second).substr(4));
            if ((status = entries.insert(e.span(), c_)) != rm::kOk) return failed("OAHOA80", status);
        }
    }

    // The deposit's term cut short so that it matures on the process date:
    // the term in days up to it, the period end on it, the rows after it
    // gone and the row that holds it due on it, open, with the interest of
    // its days (capital x rate x days / 360, cut to the cent).
    bool mature(rm::File& accounts, rm::File& accounts_110, rm::File& schedule, account::Record& a,
                std::span<std::uint8_t> key) {
        const auto start = dates::parse_yyyymmdd(account::accrual_start_date.text(a));
        const auto process = dates::parse_yyyymmdd(process_);
        // A date that cannot be parsed leaves the deposit and its rows as they are and does not
        // stop the load.
        if (!start || !process) return true;
        const std::int64_t process_date = std::stoll(process_);
        // The start date itself is kept, so the term follows from it: a start of 20261201 and a
        // process date of 20261231 give 30 days.
        account::term_days.set(a, dates::days_between(*start, *process));
        account::maturity_date.set(a, process_date);
        account::next_period_end_date.set(a, process_date);
        int status = accounts.call(rm::kUpdate, a.span(), key, 0, c_);
        if (status != rm::kOk) return failed("OAHOA02", status);
        // The same account in the second account file.
        account::Record copy = a;
        std::uint8_t key_110[255];
        std::memset(key_110, ' ', sizeof key_110);
        std::memcpy(key_110, a.bytes, account::kKeySize);
        // Reading into copy makes the OAHOA110 record current while the new values in a stay
        // intact. The update then writes a whole, so both files end up with the same account
        // record.
        if ((status = accounts_110.call(rm::kGetEqual, copy.span(), key_110, 0, c_)) != rm::kOk)
            return failed("OAHOA110", status);
        if ((status = accounts_110.call(rm::kUpdate, a.span(), key_110, 0, c_)) != rm::kOk)
            return failed("OAHOA110", status);

        const std::string_view account_key = account::key.get(a);
        schedule::Record r;
        schedule::account_key.set(r, account_key);
        // Zero lies below any real date, so the first search lands on the deposit's earliest row.
        schedule::due_date.set(r, std::int64_t{0});
        // Each pass searches afresh by account and due date instead of stepping on, because the
        // body deletes and inserts rows. Each branch must therefore raise the due date in r, or
        // the search would return the same row again.
        for (status = schedule.call(rm::kGetGreaterOrEqual, r.span(), r.span(), 0, c_);
             status == rm::kOk && schedule::account_key.equals(r, account_key);
             status = schedule.call(rm::kGetGreaterOrEqual, r.span(), r.span(), 0, c_)) {
            if (schedule::due_date.text(r) < process_) {
                // The sum need not be a date: 20260131 becomes 20260132, which as a key still lies
                // just past the row.
                schedule::due_date.set(r, schedule::due_date.num(r) + 1);  // the next row
                continue;
            }
            if (schedule::due_date.text(r) == process_) {
                // A row that already ends on the process date: open again,
                // nothing paid, for the renewal.
                schedule::row_state.set(r, "1");
                schedule::interest_paid.set(r, Decimal(0, 2));
                schedule::payment_date.set(r, std::int64_t{0});
                if ((status = schedule.call(rm::kUpdate, r.span(), r.span(), 0, c_)) != rm::kOk)
                    return failed("OAHOA87", status);
                schedule::due_date.set(r, process_date + 1);
                continue;
            }
            // The row that holds the process date: deleted, and written
            // again ending on it; the later rows deleted.
            const bool holds_process = schedule::period_start_date.text(r) < process_;
            // Copied because r becomes the next search key, while the row still has to be written
            // back with its other fields kept.
            schedule::Record last = r;
            if ((status = schedule.call(rm::kDelete, r.span(), r.span(), 0, c_)) != rm::kOk)
                return failed("OAHOA87", status);
            if (holds_process) {
                const auto from = dates::parse_yyyymmdd(schedule::period_start_date.text(last));
                const std::int64_t days = from ? dates::days_between(*from, *process) : 0;
                // Evaluated from left to right, with the year's interest first: 1,000,000 balance
                // units and 500,000 rate units give 50,000, and 90 days of 360 make that 12,500,
                // stored as 125.00.
                const auto units = account::balance.get(a).units() *
                                           account::account_rate.get(a).units() / 10000000 * days / 360;
                schedule::due_date.set(last, process_date);
                schedule::row_state.set(last, "1");
                schedule::period_interest.set(last, Decimal(units, 2));
                schedule::interest_paid.set(last, Decimal(0, 2));
                schedule::payment_date.set(last, std::int64_t{0});
                if ((status = schedule.insert(last.span(), c_)) != rm::kOk) return failed("OAHOA87", status);
            }
            schedule::account_key.set(r, account_key);
            // Starts the next search past the row just written, so that only later rows are still
            // to be deleted.
            schedule::due_date.set(r, process_date + 1);
        }
        // kOk here means that the loop stopped at a row of another account; end of file means that
        // this deposit's rows were the last ones.
        return status == rm::kOk || status == rm::kEndOfFile || failed("OAHOA87", status);
    }

    // The deposit's latest row due by the process date, open again.
    bool reopen_due_row(rm::File& schedule, const account::Record& a) {
        // The loop reads one row too far before it stops, so latest keeps the last row that still
        // qualified.
        schedule::Record r, latest;
        bool found = false;
        const std::string_view key = account::key.get(a);
        schedule::account_key.set(r, key);
        schedule::due_date.set(r, std::int64_t{0});
        for (int op = rm::kGetGreaterOrEqual;; op = rm::kGetNext) {
            const int status = schedule.call(op, r.span(), r.span(), 0, c_);
            if (status != rm::kOk || !schedule::account_key.equals(r, key) ||
                schedule::due_date.text(r) > process_)
                break;
            latest = r;
            found = true;
        }
        // A deposit with no row due yet has nothing to open again; load still writes its entry.
        if (!found) return true;
        // The loop has moved on from this row. Reading it again by its key makes it current, as
        // the update changes the current record and would otherwise touch a later one.
        int status = schedule.call(rm::kGetEqual, latest.span(), latest.span(), 0, c_);
        if (status != rm::kOk) return failed("OAHOA87", status);
        schedule::row_state.set(latest, "1");
        schedule::interest_paid.set(latest, Decimal(0, 2));
        schedule::payment_date.set(latest, std::int64_t{0});
        status = schedule.call(rm::kUpdate, latest.span(), latest.span(), 0, c_);
        return status == rm::kOk || failed("OAHOA87", status);
    }

    ca::CommonArea c_;
    char drive_;
    std::string& error_;
    // Kept as yyyymmdd text, whose alphabetical order is also date order, so it compares directly
    // with the text of the date fields.
    std::string process_;
};

}  // namespace

bool load_demo_fixed_term(ca::CommonArea c, std::string& error) { return FixedTermLoader(c, error).run(); }

}  // namespace vq::savings
