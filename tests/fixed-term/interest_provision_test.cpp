// The interest provision run OAHOT36A "PROVISION DE INTERESES".
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "testkit/expected_output.h"
#include "layouts/common_area.h"
#include "layouts/edited.h"
#include "layouts/operations_module_records.h"
#include "layouts/side_records.h"
#include "layouts/system_records.h"
#include "modules/accounting/journal.h"
#include "modules/system/catalogue.h"
#include "platform/host/clock.h"
#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"
#include "procedures/voucher_posting.h"
#include "statements/listings_kit.h"

using namespace vq;
using namespace vq::listings_test;

namespace {

// Runs the interest provision program against a small in-memory-style bank of deposits and checks
// what it leaves behind: the printed report, the provision rows in OAHOA82, the voucher journal,
// the operation counter and the flags in the common area. A test builds a Bank, loads accounts and
// products into it, calls the program through run_provision, and then reads the results back
// through reversal_rows, journal_entries and column. The expected figures are tied to each other
// by formula and not typed in, because the interest itself comes from the engine that works on the
// schedule rows. Setup has to be complete before a failure is injected or the program is called,
// since setup uses the same files and operations as the run.
constexpr const char* kProcessDate = "20241115";

// Borrows the string's storage without copying, so the string must outlive the view. The callers
// pass map entries and loop variables that stay alive while the fields are read.
fld::CBytes bytes(const std::string& s) { return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}; }

// The fixed start date and term agree with the maturity most callers pass: 360 days after 20240517
// is 20250512. The next period end, 20241116, is one day after the process date, so the current
// period is still open when the provision runs. A caller needing another case changes the returned
// record before inserting it.
account::Record deposit(const char* office, const char* product, long number, const char* balance,
                        const char* maturity) {
    account::Record a = make_account(office, product, "000", number, balance);
    account::maturity_date.set(a, std::stoll(maturity));
    account::accrual_start_date.set(a, std::int64_t{20240517});
    account::term_days.set(a, std::int64_t{360});
    account::account_rate.set(a, d("6.25000"));
    account::interest_period.set(a, std::int64_t{30});
    account::next_period_end_date.set(a, std::int64_t{20241116});
    return a;
}

// Builds the provision row an earlier run would have left for this account. The key is copied from
// the account, so any change to the account's key fields must be made before this call. One date
// serves as both the provision date and the stamp date.
interest_reversal::Record reversal(const account::Record& a, const char* date, const char* amount) {
    interest_reversal::Record r;
    interest_reversal::account_key.set(r, account::key.get(a));
    interest_reversal::last_provision_date.set(r, std::stoll(date));
    interest_reversal::provisioned_interest.set(r, d(amount));
    interest_reversal::stamp_user.set(r, std::int64_t{1});
    interest_reversal::stamp_station.set(r, std::int64_t{1});
    interest_reversal::stamp_time.set(r, std::int64_t{0});
    interest_reversal::stamp_marker.set(r, "1");
    interest_reversal::stamp_date.set(r, std::stoll(date));
    return r;
}

// The scheme goes in as a number, so "0123" is handed to the field as 123 and "0000" as 0; the
// leading zeros seen later in the journal come from the field's fixed width.
product::Record provision_product(const char* code, const char* scheme, const char* text) {
    product::Record p = make_product(code, "000", '1', "6.0000", "01", text);
    product::provision_reversal_scheme.set(p, std::stoll(scheme));
    product::posting_flag.set(p, "P");
    return p;
}

// The account with its schedule rows, as the schedule rebuild writes them
// for its term.
void open_deposit(Bank& bank, const account::Record& a) {
    // The account is stored before the schedule routine is called for it. An ASSERT leaves just
    // the function it stands in, which is why the helpers that use it return void; the calling
    // test goes on after a failure here.
    bank.insert("OAHOA02", a);
    // The routine receives writable areas, so it is given a local copy. Whatever it changes there
    // does not reach the caller's record, which is used again for the settled row and the
    // provision row.
    account::Record area = a;
    product_class::Record class_area = make_class(std::string(account::product.get(a)).c_str(), "02", "");
    host::call("OAHOR210", {bank.ca().area(), call_args::area(area.bytes), call_args::area(class_area.bytes)});
    host::cancel("OAHOR210");
    ASSERT_EQ(ca::error_flag.get(bank.ca()), "0") << ca::message_text.get(bank.ca());
}

