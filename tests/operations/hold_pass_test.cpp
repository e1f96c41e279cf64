// The driver's hold pass: the first walk before the step (releases, the
// held amount, cleared cheques) and the second after the journal step.
#include <gtest/gtest.h>

#include <cstring>

#include "driver_kit.h"
#include "layouts/decimal.h"
#include "platform/rm/btrieve.h"
#include "procedures/integra_log.h"

namespace vq::driver_kit {
namespace {

Decimal dec(const std::string& s) { return Decimal::parse(s); }

// Keeps just the two-character change kind of each OAHOA02 image, in the order the bank returns
// them, so one vector comparison checks both how many account images were written and their kinds.
std::vector<std::string> account_image_kinds(Bank& bank) {
    std::vector<std::string> out;
    for (const std::string& i : bank.images("OAHOA02")) out.push_back(i.substr(integra::change_kind.offset, 2));
    return out;
}

// Each case posts a 10.00 deposit on a fresh bank holding at most one hold of 100.00. The day is
// 20240515: a reason-02 hold released that day still counts in both totals, while one released on
// 20240514 goes to state "99" and out of both.
TEST(DriverHoldPass, TheHeldAmountsAfterBothWalks) {
    struct Case {
        const char* what;
        const char* release_date;
        const char* reason;
        const char* state;
        const char* held;            // the account's held amount as stored
        const char* reason02_held;   // and its reason-02 held amount
        const char* state_after;     // the hold's state as stored
        // The second image goes with a hold that was not yet "99" when the posting began, not with
        // the total that results: the last case ends at 0.00 held and still expects two.
        std::vector<std::string> account_images;
    } cases[] = {
        {"no hold", nullptr, "", "", "0.00", "0.00", "", {"01"}},
        {"only a released hold", "99999999", "05", "99", "0.00", "0.00", "99", {"01"}},
        {"reason 05", "99999999", "05", "00", "100.00", "0.00", "00", {"01", "01"}},
        {"reason 02 released today", "20240515", "02", "00", "100.00", "100.00", "00", {"01", "01"}},
        {"reason 02 released yesterday", "20240514", "02", "00", "0.00", "0.00", "99", {"01", "01"}},
    };
    for (const Case& k : cases) {
        Bank bank;
        account::Record a = account_of(kSavingsKey, "500.00");
        // With no hold the 7.00 must end as 0.00, and with reason 05 as 100.00, not 107.00; a pass
        // that added to the stored amount would fail here.
        account::held_amount.set(a, dec("7.00"));  // whatever it held is counted again
        bank.put_account(a);
        // A null release date marks the case without a hold; its reason and states are then not
        // used.
        if (k.release_date != nullptr) {
            hold::Record h = hold_of(kSavingsKey, k.release_date, k.reason, "100.00");
            hold::state.set(h, k.state);
            bank.put("OAHOA05", h.span());
        }
        bank.post(bank.request(kSavingsKey, "00050", "10.00"));
        // A failed assert ends the whole test, later cases included, so the stored account is not
        // examined after a posting that failed.
        ASSERT_EQ(bank.flag(), "0") << k.what << ": " << bank.message();
        const auto stored = bank.stored_account(kSavingsKey);
        EXPECT_EQ(account::held_amount.get(*stored), dec(k.held)) << k.what;
        EXPECT_EQ(account::reason02_held_amount.get(*stored), dec(k.reason02_held)) << k.what;
        EXPECT_EQ(account_image_kinds(bank), k.account_images) << k.what;
        const auto holds = bank.holds();
        if (k.release_date != nullptr) {
            ASSERT_EQ(holds.size(), 1u);
            EXPECT_EQ(hold::state.get(holds[0]), k.state_after) << k.what;
            // True in the last case alone. The hold that starts at "99" also ends there, but must
            // not be written again, so it expects no image. The std::string wrappers make these
            // comparisons of text rather than of pointers.
            const bool released_now = std::string(k.state) != "99" && std::string(k.state_after) == "99";
            EXPECT_EQ(bank.images("OAHOA05").size(), released_now ? 1u : 0u) << k.what;
            if (released_now) {
                EXPECT_EQ(hold::stamp_user.num(holds[0]), 42);
                EXPECT_EQ(hold::stamp_time.num(holds[0]), 10203040);
                // The stamp is the day of the posting, not the hold's release date of 20240514.
                EXPECT_EQ(hold::stamp_date.num(holds[0]), 20240515);
            }
        }
        EXPECT_EQ(bank.movements().size(), 1u) << k.what << ": no movement stamped for reason 02";
        EXPECT_TRUE(bank.images("OAHOA04").size() == 1u) << k.what << ": the deposit's own image only";
    }
}

// Builds an 80.00 deposit on the savings account that differs from another one only in its
// operation number. Its date and references 2 to 4 repeat what the cheque tests put in the hold:
// bank 1, account "CUENTA 0099", number "0000004711".
movement::Record cheque_deposit(const std::string& operation_number) {
    movement::Record m;
    movement::account_key.set(m, kSavingsKey);
    movement::movement_date.set(m, dec("20240510"));
    movement::movement_time.set(m, dec("11000000"));
    movement::office.set(m, "001");
    movement::movement_code.set(m, "06");
    movement::movement_kind.set(m, std::int64_t{1});
    movement::reference_kind.set(m, std::int64_t{1});
    movement::operation.set(m, "000600");
    movement::operation_number.set(m, dec(operation_number));
    movement::operation_reference_2.set(m, "001");
    movement::operation_reference_3.set(m, "CUENTA 0099");
    movement::operation_reference_4.set(m, "0000004711");
    movement::reference_text.set(m, "");
    movement::amount.set(m, dec("80.00"));
    movement::operation_date.set(m, std::int64_t{0});
    // Zero means undated and reads back as "00000000"; the tests look for a change in this field
    // to see whether the deposit was found.
    movement::value_date.set(m, std::int64_t{0});
    movement::description.set(m, "DEPOSITO CON CHEQUE");
    movement::debit_credit_class.set(m, "1");
    movement::stamp_user.set(m, std::int64_t{1});
    movement::stamp_station.set(m, std::int64_t{1});
    movement::stamp_marker.set(m, "1");
    movement::stamp_date.set(m, dec("20240510"));
    return m;
}

// The hold's release date, 20240514, is one day before the posting. Both values of the product's
// same-day flag must give the same stored result; they differ only in whether OAHOR141 is called.
TEST(DriverHoldPass, AClearedChequeReleasesItsHoldAndDatesItsDeposit) {
    for (const char* same_day : {"N", "S"}) {
        Bank bank;
        bank.put_account(account_of(kSavingsKey, "500.00"));
        // Only the "S" pass rewrites the product; the "N" pass runs on the record the bank starts
        // with.
        if (std::string(same_day) == "S") {
            product::Record p;
            // The product is copied whole from its stored record, so the flag is the one field
            // that the replacement changes.
            for (const std::string& raw : bank.records("OAHOA01"))
                if (raw.compare(0, 10, "0001010000") == 0) std::memcpy(p.bytes, raw.data(), product::kSize);
            product::same_day_availability.set(p, "S");
            bank.replace("OAHOA01", p.span());
        }
        // Another operation's deposit first, then the cheque's own.
        bank.put("OAHOA04", cheque_deposit("000776").span());
        // Identical to the deposit above but for the number, so a search that ignored the number
        // would date 000776 instead.
        bank.put("OAHOA04", cheque_deposit("000777").span());
        hold::Record h = hold_of(kSavingsKey, "20240514", "01", "80.00");
        hold::hold_date.set(h, dec("20240510"));
        // The reference is the deposit's operation number, which is what singles out 000777.
        hold::reference.set(h, "000777");
        hold::cheque_bank.set(h, std::int64_t{1});
        hold::cheque_account.set(h, "CUENTA 0099");
        hold::cheque_number.set(h, "0000004711");
        bank.put("OAHOA05", h.span());

        bank.post(bank.request(kSavingsKey, "00050", "10.00"));
        ASSERT_EQ(bank.flag(), "0") << bank.message();
        EXPECT_EQ(bank.calls_of("OAHOR141"), std::string(same_day) == "N" ? 1 : 0) << same_day;
        EXPECT_EQ(hold::state.get(bank.holds()[0]), "99");
        EXPECT_EQ(account::held_amount.get(*bank.stored_account(kSavingsKey)), dec("0.00"));
        std::vector<std::string> value_dates;
        // The posting adds a movement of its own under another code; filtering on "06" leaves the
        // two cheque deposits.
        for (const auto& m : bank.movements())
            if (movement::movement_code.equals(m, "06"))
                value_dates.push_back(std::string(movement::operation_number.text(m)) + " " +
                                      std::string(movement::value_date.text(m)));
        // The value date given is the hold's release date, 20240514, not the posting's day,
        // 20240515.
        EXPECT_EQ(value_dates, (std::vector<std::string>{"000776 00000000", "000777 20240514"}));
        const auto stamped = bank.images("OAHOA04");
        ASSERT_EQ(stamped.size(), 2u) << "the stamped deposit and the new one";
        // The order matters: the first walk stamps the old deposit before the step writes the new
        // one, so kind "00" comes before "01".
        EXPECT_EQ(stamped[0].substr(integra::change_kind.offset, 2) + stamped[1].substr(integra::change_kind.offset, 2),
                  "0001");
    }
}

// The search for the cleared cheque's deposit that fails (an I/O error,
// a lock still held) fails the operation: the hold is not released with
// its deposit left undated.
TEST(DriverHoldPass, ASearchForTheChequesDepositThatFailsFailsTheOperation) {
    // A lock fails the operation here just as an I/O error does, whereas the second walk, tested
    // below, waits a lock out.
    for (int status : {rm::kIoError, rm::kLocked}) {
        Bank bank;
        bank.put_account(account_of(kSavingsKey, "500.00"));
        bank.put("OAHOA04", cheque_deposit("000776").span());
        bank.put("OAHOA04", cheque_deposit("000777").span());
        hold::Record h = hold_of(kSavingsKey, "20240514", "01", "80.00");
        hold::hold_date.set(h, dec("20240510"));
        hold::reference.set(h, "000777");
        hold::cheque_bank.set(h, std::int64_t{1});
        hold::cheque_account.set(h, "CUENTA 0099");
        hold::cheque_number.set(h, "0000004711");
        bank.put("OAHOA05", h.span());
        // The deposit of another operation is read first; the read after
        // it fails.
        bank.before_call = [&](const std::string& name, call_args::Args) {
            // Arming the failure when the driver is called, not earlier, keeps the setup above
            // from using it up.
            if (name == "OAHOR191") rm::inject_status("OAHOA04", rm::kGetNext, status, 1);
        };
        bank.post(bank.request(kSavingsKey, "00050", "10.00"));
        // Cleared before the checks, since an injection left over could answer one of their reads
        // or reach the next pass.
        rm::clear_injections();
        EXPECT_EQ(bank.flag(), "1");
        EXPECT_NE(bank.message().find("OAHOR191: OAHOA04 funcion 00006 resultado " + std::to_string(status)),
                  std::string::npos)
            << bank.message();
        EXPECT_EQ(hold::state.get(bank.holds()[0]), "00") << "the hold stays placed";
        EXPECT_EQ(account::balance.get(*bank.stored_account(kSavingsKey)), dec("500.00"));
        // The new deposit would have made a third movement.
        EXPECT_EQ(bank.movements().size(), 2u) << "the two deposits, undated";
        for (const auto& m : bank.movements()) EXPECT_EQ(movement::value_date.text(m), "00000000");
    }
}

// Two holds are needed so that the walk has a next record to read. Reason 02 counts in both
// totals, 100.00 + 25.00 = 125.00 held and 25.00 for reason 02, so a walk cut short would leave a
// partial sum.
TEST(DriverHoldPass, ASecondWalkThatFailsStopsBeforeTheFinalUpdate) {
    for (int status : {rm::kIoError, rm::kLocked}) {
        Bank bank;
        bank.put_account(account_of(kSavingsKey, "500.00"));
        bank.put("OAHOA05", hold_of(kSavingsKey, "99999999", "05", "100.00").span());
        bank.put("OAHOA05", hold_of(kSavingsKey, "99999999", "02", "25.00").span());
        bool journalled = false;
        bank.before_call = [&](const std::string& name, call_args::Args) {
            // OAHOR159 is the journal step. Until it is called the flag is false, so the first
            // walk reads the holds undisturbed.
            if (name == "OAHOR159") journalled = true;
            else if (journalled && name == "OAHOA05") {
                rm::inject_status("OAHOA05", rm::kGetNext, status, 1);
                // Lowered so that the failure is armed once; otherwise each later OAHOA05 call
                // would arm it again and the lock would never clear.
                journalled = false;
            }
        };
        bank.post(bank.request(kSavingsKey, "00050", "10.00"));
        rm::clear_injections();
        const auto stored = bank.stored_account(kSavingsKey);
        if (status == rm::kLocked) {
            // A lock is waited out: the totals are whole.
            ASSERT_EQ(bank.flag(), "0") << bank.message();
            EXPECT_EQ(account::held_amount.get(*stored), dec("125.00"));
            EXPECT_EQ(account::reason02_held_amount.get(*stored), dec("25.00"));
        } else {
            EXPECT_EQ(bank.flag(), "1");
            // Only the I/O error reaches this branch, hence the fixed result 2.
            EXPECT_NE(bank.message().find("OAHOR191: OAHOA05 funcion 00006 resultado 2"), std::string::npos)
                << bank.message();
            // The step and the journal have already run when the walk fails, so the old balance
            // and the empty movement file show that their work was undone too.
            EXPECT_EQ(account::balance.get(*stored), dec("500.00")) << "nothing of the operation is kept";
            EXPECT_EQ(account::held_amount.get(*stored), dec("0.00"));
            EXPECT_TRUE(bank.movements().empty());
        }
    }
}

}  // namespace
}  // namespace vq::driver_kit
