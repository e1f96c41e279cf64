// OAHOR179A, the settlement voucher.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testkit/expected_output.h"
#include "layouts/movement_record.h"
#include "layouts/system_records.h"
#include "layouts/tax_records.h"
#include "layouts/voucher_records.h"
#include "platform/host/runtime.h"
#include "printing_kit.h"

namespace vq::print_test {
namespace {

// Must equal the key make_account builds, or the movements would belong to an account the program
// is not called for.
const std::string kAccountKey = std::string(kInstitution) + "0010020000012345" + "7";
// The account number directly after the teller's. Its movements carry the same operation number,
// so a sum that ran on past the account's end would show up in the totals.
const std::string kLaterKey = std::string(kInstitution) + "0010020000012346" + "1";

// A desk and a teller made ready for cancelling the account. The teller's cash, note and cheques
// are zero: the amounts the voucher shows come from the movements a test stores with move(), which
// must be done before call().
struct Settlement {
    Desk desk;
    Teller t;
    int time = 0;

    Settlement() {
        desk.office("001", "MIRAFLORES", "MIRAFLORES");
        ca::voucher_heading_text.set(desk.ca(), "CAJA MUNICIPAL DE AHORRO Y CREDITO DEL SUR");
        ca::institution_taxpayer_number.set(desk.ca(), "20123456789");
        ca::national_currency_symbol.set(desk.ca(), "S/. ");
        ca::national_currency_name.set(desk.ca(), "NUEVOS SOLES");
        t.code("03");
        operation::description.set(t.operation, "CANCELACION DE CUENTA");
        t.amounts("0", "0", "0", "0.06");
    }
    // Kept out of the constructor because a voucher without a tax record is a case of its own.
    void tax() {
        tax_parameter::Record r;
        tax_parameter::institution_code.set(r, kInstitution);
        tax_parameter::rate.set(r, Decimal::parse("0.0050"));
        desk.put("OITFA03", r);
    }
    // Stores one movement of the process date. The last argument tells an interest discount,
    // "009872", from an ordinary movement; both kinds can have movement code "01".
    void move(const std::string& key, const char* code, std::int64_t number, const char* amount,
              const char* six = "000030") {
        movement::Record m;
        movement::account_key.set(m, key);
        movement::movement_date.set(m, std::int64_t{20261215});
        // The counter gives each movement of a test its own time, 10000001, 10000002 and so on, so
        // movements of one account and day differ and keep the order in which they were stored.
        movement::movement_time.set(m, std::int64_t{10000000 + ++time});
        movement::office.set(m, "001");
        movement::movement_code.set(m, code);
        movement::movement_kind.set(m, std::int64_t{0});
        movement::reference_kind.set(m, std::int64_t{0});
        movement::operation.set(m, six);
        movement::operation_number.set(m, number);
        movement::operation_reference_2.set(m, "000");
        movement::amount.set(m, Decimal::parse(amount));
        desk.insert("OAHOA04", m.span());
    }
    // The operation's movements: the interest discount (also a credit),
    // an interest credit and the cancellation; one of another operation the
    // same day and one of the next account with the same number.
    void operation_movements() {
        // For operation 123 of the account this makes credits of 10.00 + 15.00 = 25.00, a discount
        // of 10.00 and a cancellation of 1239.50. The 500.00 and the 70.00 must not enter the
        // sums.
        move(kAccountKey, "01", 123, "10.00", "009872");
        move(kAccountKey, "01", 123, "15.00");
        move(kAccountKey, "05", 99, "500.00");
        move(kAccountKey, "03", 123, "1239.50");
        move(kLaterKey, "03", 123, "70.00");
    }
    // The return value does not report a printer failure: it is 0 then too, and the error flag of
    // the common area has to be checked.
    int call() { return t.call(desk, "OAHOR179A"); }
};

// Checks one run from all sides: the printed text, the sums written back, the requests sent and
// the copies stored.
TEST(SettlementVoucher, TheTwentyFiveLinesFromTheOperationsMovements) {
    Settlement s;
    s.tax();
    s.operation_movements();
    EXPECT_EQ(s.call(), 0);
    EXPECT_EQ(ca::error_flag.str(s.desk.ca()), "0") << ca::message_text.str(s.desk.ca());
    EXPECT_EXPECTED_OUTPUT(s.desk.printed(1), "printing/settlement.txt");
    EXPECT_EQ(ca::current_program_name.str(s.desk.ca()), "Oahor179a");

    // The sums stay in the block, the capital balance in the account.
    EXPECT_EQ(block::slot_amount(s.t.block, 17), Decimal::parse("25.00"));    // credit
    EXPECT_EQ(block::slot_amount(s.t.block, 18), Decimal::parse("0"));        // settlement
    // The capital is cancellation less credits plus discount, 1239.50 - 25.00 + 10.00 = 1224.50.
    // Slot 19 is then 1224.50 - (1239.50 - 10.00) = -5.00.
    EXPECT_EQ(block::slot_amount(s.t.block, 19), Decimal::parse("-5.00"));    // capital - (cancellation - discount)
    EXPECT_EQ(block::slot_amount(s.t.block, 20), Decimal::parse("10.00"));    // discount
    EXPECT_EQ(block::slot_amount(s.t.block, 21), Decimal::parse("1239.50"));  // cancellation
    EXPECT_EQ(account::balance.get(s.t.account), Decimal::parse("1224.50"));

    const auto requests = s.desk.requests();
    // One request for each of the 25 lines and the end request after them.
    ASSERT_EQ(requests.size(), 26u);
    EXPECT_EQ(field(requests[25], 500, 2), "98");
    // The end request still carries the text of the second line sent, not that of the last.
    EXPECT_EQ(field(requests[25], 200, 126), field(requests[1], 200, 126));  // the cashier line
    for (const auto& r : requests) EXPECT_EQ(field(r, 502, 4), "0126");

    const auto copies = s.desk.copies();
    ASSERT_EQ(copies.size(), 25u);
    for (const std::string& c : copies) {
        EXPECT_EQ(c.substr(101, 2), "NT");
        EXPECT_EQ(c.substr(435, 9), "Oahor179a");
        EXPECT_EQ(c.substr(470, 64), std::string(64, ' '));
        // The copies come back as strings, while the layout's fields read unsigned bytes, hence
        // the cast. Each copy repeats the amount to pay, whichever line it holds.
        EXPECT_EQ(voucher_copy::amount.get(fld::CBytes(reinterpret_cast<const std::uint8_t*>(c.data()), c.size())),
                  Decimal::parse("1239.50"));
    }
    // The line text of a copy starts at byte 215, and the word stands at its column 41. It is
    // there although this run is no reprint.
    EXPECT_EQ(copies[0].substr(215 + 41, 5), "COPIA");
}

// The amount on the voucher follows the "03" movements alone, while credits lower the capital.
TEST(SettlementVoucher, TheAmountToPayIsTheCancellationSumForAnyMix) {
    struct Mix {
        const char* what;
        std::vector<std::pair<const char*, const char*>> moves;  // code, amount; "D" = the discount
        const char* capital;
    };
    // The capital of each mix is cancellation less credits plus discount. The discount counts on
    // both sides, 800.00 - 12.00 + 12.00 = 800.00, a settlement changes nothing, and a credit of
    // 900.00 gives 800.00 - 900.00 = -100.00.
    const std::vector<Mix> mixes = {
        {"cancellation only", {{"03", "800.00"}}, "800.00"},
        {"with a settlement", {{"18", "20.00"}, {"03", "800.00"}}, "800.00"},
        {"with the discount", {{"D", "12.00"}, {"03", "800.00"}}, "800.00"},
        {"credit beyond the rest", {{"01", "900.00"}, {"03", "800.00"}}, "-100.00"},
        {"nothing of the operation", {}, "0"},
    };
    for (const Mix& m : mixes) {
        SCOPED_TRACE(m.what);
        // A new desk for each mix, so that the movements of the one before do not add to its sums.
        Settlement s;
        Decimal cancellation;
        for (const auto& [code, amount] : m.moves) {
            // "D" is no movement code: it stands for a credit, code "01", stored under the
            // discount's operation "009872".
            const bool discount = std::string_view(code) == "D";
            s.move(kAccountKey, discount ? "01" : code, 123, amount, discount ? "009872" : "000030");
            if (std::string_view(code) == "03") cancellation += Decimal::parse(amount);
        }
        // Present in each mix, the empty one included, where an amount of 70.00 would mean the
        // next account was read.
        s.move(kLaterKey, "03", 123, "70.00");
        ASSERT_EQ(s.call(), 0);
        const auto copies = s.desk.copies();
        ASSERT_FALSE(copies.empty());
        EXPECT_EQ(voucher_copy::amount.get(
                      fld::CBytes(reinterpret_cast<const std::uint8_t*>(copies[0].data()), copies[0].size())),
                  cancellation);
        EXPECT_EQ(account::balance.get(s.t.account), Decimal::parse(m.capital));
    }
}

TEST(SettlementVoucher, ANegativeCapitalPrintsItsSign) {
    Settlement s;
    s.move(kAccountKey, "01", 123, "900.00");
    s.move(kAccountKey, "03", 123, "800.00");
    ASSERT_EQ(s.call(), 0);
    const auto lines = printed_lines(s.desk.requests());
    // Stops the test before the index below could run past the end.
    ASSERT_GT(lines.size(), 7u);
    EXPECT_EQ(lines[7], "     Saldo Capital                         -100.00                     Saldo Capital                         -100.00");
}

// The flag "N" alone must leave no trace; the context word "COPIAS" overrides it and the voucher
// is produced in full.
TEST(SettlementVoucher, AnOperationMarkedNotToPrintLeavesEverythingUnlessReprinted) {
    for (const char* context : {"", "COPIAS"}) {
        SCOPED_TRACE(context);
        Settlement s;
        s.operation_movements();
        operation::driver_flag_2.set(s.t.operation, "N");
        ca::context_word.set(s.desk.ca(), context);
        // Taken after the set-up and right before the call, so a difference can come from the
        // program alone. A reprint must change both, since the sums go into the block and the
        // capital into the account.
        const auto block_before = s.t.block;
        const std::string account_before(s.t.account.view());
        ASSERT_EQ(s.call(), 0);
        const bool reprint = std::string_view(context) == "COPIAS";
        EXPECT_EQ(s.desk.copies().size(), reprint ? 25u : 0u);
        EXPECT_EQ(s.t.block == block_before, !reprint);
        EXPECT_EQ(std::string(s.t.account.view()) == account_before, !reprint);
        // Without a reprint no line is printed, so there is no heading to look at.
        if (reprint) {
            const std::string heading = printed_lines(s.desk.requests())[0];
            EXPECT_EQ(heading.substr(41, 5), "COPIA");
            EXPECT_EQ(heading.substr(117, 5), "COPIA");
        }
    }
}

// Storing the copies does not depend on the printer: all 25 are kept although printing stops at
// the third line.
TEST(SettlementVoucher, APrinterFailureAtTheThirdLineEndsTheDocumentAfterEveryCopyIsStored) {
    Settlement s;
    s.operation_movements();
    printer::fail_call(3, "impresora sin papel");
    ASSERT_EQ(s.call(), 0);
    EXPECT_EQ(ca::error_flag.str(s.desk.ca()), "1");
    EXPECT_NE(ca::message_text.str(s.desk.ca()).find("impresora sin papel"), std::string::npos);
    const auto requests = s.desk.requests();
    // Three lines, the failed one included, and the end request, which here carries the text of
    // the line that failed.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(field(requests[3], 500, 2), "98");
    EXPECT_EQ(field(requests[3], 200, 300), field(requests[2], 200, 300));
    EXPECT_EQ(s.desk.copies().size(), 25u);
}

TEST(SettlementVoucher, WithoutATaxRecordTheRateLineStillPrints) {
    Settlement s;
    s.operation_movements();
    ASSERT_EQ(s.call(), 0);
    const auto lines = printed_lines(s.desk.requests());
    ASSERT_GT(lines.size(), 17u);
    // The missing rate prints as zero with its four decimals.
    EXPECT_EQ(lines[17], "                   ITF            0.0000%");
}

TEST(SettlementVoucher, TheConfiguredInstitutionGetsFourBlankLinesFirst) {
    Settlement s;
    // Replaces the number set by the fixture; this one switches the four extra lines on, so 25 + 4
    // = 29 copies are stored.
    ca::institution_taxpayer_number.set(s.desk.ca(), "20000000001");
    ASSERT_EQ(s.call(), 0);
    const auto copies = s.desk.copies();
    ASSERT_EQ(copies.size(), 29u);
    // Copies and printed lines differ in text here: the first copy begins with the institution's
    // name while the first printed line is blank. The heading with its mark is the fifth copy.
    EXPECT_EQ(copies[0].substr(215, 10), "CAJA MUNIC");
    EXPECT_EQ(fld::trimmed(copies[1].substr(215, 220)), "");
    EXPECT_EQ(copies[4].substr(215 + 41, 5), "COPIA");
    const auto lines = printed_lines(s.desk.requests());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4), std::vector<std::string>(4, ""));
}

}  // namespace
}  // namespace vq::print_test
