// The cancellation of an account (operation code "03", step OAHOR06): the
// refusals, the rows it queues for the settlement, the "9999" deposit
// before its maturity, the operations module's check, and the cancellation
// posted through the driver.
#include <gtest/gtest.h>

#include <algorithm>

#include "driver_kit.h"
#include "layouts/decimal.h"
#include "layouts/journal_record.h"
#include "layouts/schedule_record.h"
#include "procedures/operation_voucher.h"

namespace vq::driver_kit {
namespace {

Decimal dec(const char* s) { return Decimal::parse(s); }

// A savings account of `balance` whose period has not ended.
account::Record savings(const char* balance) {
    account::Record a = account_of(kSavingsKey, balance);
    account::next_period_end_date.set(a, dec("20240615"));
    return a;
}

std::vector<std::string> rows_of(Bank& bank) {
    std::vector<std::string> out;
    for (const pending::Record& r : bank.pending_rows())
        out.push_back(fld::trimmed(std::string(pending::row_type.get(r)) + " " + std::string(pending::sub_type.get(r)) +
                                   " " + pending::amount.get(r).str() + " " + std::string(pending::description.get(r))));
    return out;
}

// The account has no rate, and the engine gives its periods zero interest;
// this puts the periods' interest in place as the engine ends, as an engine
// with a rate would have left it.
void periods_after_the_engine(Bank& bank, std::vector<schedule::Record> periods) {
    for (const schedule::Record& p : periods) {
        schedule::Record zero = p;
        schedule::period_interest.set(zero, Decimal(0, 2));
        bank.put("OAHOA87", zero.span());
    }
    auto engine_ran = std::make_shared<bool>(false);
    auto writing = std::make_shared<bool>(false);
    bank.before_call = [&bank, periods, engine_ran, writing](const std::string& name, call_args::Args) {
        if (*writing) return;
        if (name == "OAHOR209") *engine_ran = true;
        // The engine's run log is the last thing it does.
        if (*engine_ran && name == "SMENA04") {
            *engine_ran = false;
            *writing = true;
            for (const schedule::Record& p : periods) bank.replace("OAHOA87", p.span());
            *writing = false;
        }
    };
}

TEST(Cancellation, WhatTheStepQueues) {
    struct Case {
        const char* what;
        account::Record account;
        std::vector<schedule::Record> periods;
        const char* message;  // "" none
        std::vector<std::string> rows;
        const char* slot_17;
    };
    account::Record held = savings("1000.00");
    account::held_amount.set(held, dec("100.00"));
    account::Record past_period = savings("1000.00");
    account::next_period_end_date.set(past_period, dec("20240415"));
    account::Record deposit = account_of(kFixedTermKey, "1000.00");
    account::next_period_end_date.set(deposit, dec("20240415"));  // never checked for a deposit
    const Case cases[] = {
        {"no capital", savings("0.00"), {}, "000004133", {}, "0.00"},
        {"capital and no interest", savings("1000.00"), {}, "", {"03 2 1000.00"}, "1000.00"},
        {"a negative interest", deposit,
         {period_of(kFixedTermKey, "20240415", "20240101", "0.00", "2.50")}, "",
         {"03 2 997.50", "16 0 2.50 INTERESES"}, "1000.00"},
        {"a positive interest", deposit,
         {period_of(kFixedTermKey, "20240415", "20240101", "12.00", "2.00")}, "",
         {"01 0 10.00 INTERESES", "03 2 1010.00"}, "1000.00"},
        {"an amount held", held, {}, "000000266", {}, "900.00"},
        {"a savings period ended", past_period, {}, "000000233", {}, "1000.00"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Bank bank;
        bank.put_account(k.account);
        periods_after_the_engine(bank, k.periods);
        StepItems it = bank.step_items(k.account, "00030");
        bank.call_step("OAHOR06", it);
        if (*k.message) {
            EXPECT_EQ(bank.flag(), "1");
            EXPECT_NE(bank.message().find(k.message), std::string::npos) << bank.message();
        } else {
            EXPECT_EQ(bank.flag(), "0") << bank.message();
        }
        EXPECT_EQ(rows_of(bank), k.rows);
        EXPECT_EQ(block::slot<17>.get(it.block), dec(k.slot_17));
        EXPECT_EQ(block::step_status.get(it.block), "98");
        EXPECT_EQ(bank.calls_of("OPERR13"), *k.message && std::string(k.message) == "000004133" ? 0 : 1);
        EXPECT_TRUE(bank.movements().empty()) << "the step posts nothing itself";
    }
}

// A deposit of the interest period "9999" cancelled before its maturity
// pays the capital, the accrued interest and takes back what was paid; the
// net amount in slots 17 and 1 has the tax taken once.  On its maturity
// date it sums no period.
TEST(Cancellation, AWholeTermDepositBeforeAndOnItsMaturity) {
    for (const char* maturity : {"20241115", "20240515"}) {
        SCOPED_TRACE(maturity);
        const bool before = std::string(maturity) != kProcessDate;
        Bank bank;
        bank.put_tax_rate("0.5000");
        account::Record a = account_of(kFixedTermKey, "1000.00");
        account::interest_period.set(a, std::int64_t{9999});
        account::maturity_date.set(a, dec(maturity));
        bank.put_account(a);
        periods_after_the_engine(bank, {period_of(kFixedTermKey, "20240215", "20240101", "10.00", "1.00", '2'),
                                        period_of(kFixedTermKey, "20240415", "20240215", "10.00", "2.00"),
                                        period_of(kFixedTermKey, "20240615", "20240415", "10.00", "0.00")});
        StepItems it = bank.step_items(a, "00030");
        bank.call_step("OAHOR06", it);
        ASSERT_EQ(bank.flag(), "0") << bank.message();
        const Decimal tax = block::slot<6>.get(it.block);
        if (before) {
            // Interest 30.00 accrued less 3.00 paid; the tax on 1,027.00.
            EXPECT_EQ(tax, dec("5.13"));
            EXPECT_EQ(rows_of(bank), (std::vector<std::string>{"03 2 1000.00", "07 0 -27.00 INTERESES",
                                                               "18 0 30.00 INTERESES"}));
            EXPECT_EQ(block::slot<18>.get(it.block), dec("27.00"));
            EXPECT_EQ(block::cancellation_capital.get(it.block), dec("1000.00"));
            EXPECT_EQ(block::slot<17>.get(it.block), dec("1021.87")) << "1,027.00 less the tax once";
            EXPECT_EQ(block::slot<1>.get(it.block), dec("1021.87"));
        } else {
            EXPECT_EQ(tax, dec("5.00"));
            EXPECT_EQ(rows_of(bank), std::vector<std::string>{"03 2 1000.00"});
            EXPECT_EQ(block::slot<17>.get(it.block), dec("1000.00"));
            EXPECT_EQ(block::slot<1>.get(it.block), dec("1000.00"));
        }
    }
}

// Outside a batch run the operations module checks the operation, and a
// refusal is a failure that keeps nothing; a batch run does not ask it.
TEST(Cancellation, TheOperationsModuleOutsideBatchRuns) {
    {
        Bank bank;
        bank.put_account(savings("1000.00"));
        StepItems it = bank.step_items(savings("1000.00"), "00030");
        operation::variant.set(it.operation, "9");  // not defined
        bank.call_step("OAHOR06", it);
        EXPECT_EQ(bank.flag(), "1");
        EXPECT_NE(bank.message().find("OAHOR06: OPERR13 estado 01"), std::string::npos) << bank.message();
        EXPECT_TRUE(bank.pending_rows().empty());
    }
    Bank bank;
    bank.put_account(savings("1000.00"));
    StepItems it = bank.step_items(savings("1000.00"), "00030");
    operation::variant.set(it.operation, "9");
    block::batch_marker.set(it.block, "B");
    bank.call_step("OAHOR06", it);
    EXPECT_EQ(bank.flag(), "0") << bank.message();
    EXPECT_EQ(bank.calls_of("OPERR13"), 0);
    EXPECT_EQ(rows_of(bank), std::vector<std::string>{"03 2 1000.00"});
}

// Through the driver (a savings account is due only after its period end,
// which the step refuses, so the deposit): the capital is paid out and
// journalled; a refused cancellation leaves nothing.
TEST(Cancellation, ThroughTheDriver) {
    for (bool whole_term : {false, true}) {
        SCOPED_TRACE(whole_term);
        Bank bank;
        bank.put_tax_rate("0.5000");
        account::Record a = account_of(kFixedTermKey, "1000.00");
        if (whole_term) account::interest_period.set(a, std::int64_t{9999});
        bank.put_account(a);
        bank.put("OAHOA87", period_of(kFixedTermKey, "20240415", "20240101", "0.00", "-10.00").span());
        bank.post(bank.request(kFixedTermKey, "00030", "0.00"));
        ASSERT_EQ(bank.flag(), "0") << bank.message();
        EXPECT_EQ(bank.calls_of("OAHOR06"), 1);
        std::vector<std::string> moves;
        for (const auto& m : bank.movements())
            moves.push_back(std::string(movement::movement_code.get(m)) + " " + movement::amount.get(m).str());
        // The holder is paid the capital and the interest less the tax
        // once, and the account is left at zero.
        EXPECT_EQ(moves, (std::vector<std::string>{whole_term ? "07 10.00" : "01 10.00", "29 5.05", "03 1004.95"}));
        EXPECT_EQ(account::balance.get(*bank.stored_account(kFixedTermKey)), dec("0.00"));
        std::vector<std::string> lines;
        for (const auto& l : bank.journal_lines())
            lines.push_back(journal_record::line_amount.get(journal_lines::journal_of(l)).str());
        // The interest line (its amount as second amount), the cancellation
        // before the tax, the tax.
        std::sort(lines.begin(), lines.end());
        EXPECT_EQ(lines, (std::vector<std::string>{"0.00", "1010.00", "5.05"}));

        // The vouchers book the same capital and interest before the tax as
        // the journal.  The whole-term deposit's (posted before any change
        // to the account) take the capital as it stood and the interest as
        // capitalised, never the net amount the step leaves in slot 17.
        std::vector<std::string> vouchers;
        for (const journal::Record& v : bank.voucher_lines()) {
            const fld::CBytes l = fld::CBytes(v.bytes).subspan(journal::voucher_line.offset, voucher::kLineSize);
            vouchers.push_back(std::string(voucher::operation_line::indicator.get(l)) + " " +
                               fld::trimmed(std::string(voucher::operation_line::text.get(l))) + " " +
                               voucher::operation_line::amount.get(l).str());
        }
        const std::vector<std::string> whole_term_vouchers{
            "1 CANCELACION PLAZO FIJO 1000.00", "1 CANCELACION PLAZO FIJO 1000.00",
            "1 CAPITALIZACION INTERES 10.00",   "2 CAPITALIZACION INTERES 10.00",
            "1 ABONO INTERESES 10.00",          "1 ABONO INTERESES 10.00"};
        const std::vector<std::string> ordinary_vouchers{
            "1 001-020-000-0000456-7 1000.00", "2 001-020-000-0000456-7 1000.00", "2 ABONO INTERESES 10.00",
            "1 ABONO INTERESES 10.00"};
        EXPECT_EQ(vouchers, whole_term ? whole_term_vouchers : ordinary_vouchers);
    }

    Bank refused;
    refused.put_account(account_of(kFixedTermKey, "0.00"));
    refused.post(refused.request(kFixedTermKey, "00030", "0.00"));
    EXPECT_EQ(refused.flag(), "1");
    EXPECT_NE(refused.message().find("000004133"), std::string::npos) << refused.message();
    EXPECT_TRUE(refused.movements().empty());
    EXPECT_TRUE(refused.pending_rows().empty());
    EXPECT_TRUE(refused.journal_lines().empty());
}

}  // namespace
}  // namespace vq::driver_kit
