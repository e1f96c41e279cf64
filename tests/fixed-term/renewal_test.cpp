// The renewal of matured fixed-term deposits OAHOT153A "RENOVACIONES DE
// CUENTAS TIPO PLAZO FIJO EL ..." through the posting chain OAHOR04,
// OAHOR05, OAHOR104 and the schedule rebuild OAHOR210.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <map>

#include "testkit/expected_output.h"
#include "layouts/common_area.h"
#include "layouts/fixed_term_entry_record.h"
#include "layouts/hold_record.h"
#include "layouts/movement_record.h"
#include "layouts/operation_records.h"
#include "layouts/pending_operation_record.h"
#include "layouts/renewal_record.h"
#include "layouts/side_records.h"
#include "layouts/term_record.h"
#include "modules/system/catalogue.h"
#include "platform/host/clock.h"
#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"
#include "statements/listings_kit.h"

using namespace vq;
using namespace vq::listings_test;

namespace {

// The tests also write this date as the number 20240315, as the maturity in deposit() and as
// expected start dates. Changing it here means changing those, and the maturities worked out from
// it.
constexpr const char* kProcessDate = "20240315";

// One rate tier in readable form. The amounts are inclusive at both ends and days is the longest
// term the tier takes: 9999.99 still fits a tier ending at 9999.99, and 180 days still fits one of
// 180. Amounts and rate stay text until term_product() turns them into decimals, so no binary
// rounding enters.
struct Tier {
    const char* from;
    const char* to;
    std::int64_t days;
    const char* rate;
};

// A fixed-term product with its rate tiers (the rest all zero).
product::Record term_product(const char* code, std::vector<Tier> tiers, const char* institution = kInstitution) {
    product::Record p = make_product(code, "000", '1', "5.0000", "99", "PLAZO FIJO");
    product::institution_code.set(p, institution);
    // Tier slots count from 1 and the vector from 0, hence n - 1. With the three entries of
    // kTiers, slots 1 to 3 are filled and slot 4 onwards gets zeros. A list longer than kTierCount
    // would lose its tail without notice.
    for (int n = 1; n <= product::kTierCount; ++n) {
        const fld::Bytes t = product::tier(p.span(), n);
        const Tier x = n <= static_cast<int>(tiers.size()) ? tiers[static_cast<std::size_t>(n - 1)] : Tier{"0", "0", 0, "0"};
        product::tier_field::lower_bound.set(t, d(x.from));
        product::tier_field::upper_bound.set(t, d(x.to));
        product::tier_field::maximum_term_days.set(t, x.days);
        product::tier_field::rate.set(t, Decimal::parse(x.rate));
        product::tier_field::account_rate.set(t, Decimal(0, 5));
    }
    return p;
}

// The second and third tiers overlap on purpose of the rate cases: 20000.00 for 90 days fits both,
// 20000.00 for 181 days fits the third alone. An amount under 10000.00 has one tier, and no tier
// takes a term above 360 days.
const std::vector<Tier> kTiers = {
    {"0.00", "9999.99", 360, "4.50000"},
    {"10000.00", "99999.99", 180, "5.25000"},
    {"10000.00", "999999999.99", 360, "6.00000"},
};

// The defaults give a class that renews: flag "S" and a cut-off of 0, which shuts out no opening
// date. The Selection cases change these two. The institution matters when two institutions carry
// the same product code, as in the report.
product_class::Record renewable_class(const char* product, const char* description, const char* flag = "S",
                                      std::int64_t cutoff = 0, const char* institution = kInstitution) {
    product_class::Record k = make_class(product, "02", description);
    product_class::institution_code.set(k, institution);
    product_class::renewable_flag.set(k, flag);
    product_class::renewal_cutoff_date.set(k, cutoff);
    return k;
}

// A deposit of 90 days maturing on the process date, interest period 30.
account::Record deposit(long number, const char* balance, const char* product = "002") {
    // The dates agree with each other: from 16 December 2023, 15 days reach the end of the year,
    // 31 the end of January, 29 the end of February (leap year) and 15 more the 15th of March, 90
    // in all. A test that changes the term or the maturity has to see to the rest itself.
    account::Record a = make_account("001", product, "000", number, balance);
    account::accrual_start_date.set(a, std::int64_t{20231216});
    account::maturity_date.set(a, std::int64_t{20240315});
    account::term_days.set(a, std::int64_t{90});
    // Unlike each rate in kTiers, so an account that still shows 5.50000 after a run kept its old
    // rate, and one that shows 4.50000 took the first tier's.
    account::account_rate.set(a, d("5.50000"));
    account::interest_period.set(a, std::int64_t{30});
    // The period ends on the maturity date. Values from 99999901 up stand for "no period end" in
    // the tests below, and such a deposit is not renewed.
    account::next_period_end_date.set(a, std::int64_t{20240315});
    account::term_amount_1.set(a, d("0.00"));
    account::term_amount_2.set(a, d("9999.99"));
    account::holder_name.set(a, "DEPOSITANTE " + std::to_string(number));
    return a;
}

// Returns an owned string, so callers can cut and join it. The tests drop the first four
// characters with substr(4) to get the 17-character part that entries and renewal records hold for
// a credit account.
std::string key_of(const account::Record& a) { return std::string(account::key.get(a)); }

template <class R>
std::vector<R> as_records(const std::vector<std::string>& raw) {
    // Copies the raw bytes into typed records and keeps the order in which they came. Each string
    // must hold at least sizeof r.bytes bytes, because memcpy checks nothing; callers ensure it by
    // passing the kSize of the same layout to bank.records().
    std::vector<R> out;
    for (const std::string& s : raw) {
        R r;
        std::memcpy(r.bytes, s.data(), sizeof r.bytes);
        out.push_back(r);
    }
    return out;
}

// A bank with the master records a renewal needs, and the helpers that act on it. The usual order
// is open() for the deposit, entry() if the interest goes elsewhere, engine_interest() for the
// expected sum, then run() and the checks. Tests with a table of cases build a new one for each
// case, so that no case sees the records of another.
struct Fixture {
    Bank bank;

