// OAHOR179, the teller-operation voucher, and the movement marks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testkit/expected_output.h"
#include "layouts/edited.h"
#include "layouts/movement_record.h"
#include "layouts/schedule_record.h"
#include "layouts/side_records.h"
#include "layouts/system_records.h"
#include "layouts/tax_records.h"
#include "layouts/voucher_records.h"
#include "procedures/file_definitions.h"
#include "platform/host/runtime.h"
#include "printing_kit.h"
#include "programa/printing/movement_marks.h"

namespace vq::print_test {
namespace {

// Both keys have the same layout and length and differ from the sixteenth digit of the middle part
// on. 12345 followed by 7 therefore sorts before 12346 followed by 1, which makes kLaterKey the
// next account in key order.
const std::string kAccountKey = std::string(kInstitution) + "0010020000012345" + "7";
const std::string kLaterKey = std::string(kInstitution) + "0010020000012346" + "1";

// Builds a movement from the few values the tests vary and derives the rest. The operation date
// repeats the movement date, and the defaults "000050" and "000" for six and three are the neutral
// values most of the mark cases start from.
movement::Record movement_of(const std::string& key, std::int64_t date, const char* code, const char* sub,
                             std::int64_t number, const char* amount, std::int64_t value_date = 0,
                             const char* six = "000050", const char* three = "000") {
    movement::Record m;
    movement::account_key.set(m, key);
    movement::movement_date.set(m, date);
    // The number is added to a fixed eight-digit time, so 104 becomes 10000104 and 105 becomes
    // 10000105. Movements of one date therefore get times that rise with their numbers.
    movement::movement_time.set(m, std::int64_t{10000000 + number});
    movement::office.set(m, "001");
    movement::movement_code.set(m, code);
    // Takes the first character of sub as one digit, so "5" gives 5. An empty string or a
    // non-digit would give a meaningless kind.
    movement::movement_kind.set(m, std::int64_t{sub[0] - '0'});
    movement::reference_kind.set(m, std::int64_t{0});
    movement::operation.set(m, six);
    movement::operation_number.set(m, number);
    movement::operation_reference_2.set(m, three);
    movement::amount.set(m, Decimal::parse(amount));
    movement::operation_date.set(m, date);
    movement::value_date.set(m, value_date);
    // The class is derived from the code through marks::is_credit, so a test cannot store a debit
    // code with the credit class by mistake.
    movement::debit_credit_class.set(m, marks::is_credit(code) ? "1" : "2");
    return m;
}

// A fresh desk and teller for one voucher run. The constructor sets up an office, a printer, the
// heading texts and an account that prints. A test then adds its own records and amounts, and has
// to do so before call(), because lines() and the desk's queries only report what that run left
// behind.
struct Voucher {
    Desk desk;
    Teller t;

