// The periodic interest credit OAHOT152A "ABONO INTERESES CUENTAS TIPO PLAZO
// FIJO EL ..." through the posting chain OAHOR04, OAHOR05, OAHOR104.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <map>

#include "testkit/expected_output.h"
#include "layouts/common_area.h"
#include "layouts/fixed_term_entry_record.h"
#include "layouts/ledger_copy_record.h"
#include "layouts/movement_record.h"
#include "layouts/operation_records.h"
#include "layouts/pending_operation_record.h"
#include "layouts/system_records.h"
#include "modules/system/catalogue.h"
#include "platform/host/clock.h"
#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"
#include "procedures/integra_log.h"
#include "statements/listings_kit.h"

using namespace vq;
using namespace vq::listings_test;

namespace {

// Builds a bank with fixed-term deposits, their interest schedules and the entries naming the
// accounts to credit, runs OAHOT152A on it and checks the balances, movements, schedule rows and
// printed report. The fixture stores the data and lets the system's own routines write the
// schedule rows and work out the interest, so expected amounts come from the same engine the run
// uses. Accounts and entries must be in place before the run. Process date and clock are fixed
// where stamps or printed text are compared. Later tests change one condition at a time:
// selection, amount, a failing file call, or a definition.
constexpr const char* kProcessDate = "20241115";

// A running deposit of product "002": term 360 days, interest period 30
// days from 2024-05-17, rate 6.25 %.
account::Record deposit(const char* office, long number, const char* balance, const char* maturity,
                        const char* product = "002") {
    // The maturity comes as yyyymmdd text and is stored as a number. The holder's name carries the
    // account number, which lets the deposits be told apart in the report.
    account::Record a = make_account(office, product, "000", number, balance);
    account::maturity_date.set(a, std::stoll(maturity));
    account::accrual_start_date.set(a, std::int64_t{20240517});
    account::term_days.set(a, std::int64_t{360});
    account::account_rate.set(a, d("6.25000"));
    account::interest_period.set(a, std::int64_t{30});
    // One day after the process date, so the deposit's own period end has not been reached while
    // earlier schedule rows are already due.
    account::next_period_end_date.set(a, std::int64_t{20241116});
    account::holder_name.set(a, "DEPOSITANTE " + std::to_string(number));
    return a;
}

// Returns a copy of the key, so it can be kept as a map key or compared after the record has gone.
std::string key_of(const account::Record& a) { return std::string(account::key.get(a)); }

// Holds one bank and the steps around a run. A test calls savings for the credit account, open for
// the deposit, optionally set_row to shape the interest, then run, and reads the files back
// through the methods below.
struct Fixture {
    Bank bank;

    // With definitions false the two operation definitions are left out, so that a test can store
    // its own or none.
    explicit Fixture(host::SessionOptions o = {}, bool definitions = true) : bank(kProcessDate, o) {
        ca::lines_per_page.set(bank.ca(), std::int64_t{60});
        // The practice-mode test finds the report headings by the piece "RACION S.A." of this
        // name, so a change here has to be carried over there.
        ca::institution_name.set(bank.ca(),
                                 "CAJA MUNICIPAL DE AHORRO Y CREDITO DE DEMOSTRACION S.A. - OFICINA CENTRAL DE OPERACIONES");
        ca::national_currency_name.set(bank.ca(), "NUEVOS SOLES");
        bank.office("001", "AGENCIA MIRAFLORES");
        bank.insert("OAHOA01", make_product("002", "000", '1', "6.0000", "01", "PLAZO FIJO SOLES"));
        bank.insert("OAHOA01", make_product("010", "000", '1', "2.0000", "01", "AHORRO SOLES"));
        bank.insert("OAHOA50", make_class("002", "02", "DEPOSITOS A PLAZO FIJO"));
        bank.insert("OAHOA50", make_class("010", "01", "AHORRO CORRIENTE"));
        // A second fixed-term product, needed for the report's change of product; its class has
        // the same "02" as that of product "002".
        bank.insert("OAHOA01", make_product("003", "000", '1', "6.0000", "01", "PLAZO FIJO ESPECIAL"));
        bank.insert("OAHOA50", make_class("003", "02", "PLAZO FIJO ESPECIAL"));
        put_zero_tax();
        // The return comes after the products, classes and tax are stored, so a bank without
        // definitions lacks nothing else.
        if (!definitions) return;
        // The run pays out of the deposit with operation 0998/6 and credits with 0997/3. It checks
        // the last value, the code: "18" for the payment, "01" or "21" for the credit.
        put_configuration("OPERA01", definition("0998", "6", "PAGO INTERESES PLAZO FIJO", "18").span());
        put_configuration("OPERA01", definition("0997", "3", "ABONO INTERESES PLAZO FIJO", "01").span());
    }