    // With definitions false the three operation definitions are left out, so that the Messages
    // test can store its own or none. The product, class and tax rows are there in both cases.
    explicit Fixture(host::SessionOptions o = {}, bool definitions = true) : bank(kProcessDate, o) {
        // High enough to keep page breaks out of the ordinary tests; report_fixture() lowers it to
        // 12 to force them.
        ca::wide_lines_per_page.set(bank.ca(), std::int64_t{60});
        ca::national_currency_name.set(bank.ca(), "NUEVOS SOLES");
        bank.office("001", "AGENCIA MIRAFLORES");
        bank.insert("OAHOA01", term_product("002", kTiers));
        bank.insert("OAHOA50", renewable_class("002", "DEPOSITOS A PLAZO FIJO"));
        // Product "010" of class "01" is for the credit accounts. It is no fixed-term product, so
        // savings() accounts stay out of the renewal.
        bank.insert("OAHOA01", make_product("010", "000", '1', "2.0000", "01", "AHORRO SOLES"));
        bank.insert("OAHOA50", make_class("010", "01", "AHORRO CORRIENTE"));
        put_zero_tax();
        // Whatever is added below this line is missing from a fixture built without definitions.
        if (!definitions) return;
        // The three definitions in order: interest added to the deposit, interest taken out of it,
        // and interest paid into the credit account. Each ends with the code the run checks; the
        // Messages test shows what a wrong one leads to.
        put_configuration("OPERA01", definition("0993", "2", "CAPITALIZACION PLAZO FIJO", "18").span());
        put_configuration("OPERA01", definition("0998", "6", "PAGO INTERESES PLAZO FIJO", "18").span());
        put_configuration("OPERA01", definition("0997", "3", "ABONO INTERESES PLAZO FIJO", "01").span());
    }

    // Stores the account without schedule rows and returns it, since the caller needs its key for
    // entry() and for reading it back.
    account::Record savings(long number, const char* balance) {
        account::Record a = make_account("001", "010", "000", number, balance);
        bank.insert("OAHOA02", a);
        return a;
    }

    // The deposit with the schedule rows the rebuild gives its term.
    void open(const account::Record& a, bool rows = true) {
        bank.insert("OAHOA02", a);
        if (!rows) return;
        // The called module gets the address of its areas and may write to them, so it works on a
        // copy and the caller's const record stays as it was.
        account::Record area = a;
        product_class::Record class_area = make_class(std::string(account::product.get(a)).c_str(), "02", "");
        host::call("OAHOR210", {bank.ca().area(), call_args::area(area.bytes), call_args::area(class_area.bytes)});
        // Each module called from this fixture is cancelled right after its call, before anything
        // else uses it. A new helper should keep the pair together.
        host::cancel("OAHOR210");
        // ASSERT_EQ needs a function returning void, which open() is. A failure leaves open()
        // alone; the calling test goes on and will fail further down.
        ASSERT_EQ(ca::error_flag.get(bank.ca()), "0") << ca::message_text.get(bank.ca());
    }
    // Links a deposit to the account that receives its interest. Without such a row the run
    // capitalises; with it the interest is paid out, provided the credit account has a period end.
    void entry(const account::Record& a, const account::Record& credit) {
        fixed_term_entry::Record e;
        e.fill(' ');
        fixed_term_entry::account_key.set(e, account::key.get(a));
        // The layout holds the account without the first four characters of the key, so they are
        // cut off here.
        fixed_term_entry::credit_account_part.set(e, key_of(credit).substr(4));
        bank.insert("OAHOA80", e);
    }

    // Reads the whole schedule file and picks the account's rows in file order. The capitalisation
    // test depends on that order: the rows of the finished term come first, those of the new term
    // after them.
    std::vector<schedule::Record> rows(const account::Record& a) {
        std::vector<schedule::Record> out;
        for (const schedule::Record& r : as_records<schedule::Record>(bank.records("OAHOA87", schedule::kSize)))
            if (schedule::account_key.equals(r, account::key.get(a))) out.push_back(r);
        return out;
    }
    // The interest the engine gives the rows as of the process date: the
    // run's first call then adds nothing, so I is the rows' open interest.
    Decimal engine_interest(const account::Record& a) {
        account::Record area = account(a);
        // Built with kTiers whatever the stored product holds, so the result is good for deposits
        // whose product was set up with the same tiers.
        product::Record p = term_product(std::string(account::product.get(a)).c_str(), kTiers);
        product_class::Record pc = renewable_class(std::string(account::product.get(a)).c_str(), "");
        std::uint8_t work[8] = {}, mode[2] = {'0', '1'}, item[2] = {' ', ' '};
        host::call("OAHOR209", {bank.ca().area(), call_args::area(p.bytes), call_args::area(area.bytes), call_args::area(pc.bytes),
                                call_args::area(work), call_args::area(mode), call_args::area(item)});
        host::cancel("OAHOR209");
        // EXPECT and not ASSERT, because an ASSERT macro returns without a value and does not
        // compile in a function that returns one.
        EXPECT_EQ(ca::error_flag.get(bank.ca()), "0") << ca::message_text.get(bank.ca());
        Decimal sum(0, 2);
        for (const schedule::Record& r : rows(a))
            if (schedule::is_pending(r)) sum += schedule::period_interest.get(r) - schedule::interest_paid.get(r);
        return sum;
    }

    // Reads the account back from OAHOA02. The method shares its name with the layout's namespace;
    // that works because the lookup of a name before :: passes over functions, so account::Record
    // still means the layout.
    account::Record account(const account::Record& a) {
        // Starting from the caller's record puts the key into the buffer, where the read by key
        // expects it. The read then replaces the rest with what is stored.
        account::Record r = a;
        EXPECT_EQ(testkit::call_routine(bank.ca(), "OAHOA02", rm::kGetEqual, r.span()), 0);
        return r;
    }
    // The movements of one account out of the whole file. Tests with two movements check for the
    // presence of the codes and not for their order.
    std::vector<movement::Record> movements_of(const account::Record& a) {
        std::vector<movement::Record> out;
        for (const movement::Record& m : as_records<movement::Record>(bank.records("OAHOA04", movement::kSize)))
            if (movement::account_key.equals(m, account::key.get(a))) out.push_back(m);
        return out;
    }
    std::vector<renewal::Record> renewals() {
        return as_records<renewal::Record>(bank.records("OAHOA79", renewal::kSize));
    }
    std::vector<term::Record> term_rows() { return as_records<term::Record>(bank.records("OAHOA90", term::kSize)); }

