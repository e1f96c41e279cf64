// The deposit-insurance fund charge: the base OAHOR97, the report, charge
// check and vouchers OAHOR98, the notes OAHOR99 and the charge posting
// OAHOR100, each step calling the next.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "charges_kit.h"
#include "layouts/accounting_records.h"
#include "layouts/common_area.h"
#include "layouts/deposit_insurance_records.h"
#include "layouts/fee_records.h"
#include "layouts/ledger_copy_record.h"
#include "layouts/movement_record.h"
#include "modules/accounting/journal.h"
#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"
#include "programa/charges/deposit_insurance.h"
#include "testkit/expected_output.h"
#include "testkit/testkit.h"

using namespace vq;
using namespace vq::charges_kit;

namespace {

// The counterpart takes the second line of every voucher checked here. The alternate account
// replaces the product's ledger account on the first line when the clients are not charged.
constexpr const char* kCounterpart = "2911010101";
constexpr const char* kAlternate = "4511090101";

// Gives the field accessors a byte range over the string's own memory, so the string has to
// outlive the use of the result.
fld::CBytes bytes(const std::string& s) { return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}; }

// The parameter block handed to the chain as its second argument. By default it charges clients,
// posts vouchers, takes every office (filter "000") and leaves the voucher number zero, so that a
// number is drawn from the counter. The chain also writes to it: the last number drawn stays
// there, so a block that has been used is no longer in its starting state.
struct Block {
    fsd_block::Record b;
    explicit Block(const char* client = "S", const char* vouchers = "S") {
        b.fill(' ');
        fsd_block::rate.set(b, d("0.4500"));
        fsd_block::voucher_switch.set(b, vouchers);
        fsd_block::voucher_kind.set(b, "F");
        fsd_block::voucher_number.set(b, std::int64_t{0});
        fsd_block::counterpart_ledger.set(b, kCounterpart);
        fsd_block::insured_limit.set(b, d("100000.00"));
        fsd_block::client_charge.set(b, client);
        fsd_block::office_filter.set(b, "000");
        fsd_block::alternate_ledger.set(b, kAlternate);
    }
};

movement::Record make_movement(const account::Record& a, const char* date, const char* amount, bool debit) {
    // The time is static and rises with every call, so two movements of one account on the same
    // date never carry the same time, even across tests.
    static int time = 10000000;
    movement::Record m;
    m.fill(' ');
    movement::account_key.set(m, account::key.get(a));
    movement::movement_date.set(m, d(date));
    movement::movement_time.set(m, std::int64_t{++time});
    movement::office.set(m, "000");
    movement::movement_code.set(m, debit ? "04" : "05");
    movement::amount.set(m, d(amount));
    movement::debit_credit_class.set(m, debit ? movement::kDebit : movement::kCredit);
    return m;
}

// Builds a work record directly, so a test can start at a later step without running the base. The
// averages and the two older balances are fixed figures and do not agree with the account's
// balance; only the charges are meant to be varied. A soles account gives its charge in the third
// argument, a dollar account passes "0" there and gives its charge in own_charge.
deposit_insurance::Record make_work(const account::Record& a, const char* charge, const char* own_charge = "0") {
    deposit_insurance::Record r;
    r.fill(0);
    using namespace deposit_insurance;
    account_key.set(r, account::key.get(a));
    closing_balance.set(r, account::balance.get(a));
    month_end_3.set(r, std::int64_t{20231231});
    month_end_2.set(r, std::int64_t{20240131});
    month_end_1.set(r, std::int64_t{20240229});
    base_balance_3.set(r, d("300.00"));
    base_balance_2.set(r, d("200.00"));
    base_balance_1.set(r, account::balance.get(a));
    own_balance_3.set(r, d("30.00"));
    own_balance_2.set(r, d("20.00"));
    own_balance_1.set(r, d("10.00"));
    average_base.set(r, d("250.00"));
    own_average_base.set(r, d("25.00"));
    fsd_amount.set(r, d(charge));
    own_fsd_amount.set(r, d(own_charge));
    // Written with its namespace because exchange_rate is also the name of the rate file's layout
    // namespace, and the bare name would be ambiguous under the using directive.
    deposit_insurance::exchange_rate.set(r, d("0"));
    return r;
}

// The fixture bank with the chain's reference records: products 001, 002
// and 011 in soles, 001 in dollars, each with its first ledger account.
struct InsuranceBank : Bank {
    // The process date is set before any step runs because the month ends, the days of interest
    // and the year of the voucher counter follow from it.
    explicit InsuranceBank(const char* process_date = kProcessDate) {
        ca::process_date.set(ca(), d(process_date));
        office("001", "OFICINA PRINCIPAL");
        office("002", "AGENCIA MIRAFLORES");
        currency("002", "DOLARES AMERICANOS");
        for (const char* p : {"001", "002", "011"}) {
            // The product code ends the ledger account, so product 011 posts to 14110011 and a
            // voucher line shows which product it came from.
            insert("OAHOA01", make_product(p, "000", "0", (std::string("14110") + p).c_str(), "1412"));
            insert("OAHOA50", make_class(p, "01", (std::string("AHORRO PRODUCTO ") + p).c_str()));
        }
        insert("OAHOA01", make_product("001", "002", "0", "1421001", "1422"));
        // Product 005 belongs to class 02, the fixed term. The base step passes such accounts
        // over, while the charge step, given a work record for one, adjusts its interest by its
        // own rule.
        insert("OAHOA01", make_product("005", "000", "0", "1415005", "1416"));
        insert("OAHOA50", make_class("005", "02", "PLAZO FIJO"));
    }
    // Returns the account as it was stored, before any step changed it. Tests use the copy as a
    // key to read the account again and as the state to compare with.
    account::Record add(const char* office, const char* product, const char* currency, long number,
                        const char* balance) {
        account::Record a = make_account(office, product, currency, number, balance);
        insert(a);
        return a;
    }
    // Runs `program` with the common area and the block, and cancels it.
    int run_chain(const char* program, Block& block) {
        // The program calls the following steps itself, so naming an early one runs the rest of
        // the chain as well. The block is passed as an area of storage, which lets the caller read
        // back what the steps left in it.
        const int rc = host::call(program, {ca().area(), call_args::area(block.b.span())});
        host::cancel(program);
        return rc;
    }
    std::vector<std::string> work() { return records("OAHOA44"); }
    std::string flag() { return std::string(ca::error_flag.get(ca())); }
    std::string message() { return ca::message_text.str(ca()); }
    // Keeps only the voucher lines, kind 'L', in journal order. The closes are counted apart by
    // closes(): 'C' for a voucher, 'F' for the posting routine.
    std::vector<Posting> lines() {
        std::vector<Posting> out;
        for (const Posting& p : journal())
            if (p.kind == 'L') out.push_back(p);
        return out;
    }
    int closes(char kind) {
        int n = 0;
        for (const Posting& p : journal()) n += p.kind == kind;
        return n;
    }
};