    Voucher() {
        desk.office("001", "MIRAFLORES", "MIRAFLORES");
        desk.user_printer_setup();
        ca::voucher_heading_text.set(desk.ca(), "CAJA MUNICIPAL DE AHORRO Y CREDITO DEL SUR");
        ca::institution_taxpayer_number.set(desk.ca(), "20123456789");
        ca::national_currency_symbol.set(desk.ca(), "S/. ");
        ca::national_currency_name.set(desk.ca(), "NUEVOS SOLES");
        // Not cancelled, and no interest to bring up to date.
        account::next_period_end_date.set(t.account, std::int64_t{99999950});
        // The closed-account reprint test relies on this 3.25: it expects the amount in slot 18
        // and slot 17 lowered by the same sum.
        account::accrued_interest.set(t.account, Decimal::parse("3.25"));
        account::held_amount.set(t.account, Decimal::parse("200.00"));
    }
    void tax() {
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
    // Stores a format row under user number 00000042. Tests that do not call this run without any
    // such row from the fixture.
    void variant(const char* code) {
        voucher_format::Record r;
        voucher_format::user_number.set(r, "00000042");
        voucher_format::variant_code.set(r, code);
        desk.put("SCONA06", r);
    }
    void move(movement::Record m) { desk.insert("OAHOA04", m.span()); }
    // Movements of the account (balance after them 1,500.00) and one of the
    // next account, where the backward reading starts.
    void history(int count) {
        // Each row holds date, code, amount and value date, oldest first, with "0" for a movement
        // without a value date. Keep the order, because history() takes its rows from the end of
        // the table.
        const char* rows[][4] = {{"20261202", "05", "1000.00", "20261202"}, {"20261203", "04", "200.00", "0"},
                                 {"20261205", "06", "300.00", "20261207"}, {"20261210", "26", "5.00", "0"},
                                 {"20261211", "01", "5.00", "20261211"},   {"20261214", "05", "400.00", "20261214"}};
        // Stores the last count rows: a count of 2 starts at n = 4 and stores numbers 104 and 105.
        // The number belongs to the row, whatever the count. Count must lie between 0 and 6, as a
        // larger one would index before the table.
        for (int n = 6 - count; n < 6; ++n)
            move(movement_of(kAccountKey, std::stoll(rows[n][0]), rows[n][1], "0", 100 + n, rows[n][2],
                             std::stoll(rows[n][3])));
        // This movement is older than the six above, yet it belongs to the later key. It must not
        // show up on the voucher of kAccountKey.
        move(movement_of(kLaterKey, 20261201, "05", "0", 900, "50.00"));
    }
    int call() { return t.call(desk, "OAHOR179"); }
    std::vector<std::string> lines() { return printed_lines(desk.requests()); }
};

// Checks the printed page against the stored expected output, then the raw printer requests behind
// it, since positions such as the form number and the font do not have to be visible on the page.
TEST(TellerVoucher, TheWideLayoutOfADepositWithItsLastMovements) {
    Voucher v;
    v.tax();
    v.message("GRACIAS POR SU PREFERENCIA");
    v.history(6);
    v.t.amounts("400.00", "0", "0", "0.02");
    EXPECT_EQ(v.call(), 0);
    EXPECT_EQ(ca::error_flag.str(v.desk.ca()), "0") << ca::message_text.str(v.desk.ca());
    EXPECT_EXPECTED_OUTPUT(v.desk.printed(1), "printing/teller_wide.txt");

    const auto requests = v.desk.requests();
    ASSERT_FALSE(requests.empty());
    // The document is closed exactly once, and the closing request, with "98" at position 500, is
    // the last one sent.
    EXPECT_EQ(end_calls(requests), 1);
    EXPECT_EQ(field(requests.back(), 500, 2), "98");
    // The closing request still carries the 300 characters at position 200 of the request before
    // it, so that area is not cleared between the last line and the end call.
    EXPECT_EQ(field(requests.back(), 200, 300), field(requests[requests.size() - 2], 200, 300));
    // The title, form, font and layout code have to be on all requests, the closing one included.
    for (const auto& r : requests) {
        EXPECT_EQ(field(r, 0, 25), "DEPOSITO EN EFECTIVO     ");
        EXPECT_EQ(field(r, 502, 10), "0126000015");
        EXPECT_EQ(fld::trimmed(field(r, 512, 150)), "Lucida Console");
        EXPECT_EQ(field(r, 662, 6), "00 N12");
    }
    EXPECT_EQ(ca::current_program_name.str(v.desk.ca()), "OAHOR179");
    EXPECT_EQ(ca::print_key_second.get(v.desk.ca()), "0001");
    EXPECT_EQ(v.desk.run_log(), std::vector<std::string>{"OAHOR179"});
}

// Compares the stored copies with the printed lines one by one. The counts must agree first,
// because the loop uses the same index for both.
TEST(TellerVoucher, EveryLineIsStoredBeforePrintingTheFirstWithTheMarkedHeading) {
    Voucher v;
    v.history(2);
    ASSERT_EQ(v.call(), 0);
    const auto lines = v.lines();
    const auto copies = v.desk.copies();
    ASSERT_EQ(copies.size(), lines.size());
    for (std::size_t i = 0; i < copies.size(); ++i) {
        const std::string& r = copies[i];
        // The sequence number starts at 0 and is eight digits wide: copy 9 holds 00000009 and copy
        // 10 holds 00000010. The padding built here is right for up to 100 lines.
        EXPECT_EQ(r.substr(58, 8), std::string(i < 10 ? "0000000" : "000000") + std::to_string(i));
        EXPECT_EQ(r.substr(101, 2), "NT");
        EXPECT_EQ(r.substr(211, 4), "0126");
        EXPECT_EQ(r.substr(435, 8), "OAHOR179");
        // Copy 0 is left out because its text differs from the printed line on purpose: the stored
        // heading bears the COPIA marks checked below.
        if (i > 0) {
            EXPECT_EQ(fld::trimmed(r.substr(215, 220)), lines[i]) << "copy " << i;
        }
    }
    EXPECT_EQ(copies[0].substr(103, 8), "00001512");
    // The line's text begins at position 215 of the copy record, so 41 and 117 are columns of the
    // printed line.
    EXPECT_EQ(copies[0].substr(215 + 41, 5), "COPIA");
    EXPECT_EQ(copies[0].substr(215 + 117, 5), "COPIA");
    EXPECT_EQ(lines[0].find("COPIA"), std::string::npos);  // the printed heading is unmarked
}

// A withdrawal of 120.00 in cash and 30.00 in cheques with 0.01 of tax. No history is stored, and
// the layout is checked through the expected output alone.
TEST(TellerVoucher, TheShortLayoutOfAWithdrawal) {
    Voucher v;
    v.tax();
    v.t.code("04");
    v.t.amounts("120.00", "0", "30.00", "0.01");
    EXPECT_EQ(v.call(), 0);
    EXPECT_EXPECTED_OUTPUT(v.desk.printed(1), "printing/teller_short.txt");
}

// Runs the same voucher twice, with the side record stored first under the voucher's own account
// and then under the next one. Only the first may switch to the short layout; the second shows
// that a record of another account is not picked up.
TEST(TellerVoucher, TheShortLayoutThroughTheAccountsOwnSideRecordOnly) {
    for (const std::string* key : {&kAccountKey, &kLaterKey}) {
        Voucher v;
        account_side::Record side;
        account_side::account_key.set(side, *key);
        v.desk.insert("OAHOA106", side.span());
        ASSERT_EQ(v.call(), 0);
        const auto lines = v.lines();
        // The balance label followed by 179 serves as the sign of the wide layout.
        const bool wide = std::any_of(lines.begin(), lines.end(),
                                      [](const std::string& l) { return l.find("SALDO      179") != std::string::npos; });
        EXPECT_EQ(wide, key == &kLaterKey);
    }
}

// One operation and the left half of its detail block. The amounts are text for Decimal::parse.
// The payments are listed here as cash, note and cheques, the order amounts() takes them in, while
// the voucher prints cheques before the note.
struct DetailCase {
    const char* what;
    const char* code;
    const char *cash, *note, *cheques, *tax, *capital, *interest;
    std::vector<std::string> left;  // columns 1 to 41 of detail lines 1 to 4
};

TEST(TellerVoucher, TheDetailBlockByOperation) {
    // The label takes 15 columns, this padded symbol 6 and the amount 20, which fills the 41
    // columns compared.
    const std::string sym = "S/.   ";  // the local symbol, blank up to column 21
    const std::vector<DetailCase> cases = {
        {"only cheques", "05", "0", "0", "75.00", "0", "0", "0",
         {"CHEQUES        " + sym + "               75.00", "", "", ""}},
        {"cash, cheque and note", "05", "10.00", "20.00", "30.00", "0", "0", "0",
         {"EFECTIVO       " + sym + "               10.00", "CHEQUES        " + sym + "               30.00",
          "NOTA           " + sym + "               20.00", "**  TOTAL  **  " + sym + "               60.00"}},
        {"cash and note", "05", "10.00", "20.00", "0", "0", "0", "0",
         {"EFECTIVO       " + sym + "               10.00", "NOTA           " + sym + "               20.00",
          "**  TOTAL  **  " + sym + "               30.00", ""}},
        {"no payment", "05", "0", "0", "0", "0", "0", "0",
         {"               S/.", "               S/.", "               S/.", "**  TOTAL  **  S/."}},
        {"cancellation with a discount", "03", "0", "0", "0", "1.50", "1000.00", "-12.30",
         {"CAPITAL        " + sym + "            1,000.00", "DSTO.INTERES   " + sym + "              -12.30",
          "ITF            " + sym + "               -1.50", "*   TOTAL   *  " + sym + "              986.20"}},
    };
    for (const DetailCase& k : cases) {
        SCOPED_TRACE(k.what);
        Voucher v;
        v.t.code(k.code);
        v.t.amounts(k.cash, k.note, k.cheques, k.tax);
        // Slots 17 and 18 carry the capital and interest of a cancellation. The payment cases set
        // them to zero.
        block::set_slot_amount(v.t.block, 17, Decimal::parse(k.capital));
        block::set_slot_amount(v.t.block, 18, Decimal::parse(k.interest));
        ASSERT_EQ(v.call(), 0);
        const auto lines = v.lines();
        ASSERT_GE(lines.size(), 11u);
        for (int n = 0; n < 4; ++n)
            EXPECT_EQ(fld::trimmed(lines[7 + static_cast<std::size_t>(n)].substr(0, 41)), k.left[static_cast<std::size_t>(n)])
                << "detail line " << n + 1;
    }
}

// With slot 17 at zero, the run is expected to copy the 640.00 of slot 1 there. The check reads
// the teller's own block, so the change must reach the caller and not just the printed page.
TEST(TellerVoucher, ACancellationWithoutCapitalTakesTheOperationAmountIntoTheBlock) {
    Voucher v;
    v.t.code("03");
    v.t.amounts("0", "0", "0");
    block::set_slot_amount(v.t.block, 1, Decimal::parse("640.00"));
    ASSERT_EQ(v.call(), 0);
    EXPECT_EQ(block::slot_amount(v.t.block, 17), Decimal::parse("640.00"));
}

// The balance is worked back from the current one: 1,500.00 stands after the deposit of 400.00,
// and taking that away leaves 1,100.00 after the 5.00 before it. The newest movement is therefore
// known first but printed last.
TEST(TellerVoucher, TwoMovementsTakeTheFirstTwoLinesOldestFirst) {
    Voucher v;
    v.history(2);
    ASSERT_EQ(v.call(), 0);
    const auto lines = v.lines();
    ASSERT_GE(lines.size(), 12u);
    EXPECT_EQ(lines[7].substr(61), "11/12/2026    104 AI           5.00  11/12/26 S/.     1,100.00");
    EXPECT_EQ(lines[8].substr(61), "14/12/2026    105 ER         400.00  14/12/26 S/.     1,500.00");
    // The right part begins at column 61, so a line of at most 61 characters has no movement in
    // it.
    EXPECT_LE(lines[9].size(), 61u);
    EXPECT_LE(lines[10].size(), 61u);
    EXPECT_LE(lines[11].size(), 61u);  // the base line's right part
}

// The flag is given once in upper and once in lower case. The reprint context makes the marked
// operation print after all, while code 02 is silent on classes 03 and 00 even with a blank flag.
TEST(TellerVoucher, NoVoucherUnlessAReprintOfAnOperationMarkedNotToPrint) {
    struct Case {
        const char *what, *flag, *context, *code, *product_class;
        bool printed;
    };
    for (const Case& k : {Case{"flag N", "N", "", "05", "01", false}, Case{"flag n, reprint", "n", "COPIAS", "05", "01", true},
                          Case{"02 on class 03", " ", "", "02", "03", false},
                          Case{"02 on class 00", " ", "", "02", "00", false}}) {
        SCOPED_TRACE(k.what);
        Voucher v;
        operation::driver_flag_2.set(v.t.operation, k.flag);
        ca::context_word.set(v.desk.ca(), k.context);
        v.t.code(k.code);
        product_class::product_class.set(v.t.product_class, k.product_class);
        ASSERT_EQ(v.call(), 0);
        // A suppressed voucher leaves no stored copies either, and the run still returns 0, so a
        // caller cannot tell from the return code whether anything was printed.
        EXPECT_EQ(v.desk.requests().empty(), !k.printed);
        EXPECT_EQ(v.desk.copies().empty(), !k.printed);
        if (k.printed) {
            const std::string heading = v.lines()[0];
            // On a reprint the printed heading itself bears both marks; on a first printing only
            // the stored copy does.
            EXPECT_EQ(heading.substr(41, 5), "COPIA");
            EXPECT_EQ(heading.substr(117, 5), "COPIA");
        }
    }
}

// The date 99999999 marks the account as closed. The reprint splits the 1003.25 of slot 17 using
// the account's accrued 3.25: slot 18 receives 3.25 and slot 17 keeps 1000.00.
TEST(TellerVoucher, AReprintOfAClosedAccountTakesItsInterestIntoTheBlock) {
    Voucher v;
    account::next_period_end_date.set(v.t.account, std::int64_t{99999999});
    ca::context_word.set(v.desk.ca(), "COPIAS");
    v.t.code("03");
    block::set_slot_amount(v.t.block, 17, Decimal::parse("1003.25"));
    ASSERT_EQ(v.call(), 0);
    EXPECT_EQ(block::slot_amount(v.t.block, 18), Decimal::parse("3.25"));
    EXPECT_EQ(block::slot_amount(v.t.block, 17), Decimal::parse("1000.00"));
    const auto lines = v.lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("CUENTA CANCELADA") != std::string::npos; }));
}

