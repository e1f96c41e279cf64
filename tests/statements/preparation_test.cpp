// Statement preparation: the lines OAHOR29 and OAHOR29A write into OAHOA24,
// byte for byte, and the failures they report.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"
#include "programa/statements/statement_preparation.h"
#include "statement_kit.h"

namespace vq::stmt_test {
namespace {

namespace ln = statement::line;

// Appends the values one at a time, so zero bytes stay in the string; a string literal with 0x00
// in it would be cut short when converted to std::string.
std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s += static_cast<char>(v);
    return s;
}

std::string blanks(std::size_t n) { return std::string(n, ' '); }

// A movement line and an opening-balance line, every byte of both.
TEST(StatementLine, MovementAndOpeningLinesByteForByte) {
    // The key is built from the fields in order: institution 0001, office 001, product 101,
    // currency 000, number 0001234 and check character 5, 21 characters in all.
    account::Record a = make_account("101", 1234, "ROSA FLORES", "2500.50");
    const std::string key(account::key.get(a));
    ASSERT_EQ(key, "000100110100000012345");
    // The values follow the order of Move: date, time, code, class, amount, description, operation
    // date, kind, operation, cheque, operation number.
    movement::Record m = make_movement(a, {"20261203", "10300000", "05", "1", "1500.00", "DEPOSITO CHEQUE",
                                           "20261205", "0", "009872", "0000123456", 123});

    ln::Record line;
    statements::make_movement_line(m, a, /*show_cheques=*/true, line);
    // Packed decimals hold two digits to a byte, with the sign in the last half byte: C for plus,
    // D for minus, F for unsigned. So 1,500.00 is 150000 followed by C, filled with zeros on the
    // left to 8 bytes. The dates take 5 bytes, which is nine digits, hence the extra zero before
    // 20261205. The description of 15 characters is filled with blanks to 25.
    const std::string expected_movement = key + "20261203" + "10300000" + "1" + "000123" + "05" + "0000000000000" +
                                          "9872" + "DEPOSITO CHEQUE" + blanks(10) +
                                          bytes({0x00, 0x00, 0x00, 0x00, 0x01, 0x50, 0x00, 0x0C}) +  // 1,500.00
                                          bytes({0x02, 0x02, 0x61, 0x20, 0x5F}) +                    // 20261205
                                          bytes({0x00, 0x00, 0x00, 0x00, 0x02, 0x50, 0x05, 0x0C}) +  // 2,500.50
                                          "0000123456" + "001" +
                                          bytes({0x02, 0x02, 0x61, 0x20, 0x3F}) +  // written 20261203
                                          bytes({0x00, 0x00, 0x00, 0x04, 0x2F});   // user 42
    EXPECT_EQ(std::string(line.view()), expected_movement);

    // The same record is used again without clearing it, so the comparison also proves that the
    // opening line overwrites what the movement line left behind.
    statements::make_opening_line(key, d("-12.30"), line);
    // The balance -12.30 is 1230 followed by D. The amount and the value date are packed zeros,
    // while the last two groups of five are the character '0', not packed values as in a movement
    // line.
    const std::string expected_opening = key + "00000000" + "00000000" + "0" + "000000" + "00" + "0000000000000" +
                                         "0000" + blanks(25) + bytes({0, 0, 0, 0, 0, 0, 0, 0x0C}) +
                                         bytes({0, 0, 0, 0, 0x0F}) + bytes({0, 0, 0, 0, 0, 0x01, 0x23, 0x0D}) +
                                         blanks(10) + "000" + "00000" + "00000";
    EXPECT_EQ(std::string(line.view()), expected_opening);
    EXPECT_TRUE(ln::is_opening(line));
}

// The statement text of a movement without a description.
TEST(StatementLine, TextsOfMovementsWithoutDescription) {
    // The text depends on code, kind and operation together. Code 01 gives the payroll text only
    // with kind 4 and operation 000000, and the interest text with kind 0 even when the operation
    // is 009872. A description of the movement's own is kept as it is, and a combination with no
    // text of its own, such as 04 with kind 0, leaves the field blank.
    struct Case {
        const char* code;
        const char* kind;
        const char* operation;
        const char* description;
        const char* text;
    } cases[] = {
        {"01", "4", "000000", "", "ABONO PLANILLA"},
        {"01", "4", "009872", "", ""},
        {"06", "0", "000000", "", "MANT.DE CUENTA"},
        {"06", "0", "000100", "", ""},
        {"26", "1", "009872", "", "MANT.DE CUENTA"},
        {"26", "0", "000000", "CUOTA DE MANTENIMIENTO", "CUOTA DE MANTENIMIENTO"},
        {"01", "0", "009872", "", "ABONO INTERES"},
        {"02", "0", "009872", "", "CARGO INTERES"},
        {"02", "1", "009872", "", ""},
        {"23", "3", "009872", "", "FOND.SEG.DEPOSITO"},
        {"04", "0", "000000", "", ""},
    };
    account::Record a = make_account("101", 1234, "ROSA FLORES", "0");
    for (const Case& c : cases) {
        // Class and amount are the same in all cases, so a difference in the text can come only
        // from the code, the kind, the operation or the description.
        movement::Record m = make_movement(a, {"20261203", "10300000", c.code, "1", "1.00", c.description,
                                               "00000000", c.kind, c.operation});
        ln::Record line;
        statements::make_movement_line(m, a, false, line);
        // str gives the field without its trailing blanks, so a field of blanks compares equal to
        // "".
        EXPECT_EQ(ln::statement_text.str(line), c.text) << "code " << c.code << " kind " << c.kind << " operation "
                                                          << c.operation << " description '" << c.description << "'";
    }
}

// Gives each test a loaded bank dated 31 December 2026 with two accounts. The tests run OAHOR29
// through prepare_one and then read the lines and the common area back from the bank.
class Preparation : public ::testing::Test {
protected:
    // Must stay declared before the reference below, which is bound to the object this pointer
    // holds; members are initialised in the order of their declaration.
    std::unique_ptr<Bank> bank_ = std::make_unique<Bank>("20261231");
    Bank& bank = *bank_;
    account::Record a = make_account("101", 1234, "ROSA FLORES", "2500.50");
    account::Record other = make_account("101", 1235, "JUAN PEREZ", "10.00");