std::string amount(const std::string& record, std::size_t offset) { return amount_at(record, offset); }

}  // namespace

// --- Month ends -----------------------------------------------------------------

TEST(DepositInsuranceBase, MonthEndsReachBackOverYearsAndLeapDays) {
    // The ends are listed from the latest back, M-1 first, and the day of the process date plays
    // no part. 2000 is a leap year and 1900 is not, since a century year must divide by 400; so
    // the runs in March give 20000229 and 19000228.
    struct Case {
        const char* process;
        std::array<std::string, 3> ends;
    } cases[] = {
        {"20230210", {"20230131", "20221231", "20221130"}},
        {"20240312", {"20240229", "20240131", "20231231"}},
        {"20000315", {"20000229", "20000131", "19991231"}},
        {"19000301", {"19000228", "19000131", "18991231"}},
        {"20241001", {"20240930", "20240831", "20240731"}},
    };
    for (const Case& c : cases) EXPECT_EQ(insurance::month_ends(c.process), c.ends) << c.process;
}

// --- OAHOR97 --------------------------------------------------------------------

// The balances rebuilt backwards from the current balance and the
// movements: credit 50.00 after M-1, debit 20.00 on the leap day (M-1),
// credit 100.00 in M-2; a movement before M-3 is not counted.
TEST(DepositInsuranceBase, RebuildsTheMonthEndBalancesFromTheMovements) {
    // Going back from 1000.00, the credit of 50.00 after M-1 is taken off, giving 950.00 at the
    // end of February. The debit of 20.00 is put back for 970.00 at the end of January, and the
    // credit of 100.00 taken off for 870.00 at the end of December. The average is 2790.00 / 3 =
    // 930.00. The movement of November 30 is already inside the December balance; counting it
    // would give 863.00.
    InsuranceBank bank("20240312");
    const account::Record a = bank.add("001", "001", "000", 1, "1000.00");
    bank.insert("OAHOA04", make_movement(a, "20240305", "50.00", false));
    bank.insert("OAHOA04", make_movement(a, "20240229", "20.00", true));
    bank.insert("OAHOA04", make_movement(a, "20240115", "100.00", false));
    bank.insert("OAHOA04", make_movement(a, "20231130", "7.00", false));
    const account::Record quiet = bank.add("001", "001", "000", 2, "80.00");
    bank.add("001", "001", "000", 3, "0.00");                    // zero balance: passed over
    account::Record closed = make_account("001", "001", "000", 4, "15.00");
    // The date 99999999 marks a closed account. It is passed over although its balance is still
    // 15.00.
    account::next_period_end_date.set(closed, std::int64_t{99999999});
    bank.insert(closed);
    bank.add("001", "005", "000", 5, "900.00");                  // fixed term: passed over
    // With both switches off the report step still runs, but it queues no notes, posts no vouchers
    // and charges nobody, so the work file shows what the base step produced.
    Block block("N", "N");
    bank.run_chain("OAHOR97", block);
    EXPECT_EQ(bank.flag(), "0") << bank.message();

    const std::vector<std::string> w = bank.work();
    ASSERT_EQ(w.size(), 2u);
    using namespace deposit_insurance;
    EXPECT_EQ(w[0].substr(0, 21), std::string(account::key.get(a)));
    // The closing balance is that of the last month end, 950.00, not the current balance of
    // 1000.00.
    EXPECT_EQ(amount(w[0], closing_balance.offset), "950.00");
    EXPECT_EQ(w[0].substr(month_end_3.offset, 8), "20231231");
    EXPECT_EQ(w[0].substr(month_end_2.offset, 8), "20240131");
    EXPECT_EQ(w[0].substr(month_end_1.offset, 8), "20240229");
    EXPECT_EQ(amount(w[0], base_balance_1.offset), "950.00");
    EXPECT_EQ(amount(w[0], base_balance_2.offset), "970.00");
    EXPECT_EQ(amount(w[0], base_balance_3.offset), "870.00");
    EXPECT_EQ(amount(w[0], own_balance_2.offset), "970.00");
    EXPECT_EQ(amount(w[0], average_base.offset), "930.00");
    EXPECT_EQ(amount(w[0], fsd_amount.offset), "4.18") << "930.00 x 0.45 % = 4.185, cut";
    EXPECT_EQ(amount(w[0], own_fsd_amount.offset), "0.00");
    EXPECT_EQ(amount(w[0], deposit_insurance::exchange_rate.offset), "0.00");
    EXPECT_EQ(w[1].substr(0, 21), std::string(account::key.get(quiet)));
    EXPECT_EQ(amount(w[1], base_balance_3.offset), "80.00") << "no movement: every month its balance";
    EXPECT_EQ(bank.run_log("Oahor97").size(), 1u);
    EXPECT_EQ(bank.run_log("Oahor98").size(), 1u) << "the base hands over to the report";
}

