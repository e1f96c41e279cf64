// OAHOR242, the values of a deposit certificate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layouts/product_records.h"
#include "layouts/schedule_record.h"
#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"
#include "printing_kit.h"

namespace vq::print_test {
namespace {

// A fixed-term deposit of 1,234.50 for 365 days at 5 %, whose product has
// tiers; its product and class on file.
struct Certificate {
    Desk desk;
    Teller t;
    // Fifteen digits with the last two as cents, so 000000000123450 is 1,234.50.
    std::string deposit = "000000000123450";
    // Each output starts full of x, so a field the program leaves unwritten shows up as x in a
    // comparison instead of passing as zeros or blanks. The lengths here are the lengths the
    // program receives.
    std::string interest = std::string(15, 'x'), final_amount = std::string(15, 'x'), opening = std::string(8, 'x');
    std::string holder = std::string(100, 'x'), words = std::string(150, 'x'), term = std::string(4, 'x');
    std::string maturity = std::string(8, 'x'), rate = std::string(9, 'x'), basis = std::string(12, 'x');

    explicit Certificate(const char* product_class = "02", const char* kind = "1") {
        make_term_deposit(t, kind);
        product_class::product_class.set(t.product_class, product_class);
        // Differs from the deposit argument on purpose: the first test expects 1,234.50 here after
        // the call, which a balance left alone could not give.
        account::balance.set(t.account, Decimal::parse("50.00"));
    }
    // The product and class on file, and the deposit's monthly schedule.
    void store() {
        desk.insert("OAHOA01", t.product);
        desk.insert("OAHOA50", t.product_class);
        for (int n = 1; n <= 12; ++n) {
            schedule::Record r;
            schedule::account_key.set(r, account::key.get(t.account));
            // Maps n to the months after December 2026: n = 1 gives 12 % 12 + 1 = 1 and 2026 + 12
            // / 12 = 2027, so 20270101; n = 12 gives 20271201, the maturity date. All twelve rows
            // keep the opening date as period start.
            const int month = (11 + n) % 12 + 1, year = 2026 + (11 + n) / 12;
            schedule::due_date.set(r, std::int64_t{year * 10000 + month * 100 + 1});
            schedule::period_start_date.set(r, std::int64_t{20261201});
            schedule::row_state.set(r, "1");
            schedule::accrual_rule.set(r, "1");
            schedule::period_interest.set(r, Decimal());
            schedule::interest_paid.set(r, Decimal());
            desk.insert("OAHOA87", r.span());
        }
    }
    int call() {
        // Wraps the string's own buffer, so the program writes straight into the members of this
        // struct. The arguments are matched by position, so their order in the list below must
        // stay as it is.
        auto a = [](std::string& s) { return call_args::Area{reinterpret_cast<std::uint8_t*>(s.data()), s.size()}; };
        return host::call("OAHOR242", {desk.ca().area(), call_args::area(t.account.span()), a(deposit), a(interest),
                                       a(final_amount), a(opening), a(holder), a(words), a(term), a(maturity), a(rate),
                                       a(basis)});
    }
};

TEST(CertificateValues, TheValuesOfAFixedTermDeposit) {
    Certificate k;
    k.store();
    // A known value for the check at the end: the engine runs with the maturity date in both
    // process dates, and this one has to come back afterwards.
    ca::second_process_date.set(k.desk.ca(), std::int64_t{20261214});
    ASSERT_EQ(k.call(), 0);
    EXPECT_EQ(ca::error_flag.str(k.desk.ca()), "0") << ca::message_text.str(k.desk.ca());
    const Decimal interest = fld::display_get(fld::CBytes(reinterpret_cast<const std::uint8_t*>(k.interest.data()), 15), 2, false, nullptr);
    EXPECT_GT(interest, Decimal());
    // The account record is passed by its own bytes, so the interest the engine leaves there can
    // be read here. Only the magnitude is compared, as the output area carries no sign.
    EXPECT_EQ(interest, account::accrued_interest.get(k.t.account).abs());
    const Decimal final_amount =
        fld::display_get(fld::CBytes(reinterpret_cast<const std::uint8_t*>(k.final_amount.data()), 15), 2, false, nullptr);
    EXPECT_EQ(final_amount, Decimal::parse("1234.50") + interest);
    EXPECT_EQ(k.opening, "20261201");
    EXPECT_EQ(k.holder, "PEREZ GARCIA JUAN" + std::string(83, ' '));
    // 1,234 in words and the 50 cents as a fraction of 100, 44 characters in all. The next check
    // covers the last 50 of the 150 bytes, which must be blank and no longer x.
    EXPECT_EQ(k.words.substr(0, 44), "MIL DOSCIENTOS TREINTA Y CUATRO CON 50/100 *");
    EXPECT_EQ(k.words.substr(100), std::string(50, ' '));
    EXPECT_EQ(k.term, "0365");
    // 1 December 2026 plus 365 days; no 29 February falls in between, so the day and month repeat.
    EXPECT_EQ(k.maturity, "20271201");
    EXPECT_EQ(k.rate, "000525000");  // tier 3: the first whose day limit reaches the term
    EXPECT_EQ(k.basis, " ANUAL      ");
    // The deposit amount is the balance the engine worked on, and stays.
    EXPECT_EQ(account::balance.get(k.t.account), Decimal::parse("1234.50"));
    EXPECT_EQ(ca::process_date.text(k.desk.ca()), kProcessDate);
    EXPECT_EQ(ca::second_process_date.text(k.desk.ca()), "20261214");
    EXPECT_EQ(ca::current_program_name.str(k.desk.ca()), "Oahor242");
}

// With the account at 5 % the third tier supplies 5.25; at 6 % no tier matches and the account's
// own rate is returned. The nine digits hold five decimals, so 6.00000 becomes 000600000.
TEST(CertificateValues, TheRateOfTheFirstMatchingTierOrTheAccountsOwn) {
    struct Case {
        const char* what;
        const char* account_rate;
        const char* expected;
    };
    for (const Case& c : {Case{"tier 3 matches", "5.00000", "000525000"}, Case{"no tier matches", "6.00000", "000600000"}}) {
        SCOPED_TRACE(c.what);
        Certificate k;
        account::account_rate.set(k.t.account, Decimal::parse(c.account_rate));
        k.store();
        ASSERT_EQ(k.call(), 0);
        EXPECT_EQ(k.rate, c.expected);
    }
}

// Class 02 goes to OAHOR209 even with kind 1; within class 01, kind 9 goes to OAHOR140 and kind 1
// to OAHOR141.
TEST(CertificateValues, TheEngineByClassAndKindAsOfMaturity) {
    struct Case {
        const char *product_class, *kind, *routine;
    };
    for (const Case& c : {Case{"02", "1", "OAHOR209"}, Case{"01", "9", "OAHOR140"}, Case{"01", "1", "OAHOR141"}}) {
        SCOPED_TRACE(c.routine);
        Certificate k(c.product_class, c.kind);
        k.store();
        std::vector<std::string> dates;
        // The dates are put back before the program returns, so they can only be seen at the
        // moment the engine is called.
        host::set_observer([&](host::Event e, std::string_view name) {
            if (e == host::Event::Call && name == c.routine)
                dates.push_back(std::string(ca::process_date.text(k.desk.ca())) + " " +
                                std::string(ca::second_process_date.text(k.desk.ca())));
        });
        ASSERT_EQ(k.call(), 0);
        // The observer refers to k and dates, which end with this pass of the loop, so it is
        // removed first.
        host::set_observer({});
        // One entry means the engine ran exactly once, with both dates moved to maturity.
        EXPECT_EQ(dates, std::vector<std::string>{"20271201 20271201"});
        EXPECT_EQ(ca::process_date.text(k.desk.ca()), kProcessDate);
    }
}

TEST(CertificateValues, AMissingProductOrClassGivesTheFlagAndZeroOutputs) {
    for (const char* missing : {"OAHOA01", "OAHOA50"}) {
        SCOPED_TRACE(missing);
        Certificate k;
        // Files only the other record, so each pass lacks exactly one of the two.
        if (std::string_view(missing) == "OAHOA50") k.desk.insert("OAHOA01", k.t.product);
        else k.desk.insert("OAHOA50", k.t.product_class);
        bool engine_called = false;
        host::set_observer([&](host::Event e, std::string_view name) {
            if (e == host::Event::Call && (name == "OAHOR209" || name == "OAHOR140" || name == "OAHOR141"))
                engine_called = true;
        });
        // The call itself still returns 0; the failure is reported through the error flag and the
        // message, which names the file lacking the record.
        ASSERT_EQ(k.call(), 0);
        host::set_observer({});
        EXPECT_EQ(ca::error_flag.str(k.desk.ca()), "1");
        EXPECT_NE(ca::message_text.str(k.desk.ca()).find(missing), std::string::npos);
        EXPECT_FALSE(engine_called);
        EXPECT_EQ(k.interest, std::string(15, '0'));
        EXPECT_EQ(k.final_amount, std::string(15, '0'));
        EXPECT_EQ(k.rate, std::string(9, '0'));
        EXPECT_EQ(k.holder, std::string(100, ' '));
    }
}

TEST(CertificateValues, AFinalAmountBeyondFifteenDigitsIsRefused) {
    Certificate k;
    k.store();
    // This is 9,999,999,999,999.99, the largest amount fifteen digits can hold, so adding even one
    // cent of interest needs a sixteenth. The outputs then come back as zeros, not as a cut-off
    // sum.
    k.deposit = "999999999999999";
    ASSERT_EQ(k.call(), 0);
    EXPECT_EQ(ca::error_flag.str(k.desk.ca()), "1");
    EXPECT_NE(ca::message_text.str(k.desk.ca()).find("15 digitos"), std::string::npos);
    EXPECT_EQ(k.interest, std::string(15, '0'));
    EXPECT_EQ(k.final_amount, std::string(15, '0'));
}

TEST(CertificateValues, AnEngineFailureKeepsItsMessageAndRestoresTheDates) {
    Certificate k;
    k.store();
    // Makes a read of the schedule file fail inside the engine, after the product and class have
    // been found.
    rm::inject_status("OAHOA87", rm::kGetGreaterOrEqual, 2, 1);
    ASSERT_EQ(k.call(), 0);
    rm::clear_injections();
    EXPECT_EQ(ca::error_flag.str(k.desk.ca()), "1");
    EXPECT_NE(ca::message_text.str(k.desk.ca()).find("OAHOR209"), std::string::npos) << ca::message_text.str(k.desk.ca());
    EXPECT_EQ(k.interest, std::string(15, '0'));
    // The process date has to be restored on the failure path too, or later work in the same
    // session would run as of maturity.
    EXPECT_EQ(ca::process_date.text(k.desk.ca()), kProcessDate);
}

}  // namespace
}  // namespace vq::print_test
