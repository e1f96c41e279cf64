// The operation driver's due test: the date rule, the operations a current
// account takes in its period, and the refusals of an overdue or a
// cancelled account (the flag, the message, nothing of the call kept).
#include <gtest/gtest.h>

#include <cstring>

#include "driver_kit.h"
#include "layouts/decimal.h"
#include "layouts/product_records.h"
#include "programa/operations/due_test.h"

namespace vq::driver_kit {
namespace {

using operations::DueVerdict;

Decimal dec(const char* s) { return Decimal::parse(s); }

// The due date of a next capitalisation date and a frequency, and the
// verdict on a process date.
TEST(DriverDueTest, TheDateRule) {
    struct Case {
        const char* next;
        const char* frequency;
        const char* process;
        bool fixed_term;
        DueVerdict verdict;
        const char* due_date;  // "" when there is none
    } cases[] = {
        // A monthly account owes the capitalisation of 15/04 and takes
        // operations up to a period later.
        {"20240415", "01", "20240415", false, DueVerdict::kDue, "20240515"},
        {"20240415", "01", "20240515", false, DueVerdict::kDue, "20240515"},
        {"20240415", "01", "20240516", false, DueVerdict::kOverdue, "20240515"},
        {"20240615", "01", "20240515", false, DueVerdict::kDue, "20240715"},  // current
        // Across a year end: a quarterly account capitalised at the end of
        // November is due at the end of February, the 29th in a leap year.
        {"20241130", "03", "20250228", false, DueVerdict::kDue, "20250228"},
        {"20241130", "03", "20250301", false, DueVerdict::kOverdue, "20250228"},
        {"20231130", "03", "20240229", false, DueVerdict::kDue, "20240229"},
        {"20231130", "03", "20240301", false, DueVerdict::kOverdue, "20240229"},
        {"20241215", "01", "20250115", false, DueVerdict::kDue, "20250115"},
        {"20240930", "06", "20250331", false, DueVerdict::kDue, "20250331"},
        {"20240915", "06", "20250316", false, DueVerdict::kOverdue, "20250315"},
        // The month's last day when it has fewer days (the Gregorian rule),
        // and a month-end stays the month's end.
        {"20240530", "01", "20240701", false, DueVerdict::kOverdue, "20240630"},
        {"20230130", "01", "20230301", false, DueVerdict::kOverdue, "20230228"},
        {"20990129", "01", "20990228", false, DueVerdict::kDue, "20990228"},
        {"20000130", "01", "20000229", false, DueVerdict::kDue, "20000229"},
        {"21000131", "01", "21000301", false, DueVerdict::kOverdue, "21000228"},
        {"20240229", "12", "20250228", false, DueVerdict::kDue, "20250228"},
        {"20240228", "12", "20250228", false, DueVerdict::kDue, "20250228"},
        {"20250228", "12", "20260228", false, DueVerdict::kDue, "20260228"},
        {"20230228", "12", "20240229", false, DueVerdict::kDue, "20240229"},
        {"20240430", "01", "20240531", false, DueVerdict::kDue, "20240531"},
        {"20240430", "01", "20240601", false, DueVerdict::kOverdue, "20240531"},
        {"20241130", "01", "20241231", false, DueVerdict::kDue, "20241231"},
        {"20240429", "01", "20240530", false, DueVerdict::kOverdue, "20240529"},
        // Long frequencies are carried into the years; past 9999 no
        // process date is after the due date.
        {"20240515", "99", "20320815", false, DueVerdict::kDue, "20320815"},
        {"20240515", "99", "20320816", false, DueVerdict::kOverdue, "20320815"},
        {"99991215", "01", "99991231", false, DueVerdict::kDue, "99991231"},
        // Without a frequency the grace is the day itself.
        {"20240415", "  ", "20240416", false, DueVerdict::kOverdue, "20240415"},
        // A created account, not capitalised yet.
        {"00000000", "01", "20240515", false, DueVerdict::kDue, ""},
        // Cancelled, whatever the class.
        {"19999999", "01", "20240515", false, DueVerdict::kCancelled, ""},
        {"19999999", "01", "20240515", true, DueVerdict::kCancelled, ""},
        {"99999901", "01", "20240515", true, DueVerdict::kCancelled, ""},
        {"99999999", "01", "20240515", false, DueVerdict::kCancelled, ""},
        // Fixed term: no frequency test.
        {"20200115", "01", "20240515", true, DueVerdict::kDue, ""},
        {"99999900", "01", "20240515", true, DueVerdict::kDue, ""},
        // Not a date.
        {"99999900", "01", "20240515", false, DueVerdict::kNotADate, ""},
        {"20241340", "01", "20240515", false, DueVerdict::kNotADate, ""},
    };
    for (const Case& c : cases) {
        const operations::DueTest t = operations::due_test(c.next, c.process, c.frequency, c.fixed_term);
        EXPECT_EQ(t.verdict, c.verdict) << c.next << " + " << c.frequency << " on " << c.process
                                        << (c.fixed_term ? " fixed term" : "");
        EXPECT_EQ(t.due_date, c.due_date) << c.next << " + " << c.frequency;
    }
}

// Deposits and a withdrawal on one account in one period all post: on an
// account that owes its capitalisation of 15/04 (due by 15/05, the process
// date) and on one the first deposit creates.
TEST(DriverDueTest, EveryOperationOfAPeriodPosts) {
    Bank bank;
    bank.put_account(account_of(kSavingsKey, "500.00"));
    for (auto [definition, amount] : {std::pair{"00050", "100.00"}, {"00050", "40.00"}, {"00040", "25.00"}}) {
        ASSERT_EQ(bank.post(bank.request(kSavingsKey, definition, amount)), 0);
        ASSERT_EQ(bank.flag(), "0") << definition << " " << amount << ": " << bank.message();
    }
    EXPECT_EQ(account::balance.get(*bank.stored_account(kSavingsKey)), dec("615.00"));

    for (const char* amount : {"75.00", "30.00"}) {
        ASSERT_EQ(bank.post(bank.request(kDollarKey, "00050", amount)), 0);
        ASSERT_EQ(bank.flag(), "0") << amount << ": " << bank.message();
    }
    EXPECT_EQ(account::balance.get(*bank.stored_account(kDollarKey)), dec("105.00"));
    int dollar_movements = 0;
    for (const auto& m : bank.movements())
        if (movement::account_key.equals(m, kDollarKey)) ++dollar_movements;
    EXPECT_EQ(dollar_movements, 2) << "the second deposit of the created account posted too";
}

// A current savings account is cancelled through the driver within its
// period (it passes both the due test and the step's period check); the
// cancelled account then takes no further operation.
TEST(DriverDueTest, ACurrentSavingsAccountIsCancelledWithinItsPeriod) {
    Bank bank;
    account::Record a = account_of(kSavingsKey, "800.00");
    account::next_period_end_date.set(a, dec("20240615"));
    bank.put_account(a);
    ASSERT_EQ(bank.post(bank.request(kSavingsKey, "00030", "0.00")), 0);
    ASSERT_EQ(bank.flag(), "0") << bank.message();
    EXPECT_EQ(bank.calls_of("OAHOR06"), 1);
    EXPECT_EQ(account::balance.get(*bank.stored_account(kSavingsKey)), dec("0.00"));
    std::vector<std::string> moves;
    for (const auto& m : bank.movements())
        moves.push_back(std::string(movement::movement_code.get(m)) + " " + movement::amount.get(m).str());
    EXPECT_EQ(moves, std::vector<std::string>{"03 800.00"});
    EXPECT_EQ(bank.journal_lines().size(), 1u);

    // Past its period end the step refuses it ("000000233"), though the
    // driver lets the account through.
    Bank late;
    late.put_account(account_of(kSavingsKey, "800.00"));  // period end 15/04
    late.post(late.request(kSavingsKey, "00030", "0.00"));
    EXPECT_EQ(late.flag(), "1");
    EXPECT_EQ(late.calls_of("OAHOR06"), 1);
    EXPECT_NE(late.message().find("000000233"), std::string::npos) << late.message();
    EXPECT_TRUE(late.movements().empty());
}

// What a refusal of the due test leaves: the flag, its message, the
// caller's block untouched, the pending file's rows of other accounts back
// in place, the account as it was, no movement, journal line, voucher or
// image, and the run log's entry of the call.
void expect_refused(Bank& bank, const std::string& key, const account::Record& before, const std::string& why) {
    const pending::Record earlier = row_of(kDollarKey, "05", "0", "9.00");
    bank.put("OAHOA99", earlier.span());
    const std::size_t log_before = bank.run_log_programs().size();
    jobs::Posting p = bank.prepared(bank.request(key, "00050", "100.00"));
    std::memset(p.block.bytes, 'x', block::kSize);
    const block::Record block_before = p.block;

    bank.post(p);
    EXPECT_EQ(bank.flag(), "1") << why;
    EXPECT_EQ(bank.message(), why);
    EXPECT_EQ(std::memcmp(p.block.bytes, block_before.bytes, block::kSize), 0) << "the caller's block, byte for byte";
    const auto stored = bank.stored_account(key);
    ASSERT_TRUE(stored);
    EXPECT_EQ(text(stored->span()), text(before.span()));
    const auto rows = bank.pending_rows();
    ASSERT_EQ(rows.size(), 1u) << "the emptying is undone";
    EXPECT_EQ(text(rows[0].span()), text(earlier.span()));
    EXPECT_TRUE(bank.movements().empty());
    EXPECT_TRUE(bank.journal_lines().empty());
    EXPECT_TRUE(bank.accounting_journal().empty());
    EXPECT_TRUE(bank.images().empty());
    EXPECT_EQ(bank.calls_of("OAHOR04"), 0);
    const auto log = bank.run_log_programs();
    ASSERT_EQ(log.size(), log_before + 1);
    EXPECT_EQ(log.back(), "OAHOR191");
}

TEST(DriverDueTest, AnAccountMoreThanAPeriodOverdueIsRefused) {
    {
        Bank bank;
        account::Record a = account_of(kSavingsKey, "500.00");
        account::next_period_end_date.set(a, dec("20240314"));  // due by 14/04
        bank.put_account(a);
        expect_refused(bank, kSavingsKey, a,
                       "OAHOR191: la cuenta 001-010-000-0000123-5 tiene la capitalizacion del 14/03/2024 atrasada mas "
                       "de un periodo (vencio el 14/04/2024); no admite operaciones hasta que se capitalice");
    }
    // The product's frequency counts: the same date on a quarterly product
    // is due by 14/06, and the deposit posts.
    Bank quarterly;
    for (product::Record p : as_records<product::Record>(quarterly.records("OAHOA01"))) {
        if (!product::key.equals(p, "0001010000")) continue;
        product::capitalisation_frequency.set(p, "03");
        quarterly.replace("OAHOA01", p.span());
    }
    account::Record a = account_of(kSavingsKey, "500.00");
    account::next_period_end_date.set(a, dec("20240314"));
    quarterly.put_account(a);
    ASSERT_EQ(quarterly.post(quarterly.request(kSavingsKey, "00050", "100.00")), 0);
    EXPECT_EQ(quarterly.flag(), "0") << quarterly.message();
    EXPECT_EQ(account::balance.get(*quarterly.stored_account(kSavingsKey)), dec("600.00"));
}

TEST(DriverDueTest, ACancelledAccountIsRefused) {
    for (const char* next : {"19999999", "99999950"}) {
        Bank bank;
        account::Record a = account_of(kSavingsKey, "0.00");
        account::next_period_end_date.set(a, dec(next));
        bank.put_account(a);
        expect_refused(bank, kSavingsKey, a,
                       std::string("OAHOR191: la cuenta 001-010-000-0000123-5 esta cancelada (proxima capitalizacion ") +
                           next + "); no admite operaciones");
    }
    // A fixed-term deposit too.
    Bank bank;
    account::Record f = account_of(kFixedTermKey, "1000.00");
    account::next_period_end_date.set(f, dec("19999999"));
    bank.put_account(f);
    bank.post(bank.request(kFixedTermKey, "00050", "10.00"));
    EXPECT_EQ(bank.flag(), "1");
    EXPECT_NE(bank.message().find("esta cancelada"), std::string::npos) << bank.message();
}

// A fixed-term account has no frequency test: a deposit whose period end
// lies years back still takes the operation.
TEST(DriverDueTest, AFixedTermAccountSkipsTheFrequencyTest) {
    Bank bank;
    account::Record f = account_of(kFixedTermKey, "1000.00");
    account::next_period_end_date.set(f, dec("20220115"));
    bank.put_account(f);
    ASSERT_EQ(bank.post(bank.request(kFixedTermKey, "00050", "10.00")), 0);
    EXPECT_EQ(bank.flag(), "0") << bank.message();
    EXPECT_EQ(bank.calls_of("OAHOR04"), 1);
    EXPECT_EQ(bank.movements().size(), 1u);
}

}  // namespace
}  // namespace vq::driver_kit
