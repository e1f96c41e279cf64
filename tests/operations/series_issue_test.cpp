// The issue of an item series (operation code "20", step OAHOR40): the
// fee table and the free allowance, the series and its items written, the
// refusals, through the driver in a batch run.
#include <gtest/gtest.h>

#include <cstring>

#include "driver_kit.h"
#include "layouts/decimal.h"
#include "layouts/item_records.h"
#include "layouts/product_records.h"

namespace vq::driver_kit {
namespace {

Decimal dec(const char* s) { return Decimal::parse(s); }

// Picks the record by comparing the key with the first bytes of each raw row, so the key must be
// the leading field in its stored form. The scan does not stop at a hit: if several rows share the
// prefix, the last one wins, and with no match the caller gets the record as constructed.
template <class R>
R stored(Bank& bank, const char* file, const std::string& key) {
    R r;
    for (const std::string& raw : bank.records(file))
        if (raw.compare(0, key.size(), key) == 0) std::memcpy(r.bytes, raw.data(), sizeof r.bytes);
    return r;
}

// The savings product's fee table: "025" 15.00, "050" 25.00, "025" 18.00,
// "100" 40.00; its minimum balance; the class's free allowance.
void price_series(Bank& bank, const char* minimum = "0.00", std::int64_t free_allowance = 0) {
    // Both records are read, changed and replaced whole, so the fields not set here keep the
    // values the bank was built with. The accounts must belong to this product and class for the
    // prices to count.
    auto p = stored<product::Record>(bank, "OAHOA01", "0001010000");
    // Size "025" is entered twice with different fees, so a test can tell which entry was charged:
    // 18.00 from entry 3, not 15.00 from entry 1.
    product::series_size<1>.set(p, "025");
    product::series_fee<1>.set(p, dec("15.00"));
    product::series_size<2>.set(p, "050");
    product::series_fee<2>.set(p, dec("25.00"));
    product::series_size<3>.set(p, "025");
    product::series_fee<3>.set(p, dec("18.00"));
    product::series_size<4>.set(p, "100");
    product::series_fee<4>.set(p, dec("40.00"));
    product::default_account_limit.set(p, dec(minimum));
    bank.replace("OAHOA01", p.span());
    auto c = stored<product_class::Record>(bank, "OAHOA50", "0001010");
    // With the default of 0 even an account's first series is charged; the allowance test passes
    // 2.
    product_class::free_series_allowance.set(c, free_allowance);
    bank.replace("OAHOA50", c.span());
}

// A row as an earlier issue would have left it, for tests that need a series already on file.
item::series::Record series_of(std::int64_t first, std::int64_t size) {
    item::series::Record s;
    item::series::account_key.set(s, kSavingsKey);
    item::series::first_item_number.set(s, first);
    item::series::item_count.set(s, size);
    item::series::issue_date.set(s, dec("20240101"));
    item::series::stamp_user.set(s, std::int64_t{1});
    item::series::stamp_station.set(s, std::int64_t{1});
    item::series::stamp_marker.set(s, "1");
    item::series::stamp_time.set(s, std::int64_t{0});
    item::series::stamp_date.set(s, dec("20240101"));
    return s;
}

// Runs a whole issue through the driver. The request's amount is 0.00 because the fee comes from
// the product's table; the first number goes in as ten digits and the size as three.
jobs::Posting issue(Bank& bank, const char* first, const char* size) {
    jobs::PostRequest r = bank.request(kSavingsKey, "00200", "0.00");
    r.reference_4 = first;
    r.item_count = size;
    jobs::Posting p = bank.prepared(r);
    // The block exists only once the request is prepared, so the batch marker has to be set
    // between that call and the post.
    block::batch_marker.set(p.block, "B");
    bank.post(p);
    return p;
}

// Gives each item as its number, a blank and its status, for example "0000001005 3", in the order
// the file is read.
std::vector<std::string> items_of(Bank& bank) {
    std::vector<std::string> out;
    for (const std::string& raw : bank.records("OAHOA30")) {
        const fld::CBytes i(reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size());
        out.push_back(std::string(item::item_number.text(i)) + " " + std::string(item::status.get(i)));
    }
    return out;
}

// Twenty-five items from the first number on, one already registered kept
// as it is; the last matching fee charged and posted.
TEST(SeriesIssue, ASeriesOfTwentyFiveItemsIsIssuedAndCharged) {
    Bank bank;
    bank.put_account(account_of(kSavingsKey, "500.00"));
    price_series(bank);
    // Number 1005 falls inside the issued range 1000 to 1024, and its status "3" differs from the
    // "1" of new items, so overwriting it would show.
    item::Record used;
    item::account_key.set(used, kSavingsKey);
    item::item_number.set(used, std::int64_t{1005});
    item::status.set(used, "3");
    item::stamp_user.set(used, std::int64_t{1});
    item::stamp_station.set(used, std::int64_t{1});
    item::stamp_marker.set(used, "1");
    item::stamp_time.set(used, std::int64_t{0});
    item::stamp_date.set(used, dec("20240101"));
    bank.put("OAHOA30", used.span());

    issue(bank, "0000001000", "025");
    ASSERT_EQ(bank.flag(), "0") << bank.message();
    const auto items = items_of(bank);
    // Twenty-four items written plus the one already there.
    ASSERT_EQ(items.size(), 25u);
    for (int k = 0; k < 25; ++k) {
        // Pads to ten digits: k = 5 gives "0000001005", k = 24 gives "0000001024".
        const std::string number = "00000010" + std::string(k < 10 ? "0" : "") + std::to_string(k);
        EXPECT_EQ(items[k], number + (k == 5 ? " 3" : " 1")) << "item " << k;
    }
    const auto series = bank.records("OAHOA33");
    ASSERT_EQ(series.size(), 1u);
    const fld::CBytes s(reinterpret_cast<const std::uint8_t*>(series[0].data()), series[0].size());
    EXPECT_EQ(item::series::first_item_number.text(s), "0000001000");
    EXPECT_EQ(item::series::item_count.text(s), "025");
    EXPECT_EQ(item::series::issue_date.text(s), kProcessDate);
    const account::Record a = *bank.stored_account(kSavingsKey);
    EXPECT_EQ(account::item_series_count.num(a), 1);
    EXPECT_EQ(account::balance.get(a), dec("482.00")) << "the last matching entry's fee, 18.00";
    std::vector<std::string> moves;
    for (const auto& m : bank.movements())
        moves.push_back(std::string(movement::movement_code.get(m)) + " " + movement::amount.get(m).str());
    EXPECT_EQ(moves, std::vector<std::string>{"20 18.00"});
}

// Within the class's allowance the series is free: the fee table's
// matching entries are zeroed in the caller's product and nothing is
// charged (the driver then does not settle).
TEST(SeriesIssue, FreeWithinTheAllowance) {
    // The two sides of an allowance of 2: with one series issued the next is still free, with two
    // it is charged.
    for (std::int64_t issued : {1, 2}) {
        SCOPED_TRACE(issued);
        Bank bank;
        bank.put_account(account_of(kSavingsKey, "500.00"));
        price_series(bank, "0.00", 2);
        // Places the earlier series at 100 and 125, clear of the new one at 2000.
        for (std::int64_t k = 0; k < issued; ++k) bank.put("OAHOA33", series_of(100 + 25 * k, 25).span());
        StepItems it = bank.step_items(account_of(kSavingsKey, "500.00"), "00200");
        // The step is called directly here, so the account's count and the block's fields must be
        // set by hand to agree with the rows on file.
        account::item_series_count.set(it.account, issued);
        block::batch_marker.set(it.block, "B");
        block::item_count.set(it.block, "025");
        block::item_number.set(it.block, "0000002000");
        std::uint8_t number[10];
        // Filled with nines so that a step leaving the buffer alone could not pass; the expected
        // value is 2000 + 25 - 1 = 2024.
        std::memset(number, '9', sizeof number);
        bank.call_step("OAHOR40", it, fld::Bytes(number, 10));
        ASSERT_EQ(bank.flag(), "0") << bank.message();
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(number), 10), "0000002024") << "the last number written";
        EXPECT_EQ(account::item_series_count.num(it.account), issued + 1);
        if (issued == 1) {
            EXPECT_EQ(block::slot<1>.get(it.block), dec("0.00"));
            EXPECT_EQ(product::series_fee<1>.get(it.product), dec("0.00"));
            EXPECT_EQ(product::series_fee<3>.get(it.product), dec("0.00"));
            EXPECT_EQ(product::series_fee<2>.get(it.product), dec("25.00")) << "another size";
        } else {
            // Charged: slot 1 carries the last matching fee and the table stays as it was.
            EXPECT_EQ(block::slot<1>.get(it.block), dec("18.00"));
            EXPECT_EQ(product::series_fee<1>.get(it.product), dec("15.00"));
        }
        EXPECT_EQ(block::step_status.get(it.block), "00");
        EXPECT_EQ(block::item_count.get(it.block), "000");
    }
}