// The account's first schedule row with interest settled on it.
void settle_first_row(Bank& bank, const account::Record& a, const char* paid) {
    schedule::Record row;
    schedule::account_key.set(row, account::key.get(a));
    // Due date 0 sorts before a real date, so a greater-or-equal read on this key lands on the
    // account's earliest row. The rows must already exist, so open_deposit has to come first: the
    // key of the row found is not compared with the account's.
    schedule::due_date.set(row, std::int64_t{0});
    ASSERT_EQ(testkit::call_routine(bank.ca(), "OAHOA87", rm::kGetGreaterOrEqual, row.span()), 0);
    schedule::interest_paid.set(row, d(paid));
    // A Btrieve update acts on the record the preceding read positioned on, so nothing may read
    // this file between the two calls. The same buffer is written back, which keeps the other
    // fields of the row as they were read.
    ASSERT_EQ(testkit::call_routine(bank.ca(), "OAHOA87", rm::kUpdate, row.span()), 0);
}

// Office "001" with its record and accounting office "101", office "002"
// without.  Fixed-term product "002" posts with scheme "0123", fixed-term
// product "004" posts nothing ("0000"), savings product "001".
void load_fixture(Bank& bank) {
    // The office record gives the vouchers an office name and an accounting office. Only "001"
    // gets one, so the deposits of office "002" exercise the fallback in the same run.
    office::Record o;
    office::institution_code.set(o, kInstitution);
    office::office_code.set(o, "001");
    office::name.set(o, "AGENCIA MIRAFLORES");
    office::accounting_office.set(o, "101");
    std::string error;
    ASSERT_TRUE(sys::put_configuration_record('C', "SCONA05", o.span(), &error)) << error;
    bank.insert("OAHOA01", make_product("001", "000", '1', "2.0000", "01", "AHORRO SOLES"));
    bank.insert("OAHOA01", provision_product("002", "0123", "PLAZO FIJO SOLES"));
    bank.insert("OAHOA01", provision_product("004", "0000", "PLAZO FIJO ESPECIAL"));
    bank.insert("OAHOA50", make_class("001", "01", "AHORRO CORRIENTE"));
    bank.insert("OAHOA50", make_class("002", "02", "DEPOSITOS A PLAZO FIJO"));
    bank.insert("OAHOA50", make_class("004", "02", "PLAZO FIJO ESPECIAL"));

    // The class of product "001" is "01" while the deposit products have "02". The voucher test
    // finds no group for this account.
    bank.insert("OAHOA02", make_account("001", "001", "000", 20, "900.00"));  // savings
    // With a provision of yesterday and interest settled on its first row.
    account::Record a1 = deposit("001", "002", 1, "10000.00", "20250512");
    account::holder_name.set(a1, "QUISPE MAMANI ANA MARIA DEL ROSARIO DE LOS ANGELES");
    // The hold must not disturb the balance column: the later check expects 10000.00 plus the
    // accumulated interest, with no 500.00 taken off.
    account::held_amount.set(a1, d("-500.00"));
    open_deposit(bank, a1);
    // Settling comes after open_deposit, which creates the row. Together with the provision of
    // 100.00 inserted next, it makes this the one account where both P and S take part in the
    // formula.
    settle_first_row(bank, a1, "20.00");
    bank.insert("OAHOA82", reversal(a1, "20241114", "100.00"));
    // Without a provision row: P 0, a row inserted.
    open_deposit(bank, deposit("001", "002", 2, "5000.00", "20250512"));
    // Matured before the process date and the last provision: listed, kept.
    account::Record a3 = deposit("001", "002", 3, "2000.00", "20241101");
    open_deposit(bank, a3);
    bank.insert("OAHOA82", reversal(a3, "20241110", "75.00"));
    account::Record advance = deposit("001", "002", 4, "3000.00", "20250512");
    // The period 9999 marks the case to be skipped. The account is inserted directly, without
    // schedule rows, and the tests check that no provision row appears under its number.
    account::interest_period.set(advance, std::int64_t{9999});
    bank.insert("OAHOA02", advance);  // interest paid in advance: passed over
    // Key order puts this group between the two that post, so the run has to carry its operation
    // number across a group without a voucher.
    open_deposit(bank, deposit("001", "004", 6, "4000.00", "20250512"));  // no voucher
    open_deposit(bank, deposit("002", "002", 5, "6000.00", "20250512"));  // office without record
    account::Record other = deposit("001", "002", 9, "7000.00", "20250512");
    // The institution leads the account key, so this record sorts after those of the institution
    // being run even though its office and product match the first group.
    account::institution.set(other, "0002");
    bank.insert("OAHOA02", other);  // another institution: the walk ends before it
}