TEST(DepositInsuranceBase, OfficeFilterTakesOneOfficeAndZerosTakeEvery) {
    for (const char* filter : {"000", "002"}) {
        // A new bank for each filter, because a second run over the first run's work records would
        // stop on a duplicate account.
        InsuranceBank bank;
        bank.add("001", "001", "000", 1, "100.00");
        bank.add("002", "001", "000", 2, "100.00");
        Block block("N", "N");
        fsd_block::office_filter.set(block.b, filter);
        bank.run_chain("OAHOR97", block);
        EXPECT_EQ(bank.work().size(), std::string_view(filter) == "000" ? 2u : 1u) << filter;
    }
}

// Cap at the insured limit (equal counts as itself, a negative one as
// itself) and the average rounded half away from zero.
TEST(DepositInsuranceBase, CapsAtTheLimitAndRoundsTheAverage) {
    InsuranceBank bank("20240312");
    struct Case {
        const char* balance;
        const char* m1_credit;  // in M-1
        const char* m2_move;    // in M-2
        bool m2_debit;
        const char* average;
        const char* fsd;
    } cases[] = {
        {"33.34", "0.01", "0.00", false, "33.33", "0.14"},        // 33.34 + 33.33 + 33.33 = 100.00
        {"33.34", "0.00", "0.01", false, "33.34", "0.15"},        // 100.01 / 3 = 33.336
        {"-33.34", "0.00", "0.01", true, "-33.34", "-0.15"},      // -100.01 / 3
        {"1500.00", "500.00", "1200.00", false, "600.00", "2.70"},  // 1000 (cap) + 1000 (equal) - 200
    };
    long n = 1;
    for (const Case& c : cases) {
        const account::Record a = bank.add("001", "001", "000", n++, c.balance);
        // A zero in the table means that the account has no movement in that month, so nothing is
        // written for it.
        if (d(c.m1_credit) != d("0")) bank.insert("OAHOA04", make_movement(a, "20240210", c.m1_credit, false));
        if (d(c.m2_move) != d("0")) bank.insert("OAHOA04", make_movement(a, "20240110", c.m2_move, c.m2_debit));
    }
    Block block("N", "N");
    fsd_block::insured_limit.set(block.b, d("1000.00"));
    bank.run_chain("OAHOR97", block);
    const std::vector<std::string> w = bank.work();
    ASSERT_EQ(w.size(), std::size(cases));
    for (std::size_t i = 0; i < w.size(); ++i) {
        EXPECT_EQ(amount(w[i], deposit_insurance::average_base.offset), cases[i].average) << i;
        if (i != 2) {  // the overdrawn account's charge is then limited to its balance by the report step
            EXPECT_EQ(amount(w[i], deposit_insurance::fsd_amount.offset), cases[i].fsd) << i;
        }
    }
}

TEST(DepositInsuranceBase, ConvertsAForeignCurrencyAtTheMonthEndRate) {
    InsuranceBank bank("20240312");
    bank.add("001", "001", "002", 7, "100.00");
    exchange_rate::Record x;
    exchange_rate::institution_code.set(x, kInstitution);
    exchange_rate::currency_code.set(x, "002");
    // This is the only rate on file, dated at the last month end. The balances of all three month
    // ends are converted with it, which is why the M-3 balance is also 374.56.
    exchange_rate::date.set(x, std::int64_t{20240229});
    exchange_rate::rate.set(x, d("3.745678"));
    bank.put_system("FCONA16", x.span());
    Block block("N", "N");
    fsd_block::rate.set(block.b, d("1.0000"));
    bank.run_chain("OAHOR97", block);
    EXPECT_EQ(bank.flag(), "0") << bank.message();
    const std::vector<std::string> w = bank.work();
    ASSERT_EQ(w.size(), 1u);
    using namespace deposit_insurance;
    EXPECT_EQ(amount(w[0], base_balance_1.offset), "374.56") << "100.00 x 3.745678, cut";
    EXPECT_EQ(amount(w[0], base_balance_3.offset), "374.56");
    EXPECT_EQ(amount(w[0], own_balance_1.offset), "100.00");
    EXPECT_EQ(amount(w[0], deposit_insurance::exchange_rate.offset), "3.74");
    EXPECT_EQ(amount(w[0], average_base.offset), "374.56");
    // The balances are converted at the full rate, but the way back divides by the rate as stored,
    // cut to 3.74. Dividing by 3.745678 would give 100.00, so the 100.15 fixes which of the two
    // rates is used.
    EXPECT_EQ(amount(w[0], own_average_base.offset), "100.15") << "374.56 / 3.74 = 100.149";
    EXPECT_EQ(amount(w[0], fsd_amount.offset), "3.74");
    EXPECT_EQ(amount(w[0], own_fsd_amount.offset), "1.00");
}

TEST(DepositInsuranceBase, AMissingRateStopsTheRunWithItsMessage) {
    InsuranceBank bank("20240312");
    // The soles account sorts before the dollar one, so its work record is already written when
    // the missing rate is found. A failed run can therefore leave a partly filled work file.
    bank.add("001", "001", "000", 1, "100.00");
    bank.add("001", "001", "002", 7, "100.00");
    Block block("N", "N");
    bank.run_chain("OAHOR97", block);
    EXPECT_EQ(bank.flag(), "1");
    EXPECT_EQ(std::string(ca::message_code.text(bank.ca())), "000001201");
    EXPECT_NE(bank.message().find("FCONA16"), std::string::npos) << bank.message();
    EXPECT_EQ(bank.work().size(), 1u) << "the records written before stay";
    EXPECT_TRUE(bank.run_log("Oahor98").empty()) << "the report step is not called";
    EXPECT_EQ(bank.run_log("Oahor97").size(), 1u) << "the close-down still writes the run log";
}

TEST(DepositInsuranceBase, ALeftoverWorkRecordStopsTheRunWithTheFlag) {
    InsuranceBank bank;
    const account::Record a = bank.add("001", "001", "000", 1, "100.00");
    // The work file must be empty before the base step. A record for the same account makes the
    // insert (function 2) fail with Btrieve status 5, duplicate key, and the run stops there
    // without calling the report.
    bank.insert("OAHOA44", make_work(a, "1.00"));
    Block block("N", "N");
    bank.run_chain("OAHOR97", block);
    EXPECT_EQ(bank.flag(), "1");
    EXPECT_EQ(bank.message(), "OAHOR97: OAHOA44 funcion 00002 resultado 5 en la cuenta 001-001-000-0000001-1");
    EXPECT_TRUE(bank.run_log("Oahor98").empty());
}

