#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layouts/account_record.h"
#include "layouts/common_area.h"
#include "layouts/product_records.h"
#include "platform/host/runtime.h"
#include "testkit/testkit.h"

using namespace vq;

namespace {

// An interest call whose items are missing or shorter than their records is
// refused by every engine routine: the error flag and a text naming the
// routine, and no record of the caller touched.  Without a common area the
// call is refused without touching anything (it never ends the process).
TEST(EngineCall, ACallWhoseItemsDoNotFitIsRefused) {
    const struct {
        const char* routine;
        const char* expected_text;
    } cases[] = {
        {"OAHOR140", "OAHOR140: llamada de intereses incompleta"},
        {"OAHOR141", "OAHOR141: llamada de intereses incompleta"},
        {"OAHOR209", "OAHOR209: llamada de intereses incompleta"},
        {"OAHOR209A", "OAHOR209A: llamada de intereses incompleta"},
    };
    for (const auto& c : cases) {
        testkit::HostFixture fx;
        std::vector<std::uint8_t> product(product::kSize, ' ');
        std::vector<std::uint8_t> account(account::kSize - 1, 'A');  // one byte short
        std::vector<std::uint8_t> product_class(product_class::kSize, ' ');
        std::uint8_t work[8] = {}, mode[2] = {'0', '0'}, item[2] = {' ', ' '};
        host::call(c.routine, {fx.ca().area(), call_args::area(std::span<std::uint8_t>(product)),
                               call_args::area(std::span<std::uint8_t>(account)),
                               call_args::area(std::span<std::uint8_t>(product_class)), call_args::area(work),
                               call_args::area(mode), call_args::area(item)});
        host::cancel(c.routine);
        EXPECT_EQ(ca::error_flag.get(fx.ca()), "1") << c.routine;
        EXPECT_EQ(ca::message_text.str(fx.ca()), c.expected_text) << c.routine;
        EXPECT_EQ(std::string(account.begin(), account.end()), std::string(account::kSize - 1, 'A')) << c.routine;

        std::uint8_t lone[4] = {'0', '0', '0', '0'};
        host::call(c.routine, {call_args::area(lone)});
        host::cancel(c.routine);
        EXPECT_EQ(std::string(lone, lone + 4), "0000") << c.routine;
    }
}

}  // namespace
