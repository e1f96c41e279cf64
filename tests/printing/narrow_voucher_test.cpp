// OAHOR234, the narrow single-copy voucher.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testkit/expected_output.h"
#include "layouts/side_records.h"
#include "layouts/system_records.h"
#include "layouts/tax_records.h"
#include "layouts/voucher_records.h"
#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"
#include "printing_kit.h"

namespace vq::print_test {
namespace {

// Runs OAHOR234 for one teller operation and reads back what it leaves behind: the requests sent
// to the printer and the voucher copies kept on file. A test builds one of these, adjusts the
// block, operation, account or product through the teller, and only then makes the call, since the
// program works from those records. One call normally produces two prints, the second marked
// COPIA, and keeps one copy record for each printed line. Requests and copies add up over several
// calls on the same desk, so the tests that look at one print cut it out first.
struct Narrow {
    Desk desk;
    Teller t;

    // Sets up the office, the printer and the session values that each test needs. The tax rate,
    // the closing message and the side record are left out, and a test that wants them files them
    // itself.
    Narrow() {
        desk.office("001", "MIRAFLORES", "MIRAFLORES");
        desk.user_printer_setup();
        ca::voucher_heading_text.set(desk.ca(), "CAJA MUNICIPAL DE AHORRO Y CREDITO DEL SUR");
        ca::institution_taxpayer_number.set(desk.ca(), "20123456789");
        ca::national_currency_name.set(desk.ca(), "NUEVOS SOLES");
    }
    void tax() {
        // A rate of 0.0050 is half a percent.
        tax_parameter::Record r;
        tax_parameter::institution_code.set(r, kInstitution);
        tax_parameter::rate.set(r, Decimal::parse("0.0050"));
        desk.put("OITFA03", r);
    }
    void message(const char* text) {
        voucher_message::Record r;
        voucher_message::institution_code.set(r, kInstitution);
        voucher_message::text.set(r, text);
        desk.put("OPERA12", r);
    }
    // The key is the whole account key, institution first, as the layout test below builds it.
    void side(const char* key) {
        account_side::Record r;
        account_side::account_key.set(r, key);
        desk.insert("OAHOA106", r.span());
    }
    int call() { return t.call(desk, "OAHOR234"); }
    // The lines of the first print only.
    std::vector<std::string> first_print() {
        auto all = desk.requests();
        std::vector<print_request::Record> first;
        for (const auto& r : all) {
            // Function 98 ends a document, so whatever comes before the first one is the first
            // print. If there is none, all the requests are returned.
            if (print_request::function.equals(r, "98")) break;
            first.push_back(r);
        }
        return printed_lines(first);
    }
};

TEST(NarrowVoucher, ADepositPrintsTwiceTheSecondMarkedCopiaAndKeepsEveryLine) {
    Narrow n;
    n.tax();
    n.message("GRACIAS POR SU PREFERENCIA - CONSERVE ESTE VOUCHER");
    block::operation_date.set(n.t.block, std::int64_t{20261214});
    ca::value_date_label_code.set(n.desk.ca(), "01");
    // The order is cash, note, cheques, tax: 250.00 in cash, a note of 100.00, no cheques and 0.02
    // of tax.
    n.t.amounts("250.00", "100.00", "0", "0.02");
    EXPECT_EQ(n.call(), 0);
    EXPECT_EQ(ca::error_flag.str(n.desk.ca()), "0") << ca::message_text.str(n.desk.ca());
    EXPECT_EXPECTED_OUTPUT(n.desk.printed(1) + "====\n" + n.desk.printed(2), "printing/narrow_deposit.txt");

    const auto requests = n.desk.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(end_calls(requests), 2);
    // The loop covers the two end calls as well, so these fields must be filled in every request,
    // not just in those that carry a line.
    for (const auto& r : requests) {
        EXPECT_EQ(field(r, 0, 25), "DEPOSITO EN EFECTIVO     ");
        EXPECT_EQ(field(r, 502, 4), "0003");
        EXPECT_EQ(field(r, 506, 6), "000012");  // codes 1 to 3: the first printer code
        EXPECT_EQ(fld::trimmed(field(r, 512, 150)), "");
        EXPECT_EQ(field(r, 662, 6), "00 N07");
    }
    EXPECT_EQ(ca::narrow_width_limit.text(n.desk.ca()), "0093");

    const auto copies = n.desk.copies();
    const auto lines = printed_lines(requests);
    // Both prints are kept line by line, while the end calls leave no copy.
    ASSERT_EQ(copies.size(), lines.size());
    for (std::size_t i = 0; i < copies.size(); ++i) {
        const std::string& r = copies[i];
        EXPECT_EQ(r.substr(0, 66), "000120261215000001V 0010000050000500000123" + std::string(16, '0') +
                                       (i < 10 ? "0000000" + std::to_string(i) : "000000" + std::to_string(i)));
        EXPECT_EQ(r.substr(101, 2), "TI");
        EXPECT_EQ(r.substr(211, 4), "0003");
        EXPECT_EQ(r.substr(435, 8), "OAHOR134");
        EXPECT_EQ(r.substr(470, 17), "PEREZ GARCIA JUAN");
        EXPECT_EQ(r.substr(530, 4), "0000");
        const std::string expected_text = i == 4 ? "OPERADOR : 00000042                COPIA" : lines[i];
        EXPECT_EQ(fld::trimmed(r.substr(215, 220)), expected_text) << "copy " << i;
    }
    EXPECT_EQ(copies[0].substr(103, 8), "00001207");
    // One call leaves one entry in the run log, although it prints twice.
    EXPECT_EQ(n.desk.run_log(), std::vector<std::string>{"OAHOR234"});
}

// A second call neither replaces nor skips what the first one left: requests and copies both
// double.
TEST(NarrowVoucher, EveryCallPrintsItsVoucherAndCopyAfresh) {
    Narrow n;
    ASSERT_EQ(n.call(), 0);
    const auto once = n.desk.requests().size();
    ASSERT_EQ(n.call(), 0);
    EXPECT_EQ(n.desk.requests().size(), 2 * once);
    const auto lines = printed_lines(n.desk.requests());
    // The third print (first of the second call) has no mark on its
    // operator line; the fourth has.
    const std::size_t per_print = lines.size() / 4;
    EXPECT_EQ(lines[2 * per_print + 4], "OPERADOR : 00000042");
    EXPECT_EQ(lines[3 * per_print + 4], "OPERADOR : 00000042                COPIA");
    EXPECT_EQ(n.desk.copies().size(), lines.size());
}

// One operation and the amount lines expected for it. Capital and interest go into slots 17 and 18
// of the block; the expected lines are those between the first rule of equals signs and the new
// balance.
struct BlockCase {
    const char* what;
    const char* code;
    const char *cash, *note, *cheques, *tax, *capital, *interest;
    std::vector<std::string> amount_lines;
};

TEST(NarrowVoucher, TheAmountBlockByOperation) {
    // A single payment prints no total, two or more do, and none at all prints a total line with
    // only filler. Cheques come before the note whatever the argument order: 1.00 + 1,234,567.89 +
    // 2.00 = 1,234,570.89. In a settlement, negative interest prints as a positive discount and is
    // taken off together with the tax: 1,000.00 - 12.30 - 1.50 = 986.20.
    const std::vector<BlockCase> cases = {
        {"cash only", "05", "250.00", "0", "0", "0", "0", "0", {"EFECTIVO                **********250.00"}},
        {"cash and note", "05", "250.00", "100.00", "0", "0", "0", "0",
         {"EFECTIVO                **********250.00", "NOTA                    **********100.00",
          "**  TOTAL  **           **********350.00"}},
        {"no payment", "05", "0", "0", "0", "0", "0", "0", {"**  TOTAL  **           *************.**"}},
        {"all three", "05", "1.00", "2.00", "1234567.89", "0", "0", "0",
         {"EFECTIVO                ************1.00", "CHEQUES                 ****1,234,567.89",
          "NOTA                    ************2.00", "**  TOTAL  **           ****1,234,570.89"}},
        {"settlement with a discount", "03", "0", "0", "0", "1.50", "1000.00", "-12.30",
         {"CAPITAL                 ********1,000.00", "DSTO.INTERES            ***********12.30",
          "ITF                     ************1.50", "*   TOTAL   *           **********986.20"}},
    };
    for (const BlockCase& k : cases) {
        SCOPED_TRACE(k.what);
        Narrow n;
        n.t.code(k.code);
        n.t.amounts(k.cash, k.note, k.cheques, k.tax);
        block::set_slot_amount(n.t.block, 17, Decimal::parse(k.capital));
        block::set_slot_amount(n.t.block, 18, Decimal::parse(k.interest));
        ASSERT_EQ(n.call(), 0);
        auto lines = n.first_print();
        // Finds the first full-width rule, which stands directly above the amount block.
        const auto rule = std::find(lines.begin(), lines.end(), std::string(40, '='));
        // Makes sure that the block and one line after it exist before the iterators below are
        // formed and read. A missing rule fails here too, because its position then equals the
        // number of lines.
        ASSERT_LT(rule - lines.begin() + static_cast<long>(k.amount_lines.size()) + 1, static_cast<long>(lines.size()));
        const auto end = rule + 1 + static_cast<long>(k.amount_lines.size());
        EXPECT_EQ(std::vector<std::string>(rule + 1, end), k.amount_lines);
        // The balance must follow at once, which shows that the block has no extra line.
        EXPECT_EQ(end->substr(0, 11), "NUEVO SALDO");
    }
}

// Interest of 20.00 and tax of 1.50 are present but stay out of the total: it is 1,234.50, not
// 1,234.50 + 20.00 - 1.50 = 1,253.00.
TEST(NarrowVoucher, ASettlementOfAnOpenTermBeforeMaturityTotalsTheCapitalAlone) {
    Narrow n;
    n.t.code("03");
    product_class::product_class.set(n.t.product_class, "02");
    account::interest_period.set(n.t.account, std::int64_t{9999});
    account::maturity_date.set(n.t.account, std::int64_t{20270315});
    n.t.amounts("0", "0", "0", "1.50");
    block::set_slot_amount(n.t.block, 17, Decimal::parse("1234.50"));
    block::set_slot_amount(n.t.block, 18, Decimal::parse("20.00"));
    ASSERT_EQ(n.call(), 0);
    const auto lines = n.first_print();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "*   TOTAL   *           ********1,234.50"), lines.end());
    // Dates print as day, month, year, so the maturity 20270315 set above appears as 15/03/2027.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "APERTURA:  01/12/2026"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "VTO.    :  15/03/2027"), lines.end());
}