// Page lengths and heading texts are read from the common area, so they are set before the run.
// Tests that do not compare the report can load their own records and leave this out.
void prepare(Bank& bank) {
    ca::wide_lines_per_page.set(bank.ca(), std::int64_t{60});
    ca::narrow_lines_per_page.set(bank.ca(), std::int64_t{60});
    ca::run_description.set(bank.ca(), "PROVISION DIARIA");
    ca::institution_name.set(bank.ca(),
                             "CAJA MUNICIPAL DE AHORRO Y CREDITO DE DEMOSTRACION S.A. - OFICINA CENTRAL DE OPERACIONES");
    load_fixture(bank);
}

// The return code is passed on, but the tests judge the outcome by the error flag and message in
// the common area. The cancel after the call keeps one run's program state from serving the next.
int run_provision(Bank& bank) {
    const int rc = host::call("OAHOT36A", {bank.ca().area()});
    host::cancel("OAHOT36A");
    return rc;
}

// The map key is the eight characters at offset 13 of the row: the account number and its check
// character, so account 1 is "00000011". Office and product are not part of it, so fixture
// accounts need distinct numbers; with a duplicate the later row would replace the earlier one.
std::map<std::string, std::string> reversal_rows(Bank& bank) {
    std::map<std::string, std::string> out;
    for (const std::string& r : bank.records("OAHOA82", interest_reversal::kSize)) out[r.substr(13, 8)] = r;
    return out;
}

// The result points into the journal record, so that record must stay alive while the line is
// read. Do not pass a temporary.
fld::CBytes line_of(const journal::Record& e) { return journal::voucher_line.span(fld::CBytes(e)); }

// Copies the records out in walk order, so they can be examined after the walk ends. The exact
// lists the tests compare require a journal that holds nothing from an earlier case.
std::vector<journal::Record> journal_entries() {
    std::vector<journal::Record> out;
    journal::walk('C', [&](const journal::Record& e) { out.push_back(e); });
    return out;
}

// The amount that ends at `last` on the line of the account.
Decimal column(const std::string& text, const std::string& account, std::size_t last) {
    const std::size_t at = text.find(account);
    // An account missing from the report gives a negative marker and not zero, because zero is a
    // legitimate amount for a blank column and would match an expected P of 0.00.
    if (at == std::string::npos) return Decimal(-999999, 2);
    // On a last line without a newline the find gives npos; substr then cuts the oversized length
    // at the end of the text.
    const std::size_t line_end = text.find('\n', at);
    std::string line = text.substr(at, line_end - at);
    // Positions count from the first character of the account number, not from the start of the
    // line. Padding to 230 keeps substr from throwing when a printed line is short. The field is
    // the 18 characters ending at `last`: for 218 that is positions 201 to 218.
    line.resize(230, ' ');
    std::string field = line.substr(last - 17, 18);
    // Thousands separators and padding go before parsing, so "   10,000.00" becomes "10000.00". A
    // field left empty counts as zero.
    field.erase(std::remove(field.begin(), field.end(), ','), field.end());
    field.erase(std::remove(field.begin(), field.end(), ' '), field.end());
    return field.empty() ? Decimal(0, 2) : d(field.c_str());
}

TEST(InterestProvision, ReportReadsAsExpected) {
    // The clock is pinned because the expected text has to be the same on each run; the process
    // date alone does not fix the time of day.
    host::fix_clock(kProcessDate, "21300000");
    Bank bank(kProcessDate);
    prepare(bank);
    run_provision(bank);
    host::release_clock();
    EXPECT_EQ(ca::error_flag.get(bank.ca()), "0") << ca::message_text.get(bank.ca());
    EXPECT_EXPECTED_OUTPUT(bank.spooled(1), "fixed-term/interest_provision.txt");
    EXPECT_EQ(bank.run_log("OAHOT36A").size(), 1u);
    EXPECT_TRUE(ca::context_word.get(bank.ca()).find_first_not_of(' ') == std::string_view::npos)
        << "the caller's context word is put back";
}

