// The movement step: the value date of a row's movement, the transaction
// tax and its one movement per call, the tax row, and the row cases' sums.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "layouts/decimal.h"
#include "settlement_kit.h"

namespace vq::settlement_kit {
namespace {

Decimal dec(const char* s) { return Decimal::parse(s); }

TEST(SettlementMovements, ValueDateRules) {
    struct Case {
        const char* code;
        const char* sub_type;
        int detail;
        const char* operation_date;
        char same_day;   // PRODUCT-RECORD 0x71e
        char next_day;   // the calendar's flag for the process date
        const char* value_date;
    };
    const Case cases[] = {
        {"01", "0", 0, "00000000", 'S', 'N', "20240515"},
        {"01", "0", 0, "00000000", 'S', 'S', "20240516"},  // the next day
        {"01", "1", 1, "00000000", 'N', 'N', "00000000"},  // a held deposit counts from its release
        {"01", "1", 1, "00000000", 'N', 'S', "00000000"},
        {"01", "1", 1, "00000000", 'S', 'N', "20240515"},
        {"01", "1", 1, "00000000", 'S', 'S', "20240516"},
        {"01", "1", 3, "00000000", 'N', 'N', "20240515"},
        {"01", "2", 0, "20240510", 'S', 'N', "20240510"},  // the row's operation date
        {"05", "2", 0, "20240510", 'S', 'N', "20240515"},  // code 05 takes the process date
        {"05", "2", 0, "00000000", 'S', 'S', "20240515"},  // and never the next day
        {"15", "2", 0, "20240510", 'S', 'S', "20240510"},
        {"04", "2", 0, "00000000", 'S', 'S', "20240516"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string("code ") + k.code + " sub-type " + k.sub_type + " detail " +
                     std::to_string(k.detail) + " date " + k.operation_date + " same-day " + k.same_day +
                     " next-day " + k.next_day);
        Bank bank;
        Items it = savings_items(k.code);
        product::same_day_availability.set(it.product, std::string(1, k.same_day));
        if (k.next_day == 'S') bank.put_calendar(kProcessDate, 'S');
        pending::Record r = row(it, "05", k.sub_type, "10.00");
        pending::detail_code.set(r, std::int64_t{k.detail});
        pending::operation_date.set(r, dec(k.operation_date));
        bank.put_row(r);
        bank.settle(it);
        ASSERT_EQ(bank.flag(), "0") << bank.message();
        const auto movements = bank.movements();
        ASSERT_EQ(movements.size(), 1u);
        EXPECT_EQ(movement::value_date.text(movements[0]), k.value_date);
    }
}

// A row of 1,000.00 taxed at 0.5 %: the tax movement's code, class and
// effect on the balance by operation and class.
TEST(SettlementMovements, TaxMovementTable) {
    struct Case {
        bool fixed_term;
        const char* code;
        const char* row_type;
        const char* tax_code;
        const char* tax_class;
        const char* balance;  // after the call
    };
    const Case cases[] = {
        {false, "03", "03", "29", "2", "0.00"},
        {false, "05", "05", "30", "1", "1505.00"},  // deposits get the tax back: it raises the balance
        {false, "04", "04", "30", "1", "-495.00"},
        {false, "07", "07", "30", "1", "-495.00"},
        {true, "05", "05", "30", "1", "2000.00"},  // on a fixed-term account it does not
        {true, "01", "01", "29", "2", "2000.00"},
        {false, "02", "02", "29", "2", "-505.00"},  // any other code is charged the tax
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.fixed_term ? "fixed term" : "savings") + " code " + k.code);
        Bank bank;
        bank.put_tax_rate("5000");
        Items it = k.fixed_term ? fixed_term_items(k.code) : savings_items(k.code);
        if (std::string(k.code) == "03") {
            block::slot<1>.set(it.block, dec("1000.00"));
            block::slot<17>.set(it.block, dec("1000.00"));
        }
        bank.put_row(row(it, k.row_type, "2", "1000.00"));
        bank.settle(it);
        ASSERT_EQ(bank.flag(), "0") << bank.message();
        const auto movements = bank.movements();
        ASSERT_EQ(movements.size(), 2u);
        const bool tax_first = movement::description.equals(movements[0], "IMP.TRANSAC.FINANCIERA");
        const movement::Record& taxed = movements[tax_first ? 1 : 0];
        const movement::Record& tax = movements[tax_first ? 0 : 1];
        EXPECT_EQ(movement::movement_code.get(tax), k.tax_code);
        EXPECT_EQ(movement::debit_credit_class.get(tax), k.tax_class);
        EXPECT_EQ(movement::amount.get(tax), dec("5.00"));
        EXPECT_EQ(movement::description.get(tax), "IMP.TRANSAC.FINANCIERA   ");
        EXPECT_EQ(account::balance.get(it.account), dec(k.balance));
        EXPECT_EQ(block::slot<6>.get(it.block), dec("5.00"));
        if (std::string(k.code) == "03") {
            // The taxed cancellation row is posted net of the tax at the
            // time that sorts last; its tax movement at the time of the call.
            EXPECT_EQ(movement::movement_time.text(taxed), "99999999");
            EXPECT_EQ(movement::amount.get(taxed), dec("995.00"));
            EXPECT_EQ(movement::movement_time.text(tax), kClockTime);
        } else {
            EXPECT_EQ(movement::amount.get(taxed), dec("1000.00"));
        }
        // The tax row: a copy of the last row with the tax type and total.
        const auto rows = bank.pending_rows();
        ASSERT_EQ(rows.size(), 2u);
        const std::string expected_type = std::string(k.code) >= "04" && std::string(k.code) <= "07" ? "30" : "29";
        bool found = false;
        for (const pending::Record& r : rows)
            if (pending::row_type.get(r) == expected_type && pending::amount.get(r) == dec("5.00")) found = true;
        EXPECT_TRUE(found) << "tax row " << expected_type;
    }
}