    // The common area is the one parameter: process date, page length and calling process go in
    // through it, flag and message come back. The tests judge a run by flag() and message() and
    // leave the return value unused.
    int run() {
        const int rc = host::call("OAHOT153A", {bank.ca().area()});
        host::cancel("OAHOT153A");
        return rc;
    }
    std::string flag() { return std::string(ca::error_flag.get(bank.ca())); }
    // Cut to the text, so a test can compare it with a plain literal without counting the field's
    // padding.
    std::string message() { return std::string(fld::trimmed(ca::message_text.get(bank.ca()))); }
};

std::vector<std::string> codes_of(const std::vector<movement::Record>& m) {
    std::vector<std::string> out;
    for (const movement::Record& r : m) out.push_back(std::string(movement::movement_code.get(r)));
    return out;
}

// Capitalisation: the interest into the deposit, the next term started.
TEST(Renewal, CapitalisesTheInterestAndStartsTheNextTerm) {
    // The time becomes part of the renewal record's key, so it has to be known: "21300000" is
    // found again at the end of the expected key.
    host::fix_clock(kProcessDate, "21300000");
    Fixture f;
    const account::Record a = deposit(1, "5000.00");
    f.open(a);
    // Taken before the run, while the rows are still pending. The balance, the movement and the
    // renewal record are all compared with this one figure.
    const Decimal interest = f.engine_interest(a);
    // With a sum of zero a periodic deposit is renewed without a posting, as the ZeroInterest test
    // shows, and the checks below on the movement would have nothing to look at.
    ASSERT_GT(interest.signum(), 0);
    const std::size_t old_rows = f.rows(a).size();

    f.run();
    // Released before the first ASSERT, which may leave the test at once and would otherwise hand
    // the fixed clock on to the tests after it.
    host::release_clock();
    ASSERT_EQ(f.flag(), "0") << f.message();

    const account::Record after = f.account(a);
    EXPECT_EQ(account::balance.get(after), d("5000.00") + interest);
    EXPECT_EQ(account::accrual_start_date.text(after), "20240315");
    // 90 days from 15 March: 16 to the end of March, 30 in April, 31 in May and 13 in June.
    EXPECT_EQ(account::maturity_date.text(after), "20240613");
    EXPECT_EQ(account::account_rate.get(after), d("4.50000")) << "the first tier fits";
    EXPECT_EQ(account::period_opening_balance.get(after), d("5000.00") + interest);
    EXPECT_EQ(account::stamp_marker.get(after), "1");
    // One pending row "21": one movement, of the interest.
    const std::vector<movement::Record> m = f.movements_of(a);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(movement::movement_code.get(m[0]), "21");
    EXPECT_EQ(movement::amount.get(m[0]), interest);
    // The finished rows settled, the new term's rows beside them.
    const std::vector<schedule::Record> rows = f.rows(a);
    // The new term has the same 90 days and the same period of 30 as the old one, so the rebuild
    // adds as many rows as there were.
    ASSERT_EQ(rows.size(), 2 * old_rows);
    for (std::size_t n = 0; n < rows.size(); ++n) {
        SCOPED_TRACE(n);
        if (n < old_rows) {
            EXPECT_EQ(schedule::row_state.get(rows[n]), "3");
            // Paid in full: period interest less interest paid is zero, so a settled row could add
            // nothing to a later interest sum.
            EXPECT_EQ(schedule::interest_paid.get(rows[n]), schedule::period_interest.get(rows[n]));
            EXPECT_EQ(schedule::payment_date.text(rows[n]), kProcessDate);
        } else {
            // Both are eight digits, year first, so comparing the texts compares the dates. A new
            // row due on the process date itself would fail here.
            EXPECT_GT(schedule::due_date.text(rows[n]), std::string_view(kProcessDate));
            EXPECT_TRUE(schedule::is_pending(rows[n]));
        }
    }
    // The term row and the renewal record with the posting's number.
    const std::vector<term::Record> terms = f.term_rows();
    ASSERT_EQ(terms.size(), 1u);
    EXPECT_EQ(term::date.text(terms[0]), "20240315");
    EXPECT_EQ(term::rate.get(terms[0]), d("4.50000"));
    const std::vector<renewal::Record> k = f.renewals();
    ASSERT_EQ(k.size(), 1u);
    // The account key, then eight digits of date and eight of time. The date is that of the run.
    EXPECT_EQ(renewal::key.get(k[0]), key_of(a) + kProcessDate + "21300000");
    EXPECT_EQ(renewal::operation_number.text(k[0]), movement::operation_number.text(m[0]));
    // Six zeros are what the record carries when nothing was posted, so this proves that a number
    // was really taken over from the posting.
    EXPECT_NE(renewal::operation_number.text(k[0]), "000000");
    EXPECT_EQ(renewal::interest.get(k[0]), interest);
    EXPECT_EQ(renewal::opening_date.text(k[0]), "20231216") << "the account before the renewal";
    EXPECT_EQ(renewal::maturity_date.text(k[0]), "20240315");
    EXPECT_EQ(renewal::balance.get(k[0]), d("5000.00"));
    // Seventeen zeros mean that no credit account took part.
    EXPECT_EQ(renewal::credit_account.get(k[0]), "00000000000000000");
    EXPECT_TRUE(f.bank.records("OAHOA99", pending::kSize).empty());
    // The common area as it was.
    EXPECT_EQ(ca::context_word.get(f.bank.ca()).find_first_not_of(' '), std::string_view::npos);
    EXPECT_EQ(ca::process_date.text(f.bank.ca()), kProcessDate);
    EXPECT_EQ(ca::integra5_switch_text.get(f.bank.ca()).find_first_not_of(' '), std::string_view::npos);
    EXPECT_FALSE(f.bank.run_log("Oahot153a").empty());

    // Renewed: the next run the same day selects it no more.
    f.run();
    EXPECT_EQ(f.flag(), "0") << f.message();
    EXPECT_EQ(f.renewals().size(), 1u);
}

// The credit path: out of the deposit ("18" and "21"), into the credit
// account; a fixed-term credit account keeps its rows; a credit account
// without a period end turns the renewal into a capitalisation.
TEST(Renewal, PaysTheInterestToTheCreditAccount) {
    // What varies is the account that receives the interest; the deposit is the same 5000.00 in
    // each case.
    struct Case {
        const char* name;
        bool fixed_term_credit;
        std::int64_t credit_period_end;
    };
    const Case cases[] = {
        {"savings credit account", false, 20240331},
        {"fixed-term credit account", true, 20240331},
        {"credit account without a period end", false, 99999999},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Fixture f;
        account::Record credit;
        if (k.fixed_term_credit) {
            credit = deposit(20, "3000.00");
            // Maturing on 1 June, after the process date, the credit account is not due for
            // renewal itself. Otherwise the run would write two renewal records and change the
            // very rows compared below.
            account::maturity_date.set(credit, std::int64_t{20240601});
            account::next_period_end_date.set(credit, k.credit_period_end);
            f.open(credit);
        } else {
            credit = make_account("001", "010", "000", 20, "900.00");
            account::next_period_end_date.set(credit, k.credit_period_end);
            f.bank.insert("OAHOA02", credit);
        }
        const Decimal credit_before = account::balance.get(credit);
        // Kept for the byte comparison at the end of the case. For a savings account the list is
        // empty, since no rows were built for it.
        const std::vector<schedule::Record> credit_rows = f.rows(credit);
        const account::Record a = deposit(1, "5000.00");
        f.open(a);
        // The entry is there in all three cases, so the third shows that it is the missing period
        // end, and not a missing link, that leads to the capitalisation.
        f.entry(a, credit);
        const Decimal interest = f.engine_interest(a);

        f.run();
        ASSERT_EQ(f.flag(), "0") << f.message();
        const std::vector<renewal::Record> r = f.renewals();
        ASSERT_EQ(r.size(), 1u);
        // Separates real dates from the "no period end" values: 20240331 lies below the limit and
        // takes the credit path, 99999999 lies above it and has its interest added to the deposit,
        // with movement "21" alone.
        if (k.credit_period_end > 99999900) {
            EXPECT_EQ(codes_of(f.movements_of(a)), std::vector<std::string>{"21"});
            EXPECT_EQ(account::balance.get(f.account(a)), d("5000.00") + interest);
            EXPECT_EQ(renewal::credit_account.get(r[0]), "00000000000000000");
            continue;
        }
        const std::vector<std::string> deposit_codes = codes_of(f.movements_of(a));
        EXPECT_EQ(deposit_codes.size(), 2u);
        // Searched for and not compared as a list, because the order in which the two movements
        // are stored is not part of what this test lays down.
        EXPECT_NE(std::find(deposit_codes.begin(), deposit_codes.end(), "18"), deposit_codes.end());
        EXPECT_NE(std::find(deposit_codes.begin(), deposit_codes.end(), "21"), deposit_codes.end());
        EXPECT_EQ(account::balance.get(f.account(a)), d("5000.00")) << "paid in and out";
        const std::vector<movement::Record> in = f.movements_of(credit);
        ASSERT_EQ(in.size(), 1u);
        EXPECT_EQ(movement::amount.get(in[0]), interest);
        const account::Record credited = f.account(credit);
        EXPECT_EQ(account::balance.get(credited), credit_before + interest);
        EXPECT_EQ(account::last_operation_date.text(credited), kProcessDate);
        EXPECT_EQ(renewal::credit_account.get(r[0]), key_of(credit).substr(4));
        // The renewal record and the movement in the credit account share one operation number, by
        // which the two can be matched.
        EXPECT_EQ(renewal::operation_number.text(r[0]), movement::operation_number.text(in[0]));
        if (k.fixed_term_credit) {
            // Its rows untouched: nothing rebuilt, nothing of its accrual lost.
            const std::vector<schedule::Record> now = f.rows(credit);
            ASSERT_EQ(now.size(), credit_rows.size());
            // Whole records are compared, so a change in a field this test does not name shows up
            // too.
            for (std::size_t n = 0; n < now.size(); ++n)
                EXPECT_EQ(std::memcmp(now[n].bytes, credit_rows[n].bytes, schedule::kSize), 0) << n;
        }
        EXPECT_TRUE(f.bank.records("OAHOA99", pending::kSize).empty());
    }
}

// Under the accounting close's calling process the deposit is renewed in
// the second account file OAHOA110; the credit account is read and written
// back through OAHOA02 alone.
TEST(Renewal, TheAccountingCloseRenewsInTheSecondAccountFile) {
    Fixture f;
    // This value of the calling process is what turns the run to the second account file. It must
    // be in the common area before run().
    ca::calling_process_code.set(f.bank.ca(), "FCoNT131");
    const account::Record credit = make_account("001", "010", "000", 20, "900.00");
    const account::Record a = deposit(1, "5000.00");
    // The credit account goes into both files with the same balance. A write to the wrong one then
    // shows up as a difference instead of a failed read.
    for (const char* file : {"OAHOA02", "OAHOA110"}) f.bank.insert(file, credit);
    // open() writes to OAHOA02, so the deposit has to be stored once more in OAHOA110, where the
    // run looks for it.
    f.open(a);
    f.bank.insert("OAHOA110", a);
    f.entry(a, credit);
    const Decimal interest = f.engine_interest(a);

    f.run();
    ASSERT_EQ(f.flag(), "0") << f.message();
    // Fixture::account() reads OAHOA02 alone; here the same read is needed for either file.
    auto read = [&](const account::Record& k, const char* file) {
        account::Record r = k;
        EXPECT_EQ(testkit::call_routine(f.bank.ca(), file, rm::kGetEqual, r.span()), 0) << file;
        return r;
    };
    // The two accounts move in opposite files. The deposit is renewed in OAHOA110 and keeps its
    // old maturity in OAHOA02; the credit account gains the interest in OAHOA02 and stays at
    // 900.00 in OAHOA110.
    EXPECT_EQ(account::maturity_date.text(read(a, "OAHOA110")), "20240613");
    EXPECT_EQ(account::maturity_date.text(read(a, "OAHOA02")), "20240315");
    EXPECT_EQ(account::balance.get(read(credit, "OAHOA02")), d("900.00") + interest);
    EXPECT_EQ(account::balance.get(read(credit, "OAHOA110")), d("900.00"));
    EXPECT_EQ(f.renewals().size(), 1u);
}

// Which accounts are renewed.
TEST(Renewal, Selection) {
    struct Case {
        const char* name;
        std::int64_t maturity;
        std::int64_t opening;
        const char* flag;
        std::int64_t cutoff;
        const char* balance;
        std::int64_t period_end;
        bool renewed;
    };
    // Each refused case differs from the first one by a single condition, so a failure names the
    // condition that broke; for the deposit maturing tomorrow the dates move together. Both limits
    // are inclusive: maturity on the process date renews, and so does an opening on the cut-off
    // date, while one opened on 16 December against a cut-off of 17 December does not.
    const Case cases[] = {
        {"maturing on the process date", 20240315, 20231216, "S", 0, "5000.00", 20240315, true},
        {"matured before", 20240310, 20231211, "S", 0, "5000.00", 20240310, true},
        {"maturing tomorrow", 20240316, 20231217, "S", 0, "5000.00", 20240316, false},
        {"opened before the cut-off", 20240315, 20231216, "S", 20231217, "5000.00", 20240315, false},
        {"opened on the cut-off", 20240315, 20231216, "S", 20231216, "5000.00", 20240315, true},
        {"class not renewable", 20240315, 20231216, "N", 0, "5000.00", 20240315, false},
        {"zero balance", 20240315, 20231216, "S", 0, "0.00", 20240315, false},
        {"no period end", 20240315, 20231216, "S", 0, "5000.00", 99999901, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Fixture f;
        // Product "003" carries the case's class settings, so the records the fixture made for
        // "002" need no change.
        f.bank.insert("OAHOA01", term_product("003", kTiers));
        f.bank.insert("OAHOA50", renewable_class("003", "PLAZO FIJO ESPECIAL", k.flag, k.cutoff));
        account::Record a = deposit(1, k.balance, "003");
        account::maturity_date.set(a, k.maturity);
        account::accrual_start_date.set(a, k.opening);
        account::next_period_end_date.set(a, k.period_end);
        f.open(a);
        f.run();
        // Being passed over is an ordinary outcome: the refused cases end with the flag at "0" as
        // well.
        EXPECT_EQ(f.flag(), "0") << f.message();
        EXPECT_EQ(f.renewals().size(), k.renewed ? 1u : 0u);
        // The new term starts at the old maturity and not at the process date. The deposit that
        // matured on 10 March, renewed on 15 March, starts again on 10 March and loses no days.
        EXPECT_EQ(account::accrual_start_date.num(f.account(a)), k.renewed ? k.maturity : k.opening);
    }
}

// An interest sum of zero: paid in advance, still posted (with zero);
// otherwise renewed without any posting.
TEST(Renewal, ZeroInterest) {
    struct Case {
        const char* name;
        std::int64_t interest_period;
        bool posted;
    };
    // An interest period of 9999 marks a deposit whose interest was paid in advance. That value
    // alone decides here whether a posting of zero is made.
    const Case cases[] = {
        {"paid in advance", 9999, true},
        {"periodic", 30, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        host::fix_clock(kProcessDate, "21300000");
        Fixture f;
        account::Record a = deposit(1, "5000.00");
        // Set before open(), so that the rows are built for a rate of zero and their interest adds
        // up to zero.
        account::account_rate.set(a, d("0.00000"));
        account::interest_period.set(a, k.interest_period);
        f.open(a);
        f.run();
        host::release_clock();
        ASSERT_EQ(f.flag(), "0") << f.message();
        const std::vector<renewal::Record> r = f.renewals();
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(renewal::interest.get(r[0]), d("0.00"));
        // Compares two truth values: a number must be there if the case is posted, and must be all
        // zeros if it is not.
        EXPECT_EQ(renewal::operation_number.text(r[0]) != "000000", k.posted);
        EXPECT_EQ(f.movements_of(a).empty(), !k.posted);
        const account::Record after = f.account(a);
        EXPECT_EQ(account::balance.get(after), d("5000.00"));
        EXPECT_EQ(account::maturity_date.text(after), "20240613");
        // The zero rate belongs to the finished term. The next one gets the first tier's rate in
        // both cases, posted or not.
        EXPECT_EQ(account::account_rate.get(after), d("4.50000"));
        // Paid in advance: the record describes the account before the
        // renewal; renewed without posting: as renewed.
        EXPECT_EQ(renewal::opening_date.text(r[0]), k.posted ? "20231216" : "20240315");
        // Follows from the moment the record is filled: zero is the rate of the finished term,
        // 4.50000 that of the new one.
        EXPECT_EQ(renewal::rate.get(r[0]), k.posted ? d("0.00000") : d("4.50000"));
        EXPECT_EQ(ca::context_word.get(f.bank.ca()).find_first_not_of(' '), std::string_view::npos);
        EXPECT_EQ(ca::process_date.text(f.bank.ca()), kProcessDate);
        EXPECT_TRUE(f.bank.records("OAHOA99", pending::kSize).empty());
    }
}

// The new rate from the product's tiers, and the new dates.
TEST(Renewal, RateTierAndNewDates) {
    // Each case gives a balance, a term and a maturity, and expects a rate and a new maturity. The
    // account and the term row have a rate each, because the account's field is the shorter of the
    // two.
    struct Case {
        const char* name;
        const char* balance;
        std::int64_t term;
        std::int64_t maturity;
        std::vector<Tier> tiers;
        const char* account_rate;  // after
        const char* term_rate;     // the term row's
        const char* new_maturity;
        bool no_tier;
    };
    // 180 days from 15 March 2024 end on 11 September, 181 a day later, 400 on 19 April 2025. From
    // 31 January, 29 days of February, 31 of March and 30 of April make the 90. In the nine-digit
    // case the account field has no room for the thousands, so 1234.56789 is stored as 234.56789
    // while the term row keeps it whole. Where no tier fits, the old 5.50000 stays.
    const Case cases[] = {
        {"balance on the from-amount", "10000.00", 90, 20240315, kTiers, "5.25000", "5.25000", "20240613", false},
        {"balance on the to-amount", "9999.99", 90, 20240315, kTiers, "4.50000", "4.50000", "20240613", false},
        {"term on the longest term", "20000.00", 180, 20240315, kTiers, "5.25000", "5.25000", "20240911", false},
        {"two tiers fit: the lower-numbered", "20000.00", 90, 20240315, kTiers, "5.25000", "5.25000", "20240613", false},
        {"term past the second tier", "20000.00", 181, 20240315, kTiers, "6.00000", "6.00000", "20240912", false},
        {"no tier fits", "5000.00", 400, 20240315, kTiers, "5.50000", "5.50000", "20250419", true},
        {"nine digits", "5000.00", 90, 20240315, {{"0.00", "99999.99", 360, "1234.56789"}}, "234.56789", "1234.56789",
         "20240613", false},
        {"31 January + 90", "5000.00", 90, 20240131, kTiers, "4.50000", "4.50000", "20240430", false},
        {"term 0", "5000.00", 0, 20240315, kTiers, "4.50000", "4.50000", "20240315", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Fixture f;
        f.bank.insert("OAHOA01", term_product("003", k.tiers));
        f.bank.insert("OAHOA50", renewable_class("003", "PLAZO FIJO ESPECIAL"));
        account::Record a = deposit(1, k.balance, "003");
        account::term_days.set(a, k.term);
        account::maturity_date.set(a, k.maturity);
        account::accrual_start_date.set(a, std::int64_t{20231216});
        // Without rows there is no pending interest that could shift a balance lying on a tier's
        // edge: one cent more on 9999.99 would make 10000.00 and reach the second tier.
        f.open(a, false);
        f.run();
        EXPECT_EQ(f.flag(), "0") << f.message();
        // The code is left as a notice while the flag stays "0", since the deposit is renewed at
        // its old rate. Written as an equality, the check also demands that the cases with a
        // fitting tier do not show it.
        EXPECT_EQ(ca::message_code.text(f.bank.ca()) == "000005977", k.no_tier);
        const account::Record after = f.account(a);
        EXPECT_EQ(account::account_rate.get(after), d(k.account_rate));
        // The start is the old maturity, also for the deposit that matured on 31 January, six
        // weeks before the process date.
        EXPECT_EQ(account::accrual_start_date.num(after), k.maturity);
        EXPECT_EQ(account::maturity_date.text(after), k.new_maturity);
        const std::vector<term::Record> terms = f.term_rows();
        ASSERT_EQ(terms.size(), 1u);
        EXPECT_EQ(term::rate.get(terms[0]), Decimal::parse(k.term_rate));
        EXPECT_TRUE(f.rows(a).empty()) << "no rows, none built";
    }
}

// A term row that exists for the new start date, and a renewal record
// that exists for the same key.
TEST(Renewal, StoredTermRowAndRenewalRecord) {
    struct Case {
        const char* name;
        std::int64_t interest_period;
        bool term_row_kept;
    };
    // The interest period decides what becomes of the stored term row. The stored renewal record
    // is treated alike in both cases.
    const Case cases[] = {{"periodic: updated", 30, false}, {"paid in advance: kept", 9999, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The record stored below must have exactly the key the run will build, and that key ends
        // with the time.
        host::fix_clock(kProcessDate, "21300000");
        Fixture f;
        account::Record a = deposit(1, "5000.00");
        account::interest_period.set(a, k.interest_period);
        f.open(a);
        term::Record t;
        t.fill(' ');
        term::set_key_from_account(t, account::key.get(a));
        // The date on which the new term starts, which is the old maturity. With another date the
        // run would insert a second row instead of meeting this one.
        term::date.set(t, std::int64_t{20240315});
        term::rate.set(t, d("7.00000"));
        // The rows count from 1 up to and including kRowCount. All of them get values other than
        // zero, so that any row the run rewrites can be told from one it left alone.
        for (std::size_t n = 1; n <= term::kRowCount; ++n) {
            term::row_field::lower_bound.set(term::row(t, n), d("1.00"));
            term::row_field::upper_bound.set(term::row(t, n), d("2.00"));
            term::row_field::term_days.set(term::row(t, n), std::int64_t{30});
            term::row_field::rate.set(term::row(t, n), d("1.00000"));
            term::row_field::whole_term_rate.set(term::row(t, n), d("1.00000"));
        }
        f.bank.insert("OAHOA90", t);
        renewal::Record stored;
        renewal::key.set(stored, key_of(a) + kProcessDate + "21300000");
        // Zero here and 99.99 as interest are markers: the number has to change in the run, the
        // interest has to stay.
        renewal::operation_number.set(stored, std::int64_t{0});
        renewal::interest.set(stored, d("99.99"));
        f.bank.insert("OAHOA79", stored);

        f.run();
        host::release_clock();
        ASSERT_EQ(f.flag(), "0") << f.message();
        const std::vector<term::Record> terms = f.term_rows();
        ASSERT_EQ(terms.size(), 1u);
        if (k.term_row_kept) {
            // Kept means kept to the byte: rate, rows and stamps as they were inserted.
            EXPECT_EQ(std::memcmp(terms[0].bytes, t.bytes, term::kSize), 0);
        } else {
            EXPECT_EQ(term::rate.get(terms[0]), d("4.50000"));
            // Row 60 held 2.00 and row 1 held 30 days before the run. Both are zero now, so the
            // update replaces the old rows as well as the rate and leaves no remains of the stored
            // ones.
            EXPECT_EQ(term::row_field::upper_bound.get(term::row(terms[0], 60)), d("0.00"));
            EXPECT_EQ(term::row_field::term_days.text(term::row(terms[0], 1)), "0000");
        }
        // The stored renewal record, with the posting's number and stamps.
        const std::vector<renewal::Record> r = f.renewals();
        // Still one record: the run took up the stored one and did not add a second.
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(renewal::interest.get(r[0]), d("99.99"));
        EXPECT_NE(renewal::operation_number.text(r[0]), "000000");
        EXPECT_EQ(renewal::stamp_marker.get(r[0]), "1");
        EXPECT_EQ(renewal::stamp_date.get(r[0]), d(kProcessDate));
    }
}

// The held amounts written with the renewed account, the provision row
// deleted.
TEST(Renewal, HoldTotalsAndProvisionRow) {
    Fixture f;
    const account::Record a = deposit(1, "5000.00");
    f.open(a);
    struct H {
        const char* reason;
        const char* state;
        const char* amount;
    };
    int n = 0;
    // Two reasons and two states: 100.00 and 50.00 are active, the 30.00 in state "99" is
    // released. The amounts differ, so a wrong total points to the hold that was counted or left
    // out.
    for (const H& h : {H{"02", "01", "100.00"}, H{"01", "01", "50.00"}, H{"01", "99", "30.00"}}) {
        hold::Record r;
        hold::key0.set(r, std::string(80, '0'));
        hold::account_key.set(r, account::key.get(a));
        // The counter is raised first, so the three holds are dated 1, 2 and 3 March and stay
        // apart.
        hold::hold_date.set(r, std::int64_t{20240300 + ++n});
        hold::reason.set(r, h.reason);
        hold::state.set(r, h.state);
        hold::held_amount.set(r, d(h.amount));
        f.bank.insert("OAHOA05", r);
    }
    interest_reversal::Record v;
    interest_reversal::account_key.set(v, account::key.get(a));
    interest_reversal::last_provision_date.set(v, std::int64_t{20240229});
    interest_reversal::provisioned_interest.set(v, d("12.00"));
    f.bank.insert("OAHOA82", v);

    f.run();
    ASSERT_EQ(f.flag(), "0") << f.message();
    // The released hold left out; the posting's own hold of the interest
    // counted with the others.
    Decimal active(0, 2);
    // The expected total is worked out from the file after the run, because the posting adds a
    // hold whose amount depends on the interest.
    for (const hold::Record& h : as_records<hold::Record>(f.bank.records("OAHOA05", hold::kSize)))
        if (hold::account_key.equals(h, account::key.get(a)) && !hold::state.equals(h, "99"))
            active += hold::held_amount.get(h);
    // The two active holds above make exactly 150.00. A greater sum proves that the posting's hold
    // is in the file and that the next check really covers it.
    ASSERT_GT(active, d("150.00"));
    const account::Record after = f.account(a);
    EXPECT_EQ(account::held_amount.get(after), active);
    // The total for reason "02" is held apart: 100.00 of it, without the 50.00 under reason "01"
    // and without the posting's hold.
    EXPECT_EQ(account::reason02_held_amount.get(after), d("100.00"));
    EXPECT_TRUE(f.bank.records("OAHOA82", interest_reversal::kSize).empty());
}

// The renewal's files, record by record.
std::map<std::string, std::vector<std::string>> database(Fixture& f) {
    return {{"OAHOA02", f.bank.records("OAHOA02", account::kSize)},
            {"OAHOA04", f.bank.records("OAHOA04", movement::kSize)},
            {"OAHOA79", f.bank.records("OAHOA79", renewal::kSize)},
            {"OAHOA82", f.bank.records("OAHOA82", interest_reversal::kSize)},
            {"OAHOA87", f.bank.records("OAHOA87", schedule::kSize)},
            {"OAHOA90", f.bank.records("OAHOA90", term::kSize)},
            {"OAHOA99", f.bank.records("OAHOA99", pending::kSize)}};
}

// Two deposits, the second paying to a credit account, each with a
// provision row and two holds.  With `second_renewable` false the second
// deposit's class does not renew: what a failed second renewal must leave.
void two_deposits(Fixture& f, bool second_renewable) {
    f.bank.insert("OAHOA01", term_product("003", kTiers));
    f.bank.insert("OAHOA50", renewable_class("003", "PLAZO FIJO ESPECIAL", second_renewable ? "S" : "N"));
    const account::Record credit = f.savings(20, "900.00");
    const account::Record a1 = deposit(1, "5000.00");
    const account::Record a2 = deposit(2, "6000.00", "003");
    for (const account::Record& a : {a1, a2}) {
        // Rows first, then the provision row and the two holds, so each deposit has something in
        // the files the failing steps touch.
        f.open(a);
        interest_reversal::Record v;
        interest_reversal::account_key.set(v, account::key.get(a));
        interest_reversal::last_provision_date.set(v, std::int64_t{20240229});
        interest_reversal::provisioned_interest.set(v, d("12.00"));
        f.bank.insert("OAHOA82", v);
        for (int n = 1; n <= 2; ++n) {
            hold::Record r;
            hold::key0.set(r, std::string(80, '0'));
            hold::account_key.set(r, account::key.get(a));
            hold::hold_date.set(r, std::int64_t{20240300 + n});
            hold::reason.set(r, "01");
            hold::state.set(r, "01");
            hold::held_amount.set(r, d("10.00"));
            f.bank.insert("OAHOA05", r);
        }
    }
    // The second deposit alone pays to a credit account. Its renewal therefore has the longer
    // course, with the credit account's read and write-back in it.
    f.entry(a2, credit);
}

// A failure anywhere in the second renewal leaves its deposit, its rows,
// its credit account and the pending file as before; the first renewal
// stays, and the run ends with the flag and a message.
TEST(Renewal, AFailureRollsTheRenewalBack) {
    // The failure to cause: file and operation say which kind of call, skip how many such calls of
    // the second renewal go through first.
    struct Case {
        const char* name;
        const char* file;
        int op;
        int skip;  // of the second renewal's calls of that kind
        const char* message;
    };
    // The accounts as the message prints them, with hyphens between the parts and the check digit
    // last.
    const char* deposit2 = "001-003-000-0000002-2";
    const char* credit = "001-010-000-0000020-0";
    // Skip 0 on an update of OAHOA02 hits the deposit, skip 1 the credit account after it. The
    // message repeats the operation as a number: 2 for an insert, 3 update, 4 delete, 5 read by
    // key, 6 read next, with the status 2 that is injected. A change in the number or order of
    // these calls inside the run shifts the skip values.
    const Case cases[] = {
        {"term row insert", "OAHOA90.DAT", rm::kInsert, 0, "OAHOA90 funcion 00002 resultado 2 en la cuenta "},
        {"deposit update", "OAHOA02", rm::kUpdate, 0, "OAHOA02 funcion 00003 resultado 2 en la cuenta "},
        {"credit write-back", "OAHOA02", rm::kUpdate, 1, "OAHOA02 funcion 00003 resultado 2 en la cuenta "},
        {"hold walk", "OAHOA05", rm::kGetNext, 0, "OAHOA05 funcion 00006 resultado 2 en la cuenta "},
        {"provision row delete", "OAHOA82", rm::kDelete, 0, "OAHOA82 funcion 00004 resultado 2 en la cuenta "},
        {"pending file emptying", "OAHOA99", rm::kDelete, 0, "OAHOA99 funcion 00004 resultado 2 en la cuenta "},
        {"renewal record insert", "OAHOA79", rm::kInsert, 0, "OAHOA79 funcion 00002 resultado 2 en la cuenta "},
        // Past the engine's row updates (3) and the reads of the engine, the
        // interest sum and the settlement (12): the settling of the rows.
        {"settled row update", "OAHOA87", rm::kUpdate, 3, "OAHOA87 funcion 00003 resultado 2 en la cuenta "},
        {"settled rows walk", "OAHOA87", rm::kGetNext, 12, "OAHOA87 funcion 00006 resultado 2 en la cuenta "},
        {"credit account read after the deposit's side", "OAHOA02", rm::kGetEqual, 4,
         "OAHOA02 funcion 00005 resultado 2 en la cuenta "},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        host::fix_clock(kProcessDate, "21300000");
        // How many calls of this kind a run makes when just the first deposit is renewed. If that
        // is 1 and skip is 0, the failure falls on the second call, the first one that belongs to
        // the second deposit.
        int first_calls = 0;
        std::map<std::string, std::vector<std::string>> expected;
        {
            // The trial run has a block of its own, so its bank is gone before the next fixture is
            // set up.
            Fixture once;
            two_deposits(once, false);
            // Installed after two_deposits(), so the calls of the set-up are not counted. It
            // refers to local variables and has to be taken off before they go out of scope.
            rm::set_call_observer([&](int op, std::string_view path, int) {
                std::string upper(path);
                // The path may come in any case while the table has capitals. The detour over
                // unsigned char is needed because toupper() is undefined for negative values.
                for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
                if (op == k.op && upper.find(k.file) != std::string::npos) ++first_calls;
            });
            once.run();
            // Taken off before the checks and database(), whose own reads would otherwise raise
            // the count.
            rm::set_call_observer({});
            ASSERT_EQ(once.flag(), "0") << once.message();
            ASSERT_EQ(once.renewals().size(), 1u);
            // The state to be found after the failure: the first deposit renewed, the second as it
            // was opened.
            expected = database(once);
        }
        Fixture f;
        two_deposits(f, true);
        // The second class renews here: its record is not compared.
        rm::inject_status(k.file, k.op, rm::kIoError, 1, first_calls + k.skip);
        f.run();
        // Must come before database() and the other reads below, so that no failure can reach the
        // test's own calls.
        rm::clear_injections();
        host::release_clock();
        EXPECT_EQ(f.flag(), "1");
        // The message names the account being handled when the call failed. For OAHOA02 with a
        // skip above 0 that is the credit account, in the other cases the second deposit.
        const std::string account = std::string(k.file) == "OAHOA02" && k.skip > 0 ? credit : deposit2;
        SCOPED_TRACE(f.message());
        EXPECT_EQ(f.message(), "OAHOT153A: " + std::string(k.message) + account);
        // Both runs had the clock at the same time, so keys and stamps of the first renewal agree
        // to the byte and what remains would be a trace of the second.
        EXPECT_EQ(database(f), expected);
        const std::string text = f.bank.spooled(1);
        // The report follows the files: the line of the first deposit is printed, while that of
        // the second, known by number and check digit, is not.
        EXPECT_NE(text.find("00001-1"), std::string::npos);
        EXPECT_EQ(text.find("00002-2"), std::string::npos);
        EXPECT_FALSE(f.bank.run_log("Oahot153a").empty());
    }
}

// Missing or wrong operation definitions and a missing product: the
// numbered message, the flag, nothing of the renewal kept.
TEST(Renewal, Messages) {
    // The three definition fields hold the movement code to store. The last field is the expected
    // message number; the case that has none is the one that must succeed.
    struct Case {
        const char* name;
        const char* capitalisation;  // "" no definition
        const char* payment;
        const char* credit;
        bool with_credit;
        bool product;
        const char* code;
    };
    // The payment and credit definitions are tried with a credit account present, since a
    // capitalisation has no use for them. For the credit, "01" and "21" are accepted and "18" is
    // refused; a capitalisation with "01" and a payment with "21" are refused as well.
    const Case cases[] = {
        {"no capitalisation", "", "18", "01", false, true, "000009154"},
        {"capitalisation of another code", "01", "18", "01", false, true, "000009155"},
        {"no payment", "18", "", "01", true, true, "000009154"},
        {"payment of another code", "18", "21", "01", true, true, "000009155"},
        {"no credit", "18", "18", "", true, true, "000117851"},
        {"credit of another code", "18", "18", "18", true, true, "000117852"},
        {"credit of code 21", "18", "18", "21", true, true, ""},
        {"no product", "18", "18", "01", false, false, "000117874"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Fixture f({}, false);
        // The test looks at the first character, so a case that names no code stores no definition
        // at all.
        if (*k.capitalisation)
            put_configuration("OPERA01", definition("0993", "2", "CAPITALIZACION", k.capitalisation).span());
        if (*k.payment) put_configuration("OPERA01", definition("0998", "6", "PAGO", k.payment).span());
        if (*k.credit) put_configuration("OPERA01", definition("0997", "3", "ABONO", k.credit).span());
        // A class without a product record: a deposit of product "004" is selected as renewable
        // and fails when its product is looked up.
        f.bank.insert("OAHOA50", renewable_class("004", "SIN PRODUCTO"));
        const account::Record credit = f.savings(20, "900.00");
        const account::Record a = deposit(1, "5000.00", k.product ? "002" : "004");
        f.open(a);
        if (k.with_credit) f.entry(a, credit);
        // Taken after open() and before the run, so the comparison at the end also covers what the
        // engine writes to the rows before the failure.
        const std::vector<std::string> rows = f.bank.records("OAHOA87", schedule::kSize);
        f.run();
        if (!*k.code) {
            EXPECT_EQ(f.flag(), "0") << f.message();
            // The accepted code has to lead to a real payment; that the flag is clear would not
            // prove it.
            EXPECT_NE(account::balance.get(f.account(credit)), d("900.00"));
            continue;
        }
        EXPECT_EQ(f.flag(), "1");
        EXPECT_EQ(ca::message_code.text(f.bank.ca()), k.code);
        EXPECT_EQ(account::balance.get(f.account(credit)), d("900.00"));
        EXPECT_EQ(account::maturity_date.text(f.account(a)), "20240315");
        EXPECT_TRUE(f.movements_of(a).empty());
        EXPECT_TRUE(f.renewals().empty());
        EXPECT_EQ(f.bank.records("OAHOA87", schedule::kSize), rows);
        EXPECT_TRUE(f.bank.records("OAHOA99", pending::kSize).empty());
    }
}

// Three deposits of product "002" (the third line passes the page length
// of 12), one of product "003" (totals, a new page), a walked account that
// is not renewed (no line), and one of institution "0002" (the totals of
// "0001" closed first).
void report_fixture(Fixture& f) {
    ca::wide_lines_per_page.set(f.bank.ca(), std::int64_t{12});
    ca::institution_name.set(f.bank.ca(),
                             "CAJA MUNICIPAL DE AHORRO Y CREDITO DE DEMOSTRACION S.A. - OFICINA CENTRAL DE OPERACIONES");
    f.bank.insert("OAHOA01", term_product("003", kTiers));
    f.bank.insert("OAHOA50", renewable_class("003", "PLAZO FIJO ESPECIAL"));
    // Institution "0002" needs its own product and class for the code "002", because those the
    // fixture stores belong to the first institution.
    f.bank.insert("OAHOA01", term_product("002", kTiers, "0002"));
    f.bank.insert("OAHOA50", renewable_class("002", "DEPOSITOS A PLAZO FIJO OTRA", "S", 0, "0002"));
    const account::Record credit = f.savings(20, "1500.50");
    account::Record a1 = deposit(1, "5000.00");
    account::holder_name.set(a1, "QUISPE MAMANI ANA MARIA DEL ROSARIO DE LOS ANGELES");
    f.open(a1);
    account::Record a2 = deposit(2, "25000.00");
    // Marks the interest as paid in advance, so this deposit is posted with a sum of zero.
    account::interest_period.set(a2, std::int64_t{9999});
    f.open(a2);
    account::Record a3 = deposit(3, "8000.00");
    f.open(a3);
    f.entry(a3, credit);
    account::Record later = deposit(4, "8000.00");
    // Five days after the process date: the account is read on the way but not renewed.
    account::maturity_date.set(later, std::int64_t{20240320});
    f.open(later);
    account::Record zero = deposit(5, "3000.00", "003");
    // A periodic deposit without interest, hence renewed without a posting and without an
    // operation number.
    account::account_rate.set(zero, d("0.00000"));
    f.open(zero);
    account::Record other = deposit(6, "7000.00");
    // Set before open(), so the account is stored and its rows are built under the second
    // institution.
    account::institution.set(other, "0002");
    f.open(other);
}

TEST(Renewal, TheReport) {
    host::SessionOptions o;
    // The same mode is passed to spooled() below, so the text is fetched in the form in which this
    // run writes it.
    o.run_mode = '2';
    // The report is compared as a whole with a stored text, so nothing taken from the clock may
    // vary between two runs.
    host::fix_clock(kProcessDate, "09051200");
    Fixture f(o);
    report_fixture(f);
    f.run();
    host::release_clock();
    ASSERT_EQ(f.flag(), "0") << f.message();
    // Six deposits are opened and five renewed; the one maturing on 20 March is left out. Checked
    // first, so that a wrong selection is reported as such and not as a difference in the text.
    ASSERT_EQ(f.renewals().size(), 5u);
    const std::string actual = f.bank.spooled(1, '2');
    EXPECT_EXPECTED_OUTPUT(actual, "fixed-term/renewal.txt");
}

TEST(Renewal, ARunThatRenewsNothingPrintsNothing) {
    Fixture f;
    account::Record later = deposit(4, "8000.00");
    // Five days after the process date, so the walk meets a fixed-term deposit and still renews
    // nothing.
    account::maturity_date.set(later, std::int64_t{20240320});
    f.open(later);
    f.run();
    ASSERT_EQ(f.flag(), "0") << f.message();
    // Line feeds, form feeds and blanks are allowed; any other character would be a heading or a
    // total printed for nothing.
    EXPECT_EQ(f.bank.spooled(1).find_first_not_of("\n\f "), std::string::npos) << f.bank.spooled(1);
}

}  // namespace
