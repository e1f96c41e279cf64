// The automatic blocking OAHOT166A: what is blocked and what is passed
// over, the block record and the account update, the end of the walk at
// another institution, the context word and a failed account.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dormancy_kit.h"
#include "layouts/block_record.h"
#include "platform/rm/btrieve.h"

using namespace vq;
using namespace vq::dormancy_test;

namespace {

constexpr const char* kRun = "OAHOT166A";

// The first 21 bytes of a block record are the account key, which is enough to tell whose record
// it is.
std::vector<std::string> blocked_keys(Bank& bank) {
    std::vector<std::string> out;
    for (const std::string& r : bank.records("OAHOA08", block::kSize)) out.push_back(r.substr(0, 21));
    return out;
}

TEST(Blocking, WhatIsBlockedAndWhatIsPassedOver) {
    // The flag expected after the run and the appearance in the listing are separate: an account
    // already flagged keeps its "S" but is not listed again.
    struct Case {
        const char* name;
        AccountShape layout;
        bool blocked;
        bool listed;
    };
    const Case cases[] = {
        {"T1 days", {.number = 1, .idle_days = 90}, true, true},
        {"T1 - 1 days", {.number = 2, .idle_days = 89}, false, false},
        {"a dormant category makes no difference", {.number = 3, .category = '2', .idle_days = 90}, true, true},
        {"nor does an active one with profit motive", {.number = 4, .category = '1', .idle_days = 300}, true, true},
        {"fixed term", {.product = "002", .number = 5, .idle_days = 500}, false, false},
        {"class 04", {.product = "003", .number = 6, .idle_days = 500}, false, false},
        {"class 05", {.product = "005", .number = 7, .idle_days = 500}, false, false},
        {"flag S already", {.number = 8, .idle_days = 500}, true, false},
        {"a block record already", {.number = 9, .idle_days = 500}, true, true},
        {"a zero balance", {.number = 10, .balance = "0.00", .idle_days = 500}, false, false},
        {"never moved", {.number = 11, .idle_days = 0}, true, true},
    };
    // One run handles all the cases together, so the account numbers must differ; they also tie
    // each case to its holder's line in the listing.
    Bank bank;
    bank.reference_data();
    std::vector<account::Record> accounts;
    for (const Case& k : cases) {
        account::Record a = make_account(k.layout);
        if (k.layout.number == 8) account::blocked_flag.set(a, "S");
        // A last operation date of zero means never moved. It has to be set by hand, because it is
        // the zero date and not a count of idle days that makes this account due.
        if (k.layout.number == 11) account::last_operation_date.set(a, std::int64_t{0});
        accounts.push_back(a);
        bank.insert("OAHOA02", a);
    }
    block::Record existing;
    // Index 8 is account number 9. The stamp values 1, 1, 9000000 and 20240101 differ from those
    // the run writes, 42, 7, 10203040 and 20240329, so an overwritten record would be noticed.
    block::fill_dormant(existing, account::key.get(accounts[8]), 1, 1, 9000000, 20240101);
    bank.insert("OAHOA08", existing);

    ASSERT_EQ(bank.run(kRun), 0);
    EXPECT_EQ(bank.flag(), "0") << bank.message();
    const std::string listing = bank.listing(1);
    // The accounts were stored in the order of the cases, so one index serves both lists.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& k = cases[i];
        EXPECT_EQ(account::blocked_flag.get(bank.account(accounts[i])), k.blocked ? "S" : " ") << k.name;
        // The line break belongs to the search text: without it "TITULAR NUMERO 1" would also be
        // found in the lines of accounts 10 and 11.
        const std::string holder = "TITULAR NUMERO " + std::to_string(k.layout.number) + "\n";
        EXPECT_EQ(listing.find(holder) != std::string::npos, k.listed) << k.name;
    }
    // One block record per account; the existing one is left as it was.
    const std::vector<std::string> keys = blocked_keys(bank);
    // The five are accounts 1, 3, 4, 9 and 11. Account 8 was flagged beforehand and gets no block
    // record. The record that existed, of account 9, is therefore the fourth, index 3.
    ASSERT_EQ(keys.size(), 5u);
    EXPECT_EQ(bank.records("OAHOA08", block::kSize)[3], std::string(existing.view()));
    std::size_t block_images = 0;
    // The comparison counts as 1 or 0, so the sum is the number of OAHOA08 images: accounts 1, 3,
    // 4 and 11.
    for (const auto& i : bank.images()) block_images += i.routine == "OAHOA08";
    EXPECT_EQ(block_images, 4u) << "no image of the record that was there";
}