TEST(TellerVoucher, AFixedTermAccountShowsTheInterestOfItsPendingRowsDue) {
    Voucher v;
    product_class::product_class.set(v.t.product_class, "02");
    account::next_period_end_date.set(v.t.account, std::int64_t{20270101});
    account::maturity_date.set(v.t.account, std::int64_t{20270601});
    struct Row {
        std::int64_t due;
        const char *state, *interest, *paid;
    };
    // The rows vary state and due date around 20261215, the cut-off used below. The last row falls
    // after it, and two of the other three must count as pending.
    for (const Row& r : {Row{20261101, "2", "10.00", "0"}, Row{20261201, "1", "12.40", "2.00"},
                         Row{20261215, "0", "1.10", "0"}, Row{20270101, "1", "12.40", "1.00"}}) {
        schedule::Record row;
        schedule::account_key.set(row, kAccountKey);
        schedule::due_date.set(row, r.due);
        schedule::row_state.set(row, r.state);
        schedule::period_interest.set(row, Decimal::parse(r.interest));
        schedule::interest_paid.set(row, Decimal::parse(r.paid));
        v.desk.insert("OAHOA87", row.span());
    }
    ASSERT_EQ(v.call(), 0);
    // The engine brings the rows up to date first; the voucher sums the
    // pending rows due by the process date as the engine left them.
    Decimal expected;
    int pending_due = 0;
    // Reads the schedule file back after the run instead of adding up the rows as inserted,
    // because the run may have changed them before the voucher took its sum.
    for (const std::string& r : testkit::records(file_definitions::windows_path(*file_definitions::find_file("OAHOA87"), 'C'), schedule::kSize, v.desk.ca())) {
        const fld::CBytes row(reinterpret_cast<const std::uint8_t*>(r.data()), r.size());
        // A row due on the cut-off date itself still counts; only later ones are skipped.
        if (schedule::due_date.num(row) > 20261215 || !schedule::is_pending(row)) continue;
        expected += schedule::period_interest.get(row) - schedule::interest_paid.get(row);
        ++pending_due;
    }
    // Guards the sum: with no row selected, the expected interest would be zero and the comparison
    // below would prove little.
    EXPECT_EQ(pending_due, 2);
    const auto lines = v.lines();
    const auto accrued = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("INTERES ACUMULADO") != std::string::npos;
    });
    ASSERT_NE(accrued, lines.end());
    // The picture edits the absolute amount and the minus sign follows it, so a negative sum ends
    // in "-". For a positive one the sign position is blank and is trimmed away.
    EXPECT_EQ(fld::trimmed(accrued->substr(109, 15)),
              edit::numeric(expected.abs(), "ZZ,ZZZ,ZZ9.99") + (expected.is_negative() ? "-" : ""));
}