TEST(SeriesIssue, TheRefusals) {
    // The fee for size "025" is 18.00, so 500.00 would fall to 482.00, under the 490.00 minimum,
    // and 10.00 cannot cover it. Size "030" has no entry in the table. From 9999999990,
    // twenty-five items would end at 10000000014, beyond ten digits.
    struct Case {
        const char* what;
        const char* balance;
        const char* minimum;
        const char* first;
        const char* size;
        bool registered;
        const char* message;
    } cases[] = {
        {"below the minimum balance", "500.00", "490.00", "0000001000", "025", false, "000000307"},
        {"fee above the balance", "10.00", "0.00", "0000001000", "025", false, "000000308"},
        {"a size without a fee", "500.00", "0.00", "0000001000", "030", false, "000000306"},
        {"a series already registered", "500.00", "0.00", "0000001000", "025", true, "000000305"},
        {"first item zero", "500.00", "0.00", "0000000000", "025", false, "000000304"},
        {"size 000", "500.00", "0.00", "0000001000", "000", false, "serie de tamano 000"},
        {"past the last number", "500.00", "0.00", "9999999990", "025", false, "9999999999"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Bank bank;
        bank.put_account(account_of(kSavingsKey, k.balance));
        price_series(bank, k.minimum);
        // Starts at the same number as the request. Only the series row is added, not the
        // account's count, which is why that count is expected to be 0 in this case too.
        if (k.registered) bank.put("OAHOA33", series_of(1000, 25).span());
        issue(bank, k.first, k.size);
        EXPECT_EQ(bank.flag(), "1");
        EXPECT_NE(bank.message().find(k.message), std::string::npos) << bank.message();
        // A refusal leaves nothing behind, not even the ten items from 9999999990 to 9999999999
        // that would still have fitted.
        EXPECT_TRUE(items_of(bank).empty());
        EXPECT_EQ(bank.records("OAHOA33").size(), k.registered ? 1u : 0u);
        EXPECT_TRUE(bank.movements().empty());
        EXPECT_EQ(account::item_series_count.num(*bank.stored_account(kSavingsKey)), 0);
    }
}

}  // namespace
}  // namespace vq::driver_kit
