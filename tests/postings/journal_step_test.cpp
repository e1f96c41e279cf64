// The journal step of the fixed-term postings: the walk and its filter,
// the line classes, tax lines, origin letters, cancellation and settlement
// lines, the day totals, the ledger copies with their running balance, the
// record images, and every failure reported with the flag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layouts/decimal.h"
#include "layouts/operations_module_records.h"
#include "platform/rm/btrieve.h"
#include "postings_kit.h"
#include "procedures/integra_log.h"

namespace vq::postings_kit {
namespace {

namespace jr = journal_record;

Decimal dec(const char* s) { return Decimal::parse(s); }

// Each record field has a type of its own, so the accessor comes in as auto. The text is copied
// with its padding, which is why callers trim descriptions before comparing them.
std::string line_text(const JournalLine& l, const auto& field) { return std::string(field.get(l.record)); }
// Group, operation code, class, definition code, second definition code
// and line kind of a line, run together.
std::string codes_of(const JournalLine& l) {
    // The fixed widths 3, 2, 1, 4, 4 and 1 make the joined text unambiguous. A definition code
    // appears as the last three digits of the four-digit code followed by the variant: "0987" with
    // variant "2" reads 9872, and "0503" with variant "0" reads 5030.
    return line_text(l, jr::group) + line_text(l, jr::operation_code) + line_text(l, jr::line_class) +
           line_text(l, jr::definition_code) + line_text(l, jr::second_definition_code) + line_text(l, jr::line_kind);
}
// Compared as text with both decimals, so expectations are written "150.00" and not "150".
std::string line_amount(const JournalLine& l) { return jr::line_amount.get(l.record).str(); }

// The operation's kind digit "3": the lines go into the day totals.
void cash_kind(Items& it) { operation::kind_digit.set(it.operation, "3"); }

// A fixed-term cancellation before maturity whose two term fields differ:
// start-up reads the early-cancellation operation.
void early_cancellation(Bank& bank, Items& it) {
    // The step looks this operation up in OPERA01, so it has to be on file before the step runs.
    // Its code 11 and its description are what a cancellation line is expected to carry when the
    // row is negative.
    bank.put_definition(definition("0987", "2", "CANCELACION ANTICIPADA", "11"));
    // 180 against 30 is what makes the two term fields differ. Both are overwritten, so a test
    // wanting another interest period has to set it after this call.
    account::term_days.set(it.account, std::int64_t{180});
    account::interest_period.set(it.account, std::int64_t{30});
}

// Three outcomes are kept apart here: no row at all is a failure, rows of other accounts are
// passed over, and rows of zero amount are accepted without a line unless the operation is 20.
TEST(JournalStepWalk, TheRowsOfTheAccountOnly) {
    {
        SCOPED_TRACE("an empty file");
        Bank bank;
        Items it = fixed_term_items("01");
        bank.journal_step(it);
        // Finding no row is reported as a failure: the message code is set, the status is "98" and
        // the journal stays empty.
        EXPECT_EQ(bank.message_code(), "000110838");
        EXPECT_EQ(block::step_status.get(it.block), "98");
        EXPECT_TRUE(bank.journal_lines().empty());
    }
    {
        SCOPED_TRACE("rows of other accounts before and after");
        Bank bank;
        Items it = fixed_term_items("01");
        // The three amounts differ, so the amount of the single line tells which row it came from.
        // A walk that started too early would bring 11.00, and one that ran on too far 22.00.
        bank.put_row(row(kEarlierKey, "01", "2", "11.00"));
        bank.put_row(row(it, "01", "2", "150.00"));
        bank.put_row(row(kLaterKey, "01", "2", "22.00"));
        bank.journal_step(it);
        EXPECT_EQ(bank.flag(), "0") << bank.message();
        EXPECT_EQ(block::step_status.get(it.block), "00");
        const std::vector<JournalLine> lines = bank.journal_lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(line_amount(lines[0]), "150.00");
        EXPECT_EQ(lines[0].routine, "OPERA04");
        // A journal line also leaves one record image in the log, filed under the routine that
        // wrote the line.
        EXPECT_EQ(bank.images_of("OPERA04").size(), 1u);
    }
    for (const char* code : {"01", "20"}) {
        SCOPED_TRACE(std::string("a zero amount under ") + code);
        Bank bank;
        Items it = fixed_term_items(code);
        // Both rows belong to the account, so the walk does find something and ends with status
        // "00", unlike the empty file above.
        bank.put_row(row(it, code, "2", "0.00"));
        bank.put_row(row(it, "29", "2", "0.00"));
        bank.journal_step(it);
        EXPECT_EQ(bank.flag(), "0") << bank.message();
        EXPECT_EQ(block::step_status.get(it.block), "00");
        // Operation 20 writes its line even for a zero amount, and the tax row 29 read under it
        // does too, hence two lines. Under 01 both rows are dropped.
        EXPECT_EQ(bank.journal_lines().size(), std::string(code) == "20" ? 2u : 0u);
    }
}

// One deposit of 150.00 on a savings account, followed through its four traces: the journal line,
// the ledger copy, the day totals and the record images. Savings items are needed because their
// batch marker is blank, which lets the copy be written, and cash_kind brings in the totals.
TEST(JournalStepLines, TheOrdinaryLineByteForByte) {
    Bank bank;
    Items it = savings_items("01");
    cash_kind(it);
    bank.put_row(row(it, "01", "2", "150.00"));
    bank.journal_step(it);
    ASSERT_EQ(bank.flag(), "0") << bank.message();

    // An amount is eight bytes of packed decimal: fifteen digits and a closing sign digit C, with
    // two decimals implied. 150.00 is therefore the digits 15000 and the sign, 00000000 0015000C.
    const std::string zero = unhex("00000000 0000000C");
    std::string zeros12;
    for (int k = 0; k < 12; ++k) zeros12 += zero;
    // The texts before the description take 95 bytes. Fifteen amounts follow the references: a
    // zero, the 150.00, the twelve of zeros12 and a last zero. The date at the end is packed with
    // sign F, and the space inside its digits is dropped by unhex.
    const std::string expected_line = std::string("0001" "001" "20240131" "00000042" "000" "001" "01" "1" "002" "000" "0000"
                                                  "5010" "0000" "2" "0000" "000000" "001" "00000456" "7" "000042"
                                                  "00000007" "10203040") +
                                      "OPERACION 01             " + "R2 " + "REFERENCIA 3        " + "REF4      " +
                                      zero + unhex("00000000 0015000C") + zeros12 + zero + "1" + unhex("0202401 31F");
    const std::vector<JournalLine> lines = bank.journal_lines();
    ASSERT_EQ(lines.size(), 1u);
    // Both sides are turned into hex digits because the record holds unprintable bytes, and a
    // mismatch can then be read off and located by its position.
    EXPECT_EQ(hex(lines[0].record.span()), hex(fld::CBytes(reinterpret_cast<const std::uint8_t*>(expected_line.data()),
                                                          expected_line.size())));

    // The ledger copy: the balance after moving from slot 16 (500.00).
    const std::string expected_copy = std::string("0001" "001002000" "0000456" "7" "20240131" "10203040" "001" "01" "2"
                                                  "07" "5010" "000042" "R2 " "REFERENCIA 3        " "REF4      ") +
                                      unhex("00000000 0015000C") + unhex("00000000 0065000C") + "20240130" + "1" +
                                      unhex("000000042F") + unhex("000000007F") + "1" + unhex("020240131F");
    // 500.00 plus the deposit of 150.00 is 650.00, packed as 00000000 0065000C. The copy carries
    // two dates: 20240130 is the operation date that row() gives, while 20240131 stands at the
    // other two places.
    const std::vector<ledger_copy::Record> copies = bank.ledger_copies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(hex(copies[0].span()), hex(fld::CBytes(reinterpret_cast<const std::uint8_t*>(expected_copy.data()),
                                                     expected_copy.size())));

    // The day totals: the key, totals 1 to 3 zero, the line in class 1.
    const std::string expected_totals = std::string("0001" "00000042" "00000" "001" "20240131" "000") + zero + zero +
                                        zero + unhex("00000000 0015000C") + zero + std::string(23, ' ');
    // The key takes 4 + 8 + 5 + 3 + 8 + 3 = 31 bytes and the first three totals 24 more, so class
    // 1 starts at offset 55 and class 2 at 63. With the 23 closing spaces the record comes to 94
    // bytes.
    const std::vector<std::string> totals = bank.totals();
    ASSERT_EQ(totals.size(), 1u);
    EXPECT_EQ(hex(fld::CBytes(reinterpret_cast<const std::uint8_t*>(totals[0].data()), totals[0].size())),
              hex(fld::CBytes(reinterpret_cast<const std::uint8_t*>(expected_totals.data()), expected_totals.size())));

    // One image of each: the line, the totals (updated), the copy.
    const auto image_of = [&](const std::string& routine, const std::string& record) {
        // The assertion inside the lambda leaves only the lambda, so a missing image of one
        // routine does not keep the other two from being checked.
        const std::vector<std::string> images = bank.images_of(routine);
        ASSERT_EQ(images.size(), 1u) << routine;
        EXPECT_EQ(fld::trimmed(images[0].substr(integra::program_id.offset, 10)), "OAHOR05");
        EXPECT_EQ(images[0].substr(integra::record_image.offset, record.size()), record) << routine;
        // The one image for the totals has change kind "01" and already holds the 150.00, so the
        // insertion that comes before the update leaves no image of its own. The line and the copy
        // are plain insertions, "00".
        EXPECT_EQ(images[0].substr(integra::change_kind.offset, 2), routine == "OPERA02" ? "01" : "00") << routine;
    };
    image_of("OPERA04", expected_line);
    image_of("OPERA02", expected_totals);
    image_of("OAHOA06", expected_copy);
}

// The row type stays "01" while the operation code changes, so the class expected here follows
// from the operation and not from the row. Codes 03 and 18 are not in the table because
// cancellation and settlement have their own tests.
TEST(JournalStepLines, TheClassOfEveryListedCode) {
    struct Case {
        const char* code;
        const char* line_class;
    };
    const Case cases[] = {{"01", "1"}, {"04", "1"}, {"07", "1"}, {"19", "1"}, {"20", "1"}, {"21", "1"},
                          {"22", "1"}, {"25", "1"}, {"29", "1"}, {"02", "2"}, {"05", "2"}, {"06", "2"},
                          {"15", "2"}, {"16", "2"}, {"30", "2"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.code);
        Bank bank;
        Items it = fixed_term_items(k.code);
        bank.put_row(row(it, "01", "2", "10.00"));
        bank.journal_step(it);
        ASSERT_EQ(bank.flag(), "0") << bank.message();
        const std::vector<JournalLine> lines = bank.journal_lines();
        // Not a check for exactly one line, since operation 19 writes a second one under code 23.
        // The first line is the one that carries the operation's own code.
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(line_text(lines[0], jr::operation_code), k.code);
        EXPECT_EQ(line_text(lines[0], jr::line_class), k.line_class);
    }
}

// The class normally comes from the operation code, and 08 has none. A tax row brings its own
// class, so the same operation succeeds when the row type is 30.
TEST(JournalStepLines, ACodeWithoutAClassIsRefusedUnlessItsRowIsATaxRow) {
    Bank bank;
    Items it = fixed_term_items("08");
    bank.put_row(row(it, "08", "2", "10.00"));  // refused before its line
    bank.journal_step(it);
    EXPECT_EQ(bank.flag(), "1");
    // The message has to name the code that was refused, so that the operator can see which
    // operation lacks a class.
    EXPECT_NE(bank.message().find("codigo de operacion 08"), std::string::npos) << bank.message();
    EXPECT_EQ(block::step_status.get(it.block), "98");
    EXPECT_TRUE(bank.journal_lines().empty());

    Bank tax_bank;
    Items tax = fixed_term_items("08");
    // Row type 30 decides the class "2" by itself, and the missing class of operation 08 is not
    // reached.
    tax_bank.put_row(row(tax, "30", "2", "1.00"));
    tax_bank.journal_step(tax);
    EXPECT_EQ(tax_bank.flag(), "0") << tax_bank.message();
    const std::vector<JournalLine> lines = tax_bank.journal_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(line_text(lines[0], jr::line_class), "2");
}

// Operation 19 puts the same 40.00 in the journal twice, under 19 with class 1 and under 23 with
// class 2. Only the first line goes on to the day totals and the ledger copy, so the money is
// counted once.
TEST(JournalStepLines, OperationNineteenWritesASecondLineWithoutTotalsOrCopy) {
    Bank bank;
    Items it = savings_items("19");
    cash_kind(it);
    bank.put_row(row(it, "19", "2", "40.00"));
    bank.journal_step(it);
    ASSERT_EQ(bank.flag(), "0") << bank.message();
    const std::vector<JournalLine> lines = bank.journal_lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(line_text(lines[0], jr::operation_code) + line_text(lines[0], jr::line_class) +
                  line_text(lines[0], jr::line_kind),
              "1912");
    // Read as code 23, class 2 and kind 4. The comparison that follows starts at byte 95, where
    // the description begins, so codes, keys and stamps before it are left out and the
    // description, references and amounts have to agree.
    EXPECT_EQ(line_text(lines[1], jr::operation_code) + line_text(lines[1], jr::line_class) +
                  line_text(lines[1], jr::line_kind),
              "2324");
    // Everything else as the first line.
    EXPECT_EQ(text(lines[1].record.span().subspan(95)), text(lines[0].record.span().subspan(95)));
    // Both journal lines are imaged in the log, even though the second has neither totals nor
    // copy.
    EXPECT_EQ(bank.images_of("OPERA04").size(), 2u);
    const std::vector<std::string> totals = bank.totals();
    ASSERT_EQ(totals.size(), 1u);
    // Offset 55 is the class 1 total: 31 bytes of key and three totals of eight bytes. It shows
    // 40.00 and not 80.00.
    EXPECT_EQ(amount_text(fld::CBytes(reinterpret_cast<const std::uint8_t*>(totals[0].data()) + 55, 8)), "40.00");
    EXPECT_EQ(bank.ledger_copies().size(), 1u);
}

// A tax row replaces the operation's group, code, class and definition: row type 29 gives 005, 90
// and class 1, row type 30 gives 005, 96 and class 2. The line kind also depends on the account
// and the operation, 3 or 4 as the table shows.
TEST(JournalStepLines, TaxLines) {
    struct Case {
        const char* what;
        bool fixed_term;
        const char* code;
        const char* row_type;
        // Decides where the description comes from. With definition 0997, variant 1, on file the
        // line takes that record's text; without it the line is still written, under the fixed
        // text ITF - DEPOSITOS.
        bool tax_operation_on_file;
        const char* expected;  // group, code, class, suffix, second code, kind
        const char* description;
    };
    const Case cases[] = {
        {"29 under 01, fixed term", true, "01", "29", false, "005" "90" "1" "9971" "9971" "3", "ITF - DEPOSITOS"},
        {"29 under 02", true, "02", "29", false, "005" "90" "1" "9971" "9971" "4", "ITF - DEPOSITOS"},
        {"29 under 01, savings", false, "01", "29", true, "005" "90" "1" "9971" "9971" "4", "IMPUESTO ITF"},
        {"30 under 01, fixed term", true, "01", "30", true, "005" "96" "2" "9971" "9971" "3", "IMPUESTO ITF"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Bank bank;
        Items it = k.fixed_term ? fixed_term_items(k.code) : savings_items(k.code);
        if (k.tax_operation_on_file) bank.put_definition(definition("0997", "1", "IMPUESTO ITF", "90"));
        // The operation is 01 or 02 while the row is of type 29 or 30, so anything taken from the
        // operation by mistake would show in the codes.
        bank.put_row(row(it, k.row_type, "2", "0.75"));
        bank.journal_step(it);
        ASSERT_EQ(bank.flag(), "0") << bank.message();
        const std::vector<JournalLine> lines = bank.journal_lines();
        ASSERT_EQ(lines.size(), 1u);
        const JournalLine& l = lines[0];
        EXPECT_EQ(codes_of(l), k.expected);
        EXPECT_EQ(fld::trimmed(jr::description.get(l.record)), k.description);
        EXPECT_EQ(line_amount(l), "0.75");
    }
}

TEST(JournalStepLines, TheOriginLetterNamesTheJournalRoutine) {
    struct Case {
        const char* letter;
        const char* routine;  // nullptr: refused
        // The block's letter after the call. The step changes the caller's block here: a blank
        // comes back as V, and the other letters come back as they were given.
        const char* written_back;
    };
    // Letters V and Z share a routine with the blank, C and X each have their own, and Q stands
    // for a letter the step does not know.
    const Case cases[] = {{" ", "OPERA04", "V"}, {"V", "OPERA04", "V"}, {"C", "OPERA16", "C"},
                          {"Z", "OPERA04", "Z"}, {"X", "OBOVA04", "X"}, {"Q", nullptr, "Q"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string("'") + k.letter + "'");
        Bank bank;
        Items it = fixed_term_items("01");
        // Replaces the V that common_items puts in the block.
        block::origin_letter.set(it.block, k.letter);
        bank.put_row(row(it, "01", "2", "10.00"));
        bank.journal_step(it);
        // Checked ahead of the branch because it holds for the refused letter as well: Q is left
        // in the block as it came.
        EXPECT_EQ(block::origin_letter.get(it.block), k.written_back);
        const std::vector<JournalLine> lines = bank.journal_lines();
        if (k.routine == nullptr) {
            EXPECT_EQ(bank.flag(), "1");
            EXPECT_NE(bank.message().find("letra de origen 'Q'"), std::string::npos) << bank.message();
            EXPECT_TRUE(lines.empty());
        } else {
            EXPECT_EQ(bank.flag(), "0") << bank.message();
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].routine, k.routine);
        }
    }
}

// The operation is 03 throughout, and the row's type, sub-type and sign choose the line. The cases
// differ in where the amount comes from: case A and the type 30 row take it from the block's slots
// and ignore the row's own amount.
TEST(JournalStepCancellation, TheCasesOfTheRows) {
    struct Case {
        const char* what;
        const char* row_type;
        const char* sub_type;
        const char* amount;
        const char* expected;  // group, code, class, suffix, second code, kind
        const char* description;
        const char* line_amount;
    };
    // Slots 17, 18 and 24: 900.00, 30.00 and 5.00; the operation's kind
    // digit "2".
    const Case cases[] = {
        {"A, negative amount", "03", "2", "-12.00", "001" "11" "2" "9872" "0000" "4", "CANCELACION ANTICIPADA",
         "-30.00"},
        {"B, capitalisation", "03", "0", "30.00", "001" "03" "1" "0000" "0000" "4", "CAPITALIZACION INTERES", "30.00"},
        {"C, other sub-type", "03", "2", "900.00", "001" "03" "2" "5030" "0000" "2", "OPERACION 03", "925.00"},
        {"tax 29", "29", "2", "1.50", "005" "90" "1" "9971" "0000" "2", "OPERACION 03", "1.50"},
        {"tax 30 keeps the case's amount", "30", "2", "1.50", "005" "95" "2" "9970" "0000" "2", "OPERACION 03",
         "925.00"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Bank bank;
        Items it = fixed_term_items("03");
        // The term fields differ and the account is before maturity, so start-up wants the
        // early-cancellation operation. Without this record each case would end with message
        // 000114743 before reaching its row.
        early_cancellation(bank, it);
        block::slot<17>.set(it.block, dec("900.00"));
        block::slot<18>.set(it.block, dec("30.00"));
        block::slot<24>.set(it.block, dec("5.00"));
        bank.put_row(row(it, k.row_type, k.sub_type, k.amount));
        bank.journal_step(it);
        ASSERT_EQ(bank.flag(), "0") << bank.message();
        const std::vector<JournalLine> lines = bank.journal_lines();
        ASSERT_EQ(lines.size(), 1u);
        const JournalLine& l = lines[0];
        EXPECT_EQ(codes_of(l), k.expected);
        EXPECT_EQ(fld::trimmed(jr::description.get(l.record)), k.description);
        EXPECT_EQ(line_amount(l), k.line_amount);
        // A cancellation leaves nothing on the account, so the line shows a zero balance although
        // the items start from 1000.00.
        EXPECT_EQ(jr::balance_after.get(l.record).str(), "0.00");
        EXPECT_EQ(block::slot<18>.get(it.block).str(), "30.00");  // case A leaves it as it was
        EXPECT_EQ(block::step_status.get(it.block), "00");
    }
}

// The lookup happens at one of two moments: at start-up when the term fields differ, or at the
// first negative row when they are equal. In either case a missing operation stops the step with
// message 000114743.
TEST(JournalStepCancellation, TheEarlyCancellationOperationIsReadWhenItIsNeeded) {
    {
        SCOPED_TRACE("missing at start-up");
        Bank bank;
        Items it = fixed_term_items("03");
        // Term days are 180 in the items, so 30 makes start-up look for an operation that this
        // test has not put on file. The row is positive and would not have needed it.
        account::interest_period.set(it.account, std::int64_t{30});  // term fields differ
        bank.put_row(row(it, "03", "2", "100.00"));
        bank.journal_step(it);
        EXPECT_EQ(bank.message_code(), "000114743");
        EXPECT_TRUE(bank.journal_lines().empty());
    }
    {
        SCOPED_TRACE("not read at start-up (equal term fields), read for a negative row");
        Bank bank;
        Items it = fixed_term_items("03");
        bank.put_definition(definition("0987", "2", "CANCELACION ANTICIPADA", "11"));
        // Equal to the 180 term days, which skips the lookup at start-up and leaves it to the
        // negative row below.
        account::interest_period.set(it.account, std::int64_t{180});
        block::slot<18>.set(it.block, dec("30.00"));
        bank.put_row(row(it, "03", "2", "-1.00"));
        bank.journal_step(it);
        ASSERT_EQ(bank.flag(), "0") << bank.message();
        const std::vector<JournalLine> lines = bank.journal_lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(line_text(lines[0], jr::operation_code), "11");
        EXPECT_EQ(fld::trimmed(jr::description.get(lines[0].record)), "CANCELACION ANTICIPADA");
    }
    {
        SCOPED_TRACE("not read at start-up and missing: no line from an empty record");
        Bank bank;
        Items it = fixed_term_items("03");
        account::interest_period.set(it.account, std::int64_t{180});
        // This capitalisation row does not need the early-cancellation operation. Only the
        // negative row asks for it, so the failure arises in the middle of the rows.
        bank.put_row(row(it, "03", "0", "5.00"));
        bank.put_row(row(it, "03", "2", "-1.00"));
        bank.journal_step(it);
        EXPECT_EQ(bank.message_code(), "000114743");
        EXPECT_EQ(block::step_status.get(it.block), "98");
    }
}

TEST(JournalStepCancellation, ASpecialTermMovesTheAmountsOfEveryRow) {
    // Term "9999", before maturity: rows "07" and "18" give no line, every
    // other row read (another account's too) leaves slot 17 = its amount +
    // slot 18, and slot 18 zero.
    Bank bank;
    Items it = fixed_term_items("03");
    account::interest_period.set(it.account, std::int64_t{9999});
    early_cancellation(bank, it);
    // early_cancellation has just set the interest period to 30, so the special term has to be put
    // in after it.
    account::interest_period.set(it.account, std::int64_t{9999});
    block::slot<18>.set(it.block, dec("30.00"));
    pending::Record interest = row(it, "07", "2", "8.00");
    pending::detail_code.set(interest, std::int64_t{1});
    pending::Record settlement = row(it, "18", "2", "9.00");
    pending::detail_code.set(settlement, std::int64_t{2});
    bank.put_row(interest);
    bank.put_row(settlement);
    bank.put_row(row(it, "03", "2", "700.00"));
    // The walk has to read this row to learn that the account has ended. It gives no line, yet its
    // amount still passes through slot 17.
    bank.put_row(row(kLaterKey, "03", "2", "50.00"));
    bank.journal_step(it);
    ASSERT_EQ(bank.flag(), "0") << bank.message();
    const std::vector<JournalLine> lines = bank.journal_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(line_amount(lines[0]), "730.00");  // case C: 700.00 + 30.00 + 0 - 0
    // The 03 row first makes slot 17 700.00 + 30.00 = 730.00 and empties slot 18. The later
    // account's row then makes it 50.00 + 0.00 = 50.00, so after the step slot 17 does not hold
    // the amount of the line.
    EXPECT_EQ(block::slot<17>.get(it.block).str(), "50.00");
    EXPECT_EQ(block::slot<18>.get(it.block).str(), "0.00");
}

// A settlement posts one amount as two opposite lines, class 2 and class 1, and adds a tax line
// when slot 6 is not zero. The tax comes from the block and not from a row.
TEST(JournalStepSettlement, TwoLinesFromTheFirstRowAndTheTaxLine) {
    for (const char* tax : {"0.00", "2.50"}) {
        SCOPED_TRACE(std::string("tax ") + tax);
        Bank bank;
        Items it = savings_items("18");
        cash_kind(it);
        block::slot<6>.set(it.block, dec(tax));
        pending::Record first = row(it, "02", "2", "300.00");
        // row() gives every row detail code 7. With 1 this row differs from the otherwise similar
        // one below, and it is the one expected to be read first.
        pending::detail_code.set(first, std::int64_t{1});
        bank.put_row(first);
        bank.put_row(row(it, "02", "2", "99.00"));  // never read
        bank.journal_step(it);
        ASSERT_EQ(bank.flag(), "0") << bank.message();
        EXPECT_EQ(block::step_status.get(it.block), "00");
        const std::vector<JournalLine> lines = bank.journal_lines();
        ASSERT_EQ(lines.size(), std::string(tax) == "0.00" ? 2u : 3u);
        // Joins group, code, class, product, definition code, kind, amount and balance after, with
        // spaces between them, so that one comparison covers the whole line.
        const auto summary = [](const JournalLine& l) {
            return std::string(jr::group.get(l.record)) + " " + std::string(jr::operation_code.get(l.record)) + " " +
                   std::string(jr::line_class.get(l.record)) + " " + std::string(jr::product.get(l.record)) + " " +
                   std::string(jr::definition_code.get(l.record)) + " " + std::string(jr::line_kind.get(l.record)) +
                   " " + jr::line_amount.get(l.record).str() + " " + jr::balance_after.get(l.record).str();
        };
        // The balance in the first line is the 500.00 before the settlement, and the second line
        // has zero. Only the ledger copy shows the balance after it: 500.00 - 300.00 = 200.00.
        EXPECT_EQ(summary(lines[0]), "001 18 2 002 5180 3 300.00 500.00");
        EXPECT_EQ(summary(lines[1]), "001 18 1 002 5180 4 300.00 0.00");
        if (lines.size() == 3) {
            EXPECT_EQ(summary(lines[2]), "005 90 1 000 9971 3 2.50 0.00");
            EXPECT_EQ(fld::trimmed(jr::description.get(lines[2].record)), "ITF - DEPOSITOS");
        }
        EXPECT_EQ(bank.images_of("OPERA04").size(), lines.size());
        EXPECT_EQ(bank.totals().size(), 1u);  // the first line only
        const std::vector<ledger_copy::Record> copies = bank.ledger_copies();
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(ledger_copy::sub_type.get(copies[0]), "3");  // "18" with row type "02"
        EXPECT_EQ(ledger_copy::balance_after.get(copies[0]).str(), "200.00");
    }
}

// A failure in the tax line comes after the status has been set to "00". The status alone
// therefore does not tell a caller that the step succeeded; the flag has to be read too.
TEST(JournalStepSettlement, AFailingTaxLineLeavesStatusDoneAndTheFlag) {
    Bank bank;
    Items it = fixed_term_items("18");
    block::slot<6>.set(it.block, dec("2.50"));
    bank.put_row(row(it, "02", "2", "300.00"));
    // Fails one insertion after letting two through, so both settlement lines go in and the tax
    // line is the one refused. The injection names the journal file DIARIOS, while the message
    // names the routine OPERA04.
    rm::inject_status("DIARIOS", rm::kInsert, rm::kLocked, 1, 2);
    bank.journal_step(it);
    // Cleared before the journal is read back, so that no injected status can disturb the checks.
    rm::clear_injections();
    EXPECT_EQ(bank.flag(), "1");
    EXPECT_NE(bank.message().find("OPERA04 funcion 00002 resultado 84"), std::string::npos) << bank.message();
    EXPECT_EQ(block::step_status.get(it.block), "00");
    EXPECT_TRUE(bank.journal_lines().empty());  // the step's own transaction rolled back
}

TEST(JournalStepTotals, InsertedThenUpdatedAndTheCashModulesOwn) {
    {
        Bank bank;
        Items it = savings_items("01");
        cash_kind(it);
        pending::Record deposit = row(it, "01", "2", "150.00");
        // Detail code 1 sets the deposit apart from the tax row, which keeps the 7 from row().
        pending::detail_code.set(deposit, std::int64_t{1});
        bank.put_row(deposit);
        bank.put_row(row(it, "30", "2", "0.40"));  // a class "2" tax line
        bank.journal_step(it);
        ASSERT_EQ(bank.flag(), "0") << bank.message();
        const std::vector<std::string> totals = bank.totals();
        ASSERT_EQ(totals.size(), 1u);
        // Takes the eight-byte packed amount at an offset of the totals record: 55 for class 1, 63
        // for class 2.
        const auto amount_at = [&](std::size_t offset) {
            return amount_text(fld::CBytes(reinterpret_cast<const std::uint8_t*>(totals[0].data()) + offset, 8));
        };
        EXPECT_EQ(amount_at(55), "150.00");
        EXPECT_EQ(amount_at(63), "0.40");
        // Two rows give one record and two images, one for each time an amount was added.
        EXPECT_EQ(bank.images_of("OPERA02").size(), 2u);
        EXPECT_TRUE(bank.totals("OPERA91").empty());
    }
    {
        Bank bank;
        Items it = savings_items("01");
        cash_kind(it);
        // Letter C sends the totals to OPERA91 instead of OPERA02, and the two are not both
        // written.
        block::origin_letter.set(it.block, "C");
        bank.put_row(row(it, "01", "2", "150.00"));
        bank.journal_step(it);
        ASSERT_EQ(bank.flag(), "0") << bank.message();
        EXPECT_TRUE(bank.totals().empty());
        EXPECT_EQ(bank.totals("OPERA91").size(), 1u);
        // The image is still filed under OPERA02, although the record itself lies in OPERA91. A
        // search of the log by the file's name would miss it.
        EXPECT_EQ(bank.images_of("OPERA02").size(), 1u);
    }
}

// The running balance starts from slot 16, 500.00, and each copied row moves it. An empty list of
// copies means that the row was journalled without a ledger copy.
TEST(JournalStepCopies, SuppressionsAndTheRunningBalance) {
    struct RowShape {
        const char* type;
        const char* sub_type;
        const char* amount;
    };
    struct Case {
        const char* what;
        const char* code;
        // Changes one condition of the ordinary savings items, so a suppressed copy can be put
        // down to that condition.
        std::function<void(Items&)> setup;
        std::vector<RowShape> rows;
        std::vector<std::string> copies;  // code, sub-type, balance after
    };
    // In the mixed case the rows are taken by type, whatever their detail codes: 500.00 + 5.00 =
    // 505.00, less 100.00 is 405.00, less the 2.00 of row 29 is 403.00, plus the 1.00 of row 30 is
    // 404.00. In the cancellation case the 01 row still moves the balance to 505.00 and the 03 row
    // then sets it to zero.
    const Case cases[] = {
        {"class 02", "01", [](Items& it) { product_class::product_class.set(it.product_class, "02"); },
         {{"01", "2", "10.00"}}, {}},
        {"batch marker", "01", [](Items& it) { block::batch_marker.set(it.block, "B"); }, {{"01", "2", "10.00"}}, {}},
        {"marker N", "01", [](Items& it) { account::ledger_copy_switch.set(it.account, "N"); },
         {{"01", "2", "10.00"}}, {}},
        {"class 03, operation 02", "02", [](Items& it) { product_class::product_class.set(it.product_class, "03"); },
         {{"02", "2", "10.00"}}, {}},
        {"class 03, operation 01", "01", [](Items& it) { product_class::product_class.set(it.product_class, "03"); },
         {{"01", "2", "10.00"}}, {"01 2 510.00"}},
        {"credits and debits by row type and code (rows in key order)", "02", [](Items&) {},
         {{"02", "2", "100.00"}, {"01", "0", "5.00"}, {"30", "2", "1.00"}, {"29", "2", "2.00"}},
         {"01 0 505.00", "02 2 405.00", "29 2 403.00", "30 2 404.00"}},
        {"a credit code", "05", [](Items&) {}, {{"05", "2", "25.00"}}, {"05 2 525.00"}},
        {"cancellation: balance zero but for a capitalisation row", "03", [](Items&) {},
         {{"01", "0", "5.00"}, {"03", "2", "300.00"}}, {"01 0 505.00", "03 3 0.00"}},
        {"settlement, row type 02", "18", [](Items&) {}, {{"02", "2", "300.00"}}, {"18 3 200.00"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Bank bank;
        // Fixed-term items would not do here: their batch marker "B" suppresses every copy by
        // itself.
        Items it = savings_items(k.code);
        k.setup(it);
        std::int64_t n = 0;
        for (const RowShape& r : k.rows) {
            pending::Record p = row(it, r.type, r.sub_type, r.amount);
            pending::detail_code.set(p, ++n);  // in the order given
            bank.put_row(p);
        }
        bank.journal_step(it);
        ASSERT_EQ(bank.flag(), "0") << bank.message();
        std::vector<std::string> copies;
        for (const ledger_copy::Record& c : bank.ledger_copies())
            copies.push_back(std::string(ledger_copy::movement_code.get(c)) + " " +
                             std::string(ledger_copy::sub_type.get(c)) + " " + ledger_copy::balance_after.get(c).str());
        // Compares the whole list, so a copy too many, a missing one or a changed order fails as
        // well as a wrong balance.
        EXPECT_EQ(copies, k.copies);
        EXPECT_EQ(bank.images_of("OAHOA06").size(), k.copies.size());
    }
}

// Each case makes one file operation return a locked status and expects the same result: the flag,
// a message naming file, function and result, and none of the step's writes left behind. That
// includes the writes of the first row when the second one fails.
TEST(JournalStepMends, AFailureSetsTheFlagAndKeepsNothing) {
    struct Case {
        const char* what;
        const char* code;
        const char* file;
        // The message shows this operation number in five digits after "funcion": an insertion is
        // 00002, an update 00003, an equal read 00005.
        int operation;
        // How many matching calls succeed before the failing one. With 1 the first row's journal
        // line is written and the second row's is refused.
        int skip;
        const char* message;
    };
    const Case cases[] = {
        {"early cancellation read", "03", "OPERA01", rm::kGetEqual, 0, "OPERA01 funcion 00005 resultado 84"},
        {"first read", "01", "OAHOA99", rm::kGetGreaterOrEqual, 0, "OAHOA99 funcion 00009 resultado 84"},
        {"next read", "01", "OAHOA99", rm::kGetNext, 0, "OAHOA99 funcion 00006 resultado 84"},
        {"second journal line", "01", "DIARIOS", rm::kInsert, 1, "OPERA04 funcion 00002 resultado 84"},
        {"totals read", "01", "OPERA02", rm::kGetEqual, 0, "OPERA02 funcion 00005 resultado 84"},
        {"totals insert", "01", "OPERA02", rm::kInsert, 0, "OPERA02 funcion 00002 resultado 84"},
        {"totals update", "01", "OPERA02", rm::kUpdate, 0, "OPERA02 funcion 00003 resultado 84"},
        {"ledger copy", "01", "OAHOA06", rm::kInsert, 0, "OAHOA06 funcion 00002 resultado 84"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Bank bank;
        Items it = savings_items(k.code);
        // Kind digit "3" is needed for the three totals cases; without it the step would not touch
        // OPERA02 and the injected status would not be met.
        cash_kind(it);
        // Savings items carry no term or maturity. These fields make the account a fixed-term one
        // before maturity with terms of 180 and 30, which is what leads start-up to read OPERA01.
        if (std::string(k.code) == "03") {
            product_class::product_class.set(it.product_class, "02");
            account::maturity_date.set(it.account, dec("20240630"));
            account::term_days.set(it.account, std::int64_t{180});
            account::interest_period.set(it.account, std::int64_t{30});
        }
        pending::Record first = row(it, "01", "2", "10.00");
        // Sets this row apart from the next, which has the same type and sub-type and keeps detail
        // code 7. Two rows are needed for the cases that fail on a second read or a second line.
        pending::detail_code.set(first, std::int64_t{1});
        bank.put_row(first);
        bank.put_row(row(it, "01", "2", "20.00"));
        rm::inject_status(k.file, k.operation, rm::kLocked, 1, k.skip);
        bank.journal_step(it);
        rm::clear_injections();

        EXPECT_EQ(bank.flag(), "1");
        EXPECT_NE(bank.message().find(k.message), std::string::npos) << bank.message();
        EXPECT_NE(bank.message().find("OAHOR05"), std::string::npos) << bank.message();
        // Here the step does not reach its end, unlike a settlement whose tax line fails, where
        // the status is already "00".
        EXPECT_NE(block::step_status.get(it.block), "00");
        EXPECT_TRUE(bank.journal_lines().empty());
        EXPECT_TRUE(bank.ledger_copies().empty());
        EXPECT_TRUE(bank.totals().empty());
    }
}

TEST(JournalStepMends, BothStepsJoinTheTransactionTheirCallerHolds) {
    // A run holding its entry's transaction open: what the steps write goes
    // with the run's abort.
    Bank bank;
    Items it = savings_items("01");
    cash_kind(it);
    bank.put_row(row(it, "01", "2", "1000.00"));
    // With a transaction already open the steps must neither commit nor open one of their own. If
    // either committed, its records would outlive the abort below.
    ASSERT_EQ(rm::begin_transaction(bank.ca()), rm::kOk);
    bank.journal_step(it);
    bank.unit_rows(it);
    // Both steps report success inside the open transaction, so the empty files afterwards are due
    // to the abort and not to a failure.
    EXPECT_EQ(bank.flag(), "0") << bank.message();
    ASSERT_EQ(rm::abort_transaction(bank.ca()), rm::kOk);
    EXPECT_TRUE(bank.journal_lines().empty());
    EXPECT_TRUE(bank.ledger_copies().empty());
    EXPECT_TRUE(bank.totals().empty());
    EXPECT_TRUE(bank.units().empty());
    EXPECT_TRUE(bank.counters().empty());

    // Called alone, each keeps its own work.
    bank.journal_step(it);
    bank.unit_rows(it);
    EXPECT_EQ(bank.flag(), "0") << bank.message();
    EXPECT_EQ(bank.journal_lines().size(), 1u);
    // The row of 1000.00 is split by the unit amount of 500.00 that the items carry, which gives
    // two units.
    EXPECT_EQ(bank.units().size(), 2u);
}

}  // namespace
}  // namespace vq::postings_kit
