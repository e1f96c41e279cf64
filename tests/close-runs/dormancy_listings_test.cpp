// The listings of the dormancy runs, each compared byte for byte with its
// expected text: groups with their totals, a page overflow, practice mode,
// the ordinal sign, large balances; and a run with nothing to list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "testkit/expected_output.h"
#include "dormancy_kit.h"
#include "layouts/dormant_balance_record.h"

using namespace vq;
using namespace vq::dormancy_test;

namespace {

void compare(const std::string& listing, const char* name) {
    EXPECT_EXPECTED_OUTPUT(listing, std::string("close-runs/") + name);
}

// Office "001" in soles: six accounts move (five dormant, one back to
// active), one of them over a million and one negative, so the group runs
// over a page; one account stays.  Office "002" in dollars: two more.
void reclassification_bank(Bank& bank) {
    bank.reference_data();
    const AccountShape accounts[] = {
        {.number = 101, .balance = "1500.00", .idle_days = 95},
        {.number = 102, .balance = "1234567.89", .idle_days = 400},
        {.number = 103, .balance = "20.50", .idle_days = 30},  // stays
        {.number = 104, .balance = "-20.00", .idle_days = 120},
        {.number = 105, .balance = "310.10", .category = '1', .idle_days = 91},
        {.number = 106, .balance = "0.75", .category = '2', .idle_days = 12},
        {.number = 107, .balance = "88.00", .idle_days = 0},  // never moved
        {.office = "002", .currency = kDollar, .number = 201, .balance = "9999.99", .idle_days = 365},
        {.office = "002", .currency = kDollar, .number = 202, .balance = "45.00", .idle_days = 1000},
    };
    for (const AccountShape& s : accounts) {
        account::Record a = make_account(s);
        if (s.number == 107) account::last_operation_date.set(a, std::int64_t{0});
        bank.insert("OAHOA02", a);
    }
}

TEST(Listings, Reclassification) {
    Bank bank({.practice = true, .lines_per_page = 12});
    reclassification_bank(bank);
    ASSERT_EQ(bank.run("OAHOT157A"), 0);
    ASSERT_EQ(bank.flag(), "0") << bank.message();
    compare(bank.listing(1, '2'), "reclassification.txt");
}

// Office "001" in soles: five accounts blocked over a page break, one not;
// product "004" without a class record; office "002" in dollars.
TEST(Listings, Blocking) {
    Bank bank({.practice = true, .lines_per_page = 12});
    bank.reference_data();
    const AccountShape accounts[] = {
        {.number = 1101, .idle_days = 95},
        {.number = 1102, .category = '2', .idle_days = 400},
        {.number = 1103, .idle_days = 30},
        {.number = 1104, .balance = "-3.00", .idle_days = 120},
        {.number = 1105, .category = '3', .idle_days = 91},
        {.number = 1106, .idle_days = 900},
        {.product = "004", .number = 1201, .idle_days = 90},
        {.office = "002", .currency = kDollar, .number = 2101, .idle_days = 365},
    };
    for (const AccountShape& s : accounts) bank.insert("OAHOA02", make_account(s));
    ASSERT_EQ(bank.run("OAHOT166A"), 0);
    ASSERT_EQ(bank.flag(), "0") << bank.message();
    compare(bank.listing(1, '2'), "blocking.txt");
}

// Office "001" in soles, product "011": five accounts over a page break,
// one with interest above its balance, one with nothing to reverse;
// office "002" in dollars: a second group.
TEST(Listings, InterestBlock) {
    Bank bank({.practice = true, .lines_per_page = 12});
    bank.reference_data();
    for (const char* currency : {"000", kDollar}) {
        product::Record p = make_product("011", currency);
        product::default_account_limit.set(p, d("2000000.00"));
        bank.insert("OAHOA01", p);
    }
    bank.insert("OAHOA50", make_class("011", "01", 30, 60, "AHORRO DE 30 Y 60 DIAS"));
    bank.dollar_rates();
    struct DormantCase {
        AccountShape account;
        const char* interest;  // capitalised since dormancy; "" none
    };
    const DormantCase dormant_cases[] = {
        {{.product = "011", .number = 3101, .balance = "1234567.89", .idle_days = 61}, "1234.56"},
        {{.product = "011", .number = 3102, .balance = "15.00", .idle_days = 70}, "20.00"},
        {{.product = "011", .number = 3103, .balance = "300.00", .idle_days = 90}, ""},
        {{.product = "011", .number = 3104, .balance = "450.10", .category = '2', .idle_days = 400}, "0.75"},
        {{.product = "011", .number = 3105, .balance = "99.99", .idle_days = 65}, "1.01"},
        {{.office = "002", .product = "011", .currency = kDollar, .number = 3201, .balance = "2500.00", .idle_days = 100},
         "12.50"},
    };
    for (const DormantCase& s : dormant_cases) {
        const account::Record a = make_account(s.account);
        bank.insert("OAHOA02", a);
        if (std::string(s.interest).empty()) continue;
        bank.insert("OAHOA04", capitalisation(a, "20240320", s.interest));
    }
    ASSERT_EQ(bank.run("OAHOT168A"), 0);
    ASSERT_EQ(bank.flag(), "0") << bank.message();
    compare(bank.listing(1, '2'), "interest_block.txt");
}

// A group total past its picture is never printed cut: the run stops with
// the flag and a message naming the total, before the accounting pass, so
// the balance rows stay for the next run to post.
TEST(Listings, AGroupTotalPastItsPictureStopsTheRun) {
    Bank bank;
    bank.reference_data();
    bank.insert("OAHOA02", make_account({.number = 101, .balance = "6000000.00", .idle_days = 95}));
    bank.insert("OAHOA02", make_account({.number = 102, .balance = "6000000.00", .idle_days = 400}));
    bank.run("OAHOT157A");
    EXPECT_EQ(bank.flag(), "1");
    EXPECT_EQ(bank.message(), "OAHOT157A: el importe 12000000.00 no cabe en el campo group.sum (ZZZZ,ZZZ.ZZ)");
    EXPECT_EQ(bank.records("OAHOA89", dormant_balance::kSize).size(), 2u);
    EXPECT_EQ(bank.listing(1).find("TOTAL"), std::string::npos);
}

TEST(Listings, RunsThatListNothingPrintNoPage) {
    for (const char* program : {"OAHOT157A", "OAHOT166A", "OAHOT168A"}) {
        SCOPED_TRACE(program);
        Bank bank;
        bank.reference_data();
        bank.insert("OAHOA02", make_account({.number = 1, .idle_days = 10}));
        bank.insert("OAHOA02", make_account({.product = "002", .number = 2, .idle_days = 500}));
        bank.dollar_rates();
        ASSERT_EQ(bank.run(program), 0);
        EXPECT_EQ(bank.flag(), "0") << bank.message();
        EXPECT_EQ(bank.listing(1), "");
    }
}

}  // namespace
