// The daily close from one call: a close that failed or was killed, run
// again on the same date, leaves the files a close that never failed
// leaves, and a second close of the day posts nothing.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "layouts/account_record.h"
#include "layouts/fee_records.h"
#include "modules/savings/file_access.h"
#include "modules/savings/setup.h"
#include "platform/host/clock.h"
#include "platform/host/session.h"
#include "platform/rm/btrieve.h"
#include "procedures/spool.h"
#include "testkit/testkit.h"
#include "tools/jobs/daily_close.h"

using namespace vq;

namespace {

constexpr const char* kDate = "20261231";

host::SessionOptions session_on(const std::filesystem::path& root) {
    host::SessionOptions so;
    so.data_root = root;
    so.process_date = kDate;
    return so;
}

// Every record of every record-manager file of a root, per file, in an
// order of their own (the row ids a rolled-back insert used may differ).
// Left out: the report spool and the run log, which a failed run adds to
// by design (its report and its log entry stay), and the accounting
// journal's close-down entries of the voucher routine ('F'), one per run
// called.  Of the operation counters only the keys: a run called again
// draws its run's operation number afresh (numbers are never given twice),
// so the last number given is further on, and the postings a run makes
// after a kill carry the number it drew then: the operation number of the
// movements (0x33), the ledger copies (0x31) and the journal's voucher
// lines (0x1c of the line) is left out.
using Store = std::map<std::string, std::vector<std::string>>;
Store read_store(const std::filesystem::path& root) {
    Store store;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2((root / "vq-records.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    std::vector<std::pair<long long, std::string>> files;
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT id, path FROM vq_files", -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW)
        files.emplace_back(sqlite3_column_int64(s, 0), reinterpret_cast<const char*>(sqlite3_column_text(s, 1)));
    sqlite3_finalize(s);
    for (const auto& [id, path] : files) {
        if (path.find("SPOOL") != std::string::npos || path.find("SMENA04") != std::string::npos) continue;
        const bool journal = path.find("FCONR04") != std::string::npos;
        const bool counters = path.find("OPERA05") != std::string::npos;
        const bool movements = path.find("OAHOA04") != std::string::npos;
        const bool ledger_copies = path.find("OAHOA06") != std::string::npos;
        // A hold of reason "09" (the capitalisation's on a hold product)
        // carries its movement's operation number as its reference.
        const bool holds = path.find("OAHOA05") != std::string::npos;
        std::vector<std::string>& rows = store[path];
        const std::string sql = "SELECT data FROM f" + std::to_string(id);
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) continue;
        while (sqlite3_step(s) == SQLITE_ROW) {
            std::string row(static_cast<const char*>(sqlite3_column_blob(s, 0)),
                            static_cast<std::size_t>(sqlite3_column_bytes(s, 0)));
            if (journal) {
                if (row.size() > 23 && row[23] == 'F') continue;
                row = row.substr(9);  // the entry number counts the close-down entries
            }
            if (counters) row = row.substr(0, 11);
            auto blank = [&row](std::size_t at) {
                if (row.size() >= at + 6) row.replace(at, 6, "######");
            };
            if (movements) blank(0x33);
            if (ledger_copies) blank(0x31);
            if (holds) blank(41);
            if (journal) blank(170 - 9 + 0x1c);
            rows.push_back(std::move(row));
        }
        sqlite3_finalize(s);
        std::sort(rows.begin(), rows.end());
    }
    sqlite3_close(db);
    return store;
}

// The files whose records differ, with the counts.
std::string differences(const Store& a, const Store& b) {
    std::string out;
    for (const auto& [path, rows] : a) {
        auto it = b.find(path);
        if (it == b.end() || it->second != rows)
            out += path + " (" + std::to_string(rows.size()) + " and " +
                   std::to_string(it == b.end() ? 0 : it->second.size()) + " records)\n";
    }
    return out;
}

jobs::CloseResult close_on(const std::filesystem::path& root) {
    jobs::CloseOptions o;
    o.session = session_on(root);
    return jobs::run_daily_close(o);
}

const jobs::CloseRunLine& line_of(const jobs::CloseResult& r, std::string_view program) {
    for (const auto& l : r.runs)
        if (l.program == program) return l;
    throw std::runtime_error("no run " + std::string(program));
}

std::string failed_runs(const jobs::CloseResult& r) {
    std::string out;
    for (const auto& l : r.runs)
        if (l.outcome == jobs::RunOutcome::Failed) out += l.program + ": " + l.note + "\n";
    return out;
}

// A demo bank of a few hundred accounts, made once and copied per case.
class DailyClose : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        host::fix_clock(kDate, "18000000");
        bank_ = new testkit::TempDir;
        host::SessionOptions so = session_on(bank_->path());
        host::Session session(so);
        savings::SetupOptions demo;
        demo.demo = true;
        demo.accounts = 240;
        demo.seed = 41;
        savings::SetupReport report;
        std::string error;
        ASSERT_TRUE(savings::set_up_data_root(session.ca(), bank_->path(), demo, report, error)) << error;
        savings::close_all_files(session.ca());
    }
    static void TearDownTestSuite() {
        delete bank_;
        host::release_clock();
    }
    void SetUp() override { host::fix_clock(kDate, "18000000"); }
    void TearDown() override { rm::clear_injections(); }