TEST(DepositInsuranceBase, RefusesAClientChargeSwitchOtherThanSOrN) {
    InsuranceBank bank;
    bank.add("001", "001", "000", 1, "100.00");
    // A blank switch is refused before any account is read into the work file, although the
    // voucher switch is valid.
    Block block(" ", "S");
    bank.run_chain("OAHOR97", block);
    EXPECT_EQ(bank.flag(), "1");
    EXPECT_NE(bank.message().find("(S o N)"), std::string::npos) << bank.message();
    EXPECT_TRUE(bank.work().empty());
    EXPECT_TRUE(bank.run_log("Oahor98").empty());
}

// --- OAHOR98 --------------------------------------------------------------------

// The charge becomes the balance when the balance is not above it; closed
// and emptied accounts are neither listed nor noted.
TEST(DepositInsuranceReport, LimitsTheChargeToTheBalance) {
    InsuranceBank bank;
    struct Case {
        const char* balance;
        const char* charge;
        const char* charged;
    } cases[] = {{"10.00", "4.00", "4.00"}, {"4.00", "4.00", "4.00"}, {"3.00", "4.00", "3.00"}};
    long n = 1;
    for (const Case& c : cases) bank.insert("OAHOA44", make_work(bank.add("001", "001", "000", n++, c.balance), c.charge));
    const account::Record zero = bank.add("001", "001", "000", n++, "0.00");
    // Accounts 4 and 5 do have work records, one with a zero balance and one closed, so it is the
    // report step itself that must leave them out. Their holders, TITULAR 4 and TITULAR 5, must
    // not appear in the listing.
    bank.insert("OAHOA44", make_work(zero, "1.00"));
    account::Record closed = make_account("001", "001", "000", n++, "50.00");
    account::next_period_end_date.set(closed, std::int64_t{99999999});
    bank.insert(closed);
    bank.insert("OAHOA44", make_work(closed, "1.00"));
    Block block;
    bank.run_chain("OAHOR98", block);
    EXPECT_EQ(bank.flag(), "0") << bank.message();

    const std::vector<std::string> w = bank.work();
    const std::vector<std::string> notes = bank.records("OAHOA35");
    ASSERT_EQ(notes.size(), 3u);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // The charge as limited is written back to the work record and not just printed, because
        // the posting step reads it from there. The five work records stand in account order, so
        // the first three match the table.
        EXPECT_EQ(amount(w[i], deposit_insurance::fsd_amount.offset), cases[i].charged) << i;
        EXPECT_EQ(amount(notes[i], debit_note::amount.offset), cases[i].charged) << i;
    }
    const std::string report = bank.spooled(1);
    EXPECT_EQ(report.find("TITULAR 4"), std::string::npos);
    EXPECT_EQ(report.find("TITULAR 5"), std::string::npos);
    EXPECT_NE(report.find("TITULAR 3"), std::string::npos);
    // The chain went on: notes printed, the charge posted.
    EXPECT_EQ(bank.report_count(), 2);
    // The account built here with balance "0" serves as a key for the read; the stored balance is
    // 10.00 - 4.00 = 6.00.
    EXPECT_EQ(account::balance.get(bank.account(make_account("001", "001", "000", 1, "0"))), d("6.00"));
    const account::Record emptied = bank.account(make_account("001", "001", "000", 2, "0"));
    EXPECT_EQ(account::balance.get(emptied), d("0.00"));
    // A charge that takes the whole balance also closes the account, by setting the same 99999999
    // date that makes later runs pass it over.
    EXPECT_EQ(account::next_period_end_date.text(emptied), "99999999");
}