// Variants 5 and 7 print form 0003 and then 0126, while variant 4 prints 0126 alone.
TEST(TellerVoucher, VariantFiveHandsOverToTheNarrowVoucherFirst) {
    for (const char* variant : {"5", "7", "4"}) {
        SCOPED_TRACE(variant);
        Voucher v;
        v.variant(variant);
        ASSERT_EQ(v.call(), 0);
        std::vector<std::string> forms;
        // Only a change of form adds an entry, so the list shows the order of the documents. Lines
        // of the two forms mixed together would make it longer and fail the comparison.
        for (const auto& r : v.desk.requests())
            if (forms.empty() || forms.back() != field(r, 502, 4)) forms.push_back(field(r, 502, 4));
        const std::vector<std::string> expected =
            variant[0] == '4' ? std::vector<std::string>{"0126"} : std::vector<std::string>{"0003", "0126"};
        EXPECT_EQ(forms, expected);
        EXPECT_EQ(ca::voucher_variant_code.get(v.desk.ca()), variant);
    }
}

// The run still returns 0 when the printer fails; the failure is reported through the error flag
// and the message text.
TEST(TellerVoucher, APrinterFailureAtTheThirdLineEndsTheDocumentAfterEveryCopyIsStored) {
    Voucher v;
    printer::fail_call(3, "impresora sin papel");
    ASSERT_EQ(v.call(), 0);
    EXPECT_EQ(ca::error_flag.str(v.desk.ca()), "1");
    EXPECT_NE(ca::message_text.str(v.desk.ca()).find("impresora sin papel"), std::string::npos);
    const auto requests = v.desk.requests();
    // Three line requests, the third of which fails, and then the closing request: no further
    // lines are sent, but the document is still ended.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(field(requests[3], 500, 2), "98");
    EXPECT_EQ(v.desk.copies().size(), 19u);  // the whole sequence of the wide layout
}

