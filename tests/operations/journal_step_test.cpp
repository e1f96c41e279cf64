// The journal step OAHOR159 called on its own, over pending rows put in
// place: its lines, balances, tax, cancellation and early-settlement lines,
// origin letters, ledger copies and failures.
#include <gtest/gtest.h>

#include <cstring>

#include "driver_kit.h"
#include "layouts/decimal.h"
#include "layouts/journal_record.h"
#include "platform/rm/btrieve.h"

namespace vq::driver_kit {
namespace {

namespace jr = journal_record;

Decimal dec(const char* s) { return Decimal::parse(s); }

// Copies the journal record out of the stored line, which holds it at kJournalOffset next to the
// name of the routine that wrote it. The result is independent of the line it came from.
jr::Record journal_of(const journal_lines::Record& line) {
    jr::Record j;
    std::memcpy(j.bytes, line.bytes + journal_lines::kJournalOffset, jr::kSize);
    return j;
}

// Joins the fields in the order routine, group, code, class, both definition codes, kind, amount,
// second amount, balance and description. The routine name keeps its padding, which is why the
// expected texts have two blanks after "OPERA04"; the description is trimmed.
std::string line_summary(const journal_lines::Record& line) {
    const jr::Record j = journal_of(line);
    return std::string(journal_lines::routine.get(line)) + " " + std::string(jr::group.get(j)) + " " +
           std::string(jr::operation_code.get(j)) + " " + std::string(jr::line_class.get(j)) + " " +
           std::string(jr::definition_code.get(j)) + "/" + std::string(jr::second_definition_code.get(j)) + " " +
           std::string(jr::line_kind.get(j)) + " " + jr::line_amount.get(j).str() + " " +
           jr::second_amount.get(j).str() + " " + jr::balance_after.get(j).str() + " " +
           fld::trimmed(jr::description.get(j));
}

// Keeps the order in which the bank returns the lines, so comparing the vectors checks the order
// and the number of lines as well as their contents.
std::vector<std::string> summaries(Bank& bank) {
    std::vector<std::string> out;
    for (const auto& l : bank.journal_lines()) out.push_back(line_summary(l));
    return out;
}

TEST(JournalStep, AnOrdinaryLineHoldsEveryFieldOfTheOperation) {
    Bank bank;
    StepItems it = bank.step_items(account_of(kSavingsKey, "500.00"), "00050");
    block::slot<16>.set(it.block, dec("500.00"));
    block::slot<1>.set(it.block, dec("100.00"));
    // The row's references, detail code and date get distinctive values that can be followed into
    // the results: detail code 7 comes out as reference kind "07" in the ledger copy, and 20240514
    // as its second date.
    pending::Record r = row_of(kSavingsKey, "05", "0", "100.00");
    pending::operation_reference_2.set(r, "002");
    pending::operation_reference_3.set(r, "REFERENCIA TRES");
    pending::operation_reference_4.set(r, "0000000099");
    pending::detail_code.set(r, std::int64_t{7});
    pending::operation_date.set(r, dec("20240514"));
    bank.put("OAHOA99", r.span());

    bank.call_step("OAHOR159", it);
    ASSERT_EQ(bank.flag(), "0") << bank.message();
    EXPECT_EQ(block::step_status.get(it.block), "00");
    // The program name is left in mixed case and padded with blanks, so the comparison includes
    // the padding.
    EXPECT_EQ(ca::message_program_name.get(bank.ca()), "Oahor159        ");

    jr::Record expected;
    jr::institution_code.set(expected, "0001");
    jr::office.set(expected, "001");
    jr::process_date.set(expected, dec(kProcessDate));
    jr::user_number.set(expected, std::int64_t{42});
    jr::currency.set(expected, "000");
    jr::group.set(expected, "001");
    jr::operation_code.set(expected, "05");
    jr::line_class.set(expected, "2");
    jr::product.set(expected, "010");
    jr::zeros_1.set(expected, std::int64_t{0});
    jr::zeros_2.set(expected, std::int64_t{0});
    jr::definition_code.set(expected, "0050");
    jr::second_definition_code.set(expected, "0000");
    jr::line_kind.set(expected, "0");
    jr::zeros_3.set(expected, std::int64_t{0});
    jr::zeros_4.set(expected, std::int64_t{0});
    jr::account_office.set(expected, "001");
    jr::account_number.set(expected, std::int64_t{123});
    jr::check_character.set(expected, "5");
    jr::operation_number.set(expected, std::int64_t{321});
    jr::station_number.set(expected, std::int64_t{7});
    jr::time.set(expected, dec(kClockTime));
    jr::description.set(expected, "DEPOSITO EN EFECTIVO");
    jr::operation_reference_2.set(expected, "002");
    jr::operation_reference_3.set(expected, "REFERENCIA TRES");
    jr::operation_reference_4.set(expected, "0000000099");
    // The amounts are zeroed first and the two that the step fills are set afterwards; the other
    // order would wipe them.
    for (std::size_t k = 0; k < 15; ++k)
        fld::packed_set(expected.span().subspan(jr::kAmountsOffset + 8 * k, 8), Decimal(0, 2), 2, true);
    jr::line_amount.set(expected, dec("100.00"));
    jr::balance_after.set(expected, dec("500.00"));  // 500 + 100 at the start, less the class "2" line
    jr::mark.set(expected, "1");
    jr::system_date.set(expected, dec(kClockDate));
    const auto lines = bank.journal_lines();
    ASSERT_EQ(lines.size(), 1u);
    const jr::Record got = journal_of(lines[0]);
    // Comparing byte by byte makes a failure name the offset of the wrong field, and it also
    // covers bytes that no named field above sets.
    for (std::size_t i = 0; i < jr::kSize; ++i) EXPECT_EQ(got.bytes[i], expected.bytes[i]) << "journal byte " << i;

    // The ledger copy of the row, the ledger balance raised by a deposit.
    const auto copies = bank.ledger_copies();
    ASSERT_EQ(copies.size(), 1u);
    ledger_copy::Record c;
    // Fields not set below are expected to hold character zeros in the stored copy, not blanks.
    c.fill('0');
    ledger_copy::account_key.set(c, kSavingsKey);
    ledger_copy::movement_date.set(c, dec(kProcessDate));
    ledger_copy::time.set(c, dec(kClockTime));
    ledger_copy::office.set(c, "001");
    ledger_copy::movement_code.set(c, "05");
    ledger_copy::sub_type.set(c, "0");
    ledger_copy::reference_kind.set(c, "07");
    ledger_copy::operation_suffix.set(c, "0050");
    ledger_copy::operation_number.set(c, "000321");
    ledger_copy::operation_reference_2.set(c, "002");
    ledger_copy::operation_reference_3.set(c, "REFERENCIA TRES");
    ledger_copy::operation_reference_4.set(c, "0000000099");
    ledger_copy::amount.set(c, dec("100.00"));
    // The same deposit moves the two balances differently: the ledger copy shows 500.00 + 100.00 =
    // 600.00, while the journal line shows 500.00.
    ledger_copy::balance_after.set(c, dec("600.00"));
    ledger_copy::second_date.set(c, "20240514");
    ledger_copy::marker_1.set(c, "1");
    ledger_copy::stamp_user.set(c, std::int64_t{42});
    ledger_copy::stamp_station.set(c, std::int64_t{7});
    ledger_copy::marker_2.set(c, "1");
    ledger_copy::stamp_date.set(c, dec(kProcessDate));
    EXPECT_EQ(text(copies[0].span()), text(c.span()));
    EXPECT_TRUE(bank.images().empty()) << "the journal step writes no record images";
}

// The journal balance starts from slot 16, less (code "01") or plus (any
// other code) slots 1 and 2, and moves up with each class "1" line and down
// with each class "2" line.
TEST(JournalStep, TheJournalBalanceByTheOperationsClass) {
    struct Case {
        const char* definition;
        const char* code;
        const char* slot1;
        const char* slot2;
        const char* row_amount;
        const char* expected;  // the line's class and balance
    } cases[] = {
        {"00050", "05", "100.00", "0.00", "100.00", "2 500.00"},  // 500 + 100, less 100
        {"00040", "04", "50.00", "0.00", "50.00", "1 600.00"},    // 500 + 50, plus 50
        {"00010", "01", "10.00", "5.00", "10.00", "1 495.00"},    // 500 - 15, plus 10
        {"00260", "26", "3.00", "0.00", "3.00", "2 500.00"},      // a code in neither list: a debit, "2"
        {"00270", "27", "3.00", "0.00", "3.00", "1 506.00"},      // one the settlement credits: "1"
    };
    for (const Case& k : cases) {
        Bank bank;
        // Needed by the "00270" case alone; the other cases do not refer to it.
        bank.put_definition("00270", "ABONO POR TRANSFERENCIA", "001", "27", "0");
        StepItems it = bank.step_items(account_of(kSavingsKey, "500.00"), k.definition);
        // Slot 16 is the same in every case, so the starting balance varies with slots 1 and 2
        // only. The last two cases both start at 503.00: code "26" takes 3.00 off and code "27"
        // adds 3.00.
        block::slot<16>.set(it.block, dec("500.00"));
        block::slot<1>.set(it.block, dec(k.slot1));
        block::slot<2>.set(it.block, dec(k.slot2));
        bank.put("OAHOA99", row_of(kSavingsKey, k.code, "0", k.row_amount).span());
        bank.call_step("OAHOR159", it);
        ASSERT_EQ(bank.flag(), "0") << bank.message();
        const auto lines = bank.journal_lines();
        ASSERT_EQ(lines.size(), 1u) << k.code;
        const jr::Record j = journal_of(lines[0]);
        // The class and the balance are compared together because the class decides which way the
        // balance moves.
        EXPECT_EQ(std::string(jr::line_class.get(j)) + " " + jr::balance_after.get(j).str(), k.expected) << k.code;
    }
}

TEST(JournalStep, TaxRowsBecomeTaxLines) {
    // On a savings account: the line kind "4"; the tax operation missing
    // from OPERA01 leaves "ITF - DEPOSITOS".
    Bank bank;
    // Slots 1 and 2 are left alone here, so the journal balance starts at 500.00. The cheque takes
    // it to 400.00, then both tax lines lower it, to 399.50 and 399.30, although one has class "1"
    // and the other class "2".
    StepItems it = bank.step_items(account_of(kSavingsKey, "500.00"), "00020");
    block::slot<16>.set(it.block, dec("500.00"));
    bank.put("OAHOA99", row_of(kSavingsKey, "02", "0", "100.00").span());
    bank.put("OAHOA99", row_of(kSavingsKey, "29", "0", "0.50").span());
    bank.put("OAHOA99", row_of(kSavingsKey, "30", "0", "0.20").span());
    bank.call_step("OAHOR159", it);
    ASSERT_EQ(bank.flag(), "0") << bank.message();
    // Row type "29" becomes journal code "90" and "30" becomes "96", both in group "005" and with
    // 9971 as both definition codes.
    EXPECT_EQ(summaries(bank), (std::vector<std::string>{
                                   "OPERA04  001 02 2 0020/0000 0 100.00 0.00 400.00 PAGO DE CHEQUE",
                                   "OPERA04  005 90 1 9971/9971 4 0.50 0.00 399.50 ITF - DEPOSITOS",
                                   "OPERA04  005 96 2 9971/9971 4 0.20 0.00 399.30 ITF - DEPOSITOS",
                               }));
    EXPECT_EQ(bank.calls_of("OPERA01"), 3) << "read for each tax row, then closed";
    const auto copies = bank.ledger_copies();
    ASSERT_EQ(copies.size(), 3u);
    EXPECT_EQ(ledger_copy::movement_code.get(copies[1]), "29");
    // The ledger balance follows its own path: 500.00 - 100.00 - 0.50 = 399.50, and the returned
    // 0.20 then brings it to 399.70, where the journal shows 399.30.
    EXPECT_EQ(ledger_copy::balance_after.get(copies[1]), dec("399.50"));
    EXPECT_EQ(ledger_copy::balance_after.get(copies[2]), dec("399.70")) << "a tax returned raises the ledger balance";

    // On a fixed-term account: the operation's kind digit; the tax
    // operation's own description once it is defined.
    Bank fixed;
    // The tax definition has kind "4" and the operation below gets "7", so the "7" in the expected
    // line can only come from the operation.
    fixed.put_definition("09971", "ITF DEL DIA", "005", "29", "4");
    StepItems f = fixed.step_items(account_of(kFixedTermKey, "1000.00"), "00020");
    operation::kind_digit.set(f.operation, "7");
    fixed.put("OAHOA99", row_of(kFixedTermKey, "29", "0", "0.50").span());
    fixed.call_step("OAHOR159", f);
    ASSERT_EQ(fixed.flag(), "0") << fixed.message();
    // No slot is set in this part, so the journal balance starts from zero and not from the
    // account's 1000.00; the tax of 0.50 leaves -0.50.
    EXPECT_EQ(summaries(fixed), (std::vector<std::string>{"OPERA04  005 90 1 9971/9971 7 0.50 0.00 -0.50 ITF DEL DIA"}));
    EXPECT_TRUE(fixed.ledger_copies().empty()) << "a fixed-term account never gets a ledger copy";
}

TEST(JournalStep, AnEarlySettlementWritesTwoLinesFromItsFirstRow) {
    Bank bank;
    StepItems it = bank.step_items(account_of(kSavingsKey, "500.00"), "00180");
    operation::kind_digit.set(it.operation, "6");
    // Three rows are queued but two lines are expected, both for 12.00. The tax row of 0.06 gets
    // no line of its own.
    for (auto [type, sub, amount] : {std::tuple{"01", "3", "12.00"}, {"18", "6", "12.00"}, {"29", "6", "0.06"}})
        bank.put("OAHOA99", row_of(kSavingsKey, type, sub, amount).span());
    bank.call_step("OAHOR159", it);
    ASSERT_EQ(bank.flag(), "0") << bank.message();
    EXPECT_EQ(block::step_status.get(it.block), "00");
    // The two lines share the code and the amount and differ in class, kind and balance: class "2"
    // with the operation's kind "6", then class "1" with kind "4".
    EXPECT_EQ(summaries(bank), (std::vector<std::string>{
                                   "OPERA04  001 18 2 0180/0000 6 12.00 0.00 500.00 LIQUIDACION ANTICIPADA",
                                   "OPERA04  001 18 1 0180/0000 4 12.00 0.00 0.00 LIQUIDACION ANTICIPADA",
                               }));
    EXPECT_EQ(bank.ledger_copies().size(), 1u) << "after the first line only";
}

TEST(JournalStep, CancellationLinesCarryTheCapitalisedInterest) {
    // The ledger switch must change the ledger copies and nothing else, so both passes expect the
    // same three journal lines.
    for (const char* ledger_switch : {" ", "S"}) {
        Bank bank;
        account::Record a = account_of(kSavingsKey, "500.00");
        account::ledger_copy_switch.set(a, ledger_switch);
        StepItems it = bank.step_items(a, "00030");
        // Slots 16 and 1 give a starting balance of 500.00 + 500.00 = 1000.00, and the three lines
        // all carry it unchanged, unlike ordinary lines. The 12.00 of interest appears as the
        // second amount of the first two lines.
        block::slot<16>.set(it.block, dec("500.00"));
        block::slot<1>.set(it.block, dec("500.00"));
        block::slot<17>.set(it.block, dec("500.00"));
        block::slot<18>.set(it.block, dec("12.00"));
        // The row's own description, "INTERESES", does not reach the journal; the line is expected
        // to say "CAPITALIZACION INTERES".
        pending::Record interest = row_of(kSavingsKey, "01", "0", "12.00");
        pending::description.set(interest, "INTERESES");
        bank.put("OAHOA99", interest.span());
        // The cancellation pays out the balance with its interest: 500.00 + 12.00 = 512.00. The
        // tax row after it is 0.5 per cent of that, 2.56.
        bank.put("OAHOA99", row_of(kSavingsKey, "03", "2", "512.00").span());
        bank.put("OAHOA99", row_of(kSavingsKey, "29", "2", "2.56").span());
        bank.call_step("OAHOR159", it);
        ASSERT_EQ(bank.flag(), "0") << bank.message();
        // The interest line has code "00", no definition and a zero amount. The tax line differs
        // from an ordinary one: its second definition code is "0000" and it takes the description
        // of the cancellation.
        EXPECT_EQ(summaries(bank),
                  (std::vector<std::string>{
                      "OPERA04  001 00 1 0000/0000 4 0.00 12.00 1000.00 CAPITALIZACION INTERES",
                      "OPERA04  001 03 2 0030/0000 2 512.00 12.00 1000.00 CANCELACION DE CUENTA",
                      "OPERA04  005 90 1 9971/0000 4 2.56 0.00 1000.00 CANCELACION DE CUENTA",
                  }))
            << "switch '" << ledger_switch << "'";
        const auto copies = bank.ledger_copies();
        // With the switch "S" each of the three rows gets a copy. The cancellation row was queued
        // with sub type "2", but its copy carries "3".
        if (std::string(ledger_switch) == "S") {
            ASSERT_EQ(copies.size(), 3u);
            EXPECT_EQ(ledger_copy::movement_code.get(copies[0]), "01");
            EXPECT_EQ(ledger_copy::sub_type.get(copies[1]), "3") << "the cancellation's own row";
            EXPECT_EQ(ledger_copy::balance_after.get(copies[2]), dec("-2.56")) << "500 + 12 - 512 - 2.56";
        } else {
            EXPECT_TRUE(copies.empty()) << "cancellation lines take a copy only with the switch 'S'";
        }
    }
}

TEST(JournalStep, WhatTheWalkPassesOver) {
    // Rows of other accounts: the walk ends through get-next, status "00".
    Bank bank;
    // Neither row belongs to this account, so no line is written, yet the walk still counts as
    // complete.
    StepItems it = bank.step_items(account_of(kSavingsKey, "500.00"), "00050");
    bank.put("OAHOA99", row_of(kDollarKey, "05", "0", "1.00").span());
    bank.put("OAHOA99", row_of(kItemsKey, "05", "0", "1.00").span());
    bank.call_step("OAHOR159", it);
    EXPECT_EQ(bank.flag(), "0");
    EXPECT_EQ(block::step_status.get(it.block), "00");
    EXPECT_TRUE(bank.journal_lines().empty());

    // An empty file: no line, the status stays "98".
    Bank empty;
    StepItems e = empty.step_items(account_of(kSavingsKey, "500.00"), "00050");
    empty.call_step("OAHOR159", e);
    EXPECT_EQ(empty.flag(), "0");
    // The flag is "0" here as well, so only the step status tells an empty file from a walk that
    // found rows.
    EXPECT_EQ(block::step_status.get(e.block), "98");

    // A zero amount is journalled only under code "20".
    for (auto [definition, lines] : {std::pair{"00050", 0u}, {"00200", 1u}}) {
        Bank zero;
        StepItems z = zero.step_items(account_of(kSavingsKey, "500.00"), definition);
        // Skipping two characters leaves "050" or "200", whose first two characters are the
        // movement codes "05" and "20".
        zero.put("OAHOA99", row_of(kSavingsKey, definition + 2, "0", "0.00").span());
        zero.call_step("OAHOR159", z);
        EXPECT_EQ(zero.flag(), "0") << zero.message();
        EXPECT_EQ(zero.journal_lines().size(), lines) << definition;
    }
}

TEST(JournalStep, TheOriginLetterChoosesTheJournalRoutine) {
    // A blank letter is treated as "V" and written back to the block as "V"; the other letters
    // stay as they were, including the one that is refused.
    struct Case {
        char letter;
        const char* routine;  // "" refused
        char letter_after;
    } cases[] = {{' ', "OPERA04", 'V'}, {'V', "OPERA04", 'V'}, {'Z', "OPERA04", 'Z'},
                 {'A', "OCREA90", 'A'}, {'X', "OBOVA04", 'X'}, {'Q', "", 'Q'}};
    for (const Case& k : cases) {
        Bank bank;
        StepItems it = bank.step_items(account_of(kSavingsKey, "500.00"), "00050");
        // The letter goes into the block before the call because the step picks the journal
        // routine from it.
        block::origin_letter.set(it.block, std::string(1, k.letter));
        bank.put("OAHOA99", row_of(kSavingsKey, "05", "0", "1.00").span());
        bank.call_step("OAHOR159", it);
        EXPECT_EQ(block::origin_letter.get(it.block)[0], k.letter_after);
        const auto lines = bank.journal_lines();
        // An accepted letter gives one line under the expected routine. A refused one must stop
        // the operation before anything is written: no line, no ledger copy, and the status stays
        // "98".
        if (*k.routine != '\0') {
            EXPECT_EQ(bank.flag(), "0") << bank.message();
            ASSERT_EQ(lines.size(), 1u) << k.letter;
            EXPECT_EQ(fld::trimmed(journal_lines::routine.get(lines[0])), k.routine);
        } else {
            EXPECT_EQ(bank.flag(), "1");
            EXPECT_NE(bank.message().find("letra de origen 'Q' sin rutina de diario"), std::string::npos)
                << bank.message();
            EXPECT_TRUE(lines.empty());
            EXPECT_TRUE(bank.ledger_copies().empty());
            EXPECT_EQ(block::step_status.get(it.block), "98");
        }
    }
}

TEST(JournalStep, LedgerCopiesByTheSwitchAndTheClass) {
    // On the savings account a blank switch or "S" gives a copy and "N" gives none. Under product
    // class "03" the code matters too: the deposit "05" is copied and the cheque "02" is not.
    struct Case {
        const char* key;
        const char* ledger_switch;
        const char* product_class;  // as the step receives it
        const char* definition;
        std::size_t copies;
    } cases[] = {
        {kSavingsKey, " ", "01", "00050", 1}, {kSavingsKey, "S", "01", "00050", 1},
        {kSavingsKey, "N", "01", "00050", 0}, {kFixedTermKey, " ", "02", "00050", 0},
        {kSavingsKey, " ", "03", "00020", 0}, {kSavingsKey, " ", "03", "00050", 1},
    };
    for (const Case& k : cases) {
        Bank bank;
        account::Record a = account_of(k.key, "500.00");
        account::ledger_copy_switch.set(a, k.ledger_switch);
        StepItems it = bank.step_items(a, k.definition);
        // The class is set in the step's own items, so a case can pair the savings account with
        // class "03" without another account.
        product_class::product_class.set(it.product_class, k.product_class);
        bank.put("OAHOA99", row_of(k.key, std::string(k.definition).substr(2, 2), "0", "1.00").span());
        bank.call_step("OAHOR159", it);
        ASSERT_EQ(bank.flag(), "0") << bank.message();
        // The journal line is written in every case; the switch and the class decide only about
        // the ledger copy.
        EXPECT_EQ(bank.journal_lines().size(), 1u);
        EXPECT_EQ(bank.ledger_copies().size(), k.copies)
            << "switch '" << k.ledger_switch << "' class " << k.product_class << " " << k.definition;
    }
}

TEST(JournalStep, AFailedStoreOrCopyIsReportedAndUndone) {
    // DIARIOS stands for a failure when storing the journal line, OAHOA06 for one when writing the
    // ledger copy.
    for (const char* file : {"DIARIOS", "OAHOA06"}) {
        Bank bank;
        StepItems it = bank.step_items(account_of(kSavingsKey, "500.00"), "00050");
        // Two rows are needed: the first is journalled and copied without trouble, so there is
        // finished work for the failure on the second to undo.
        bank.put("OAHOA99", row_of(kSavingsKey, "05", "0", "1.00").span());
        bank.put("OAHOA99", row_of(kSavingsKey, "06", "0", "2.00").span());
        // The second row's store or copy fails.
        int seen = 0;
        bank.before_call = [&](const std::string& name, call_args::Args) {
            // The hook sees the names of called routines, not of files: inserts into DIARIOS are
            // made through OPERA04, while the ledger copy is written by a call named OAHOA06 like
            // its file.
            const bool target = std::string(file) == "DIARIOS" ? name == "OPERA04" : name == "OAHOA06";
            // Calls of other routines do not advance the counter, because && stops before the
            // increment. The error is put in place just before the second matching call, so the
            // first one succeeds.
            if (target && ++seen == 2) rm::inject_status(file, rm::kInsert, rm::kIoError, 3);
        };
        bank.call_step("OAHOR159", it);
        EXPECT_EQ(bank.flag(), "1") << file;
        // The message must name the routine that failed, so for DIARIOS the text looked for is
        // "OPERA04".
        EXPECT_NE(bank.message().find(std::string(file) == "DIARIOS" ? "OPERA04" : "OAHOA06"), std::string::npos)
            << bank.message();
        EXPECT_EQ(block::step_status.get(it.block), "98");
        // The injections are held by rm and not by this Bank, so they are cleared before the files
        // are read back and before the next pass begins.
        rm::clear_injections();
        // The first row's line and copy had already been written, so empty results show that they
        // were rolled back along with the second row.
        EXPECT_TRUE(bank.journal_lines().empty()) << "the step was its own transaction: nothing stays";
        EXPECT_TRUE(bank.ledger_copies().empty());
    }
}

}  // namespace
}  // namespace vq::driver_kit
