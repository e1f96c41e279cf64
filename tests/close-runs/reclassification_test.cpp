// The reclassification run OAHOT157A: the dormancy test, what is passed
// over, the balance rows and the voucher number, the account update and
// the failure of one account.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "dormancy_kit.h"
#include "layouts/dormant_balance_record.h"
#include "layouts/operations_module_records.h"
#include "platform/rm/btrieve.h"

using namespace vq;
using namespace vq::dormancy_test;

namespace {

// The messages and the account image's program field carry the run under this spelling, while the
// list of programs run names it "Oahot157a", so a check must use the form of the place it looks
// at.
constexpr const char* kRun = "OAHOT157A";

// Reads the account back from the bank, so a record kept from before the run serves to find it and
// the category returned is the one the run stored.
std::string category_of(Bank& bank, const account::Record& a) {
    return std::string(account::category.get(bank.account(a)));
}

// The rows are taken from the images because a run that ends well leaves OAHOA89 empty. Each image
// is cut to the row's size so that it can be compared byte for byte with a record's view.
std::vector<std::string> rows_imaged(Bank& bank) {
    std::vector<std::string> out;
    for (const auto& i : bank.images())
        if (i.routine == "OAHOA89") out.push_back(i.record.substr(0, dormant_balance::kSize));
    return out;
}

TEST(Reclassification, TheDormancyTestOnTheFirstThreshold) {
    // From 90 idle days on, '0' goes to '2' and '1' to '3'; below 90, '2' goes back to '0' and '3'
    // to '1'. '5' stays on either side of the limit. Each category appears at 90 and at 89, so a
    // comparison off by one day shows up.
    struct Case {
        char category;
        int idle_days;
        char after;  // the category after the run; the same: not moved
    };
    // T1 of product "001" is 90 days.
    const Case cases[] = {
        {'0', 90, '2'}, {'0', 89, '0'}, {'1', 90, '3'}, {'1', 89, '1'}, {'2', 90, '2'},
        {'2', 89, '0'}, {'3', 90, '3'}, {'3', 89, '1'}, {'5', 90, '5'}, {'5', 89, '5'},
    };
    Bank bank;
    bank.reference_data();
    std::vector<account::Record> accounts;
    long number = 1;
    for (const Case& k : cases) {
        // The copy kept here holds the category from before the run; it is used afterwards only to
        // find the account. The rising number keeps the accounts apart, since the other
        // identifying fields are the same for all of them.
        accounts.push_back(make_account({.number = number++, .category = k.category, .idle_days = k.idle_days}));
        bank.insert("OAHOA02", accounts.back());
    }
    ASSERT_EQ(bank.run(kRun), 0);
    EXPECT_EQ(bank.flag(), "0") << bank.message();
    // The expected count comes from the table itself: four of the ten cases change category ('0'
    // and '1' at 90 days, '2' and '3' at 89), so four rows and four listed lines are due. A case
    // added to the table needs no change here.
    std::size_t moved = 0;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& k = cases[i];
        EXPECT_EQ(category_of(bank, accounts[i]), std::string(1, k.after))
            << "category " << k.category << ", " << k.idle_days << " days";
        if (k.after != k.category) ++moved;
    }
    // One row and one listed line per moved account, none for the others.
    EXPECT_EQ(rows_imaged(bank).size(), moved);
    // A listed account is recognised by its holder name, which begins with the text searched for.
    // The search resumes one character after each hit, so that it moves on and counts each name
    // once.
    const std::string listing = bank.listing(1);
    std::size_t lines = 0;
    for (std::size_t at = listing.find("TITULAR NUMERO"); at != std::string::npos;
         at = listing.find("TITULAR NUMERO", at + 1))
        ++lines;
    EXPECT_EQ(lines, moved) << listing;
}

