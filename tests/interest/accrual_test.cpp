// OAHOR140 and OAHOR141 against a small bank: period, movements, rounding,
// tiers, day base, flags, calculation kinds and the fixed-term hand-back.
//
// Most cases use rates that make the daily factor easy to follow:
//   OAHOR141, kind '1', base rate 1.0000, day base 12: factor 0.01 a day;
//   OAHOR140, tier rate 1.00000, day base 1: factor 0.01 a day, compounded.
#include <gtest/gtest.h>

#include <cstring>

#include "bank_fixture.h"
#include "layouts/common_area.h"
#include "procedures/interest_call.h"
#include "procedures/run_frame.h"
#include "platform/rm/btrieve.h"
#include "modules/system/run_log.h"

using namespace vq;
using namespace vq::testbank;

namespace {

std::string money(const Decimal& d) { return d.rescale(2).str(); }

// ---------------------------------------------------------------------------
// The period: day "00" of the process month up to the day before it.

TEST(Accrual, PeriodRunsFromDayZeroToTheDayBeforeTheProcessDate) {
    // 10,000.00 at 5.00000 %, day base 365, compounded daily.
    struct Case {
        const char* process_date;
        const char* interest;
    } cases[] = {
        {"20240301", "1.34"},   // one day, day "00" at row 1's rate: 1.3368
        {"20240315", "20.07"},  // fifteen days, days "00" to 14: 20.0701
        {"20240302", "2.67"},   // two days: 1.3368 + 1.3369
    };
    for (auto c : cases) {
        Bank bank(c.process_date);
        auto p = make_product("101", '9', "5.0000");
        auto k = make_class("101", "01");
        auto a = make_account("101", "0000001", "20200101", "10000.00");
        bank.insert(a);
        EXPECT_EQ(money(accrue(bank, "OAHOR140", p, a, k)), c.interest) << c.process_date;
    }
}

// ---------------------------------------------------------------------------
// Movements, through OAHOR141 (simple interest, 1 % a day on the balance).

struct MovementCase {
    const char* name;
    std::vector<std::tuple<const char*, const char*, const char*>> movements;  // date, code, amount
    const char* interest;
};

TEST(Accrual, MovementsChangeTheBalanceFromTheirValueDate) {
    // Process date 2024-03-11: days "00" to 10, eleven days; opening 1,000.00.
    const MovementCase cases[] = {
        {"no movements", {}, "110.00"},
        {"credit on the 5th", {{"20240305", "01", "500.00"}}, "140.00"},  // 5 x 10 + 6 x 15
        {"several on one date",
         {{"20240305", "01", "500.00"}, {"20240305", "02", "200.00"}, {"20240305", "05", "100.00"}},
         "134.00"},  // 5 x 10 + 6 x 14
        {"on the process date", {{"20240311", "01", "5000.00"}}, "110.00"},
        {"after the process date", {{"20240320", "01", "5000.00"}, {"20240325", "02", "900.00"}}, "110.00"},
        {"before the period", {{"20240229", "01", "5000.00"}}, "110.00"},
        {"code 06 lowers", {{"20240305", "06", "500.00"}}, "80.00"},
        {"code 26 lowers", {{"20240305", "26", "500.00"}}, "80.00"},
        {"every credit code",
         {{"20240305", "21", "100.00"}, {"20240305", "22", "100.00"}, {"20240305", "25", "100.00"},
          {"20240305", "27", "100.00"}},
         "134.00"},
        // An overdraft earns nothing: the balance keeps its sign.
        {"debit above the balance", {{"20240305", "02", "1500.00"}}, "50.00"},
        {"overdraft then credit on one date", {{"20240305", "02", "1500.00"}, {"20240305", "01", "1000.00"}},
         "80.00"},  // 5 x 10 + 6 x 5
        {"back above zero", {{"20240303", "02", "1500.00"}, {"20240308", "01", "1000.00"}}, "45.00"},
    };
    for (const auto& c : cases) {
        Bank bank("20240311");
        auto p = make_product("201", '1', "1.0000", "0012", "19000101");
        auto k = make_class("201", "01");
        auto a = make_account("201", "0000001", "20200101", "1000.00");
        auto other = make_account("201", "0000002", "20200101", "1000.00");
        bank.insert(a);
        bank.insert(other);
        for (auto [date, code, amount] : c.movements) bank.insert(make_movement(a, date, code, amount));
        // The next account's movements are not this account's.
        bank.insert(make_movement(other, "20240302", "01", "99999.00"));
        EXPECT_EQ(money(accrue(bank, "OAHOR141", p, a, k)), c.interest) << c.name;
    }
}

TEST(Accrual, DailyCompoundingCarriesEachDaysInterest) {
    // 1,000.00 at 1 % a day (day base 1) for three days: 10.0000, 10.1000,
    // 10.2010, so 30.30; a credit of 1,000.00 on the 2nd joins the
    // compounded balance of 1,020.10.
    struct Case {
        bool with_credit;
        const char* interest;
    } cases[] = {{false, "30.30"}, {true, "40.30"}};  // 10 + 10.10 + 2,020.10 x 0.01
    for (auto c : cases) {
        Bank bank("20240303");
        auto p = make_product("102", '9', "1.0000", "0001", "19000101");
        auto k = make_class("102", "01");
        auto a = make_account("102", "0000001", "20200101", "1000.00");
        bank.insert(a);
        if (c.with_credit) bank.insert(make_movement(a, "20240302", "01", "1000.00"));
        EXPECT_EQ(money(accrue(bank, "OAHOR140", p, a, k)), c.interest) << c.with_credit;
    }
}

// ---------------------------------------------------------------------------
// Rounding half up from 4 decimals to 2, in both routines.

TEST(Accrual, RoundsHalfUpFromFourDecimals) {
    struct Case {
        const char* routine;
        const char* opening;
        const char* interest;
    } cases[] = {
        {"OAHOR141", "1234.50", "12.35"},  // accrued 12.3450
        {"OAHOR141", "1234.49", "12.34"},  // accrued 12.3449
        {"OAHOR140", "1234.50", "12.35"},
        {"OAHOR140", "1234.49", "12.34"},
    };
    for (auto c : cases) {
        Bank bank("20240301");  // one day
        // 1 % over one day: day base 12 for the nominal factor, 1 for the
        // compounding one.
        const bool compounding = std::string_view(c.routine) == "OAHOR140";
        auto p = make_product("103", compounding ? '9' : '1', "1.0000", compounding ? "0001" : "0012", "19000101");
        auto k = make_class("103", "01");
        auto a = make_account("103", "0000001", "20200101", c.opening);
        bank.insert(a);
        EXPECT_EQ(money(accrue(bank, c.routine, p, a, k)), c.interest) << c.routine << " " << c.opening;
    }
}

// ---------------------------------------------------------------------------
// Tiers, day base and the no-interest flag.

TEST(Accrual, NoTierOnTheFirstDayMeansRateZero) {
    // Tier 1 starts at 1,500.00: the opening 1,000.00 finds no tier, so the
    // days before the credit on the 5th earn nothing; from the 5th, 2,000.00
    // at 1 % a day compounded for six days gives 123.0402.
    Bank bank("20240311");
    auto p = make_product("104", '9', "0.0000", "0001", "19000101");
    tier(p, 1, "1500.00", "99999.99", "1.00000");
    auto k = make_class("104", "01");
    auto a = make_account("104", "0000001", "20200101", "1000.00");
    bank.insert(a);
    bank.insert(make_movement(a, "20240305", "01", "1000.00"));
    EXPECT_EQ(money(accrue(bank, "OAHOR140", p, a, k)), "123.04");
    EXPECT_EQ(account::account_rate.get(a).str(), "1.00000");
}

TEST(Accrual, DayBaseAppliesOnlyToAccountsStartedAfterItsDate) {
    // OAHOR141 kind '1', base rate 1.0000, one day on 1,000.00: day base 12
    // gives 10.00, the default 365 gives 0.3287.  A day base that cannot
    // divide earns nothing instead of failing.
    struct Case {
        const char* start_date;
        const char* day_base;
        const char* interest;
    } cases[] = {
        {"20200101", "0012", "0.33"},   // started on the day-base date: 365
        {"20200102", "0012", "10.00"},  // started after it: the product's 12
        {"20191231", "0012", "0.33"},
        {"20200102", "0000", "0.00"},
        {"20200102", "00A2", "0.00"},
    };
    for (auto c : cases) {
        for (const char* routine : {"OAHOR141", "OAHOR140"}) {
            Bank bank("20240301");
            const bool compounding = std::string_view(routine) == "OAHOR140";
            auto p = make_product("105", compounding ? '9' : '1', "1.0000", c.day_base, "20200101");
            auto k = make_class("105", "01");
            auto a = make_account("105", "0000001", c.start_date, "1000.00");
            bank.insert(a);
            Decimal got = accrue(bank, routine, p, a, k);
            if (!compounding) {
                EXPECT_EQ(money(got), c.interest) << routine << " " << c.start_date << " " << c.day_base;
            } else {
                // Day base 365 compounds 1 % into 0.0273; 12 into 0.8295.
                const bool zero = std::string_view(c.interest) == "0.00";
                const bool own = std::string_view(c.interest) == "10.00";
                EXPECT_EQ(money(got), zero ? "0.00" : own ? "0.83" : "0.03")
                    << routine << " " << c.start_date << " " << c.day_base;
            }
        }
    }
}

TEST(Accrual, NoInterestFlagStillWritesTheRate) {
    Bank bank("20240311");
    auto p = make_product("106", '9', "5.0000");
    auto k = make_class("106", "01");
    auto a = make_account("106", "0000001", "20200101", "1000.00");
    account::interest_stop_flag.set(a, "S");
    account::account_rate.set(a, Decimal::parse("0.5"));
    account::accrued_interest.set(a, Decimal::parse("99.99"));
    bank.insert(a);
    EXPECT_EQ(money(accrue(bank, "OAHOR140", p, a, k)), "0.00");
    EXPECT_EQ(account::account_rate.get(a).str(), "5.00000");
}

TEST(Accrual, AnAccountThatNeverMovedEarnsNothing) {
    for (const char* routine : {"OAHOR140", "OAHOR141"}) {
        Bank bank("20240311");
        bank.trace_on();
        auto p = make_product("107", routine[7] == '0' ? '9' : '2', "5.0000");
        auto k = make_class("107", "01");
        auto a = make_account("107", "0000001", "20200101", "1000.00", "00000000");
        account::account_rate.set(a, Decimal::parse("0.5"));
        account::accrued_interest.set(a, Decimal::parse("99.99"));
        bank.insert(a);
        EXPECT_EQ(money(accrue(bank, routine, p, a, k)), "0.00") << routine;
        EXPECT_EQ(account::account_rate.get(a).str(), "0.50000") << routine;
        EXPECT_TRUE(bank.trace_exists(a, routine + 5)) << routine;
        EXPECT_TRUE(bank.trace_lines(a, routine + 5).empty()) << routine;
    }
}

// ---------------------------------------------------------------------------
// Calculation kinds of OAHOR141.

TEST(Accrual, NominalAndEffectiveDailyFigures) {
    struct Case {
        char kind;
        const char* base_rate;
        const char* tier_rate;  // nullptr: the product's default tiers
        const char* day_base;
        const char* opening;
        const char* process_date;
        const char* interest;
        const char* rate_field;
    } cases[] = {
        // kind '2': (1.05)^(1/365) - 1 = 0.000133680617..., 1.3368 a day
        {'2', "5.0000", nullptr, "0365", "10000.00", "20240301", "1.34", "5.00000"},
        {'2', "5.0000", nullptr, "0365", "10000.00", "20240310", "13.37", "5.00000"},  // ten days: 13.3680
        // the same factor on 1,000,000.00: 133.6806, so no other factor passes
        {'2', "5.0000", nullptr, "0365", "1000000.00", "20240301", "133.68", "5.00000"},
        // kind '1': 0.01 x 12 / 365 = 0.000328767..., 0.3287 a day
        {'1', "1.0000", nullptr, "0365", "1000.00", "20240301", "0.33", "1.00000"},
        {'1', "1.0000", nullptr, "0365", "1000.00", "20240310", "3.29", "1.00000"},  // ten times: 3.2870
        // on 100,000.00: 32.8767 a day, ten days 328.7670 (compounded would
        // give 329.25)
        {'1', "1.0000", nullptr, "0365", "100000.00", "20240301", "32.88", "1.00000"},
        {'1', "1.0000", nullptr, "0365", "100000.00", "20240310", "328.77", "1.00000"},
        // kind '1' from a tier: 1.23456 % reads as the base rate 1.2345, so
        // 100,000.00 earns 1,234.50 a day at day base 12 (not 1,234.56)
        {'1', "9.0000", "1.23456", "0012", "100000.00", "20240301", "1234.50", "1.23456"},
        // other kinds earn nothing; the rate field is still written
        {'3', "5.0000", nullptr, "0365", "10000.00", "20240310", "0.00", "5.00000"},
        {' ', "5.0000", nullptr, "0365", "10000.00", "20240310", "0.00", "5.00000"},
    };
    for (auto c : cases) {
        Bank bank(c.process_date);
        auto p = make_product("108", c.kind, c.base_rate, c.day_base, "19000101");
        if (c.tier_rate) tier(p, 1, "0.01", "99999999.99", c.tier_rate);
        auto k = make_class("108", "01");
        auto a = make_account("108", "0000001", "20200101", c.opening);
        bank.insert(a);
        const product::Record before = p;
        EXPECT_EQ(money(accrue(bank, "OAHOR141", p, a, k)), c.interest) << c.kind << " " << c.process_date;
        EXPECT_EQ(account::account_rate.get(a).str(), c.rate_field) << c.kind;
        // The product comes back as it was passed.
        EXPECT_EQ(std::memcmp(p.bytes, before.bytes, product::kSize), 0) << c.kind;
    }
}

// ---------------------------------------------------------------------------
// Fixed-term calls (class "02"): the period from the start date and the
// day's rate handed back as the product's base rate.

TEST(Accrual, FixedTermHandsBackTheDaysRateAsBaseRate) {
    struct Case {
        const char* routine;
        const char* tier_lower;  // the balance 10,000.00 qualifies or not
        const char* base_rate_back;
        const char* interest;
    } cases[] = {
        {"OAHOR140", "0.01", "5.0000", "2.67"},  // two days, 2024-03-13 and 14
        {"OAHOR140", "20000.00", "0.0000", "0.00"},
        {"OAHOR141", "0.01", "5.0000", "2.67"},  // kind '2': 1.3368 twice
        {"OAHOR141", "20000.00", "0.0000", "0.00"},
    };
    for (auto c : cases) {
        Bank bank("20240315");
        const bool compounding = std::string_view(c.routine) == "OAHOR140";
        auto p = make_product("301", compounding ? '9' : '2', "7.0000");
        tier(p, 1, c.tier_lower, "99999999.99", "5.00000");
        auto k = make_class("301", "02", "301");
        auto a = make_account("301", "0000001", "20240313", "10000.00");
        bank.insert(a);
        EXPECT_EQ(money(accrue(bank, c.routine, p, a, k)), c.interest) << c.routine << " " << c.tier_lower;
        EXPECT_EQ(product::base_rate.get(p).str(), c.base_rate_back) << c.routine << " " << c.tier_lower;
        EXPECT_EQ(product::product_code.get(p), "301");
    }
}

TEST(Accrual, NominalRateBeforeTheFirstTierChoice) {
    // Kind '1', base rate 7.0000, day base 12, one tier of 1.00000 % from
    // 1,500.00: the opening 1,000.00 finds no tier until a credit of
    // 1,000.00 on the last day of the period, which then earns 20.00.
    // Before that choice a savings product's factor reads its own base
    // rate (70.00 a day); a fixed-term call's reads the day's rate, zero.
    struct Case {
        const char* product_class;
        const char* start_date;
        const char* process_date;
        const char* credit_date;
        const char* interest;
    } cases[] = {
        {"01", "20200101", "20240303", "20240302", "160.00"},  // days 00, 01 at 7 %; 02 at 1 %
        {"02", "20240312", "20240315", "20240314", "20.00"},   // days 12, 13 at zero; 14 at 1 %
    };
    for (auto c : cases) {
        Bank bank(c.process_date);
        auto p = make_product("114", '1', "7.0000", "0012", "19000101");
        tier(p, 1, "1500.00", "99999999.99", "1.00000");
        auto k = make_class("114", c.product_class, "114");
        auto a = make_account("114", "0000001", c.start_date, "1000.00");
        bank.insert(a);
        bank.insert(make_movement(a, c.credit_date, "01", "1000.00"));
        EXPECT_EQ(money(accrue(bank, "OAHOR141", p, a, k)), c.interest) << c.product_class;
        EXPECT_EQ(account::account_rate.get(a).str(), "1.00000") << c.product_class;
    }
}

TEST(Accrual, FixedTermWithoutAStartDateEarnsNothing) {
    for (const char* routine : {"OAHOR140", "OAHOR141"}) {
        Bank bank("20240315");
        auto p = make_product("302", routine[7] == '0' ? '9' : '2', "5.0000");
        auto k = make_class("302", "02", "302");
        auto a = make_account("302", "0000001", "00000000", "10000.00");
        bank.insert(a);
        EXPECT_EQ(money(accrue(bank, routine, p, a, k)), "0.00") << routine;
    }
}

TEST(Accrual, FixedTermOfOahor141ReadsTheRateProductsRecords) {
    // Product 303 names 304 as its rate product; only 304's product-level
    // record carries a rate.
    Bank bank("20240302");
    auto p = make_product("303", '2', "0.0000");
    tier(p, 1, "0.01", "99999999.99", "0.00000");
    auto k = make_class("303", "02", "304");
    auto a = make_account("303", "0000001", "20240301", "10000.00");
    bank.insert(a);
    auto rate_product = make_product("304", '2', "0.0000");
    auto r = product_rate(rate_product, "20240101");
    rate_tier(r, 1, "0.01", "99999999.99", "5.00000");
    bank.insert(r);
    EXPECT_EQ(money(accrue(bank, "OAHOR141", p, a, k)), "1.34");
    EXPECT_EQ(product::product_code.get(p), "303");
    EXPECT_EQ(product::base_rate.get(p).str(), "5.0000");
}

TEST(Accrual, AnUnexpectedReadEndsTheWalkAndSetsTheErrorFlag) {
    // Opening 1,000.00, credits of 500.00 on the 5th and the 8th, process
    // date the 11th: a complete call earns 155.00 simple (5 x 10 + 3 x 15 +
    // 3 x 20) and 161.58 compounded.  A read that ends on a result no walk
    // expects keeps the interest of the days accrued so far, and the error
    // flag and message text say so; the plain ends of a walk do not.
    struct Case {
        const char* name;
        const char* file;
        int op;
        int status;
        const char* simple;
        const char* compounded;
        const char* message;  // nullptr: the flag stays '0'
    } cases[] = {
        // The get-next after the first movement: days 00 to 04 on 1,000.00.
        {"get-next, I/O error", "OAHOA04", rm::kGetNext, rm::kIoError, "50.00", "51.01",
         "lectura de OAHOA04 terminada con resultado 2 en la cuenta 001-111-001-0000001-5"},
        {"get-next, locked", "OAHOA04", rm::kGetNext, rm::kLocked, "50.00", "51.01",
         "lectura de OAHOA04 terminada con resultado 84"},
        // The first read: nothing is accrued.
        {"first read, locked", "OAHOA04", rm::kGetGreaterOrEqual, rm::kLocked, "0.00", "0.00",
         "lectura de OAHOA04 terminada con resultado 84"},
        // End of file on the first read is a walk without movements.
        {"first read, end of file", "OAHOA04", rm::kGetGreaterOrEqual, rm::kEndOfFile, "110.00", "115.67", nullptr},
        // The account's rate records cannot be read: the product's tiers
        // still give every day its rate, but the call is reported.
        {"rate file, locked", "OAHOA03", rm::kGetGreaterOrEqual, rm::kLocked, "155.00", "161.58",
         "lectura de OAHOA03 terminada con resultado 84"},
        {"rate file, end of file", "OAHOA03", rm::kGetGreaterOrEqual, rm::kEndOfFile, "155.00", "161.58", nullptr},
    };
    for (const auto& c : cases) {
        for (const char* routine : {"OAHOR141", "OAHOR140"}) {
            Bank bank("20240311");
            const bool compounding = std::string_view(routine) == "OAHOR140";
            auto p = make_product("111", compounding ? '9' : '1', "1.0000", compounding ? "0001" : "0012", "19000101");
            auto k = make_class("111", "01");
            auto a = make_account("111", "0000001", "20200101", "1000.00");
            bank.insert(a);
            bank.insert(make_movement(a, "20240305", "01", "500.00"));
            bank.insert(make_movement(a, "20240308", "01", "500.00"));
            rm::inject_status(c.file, c.op, c.status, 1);
            Decimal got = accrue(bank, routine, p, a, k);
            rm::clear_injections();
            EXPECT_EQ(money(got), compounding ? c.compounded : c.simple) << c.name << " " << routine;
            if (c.message == nullptr) {
                EXPECT_TRUE(ca::ok(bank.ca())) << c.name << " " << routine;
                continue;
            }
            EXPECT_EQ(ca::error_flag.get(bank.ca()), "1") << c.name << " " << routine;
            const std::string text = ca::message_text.str(bank.ca());
            EXPECT_EQ(text.rfind(std::string(routine) + ": ", 0), 0u) << text;
            EXPECT_NE(text.find(c.message), std::string::npos) << c.name << " " << routine << ": " << text;
        }
    }
}

TEST(Accrual, AFailedRateReadIsReportedWhenThePeriodCannotStart) {
    // A fixed-term account whose start date is no date earns zero interest;
    // when the rate file could not be read either, the zero is not the
    // account's interest and the call says so.
    for (const char* routine : {"OAHOR141", "OAHOR140"}) {
        Bank bank("20240305");
        const bool compounding = std::string_view(routine) == "OAHOR140";
        auto p = make_product("114", compounding ? '9' : '1', "1.0000", compounding ? "0001" : "0012", "19000101");
        auto k = make_class("114", "02", "114");
        auto a = make_account("114", "0000001", "00000000", "1000.00");
        bank.insert(a);
        rm::inject_status("OAHOA03", rm::kGetGreaterOrEqual, rm::kLocked, 1);
        Decimal got = accrue(bank, routine, p, a, k);
        rm::clear_injections();
        EXPECT_EQ(money(got), "0.00") << routine;
        EXPECT_EQ(ca::error_flag.get(bank.ca()), "1") << routine;
        EXPECT_NE(ca::message_text.str(bank.ca()).find("lectura de OAHOA03 terminada con resultado 84"),
                  std::string::npos)
            << routine;
    }
}

TEST(Accrual, AMovementWhoseValueDateIsNoDateIsReported) {
    // A fixed-term period from 2024-02-25 meets a movement dated 2024-02-30:
    // the walk cannot place it, so it stops there, before the stretch that
    // movement would end, and the call is reported rather than passed off
    // as complete.
    for (const char* routine : {"OAHOR141", "OAHOR140"}) {
        Bank bank("20240305");
        const bool compounding = std::string_view(routine) == "OAHOR140";
        auto p = make_product("113", compounding ? '9' : '1', "1.0000", compounding ? "0001" : "0012", "19000101");
        auto k = make_class("113", "02", "113");
        auto a = make_account("113", "0000001", "20240225", "1000.00");
        bank.insert(a);
        bank.insert(make_movement(a, "20240230", "01", "500.00"));
        bank.insert(make_movement(a, "20240302", "01", "500.00"));
        EXPECT_EQ(money(accrue(bank, routine, p, a, k)), "0.00") << routine;
        EXPECT_EQ(ca::error_flag.get(bank.ca()), "1") << routine;
        EXPECT_NE(ca::message_text.str(bank.ca()).find("fecha valor no valida 20240230 en la cuenta"),
                  std::string::npos)
            << ca::message_text.str(bank.ca());
    }
}

// ---------------------------------------------------------------------------
// Context words.

TEST(Accrual, CloseFilesComputesNothing) {
    // The interest field stays as it was; a fixed-term call hands back the
    // base rate zero (no day's rate in a freshly loaded routine), a savings
    // call the product as passed.
    for (const char* cls : {"01", "02"}) {
        for (const char* routine : {"OAHOR140", "OAHOR141"}) {
            Bank bank("20240315");
            auto p = make_product("109", routine[7] == '0' ? '9' : '2', "5.0000");
            auto k = make_class("109", cls, "109");
            auto a = make_account("109", "0000001", "20200101", "10000.00");
            account::accrued_interest.set(a, Decimal::parse("12.34"));
            bank.insert(a);
            ca::set_context(bank.ca(), ca::kCloseFiles);
            EXPECT_EQ(money(accrue(bank, routine, p, a, k)), "12.34") << routine << " " << cls;
            EXPECT_EQ(product::base_rate.get(p).str(), std::string_view(cls) == "02" ? "0.0000" : "5.0000")
                << routine << " " << cls;
            EXPECT_EQ(product::product_code.get(p), "109") << routine << " " << cls;
        }
    }
}

TEST(Accrual, CapitalisationKeepsTheFilesOpenBetweenAccounts) {
    // After the first account, the movement file can no longer be opened:
    // a run that kept it open still reads the second account's movements;
    // one that closed it after each account does not.
    for (bool capitalisation : {true, false}) {
        Bank bank("20240311");
        auto p = make_product("110", '1', "1.0000", "0012", "19000101");
        auto k = make_class("110", "01");
        auto a1 = make_account("110", "0000001", "20200101", "1000.00");
        auto a2 = make_account("110", "0000002", "20200101", "1000.00");
        bank.insert(a1);
        bank.insert(a2);
        bank.insert(make_movement(a2, "20240305", "01", "500.00"));
        if (capitalisation) ca::set_context(bank.ca(), ca::kCapitalisation);
        EXPECT_EQ(money(accrue(bank, "OAHOR141", p, a1, k)), "110.00");
        rm::inject_status("OAHOA04", rm::kOpen, rm::kFileNotFound, 10);
        Decimal second = accrue(bank, "OAHOR141", p, a2, k);
        rm::clear_injections();
        EXPECT_EQ(money(second), capitalisation ? "140.00" : "0.00") << capitalisation;
        // A movement file that cannot be opened is a failure, not an
        // account without movements.
        EXPECT_EQ(ca::ok(bank.ca()), capitalisation) << capitalisation;
    }
}

}  // namespace

namespace {

// Every call leaves one run-log record under the routine's own spelling,
// computing or closing, with its end stamped.
TEST(Accrual, EachCallLeavesItsRunRecord) {
    Bank bank("20240305");
    auto p = make_product("112", '9', "5.0000");
    auto k = make_class("112", "01");
    auto a = make_account("112", "0000001", "20200101", "1000.00");
    bank.insert(a);
    accrue(bank, "OAHOR140", p, a, k);
    accrue(bank, "OAHOR141", p, a, k);
    ca::set_context(bank.ca(), ca::kCloseFiles);
    accrue(bank, "OAHOR140", p, a, k);
    ca::clear_context(bank.ca());

    std::vector<std::string> names;
    sys::walk_run_log('C', [&](const run_log::Record& entry) {
        auto rr = fld::CBytes(entry.bytes + run_log::run_record.offset, run_record::kSize);
        names.push_back(std::string(run_record::program_name.get(rr)));
        EXPECT_NE(run_record::end_date.text(rr), "00000000");
        EXPECT_EQ(run_record::insert_counter.text(rr), "0000000");
    });
    const std::vector<std::string> expected = {"Oahor140            ", "OAHOR141            ", "Oahor140            "};
    EXPECT_EQ(names, expected);
}

}  // namespace