    std::filesystem::path copy_of_bank(const char* name) {
        const std::filesystem::path to = dir_.path() / name;
        std::filesystem::copy(bank_->path(), to, std::filesystem::copy_options::recursive);
        return to;
    }

    static testkit::TempDir* bank_;
    testkit::TempDir dir_;
};
testkit::TempDir* DailyClose::bank_ = nullptr;

TEST_F(DailyClose, EveryRunCalledInOrderAndASecondCloseOfTheDayPostsNothing) {
    const auto root = copy_of_bank("clean");
    const jobs::CloseResult first = close_on(root);
    ASSERT_TRUE(first.ok) << failed_runs(first);
    ASSERT_EQ(first.runs.size(), jobs::close_steps().size());
    long posted = 0;
    for (std::size_t i = 0; i < first.runs.size(); ++i) {
        EXPECT_EQ(first.runs[i].program, jobs::close_steps()[i].program);
        EXPECT_EQ(first.runs[i].outcome, jobs::RunOutcome::Done) << first.runs[i].program << " on the month's end";
        EXPECT_FALSE(first.runs[i].reports.empty()) << first.runs[i].program << " spools its report";
        posted += first.runs[i].movements;
    }
    EXPECT_GT(posted, 0) << "the demo bank's close posts";

    const Store after_first = read_store(root);
    const jobs::CloseResult second = close_on(root);
    ASSERT_TRUE(second.ok) << failed_runs(second);
    for (const auto& l : second.runs) {
        EXPECT_EQ(l.movements, 0) << l.program << " posts nothing the second time";
        EXPECT_TRUE(l.credits.is_zero() && l.debits.is_zero()) << l.program;
    }
    EXPECT_EQ(line_of(second, "OAHOR97").outcome, jobs::RunOutcome::Already) << "the insurance base is charged once";
    // No movement, ledger copy or hold row is written again: no account is
    // capitalised, charged, credited or renewed twice.  (A reclassification
    // that the day's later movements made due may be posted then, as the
    // next day's close would.)
    const Store after_second = read_store(root);
    for (const char* file : {"OAHOA04.DAT", "OAHOA06.DAT", "OAHOA05.DAT"})
        for (const auto& [path, rows] : after_first)
            if (path.find(file) != std::string::npos) {
                EXPECT_EQ(after_second.at(path), rows) << path;
            }
}

