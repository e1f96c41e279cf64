/*
 * Calls a fixed sequence of batch programs in one host session and fills one result line per
 * program. run_daily_close walks the table of close_steps, asks runs_on about the date, and
 * measures a run by comparing the day's movements and the spooled reports before and after it,
 * while an observer counts the account file's calls. The deposit-insurance step also rests on two
 * things kept on disk between closes: the base held in OAHOA44 and the line in the marker file.
 * The first failure leaves the loop, and the steps after it are reported as not made.
 */
#include "tools/jobs/daily_close.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "layouts/common_area.h"
#include "layouts/dates.h"
#include "layouts/deposit_insurance_records.h"
#include "layouts/fee_records.h"
#include "layouts/fields.h"
#include "layouts/movement_record.h"
#include "modules/savings/file_access.h"
#include "platform/host/paths.h"
#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"
#include "procedures/access_call.h"
#include "procedures/spool.h"
#include "programa/charges/deposit_insurance.h"

namespace vq::jobs {
namespace {

constexpr std::string_view kInsurance = "OAHOR97";
constexpr std::string_view kFeeActive = "OAHOT32A";
constexpr std::string_view kFeeDormant = "OAHOT35A";
constexpr std::string_view kDebitNotes = "OAHOA35";
constexpr std::string_view kNotePrint = "OAHOR57";
constexpr std::string_view kInsuranceMarker = "\\VARQ\\SISTEMAS\\CIERRE-FSD.DAT";

// A record-manager file opened for reading by the close itself.
class Reader {
public:
    // A failed open is remembered, not thrown, so a caller tests ok() before it reads. The record
    // size fixes the buffer that each read fills.
    Reader(const std::string& path, std::size_t record_size, std::size_t key_size = 255)
        : data_(record_size, ' '), key_(key_size, ' ') {
        ok_ = file_.open(path) == rm::kOk;
    }
    bool ok() const { return ok_; }
    bool first() { return file_.call(rm::kGetFirst, data_, key_, 0) == rm::kOk; }
    // The key number must be the one the first read was positioned with, as the walk goes on along
    // that key.
    bool next(int key_number = 0) { return file_.call(rm::kGetNext, data_, key_, key_number) == rm::kOk; }
    // Finds the first record at or after a key prefix. The rest of the key buffer is binary zero,
    // the lowest byte value, so institution "0001" with date "20240131" fills 12 bytes and the
    // search starts before the earliest time of that day. A key longer than the buffer is cut.
    bool greater_or_equal(std::string_view key, int key_number) {
        std::fill(key_.begin(), key_.end(), std::uint8_t{0});
        std::memcpy(key_.data(), key.data(), std::min(key.size(), key_.size()));
        return file_.call(rm::kGetGreaterOrEqual, data_, key_, key_number) == rm::kOk;
    }
    // A view of the read buffer: the next read overwrites what it shows.
    std::span<const std::uint8_t> record() const { return data_; }

private:
    rm::File file_;
    std::vector<std::uint8_t> data_, key_;
    bool ok_ = false;
};

std::string drive_path(char drive, std::string_view tail) { return std::string(1, drive) + ":" + std::string(tail); }

// The movements of one date of the institution: count, credits, debits
// (the movement file's key 4 begins with institution, date and time).
struct DayMovements {
    long count = 0;
    Decimal credits{0, 2}, debits{0, 2};
};

// Seeks to the institution and date on key 4 and sums until either changes. A file that does not
// open gives zeros, the same as a day without movements.
DayMovements day_movements(const host::SessionOptions& so, const std::string& date) {
    DayMovements d;
    Reader movements(drive_path(so.drive, "\\VARQ\\DATOS\\OAHOA04.DAT"), movement::kSize, 64);
    if (!movements.ok()) return d;
    const std::string from = so.institution + date;
    for (bool found = movements.greater_or_equal(from, 4); found; found = movements.next(4)) {
        auto m = movements.record();
        // Key order puts the day's records together, so the first foreign one ends the walk. The
        // comparison takes four bytes, so the institution code must have at least four characters.
        if (std::memcmp(m.data(), so.institution.data(), 4) != 0 || movement::movement_date.text(m) != date) break;
        ++d.count;
        const Decimal amount = movement::amount.get(m);
        // Whatever is not classed as a debit is added to the credits.
        if (movement::debit_credit_class.get(m) == movement::kDebit)
            d.debits = d.debits + amount;
        else
            d.credits = d.credits + amount;
    }
    return d;
}

// The numbers of the reports of run mode `mode` in the spool.
std::set<long> spooled_reports(const host::SessionOptions& so, char mode) {
    // A set, so that headers repeating a number count once and the caller can test membership when
    // it looks for new reports.
    std::set<long> numbers;
    Reader headers(drive_path(so.drive, "\\VARQ\\SPOOL\\SPOLA01.DAT"), spool::header::kSize);
    for (bool found = headers.ok() && headers.first(); found; found = headers.next()) {
        auto h = headers.record();
        const long n = static_cast<long>(spool::header::report_number.num(h));
        // Number 0 is passed over as no report, and reports of another run mode are left out.
        if (n != 0 && spool::header::run_mode.get(h)[0] == mode) numbers.insert(n);
    }
    return numbers;
}

bool queue_has_notes(const host::SessionOptions& so) {
    // A queue file that cannot be opened counts as having no notes.
    Reader queue(drive_path(so.drive, "\\VARQ\\DATOS\\OAHOA35.DAT"), debit_note::kSize);
    return queue.ok() && queue.first();
}

// The month-end date 1 of the base the work file OAHOA44 holds; empty when
// it holds none.
std::string base_in_work_file(const host::SessionOptions& so) {
    Reader work(drive_path(so.drive, "\\VARQ\\DATOS\\OAHOA44.DAT"), deposit_insurance::kSize);
    // The first record speaks for the whole file. An unopened or empty file gives an empty string,
    // which the caller takes as no charge under way.
    if (!work.ok() || !work.first()) return {};
    return std::string(deposit_insurance::month_end_1.text(work.record()));
}

// The bases the chain has charged in full, one line each: "BASE yyyymmdd".
std::filesystem::path marker_path(const host::SessionOptions& so) {
    const std::string host_path = drive_path(so.drive, kInsuranceMarker);
    // When the host path does not resolve, the same place is built under the data root. Reading
    // and writing the marker both come through here, so they agree on the file.
    if (auto p = host::resolve_path(host_path)) return *p;
    return so.data_root / "VARQ" / "SISTEMAS" / "CIERRE-FSD.DAT";
}

bool base_charged(const host::SessionOptions& so, const std::string& base) {
    std::ifstream in(marker_path(so));
    // The whole line must match. A marker file that does not exist yet yields no lines, hence
    // false.
    for (std::string line; std::getline(in, line);)
        if (line == "BASE " + base) return true;
    return false;
}

bool mark_base_charged(const host::SessionOptions& so, const std::string& base) {
    // Append mode creates the file when needed and keeps the bases recorded before.
    std::ofstream out(marker_path(so), std::ios::app);
    out << "BASE " << base << "\n";
    // Flushed before the stream is tested: a write error still held in the buffer would otherwise
    // show up only at closing, after true had been returned.
    out.flush();
    return static_cast<bool>(out);
}

// Counts the account file's reads and rewrites while a run works.
struct AccountCalls {
    long reads = 0, writes = 0;
    // The path is put in upper case so that its spelling does not matter, and the dot after the
    // name keeps longer file names from matching.
    static bool account_file(std::string_view path) {
        const std::string p = fld::upper_case(path);
        return p.find("OAHOA02.") != std::string::npos || p.find("OAHOA110.") != std::string::npos;
    }
    void see(int op, std::string_view path) {
        // Reduces an operation code to its base: the hundreds go first, then 50 if it is there. So
        // 213, 63 and 13 are all counted as 13.
        int base = op % 100;
        if (base >= 50) base -= 50;
        if (!account_file(path)) return;
        if (base == rm::kUpdate)
            ++writes;
        else if ((base >= rm::kGetEqual && base <= rm::kGetLast) || base == 23 || base == 24 || base == 33 ||
                 base == 35)
            ++reads;
    }
};

// The runs share one common area, so the flag, message and context one of them leaves must be
// cleared before the next call, or they would be taken for that call's own.
void fresh_call_items(ca::CommonArea c) {
    ca::error_flag.set(c, "0");
    ca::message_text.set(c, "");
    ca::clear_context(c);
}

}  // namespace

// The table's order is the order of execution, and run_daily_close pairs its result lines with it
// by position.
const std::vector<CloseStep>& close_steps() {
    static const std::vector<CloseStep> steps = {
        {"OAHOR88", "capitalisation and dormancy", "interest capitalisation of the accounts due"},
        {"OAHOT157A", "capitalisation and dormancy", "reclassification of dormant accounts"},
        {"OAHOT166A", "capitalisation and dormancy", "blocking of dormant accounts"},
        {"OAHOT168A", "capitalisation and dormancy", "interest-payment block of dormant accounts"},
        {"OAHOT153A", "fixed-term deposits", "renewal of the deposits maturing"},
        {"OAHOT152A", "fixed-term deposits", "periodic interest credit"},
        {"OAHOT36A", "fixed-term deposits", "interest provision"},
        {"OAHOR97", "fees and deposit insurance", "deposit-insurance fund charge (OAHOR98, OAHOR99, OAHOR100)"},
        {"OAHOT32A", "fees and deposit insurance", "maintenance fee, with its debit notes"},
        {"OAHOT35A", "fees and deposit insurance", "maintenance fee of dormant accounts, with its debit notes"},
    };
    return steps;
}

// A date that does not parse gives false for any program, so such a close calls nothing. For the
// month-end programs 20240229 gives true, as day 29 equals the month's 29 days, and 20240228 gives
// false.
bool runs_on(std::string_view program, std::string_view process_date) {
    const auto d = dates::parse_yyyymmdd(process_date);
    if (!d) return false;
    if (program == kFeeActive || program == kFeeDormant || program == kInsurance)
        return d->day == dates::days_in_month(d->year, d->month);
    return true;
}

bool build_insurance_block(const InsuranceParameters& p, fsd_block::Record& b) {
    b.fill(' ');
    const Decimal rate = Decimal::parse(p.rate), number = Decimal::parse(p.voucher_number),
                  limit = Decimal::parse(p.limit);
    // All three amounts are tested before the first is stored. On false the block has already been
    // filled with blanks.
    if (!fsd_block::rate.fits(rate) || !fsd_block::voucher_number.fits(number) || !fsd_block::insured_limit.fits(limit))
        return false;
    fsd_block::rate.set(b, rate);
    fsd_block::voucher_switch.set(b, p.vouchers);
    fsd_block::voucher_kind.set(b, p.kind);
    fsd_block::voucher_number.set(b, number);
    fsd_block::counterpart_ledger.set(b, p.counterpart);
    fsd_block::insured_limit.set(b, limit);
    fsd_block::client_charge.set(b, p.client_charge);
    // The office is padded with zeros on the left to three characters: "7" becomes "007", and an
    // empty office becomes "000".
    fsd_block::office_filter.set(b, std::string(3 - std::min<std::size_t>(3, p.office.size()), '0') + p.office);
    fsd_block::alternate_ledger.set(b, p.alternate);
    return true;
}

int empty_savings_file(ca::CommonArea c, std::string_view routine, std::span<std::uint8_t> record,
                       std::size_t key_size, int* deleted) {
    // Set before anything can fail, so the caller's count is defined even when the transaction
    // does not begin.
    if (deleted) *deleted = 0;
    int status = rm::begin_transaction(c);
    if (status != rm::kOk) return status;
    for (;;) {
        // The key is the first key_size bytes of the record area, so the area must be at least
        // that long. The previous read left a record there; the key is reset to zeros each time
        // round, and the search starts again from the front of what is left.
        std::fill(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(key_size), std::uint8_t{'0'});
        status = access::call(c, routine, rm::kGetGreaterOrEqual, record, {}, 0, 0);
        // Both answers mean there is nothing left to delete, so a file that is not there counts as
        // empty. The status is then replaced by that of the commit and neither answer reaches the
        // caller.
        if (status == rm::kNotOpen || status == rm::kEndOfFile) break;
        if (status == rm::kOk) status = access::call(c, routine, rm::kDelete, record, {}, 0, 0);
        // Catches a failed read as well as a failed delete. The deletes so far are rolled back,
        // and the status returned is the one that stopped the loop, not that of the abort or the
        // close.
        if (status != rm::kOk) {
            rm::abort_transaction(c);
            access::call(c, routine, rm::kClose, record, {}, 9999, 0);
            return status;
        }
        if (deleted) ++*deleted;
    }
    status = rm::end_transaction(c);
    access::call(c, routine, rm::kClose, record, {}, 9999, 0);
    return status;
}

CloseResult run_daily_close(const CloseOptions& options) {
    host::SessionOptions so = options.session;
    so.automatic_close = true;
    CloseResult result;
    // Each step gets its line beforehand, with the default outcome NotMade, so the result lists
    // them all wherever the close stops.
    for (const CloseStep& s : close_steps()) result.runs.push_back(CloseRunLine{std::string(s.program)});

    host::Session session(so);
    ca::CommonArea c = session.ca();
    const std::string date = so.process_date;
    // This date identifies the base both in the marker file and in OAHOA44.
    const std::string insurance_base = insurance::month_ends(date)[0];

    // Declared outside the loop because the tail below needs the position where it stopped.
    std::size_t at = 0;
    bool stopped = false;
    for (; at < result.runs.size(); ++at) {
        const CloseStep& step = close_steps()[at];
        CloseRunLine& line = result.runs[at];
        if (!runs_on(step.program, date)) {
            line.outcome = RunOutcome::NotToday;
            line.note = "its day is the last of the month";
            if (options.ended) options.ended(line);
            continue;
        }
        const bool insurance = step.program == kInsurance;
        fsd_block::Record block;
        if (insurance) {
            // The marker must be asked before the work file. OAHOA44 still holds the base after a
            // charge that ended well, so the other order would report a finished base as one that
            // did not end.
            if (base_charged(so, insurance_base)) {
                line.outcome = RunOutcome::Already;
                line.note = "the base of the month ends to " + insurance_base + " was charged before";
                if (options.ended) options.ended(line);
                continue;
            }
            const std::string held = base_in_work_file(so);
            if (held == insurance_base) {
                line.outcome = RunOutcome::Failed;
                line.error_flag = "1";
                line.note = "the deposit-insurance charge of the base to " + insurance_base +
                            " was started before and did not end (OAHOA44 holds its base); it is not run again, "
                            "as it would charge again the accounts it charged";
                stopped = true;
                if (options.ended) options.ended(line);
                break;
            }
            deposit_insurance::Record work;
            // Removes an earlier base's records. This comes before the parameters are judged, so a
            // close refused for its parameters leaves no base behind and can be started again once
            // they are corrected.
            const int emptied = empty_savings_file(c, deposit_insurance::kRoutine, work.span(), 21);
            if (!build_insurance_block(options.insurance, block) || emptied != rm::kOk) {
                line.outcome = RunOutcome::Failed;
                line.error_flag = "1";
                line.note = emptied != rm::kOk ? "the work file OAHOA44 could not be emptied (result " +
                                                     std::to_string(emptied) + ")"
                                               : "the deposit-insurance parameters do not fit their block";
                savings::close_all_files(c);
                stopped = true;
                if (options.ended) options.ended(line);
                break;
            }
        }
        // Reached only by a step that passed the checks above; a step skipped or refused there
        // gets `ended` without `starting`.
        if (options.starting) options.starting(step);

        const std::string& movement_date = date;
        // Both snapshots are taken before the waiting notes are printed, so that print's report is
        // listed with this step's.
        const DayMovements before = day_movements(so, movement_date);
        const std::set<long> reports_before = spooled_reports(so, so.run_mode);
        // Notes already waiting in the queue (the day's charge collection
        // queues its own) are maintenance-charge notes: they print as such
        // before the chain, whose print takes every note of the queue.
        if (insurance && queue_has_notes(so)) {
            fresh_call_items(c);
            const int printed = host::run_outermost(kNotePrint, {session.area()});
            host::cancel(kNotePrint);
            savings::close_all_files(c);
            debit_note::Record note;
            // The queue is emptied only after a good print; otherwise `emptied` stays kOk and the
            // notes remain for the next attempt.
            const int emptied = printed == 0 && ca::ok(c) ? empty_savings_file(c, kDebitNotes, note.span(), 21) : rm::kOk;
            savings::close_all_files(c);
            if (printed != 0 || !ca::ok(c) || emptied != rm::kOk) {
                line.outcome = RunOutcome::Failed;
                line.return_code = printed;
                line.error_flag = std::string(ca::error_flag.get(c));
                // A nonzero return code or a failed emptying can leave the flag at '0'; the line
                // must still read as failed.
                if (line.error_flag == "0") line.error_flag = "1";
                line.note = "the debit notes waiting in OAHOA35 could not be printed and emptied before the "
                            "deposit-insurance charge: " +
                            (emptied != rm::kOk ? "result " + std::to_string(emptied) : ca::message_text.str(c));
                stopped = true;
                if (options.ended) options.ended(line);
                break;
            }
        }
        // Declared before the watch because the observer holds a reference to it and must be gone
        // first.
        AccountCalls calls;
        // Watching the record manager's calls for the run's length only,
        // whatever way the run ends.
        struct Watch {
            explicit Watch(AccountCalls& calls) {
                rm::set_call_observer([&calls](int op, std::string_view path, int) { calls.see(op, path); });
            }
            ~Watch() { rm::set_call_observer({}); }
            Watch(const Watch&) = delete;
            Watch& operator=(const Watch&) = delete;
        };
        // Held by pointer so that the watch can be ended early by reset(); if the run throws, the
        // pointer's destructor still removes the observer.
        auto watch = std::make_unique<Watch>(calls);
        // Needed again here even after the note print, which used the same common area.
        fresh_call_items(c);
        const auto started = std::chrono::steady_clock::now();
        line.return_code = insurance ? host::run_outermost(step.program, {session.area(), call_args::area(block.span())})
                                     : host::run_outermost(step.program, {session.area()});
        host::cancel(step.program);
        savings::close_all_files(c);
        line.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        watch.reset();
        line.accounts_read = calls.reads;
        line.accounts_written = calls.writes;
        line.error_flag = std::string(ca::error_flag.get(c));
        // Judged now, before the queue is emptied through the same common area.
        const bool ok = line.return_code == 0 && ca::ok(c);

        const DayMovements after = day_movements(so, movement_date);
        // With 1200 movements of the date before the run and 1260 after it, the run is credited
        // with 60.
        line.movements = after.count - before.count;
        line.credits = after.credits - before.credits;
        line.debits = after.debits - before.debits;
        for (long n : spooled_reports(so, so.run_mode))
            if (!reports_before.contains(n)) line.reports.push_back(std::to_string(n) + "." + so.run_mode);

        // For the insurance chain no marker is written here, so if OAHOA44 already holds the base
        // the next close stops at the check above instead of charging again.
        if (!ok) {
            line.outcome = RunOutcome::Failed;
            line.note = ca::message_text.str(c);
            if (line.note.empty())
                line.note = "return code " + std::to_string(line.return_code) + ", error flag " + line.error_flag;
            stopped = true;
            if (options.ended) options.ended(line);
            break;
        }
        line.outcome = RunOutcome::Done;
        // The notes printed: the queue is emptied, so that the next print
        // holds only its own notes.
        if (step.program == kFeeActive || step.program == kFeeDormant || insurance) {
            // The base is recorded before the queue is emptied: should the emptying fail, a close
            // started again still finds the base charged. When recording fails the queue is
            // emptied all the same, as its notes have been printed.
            if (insurance && !mark_base_charged(so, insurance_base)) {
                line.outcome = RunOutcome::Failed;
                line.error_flag = "1";
                line.note = "the charged base could not be recorded in " + marker_path(so).string();
            }
            debit_note::Record note;
            const int emptied = empty_savings_file(c, kDebitNotes, note.span(), 21);
            savings::close_all_files(c);
            // An earlier failure to record the base keeps its own note.
            if (emptied != rm::kOk && line.outcome == RunOutcome::Done) {
                line.outcome = RunOutcome::Failed;
                line.error_flag = "1";
                line.note = "the debit-note queue OAHOA35 could not be emptied after its print (result " +
                            std::to_string(emptied) + ")";
            }
            if (line.outcome == RunOutcome::Failed) {
                stopped = true;
                if (options.ended) options.ended(line);
                break;
            }
        }
        if (options.ended) options.ended(line);
    }
    if (stopped)
        for (std::size_t rest = at + 1; rest < result.runs.size(); ++rest) {
            result.runs[rest].outcome = RunOutcome::NotMade;
            if (options.ended) options.ended(result.runs[rest]);
        }
    result.ok = !stopped;
    return result;
}

}  // namespace vq::jobs
