// The daily close's interest capitalisation OAHOR88 and its second entry
// OAHOR245: the selection, the next capitalisation date, the records each
// capitalised account leaves, the vouchers of the groups, the failures
// (each group all or nothing) and the entries' own texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "capitalisation_kit.h"
#include "layouts/common_area.h"
#include "layouts/hold_record.h"
#include "layouts/ledger_copy_record.h"
#include "platform/host/files.h"
#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"
#include "procedures/integra_log.h"
#include "procedures/voucher_posting.h"
#include "programa/close-runs/capitalisation.h"

using namespace vq;
using namespace vq::closeruns_test;

namespace {

// Eight of the ten accounts of the fixture: 0000104 is not due and 0000105 opens after the process
// date. The account in debt (0000202) and the empty one (0000103) belong here, as they are
// rewritten even though they leave no movement. The order does not matter, since the tests compare
// it as a set.
const std::vector<std::string> kAllDue = {"0000101", "0000102", "0000103", "0000501",
                                          "0000502", "0000503", "0000201", "0000202"};

// The accounts the run rewrote: their last-update stamp carries the clock.
std::set<std::string> rewritten(Bank& bank) {
    // 7080910 is kClockTime read as a number, without its leading zero. The clock stands still for
    // the whole test, so after two runs the set holds the accounts of both.
    std::set<std::string> out;
    for (const auto& [number, a] : bank.accounts)
        if (account::stamp_time.num(bank.account(number)) == 7080910) out.insert(number);
    return out;
}

std::set<std::string> set_of(std::vector<std::string> v) { return {v.begin(), v.end()}; }

std::string flag(Bank& bank) { return std::string(ca::error_flag.get(bank.ca())); }
std::string message(Bank& bank) { return ca::message_text.str(bank.ca()); }

// The lines of a list file naming accounts of the fixture (office,
// product, currency, number and check character, with separators).
std::string list_line(const account::Record& a) {
    // The key holds institution (4), office (3), product (3), currency (3), number (7) and check
    // character (1). A list line names no institution, so the cut begins at 4: account 0000101
    // gives 001-001-000-0000101-1.
    const std::string k = key_of(a);
    return k.substr(4, 3) + "-" + k.substr(7, 3) + "-" + k.substr(10, 3) + "-" + k.substr(13, 7) + "-" + k.substr(20, 1);
}

// Runs the nine cases for both entries, each time in a new bank, because a run moves the next
// dates on and a second one would find those accounts no longer due. prepare comes between
// base_fixture and load: it needs the maps filled, and its changes to them reach the files through
// load.
TEST(CapitalisationSelection, EachFilterForBothEntries) {
    struct Case {
        const char* name;
        void (*prepare)(Bank&);
        std::vector<std::string> oahor88, oahor245;  // accounts rewritten
    };
    // OAHOR245 does not turn away an account opened after the process date, so 0000105 joins its
    // results where OAHOR88 leaves it out.
    const auto with_105 = [](std::vector<std::string> v) {
        v.push_back("0000105");
        return v;
    };
    const Case cases[] = {
        {"no account list", [](Bank&) {}, kAllDue, with_105(kAllDue)},
        {"an empty account list", [](Bank& b) { b.write_account_list({}); }, kAllDue, with_105(kAllDue)},
        {"150 lines: the 120th is not used",
         [](Bank& b) {
             std::vector<std::string> lines;
             for (int i = 1; i <= 150; ++i) lines.push_back("009-001-000-" + std::to_string(1000000 + i) + "-1");
             lines[0] = list_line(b.accounts["0000101"]);
             lines[99] = list_line(b.accounts["0000501"]);
             lines[119] = list_line(b.accounts["0000502"]);
             lines[120] = list_line(b.accounts["0000105"]);
             b.write_account_list(lines);
         },
         {"0000101", "0000501"}, {"0000101", "0000501"}},
        {"a short line is blank-padded and a listed account not due is skipped",
         [](Bank& b) {
             // 0000104 is listed but falls due on 2024-02-29, so being on the list does not make
             // an account due. The last line is too short to name an account and must not upset
             // the reading of the others.
             b.write_account_list({list_line(b.accounts["0000104"]), list_line(b.accounts["0000201"]), "001-001"});
         },
         {"0000201"}, {"0000201"}},
        {"next date above 99990000",
         [](Bank& b) { account::next_period_end_date.set(b.accounts["0000101"], std::int64_t{99999999}); },
         {"0000102", "0000103", "0000501", "0000502", "0000503", "0000201", "0000202"},
         {"0000102", "0000103", "0000501", "0000502", "0000503", "0000201", "0000202", "0000105"}},
        {"opened the day after the process date",
         [](Bank& b) { account::accrual_start_date.set(b.accounts["0000501"], std::int64_t{20240201}); },
         {"0000101", "0000102", "0000103", "0000502", "0000503", "0000201", "0000202"}, with_105(kAllDue)},
        {"frequency 99",
         [](Bank& b) { product::capitalisation_frequency.set(b.products["005000"], "99"); },
         {"0000101", "0000102", "0000103", "0000201", "0000202"},
         {"0000101", "0000102", "0000103", "0000201", "0000202", "0000105"}},
        {"class 02", [](Bank& b) { product_class::product_class.set(b.classes["001"], "02"); },
         {"0000501", "0000502", "0000503"}, {"0000501", "0000502", "0000503"}},
        {"an account of another institution ends the walk",
         [](Bank& b) {
             // Copied from an account that is due, so it is the institution that keeps it out. The
             // map key repeats the new number because rewritten looks accounts up in the file by
             // map key.
             account::Record other = b.accounts["0000201"];
             account::institution.set(other, "0002");
             account::number_text.set(other, "0000901");
             b.accounts["0000901"] = other;
         },
         kAllDue, with_105(kAllDue)},
    };
    for (const Case& k : cases) {
        for (const char* program : {"OAHOR88", "OAHOR245"}) {
            Bank bank;
            bank.base_fixture();
            k.prepare(bank);
            bank.load();
            bank.run(program);
            EXPECT_EQ(flag(bank), "0") << k.name << " " << program << ": " << message(bank);
            const auto& expected = std::string_view(program) == "OAHOR88" ? k.oahor88 : k.oahor245;
            EXPECT_EQ(rewritten(bank), set_of(expected)) << k.name << " " << program;
        }
    }
}

TEST(CapitalisationSelection, SkippedProductsStillCloseTheGroupBeforeThem) {
    // Product 005 (frequency 99) sits between the groups of product 001 in
    // soles and in dollars: the first group is closed when its first
    // account is read, and none of its accounts is listed or posted.
    Bank bank;
    bank.base_fixture();
    product::capitalisation_frequency.set(bank.products["005000"], "99");
    bank.load();
    bank.run("OAHOR88");
    const std::string text = bank.listing();
    EXPECT_EQ(text.find("001-005-000"), std::string::npos);
    EXPECT_EQ(text.find("DEPOSITOS CTS"), std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 1) << text;  // group 1's page, then group 3's
    // A closed group gives two L entries and a C entry under its product's accounting code, 0010
    // for soles and 0011 for dollars; the absence of 0020 shows that product 005 posted nothing.
    // The F entry comes once, at the end of the run.
    const std::vector<std::string> journal = bank.journal();
    EXPECT_EQ(journal, (std::vector<std::string>{"L FCONR04  OPERCBTE 0010 XXXX OAHO", "L FCONR04  OPERCBTE 0010 XXXX OAHO",
                                                 "C FCONR96  OPERCBTE 0010 XXXX OAHO", "L FCONR04  OPERCBTE 0011 XXXX OAHO",
                                                 "L FCONR04  OPERCBTE 0011 XXXX OAHO", "C FCONR96  OPERCBTE 0011 XXXX OAHO",
                                                 "F OPERCBTE"}));
}

// The expected dates follow one pattern: the frequency is a number of months that cuts the year
// into periods from January, and the next date is the last day of the period after the one the
// process date lies in. For "04", 2024-04-15 lies in January to April, so the next period ends on
// 2024-08-31; 2024-05-31 lies in May to August and gives 2024-12-31. "05" and blanks behave like
// "01".
TEST(CapitalisationDates, NextDateByFrequency) {
    struct Case {
        const char* process_date;
        const char* frequency;
        const char* next;
    };
    // The dates in 2100 guard the century rule: 2100 is divisible by 100 but not by 400, so its
    // February ends on the 28th, while 2024 gives the 29th. With "02", both 2099-11-30 and
    // 2099-12-31 lie in the last two months of the year and lead to the same date.
    const Case cases[] = {
        {"20240131", "01", "20240229"}, {"20230131", "01", "20230228"}, {"20231130", "02", "20240229"},
        {"20241130", "02", "20250228"}, {"20240115", "02", "20240430"}, {"20231231", "12", "20241231"},
        {"20240615", "12", "20251231"}, {"20231231", "03", "20240331"}, {"20240331", "03", "20240630"},
        {"20231231", "05", "20240131"}, {"20231231", "  ", "20240131"}, {"20240415", "04", "20240831"},
        {"20240531", "04", "20241231"}, {"20240930", "04", "20250430"}, {"20240630", "06", "20241231"},
        {"20240731", "06", "20250630"}, {"21000131", "01", "21000228"}, {"20991130", "02", "21000228"},
        {"20991231", "02", "21000228"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(close_runs::next_capitalisation_date(k.process_date, k.frequency), k.next)
            << k.process_date << " " << k.frequency;
}

// --- The records of a capitalised account -----------------------------------------

class CapitalisedAccount : public ::testing::Test {
protected:
    // The maps are changed before load, and the interest is taken before the run, because
    // afterwards the files hold the run's own movements. A failed ASSERT here keeps the test body
    // from running.
    void SetUp() override {
        bank.base_fixture();
        // Gives the account in debt some accrued interest, so a test can see that the run clears
        // it without adding it to the balance: -10.00 stays -10.00 and does not become -5.00.
        account::accrued_interest.set(bank.accounts["0000202"], Decimal::parse("5.00"));
        bank.load();
        interest_101 = bank.engine_interest("0000101");
        interest_503 = bank.engine_interest("0000503");
        ASSERT_EQ(bank.run("OAHOR88"), 0);
        ASSERT_EQ(flag(bank), "0") << message(bank);
    }

    // The images of records that begin with an account's key: routine,
    // change kind, program, and whether the image is `record` blank-padded.
    std::vector<std::string> images_of(const account::Record& a) {
        // In a log record the routine starts at 18, the change kind at 44, the program at 51 and
        // the data image at 61. A record that begins with the 21-character account key is
        // therefore recognised at 61, and images with another key there are left out.
        std::vector<std::string> out;
        for (const std::string& i : bank.images())
            if (i.compare(61, 21, key_of(a)) == 0) out.push_back(i);
        return out;
    }

    Bank bank;
    Decimal interest_101, interest_503;
};

// Packed decimal: two digits to a byte and the sign in the last half byte, F for unsigned, so 42
// in nine digits is 00 00 00 04 2F. The length is passed because the zero bytes would otherwise
// end the string at once.
const std::string kUser42("\x00\x00\x00\x04\x2F", 5);
const std::string kStation7("\x00\x00\x00\x00\x7F", 5);
// Dates and times of eight digits fill nine as well, so a zero goes in front: 020240201.
const std::string kSystemDate("\x02\x02\x40\x20\x1F", 5);  // 20240201
const std::string kSystemTime("\x00\x70\x80\x91\x0F", 5);  // 07080910

// Whole records are compared in hex, so that a difference in a packed field, which does not print,
// can be read in the failure text.
TEST_F(CapitalisedAccount, MovementAndAccountByteForByte) {
    // Pins the engine's figure first, as the literals below are built on it: 37.20 is packed as 03
    // 72 0C in the movement, and 1,000.00 + 37.20 gives the balance of 1,037.20.
    ASSERT_EQ(interest_101.str(), "37.20");
    const account::Record before = bank.accounts["0000101"];
    const std::vector<std::string> moves = bank.movements_of("0000101");
    ASSERT_EQ(moves.size(), 1u);
    // The movement carries the process date and the time 24595900 instead of the clock's time; the
    // clock shows up as the system date in the last five bytes. The pieces add up to the 171 bytes
    // of the record.
    const std::string expected_movement = key_of(before) + "20240131" + "24595900" + "000" + "01" + "4" + "00" +
                                          "000000" + "000001" + "000" + std::string(45, ' ') +
                                          std::string("\x00\x00\x00\x00\x00\x03\x72\x0C", 8) + "00000000" +
                                          "20240131" + "CAPITALIZACION INTERESES " + "1" + kUser42 + kStation7 + "1" +
                                          kSystemDate;
    EXPECT_EQ(hex(moves[0]), hex(expected_movement));

    // Starts from the record as loaded, so a byte the run changed in a field not set here fails
    // the comparison. The interest goes into the balance and the period opening balance, the
    // accrued interest returns to zero and the next date moves a month on.
    account::Record expected = before;
    account::balance.set(expected, Decimal::parse("1037.20"));
    account::period_opening_balance.set(expected, Decimal::parse("1037.20"));
    account::accrued_interest.set(expected, Decimal(0, 2));
    account::next_period_end_date.set(expected, std::int64_t{20240229});
    account::stamp_user.set(expected, std::int64_t{42});
    account::stamp_station.set(expected, std::int64_t{7});
    account::stamp_time.set(expected, std::int64_t{7080910});
    account::stamp_date.set(expected, std::int64_t{20240201});
    EXPECT_EQ(hex(std::string(bank.account("0000101").view())), hex(std::string(expected.view())));

    // Images: the movement and the account, each the record written.
    std::vector<std::string> labels;
    // The image area is 3,500 characters wide, with the record at its start and blanks after it:
    // 171 characters for the movement, 434 for the account. The labels are sorted before the
    // comparison, so the order of the two images is not part of the test; 00 marks the inserted
    // record and 01 the rewritten one.
    for (const std::string& i : images_of(before)) {
        labels.push_back(i.substr(18, 10) + i.substr(44, 2) + i.substr(51, 10));
        const std::string image = i.substr(61, integra::kImageSize);
        if (i.compare(18, 7, "OAHOA04") == 0) {
            EXPECT_EQ(image, moves[0] + std::string(3500 - 171, ' '));
        }
        if (i.compare(18, 7, "OAHOA02") == 0) {
            EXPECT_EQ(image, std::string(expected.view()) + std::string(3500 - 434, ' '));
        }
    }
    std::sort(labels.begin(), labels.end());
    EXPECT_EQ(labels, (std::vector<std::string>{"OAHOA02   01OAHOR88   ", "OAHOA04   00OAHOR88   "}));
}

// Account 0000503 is the one that leaves four kinds of record: movement, hold row, ledger copy and
// rewritten account.
TEST_F(CapitalisedAccount, HoldRowAndLedgerCopyByteForByte) {
    ASSERT_EQ(interest_503.str(), "10.15");
    const account::Record before = bank.accounts["0000503"];
    const std::string amount("\x00\x00\x00\x00\x00\x01\x01\x5C", 8);  // 10.15

    // Ends with both the clock's time and its date, where the movement has the date alone. The
    // amount held is the interest, 10.15, packed as 01 01 5C with C for a positive sign.
    const std::string expected_hold = key_of(before) + "20240131" + "20240131" + "00" + "09" + "000001" + "000" +
                                      std::string(30, ' ') + "00" + std::string(15, ' ') + amount +
                                      std::string(24, '0') + kUser42 + kStation7 + "1" + kSystemTime + kSystemDate;
    // The other two accounts of product 005 get hold rows too, so the rows are picked by the
    // account key.
    std::vector<std::string> holds;
    for (const std::string& h : bank.records("OAHOA05", hold::kSize))
        if (h.compare(0, 21, key_of(before)) == 0) holds.push_back(h);
    ASSERT_EQ(holds.size(), 1u);
    EXPECT_EQ(hex(holds[0]), hex(expected_hold));

    // Two amounts follow each other: the interest of 10.15 and the balance after it, 3,000.00 +
    // 10.15 = 3,010.15.
    const std::string expected_copy = key_of(before) + "20240131" + "24595900" + "001" + "01" + "4" + "00" + "0000" +
                                      "000001" + "000" + std::string(30, ' ') + amount +
                                      std::string("\x00\x00\x00\x00\x03\x01\x01\x5C", 8) +  // 3,010.15
                                      "00000000" + "1" + kUser42 + kStation7 + "1" + kSystemDate;
    const std::vector<std::string> copies = bank.records("OAHOA06", ledger_copy::kSize);
    ASSERT_EQ(copies.size(), 1u);  // the other accounts refuse copies or their product asks for none
    EXPECT_EQ(hex(copies[0]), hex(expected_copy));

    // The account: the marker settled to "L" and the interest held.
    const account::Record after = bank.account("0000503");
    EXPECT_EQ(account::ledger_copy_switch.get(after), "L");
    EXPECT_EQ(account::held_amount.get(after).str(), "10.15");
    EXPECT_EQ(account::balance.get(after).str(), "3010.15");
    // A marker "N" is left as it is.
    EXPECT_EQ(account::ledger_copy_switch.get(bank.account("0000502")), "N");

    // Four images for one account: three inserts (00) and one rewrite (01). Trimming both sides
    // lets an image be compared without counting its padding.
    std::vector<std::string> labels;
    for (const std::string& i : images_of(before)) {
        labels.push_back(i.substr(18, 10) + i.substr(44, 2));
        const std::string image = fld::trimmed(i.substr(61, integra::kImageSize));
        if (i.compare(18, 7, "OAHOA05") == 0) {
            EXPECT_EQ(image, fld::trimmed(expected_hold));
        }
        if (i.compare(18, 7, "OAHOA06") == 0) {
            EXPECT_EQ(image, fld::trimmed(expected_copy));
        }
    }
    std::sort(labels.begin(), labels.end());
    EXPECT_EQ(labels, (std::vector<std::string>{"OAHOA02   01", "OAHOA04   00", "OAHOA05   00", "OAHOA06   00"}));
}

TEST_F(CapitalisedAccount, NegativeBalanceAndZeroInterest) {
    struct Case {
        const char* number;
        const char* balance;
        // Compared with the period opening balance, which equals the balance once the account has
        // been capitalised.
        const char* capital;
        std::size_t movements;
        const char* movement_amount;  // of the one movement
        bool listed;
    };
    const Case cases[] = {
        // A debt stays a debt: no interest, movement or line; the accrued
        // interest goes and the next date moves on.
        {"0000202", "-10.00", "-10.00", 0, nullptr, false},
        // A positive balance with no interest (flag "S"): a movement of 0.00.
        {"0000102", "2500.50", "2500.50", 1, "0.00", true},
        // Nothing in the account and nothing earned: no movement.
        {"0000103", "0.00", "0.00", 0, nullptr, true},
    };
    const std::string text = bank.listing();
    for (const Case& k : cases) {
        const account::Record a = bank.account(k.number);
        EXPECT_EQ(account::balance.get(a).str(), k.balance) << k.number;
        EXPECT_EQ(account::period_opening_balance.get(a).str(), k.capital) << k.number;
        EXPECT_TRUE(account::accrued_interest.get(a).is_zero()) << k.number;
        EXPECT_EQ(account::next_period_end_date.num(a), 20240229) << k.number;
        const std::vector<std::string> moves = bank.movements_of(k.number);
        // Stops the test on a wrong count, because moves[0] is read next and does not exist in an
        // empty vector.
        ASSERT_EQ(moves.size(), k.movements) << k.number;
        if (k.movement_amount != nullptr) {
            EXPECT_EQ(movement::amount.get(fld::CBytes(reinterpret_cast<const std::uint8_t*>(moves[0].data()), 171)).str(),
                k.movement_amount);
        }
        // The listing prints the last five digits of the number, as in 001-001-000-00101-1, so the
        // first two are cut off: "0000202" is looked for as "00202".
        EXPECT_EQ(text.find(std::string(k.number).substr(2)) != std::string::npos, k.listed) << k.number;
    }
}

// --- Vouchers ---------------------------------------------------------------------

TEST(CapitalisationVouchers, RecordedPostingCalls) {
    // The journal in the order of the groups: product 001 in soles (0010), product 005 (0020),
    // product 001 in dollars (0011). A group gives two voucher lines and a closing entry, and one
    // F entry ends the run.
    const std::vector<std::string> base = {
        "L FCONR04  OPERCBTE 0010 XXXX OAHO", "L FCONR04  OPERCBTE 0010 XXXX OAHO", "C FCONR96  OPERCBTE 0010 XXXX OAHO",
        "L FCONR04  OPERCBTE 0020 XXXX OAHO", "L FCONR04  OPERCBTE 0020 XXXX OAHO", "C FCONR96  OPERCBTE 0020 XXXX OAHO",
        "L FCONR04  OPERCBTE 0011 XXXX OAHO", "L FCONR04  OPERCBTE 0011 XXXX OAHO", "C FCONR96  OPERCBTE 0011 XXXX OAHO",
        "F OPERCBTE"};
    struct Case {
        const char* name;
        BankOptions options;
        void (*prepare)(Bank&);
        std::vector<std::string> journal;
    };
    const Case cases[] = {
        {"one voucher per group", BankOptions{}, [](Bank&) {}, base},
        {"accounting code 0000: only the close",
         BankOptions{},
         [](Bank& b) { product::interest_credit_scheme.set(b.products["001000"], std::int64_t{0}); },
         {"C FCONR96  OPERCBTE 0000 XXXX OAHO", "L FCONR04  OPERCBTE 0020 XXXX OAHO",
          "L FCONR04  OPERCBTE 0020 XXXX OAHO", "C FCONR96  OPERCBTE 0020 XXXX OAHO",
          "L FCONR04  OPERCBTE 0011 XXXX OAHO", "L FCONR04  OPERCBTE 0011 XXXX OAHO",
          "C FCONR96  OPERCBTE 0011 XXXX OAHO", "F OPERCBTE"}},
        {"a group of zero balances and no interest: no voucher",
         BankOptions{},
         [](Bank& b) {
             // 0000103 is at zero from the start, so emptying these two leaves the group without
             // balance or interest. The expected journal then drops the first three entries of
             // base, which belong to that group.
             for (const char* n : {"0000101", "0000102"}) {
                 account::balance.set(b.accounts[n], Decimal(0, 2));
                 account::period_opening_balance.set(b.accounts[n], Decimal(0, 2));
             }
         },
         std::vector<std::string>(base.begin() + 3, base.end())},
        {"the automatic close posts under Z",
         BankOptions{.automatic_close = true},
         [](Bank&) {},
         {"L FCONR04  FCONCBTE 0010 XXXX OAHO", "L FCONR04  FCONCBTE 0010 XXXX OAHO", "C FCONR96  FCONCBTE 0010 XXXX OAHO",
          "L FCONR04  FCONCBTE 0020 XXXX OAHO", "L FCONR04  FCONCBTE 0020 XXXX OAHO", "C FCONR96  FCONCBTE 0020 XXXX OAHO",
          "L FCONR04  FCONCBTE 0011 XXXX OAHO", "L FCONR04  FCONCBTE 0011 XXXX OAHO", "C FCONR96  FCONCBTE 0011 XXXX OAHO",
          "F FCONCBTE"}},
        {"the automatic close with nothing posted closes the routine of V",
         BankOptions{.automatic_close = true},
         [](Bank& b) {
             // Moves the next date of every account past the process date, so no group is posted.
             // The closing entry then names OPERCBTE, whereas an automatic close that did post
             // ends with FCONCBTE.
             for (auto& [n, a] : b.accounts) account::next_period_end_date.set(a, std::int64_t{20240229});
         },
         {"F OPERCBTE"}},
    };
    for (const Case& k : cases) {
        Bank bank(k.options);
        bank.base_fixture();
        k.prepare(bank);
        bank.load();
        bank.run("OAHOR88");
        EXPECT_EQ(flag(bank), "0") << k.name << ": " << message(bank);
        EXPECT_EQ(bank.journal(), k.journal) << k.name;
    }
}

TEST(CapitalisationVouchers, LinesOfACategoryTwoGroupByteForByte) {
    Bank bank;
    bank.base_fixture();
    bank.load();
    bank.run("OAHOR88");
    const std::vector<std::string> lines = bank.journal_lines();
    // Two lines for each of the three groups, so indexes 4 and 5 below belong to the third group;
    // the count must hold before they are read.
    ASSERT_EQ(lines.size(), 6u);
    // Group 3: office 002 (accounting office 001), category 2, dollars.
    auto line = [](const std::string& ledger, char indicator) {
        // The amount is 6.20, the interest of 0000201; 0000202 is in debt and adds nothing. The
        // two lines of the group differ in the ledger account and the indicator alone: '2' with
        // the account of the category, then '0' with a blank one.
        return std::string("0001") + "002" + "002" + "001" + "000000" + "20240131" + "A" + "000001" + ledger + "0000" +
               indicator + "CAPITALIZACION DE INTERES" + std::string(10, ' ') +
               std::string("\x00\x00\x00\x00\x00\x00\x62\x0C", 8) +  // 6.20
               std::string("\x00\x00\x00\x00\x00\x00\x00\x0F", 8) + std::string(4, ' ') + std::string(27, '0') +
               std::string(20, ' ') + std::string(10, '0') + kUser42 + std::string(17, '0') + std::string(23, ' ') +
               "   0  " + "0     " + std::string(150, ' ') + kStation7 + kSystemDate + "1" +
               std::string("\x00\x70\x80\x91\x0F", 5);
    };
    // The field holds 30 characters, so "2101001002-2 INACTIVAS SIN FINES" loses its last two.
    EXPECT_EQ(hex(lines[4]), hex(line("2101001002-2 INACTIVAS SIN FIN", '2')));
    EXPECT_EQ(hex(lines[5]), hex(line(std::string(30, ' '), '0')));
}

// --- Failures: each group all or nothing ---------------------------------------------

// The fault, injected through the record manager's hook on the third
// account of the second group (0000503): its movement, hold row, ledger
// copy (the only one of the run) or account update is refused, or its
// interest call meets a movement read that fails; or the group's voucher
// is refused.
TEST(CapitalisationFailure, AFailedGroupIsRolledBackAndTakenUpByTheNextRun) {
    struct Case {
        const char* file;
        int op;
        int after;  // calls of the run let through first
        const char* message;
    };
    // The counts let the earlier accounts through. Movement inserts: 0000101, 0000102, 0000501 and
    // 0000502 make 4 (0000103 leaves none), so the fifth is that of 0000503. Hold rows: 2 from
    // product 005. Account updates: 5, with 0000103 among them. Vouchers: the three entries of the
    // first group pass and the next one is refused. A change to the fixture's accounts shifts
    // these counts.
    const Case cases[] = {
        {"OAHOA04.DAT", rm::kInsert, 4, "OAHOR88: OAHOA04 funcion 00002 resultado 84 en la cuenta 001-005-000-0000503-3"},
        {"OAHOA06.DAT", rm::kInsert, 0, "OAHOR88: OAHOA06 funcion 00002 resultado 84 en la cuenta 001-005-000-0000503-3"},
        {"OAHOA05.DAT", rm::kInsert, 2, "OAHOR88: OAHOA05 funcion 00002 resultado 84 en la cuenta 001-005-000-0000503-3"},
        {"OAHOA02.DAT", rm::kUpdate, 5, "OAHOR88: OAHOA02 funcion 00003 resultado 84 en la cuenta 001-005-000-0000503-3"},
        // The voucher of the second group cannot be posted: the group's
        // accounts and its accounting never disagree.
        {"FCONR04.DAT", rm::kInsert, 3, "FCONR04: no se pudo grabar el diario contable (estado 84)"},
        // The engine's own message is kept.
        {"OAHOA04.DAT", rm::kGetGreaterOrEqual, 5,
         "OAHOR140: lectura de OAHOA04 terminada con resultado 84 en la cuenta 001-005-000-0000503-3; el interes "
         "devuelto solo cubre los dias calculados hasta entonces"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.message);
        Bank bank;
        bank.base_fixture();
        bank.load();
        // Refuses one call with status 84 once k.after calls have passed. Later calls work again,
        // so the F entry is still written and the listing is still closed.
        rm::inject_status(k.file, k.op, rm::kLocked, 1, k.after);
        bank.run("OAHOR88");
        // Cleared before reading back, so that neither the readers nor the second run can meet the
        // fault.
        rm::clear_injections();
        EXPECT_EQ(flag(bank), "1");
        EXPECT_EQ(message(bank), k.message);

        // The first group stays posted and listed.
        EXPECT_EQ(rewritten(bank), set_of({"0000101", "0000102", "0000103"}));
        EXPECT_EQ(bank.journal(), (std::vector<std::string>{"L FCONR04  OPERCBTE 0010 XXXX OAHO",
                                                            "L FCONR04  OPERCBTE 0010 XXXX OAHO",
                                                            "C FCONR96  OPERCBTE 0010 XXXX OAHO", "F OPERCBTE"}));
        // The second group is wholly absent: its accounts as they were, no
        // movement, hold row, ledger copy or image of its own.
        for (const char* n : {"0000501", "0000502", "0000503"}) {
            // Whole records are compared, so even a stamp left behind by an update of the group
            // would show.
            EXPECT_EQ(std::string(bank.account(n).view()), std::string(bank.accounts[n].view())) << n;
            EXPECT_TRUE(bank.movements_of(n).empty()) << n;
        }
        EXPECT_TRUE(bank.records("OAHOA05", hold::kSize).empty());
        EXPECT_TRUE(bank.records("OAHOA06", ledger_copy::kSize).empty());
        // The image begins at 61, and the product stands 7 characters into the account key, after
        // institution (4) and office (3).
        for (const std::string& i : bank.images()) EXPECT_NE(i.substr(61 + 7, 3), "005") << i.substr(18, 10);

        // The listing holds the first group and is closed, without the end line.
        const std::string text = bank.listing();
        EXPECT_NE(text.find("001-001-000-00101-1"), std::string::npos);
        EXPECT_NE(text.find("TOTAL GENERAL"), std::string::npos);
        EXPECT_EQ(text.find("001-005-000"), std::string::npos);
        EXPECT_EQ(text.find("HORA FINAL"), std::string::npos);
        EXPECT_TRUE(bank.spool_closed(1));
        // The run log has its record of the program even though the run failed.
        EXPECT_EQ(bank.run_records().back().substr(262, 20), "Oahor88             ");

        // A second run takes up the second and third groups, once.
        ca::error_flag.set(bank.ca(), "0");
        bank.run("OAHOR88");
        EXPECT_EQ(flag(bank), "0") << message(bank);
        // The stamps of the first group date from the first run, as both runs share the fixed
        // clock. Its next date had already moved to 2024-02-29, so the second run passes it over;
        // the single movements and the balance of 1,037.20 below confirm that.
        EXPECT_EQ(rewritten(bank), set_of(kAllDue));
        // 0000103 and 0000202 are left out, as they have no movement after a complete run either.
        for (const char* n : {"0000101", "0000102", "0000501", "0000502", "0000503", "0000201"})
            EXPECT_EQ(bank.movements_of(n).size(), 1u) << n;
        EXPECT_EQ(account::balance.get(bank.account("0000101")).str(), "1037.20");
        EXPECT_EQ(account::balance.get(bank.account("0000503")).str(), "3010.15");
        EXPECT_EQ(bank.records("OAHOA05", hold::kSize).size(), 3u);
        EXPECT_EQ(bank.records("OAHOA06", ledger_copy::kSize).size(), 1u);
        const std::vector<std::string> journal = bank.journal();
        EXPECT_EQ(std::count(journal.begin(), journal.end(), "C FCONR96  OPERCBTE 0010 XXXX OAHO"), 1);
        EXPECT_EQ(std::count(journal.begin(), journal.end(), "C FCONR96  OPERCBTE 0020 XXXX OAHO"), 1);
        EXPECT_EQ(std::count(journal.begin(), journal.end(), "C FCONR96  OPERCBTE 0011 XXXX OAHO"), 1);
    }
}

TEST(CapitalisationFailure, StartUpFailuresWriteNoListing) {
    struct Case {
        const char* name;
        void (*prepare)(Bank&);
        const char* message_code;  // of SCONR53, or nullptr
        const char* message_part;  // of the message text, or nullptr
    };
    const Case cases[] = {
        {"no exchange rate of the dollar", [](Bank& b) { b.load_rates = false; }, "000001951", nullptr},
        {"an account list that cannot be read",
         [](Bank& b) {
             b.write_account_list({"001-001-000-0000101-1", "001-005-000-0000501-1"});
             host::inject_line_read_failure("CAPITALIZACION.DAT", 1);
         },
         nullptr, "OAHOR88: no se pudo leer la lista de cuentas C:\\CAPITALIZACION.DAT (estado 30)"},
        {"the product walk ends on a status no walk expects",
         [](Bank&) { rm::inject_status("OAHOA01.DAT", rm::kGetNext, rm::kLocked, 1); }, nullptr,
         "OAHOR88: OAHOA01 funcion 00006 resultado 84"},
    };
    for (const Case& k : cases) {
        Bank bank;
        bank.base_fixture();
        // The faults are set before load here. The product fault waits for a kGetNext, and the
        // product calls made by load are inserts, so it is still pending when the run walks the
        // products.
        k.prepare(bank);
        bank.load();
        bank.run("OAHOR88");
        EXPECT_NE(flag(bank), "0") << k.name;
        if (k.message_code != nullptr) {
            EXPECT_EQ(ca::message_code.text(bank.ca()), k.message_code) << k.name;
        }
        if (k.message_part != nullptr) {
            EXPECT_NE(message(bank).find(k.message_part), std::string::npos) << message(bank);
        }
        EXPECT_TRUE(rewritten(bank).empty()) << k.name;
        // Looks for the program's id among the reports of this bank's root: a run stopped this
        // early must leave none behind.
        const std::string list = testkit::run_host("reports list --root " + bank.root().string()).out;
        EXPECT_EQ(list.find("OAHOR88"), std::string::npos) << k.name << "\n" << list;
        // Cleared inside the loop so the next case starts without faults. The destructor of Bank
        // clears the record manager's faults but not the line faults, so the second call has to be
        // made here.
        rm::clear_injections();
        host::clear_line_injections();
    }
}

TEST(CapitalisationFailure, AProductMissingStopsWithItsMessageAfterTheGroupsBefore) {
    Bank bank;
    bank.base_fixture();
    // Takes away the product but leaves its accounts, so the run meets the gap on reaching product
    // 005. The first group is complete by then and stays; the dollar group that comes later is not
    // capitalised.
    bank.products.erase("005000");
    bank.load();
    bank.run("OAHOR88");
    EXPECT_EQ(ca::message_code.text(bank.ca()), "000001174");
    EXPECT_EQ(rewritten(bank), set_of({"0000101", "0000102", "0000103"}));
    EXPECT_NE(bank.listing().find("TOTAL GENERAL"), std::string::npos);
}

// A total of the group, or an account's interest, that does not fit its
// field stops the run with the flag and a message naming the field and the
// account; the group is rolled back whole, the groups before it stay.
TEST(CapitalisationFailure, AnAmountThatDoesNotFitRollsBackItsGroup) {
    const std::vector<std::string> group_1 = {"0000101", "0000102", "0000103"};
    const std::vector<std::string> group_2 = {"0000501", "0000502", "0000503"};
    // In the first case a balance of 6,000,000,000,000.00 fits 13 whole digits, but two of them
    // make 12,000,000,000,000.00, which needs 14, so the run stops at the second account. In the
    // second case the balance of 9,999,999,999,999.99 fits, while its interest of
    // 107,999,999,999.9991 passes 99,999,999,999.9999, the most that S9(11)V9(4) can hold.
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> balances;
        const char* account;  // where the run stops
        const char* field;
        std::vector<std::string> kept;    // the groups before it
        std::vector<std::string> absent;  // its group
        const char* group_key;            // its lines on the listing
    } cases[] = {
        {"the group's balance total in the voucher's slot",
         {{"0000501", "6000000000000.00"}, {"0000502", "6000000000000.00"}}, "0000502",
         "el importe 12000000000000.00 no cabe en el campo block.slot (S9(13)V9(2))", group_1, group_2, "001-005-000"},
        // The interest engine's own item: the message is the engine's.
        {"the interest accrued", {{"0000101", "9999999999999.99"}}, "0000101",
         "OAHOR141: el importe 107999999999.9991 no cabe en el campo S9(11)V9(4) de trabajo", {}, group_1,
         "001-001-000"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Bank bank;
        bank.base_fixture();
        for (const auto& [number, balance] : k.balances) {
            // Both balances are changed together, as make_account sets them equal.
            account::balance.set(bank.accounts[number], Decimal::parse(balance));
            account::period_opening_balance.set(bank.accounts[number], Decimal::parse(balance));
        }
        bank.load();
        bank.run("OAHOR88");
        EXPECT_EQ(flag(bank), "1");
        const std::string m = message(bank);
        // The message may come from the capitalisation itself or from the interest engine it
        // calls, one case for each.
        EXPECT_TRUE(m.rfind("OAHOR88: ", 0) == 0 || m.rfind("OAHOR141: ", 0) == 0) << m;
        EXPECT_NE(m.find(k.field), std::string::npos) << m;
        EXPECT_NE(m.find(" de la cuenta " + account::display_key(bank.accounts[k.account])), std::string::npos) << m;

        // The groups before stay posted; the account's group is wholly
        // absent: its accounts as they were, no movement, hold row, ledger
        // copy or listing line.
        EXPECT_EQ(rewritten(bank), set_of(k.kept));
        for (const std::string& n : k.absent) {
            EXPECT_EQ(std::string(bank.account(n).view()), std::string(bank.accounts[n].view())) << n;
            EXPECT_TRUE(bank.movements_of(n).empty()) << n;
        }
        // Both files are empty in both cases: product 005 is the one that writes to them, and its
        // group is either rolled back or not reached.
        EXPECT_TRUE(bank.records("OAHOA05", hold::kSize).empty());
        EXPECT_TRUE(bank.records("OAHOA06", ledger_copy::kSize).empty());
        EXPECT_EQ(bank.listing().find(k.group_key), std::string::npos);
    }
}

// --- The two entries -----------------------------------------------------------------

TEST(CapitalisationEntries, EachEntryWritesItsOwnIdTexts) {
    struct Case {
        const char* program;
        const char* current_name;
        const char* run_name;
        const char* spool_id;
        const char* heading;  // columns 86 to 95 of heading 1
        const char* image_program;
        std::size_t images;   // 0000105 is also capitalised by OAHOR245
    };
    // OAHOR245 leaves two images more than OAHOR88: the movement and the rewritten account of
    // 0000105. Upper and lower case matter here, as that entry signs its images "OAHOR245" but
    // uses "Oahor245" in the run log, the spool and the heading.
    const Case cases[] = {
        {"OAHOR88", "OAHOR88", "Oahor88", "OAHOR88", " OAHOR88  ", "OAHOR88   ", 19},
        {"OAHOR245", "Oahor245", "Oahor245", "Oahor245", " Oahor245 ", "OAHOR245  ", 21},
    };
    for (const Case& k : cases) {
        Bank bank;
        bank.base_fixture();
        bank.load();
        ca::operation_driver_marker.set(bank.ca(), "X");
        // Puts a word into the context before the run; without it, finding the context blank at
        // the end would prove nothing.
        ca::set_context(bank.ca(), ca::kCapitalisation);
        bank.run(k.program);
        EXPECT_EQ(ca::current_program_name.str(bank.ca()), k.current_name);
        EXPECT_EQ(fld::trimmed(bank.run_records().back().substr(262, 20)), k.run_name);
        const std::string list = testkit::run_host("reports list --root " + bank.root().string()).out;
        EXPECT_NE(list.find(std::string(" ") + k.spool_id + " "), std::string::npos) << list;
        EXPECT_EQ(bank.listing().substr(85, 10), k.heading);
        const std::vector<std::string> images = bank.images();
        EXPECT_EQ(images.size(), k.images);
        for (const std::string& i : images) EXPECT_EQ(i.substr(51, 10), k.image_program);
        // The close-down puts back the byte at offset 4 and blanks the context word.
        EXPECT_EQ(ca::operation_driver_marker.get(bank.ca()), "X");
        EXPECT_EQ(ca::context_word.str(bank.ca()), "");
    }
}

TEST(CapitalisationEntries, TheAccountingCloseCopyIsReadAndRewritten) {
    Bank bank({.calling_process = "FCoNT131"});
    bank.base_fixture();
    bank.load();
    bank.run("OAHOR88");
    EXPECT_EQ(flag(bank), "0") << message(bank);
    // With this calling process the run reads and rewrites OAHOA110, so that file holds 1,000.00 +
    // 37.20 while OAHOA02 keeps its old balance.
    EXPECT_EQ(account::balance.get(bank.account("0000101", "OAHOA110")).str(), "1037.20");
    EXPECT_EQ(account::balance.get(bank.account("0000101", "OAHOA02")).str(), "1000.00");
    for (const std::string& i : bank.images())
        if (i.compare(44, 2, "01") == 0 && i.compare(18, 4, "OAHO") == 0) {
            // Rewritten accounts are logged under OAHOA02 even though the record written is the
            // one in OAHOA110.
            EXPECT_EQ(i.substr(18, 10), "OAHOA02   ");
        }
}

TEST(CapitalisationEntries, TheOperationNumberIsTakenEvenWhenNothingIsDue) {
    for (const int runs : {1, 2}) {
        Bank bank;
        bank.base_fixture();
        // Moves every account past the process date, so the counter is the thing that changes: one
        // run leaves 000001, two runs in the same bank leave 000002.
        for (auto& [n, a] : bank.accounts) account::next_period_end_date.set(a, std::int64_t{20240229});
        bank.load();
        for (int i = 0; i < runs; ++i) bank.run("OAHOR88");
        const std::vector<std::string> counters = bank.records("OPERA05", 37);
        ASSERT_EQ(counters.size(), 1u);
        // Institution, three blanks and 0000 make up the first 11 characters; the last six of the
        // 17 are the counter.
        EXPECT_EQ(counters[0].substr(0, 17), "0001   0000" + std::string(runs == 1 ? "000001" : "000002"));
        EXPECT_TRUE(rewritten(bank).empty());
    }
}

}  // namespace