// Two separate rules suppress the voucher: the operation's flag, in either case, whatever the
// operation would print, and operation 02 for class 03 or 00 even when the flag is blank.
TEST(NarrowVoucher, NothingIsPrintedOrKeptForASuppressedVoucher) {
    struct Case {
        const char *what, *flag, *code, *product_class;
    };
    for (const Case& k : {Case{"flag N", "N", "05", "01"}, Case{"flag n", "n", "05", "01"},
                          Case{"operation 02 of class 03", " ", "02", "03"},
                          Case{"operation 02 of class 00", " ", "02", "00"}}) {
        SCOPED_TRACE(k.what);
        Narrow n;
        operation::driver_flag_2.set(n.t.operation, k.flag);
        n.t.code(k.code);
        product_class::product_class.set(n.t.product_class, k.product_class);
        EXPECT_EQ(n.call(), 0);
        EXPECT_TRUE(n.desk.requests().empty());
        EXPECT_TRUE(n.desk.copies().empty());
        // A suppressed voucher still counts as a run: the call returns 0 and is logged.
        EXPECT_EQ(n.desk.run_log(), std::vector<std::string>{"OAHOR234"});
    }
}

TEST(NarrowVoucher, TheShortLayoutByCodeOrByTheAccountsOwnSideRecord) {
    struct Case {
        const char* what;
        const char* code;
        const char* side_key;  // nullptr: none
        bool short_layout;
    };
    const std::string own = std::string(kInstitution) + "0010020000012345" + "7";
    // This key sorts just after the account's own, so a read for the next key at or above it would
    // land here. The full layout is expected, which means the record found has to match the
    // account exactly.
    const std::string later = std::string(kInstitution) + "0010020000012346" + "1";
    for (const Case& k : {Case{"withdrawal 04", "04", nullptr, true}, Case{"deposit, no side record", "05", nullptr, false},
                          Case{"deposit, its side record", "05", own.c_str(), true},
                          Case{"deposit, a later account's side record", "05", later.c_str(), false}}) {
        SCOPED_TRACE(k.what);
        Narrow n;
        n.t.code(k.code);
        if (k.side_key) n.side(k.side_key);
        ASSERT_EQ(n.call(), 0);
        const auto lines = n.first_print();
        // The new balance line tells the layouts apart, as only the full one prints it.
        const bool has_balance = std::any_of(lines.begin(), lines.end(),
                                             [](const std::string& l) { return l.starts_with("NUEVO SALDO"); });
        EXPECT_EQ(has_balance, !k.short_layout);
        // The short layout keeps the one payment line's amount; the full one
        // the operation amount.
        EXPECT_EQ(voucher_copy::amount.get(fld::CBytes(reinterpret_cast<const std::uint8_t*>(n.desk.copies()[0].data()),
                                                       voucher_copy::kSize)),
                  Decimal::parse("250.00"));
    }
}