    void SetUp() override { load(bank); }

    // The accounts: one with movements before and after 1 December, and
    // another account of the same product.
    void load(Bank& bank) {
        bank.insert(make_class("101", "AHORRO CON CHEQUES", "01", /*shows_cheques=*/true));
        bank.insert(a);
        bank.insert(other);
        // Dates, codes and amounts are chosen for the sums the tests expect. Before 1 December
        // codes 05 and 30 add and codes 04 and 29 subtract. Code 15 has class 1 and yet counts as
        // a charge, so the class alone does not decide the sign.
        const Move moves[] = {
            {"20261115", "09000000", "05", "1", "1000.00", "DEPOSITO"},
            {"20261120", "09000000", "04", "2", "200.00", "RETIRO"},
            {"20261125", "09000000", "30", "1", "10.00", "DEVOLUCION ITF"},
            {"20261128", "09000000", "29", "2", "3.00", "ITF", "00000000", "0", "009872", "0000000555"},
            {"20261201", "09000000", "01", "1", "50.00", "", "00000000", "4", "000000"},
            {"20261202", "09000000", "05", "1", "75.00", "DEPOSITO CHEQUE", "20261202", "0", "009872", "0000123456"},
            {"20261203", "09000000", "15", "1", "20.00", "CHEQUE DEVUELTO", "20261206", "0", "009872", "0000000777"},
            {"20261204", "09000000", "04", "2", "30.00", "RETIRO", "00000000", "0", "009872", "0000000888"},
        };
        for (const Move& m : moves) bank.insert(make_movement(a, m));
        // Dated after most of the start dates used, so it would show up as an extra line if the
        // preparation ran on past the end of the first account.
        bank.insert(make_movement(other, {"20261205", "09000000", "05", "1", "5.00", "DEPOSITO"}));
    }

