// The fixed-term account's schedule rows in the settlement: the spread of
// a settlement or cancellation amount over the open periods, and the
// interest refund that reopens paid periods.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layouts/decimal.h"
#include "platform/rm/btrieve.h"
#include "procedures/integra_log.h"
#include "settlement_kit.h"

namespace vq::settlement_kit {
namespace {

Decimal dec(const char* s) { return Decimal::parse(s); }

// A period of the fixed-term account: due date, interest due and paid,
// state and payment date.
struct Period {
    const char* due_date;
    const char* due;
    const char* paid;
    char state;
    const char* payment_date;
};

// Five monthly periods after the accrual start of 2024-01-15, the fourth
// due on the process date.
const std::vector<Period> kOpenSchedule = {
    {"20240215", "100.00", "0.00", '1', "00000000"}, {"20240315", "100.00", "0.00", '1', "00000000"},
    {"20240415", "100.00", "0.00", '1', "00000000"}, {"20240515", "100.00", "0.00", '1', "00000000"},
    {"20240615", "100.00", "0.00", '1', "00000000"},
};

void put_schedule(Bank& bank, const std::vector<Period>& periods) {
    for (const Period& p : periods) bank.put_period(p.due_date, p.due, p.paid, p.state, p.payment_date);
}

// The schedule after the call, period by period: "paid state payment-date".
std::vector<std::string> schedule_after(Bank& bank) {
    std::vector<std::string> out;
    for (const schedule::Record& r : bank.schedule())
        out.push_back(schedule::interest_paid.get(r).str() + " " + std::string(schedule::row_state.get(r)) + " " +
                      std::string(schedule::payment_date.text(r)));
    return out;
}

TEST(SettlementSchedule, DistributionOverTheOpenPeriods) {
    struct Case {
        const char* what;
        const char* code;
        const char* interest_period;
        std::vector<Period> schedule;
        const char* amount;
        std::vector<std::string> expected;
    };
    std::vector<Period> zero_due = kOpenSchedule;
    zero_due[0].due = "0.00";
    std::vector<Period> overpaid = kOpenSchedule;
    overpaid[0].paid = "120.00";
    std::vector<Period> on_start = kOpenSchedule;
    on_start.insert(on_start.begin(), {"20240115", "100.00", "0.00", '1', "00000000"});
    const Case cases[] = {
        {"the first period exactly", "18", "0030", kOpenSchedule, "100.00",
         {"100.00 2 20240515", "0.00 1 00000000", "0.00 1 00000000", "0.00 1 00000000", "0.00 1 00000000"}},
        {"one and a half periods", "18", "0030", kOpenSchedule, "150.00",
         {"100.00 2 20240515", "50.00 1 00000000", "0.00 1 00000000", "0.00 1 00000000", "0.00 1 00000000"}},
        {"a period due nothing", "18", "0030", zero_due, "100.00",
         {"0.00 1 00000000", "100.00 2 20240515", "0.00 1 00000000", "0.00 1 00000000", "0.00 1 00000000"}},
        {"an overpaid period", "18", "0030", overpaid, "100.00",
         {"100.00 2 20240515", "100.00 2 20240515", "20.00 1 00000000", "0.00 1 00000000", "0.00 1 00000000"}},
        {"more than the eligible periods", "18", "0030", kOpenSchedule, "1000.00",
         {"100.00 2 20240515", "100.00 2 20240515", "100.00 2 20240515", "100.00 2 20240515", "0.00 1 00000000"}},
        {"interest at maturity takes future periods", "18", "9999", kOpenSchedule, "450.00",
         {"100.00 2 20240515", "100.00 2 20240515", "100.00 2 20240515", "100.00 2 20240515",
          "50.00 1 00000000"}},
        {"a cancellation closes what it touches", "03", "0030", kOpenSchedule, "150.00",
         {"100.00 2 20240515", "50.00 2 00000000", "0.00 1 00000000", "0.00 1 00000000", "0.00 1 00000000"}},
        {"the period on the accrual start is left out", "18", "0030", on_start, "100.00",
         {"0.00 1 00000000", "100.00 2 20240515", "0.00 1 00000000", "0.00 1 00000000", "0.00 1 00000000",
          "0.00 1 00000000"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Bank bank;
        Items it = fixed_term_items(k.code);
        account::interest_period.set(it.account, dec(k.interest_period));
        account::maturity_date.set(it.account, dec("20240515"));  // no early-cancellation operation needed
        put_schedule(bank, k.schedule);
        const std::string code = k.code;
        // A settlement spreads each of its rows, a cancellation its interest
        // rows (sub-type "0").
        bank.put_row(row(it, code == "18" ? "18" : "01", code == "18" ? "2" : "0", k.amount));
        bank.settle(it);
        ASSERT_EQ(bank.flag(), "0") << bank.message();
        EXPECT_EQ(schedule_after(bank), k.expected);
        // The first eligible period is always touched, and stamped, even one
        // that is due nothing; none of the updates is imaged.
        const auto rows = bank.schedule();
        EXPECT_EQ(schedule::stamp_user.num(rows[k.schedule.size() == 6 ? 1 : 0]), 42);
        if (k.schedule.size() == 6) {
            EXPECT_EQ(schedule::stamp_user.num(rows[0]), 1) << "not touched";
        }
        EXPECT_TRUE(images_of(bank, "OAHOA87").empty());
    }
}

// A movement of code "19" credits the refunded interest back and reopens
// the paid periods, the latest first.  A refund smaller than the period it
// reaches stops there and is reported; no earlier period is reopened for
// it.  A schedule with nothing to reopen is reported too.
TEST(SettlementSchedule, InterestRefundReopensPaidPeriods) {
    std::vector<Period> paid_three = kOpenSchedule;
    for (int i = 0; i < 3; ++i) {
        paid_three[i].paid = "100.00";
        paid_three[i].state = '2';
        paid_three[i].payment_date = "20240401";
    }
    std::vector<Period> all_paid = paid_three;
    for (int i = 3; i < 5; ++i) all_paid[i] = paid_three[0];
    all_paid[3].due_date = "20240515";
    all_paid[4].due_date = "20240615";
    struct Case {
        const char* what;
        std::vector<Period> schedule;
        const char* refund;
        const char* message;  // "" none
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"equal to the latest paid period", paid_three, "100.00", "",
         {"100.00 2 20240401", "100.00 2 20240401", "0.00 1 00000000", "0.00 1 00000000", "0.00 1 00000000"}},
        {"two periods", paid_three, "200.00", "",
         {"100.00 2 20240401", "0.00 1 00000000", "0.00 1 00000000", "0.00 1 00000000", "0.00 1 00000000"}},
        {"smaller than the latest paid period", paid_three, "60.00", "000114763",
         {"100.00 2 20240401", "100.00 2 20240401", "0.00 1 00000000", "0.00 1 00000000", "0.00 1 00000000"}},
        {"nothing to reopen", all_paid, "50.00", "000114762",
         {"100.00 2 20240401", "100.00 2 20240401", "100.00 2 20240401", "100.00 2 20240401",
          "100.00 2 20240401"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Bank bank;
        Items it = fixed_term_items("01");
        put_schedule(bank, k.schedule);
        bank.put_row(row(it, "19", "2", k.refund));
        // Inside a transaction of the test's own, so that what a reported
        // refund wrote can be seen before it is taken back.
        ASSERT_EQ(rm::begin_transaction(bank.ca()), rm::kOk);
        bank.settle(it);
        EXPECT_EQ(schedule_after(bank), k.expected);
        if (*k.message) {
            EXPECT_EQ(bank.flag(), "1");
            EXPECT_NE(bank.message().find(k.message), std::string::npos) << bank.message();
        } else {
            EXPECT_EQ(bank.flag(), "0") << bank.message();
            EXPECT_EQ(images_of(bank, "OAHOA87").size(), (std::string(k.refund) == "200.00" ? 2u : 1u));
        }
        // The refund credit beside the "19" debit: the balance is back.
        const auto movements = bank.movements();
        ASSERT_EQ(movements.size(), 2u);
        const movement::Record& credit = movements[0];
        EXPECT_EQ(movement::movement_code.get(credit), "01");
        EXPECT_EQ(movement::debit_credit_class.get(credit), "1");
        EXPECT_EQ(movement::movement_kind.text(credit), "4");
        EXPECT_EQ(movement::description.get(credit), "DEVOLUCION PAGO INTERES  ");
        EXPECT_EQ(movement::amount.get(credit), dec(k.refund));
        EXPECT_EQ(movement::movement_code.get(movements[1]), "19");
        EXPECT_EQ(account::balance.get(it.account), dec("1000.00"));
        ASSERT_EQ(rm::abort_transaction(bank.ca()), rm::kOk);
    }

    // Settled alone, a reported refund keeps nothing: the operation is
    // taken back whole.
    Bank bank;
    Items it = fixed_term_items("01");
    put_schedule(bank, paid_three);
    bank.put_row(row(it, "19", "2", "60.00"));
    bank.settle(it);
    EXPECT_NE(bank.message().find("000114763"), std::string::npos) << bank.message();
    EXPECT_EQ(schedule_after(bank)[2], "100.00 2 20240401");
    EXPECT_TRUE(bank.movements().empty());
}

}  // namespace
}  // namespace vq::settlement_kit
