// The per-operation fee and the collection of pending fees (OAHOR216),
// called on its own with the driver's seven items.
#include <gtest/gtest.h>

#include <cstring>

#include "charge_kit.h"
#include "platform/rm/btrieve.h"
#include "procedures/access_call.h"
#include "procedures/integra_log.h"

namespace vq {
namespace {

using namespace driver_kit;
using namespace charge_kit;

// Checks when the fee step charges an account, which queued fees it collects and what a failure
// leaves behind. Each scenario fills a fresh Bank with fee parameters, movements, an account and
// queued items, builds the step's items, calls OAHOR216 and then reads the files back. The account
// goes in twice, once on file and once as the copy in the items, and the checks look at the stored
// one. A collected fee shows as a movement with code "16", a note in OAHOA94 and a lower balance,
// while one not collected stays in OAHOA93. Seeding has to come before the call, and injected
// errors are set just before it and cleared just after.
Decimal dec(const std::string& s) { return Decimal::parse(s); }

// Picks the movements the fee step wrote by their code "16", in the order the bank returns them.
// The seeded operations carry "05", so they never enter the counts.
std::vector<movement::Record> fee_movements(Bank& bank) {
    std::vector<movement::Record> out;
    for (const movement::Record& m : bank.movements())
        if (movement::movement_code.equals(m, "16")) out.push_back(m);
    return out;
}

// A deposit movement of the account on `date` with operation code `code`.
void put_movement(Bank& bank, const std::string& date, int n, const std::string& code = "000050") {
    movement::Record m;
    movement::account_key.set(m, kSavingsKey);
    movement::movement_date.set(m, dec(date));
    // The number n goes into both the time and the operation number, so that two movements on the
    // same date still differ.
    movement::movement_time.set(m, std::int64_t{9000000 + n});
    movement::office.set(m, "001");
    movement::movement_code.set(m, "05");
    movement::movement_kind.set(m, std::int64_t{3});
    movement::reference_kind.set(m, std::int64_t{0});
    // The operation code decides whether the movement counts towards a fee: the cases below count
    // "000050" and leave out "000000" and "009980".
    movement::operation.set(m, code);
    movement::operation_number.set(m, std::int64_t{n});
    movement::amount.set(m, dec("1.00"));
    movement::operation_date.set(m, dec(date));
    movement::value_date.set(m, dec(date));
    movement::debit_credit_class.set(m, "1");
    movement::stamp_user.set(m, std::int64_t{42});
    movement::stamp_station.set(m, std::int64_t{7});
    movement::stamp_marker.set(m, "1");
    movement::stamp_date.set(m, dec(date));
    bank.put("OAHOA04", m.span());
}

// Reads the account on file, not the copy in the step's items. The account has to be stored first,
// because the result is dereferenced directly.
Decimal stored_balance(Bank& bank) { return account::balance.get(*bank.stored_account(kSavingsKey)); }

// With five free operations the sixth counted one brings a fee. Counting runs from the first of
// the month to the process date: in the month case 20240430 drops out and six of seven remain, so
// 100.00 becomes 97.50. Without 20240501 there would be five and no fee. In the last case 20240516
// is the sixth row but lies past the process date, so five count and the balance stays 100.00.
TEST(OperationFee, AFeeOnlyForACountAboveTheFreeOperations) {
    struct Movement {
        const char* date;
        const char* code;
    };
    struct Case {
        const char* name;
        std::vector<Movement> movements;
        // Sets the three expected results together: one movement, one note and a balance lower by
        // 2.50, or none of them.
        bool fee;
    } cases[] = {
        {"five counted: none", {{"20240510", "000050"}, {"20240510", "000050"}, {"20240511", "000050"},
                                {"20240512", "000050"}, {"20240515", "000050"}}, false},
        {"six counted: a fee", {{"20240510", "000050"}, {"20240510", "000050"}, {"20240511", "000050"},
                                {"20240512", "000050"}, {"20240513", "000050"}, {"20240515", "000050"}}, true},
        {"fees and movements without operation left out",
         {{"20240510", "000050"}, {"20240510", "000050"}, {"20240511", "000050"}, {"20240512", "000050"},
          {"20240513", "000050"}, {"20240513", "009980"}, {"20240514", "000000"}}, false},
        {"the first of the month counted, the month before not",
         {{"20240430", "000050"}, {"20240501", "000050"}, {"20240510", "000050"}, {"20240511", "000050"},
          {"20240512", "000050"}, {"20240513", "000050"}, {"20240514", "000050"}}, true},
        {"the walk stops after the process date",
         {{"20240510", "000050"}, {"20240510", "000050"}, {"20240511", "000050"}, {"20240512", "000050"},
          {"20240515", "000050"}, {"20240516", "000050"}}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Bank bank;
        // The second argument is the fee and the third the number of operations that stay free; a
        // count equal to it brings no fee.
        put_fee(bank, "2.50", 5);
        bank.put_account(savings("100.00"));
        int n = 0;
        // Some cases repeat a date, so n rises with each movement to keep them apart.
        for (const Movement& m : k.movements) put_movement(bank, m.date, ++n, m.code);
        StepItems it = items_for(bank, savings("100.00"), 'V');
        call(bank, "OAHOR216", it);
        EXPECT_EQ(bank.flag(), "0") << bank.message();
        EXPECT_EQ(fee_movements(bank).size(), k.fee ? 1u : 0u);
        EXPECT_EQ(notes(bank, "OAHOA94").size(), k.fee ? 1u : 0u);
        EXPECT_EQ(stored_balance(bank), dec(k.fee ? "97.50" : "100.00"));
    }
}

// An item is taken only while the available amount is strictly above it, and the first that fails
// the test ends the collection. With 10.00 available and an old item of 10.00 nothing is taken,
// and the fee of 2.00 waits too although it would fit. With 6.00 and 5.00 the first leaves 4.00,
// which is not above 5.00. With 3.00 and 5.00 the amount goes from 10.00 to 7.00 to 2.00.
TEST(OperationFee, CollectsOldestFirstWhileTheAvailableAmountIsAboveTheItem) {
    struct Case {
        const char* name;
        const char* balance;
        // The item already in the queue, dated before the process date; the fee below is the one
        // the call itself adds for the day.
        const char* old_item;
        const char* fee;
        // Collected and left add up to two in each row, the old item and the day's fee, so no item
        // may vanish or appear twice.
        std::size_t collected;
        std::size_t left;
        const char* balance_after;
    } cases[] = {
        {"the oldest equal to the available amount blocks the rest", "10.00", "10.00", "2.00", 0, 2, "10.00"},
        {"two below it but not together", "10.00", "6.00", "5.00", 1, 1, "4.00"},
        {"both", "10.00", "3.00", "5.00", 2, 0, "2.00"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Bank bank;
        // With zero free operations the single movement below is already above the limit and earns
        // the fee.
        put_fee(bank, k.fee, 0);
        put_movement(bank, kProcessDate, 1);  // the operation itself
        bank.put_account(savings(k.balance));
        put_item(bank, "OAHOA93", kSavingsKey, "20240502", k.old_item);
        StepItems it = items_for(bank, savings(k.balance), 'V');
        call(bank, "OAHOR216", it);
        EXPECT_EQ(bank.flag(), "0") << bank.message();
        EXPECT_EQ(fee_movements(bank).size(), k.collected);
        const auto left = queued(bank, "OAHOA93");
        EXPECT_EQ(left.size(), k.left);
        EXPECT_EQ(stored_balance(bank), dec(k.balance_after));
        // Applies to the 6.00 and 5.00 case: what remains must carry the process date, which
        // proves the older item went first.
        if (k.collected == 1) {
            ASSERT_EQ(left.size(), 1u);
            EXPECT_EQ(pending_fee::date.text(left[0]), kProcessDate) << "the newer one stays";
        }
    }
}

// A fee collected on an account with marker 'S', and one left queued: the
// records byte for byte.
TEST(OperationFee, TheRecordsOfTheFeeByteForByte) {
    // Both blocks append to this text and it is compared once at the end, so the order of the
    // blocks and of the records within them is part of the fixture.
    std::string found;
    {
        Bank bank;
        put_fee(bank, "2.50", 0);
        put_movement(bank, kProcessDate, 1);  // the operation itself
        // The marker 'S' is what makes the step write a ledger copy here, and both the stored
        // account and the caller's copy carry it.
        bank.put_account(savings("100.00", "0.00", "S"));
        StepItems it = items_for(bank, savings("100.00", "0.00", "S"), 'V');
        call(bank, "OAHOR216", it);
        ASSERT_EQ(bank.flag(), "0") << bank.message();
        const auto movements = fee_movements(bank);
        const auto charges = notes(bank, "OAHOA94");
        const auto copies = bank.ledger_copies();
        const auto lines = bank.voucher_lines();
        // The sizes are asserted before the first elements are used below; a wrong count ends the
        // test instead of indexing an empty vector.
        ASSERT_EQ(movements.size(), 1u);
        ASSERT_EQ(charges.size(), 1u);
        ASSERT_EQ(copies.size(), 1u);
        ASSERT_EQ(lines.size(), 1u);
        found += shown("movement", movements[0].span()) + shown("fee charge", charges[0].span()) +
                 shown("ledger copy", copies[0].span()) +
                 shown("voucher line", journal::voucher_line.span(lines[0].span())) +
                 shown("account", bank.stored_account(kSavingsKey)->span());
        // One 'L' for the voucher line of the fee, then one 'C' for the close.
        EXPECT_EQ(voucher_calls(bank), "LC");
    }
    {
        Bank bank;
        put_fee(bank, "2.50", 0);
        put_movement(bank, kProcessDate, 1);  // the operation itself
        // The balance equals the fee of 2.50, and equal is not enough to collect, so the fee stays
        // queued and its pending record can be captured.
        bank.put_account(savings("2.50"));
        StepItems it = items_for(bank, savings("2.50"), 'V');
        call(bank, "OAHOR216", it);
        ASSERT_EQ(bank.flag(), "0") << bank.message();
        const auto left = queued(bank, "OAHOA93");
        ASSERT_EQ(left.size(), 1u);
        found += shown("pending charge", left[0].span());
        EXPECT_EQ(voucher_calls(bank), "C") << "the voucher is closed also with no line";
    }
    expect_fixture("operation_fee_records.txt", found);
}

TEST(OperationFee, NumberingByTheOriginLetter) {
    // Prepares three charges of 1.00 with two queued items: the third is the day's fee, which the
    // call adds. The balance of 100.00 covers them, so numbering is the only thing that differs
    // between the blocks.
    auto three_items = [](Bank& bank, char origin) {
        put_fee(bank, "1.00", 0, origin);
        put_movement(bank, kProcessDate, 1);  // the operation itself
        bank.put_account(savings("100.00"));
        put_item(bank, "OAHOA93", kSavingsKey, "20240502", "1.00");
        put_item(bank, "OAHOA93", kSavingsKey, "20240503", "1.00");
    };
    auto numbers = [](Bank& bank) {
        std::vector<std::string> out;
        for (const movement::Record& m : fee_movements(bank)) out.emplace_back(movement::operation_number.text(m));
        return out;
    };
    {
        SCOPED_TRACE("'V': one number of the year's first counter for the call, one voucher");
        Bank bank;
        three_items(bank, 'V');
        StepItems it = items_for(bank, savings("100.00"), 'V');
        call(bank, "OAHOR216", it);
        EXPECT_EQ(bank.flag(), "0") << bank.message();
        // The three movements share one number, because under 'V' the number is taken once for the
        // call and not once per item.
        EXPECT_EQ(numbers(bank), (std::vector<std::string>{"000001", "000001", "000001"}));
        for (const debit_note::Record& r : notes(bank, "OAHOA94")) EXPECT_EQ(debit_note::operation_number.get(r), "000001");
        // Three lines and a single close: the items share one voucher, unlike the maintenance
        // charges, which close one per item.
        EXPECT_EQ(voucher_calls(bank), "LLLC");
    }
    {
        SCOPED_TRACE("'C': the numbering record per item, imaged as OAHOR04; the items carry zeros");
        Bank bank;
        three_items(bank, 'C');
        StepItems it = items_for(bank, savings("100.00"), 'C');
        call(bank, "OAHOR216", it);
        EXPECT_EQ(bank.flag(), "0") << bank.message();
        EXPECT_EQ(numbers(bank), (std::vector<std::string>{"000000", "000000", "000000"}));
        // The numbering record advances once per item, so the block ends at three while the
        // movements above keep their zeros.
        EXPECT_EQ(block::operation_number.text(it.block), "000003");
        std::vector<std::string> images;
        // Each image is a flat string, so the fields are cut out by offset. The program id is
        // trimmed because it is stored at a fixed width.
        for (const std::string& i : bank.images("FCONA06"))
            images.push_back(i.substr(integra::change_kind.offset, 2) + " " +
                             fld::trimmed(i.substr(integra::program_id.offset, integra::program_id.width)));
        // The first item gives change kind "00" and the next two "01", so the numbering record is
        // created once and then changed.
        EXPECT_EQ(images, (std::vector<std::string>{"00 OAHOR04", "01 OAHOR04", "01 OAHOR04"}));
    }
    {
        SCOPED_TRACE("automatic close: 'Z' after the first voucher line");
        Bank bank;
        three_items(bank, 'V');
        // The marker has to be in place before the call, since the step looks at it while it works
        // through the items.
        ca::automatic_close_marker.set(bank.ca(), "CIERRE AUTOMATICO");
        StepItems it = items_for(bank, savings("100.00"), 'V');
        call(bank, "OAHOR216", it);
        EXPECT_EQ(bank.flag(), "0") << bank.message();
        // The items were built with 'V', so the 'Z' found here was written into the caller's block
        // by the call.
        EXPECT_EQ(block::origin_letter.get(it.block), "Z");
        EXPECT_EQ(numbers(bank), (std::vector<std::string>{"000001", "000001", "000001"}))
            << "the number of the call is kept";
    }
}

// Three ways to end without collecting. The first two are silent and leave the flag at "0"; the
// third sets the flag and a message code.
TEST(OperationFee, SilentEndsAndMessages) {
    {
        SCOPED_TRACE("no fee parameters: no fee and older items not collected");
        Bank bank;
        // The account could pay the queued 1.00 easily, so the item still waiting shows that the
        // absent fee parameters stop the older items as well.
        bank.put_account(savings("100.00"));
        put_item(bank, "OAHOA93", kSavingsKey, "20240502", "1.00");
        StepItems it = items_for(bank, savings("100.00"), 'V');
        call(bank, "OAHOR216", it);
        EXPECT_EQ(bank.flag(), "0") << bank.message();
        EXPECT_EQ(queued(bank, "OAHOA93").size(), 1u);
        EXPECT_TRUE(fee_movements(bank).empty());
    }
    {
        SCOPED_TRACE("a fee already queued for the day: the call ends");
        Bank bank;
        put_fee(bank, "1.00", 0);
        put_movement(bank, kProcessDate, 1);  // the operation itself
        bank.put_account(savings("100.00"));
        // An item dated on the process date stands for a fee queued earlier that day. It is below
        // the balance of 100.00, so finding it still queued shows that the call ended before
        // collecting and added no second one.
        put_item(bank, "OAHOA93", kSavingsKey, kProcessDate, "1.00");
        StepItems it = items_for(bank, savings("100.00"), 'V');
        call(bank, "OAHOR216", it);
        EXPECT_EQ(bank.flag(), "0") << bank.message();
        EXPECT_EQ(queued(bank, "OAHOA93").size(), 1u);
        EXPECT_TRUE(fee_movements(bank).empty());
    }
    {
        SCOPED_TRACE("no fee operation: message 000004755");
        Bank bank;
        put_fee(bank, "1.00", 0);
        put_movement(bank, kProcessDate, 1);  // the operation itself
        bank.put_account(savings("100.00"));
        // The fee operation taken out again.
        operation::Record op;
        operation::key.set(op, "000109980");
        std::uint8_t a[29], b[29];
        std::memset(a, ' ', 29);
        std::memset(b, ' ', 29);
        ASSERT_EQ(access::call(bank.ca(), "OPERA01", rm::kGetEqual, op.span(), {a, b}, 0, 0), 0);
        // A Btrieve delete acts on the record made current by the read before it, so the get-equal
        // has to succeed first.
        ASSERT_EQ(access::call(bank.ca(), "OPERA01", rm::kDelete, op.span(), {a, b}, 0, 0), 0);
        access::call(bank.ca(), "OPERA01", rm::kClose, op.span(), {a, b}, 0, 0);
        StepItems it = items_for(bank, savings("100.00"), 'V');
        call(bank, "OAHOR216", it);
        EXPECT_NE(bank.flag(), "0");
        EXPECT_EQ(ca::message_code.text(bank.ca()), "000004755");
        // The fee is not left in the queue when its operation cannot be found.
        EXPECT_TRUE(queued(bank, "OAHOA93").empty());
        EXPECT_EQ(voucher_calls(bank), "") << "no voucher close with the flag set";
    }
}

// A failure on item 2 of three: item 1 stays collected, item 2 is wholly
// absent and still queued, no voucher close.
TEST(OperationFee, AFailureLeavesTheItemWhollyQueued) {
    const Injection cases[] = {
        {"movement", "OAHOA04", rm::kInsert, 1},  {"ledger copy", "OAHOA06", rm::kInsert, 1},
        {"deletion", "OAHOA93", rm::kDelete, 1},  {"fee charge", "OAHOA94", rm::kInsert, 1},
        {"account", "OAHOA02", rm::kUpdate, 1},
    };
    for (const Injection& k : cases) {
        SCOPED_TRACE(k.what);
        Bank bank;
        put_fee(bank, "3.00", 0);
        put_movement(bank, kProcessDate, 1);  // the operation itself
        // The marker 'S' is needed for the ledger copy case: without a copy being written the
        // injected error would have nothing to hit.
        bank.put_account(savings("100.00", "0.00", "S"));
        put_item(bank, "OAHOA93", kSavingsKey, "20240502", "1.00");
        put_item(bank, "OAHOA93", kSavingsKey, "20240503", "2.00");
        StepItems it = items_for(bank, savings("100.00", "0.00", "S"), 'V');
        // Set after the seeding, so that the skip counts only the call's own writes. A skip of 1
        // lets item 1's write through and refuses item 2's.
        rm::inject_status(k.file, k.op, rm::kLocked, 1, k.skip);
        call(bank, "OAHOR216", it);
        // Cleared before the checks read the files and before the next case starts.
        rm::clear_injections();

        EXPECT_EQ(bank.flag(), "1");
        // The message names item 2 by its date, 20240503 written as day, month and year.
        EXPECT_NE(bank.message().find("cargo del 03/05/2024"), std::string::npos) << bank.message();
        EXPECT_EQ(stored_balance(bank), dec("99.00"));
        EXPECT_EQ(fee_movements(bank).size(), 1u);
        EXPECT_EQ(bank.ledger_copies().size(), 1u);
        EXPECT_EQ(notes(bank, "OAHOA94").size(), 1u);
        const auto left = queued(bank, "OAHOA93");
        // Item 2 and the day's fee remain, with the older one first.
        ASSERT_EQ(left.size(), 2u);
        EXPECT_EQ(pending_fee::date.text(left[0]), "20240503");
        EXPECT_EQ(voucher_calls(bank), "L") << "item 2's line is rolled back; no close after a failure";
    }
}

}  // namespace
}  // namespace vq