TEST(Blocking, AProductWithoutAClassRecordIsTestedAgainstNinetyDays) {
    Bank bank;
    bank.reference_data();
    // The two accounts stand on either side of the limit: 90 idle days are enough to block, 89 are
    // not.
    const account::Record at_90 = make_account({.product = "004", .number = 1, .idle_days = 90});
    const account::Record at_89 = make_account({.product = "004", .number = 2, .idle_days = 89});
    bank.insert("OAHOA02", at_90);
    bank.insert("OAHOA02", at_89);
    ASSERT_EQ(bank.run(kRun), 0);
    EXPECT_EQ(account::blocked_flag.get(bank.account(at_90)), "S");
    EXPECT_EQ(account::blocked_flag.get(bank.account(at_89)), " ");
}

// The block record and the account as written, with their images; the
// image of the new block record has change kind "01", as the run writes it.
TEST(Blocking, TheBlockRecordAndTheAccountUpdate) {
    Bank bank;
    bank.reference_data();
    const account::Record a = make_account({.office = "002", .currency = kDollar, .number = 77, .idle_days = 150});
    bank.insert("OAHOA02", a);
    ASSERT_EQ(bank.run(kRun), 0);
    ASSERT_EQ(bank.flag(), "0") << bank.message();

    // The reason text is filled with blanks to 77 characters, 19 + 58, and four blank texts of the
    // same width follow it.
    std::string expected_block = std::string(account::key.get(a)) + "CUENTA INMOVILIZADA" + std::string(77 - 19, ' ') +
                                 std::string(4 * 77, ' ');
    // The length 5 must be given: these literals begin with a zero byte, or hold one, and a string
    // made from the bare literal would stop there.
    expected_block += std::string("\x00\x00\x00\x04\x2F", 5);  // user 42
    expected_block += std::string("\x00\x00\x00\x00\x7F", 5);  // station 7
    expected_block += std::string("\x01\x02\x03\x04\x0F", 5);  // system time 10203040
    expected_block += "1";
    expected_block += std::string("\x02\x02\x40\x32\x9F", 5);  // process date 20240329
    const std::vector<std::string> blocks = bank.records("OAHOA08", block::kSize);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0], expected_block);

    // The expected account is a copy of the one stored, with the flag and the five stamp fields
    // changed. A run that touched any other field would fail the comparison.
    account::Record expected = a;
    account::blocked_flag.set(expected, "S");
    account::stamp_user.set(expected, std::int64_t{42});
    account::stamp_station.set(expected, std::int64_t{7});
    account::stamp_time.set(expected, std::int64_t{10203040});
    account::stamp_marker.set(expected, "1");
    account::stamp_date.set(expected, std::int64_t{20240329});
    EXPECT_EQ(std::string(bank.account(a).view()), std::string(expected.view()));

    std::vector<std::string> images;
    for (const auto& i : bank.images()) images.push_back(i.routine + " " + i.kind + " " + i.program);
    // The order counts: the account's image comes before that of the block record.
    EXPECT_EQ(images, (std::vector<std::string>{"OAHOA02 01 OAHOT166A", "OAHOA08 01 OAHOT166A"}));
    EXPECT_EQ(bank.images()[1].record.substr(0, block::kSize), expected_block);
}

