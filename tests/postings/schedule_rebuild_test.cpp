// OAHOR210 over a fresh data root: the periods of a term, the rows byte for
// byte, the rows kept under marker '9', the deletion of exactly the
// account's rows, and the failures reported through the error flag.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "interest/fixed_term_kit.h"
#include "layouts/common_area.h"
#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"
#include "procedures/integra_log.h"
#include "schedule_rows_kit.h"

using namespace vq;
using namespace vq::fixedterm_kit;

namespace {

// Used with kOtherAccountKey in the deletion test, to give the account under test a neighbour on
// the other side.
constexpr const char* kEarlierAccountKey = "0001001300000" "0000122" "9";

// Calls OAHOR210 directly with an account whose term is easy to follow: 360 days from 2023-01-15
// in periods of 90 days give four rows, the first due on 2023-04-15. Tests change single fields
// from there, then compare the stored rows, the logged images and the error flag.
class ScheduleRebuild : public FixedTermTest {
protected:
    ScheduleRebuild() {
        account::accrual_start_date.set(account, std::int64_t{20230115});
        account::term_days.set(account, std::int64_t{360});
        account::interest_period.set(account, std::int64_t{90});
        account::next_period_end_date.set(account, std::int64_t{20230415});
    }
    // Only the account and its class go with the common area; no product is needed. The return
    // code is not examined by the tests, which look at the flag and the message.
    int rebuild() {
        const int rc = host::call("OAHOR210", {c().area(), call_args::area(account.bytes), call_args::area(product_class.bytes)});
        host::cancel("OAHOR210");
        return rc;
    }
    std::vector<std::int64_t> dues(const char* key = kAccountKey) { return due_dates(c(), key); }
};

// Built byte by byte because packed fields contain zero bytes, which would end an ordinary C
// string early.
std::string packed(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s += static_cast<char>(b);
    return s;
}

TEST_F(ScheduleRebuild, TheTermIsCutIntoWholePeriodsEachStartingOnThePreviousDueDate) {
    struct Case {
        const char* name;
        std::int64_t term, period;
        std::vector<std::int64_t> due;
    } cases[] = {
        {"360 / 90", 360, 90, {20230415, 20230714, 20231012, 20240110}},
        {"365 / 30: the last 5 days have no row",
         365,
         30,
         {20230214, 20230316, 20230415, 20230515, 20230614, 20230714, 20230813, 20230912, 20231012, 20231111,
          20231211, 20240110}},
        {"9999: one row over the whole term", 365, 9999, {20240115}},
        {"term below the period: no row", 60, 90, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Added again on each pass, next to whatever the previous pass left, so the rebuild has to
        // clear both. The account's next period end stays 2023-04-15 throughout, yet the 30-day
        // case starts with 2023-02-14: due dates are counted from the accrual start.
        add_rows({{20220101, 20220301}, {20220301, 20220601}});  // a finished term's rows
        account::term_days.set(account, k.term);
        account::interest_period.set(account, k.period);
        rebuild();
        EXPECT_TRUE(flag_ok()) << message();
        EXPECT_EQ(dues(), k.due) << "the old rows are gone, the term's are there";
        // The expected start begins at the accrual start date and then follows the due date of the
        // row just read, so a gap or an overlap between periods fails here. With no rows the loop
        // checks nothing.
        std::int64_t start = 20230115;
        for (const schedule::Record& r : rows_of(c(), kAccountKey)) {
            EXPECT_EQ(schedule::period_start_date.num(r), start);
            start = schedule::due_date.num(r);
        }
    }
}

TEST_F(ScheduleRebuild, EveryRowByteForByteOneImagePerInsertAndNonePerDelete) {
    ca::log_selector.set(c(), "1");
    // Five old rows against four new ones: if deletions were logged too, the image count below
    // would be nine.
    add_rows({{20220101, 20220201}, {20220201, 20220301}, {20220301, 20220401}, {20220401, 20220501},
              {20220501, 20220601}});
    // Emptied so that the last check can show that the rebuild itself leaves no message.
    ca::message_text.set(c(), "");
    rebuild();
    ASSERT_TRUE(flag_ok()) << message();

    const auto rows = rows_of(c(), kAccountKey);
    ASSERT_EQ(rows.size(), 4u);
    const std::string zero_amount = packed({0, 0, 0, 0, 0, 0, 0, 0x0C});
    // Each number is packed as nine digits and the sign nibble F. User 42 becomes 00 00 00 04 2F,
    // and the eight-digit date 20240715 gets a leading zero: 02 02 40 71 5F.
    const std::string stamps = packed({0x00, 0x00, 0x00, 0x04, 0x2F}) +  // user 42
                               packed({0x00, 0x00, 0x00, 0x00, 0x7F}) +  // station 7
                               "1" + packed({0x00, 0x91, 0x50, 0x00, 0x0F}) +  // 09150000
                               packed({0x02, 0x02, 0x40, 0x71, 0x5F});         // process date 20240715
    // The leading "12" is row state '1' and accrual rule '2', the latter because no context word
    // is set. With the 21-byte key, two 8-digit dates, five 8-byte fields and 21 bytes of stamps
    // the row comes to 100 bytes.
    const std::string tail = "12" + zero_amount + zero_amount + "00000000" + "00000000" + zero_amount + stamps;
    EXPECT_EQ(rows[0].view(), std::string(kAccountKey) + "20230415" + "20230115" + tail);
    EXPECT_EQ(rows[3].view(), std::string(kAccountKey) + "20240110" + "20231012" + tail);

    const auto logged = images(c());
    // Must hold before the loop, which uses the image's index for rows as well; the images are
    // expected in the order of the due dates.
    ASSERT_EQ(logged.size(), 4u) << "the five deletions are not imaged";
    for (std::size_t i = 0; i < logged.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(logged[i].substr(integra::routine_name.offset, 10), "OAHOA87   ");
        EXPECT_EQ(logged[i].substr(integra::change_kind.offset, 2), "00");
        EXPECT_EQ(logged[i].substr(integra::program_id.offset, 10), "OAHOR210  ");
        // The image area is longer than a row, and the remainder must be blanks.
        EXPECT_EQ(logged[i].substr(integra::record_image.offset, integra::kImageSize),
                  std::string(rows[i].view()) + std::string(integra::kImageSize - schedule::kSize, ' '));
    }

    EXPECT_EQ(run_log_names(), std::vector<std::string>{"oahor210"});
    EXPECT_EQ(ca::current_program_name.get(c()), "OAHOR210" + std::string(27, ' '));
    EXPECT_EQ(ca::message_program_name.get(c()), "OAHOR210        ");
    EXPECT_EQ(message(), "") << "a normal end says nothing";
}

TEST_F(ScheduleRebuild, RowStateFromTheNextPeriodEndAndAccrualRuleFromTheContextWord) {
    // The state changes just above 99999900: that value still gives '1', while 99999901 and
    // 99999999 give '2'. The rule is '1' only when the context word is exactly "1"; "1X" and " 1"
    // fall to '2', as an empty word does.
    struct Case {
        std::int64_t next_period_end;
        const char* context;
        char state, rule;
    } cases[] = {
        {20230415, "", '1', '2'},
        {99999900, "1", '1', '1'},
        {99999999, "1", '2', '1'},
        {99999901, "2", '2', '2'},
        {20230415, "1X", '1', '2'},
        {20230415, " 1", '1', '2'},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.next_period_end) + " '" + k.context + "'");
        account::next_period_end_date.set(account, k.next_period_end);
        ca::set_context(c(), k.context);
        rebuild();
        // Cleared right after the call so that the word does not carry over into later work on the
        // same common area.
        ca::clear_context(c());
        const auto rows = rows_of(c(), kAccountKey);
        ASSERT_EQ(rows.size(), 4u);
        for (const schedule::Record& r : rows) {
            EXPECT_EQ(static_cast<char>(r.bytes[schedule::row_state.offset]), k.state);
            EXPECT_EQ(static_cast<char>(r.bytes[schedule::accrual_rule.offset]), k.rule);
        }
    }
}

