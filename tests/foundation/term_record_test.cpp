#include "layouts/term_record.h"

#include <gtest/gtest.h>

using namespace vq;

TEST(TermRecord, KeyFieldsComeFromTheAccountKeyInTermOrder) {
    term::Record r;
    // institution 0001, office 002, product 300, currency 604, account 0000123, check 7
    term::set_key_from_account(r, "00010023006040000123" "7");
    term::date.set(r, 20240110);
    EXPECT_EQ(std::string(r.view().substr(0, 29)), "0001300604002" "0000123" "7" "20240110");
}

TEST(TermRecord, RowsSitAtTheirOffsets) {
    term::Record r;
    r.fill(0);
    term::row_field::term_days.set(term::row(r, 2), 360);
    term::row_field::whole_term_rate.set(term::row(r, 60), Decimal::parse("5.50000"));
    EXPECT_EQ(std::string(r.view().substr(34 + 30 + 16, 4)), "0360");
    EXPECT_EQ(term::row_field::whole_term_rate.get(term::row(r, 60)),
              Decimal::parse("5.5"));
    // row 60's whole-term rate is the last 5 bytes before the stamp
    EXPECT_EQ(r.bytes[1833], 0x0F);
}
