// OAHOR231 and OAHOR236, the interest payment schedule of a fixed-term
// deposit in the wide and the narrow layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testkit/expected_output.h"
#include "layouts/schedule_record.h"
#include "layouts/system_records.h"
#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"
#include "printing_kit.h"

namespace vq::print_test {
namespace {

// Runs OAHOR231 and OAHOR236 on one fixed-term deposit and checks the requests they send, the form
// each document uses and the state left in the communication area. Deposit prepares the desk and
// the teller's records; a test adjusts them, stores schedule rows with rows() and then calls a
// program. On the way the interest engine OAHOR209 runs with a changed process date, which must be
// back in place afterwards. Both programs return 0 even when they fail, so errors are read from
// the flag and message.
const std::string kAccountKey = std::string(kInstitution) + "0010020000012345" + "7";
// Sorts directly after kAccountKey, 12346 against 12345, so a read that runs past the account's
// last row lands on this one.
const std::string kLaterKey = std::string(kInstitution) + "0010020000012346" + "1";

// A fixed-term deposit of 1,234.50 opened on 20261201 for a year, its
// interest paid monthly.
struct Deposit {
    Desk desk;
    Teller t;

    Deposit() {
        desk.office("001", "MIRAFLORES", "MIRAFLORES");
        desk.user_printer_setup();
        ca::institution_name.set(desk.ca(), "CAJA MUNICIPAL DE AHORRO Y CREDITO DEL SUR - AGENCIA PRINCIPAL MIRAFLORES Y SAN ISIDRO");
        ca::national_currency_name.set(desk.ca(), "NUEVOS SOLES");
        block::office_name.set(t.block, "OFICINA PRINCIPAL");
        operation::description.set(t.operation, "APERTURA PLAZO FIJO");
        operation::code.set(t.operation, "05");
        // Class "02" is what makes a schedule print; the test for another class replaces it with
        // "01".
        product_class::product_class.set(t.product_class, "02");
        account::balance.set(t.account, Decimal::parse("1234.50"));
        // The engine runs as of this date, so it must differ from the process date for the date
        // test to prove anything.
        account::maturity_date.set(t.account, std::int64_t{20271201});
        account::next_period_end_date.set(t.account, std::int64_t{20261231});
        account::interest_period.set(t.account, std::int64_t{30});
        account::term_days.set(t.account, std::int64_t{365});
        account::account_rate.set(t.account, Decimal::parse("5.00000"));
        product::day_base.set(t.product, std::int64_t{360});
        product::calculation_kind.set(t.product, "1");
    }
    // Stores count monthly rows for the deposit and one row for the next account. The interest and
    // the state are the same in all the deposit's rows; "1" is pending and "2" closed.
    void rows(int count, const char* interest = "5.15", const char* state = "1") {
        for (int n = 1; n <= count; ++n) {
            schedule::Record r;
            schedule::account_key.set(r, kAccountKey);
            // Counts months on from December 2026. For n = 1, 12 % 12 + 1 gives month 1 and 12 /
            // 12 adds a year, so 20270101; for n = 12, 23 % 12 + 1 gives month 12 and the year
            // stays 2027, so 20271201.
            const int month = (11 + n) % 12 + 1, year = 2026 + (11 + n) / 12;
            schedule::due_date.set(r, std::int64_t{year * 10000 + month * 100 + 1});
            schedule::period_start_date.set(r, std::int64_t{20261201});
            schedule::row_state.set(r, state);
            schedule::accrual_rule.set(r, "1");
            schedule::period_interest.set(r, Decimal::parse(interest));
            schedule::interest_paid.set(r, Decimal());
            desk.insert("OAHOA87", r.span());
        }
        // Stored even when count is 0, so "no rows" means none for this account, not an empty
        // file. Its 99.99 would stand out in a row or a total if a program read too far.
        schedule::Record other;
        schedule::account_key.set(other, kLaterKey);
        schedule::due_date.set(other, std::int64_t{20270101});
        schedule::row_state.set(other, "1");
        schedule::period_interest.set(other, Decimal::parse("99.99"));
        desk.insert("OAHOA87", other.span());
    }
    int call(const char* program) { return t.call(desk, program); }
};

TEST(PaymentSchedule, TheNarrowScheduleOfTheDeposit) {
    Deposit d;
    d.rows(3);
    ASSERT_EQ(d.call("OAHOR236"), 0);
    EXPECT_EQ(ca::error_flag.str(d.desk.ca()), "0") << ca::message_text.str(d.desk.ca());
    EXPECT_EXPECTED_OUTPUT(d.desk.printed(1), "printing/schedule_narrow.txt");
    const auto requests = d.desk.requests();
    ASSERT_EQ(requests.size(), 15u);  // eleven heading lines, three rows, the total; no "98"
    for (const auto& r : requests) {
        // The document's name is the description of the teller's operation, not a fixed text.
        EXPECT_EQ(field(r, 0, 25), "APERTURA PLAZO FIJO      ");
        // Reads as function "01", form "0038" and the codes "000012".
        EXPECT_EQ(field(r, 500, 12), "010038000012");
        EXPECT_EQ(fld::trimmed(field(r, 512, 150)), "");
        EXPECT_EQ(field(r, 662, 6), "00 N07");
    }
    EXPECT_EQ(ca::narrow_width_limit.text(d.desk.ca()), "0038");
    EXPECT_EQ(ca::current_program_name.str(d.desk.ca()), "OAHOR236");
}

TEST(PaymentSchedule, TheWideScheduleStartsPageTwoAtTheNinthRow) {
    Deposit d;
    d.rows(12);
    ASSERT_EQ(d.call("OAHOR231"), 0);
    EXPECT_EQ(ca::error_flag.str(d.desk.ca()), "0") << ca::message_text.str(d.desk.ca());
    EXPECT_EXPECTED_OUTPUT(d.desk.printed(1), "printing/schedule_wide.txt");
    const auto requests = d.desk.requests();
    // Page one has nine heading lines and eight rows; page two repeats the nine heading lines and
    // adds the other four rows and the total, 31 requests in all.
    ASSERT_EQ(requests.size(), 9u + 8u + 9u + 4u + 1u);
    EXPECT_EQ(end_calls(requests), 0);
    for (const auto& r : requests) EXPECT_EQ(field(r, 502, 4), "0130");
    EXPECT_EQ(ca::narrow_width_limit.text(d.desk.ca()), "0130");
}

// Neither program treats these cases as errors: the return is 0 and no request goes out. The
// savings case has three pending rows, so its class alone must stop the printing.
TEST(PaymentSchedule, NothingForAnotherClassOrWithoutPendingRows) {
    struct Case {
        const char *what, *product_class, *state;
        int rows;
    };
    for (const char* program : {"OAHOR231", "OAHOR236"})
        for (const Case& k : {Case{"savings class", "01", "1", 3}, Case{"rows all closed", "02", "2", 3},
                              Case{"no rows", "02", "1", 0}}) {
            SCOPED_TRACE(std::string(program) + ": " + k.what);
            Deposit d;
            product_class::product_class.set(d.t.product_class, k.product_class);
            d.rows(k.rows, "5.15", k.state);
            ASSERT_EQ(d.call(program), 0);
            EXPECT_TRUE(d.desk.requests().empty());
            EXPECT_EQ(d.desk.run_log().back(), program);
        }
}

TEST(PaymentSchedule, AZeroTotalPrintsTheRowsWithoutATotalLine) {
    Deposit d;
    account::account_rate.set(d.t.account, Decimal());  // the engine finds no interest to pay
    d.rows(2, "0");
    ASSERT_EQ(d.call("OAHOR236"), 0);
    const auto lines = printed_lines(d.desk.requests());
    // Eleven heading lines and two rows; a total line would make it 14.
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines.back(), "     1/02/2027                 0.00");
}

TEST(PaymentSchedule, VariantsFiveAndSevenPrintTheNarrowDocumentFirst) {
    for (const char* variant : {"5", "7", "4"}) {
        SCOPED_TRACE(variant);
        Deposit d;
        d.rows(2);
        // With "5" or "7", OAHOR231 has the narrow document printed before its own; "4" is the
        // contrasting case with the wide one alone.
        ca::voucher_variant_code.set(d.desk.ca(), variant);
        ASSERT_EQ(d.call("OAHOR231"), 0);
        // Neither gets an end call: the wide one starting ends the narrow
        // one, and the wide one ends when the outermost call returns.
        std::vector<std::string> documents;
        for (const auto& p : d.desk.print_files()) {
            documents.push_back(p.form_code);
            EXPECT_TRUE(p.ended) << p.form_code;
        }
        const std::vector<std::string> expected =
            variant[0] == '4' ? std::vector<std::string>{"0130"} : std::vector<std::string>{"0038", "0130"};
        EXPECT_EQ(documents, expected);
        // The name must be OAHOR231 again even after the narrow document was printed in between.
        EXPECT_EQ(ca::current_program_name.str(d.desk.ca()), "OAHOR231");
    }
}

TEST(PaymentSchedule, TheEngineRunsAsOfMaturityAndTheHeadingShowsTheProcessDate) {
    Deposit d;
    d.rows(2);
    std::string date_seen;
    // Reads the process date at the moment OAHOR209 is called. Looking after the call would be too
    // late, because the date has been put back by then.
    host::set_observer([&](host::Event e, std::string_view name) {
        if (e == host::Event::Call && name == "OAHOR209") date_seen = std::string(ca::process_date.text(d.desk.ca()));
    });
    ASSERT_EQ(d.call("OAHOR236"), 0);
    // The observer refers to date_seen and d, which are local, so it must be removed before the
    // test ends.
    host::set_observer({});
    EXPECT_EQ(date_seen, "20271201");
    EXPECT_EQ(ca::process_date.text(d.desk.ca()), kProcessDate);
    // The fourth heading line shows the day of printing, not the maturity date the engine worked
    // with.
    EXPECT_EQ(printed_lines(d.desk.requests())[3], "              15/12/2026");
}

TEST(PaymentSchedule, AnEngineFailurePrintsNothingAndKeepsItsMessage) {
    Deposit d;
    d.rows(2);
    // Makes the engine's read of the schedule file fail with status 2, before a line has been
    // printed.
    rm::inject_status("OAHOA87", rm::kGetGreaterOrEqual, 2, 1);
    ASSERT_EQ(d.call("OAHOR231"), 0);
    rm::clear_injections();
    EXPECT_EQ(ca::error_flag.str(d.desk.ca()), "1");
    EXPECT_NE(ca::message_text.str(d.desk.ca()).find("OAHOR209"), std::string::npos) << ca::message_text.str(d.desk.ca());
    EXPECT_TRUE(d.desk.requests().empty());
    // The date must be restored on the failure path too, or later programs would run as of
    // maturity.
    EXPECT_EQ(ca::process_date.text(d.desk.ca()), kProcessDate);
}

TEST(PaymentSchedule, APrinterFailureAtTheThirdLineSendsOneEndAndNothingAfter) {
    for (const char* program : {"OAHOR231", "OAHOR236"}) {
        SCOPED_TRACE(program);
        Deposit d;
        d.rows(3);
        printer::fail_call(3, "impresora sin papel");
        ASSERT_EQ(d.call(program), 0);
        EXPECT_EQ(ca::error_flag.str(d.desk.ca()), "1");
        const auto requests = d.desk.requests();
        // Two good lines, the failed third and one end call. The fourth request carries "98" with
        // the text of the line that failed, and no further rows follow.
        ASSERT_EQ(requests.size(), 4u);
        EXPECT_EQ(field(requests[3], 500, 2), "98");
        EXPECT_EQ(field(requests[3], 200, 300), field(requests[2], 200, 300));
    }
}

}  // namespace
}  // namespace vq::print_test