TEST_F(ScheduleRebuild, Marker9KeepsTheRowsAndTheFirstDueDatePresentEndsTheCallQuietly) {
    // The renewal run's first call: the finished term's rows were settled
    // (state '3') and carry the due dates this term would give.
    add_rows({{20230115, 20230415, '3', '2', "10.00", "10.00"}, {20230415, 20230714, '3', '2', "11.00", "11.00"}});
    const auto before = rows_of(c(), kAccountKey);
    // With '9' the deletion is skipped, so the first insert, due 2023-04-15, meets an existing
    // row. The call ends there without setting the flag, and 2023-10-12 and 2024-01-10 are not
    // added even though they are free.
    account::stamp_marker.set(account, "9");
    rebuild();
    EXPECT_TRUE(flag_ok()) << message();
    const auto after = rows_of(c(), kAccountKey);
    ASSERT_EQ(after.size(), 2u) << "nothing deleted, and nothing added after the duplicate";
    for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].view(), before[i].view());

    account::stamp_marker.set(account, "1");  // the later call: the rows replaced
    rebuild();
    EXPECT_EQ(dues(), (std::vector<std::int64_t>{20230415, 20230714, 20231012, 20240110}));
    // State '1' in place of the settled '3' shows that the first row was really replaced, which
    // the due dates alone would not.
    EXPECT_EQ(rows_of(c(), kAccountKey)[0].bytes[schedule::row_state.offset], '1');
}