TEST(InterestProvision, PracticeModeShowsInTheHeadingOnly) {
    host::fix_clock(kProcessDate, "21300000");
    host::SessionOptions o;
    o.run_mode = '2';
    Bank bank(kProcessDate, o);
    prepare(bank);
    run_provision(bank);
    // The clock is released before the first ASSERT of this test. A failing ASSERT returns at once
    // and would otherwise leave the fixed time in force for later tests.
    host::release_clock();
    ASSERT_EQ(ca::error_flag.get(bank.ca()), "0") << ca::message_text.get(bank.ca());
    std::string expected = testkit::read_file(std::string(VARQ_FIXTURES) + "/fixed-term/interest_provision.txt");
    // The expected text is derived from the normal report, so the heading mark must be the one
    // difference. The pattern is the second half of the 88-character institution name, 44
    // characters, which is also the step past each match. "PRACTICAS" overwrites nine characters
    // 124 positions after the match begins, so the line keeps its length.
    for (std::size_t at = 0; (at = expected.find("RACION S.A. - OFICINA CENTRAL DE OPERACIONES", at)) != std::string::npos;
         at += 44)
        expected.replace(at + 124, 9, "PRACTICAS");
    EXPECT_EQ(bank.spooled(1, '2'), expected);
}

// N = I - (P - S), A = I, B = balance + A, with and without a provision row;
// A is what the run keeps.
TEST(InterestProvision, NewProvisionAccumulatedAndBalance) {
    host::fix_clock(kProcessDate, "21300000");
    Bank bank(kProcessDate);
    prepare(bank);
    run_provision(bank);
    host::release_clock();
    ASSERT_EQ(ca::error_flag.get(bank.ca()), "0") << ca::message_text.get(bank.ca());
    const std::string text = bank.spooled(1);
    const auto rows = reversal_rows(bank);
    struct Case {
        const char* account;
        const char* number;  // account number and check character
        const char* balance;
        const char* previous;
        bool stored;
    };
    const Case cases[] = {
        {"001-002-000-00001-1", "00000011", "10000.00", "100.00", true},
        {"001-002-000-00002-2", "00000022", "5000.00", "0.00", true},
        {"001-002-000-00003-3", "00000033", "2000.00", "75.00", false},
    };
    // S as the rows stand after the engine: accrued less settled over the
    // pending rows begun by the process date with something settled.
    std::map<std::string, Decimal> settled;
    // Read after the run, because the engine updates these rows and S must use the figures it
    // left. Dates are compared as text, which works for fixed-width year-month-day values. For
    // instance, a row with 50.00 accrued and 20.00 settled adds 30.00 to S.
    for (const std::string& r : bank.records("OAHOA87", schedule::kSize)) {
        const fld::CBytes row = bytes(r);
        const Decimal paid = schedule::interest_paid.get(row);
        if (schedule::is_pending(row) && paid.signum() > 0 && schedule::period_start_date.text(row) <= kProcessDate)
            settled[r.substr(13, 8)] += schedule::period_interest.get(row) - paid;
    }
    // Without this check a missing S would go unnoticed, since the loop below takes zero for an
    // account that is not in the map.
    EXPECT_TRUE(settled.count("00000011")) << "the settled row counts";
    for (const Case& c : cases) {
        // Offsets of the last digit of P, N, A and B, counted from the account number. They follow
        // the report layout and must move with it.
        const Decimal p = column(text, c.account, 149);
        const Decimal n = column(text, c.account, 179);
        const Decimal a = column(text, c.account, 198);
        const Decimal b = column(text, c.account, 218);
        EXPECT_EQ(p, d(c.previous)) << c.account;
        const Decimal s = settled.count(c.number) ? settled.at(c.number) : Decimal(0, 2);
        // With P 100.00 and S 30.00, N would be A less 70.00. The second account has P 0.00 and no
        // settled row, so its N equals A; the third has P 75.00.
        EXPECT_EQ(n, a - (d(c.previous) - s)) << c.account;
        EXPECT_EQ(b, d(c.balance) + a) << c.account;
        // The formulas would also hold if the engine had produced nothing, so a non-zero A is
        // required separately.
        EXPECT_FALSE(a.is_zero()) << c.account << ": the engine's interest";
        ASSERT_TRUE(rows.count(c.number)) << c.account;
        const fld::CBytes row = bytes(rows.at(c.number));
        // The stored amount is A itself: the old 100.00 is replaced, not increased by N. The
        // matured account takes the other branch and must show its old amount and date, although
        // its new figures are printed.
        if (c.stored) {
            EXPECT_EQ(interest_reversal::provisioned_interest.get(row), a) << c.account;
            EXPECT_EQ(interest_reversal::last_provision_date.text(row), kProcessDate) << c.account;
            EXPECT_EQ(interest_reversal::stamp_marker.get(row), "1") << c.account;
        } else {
            EXPECT_EQ(interest_reversal::provisioned_interest.get(row), d("75.00")) << c.account;
            EXPECT_EQ(interest_reversal::last_provision_date.text(row), "20241110") << c.account;
        }
    }
    EXPECT_EQ(rows.count("00000044"), 0u) << "interest paid in advance is passed over";
    EXPECT_EQ(text.find("00009-9"), std::string::npos) << "the walk ends at another institution";
}

