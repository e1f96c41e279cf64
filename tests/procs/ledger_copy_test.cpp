// Ledger copies: the copy each writer builds from the movement it follows,
// its insert and record image, and the writers' rules on the account's
// ledger-copy marker.
#include <gtest/gtest.h>

#include <string>

#include "layouts/account_record.h"
#include "layouts/movement_record.h"
#include "layouts/product_records.h"
#include "modules/savings/file_access.h"
#include "platform/host/clock.h"
#include "platform/rm/btrieve.h"
#include "procedures/ledger_copy.h"
#include "procedures/run_frame.h"
#include "testkit/testkit.h"

using namespace vq;

namespace {

constexpr const char* kCopies = "C:\\VARQ\\DATOS\\OAHOA06.DAT";
constexpr const char* kLog = "C:\\VARQ\\DATOS\\INTEGRA.DAT";

// The process date is a day before the fixed clock's date, which lets the expected bytes show
// which date a writer stamps. Log selector '1' turns on the log path that the image checks rely
// on.
host::SessionOptions session_options() {
    host::SessionOptions o;
    o.process_date = "20240131";
    o.user_number = "00000042";
    o.station_number = "00000007";
    o.log_selector = '1';
    return o;
}

class LedgerCopyTest : public ::testing::Test {
protected:
    LedgerCopyTest() : fx(session_options()) { testkit::copy_set_up_root(fx.root.path()); }
    void SetUp() override { host::fix_clock("20240201", "07080910"); }
    void TearDown() override {
        // The test framework calls this before the fixture's members are destroyed, so the frame,
        // the log and the copy block are still there to be closed.
        run::close_files(fx.ca(), frame, {{ledger_copies::kRoutine, copy.span()}});
        integra::close_step(fx.ca(), frame.rm, log);
        savings::close_all_files(fx.ca());
        rm::clear_injections();
        host::release_clock();
    }

    // A movement with every field the copy takes distinct from the others.
    static movement::Record a_movement() {
        movement::Record m;
        movement::account_key.set(m, "00010020050000000012K");
        movement::movement_date.set(m, std::int64_t{20240131});
        movement::movement_time.set(m, std::int64_t{11223344});
        // The copy does not take this value: its expected office is 002, the digits that follow
        // 0001 in the account key.
        movement::office.set(m, "999");
        movement::movement_code.set(m, "01");
        movement::movement_kind.set(m, std::int64_t{4});
        movement::reference_kind.set(m, std::int64_t{37});
        // Only the last four characters, 1234, reach the copy.
        movement::operation.set(m, "XY1234");
        movement::operation_number.set(m, std::int64_t{4321});
        movement::operation_reference_2.set(m, "R2R");
        movement::operation_reference_3.set(m, "REFERENCIA TRES");
        movement::operation_reference_4.set(m, "REF4");
        movement::reference_text.set(m, "NO SE COPIA");
        movement::amount.set(m, Decimal::parse("12.34"));
        movement::operation_date.set(m, std::int64_t{20231215});
        movement::value_date.set(m, std::int64_t{20240131});
        movement::description.set(m, "CAPITALIZACION INTERESES ");
        movement::debit_credit_class.set(m, "1");
        // The stamps here are user 1 and station 1, while the copy must carry the session's 42 and
        // 7, so stamps carried over from the movement would show up.
        movement::stamp_user.set(m, std::int64_t{1});
        movement::stamp_station.set(m, std::int64_t{1});
        movement::stamp_marker.set(m, "1");
        movement::stamp_date.set(m, std::int64_t{20240131});
        return m;
    }

    std::vector<std::string> copies() { return testkit::records(kCopies, ledger_copy::kSize, fx.ca()); }
    std::vector<std::string> images() { return testkit::records(kLog, integra::kSize, fx.ca()); }

