// The operation driver's main line: a deposit and a withdrawal end to end,
// the account it creates, the due test, the block it builds, the currency
// and the final update.
#include <gtest/gtest.h>

#include <cstring>

#include "driver_kit.h"
#include "layouts/currency_record.h"
#include "layouts/decimal.h"
#include "layouts/operation_records.h"
#include "platform/rm/btrieve.h"
#include "procedures/integra_log.h"
#include "testkit/log_flushes.h"
#include "programa/operations/due_test.h"

namespace vq::driver_kit {
namespace {

// Posts operations against a test bank and reads back what they left: the error flag, the stored
// account, the movement, journal and voucher rows, the record images and the programs called. A
// test usually stores its accounts, builds a request and posts it, either directly or through a
// prepared posting whose block stays at hand. Hooks set before the post let a test look into a
// call or make one fail. The due rule is checked both as plain functions over a table of dates and
// through postings that it lets pass or holds back.
Decimal dec(const char* s) { return Decimal::parse(s); }

// Cuts the two-character change kind and the program name out of a raw image, so that one string
// such as "01 OAHOR191" tells both. The tests below see "00" for a created record and "01" for an
// updated one.
std::string image_kind_program(const std::string& image) {
    return image.substr(integra::change_kind.offset, 2) + " " +
           fld::trimmed(image.substr(integra::program_id.offset, integra::program_id.width));
}

TEST(DriverMainLine, ADepositIsPostedEndToEnd) {
    Bank bank;
    bank.put_account(account_of(kSavingsKey, "500.00"));
    jobs::PostRequest r = bank.request(kSavingsKey, "00050", "100.00");
    r.reference_3 = "REFERENCIA";
    // Prepared apart from the post because the checks below read p.block and p.operation after the
    // driver has filled them.
    jobs::Posting p = bank.prepared(r);

    ASSERT_EQ(bank.post(p), 0);
    // The return code and the error flag are separate results: a refusal shows in the flag, so
    // both are checked before any stored data is read.
    ASSERT_EQ(bank.flag(), "0") << bank.message();

    // The account as the settlement left it, written by the final update;
    // the charge collection then stamps it with the process date.
    const auto a = bank.stored_account(kSavingsKey);
    // Stops the test when the account is not stored, as the lines below dereference the result.
    ASSERT_TRUE(a);
    EXPECT_EQ(account::balance.get(*a), dec("600.00"));
    EXPECT_EQ(account::last_operation_date.text(*a), kProcessDate);
    EXPECT_EQ(account::stamp_user.num(*a), 42);
    EXPECT_EQ(account::stamp_station.num(*a), 7);
    EXPECT_EQ(account::stamp_time.num(*a), 10203040);
    EXPECT_EQ(account::stamp_date.num(*a), 20240515);

    // The request row, the movement, the journal line and the voucher.
    const auto rows = bank.pending_rows();
    ASSERT_EQ(rows.size(), 1u);
    // Definition "00050" begins with the operation code "005", and the request row and the
    // movement both carry it as the two digits "05".
    EXPECT_EQ(pending::row_type.get(rows[0]), "05");
    EXPECT_EQ(pending::sub_type.get(rows[0]), "3") << "the operation's kind digit";
    EXPECT_EQ(pending::amount.get(rows[0]), dec("100.00"));
    EXPECT_EQ(pending::description.get(rows[0]), "VENTANILLA               ");
    EXPECT_EQ(pending::operation_reference_3.get(rows[0]), "REFERENCIA          ");
    const auto movements = bank.movements();
    ASSERT_EQ(movements.size(), 1u);
    EXPECT_EQ(movement::movement_code.get(movements[0]), "05");
    EXPECT_EQ(movement::amount.get(movements[0]), dec("100.00"));
    EXPECT_EQ(movement::debit_credit_class.get(movements[0]), movement::kCredit);
    // Ties the stored movement to this posting: its number must be the one the driver left in the
    // caller's block.
    EXPECT_EQ(movement::operation_number.text(movements[0]), block::operation_number.text(p.block));
    const auto lines = bank.journal_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(journal_lines::routine.get(lines[0]), "OPERA04 ") << "a blank origin letter reads 'V'";
    EXPECT_EQ(block::origin_letter.get(p.block), "V");
    EXPECT_EQ(bank.voucher_lines().size(), 1u);
    EXPECT_EQ(bank.ledger_copies().size(), 1u);

    // The block the driver built: the office, the operation, the slots.
    EXPECT_EQ(block::definition.get(p.block), "00050");
    EXPECT_EQ(block::operation_code.get(p.block), "005");
    EXPECT_EQ(block::operating_office.get(p.block), "001");
    EXPECT_EQ(block::office_name.get(p.block), "OFICINA PRINCIPAL        ");
    EXPECT_EQ(block::institution_code.get(p.block), "0001");
    // The slot keeps 500.00 although the stored account already reads 600.00, so the block can
    // still tell the balance the operation started from.
    EXPECT_EQ(block::slot<16>.get(p.block), dec("500.00")) << "the balance before the settlement";
    EXPECT_EQ(block::step_status.get(p.block), "00");
    EXPECT_EQ(operation::driver_flag_1.get(p.operation), "N");
    EXPECT_EQ(operation::driver_flag_2.get(p.operation), "N");

    // Record images: the movement and the counter by the settlement, the
    // final update by the driver.
    std::vector<std::string> account_images;
    for (const std::string& i : bank.images("OAHOA02")) account_images.push_back(image_kind_program(i));
    // A single account image is expected, of kind "01" because the account existed before. An
    // account created by the posting would put a "00" image in front of it.
    EXPECT_EQ(account_images, std::vector<std::string>{"01 OAHOR191"});
    EXPECT_EQ(bank.images("OAHOA04").size(), 1u);
    EXPECT_TRUE(bank.images("OAHOA99").empty()) << "pending rows are not imaged";
    EXPECT_TRUE(bank.images("OAHOA06").empty()) << "nor the journal step's ledger copies";

    // The programs in the order the driver calls them, the charge
    // collection last, which hands over to the per-operation fee.
    std::vector<std::string> programs;
    // Keeps the names that begin with OAHOR, which drops the file routines such as OAHOA02, and
    // leaves OAHOR11 out of the comparison as well.
    for (const std::string& c : bank.calls())
        if (c.rfind("OAHOR", 0) == 0 && c != "OAHOR11") programs.push_back(c);
    EXPECT_EQ(programs, (std::vector<std::string>{"OAHOR191", "OAHOR04", "OAHOR159", "OAHOR156", "OAHOR216"}));
    const auto run_log = bank.run_log_programs();
    ASSERT_FALSE(run_log.empty());
    // OAHOR191 heads the list of calls above and yet has the newest run-log entry, so the order of
    // the log is not the order of the calls.
    EXPECT_EQ(run_log.back(), "OAHOR191");
}

TEST(DriverMainLine, AWithdrawalLowersTheBalance) {
    Bank bank;
    bank.put_account(account_of(kSavingsKey, "500.00"));
    ASSERT_EQ(bank.post(bank.request(kSavingsKey, "00040", "120.50")), 0);
    ASSERT_EQ(bank.flag(), "0") << bank.message();
    // 500.00 less 120.50 leaves 379.50. The request gives the amount without a sign; it is the
    // operation "00040" that makes it a debit.
    EXPECT_EQ(account::balance.get(*bank.stored_account(kSavingsKey)), dec("379.50"));
    const auto movements = bank.movements();
    ASSERT_EQ(movements.size(), 1u);
    EXPECT_EQ(movement::movement_code.get(movements[0]), "04");
    EXPECT_EQ(movement::debit_credit_class.get(movements[0]), movement::kDebit);
}

TEST(DriverMainLine, AnOperationReachesTheDiskInOneFlushBeforeItReturns) {
    testkit::LogFlushes flushes;  // before the bank's store is opened
    Bank bank;
    bank.put_account(account_of(kSavingsKey, "500.00"));
    jobs::Posting p = bank.prepared(bank.request(kSavingsKey, "00050", "100.00"));
    // Counted before the post, since the log may already hold entries; the check below looks at
    // the growth and not at the total.
    const std::size_t runs_before = bank.run_log_programs().size();
    // Drops what opening the bank, storing the account and preparing the request have flushed, so
    // that the count covers the post alone.
    flushes.reset();

    ASSERT_EQ(bank.post(p), 0);
    ASSERT_EQ(bank.flag(), "0") << bank.message();
    // The operation's commit, the charge collection's own and the run-log
    // entries of the programs called: several commits, one flush.
    EXPECT_EQ(bank.calls_of("OAHOR156"), 1);
    EXPECT_GE(bank.run_log_programs().size(), runs_before + 2);
    EXPECT_EQ(flushes.count_in(bank.root()), 1u);
    EXPECT_EQ(account::balance.get(*bank.stored_account(kSavingsKey)), dec("600.00"));
}

TEST(DriverMainLine, AnAccountThatIsNotDueEndsNormallyWithTheBlockUntouched) {
    Bank bank;
    account::Record a = account_of(kSavingsKey, "500.00");
    // With 19999999 as the period end the account is not due on any process date tried in the
    // table of the due test, so the posting has to stop there.
    account::next_period_end_date.set(a, dec("19999999"));
    bank.put_account(a);
    // Rows of other accounts left in the pending file: the emptying takes
    // them all before the due test.
    for (const char* key : {kDollarKey, kFixedTermKey, kItemsKey}) {
        pending::Record row;
        pending::account_key.set(row, key);
        pending::amount.set(row, dec("1.00"));
        bank.put("OAHOA99", row.span());
    }
    jobs::Posting p = bank.prepared(bank.request(kSavingsKey, "00050", "100.00"));
    // An 'x' in every byte makes a write by the driver visible, even one of blanks or zeros that
    // an empty block would have hidden.
    std::memset(p.block.bytes, 'x', block::kSize);
    const block::Record before = p.block;

    ASSERT_EQ(bank.post(p), 0);
    EXPECT_EQ(bank.flag(), "0") << bank.message();
    EXPECT_EQ(std::memcmp(p.block.bytes, before.bytes, block::kSize), 0) << "the caller's block, byte for byte";
    EXPECT_TRUE(bank.pending_rows().empty());
    EXPECT_TRUE(bank.movements().empty());
    // OAHOR04 is the first program the driver calls in a full posting, so a count of zero shows
    // that the settlement was not reached.
    EXPECT_EQ(bank.calls_of("OAHOR04"), 0);
    EXPECT_EQ(bank.calls_of("OAHOA50"), 2) << "read, and closed at the close-down";
    EXPECT_EQ(bank.calls_of("OAHOA01"), 2);
    EXPECT_EQ(account::balance.get(*bank.stored_account(kSavingsKey)), dec("500.00"));
}

TEST(DriverMainLine, AMissingAccountIsCreatedAndPostedInTheSameCall) {
    Bank bank;
    jobs::PostRequest r = bank.request(kSavingsKey, "00050", "75.00");
    // A start date other than the process date, so that the check on the accrual start can tell
    // which of the two the new account received.
    r.start_date = "20240510";
    ASSERT_EQ(bank.post(r), 0);
    ASSERT_EQ(bank.flag(), "0") << bank.message();
    const auto a = bank.stored_account(kSavingsKey);
    ASSERT_TRUE(a);
    EXPECT_EQ(account::balance.get(*a), dec("75.00"));
    EXPECT_EQ(account::accrual_start_date.text(*a), "20240510");
    EXPECT_EQ(account::holder_type.get(*a), "0");
    EXPECT_EQ(account::category.get(*a), "0");
    std::vector<std::string> kinds;
    for (const std::string& i : bank.images("OAHOA02")) kinds.push_back(image_kind_program(i));
    // Two images in this order: the account is first written as a new record and then updated with
    // the balance, both under the driver's name.
    EXPECT_EQ(kinds, (std::vector<std::string>{"00 OAHOR191", "01 OAHOR191"}));
    const std::string created = bank.images("OAHOA02")[0];
    // The account record lies inside the image, so the field's position is the start of the record
    // image plus the field's own offset. The start date must be there from the creation on, before
    // the update.
    EXPECT_EQ(created.substr(integra::record_image.offset + account::accrual_start_date.offset, 8), "20240510");

    // A key that is not an account's is not created.
    Bank other;
    // Keeps the first 13 characters of a good key and puts a letter into the digits that follow,
    // so the key has its full length but cannot be an account's.
    const std::string bad = std::string(kSavingsKey).substr(0, 13) + "00A0123" + "5";
    other.post(other.request(bad, "00050", "75.00"));
    EXPECT_EQ(other.flag(), "1");
    EXPECT_NE(other.message().find("no es la de una cuenta"), std::string::npos) << other.message();
    EXPECT_FALSE(other.stored_account(bad));
}

// The due date of a next period-end date and a frequency, and whether the
// account is due on a process date.
TEST(DriverDueTest, TheDueDateTable) {
    // The due date is the period end with the frequency added to its month. Only two digits of the
    // sum are kept and the year does not change: month 11 plus 3 gives 14, and 05 plus 99 gives
    // 104 and so 04. The result is compared as a number or text of eight digits, which is why
    // 20241430 is still ahead of 20241231 but behind 20250101.
    struct Case {
        const char* period_end;
        const char* frequency;
        const char* process;
        bool fixed_term;
        const char* due_date;
        bool due;
    } cases[] = {
        {"20240415", "01", "20240515", false, "20240515", true},
        {"20240415", "01", "20240514", false, "20240515", false},
        {"20241130", "03", "20241231", false, "20241430", false},  // month 14: no date of 2024
        {"20241130", "03", "20250101", false, "20241430", true},
        {"20240531", "99", "20240430", false, "20240431", false},  // 05 + 99 = 104: month 04
        {"20240531", "99", "20240501", false, "20240431", true},
        {"19999999", "01", "20991231", false, "19999999", false},
        {"19999999", "01", "20991231", true, "19999999", false},
        {"99999901", "01", "20991231", true, "99999901", false},
        {"99999900", "01", "20240101", true, "99990000", true},  // fixed term: no frequency test
        {"00000000", "01", "20240515", false, "00000100", true},  // a new account
    };
    for (const Case& c : cases) {
        // Leaves out the rows that is_due settles without a due date: the value 19999999 and those
        // above 99999900. Comparing them as text works because they all have eight digits.
        if (std::string(c.period_end) != "19999999" && std::string(c.period_end) <= "99999900") {
            EXPECT_EQ(operations::due_date(c.period_end, c.frequency), c.due_date) << c.period_end << " " << c.frequency;
        }
        EXPECT_EQ(operations::is_due(c.period_end, c.process, c.frequency, c.fixed_term), c.due)
            << c.period_end << " + " << c.frequency << " on " << c.process << (c.fixed_term ? " fixed term" : "");
    }
}

TEST(DriverDueTest, AnAccountBeforeItsDueDateIsNotPosted) {
    Bank bank;
    account::Record a = account_of(kSavingsKey, "500.00");
    // Month 04 plus the frequency 01 gives 20240520, five days after the process date 20240515.
    account::next_period_end_date.set(a, dec("20240420"));  // due 2024-05-20
    bank.put_account(a);
    ASSERT_EQ(bank.post(bank.request(kSavingsKey, "00050", "100.00")), 0);
    // Being held back by the due test is a normal end and not an error, hence flag "0" with no
    // movement.
    EXPECT_EQ(bank.flag(), "0");
    EXPECT_TRUE(bank.movements().empty());
    // A fixed-term account has no frequency test.
    account::Record f = account_of(kFixedTermKey, "1000.00");
    // With a frequency added this date would lie far ahead of the process date, so reaching
    // OAHOR04 shows that the test was passed over.
    account::next_period_end_date.set(f, dec("20251231"));
    bank.put_account(f);
    bank.post(bank.request(kFixedTermKey, "00050", "10.00"));
    // The count covers both postings. The savings account added nothing to it, so the one call
    // belongs to the fixed-term account.
    EXPECT_EQ(bank.calls_of("OAHOR04"), 1) << bank.message();
}

TEST(DriverMainLine, TheNationalCurrencyIsNotRead) {
    Bank bank;
    bank.put_account(account_of(kSavingsKey, "500.00"));
    bank.put_account(account_of(kDollarKey, "500.00"));
    ca::national_currency_symbol3.set(bank.ca(), "S/.");
    currency::Record seen;
    bank.before_call = [&](const std::string& name, host::Args args) {
        // Copies the currency record while the call is being made, from the seventh argument of
        // OAHOR04. The second posting overwrites the first copy, so each is checked before the
        // next post.
        if (name == "OAHOR04") std::memcpy(seen.bytes, args[6].data, currency::kSize);
    };
    ASSERT_EQ(bank.post(bank.request(kSavingsKey, "00050", "1.00")), 0);
    ASSERT_EQ(bank.flag(), "0") << bank.message();
    EXPECT_EQ(bank.calls_of("FCONA15"), 0);
    EXPECT_EQ(currency::name.get(seen), "MONEDA NACIONAL     ");
    EXPECT_EQ(currency::symbol.get(seen), "S/.");

    ASSERT_EQ(bank.post(bank.request(kDollarKey, "00050", "1.00")), 0);
    ASSERT_EQ(bank.flag(), "0") << bank.message();
    // The counter runs on over both postings; it was 0 after the national one, so this read was
    // made for the dollar account.
    EXPECT_EQ(bank.calls_of("FCONA15"), 1);
    EXPECT_EQ(currency::name.get(seen), "DOLARES             ");
    EXPECT_EQ(currency::symbol.get(seen), "US$");
}

TEST(DriverMainLine, AnAccountGoneAtTheFinalUpdateIsReported) {
    Bank bank;
    bank.put_account(account_of(kSavingsKey, "500.00"));
    // Arms the fault. The driver also reads the account earlier in the operation, and failing that
    // read would test another path.
    bool journalled = false;
    bank.before_call = [&](const std::string& name, host::Args) {
        if (name == "OAHOR159") journalled = true;
        // The final update's read is the first account call after the
        // journal step.
        if (journalled && name == "OAHOA02") {
            // One read answers "key not found" while the record stays in the file, so the balance
            // can still be read back below.
            rm::inject_status("OAHOA02", rm::kGetEqual, rm::kKeyNotFound, 1);
            // Disarmed at once, or later account calls would inject the fault again.
            journalled = false;
        }
    };
    bank.post(bank.request(kSavingsKey, "00050", "100.00"));
    EXPECT_EQ(bank.flag(), "1");
    // The text has 38 characters and the 162 blanks fill it up to 200, so the whole field is
    // compared and no rest of an older message can hide.
    EXPECT_EQ(ca::message_text.get(bank.ca()), std::string("Cuenta de depositos no esta registrada") + std::string(162, ' '));
    // Nothing of the operation is kept.
    EXPECT_EQ(account::balance.get(*bank.stored_account(kSavingsKey)), dec("500.00"));
    EXPECT_TRUE(bank.movements().empty());
    EXPECT_TRUE(bank.journal_lines().empty());
    EXPECT_TRUE(bank.voucher_lines().empty());
    EXPECT_TRUE(bank.images("OAHOA04").empty());
    EXPECT_EQ(bank.run_log_programs().back(), "OAHOR191") << "the run log still records the call";
}

}  // namespace
}  // namespace vq::driver_kit