TEST(Reclassification, WhatIsPassedOverAndTheClassWithoutARecord) {
    // All these accounts start in category '0', so moved means '2' after the run and not moved
    // means still '0'.
    struct Case {
        const char* name;
        AccountShape layout;
        const char* next_date;
        bool moved;
    };
    // Each skipped account but the one of 89 days is idle for at least 90 days, so only the
    // condition in its name can hold it back. Product "004" shows that a missing class record does
    // not exclude an account: the limit is then 90 days, as its pair at 90 and 89 proves.
    const Case cases[] = {
        {"next date 99990000 is examined", {.number = 1, .idle_days = 90}, "99990000", true},
        {"next date 99999999 is skipped", {.number = 2, .idle_days = 90}, "99999999", false},
        {"a zero balance is skipped", {.number = 3, .balance = "0.00", .idle_days = 400}, "20240331", false},
        {"a negative balance moves", {.number = 4, .balance = "-25.00", .idle_days = 400}, "20240331", true},
        {"fixed term never moves", {.product = "002", .number = 5, .idle_days = 400}, "20240331", false},
        {"no class record: 90 days move", {.product = "004", .number = 6, .idle_days = 90}, "20240331", true},
        {"no class record: 89 days do not", {.product = "004", .number = 7, .idle_days = 89}, "20240331", false},
        {"never moved: the longest gap", {.number = 8, .idle_days = 0}, "20240331", true},
    };
    Bank bank;
    bank.reference_data();
    std::vector<account::Record> accounts;
    for (const Case& k : cases) {
        account::Record a = make_account(k.layout);
        account::next_period_end_date.set(a, Decimal::parse(k.next_date));
        // The zero must be set after make_account, which has already filled the date for 0 idle
        // days. With that date the account would stay in '0'; with no date at all it counts as
        // idle longest and moves.
        if (k.layout.number == 8) account::last_operation_date.set(a, std::int64_t{0});
        accounts.push_back(a);
        bank.insert("OAHOA02", a);
    }
    // A zero stored with the minus sign is zero too.
    account::Record minus_zero = make_account({.number = 9, .balance = "0.00", .idle_days = 400});
    // The balance is S9(13)V9(2) in packed decimal: 15 digits and a sign fill 8 bytes, so byte 7
    // holds the last digit and the sign. 0x0D is digit 0 with the negative sign, a zero whose
    // bytes differ from those of an ordinary zero.
    fld::bytes_of(account::balance, minus_zero.span())[7] = 0x0D;
    bank.insert("OAHOA02", minus_zero);

    ASSERT_EQ(bank.run(kRun), 0);
    EXPECT_EQ(bank.flag(), "0") << bank.message();
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(category_of(bank, accounts[i]), cases[i].moved ? "2" : "0") << cases[i].name;
    // With 400 idle days only the balance can keep this account in '0', so the run has to test the
    // value and not the sign or the bytes.
    EXPECT_EQ(category_of(bank, minus_zero), "0");
}

