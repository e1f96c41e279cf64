// Amounts that do not fit their fields: an operation that would take a
// balance past the largest value of the field, or below its smallest, is
// refused whole through the driver, with the error flag and a message
// naming the field and the account, and nothing of it is kept.
#include <gtest/gtest.h>

#include <string>

#include "driver_kit.h"
#include "layouts/decimal.h"
#include "layouts/operation_records.h"

namespace vq::driver_kit {
namespace {

Decimal dec(const char* s) { return Decimal::parse(s); }

// The account of kSavingsKey as the messages show it.
constexpr const char* kEditedAccount = "001-010-000-0000123-5";

TEST(DriverAmounts, ABalanceThatWouldNotFitItsFieldIsRefusedWithNothingKept) {
    struct Case {
        const char* what;
        const char* balance;
        const char* definition;
        const char* amount;
        const char* value;  // the balance that would not fit
    } cases[] = {
        {"a deposit past the largest balance", "9999999999950.00", "00050", "100.00", "10000000000050.00"},
        {"a withdrawal below the smallest balance", "-9999999999950.00", "00040", "100.00", "-10000000000050.00"},
        {"a deposit of the largest amount on a balance of a cent", "0.01", "00050", "9999999999999.99",
         "10000000000000.00"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Bank bank;
        bank.put_account(account_of(kSavingsKey, k.balance));
        const pending::Record earlier = row_of(kDollarKey, "05", "0", "9.00");
        bank.put("OAHOA99", earlier.span());
        const std::size_t log_before = bank.run_log_programs().size();

        bank.post(bank.request(kSavingsKey, k.definition, k.amount));
        EXPECT_EQ(bank.flag(), "1");
        EXPECT_EQ(bank.message(), std::string("OAHOR04: el importe ") + k.value +
                                      " no cabe en el campo account.balance (S9(13)V9(2)) de la cuenta " +
                                      kEditedAccount);

        // Nothing of the operation: the account as it was, the pending
        // file's emptying undone, no movement, journal, voucher or image.
        EXPECT_EQ(account::balance.get(*bank.stored_account(kSavingsKey)), dec(k.balance));
        const auto rows = bank.pending_rows();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(text(rows[0].span()), text(earlier.span()));
        EXPECT_TRUE(bank.movements().empty());
        EXPECT_TRUE(bank.journal_lines().empty());
        EXPECT_TRUE(bank.voucher_lines().empty());
        EXPECT_TRUE(bank.accounting_journal().empty());
        EXPECT_TRUE(bank.ledger_copies().empty());
        EXPECT_TRUE(bank.images().empty());
        EXPECT_EQ(bank.calls_of("OAHOR159"), 0) << "the journal step is not reached";
        // The runs stay on record, the driver's last.
        const auto log = bank.run_log_programs();
        ASSERT_GT(log.size(), log_before);
        EXPECT_EQ(log.back(), "OAHOR191");
    }
}

// The largest balance the field holds is posted, to the cent.
TEST(DriverAmounts, TheLargestBalanceOfTheFieldIsPosted) {
    Bank bank;
    bank.put_account(account_of(kSavingsKey, "9999999999950.00"));
    ASSERT_EQ(bank.post(bank.request(kSavingsKey, "00050", "49.99")), 0);
    ASSERT_EQ(bank.flag(), "0") << bank.message();
    EXPECT_EQ(account::balance.get(*bank.stored_account(kSavingsKey)), dec("9999999999999.99"));
    ASSERT_EQ(bank.movements().size(), 1u);
}

// A deposit of 9,999,999,999,999.99 that creates its account: the tax of an
// item operation is credited ("30") and the balance with it does not fit.
// The account is not created either.
TEST(DriverAmounts, TheTaxCreditedPastTheFieldRefusesTheDepositAndTheCreatedAccount) {
    Bank bank;
    bank.put_tax_rate("0.5000");
    jobs::PostRequest r = bank.request(kSavingsKey, "00050", "9999999999999.99");
    r.start_date = "20240510";
    bank.post(r);
    EXPECT_EQ(bank.flag(), "1");
    EXPECT_NE(bank.message().find("no cabe en el campo account.balance (S9(13)V9(2)) de la cuenta " +
                                  std::string(kEditedAccount)),
              std::string::npos)
        << bank.message();
    EXPECT_FALSE(bank.stored_account(kSavingsKey));
    EXPECT_TRUE(bank.movements().empty());
    EXPECT_TRUE(bank.images().empty());
}

}  // namespace
}  // namespace vq::driver_kit