// One voucher per posted group, with the run's one operation number; a
// product whose voucher code is "0000" posts nothing.
TEST(InterestProvision, OneVoucherPerGroupWithTheRunsNumber) {
    struct Case {
        const char* name;
        bool counter;  // an existing counter at 41
        std::int64_t number;
    };
    // Without a counter the run starts at 1; with 41 stored it takes 42. Each case has a Bank of
    // its own, so the first case's counter cannot reach the second.
    for (const Case& k : {Case{"no counter yet", false, 1}, Case{"counter at 41", true, 42}}) {
        host::fix_clock(kProcessDate, "21300000");
        Bank bank(kProcessDate);
        prepare(bank);
        if (k.counter) {
            operation_counter::Record counter;
            operation_counter::key.set(counter, "00010000024");
            operation_counter::last_number.set(counter, std::int64_t{41});
            operation_counter::stamp_user.set(counter, std::int64_t{1});
            operation_counter::stamp_station.set(counter, std::int64_t{1});
            operation_counter::stamp_time.set(counter, std::int64_t{0});
            // This stamp has a two-digit year, unlike the eight-digit stamp date of the provision
            // rows.
            operation_counter::stamp_date.set(counter, std::int64_t{241114});
            bank.insert("OPERA05", counter);
        }
        run_provision(bank);
        host::release_clock();
        ASSERT_EQ(ca::error_flag.get(bank.ca()), "0") << k.name << ": " << ca::message_text.get(bank.ca());
        const std::string text = bank.spooled(1);
        std::vector<std::string> kinds;
        std::vector<journal::Record> lines;
        int routine_closes = 0;
        for (const journal::Record& e : journal_entries()) {
            // The close that belongs to the voucher routine is counted apart, so the list below
            // holds just the voucher lines and their closes in the order they were written.
            if (journal::kind.equals(e, "F")) {
                ++routine_closes;
                continue;
            }
            // The eighth argument carries the office name padded to 25 characters. Office "002"
            // has no record, so its code stands in place of the name.
            kinds.push_back(std::string(journal::kind.get(e)) + " " + std::string(journal::code.get(e)) + " " +
                            std::string(journal::argument_8.get(e)));
            if (journal::kind.equals(e, "L")) lines.push_back(e);
        }
        // Groups: office 001 product 002 (posts), office 001 product 004
        // ("0000"), office 002 product 002 (posts).
        ASSERT_EQ(kinds, (std::vector<std::string>{"L 0123 AGENCIA MIRAFLORES       ",
                                                   "C 0123 AGENCIA MIRAFLORES       ",
                                                   "L 0123 002                      ",
                                                   "C 0123 002                      "}))
            << k.name;
        EXPECT_EQ(routine_closes, 1) << "the voucher routine's close at the close-down";
        // The group's total includes the matured account: its N is printed and posted even though
        // its provision row is left as it was.
        const Decimal group_n = column(text, "001-002-000-00001-1", 179) + column(text, "001-002-000-00002-2", 179) +
                                column(text, "001-002-000-00003-3", 179);
        for (const journal::Record& l : lines) {
            const fld::CBytes line = line_of(l);
            // Both vouchers must carry this number. The group between them posts nothing and does
            // not use up another one.
            EXPECT_EQ(voucher::voucher_number.num(line), k.number) << k.name;
            EXPECT_EQ(voucher::description.get(line), "PROVISION INTERES PLAZO FIJO       ");
            EXPECT_EQ(voucher::entry_kind.get(line), "2");
            EXPECT_EQ(voucher::accounting_date.text(line), kProcessDate);
            EXPECT_EQ(voucher::entry_class.get(line), "P");
            EXPECT_EQ(voucher::operation_code_block.get(line), "003000");
            // The key is zeros because the voucher stands for a whole group and not for one
            // account.
            EXPECT_EQ(voucher::account_key.get(line), "00000000000000000");
            EXPECT_EQ(voucher::posting_date.num(line), 20241115);
            EXPECT_EQ(voucher::posting_time.num(line), 21300000);
            EXPECT_EQ(voucher::second_description.get(line).substr(0, 35), voucher::description.get(line));
        }
        ASSERT_EQ(lines.size(), 2u);
        const fld::CBytes first = line_of(lines[0]);
        // Office code followed by accounting office: "001" and "101". Without an office record the
        // second half stays blank, as the second voucher shows.
        EXPECT_EQ(voucher::office_codes.get(first), "001101");
        EXPECT_EQ(voucher::amount.get(first), group_n) << "the group's total new provision";
        EXPECT_EQ(voucher::office_codes.get(line_of(lines[1])), "002   ");
        // The counter holds the number given.
        const auto counters = bank.records("OPERA05", operation_counter::kSize);
        // One record means an existing counter is updated in place. It ends at the number handed
        // out, 42 after 41, and not at the next free one.
        ASSERT_EQ(counters.size(), 1u);
        EXPECT_EQ(operation_counter::last_number.num(bytes(counters[0])), k.number) << k.name;
    }
}