// The row of an account moved from '0' to '2' in office "002", dollars:
// every byte, and the ledger accounts of each change of category.
TEST(Reclassification, TheBalanceRowAndTheLedgerAccountsOfEachChange) {
    Bank bank;
    bank.reference_data();
    // The only account in office "002", which is how its row is found among the five further down.
    // At 120 idle days it moves from '0' to '2'.
    account::Record into = make_account({.office = "002", .currency = kDollar, .number = 31, .balance = "1234.56",
                                         .category = '0', .idle_days = 120});
    bank.insert("OAHOA02", into);
    // The map is walked in key order, so category '1' gets account 40, '2' gets 41 and '3' gets
    // 42; the ledger checks below rely on those numbers. '1' needs 95 days to become '3', while
    // the other two fall back with 10.
    const std::map<char, char> changes = {{'1', '3'}, {'2', '0'}, {'3', '1'}};
    long number = 40;
    for (const auto& [from, to] : changes)
        bank.insert("OAHOA02", make_account({.number = number++, .category = from, .idle_days = from == '1' ? 95 : 10}));
    // A product without its PRODUCT-RECORD, after product "001": its row
    // gets no ledger accounts of another product.
    bank.insert("OAHOA50", make_class("006", "01", 90, 90, "AHORRO SIN PRODUCTO"));
    bank.insert("OAHOA02", make_account({.product = "006", .number = 60, .idle_days = 100}));
    // An existing counter for the process year: the run's number is the next.
    operation_counter::Record counter;
    // The key ends in the process year, 2024. Its spacing is part of the key: with any other, the
    // run would not find this counter.
    operation_counter::key.set(counter, "0001   2024");
    operation_counter::last_number.set(counter, std::int64_t{41});
    operation_counter::stamp_user.set(counter, std::int64_t{1});
    operation_counter::stamp_station.set(counter, std::int64_t{1});
    operation_counter::stamp_time.set(counter, std::int64_t{11111111});
    operation_counter::stamp_date.set(counter, std::int64_t{20240101});
    bank.insert("OPERA05", counter);

    ASSERT_EQ(bank.run(kRun), 0);
    ASSERT_EQ(bank.flag(), "0") << bank.message();
    const std::vector<std::string> rows = rows_imaged(bank);
    // Five rows: account 31, the three changes 40 to 42, and account 60 of the product without its
    // record, which is moved and gets a row all the same.
    ASSERT_EQ(rows.size(), 5u);

    dormant_balance::Record expected;
    // A ledger account is "21001", the currency code and a dash with the category: "-0" is the one
    // the balance leaves and "-2" the one it enters. In national currency, code "000", the same
    // stem reads 21001000.
    std::string stem = std::string("21001") + kDollar;
    dormant_balance::institution_code.set(expected, "0001");
    dormant_balance::office.set(expected, "002");
    dormant_balance::currency.set(expected, kDollar);
    dormant_balance::ledger_account_left.set(expected, stem + "-0 ACTIVA");
    dormant_balance::ledger_account_entered.set(expected, stem + "-2 INMOVILIZADA");
    dormant_balance::product.set(expected, "001");
    dormant_balance::account_number.set(expected, std::int64_t{31});
    dormant_balance::check_character.set(expected, "1");
    dormant_balance::holder_name.set(expected, "TITULAR NUMERO 31");
    dormant_balance::holder_address.set(expected, "JR. LOS OLIVOS 31");
    dormant_balance::balance.set(expected, d("1234.56"));
    dormant_balance::currency_name.set(expected, "DOLAR NORTEAMERICANO");
    // One more than the 41 stored in the counter. The equal value in the user stamp below is a
    // coincidence: the test of the first counter has user 42 beside number 1.
    dormant_balance::voucher_number.set(expected, std::int64_t{42});
    dormant_balance::currency_symbol.set(expected, "US$");
    dormant_balance::process_date.set(expected, std::int64_t{20240329});
    dormant_balance::class_description.set(expected, "AHORRO CORRIENTE");
    dormant_balance::stamp_user.set(expected, std::int64_t{42});
    dormant_balance::stamp_station.set(expected, std::int64_t{7});
    dormant_balance::stamp_date_yymmdd.set(expected, std::int64_t{240329});
    // The office is the three characters after the four of the institution code. The result is
    // checked against the end before it is dereferenced, because reading through the end iterator
    // is undefined.
    const auto moved_into = std::find_if(rows.begin(), rows.end(), [](const std::string& r) { return r.substr(4, 3) == "002"; });
    ASSERT_NE(moved_into, rows.end());
    EXPECT_EQ(*moved_into, std::string(expected.view()));

    // Office "001", national currency: the common area's national currency name names it.
    std::map<std::string, std::pair<std::string, std::string>> ledgers;
    for (const std::string& r : rows)
        if (r.substr(4, 3) == "001") {
            EXPECT_EQ(fld::trimmed(r.substr(0xce, 30)), r.substr(0x46, 3) == "006" ? "AHORRO SIN PRODUCTO" : "AHORRO CORRIENTE");
            EXPECT_EQ(fld::trimmed(r.substr(0xa9, 20)), kNationalName);
            // The offsets follow from the widths: institution 4, office 3 and currency 3 put the
            // account left at 0x0a; 30 more give the account entered at 0x28, another 30 the
            // product at 0x46, and its 3 the account number at 0x49. A change in the record's
            // layout must be carried over to these numbers.
            ledgers[r.substr(0x49, 7)] = {fld::trimmed(r.substr(0x0a, 30)), fld::trimmed(r.substr(0x28, 30))};
        }
    EXPECT_EQ(ledgers["0000040"], std::make_pair(std::string("21001000-1 ACTIVA LUCRO"), std::string("21001000-3 INMOVILIZADA LUCRO")));
    EXPECT_EQ(ledgers["0000041"], std::make_pair(std::string("21001000-2 INMOVILIZADA"), std::string("21001000-0 ACTIVA")));
    EXPECT_EQ(ledgers["0000042"], std::make_pair(std::string("21001000-3 INMOVILIZADA LUCRO"), std::string("21001000-1 ACTIVA LUCRO")));
    EXPECT_EQ(ledgers["0000060"], std::make_pair(std::string(), std::string()));

    // One number per run: the counter moved on once and was imaged once.
    const std::vector<std::string> counters = bank.records("OPERA05", operation_counter::kSize);
    ASSERT_EQ(counters.size(), 1u);
    // Starting from the stored counter shows what the run leaves alone: the stamp time stays at
    // 11111111, while the number, user, station and date are replaced.
    operation_counter::Record updated = counter;
    operation_counter::last_number.set(updated, std::int64_t{42});
    operation_counter::stamp_user.set(updated, std::int64_t{42});
    operation_counter::stamp_station.set(updated, std::int64_t{7});
    operation_counter::stamp_date.set(updated, std::int64_t{20240329});
    EXPECT_EQ(counters[0], std::string(updated.view()));
    std::vector<std::string> kinds;
    for (const auto& i : bank.images())
        if (i.routine == "OPERA05") kinds.push_back(i.kind);
    // Kind "01" is the image of an update; a counter inserted by the run is imaged as "00", as the
    // next test expects.
    EXPECT_EQ(kinds, std::vector<std::string>{"01"});
}

