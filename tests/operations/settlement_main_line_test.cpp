// The settlement's main line: one deposit from its pending row to its
// movement, the operation number, the early-cancellation operation, the
// walk's ends and the start-up's changes to the block and the account.
#include <gtest/gtest.h>

#include "layouts/decimal.h"
#include "platform/rm/btrieve.h"
#include "procedures/integra_log.h"
#include "procedures/operation_voucher.h"
#include "settlement_kit.h"

namespace vq::settlement_kit {
namespace {

Decimal dec(const char* s) { return Decimal::parse(s); }

TEST(SettlementMainLine, ADepositWritesItsMovementAndRaisesTheBalance) {
    Bank bank;
    Items it = savings_items("05");
    pending::Record r = row(it, "05", "2", "100.00");
    pending::operation_reference_3.set(r, "REFERENCIA TRES");
    pending::operation_reference_4.set(r, "0000000099");
    pending::description.set(r, "DEPOSITO VENTANILLA");
    bank.put_row(r);

    bank.settle(it);
    ASSERT_EQ(bank.flag(), "0") << bank.message();

    movement::Record expected;
    movement::account_key.set(expected, kSavingsKey);
    movement::movement_date.set(expected, dec(kProcessDate));
    movement::movement_time.set(expected, dec("09300000"));
    movement::office.set(expected, "001");
    movement::movement_code.set(expected, "05");
    movement::movement_kind.set(expected, std::int64_t{2});
    movement::reference_kind.set(expected, std::int64_t{0});
    movement::operation.set(expected, "005050");
    movement::operation_number.set(expected, std::int64_t{1});
    movement::operation_reference_2.set(expected, "000");
    movement::operation_reference_3.set(expected, "REFERENCIA TRES");
    movement::operation_reference_4.set(expected, "0000000099");
    movement::reference_text.set(expected, "");
    movement::amount.set(expected, dec("100.00"));
    movement::operation_date.set(expected, std::int64_t{0});
    movement::value_date.set(expected, dec(kProcessDate));
    movement::description.set(expected, "OPERACION 05");
    movement::debit_credit_class.set(expected, "1");
    movement::stamp_user.set(expected, std::int64_t{42});
    movement::stamp_station.set(expected, std::int64_t{7});
    movement::stamp_marker.set(expected, "1");
    movement::stamp_date.set(expected, dec(kClockDate));
    const auto movements = bank.movements();
    ASSERT_EQ(movements.size(), 1u);
    for (std::size_t i = 0; i < movement::kSize; ++i)
        EXPECT_EQ(movements[0].bytes[i], expected.bytes[i]) << "movement byte " << i;

    // The account changes in the caller's record; the settlement writes it
    // only for groups "004" and "010".
    EXPECT_EQ(account::balance.get(it.account), dec("600.00"));
    EXPECT_TRUE(bank.records("OAHOA02").empty());
    EXPECT_EQ(block::slot<1>.get(it.block), dec("100.00"));
    EXPECT_EQ(block::slot<4>.get(it.block), dec("100.00")) << "sub-type 2";
    EXPECT_EQ(block::step_status.get(it.block), "00");
    EXPECT_EQ(block::operation_number.text(it.block), "000001");
    EXPECT_EQ(bank.pending_rows().size(), 1u) << "no tax, so no tax row";

    // The movement and the counter are imaged; the voucher is posted and
    // closed once.
    const auto images = bank.images();
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images_of(bank, "OPERA05").size(), 1u);
    const auto movement_images = images_of(bank, "OAHOA04");
    ASSERT_EQ(movement_images.size(), 1u);
    EXPECT_EQ(movement_images[0].substr(integra::change_kind.offset, 2), "00");
    EXPECT_EQ(movement_images[0].substr(integra::program_id.offset, 10), "OAHOR04   ");
    EXPECT_EQ(movement_images[0].substr(integra::record_image.offset, movement::kSize), text(movements[0].span()));
    EXPECT_EQ(bank.calls_of("FCONR04"), 1);
    EXPECT_EQ(bank.calls_of("FCONR96"), 1);
    EXPECT_EQ(bank.calls_of("OAHOR11"), 1) << "the day count of the ordinary row";
}

TEST(SettlementMainLine, NumbersTheOperationFromTheOfficeCounter) {
    Bank bank;
    for (const char* expected : {"000001", "000002"}) {
        Items it = savings_items("05");
        bank.put_row(row(it, "05", "2", "10.00"));
        bank.settle(it);
        ASSERT_EQ(bank.flag(), "0") << bank.message();
        EXPECT_EQ(block::operation_number.text(it.block), expected);
    }
    const auto counters = bank.counters();
    ASSERT_EQ(counters.size(), 1u);
    EXPECT_EQ(operation_counter::key.get(counters[0]), "00010012024");
    EXPECT_EQ(operation_counter::last_number.num(counters[0]), 2);
    EXPECT_EQ(operation_counter::stamp_user.num(counters[0]), 42);
    EXPECT_EQ(operation_counter::stamp_date.num(counters[0]), 20240516);
    std::vector<std::string> kinds;
    for (const std::string& image : images_of(bank, "OPERA05")) kinds.push_back(image.substr(integra::change_kind.offset, 2));
    EXPECT_EQ(kinds, (std::vector<std::string>{"00", "01"}));

    // A block that comes numbered does not read the counter: a read would
    // meet the lock put on it.
    Items numbered = savings_items("05");
    block::operation_number.set(numbered.block, std::int64_t{777});
    bank.put_row(row(numbered, "05", "2", "10.00"));
    rm::inject_status("OPERA05", rm::kGetEqual, rm::kLocked, 1);
    bank.settle(numbered);
    EXPECT_EQ(bank.flag(), "0") << bank.message();
    EXPECT_EQ(block::operation_number.text(numbered.block), "000777");
    EXPECT_EQ(operation_counter::last_number.num(bank.counters()[0]), 2);
    rm::clear_injections();
}

TEST(SettlementMainLine, AnEmptyPendingFileIsNoticedAndTheEndPhaseStillRuns) {
    Bank bank;
    Items it = savings_items("05");
    bank.settle(it);
    EXPECT_NE(bank.message().find("000110838"), std::string::npos) << bank.message();
    EXPECT_EQ(block::step_status.get(it.block), "00");
    EXPECT_EQ(bank.calls_of("FCONR96"), 1);
    EXPECT_TRUE(bank.movements().empty());
}

// Called while its caller holds a transaction open, the settlement joins
// it: the caller's abort takes back everything the settlement wrote.
TEST(SettlementMainLine, JoinsTheCallersTransaction) {
    Bank bank;
    Items it = savings_items("05");
    bank.put_row(row(it, "05", "2", "10.00"));
    ASSERT_EQ(rm::begin_transaction(bank.ca()), rm::kOk);
    bank.settle(it);
    EXPECT_EQ(bank.flag(), "0") << bank.message();
    EXPECT_EQ(bank.movements().size(), 1u) << "written in the caller's transaction";
    ASSERT_EQ(rm::abort_transaction(bank.ca()), rm::kOk);
    EXPECT_TRUE(bank.movements().empty());
    EXPECT_TRUE(bank.counters().empty());
    EXPECT_TRUE(bank.voucher_lines().empty());
}

TEST(SettlementMainLine, ARowOfAnotherAccountEndsTheWalk) {
    Bank bank;
    Items it = savings_items("05");
    pending::Record other = row(it, "05", "2", "10.00");
    pending::account_key.set(other, "0001000010000000000110");  // sorts before the account
    bank.put_row(other);
    bank.put_row(row(it, "05", "2", "10.00"));
    bank.settle(it);
    EXPECT_EQ(bank.flag(), "0") << bank.message();
    EXPECT_TRUE(bank.movements().empty());
    EXPECT_EQ(account::balance.get(it.account), dec("500.00"));
}

// A fixed-term cancellation before maturity needs the early-cancellation
// operation; on the maturity date it reads none.  The caller's operation
// record comes back as it went in either way.
TEST(SettlementMainLine, EarlyCancellationOperationOfAFixedTermCancellation) {
    struct Case {
        const char* maturity;
        bool defined;
        bool applied;
        const char* message;
    };
    for (const Case& k : {Case{"20240516", true, true, ""}, Case{"20240516", false, false, "000114743"},
                          Case{"20240515", false, true, ""}}) {
        SCOPED_TRACE(std::string(k.maturity) + (k.defined ? " defined" : " not defined"));
        Bank bank;
        Items it = fixed_term_items("03");
        account::maturity_date.set(it.account, dec(k.maturity));
        block::slot<1>.set(it.block, dec("1000.00"));
        block::slot<17>.set(it.block, dec("1000.00"));
        if (k.defined) bank.put_definition(definition("0987", "2", "CANCELACION ANTICIPADA", "07"));
        bank.put_row(row(it, "03", "2", "1000.00"));
        const operation::Record before = it.operation;
        bank.settle(it);
        EXPECT_EQ(text(it.operation.span()), text(before.span()));
        EXPECT_EQ(bank.movements().size(), k.applied ? 1u : 0u);
        if (*k.message) {
            EXPECT_NE(bank.message().find(k.message), std::string::npos) << bank.message();
            EXPECT_EQ(bank.calls_of("FCONR96"), 0);
        } else {
            EXPECT_EQ(bank.flag(), "0") << bank.message();
        }
    }
}

TEST(SettlementMainLine, StartUpPreparesTheBlockAndTheAccount) {
    // Code "03" keeps the cancellation step's sums; any other code starts
    // them from zero.
    for (const char* code : {"03", "05"}) {
        Bank bank;
        Items it = savings_items(code);
        for (int n = 1; n <= 5; ++n) block::set_slot_amount(it.block, n, dec("7.00"));
        block::slot<17>.set(it.block, dec("0.00"));
        block::slot<18>.set(it.block, dec("7.00"));  // a cancellation's slot 2 ends as its interest
        block::item_count.set(it.block, "123");
        bank.settle(it);
        const Decimal expected = std::string(code) == "03" ? dec("7.00") : dec("0.00");
        for (int n = 2; n <= 5; ++n)
            EXPECT_EQ(block::slot_amount(it.block, n), expected) << code << " slot " << n;
        EXPECT_EQ(block::item_count.get(it.block), "000");
    }
    // A fixed-term account without a next period end takes its maturity.
    Bank bank;
    Items it = fixed_term_items("05");
    account::next_period_end_date.set(it.account, std::int64_t{0});
    bank.put_row(row(it, "05", "2", "10.00"));
    bank.settle(it);
    EXPECT_EQ(account::next_period_end_date.text(it.account), "20241115");
}

// The period-end date of a savings account that has none: the last day of
// the frequency's period that holds the process date (leap years by the
// Gregorian rule).
TEST(SettlementMainLine, PeriodEndDateOfAnAccountWithoutOne) {
    struct Case {
        const char* frequency;
        const char* process_date;
        const char* period_end;
    };
    const Case cases[] = {
        {"01", "20240210", "20240229"}, {"01", "20230210", "20230228"}, {"01", "21000210", "21000228"},
        {"02", "20230715", "20230831"}, {"03", "20231102", "20231231"}, {"04", "20230501", "20230831"},
        {"06", "20230630", "20230630"}, {"12", "20230115", "20231231"}, {"05", "20230520", "20230531"},
    };
    Bank bank;
    for (const Case& k : cases) {
        Items it = savings_items("05");
        product::capitalisation_frequency.set(it.product, k.frequency);
        account::next_period_end_date.set(it.account, std::int64_t{0});
        ca::process_date.set(bank.ca(), dec(k.process_date));
        bank.settle(it);
        EXPECT_EQ(account::next_period_end_date.text(it.account), k.period_end)
            << "frequency " << k.frequency << " on " << k.process_date;
    }
}

}  // namespace
}  // namespace vq::settlement_kit