TEST_F(DailyClose, FailureInTheThirdRunThenTheCloseAgainEqualsACloseThatNeverFailed) {
    const auto clean = copy_of_bank("clean");
    const auto failed = copy_of_bank("failed");
    ASSERT_TRUE(close_on(clean).ok);

    // The blocking run's third block record cannot be written.
    rm::inject_status("OAHOA08", rm::kInsert, 18, 1, 2);
    const jobs::CloseResult stopped = close_on(failed);
    rm::clear_injections();
    ASSERT_FALSE(stopped.ok);
    EXPECT_EQ(stopped.runs[0].outcome, jobs::RunOutcome::Done);
    EXPECT_EQ(stopped.runs[1].outcome, jobs::RunOutcome::Done);
    EXPECT_EQ(stopped.runs[2].program, "OAHOT166A");
    EXPECT_EQ(stopped.runs[2].outcome, jobs::RunOutcome::Failed);
    EXPECT_FALSE(stopped.runs[2].note.empty()) << "the run's message";
    for (std::size_t i = 3; i < stopped.runs.size(); ++i)
        EXPECT_EQ(stopped.runs[i].outcome, jobs::RunOutcome::NotMade) << stopped.runs[i].program;

    const jobs::CloseResult again = close_on(failed);
    ASSERT_TRUE(again.ok) << failed_runs(again);
    EXPECT_EQ(differences(read_store(clean), read_store(failed)), "");
}

TEST_F(DailyClose, KilledDuringTheCloseThenTheCloseAgainEqualsACloseThatNeverFailed) {
    const auto clean = copy_of_bank("clean");
    const auto killed = copy_of_bank("killed");
    const jobs::CloseResult whole = close_on(clean);
    ASSERT_TRUE(whole.ok);
    // The kill comes at a random moment of a run chosen at random among
    // those that take up what was not committed: every run but the
    // deposit-insurance chain, which is run once per base (the next case).
    // The close tells the test through a pipe when each run starts; the
    // moment within the run is drawn from its time in the clean close.
    std::mt19937 random(static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < whole.runs.size(); ++i)
        if (whole.runs[i].program != "OAHOR97") candidates.push_back(i);
    const std::size_t run = candidates[std::uniform_int_distribution<std::size_t>(0, candidates.size() - 1)(random)];
    const auto at = std::chrono::microseconds(
        std::uniform_int_distribution<long>(0, static_cast<long>(whole.runs[run].seconds * 1e6))(random));

    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ends[0]);
        jobs::CloseOptions o;
        o.session = session_on(killed);
        o.starting = [&ends](const jobs::CloseStep& s) {
            for (std::size_t i = 0; i < jobs::close_steps().size(); ++i)
                if (jobs::close_steps()[i].program == s.program) {
                    const unsigned char index = static_cast<unsigned char>(i);
                    if (write(ends[1], &index, 1) != 1) _exit(2);
                }
        };
        const jobs::CloseResult r = jobs::run_daily_close(o);
        _exit(r.ok ? 0 : 1);
    }
    close(ends[1]);
    for (unsigned char index = 0; read(ends[0], &index, 1) == 1;)
        if (index == run) break;
    std::this_thread::sleep_for(at);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // The run the close was in when it died: on a loaded machine the kill
    // can fall later than the moment drawn, in a later run.
    std::size_t last = run;
    for (unsigned char index = 0; read(ends[0], &index, 1) == 1;) last = index;
    close(ends[0]);
    SCOPED_TRACE("killed " + std::to_string(at.count()) + " us into " + whole.runs[run].program + ", in " +
                 std::string(jobs::close_steps()[last].program));

    const jobs::CloseResult again = close_on(killed);
    if (jobs::close_steps()[last].program == "OAHOR97") {
        // Killed inside the deposit-insurance chain, which is not run again
        // (AnInsuranceChargeStartedAndNotEndedIsNotRunAgain): the close
        // stops there and says so, or finds the chain ended before the kill.
        if (!again.ok) {
            EXPECT_NE(line_of(again, "OAHOR97").note.find("not run again"), std::string::npos) << failed_runs(again);
            return;
        }
    }
    ASSERT_TRUE(again.ok) << failed_runs(again);
    EXPECT_EQ(differences(read_store(clean), read_store(killed)), "");
}