TEST_F(ScheduleRebuild, DeletesExactlyTheAccountsRowsBetweenItsNeighbours) {
    // Rows on both sides catch a deletion that starts too early or runs on into the next account.
    // The rebuild positions by greater-or-equal, so the end of the account's rows must be
    // recognised by the key.
    for (const char* key : {kEarlierAccountKey, kOtherAccountKey}) {
        add_row({20230101, 20230201}, key);
        add_row({20230201, 20230301}, key);
    }
    add_rows({{20220101, 20220201}, {20220201, 20220301}, {20220301, 20220401}, {20220401, 20220501},
              {20220501, 20220601}});
    // Sixty days are less than one period of 90, so nothing is inserted and only the effect of the
    // deletion remains to be seen.
    account::term_days.set(account, std::int64_t{60});  // no row for the new term
    rebuild();
    EXPECT_TRUE(flag_ok()) << message();
    EXPECT_TRUE(dues().empty());
    EXPECT_EQ(dues(kEarlierAccountKey), (std::vector<std::int64_t>{20230201, 20230301}));
    EXPECT_EQ(dues(kOtherAccountKey), (std::vector<std::int64_t>{20230201, 20230301}));
}

TEST_F(ScheduleRebuild, AStatusTheRebuildDoesNotExpectSetsTheFlagAndUndoesTheCall) {
    // The three operations fail at successive points: finding the old rows (9), deleting them (4)
    // and inserting the new ones (2). By the time the insert fails, the old rows are already
    // deleted and have to be brought back.
    struct Case {
        int op;
        const char* message;
    } cases[] = {
        {rm::kGetGreaterOrEqual, "OAHOR210: OAHOA87 funcion 00009 resultado 2"},
        {rm::kDelete, "OAHOR210: OAHOA87 funcion 00004 resultado 2"},
        {rm::kInsert, "OAHOR210: OAHOA87 funcion 00002 resultado 2"},
    };
    ca::log_selector.set(c(), "1");
    // Added only once, so the later cases also depend on the earlier calls having been undone
    // completely.
    add_rows({{20220101, 20220301}, {20220301, 20220601}});
    for (const Case& k : cases) {
        SCOPED_TRACE(k.message);
        ca::error_flag.set(c(), "0");
        rm::inject_status("OAHOA87", k.op, rm::kIoError, 1);
        rebuild();
        // Cleared before dues() reads OAHOA87 again.
        rm::clear_injections();
        EXPECT_FALSE(flag_ok());
        EXPECT_EQ(message(), std::string(k.message) + " en la cuenta " + account::display_key(account));
        EXPECT_EQ(dues(), (std::vector<std::int64_t>{20220301, 20220601})) << "the account keeps the rows it had";
    }
    EXPECT_TRUE(images(c()).empty());
}

TEST_F(ScheduleRebuild, ADueDateTheDateRoutineRefusesUndoesTheRowsBeforeIt) {
    ca::log_selector.set(c(), "1");
    add_row({20220101, 20220301});
    // 9999-10-01 + 90 days is 9999-12-30; the next period would end in the
    // year 10000.
    account::accrual_start_date.set(account, std::int64_t{99991001});
    rebuild();
    EXPECT_FALSE(flag_ok());
    // Only the routine's name is looked for, wherever it stands in the message.
    EXPECT_NE(message().find("SCONR38"), std::string::npos) << message();
    EXPECT_EQ(dues(), std::vector<std::int64_t>{20220301}) << "neither the deletion nor the first row stays";
    EXPECT_TRUE(images(c()).empty()) << "the image of the undone insert is undone with it";
    // The current program must be OAHOR210 again after the failure in the date routine it called.
    EXPECT_EQ(ca::current_program_name.get(c()), "OAHOR210" + std::string(27, ' '));
}

}  // namespace
