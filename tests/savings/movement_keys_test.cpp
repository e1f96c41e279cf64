// The five keys of the movement files, walked through each of the three
// routines that share the layout: the order of every key as its segments
// give it, duplicates kept in the order written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layouts/movement_record.h"
#include "savings_kit.h"

namespace vq::savings {
namespace {

using kit::SavingsRoot;

const std::string kAccountA = "0001001001000" "0000012" "7";
const std::string kAccountB = "0001001001000" "0000012" "9";

struct MovementShape {
    int tag;  // the amount in cents tells the movements apart
    const std::string* account;
    std::int64_t time;
    const char* office;
    const char* code;
    int kind;
    std::int64_t operation_number;
    std::int64_t value_date;
};

movement::Record build(const MovementShape& s) {
    movement::Record m;
    movement::account_key.set(m, *s.account);
    movement::movement_date.set(m, 20260401);
    movement::movement_time.set(m, s.time);
    movement::office.set(m, s.office);
    movement::movement_code.set(m, s.code);
    movement::movement_kind.set(m, s.kind);
    movement::reference_kind.set(m, 0);
    movement::operation.set(m, "009870");
    movement::operation_number.set(m, s.operation_number);
    movement::operation_reference_2.set(m, "000");
    movement::amount.set(m, Decimal(s.tag, 2));
    movement::operation_date.set(m, 20260401);
    movement::value_date.set(m, s.value_date);
    movement::description.set(m, "MOVIMIENTO");
    movement::debit_credit_class.set(m, movement::kCredit);
    movement::stamp_user.set(m, 1);
    movement::stamp_station.set(m, 1);
    movement::stamp_marker.set(m, "1");
    movement::stamp_date.set(m, 20260401);
    return m;
}

// In the order written.  2 repeats 1 on key 0; 8 differs from 1 only in the
// second character of its code; 3 and 4 carry the fixed times of the fee run
// and of the taxed cancellation rows; 5 is a held deposit without value
// date; 6 belongs to the next account but is earlier in the day.
const std::vector<MovementShape> kMovements = {
    {8, &kAccountA, 10000000, "001", "06", 0, 20, 20260401},
    {1, &kAccountA, 10000000, "001", "05", 0, 20, 20260401},
    {2, &kAccountA, 10000000, "001", "05", 0, 10, 20260401},
    {3, &kAccountA, 24585800, "000", "26", 0, 20, 20260401},
    {4, &kAccountA, 99999999, "001", "29", 0, 20, 20260331},
    {5, &kAccountA, 9000000, "001", "05", 1, 20, 0},
    {6, &kAccountB, 8000000, "001", "05", 0, 20, 20260401},
    {7, &kAccountA, 10000000, "000", "05", 0, 20, 20260401},
};

class MovementKeys : public SavingsRoot, public ::testing::WithParamInterface<const char*> {
protected:
    int call(int function, movement::Record& m, int key_number) {
        std::uint8_t key1[48], key3[42], key4[42];
        if (std::string_view(GetParam()) == "OAHOA04")
            return access::call(ca(), GetParam(), function, m.span(), {key1, key3, key4}, key_number, 0);
        return access::call(ca(), GetParam(), function, m.span(), {key1, key3}, key_number, 0);
    }
    // The tags of this test's movements in the order of a whole walk on a
    // key (the files also hold the set-up's initial record).
    std::vector<int> walk(int key_number) {
        std::vector<int> tags;
        movement::Record m;
        int result = call(rm::kGetFirst, m, key_number);
        for (int guard = 0; result == rm::kOk && guard < 100; ++guard) {
            if (movement::account_key.get(m).substr(0, 4) == "0001")
                tags.push_back(static_cast<int>(movement::amount.get(m).units()));
            result = call(rm::kGetNext, m, key_number);
        }
        EXPECT_EQ(result, rm::kEndOfFile) << GetParam() << " key " << key_number;
        return tags;
    }
};

TEST_P(MovementKeys, EachKeyOrdersTheMovementsByItsSegments) {
    for (const auto& s : kMovements) {
        auto m = build(s);
        ASSERT_EQ(call(rm::kInsert, m, 0), rm::kOk) << GetParam() << " movement " << s.tag;
    }
    // Key 0, bytes 0-41: account, date, time, office, code.  The repeat is
    // kept after the first; the fixed times come after every teller time.
    EXPECT_EQ(walk(0), (std::vector<int>{5, 7, 1, 2, 8, 3, 4, 6}));
    // Key 1, bytes 0-36, 50-55, 37-39, 40-41: the operation number's first
    // five digits (2 has 00001) come before the office and the code.
    EXPECT_EQ(walk(1), (std::vector<int>{5, 2, 7, 1, 8, 3, 4, 6}));
    // Key 2, bytes 0-20, 42, 49-87: the movement kind first (the held
    // deposit has kind 1), then the operation and its references, equals in
    // the order written.
    EXPECT_EQ(walk(2), (std::vector<int>{2, 8, 1, 3, 4, 7, 5, 6}));
    // Key 3, bytes 0-20, 121-128, 29-41: the value date first, "00000000"
    // before every dated movement.
    EXPECT_EQ(walk(3), (std::vector<int>{5, 4, 7, 1, 2, 8, 3, 6}));
    // Key 4, bytes 0-3, 21-36, 4-20, 36-40: institution, date and time
    // before the account, so the other account's earlier movement leads;
    // then only the time's last digit, the office and the code's first
    // character, so 8 (code "06") stays with 1 and 2 in the order written.
    EXPECT_EQ(walk(4), (std::vector<int>{6, 5, 7, 8, 1, 2, 3, 4}));
}

INSTANTIATE_TEST_SUITE_P(ThreeFiles, MovementKeys, ::testing::Values("OAHOA04", "OAHOA86", "OAHOA46"));

}  // namespace
}  // namespace vq::savings
