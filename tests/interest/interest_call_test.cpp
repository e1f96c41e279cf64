// The choice of the interest routine by class and calculation kind.
#include <gtest/gtest.h>

#include "procedures/interest_call.h"
#include "layouts/product_records.h"

using namespace vq;

namespace {

// The class comes from the class record and the kind from the product record. Class "02" is
// settled first; for the other classes listed, kind "9" gives daily compounding and the remaining
// kinds, blank included, the nominal routine.
TEST(InterestCall, RoutineByClassThenCalculationKind) {
    struct Case {
        const char* product_class;
        const char* kind;
        std::string_view routine;
    } cases[] = {
        {"02", "9", interest_call::kFixedTerm},  // fixed term whatever the kind
        {"02", "1", interest_call::kFixedTerm},
        {"01", "9", interest_call::kDailyCompounding},
        {"05", "9", interest_call::kDailyCompounding},
        {"01", "1", interest_call::kNominalEffective},
        {"01", "2", interest_call::kNominalEffective},
        {"03", "3", interest_call::kNominalEffective},
        {"04", " ", interest_call::kNominalEffective},  // blank kind
    };
    for (auto c : cases) {
        // Only the kind and the class are set, so these cases hold only while the choice depends
        // on no other field of the two records.
        product::Record p;
        product_class::Record k;
        product::calculation_kind.set(p, c.kind);
        product_class::product_class.set(k, c.product_class);
        EXPECT_EQ(interest_call::choose_routine(p, k), c.routine) << c.product_class << " kind '" << c.kind << "'";
    }
}

// The amount is read through its field definition over the eight raw bytes, so they must already
// form a valid zero when constructed.
TEST(InterestCall, WorkAmountStartsAtZero) {
    interest_call::WorkAmount w;
    EXPECT_TRUE(interest_call::work_amount.get(fld::CBytes(w.bytes, 8)).is_zero());
}

}  // namespace
