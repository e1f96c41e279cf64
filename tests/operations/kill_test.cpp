// All or nothing under a kill: host commands posting deposits and
// withdrawals on one account of a demo bank are killed (SIGKILL) at random
// moments, many times; afterwards every operation the files hold is whole
// and every other left nothing.  The account's balance is its opening
// balance plus the movements kept; each kept operation has its two
// movements (the amount and its tax), its two journal lines, its voucher
// line and close, its two ledger copies (a deposit's: the account's class
// gets none of a withdrawal) and its record images; nothing of any other
// operation is anywhere.  Every kept operation has its driver entry in the
// run log (written in the operation's commit), and no killed operation
// left one.  The figures (kills, operations kept) are printed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "layouts/account_record.h"
#include "layouts/journal_record.h"
#include "layouts/ledger_copy_record.h"
#include "layouts/movement_record.h"
#include "layouts/operations_module_records.h"
#include "modules/accounting/journal.h"
#include "modules/journals/journal_lines.h"
#include "modules/savings/file_access.h"
#include "layouts/run_record.h"
#include "layouts/system_records.h"
#include "modules/system/run_log.h"
#include "modules/system/system_files.h"
#include "platform/host/session.h"
#include "procedures/file_definitions.h"
#include "procedures/integra_log.h"
#include "procedures/operation_voucher.h"
#include "testkit/testkit.h"

extern char** environ;

namespace vq {
namespace {

constexpr const char* kAccount = "000100200300000000094";  // 002-003-000-0000009-4
constexpr int kKills = 100;

// Starts the host command with `args` and kills it after `delay`; true
// when it had already ended by itself (`failed` then tells whether it
// exited with another status than 0).
bool post_and_kill(const std::vector<std::string>& args, std::chrono::microseconds delay, bool* failed = nullptr) {
    std::vector<char*> argv;
    std::string bin = VARQ_HOST_BIN;
    argv.push_back(bin.data());
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawn(&pid, bin.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        ADD_FAILURE() << "the host command did not start";
        return true;
    }
    posix_spawn_file_actions_destroy(&actions);
    // Waits for the end of the post or the moment of the kill, whichever
    // comes first.
    const auto deadline = std::chrono::steady_clock::now() + delay;
    int status = 0;
    bool ended = false;
    for (;;) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) break;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(deadline - now,
                                                                                   std::chrono::microseconds(500)));
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    if (failed) *failed = ended && !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return ended;
}


// What the files hold about the account's operations, by operation number.
struct Holdings {
    Decimal balance;
    std::map<std::string, int> movements, journal_lines, voucher_lines, movement_images, ledger_copies;
    std::map<std::string, bool> deposits;  // the operations that credit the account
    Decimal movement_effect;  // credits less debits
    int voucher_closes = 0;
    int account_images = 0;
    int counter_images = 0;
    std::int64_t counter_last = 0;
    int driver_runs = 0;  // the driver's entries in the run log
};

Holdings read_holdings(const std::filesystem::path& root) {
    Holdings h;
    host::SessionOptions so;
    so.data_root = root;
    host::Session session(so);
    ca::CommonArea c = session.ca();
    auto path = [](const char* name) { return file_definitions::windows_path(*file_definitions::find_file(name), 'C'); };

    for (const std::string& raw : testkit::records(path("OAHOA02"), account::kSize, c))
        if (raw.compare(0, 21, kAccount) == 0) h.balance = account::balance.get(fld::CBytes(
                                                               reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size()));
    for (const std::string& raw : testkit::records(path("OAHOA04"), movement::kSize, c)) {
        const fld::CBytes m(reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size());
        if (raw.compare(0, 21, kAccount) != 0 || movement::movement_date.text(m) != "20261231") continue;
        ++h.movements[std::string(movement::operation_number.text(m))];
        if (movement::movement_code.equals(m, "01")) h.deposits[std::string(movement::operation_number.text(m))] = true;
        const Decimal a = movement::amount.get(m);
        h.movement_effect += movement::debit_credit_class.equals(m, movement::kCredit) ? a : -a;
    }
    journal_lines::walk('C', [&](const journal_lines::Record& l) {
        ++h.journal_lines[std::string(journal_record::operation_number.text(journal_lines::journal_of(l)))];
    });
    journal::walk('C', [&](const journal::Record& e) {
        // The operation's own voucher; the per-operation fee's close that
        // follows the commit holds no line on the demo bank (no fees).
        if (journal::kind.equals(e, "C") && journal::line_count.num(e) > 0) ++h.voucher_closes;
        if (!journal::kind.equals(e, "L")) return;
        const fld::CBytes line = fld::CBytes(e.bytes, journal::kSize).subspan(journal::voucher_line.offset);
        ++h.voucher_lines[std::string(voucher::operation_line::operation_number.get(line))];
    });
    for (const std::string& raw : testkit::records(path("OAHOA06"), ledger_copy::kSize, c))
        ++h.ledger_copies[raw.substr(ledger_copy::operation_number.offset, 6)];
    for (const std::string& image :
         testkit::records(std::string(ca::log_file_path.str(c)), integra::kSize, c)) {
        const std::string routine = fld::trimmed(image.substr(integra::routine_name.offset, integra::routine_name.width));
        const std::string kind = image.substr(integra::change_kind.offset, 2);
        if (routine == "OAHOA04" && kind == "00")
            ++h.movement_images[image.substr(integra::record_image.offset + movement::operation_number.offset, 6)];
        if (routine == "OAHOA02" && kind == "01") ++h.account_images;
        if (routine == "OPERA05") ++h.counter_images;
    }
    for (const std::string& raw : testkit::records(sys::system_path('C', "OPERA05.DAT"), operation_counter::kSize, c))
        if (raw.compare(0, 7, "0001002") == 0)
            h.counter_last = operation_counter::last_number.num(
                fld::CBytes(reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size()));
    sys::walk_run_log('C', [&](const run_log::Record& e) {
        h.driver_runs += run_record::program_name.get(run_log::run_record.span(e)).substr(0, 8) == "OAHOR191";
    });
    savings::close_all_files(c);
    return h;
}

