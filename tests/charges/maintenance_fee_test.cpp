// The monthly maintenance fee OAHOT32A: the fee rule, what a charge writes,
// the pending fee, the run's operation number, the group vouchers and the
// report, and what a failure leaves.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "testkit/expected_output.h"
#include "charges_kit.h"
#include "layouts/common_area.h"
#include "layouts/fee_records.h"
#include "layouts/ledger_copy_record.h"
#include "layouts/movement_record.h"
#include "platform/rm/btrieve.h"
#include "procedures/maintenance_fee.h"

using namespace vq;
using namespace vq::charges_kit;

namespace {

// --- The fee rule -------------------------------------------------------------

TEST(FeeRule, TheFirstRangeThatHoldsTheBalanceGivesTheFee) {
    struct Case {
        const char* what;
        // A range is lower bound, upper bound, rate in percent and fixed fee. A rate above zero
        // takes its share of the balance; a rate of zero takes the fixed fee.
        std::initializer_list<Range> ranges;
        const char* balance;
        const char* fee;
    };
    // The overlap case tells the ranges apart by amount: at 180.00 the second would give 2 %, or
    // 3.60, so 5.00 can come from the first alone. The pair of zero bounds hides a range that
    // would give 7.00. At 0.125 %, 8765.43 gives 10.9567, which is cut to 10.95 where rounding
    // would give 10.96.
    const Case cases[] = {
        {"lower bound inclusive", {{"100.00", "500.00", "0", "3.00"}}, "100.00", "3.00"},
        {"upper bound inclusive", {{"100.00", "500.00", "0", "3.00"}}, "500.00", "3.00"},
        {"below the range", {{"100.00", "500.00", "0", "3.00"}}, "99.99", "0.00"},
        {"overlapping ranges: the first wins",
         {{"0.01", "200.00", "0", "5.00"}, {"150.00", "900.00", "2", "0"}},
         "180.00",
         "5.00"},
        {"the second range", {{"0.01", "99.99", "0", "5.00"}, {"100.00", "900.00", "1", "0"}}, "250.00", "2.50"},
        {"both bounds zero ends the search", {{"0", "0", "0", "0"}, {"0.01", "900.00", "0", "7.00"}}, "250.00",
         "0.00"},
        {"rate zero: the fixed fee", {{"0.01", "900.00", "0", "6.40"}}, "250.00", "6.40"},
        {"rate zero and fixed zero", {{"0.01", "900.00", "0", "0"}}, "250.00", "0.00"},
        {"a computed fee is cut, not rounded", {{"0.01", "900.00", "1", "0"}}, "123.90", "1.23"},
        {"a fractional rate", {{"0.01", "90000.00", "0.125", "0"}}, "8765.43", "10.95"},
        {"no table: every range zero", {}, "250.00", "0.00"},
    };
    for (const Case& k : cases) {
        const fee_table::Record t = make_table("001", "000", k.ranges);
        EXPECT_EQ(maintenance_fee::fee_from_table(t, d(k.balance)), d(k.fee)) << k.what;
    }
    // A special fee stored as -4.00 is charged as 4.00. Without the change of sign, taking it from
    // the balance would raise the balance.
    EXPECT_EQ(maintenance_fee::special_fee_charged(make_special(make_account("001", "001", "000", 1, "1"), "-4.00")),
              d("4.00"));
}

// --- The run --------------------------------------------------------------------

constexpr const char* kLedger1 = "2101010001";
// In the vouchers below, the fees of category 1 accounts land on this second ledger account and
// the others on the first.
constexpr const char* kLedger2 = "2101010002";

// Office 001, product 001 in soles: the charged, pending and passed-over
// accounts; office 001, product 001 in dollars; office 002, product 003 of
// a fixed-term class, passed over.
struct ActiveBank : Bank {
    // The members hold the state before the run, so tests can compare them with the stored
    // accounts afterwards.
    account::Record a1 = make_account("001", "001", "000", 1, "250.00");     // 1 % of the balance: 2.50
    account::Record a2 = make_account("001", "001", "000", 2, "5.00");       // fee 5.00: pending
    account::Record a3 = make_account("001", "001", "000", 3, "123.90");     // 1.239 cut to 1.23, category 1
    account::Record a4 = make_account("001", "001", "000", 4, "80.00");      // next period end 99990001
    // These two dates sit on either side of a limit: with 99990001 the 80.00 stays untouched, with
    // 99990000 the fixed fee of 5.00 is taken and 75.00 remains.
    account::Record a5 = make_account("001", "001", "000", 5, "80.00");      // next period end 99990000
    // The table would give 1 % of 300.00, that is 3.00, so a charge of 4.00 shows that the special
    // fee took its place.
    account::Record a6 = make_account("001", "001", "000", 6, "300.00");     // special fee -4.00, copy asked
    account::Record a7 = make_account("001", "001", "000", 7, "300.00");     // exempt
    account::Record a8 = make_account("001", "001", "002", 8, "40.00");      // dollars: fixed 1.50
    // Product 003 gets a product record and a table with a fixed 5.00 below, so an unchanged
    // 700.00 points to the class and not to a missing table.
    account::Record a9 = make_account("002", "003", "000", 9, "700.00");     // fixed-term class: passed over
    // `copy_in_dollars`: the ledger copy is asked by the dollar account
    // instead of the soles one.
    explicit ActiveBank(bool copy_in_dollars = false) {
        office("001", "AGENCIA MIRAFLORES");
        office("002", "AGENCIA SAN ISIDRO");
        currency("002", "DOLARES AMERICANOS");
        insert("OAHOA01", make_product("001", "000", "5.00", kLedger1, kLedger2));
        insert("OAHOA01", make_product("001", "002", "1.50", "2102010001", "2102010002"));
        insert("OAHOA01", make_product("003", "000", "5.00", kLedger1, kLedger2));
        insert("OAHOA50", make_class("001", "01", "AHORRO CORRIENTE"));
        insert("OAHOA50", make_class("003", "02", "PLAZO FIJO"));
        insert("OAHOA11", make_table("001", "000", {{"0.01", "99.99", "0", "5.00"}, {"100.00", "999999999.99", "1", "0"}}));
        insert("OAHOA11", make_table("001", "002", {{"0.01", "999999999.99", "0", "1.50"}}));
        insert("OAHOA11", make_table("003", "000", {{"0.01", "999999999.99", "0", "5.00"}}));
        // The account fields are set first and the records inserted at the end, so that the stored
        // accounts carry these settings.
        account::category.set(a3, "1");
        account::next_period_end_date.set(a4, std::int64_t{99990001});
        account::next_period_end_date.set(a5, std::int64_t{99990000});
        // One account asks for a ledger copy, a6 in soles or a8 in dollars. The failure test picks
        // a8: a fault on OAHOA06 then strikes the second group, after the first is committed.
        account::ledger_copy_switch.set(copy_in_dollars ? a8 : a6, "S");
        account::fee_exemption_flag.set(a7, "S");
        insert("OAHOA103", make_special(a6, "-4.00"));
        for (const auto* a : {&a1, &a2, &a3, &a4, &a5, &a6, &a7, &a8, &a9}) insert(*a);
    }
    std::string balance(const account::Record& a) { return account::balance.get(account(a)).str(); }
};

// The bytes of a packed 8-byte amount with sign C, and of a 5-byte stamp.
std::string packed8(std::int64_t cents) {
    // Takes cents from zero up to 15 digits. A minus sign would be packed as if it were a digit,
    // and a longer number would make the unsigned padding count wrap round.
    std::string digits = std::to_string(cents);
    digits = std::string(15 - digits.size(), '0') + digits + "C";
    std::string out;
    // Two characters fill one byte, high half first, and the sign takes the last low half. For 500
    // the text is 000000000000500C and the bytes end in 50 0C.
    for (std::size_t i = 0; i < 16; i += 2)
        out += static_cast<char>(((digits[i] - '0') << 4) | (digits[i + 1] == 'C' ? 0xC : digits[i + 1] - '0'));
    return out;
}
// Nine digits and a closing F fill five bytes: 42 becomes 000000042 and then 00 00 00 04 2F. The
// value must be zero or more, with at most nine digits.
std::string stamp5(std::int64_t v) {
    std::string digits = std::to_string(v);
    digits = std::string(9 - digits.size(), '0') + digits;
    std::string out;
    for (std::size_t i = 0; i < 8; i += 2) out += static_cast<char>(((digits[i] - '0') << 4) | (digits[i + 1] - '0'));
    out += static_cast<char>(((digits[8] - '0') << 4) | 0xF);
    return out;
}
// The clock's day is 20240306 while the run dates its records 20240305, so the byte comparisons
// notice if one is written for the other.
const std::string kUser = stamp5(42), kStation = stamp5(7), kClockDay = stamp5(20240306);

TEST(MaintenanceFee, ChargesLeavesPendingAndPassesOver) {
    ActiveBank bank;
    // The counter holds the last number given out, so this run draws 42.
    bank.counter(41);
    EXPECT_EQ(bank.run("OAHOT32A"), 0);
    EXPECT_EQ(ca::error_flag.get(bank.ca()), "0") << ca::message_text.str(bank.ca());

    struct Case {
        const account::Record* a;
        const char* balance_after;
    };
    // The fees taken are 2.50 from a1, 1.23 from a3, 5.00 from a5, 4.00 from a6 and 1.50 from a8.
    // The other four keep their opening balance, each for a different reason: pending fee, period
    // end date, exemption and class.
    const Case cases[] = {{&bank.a1, "247.50"}, {&bank.a2, "5.00"},   {&bank.a3, "122.67"},
                          {&bank.a4, "80.00"},  {&bank.a5, "75.00"},  {&bank.a6, "296.00"},
                          {&bank.a7, "300.00"}, {&bank.a8, "38.50"},  {&bank.a9, "700.00"}};
    for (const Case& k : cases)
        EXPECT_EQ(bank.balance(*k.a), k.balance_after) << account::display_key(*k.a);

    const auto pending = bank.records("OAHOA62");
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0], std::string(account::key.get(bank.a2)) + "20240305" + packed8(500) + kUser + kStation +
                              "1" + stamp5(1020304) + kClockDay)
        << "a balance equal to the fee is left pending";
    EXPECT_EQ(bank.account(bank.a2).view(), bank.a2.view()) << "a pending fee leaves the account as it was";

    std::vector<std::string> charged;
    // In a movement the account key fills the first 21 bytes, the operation number is at 51 and
    // the packed amount at 105.
    for (const std::string& m : bank.movements())
        charged.push_back(field(m, 0, 21) + " " + amount_at(m, 105) + " " + field(m, 51, 6));
    const std::vector<std::string> expected = {
        std::string(account::key.get(bank.a1)) + " 2.50 000042", std::string(account::key.get(bank.a3)) + " 1.23 000042",
        std::string(account::key.get(bank.a5)) + " 5.00 000042", std::string(account::key.get(bank.a6)) + " 4.00 000042",
        std::string(account::key.get(bank.a8)) + " 1.50 000042"};
    EXPECT_EQ(charged, expected) << "one operation number, the counter's next, on every movement";
    const auto notes = bank.records("OAHOA35");
    // The five notes match the five charges; the pending fee of a2 gets none. Their operation
    // number is at 129, after the 21-byte key, 80 bytes of account data, the 8-byte amount and the
    // 20-character currency name.
    ASSERT_EQ(notes.size(), 5u);
    for (const std::string& n : notes) EXPECT_EQ(field(n, 129, 6), "000042");
    EXPECT_EQ(field(bank.records("OPERA05")[0], 11, 6), "000042");

    // The notes were printed at the end, under the ordinary title.
    EXPECT_EQ(bank.report_count(), 2);
    // Report 1 is the fee report and report 2 the notes. The note prints the operation number in
    // five digits, so 000042 appears as 00042.
    EXPECT_NE(bank.spooled(2).find("NOTA CARGO :     00042"), std::string::npos);
    EXPECT_EQ(bank.run_log("Oahot32a").size(), 1u);
    EXPECT_EQ(ca::current_program_name.get(bank.ca()), "OAHOT32A" + std::string(27, ' '));
}