// Groups by office, currency and product; a product not beginning "00"
// forms a group at every account.  One voucher per group, numbered once
// per office from the counter of the run's first office.
TEST(DepositInsuranceReport, PostsOneVoucherPerGroupNumberedPerOffice) {
    InsuranceBank bank;
    // Five accounts give five groups. The two accounts of product 011 are alike in office,
    // currency and product, yet each has its own voucher, because that product does not begin with
    // "00". With two lines each, the vouchers make ten lines and five closes.
    const char* accounts[][3] = {{"001", "001", "1.00"}, {"001", "002", "2.00"}, {"001", "011", "3.00"},
                                 {"001", "011", "4.00"}, {"002", "001", "5.00"}};
    long n = 1;
    for (auto& a : accounts) bank.insert("OAHOA44", make_work(bank.add(a[0], a[1], "000", n++, "100.00"), a[2]));
    Block block;
    bank.run_chain("OAHOR98", block);
    EXPECT_EQ(bank.flag(), "0") << bank.message();

    const std::vector<Posting> lines = bank.lines();
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(bank.closes('C'), 5);
    const char* ledgers[] = {"14110001", "14110002", "14110011", "14110011", "14110001"};
    // The number changes with the office and not with the group: the four vouchers of office 001
    // share 000001, and office 002 takes 000002.
    const char* numbers[] = {"000001", "000001", "000001", "000001", "000002"};
    for (int g = 0; g < 5; ++g) {
        // The lines come in pairs: the even one goes to the product's ledger account, the odd one
        // to the counterpart. The mark at offset 68 tells them apart, "1" on the first and "2" on
        // the second.
        EXPECT_EQ(lines[2 * g].ledger(), ledgers[g]) << g;
        EXPECT_EQ(lines[2 * g + 1].ledger(), kCounterpart) << g;
        EXPECT_EQ(lines[2 * g].amount(), accounts[g][2]) << g;
        EXPECT_EQ(lines[2 * g].line.substr(28, 6), numbers[g]) << g;
        EXPECT_EQ(lines[2 * g].line.substr(68, 1), "1");
        EXPECT_EQ(lines[2 * g + 1].line.substr(68, 1), "2");
        // At offset 7 the line carries two offices, the group's own and the first office of the
        // run. For the last group they differ: "002001".
        EXPECT_EQ(lines[2 * g].line.substr(7, 6), std::string(accounts[g][0]) + "001") << "office and first office";
    }
    EXPECT_EQ(lines[0].line.substr(0, 34), "0001000001001000000" + std::string(kProcessDate) + "F000001");
    EXPECT_EQ(lines[0].line.substr(69, 35), "FONDO SEGURO DEPOSITO" + std::string(14, ' '));
    EXPECT_EQ(fld::trimmed(lines[0].line.substr(238, 150)), "Cargo Fondo Seguro Depositos");
    // Every line and close goes to the accounting module as module "XXXX".
    int posted = 0;
    journal::walk('C', [&](const journal::Record& r) {
        // The routine's own close is also in the journal and is left out, so that only the ten
        // lines and five voucher closes are counted.
        if (journal::kind.equals(r, "F")) return;
        ++posted;
        EXPECT_EQ(journal::module_code.get(r), "XXXX");
        EXPECT_EQ(journal::second_module_code.get(r), "OAHO");
    });
    EXPECT_EQ(posted, 15) << "ten lines and five closes";
    const std::vector<std::string> counters = bank.records("FCONA06");
    ASSERT_EQ(counters.size(), 1u);
    // The counter's key joins 0001, office 001, the year 2024 and the voucher kind F. Office 002
    // draws from this same record, so the file holds one counter, standing at 2.
    EXPECT_EQ(counters[0].substr(0, 12), "00010012024F");
    EXPECT_EQ(numbering::last_number.get(bytes(counters[0])), d("2"));
    // The block is overwritten at each office and ends with 000002. The notes are printed after
    // that, so each must take its number from its own queue record.
    EXPECT_EQ(fsd_block::voucher_number_text.get(block.b), "000002") << "the last number stays in the block";
    // The notes carry their group's number.
    const std::vector<std::string> notes = bank.records("OAHOA35");
    ASSERT_EQ(notes.size(), 5u);
    EXPECT_EQ(notes[4].substr(debit_note::operation_number.offset, 6), "000002");
    // and print it: each note its own office's, not the last one in the block.
    const std::string printed = bank.spooled(2);
    auto count = [&](const std::string& text) {
        int found = 0;
        // The search goes on one character after each match, so every copy of a note is counted,
        // not just the first.
        for (std::size_t at = printed.find(text); at != std::string::npos; at = printed.find(text, at + 1)) ++found;
        return found;
    };
    EXPECT_EQ(count("NOTA CARGO :    00001"), 8) << printed;  // four notes, two copies each
    EXPECT_EQ(count("NOTA CARGO :    00002"), 2) << printed;
    // The running count on the total lines.
    const std::string report = bank.spooled(1);
    // The hexadecimal escape ends at the blank that follows it. A letter from A to F or a digit
    // placed directly after it would be read as part of the escape.
    EXPECT_NE(report.find("TOTAL          N\xA7 CUENTAS"), std::string::npos) << report;
}

TEST(DepositInsuranceReport, VoucherNumberTable) {
    struct Case {
        const char* in_block;
        long counter;  // 0: no counter
        const char* number;
        long counter_after;
    } cases[] = {{"000000", 0, "000001", 1}, {"000000", 41, "000042", 42}, {"000777", 41, "000777", 41}};
    // A zero number in the block means one is drawn: with no counter on file the counter is
    // created and gives 1, and a counter at 41 gives 42. A number already in the block, 777, is
    // used as it stands and leaves the counter at 41.
    for (const Case& c : cases) {
        InsuranceBank bank;
        // A zero in the table leaves the counter file empty, so the run itself has to create the
        // record.
        if (c.counter != 0) {
            numbering::Record r;
            r.fill(' ');
            numbering::key.set(r, "00010012024F");
            numbering::last_number.set(r, std::int64_t{c.counter});
            numbering::user_number.set(r, std::int64_t{0});
            numbering::station_number.set(r, std::int64_t{0});
            numbering::update_time.set(r, std::int64_t{0});
            numbering::update_date.set(r, std::int64_t{0});
            bank.put_system("FCONA06", r.span());
        }
        bank.insert("OAHOA44", make_work(bank.add("001", "001", "000", 1, "100.00"), "1.00"));
        Block block;
        // The number is set as six characters of text, in the same form in which it is compared
        // with the voucher line below.
        fsd_block::voucher_number_text.set(block.b, c.in_block);
        bank.run_chain("OAHOR98", block);
        ASSERT_EQ(bank.lines().size(), 2u) << c.in_block;
        EXPECT_EQ(bank.lines()[0].line.substr(28, 6), c.number) << c.in_block << " " << c.counter;
        const std::vector<std::string> counters = bank.records("FCONA06");
        ASSERT_EQ(counters.size(), c.counter_after == 0 ? 0u : 1u);
        EXPECT_EQ(numbering::last_number.get(bytes(counters[0])), d(std::to_string(c.counter_after).c_str()));
    }
}

// Voucher switch 'N': nothing posted, numbers still drawn, the routine
// still closed.  Client switch 'N': the first line to the alternate
// ledger account, no notes, no charge posted.
TEST(DepositInsuranceReport, SwitchesDecideWhatIsPostedNotedAndCharged) {
    {
        InsuranceBank bank;
        bank.insert("OAHOA44", make_work(bank.add("001", "001", "000", 1, "100.00"), "1.00"));
        Block block("S", "N");
        bank.run_chain("OAHOR98", block);
        EXPECT_TRUE(bank.lines().empty());
        EXPECT_EQ(bank.closes('C'), 0);
        // The posting routine is closed once even though no voucher went through it, and the
        // counter file below shows that a number was drawn all the same.
        EXPECT_EQ(bank.closes('F'), 1);
        EXPECT_EQ(bank.records("FCONA06").size(), 1u);
        EXPECT_EQ(bank.records("OAHOA35").size(), 1u);
        EXPECT_EQ(bank.movements().size(), 1u) << "the clients are still charged";
    }
    {
        InsuranceBank bank;
        bank.insert("OAHOA44", make_work(bank.add("001", "001", "000", 1, "100.00"), "1.00"));
        Block block("N", "S");
        bank.run_chain("OAHOR98", block);
        ASSERT_EQ(bank.lines().size(), 2u);
        // The voucher still has two lines when the clients are not charged; only the account of
        // the first one changes. The note queue, the movements and the balance of 100.00 stay as
        // they were.
        EXPECT_EQ(bank.lines()[0].ledger(), kAlternate);
        EXPECT_EQ(bank.lines()[1].ledger(), kCounterpart);
        EXPECT_TRUE(bank.records("OAHOA35").empty());
        EXPECT_TRUE(bank.movements().empty());
        EXPECT_EQ(account::balance.get(bank.account(make_account("001", "001", "000", 1, "0"))), d("100.00"));
    }
}

