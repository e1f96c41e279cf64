// The interest trace: file names and the forms of its fields.
#include <gtest/gtest.h>

#include <filesystem>

#include "programa/interest/interest_trace.h"
#include "testkit/testkit.h"

using namespace vq;
using namespace vq::interest;

namespace {

// The key is joined from pieces of 4, 3, 3, 3, 7 and 1 digits; the path leaves out the leading
// four, puts an underscore between the others, and ends in 141 or 140 according to the layout.
TEST(InterestTrace, PathsNameTheAccountWithoutItsInstitution) {
    const std::string key = "0001" "001" "101" "001" "0001234" "5";
    EXPECT_EQ(trace_path('D', key, TraceLayout::kNominalEffective), "D:\\VARQ\\exportar\\001_101_001_0001234_5_141.txt");
    EXPECT_EQ(trace_path('C', key, TraceLayout::kDailyCompounding), "C:\\VARQ\\exportar\\001_101_001_0001234_5_140.txt");
    EXPECT_EQ(trace_switch_path('D'), "D:\\VARQ\\externos\\trace.dat");
}

TEST(InterestTrace, FieldForms) {
    struct AmountCase {
        std::int64_t cents;
        const char* shown;
    } amounts[] = {
        {123456780, "        1,234,567.80"},
        {0, "                0.00"},
        {5, "                0.05"},
        {100000, "            1,000.00"},
        {999999999999999, "9,999,999,999,999.99"},
        {-15000, "             -150.00"},
    };
    for (auto a : amounts) {
        EXPECT_EQ(trace_amount(a.cents), a.shown) << a.cents;
        // The width stays at 20 for these amounts: 999999999999999 cents fills it exactly, and the
        // smaller ones are padded on the left.
        EXPECT_EQ(trace_amount(a.cents).size(), 20u);
    }
    EXPECT_EQ(trace_short_rate(500000), "0005.000");
    // The integer carries five decimals and the form keeps three, cut and not rounded: 123456 is
    // 1.23456 and gives 0001.234.
    EXPECT_EQ(trace_short_rate(123456), "0001.234");
    EXPECT_EQ(trace_long_rate(5000000), "0005.000000");
    EXPECT_EQ(trace_factor(0.000133680617), "0,000,000.00013");
    EXPECT_EQ(trace_factor(1234567.5), "1,234,567.50000");
    EXPECT_EQ(trace_date("20240305"), "05/03/2024");
    EXPECT_EQ(trace_date("00000000"), "00/00/0000");
}

}  // namespace