TEST(MaintenanceFee, TheChargeWritesTheMovementLedgerCopyAccountAndNote) {
    // No counter is stored here, so the run starts the year's numbering and the records below
    // carry 000001.
    ActiveBank bank;
    EXPECT_EQ(bank.run("OAHOT32A"), 0);
    const std::string key(account::key.get(bank.a6));
    std::string movement, copy, note;
    for (const std::string& m : bank.movements())
        if (m.compare(0, 21, key) == 0) movement = m;
    // The loop keeps the last copy it meets; the count of one checked further down makes that the
    // sole copy.
    for (const std::string& c : bank.records("OAHOA06")) copy = c;
    for (const std::string& n : bank.records("OAHOA35"))
        if (n.compare(0, 21, key) == 0) note = n;

    EXPECT_EQ(movement, key + "20240305" + "24585800" + "000" + "26" + "4" + "00" + "000000" + "000001" + "000" +
                            std::string(45, ' ') + packed8(400) + "00000000" + "20240305" +
                            "MANTENIMIENTO DE CUENTA  " + "2" + kUser + kStation + "1" + kClockDay);
    // Two amounts stand side by side: the fee of 4.00 and the balance left after it, 300.00 - 4.00
    // = 296.00.
    EXPECT_EQ(copy, key + "20240305" + "01020304" + "001" + "26" + "400" + "0000" + "000001" + "000" +
                        std::string(30, ' ') + packed8(400) + packed8(29600) + "00000000" + "1" + kUser + kStation +
                        "1" + kClockDay);
    EXPECT_EQ(bank.records("OAHOA06").size(), 1u) << "only the account whose marker asks for it";
    // The 80 bytes after the key are taken over unchanged from the account record. Unlike the
    // movement, the note's stamp has no marker "1" between station and day.
    EXPECT_EQ(note, key + std::string(bank.a6.view().substr(21, 80)) + packed8(400) + "SOLES" + std::string(15, ' ') + "000001" +
                        "S/." + "20240305" + "AHORRO CORRIENTE" + std::string(14, ' ') + kUser + kStation + kClockDay);

    const account::Record after = bank.account(bank.a6);
    EXPECT_EQ(account::ledger_copy_switch.get(after), "L") << "the marker 'S' is stored as 'L'";
    // From offset 0x19d to the end the account holds its 21-byte stamp: user, station and time of
    // five bytes each, the marker and the day.
    EXPECT_EQ(std::string(after.view().substr(0x19d)), kUser + kStation + stamp5(1020304) + "1" + kClockDay);

    EXPECT_EQ(bank.records("OPERA05").size(), 1u) << "a counter absent for the year is inserted";
    EXPECT_EQ(field(bank.records("OPERA05")[0], 0, 17), "0001   2024000001");
    // The whole map is compared, so an image of any other file fails the test. Kind 01 goes with
    // the five account updates, kind 00 with the inserted records, the new counter among them.
    const std::map<std::string, int> images = {{"OAHOA02 01", 5}, {"OAHOA04 00", 5}, {"OAHOA06 00", 1},
                                               {"OAHOA62 00", 1}, {"OPERA05 00", 1}};
    EXPECT_EQ(bank.images(), images) << "every write imaged but the notes";
}

