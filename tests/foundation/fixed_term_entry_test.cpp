/*
 * Fills a fixed-term entry field by field, then checks both the raw bytes and the credit account
 * key assembled from them.
 */
#include "layouts/fixed_term_entry_record.h"

#include <gtest/gtest.h>

using namespace vq;

TEST(FixedTermEntry, TheCreditAccountTakesTheInstitutionOfTheFixedTermAccount) {
    fixed_term_entry::Record e;
    fixed_term_entry::account_key.set(e, "0001" "001" "020" "000" "0000456" "7");
    fixed_term_entry::credit_office.set(e, "002");
    fixed_term_entry::credit_product.set(e, "010");
    fixed_term_entry::credit_currency.set(e, "000");
    fixed_term_entry::credit_number.set(e, "0000123");
    fixed_term_entry::credit_check_character.set(e, "5");
    EXPECT_EQ(std::string(e.view().substr(0, 38)), "0001001020000000045670020100000000123" "5");
    // The credit fields take 17 characters and hold no institution; the leading 0001 comes from
    // account_key, completing 21.
    EXPECT_EQ(fixed_term_entry::credit_account_key(e), "0001" "002" "010" "000" "0000123" "5");
}