    // The edited number must be exactly 21 characters: 22 bytes are copied, the terminator
    // included. Of the start date only the first 8 characters are used.
    static void prepare_one(Bank& bank, const char* start, const char* edited = "001-101-000-0001234-5") {
        char number[22];
        std::memcpy(number, edited, 22);
        char date[9];
        std::memcpy(date, start, 8);
        // The arguments are writable areas without a terminator, so local copies are passed and
        // not the literals, and the lengths 21 and 8 leave the terminator out.
        host::run_outermost("OAHOR29", {bank.ca().area(), call_args::Area{reinterpret_cast<std::uint8_t*>(number), 21},
                                        call_args::Area{reinterpret_cast<std::uint8_t*>(date), 8}});
    }
};

// From the start date on: movement lines with their texts, value dates and
// cheque numbers; the movement dated on the start date is a line and not
// part of the balance brought forward (credits by code less the rest).
TEST_F(Preparation, OneAccountFromTheStartDate) {
    prepare_one(bank, "20261201");
    EXPECT_EQ(ca::error_flag.get(bank.ca()), "0") << ca::message_text.str(bank.ca());
    const auto lines = bank.lines();
    ASSERT_EQ(lines.size(), 5u);
    // The view copies nothing and points into the string, so the vector of lines has to live as
    // long as the views are used.
    auto span = [](const std::string& s) { return fld::CBytes(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()); };
    EXPECT_TRUE(ln::is_opening(span(lines[0])));
    // 1000.00 by code 05, less 200.00 by 04, plus 10.00 by 30, less 3.00 by 29, gives 807.00.
    EXPECT_EQ(ln::previous_balance.get(span(lines[0])), d("807.00"));

    struct Expected {
        const char* date;
        const char* text;
        std::int64_t value_date;
        const char* cheque;
    } expected[] = {
        {"20261201", "ABONO PLANILLA", 0, ""},
        {"20261202", "DEPOSITO CHEQUE", 0, "0000123456"},  // value date equal to the date
        {"20261203", "CHEQUE DEVUELTO", 20261206, "0000000777"},
        {"20261204", "RETIRO", 0, ""},  // code 04 shows no cheque number
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        auto l = span(lines[i + 1]);
        EXPECT_EQ(ln::movement_date.get(l), expected[i].date);
        EXPECT_EQ(ln::statement_text.str(l), expected[i].text) << expected[i].date;
        // The value date of a line comes from the movement's operation date, since make_movement
        // sets the movement's own value date to the movement date. It is zero when there is none
        // or when it equals the movement date.
        EXPECT_EQ(ln::value_date.num(l), expected[i].value_date) << expected[i].date;
        EXPECT_EQ(ln::cheque_number.str(l), expected[i].cheque) << expected[i].date;
        EXPECT_EQ(ln::account_key.get(l), account::key.get(a));
    }
    EXPECT_EQ(bank.run_log(), std::vector<std::string>{"Oahor29"});
}

// The start date decides what is a line and what is brought forward.
TEST_F(Preparation, StartDateSplitsLinesFromTheBalanceBroughtForward) {
    // Starting on 20261128 brings forward 1000.00 - 200.00 + 10.00 = 810.00. Starting after the
    // last movement adds 50.00 and 75.00 to 807.00 and takes off 20.00 and 30.00, which gives
    // 882.00.
    struct Case {
        const char* start;
        std::size_t movement_lines;
        const char* previous_balance;
    } cases[] = {
        {"00000000", 8, "0.00"},      // every movement a line
        {"20261128", 5, "810.00"},    // the "29" charge dated on the start is a line
        {"20270101", 0, "882.00"},    // every movement brought forward; "15" counts as a charge
    };
    for (const Case& c : cases) {
        // A new bank for each case, so that the lines of one start date are not counted with those
        // of the next.
        Bank fresh("20261231");
        load(fresh);
        prepare_one(fresh, c.start);
        const auto lines = fresh.lines();
        // One more than the movements, because the opening line is written even when no movement
        // follows it or its balance is zero.
        ASSERT_EQ(lines.size(), c.movement_lines + 1) << c.start;
        auto l = fld::CBytes(reinterpret_cast<const std::uint8_t*>(lines[0].data()), lines[0].size());
        EXPECT_EQ(ln::previous_balance.get(l), d(c.previous_balance)) << c.start;
    }
}

// An account that is not there writes nothing and says so; the run log is
// still written.
TEST_F(Preparation, AnAccountThatIsNotThereIsReported) {
    prepare_one(bank, "20261201", "001-101-000-0009999-5");
    EXPECT_EQ(ca::error_flag.get(bank.ca()), "1");
    // In Btrieve terms function 5 is Get Equal and status 4 is key not found. The message carries
    // the account number in its edited form, as the caller passed it.
    EXPECT_EQ(ca::message_text.str(bank.ca()), "OAHOR29: OAHOA02 funcion 00005 resultado 4 en la cuenta 001-101-000-0009999-5");
    // Not even an opening line is left for an account that could not be read.
    EXPECT_TRUE(bank.lines().empty());
    EXPECT_EQ(bank.run_log(), std::vector<std::string>{"Oahor29"});
}

// Cheque numbers only for a product class that shows them.
TEST(PreparationCheques, OnlyWhenTheProductClassShowsThem) {
    // The movement is the same in both rounds and only the switch of the product class differs, so
    // the switch alone decides whether the cheque number appears.
    for (bool shows : {true, false}) {
        Bank bank("20261231");
        bank.insert(make_class("101", "AHORRO", "01", shows));
        account::Record a = make_account("101", 1234, "ROSA FLORES", "0");
        bank.insert(a);
        bank.insert(make_movement(a, {"20261202", "09000000", "05", "1", "75.00", "DEPOSITO CHEQUE", "00000000", "0",
                                      "009872", "0000123456"}));
        char number[] = "001-101-000-0001234-5";
        char start[] = "20261201";
        host::run_outermost("OAHOR29", {bank.ca().area(), call_args::Area{reinterpret_cast<std::uint8_t*>(number), 21},
                                        call_args::Area{reinterpret_cast<std::uint8_t*>(start), 8}});
        const auto lines = bank.lines();
        ASSERT_EQ(lines.size(), 2u);
        auto l = fld::CBytes(reinterpret_cast<const std::uint8_t*>(lines[1].data()), lines[1].size());
        EXPECT_EQ(ln::cheque_number.str(l), shows ? "0000123456" : "");
    }
}

}  // namespace
}  // namespace vq::stmt_test