TEST(Blocking, TheWalkEndsAtAnotherInstitutionAndTheContextWordIsBlanked) {
    Bank bank;
    bank.reference_data();
    // The other institution has its own product and class records, so its account stays unblocked
    // because the walk ended and not because these were missing.
    bank.insert("OAHOA01", make_product("001", "000", "0002"));
    bank.insert("OAHOA50", make_class("001", "01", 30, 30, "AHORRO SEGUNDA", "0002"));
    const account::Record ours = make_account({.number = 1, .idle_days = 100});
    const account::Record theirs = make_account({.number = 2, .idle_days = 100, .institution = "0002"});
    bank.insert("OAHOA02", ours);
    bank.insert("OAHOA02", theirs);
    // The context word is filled beforehand; on an already blank field the check for 52 blanks
    // would prove nothing.
    ca::set_context(bank.ca(), "CAPITALIZACION");
    ASSERT_EQ(bank.run(kRun), 0);
    EXPECT_EQ(bank.flag(), "0") << bank.message();
    EXPECT_EQ(account::blocked_flag.get(bank.account(ours)), "S");
    EXPECT_EQ(account::blocked_flag.get(bank.account(theirs)), " ");
    EXPECT_EQ(ca::context_word.get(bank.ca()), std::string(52, ' '));
    // The running group is closed at the other institution: its total.
    EXPECT_NE(bank.listing(1).find("CUENTAS" + std::string(14, ' ') + "1"), std::string::npos) << bank.listing(1);
}

// One account is all or nothing: the second account's update fails, its
// block record goes with it; the first stays blocked and listed; the flag
// says what failed and the context word is kept.
TEST(Blocking, AFailedAccountIsRolledBackWithItsBlockRecord) {
    Bank bank;
    bank.reference_data();
    std::vector<account::Record> accounts;
    // With 100 idle days the three accounts are past the 90-day limit, so without the fault all of
    // them would be blocked.
    for (long n = 1; n <= 3; ++n) {
        accounts.push_back(make_account({.number = n, .idle_days = 100}));
        bank.insert("OAHOA02", accounts.back());
    }
    ca::set_context(bank.ca(), "CAPITALIZACION");
    // The last two arguments let one update pass and then spoil one. Account 1 goes through,
    // account 2 fails, and an update of account 3 would work again.
    rm::inject_status("OAHOA02.DAT", rm::kUpdate, rm::kIoError, 1, 1);
    bank.run(kRun);
    EXPECT_EQ(bank.flag(), "1");
    EXPECT_NE(bank.message().find("OAHOT166A: OAHOA02 funcion 00003 resultado 2 en la cuenta " +
                                  account::display_key(accounts[1])),
              std::string::npos)
        << bank.message();
    EXPECT_EQ(blocked_keys(bank), std::vector<std::string>{std::string(account::key.get(accounts[0]))});
    EXPECT_EQ(account::blocked_flag.get(bank.account(accounts[0])), "S");
    EXPECT_EQ(account::blocked_flag.get(bank.account(accounts[1])), " ");
    // Its update would have succeeded, so the blank flag shows that the run stopped at the failure
    // instead of going on to the next account.
    EXPECT_EQ(account::blocked_flag.get(bank.account(accounts[2])), " ");
    EXPECT_TRUE(ca::context_is(bank.ca(), "CAPITALIZACION"));
    const std::string listing = bank.listing(1);
    EXPECT_NE(listing.find("TITULAR NUMERO 1\n"), std::string::npos);
    EXPECT_EQ(listing.find("TITULAR NUMERO 2\n"), std::string::npos);
    EXPECT_EQ(listing.find("N\xA7 CUENTAS"), std::string::npos) << "no group is closed after a failure";
    // The run log has its entry even though the run failed.
    EXPECT_EQ(bank.run_programs(), std::vector<std::string>{"Oahot166a"});
}

}  // namespace