TEST(Reclassification, AFirstCounterOfTheYearIsInsertedWithNumberOne) {
    Bank bank;
    bank.reference_data();
    bank.insert("OAHOA02", make_account({.number = 1, .idle_days = 90}));
    bank.insert("OAHOA02", make_account({.number = 2, .idle_days = 90}));
    ASSERT_EQ(bank.run(kRun), 0);
    const std::vector<std::string> counters = bank.records("OPERA05", operation_counter::kSize);
    ASSERT_EQ(counters.size(), 1u);
    operation_counter::Record expected;
    operation_counter::key.set(expected, "0001   2024");
    // Two accounts move in this run and the number is still 1, since both share the run's single
    // voucher number.
    operation_counter::last_number.set(expected, std::int64_t{1});
    operation_counter::stamp_user.set(expected, std::int64_t{42});
    operation_counter::stamp_station.set(expected, std::int64_t{7});
    operation_counter::stamp_time.set(expected, std::int64_t{0});
    operation_counter::stamp_date.set(expected, std::int64_t{20240329});
    EXPECT_EQ(counters[0], std::string(expected.view()));
    std::vector<std::string> kinds;
    for (const auto& i : bank.images())
        if (i.routine == "OPERA05") kinds.push_back(i.kind);
    EXPECT_EQ(kinds, std::vector<std::string>{"00"});
}

// The account's update: category, stamps and the image, which names
// OAHOA02 also when the run works on OAHOA110.
TEST(Reclassification, TheAccountUpdateAndItsImageThroughEitherAccountFile) {
    for (const bool close_file : {false, true}) {
        SCOPED_TRACE(close_file ? "OAHOA110" : "OAHOA02");
        Bank bank;
        bank.reference_data();
        // This process code in the common area makes the run work on OAHOA110 in place of OAHOA02.
        // It has to be written exactly so, with its one small letter.
        if (close_file) ca::calling_process_code.set(bank.ca(), "FCoNT131");
        const std::string routine = close_file ? "OAHOA110" : "OAHOA02";
        const account::Record a = make_account({.number = 7, .idle_days = 200});
        bank.insert(routine, a);
        ASSERT_EQ(bank.run(kRun), 0);
        ASSERT_EQ(bank.flag(), "0") << bank.message();
        const std::vector<std::string> stored = bank.records(routine, account::kSize);
        ASSERT_EQ(stored.size(), 1u);
        // The copy of the inserted account proves that nothing changes beyond the category and the
        // five stamp fields set here. Unlike the counter, the account does get a new stamp time.
        account::Record expected = a;
        account::category.set(expected, "2");
        account::stamp_user.set(expected, std::int64_t{42});
        account::stamp_station.set(expected, std::int64_t{7});
        account::stamp_time.set(expected, std::int64_t{10203040});
        account::stamp_marker.set(expected, "1");
        account::stamp_date.set(expected, std::int64_t{20240329});
        EXPECT_EQ(stored[0], std::string(expected.view()));
        std::vector<std::string> images;
        // Images under either name are collected, so one written as OAHOA110, or a second one,
        // would break the comparison with the single OAHOA02 entry.
        for (const auto& i : bank.images())
            if (i.routine.starts_with("OAHOA02") || i.routine.starts_with("OAHOA110"))
                images.push_back(i.routine + " " + i.kind + " " + i.program);
        EXPECT_EQ(images, std::vector<std::string>{"OAHOA02 01 OAHOT157A"});
        if (close_file) {
            EXPECT_TRUE(bank.records("OAHOA02", account::kSize).empty());
        }
    }
}