// Origin 'A'; under the automatic close the first voucher switches it to
// 'Z', whose routine the run then closes.
TEST(DepositInsuranceReport, OriginLetterFollowsTheAutomaticClose) {
    for (bool automatic : {false, true}) {
        InsuranceBank bank;
        bank.insert("OAHOA44", make_work(bank.add("001", "001", "000", 1, "100.00"), "1.00"));
        // The marker in the common area, not a field of the block, is what makes the run count as
        // an automatic close.
        if (automatic) ca::automatic_close_marker.set(bank.ca(), "CIERRE AUTOMATICO");
        Block block;
        bank.run_chain("OAHOR98", block);
        std::vector<std::string> routines;
        journal::walk('C', [&](const journal::Record& r) {
            routines.push_back(std::string(journal::kind.get(r)) + fld::trimmed(std::string(journal::routine.get(r))));
        });
        const std::string routine = automatic ? "FCONCBTE" : "OCRECBTE";
        ASSERT_FALSE(routines.empty());
        // The last journal entry must be the close, kind F, of the routine that took the vouchers.
        // Closing OCRECBTE after the vouchers had switched to FCONCBTE would leave the second one
        // open.
        EXPECT_EQ(routines.back(), "F" + routine) << automatic;
    }
}

TEST(DepositInsuranceReport, AFailedGroupIsRolledBackAndNothingIsCharged) {
    InsuranceBank bank;
    bank.insert("OAHOA44", make_work(bank.add("001", "001", "000", 1, "100.00"), "1.00"));
    bank.insert("OAHOA44", make_work(bank.add("001", "002", "000", 2, "2.00"), "4.00"));
    bank.insert("OAHOA44", make_work(bank.add("001", "002", "000", 3, "100.00"), "3.00"));
    // The last two arguments let two inserts pass and then make one fail. The first note belongs
    // to product 001 and the next two to product 002, so the failure falls in the middle of the
    // second group.
    rm::inject_status("OAHOA35", rm::kInsert, rm::kLocked, 1, 2);  // the third note
    Block block;
    bank.run_chain("OAHOR98", block);
    EXPECT_EQ(bank.flag(), "1");
    EXPECT_EQ(bank.message(),
              "OAHOR98: OAHOA35 funcion 00002 resultado 84 en la cuenta 001-002-000-0000003-3; grupo oficina 001 "
              "moneda 000 producto 002 no registrado");
    EXPECT_EQ(bank.records("OAHOA35").size(), 1u) << "the first group's note stays";
    EXPECT_EQ(bank.lines().size(), 2u) << "only the first group's voucher";
    // Account 2 has a balance of 2.00, so its charge had been cut from 4.00 before the failure
    // came. Reading 4.00 again shows that the work record's rewrite belongs to the same
    // transaction as the group's notes.
    EXPECT_EQ(amount(bank.work()[1], deposit_insurance::fsd_amount.offset), "4.00") << "the rewrite rolled back";
    EXPECT_EQ(bank.spooled(1).find("TITULAR 2"), std::string::npos) << "the failed group is not reported";
    EXPECT_TRUE(bank.movements().empty()) << "no step after a failure";
    // Each group is settled on its own, so the first one keeps its note and voucher. Still, the
    // failure ends the chain: no report of notes is opened, and not even the first group's client
    // is charged.
    EXPECT_EQ(bank.report_count(), 1);
}

TEST(DepositInsuranceReport, ReportMatchesItsExpectedText) {
    InsuranceBank bank;
    ca::run_mode.set(bank.ca(), "2");
    // With only twelve lines to a page, a handful of accounts is enough to bring page breaks into
    // the expected text.
    ca::narrow_lines_per_page.set(bank.ca(), std::int64_t{12});
    ca::wide_lines_per_page.set(bank.ca(), std::int64_t{12});
    bank.insert("OAHOA44", make_work(bank.add("001", "001", "000", 1, "1500.00"), "5.10"));
    // A charge of 3.00 against a balance of 2.00, so the listing also covers a charge limited to
    // 2.00.
    bank.insert("OAHOA44", make_work(bank.add("001", "001", "000", 2, "2.00"), "3.00"));
    bank.insert("OAHOA44", make_work(bank.add("001", "001", "000", 3, "800.00"), "1.25"));
    bank.insert("OAHOA44", make_work(bank.add("001", "001", "000", 4, "900.00"), "1.75"));
    // The dollar account carries its charge only in its own currency, 0.40, and forms a group
    // apart from the four soles accounts.
    bank.insert("OAHOA44", make_work(bank.add("001", "001", "002", 5, "700.00"), "0", "0.40"));
    Block block;
    bank.run_chain("OAHOR98", block);
    EXPECT_EQ(bank.flag(), "0") << bank.message();
    EXPECT_EXPECTED_OUTPUT(bank.spooled(1, '2'), "charges/deposit_insurance_report.txt");
}

// --- OAHOR99 --------------------------------------------------------------------

