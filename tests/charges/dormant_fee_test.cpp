// The maintenance fee of the dormant accounts OAHOT35A: the dormancy test,
// the charge and the credit check, the block, the description file, the
// vouchers per category, the report, and what a failure leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "testkit/expected_output.h"
#include "charges_kit.h"
#include "layouts/block_record.h"
#include "layouts/common_area.h"
#include "layouts/fee_records.h"
#include "layouts/loan_record.h"
#include "layouts/side_records.h"
#include "modules/credits/loans.h"
#include "platform/rm/btrieve.h"

using namespace vq;
using namespace vq::charges_kit;

namespace {

// The position matters: the voucher test books category 0 to the first account, 1 to the second, 2
// to the third and 3 to the fourth. Reordering the accounts changes the expected voucher lines.
constexpr const char* kLedgers[4] = {"2101020001", "2101020002", "2101020003", "2101020004"};

// Days before the process date 2024-03-05.
constexpr const char* k180Days = "20230907";
// One day short of the first threshold. From 8 September it is 22 days to month end, then 31, 30,
// 31, 31, 29 and 5, which makes 179. February counts 29 because 2024 is a leap year, so moving the
// process date means working out every constant here again.
constexpr const char* k179Days = "20230908";
constexpr const char* k120Days = "20231106";
constexpr const char* k100Days = "20231126";
constexpr const char* k95Days = "20231201";
constexpr const char* k90Days = "20231206";
constexpr const char* k89Days = "20231207";

// Builds an account that is due for the fee unless the caller changes something: 180 days without
// movement meets the first threshold at any positive balance. Category 2 sends its charge to the
// third ledger account, which is why the voucher test expects 2101020003.
account::Record dormant(const char* office, const char* product, long number, const char* balance,
                        const char* last_movement = k180Days) {
    account::Record a = make_account(office, product, "000", number, balance);
    account::last_operation_date.set(a, d(last_movement));
    account::category.set(a, "2");
    return a;
}

// Product 001 (class "01", thresholds 180 and 90 days, default limit
// 500.00) with a fixed fee of 5.00 up to 999,999,999.99 and the four
// ledger accounts.
struct DormantBank : Bank {
    // Both products get the same fee table, but the class record is inserted for 001 alone. An
    // account of product 006 therefore exercises the path without a class.
    explicit DormantBank(std::initializer_list<const char*> ledgers = {kLedgers[0], kLedgers[1], kLedgers[2],
                                                                       kLedgers[3]}) {
        office("001", "AGENCIA MIRAFLORES");
        office("002", "AGENCIA SAN ISIDRO");
        std::vector<const char*> l(ledgers);
        // Pads a shorter list with blank ledgers, so that l[0] to l[3] below can be read whatever
        // number of accounts the caller passes.
        l.resize(4, "");
        for (const char* product : {"001", "006"}) {
            insert("OAHOA01", make_product(product, "000", "5.00", l[0], l[1], l[2], l[3]));
            insert("OAHOA11", make_table(product, "000", {{"0.01", "999999999.99", "0", "5.00"}}));
        }
        insert("OAHOA50", make_class("001", "01", "AHORRO CORRIENTE"));
    }
    std::string balance(const account::Record& a) { return account::balance.get(account(a)).str(); }
    // Turns each movement into "number amount" so that a whole run can be compared as one list.
    // The first 21 bytes are the account key; the first 12 characters of its display form are cut
    // off, so 002-001-000-0000002-2 would leave 0000002-2. The tests cut their expected keys the
    // same way. The amount is taken at offset 105.
    std::vector<std::string> charged() {
        std::vector<std::string> out;
        for (const std::string& m : movements())
            out.push_back(account::display_key(fld::CBytes(reinterpret_cast<const std::uint8_t*>(m.data()), 21))
                              .substr(12) +
                          " " + amount_at(m, 105));
        return out;
    }
};

// The accounts of every case share one bank and one run, so the final comparison also catches an
// account charged by mistake, a missing one or a changed order. The expected list is built in
// account order for that reason.
TEST(DormantFee, TheDormancyTest) {
    struct Case {
        const char* what;
        const char* last_movement;
        const char* balance;
        const char* limit;  // the account's own; nullptr: none (the product's 500.00)
        bool charged;
    };
    // Together the rows fix the rule for product 001: charged at 180 days or more, or at 90 days
    // or more when the balance is not above the limit. 90 days with 500.00 is charged, while 120
    // days with 500.01 is not. Both thresholds and the limit are inclusive, and each has a row on
    // either side of its edge.
    const Case cases[] = {
        {"days equal to the first threshold", k180Days, "9000.00", nullptr, true},
        {"a day less, balance above the limit", k179Days, "9000.00", nullptr, false},
        {"days equal to the second threshold, balance equal to the limit", k90Days, "500.00", nullptr, true},
        {"a day less than the second threshold", k89Days, "100.00", nullptr, false},
        {"second threshold, balance a cent above the limit", k120Days, "500.01", nullptr, false},
        {"the account's own limit decides", k100Days, "400.00", "300.00", false},
        {"the account's own limit above the balance", k100Days, "400.00", "450.00", true},
    };
    DormantBank bank;
    long number = 1;
    std::vector<std::string> expected;
    for (const Case& k : cases) {
        account::Record a = dormant("001", "001", number++, k.balance, k.last_movement);
        bank.insert(a);
        // The account's own limit is a separate record under the account's key. With 400.00 at 100
        // days, a limit of 300.00 prevents a charge that the product's 500.00 would have allowed.
        if (k.limit != nullptr) {
            account_limit::Record l;
            account_limit::account_key.set(l, account::key.get(a));
            account_limit::limit.set(l, d(k.limit));
            bank.insert("OAHOA102", l);
        }
        if (k.charged) expected.push_back(account::display_key(a).substr(12) + " 5.00");
    }
    // A product without class record: the first threshold is 90 days.
    account::Record no_class = dormant("001", "006", 50, "9000.00", k95Days);
    // 95 days and 9000.00 would not be charged under product 001, being short of 180 days and
    // above the 500.00 limit. A charge here shows that neither of those applies without a class.
    bank.insert(no_class);
    expected.push_back(account::display_key(no_class).substr(12) + " 5.00");
    EXPECT_EQ(bank.run("OAHOT35A"), 0);
    EXPECT_EQ(ca::error_flag.get(bank.ca()), "0") << ca::message_text.str(bank.ca());
    EXPECT_EQ(bank.charged(), expected);
}

// The fee is cut down to the balance when the balance is smaller: 3.20 against 5.00 takes 3.20 and
// leaves 0.00. An account emptied this way gets 99999999 as its next period end, unless its client
// has a current loan. Blocking happens in every row, even where nothing is charged.
TEST(DormantFee, TheChargeAndTheCreditCheck) {
    struct Case {
        const char* what;
        const char* balance;
        const char* client;
        std::vector<std::pair<const char*, const char*>> loans;  // client, status
        const char* balance_after;
        const char* next_period_end;
    };
    // The credit rows differ only in client and loans, all starting from 3.20. A loan keeps the
    // 20240331 date when it belongs to the account's client and is not cancelled; another client's
    // loan, or one with status 99, counts the same as no loan.
    const Case cases[] = {
        {"fee below the balance", "12.00", "00000000", {}, "7.00", "20240331"},
        {"fee equal to the balance, no client", "5.00", "00000000", {}, "0.00", "99999999"},
        {"fee above the balance, no client", "3.20", "00000000", {}, "0.00", "99999999"},
        {"no loan at all", "3.20", "00004711", {}, "0.00", "99999999"},
        {"the first loan is another client's", "3.20", "00004711", {{"00004712", "00"}}, "0.00", "99999999"},
        {"the first loan is cancelled", "3.20", "00004711", {{"00004711", "99"}}, "0.00", "99999999"},
        {"a current loan", "3.20", "00004711", {{"00004711", "00"}, {"00004712", "00"}}, "0.00", "20240331"},
        {"a negative balance is charged nothing", "-20.00", "00000000", {}, "-20.00", "20240331"},
    };
    for (const Case& k : cases) {
        DormantBank bank;
        account::Record a = dormant("001", "001", 1, k.balance);
        account::client_number.set(a, d(k.client));
        bank.insert(a);
        int n = 0;
        for (const auto& [client, status] : k.loans) {
            loan::Record l;
            // The fill has to come before the setters, since it overwrites the whole record.
            // Fields not set below then hold zero digits.
            l.fill('0');
            loan::institution.set(l, kInstitution);
            loan::reference_first.set(l, client);
            loan::status.set(l, status);
            // The running number gives each loan of a case its own reference: 10000, then 10001.
            loan::reference_rest.set(l, "00000000000" + std::to_string(10000 + n++));
            std::string error;
            // Stops the test if the loan was not stored. The rows with another client's loan or a
            // cancelled one expect the same result as no loan, so they would otherwise pass
            // without testing anything.
            ASSERT_TRUE(credits::put_loan('C', l, &error)) << error;
        }
        bank.run("OAHOT35A");
        EXPECT_EQ(ca::error_flag.get(bank.ca()), "0") << k.what << ": " << ca::message_text.str(bank.ca());
        const account::Record after = bank.account(a);
        EXPECT_EQ(account::balance.get(after).str(), k.balance_after) << k.what;
        EXPECT_EQ(account::next_period_end_date.text(after), k.next_period_end) << k.what;
        EXPECT_EQ(account::blocked_flag.get(after), "S") << k.what;
        EXPECT_EQ(bank.records("OAHOA08").size(), 1u) << k.what;
        // A negative balance leaves no movement and no note, although the block record checked
        // above is still written. Blocking and charging are separate outcomes.
        const bool posted = d(k.balance) > Decimal(0, 2);
        EXPECT_EQ(bank.movements().size(), posted ? 1u : 0u) << k.what;
        EXPECT_EQ(bank.records("OAHOA35").size(), posted ? 1u : 0u) << k.what;
    }
}

// Three accounts go through one run, each differing in one respect: one asks for a ledger copy,
// one is already blocked and one has a special fee of zero. The record counts below follow from
// which of them takes part in each step.
TEST(DormantFee, WhatAChargedAccountLeaves) {
    DormantBank bank;
    // The run takes the next number, so 41 here becomes 000042 in the movement and in the note.
    bank.counter(41);
    account::Record copy = dormant("001", "001", 1, "12.00");
    account::ledger_copy_switch.set(copy, "S");
    account::Record blocked = dormant("001", "001", 2, "12.00");
    account::blocked_flag.set(blocked, "S");
    account::Record zero = dormant("001", "001", 3, "12.00");
    bank.insert(copy);
    bank.insert(blocked);
    bank.insert(zero);
    bank.insert("OAHOA103", make_special(zero, "0.00"));  // a zero fee
    bank.run("OAHOT35A");
    EXPECT_EQ(ca::error_flag.get(bank.ca()), "0") << ca::message_text.str(bank.ca());
    const std::string key(account::key.get(copy));
    const std::string m = bank.movements().at(0);
    // The pieces add up to the full 171 bytes of the movement. The spans copied from m itself at
    // 105, 155 and 166 match by construction and only hold their places; the amount at 105 and the
    // date at 166 are unpacked and checked next.
    EXPECT_EQ(m, key + "20240305" + "24595700" + "000" + "26" + "4" + "00" + "000000" + "000042" + "000" +
                     std::string(45, ' ') + m.substr(105, 8) + "00000000" + "20240305" + "MANTENIMIENTO DE CUENTA  " +
                     "2" + m.substr(155, 10) + "1" + m.substr(166, 5));
    EXPECT_EQ(amount_at(m, 105), "5.00");
    EXPECT_EQ(fld::packed_get(fld::CBytes(reinterpret_cast<const std::uint8_t*>(m.data()) + 166, 5), 0, nullptr).str(),
              "20240305")
        << "the movement's date stamp is the process date";
    // Of the three accounts, only the one with the copy switch at S gets a ledger copy. It carries
    // the balance after the charge, 12.00 less 5.00, and the account's switch then moves from S to
    // L.
    const std::vector<std::string> copies = bank.records("OAHOA06");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(amount_at(copies[0], 96), "7.00");
    // The system date is one day after the process date, 240306 against 20240305, so a stamp taken
    // from the wrong one shows up.
    EXPECT_EQ(fld::packed_get(fld::CBytes(reinterpret_cast<const std::uint8_t*>(copies[0].data()) + 124, 5), 0,
                              nullptr).str(),
              "240306")
        << "the copy's stamp is the system date as YYMMDD";
    const account::Record after = bank.account(copy);
    EXPECT_EQ(account::ledger_copy_switch.get(after), "L");
    EXPECT_EQ(account::stamp_date.get(after).str(), "240306");
    const std::vector<std::string> blocks = bank.records("OAHOA08");
    ASSERT_EQ(blocks.size(), 2u) << "no new block record for the account already blocked";
    // After the 21-byte key come five text lines of 77 characters. The first holds the 19
    // characters of the reason and 58 blanks, and the other four are blank, which ends the text at
    // offset 406.
    EXPECT_EQ(blocks[0].substr(0, 21 + 77), key + "CUENTA INMOVILIZADA" + std::string(58, ' '));
    EXPECT_EQ(blocks[0].substr(98, 4 * 77), std::string(4 * 77, ' '));
    EXPECT_EQ(fld::packed_get(fld::CBytes(reinterpret_cast<const std::uint8_t*>(blocks[0].data()) + 422, 5), 0,
                              nullptr).str(),
              "20240305");
    EXPECT_EQ(blocks[1].substr(0, 21), std::string(account::key.get(zero))) << "a zero fee blocks too";
    const std::vector<std::string> notes = bank.records("OAHOA35");
    ASSERT_EQ(notes.size(), 2u) << "no note for the zero fee";
    EXPECT_EQ(field(notes[0], 129, 6), "000042");
    EXPECT_EQ(fld::packed_get(fld::CBytes(reinterpret_cast<const std::uint8_t*>(notes[0].data()) + 186, 5), 0,
                              nullptr).str(),
              "240306");
    // The special fee of 0.00 replaces the product's 5.00, so the balance stays at 12.00 while the
    // account is blocked all the same.
    EXPECT_EQ(bank.balance(zero), "12.00");
    EXPECT_EQ(account::blocked_flag.get(bank.account(zero)), "S");
    // The counts follow the work done: three accounts changed, two movements, one ledger copy and
    // two block records. The maps are compared whole, so an image of a further file fails the test
    // too.
    const std::map<std::string, int> images = {{"OAHOA02 01", 3}, {"OAHOA04 00", 2}, {"OAHOA06 00", 1},
                                               {"OAHOA08 00", 2}, {"OPERA05 01", 1}};
    EXPECT_EQ(bank.images(), images);
    // The notes printed under the dormant-account title.
    EXPECT_EQ(bank.report_count(), 2);
    EXPECT_EQ(ca::context_word.get(bank.ca()), std::string(52, ' '));
}

// Binary mode keeps the carriage return and the control characters as given. The stream does not
// create directories, so the bank must already have its VARQ/EXTERNOS folder, and the file has to
// be written before the run.
void write_description_file(Bank& bank, const std::string& content) {
    std::ofstream out(bank.root() / "VARQ" / "EXTERNOS" / "GLOSAS.DAT", std::ios::binary);
    out << content;
}

TEST(DormantFee, TheDescriptionFile) {
    struct Case {
        const char* what;
        const char* content;  // nullptr: no file
        char drive;
        const char* movement_text;  // 25
        const char* voucher_text;   // 35
    };
    // The first line alone supplies the text, cut or padded to 25 characters in the movement and
    // 35 in the voucher. An empty first line is a valid blank text, whereas a missing or empty
    // file falls back to the standard one. Tab and escape each become a blank, and the carriage
    // return leaves no trace: CARGO, tab, MENSUAL, escape, [2J gives "CARGO MENSUAL [2J". With
    // drive 1 the file exists but its text is not used.
    const Case cases[] = {
        {"no file", nullptr, 'C', "MANTENIMIENTO DE CUENTA  ", "MANTENIMIENTO DE CUENTA            "},
        {"a long first line", "COMISION POR MANTENIMIENTO DE CUENTA INACTIVA\n", 'C', "COMISION POR MANTENIMIENT",
         "COMISION POR MANTENIMIENTO DE CUENT"},
        {"several lines", "CARGO INMOVILIZADAS\nOTRA LINEA\n", 'C', "CARGO INMOVILIZADAS      ",
         "CARGO INMOVILIZADAS                "},
        {"an empty first line", "\nCARGO\n", 'C', "                         ", "                                   "},
        {"an empty file", "", 'C', "MANTENIMIENTO DE CUENTA  ", "MANTENIMIENTO DE CUENTA            "},
        {"control characters", "CARGO\tMENSUAL\x1b[2J\r\n", 'C', "CARGO MENSUAL [2J        ",
         "CARGO MENSUAL [2J                  "},
        {"a drive letter that is not a letter", "CARGO INMOVILIZADAS\n", '1', "MANTENIMIENTO DE CUENTA  ",
         "MANTENIMIENTO DE CUENTA            "},
    };
    for (const Case& k : cases) {
        DormantBank bank;
        bank.insert(dormant("001", "001", 1, "12.00"));
        if (k.content != nullptr) write_description_file(bank, k.content);
        // The length is given explicitly because a single char has no terminator.
        ca::data_drive_letter.set(bank.ca(), std::string_view(&k.drive, 1));
        bank.run("OAHOT35A");
        EXPECT_EQ(ca::error_flag.get(bank.ca()), "0") << k.what << ": " << ca::message_text.str(bank.ca());
        ASSERT_EQ(bank.movements().size(), 1u) << k.what;
        EXPECT_EQ(field(bank.movements()[0], 129, 25), k.movement_text) << k.what;
        const std::vector<Posting> j = bank.journal();
        // Guards the access to j[0] below, which is expected to be the voucher line.
        ASSERT_FALSE(j.empty()) << k.what;
        EXPECT_EQ(field(j[0].line, 69, 35), k.voucher_text) << k.what;
    }
}

// A voucher per group with a line per category; the category's own ledger
// account is required besides the account that gates it.
TEST(DormantFee, EachGroupPostsALinePerCategory) {
    struct Case {
        const char* what;
        std::initializer_list<const char*> ledgers;
        const char* categories;  // one account of each, fee 5.00
        std::vector<std::string> calls;
    };
    // The first ledger gates the whole voucher: when it is blank there is not even a close. The
    // second also gates category 3, so with it blank category 3 posts nothing although the fourth
    // ledger is filled. Amounts are summed per category, two fees of 5.00 giving one line of
    // 10.00, and category 5 adds to no line.
    const Case cases[] = {
        {"every category",
         {kLedgers[0], kLedgers[1], kLedgers[2], kLedgers[3]},
         "0123",
         {"L 2101020001 5.00", "L 2101020002 5.00", "L 2101020003 5.00", "L 2101020004 5.00", "C"}},
        {"third ledger blank: no line for category 2",
         {kLedgers[0], kLedgers[1], "", kLedgers[3]},
         "0123",
         {"L 2101020001 5.00", "L 2101020002 5.00", "L 2101020004 5.00", "C"}},
        {"second blank, fourth set: no line for 1 or 3",
         {kLedgers[0], "", kLedgers[2], kLedgers[3]},
         "0123",
         {"L 2101020001 5.00", "L 2101020003 5.00", "C"}},
        {"category 1 alone, second blank: the voucher is still closed", {kLedgers[0], "", "", ""}, "1", {"C"}},
        {"first ledger blank: nothing posted", {"", kLedgers[1], kLedgers[2], kLedgers[3]}, "0123", {}},
        {"a category outside 0 to 3 counts in no line", {kLedgers[0], kLedgers[1], kLedgers[2], kLedgers[3]}, "25",
         {"L 2101020003 5.00", "C"}},
        {"two accounts of one category", {kLedgers[0], kLedgers[1], kLedgers[2], kLedgers[3]}, "33",
         {"L 2101020004 10.00", "C"}},
    };
    for (const Case& k : cases) {
        DormantBank bank(k.ledgers);
        long n = 1;
        // Each character becomes one account with that category, numbered from 1. The balance of
        // 12.00 covers the 5.00 fee in full, so the expected totals are multiples of 5.00.
        for (const char* c = k.categories; *c != '\0'; ++c) {
            account::Record a = dormant("001", "001", n++, "12.00");
            account::category.set(a, std::string_view(c, 1));
            bank.insert(a);
        }
        bank.run("OAHOT35A");
        // Keeps the lines and the closes in posting order and drops other kinds, such as the final
        // F entry that the next test checks.
        std::vector<std::string> calls;
        for (const Posting& p : bank.journal()) {
            if (p.kind == 'L') calls.push_back("L " + p.ledger() + " " + p.amount());
            if (p.kind == 'C') calls.push_back("C");
        }
        EXPECT_EQ(calls, k.calls) << k.what;
    }
}

// Checks the layout of a single line in detail. One account of category 2 gives one line on the
// third ledger, and the counter at 7 makes the voucher number 000008.
TEST(DormantFee, TheVoucherLineOfACategory) {
    DormantBank bank;
    bank.counter(7);
    account::Record a = dormant("001", "001", 1, "12.00");
    bank.insert(a);
    bank.run("OAHOT35A");
    const std::vector<Posting> j = bank.journal();
    // One line, the close of the group's voucher, and the F entry that ends the posting.
    ASSERT_EQ(j.size(), 3u);
    const std::string& l = j[0].line;
    EXPECT_EQ(l.substr(0, 104), std::string("0001") + "000" + "001001" + "000000" + "20240305" + "A" + "000008" +
                                    "2101020003" + std::string(20, ' ') + "0000" + "1" +
                                    "MANTENIMIENTO DE CUENTA" + std::string(12, ' '));
    EXPECT_EQ(l.substr(226, 12), "003000000000");
    EXPECT_EQ(l.substr(238, 150), "CARGO DE MANTENIMIENTO INMOVILIZADAS" + std::string(114, ' '));
    // The posting carries both dates: the process date 20240305 as text near the start of the
    // line, and the system date 20240306 packed here.
    EXPECT_EQ(fld::packed_get(fld::CBytes(reinterpret_cast<const std::uint8_t*>(l.data()) + 393, 5), 0, nullptr).str(),
              "20240306")
        << "the date of the posting at 393, one form for every category";
    EXPECT_EQ(fld::packed_get(fld::CBytes(reinterpret_cast<const std::uint8_t*>(l.data()) + 399, 5), 0, nullptr).str(),
              "10203");
    EXPECT_EQ(j[1].kind, 'C');
    EXPECT_EQ(j[2].kind, 'F');
}

TEST(DormantFee, ReportReadsAsExpected) {
    DormantBank bank;
    ca::narrow_lines_per_page.set(bank.ca(), std::int64_t{11});
    bank.insert(dormant("001", "001", 1, "12.00"));
    // A balance equal to the fee counts as taking the whole balance, the same edge as the 5.00 row
    // of the credit check test.
    bank.insert(dormant("001", "001", 2, "5.00"));  // whole balance: "C"
    // The balance must exceed the special fee of 1234567.89; otherwise the charge would be cut
    // down to the balance and the wide amount would not reach the report.
    account::Record big = dormant("001", "001", 3, "9000000.00");
    bank.insert(big);
    bank.insert("OAHOA103", make_special(big, "1234567.89"));  // loses its leading digit on the line
    bank.insert(dormant("001", "001", 4, "-30.00"));            // charged nothing
    // Office 002 starts a new group, and 3.00 is below the fee, so this account is charged 3.00.
    account::Record other = dormant("002", "001", 5, "3.00");    // another group: whole balance
    account::holder_name.set(other, "HUAMAN CCORIMANYA DE LOS ANGELES MARIA");
    bank.insert(other);
    bank.run("OAHOT35A");
    EXPECT_EQ(ca::error_flag.get(bank.ca()), "0") << ca::message_text.str(bank.ca());
    // The first spooled report is compared with a stored text, so a change to any account above
    // needs that text changed as well.
    EXPECT_EXPECTED_OUTPUT(bank.spooled(1), "charges/dormant_fee_report.txt");
}

TEST(DormantFee, AnotherInstitutionEndsTheRunNormally) {
    DormantBank bank;
    account::Record a = dormant("001", "001", 1, "12.00");
    // Apart from the institution this account is due for a charge, with 180 days and 12.00, so the
    // institution alone keeps it out.
    account::institution.set(a, "0002");
    bank.insert(a);
    EXPECT_EQ(bank.run("OAHOT35A"), 0);
    EXPECT_EQ(ca::error_flag.get(bank.ca()), "0");
    EXPECT_TRUE(bank.movements().empty());
    EXPECT_EQ(bank.report_count(), 2) << "an empty report and the note print";
    EXPECT_EQ(bank.spooled(1), "");
}

// Each group of office, currency and product stands or falls by itself: what the first group
// posted survives the failure of the second, and a later run picks up the failed one.
TEST(DormantFee, AFailedGroupIsRolledBackAndTakenUpByTheNextRun) {
    DormantBank bank;
    bank.counter(41);
    account::Record first = dormant("001", "001", 1, "12.00");
    account::blocked_flag.set(first, "S");  // the first group writes no block record
    account::Record second = dormant("002", "001", 2, "12.00");
    bank.insert(first);
    bank.insert(second);
    // The first group's account is already blocked and inserts nothing into OAHOA08, so the
    // failure lands on the second group. Without that flag the first group would meet it instead.
    rm::inject_status("OAHOA08", rm::kInsert, rm::kLocked, 1);
    bank.run("OAHOT35A");
    EXPECT_EQ(ca::error_flag.get(bank.ca()), "1");
    EXPECT_EQ(ca::message_text.str(bank.ca()),
              "OAHOT35A: OAHOA08 funcion 00002 resultado 84 en la cuenta 002-001-000-0000002-2; grupo oficina 002 "
              "moneda 000 producto 001 no cargado ni contabilizado");
    EXPECT_EQ(bank.balance(first), "7.00");
    // The whole record is compared, so a leftover balance, flag or date from the undone charge
    // would be noticed.
    EXPECT_EQ(bank.account(second).view(), second.view()) << "the failed group's account is as before";
    EXPECT_EQ(bank.movements().size(), 1u);
    EXPECT_EQ(bank.records("OAHOA35").size(), 1u);
    EXPECT_EQ(bank.journal().size(), 3u) << "the first group's line and close, and the voucher routine's close";
    EXPECT_EQ(bank.report_count(), 1) << "OAHOR57 is not called after a failure";

    // Cleared so that the check after the second run cannot pick up the 1 left by the first.
    ca::error_flag.set(bank.ca(), "0");
    bank.run("OAHOT35A");
    EXPECT_EQ(ca::error_flag.get(bank.ca()), "0") << ca::message_text.str(bank.ca());
    // A second charge would leave 2.00. The blocked flag is not what prevents it, since this
    // account carried the flag before the first run and was charged then.
    EXPECT_EQ(bank.balance(first), "7.00") << "not charged twice";
    EXPECT_EQ(bank.balance(second), "7.00");
    EXPECT_EQ(bank.records("OAHOA08").size(), 1u);
    // The first group took 000042 and the retried group takes 000043, so the failed attempt used
    // up no number.
    EXPECT_EQ(field(bank.movements().back(), 51, 6), "000043");
}

}  // namespace