TEST_F(DailyClose, AnInsuranceChargeStartedAndNotEndedIsNotRunAgain) {
    const auto root = copy_of_bank("insurance");
    ASSERT_TRUE(close_on(root).ok);
    const Store charged = read_store(root);
    // As if the close had stopped inside the chain: its base in the work
    // file, no record of its end.
    const auto marker = root / "VARQ" / "SISTEMAS" / "CIERRE-FSD.DAT";
    ASSERT_TRUE(std::filesystem::exists(marker));
    std::filesystem::remove(marker);

    const jobs::CloseResult again = close_on(root);
    EXPECT_FALSE(again.ok);
    const jobs::CloseRunLine& insurance = line_of(again, "OAHOR97");
    EXPECT_EQ(insurance.outcome, jobs::RunOutcome::Failed);
    EXPECT_NE(insurance.note.find("not run again"), std::string::npos) << insurance.note;
    EXPECT_EQ(again.runs.back().outcome, jobs::RunOutcome::NotMade) << "the fees after it wait";
    for (const char* file : {"OAHOA04.DAT", "OAHOA06.DAT", "FCONR04.DAT"})
        for (const auto& [path, rows] : charged)
            if (path.find(file) != std::string::npos) {
                EXPECT_EQ(read_store(root).at(path), rows) << path;
            }
}

TEST_F(DailyClose, ANoteWaitingInTheQueuePrintsAsAMaintenanceChargeNoteBeforeTheInsuranceCharge) {
    const auto root = copy_of_bank("notes");
    {
        host::Session session(session_on(root));
        const auto accounts = testkit::records("C:\\VARQ\\DATOS\\OAHOA02.DAT", account::kSize, session.ca());
        ASSERT_FALSE(accounts.empty());
        debit_note::Record note;
        note.fill(' ');
        debit_note::account_key.set(note, accounts.front().substr(0, 21));
        debit_note::amount.set(note, Decimal::parse("3.50"));
        debit_note::date.set(note, kDate);
        testkit::insert_record(session.ca(), "OAHOA35", note.span());
        savings::close_all_files(session.ca());
    }
    const jobs::CloseResult r = close_on(root);
    ASSERT_TRUE(r.ok) << failed_runs(r);
    const jobs::CloseRunLine& insurance = line_of(r, "OAHOR97");
    host::Session session(session_on(root));
    std::map<std::string, std::string> programs;  // report number -> program
    for (const std::string& text : testkit::records("C:\\VARQ\\SPOOL\\SPOLA01.DAT", spool::header::kSize, session.ca())) {
        const fld::CBytes h(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        programs[std::string(spool::header::report_number.text(h)) + "." + std::string(spool::header::run_mode.get(h))] =
            spool::header::program_id.str(h);
    }
    ASSERT_FALSE(insurance.reports.empty());
    std::string first = insurance.reports.front();
    first = std::string(8 - first.find('.'), '0') + first;  // the spool's eight-digit number
    EXPECT_EQ(programs[first], "OAHOR57") << "the waiting note prints first, as a maintenance-charge note";
    EXPECT_TRUE(testkit::records("C:\\VARQ\\DATOS\\OAHOA35.DAT", debit_note::kSize, session.ca()).empty())
        << "every note printed is emptied from the queue";
    savings::close_all_files(session.ca());
}

TEST_F(DailyClose, TheFeeAndInsuranceRunsWaitForTheMonthsLastDay) {
    EXPECT_TRUE(jobs::runs_on("OAHOT32A", "20261231"));
    EXPECT_TRUE(jobs::runs_on("OAHOR97", "20270228"));
    EXPECT_FALSE(jobs::runs_on("OAHOT35A", "20261230"));
    EXPECT_FALSE(jobs::runs_on("OAHOR97", "20270101"));
    EXPECT_TRUE(jobs::runs_on("OAHOT35A", "20280229"));
    EXPECT_TRUE(jobs::runs_on("OAHOR88", "20261215"));
}

}  // namespace
