// The holds of the settlement: the hold a row's movement puts on the
// account (its reason, release date and amount) and the release of the
// related operation's holds by a withdrawal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layouts/decimal.h"
#include "layouts/hold_record.h"
#include "platform/rm/btrieve.h"
#include "procedures/direct_call.h"
#include "procedures/integra_log.h"
#include "settlement_kit.h"

namespace vq::settlement_kit {
namespace {

Decimal dec(const char* s) { return Decimal::parse(s); }

// Each case runs one row of 1000.00 through a fresh Bank and checks the hold it leaves, or that it
// leaves none. The release dates expected count weekdays from the process date, Wednesday
// 2024-05-15: five days give 22 May, because the 18th and 19th are a weekend.
TEST(SettlementHolds, NewHoldTable) {
    struct Case {
        const char* what;
        const char* product_class;
        const char* code;
        const char* sub_type;
        int detail;
        const char* parameter_days;  // OAHOA47
        const char* reason_flag;     // OAHOA47 0x0e
        // A value of -1 leaves the record out altogether, which differs from a record holding 0
        // days.
        int product_days;            // OAHOA83; -1 no record
        int hold_days;               // OPERA13; -1 no record
        bool operation_hold;         // OPERA53: reason "08", 50 %
        const char* reason;          // "" no hold
        const char* release;
        const char* amount;
        const char* reason02_total;
    };
    // The deposits to clear show where the days come from: detail 1 releases on 20 May (three
    // weekdays), detail 2 on 5 June (fifteen), and detail 2 with a record of 7 on 24 May (seven).
    // The fixed term without product days ends on the account's maturity date, 2024-11-15. The
    // operation's definition holds 50 % of 1000.00, hence 500.00.
    const Case cases[] = {
        {"deposit to clear, same place", "01", "05", "1", 1, "000", "N", -1, -1, false, "01", "20240520", "1000.00", "0.00"},
        {"deposit to clear, no hold days anywhere", "01", "05", "1", 2, "000", "N", -1, -1, false, "01", "20240605", "1000.00", "0.00"},
        {"deposit to clear with a hold-days record", "01", "05", "1", 2, "000", "N", -1, 7, false, "01", "20240524", "1000.00", "0.00"},
        {"a cleared deposit", "01", "05", "1", 3, "000", "N", -1, -1, false, "", "", "", "0.00"},
        {"fixed term", "02", "05", "2", 0, "000", "N", -1, -1, false, "07", "20241115", "1000.00", "0.00"},
        {"fixed term, product hold days", "02", "05", "2", 0, "000", "N", 2, -1, false, "07", "20240517", "1000.00", "0.00"},
        {"class 04, no reason of its own", "04", "05", "2", 0, "000", "N", -1, -1, false, "04", "99999999", "1000.00", "0.00"},
        {"class 05 interest", "05", "01", "2", 0, "000", "N", -1, -1, false, "05", "99999999", "1000.00", "0.00"},
        {"the operation's hold definition", "01", "05", "2", 0, "000", "N", -1, -1, true, "08", "00000000", "500.00", "0.00"},
        {"reason 02 by the product", "01", "05", "2", 0, "005", "T", -1, -1, false, "02", "20240522", "1000.00", "1000.00"},
        {"reason 02 without hold days", "01", "05", "2", 0, "000", "T", -1, -1, false, "", "", "", "0.00"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Bank bank;
        // Class "02" needs the fixed-term account for its maturity date. Classes "04" and "05" run
        // on the savings account, with the class overwritten in the next statement.
        Items it = std::string(k.product_class) == "02" ? fixed_term_items(k.code) : savings_items(k.code);
        product_class::product_class.set(it.product_class, k.product_class);
        hold_parameter::hold_days.set(it.hold_parameters, dec(k.parameter_days));
        hold_parameter::reason_flag.set(it.hold_parameters, k.reason_flag);
        if (k.product_days >= 0) bank.put_product_hold_days(it, k.product_days);
        pending::Record r = row(it, k.code, k.sub_type, "1000.00");
        pending::detail_code.set(r, std::int64_t{k.detail});
        pending::operation_reference_2.set(r, "002");
        pending::operation_reference_3.set(r, "CHEQUE 445566");
        pending::operation_reference_4.set(r, "0000000077");
        // This text and the reference "002" above must equal the pair given to put_hold_days
        // below, or the row and its hold-days record no longer match.
        pending::description.set(r, "CHEQUE OTRA PLAZA");
        if (k.hold_days >= 0) bank.put_hold_days("002", "CHEQUE OTRA PLAZA", k.hold_days);
        if (k.operation_hold) bank.put_operation_hold(it.operation, "08", "50");
        bank.put_row(r);
        bank.settle(it);
        ASSERT_EQ(bank.flag(), "0") << bank.message();
        const auto holds = bank.holds();
        // Checked before the branch for cases without a hold, so that the total is verified for
        // them too. The settlement updates the account item in place.
        EXPECT_EQ(account::reason02_held_amount.get(it.account), dec(k.reason02_total));
        // An empty reason marks a case that expects no hold, so the release and amount columns are
        // not looked at.
        if (!*k.reason) {
            EXPECT_TRUE(holds.empty());
            continue;
        }
        // Must be fatal: the next statement indexes the first hold.
        ASSERT_EQ(holds.size(), 1u);
        const hold::Record& h = holds[0];
        EXPECT_EQ(hold::reason.get(h), k.reason);
        EXPECT_EQ(hold::expiry_date.text(h), k.release);
        EXPECT_EQ(hold::held_amount.get(h), dec(k.amount));
        // The rest of the hold is the movement's.
        const movement::Record m = bank.movements()[0];
        EXPECT_EQ(hold::account_key.get(h), account::key.get(it.account));
        EXPECT_EQ(hold::hold_date.text(h), kProcessDate);
        EXPECT_EQ(hold::sub_code.get(h), k.code);
        // The row and the block both enter with operation number 0, so the number 1 is given
        // during the settlement.
        EXPECT_EQ(hold::reference.get(h), "000001");
        EXPECT_EQ(hold::cheque_bank.text(h), movement::operation_reference_2.get(m));
        // The field comes back with its padding: 13 characters of text and 7 blanks.
        EXPECT_EQ(hold::cheque_account_and_reserved.get(h), "CHEQUE 445566       ");
        EXPECT_EQ(hold::cheque_number.get(h), "0000000077");
        EXPECT_EQ(hold::state.get(h), movement::reference_kind.text(m));
        // The row's text has 17 characters and the hold keeps the first 15, so "PLAZA" loses its
        // last two letters.
        EXPECT_EQ(hold::location.get(h), "CHEQUE OTRA PLA");
        EXPECT_EQ(hold::loan_reference.get(h), std::string(24, '0'));
        EXPECT_EQ(hold::stamp_user.num(h), 42);
        EXPECT_EQ(hold::stamp_station.num(h), 7);
        const auto images = images_of(bank, "OAHOA05");
        ASSERT_EQ(images.size(), 1u);
        // Change kind "00" is the image of a written hold; the release test below expects "99" for
        // a deleted one.
        EXPECT_EQ(images[0].substr(integra::change_kind.offset, 2), "00");
    }
}

// A taxed deposit held under reason "02": the hold carries the row's
// movement (code "22"), not the tax movement written after it, so the
// release finds it again and the reason-02 total stays true.
TEST(SettlementHolds, TheHoldIsTheRowsMovementEvenWhenTaxed) {
    Bank bank;
    // The digits are decimals, so this is a rate of 0.5000. It is put after the zero rate of the
    // Bank's constructor.
    bank.put_tax_rate("5000");
    Items it = savings_items("22");
    // The reason flag stays at the "N" of savings_items, so reason "02" is reached here without
    // the "T" used in the table above.
    hold_parameter::hold_days.set(it.hold_parameters, dec("003"));
    bank.put_row(row(it, "22", "2", "1000.00"));
    bank.settle(it);
    ASSERT_EQ(bank.flag(), "0") << bank.message();
    ASSERT_EQ(bank.movements().size(), 2u) << "the deposit and its tax";
    const auto holds = bank.holds();
    ASSERT_EQ(holds.size(), 1u);
    EXPECT_EQ(hold::sub_code.get(holds[0]), "22");
    EXPECT_EQ(hold::reason.get(holds[0]), "02");
    // The hold is for the full deposit; the tax is not taken off it.
    EXPECT_EQ(hold::held_amount.get(holds[0]), dec("1000.00"));
    EXPECT_EQ(account::reason02_held_amount.get(it.account), dec("1000.00"));
}

// A withdrawal of code "07" deletes the holds that its related operation
// made on the account today, and takes them off the held totals.
TEST(SettlementHolds, AWithdrawalReleasesTheRelatedHoldsOfTheDay) {
    Bank bank;
    Items it = savings_items("07");
    block::related_operation_number.set(it.block, std::int64_t{123});
    // 190.00 is the sum of the four holds put below. It is set by hand because put_hold writes the
    // file and leaves the account's totals alone.
    account::held_amount.set(it.account, dec("190.00"));
    account::reason02_held_amount.set(it.account, dec("40.00"));
    bank.put_hold(it, "20240515", "05", "000123", "100.00");
    // put_hold gives each hold reason "01", this one included, yet its 40.00 must leave the
    // reason-02 total. What sets it apart from the other released hold is its code "22".
    bank.put_hold(it, "20240515", "22", "000123", "40.00");
    bank.put_hold(it, "20240515", "05", "000999", "30.00");  // another operation's
    bank.put_hold(it, "20240514", "05", "000123", "20.00");  // another day's
    bank.put_row(row(it, "07", "2", "140.00"));
    bank.settle(it);
    ASSERT_EQ(bank.flag(), "0") << bank.message();
    // The two matching holds go: 190.00 - 100.00 - 40.00 = 50.00, which is the 30.00 and 20.00
    // that stay.
    EXPECT_EQ(account::held_amount.get(it.account), dec("50.00"));
    EXPECT_EQ(account::reason02_held_amount.get(it.account), dec("0.00"));
    std::vector<std::string> left;
    for (const hold::Record& h : bank.holds()) left.push_back(hold::held_amount.get(h).str());
    // The older hold date comes first, although the 20.00 was put last.
    EXPECT_EQ(left, (std::vector<std::string>{"20.00", "30.00"}));
    const auto images = images_of(bank, "OAHOA05");
    ASSERT_EQ(images.size(), 2u);
    for (const std::string& image : images) EXPECT_EQ(image.substr(integra::change_kind.offset, 2), "99");
}

// The held totals follow a hold only once it is written or deleted; a
// locked hold is waited for a bounded time.
TEST(SettlementHolds, HeldTotalsFollowOnlyWrittenHolds) {
    {
        SCOPED_TRACE("a new hold that cannot be written");
        Bank bank;
        Items it = savings_items("05");
        hold_parameter::hold_days.set(it.hold_parameters, dec("005"));
        hold_parameter::reason_flag.set(it.hold_parameters, "T");
        bank.put_row(row(it, "05", "2", "1000.00"));
        // Injected after the set-up, so that the settlement's own insert is the one that meets
        // status 84.
        rm::inject_status("OAHOA05", rm::kInsert, rm::kLocked, 1);
        bank.settle(it);
        rm::clear_injections();
        EXPECT_EQ(bank.flag(), "1");
        EXPECT_NE(bank.message().find("OAHOA05 funcion 00002 resultado 84"), std::string::npos) << bank.message();
        EXPECT_EQ(account::reason02_held_amount.get(it.account), dec("0.00"));
        // The failed insert ends the run before FCONR96 is reached.
        EXPECT_EQ(bank.calls_of("FCONR96"), 0);
    }
    struct Release {
        const char* what;
        int operation;
        int count;  // injected 84s
        bool released;
    };
    // The lock wait is shared by the whole process, so the former values are kept and put back
    // after the loop.
    direct::LockWait kept = direct::lock_wait();
    // Five tries with pauses of 1 ms keep the test short. Two injected 84s fit within the five
    // tries and the hold is released; a hundred outlast them and the settlement gives up.
    direct::lock_wait() = {.max_tries = 5, .first_pause_ms = 1, .longest_pause_ms = 1};
    // A single 84 on the delete is enough to fail, whereas the same status on the read of the next
    // hold is waited for.
    for (const Release& k : {Release{"a delete that fails", rm::kDelete, 1, false},
                             Release{"a hold locked for a while", rm::kGetNext, 2, true},
                             Release{"a hold that stays locked", rm::kGetNext, 100, false}}) {
        SCOPED_TRACE(k.what);
        Bank bank;
        Items it = savings_items("07");
        block::related_operation_number.set(it.block, std::int64_t{123});
        account::held_amount.set(it.account, dec("150.00"));
        bank.put_hold(it, "20240514", "05", "000123", "50.00");  // read first, then the next is locked
        bank.put_hold(it, "20240515", "05", "000123", "100.00");
        bank.put_row(row(it, "07", "2", "10.00"));
        rm::inject_status("OAHOA05", k.operation, rm::kLocked, k.count);
        bank.settle(it);
        // Ended before the files are read back, since part of the 100 statuses may still be
        // pending.
        rm::clear_injections();
        if (k.released) {
            EXPECT_EQ(bank.flag(), "0") << bank.message();
            // The release follows the hold and not the row's 10.00: 150.00 - 100.00 = 50.00.
            EXPECT_EQ(account::held_amount.get(it.account), dec("50.00"));
        } else {
            EXPECT_EQ(bank.flag(), "1");
            // The last digit of the function number is left open because the failing cases stop at
            // different functions, a delete and a read.
            EXPECT_NE(bank.message().find("OAHOA05 funcion 0000"), std::string::npos) << bank.message();
            EXPECT_EQ(account::held_amount.get(it.account), dec("150.00"));
            EXPECT_EQ(bank.holds().size(), 2u);
        }
    }
    direct::lock_wait() = kept;
}

}  // namespace
}  // namespace vq::settlement_kit