// One voucher per group: a line per total, exactly one FCONR96.
TEST(MaintenanceFee, EachGroupPostsOneVoucher) {
    struct Case {
        const char* what;
        const char* ledger1;
        const char* ledger2;
        const char* category_of_second;  // the second account's category
        std::vector<std::string> calls;  // "L ledger amount", "C"
    };
    // The fees are 1 % of 250.00 and of 300.00, so 2.50 and 3.00. In category 0 the second joins
    // the first total, 5.50. A blank second ledger account drops its line but keeps the voucher; a
    // blank first one drops lines and close alike, even with 3.00 on the second total.
    const Case cases[] = {
        {"both totals", kLedger1, kLedger2, "1", {"L 2101010001 2.50", "L 2101010002 3.00", "C"}},
        {"first total only", kLedger1, kLedger2, "0", {"L 2101010001 5.50", "C"}},
        {"second ledger blank", kLedger1, "", "1", {"L 2101010001 2.50", "C"}},
        {"first ledger blank: nothing posted", "", kLedger2, "1", {}},
    };
    for (const Case& k : cases) {
        Bank bank;
        bank.counter(0);
        bank.insert("OAHOA01", make_product("001", "000", "5.00", k.ledger1, k.ledger2));
        bank.insert("OAHOA50", make_class("001", "01", "AHORRO CORRIENTE"));
        bank.insert("OAHOA11", make_table("001", "000", {{"0.01", "999999.99", "1", "0"}}));
        account::Record first = make_account("001", "001", "000", 1, "250.00");
        account::Record second = make_account("001", "001", "000", 2, "300.00");
        account::category.set(second, k.category_of_second);
        bank.insert(first);
        bank.insert(second);
        bank.run("OAHOT32A");
        std::vector<std::string> calls;
        for (const Posting& p : bank.journal()) {
            if (p.kind == 'L') calls.push_back("L " + p.ledger() + " " + p.amount());
            if (p.kind == 'C') calls.push_back("C");
        }
        EXPECT_EQ(calls, k.calls) << k.what;
        EXPECT_NE(bank.spooled(1).find("TOTAL" + std::string(10, ' ') + "N\xA7 CUENTAS"), std::string::npos)
            << k.what << ": the total line is printed whatever was posted";
    }
}

