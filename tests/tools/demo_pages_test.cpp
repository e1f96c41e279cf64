// One page of every report, voucher and document a fresh demo bank
// produces, run through the host command as its users run it, against its
// expected-output file under tests/fixtures/demo.  The demo bank is
// generated: when its data change, VARQ_REWRITE_EXPECTED=1 rewrites these
// files (testkit/expected_output.h) and the change is read with git diff.
//
// The time of day the report headings print is masked (with_time_of_day_
// masked); the vouchers print the operation time --time fixes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo_kit.h"
#include "testkit/expected_output.h"

namespace vq::demo_test {
namespace {

// Runs `command`, which must succeed, and compares the first page of each
// report it spooled with a page as it prints with demo/<name>.txt, in the
// order spooled; a report without a page is named "-".  The report list
// must be as long as the names.
void expect_reports(DemoBank& bank, const std::string& command, const std::vector<std::string>& names) {
    const LastReport before = last_report(bank);
    const testkit::HostRun run = bank.run(command);
    ASSERT_EQ(run.status, 0) << command << "\n" << run.out << run.err;
    const LastReport after = last_report(bank);
    const int first = before.number.empty() ? 1 : std::stoi(before.number) + 1;
    ASSERT_FALSE(after.number.empty()) << command;
    ASSERT_EQ(std::stoi(after.number) - first + 1, static_cast<int>(names.size())) << command;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string number = std::to_string(first + static_cast<int>(i));
        const testkit::HostRun shown = bank.run("reports show " + number + " --page 1");
        if (names[i] == "-") {
            EXPECT_NE(shown.status, 0) << command << ": report " << number << " has a page";
            continue;
        }
        EXPECT_EQ(shown.status, 0) << command << ": report " << number << "\n" << shown.err;
        EXPECT_EXPECTED_OUTPUT(with_time_of_day_masked(shown.out), "demo/" + names[i] + ".txt") << command;
    }
}

// The daily close of the demo bank, run by run in the order the close
// runs them (tools/jobs/daily_close.h).
TEST(DemoPages, TheDailyCloseReports) {
    DemoBank bank;
    // The savings accounts are due for capitalisation on the process date;
    // none of them is dormant.
    expect_reports(bank, "run OAHOR88", {"capitalisation"});
    expect_reports(bank, "run OAHOT157A", {"-"});
    expect_reports(bank, "run OAHOT153A", {"renewal"});
    expect_reports(bank, "run OAHOT152A", {"interest_credit"});
    expect_reports(bank, "run OAHOT36A", {"interest_provision"});
    // Each print of debit notes is followed by the emptying of their queue,
    // as the close does, so the next run's print holds only its own notes.
    expect_reports(bank, "deposit-insurance", {"deposit_insurance_report", "deposit_insurance_notes"});
    ASSERT_EQ(bank.run("debit-notes-empty").status, 0);
    expect_reports(bank, "run OAHOT32A", {"maintenance_fee_report", "maintenance_fee_notes"});
    ASSERT_EQ(bank.run("debit-notes-empty").status, 0);
    // No dormant account of this bank owes a fee today: no note.
    expect_reports(bank, "run OAHOT35A", {"-", "-"});
}

TEST(DemoPages, TheListingsOfTheMenu) {
    DemoBank bank;
    expect_reports(bank, "statements", {"statements"});
    ASSERT_EQ(bank.run("attachment apply --document-type 01 --document 12394107 --amount 1000.00").status, 0);
    expect_reports(bank, "reports holds", {"holds"});
    expect_reports(bank, "reports scale", {"balance_range_scale"});
    expect_reports(bank, "reports balances --date 20261130", {"balance_listing"});
    expect_reports(bank, "reports maturity --option T", {"maturity_report"});
}

// What the teller prints for the client: the vouchers of a deposit, the
// certificate and the payment schedule of a fixed-term deposit, the
// settlement voucher of a cancellation, the opening document and the
// signature card.
TEST(DemoPages, TheTellersVouchersAndDocuments) {
    DemoBank bank;
    struct Step {
        std::string command;
        std::vector<std::string> names;  // one per print file made; "-" not compared
    } steps[] = {
        {"post --account 001-001-000-0000001-9 --operation 0001/1 --amount 1000.00 --time 09300000 --vouchers",
         {"teller_voucher", "narrow_voucher", "narrow_voucher_copy"}},
        {"post --account 001-002-000-0000005-1 --operation 0001/1 --amount 2500.00 --time 09310000 --certificate",
         {"certificate", "payment_schedule"}},
        // A user whose vouchers are narrow ("7") also gets the narrow
        // schedule.
        {"post --account 001-002-000-0000005-1 --operation 0001/1 --amount 100.00 --time 09311000 --certificate "
         "--voucher-variant 7",
         {"-", "narrow_schedule", "-"}},
        {"post --account 001-002-000-0000006-0 --operation 0003/0 --amount 0 --time 09320000 --settlement-voucher",
         {"settlement_voucher"}},
        {"documents opening --account 001-001-000-0000001-9", {"opening_document"}},
        {"documents signature --account 001-001-000-0000001-9", {"signature_card"}},
    };
    for (const Step& step : steps) {
        const long before = last_print(bank);
        const testkit::HostRun run = bank.run(step.command);
        ASSERT_EQ(run.status, 0) << step.command << "\n" << run.out << run.err;
        ASSERT_EQ(last_print(bank) - before, static_cast<long>(step.names.size())) << step.command << "\n" << run.out;
        for (std::size_t i = 0; i < step.names.size(); ++i) {
            if (step.names[i] == "-") continue;
            const std::string number = std::to_string(before + 1 + static_cast<long>(i));
            const testkit::HostRun shown = bank.run("prints show " + number);
            EXPECT_EQ(shown.status, 0) << shown.err;
            EXPECT_EXPECTED_OUTPUT(page_one(shown.out), "demo/" + step.names[i] + ".txt") << step.command;
        }
    }
}

}  // namespace
}  // namespace vq::demo_test
