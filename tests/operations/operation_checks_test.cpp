// The checks of a posted operation and its totals rebuilt from its
// movements (OAHOR219): the refusals, the walk over the posting date's
// movements, and the common area's user and date left as the operation's.
#include <gtest/gtest.h>

#include <cstring>

#include "driver_kit.h"
#include "layouts/decimal.h"
#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"

namespace vq::driver_kit {
namespace {

Decimal dec(const char* s) { return Decimal::parse(s); }

constexpr const char* kPostingDate = "20240510";

// A movement of the savings account: date, code, kind digit, operation
// ("0" + definition + variant), operation number, amount, user, office.
// Movements of one date are in the order of their time: `time`.
movement::Record movement_of(const char* date, const char* code, int kind, const char* operation, int number,
                             const char* amount, int time, int user = 55, const char* office = "002") {
    movement::Record m;
    std::memset(m.bytes, '0', movement::kSize);
    movement::account_key.set(m, kSavingsKey);
    movement::movement_date.set(m, dec(date));
    movement::movement_time.set(m, std::int64_t{time});
    movement::office.set(m, office);
    movement::movement_code.set(m, code);
    movement::movement_kind.set(m, std::int64_t{kind});
    movement::operation.set(m, operation);
    movement::operation_number.set(m, std::int64_t{number});
    movement::amount.set(m, dec(amount));
    movement::description.set(m, "MOVIMIENTO");
    movement::debit_credit_class.set(m, movement::kCredit);
    movement::stamp_user.set(m, std::int64_t{user});
    movement::stamp_station.set(m, std::int64_t{7});
    movement::stamp_marker.set(m, "1");
    movement::stamp_date.set(m, dec(date));
    return m;
}

struct Call {
    StepItems items;
    std::uint8_t date[8];
    std::uint8_t number[6];
};

// OAHOR219 called with the items, the posting date and operation number
// 000321.
void check(Bank& bank, Call& k) {
    std::memcpy(k.date, kPostingDate, 8);
    std::memcpy(k.number, "000321", 6);
    parameter_set::ParameterSet p;
    p.c = bank.ca();
    p.block = k.items.block.span();
    p.operation = k.items.operation.span();
    p.product = k.items.product.span();
    p.account = k.items.account.span();
    p.product_class = k.items.product_class.span();
    p.currency = k.items.currency.span();
    const auto a = p.areas();
    std::vector<call_args::Area> args(a.items.begin(), a.items.begin() + a.count);
    args.push_back(call_args::area(k.date));
    args.push_back(call_args::area(k.number));
    host::call("OAHOR219", call_args::Args(args.data(), args.size()));
    host::cancel("OAHOR219");
}

TEST(OperationChecks, TheRefusals) {
    struct Case {
        const char* what;
        const char* key;
        const char* definition;
        const char* accrual_start;
        const char* last_operation;
        std::vector<movement::Record> movements;
        const char* message;
    };
    const char* k01 = "0001001010000" "0000123" "5";  // product 010
    const Case cases[] = {
        {"code 22 past the hold parameters' date", k01, "00220", "20240101", "00000000", {}, "000000262"},
        {"a deposit's term begun, code 01", kFixedTermKey, "00010", "20240101", "00000000", {}, "000000238"},
        {"code 21 taken as 01", kFixedTermKey, "00210", "20240101", "00000000", {}, "000000238"},
        {"a period ended", "0001001001000" "0000123" "5", "00050", "20240101", "00000000", {}, "000000233"},
        {"a later operation", k01, "00050", "20240101", "20240601", {}, "000000236"},
        {"no movement", k01, "00050", "20240101", "00000000", {}, "000004757"},
        {"a later movement first", k01, "00050", "20240101", "00000000",
         {movement_of("20240511", "05", 3, "000050", 321, "10.00", 1)}, "000004757"},
        {"the definition gone", k01, "00050", "20240101", "00000000",
         {movement_of(kPostingDate, "05", 3, "000777", 321, "10.00", 1)}, "000004758"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Bank bank;
        bank.put_definition("00220", "DEPOSITO A PLAZO", "001", "22", "2");
        bank.put_definition("00210", "ABONO INTERES", "001", "21", "2");
        for (const movement::Record& m : k.movements) bank.put("OAHOA04", m.span());
        account::Record a = account_of(kSavingsKey, "500.00");
        Call call{bank.step_items(a, k.definition), {}, {}};
        call.items.account = account_of(k.key, "500.00");
        account::accrual_start_date.set(call.items.account, dec(k.accrual_start));
        account::last_operation_date.set(call.items.account, dec(k.last_operation));
        if (std::string(k.key) == kFixedTermKey) product_class::product_class.set(call.items.product_class, "02");
        check(bank, call);
        EXPECT_EQ(bank.flag(), "1");
        EXPECT_NE(bank.message().find(k.message), std::string::npos) << bank.message();
        EXPECT_EQ(block::step_status.get(call.items.block), "98");
    }
}

// The operation's movements on the posting date, among others: the totals
// by kind, the last tax, the operation's own amount and the capitalised
// interest; the office, the definition, the common area's user and date
// from the movements that count for the operation's amount.
TEST(OperationChecks, TheTotalsOfThePostedOperation) {
    Bank bank;
    // The tax movements carry the tax operation, which is not defined here:
    // its code stays the movement's.
    const movement::Record movements[] = {
        movement_of("20240509", "05", 1, "000050", 321, "900.00", 1),  // the day before
        movement_of(kPostingDate, "05", 1, "000050", 320, "800.00", 1),  // another operation first
        movement_of(kPostingDate, "05", 1, "000050", 321, "100.00", 2, 61, "004"),
        movement_of(kPostingDate, "05", 3, "000050", 321, "50.00", 3, 61, "004"),
        movement_of(kPostingDate, "05", 4, "000050", 321, "20.00", 4, 61, "004"),
        movement_of(kPostingDate, "05", 2, "000050", 321, "5.00", 5, 61, "004"),  // no total of its own
        movement_of(kPostingDate, "29", 2, "009971", 321, "0.30", 6),
        movement_of(kPostingDate, "29", 3, "009971", 321, "0.40", 7),  // the last tax stands
        movement_of(kPostingDate, "01", 4, "000000", 321, "7.00", 8),  // capitalised interest
        movement_of(kPostingDate, "05", 1, "000050", 322, "600.00", 9),  // the next operation ends it
        movement_of(kPostingDate, "05", 1, "000050", 321, "400.00", 10),
    };
    for (const movement::Record& m : movements) bank.put("OAHOA04", m.span());
    Call call{bank.step_items(account_of(kSavingsKey, "500.00"), "00050"), {}, {}};
    block::definition.set(call.items.block, "00990");
    block::slot<18>.set(call.items.block, dec("1.00"));  // the caller's, added to
    block::slot<1>.set(call.items.block, dec("9.99"));
    check(bank, call);
    ASSERT_EQ(bank.flag(), "0") << bank.message();
    const block::Record& b = call.items.block;
    EXPECT_EQ(block::slot<17>.get(b), dec("175.00"));
    EXPECT_EQ(block::slot<18>.get(b), dec("8.00"));
    EXPECT_EQ(block::slot<6>.get(b), dec("0.40"));
    EXPECT_EQ(block::slot<5>.get(b), dec("100.00")) << "kind 1";
    EXPECT_EQ(block::slot<3>.get(b), dec("50.00")) << "kind 3";
    EXPECT_EQ(block::slot<4>.get(b), dec("27.00")) << "kind 4, the capitalised interest too";
    EXPECT_EQ(block::slot<1>.get(b), dec("0.00"));
    EXPECT_EQ(block::definition.get(b), "00050");
    EXPECT_EQ(block::operating_office.get(b), "004");
    EXPECT_EQ(block::operation_number.text(b), "000000");
    EXPECT_EQ(block::step_status.get(b), "98");
    EXPECT_EQ(operation::definition.get(call.items.operation), "00050");
    // The common area now carries the operation's user and date.
    EXPECT_EQ(ca::user_number.num(bank.ca()), 61);
    EXPECT_EQ(ca::process_date.text(bank.ca()), kPostingDate);
}

// An operation of tax movements alone: the tax is set, the totals stay
// zero, and the block's definition stays the caller's for the final read.
TEST(OperationChecks, AnOperationOfTaxMovementsAlone) {
    Bank bank;
    bank.put("OAHOA04", movement_of(kPostingDate, "29", 2, "009971", 321, "0.30", 1).span());
    Call call{bank.step_items(account_of(kSavingsKey, "500.00"), "00050"), {}, {}};
    check(bank, call);
    ASSERT_EQ(bank.flag(), "0") << bank.message();
    EXPECT_EQ(block::slot<6>.get(call.items.block), dec("0.30"));
    EXPECT_EQ(block::slot<17>.get(call.items.block), dec("0.00"));
    EXPECT_EQ(block::definition.get(call.items.block), "00050");
    EXPECT_EQ(ca::process_date.text(bank.ca()), kProcessDate) << "no movement counted for the amount";
}

// The reads whose found or not-found the checks take as they come (the
// hold parameters of code "22", each movement's definition in the walk,
// the operation's definition at the end): any other answer is a failure
// with the flag and a message, never a refusal of another cause or a
// result with the flag '0'.
TEST(OperationChecks, AReadThatFailsIsAFailure) {
    struct Case {
        const char* what;
        const char* definition;
        const char* file;
        int status;
        int skip;  // reads of the file carried out first
        const char* message;
    } cases[] = {
        {"the hold parameters of code 22", "00220", "OAHOA47", rm::kIoError, 0,
         "OAHOR219: OAHOA47 funcion 00005 resultado 2"},
        {"a movement's definition in the walk", "00050", "OPERA01", rm::kLocked, 0,
         "OAHOR219: OPERA01 funcion 00005 resultado 84"},
        {"the operation's definition at the end", "00050", "OPERA01", rm::kIoError, 1,
         "OAHOR219: OPERA01 funcion 00005 resultado 2"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Bank bank;
        bank.put_definition("00220", "DEPOSITO A PLAZO", "001", "22", "2");
        bank.put("OAHOA04", movement_of(kPostingDate, "05", 3, "000050", 321, "10.00", 1).span());
        account::Record a = account_of(kSavingsKey, "500.00");
        Call call{bank.step_items(a, k.definition), {}, {}};
        rm::inject_status(k.file, rm::kGetEqual, k.status, 1, k.skip);
        check(bank, call);
        rm::clear_injections();
        EXPECT_EQ(bank.flag(), "1");
        EXPECT_NE(bank.message().find(k.message), std::string::npos) << bank.message();
        EXPECT_NE(bank.message().find("001-010-000-0000123-5"), std::string::npos) << bank.message();
        EXPECT_EQ(ca::message_code.num(bank.ca()), 0) << "no business refusal";
    }
}

}  // namespace
}  // namespace vq::driver_kit