TEST(MaintenanceFee, TheVoucherLineOfAGroup) {
    ActiveBank bank;
    bank.counter(41);
    bank.run("OAHOT32A");
    const auto j = bank.journal();
    ASSERT_FALSE(j.empty());
    const std::string& line = j[0].line;
    // The amount is the soles total on the first ledger account: 2.50 + 5.00 + 4.00 = 11.50. The
    // 1.23 of a3, category 1, goes to the next line. The seven zero bytes and 0F after it are a
    // packed zero signed F, which packed8, always ending in C, cannot build.
    const std::string expected = std::string("0001") + "000" + "001001" + "000000" + "20240305" + "A" + "000042" +
                                 "2101010001" + std::string(20, ' ') + "0000" + "1" + "MANTENIMIENTO DE CUENTA" +
                                 std::string(12, ' ') + packed8(1150) + std::string(7, '\0') + "\x0f" + "0000" +
                                 std::string(10, '0') + "0000" + "000000" + "0000000" + std::string(20, ' ') +
                                 std::string(10, '0') + kUser + std::string(17, '0') + std::string(23, ' ') +
                                 "003000" + "000000" + "CARGO DE MANTENIMIENTO" + std::string(128, ' ') + kStation +
                                 stamp5(20240306) + "1" + stamp5(10203);
    EXPECT_EQ(line, expected) << "the date of the posting at 393, its time at 399";
    // The group in dollars, then the closes.
    std::vector<std::string> kinds;
    // The soles group posts two lines and a close. The dollar group has no category 1 account,
    // hence one line and a close. The single F comes after both groups.
    for (const Posting& p : j) kinds.push_back(std::string(1, p.kind) + (p.kind == 'L' ? " " + p.ledger() : ""));
    EXPECT_EQ(kinds, (std::vector<std::string>{"L 2101010001", "L 2101010002", "C", "L 2102010001", "C", "F"}));
}