TEST(NarrowVoucher, APrinterFailureAtTheThirdLineEndsTheDocumentAndKeepsTheExplanation) {
    Narrow n;
    // The third printer call is the third line of the first print.
    printer::fail_call(3, "impresora sin papel");
    EXPECT_EQ(n.call(), 0);
    EXPECT_EQ(ca::error_flag.str(n.desk.ca()), "1");
    EXPECT_NE(ca::message_text.str(n.desk.ca()).find("impresora sin papel"), std::string::npos);
    const auto requests = n.desk.requests();
    // Three lines and one end call: the document is closed after the failure, and neither the rest
    // of the first print nor the second one is sent.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(printed_lines(requests).size(), 3u);
    EXPECT_EQ(field(requests[3], 500, 2), "98");
    // The end request still carries the text of the line that failed.
    EXPECT_EQ(field(requests[3], 200, 300), field(requests[2], 200, 300));
    EXPECT_EQ(n.desk.copies().size(), 2u);  // the failed line is not kept
}

TEST(NarrowVoucher, AnUnexpectedSetUpResultPrintsNothingAndSaysSo) {
    Narrow n;
    // The failure hits a read made while setting up, before the first line, so there is no
    // document to close and no copy to keep.
    rm::inject_status("SCONA54", rm::kGetEqual, 2, 1);
    EXPECT_EQ(n.call(), 0);
    // Removes the injected status so that it cannot reach a later test.
    rm::clear_injections();
    EXPECT_EQ(ca::error_flag.str(n.desk.ca()), "1");
    EXPECT_NE(ca::message_text.str(n.desk.ca()).find("SCONA54"), std::string::npos);
    EXPECT_TRUE(n.desk.requests().empty());
    EXPECT_TRUE(n.desk.copies().empty());
}