// At most one tax movement per call: the operation checks rebuild the tax
// from it.  Every row's tax still reaches the total and the tax row.
TEST(SettlementMovements, TwoTaxedRowsGiveOneTaxMovement) {
    Bank bank;
    bank.put_tax_rate("5000");
    Items it = savings_items("05");
    pending::Record first = row(it, "05", "2", "1000.00");
    pending::Record second = row(it, "05", "2", "200.00");
    pending::operation_reference_3.set(second, "SEGUNDA");
    bank.put_row(first);
    bank.put_row(second);
    bank.settle(it);
    ASSERT_EQ(bank.flag(), "0") << bank.message();
    int tax_movements = 0;
    for (const movement::Record& m : bank.movements())
        if (movement::movement_code.equals(m, "30")) {
            ++tax_movements;
            EXPECT_EQ(movement::amount.get(m), dec("5.00"));
        }
    EXPECT_EQ(tax_movements, 1);
    EXPECT_EQ(block::slot<6>.get(it.block), dec("1.00")) << "the tax of the row settled last";
    EXPECT_EQ(account::balance.get(it.account), dec("1705.00"));
    const auto rows = bank.pending_rows();
    ASSERT_EQ(rows.size(), 3u);
    const pending::Record& tax_row = rows[2];
    EXPECT_EQ(pending::row_type.get(tax_row), "30");
    EXPECT_EQ(pending::amount.get(tax_row), dec("6.00"));
    EXPECT_EQ(pending::operation_reference_3.str(tax_row), "SEGUNDA") << "copied from the last row";
}

TEST(SettlementMovements, RowCaseSums) {
    struct Row {
        const char* type;
        const char* sub_type;
        const char* amount;
    };
    struct Case {
        const char* code;
        std::vector<Row> rows;
        const char* balance;
        std::array<const char*, 5> slots;  // slots 1 to 5
    };
    const Case cases[] = {
        {"01", {{"05", "0", "10.00"}, {"02", "3", "4.00"}}, "506.00", {"14.00", "10.00", "4.00", "0.00", "0.00"}},
        {"01", {{"02", "2", "3.00"}, {"05", "4", "2.00"}}, "499.00", {"5.00", "0.00", "0.00", "5.00", "0.00"}},
        {"01", {{"02", "5", "1.50"}, {"05", "1", "8.00"}}, "506.50", {"9.50", "0.00", "0.00", "0.00", "8.00"}},
    };
    for (const Case& k : cases) {
        Bank bank;
        Items it = savings_items(k.code);
        for (const Row& r : k.rows) bank.put_row(row(it, r.type, r.sub_type, r.amount));
        bank.settle(it);
        ASSERT_EQ(bank.flag(), "0") << bank.message();
        EXPECT_EQ(account::balance.get(it.account), dec(k.balance));
        for (int n = 1; n <= 5; ++n)
            EXPECT_EQ(block::slot_amount(it.block, n), dec(k.slots[n - 1])) << "slot " << n << " of " << k.rows[0].type;
    }

    // Code "18": every row takes the settlement case; the balance stays and
    // the settled amount takes each row.
    Bank bank;
    Items it = fixed_term_items("18");
    bank.put_row(row(it, "18", "2", "10.00"));
    bank.put_row(row(it, "18", "2", "12.00"));
    bank.settle(it);
    ASSERT_EQ(bank.flag(), "0") << bank.message();
    EXPECT_EQ(account::balance.get(it.account), dec("1000.00"));
    EXPECT_EQ(account::settled_amount.get(it.account), dec("22.00"));
    EXPECT_EQ(block::slot<1>.get(it.block), dec("12.00")) << "the settlement row amount, the last row's";

    // Code "03": the account closes for interest; the operation's
    // description is the caller's again after an interest row, whose
    // movement reads "PAGO INTERES".
    Bank cancel;
    Items c = savings_items("03");
    account::accrued_interest.set(c.account, dec("3.00"));
    block::slot<17>.set(c.block, dec("500.00"));
    pending::Record interest = row(c, "01", "0", "3.00");
    pending::description.set(interest, "INTERESES");
    cancel.put_row(row(c, "03", "2", "503.00"));
    cancel.put_row(interest);
    cancel.settle(c);
    ASSERT_EQ(cancel.flag(), "0") << cancel.message();
    EXPECT_EQ(account::balance.get(c.account), dec("0.00"));
    EXPECT_EQ(account::accrued_interest.get(c.account), dec("0.00"));
    EXPECT_EQ(account::next_period_end_date.text(c.account), "99999999");
    EXPECT_EQ(operation::description.str(c.operation), "OPERACION 03");
    bool interest_payment = false;
    for (const movement::Record& m : cancel.movements())
        if (movement::movement_code.equals(m, "01")) interest_payment = movement::description.str(m) == "PAGO INTERES";
    EXPECT_TRUE(interest_payment);
}

}  // namespace
}  // namespace vq::settlement_kit