    // A savings account of office "001" to credit.
    account::Record savings(long number, const char* balance) {
        account::Record a = make_account("001", "010", "000", number, balance);
        // A real date, because an account whose period end is 99999901 is passed over by the run.
        account::next_period_end_date.set(a, std::int64_t{20241130});
        bank.insert("OAHOA02", a);
        return a;
    }

    // The deposit with its schedule rows as the rebuild writes them, and
    // its entry naming the credit account.
    void open(const account::Record& a, const account::Record& credit, bool with_entry = true) {
        bank.insert("OAHOA02", a);
        // The routine is given writable copies, as the caller's record is constant and serves
        // later as the key to read the account back.
        account::Record area = a;
        product_class::Record class_area = make_class(std::string(account::product.get(a)).c_str(), "02", "");
        // Writes the schedule rows from the deposit's dates, term and interest period, so a test
        // has to set those fields before it calls open.
        host::call("OAHOR210", {bank.ca().area(), call_args::area(area.bytes), call_args::area(class_area.bytes)});
        host::cancel("OAHOR210");
        // A failed ASSERT leaves this method but not the test that called it; the deposit then
        // stays without an entry.
        ASSERT_EQ(ca::error_flag.get(bank.ca()), "0") << ca::message_text.get(bank.ca());
        // Without an entry the deposit and its schedule exist but the run has no reason to credit
        // it. The rollback test uses this for its comparison bank.
        if (with_entry) entry(key_of(a), key_of(credit));
    }
    void entry(const std::string& deposit_key, const std::string& credit_key) {
        fixed_term_entry::Record e;
        e.fill(' ');
        fixed_term_entry::account_key.set(e, deposit_key);
        // The entry holds the credit account without the first four characters of its key, so they
        // are cut off here.
        fixed_term_entry::credit_account_part.set(e, credit_key.substr(4));
        bank.insert("OAHOA80", e);
    }

    // The schedule rows of an account, in key order.
    std::vector<schedule::Record> rows(const account::Record& a) {
        std::vector<schedule::Record> out;
        for (const std::string& s : bank.records("OAHOA87", schedule::kSize)) {
            schedule::Record r;
            std::memcpy(r.bytes, s.data(), schedule::kSize);
            // The whole file is read and filtered by account, which keeps the file's order. Row
            // numbers used by the tests are positions in this filtered list.
            if (schedule::account_key.equals(r, account::key.get(a))) out.push_back(r);
        }
        return out;
    }
    // The interest the engine gives each row of the account as of the
    // process date: the run calls it the same way first.
    std::vector<schedule::Record> engine_rows(const account::Record& a) {
        // Works on copies and ignores what the call leaves in them: the result is what the engine
        // has written to the schedule file, which rows reads at the end.
        account::Record area = a;
        const std::string product = std::string(account::product.get(a));
        product::Record p = make_product(product.c_str(), "000", '1', "6.0000", "01", "PLAZO FIJO");
        product_class::Record pc = make_class(product.c_str(), "02", "DEPOSITOS A PLAZO FIJO");
        std::uint8_t work[8] = {}, mode[2] = {'1', '8'}, item[2] = {' ', ' '};
        host::call("OAHOR209", {bank.ca().area(), call_args::area(p.bytes), call_args::area(area.bytes), call_args::area(pc.bytes),
                                call_args::area(work), call_args::area(mode), call_args::area(item)});
        host::cancel("OAHOR209");
        // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(ca::error_flag.get(bank.ca()), "0") << ca::message_text.get(bank.ca());
        return rows(a);
    }
    // Row n (from 0) of the account: its state and its interest paid so
    // that accrued minus paid is `open`.
    void set_row(const account::Record& a, std::size_t n, char state, const char* open) {
        // The engine runs first because the paid amount is set relative to the interest it gives
        // the row.
        std::vector<schedule::Record> r = engine_rows(a);
        ASSERT_LT(n, r.size());
        schedule::Record row = r[n];
        // Reads the stored row again before changing it. A Btrieve update works on the record the
        // last read positioned on, so the read cannot be left out.
        ASSERT_EQ(testkit::call_routine(bank.ca(), "OAHOA87", rm::kGetEqual, row.span()), 0);
        schedule::row_state.set(row, std::string(1, state));
        // Paid is set to accrued minus the open amount. With "0.00" the row counts as fully paid;
        // with "-10.00" paid is 10.00 above accrued and the row lowers the sum.
        schedule::interest_paid.set(row, schedule::period_interest.get(row) - d(open));
        ASSERT_EQ(testkit::call_routine(bank.ca(), "OAHOA87", rm::kUpdate, row.span()), 0);
    }