TEST(DepositInsuranceNotes, PrintsFourNotesAndCallsTheChargePosting) {
    InsuranceBank bank;
    ca::run_mode.set(bank.ca(), "2");
    account::Record a = make_account("001", "001", "000", 12345, "500.00");
    account::check_character.set(a, "6");
    account::holder_name.set(a, "GARCIA PEREZ JUAN CARLOS");
    bank.insert(a);
    // The charge is well above the balance, so the report step limits it and the note is queued
    // for 500.00, not 1234.50.
    bank.insert("OAHOA44", make_work(a, "1234.50"));
    bank.insert("OAHOA44", make_work(bank.add("001", "002", "000", 20, "80.00"), "0.36"));
    bank.insert("OAHOA44", make_work(bank.add("001", "011", "000", 30, "1200.00"), "5.00"));
    bank.insert("OAHOA44", make_work(bank.add("001", "001", "002", 40, "300.00"), "0", "1.20"));
    Block block;
    // Starts at the report step because that is what fills the note queue. The notes are then the
    // second report of the run, after the listing.
    bank.run_chain("OAHOR98", block);
    EXPECT_EQ(bank.flag(), "0") << bank.message();
    EXPECT_EXPECTED_OUTPUT(bank.spooled(2, '2'), "charges/deposit_insurance_notes.txt");
    EXPECT_EQ(bank.movements().size(), 4u) << "the charge posted after the notes";
    EXPECT_EQ(bank.records("OAHOA35").size(), 4u) << "the queue is never emptied";
}

TEST(DepositInsuranceNotes, AFailedReadOfTheQueueEndsWithoutPosting) {
    InsuranceBank bank;
    bank.insert("OAHOA44", make_work(bank.add("001", "001", "000", 1, "100.00"), "1.00"));
    bank.insert("OAHOA44", make_work(bank.add("001", "001", "000", 2, "100.00"), "1.00"));
    // The first note is read normally and the step to the second fails with status 3, file not
    // open. The message begins with OAHOR99, which places the failure in the notes step, after the
    // report step has finished.
    rm::inject_status("OAHOA35", rm::kGetNext, rm::kNotOpen, 1);
    Block block;
    bank.run_chain("OAHOR98", block);
    EXPECT_EQ(bank.flag(), "1");
    EXPECT_EQ(bank.message(), "OAHOR99: OAHOA35 funcion 00006 resultado 3");
    EXPECT_TRUE(bank.movements().empty()) << "OAHOR100 is not called";
}

// --- OAHOR100 -------------------------------------------------------------------

// The interest adjustment by class and kind: the savings kinds over the
// days to the period end (27 from 2024-03-05 to 2024-03-31), the fixed
// term over its frequency and year base, times term / frequency.
TEST(DepositInsuranceCharge, InterestAdjustmentTable) {
    InsuranceBank bank;
    // Three more savings products are added, one for each calculation kind that the fixture's
    // products lack. Kind 7 is there as a value the charge step does not know.
    product::Record kind2 = make_product("003", "000", "0", "1413", "1414");
    product::calculation_kind.set(kind2, "2");
    bank.insert("OAHOA01", kind2);
    bank.insert("OAHOA50", make_class("003", "01", "AHORRO DOS"));
    product::Record kind1 = make_product("004", "000", "0", "1417", "1418");
    product::calculation_kind.set(kind1, "1");
    bank.insert("OAHOA01", kind1);
    bank.insert("OAHOA50", make_class("004", "01", "AHORRO UNO"));
    product::Record kind7 = make_product("006", "000", "0", "1419", "1420");
    product::calculation_kind.set(kind7, "7");
    bank.insert("OAHOA01", kind7);
    bank.insert("OAHOA50", make_class("006", "01", "AHORRO SIETE"));

    struct Case {
        const char* product;
        const char* charge;
        const char* opening;
        int term, frequency;
        const char* maturity;
        const char* interest_after;  // from 50.00
    } cases[] = {
        {"004", "20.00", "20230101", 0, 0, "20240331", "49.73"},       // kind 1: 20 x 1.5/100/30 x 27 = 0.27
        {"003", "300.00", "20230101", 0, 0, "20240331", "49.66"},      // kind 2: 300 x 1.5/36000 x 27 = 0.3375
        {"001", "20.00", "20230101", 0, 0, "20240331", "50.00"},       // kind 9: zero
        {"006", "20.00", "20230101", 0, 0, "20240331", "50.00"},       // unknown kind: none
        {"005", "1000.00", "20000831", 180, 30, "20240901", "31.70"},  // 3.05 x 6, base 360
        {"005", "1000.00", "20000901", 180, 30, "20240901", "32.00"},  // 3.00 x 6, base 365
        {"005", "1000.00", "20000901", 180, 9999, "20240901", "32.16"},  // 17.84 x 1
        {"005", "1000.00", kProcessDate, 180, 30, "20240901", "50.00"},  // opened today
        {"005", "1000.00", "20000901", 180, 30, "20240301", "50.00"},  // past maturity
    };
    long n = 1;
    std::vector<account::Record> accounts;
    for (const Case& c : cases) {
        account::Record a = make_account("001", c.product, "000", n++, "5000.00");
        account::accrued_interest.set(a, d("50.00"));
        account::accrual_start_date.set(a, d(c.opening));
        account::term_days.set(a, std::int64_t{c.term});
        account::interest_period.set(a, std::int64_t{c.frequency});
        account::maturity_date.set(a, d(c.maturity));
        // This rate enters only the fixed-term rows; the savings rows are worked out at 1.5.
        account::account_rate.set(a, d("3.65"));
        account::ledger_copy_switch.set(a, "S");
        bank.insert(a);
        bank.insert("OAHOA44", make_work(a, c.charge));
        accounts.push_back(a);
    }
    Block block;
    // Starts directly at the last step, so the charges in the work records are taken as given and
    // no report, note or voucher is made.
    bank.run_chain("OAHOR100", block);
    EXPECT_EQ(bank.flag(), "0") << bank.message();
    for (std::size_t i = 0; i < accounts.size(); ++i) {
        const account::Record after = bank.account(accounts[i]);
        EXPECT_EQ(account::accrued_interest.get(after), d(cases[i].interest_after)) << i;
        // The full charge comes off the balance in every row, including those where the interest
        // stays at 50.00.
        EXPECT_EQ(account::balance.get(after), d("5000.00") - d(cases[i].charge)) << i;
    }
    EXPECT_EQ(bank.movements().size(), accounts.size());
    // Every account has its copy switch on, yet only the four savings rows produce a ledger copy.
    // The five fixed-term rows are charged without one.
    EXPECT_EQ(bank.records("OAHOA06").size(), 4u) << "ledger copies for the savings accounts only";
}

