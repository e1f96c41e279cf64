// The settlement's vouchers: the voucher line, the end-phase cases with
// the module-code step, the savings cancellation, the early settlement,
// the dormancy reversal, the origin letter of the automatic close, the
// account update of groups "004" and "010", and the journal as a person
// lists it.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "testkit/expected_output.h"
#include "layouts/decimal.h"
#include "procedures/integra_log.h"
#include "procedures/operation_voucher.h"
#include "settlement_kit.h"

namespace vq::settlement_kit {
namespace {

namespace line = voucher::operation_line;

// Runs one settlement per scenario and reads the resulting voucher lines back from the journal. A
// test builds a Bank and matching Items, changes the fields its case turns on, queues pending rows
// with put_row and then calls settle, which updates those same Items, so the block, account and
// operation can be inspected afterwards too. Setup has to come before settle. Module, scheme and
// routine codes are read from the journal record; amounts, texts and ledger accounts from the
// voucher line it carries.
Decimal dec(const char* s) { return Decimal::parse(s); }

// Placed in the common area as the calling program's name. Groups "004" and "010" derive the
// voucher reference from it, and group "010" the movement's description as well.
constexpr const char* kCaller = "12345678-90-1234-5678-901234567890";
// The 17-digit account key 00101000000001235 split 3-3-3-7-1. A change to the kit's account has to
// be followed here and in the plain key checked below.
const std::string kEditedAccount = "001-010-000-0000123-5";

std::string arg(const journal::Record& e, const auto& field) { return std::string(field.get(e)); }

TEST(SettlementVouchers, TheLineCarriesTheOperationTheAccountAndTheStamps) {
    Bank bank;
    Items it = savings_items("05");
    // Set before settle to show that the caller's item number does not reach the line: the
    // start-up blanks the field and the line gets ten zeros.
    block::item_number.set(it.block, "12AB");
    bank.put_row(row(it, "05", "2", "100.00"));
    bank.settle(it);
    ASSERT_EQ(bank.flag(), "0") << bank.message();
    const auto lines = bank.voucher_lines();
    ASSERT_EQ(lines.size(), 1u);
    const voucher::Line l = line_record(lines[0]);
    EXPECT_EQ(line::institution_code.get(l), "0001");
    EXPECT_EQ(line::currency_code.get(l), "000");
    EXPECT_EQ(line::office.get(l), "001");
    EXPECT_EQ(line::second_office_code.get(l), "002");
    EXPECT_EQ(line::voucher_field_2.get(l), "B01");
    EXPECT_EQ(line::voucher_field_3.get(l), "C01");
    EXPECT_EQ(line::process_date.text(l), kProcessDate);
    EXPECT_EQ(line::voucher_field_1.get(l), "A");
    EXPECT_EQ(line::operation_number.get(l), "000001");
    EXPECT_EQ(line::ledger_account.str(l), "2111010100");
    EXPECT_EQ(line::zeros_64.get(l), "0000");
    EXPECT_EQ(line::indicator.get(l), "2");
    EXPECT_EQ(line::text.get(l), kEditedAccount + std::string(14, ' '));
    EXPECT_EQ(line::amount.get(l), dec("100.00"));
    // Compared as raw bytes because the sign nibble matters: this is a packed zero ending in 0x0f,
    // which a numeric comparison would not tell from one ending in 0x0c. The explicit length is
    // needed since the literal starts with a NUL.
    EXPECT_EQ(text(fld::bytes_of(line::second_amount, l.span())),
              std::string("\x00\x00\x00\x00\x00\x00\x00\x0f", 8));
    EXPECT_EQ(line::zeros_120.get(l), "0000");
    EXPECT_EQ(line::reference.get(l), std::string(24, '0'));
    EXPECT_EQ(line::item_count.get(l), "000");
    EXPECT_EQ(line::item_number.get(l), "0000000000") << "the block's item field is blank after the start-up";
    EXPECT_EQ(line::user_number.num(l), 42);
    EXPECT_EQ(line::account_key.get(l), "0010100000000123" "5");
    EXPECT_EQ(line::blanks_203.get(l), std::string(23, ' '));
    EXPECT_EQ(line::operation_part.get(l), "001005005050OPERACION 05             ");
    EXPECT_EQ(line::station_number.num(l), 7);
    EXPECT_EQ(line::posting_date.num(l), 20240516);
    EXPECT_EQ(line::kind_byte.get(l), "2");
    EXPECT_EQ(line::posting_time.num(l), 10203040);
    EXPECT_EQ(arg(lines[0], journal::code), "0100");
    EXPECT_EQ(arg(lines[0], journal::code_again), "0100");
    EXPECT_EQ(arg(lines[0], journal::argument_8), "OFICINA PRINCIPAL        ");
    EXPECT_EQ(arg(lines[0], journal::voucher_routine), "OPERCBTE");
}

// The cases of the end phase, first match wins, with what the module-code
// step makes of the module codes and the reference for groups "004" and
// "010" (the caller's reference in the common area).
TEST(SettlementVouchers, EndPhaseCaseTable) {
    // ledgers and modules run in parallel, one entry per expected line. The journal is checked
    // against the length of ledgers alone, so modules must be just as long or modules[i] reads
    // past its end.
    struct Case {
        const char* code;
        const char* group;
        const char* definition;  // code 4 + variant
        const char* indicator;   // the operation's
        const char* row_amount;
        std::vector<std::string> ledgers;  // per line: "C" category, "" blank
        const char* line_indicator;
        std::vector<std::string> modules;  // argument 7 per line
        const char* second_module;
        const char* reference;
    };
    const std::string ref004 = "123456789012345678901234";
    // Group "010" keeps the eight digits before the first hyphen of kCaller and fills up with
    // zeros; group "004" above drops the hyphens and keeps the first 24 digits.
    const std::string ref010 = "12345678" + std::string(16, '0');
    const std::string zeros(24, '0');
    // Code "20" yields two lines, the second with a blank ledger account and a module code of its
    // own. An amount of zero or below yields none, so those rows leave the line columns empty. The
    // reference pointers refer into the strings above, which therefore have to outlive the table.
    const Case cases[] = {
        {"05", "004", "05050", "2", "10.00", {"C"}, "2", {"OCOP"}, "OAHO", ref004.c_str()},
        {"04", "004", "05040", " ", "10.00", {"C"}, "2", {"XXXX"}, "OAHO", ref004.c_str()},
        {"01", "010", "05010", "1", "10.00", {"C"}, "2", {"XXXX"}, "XXXX", ref010.c_str()},
        {"05", "010", "05050", "2", "10.00", {"C"}, "2", {"OCOP"}, "OAHO", ref010.c_str()},
        {"06", "001", "05060", "1", "10.00", {"C"}, "1", {"OAHO"}, "OAHO", zeros.c_str()},
        {"05", "001", "09949", "2", "10.00", {"C"}, "2", {"XXXX"}, "OAHO", zeros.c_str()},
        {"20", "001", "05200", "1", "10.00", {"C", ""}, "1", {"XXXX", "OAHO"}, "OAHO", zeros.c_str()},
        {"05", "001", "05050", "2", "0.00", {}, "", {}, "", ""},
        {"02", "001", "05020", "1", "-1.00", {}, "", {}, "", ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string("code ") + k.code + " group " + k.group + " operation " + k.definition +
                     " amount " + k.row_amount);
        Bank bank;
        Items it = savings_items(k.code);
        operation::definition.set(it.operation, k.definition);
        operation::group.set(it.operation, k.group);
        operation::debit_credit_indicator.set(it.operation, k.indicator);
        ca::calling_program_name.set(bank.ca(), kCaller);
        // Groups "004" and "010" make the settlement write the account itself, so it has to be
        // stored and read beforehand. The other groups share the setup.
        bank.put_and_read_account("OAHOA02", it.account);
        bank.put_row(row(it, k.code, "2", k.row_amount));
        bank.settle(it);
        ASSERT_EQ(bank.flag(), "0") << bank.message();
        const auto lines = bank.voucher_lines();
        ASSERT_EQ(lines.size(), k.ledgers.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const voucher::Line l = line_record(lines[i]);
            EXPECT_EQ(line::ledger_account.str(l), k.ledgers[i] == "C" ? "2111010100" : "") << "line " << i;
            EXPECT_EQ(line::indicator.get(l), k.line_indicator) << "line " << i;
            EXPECT_EQ(line::amount.get(l), dec(k.row_amount));
            EXPECT_EQ(line::reference.get(l), k.reference);
            EXPECT_EQ(arg(lines[i], journal::module_code), k.modules[i]) << "line " << i;
            EXPECT_EQ(arg(lines[i], journal::second_module_code), k.second_module);
            EXPECT_EQ(arg(lines[i], journal::code), "0100");
        }
        // One call per settlement, whatever the number of lines: two for code "20", none for the
        // zero and negative amounts.
        EXPECT_EQ(bank.calls_of("FCONR96"), 1);
    }
}

// Scheme 0410 makes the cancellation post the account's total and then two interest lines; with
// scheme 0000 the total stands alone. The total is 503.00 + 3.00 - 3.00 = 503.00 either way.
TEST(SettlementVouchers, SavingsCancellationCases) {
    struct Case {
        const char* interest;      // slot 2 left by the cancellation step
        const char* scheme;        // PRODUCT-RECORD 0x7c6
        std::vector<std::string> texts;
        std::vector<std::string> amounts;
    };
    const Case cases[] = {
        // The account's total: the rows (503.00 and 3.00) less the interest.
        {"3.00", "0410", {kEditedAccount, "ABONO INTERESES", "ABONO INTERESES"}, {"503.00", "3.00", "3.00"}},
        {"3.00", "0000", {kEditedAccount}, {"503.00"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string("scheme ") + k.scheme);
        Bank bank;
        Items it = savings_items("03");
        product::interest_credit_scheme.set(it.product, dec(k.scheme));
        // Slot 2 is what gets taken off the sum of the rows, so it has to match the queued
        // interest row; another value would move the amount of the first line.
        block::slot<2>.set(it.block, dec(k.interest));
        block::slot<17>.set(it.block, dec("500.00"));
        pending::Record interest = row(it, "01", "0", k.interest);
        pending::description.set(interest, "INTERESES");
        bank.put_row(row(it, "03", "2", "503.00"));
        bank.put_row(interest);
        bank.settle(it);
        ASSERT_EQ(bank.flag(), "0") << bank.message();
        const auto lines = bank.voucher_lines();
        ASSERT_EQ(lines.size(), k.texts.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const voucher::Line l = line_record(lines[i]);
            EXPECT_EQ(line::text.str(l), k.texts[i]);
            EXPECT_EQ(line::amount.get(l), dec(k.amounts[i].c_str()));
        }
        // The two interest lines share text and amount, so the module code and the ledger account
        // tell them apart: "XXXX" first, then "OAHO" with no ledger account.
        if (lines.size() == 3) {
            EXPECT_EQ(arg(lines[1], journal::code), "0410");
            EXPECT_EQ(arg(lines[1], journal::module_code), "XXXX");
            EXPECT_EQ(arg(lines[2], journal::module_code), "OAHO");
            // Looks at the bytes of the line directly, so that a field filled with zeros or NULs
            // does not pass for a blank one.
            EXPECT_EQ(line_of(lines[2]).substr(line::ledger_account.offset, 30), std::string(30, ' '));
        }
        EXPECT_EQ(block::slot<3>.get(it.block), block::slot<1>.get(it.block));
        EXPECT_EQ(account::held_amount.get(it.account), dec("0.00"));
    }

    // A total equal to the interest still posts its line, of zero.
    Bank bank;
    // The interest row stands alone here, so the total is 3.00 - 3.00 = 0.00. Unlike the zero row
    // of the end-phase table, which posts nothing, the cancellation still writes its line.
    Items it = savings_items("03");
    block::slot<2>.set(it.block, dec("3.00"));
    block::slot<17>.set(it.block, dec("0.00"));
    pending::Record interest = row(it, "01", "0", "3.00");
    pending::description.set(interest, "INTERESES");
    bank.put_row(interest);
    bank.settle(it);
    ASSERT_EQ(bank.flag(), "0") << bank.message();
    const auto lines = bank.voucher_lines();
    ASSERT_FALSE(lines.empty());
    const voucher::Line l = line_record(lines[0]);
    EXPECT_EQ(line::text.str(l), kEditedAccount);
    EXPECT_EQ(line::amount.get(l), dec("0.00"));
}

// Runs the same early settlement with an amount and with zero. For 12.00 four lines of 12.00 come
// out, in two pairs of an "XXXX" line with a ledger account and an "OAHO" line without one; for
// 0.00 nothing is posted.
TEST(SettlementVouchers, EarlySettlementPostsFourLines) {
    for (const char* amount : {"12.00", "0.00"}) {
        Bank bank;
        Items it = fixed_term_items("18");
        account::accrued_interest.set(it.account, dec("20.00"));
        bank.put_row(row(it, "18", "2", amount));
        // The sub-type "3" row supplies the interest that is taken off the accrued interest: 20.00
        // - 12.00 = 8.00, or an unchanged 20.00 for the zero amount.
        pending::Record interest = row(it, "01", "3", amount);
        bank.put_row(interest);
        bank.settle(it);
        ASSERT_EQ(bank.flag(), "0") << bank.message();
        EXPECT_EQ(block::slot<1>.get(it.block), dec(amount));
        EXPECT_EQ(account::accrued_interest.get(it.account), dec("20.00") - dec(amount))
            << "the interest less slot 3";
        const auto lines = bank.voucher_lines();
        if (dec(amount).is_zero()) {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        ASSERT_EQ(lines.size(), 4u);
        const char* ledgers[] = {"2111010100", "", "2111010100", ""};
        const char* indicators[] = {"2", "2", "2", "1"};
        const char* modules[] = {"XXXX", "OAHO", "XXXX", "OAHO"};
        const char* schemes[] = {"0100", "0100", "0100", "0410"};
        for (std::size_t i = 0; i < 4; ++i) {
            const voucher::Line l = line_record(lines[i]);
            EXPECT_EQ(line::ledger_account.str(l), ledgers[i]) << i;
            EXPECT_EQ(line::indicator.get(l), indicators[i]) << i;
            EXPECT_EQ(line::amount.get(l), dec(amount));
            EXPECT_EQ(arg(lines[i], journal::module_code), modules[i]) << i;
            EXPECT_EQ(arg(lines[i], journal::code), schemes[i]) << i;
        }
        // The fourth line goes out under scheme "0410". Unless the scheme were put back, the
        // caller's operation record would come out of the settlement changed.
        EXPECT_EQ(operation::voucher_scheme.text(it.operation), "0100") << "put back after the fourth line";
    }
}

// A dormant account returns to the active ledger accounts of its category
// before any row: the balance leaves the dormant account and enters the
// active one, on the process date, with the scheme's start value.
TEST(SettlementVouchers, DormancyReversal) {
    // The account opens with 500.00 and the deposit is 10.00. The reversal lines carry 500.00 and
    // not 510.00, which shows that they are posted ahead of the row.
    Bank bank;
    Items it = savings_items("05");
    account::category.set(it.account, "3");
    bank.put_row(row(it, "05", "2", "10.00"));
    bank.settle(it);
    ASSERT_EQ(bank.flag(), "0") << bank.message();
    EXPECT_EQ(account::category.get(it.account), "1");
    const auto lines = bank.voucher_lines();
    ASSERT_EQ(lines.size(), 3u);
    const char* ledgers[] = {"2111010400", "2111010200"};
    const char* indicators[] = {"1", "2"};
    for (std::size_t i = 0; i < 2; ++i) {
        const voucher::Line l = line_record(lines[i]);
        EXPECT_EQ(line::ledger_account.str(l), ledgers[i]);
        EXPECT_EQ(line::indicator.get(l), indicators[i]);
        EXPECT_EQ(line::text.str(l), "REVERSION INMOVILIZADA");
        EXPECT_EQ(line::amount.get(l), dec("500.00"));
        // Ordinary lines take the system date as their posting date, 20240516 in this kit; the
        // reversal takes the process date, one day earlier.
        EXPECT_EQ(line::posting_date.num(l), 20240515) << "the process date";
        EXPECT_EQ(line::kind_byte.get(l), "2");
        EXPECT_EQ(arg(lines[i], journal::module_code), "XXXX");
        EXPECT_EQ(arg(lines[i], journal::code), "0000") << "no case has set the scheme yet";
    }
    // The deposit's own line takes the active ledger account of category "1".
    EXPECT_EQ(line_of(lines[2]).substr(line::ledger_account.offset, 10), "2111010200");
}

// The origin letter of the block chooses the voucher routine; the
// automatic close writes "Z" into the caller's block, and a blank letter
// passes as it is.
TEST(SettlementVouchers, OriginLetterOfTheVoucher) {
    // letter is what the caller's block holds on entry and letter_after what settle leaves there,
    // so the table checks the write into the block as well as the routine chosen.
    struct Case {
        bool automatic_close;
        const char* letter;
        const char* letter_after;
        const char* routine;
    };
    for (const Case& k : {Case{true, "V", "Z", "FCONCBTE"}, Case{false, " ", " ", "OPERCBTE"},
                          Case{false, "V", "V", "OPERCBTE"}}) {
        SCOPED_TRACE(std::string(k.automatic_close ? "automatic close" : "teller") + " letter '" + k.letter + "'");
        Bank bank(k.automatic_close);
        Items it = savings_items("05");
        block::origin_letter.set(it.block, k.letter);
        bank.put_row(row(it, "05", "2", "10.00"));
        bank.settle(it);
        ASSERT_EQ(bank.flag(), "0") << bank.message();
        EXPECT_EQ(block::origin_letter.get(it.block), k.letter_after);
        const auto lines = bank.voucher_lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(arg(lines[0], journal::voucher_routine), k.routine);
    }
}

// Groups "004" and "010": the account is written by the settlement,
// stamped with the system date and time and imaged as the account
// routine's, under "OPERT01", also when the accounting close's copy is
// the file of the call.
TEST(SettlementVouchers, GroupsOfOtherModulesWriteTheAccount) {
    for (const char* routine : {"OAHOA02", "OAHOA110"}) {
        SCOPED_TRACE(routine);
        Bank bank;
        Items it = savings_items("05");
        operation::group.set(it.operation, "010");
        ca::calling_program_name.set(bank.ca(), kCaller);
        // This process code makes "OAHOA110" the account file of the call, so it is set before the
        // account is stored there and read.
        if (std::string(routine) == "OAHOA110") ca::calling_process_code.set(bank.ca(), "FCoNT131");
        bank.put_and_read_account(routine, it.account);
        bank.put_row(row(it, "05", "2", "10.00"));
        bank.settle(it);
        ASSERT_EQ(bank.flag(), "0") << bank.message();
        const auto stored = bank.records(routine);
        ASSERT_EQ(stored.size(), 1u);
        // Compares the stored record byte for byte with the caller's account area, so the balance
        // and stamps checked next on the area are in the file too.
        EXPECT_EQ(stored[0], text(it.account.span()));
        EXPECT_EQ(account::balance.get(it.account), dec("510.00"));
        EXPECT_EQ(account::stamp_date.num(it.account), 20240516);
        EXPECT_EQ(account::stamp_time.num(it.account), 10203040);
        // Searched under "OAHOA02" in both passes: the image names the account routine even when
        // the record went to "OAHOA110".
        const auto images = images_of(bank, "OAHOA02");
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0].substr(integra::change_kind.offset, 2), "01");
        EXPECT_EQ(images[0].substr(integra::program_id.offset, 10), "OPERT01   ");
        // The movement's description is the caller's reference.
        EXPECT_EQ(movement::description.get(bank.movements()[0]), "12345678                 ");
    }
}

// The journal as "varq-host journal" lists it: the voucher lines and the
// closes of one deposit.
TEST(SettlementVouchers, TheJournalListsTheVoucher) {
    Bank bank;
    Items it = savings_items("20");
    // Code "20" with indicator "1" is the end-phase case of two lines, so the listing has more
    // than one voucher line to show.
    operation::debit_credit_indicator.set(it.operation, "1");
    bank.put_row(row(it, "20", "2", "25.00"));
    bank.settle(it);
    ASSERT_EQ(bank.flag(), "0") << bank.message();
    // The lister works on the bank's root directory, so it shows what the settlement left on disk.
    // The path is quoted in case it contains spaces.
    const testkit::HostRun run = testkit::run_host("journal --root '" + bank.root().string() + "'");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EXPECTED_OUTPUT(run.out, "operations/settlement_journal.txt");
}

}  // namespace
}  // namespace vq::settlement_kit