TEST(MaintenanceFee, ReportReadsAsExpected) {
    ActiveBank bank;
    ca::narrow_lines_per_page.set(bank.ca(), std::int64_t{12});
    for (long n = 10; n <= 13; ++n) bank.insert(make_account("001", "001", "000", n, "900.00"));
    // The dollar table would give a fixed 1.50; the special fee replaces it. Its positive sign
    // also contrasts with the -4.00 of a6.
    account::Record rich = make_account("001", "001", "002", 14, "250000000.00");  // a special fee of millions
    bank.insert(rich);
    bank.insert("OAHOA103", make_special(rich, "1234567.89"));
    bank.run("OAHOT32A");
    EXPECT_EXPECTED_OUTPUT(bank.spooled(1), "charges/maintenance_fee_report.txt");
}

TEST(MaintenanceFee, AnEmptyAccountFileEndsSilentlyWithoutNotes) {
    Bank bank;
    EXPECT_EQ(bank.run("OAHOT32A"), 0);
    EXPECT_EQ(ca::error_flag.get(bank.ca()), "0");
    EXPECT_EQ(bank.report_count(), 1) << "the fee report only; OAHOR57 is not called";
    EXPECT_EQ(bank.spooled(1), "");
    EXPECT_EQ(bank.run_log("Oahot32a").size(), 1u);
}