TEST(TellerVoucher, TheConfiguredInstitutionGetsFourBlankLinesFirst) {
    Voucher v;
    ca::institution_taxpayer_number.set(v.desk.ca(), "20000000001");
    ASSERT_EQ(v.call(), 0);
    const auto lines = v.lines();
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4), std::vector<std::string>(4, ""));
    EXPECT_EQ(lines[4].substr(0, 10), "CAJA MUNIC");
    const auto copies = v.desk.copies();
    ASSERT_EQ(copies.size(), lines.size());
    // Copy 0 stores the marked heading although the line printed first is blank. Copies 1 to 3
    // follow the blank lines, and copy 4 holds the marked heading again at its printed place, so
    // the counts still agree.
    EXPECT_EQ(copies[0].substr(215, 10), "CAJA MUNIC");
    EXPECT_EQ(copies[0].substr(215 + 41, 5), "COPIA");
    EXPECT_EQ(fld::trimmed(copies[1].substr(215, 220)), "");
    EXPECT_EQ(copies[4].substr(215 + 41, 5), "COPIA");
}

// Checks the mark for combinations of code, kind, operation, reference and product. Several rows
// differ in one value only, which shows which condition wins over another.
TEST(MovementMarks, TheRulesInTheirOrder) {
    struct Case {
        const char *code, *sub, *six, *three, *product, *mark;
    };
    // Code 02 with kind 1 shows the order: it gives RE on product 002, OP on 003, DI when the
    // operation is 000000 and CH when the reference is 045. Kinds without a rule of their own fall
    // back by code: 01 with 9 gives NC, while 05 with 3 gives ER.
    const Case cases[] = {
        {"05", "0", "000050", "000", "002", "ER"}, {"26", "0", "000050", "000", "002", "RE"},
        {"22", "0", "000050", "000", "002", "DE"}, {"20", "0", "000050", "000", "002", "TA"},
        {"24", "0", "000050", "000", "002", "SO"}, {"25", "0", "000050", "000", "002", "DT"},
        {"27", "0", "000050", "000", "002", "DC"}, {"02", "1", "000050", "000", "003", "OP"},
        {"02", "1", "000050", "000", "002", "RE"}, {"03", "0", "000050", "000", "002", "CA"},
        {"04", "1", "000050", "000", "002", "ED"}, {"06", "1", "000050", "000", "002", "EA"},
        {"07", "1", "000050", "000", "002", "EC"}, {"01", "1", "000050", "123", "002", "CH"},
        {"05", "5", "000050", "000", "002", "NC"}, {"01", "2", "000050", "000", "002", "GE"},
        {"01", "0", "000050", "000", "002", "AI"}, {"01", "0", "009872", "000", "002", "CA"},
        {"02", "1", "000000", "000", "002", "DI"}, {"02", "1", "000050", "045", "002", "CH"},
        {"21", "0", "000050", "000", "002", "NA"}, {"16", "1", "000050", "000", "002", "NC"},
        {"02", "2", "000050", "000", "002", "GE"}, {"02", "0", "000050", "000", "003", "CI"},
        {"01", "4", "000000", "000", "002", "DP"}, {"18", "0", "000050", "000", "002", "PI"},
        {"19", "0", "000050", "000", "002", "EI"}, {"29", "0", "000050", "000", "002", "IT"},
        {"30", "0", "000050", "000", "002", "ET"}, {"01", "9", "000050", "000", "002", "NC"}, {"05", "3", "000050", "000", "002", "ER"},
    };
    for (const Case& k : cases) {
        // Date, number and amount are the same for all rows, so the mark can only depend on the
        // columns of the table.
        const movement::Record m = movement_of(kAccountKey, 20261201, k.code, k.sub, 1, "1.00", 0, k.six, k.three);
        EXPECT_EQ(marks::movement_mark(m, k.product), k.mark)
            << "code " << k.code << " sub " << k.sub << " " << k.six << " " << k.three << " product " << k.product;
    }
}

}  // namespace
}  // namespace vq::print_test