    testkit::HostFixture fx;
    run::Frame frame;
    integra::Log log;
    ledger_copy::Record copy;
};

// The copy's 129 bytes as a person checks them: the text fields, then the
// packed amounts and stamps written out nibble by nibble.
std::string expected_copy(const std::string& time, const std::string& balance_packed, const std::string& second_date,
                          const std::string& stamp_date_packed) {
    // The account key takes 21 bytes and the date 8, which puts the time at offset 29. The text
    // fields end at 88, the two amounts at 104, the second date and class at 113, and the stamps
    // bring the total to 129.
    std::string r = "00010020050000000012K";
    r += "20240131" + time + "002" + "01" + "4" + "37" + "1234" + "004321" + "R2R" +
         "REFERENCIA TRES     " + "REF4      ";
    // Packed digits end in a sign nibble, C for plus and D for minus, so 12.34 is 1234 followed by
    // C. The explicit length keeps the leading zero bytes, which would otherwise end the string at
    // once.
    r += std::string("\x00\x00\x00\x00\x00\x01\x23\x4C", 8);  // 12.34
    r += balance_packed;
    r += second_date + "1";
    r += std::string("\x00\x00\x00\x04\x2F", 5);  // user 42
    r += std::string("\x00\x00\x00\x00\x7F", 5);  // station 7
    r += "1" + stamp_date_packed;
    return r;
}

// The rows differ in time, second date and stamp date. Capitalisation and interest reversal use
// fixed late times, 24595900 and 24595500, and stamp the system date; the other three use the
// clock's time and stamp the process date.
TEST_F(LedgerCopyTest, EachWriterRowFillsTheFieldsThatDifferAndTakesTheRestFromTheMovement) {
    const std::string balance_1234_56("\x00\x00\x00\x00\x01\x23\x45\x6C", 8);
    const std::string balance_minus_5("\x00\x00\x00\x00\x00\x00\x50\x0D", 8);
    // Nine digits and a sign nibble fill five bytes: 020240201 and F give 02 02 40 20 1F.
    const std::string system_date("\x02\x02\x40\x20\x1F", 5);   // 20240201
    const std::string process_date("\x02\x02\x40\x13\x1F", 5);  // 20240131
    struct Case {
        const char* writer;
        ledger_copies::Writer row;
        const char* balance;
        const char* second_date;  // nullptr: the movement's
        std::string expected;
    };
    const Case cases[] = {
        {"capitalisation", ledger_copies::kCapitalisation, "1234.56", nullptr,
         expected_copy("24595900", balance_1234_56, "20231215", system_date)},
        {"interest reversal", ledger_copies::kInterestReversal, "-5.00", nullptr,
         expected_copy("24595500", balance_minus_5, "20231215", system_date)},
        {"pending charge", ledger_copies::kPendingCharge, "1234.56", "20240115",
         expected_copy("07080910", balance_1234_56, "20240115", process_date)},
        {"per-operation fee", ledger_copies::kOperationFee, "-5.00", "20240120",
         expected_copy("07080910", balance_minus_5, "20240120", process_date)},
        {"journal step", ledger_copies::kJournalStep, "1234.56", "20240110",
         expected_copy("07080910", balance_1234_56, "20240110", process_date)},
    };
    const movement::Record m = a_movement();
    for (const Case& k : cases) {
        ledger_copy::Record r;
        // The record starts full of '#', so a byte that build leaves unset shows up in the
        // comparison.
        r.fill('#');
        ledger_copies::Posting p = ledger_copies::of_movement(m);
        // Without this the posting keeps the movement's operation date, 20231215.
        if (k.second_date != nullptr) p.second_date = k.second_date;
        ledger_copies::build(fx.ca(), r, p, k.row, Decimal::parse(k.balance));
        EXPECT_EQ(std::string(r.view()), k.expected) << k.writer;
    }
}

TEST_F(LedgerCopyTest, WriteInsertsEveryCopyAndImagesOnlyForTheWritersThatImage) {
    const movement::Record m = a_movement();
    const ledger_copies::Posting p = ledger_copies::of_movement(m);
    const Decimal balance = Decimal::parse("1234.56");
    // The same key twice (same account, date, time, office and code): both kept.
    EXPECT_EQ(ledger_copies::write(fx.ca(), frame, log, copy, p, ledger_copies::kCapitalisation, balance, "Oahor245"), 0);
    // The second write repeats the first exactly, so the copies file must accept equal keys, while
    // the log tells the two images apart by sequence.
    EXPECT_EQ(ledger_copies::write(fx.ca(), frame, log, copy, p, ledger_copies::kCapitalisation, balance, "Oahor245"), 0);
    EXPECT_EQ(ledger_copies::write(fx.ca(), frame, log, copy, p, ledger_copies::kPendingCharge, balance, "OAHOR156"), 0);
    // In key order the charge's copy (its time the system time) comes
    // before the two capitalisation copies (their late time).
    const std::vector<std::string> stored = copies();
    ASSERT_EQ(stored.size(), 3u);
    // Offset 29 is the time, and 07080910 sorts before 24595900 although that copy was written
    // last.
    EXPECT_EQ(stored[0].substr(29, 8), "07080910");
    EXPECT_EQ(stored[1], stored[2]);
    const std::vector<std::string> logged = images();
    // Three copies but two images: the pending charge writes its copy without logging it.
    ASSERT_EQ(logged.size(), 2u);
    for (const std::string& image : logged) {
        EXPECT_EQ(image.substr(18, 10), "OAHOA06   ");
        EXPECT_EQ(image.substr(44, 2), "00");
        EXPECT_EQ(image.substr(51, 10), "OAHOR245  ");
        // The image area starts after the 61-byte header and holds the 129 bytes of the copy; the
        // other 3371 of its 3500 bytes must be blank.
        EXPECT_EQ(image.substr(61, ledger_copy::kSize), stored[1]);
        EXPECT_EQ(image.substr(61 + ledger_copy::kSize, integra::kImageSize - ledger_copy::kSize),
                  std::string(integra::kImageSize - ledger_copy::kSize, ' '));
    }

    // A refused insert is the writer's result, with no image.
    rm::inject_status("OAHOA06.DAT", rm::kInsert, rm::kLocked, 1);
    // One locked answer is injected and comes straight back as the result. A retry would have
    // succeeded and returned 0.
    EXPECT_EQ(ledger_copies::write(fx.ca(), frame, log, copy, p, ledger_copies::kJournalStep, balance, "Oahor05"),
              rm::kLocked);
    EXPECT_EQ(copies().size(), 3u);
    EXPECT_EQ(images().size(), 2u);
}

// asks_for_copy gives its answer and may also change the marker in the account record, so both are
// checked.
TEST(LedgerCopyMarker, EachRuleDecidesTheCopyAndSettlesTheMarker) {
    using ledger_copies::MarkerRule;
    struct Case {
        MarkerRule rule;
        char selector, marker;
        bool copy;
        char marker_after;
    };
    // Under Run the product's selector must ask for copies, and a marker of 'N' or 'X' still
    // refuses; marker 'L' alone is not enough. Under Charge a marker of 'S' or 'L' is enough by
    // itself, and a blank one needs the selector. Journal copies unless the marker is 'N'. A copy
    // under Run or Charge leaves 'L', while Journal leaves the marker as it was.
    const Case cases[] = {
        {MarkerRule::Run, 'S', ' ', true, 'L'},    {MarkerRule::Run, 'F', 'S', true, 'L'},
        {MarkerRule::Run, '3', 'L', true, 'L'},    {MarkerRule::Run, '4', 'N', false, 'N'},
        {MarkerRule::Run, 'S', 'X', false, 'X'},   {MarkerRule::Run, ' ', 'L', false, 'L'},
        {MarkerRule::Run, ' ', 'S', false, 'S'},   {MarkerRule::Run, 'N', ' ', false, ' '},
        {MarkerRule::Charge, ' ', 'S', true, 'L'}, {MarkerRule::Charge, ' ', ' ', false, ' '},
        {MarkerRule::Charge, 'F', ' ', true, 'L'}, {MarkerRule::Charge, ' ', 'L', true, 'L'},
        {MarkerRule::Charge, 'S', 'N', false, 'N'}, {MarkerRule::Journal, ' ', ' ', true, ' '},
        {MarkerRule::Journal, ' ', 'X', true, 'X'}, {MarkerRule::Journal, 'S', 'N', false, 'N'},
    };
    for (const Case& k : cases) {
        // Fresh records for each case, because the call may have changed the marker in the last
        // one.
        account::Record a;
        product::Record p;
        // The view covers exactly one character, since a lone char has no terminator to stop at.
        account::ledger_copy_switch.set(a, std::string_view(&k.marker, 1));
        product::ledger_copy_selector.set(p, std::string_view(&k.selector, 1));
        const bool copy = ledger_copies::asks_for_copy(a, p, k.rule);
        EXPECT_EQ(copy, k.copy) << static_cast<int>(k.rule) << " '" << k.selector << "' '" << k.marker << "'";
        EXPECT_EQ(account::ledger_copy_switch.get(a), std::string_view(&k.marker_after, 1))
            << static_cast<int>(k.rule) << " '" << k.selector << "' '" << k.marker << "'";
    }
}

}  // namespace