// The first group posts nothing under a new counter: "000001" never reaches
// a voucher line, and the next posting group takes a fresh number.
TEST(InterestProvision, ANewCounterNumberThatPostsNothingIsNotReused) {
    // Product "004" sorts first and has scheme "0000", so number 1 is drawn by a group without a
    // voucher. Compare the fixture above, where the first group posts and a later group shares its
    // number.
    host::fix_clock(kProcessDate, "21300000");
    Bank bank(kProcessDate);
    bank.insert("OAHOA01", provision_product("004", "0000", "PLAZO FIJO ESPECIAL"));
    bank.insert("OAHOA01", provision_product("005", "0123", "PLAZO FIJO SOLES"));
    bank.insert("OAHOA50", make_class("004", "02", "PLAZO FIJO ESPECIAL"));
    bank.insert("OAHOA50", make_class("005", "02", "DEPOSITOS A PLAZO FIJO"));
    bank.insert("OAHOA02", deposit("001", "004", 1, "4000.00", "20250512"));
    bank.insert("OAHOA02", deposit("001", "005", 2, "5000.00", "20250512"));
    run_provision(bank);
    host::release_clock();
    ASSERT_EQ(ca::error_flag.get(bank.ca()), "0") << ca::message_text.get(bank.ca());
    std::vector<std::int64_t> numbers;
    for (const journal::Record& e : journal_entries())
        if (journal::kind.equals(e, "L")) numbers.push_back(voucher::voucher_number.num(line_of(e)));
    // Comparing the whole vector also proves that exactly one voucher line was written.
    EXPECT_EQ(numbers, (std::vector<std::int64_t>{2}));
}

// The origin letter of the vouchers, seen in the voucher routine the
// posting names for it: 'V', 'A' under the context word "FCONT304", 'Z'
// under the automatic-close marker.
TEST(InterestProvision, OriginLetter) {
    struct Case {
        const char* context;
        bool automatic_close;
        const char* routine;
    };
    // The third case sets both conditions and shows the precedence: the automatic close wins over
    // the context word.
    for (const Case& k : {Case{"", false, "OPERCBTE"}, Case{"FCONT304", false, "OCRECBTE"},
                          Case{"FCONT304", true, "FCONCBTE"}, Case{"", true, "FCONCBTE"}}) {
        host::SessionOptions o;
        o.automatic_close = k.automatic_close;
        Bank bank(kProcessDate, o);
        prepare(bank);
        // Set after prepare and just before the run, so the check further down compares against
        // the word the program was really given.
        ca::set_context(bank.ca(), k.context);
        run_provision(bank);
        ASSERT_EQ(ca::error_flag.get(bank.ca()), "0") << ca::message_text.get(bank.ca());
        EXPECT_TRUE(ca::context_is(bank.ca(), k.context)) << "the caller's context word is put back";
        int lines = 0;
        for (const journal::Record& e : journal_entries()) {
            if (!journal::kind.equals(e, "L")) continue;
            ++lines;
            EXPECT_EQ(journal::voucher_routine.get(e), k.routine) << k.context << " " << k.automatic_close;
        }
        // Guards the loop above, which would pass without checking anything if no voucher line had
        // been written.
        EXPECT_EQ(lines, 2) << k.context;
    }
}

