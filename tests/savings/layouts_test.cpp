// The shared savings layouts: creation values of a new account and the
// few derived helpers the layouts carry.
#include <gtest/gtest.h>

#include "layouts/account_record.h"
#include "layouts/hold_record.h"
#include "layouts/schedule_record.h"

namespace vq {
namespace {

TEST(AccountRecord, CreationValuesFollowTheTable) {
    account::Record r;
    r.fill('x');
    account::key.set(r, "0001001001000" "0000012" "K");
    account::set_creation_values(r, 1234, 77);
    const auto b = r.span();
    for (std::size_t off : {0x065u, 0x0a3u, 0x0e8u, 0x161u, 0x162u, 0x177u}) EXPECT_EQ(b[off], '0') << off;
    for (std::size_t off : {0x158u, 0x192u, 0x193u, 0x194u}) EXPECT_EQ(b[off], ' ') << off;
    EXPECT_EQ(account::key.get(r), "00010010010000000012K");  // the key is the caller's
    // Unsigned packed fields and stamps end in F; signed amounts in C.
    EXPECT_EQ(b[0x08a + 7], 0x0F);
    EXPECT_EQ(b[0x09e + 4], 0x0F);
    EXPECT_EQ(b[0x195 + 7], 0x0F);
    EXPECT_EQ(b[0x1a7 + 4], 0x0F);
    EXPECT_EQ(b[0x109 + 7], 0x0C);
    EXPECT_EQ(b[0x0f9 + 7], 0x0C);
    EXPECT_EQ(account::stamp_user.num(r), 1234);
    EXPECT_EQ(account::stamp_station.num(r), 77);
    EXPECT_EQ(account::maturity_date.text(r), "00000000");
    EXPECT_EQ(account::reserved_code_2.get(r), "000");
    EXPECT_EQ(account::stamp_marker.get(r), "1");
    EXPECT_EQ(account::display_key(r), "001-001-000-0000012-K");
}

TEST(HoldRecord, ReasonTextsAndState) {
    EXPECT_EQ(hold::reason_text("03"), "SUNAT");
    EXPECT_EQ(hold::reason_text("10"), "INCENTIVO AHORRO");
    EXPECT_EQ(hold::reason_text("11"), "");
    EXPECT_EQ(hold::reason_text("  "), "");
    hold::Record h;
    hold::state.set(h, "00");
    EXPECT_TRUE(hold::is_active(h));
    hold::state.set(h, "99");
    EXPECT_FALSE(hold::is_active(h));
}

TEST(ScheduleRecord, PendingIsStateOneOrLower) {
    schedule::Record s;
    for (auto [state, pending] : {std::pair{"0", true}, {"1", true}, {"2", false}, {"3", false}}) {
        schedule::row_state.set(s, state);
        EXPECT_EQ(schedule::is_pending(s), pending) << state;
    }
}

}  // namespace
}  // namespace vq