TEST(DepositInsuranceCharge, WritesTheMovementAndLedgerCopyByteForByte) {
    InsuranceBank bank;
    account::Record a = make_account("001", "001", "000", 1, "100.00");
    account::ledger_copy_switch.set(a, "S");
    bank.insert(a);
    Block block;
    // With the report step left out, the number has to be placed in the block by hand. It must
    // then appear as 321 in both the movement and the ledger copy.
    fsd_block::voucher_number_text.set(block.b, "000321");
    bank.insert("OAHOA44", make_work(a, "2.50"));
    account::Record m_marker = make_account("001", "001", "000", 2, "100.00");
    // The marker 'M' stops the ledger copy but not the movement, so this account counts among the
    // three movements and not among the two copies.
    account::ledger_copy_switch.set(m_marker, "M");
    bank.insert(m_marker);
    bank.insert("OAHOA44", make_work(m_marker, "1.00"));
    account::Record whole = make_account("001", "001", "000", 3, "7.00");
    account::ledger_copy_switch.set(whole, "S");
    bank.insert(whole);
    bank.insert("OAHOA44", make_work(whole, "7.00"));
    account::Record none = make_account("001", "001", "000", 4, "9.00");
    bank.insert(none);
    // A work record with zero charges: no movement is written and the balance stays at 9.00, but
    // the account is still rewritten and receives new stamps.
    bank.insert("OAHOA44", make_work(none, "0.00"));
    bank.run_chain("OAHOR100", block);

    const std::vector<std::string> m = bank.movements();
    ASSERT_EQ(m.size(), 3u) << "no movement for a record whose charges are zero";
    const std::string& first = m[0];
    EXPECT_EQ(first.substr(0, 29), std::string(account::key.get(a)) + kProcessDate);
    EXPECT_EQ(first.substr(37, 30), "00023400000000000321000" + std::string(7, ' '));
    EXPECT_EQ(first.substr(60, 45), std::string(45, ' '));
    EXPECT_EQ(amount(first, 105), "2.50");
    // Two dates follow the amount: the month end before the process date, then the process date
    // itself.
    EXPECT_EQ(first.substr(113, 16), std::string("20240229") + kProcessDate);
    EXPECT_EQ(first.substr(129, 26), "FONDO SEGURO DEPOSITOS   2");
    EXPECT_EQ(first.substr(165, 1), "1");

    const std::vector<std::string> copies = bank.records("OAHOA06");
    ASSERT_EQ(copies.size(), 2u) << "none for the 'M' marker";
    const std::string& copy = copies[0];
    EXPECT_EQ(copy.substr(0, 29), std::string(account::key.get(a)) + kProcessDate);
    EXPECT_EQ(copy.substr(37, 21), "001234000000000321000");
    EXPECT_EQ(copy.substr(58, 30), std::string(30, ' '));
    EXPECT_EQ(amount(copy, 88), "2.50");
    // The copy holds the balance after the charge, 100.00 - 2.50 = 97.50, next to the amount
    // itself.
    EXPECT_EQ(amount(copy, 96), "97.50");
    EXPECT_EQ(copy.substr(104, 9), "000000001");
    EXPECT_EQ(copy.substr(123, 1), "1");

    const account::Record emptied = bank.account(whole);
    EXPECT_EQ(account::balance.get(emptied), d("0.00"));
    // The charge of 7.00 takes the whole balance of 7.00, so this step marks the account closed as
    // it posts.
    EXPECT_EQ(account::next_period_end_date.text(emptied), "99999999");
    const account::Record restamped = bank.account(none);
    EXPECT_EQ(account::balance.get(restamped), d("9.00"));
    EXPECT_NE(account::stamp_date.get(restamped), account::stamp_date.get(none)) << "rewritten with new stamps";
}

TEST(DepositInsuranceCharge, NothingForClientSwitchN) {
    InsuranceBank bank;
    bank.insert("OAHOA44", make_work(bank.add("001", "001", "000", 1, "100.00"), "1.00"));
    // The switch is checked again in the posting step itself, so calling it directly with 'N'
    // charges nobody although a work record is waiting. The run log is written all the same.
    Block block("N", "S");
    bank.run_chain("OAHOR100", block);
    EXPECT_TRUE(bank.movements().empty());
    EXPECT_EQ(bank.run_log("Oahor100").size(), 1u);
}

TEST(DepositInsuranceCharge, AFailedUpdateLeavesTheAccountUnchanged) {
    InsuranceBank bank;
    const account::Record a1 = bank.add("001", "001", "000", 1, "100.00");
    const account::Record a2 = bank.add("001", "001", "000", 2, "100.00");
    bank.insert("OAHOA44", make_work(a1, "1.00"));
    bank.insert("OAHOA44", make_work(a2, "1.00"));
    // One update passes and the next one fails, so the first account is complete before the fault.
    // Each account is its own transaction: the first keeps its movement and its balance of 99.00.
    rm::inject_status("OAHOA02", rm::kUpdate, rm::kLocked, 1, 1);  // the second account's update
    Block block;
    bank.run_chain("OAHOR100", block);
    EXPECT_EQ(bank.flag(), "1");
    EXPECT_EQ(bank.message(), "OAHOR100: OAHOA02 funcion 00003 resultado 84 en la cuenta 001-001-000-0000002-2");
    EXPECT_EQ(bank.movements().size(), 1u) << "the second account's movement rolled back with it";
    EXPECT_EQ(account::balance.get(bank.account(a1)), d("99.00"));
    // Compares the whole record and not just the balance, so a changed stamp or interest figure
    // would also show up.
    EXPECT_EQ(bank.account(a2).view(), a2.view());
}