TEST(PostingUnderKill, AnOperationIsWhollyKeptOrNotAtAll) {
    testkit::TempDir root;
    ASSERT_EQ(testkit::run_host("setup --demo --accounts 20 --root '" + root.path().string() + "'").status, 0);
    // The demo's counter and images before the first post; the demo bank
    // keeps no image and no journal line.
    const Holdings start = read_holdings(root.path());
    ASSERT_TRUE(start.movements.empty());

    // Posts that run to their end give the time a post takes here (the
    // quickest of three, since the first one also warms the machine's
    // caches); the kills land anywhere from a post's start to a little past
    // its end.
    auto args_of = [&](int i) {
        const bool deposit = i % 3 != 2;
        return std::vector<std::string>{"post",      "--root",      root.path().string(),
                                        "--account", "002-003-000-0000009-4",
                                        "--operation", deposit ? "0001/1" : "0002/1",
                                        "--amount",  deposit ? "1000.00" : "250.00"};
    };
    constexpr int kWhole = 3;
    auto took = std::chrono::microseconds::max();
    for (int i = 0; i < kWhole; ++i) {
        const auto started = std::chrono::steady_clock::now();
        ASSERT_TRUE(post_and_kill(args_of(i), std::chrono::seconds(30))) << "a post that is not killed ends";
        took = std::min(took, std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                                    started));
    }
    std::mt19937 random(20261231);
    std::uniform_int_distribution<long> delay_us(0, took.count() * 13 / 10);
    int ended_by_itself = 0, failed_by_itself = 0;
    for (int i = kWhole; i < kWhole + kKills; ++i) {
        bool failed = false;
        ended_by_itself += post_and_kill(args_of(i), std::chrono::microseconds(delay_us(random)), &failed);
        failed_by_itself += failed;
    }

    const Holdings h = read_holdings(root.path());
    const int kept = static_cast<int>(h.movements.size());
    std::printf("[ kill test ] a post takes %ld ms; %d posts killed at random, %d of them had ended; %d operations "
                "kept of %d posted\n",
                static_cast<long>(took.count() / 1000), kKills, ended_by_itself, kept, kKills + kWhole);
    EXPECT_GE(kept, kWhole) << "the posts that ran to their end are kept";
    EXPECT_LT(kept, kKills + kWhole) << "some kills must land before the commit";
    EXPECT_EQ(h.balance, start.balance + h.movement_effect) << "the balance and the movements kept agree";
    for (const auto& [number, count] : h.movements) {
        EXPECT_EQ(count, 2) << "operation " << number << ": its amount and its tax";
        EXPECT_EQ(h.journal_lines.count(number) ? h.journal_lines.at(number) : 0, 2) << "journal of " << number;
        EXPECT_EQ(h.voucher_lines.count(number) ? h.voucher_lines.at(number) : 0, 1) << "voucher of " << number;
        EXPECT_EQ(h.movement_images.count(number) ? h.movement_images.at(number) : 0, 2) << "images of " << number;
        // A savings account of class "03" gets no ledger copy of a withdrawal.
        EXPECT_EQ(h.ledger_copies.count(number) ? h.ledger_copies.at(number) : 0, h.deposits.count(number) ? 2 : 0)
            << "copies of " << number;
    }
    for (const auto* by_number : {&h.journal_lines, &h.voucher_lines, &h.movement_images, &h.ledger_copies})
        for (const auto& [number, count] : *by_number)
            EXPECT_TRUE(h.movements.count(number)) << "a remnant of operation " << number << " that was not kept";
    EXPECT_EQ(h.voucher_closes, kept);
    EXPECT_EQ(h.account_images, kept);
    EXPECT_EQ(h.counter_images, kept);
    EXPECT_EQ(h.counter_last, start.counter_last + kept) << "the counter gave one number per operation kept";
    // A kept operation has its driver entry; an operation rolled back by
    // itself still has one; a post killed before its commit has none.
    EXPECT_GE(h.driver_runs - start.driver_runs, kept) << "a kept operation without its run-log entry";
    EXPECT_LE(h.driver_runs - start.driver_runs, kept + failed_by_itself);
}

}  // namespace
}  // namespace vq
