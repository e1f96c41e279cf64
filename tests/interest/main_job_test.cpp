// The main job: varq-host accrual over a small bank and over a demo bank.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>
#include <fstream>
#include <sstream>

#include "testkit/expected_output.h"
#include "bank_fixture.h"
#include "modules/savings/file_access.h"
#include "tools/jobs/accrual_job.h"

using namespace vq;
using namespace vq::testbank;

namespace {

// Standard output and standard error together, as a person reads them.
struct HostRun {
    std::string out;
    int status = -1;
};

// Standard error is appended after standard output, not interleaved with it, so a search finds
// text from either stream but proves nothing about their relative order. Tests that compare
// standard output exactly call testkit::run_host directly.
HostRun run_host(const std::string& arguments) {
    const testkit::HostRun r = testkit::run_host(arguments);
    return {r.out + r.err, r.status};
}

TEST(MainJob, ListsEachAccountsInterestAndTheTotals) {
    Bank bank("20240311");
    auto compounding = make_product("101", '9', "1.0000", "0001", "19000101");
    auto nominal = make_product("201", '1', "1.0000", "0012", "19000101");
    bank.insert(compounding);
    bank.insert(nominal);
    bank.insert(make_class("101", "01"));
    bank.insert(make_class("201", "03"));
    auto a = make_account("101", "0000001", "20200101", "1000.00");
    auto b = make_account("201", "0000002", "20200101", "1000.00");
    bank.insert(a);
    bank.insert(b);
    // The movement splits the eleven days of the nominal account: 1,000.00 x 1 % x 5 = 50.00, then
    // 1,500.00 x 1 % x 6 = 90.00, together 140.00.
    bank.insert(make_movement(b, "20240305", "01", "500.00"));
    // The files this test filled are closed before the host command opens the same data root.
    savings::close_all_files(bank.ca());

    HostRun r = run_host("accrual --root '" + bank.root().string() + "' --date 20240311");
    EXPECT_EQ(r.status, 0) << r.out;
    // 1,000.00 compounded at 1 % a day for eleven days: 115.6683.
    EXPECT_NE(r.out.find("001-101-001-0000001-5  OAHOR140             1,000.00     1.00000           115.67"),
              std::string::npos)
        << r.out;
    // Simple interest: 5 days on 1,000.00 and 6 on 1,500.00.
    EXPECT_NE(r.out.find("001-201-001-0000002-5  OAHOR141             1,000.00     1.00000           140.00"),
              std::string::npos)
        << r.out;
    // The total adds the rounded amounts as listed, 115.67 + 140.00 = 255.67. The opening balance
    // stays at 2,000.00 because the 500.00 movement is not part of it.
    EXPECT_NE(r.out.find("currency 001         2 accounts               2,000.00 opening balance             255.67 "
                         "interest"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("2 accounts computed, 1 by OAHOR140, 1 by OAHOR141"), std::string::npos) << r.out;
}

// The class of product 101 is on file and only the product record is absent, so the message can
// come from no other gap. The exit status turns to 1, yet the summary line is still printed, with
// a count of zero.
TEST(MainJob, AnAccountWithoutItsProductIsReportedNotComputed) {
    Bank bank("20240311");
    bank.insert(make_class("101", "01"));
    bank.insert(make_account("101", "0000001", "20200101", "1000.00"));
    savings::close_all_files(bank.ca());
    HostRun r = run_host("accrual --root '" + bank.root().string() + "' --date 20240311");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("account 001-101-001-0000001-5 has no product record; not computed"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("0 accounts computed"), std::string::npos) << r.out;
}

TEST(MainJob, AnAccountWhoseRatesCannotBeReadIsReportedFailed) {
    // The rate file's definition is damaged: every read of it ends on a
    // result the engine does not expect.  Each account is reported as
    // failed with the engine's message, and its interest (computed from the
    // product's tiers alone) stays out of the listing and the totals.
    Bank bank("20240311");
    bank.insert(make_product("101", '9', "1.0000", "0001", "19000101"));
    bank.insert(make_product("201", '1', "1.0000", "0012", "19000101"));
    bank.insert(make_class("101", "01"));
    bank.insert(make_class("201", "03"));
    bank.insert(make_account("101", "0000001", "20200101", "1000.00"));
    bank.insert(make_account("201", "0000002", "20200101", "1000.00"));
    savings::close_all_files(bank.ca());
    // The damage follows the inserts and the close, so the bank is filled through intact
    // definitions and only the host meets the bad one. If the statement fails the test stops,
    // since the checks below would run on an undamaged bank.
    ASSERT_TRUE(testkit::store_sql(bank.root(), "UPDATE vq_files SET layout = x'00' WHERE path = 'VARQ\\DATOS\\OAHOA03.DAT'"));

    HostRun r = run_host("accrual --root '" + bank.root().string() + "' --date 20240311");
    EXPECT_EQ(r.status, 1) << r.out;
    for (const char* line : {"account 001-101-001-0000001-5: OAHOR140 failed: OAHOR140: lectura de OAHOA03 terminada",
                             "account 001-201-001-0000002-5: OAHOR141 failed: OAHOR141: lectura de OAHOA03 terminada"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    // These are the amounts a successful run would list. There is no movement in this bank, so the
    // nominal account would earn 1,000.00 x 1 % x 11 = 110.00 rather than the 140.00 of the first
    // test.
    EXPECT_EQ(r.out.find("115.67"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("110.00"), std::string::npos) << r.out;
    // Both accounts of currency 001 failed, so the currency has no totals line at all, not one
    // with zeros.
    EXPECT_EQ(r.out.find("currency 001"), std::string::npos) << r.out;
    // The computed count and the counts by routine include the failed accounts; the failures are
    // told only by the separate figure after the semicolon.
    EXPECT_NE(r.out.find("2 accounts computed, 1 by OAHOR140, 1 by OAHOR141"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("; 2 failed"), std::string::npos) << r.out;
}

TEST(MainJob, RunsOnADemoBankAndItsTotalsAddUp) {
    testkit::TempDir dir;
    const std::string root = (dir.path() / "demo-data").string();
    std::filesystem::create_directories(root);
    HostRun setup = run_host("setup --root '" + root + "' --demo --accounts 30");
    ASSERT_EQ(setup.status, 0) << setup.out;
    // The list length is far above the 30 accounts because the sum below needs every account in
    // the listing; a shortened one would fall short of the totals.
    HostRun r = run_host("accrual --root '" + root + "' --date 20261231 --list 1000");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("30 accounts computed"), std::string::npos) << r.out;

    // The listed interests of each currency add up to that currency's total.
    auto cents = [](std::string s) {
        // Dropping the separators turns "1,234.56" into 123456, so sums are compared exactly as
        // integers. This relies on amounts being printed with two decimals.
        s.erase(std::remove(s.begin(), s.end(), ','), s.end());
        s.erase(std::remove(s.begin(), s.end(), '.'), s.end());
        return std::stoll(s);
    };
    std::map<std::string, long long> listed, totals;
    std::istringstream in(r.out);
    for (std::string l; std::getline(in, l);) {
        // Lines are recognised by word count and fixed words, so a change in the listing's wording
        // must be carried over here. In a key such as 001-101-001-0000001-5, 21 characters long,
        // the currency is the three characters from position 8. In a currency line the interest is
        // the eighth word, w[7].
        std::istringstream words(l);
        std::vector<std::string> w;
        for (std::string x; words >> x;) w.push_back(x);
        // account line: key, routine, opening balance, rate, interest
        if (w.size() == 5 && w[0].size() == 21 && w[0][3] == '-' && w[1].rfind("OAHOR", 0) == 0)
            listed[w[0].substr(8, 3)] += cents(w[4]);
        // currency XXX N accounts B opening balance I interest
        if (w.size() == 9 && w[0] == "currency" && w[5] == "opening" && w[8] == "interest") totals[w[1]] = cents(w[7]);
    }
    // Without this check, a changed layout that matched no line would leave two empty maps, which
    // compare equal and would pass.
    ASSERT_FALSE(totals.empty()) << r.out;
    // Comparing whole maps also catches a currency that appears in the listing but not in the
    // totals, or the reverse.
    EXPECT_EQ(listed, totals) << r.out;
}

// A bank of one compounding and one nominal account, as the first test.
void two_accounts(Bank& bank) {
    bank.insert(make_product("101", '9', "1.0000", "0001", "19000101"));
    bank.insert(make_product("201", '1', "1.0000", "0012", "19000101"));
    bank.insert(make_class("101", "01"));
    bank.insert(make_class("201", "03"));
    // The account is kept in a variable because the movement is built from it.
    auto b = make_account("201", "0000002", "20200101", "1000.00");
    bank.insert(make_account("101", "0000001", "20200101", "1000.00"));
    bank.insert(b);
    bank.insert(make_movement(b, "20240305", "01", "500.00"));
    // A test that inserts more records after this helper has to close the files again before the
    // bank is used elsewhere.
    savings::close_all_files(bank.ca());
}

TEST(MainJob, RunGivesAnInterestRoutineTheItemsOfAnAccount) {
    Bank bank("20240311");
    two_accounts(bank);
    const std::string root = " --root '" + bank.root().string() + "' --date 20240311";
    struct Case {
        std::string arguments;
        std::string out;
    } cases[] = {
        {"run OAHOR140 --account 001-101-001-0000001-5",
         "program OAHOR140 return code 0 error flag 0\naccount 001-101-001-0000001-5 accrued interest 115.67\n"},
        // The 21 characters of the key name the same account.
        {"run Oahor140 --account 000100110100100000015",
         "program Oahor140 return code 0 error flag 0\naccount 001-101-001-0000001-5 accrued interest 115.67\n"},
        {"run OAHOR141 --account 001-201-001-0000002-5",
         "program OAHOR141 return code 0 error flag 0\naccount 001-201-001-0000002-5 accrued interest 140.00\n"},
    };
    for (const auto& c : cases) {
        // Standard output is compared whole, so no other line may appear there. The program name
        // is accepted in either case and echoed as typed, while the account is shown in its dashed
        // form even when given as 21 characters; that form leaves out the leading 0001.
        const testkit::HostRun r = testkit::run_host(c.arguments + root);
        EXPECT_EQ(r.status, 0) << c.arguments << "\n" << r.err;
        EXPECT_EQ(r.out, c.out) << c.arguments;
    }
    // The same interest as the main job's.
    HostRun job = run_host("accrual" + root);
    // The figure is still 115.67 after the run commands on the same root, so they leave nothing
    // behind that changes the main job's result.
    EXPECT_NE(job.out.find("001-101-001-0000001-5  OAHOR140             1,000.00     1.00000           115.67"),
              std::string::npos)
        << job.out;
}

TEST(MainJob, RunExitsNonZeroWhenTheProgramOrTheAccountFails) {
    Bank bank("20240311");
    two_accounts(bank);
    const std::string root = " --root '" + bank.root().string() + "' --date 20240311";
    struct Case {
        std::string arguments;
        // The status is 1 when the routine refuses the call or the account is not on file, and 2
        // when the name is not that of an interest routine. The last case passes an existing
        // account, so only the name can be the cause.
        int status;
        std::string shown;
    } cases[] = {
        // Without its items the routine refuses the call through the error flag.
        {"run OAHOR140", 1, "error flag 1\nmessage: OAHOR140: llamada de intereses incompleta"},
        {"run OAHOR140 --account 001-101-001-0000009-5", 1, "OAHOA02 answers 4 (not on file)"},
        {"run OAHOR11 --account 001-101-001-0000001-5", 2, "OAHOR11 is not an interest routine"},
    };
    for (const auto& c : cases) {
        HostRun r = run_host(c.arguments + root);
        EXPECT_EQ(r.status, c.status) << c.arguments << "\n" << r.out;
        EXPECT_NE(r.out.find(c.shown), std::string::npos) << c.arguments << "\n" << r.out;
    }
}

TEST(MainJob, ARunWithoutFixedTermAccountsLeavesThemOut) {
    Bank bank("20240311");
    two_accounts(bank);
    // The product has calculation kind '9', which would otherwise mean daily compounding; class
    // "02" is what makes its account fixed-term.
    bank.insert(make_product("300", '9', "1.0000", "0001", "19000101"));
    bank.insert(make_class("300", "02"));
    bank.insert(make_account("300", "0000003", "20200101", "1000.00"));
    savings::close_all_files(bank.ca());

    // The job is called in this process instead of through the command, which gives access to the
    // outcome of each account and to the summary fields.
    jobs::AccrualRun run;
    run.fixed_term = false;
    std::vector<std::pair<std::string, jobs::AccountOutcome::Kind>> seen;
    run.on_account = [&](const jobs::AccountOutcome& o) { seen.emplace_back(account::display_key(o.account), o.kind); };
    const jobs::AccrualSummary s = jobs::accrue_institution(bank.ca(), run);
    savings::close_all_files(bank.ca());
    using Kind = jobs::AccountOutcome::Kind;
    // The comparison is of vectors, so the order of the walk counts too: ascending by key, with
    // the left-out account reported in its place.
    const std::vector<std::pair<std::string, Kind>> expected = {{"001-101-001-0000001-5", Kind::Computed},
                                                                {"001-201-001-0000002-5", Kind::Computed},
                                                                {"001-300-001-0000003-5", Kind::Left}};
    EXPECT_EQ(seen, expected);
    // An account left out on request does not make the run incomplete. It counts as walked but not
    // as computed, hence 3 against 2.
    EXPECT_TRUE(s.complete());
    EXPECT_EQ(s.walked, 3);
    EXPECT_EQ(s.computed(), 2);
    EXPECT_TRUE(s.fixed_term_by_currency.empty());
    // The 1,000.00 account of product 300 adds nothing here: 115.67 + 140.00 = 255.67, as without
    // it.
    EXPECT_EQ(s.by_currency.at("001").interest, Decimal::parse("255.67"));
}

// The listing of the main job on a demo bank of a fixed seed and date,
// byte for byte; the run's time goes to standard error only.
TEST(MainJob, TheDemoBankListingIsTheBaseline) {
    testkit::TempDir dir;
    const std::string root = "'" + (dir.path() / "demo").string() + "'";
    // The seed fixes the generated accounts; another seed or account count would need a new
    // expected file.
    const testkit::HostRun setup = testkit::run_host("setup --root " + root + " --demo --accounts 40 --seed 7");
    ASSERT_EQ(setup.status, 0) << setup.err;
    const testkit::HostRun r = testkit::run_host("accrual --root " + root + " --date 20261231 --list 100");
    ASSERT_EQ(r.status, 0) << r.err;
    // Only standard output is compared. The data root is a new temporary directory on each run, so
    // its path must not be printed there.
    EXPECT_EXPECTED_OUTPUT(r.out, "interest/accrual_demo_bank.txt");
    // The search stops at "in " because the time that follows differs from run to run.
    EXPECT_NE(r.err.find("accrual: 40 accounts computed in "), std::string::npos) << r.err;
}

}  // namespace