// The engine is chosen as for the certificate: class 02 takes OAHOR209, and class 01 takes
// OAHOR140 for kind 9 and OAHOR141 for a blank kind.
TEST(NarrowVoucher, TheInterestEngineRunsForAnAccountWithAPeriodEnd) {
    struct Case {
        const char *what, *product_class, *kind, *routine;
    };
    for (const Case& k : {Case{"savings kind 9", "01", "9", "OAHOR140"}, Case{"savings", "01", " ", "OAHOR141"},
                          Case{"fixed term", "02", " ", "OAHOR209"}}) {
        SCOPED_TRACE(k.what);
        Narrow n;
        // The period end is what makes the program run the engine at all.
        account::next_period_end_date.set(n.t.account, std::int64_t{20261231});
        product_class::product_class.set(n.t.product_class, k.product_class);
        product::calculation_kind.set(n.t.product, k.kind);
        std::vector<std::string> calls;
        host::set_observer([&](host::Event e, std::string_view name) {
            // Load events are dropped; a call and a cancel are kept in the order they happen.
            if (e != host::Event::Load) calls.push_back((e == host::Event::Call ? "call " : "cancel ") + std::string(name));
        });
        n.call();
        host::set_observer({});
        const auto at = std::find(calls.begin(), calls.end(), "call " + std::string(k.routine));
        ASSERT_NE(at, calls.end());
        // The search starts at the call, so a cancel that came only before it would not count.
        EXPECT_NE(std::find(at, calls.end(), "cancel " + std::string(k.routine)), calls.end());
        // The operation code must read 05 once the engine has run, since the voucher's layout and
        // amount block depend on it.
        EXPECT_EQ(operation::code.get(n.t.operation), "05");
    }
}

}  // namespace
}  // namespace vq::print_test