// One account is all or nothing: the third moved account's update fails,
// its row is rolled back with it, the two before stay moved with their
// rows, the pass is not run, and the error flag says what failed.  The next
// run posts the two rows kept and the third account's once.
TEST(Reclassification, AFailedAccountIsRolledBackAndTheNextRunPostsEveryRowOnce) {
    Bank bank;
    bank.reference_data();
    std::vector<account::Record> accounts;
    for (long n = 1; n <= 4; ++n) {
        accounts.push_back(make_account({.number = n, .balance = "100.00", .idle_days = 100}));
        bank.insert("OAHOA02", accounts.back());
    }
    // Two updates go through and the third fails, one time only, so the second run in this test
    // meets no error.
    rm::inject_status("OAHOA02.DAT", rm::kUpdate, rm::kIoError, 1, 2);
    bank.run(kRun);
    EXPECT_EQ(bank.flag(), "1");
    const std::string message = bank.message();
    EXPECT_NE(message.find("OAHOT157A"), std::string::npos) << message;
    EXPECT_NE(message.find("OAHOA02"), std::string::npos) << message;
    // Function 00003 is the Btrieve update and result 2 its I/O error, so the message tells the
    // failed operation as well as the file and the account.
    EXPECT_NE(message.find("00003"), std::string::npos) << message;
    EXPECT_NE(message.find("resultado 2"), std::string::npos) << message;
    EXPECT_NE(message.find(account::display_key(accounts[2])), std::string::npos) << message;
    EXPECT_EQ(bank.records("OAHOA89", dormant_balance::kSize).size(), 2u);
    EXPECT_EQ(category_of(bank, accounts[0]), "2");
    EXPECT_EQ(category_of(bank, accounts[1]), "2");
    EXPECT_EQ(category_of(bank, accounts[2]), "0");
    // The fourth account is still in '0' because the run stops at the failure and does not go on
    // to the next account.
    EXPECT_EQ(category_of(bank, accounts[3]), "0");
    for (const auto& e : bank.journal()) EXPECT_EQ(e.kind, 'F') << "no voucher line before the pass";
    EXPECT_EQ(bank.run_programs(), std::vector<std::string>{"Oahot157a"});

    // The common area outlives the run, so flag and message are cleared here; the checks that
    // follow then speak of the second run alone.
    ca::error_flag.set(bank.ca(), "0");
    ca::message_text.set(bank.ca(), "");
    ASSERT_EQ(bank.run(kRun), 0);
    ASSERT_EQ(bank.flag(), "0") << bank.message();
    for (const auto& a : accounts) EXPECT_EQ(category_of(bank, a), "2");
    std::vector<std::string> posted;
    for (const auto& e : bank.journal())
        if (e.kind == 'L') posted.push_back(amount_at(e.line, 104));
    // Each of the two lines carries 4 x 100.00: the two rows kept from the first run and the rows
    // of accounts 3 and 4 from the second. A row of account 3 left behind by the failure, or a
    // kept row posted twice, would change these amounts.
    EXPECT_EQ(posted, (std::vector<std::string>{"400.00", "400.00"}));
    EXPECT_TRUE(bank.records("OAHOA89", dormant_balance::kSize).empty());
}

TEST(Reclassification, ADuplicateRowStopsTheRunWithTheFlag) {
    Bank bank;
    bank.reference_data();
    const account::Record a = make_account({.number = 5, .idle_days = 100});
    bank.insert("OAHOA02", a);
    // This row has the institution, office, currency, both ledger accounts, product and number
    // that the run will write for account 5 on its way from '0' to '2'. The fields left unset,
    // such as the voucher number, do not prevent the clash.
    dormant_balance::Record row;
    dormant_balance::institution_code.set(row, "0001");
    dormant_balance::office.set(row, "001");
    dormant_balance::currency.set(row, "000");
    dormant_balance::ledger_account_left.set(row, "21001000-0 ACTIVA");
    dormant_balance::ledger_account_entered.set(row, "21001000-2 INMOVILIZADA");
    dormant_balance::product.set(row, "001");
    dormant_balance::account_number.set(row, std::int64_t{5});
    dormant_balance::check_character.set(row, "5");
    dormant_balance::balance.set(row, d("100.00"));
    bank.insert("OAHOA89", row);
    bank.run(kRun);
    EXPECT_EQ(bank.flag(), "1");
    // Function 00002 is the Btrieve insert and result 5 its duplicate key status. The account
    // stays in '0', so no category changes without a row of its own.
    EXPECT_NE(bank.message().find("OAHOA89 funcion 00002 resultado 5"), std::string::npos) << bank.message();
    EXPECT_EQ(category_of(bank, a), "0");
    EXPECT_EQ(bank.records("OAHOA89", dormant_balance::kSize).size(), 1u) << "the pass is not run";
}

}  // namespace
