/*
 * Checks SCONR17, which turns a 15-digit amount into Spanish words padded with asterisks. The
 * tests pass the amount, a 100-byte result and a two-character status, and expect "00" for words,
 * "01" when figures are given instead, and "02" with a blank result for an amount that is not all
 * digits. Each status starts as "99", a value none of the cases expects, so a call that leaves it
 * untouched fails.
 */
#include <gtest/gtest.h>

#include "layouts/common_area.h"
#include "helpers.h"
#include "platform/host/runtime.h"
#include "testkit/testkit.h"

using namespace vq;

namespace {

struct WordsCase {
    const char* amount;  // 15 digits, 2 implied decimals
    const char* words;   // before the asterisks
};

std::string stars(std::size_t n) { return std::string(n, '*'); }

TEST(SCONR17, WritesTheAmountInSpanishWords) {
    // The cases cover the joints of Spanish numbers: CIEN against CIENTO, MIL without UN, VEINTIUN
    // before MIL and MILLONES, the singular MILLON, and groups of zeros that are left out. The
    // last two digits become the fraction: 000000000001505 is 15.05, hence QUINCE CON 05/100.
    const WordsCase cases[] = {
        {"000000000000000", "CERO CON 00/100 "},
        {"000000000000100", "UNO CON 00/100 "},
        {"000000000001505", "QUINCE CON 05/100 "},
        {"000000000002100", "VEINTIUNO CON 00/100 "},
        {"000000000003100", "TREINTA Y UNO CON 00/100 "},
        {"000000000010000", "CIEN CON 00/100 "},
        {"000000000010199", "CIENTO UNO CON 99/100 "},
        {"000000000100000", "MIL CON 00/100 "},
        {"000000000100101", "MIL UNO CON 01/100 "},
        {"000000010000000", "CIEN MIL CON 00/100 "},
        {"000000010010000", "CIEN MIL CIEN CON 00/100 "},
        {"000000000123450", "MIL DOSCIENTOS TREINTA Y CUATRO CON 50/100 "},
        {"000000002100000", "VEINTIUN MIL CON 00/100 "},
        {"000000050000000", "QUINIENTOS MIL CON 00/100 "},
        {"000000100000000", "UN MILLON CON 00/100 "},
        {"000000200000000", "DOS MILLONES CON 00/100 "},
        {"000000200000100", "DOS MILLONES UNO CON 00/100 "},
        {"000000100100100", "UN MILLON MIL UNO CON 00/100 "},
        {"000100000000000", "MIL MILLONES CON 00/100 "},
        {"000100100000000", "MIL UN MILLONES CON 00/100 "},
        {"001000000000100", "DIEZ MIL MILLONES UNO CON 00/100 "},
        {"000002100000000", "VEINTIUN MILLONES CON 00/100 "},
        {"000791517325", "SIETE MILLONES NOVECIENTOS QUINCE MIL CIENTO SETENTA Y TRES CON 25/100 "},
    };
    testkit::HostFixture fx;
    for (const auto& k : cases) {
        // Shorter amounts are filled with zeros on the left: the 12 digits 000791517325 gain three
        // and stand for 7,915,173.25.
        std::string digits = std::string(15 - std::string(k.amount).size(), '0') + k.amount;
        Field<15> amount(digits);
        Field<100> words;
        Field<2> status("99");
        host::call("SCONR17", {fx.ca().area(), call_args::area(amount.b), call_args::area(words.b), call_args::area(status.b)});
        std::string expected = std::string(k.words) + stars(20);
        EXPECT_EQ(words.trimmed(), expected) << digits;
        EXPECT_EQ(status.str(), "00") << digits;
    }
}

TEST(SCONR17, GivesFiguresWhenTheWordsDoNotFit) {
    // In this table the second member holds figures, grouped by commas with two decimals:
    // 000000199999999 gives 1,999,999.99.
    const WordsCase cases[] = {
        {"777777777777777", "7,777,777,777,777.77 "},
        {"099999999999999", "999,999,999,999.99 "},
        {"000000199999999", "1,999,999.99 "},
    };
    testkit::HostFixture fx;
    for (const auto& k : cases) {
        Field<15> amount(k.amount);
        Field<100> words;
        Field<2> status("99");
        Field<3> currency("001");
        host::call("SCONR17", {fx.ca().area(), call_args::area(amount.b), call_args::area(words.b), call_args::area(status.b),
                               call_args::area(currency.b)});
        EXPECT_EQ(words.trimmed(), k.words + stars(20)) << k.amount;
        EXPECT_EQ(status.str(), "01") << k.amount;
    }
}

TEST(SCONR17, RefusesAnAmountThatIsNotDigits) {
    testkit::HostFixture fx;
    // The fifteenth character is a blank, which is enough to have the whole amount refused.
    Field<15> amount("00000000001234 ");
    // Old text in the result shows that a refusal also blanks it.
    Field<100> words("LEFT OVER");
    Field<2> status("99");
    host::call("SCONR17", {fx.ca().area(), call_args::area(amount.b), call_args::area(words.b), call_args::area(status.b)});
    EXPECT_EQ(words.trimmed(), "");
    EXPECT_EQ(status.str(), "02");
}

}  // namespace