// A failure rolls the group in progress back, names it, and a run started
// again takes up the groups not committed.
TEST(MaintenanceFee, AFailedGroupIsRolledBackAndTakenUpByTheNextRun) {
    ActiveBank bank(true);
    bank.counter(41);
    // The dollar group's ledger copy is refused: the soles group's charges
    // and pending fee are committed, the dollar group's movement, account
    // update and note rolled back with it.
    rm::inject_status("OAHOA06", rm::kInsert, rm::kLocked, 1);
    bank.run("OAHOT32A");
    EXPECT_EQ(ca::error_flag.get(bank.ca()), "1");
    // Function 00002 is the insert and result 84 the injected lock, so the text gives the file,
    // the call, the account and the group to look at.
    EXPECT_EQ(ca::message_text.str(bank.ca()),
              "OAHOT32A: OAHOA06 funcion 00002 resultado 84 en la cuenta 001-001-002-0000008-8; grupo oficina 001 "
              "moneda 002 producto 001 no cargado ni contabilizado");
    EXPECT_EQ(bank.balance(bank.a1), "247.50") << "the first group stays committed";
    EXPECT_EQ(bank.account(bank.a8).view(), bank.a8.view()) << "the failed group's account is as before";
    // The four are a1, a3, a5 and a6 of the committed soles group.
    EXPECT_EQ(bank.movements().size(), 4u);
    EXPECT_EQ(bank.records("OAHOA35").size(), 4u);
    EXPECT_EQ(bank.records("OAHOA62").size(), 1u);
    std::vector<std::string> ledgers;
    for (const Posting& p : bank.journal())
        if (p.kind == 'L') ledgers.push_back(p.ledger());
    EXPECT_EQ(ledgers, (std::vector<std::string>{kLedger1, kLedger2})) << "no voucher of the failed group";
    EXPECT_EQ(bank.report_count(), 1) << "OAHOR57 is not called after a failure";
    EXPECT_EQ(bank.spooled(1).find("00008-8"), std::string::npos) << "the failed group's lines are not reported";
    EXPECT_NE(bank.spooled(1).find("00001-1"), std::string::npos);
    EXPECT_EQ(bank.run_log("Oahot32a").size(), 1u) << "the run log records the failed run";

    // The flag still holds the first run's "1"; it is cleared so that the check after the second
    // run speaks of that run alone.
    ca::error_flag.set(bank.ca(), "0");
    bank.run("OAHOT32A");
    EXPECT_EQ(ca::error_flag.get(bank.ca()), "0") << ca::message_text.str(bank.ca());
    // A second charge would take 1 % of 247.50, cut to 2.47, and leave 245.03.
    EXPECT_EQ(bank.balance(bank.a1), "247.50") << "a committed group is not charged twice";
    EXPECT_EQ(bank.balance(bank.a8), "38.50");
    EXPECT_EQ(bank.movements().size(), 5u);
    EXPECT_EQ(bank.records("OAHOA62").size(), 1u) << "the day's pending fee is not written twice";
    EXPECT_EQ(bank.records("OAHOA06").size(), 1u);
    // The journal spans both runs, so the list is built again from its start. The soles ledger
    // accounts must still appear once, ahead of the dollar one.
    ledgers.clear();
    for (const Posting& p : bank.journal())
        if (p.kind == 'L') ledgers.push_back(p.ledger());
    EXPECT_EQ(ledgers, (std::vector<std::string>{kLedger1, kLedger2, "2102010001"}));
    // The first run's number, 42, was committed with its soles group and is not given out again,
    // so the dollar charge carries 43.
    EXPECT_EQ(field(bank.movements().back(), 51, 6), "000043") << "the second run draws its own number";
    EXPECT_EQ(bank.report_count(), 3) << "the second run's report and its notes";
}

TEST(MaintenanceFee, AFailedCounterStopsTheRunBeforeAnyCharge) {
    struct Case {
        int op;  // injected: the next call of it answers `status`; -1 none
        int status;
        std::int64_t stored;  // -1: no counter
        const char* message;
    };
    // Three rows make the read, the update and the insert of the counter fail in turn. The insert
    // needs a year without a counter, hence -1. The last row injects nothing: after 999999 the
    // next number would not fit in six digits. The key in these messages is the counter's, not an
    // account's.
    const Case cases[] = {
        {rm::kGetEqual, rm::kLocked, 41, "OAHOT32A: OPERA05 funcion 00005 resultado 84 en la cuenta 0001   2024"},
        {rm::kUpdate, rm::kConflict, 41, "OAHOT32A: OPERA05 funcion 00003 resultado 80 en la cuenta 0001   2024"},
        {rm::kInsert, rm::kIoError, -1, "OAHOT32A: OPERA05 funcion 00002 resultado 2 en la cuenta 0001   2024"},
        {-1, 0, 999999, "OAHOT32A: OPERA05 numeracion de operaciones agotada (999999) para 0001   2024"},
    };
    for (const Case& k : cases) {
        ActiveBank bank;
        // The counter is stored before the fault is armed, so that the one faulty answer meets the
        // run's own call and not this preparation.
        if (k.stored >= 0) bank.counter(k.stored);
        if (k.op >= 0) rm::inject_status("OPERA05", k.op, k.status, 1);
        bank.run("OAHOT32A");
        EXPECT_EQ(ca::error_flag.get(bank.ca()), "1") << k.message;
        EXPECT_EQ(ca::message_text.str(bank.ca()),
                  std::string(k.message) +
                      "; grupo oficina 001 moneda 000 producto 001 no cargado ni contabilizado");
        // Zero movements covers the dollar group as well: the run does not go on to it after the
        // failure.
        EXPECT_EQ(bank.movements().size(), 0u);
        EXPECT_EQ(bank.records("OAHOA62").size(), 0u) << "the pending fee of the group is rolled back too";
        EXPECT_EQ(bank.balance(bank.a1), "250.00");
    }
}

}  // namespace
