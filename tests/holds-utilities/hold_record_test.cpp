// The hold reasons and the held amount of an account: the sum of its
// active holds.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "holds_kit.h"
#include "layouts/account_record.h"
#include "layouts/hold_record.h"
#include "procedures/holds.h"
#include "platform/rm/btrieve.h"
#include "procedures/run_frame.h"

using namespace vq;
using namespace vq::holds_kit;

namespace {

// Checks the reason texts, then the totals that a walk over the hold file gives for one account.
// Each walk test writes holds into its own Bank, passes one frame and one hold area through the
// calls, and closes the file through them at the end. held_amount returns a sum to its caller,
// while refresh_held_totals writes two totals into the account record it is given. Both report
// trouble as a Failure, which tests false when the walk went well.
TEST(HoldReasons, TextsOfTheTable) {
    struct Case {
        const char* code;
        const char* text;
    };
    // Codes 00 to 10 have a text. Numbers beyond them, blanks and a code with a letter must give
    // an empty text instead of an error.
    const Case cases[] = {
        {"00", "LIB.DORADA"}, {"01", "DEP.CHEQUE"}, {"02", "SORTEOS"},   {"03", "SUNAT"},
        {"04", "OTRAS"},      {"05", "GARANTIA"},   {"06", "JUDICIAL"},  {"07", "PLAZO FIJO"},
        {"08", "FALLECIDO"},  {"09", "C.T.S."},     {"10", "INCENTIVO AHORRO"},
        {"11", ""},           {"99", ""},           {"  ", ""},          {"0A", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(hold::reason_text(c.code), c.text) << c.code;
}

TEST(HeldAmount, SumsTheActiveHoldsOfTheAccountOnly) {
    Bank bank({"OAHOA05"});
    const account::Record a = make_account("001", "001", "0000201", "01", "11111111", "900.00");
    const account::Record next = make_account("001", "001", "0000202", "01", "11111111", "900.00");
    hold::Record released = make_hold(a, "03", "500.00");
    hold::state.set(released, "99");
    bank.insert(make_hold(a, "01", "120.50"));
    bank.insert(make_hold(a, "01", "120.50"));  // the same first 80 bytes: both kept
    bank.insert(make_hold(a, "09", "10.00", "20261231", "20261231"));
    bank.insert(released);
    // This account's number follows directly, so a walk that did not stop at the change of account
    // would add its 77.00.
    bank.insert(make_hold(next, "02", "77.00"));

    run::Frame frame;
    holds::HoldArea area;
    Decimal held;
    EXPECT_FALSE(holds::held_amount(bank.ca(), frame, area, account::key.get(a), held));
    // 120.50 + 120.50 + 10.00 = 251.00; the released 500.00 is left out.
    EXPECT_EQ(held.str(), "251.00");
    // The same variable still holds 251.00, so a result of 77.00 also shows that the sum starts
    // again from zero.
    EXPECT_FALSE(holds::held_amount(bank.ca(), frame, area, account::key.get(next), held));
    EXPECT_EQ(held.str(), "77.00");

    // An account with released holds only holds nothing.
    const account::Record only_released = make_account("002", "001", "0000203", "01", "11111111", "50.00");
    hold::Record gone = make_hold(only_released, "01", "50.00");
    hold::state.set(gone, "99");
    bank.insert(gone);
    EXPECT_FALSE(holds::held_amount(bank.ca(), frame, area, account::key.get(only_released), held));
    EXPECT_EQ(held.str(), "0.00");

    // A read the walk does not expect ends it as a failure.
    rm::inject_status("OAHOA05.DAT", rm::kGetNext, rm::kLocked, 1);
    holds::Failure f = holds::held_amount(bank.ca(), frame, area, account::key.get(a), held);
    // The failure names the operation and its status: the first read succeeds and the step to the
    // next hold is the one refused.
    EXPECT_EQ(f.function, 6);
    EXPECT_EQ(f.status, 84);
    run::close_files(bank.ca(), frame, {area.to_close()});
}

}  // namespace

namespace {

TEST(HeldAmount, TheAccountsTwoTotalsCountReasonTwoInBoth) {
    struct Case {
        const char* what;
        std::vector<std::tuple<const char*, const char*, const char*>> holds;  // reason, amount, state
        const char* held;
        const char* reason_02;
    };
    const Case cases[] = {
        {"none", {}, "0.00", "0.00"},
        {"reason 02 in both", {{"02", "40.00", "00"}, {"01", "10.00", "00"}}, "50.00", "40.00"},
        {"released holds pass", {{"02", "40.00", "99"}, {"03", "5.00", "99"}, {"04", "2.50", "00"}}, "2.50", "0.00"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // A new bank for each case, so the holds of one case cannot enter the totals of the next.
        Bank bank({"OAHOA05"});
        account::Record a = make_account("001", "001", "0000301", "01", "11111111", "900.00");
        const account::Record other = make_account("001", "001", "0000302", "01", "11111111", "900.00");
        int day = 1;
        for (auto [reason, amount, state] : k.holds) {
            // Each hold gets its own day, 20261201, 20261202 and so on.
            const std::string date = "202612" + std::string(day < 10 ? "0" : "") + std::to_string(day);
            ++day;
            hold::Record h = make_hold(a, reason, amount, date.c_str(), date.c_str());
            hold::state.set(h, state);
            bank.insert(h);
        }
        // A reason 02 hold of another account, which would show up in both totals if the walk took
        // it.
        bank.insert(make_hold(other, "02", "77.00"));
        account::held_amount.set(a, Decimal::parse("999.00"));  // recomputed, not added to
        account::reason02_held_amount.set(a, Decimal::parse("999.00"));

        run::Frame frame;
        holds::HoldArea area;
        EXPECT_FALSE(holds::refresh_held_totals(bank.ca(), frame, area, a.span()));
        // In the second case 40.00 + 10.00 gives 50.00 held, of which 40.00 is reason 02: that
        // total is a part of the first, not an addition to it.
        EXPECT_EQ(account::held_amount.get(a).str(), k.held);
        EXPECT_EQ(account::reason02_held_amount.get(a).str(), k.reason_02);

        // A failed walk leaves zeros and says so.
        rm::inject_status("OAHOA05.DAT", rm::kGetGreaterOrEqual, rm::kLocked, 1);
        // The refusal falls on the read that starts the walk. In the last two cases the record
        // holds 50.00 and 2.50 from the good call, so the zero below shows that old totals do not
        // survive a failure.
        holds::Failure f = holds::refresh_held_totals(bank.ca(), frame, area, a.span());
        EXPECT_EQ(f.status, 84);
        EXPECT_EQ(account::held_amount.get(a).str(), "0.00");
        // Closed inside the loop, before this case's bank goes out of scope.
        run::close_files(bank.ca(), frame, {area.to_close()});
    }
}

}  // namespace
