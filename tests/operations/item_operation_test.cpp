// An operation on a numbered item (codes "02" and "15" of a product with
// items, step OAHOR41): the item checks of a batch run, the zero amount,
// the pending row and its tax, and what a run outside batch leaves.
#include <gtest/gtest.h>

#include "driver_kit.h"
#include "layouts/decimal.h"
#include "layouts/item_records.h"

namespace vq::driver_kit {
namespace {

Decimal dec(const char* s) { return Decimal::parse(s); }

// Puts one row straight into OAHOA30 under kItemsKey, with no step involved. The caller chooses
// just the number and the status; the stamps get fixed values that no check in these tests reads
// back.
void put_item(Bank& bank, std::int64_t number, const char* status) {
    item::Record i;
    item::account_key.set(i, kItemsKey);
    item::item_number.set(i, number);
    item::status.set(i, status);
    item::stamp_user.set(i, std::int64_t{1});
    item::stamp_station.set(i, std::int64_t{1});
    item::stamp_marker.set(i, "1");
    item::stamp_time.set(i, std::int64_t{0});
    item::stamp_date.set(i, dec("20240101"));
    bank.put("OAHOA30", i.span());
}

// A batch run's operation on item `number` through the driver.
jobs::Posting batch_post(Bank& bank, const char* definition, const char* item_number, const char* amount) {
    // The posting is made in two stages because the batch marker lives in the block, which the
    // caller can reach only once prepared() has built the posting. Setting it after post() would
    // be too late for the step.
    jobs::PostRequest r = bank.request(kItemsKey, definition, amount);
    r.reference_4 = item_number;
    jobs::Posting p = bank.prepared(r);
    // Without this "B" the run takes the path of OutsideABatchRunNothingIsWritten: the item is
    // checked, no pending row is queued and the settlement refuses the operation.
    block::batch_marker.set(p.block, "B");
    bank.post(p);
    return p;
}

TEST(ItemOperation, TheItemChecksOfABatchRun) {
    struct Case {
        const char* what;
        const char* definition;
        const char* item_status;  // nullptr: no item
        const char* item_number;
        const char* amount;
        // A fragment to look for inside the message text, not the whole message; the empty string
        // selects the checks for an accepted operation.
        const char* message;  // "" accepted
    } cases[] = {
        {"a usable cheque paid", "00020", item::kUsable.data(), "0000000123", "40.00", ""},
        {"a cheque of blank status", "00150", " ", "0000000123", "40.00", ""},
        {"a cheque not registered", "00020", nullptr, "0000000123", "40.00", "000000362"},
        {"item number zero", "00020", item::kUsable.data(), "0000000000", "40.00", "000000362"},
        {"a refused cheque", "00020", "2", "0000000123", "40.00", "000000364"},
        {"a cheque already paid", "00150", "3", "0000000123", "40.00", "000000365"},
        {"no amount", "00020", item::kUsable.data(), "0000000123", "0.00", "000000367"},
    };
    // A new Bank for each case keeps the rows, movements and call counts of one case out of the
    // next.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Bank fresh;
        fresh.put_tax_rate("0.5000");
        fresh.put_account(account_of(kItemsKey, "500.00"));
        // A stored item has number 123 whatever number the case asks for. The "item number zero"
        // case therefore has a usable item on file and is still answered as not registered.
        if (k.item_status) put_item(fresh, 123, k.item_status);
        const jobs::Posting p = batch_post(fresh, k.definition, k.item_number, k.amount);
        // A refusal shows in three places: the flag is "1", the message holds the code, and no
        // movement is left behind.
        if (*k.message) {
            EXPECT_EQ(fresh.flag(), "1");
            EXPECT_NE(fresh.message().find(k.message), std::string::npos) << fresh.message();
            EXPECT_TRUE(fresh.movements().empty());
            continue;
        }
        ASSERT_EQ(fresh.flag(), "0") << fresh.message();
        EXPECT_EQ(fresh.calls_of("OAHOR41"), 1);
        EXPECT_EQ(fresh.calls_of("OITFR02"), 2 + 1) << "the step's two, the settlement's one";
        std::vector<std::string> moves;
        // Each movement becomes one string of code, amount and item number, so a mismatch prints
        // readable text.
        for (const auto& m : fresh.movements())
            moves.push_back(std::string(movement::movement_code.get(m)) + " " + movement::amount.get(m).str() + " " +
                            std::string(movement::operation_reference_4.get(m)));
        // The movement code is characters 2 and 3 of the definition: "00020" gives "02" and
        // "00150" gives "15". The operation itself has to be the first movement.
        EXPECT_EQ(moves.front(), std::string(k.definition).substr(2, 2) + " 40.00 0000000123");
        // The rate 0.5000 is a percentage: 40.00 at 0.5 per cent is 0.20, and 500.00 - 40.00 -
        // 0.20 leaves 459.80.
        EXPECT_EQ(account::balance.get(*fresh.stored_account(kItemsKey)), dec("459.80")) << "40.00 and its tax";
    }
}

// The step called alone: the row it queues, the tax of its second call,
// a message code left by an earlier program that does not refuse it.
TEST(ItemOperation, TheRowOfABatchRun) {
    Bank bank;
    bank.put_tax_rate("0.5000");
    const account::Record a = account_of(kItemsKey, "500.00");
    bank.put_account(a);
    put_item(bank, 123, "1");
    StepItems it = bank.step_items(a, "00020");
    block::batch_marker.set(it.block, "B");
    block::slot<1>.set(it.block, dec("40.00"));
    block::item_number.set(it.block, "0000000123");
    // A non-zero code left in the common area must not be mistaken for a refusal by this step; the
    // flag is still expected to be "0" afterwards.
    ca::message_code.set(bank.ca(), std::int64_t{999});
    // Filled with nines so that finding "0000000123" after the call proves the step wrote the item
    // number into this area.
    std::uint8_t number[10] = {'9', '9', '9', '9', '9', '9', '9', '9', '9', '9'};
    int tax_calls = 0;
    // The hook runs before each call the bank makes; the comparison adds 1 for OITFR02 and 0 for
    // other names.
    bank.before_call = [&](const std::string& name, call_args::Args) { tax_calls += name == "OITFR02"; };
    bank.call_step("OAHOR41", it, fld::Bytes(number, 10));
    ASSERT_EQ(bank.flag(), "0") << bank.message();
    EXPECT_EQ(tax_calls, 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(number), 10), "0000000123");
    // The tax is handed back in slot 6: 0.5 per cent of 40.00.
    EXPECT_EQ(block::slot<6>.get(it.block), dec("0.20"));
    EXPECT_EQ(block::step_status.get(it.block), "00");
    const auto rows = bank.pending_rows();
    ASSERT_EQ(rows.size(), 1u);
    // The comparison at the end covers the whole record, so the fields expected to be zero or
    // blank are set here too. A field added to the pending row needs its expected value here.
    pending::Record expected;
    pending::account_key.set(expected, kItemsKey);
    pending::entry_date.set(expected, dec(kProcessDate));
    pending::row_type.set(expected, "02");
    pending::sub_type.set(expected, "2");  // the operation's kind digit
    pending::detail_code.set(expected, std::int64_t{0});
    pending::operation_number.set(expected, std::int64_t{0});
    pending::operation_reference_2.set(expected, "000");
    pending::operation_reference_3.set(expected, "");
    pending::operation_reference_4.set(expected, "0000000123");
    pending::amount.set(expected, dec("40.00"));
    pending::operation_date.set(expected, std::int64_t{0});
    pending::description.set(expected, "");
    pending::stamp_user.set(expected, std::int64_t{42});
    pending::stamp_station.set(expected, std::int64_t{7});
    pending::stamp_date.set(expected, dec(kProcessDate));
    EXPECT_EQ(text(rows[0].span()), text(expected.span()));
}

// Outside a batch run the step only checks and writes nothing; the
// settlement then finds no row ("000110838") and the operation is taken
// back.
TEST(ItemOperation, OutsideABatchRunNothingIsWritten) {
    Bank bank;
    bank.put_account(account_of(kItemsKey, "500.00"));
    put_item(bank, 123, "1");
    jobs::PostRequest r = bank.request(kItemsKey, "00020", "40.00");
    r.reference_4 = "0000000123";
    // The request is posted directly, without the prepared() stage, so nothing sets the batch
    // marker. The item is usable and the amount is not zero, which leaves the missing marker as
    // the reason for the refusal.
    bank.post(r);
    // The step did run, so the refusal asserted next comes after the item checks and not in place
    // of them.
    EXPECT_EQ(bank.calls_of("OAHOR41"), 1);
    EXPECT_EQ(bank.flag(), "1");
    EXPECT_NE(bank.message().find("000110838"), std::string::npos) << bank.message();
    EXPECT_TRUE(bank.pending_rows().empty());
    EXPECT_TRUE(bank.movements().empty());
}

}  // namespace
}  // namespace vq::driver_kit