    // The given record supplies the key and the copy is overwritten with the stored one. The
    // method shares its name with the namespace, but a name before "::" is not looked up among
    // functions, so account::Record still works.
    account::Record account(const account::Record& a) {
        account::Record r = a;
        EXPECT_EQ(testkit::call_routine(bank.ca(), "OAHOA02", rm::kGetEqual, r.span()), 0);
        return r;
    }
    // Reads the file at each call, so the record passed in may be out of date; only its key
    // matters.
    Decimal balance(const account::Record& a) { return account::balance.get(account(a)); }

    std::vector<movement::Record> movements() {
        std::vector<movement::Record> out;
        for (const std::string& s : bank.records("OAHOA04", movement::kSize)) {
            movement::Record m;
            std::memcpy(m.bytes, s.data(), movement::kSize);
            out.push_back(m);
        }
        return out;
    }

    std::vector<movement::Record> movements_of(const account::Record& a) {
        std::vector<movement::Record> out;
        for (const movement::Record& m : movements())
            if (movement::account_key.equals(m, account::key.get(a))) out.push_back(m);
        return out;
    }

    int run() {
        // Several tests ignore the return code and go by the error flag, which is where the run
        // reports a failed entry.
        const int rc = host::call("OAHOT152A", {bank.ca().area()});
        host::cancel("OAHOT152A");
        return rc;
    }
    std::string flag() { return std::string(ca::error_flag.get(bank.ca())); }
    std::string message() { return std::string(fld::trimmed(ca::message_text.get(bank.ca()))); }
};

// The open interest of the due rows, as the engine leaves them.
Decimal due_interest(const std::vector<schedule::Record>& rows) {
    // Adds accrued minus paid over the pending rows due up to and including the process date.
    // Dates are compared as yyyymmdd text, which orders them correctly. The sum keeps its sign and
    // may fall below zero.
    Decimal sum(0, 2);
    for (const schedule::Record& r : rows)
        if (schedule::due_date.text(r) <= std::string_view(kProcessDate) && schedule::is_pending(r))
            sum += schedule::period_interest.get(r) - schedule::interest_paid.get(r);
    return sum;
}

TEST(InterestCredit, CreditsTheDueInterestIntoTheCreditAccount) {
    host::fix_clock(kProcessDate, "21300000");
    Fixture f;
    const account::Record credit = f.savings(20, "900.00");
    const account::Record a = deposit("001", 1, "10000.00", "20250512");
    f.open(a, credit);
    // Taken before the run, as the run marks the rows paid and the open interest is zero
    // afterwards.
    const Decimal due = due_interest(f.engine_rows(a));
    // Without interest to pay the checks below would hold even if the run did nothing.
    ASSERT_GT(due.signum(), 0);

    f.run();
    // Released before the first ASSERT, which could end the test early and leave the clock fixed
    // for the tests after it.
    host::release_clock();
    ASSERT_EQ(f.flag(), "0") << f.message();
    EXPECT_EQ(f.balance(credit), d("900.00") + due);
    // Both sides posted: the payment out of the deposit, the credit in.
    const std::vector<movement::Record> m = f.movements();
    std::map<std::string, Decimal> moved;
    // Adds up the movements by account; an account met for the first time starts from an empty
    // amount.
    for (const movement::Record& r : m) moved[std::string(movement::account_key.get(r))] += movement::amount.get(r);
    EXPECT_EQ(moved[key_of(credit)], due);
    // Looks the deposit up with count, since the index operator would add a missing key and hide
    // that nothing was posted.
    EXPECT_TRUE(moved.count(key_of(a)));
    // The pending file is empty; each account updated once, imaged as the
    // run's.
    EXPECT_TRUE(f.bank.records("OAHOA99", pending::kSize).empty());
    const account::Record after = f.account(credit);
    EXPECT_EQ(account::stamp_date.get(after), d("20241115"));
    // The rows paid: the next run credits nothing.
    EXPECT_EQ(due_interest(f.rows(a)).signum(), 0) << due_interest(f.rows(a)).str();
    f.run();
    // Having nothing to credit is a normal end: the flag stays "0" and the balance is that of the
    // first run.
    EXPECT_EQ(f.flag(), "0") << f.message();
    EXPECT_EQ(f.balance(credit), d("900.00") + due);
    EXPECT_EQ(ca::integra5_switch_text.get(f.bank.ca()).find_first_not_of(' '), std::string_view::npos);
}

// Two deposits of one group maturing on different dates (a level-1
// subtotal, no page), one of another product (its own page, without the
// title line), a deposit maturing on the process date and one whose credit
// account is missing (passed over).
void report_fixture(Fixture& f) {
    // Two credit accounts are shared among several deposits, so the run has to credit the same
    // account more than once.
    const account::Record c1 = f.savings(20, "900.00");
    const account::Record c2 = f.savings(21, "1500.50");
    account::Record a1 = deposit("001", 1, "10000.00", "20250512");
    // Longer than the 38 characters the report gives the holder, so the expected text also covers
    // the cut.
    account::holder_name.set(a1, "QUISPE MAMANI ANA MARIA DEL ROSARIO DE LOS ANGELES");
    f.open(a1, c1);
    f.open(deposit("001", 2, "5000.00", "20250512"), c2);
    f.open(deposit("001", 3, "8000.00", "20250601"), c1);
    f.open(deposit("001", 4, "3000.00", "20241115"), c2);  // matures today: left to the renewal
    f.open(deposit("001", 5, "3000.00", "20250512", "003"), c2);
    f.entry(key_of(deposit("001", 6, "1.00", "20250512")), key_of(c1));  // no such deposit
    // This record supplies a key for the entry and is not stored in the bank.
    account::Record missing = make_account("001", "010", "000", 29, "0.00");
    f.open(deposit("001", 7, "3000.00", "20250512"), missing);  // no such credit account
}

TEST(InterestCredit, TheReport) {
    // The report is compared as a whole with a stored text, so nothing in it may depend on the
    // real time.
    host::fix_clock(kProcessDate, "08051200");
    Fixture f;
    report_fixture(f);
    f.run();
    host::release_clock();
    ASSERT_EQ(f.flag(), "0") << f.message();
    const std::string actual = f.bank.spooled(1);
    EXPECT_EXPECTED_OUTPUT(actual, "fixed-term/interest_credit.txt");
}

// The holder takes 38 characters from column 20: the 39th and 40th of a
// full name never reach the opening date's column.
TEST(InterestCredit, TheHolderTakesThirtyEightCharacters) {
    host::fix_clock(kProcessDate, "08051200");
    Fixture f;
    const account::Record credit = f.savings(20, "900.00");
    account::Record a = deposit("001", 1, "10000.00", "20250512");
    const std::string name = "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMN";  // 40, no blank
    account::holder_name.set(a, name);
    f.open(a, credit);
    f.run();
    host::release_clock();
    ASSERT_EQ(f.flag(), "0") << f.message();
    const std::string report = f.bank.spooled(1);
    // Finds the line by the part of the name that must be printed; a shorter cut would fail here
    // already.
    const std::size_t at = report.find(name.substr(0, 38));
    ASSERT_NE(at, std::string::npos) << report;
    // Goes back to the line break before the match. If there were none, npos plus 1 wraps to 0 and
    // the line would start with the text.
    const std::string line = report.substr(report.rfind('\n', at) + 1, 80);
    // Positions 20 to 57 hold the name and 58 must be blank. The opening date then starts at 59
    // with "17", the day of 20240517.
    EXPECT_EQ(line.substr(20, 39), name.substr(0, 38) + " ") << line;
    EXPECT_EQ(line.substr(59, 2), "17") << line;
}

// The run's database: every file the run writes, record by record.
std::map<std::string, std::vector<std::string>> database(Fixture& f) {
    // Two of these maps are equal only if the files match byte for byte, stamps included, so banks
    // to be compared must run under the same clock.
    return {{"OAHOA02", f.bank.records("OAHOA02", account::kSize)},
            {"OAHOA04", f.bank.records("OAHOA04", movement::kSize)},
            {"OAHOA87", f.bank.records("OAHOA87", schedule::kSize)},
            {"OAHOA99", f.bank.records("OAHOA99", pending::kSize)},
            {"OAHOA06", f.bank.records("OAHOA06", ledger_copy::kSize)}};
}

TEST(InterestCredit, PracticeModeShowsInTheHeading) {
    host::SessionOptions o;
    // The mode is part of the session options, so it has to be set before the fixture opens its
    // session.
    o.run_mode = '2';
    host::fix_clock(kProcessDate, "08051200");
    Fixture f(o);
    report_fixture(f);
    f.run();
    host::release_clock();
    ASSERT_EQ(f.flag(), "0") << f.message();
    // Starts from the expected text of the normal run, which pins down that practice mode changes
    // nothing but the heading.
    std::string expected = testkit::read_file(std::string(VARQ_FIXTURES) + "/fixed-term/interest_credit.txt");
    // Walks through the page headings. The mark replaces nine characters with nine, so the columns
    // and the remaining positions do not move.
    for (std::size_t at = expected.find("RACION S.A."); at != std::string::npos; at = expected.find("RACION S.A.", at + 1))
        expected.replace(at + 86, 9, "PRACTICAS");
    // The practice report is asked for under its own mode '2'.
    EXPECT_EQ(f.bank.spooled(1, '2'), expected);
}

// Which entries are credited.
TEST(InterestCredit, Selection) {
    // An entry is credited when the deposit matures after the process date and the credit account
    // exists with a usable period end. The other cases break one of these conditions each.
    struct Case {
        const char* name;
        const char* maturity;
        bool credit_exists;
        std::int64_t credit_period_end;
        bool credited;
    };
    const Case cases[] = {
        {"running", "20250512", true, 20241130, true},
        {"maturing on the process date", "20241115", true, 20241130, false},
        {"matured", "20241101", true, 20241130, false},
        {"credit account missing", "20250512", false, 20241130, false},
        {"credit account without a period end", "20250512", true, 99999901, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Fixture f;
        // Built by hand because savings would store the account at once and with a fixed period
        // end; here both depend on the case.
        account::Record credit = make_account("001", "010", "000", 20, "900.00");
        account::next_period_end_date.set(credit, k.credit_period_end);
        if (k.credit_exists) f.bank.insert("OAHOA02", credit);
        const account::Record a = deposit("001", 1, "10000.00", k.maturity);
        f.open(a, credit);
        f.run();
        // An entry that is passed over does not make the run fail.
        EXPECT_EQ(f.flag(), "0") << f.message();
        EXPECT_EQ(f.movements_of(a).empty(), !k.credited);
        if (k.credit_exists) {
            EXPECT_EQ(f.balance(credit) != d("900.00"), k.credited);
        }
    }
}

// The amount: the open interest of the due rows, summed with its sign.
TEST(InterestCredit, CreditAmount) {
    // Sets one schedule row: its position in the account's list, its state, where '1' is counted
    // and '2' is not, and the interest still open in it.
    struct Row {
        std::size_t n;
        char state;
        const char* open;
    };
    struct Case {
        const char* name;
        std::int64_t interest_period;
        std::vector<Row> rows;  // the other due rows with nothing open
        const char* credited;   // "" for none
    };
    // Rows are added with their signs before the run decides: 5.00 - 10.00 + 3.00 is -2.00 and
    // nothing is credited, while 5.00 - 10.00 + 8.00 credits 3.00. Paying the positive rows alone
    // would give 8.00 and 13.00.
    const Case cases[] = {
        {"10.00 and 7.50 - 2.50", 30, {{0, '1', "10.00"}, {1, '1', "5.00"}}, "15.00"},
        {"every due row paid", 30, {}, ""},
        {"open rows all closed", 30, {{0, '2', "10.00"}, {1, '2', "5.00"}}, ""},
        {"+5.00 -10.00 +3.00 is below zero", 30, {{0, '1', "5.00"}, {1, '1', "-10.00"}, {2, '1', "3.00"}}, ""},
        {"+5.00 -10.00 +8.00", 30, {{0, '1', "5.00"}, {1, '1', "-10.00"}, {2, '1', "8.00"}}, "3.00"},
        {"interest period 9999 takes the row after the process date", 9999, {{0, '1', "12.34"}}, "12.34"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Fixture f;
        const account::Record credit = f.savings(20, "900.00");
        account::Record a = deposit("001", 1, "10000.00", "20250512");
        // Set before open, because the schedule rows are built from it.
        account::interest_period.set(a, k.interest_period);
        f.open(a, credit);
        const std::vector<schedule::Record> rows = f.engine_rows(a);
        // First leaves nothing open in any row, then sets the rows of the case. The other way
        // round the case's amounts would be wiped out.
        for (std::size_t n = 0; n < rows.size(); ++n) f.set_row(a, n, '1', "0.00");
        for (const Row& r : k.rows) f.set_row(a, r.n, r.state, r.open);
        f.run();
        EXPECT_EQ(f.flag(), "0") << f.message();
        // The account starts at 900.00, so the difference is the amount credited.
        const Decimal credited = f.balance(credit) - d("900.00");
        EXPECT_EQ(credited, std::string(k.credited).empty() ? d("0.00") : d(k.credited)) << credited.str();
        EXPECT_EQ(f.movements_of(a).empty(), std::string(k.credited).empty());
    }
}

// A failure anywhere in an entry, on either side, leaves the database as
// before the entry; the run ends with the flag and a message, and an entry
// kept before stays.
TEST(InterestCredit, AFailureRollsTheEntryBack) {
    // The fault is placed by counting calls. With skip 2 on the pending file's inserts, the second
    // entry's first two inserts pass and its third one fails.
    struct Case {
        const char* name;
        const char* file;
        int op;
        int skip;  // of the failing entry's calls; the first entry is kept
        const char* message;
    };
    // The messages give the Btrieve operation and status: 2 is insert, 3 update, 4 delete and 5
    // get equal, and result 2 is the I/O error injected below. Four cases name the credit account;
    // the failing delete names the deposit.
    const Case cases[] = {
        {"pending row of the credit side", "OAHOA99", rm::kInsert, 2,
         "OAHOT152A: OAHOA99 funcion 00002 resultado 2 en la cuenta 001-010-000-0000020-0"},
        {"credit account update", "OAHOA02", rm::kUpdate, 1,
         "OAHOT152A: OAHOA02 funcion 00003 resultado 2 en la cuenta 001-010-000-0000020-0"},
        {"credit account read after the deposit's side", "OAHOA02", rm::kGetEqual, 3,
         "OAHOT152A: OAHOA02 funcion 00005 resultado 2 en la cuenta 001-010-000-0000020-0"},
        {"credit account read before its update", "OAHOA02", rm::kGetEqual, 4,
         "OAHOT152A: OAHOA02 funcion 00005 resultado 2 en la cuenta 001-010-000-0000020-0"},
        {"emptying after the deposit's side", "OAHOA99", rm::kDelete, 0,
         "OAHOT152A: OAHOA99 funcion 00004 resultado 2 en la cuenta 001-002-000-0000002-2"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        host::fix_clock(kProcessDate, "21300000");
        // The first entry alone, the second deposit without its entry: what
        // the failed run must leave.  Its calls of the failing kind are
        // those of the first entry, passed over before the fault.
        int first_calls = 0;
        Decimal first(0, 2);
        std::map<std::string, std::vector<std::string>> expected;
        {
        // This comparison bank lives in its own block and is gone before the second one is built;
        // the counter, the amount and the file contents outlive it.
        Fixture once;
        const account::Record once_credit = once.savings(20, "900.00");
        once.open(deposit("001", 1, "10000.00", "20250512"), once_credit);
        once.open(deposit("001", 2, "5000.00", "20250512"), once_credit, false);
        // Set after the accounts are stored, so that the setup's own calls are not counted. The
        // path is put in upper case first, to find the file name however it is written on disk.
        rm::set_call_observer([&](int op, std::string_view path, int) {
            std::string upper(path);
            for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            if (op == k.op && upper.find(k.file) != std::string::npos) ++first_calls;
        });
        once.run();
        // Removed right after the run, as it refers to local variables and would also count the
        // reads that follow.
        rm::set_call_observer({});
        ASSERT_EQ(once.flag(), "0") << once.message();
        first = once.balance(once_credit) - d("900.00");
        expected = database(once);
        }

        Fixture f;
        const account::Record c1 = f.savings(20, "900.00");
        const account::Record a1 = deposit("001", 1, "10000.00", "20250512");
        const account::Record a2 = deposit("001", 2, "5000.00", "20250512");
        f.open(a1, c1);
        f.open(a2, c1);
        // Passes over the calls the first entry needs plus those of the case, then fails one. It
        // is set after both opens, whose calls would otherwise use up the count.
        rm::inject_status(k.file, k.op, rm::kIoError, 1, first_calls + k.skip);
        f.run();
        // Cleared before the checks, which read the same files.
        rm::clear_injections();
        host::release_clock();
        EXPECT_EQ(f.flag(), "1");
        EXPECT_EQ(f.message(), k.message);
        EXPECT_EQ(f.balance(c1), d("900.00") + first) << "only the first entry kept";
        // Apart from the balance, the accounts, movements, schedule rows, pending rows and ledger
        // copies must equal those of a run that did not have the second entry.
        EXPECT_EQ(database(f), expected);
        EXPECT_TRUE(f.bank.records("OAHOA99", pending::kSize).empty());
        for (const movement::Record& m : f.movements())
            EXPECT_NE(std::string(movement::account_key.get(m)), key_of(a2)) << "nothing of the second entry";
        const std::string text = f.bank.spooled(1);
        EXPECT_NE(text.find("00001-1"), std::string::npos);
        // The report keeps the line of the first deposit and must not show the one that was rolled
        // back.
        EXPECT_EQ(text.find("00002-2"), std::string::npos);
    }
}

// Missing or wrong operation definitions and a missing product end the run
// with the flag and a message; nothing of the entry is kept.
TEST(InterestCredit, DefinitionsAndProduct) {
    // An empty code means the definition is not stored, and an empty message means the run is
    // expected to succeed.
    struct Case {
        const char* name;
        const char* payment_code;  // "" for no definition
        const char* credit_code;
        bool product;
        const char* message;
    };
    // Result 4 is the Btrieve status for a key not found. A definition that exists with the wrong
    // code is reported by operation and code instead.
    const Case cases[] = {
        {"no payment definition", "", "01", true, "OAHOT152A: OPERA01 funcion 00005 resultado 4"},
        {"payment of another code", "01", "01", true, "OAHOT152A: la operacion 0998/6 tiene el codigo 01"},
        {"no credit definition", "18", "", true, "OAHOT152A: OPERA01 funcion 00005 resultado 4"},
        {"credit of another code", "18", "18", true, "OAHOT152A: la operacion 0997/3 tiene el codigo 18"},
        {"credit of code 21", "18", "21", true, ""},
        {"no product", "18", "01", false, "000117874"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Fixture f({}, false);
        // Tests the first character, which is the terminating zero for an empty string.
        if (*k.payment_code)
            put_configuration("OPERA01", definition("0998", "6", "PAGO INTERESES PLAZO FIJO", k.payment_code).span());
        if (*k.credit_code)
            put_configuration("OPERA01", definition("0997", "3", "ABONO INTERESES PLAZO FIJO", k.credit_code).span());
        const account::Record credit = f.savings(20, "900.00");
        // Product "004" gets a class but no product record, so the case fails on the product
        // alone.
        account::Record a = deposit("001", 1, "10000.00", "20250512", k.product ? "002" : "004");
        f.bank.insert("OAHOA50", make_class("004", "02", "SIN PRODUCTO"));
        f.open(a, credit);
        f.run();
        if (!*k.message) {
            EXPECT_EQ(f.flag(), "0") << f.message();
            EXPECT_NE(f.balance(credit), d("900.00"));
            // The checks below are for failed runs and would not hold here.
            continue;
        }
        EXPECT_EQ(f.flag(), "1");
        if (k.product) {
            EXPECT_EQ(f.message(), k.message);
        } else {
            // The missing product is recognised by its message code, while the other failures are
            // compared by their text.
            EXPECT_EQ(ca::message_code.text(f.bank.ca()), k.message);
        }
        EXPECT_EQ(f.balance(credit), d("900.00"));
        // Covers failures found before and after the deposit's side has begun: in either case no
        // movement and no pending row may remain.
        EXPECT_TRUE(f.movements_of(a).empty());
        EXPECT_TRUE(f.bank.records("OAHOA99", pending::kSize).empty());
    }
}

}  // namespace
