// The accounting pass of the reclassification: the rows of OAHOA89 posted
// per group of ledger accounts, office and currency, with the voucher
// lines and closes the accounting journal keeps, and the file empty after.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dormancy_kit.h"
#include "layouts/dormant_balance_record.h"
#include "procedures/voucher_posting.h"

using namespace vq;
using namespace vq::dormancy_test;

namespace {

constexpr const char* kRun = "OAHOT157A";

// A row carries an amount from the ledger account left to the one entered. The balance may be
// negative, which lowers the group's sum or turns its direction round.
struct Row {
    const char* office;
    const char* currency;
    const char* left;
    const char* entered;
    long number;
    const char* balance;
};

dormant_balance::Record make_row(const Row& r) {
    dormant_balance::Record row;
    dormant_balance::institution_code.set(row, "0001");
    dormant_balance::office.set(row, r.office);
    dormant_balance::currency.set(row, r.currency);
    dormant_balance::ledger_account_left.set(row, r.left);
    dormant_balance::ledger_account_entered.set(row, r.entered);
    dormant_balance::product.set(row, "001");
    dormant_balance::account_number.set(row, std::int64_t{r.number});
    dormant_balance::check_character.set(row, "0");
    dormant_balance::balance.set(row, d(r.balance));
    // The rows carry voucher number 7, yet the lines expected below show 000000 or 1. The number
    // on a voucher therefore comes from the run and not from the row.
    dormant_balance::voucher_number.set(row, std::int64_t{7});
    return row;
}

// A journal entry as "L office currency ledger side amount", "C" or "F routine".
std::vector<std::string> postings(Bank& bank) {
    // In a voucher line the currency is at 4, the two office codes at 7, the voucher number at 28,
    // the ledger account at 34, the side at 68 and the amount at 104. The text built here ends
    // with the voucher number.
    std::vector<std::string> out;
    for (const auto& e : bank.journal()) {
        if (e.kind == 'L')
            out.push_back("L " + field(e.line, 7, 6) + " " + field(e.line, 4, 3) + " " +
                          fld::trimmed(field(e.line, 34, 30)) + " " + field(e.line, 68, 1) + " " +
                          amount_at(e.line, 104) + " " + field(e.line, 28, 6));
        else if (e.kind == 'C')
            out.push_back("C");
        else
            out.push_back("F " + e.routine);
    }
    return out;
}

TEST(BalancePosting, GroupsAndTheirVouchers) {
    struct Case {
        const char* name;
        std::vector<Row> rows;
        std::vector<std::string> expected;
    };
    // The expected sums can be followed by hand. 211101-A and 211101-B share six characters, so
    // 100.00 + 50.25 gives one voucher of 150.25. 2111011 and 2111012 also join, 10.00 + 20.00,
    // while 211102 starts a new group. 100.00 - 150.00 leaves -50.00, posted as 50.00 with sides 1
    // and 2 exchanged. The pair with the accounts swapped is not netted to 60.00. OPERCBTE closes
    // the run once, even when nothing was posted.
    const Case cases[] = {
        {"an empty file posts nothing", {}, {"F OPERCBTE"}},
        {"ledger accounts agreeing in six characters are one group, posted on the first row's accounts",
         {{"002", "000", "211101-A", "212101-A", 1, "100.00"}, {"002", "000", "211101-B", "212101-B", 2, "50.25"}},
         {"L 002001 000 211101-A 1 150.25 000000", "L 002001 000 212101-A 2 150.25 000000", "C", "F OPERCBTE"}},
        {"a seventh character is no break, a sixth is",
         {{"001", "000", "2111011", "2121011", 1, "10.00"},
          {"001", "000", "2111012", "2121012", 2, "20.00"},
          {"001", "000", "211102", "212102", 3, "30.00"}},
         {"L 001001 000 2111011 1 30.00 000000", "L 001001 000 2121011 2 30.00 000000", "C",
          "L 001001 000 211102 1 30.00 000000", "L 001001 000 212102 2 30.00 000000", "C", "F OPERCBTE"}},
        {"office and currency break the groups",
         {{"001", "000", "211101", "212101", 1, "10.00"},
          {"001", kDollar, "211101", "212101", 2, "20.00"},
          {"002", "000", "211101", "212101", 3, "30.00"}},
         {"L 001001 000 211101 1 10.00 000000", "L 001001 000 212101 2 10.00 000000", "C",
          "L 001001 014 211101 1 20.00 000000", "L 001001 014 212101 2 20.00 000000", "C",
          "L 002001 000 211101 1 30.00 000000", "L 002001 000 212101 2 30.00 000000", "C", "F OPERCBTE"}},
        {"100.00 and -100.00 post nothing",
         {{"001", "000", "211101", "212101", 1, "100.00"}, {"001", "000", "211101", "212101", 2, "-100.00"}},
         {"F OPERCBTE"}},
        {"100.00 and -150.00 post 50.00 back from the account entered",
         {{"001", "000", "211101", "212101", 1, "100.00"}, {"001", "000", "211101", "212101", 2, "-150.00"}},
         {"L 001001 000 211101 2 50.00 000000", "L 001001 000 212101 1 50.00 000000", "C", "F OPERCBTE"}},
        {"rows into and out of dormancy are separate groups",
         {{"001", "000", "211101", "212101", 1, "100.00"}, {"001", "000", "212101", "211101", 2, "40.00"}},
         {"L 001001 000 211101 1 100.00 000000", "L 001001 000 212101 2 100.00 000000", "C",
          "L 001001 000 212101 1 40.00 000000", "L 001001 000 211101 2 40.00 000000", "C", "F OPERCBTE"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A new bank for every case keeps rows and journal entries of one case out of the next.
        Bank bank;
        bank.reference_data();
        // An account the run walks and does not move: the rows are posted
        // with the voucher number "000000".
        bank.insert("OAHOA02", make_account({.number = 1, .idle_days = 1}));
        for (const Row& r : k.rows) bank.insert("OAHOA89", make_row(r));
        ASSERT_EQ(bank.run(kRun), 0);
        EXPECT_EQ(bank.flag(), "0") << bank.message();
        EXPECT_EQ(postings(bank), k.expected);
        // The file must be empty also where the sum was zero and no voucher was written; otherwise
        // a later run would take up the same rows again.
        EXPECT_TRUE(bank.records("OAHOA89", dormant_balance::kSize).empty()) << "every row is posted once";
    }
}

// Every byte of a voucher line and the arguments of the posting calls; the
// voucher routine of the automatic close.
TEST(BalancePosting, TheVoucherLineAndTheArgumentsOfThePostingCalls) {
    for (const bool automatic_close : {false, true}) {
        SCOPED_TRACE(automatic_close ? "automatic close" : "run by hand");
        // The setting decides which routine closes the run: FCONCBTE when the close is automatic,
        // OPERCBTE when it is not. The vouchers themselves are expected to be the same both ways.
        Bank bank({.automatic_close = automatic_close});
        bank.reference_data();
        // Both ledger accounts fill all 30 characters and end in letters, so a shortened or
        // shifted copy would show in the comparison.
        bank.insert("OAHOA89", make_row({"002", kDollar, "2111010000000000000000000000AB", "2121010000000000000000000000CD",
                                         9, "-75.50"}));
        bank.insert("OAHOA02", make_account({.number = 1, .idle_days = 100}));  // takes voucher number 1
        ASSERT_EQ(bank.run(kRun), 0);
        ASSERT_EQ(bank.flag(), "0") << bank.message();
        const auto journal = bank.journal();
        // The entries are the account's voucher at 0 to 2, the dollar row's at 3 to 5 and the
        // final close at 6. The count is asserted because the checks below index up to 6.
        ASSERT_EQ(journal.size(), 7u);  // two vouchers of two lines, their closes, the routine's close
        const std::string routine = automatic_close ? "FCONCBTE" : "OPERCBTE";
        // The arguments are joined by bars and end with the name of the closing routine, so even
        // the line and close calls differ between the two passes.
        const std::string arguments = "0000|XXXX|" + std::string(20, ' ') + "     |000|" + std::string(20, ' ') + "|0|" +
                                      std::string(10, ' ') + "|0000|OAHO|" + routine;

        voucher::Line expected;
        // The line starts as character zeros, and a field not set below is expected to stay that
        // way. Fields that should be blank must therefore be set to an empty text explicitly.
        expected.fill('0');
        voucher::institution_code.set(expected, "0001");
        voucher::currency_code.set(expected, kDollar);
        voucher::office_codes.set(expected, "002001");
        voucher::accounting_date.set(expected, std::int64_t{20240329});
        voucher::entry_class.set(expected, "D");
        // Number 1 is the one drawn by the account moved in this run; the dollar row itself was
        // stored with 7.
        voucher::voucher_number.set(expected, std::int64_t{1});
        voucher::ledger_account.set(expected, "2111010000000000000000000000AB");
        voucher::entry_kind.set(expected, "2");  // a negative sum: the sides the other way round
        voucher::description.set(expected, "CUENTAS INMOVILIZADAS");
        // The amount carries no sign. That -75.50 was negative can be seen from the entry kinds
        // alone, 2 on the account left and 1 on the account entered.
        voucher::amount.set(expected, d("75.50"));
        voucher::second_amount.set(expected, std::int64_t{0});
        voucher::operation_field_151.set(expected, "");
        voucher::user_number.set(expected, std::int64_t{42});
        voucher::blanks_203.set(expected, "");
        voucher::operation_code_block.set(expected, "003000");
        voucher::second_description.set(expected, "CUENTAS INMOVILIZADAS");
        voucher::station_number.set(expected, std::int64_t{7});
        voucher::posting_date.set(expected, std::int64_t{20240329});
        voucher::line_marker.set(expected, "1");
        voucher::posting_time.set(expected, std::int64_t{10203040});
        // The dollar row comes after the account's row of the national currency.
        EXPECT_EQ(journal[3].routine, "FCONR04");
        EXPECT_EQ(journal[3].line, std::string(expected.view()));
        EXPECT_EQ(journal[3].arguments, arguments);
        // The second line differs from the first in its ledger account and side and in nothing
        // else, so the same expected line is changed and used again.
        voucher::ledger_account.set(expected, "2121010000000000000000000000CD");
        voucher::entry_kind.set(expected, "1");
        EXPECT_EQ(journal[4].line, std::string(expected.view()));
        EXPECT_EQ(journal[5].routine, "FCONR96");
        EXPECT_EQ(journal[5].line, std::string(expected.view())) << "the close gets the second line";
        EXPECT_EQ(journal[5].arguments, arguments);
        // The closing routine runs once, after the last voucher, and not once per group.
        EXPECT_EQ(journal[6].kind, 'F');
        EXPECT_EQ(journal[6].routine, routine);
    }
}

TEST(BalancePosting, AFailedPostingRollsItsGroupBackWithItsRows) {
    Bank bank;
    bank.reference_data();
    bank.insert("OAHOA02", make_account({.number = 1, .idle_days = 1}));
    bank.insert("OAHOA89", make_row({"001", "000", "211101", "212101", 1, "10.00"}));
    // The offices differ, so these rows form two groups. The first accounts for three journal
    // entries, two lines and a close, which is why the fault below lets three inserts pass before
    // it strikes.
    bank.insert("OAHOA89", make_row({"002", "000", "211101", "212101", 2, "20.00"}));
    // The second group's first line cannot be kept by the accounting module.
    rm::inject_status("FCONR04.DAT", rm::kInsert, rm::kIoError, 1, 3);
    bank.run(kRun);
    EXPECT_EQ(bank.flag(), "1");
    EXPECT_NE(bank.message().find("FCONR04"), std::string::npos) << bank.message();
    // Posting a group and deleting its rows succeed or fail together. If the rows of office 002
    // were gone, their 20.00 could not be posted by a later run.
    const auto rows = bank.records("OAHOA89", dormant_balance::kSize);
    ASSERT_EQ(rows.size(), 1u) << "the first group is posted and gone, the second kept";
    // In a row of OAHOA89 the office is at 4, straight after the four characters of the
    // institution.
    EXPECT_EQ(field(rows[0], 4, 3), "002");
}

}  // namespace
