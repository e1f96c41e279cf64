// The term-rate lookup against dated records of OAHOA90.
#include <gtest/gtest.h>

#include "procedures/run_frame.h"
#include "procedures/term_rates.h"
#include "interest/fixed_term_kit.h"
#include "platform/rm/btrieve.h"

using namespace vq;
using namespace vq::fixedterm_kit;

namespace {

// Builds a record keyed by the product digits with zeros in the account part. The loop writes zero
// days through the field itself, so a row that a test leaves unset holds a stored zero rather than
// just the filled bytes.
term::Record product_level(std::int64_t date) {
    term::Record t;
    t.fill(0);
    term::set_key_from_account(t, "0001000300000" "0000000" "0");
    term::date.set(t, date);
    for (std::size_t n = 1; n <= term::kRowCount; ++n) term::row_field::term_days.set(term::row(t, n), std::int64_t{0});
    return t;
}

// Rows count from 1, as in the loop of product_level. The amounts and rates come as text, so the
// decimals are exact.
void set_row(term::Record& t, std::size_t n, const char* lower, const char* upper, int days, const char* rate,
             const char* whole_term_rate) {
    auto r = term::row(t, n);
    term::row_field::lower_bound.set(r, Decimal::parse(lower));
    term::row_field::upper_bound.set(r, Decimal::parse(upper));
    term::row_field::term_days.set(r, std::int64_t{days});
    term::row_field::rate.set(r, Decimal::parse(rate));
    term::row_field::whole_term_rate.set(r, Decimal::parse(whole_term_rate));
}

class TermRateLookup : public FixedTermTest {
protected:
    // The lookup as the day-by-day method runs it; returns the account's
    // rate afterwards, and checks that the rate work field agrees.
    std::string look_up(std::int64_t day, std::int64_t bound) {
        // 500000 units are 5.00000 at five decimals, the same rate the account is set back to
        // below. A result of 5.00000 therefore means that the lookup changed nothing. The account
        // must also hold 5.00000 before the first call, or the comparison of the two fields fails.
        term::RateWork rate_work = term::RateWork::from_units(500000);
        term::look_up_rate(c(), frame, area, account, day, bound, rate_work);
        const std::string rate = account::account_rate.get(account).str();
        EXPECT_EQ(rate_work.str(), rate);
        // Undoes a rate that was found, so that several lookups in one test stay independent.
        // Without it a 6.00000 from one call would still stand after a call that finds no record.
        account::account_rate.set(account, Decimal::parse("5.00000"));
        return rate;
    }
    run::Frame frame;
    term::Record area;
};

TEST_F(TermRateLookup, AccountLevelRecordAppliesOnItsOwnDateOnly) {
    term::Record own;
    own.fill(0);
    term::set_key_from_account(own, kAccountKey);
    term::date.set(own, std::int64_t{20240110});
    term::rate.set(own, Decimal::parse("6.00000"));
    add_term_rate(own);
    // A product-level record of the same date is never consulted.
    term::Record p = product_level(20240111);
    set_row(p, 1, "0", "50000.00", 360, "7.00000", "7.50000");
    add_term_rate(p);
    EXPECT_EQ(look_up(20240110, 20240401), "6.00000");
    EXPECT_EQ(look_up(20240110, 20240110), "6.00000") << "bound on the record's date";
    EXPECT_EQ(look_up(20240110, 20240109), "5.00000") << "the record lies past the row's end";
    EXPECT_EQ(look_up(20240109, 20240401), "5.00000");
    // This is the date of the product's record. The account has a record of its own, but not for
    // this day, and the lookup does not fall back on the product's 7.00000 or 7.50000.
    EXPECT_EQ(look_up(20240111, 20240401), "5.00000");
}

// A row is taken when its term is at least the account's and its bounds either lie outside the
// account's on both sides or equal both of them. A row from 1,000.00 to 50,000.00 shares only the
// lower bound and is refused, although it covers the whole tier.
TEST_F(TermRateLookup, ProductLevelRowsMatchTheAccountsTier) {
    // The account: bounds 1,000.00 to 20,000.00.
    struct Case {
        const char* what;
        const char* lower;
        const char* upper;
        int row_days;
        int account_days;
        bool whole_term;
        const char* expected;
    } cases[] = {
        {"enclosing row", "0", "50000.00", 360, 180, false, "5.10000"},
        {"enclosing row, whole-term account", "0", "50000.00", 360, 180, true, "5.50000"},
        {"row term equal to the account's", "0", "50000.00", 360, 360, false, "5.10000"},
        {"row term shorter than the account's", "0", "50000.00", 360, 400, false, "5.00000"},
        {"equal bounds", "1000.00", "20000.00", 360, 180, false, "5.10000"},
        {"equal lower bound, greater upper", "1000.00", "50000.00", 360, 180, false, "5.00000"},
        {"row below the account's tier", "0", "10000.00", 360, 180, false, "5.00000"},
    };
    int day = 1;
    for (const Case& k : cases) {
        // Gives each case its own date, 20240101 to 20240107. The records of earlier cases stay in
        // the file, and only the exact date match keeps them out of later lookups.
        const std::int64_t date = 20240100 + day++;
        term::Record p = product_level(date);
        // The 9999 days satisfy any account term used here, so only the bounds rule this row out.
        // A result of 9.00000 would mean that the search ignored them.
        set_row(p, 1, "0", "500.00", 9999, "9.00000", "9.00000");  // never covers the account
        set_row(p, 2, k.lower, k.upper, k.row_days, "5.10000", "5.50000");
        add_term_rate(p);
        account::term_days.set(account, std::int64_t{k.account_days});
        // A period of 9999 marks the whole-term account, which takes the row's second rate,
        // 5.50000, instead of 5.10000.
        account::interest_period.set(account, std::int64_t{k.whole_term ? 9999 : 90});
        EXPECT_EQ(look_up(date, 20241231), k.expected) << k.what;
    }
}

TEST_F(TermRateLookup, ProductLevelRecordPastTheRowsEndIsNotTaken) {
    term::Record p = product_level(20240301);
    set_row(p, 1, "0", "50000.00", 360, "5.10000", "5.50000");
    add_term_rate(p);
    account::term_days.set(account, std::int64_t{180});
    EXPECT_EQ(look_up(20240301, 20240229), "5.00000");
    EXPECT_EQ(look_up(20240302, 20240401), "5.00000") << "no record of that date";
    // The same record does apply once the bound reaches its date, so the two unchanged rates above
    // come from the dates and not from a row that fails to match.
    EXPECT_EQ(look_up(20240301, 20240301), "5.10000");
}

// The product's records end at the first record of an account: another
// account's record of the lookup date, whose row would cover this account,
// is not taken.
TEST_F(TermRateLookup, ProductLevelWalkStopsAtAnAccountsRecord) {
    term::Record other = product_level(20240301);
    term::set_key_from_account(other, kOtherAccountKey);
    set_row(other, 1, "0", "50000.00", 360, "5.10000", "5.50000");
    add_term_rate(other);
    account::term_days.set(account, std::int64_t{180});
    EXPECT_EQ(look_up(20240301, 20240401), "5.00000");
}

TEST_F(TermRateLookup, AFailedReadLeavesTheRate) {
    term::Record p = product_level(20240301);
    set_row(p, 1, "0", "50000.00", 360, "5.10000", "5.50000");
    add_term_rate(p);
    account::term_days.set(account, std::int64_t{180});
    // Without this status the record would give 5.10000, as the same row and term do in
    // ProductLevelRecordPastTheRowsEndIsNotTaken.
    rm::inject_status("OAHOA90.", 9 /* get greater or equal */, 84, 2);
    EXPECT_EQ(look_up(20240301, 20240401), "5.00000");
    // The lookup treats the failed read like a missing record: the rate stays and the flag check
    // still passes.
    EXPECT_TRUE(flag_ok());
}

}  // namespace
