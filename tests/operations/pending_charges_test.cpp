// The collection of pending maintenance charges after an operation
// (OAHOR156), called on its own with the driver's seven items and through
// the driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "charge_kit.h"
#include "programa/operations/driver_result.h"
#include "procedures/integra_log.h"
#include "layouts/journal_record.h"
#include "platform/rm/btrieve.h"
#include "modules/system/rm_file.h"

namespace vq {
namespace {

using namespace driver_kit;
using namespace charge_kit;

// Checks how queued maintenance charges are collected, first by calling OAHOR156 directly and at
// the end by posting an operation through the driver. Each case stores an account and items in
// OAHOA62, runs the step and reads back what it wrote. A collected item gives a movement with code
// "26" and a note in OAHOA35 and leaves the queue; ledger copy, journal line and voucher line
// depend on the account, the operation and the product. When the step ends with flag "0" it hands
// over to OAHOR216, so the expected voucher calls end with that step's close. Errors are injected
// after the seeding and cleared before the results are read.
Decimal dec(const std::string& s) { return Decimal::parse(s); }

// Selects movements by code in the order the bank returns them: "26" for collected charges, and
// "05" for the operation posted in the driver test.
std::vector<movement::Record> of_code(Bank& bank, const std::string& code) {
    std::vector<movement::Record> out;
    for (const movement::Record& m : bank.movements())
        if (movement::movement_code.equals(m, code)) out.push_back(m);
    return out;
}

// Gives the balance on file, which can differ from the caller's copy before the call. The account
// must be stored, as the result is dereferenced directly.
Decimal stored_balance(Bank& bank) { return account::balance.get(*bank.stored_account(kSavingsKey)); }

// The available amount is the balance less the held amount, and an item must be strictly below it.
// From 100.00 the item of 30.00 leaves 70.00, which still covers 50.00 and ends at 20.00. From
// 50.00 less 49.99 held, 0.01 is above the zero item but not above 10.00. With 60.00 held the
// amount is -10.00, so even a zero item stays.
TEST(PendingCharges, CollectsEachItemWhileTheAvailableAmountIsAboveIt) {
    struct Case {
        const char* name;
        // Decides how much may be collected, while the file balance below is the one lowered. In
        // the last case 100.00 here covers 30.00 and 50.00, and the 40.00 on file ends at -40.00.
        const char* caller_balance;  // the caller's copy
        const char* file_balance;    // the account on file
        const char* held;
        std::vector<const char*> items;
        std::size_t collected;
        const char* balance_after;
    } cases[] = {
        {"both collected", "100.00", "100.00", "0.00", {"30.00", "50.00"}, 2, "20.00"},
        {"the second not below what is left", "50.00", "50.00", "0.00", {"30.00", "30.00"}, 1, "20.00"},
        {"equal is not collected, nor a later smaller one", "30.00", "30.00", "0.00", {"30.00", "10.00"}, 0, "30.00"},
        {"held at least the balance", "50.00", "50.00", "60.00", {"0.00", "10.00"}, 0, "50.00"},
        {"a zero item while something is available", "50.00", "50.00", "49.99", {"0.00", "10.00"}, 1, "50.00"},
        {"available amount from the caller's copy", "100.00", "40.00", "0.00", {"30.00", "50.00"}, 2, "-40.00"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Bank bank;
        bank.put_account(savings(k.file_balance, k.held));
        // Gives the items rising dates from 20240401 in the order listed. The text has room for
        // one digit, so a case can hold at most nine items.
        int day = 1;
        for (const char* amount : k.items) put_item(bank, "OAHOA62", kSavingsKey, "2024040" + std::to_string(day++), amount);
        StepItems it = items_for(bank, savings(k.caller_balance, k.held), 'V');
        call(bank, "OAHOR156", it);

        EXPECT_EQ(bank.flag(), "0") << bank.message();
        EXPECT_EQ(stored_balance(bank), dec(k.balance_after));
        // After the call the caller's copy matches the file: in the last case it went in as 100.00
        // and comes back as -40.00.
        EXPECT_EQ(account::balance.get(it.account), dec(k.balance_after)) << "the caller's copy is the account written";
        EXPECT_EQ(of_code(bank, "26").size(), k.collected);
        EXPECT_EQ(notes(bank, "OAHOA35").size(), k.collected);
        EXPECT_EQ(queued(bank, "OAHOA62").size(), k.items.size() - k.collected);
        // Holds also for the cases that collect nothing, since stopping at an uncovered item is a
        // normal end and not a failure.
        EXPECT_EQ(bank.calls_of("OAHOR216"), 1) << "handed over with the flag '0'";
    }
}

// Two items collected on an account with marker 'S' and a journal: every
// record of the first, and the balance after of the second's copy.
TEST(PendingCharges, TheRecordsOfACollectedChargeByteForByte) {
    Bank bank;
    // Without this operation the charges are collected but no journal line is written, so the
    // journal record could not be compared.
    put_charge_operation(bank);
    bank.put_account(savings("100.00", "0.00", "S"));
    put_item(bank, "OAHOA62", kSavingsKey, "20240410", "30.00");
    put_item(bank, "OAHOA62", kSavingsKey, "20240412", "50.00");
    StepItems it = items_for(bank, savings("100.00", "0.00", "S"), 'V');
    product::currency_name.set(it.product, "NUEVOS SOLES");  // the note's amount in words ends with it
    product::currency_symbol.set(it.product, "S/.");
    call(bank, "OAHOR156", it);
    ASSERT_EQ(bank.flag(), "0") << bank.message();

    const auto movements = of_code(bank, "26");
    const auto copies = bank.ledger_copies();
    const auto lines = bank.journal_lines();
    const auto notes_written = notes(bank, "OAHOA35");
    const auto vouchers = bank.voucher_lines();
    ASSERT_EQ(movements.size(), 2u);
    ASSERT_EQ(copies.size(), 2u);
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_EQ(notes_written.size(), 2u);
    ASSERT_EQ(vouchers.size(), 2u);
    // Each copy carries the balance right after its own item: 100.00 less 30.00 is 70.00, and less
    // 50.00 is 20.00.
    EXPECT_EQ(ledger_copy::balance_after.get(copies[0]), dec("70.00"));
    EXPECT_EQ(ledger_copy::balance_after.get(copies[1]), dec("20.00"));
    // Writing the copy turns the account's marker from 'S' to 'L'.
    EXPECT_EQ(account::ledger_copy_switch.get(*bank.stored_account(kSavingsKey)), "L");

    // The order of the parts is fixed by the fixture. The records are those of the first item, but
    // the account is read after both, so it holds the final balance.
    const std::string found =
        shown("movement", movements[0].span()) +
        shown("journal record", journal_lines::journal_of(lines[0])) +
        shown("debit note", notes_written[0].span()) + shown("ledger copy", copies[0].span()) +
        shown("voucher line", journal::voucher_line.span(vouchers[0].span())) +
        shown("account", bank.stored_account(kSavingsKey)->span());
    expect_fixture("pending_charge_records.txt", found);
    EXPECT_EQ(voucher_calls(bank), "LCLCC") << "a voucher per item, then the fee's close";
}

TEST(PendingCharges, JournalRecords) {
    {
        SCOPED_TRACE("no charge operation: everything but the journal");
        Bank bank;
        // The marker 'S' is set so that the ledger copy can be checked as still written when the
        // journal line is not.
        bank.put_account(savings("100.00", "0.00", "S"));
        put_item(bank, "OAHOA62", kSavingsKey, "20240410", "30.00");
        StepItems it = items_for(bank, savings("100.00"), 'V');
        call(bank, "OAHOR156", it);
        EXPECT_EQ(bank.flag(), "0") << bank.message();
        EXPECT_TRUE(bank.journal_lines().empty());
        EXPECT_EQ(of_code(bank, "26").size(), 1u);
        EXPECT_EQ(bank.ledger_copies().size(), 1u);
        EXPECT_EQ(notes(bank, "OAHOA35").size(), 1u);
        EXPECT_EQ(bank.voucher_lines().size(), 1u);
    }
    {
        SCOPED_TRACE("a second item under the key of the first: its amount is added");
        Bank bank;
        put_charge_operation(bank);
        bank.put_account(savings("100.00"));
        put_item(bank, "OAHOA62", kSavingsKey, "20240410", "30.00");
        put_item(bank, "OAHOA62", kSavingsKey, "20240412", "25.00");
        // Under origin 'C' both items carry the current number "000000",
        // and the clock is fixed: the same line key.  The second store
        // answers 5, as the real routines do.
        rm::inject_status("DIARIOS", rm::kInsert, rm::kDuplicateKey, sys::RmFile::kAppendTries, 1);
        // Origin 'C' is what gives both items the same line key. Under 'V' each would take its own
        // number and so a different key.
        StepItems it = items_for(bank, savings("100.00"), 'C');
        call(bank, "OAHOR156", it);
        EXPECT_EQ(bank.flag(), "0") << bank.message();
        const auto lines = bank.journal_lines();
        ASSERT_EQ(lines.size(), 1u);
        // One line holds 30.00 plus 25.00, so a duplicate key adds to the stored amount and
        // neither fails nor replaces it.
        EXPECT_EQ(journal_record::line_amount.get(journal_lines::journal_of(lines[0])), dec("55.00"));
        EXPECT_EQ(fld::trimmed(journal_lines::routine.get(lines[0])), "OPERA16");
        // Only the journal merges the two items; their movements stay separate.
        EXPECT_EQ(of_code(bank, "26").size(), 2u);
    }
}

// A copy is written for marker 'S', or for a blank marker when the product's selector is 'F', and
// the marker then becomes 'L'. Blank with a blank selector gives no copy and stays blank. The
// marker 'N' holds even though the product's selector is 'S'.
TEST(PendingCharges, TheLedgerCopyMarkerIsSettledByTheChargeRule) {
    struct Case {
        const char* marker;
        const char* selector;
        std::size_t copies;
        const char* marker_after;
    } cases[] = {{"S", " ", 1, "L"}, {" ", "F", 1, "L"}, {" ", " ", 0, " "}, {"N", "S", 0, "N"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string("marker '") + k.marker + "' selector '" + k.selector + "'");
        Bank bank;
        change_product(bank, [&](product::Record& p) { product::ledger_copy_selector.set(p, k.selector); });
        bank.put_account(savings("100.00", "0.00", k.marker));
        put_item(bank, "OAHOA62", kSavingsKey, "20240410", "30.00");
        StepItems it = items_for(bank, savings("100.00", "0.00", k.marker), 'V');
        call(bank, "OAHOR156", it);
        EXPECT_EQ(bank.flag(), "0") << bank.message();
        EXPECT_EQ(bank.ledger_copies().size(), k.copies);
        EXPECT_EQ(account::ledger_copy_switch.get(*bank.stored_account(kSavingsKey)), k.marker_after);
    }
}

TEST(PendingCharges, NumberingByTheOriginLetter) {
    // Three equal items of 10.00 against 100.00, so that none is held back for lack of funds and
    // the blocks differ in numbering alone.
    auto three_items = [](Bank& bank) {
        bank.put_account(savings("100.00"));
        for (const char* d : {"20240401", "20240402", "20240403"}) put_item(bank, "OAHOA62", kSavingsKey, d, "10.00");
    };
    auto numbers = [](Bank& bank) {
        std::vector<std::string> out;
        for (const movement::Record& m : of_code(bank, "26")) out.emplace_back(movement::operation_number.text(m));
        return out;
    };
    {
        SCOPED_TRACE("'V': the year's first counter, one number per item, a voucher per item");
        Bank bank;
        three_items(bank);
        StepItems it = items_for(bank, savings("100.00"), 'V');
        call(bank, "OAHOR156", it);
        EXPECT_EQ(numbers(bank), (std::vector<std::string>{"000001", "000002", "000003"}));
        // A line and a close for each of the three items, then the close made by the fee step.
        EXPECT_EQ(voucher_calls(bank), "LCLCLCC");
        // The note is only required to carry a number other than zeros; it is not compared with
        // the movement's number.
        for (const debit_note::Record& n : notes(bank, "OAHOA35")) EXPECT_NE(debit_note::operation_number.get(n), "000000");
        EXPECT_TRUE(bank.images("FCONA06").empty());
    }
    {
        SCOPED_TRACE("'C': the numbering record per item into the block; the items keep zeros");
        Bank bank;
        three_items(bank);
        StepItems it = items_for(bank, savings("100.00"), 'C');
        call(bank, "OAHOR156", it);
        EXPECT_EQ(bank.flag(), "0") << bank.message();
        EXPECT_EQ(numbers(bank), (std::vector<std::string>{"000000", "000000", "000000"}));
        // The numbering record advances once per item, and its last number stays in the caller's
        // block while the movements keep what they had.
        EXPECT_EQ(block::operation_number.text(it.block), "000003");
        std::vector<std::string> kinds;
        for (const std::string& i : bank.images("FCONA06"))
            kinds.push_back(i.substr(integra::change_kind.offset, 2) + " " +
                            fld::trimmed(i.substr(integra::program_id.offset, integra::program_id.width)));
        // The images carry this step's own name, whereas the fee step's carry OAHOR04. The first
        // has change kind "00", the later two "01".
        EXPECT_EQ(kinds, (std::vector<std::string>{"00 OAHOR156", "01 OAHOR156", "01 OAHOR156"}));
    }
    {
        SCOPED_TRACE("automatic close: 'V' numbers the first item, then 'Z' the numbering record");
        Bank bank;
        three_items(bank);
        ca::automatic_close_marker.set(bank.ca(), "CIERRE AUTOMATICO");
        StepItems it = items_for(bank, savings("100.00"), 'V');
        call(bank, "OAHOR156", it);
        EXPECT_EQ(bank.flag(), "0") << bank.message();
        // Item 1 takes 000001 from the counter under 'V'. Items 2 and 3 run under 'Z', which
        // numbers into the block, so their movements still show 000001.
        EXPECT_EQ(numbers(bank), (std::vector<std::string>{"000001", "000001", "000001"}));
        EXPECT_EQ(block::origin_letter.get(it.block), "Z");
        // Two items went through the numbering record after the switch to 'Z', hence the number 2
        // here and the two images below.
        EXPECT_EQ(block::operation_number.text(it.block), "000002");
        EXPECT_EQ(bank.images("FCONA06").size(), 2u);
    }
}

// The voucher line goes to the ledger entry for the account's category. Category 0 with a blank
// entry gets no line, so the item's voucher is closed empty and the calls are "CC" with the fee's
// close. Category 3 gets its line on 2111010200 although the category 0 entry is blank, so that
// entry matters to category 0 alone.
TEST(PendingCharges, TheFeeLedgerEntryOfTheCategory) {
    struct Case {
        const char* category;
        const char* first_entry;
        const char* calls;
        const char* ledger;  // "" no line
    } cases[] = {{"0", "", "CC", ""}, {"0", "2111010100", "LCC", "2111010100"}, {"3", "", "LCC", "2111010200"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string("category ") + k.category + " first entry '" + k.first_entry + "'");
        Bank bank;
        // The product's entry for category 0 is changed before the step's items are built.
        change_product(bank, [&](product::Record& p) { product::ledger_account_category0.set(p, k.first_entry); });
        bank.put_account(savings("100.00", "0.00", " ", k.category));
        put_item(bank, "OAHOA62", kSavingsKey, "20240410", "30.00");
        StepItems it = items_for(bank, savings("100.00", "0.00", " ", k.category), 'V');
        call(bank, "OAHOR156", it);
        EXPECT_EQ(bank.flag(), "0") << bank.message();
        EXPECT_EQ(voucher_calls(bank), k.calls);
        EXPECT_EQ(of_code(bank, "26").size(), 1u) << "collected with or without a line";
        const auto lines = bank.voucher_lines();
        // An empty expected ledger means that no line was written, so there is nothing to cut up.
        if (*k.ledger != '\0') {
            ASSERT_EQ(lines.size(), 1u);
            // The voucher line is flat text: the ledger account takes 30 characters from offset 34
            // and the description 35 from offset 69, counted from zero. Both are padded, so they
            // are trimmed before comparing.
            EXPECT_EQ(fld::trimmed(journal::voucher_line.get(lines[0]).substr(34, 30)), k.ledger);
            EXPECT_EQ(fld::trimmed(journal::voucher_line.get(lines[0]).substr(69, 35)), "MANTENIMIENTO DE CUENTA");
        }
    }
}

// No account is stored, yet the caller's copy shows 100.00, enough for the item of 30.00. The step
// therefore has to notice the absence when it reads the file again, before it writes anything.
TEST(PendingCharges, AnAccountMissingAtTheReReadIsNamedAndNothingIsTouched) {
    Bank bank;
    put_item(bank, "OAHOA62", kSavingsKey, "20240410", "30.00");
    StepItems it = items_for(bank, savings("100.00"), 'V');
    call(bank, "OAHOR156", it);
    EXPECT_NE(bank.flag(), "0");
    EXPECT_EQ(ca::message_code.text(bank.ca()), "000110837");
    EXPECT_EQ(queued(bank, "OAHOA62").size(), 1u);
    EXPECT_TRUE(bank.movements().empty());
    EXPECT_EQ(bank.calls_of("OAHOR216"), 0) << "the message leaves the flag set";
}

// A failure on item 2 of three, at each write of the item: item 1 stays
// collected, item 2 is wholly absent and still queued, the balance lowered
// by item 1 only, the flag '1' with a message naming item 2.
TEST(PendingCharges, AFailureLeavesTheItemWhollyQueued) {
    // A skip of 1 passes over item 1's write and hits item 2's. The counter has 0 because the
    // first update of OPERA05 already belongs to item 2.
    const Injection cases[] = {
        {"movement", "OAHOA04", rm::kInsert, 1},      {"journal", "DIARIOS", rm::kInsert, 1},
        {"ledger copy", "OAHOA06", rm::kInsert, 1},   {"deletion", "OAHOA62", rm::kDelete, 1},
        {"debit note", "OAHOA35", rm::kInsert, 1},    {"counter", "OPERA05", rm::kUpdate, 0},
        {"account", "OAHOA02", rm::kUpdate, 1},
    };
    for (const Injection& k : cases) {
        SCOPED_TRACE(k.what);
        Bank bank;
        // The charge operation makes the step write to DIARIOS, and the marker 'S' below makes it
        // write to OAHOA06. Without them those two cases would have no write to refuse.
        put_charge_operation(bank);
        bank.put_account(savings("100.00", "0.00", "S"));
        put_item(bank, "OAHOA62", kSavingsKey, "20240401", "10.00");
        put_item(bank, "OAHOA62", kSavingsKey, "20240402", "20.00");
        put_item(bank, "OAHOA62", kSavingsKey, "20240403", "30.00");
        StepItems it = items_for(bank, savings("100.00", "0.00", "S"), 'V');
        // Registered after the seeding, so that the skip counts the call's writes and not those
        // that prepared the files.
        rm::inject_status(k.file, k.op, rm::kLocked, 1, k.skip);
        call(bank, "OAHOR156", it);
        rm::clear_injections();

        EXPECT_EQ(bank.flag(), "1");
        // Item 2 is named by its date, 20240402 written as day, month and year.
        EXPECT_NE(bank.message().find("cargo del 02/04/2024"), std::string::npos) << bank.message();
        EXPECT_EQ(stored_balance(bank), dec("90.00"));
        EXPECT_EQ(of_code(bank, "26").size(), 1u);
        EXPECT_EQ(bank.ledger_copies().size(), 1u);
        EXPECT_EQ(bank.journal_lines().size(), 1u);
        EXPECT_EQ(notes(bank, "OAHOA35").size(), 1u);
        const auto left = queued(bank, "OAHOA62");
        ASSERT_EQ(left.size(), 2u);
        EXPECT_EQ(pending_fee::date.text(left[0]), "20240402");
        EXPECT_EQ(voucher_calls(bank), "LC") << "item 2's line is rolled back, and no close after the failure";
        // The flag is '1', so the step does not hand over to the fee.
        EXPECT_EQ(bank.calls_of("OAHOR216"), 0);
    }
}

// Another station's transaction keeping the root's writer lock past the
// wait when the walk or the close-down's stamp reads the account: waited
// out, and the item collected once.
TEST(PendingCharges, AnotherStationsLockIsWaitedOut) {
    // The account's reads: the start-up's, the item's, the walk's end, the
    // stamp's.
    for (const int skip : {1, 3}) {
        SCOPED_TRACE(skip == 1 ? "the item's read" : "the stamp's read");
        Bank bank;
        bank.put_account(savings("100.00"));
        put_item(bank, "OAHOA62", kSavingsKey, "20240410", "30.00");
        StepItems it = items_for(bank, savings("100.00"), 'V');
        // Two reads in a row answer locked after the given number of good ones, and the next
        // succeeds. Unlike a refused write, which fails the item, a locked read is tried again.
        rm::inject_status("OAHOA02", rm::kGetEqual, rm::kLocked, 2, skip);
        call(bank, "OAHOR156", it);
        rm::clear_injections();
        EXPECT_EQ(bank.flag(), "0") << bank.message();
        // 100.00 less one charge of 30.00: repeating the read must not collect the item a second
        // time.
        EXPECT_EQ(stored_balance(bank), dec("70.00"));
        EXPECT_EQ(of_code(bank, "26").size(), 1u);
        EXPECT_TRUE(queued(bank, "OAHOA62").empty());
        EXPECT_EQ(bank.calls_of("OAHOR216"), 1);
    }
}

// Through the driver: the operation is committed before the charges are
// collected, and a failing charge leaves the operation posted.
TEST(PendingCharges, ThroughTheDriverAfterItsCommit) {
    for (const bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "a failing charge" : "the charge collected");
        Bank bank;
        bank.put_account(savings("100.00"));
        put_item(bank, "OAHOA62", kSavingsKey, "20240410", "30.00");
        // Commits and the two step calls go into one list, so their relative order can be checked.
        // The observer and the hook below both fill it by reference.
        std::vector<std::string> order;
        rm::set_call_observer([&](int op, std::string_view, int) {
            if (op == rm::kEndTransaction) order.push_back("COMMIT");
        });
        bank.before_call = [&](const std::string& name, call_args::Args) {
            if (name == "OAHOR156" || name == "OAHOR216") order.push_back(name);
        };
        // With no skip given, the note of the one queued charge is refused, which fails the charge
        // after the operation has been committed.
        if (failing) rm::inject_status("OAHOA35", rm::kInsert, rm::kLocked, 1);
        const int rc = bank.post(bank.request(kSavingsKey, "00050", "50.00"));
        // The observer is removed before the checks, which keeps their own file access out of the
        // recorded order.
        rm::set_call_observer({});
        rm::clear_injections();

        ASSERT_FALSE(order.empty());
        EXPECT_EQ(order[0], "COMMIT") << "the operation's transaction ends first";
        const auto charge = std::find(order.begin(), order.end(), "OAHOR156");
        ASSERT_NE(charge, order.end());
        EXPECT_EQ(of_code(bank, "05").size(), 1u) << "the operation is posted either way";
        if (!failing) {
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(bank.flag(), "0") << bank.message();
            // The search starts at the charge step, so the fee step has to come after it and not
            // merely appear in the list.
            EXPECT_NE(std::find(charge, order.end(), "OAHOR216"), order.end());
            EXPECT_EQ(stored_balance(bank), dec("120.00"));
            EXPECT_TRUE(queued(bank, "OAHOA62").empty());
        } else {
            // The caller learns both: the operation is posted, the charge
            // failed and why.
            EXPECT_EQ(rc, operations::kPostedChargeFailed);
            // The flag alone would look like a failed operation, so the return code and the
            // message also say that the operation was posted.
            EXPECT_EQ(bank.flag(), "1");
            // A result of zero from rfind with position zero means that the message begins with
            // this text.
            EXPECT_EQ(bank.message().rfind("OAHOR191: operacion ", 0), 0u) << bank.message();
            EXPECT_NE(bank.message().find(" registrada en la cuenta "), std::string::npos) << bank.message();
            EXPECT_NE(bank.message().find("cobro no realizado: OAHOR156: OAHOA35"), std::string::npos)
                << bank.message();
            EXPECT_NE(bank.message().find("cargo del 10/04/2024"), std::string::npos) << bank.message();
            EXPECT_EQ(std::find(order.begin(), order.end(), "OAHOR216"), order.end());
            // The 50.00 of the operation stays and nothing of the 30.00 was taken, and the item is
            // still queued.
            EXPECT_EQ(stored_balance(bank), dec("150.00"));
            EXPECT_EQ(queued(bank, "OAHOA62").size(), 1u);
            const auto run_log = bank.run_log_programs();
            EXPECT_NE(std::find(run_log.begin(), run_log.end(), "OAHOR191"), run_log.end())
                << "the driver's run is on record";
        }
    }
}

}  // namespace
}  // namespace vq
