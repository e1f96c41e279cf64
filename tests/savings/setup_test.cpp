// Data-root set-up: the refusal of a used folder, the catalogue and files
// it makes, the record-manager utility's view of them, and the demo bank.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "layouts/account_record.h"
#include "layouts/catalogue_record.h"
#include "layouts/dates.h"
#include "layouts/fixed_term_entry_record.h"
#include "layouts/movement_record.h"
#include "layouts/schedule_record.h"
#include "procedures/file_definitions.h"
#include "savings_kit.h"

namespace vq::savings {
namespace {

using kit::SavingsRoot;

// These tests make data roots on disk and read them back, some in process through access::call and
// some by running the host program and searching its printed text. The two tests on SetUpRoot
// share one root made before the first of them, and only read it, so their order does not matter.
// The command tests use a temporary folder each. The demo test builds three banks, copies their
// files into memory, and checks the copies after the roots are gone.
TEST(Setup, RefusesAFolderThatIsNotEmpty) {
    testkit::HostFixture f;
    // The stream is a temporary, closed at the end of the statement, so the file is complete on
    // disk before set-up looks at the folder.
    std::ofstream(f.root.path() / "nota.txt") << "datos del banco\n";
    SetupReport report;
    std::string error;
    EXPECT_FALSE(set_up_data_root(f.ca(), f.root.path(), SetupOptions{}, report, error));
    EXPECT_NE(error.find("not empty"), std::string::npos) << error;
    // A refusal must come before anything is made: the folder tree is still absent, not half
    // built.
    EXPECT_FALSE(std::filesystem::exists(f.root.path() / "VARQ"));
}

// Deriving an empty class gives these tests a suite of their own, so SetUpTestSuite of the base
// runs once for both of them.
class SetUpRoot : public SavingsRoot {};

TEST_F(SetUpRoot, EveryLogicalNameIsCataloguedWithItsRecordLength) {
    auto c = ca();
    for (const auto& e : file_definitions::catalogue_entries()) {
        catalogue::Record r;
        // The name put in the record is the search key, and the read fills in the rest. The read
        // is asserted, since after a failed one the fields compared below would not come from the
        // catalogue.
        catalogue::logical_name.set(r, e.name);
        ASSERT_EQ(access::call(c, "SCONA02", rm::kGetEqual, r.span(), {}, 0, -2), 0) << e.name;
        EXPECT_EQ(catalogue::record_length.num(r), e.record_length) << e.name;
        EXPECT_EQ(catalogue::path.str(r), file_definitions::windows_path(e, 'C')) << e.name;
        const bool created = rm::file_exists(file_definitions::windows_path(e, 'C'));
        // Compared both ways: an entry marked kNotCreated must have no file, just as the others
        // must have one.
        EXPECT_EQ(created, e.creation != file_definitions::Creation::kNotCreated) << e.name;
    }
    catalogue::Record spool;
    // The loop above takes its expected values from the definitions table. This entry is checked
    // against a name and a length written out here.
    catalogue::logical_name.set(spool, "SPOLA01 ");
    ASSERT_EQ(access::call(c, "SCONA02", rm::kGetEqual, spool.span(), {}, 0, -2), 0);
    EXPECT_EQ(catalogue::record_length.num(spool), 208);
}

TEST_F(SetUpRoot, OnlyTheTwoMovementFilesHoldTheInitialRecord) {
    auto c = ca();
    for (const char* name : {"OAHOA04", "OAHOA86", "OAHOA46", "OAHOA04A"}) {
        movement::Record m;
        std::uint8_t a1[48], a2[42], a3[42];
        // One read settles both cases: end of file at once means an empty file, while a 0 here
        // followed by end of file on the next read means exactly one record.
        int first = access::call(c, name, rm::kGetFirst, m.span(), {a1, a2, a3}, 0, -2);
        // The names are compared as string views because == on two char pointers would compare
        // addresses, not letters.
        if (std::string_view(name) == "OAHOA04" || std::string_view(name) == "OAHOA86") {
            ASSERT_EQ(first, 0) << name;
            EXPECT_EQ(std::string(m.view()), file_definitions::initial_movement_record()) << name;
            EXPECT_EQ(access::call(c, name, rm::kGetNext, m.span(), {a1, a2, a3}, 0, -2), rm::kEndOfFile);
        } else {
            EXPECT_EQ(first, rm::kEndOfFile) << name;
        }
    }
}

// Runs the host program through the shell and returns what it prints, with the error stream joined
// in so that refusals can be searched too. The exit status is dropped, so callers judge by the
// text. If the command cannot be started the result is empty, and a search for expected text
// fails.
std::string run_host(const std::string& arguments) {
    std::string command = std::string(VARQ_HOST_BIN) + " " + arguments + " 2>&1";
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return out;
    std::array<char, 4096> buf;
    while (std::fgets(buf.data(), buf.size(), p) != nullptr) out += buf.data();
    // Waits for the command to end, so the files it makes are finished before the caller goes on.
    pclose(p);
    return out;
}

TEST(SetupCommand, TheRecordManagerUtilityListsEveryFileWithItsKeys) {
    testkit::TempDir dir;
    std::string root = dir.path().string();
    std::string out = run_host("setup --root '" + root + "'");
    ASSERT_NE(out.find("files created"), std::string::npos) << out;
    for (const auto& e : file_definitions::catalogue_entries()) {
        if (e.creation == file_definitions::Creation::kNotCreated) continue;
        std::string info = run_host("rm info '" + file_definitions::windows_path(e, 'C') + "' --root '" + root + "'");
        // The line break is part of the searched text, so that a length of 80 is not found inside
        // "record length 800".
        EXPECT_NE(info.find("record length " + std::to_string(e.record_length) + "\n"), std::string::npos)
            << e.name << "\n" << info;
        EXPECT_NE(info.find("keys " + std::to_string(e.row->keys.size()) + "\n"), std::string::npos)
            << e.name << "\n" << info;
        EXPECT_NE(info.find("page size " + std::to_string(e.page_size) + "\nfile flags 32\n"), std::string::npos)
            << e.name << "\n" << info;
        // Each key whole: unique or duplicates, and every segment's
        // position, length and flags (2 unique, 19 and 3 dup) in order.
        for (std::size_t k = 0; k < e.row->keys.size(); ++k) {
            const auto& key = e.row->keys[k];
            // The block is searched as one piece, which also proves that its lines follow one
            // another. The leading line break and the colon keep key 1 from matching key 11. Keys
            // are numbered from 0 but segments from 1.
            std::string block = "\nkey " + std::to_string(k) + ": length " + std::to_string(key.length()) +
                                (key.duplicates ? ", duplicates" : ", unique") + ", modifiable\n";
            for (std::size_t i = 0; i < key.segments.size(); ++i)
                block += "  segment " + std::to_string(i + 1) + ": position " +
                         std::to_string(key.segments[i].position) + ", length " +
                         std::to_string(key.segments[i].length) + ", flags " + std::to_string(key.flags(i)) + "\n";
            EXPECT_NE(info.find(block), std::string::npos) << e.name << "\n" << block << "\n" << info;
        }
        // The logical name finds the same file through the catalogue.
        std::string by_name = run_host("rm info " + e.name + " --root '" + root + "'");
        // Only the text from the first line break on is compared, so the first lines may differ
        // between a path and a logical name. Output without a line break makes substr throw, which
        // fails the test.
        EXPECT_EQ(by_name.substr(by_name.find('\n')), info.substr(info.find('\n'))) << e.name << "\n" << by_name;
    }
    EXPECT_NE(run_host("rm info NOSUCH --root '" + root + "'").find("NOSUCH is not in the file catalogue"),
              std::string::npos);
    // A second set-up over the same folder is refused and changes nothing.
    out = run_host("setup --root '" + root + "'");
    EXPECT_NE(out.find("not empty"), std::string::npos) << out;
}

TEST(SetupCommand, AnOutOfRangeSizeOrSeedIsRefusedWithItsMessage) {
    testkit::TempDir dir;
    const std::string root = "--root '" + dir.path().string() + "' --demo ";
    // 9 and 1000001 lie one step outside the range. Both long runs of nines are above
    // 9223372036854775807, the largest signed 64-bit number, so they test the reading of the
    // number itself.
    const std::pair<const char*, const char*> cases[] = {
        {"--accounts 9", "--accounts must be a number from 10 to 1000000"},
        {"--accounts 1000001", "--accounts must be a number from 10 to 1000000"},
        {"--accounts 99999999999999999999", "--accounts must be a number from 10 to 1000000"},
        {"--seed 9999999999999999999", "--seed must be a whole number"},
        {"--seed -1", "--seed must be a whole number"},
    };
    for (const auto& [arguments, message] : cases) {
        std::string out = run_host("setup " + root + arguments);
        EXPECT_NE(out.find(message), std::string::npos) << arguments << "\n" << out;
        // The folder must stay empty for the next case as well, which would otherwise meet the
        // refusal of a used folder instead of its own message.
        EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << arguments;
    }
}

// Every record of a file through its routine, in key-0 order.
std::vector<std::string> all_records(ca::CommonArea c, const char* routine, std::size_t size,
                                     std::vector<std::span<std::uint8_t>> areas) {
    std::vector<std::string> out;
    std::vector<std::uint8_t> rec(size, ' ');
    // The areas are written out as a list in the call, so their number picks the form: none,
    // three, or six for any other count. A caller passing another count must therefore give at
    // least six.
    auto call = [&](int f) {
        switch (areas.size()) {
            case 0: return access::call(c, routine, f, rec, {}, 0, -2);
            case 3: return access::call(c, routine, f, rec, {areas[0], areas[1], areas[2]}, 0, -2);
            default: return access::call(c, routine, f, rec, {areas[0], areas[1], areas[2], areas[3], areas[4], areas[5]}, 0, -2);
        }
    };
    // Any result other than 0 ends the list, an error as well as the end of the file. The cap of
    // 100000 records stops a routine that would never report the end.
    for (int r = call(rm::kGetFirst); r == 0 && out.size() < 100000; r = call(rm::kGetNext))
        out.emplace_back(rec.begin(), rec.end());
    return out;
}

// Holds copies of the records, so they can be compared after the data root they came from is
// removed.
struct DemoFiles {
    std::vector<std::string> accounts, movements, schedule, accounts_110, entries;
};

// Builds a demo bank of 60 accounts in a root of its own. The checks here are EXPECT because
// ASSERT cannot be used in a function that returns a value.
DemoFiles load_demo(std::uint64_t seed) {
    testkit::HostFixture f;
    SetupOptions o;
    o.demo = true;
    o.accounts = 60;
    o.seed = seed;
    SetupReport report;
    std::string error;
    EXPECT_TRUE(set_up_data_root(f.ca(), f.root.path(), o, report, error)) << error;
    EXPECT_EQ(report.accounts, 60);
    std::uint8_t a[6][48];
    std::vector<std::span<std::uint8_t>> six, three;
    // The same arrays serve both lists, 44 bytes of each for the six and 48 for the three. That
    // works because one file is read to its end before the next is begun.
    for (auto& x : a) six.emplace_back(x, 44);
    for (int i = 0; i < 3; ++i) three.emplace_back(a[i], 48);
    DemoFiles d{all_records(f.ca(), "OAHOA02", account::kSize, six),
                all_records(f.ca(), "OAHOA04", movement::kSize, three),
                all_records(f.ca(), "OAHOA87", schedule::kSize, {}),
                all_records(f.ca(), "OAHOA110", account::kSize, six),
                all_records(f.ca(), "OAHOA80", fixed_term_entry::kSize, {})};
    // The files are closed while the root still exists; f removes it on return.
    close_all_files(f.ca());
    return d;
}

// A view only: the string must outlive it and stay unchanged.
fld::CBytes cb(const std::string& s) { return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}; }

TEST(DemoBank, TheSameSeedGivesTheSameBankAndItsMovementsAddUp) {
    DemoFiles one = load_demo(7), two = load_demo(7), other = load_demo(8);
    EXPECT_EQ(one.accounts, two.accounts);
    EXPECT_EQ(one.movements, two.movements);
    EXPECT_EQ(one.schedule, two.schedule);
    // Without this a set-up that ignored its seed would pass the comparisons above.
    EXPECT_NE(one.accounts, other.accounts);
    ASSERT_EQ(one.accounts.size(), 60u);
    EXPECT_EQ(one.accounts_110, one.accounts);

    // Movements per account, credits minus debits.
    std::map<std::string, Decimal> moved;
    for (const auto& m : one.movements) {
        auto r = cb(m);
        // A key of 21 nines belongs to no account, so the record is left out of the sums.
        if (movement::account_key.get(r) == std::string(21, '9')) continue;  // the initial record
        Decimal amount = movement::amount.get(r);
        moved[std::string(movement::account_key.get(r))] +=
            movement::debit_credit_class.get(r) == movement::kCredit ? amount : -amount;
    }
    std::map<std::string, std::vector<fld::CBytes>> rows;
    // Rows keep the file's key order, on which the first, last and neighbour checks below depend.
    // They are views into one.schedule, which must not change while they are used.
    for (const auto& s : one.schedule) rows[std::string(schedule::account_key.get(cb(s)))].push_back(cb(s));

    // Every account holds exactly what its movements add up to, from its
    // opening deposit on (an account opened before the four months of
    // history has its opening deposit on its opening day).
    int checked = 0, fixed_terms = 0;
    for (const auto& a : one.accounts) {
        auto r = cb(a);
        std::string key(account::key.get(r));
        EXPECT_FALSE(account::balance.get(r).is_negative()) << key;
        // An account without movements gets a new, default Decimal here, so its balance is
        // compared with that.
        EXPECT_EQ(moved[key], account::balance.get(r)) << key;
        checked += account::accrual_start_date.num(r) < 20260801;
        if (account::product.get(r) != "002") continue;
        ++fixed_terms;
        // The schedule rows cover the term without gaps.
        const auto& own = rows[key];
        // Asserted, because front() and back() on an empty list are undefined.
        ASSERT_FALSE(own.empty()) << key;
        EXPECT_EQ(schedule::period_start_date.num(own.front()), account::accrual_start_date.num(r)) << key;
        EXPECT_EQ(schedule::due_date.num(own.back()), account::maturity_date.num(r)) << key;
        for (std::size_t i = 1; i < own.size(); ++i)
            EXPECT_EQ(schedule::period_start_date.num(own[i]), schedule::due_date.num(own[i - 1])) << key;
        // Rows due by the process date are paid, but for the latest of a
        // deposit whose interest is credited during the term: left open
        // for the periodic interest credit.
        const bool credited = std::any_of(one.entries.begin(), one.entries.end(), [&](const std::string& e) {
            return fixed_term_entry::account_key.get(cb(e)) == key;
        });
        std::int64_t latest_due = 0;
        // The last match wins, which relies on rising due dates. With rows due 20261130, 20261231
        // and 20270131 the result is 20261231; with none due it stays 0, which matches no row.
        for (auto row : own)
            if (schedule::due_date.num(row) <= 20261231) latest_due = schedule::due_date.num(row);
        // A deposit maturing on the process date keeps its last row open
        // for the renewal.
        const bool matured = account::maturity_date.num(r) == 20261231;
        for (auto row : own) {
            const bool left_open = (credited || matured) && schedule::due_date.num(row) == latest_due;
            // For those same three dates, a credited deposit must have its November row paid and
            // the other two pending. Without the credit only the January row is pending.
            EXPECT_EQ(schedule::is_pending(row), schedule::due_date.num(row) > 20261231 || left_open) << key;
        }
    }
    // Guards against an empty pass: enough accounts must start before August 2026, and enough must
    // be fixed-term, for the checks above to mean something.
    EXPECT_GT(checked, 5);
    EXPECT_GT(fixed_terms, 5);
    EXPECT_FALSE(one.entries.empty());
    EXPECT_EQ(one.entries, two.entries);
}

}  // namespace
}  // namespace vq::savings
