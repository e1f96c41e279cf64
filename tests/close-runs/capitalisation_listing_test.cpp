// The listing "CAPITALIZACION DE INTERESES" as a person reads it through
// "varq-host reports show": three groups, the headings again when a page
// is full, the practice mode, and the second entry's heading.
#include <gtest/gtest.h>

#include <string>

#include "testkit/expected_output.h"
#include "capitalisation_kit.h"
#include "layouts/common_area.h"

using namespace vq;
using namespace vq::closeruns_test;

namespace {

std::string shown(Bank& bank, const char* options) {
    return testkit::run_host("reports show 1 " + std::string(options) + " --root " + bank.root().string()).out;
}

// A page of 12 lines: the headings take 10, so the third detail line of a
// group fills the page and its totals line begins the next one.
TEST(CapitalisationListing, ThreeGroupsPagedInPracticeMode) {
    Bank bank({.run_mode = '2'});
    bank.base_fixture();
    bank.load();
    ca::wide_lines_per_page.set(bank.ca(), std::int64_t{12});
    bank.run("OAHOR88");
    ASSERT_EQ(ca::error_flag.get(bank.ca()), "0") << ca::message_text.str(bank.ca());
    EXPECT_EXPECTED_OUTPUT(shown(bank, "--practice"), "close-runs/capitalisation_listing.txt");
}

TEST(CapitalisationListing, TheSecondEntryUnderItsOwnId) {
    Bank bank;
    bank.base_fixture();
    bank.load();
    bank.run("OAHOR245");
    ASSERT_EQ(ca::error_flag.get(bank.ca()), "0") << ca::message_text.str(bank.ca());
    EXPECT_EXPECTED_OUTPUT(shown(bank, ""), "close-runs/capitalisation_listing_245.txt");
}

}  // namespace
