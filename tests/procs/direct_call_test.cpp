/*
 * Pins both tables of direct entry by entry; whole arrays are compared, so a swapped pair fails as
 * much as a wrong number. A newly made Items must also start with status 21.
 */
#include <gtest/gtest.h>

#include <array>

#include "procedures/direct_call.h"

using namespace vq;

namespace {

TEST(DirectCall, TablesHoldTheBtrieveNumbersInTheOrderProgramsCarryThem) {
    const std::array<int, 27> operations = {21, 19, 1,  14, 4, 20, 16, 23, 18, 5,  8,  9,  13, 10,
                                            11, 12, 6,  22, 7, 2,  0,  17, 15, 28, 27, 24, 3};
    EXPECT_EQ(direct::kOperationTable, operations);
    EXPECT_EQ(direct::kKeyFlagTable, (std::array<int, 6>{4, 8, 1, 2, 16, 32}));
    direct::Items loaded;
    EXPECT_EQ(loaded.status(), 21) << "the status item as the program is loaded";
}

}  // namespace
