// The balance-range scale OAHOT22A: the count into the range totals and
// the report "ESCALA DE CUANTIA".
#include <gtest/gtest.h>

#include <cstring>

#include "testkit/expected_output.h"
#include "layouts/balance_range_records.h"
#include "layouts/common_area.h"
#include "platform/host/clock.h"
#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"
#include "listings_kit.h"

using namespace vq;
using namespace vq::listings_test;

namespace {

// A range record with the given (lower, upper) pairs; the ranges after
// them hold zero limits, as the maintenance writes them.
balance_range::Record ranges(const char* product, const char* type,
                             std::initializer_list<std::pair<const char*, const char*>> limits) {
    // The caller passes at most kRangeCount pairs, since the second loop does not check the
    // number. Ranges count from 1.
    balance_range::Record r;
    balance_range::institution_code.set(r, kInstitution);
    balance_range::currency_code.set(r, "000");
    balance_range::product_code.set(r, product);
    balance_range::holding_type.set(r, type);
    int n = 1;
    for (; n <= balance_range::kRangeCount; ++n) {
        // The range is a view into the record, so setting its fields writes straight into r.
        auto range = balance_range::range(r.span(), n);
        balance_range::range_field::lower_limit.set(range, Decimal(0, 2));
        balance_range::range_field::upper_limit.set(range, Decimal(0, 2));
    }
    n = 1;
    for (auto [lower, upper] : limits) {
        auto range = balance_range::range(r.span(), n++);
        balance_range::range_field::lower_limit.set(range, d(lower));
        balance_range::range_field::upper_limit.set(range, d(upper));
    }
    return r;
}

// Takes the account by value, so the caller's record keeps its holder type.
account::Record typed(account::Record a, const char* type) {
    account::holder_type.set(a, type);
    return a;
}

// The selection parameter: 4 unread positions, the currency, the sub-title.
struct Selection {
    // 27 bytes without a terminator: 4 blanks, 3 for the currency and 20 for the title. A longer
    // title is cut at 20; "AL 15 DE MARZO" has 14 characters and leaves 6 blanks. The currency
    // must have at least 3 characters.
    char bytes[27];
    Selection(const char* currency, const char* title) {
        std::memset(bytes, ' ', sizeof bytes);
        std::memcpy(bytes + 4, currency, 3);
        std::memcpy(bytes + 7, title, std::min<std::size_t>(20, std::strlen(title)));
    }
};

// The program is cancelled after each call, so a second run in the same test does not enter it as
// the first one left it. The return code is taken before the cancel.
int run_scale(Bank& bank, const char* currency = "000", const char* title = "AL 15 DE MARZO") {
    Selection s(currency, title);
    const int rc = host::call("OAHOT22A", {bank.ca().area(), call_args::area(s.bytes)});
    host::cancel("OAHOT22A");
    return rc;
}

// One total as "office product type lower upper count sum".
std::vector<std::string> totals(Bank& bank) {
    // Turns the records of OAHOA19 into text, so that a failed comparison shows readable values
    // and the order of the records is checked as well.
    std::vector<std::string> out;
    for (const std::string& r : bank.records("OAHOA19", range_total::kSize)) {
        auto b = fld::CBytes(reinterpret_cast<const std::uint8_t*>(r.data()), r.size());
        out.push_back(std::string(range_total::office_code.get(b)) + " " +
                      std::string(range_total::product_code.get(b)) + " " +
                      std::string(range_total::holding_type.get(b)) + " " + range_total::lower_limit.get(b).str() +
                      " " + range_total::upper_limit.get(b).str() + " " + range_total::account_count.get(b).str() +
                      " " + range_total::balance_sum.get(b).str());
    }
    return out;
}

// Offices "000" to "002", products 001, 002 and 007, holding types 1 to 4.
void load_fixture(Bank& bank) {
    bank.office("000", "OFICINA PRINCIPAL");
    bank.office("001", "AGENCIA MIRAFLORES");
    bank.office("002", "AGENCIA SAN ISIDRO");
    // The first two ranges overlap on purpose: a balance from 500.00 to 1000.00 fits both, and the
    // tests expect it in the first.
    bank.insert("OAHOA18", ranges("001", "1", {{"0.01", "1000.00"}, {"500.00", "5000.00"}, {"5000.01", "99999.99"}}));
    bank.insert("OAHOA18", ranges("002", "1", {{"0.01", "10000.00"}, {"10000.01", "999999.99"}}));
    bank.insert("OAHOA02", make_account("000", "001", "000", 1, "250.00"));
    bank.insert("OAHOA02", make_account("001", "001", "000", 2, "1000.00"));  // an upper limit: range 1
    bank.insert("OAHOA02", make_account("001", "001", "000", 3, "750.00"));   // ranges 1 and 2: the first
    // One cent above the upper limit of range 1, so it falls into range 2; with the 5000.00 of the
    // next account that range sums to 6000.01.
    bank.insert("OAHOA02", make_account("001", "001", "000", 4, "1000.01"));
    bank.insert("OAHOA02", make_account("001", "001", "000", 5, "5000.00"));
    bank.insert("OAHOA02", make_account("001", "001", "000", 6, "12000.00"));
    bank.insert("OAHOA02", typed(make_account("001", "001", "000", 7, "300.00"), "2"));  // no range record
    bank.insert("OAHOA02", typed(make_account("001", "001", "000", 8, "450.50"), "2"));
    bank.insert("OAHOA02", make_account("001", "001", "000", 9, "0.00"));  // zero balance
    account::Record no_period = make_account("001", "001", "000", 10, "900.00");
    // The date 99999999 keeps this account out of the totals, although its balance of 900.00 would
    // fit range 1.
    account::next_period_end_date.set(no_period, std::int64_t{99999999});
    bank.insert("OAHOA02", no_period);                                        // no next period
    bank.insert("OAHOA02", make_account("001", "001", "002", 11, "100.00"));  // another currency
    bank.insert("OAHOA02", make_account("001", "002", "000", 12, "20000.00"));
    bank.insert("OAHOA02", typed(make_account("001", "002", "000", 13, "3000.00"), "3"));
    bank.insert("OAHOA02", make_account("001", "007", "000", 14, "100.00"));
    bank.insert("OAHOA02", typed(make_account("002", "001", "000", 15, "80.00"), "4"));
}

TEST(BalanceRangeScale, CountsEachAccountIntoItsRange) {
    Bank bank;
    load_fixture(bank);
    EXPECT_EQ(run_scale(bank), 0);
    EXPECT_EQ(ca::error_flag.get(bank.ca()), "0");
    // Ranges without accounts give no total: product 002 has only its second range here. A product
    // and type without a range record get a single range from 0.01 to 9999999999999.99, as type 2
    // does with 300.00 + 450.50 = 750.50. Range 1 of office 001 holds 1000.00 + 750.00 = 1750.00.
    const std::vector<std::string> expected = {
        "000 001 1 0.01 1000.00 1 250.00",           "001 001 1 0.01 1000.00 2 1750.00",
        "001 001 1 500.00 5000.00 2 6000.01",        "001 001 1 5000.01 99999.99 1 12000.00",
        "001 001 2 0.01 9999999999999.99 2 750.50",  "001 002 1 10000.01 999999.99 1 20000.00",
        "001 002 3 0.01 9999999999999.99 1 3000.00", "001 007 1 0.01 9999999999999.99 1 100.00",
        "002 001 4 0.01 9999999999999.99 1 80.00",
    };
    EXPECT_EQ(totals(bank), expected);
    EXPECT_TRUE(bank.run_log().empty()) << "the scale writes no run log";
    // get returns the whole field with its blanks: 8 characters of name and 27 blanks.
    EXPECT_EQ(ca::current_program_name.get(bank.ca()), std::string("Oahot22a") + std::string(27, ' '));
}

TEST(BalanceRangeScale, ReportReadsAsExpected) {
    // The expected report is a fixed text, so the date and time must not follow the real clock.
    host::fix_clock("20240315", "09150000");
    Bank bank;
    // The page length decides where the report breaks, so the expected output holds only for this
    // value.
    ca::narrow_lines_per_page.set(bank.ca(), std::int64_t{14});
    ca::run_description.set(bank.ca(), "ESCALA DE CUANTIA DE DEPOSITOS");
    load_fixture(bank);
    run_scale(bank);
    host::release_clock();
    EXPECT_EXPECTED_OUTPUT(bank.spooled(1), "statements/balance_range_scale.txt");
    EXPECT_NE(bank.report_list().find("Oahot22a  ESCALA DE CUANTIA DE DEPOSITOS"), std::string::npos)
        << bank.report_list();
}

TEST(BalanceRangeScale, ASecondRunGivesTheSameTotals) {
    Bank bank;
    load_fixture(bank);
    run_scale(bank);
    const std::vector<std::string> first = totals(bank);
    // Kept before the second run, whose report is spooled under number 2.
    const std::string first_report = bank.spooled(1);
    run_scale(bank);
    // Had the second run added to the totals of the first, range 1 of office 001 would show
    // 3500.00 instead of 1750.00.
    EXPECT_EQ(totals(bank), first);
    EXPECT_EQ(bank.spooled(2), first_report);
}

TEST(BalanceRangeScale, ABalanceOutsideEveryRangeStopsWithTheMessage) {
    // A negative balance: the single range of a product without a range
    // record does not hold it, and no stale range of another product does.
    Bank bank;
    // The second range takes negative balances, so the first account is counted normally. If it
    // were still in place for product 003, it would also take the -20.00 and the run would not
    // stop.
    bank.insert("OAHOA18", ranges("001", "1", {{"0.01", "1000.00"}, {"-99999.99", "-0.01"}}));
    bank.insert("OAHOA02", make_account("001", "001", "000", 1, "-50.00"));  // range 2 of its own record
    bank.insert("OAHOA02", make_account("001", "003", "000", 2, "-20.00"));  // no range record
    run_scale(bank);
    EXPECT_EQ(ca::error_flag.get(bank.ca()), "1");
    EXPECT_EQ(ca::message_code.text(bank.ca()), "000002953");
    EXPECT_NE(ca::message_text.get(bank.ca()).find("Saldo fuera de los rangos"), std::string_view::npos);
    // The report is still listed although the run stopped, because it had been opened before the
    // balance was met.
    EXPECT_NE(bank.report_list().find("00000001.1"), std::string::npos);
    EXPECT_EQ(bank.spooled(1), "") << "the report is closed without lines";
}

TEST(BalanceRangeScale, RangesOfBlanksHoldNothingAndNeverCrash) {
    Bank bank;
    balance_range::Record r = ranges("001", "1", {{"0.01", "100.00"}});
    // Starts one range after the beginning of the table, so range 1 keeps its limits 0.01 to
    // 100.00 and the other nine become blanks, which are not valid numbers.
    std::memset(r.bytes + balance_range::ranges.offset + balance_range::kRangeSize, ' ', balance_range::kRangeSize * 9);
    bank.insert("OAHOA18", r);
    bank.insert("OAHOA02", make_account("001", "001", "000", 1, "50.00"));
    // Above range 1, so the search has to go through the blank ranges; none of them may take it.
    bank.insert("OAHOA02", make_account("001", "001", "000", 2, "150.00"));
    run_scale(bank);
    EXPECT_EQ(ca::message_code.text(bank.ca()), "000002953");
    EXPECT_EQ(totals(bank), std::vector<std::string>{}) << "the run ended before writing the range in hand";
}

TEST(BalanceRangeScale, AFailedWriteEndsTheRunWithTheFlag) {
    Bank bank;
    load_fixture(bank);
    // The status is returned for one insert into OAHOA19, the first total written.
    rm::inject_status("OAHOA19", rm::kInsert, rm::kIoError, 1);
    run_scale(bank);
    // Cleared before the checks, so that an injection still pending cannot reach a later test.
    rm::clear_injections();
    EXPECT_EQ(ca::error_flag.get(bank.ca()), "1");
    // Function 2 is the insert and status 2 the I/O error that was injected.
    EXPECT_NE(ca::message_text.get(bank.ca()).find("OAHOT22A: OAHOA19 funcion 00002 resultado 2"),
              std::string_view::npos)
        << ca::message_text.get(bank.ca());
    EXPECT_EQ(bank.spooled(1), "");
}

TEST(BalanceRangeScale, OtherCurrenciesAreNotCounted) {
    Bank bank;
    load_fixture(bank);
    run_scale(bank, "002");
    // Only account 11 is in currency 002. The range records are for currency 000, so its 100.00
    // falls into the single wide range, although product 001 has ranges of its own.
    EXPECT_EQ(totals(bank), std::vector<std::string>{"001 001 1 0.01 9999999999999.99 1 100.00"});
}

}  // namespace