// A failure rolls the running group back: its provision rows, its number
// and its voucher are not kept, the groups committed before stay, and the
// run ends with the flag and a message.
TEST(InterestProvision, AFailureRollsTheGroupBack) {
    // `skip` is how many matching calls succeed before the one that fails. The walk case lets five
    // reads through, so the failure falls after the first group has been completed.
    struct Case {
        const char* name;
        const char* file;
        int op;
        int skip;
        const char* message;
    };
    const Case cases[] = {
        {"provision row write", "OAHOA82", rm::kInsert, 0, "OAHOT36A: OAHOA82 funcion 00002 resultado 2"},
        {"account walk", "OAHOA02", rm::kGetNext, 5, "OAHOT36A: OAHOA02 funcion 00006 resultado 2"},
        {"counter", "OPERA05", rm::kInsert, 0, "OPERA05"},
        {"interest engine", "OAHOA87", rm::kUpdate, 0, "no se pudo actualizar el cronograma"},
    };
    for (const Case& k : cases) {
        host::fix_clock(kProcessDate, "21300000");
        Bank bank(kProcessDate);
        prepare(bank);
        const auto before = reversal_rows(bank);
        // Injected after prepare, because the fixture itself inserts into OAHOA82 and updates
        // OAHOA87 and would otherwise take the failure meant for the run.
        rm::inject_status(k.file, k.op, rm::kIoError, 1, k.skip);
        run_provision(bank);
        // Cleared before the files are read back, so that a leftover injection cannot affect the
        // checks or the next case.
        rm::clear_injections();
        host::release_clock();
        EXPECT_EQ(ca::error_flag.get(bank.ca()), "1") << k.name;
        EXPECT_NE(ca::message_text.get(bank.ca()).find(k.message), std::string_view::npos)
            << k.name << ": " << ca::message_text.get(bank.ca());
        const auto after = reversal_rows(bank);
        const std::string text = bank.spooled(1);
        // The string_view makes this a comparison of text; two plain character pointers would be
        // compared by address.
        if (std::string_view(k.name) == "account walk") {
            // The first group (office 001, product 002) was committed with
            // its voucher before the walk failed in the next one.
            EXPECT_NE(after.at("00000011"), before.at("00000011")) << k.name;
            EXPECT_NE(text.find("001-002-000-00001-1"), std::string::npos) << k.name;
            EXPECT_EQ(text.find("001-004-000-00006-6"), std::string::npos) << k.name;
        } else {
            // In these cases the failure falls in the first group, so nothing has been committed
            // and the complete row map must match the one taken before the run. The group's report
            // lines must be absent as well.
            EXPECT_EQ(after, before) << k.name << ": the database as before the group";
            EXPECT_EQ(text.find("00001-1"), std::string::npos) << k.name << ": no line of a rolled-back group";
            for (const journal::Record& e : journal_entries())
                EXPECT_FALSE(journal::kind.equals(e, "L")) << k.name;
        }
        EXPECT_EQ(bank.run_log("OAHOT36A").size(), 1u) << k.name;
        EXPECT_TRUE(ca::context_word.get(bank.ca()).find_first_not_of(' ') == std::string_view::npos) << k.name;
    }
}

// The class exists but the product record does not, so the run must stop with the message code for
// that and write no provision row. The run log entry is still expected.
TEST(InterestProvision, AMissingProductEndsWithItsMessage) {
    Bank bank(kProcessDate);
    bank.insert("OAHOA50", make_class("002", "02", "DEPOSITOS A PLAZO FIJO"));
    bank.insert("OAHOA02", deposit("001", "002", 1, "4000.00", "20250512"));
    run_provision(bank);
    EXPECT_EQ(ca::error_flag.get(bank.ca()), "1");
    EXPECT_EQ(ca::message_code.text(bank.ca()), "000009159");
    EXPECT_EQ(bank.records("OAHOA82", interest_reversal::kSize).size(), 0u);
    EXPECT_EQ(bank.run_log("OAHOT36A").size(), 1u);
}

}  // namespace
