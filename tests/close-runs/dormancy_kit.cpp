/*
 * Sets up a small bank inside the test process and reads back what a program did to it. The free
 * builders fill account, product, class and movement records around one fixed process date, and
 * Bank writes them through the registered access routines. A test constructs a Bank first, since
 * that starts the host session, then loads data, runs a program and inspects the results. Those
 * come back as plain strings and small structs taken from the data files, the change log, the
 * journal, the spool and the run log. The files, the clock and any injections are shared by the
 * process, so the destructor resets them.
 */
#include "dormancy_kit.h"

#include <gtest/gtest.h>

#include <cstring>

#include "layouts/accounting_records.h"
#include "layouts/currency_record.h"
#include "layouts/foreign_exchange_record.h"
#include "layouts/dates.h"
#include "layouts/system_records.h"
#include "modules/accounting/journal.h"
#include "modules/savings/file_access.h"
#include "modules/system/catalogue.h"
#include "modules/system/run_log.h"
#include "platform/host/clock.h"
#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"
#include "procedures/access_call.h"
#include "procedures/integra_log.h"
#include "procedures/spool.h"

namespace vq::dormancy_test {

// Amounts are given as text, such as "3.750000", so they never pass through binary floating point.
Decimal d(const char* text) { return Decimal::parse(text); }

// The result is eight digits, yyyymmdd, which is why callers can hand it to Decimal::parse as a
// number. kProcessDate must be a valid date, because the parsed value is dereferenced without a
// test.
std::string days_before(int days) {
    const auto process = dates::parse_yyyymmdd(kProcessDate);
    return dates::yyyymmdd(dates::add_days(*process, -days));
}

// The account key is copied from the given account, so the movement belongs to it. One date serves
// as both movement date and value date; only the amount, operation and code vary otherwise.
movement::Record capitalisation(const account::Record& a, const std::string& date, const char* amount,
                                const char* operation, const char* code) {
    movement::Record m;
    movement::account_key.set(m, account::key.get(a));
    movement::movement_date.set(m, Decimal::parse(date));
    movement::movement_time.set(m, std::int64_t{24595900});
    movement::office.set(m, "000");
    movement::movement_code.set(m, code);
    movement::movement_kind.set(m, std::int64_t{4});
    movement::reference_kind.set(m, std::int64_t{0});
    movement::operation.set(m, operation);
    movement::operation_number.set(m, std::int64_t{3});
    movement::operation_reference_2.set(m, "000");
    movement::amount.set(m, d(amount));
    movement::operation_date.set(m, std::int64_t{0});
    movement::value_date.set(m, Decimal::parse(date));
    movement::description.set(m, "CAPITALIZACION INTERESES ");
    movement::debit_credit_class.set(m, movement::kCredit);
    return m;
}

account::Record make_account(const AccountShape& s) {
    account::Record a;
    // Must come before the other setters, which replace some of the creation values with those of
    // the shape.
    account::set_creation_values(a, 1, 1);
    account::institution.set(a, s.institution);
    account::office.set(a, s.office);
    account::product.set(a, s.product);
    account::currency.set(a, s.currency);
    account::number.set(a, std::int64_t{s.number});
    // The last digit of the number stands in as the check character: account 1234 gets "4".
    account::check_character.set(a, std::to_string(s.number % 10));
    account::holder_type.set(a, "1");
    account::holder_name.set(a, "TITULAR NUMERO " + std::to_string(s.number));
    account::holder_address.set(a, "JR. LOS OLIVOS " + std::to_string(s.number));
    account::accrual_start_date.set(a, std::int64_t{20200101});
    account::next_period_end_date.set(a, std::int64_t{20240331});
    account::last_operation_date.set(a, Decimal::parse(days_before(s.idle_days)));
    account::balance.set(a, d(s.balance));
    account::period_opening_balance.set(a, d(s.balance));
    // The category is a single char with no terminator after it, so the view is given its length
    // of 1 explicitly.
    account::category.set(a, std::string_view(&s.category, 1));
    return a;
}

product::Record make_product(const char* product, const char* currency, const char* institution) {
    product::Record p;
    // Fills the record with character zeros so that fields not set below hold digits. It has to
    // come first, or it would wipe out the values set after it.
    p.fill('0');
    product::institution_code.set(p, institution);
    product::product_code.set(p, product);
    product::currency_code.set(p, currency);
    // Product "001" in currency "000" gives "21001000", and the suffixes -0 to -3 then give each
    // category its own ledger account, so a posting shows which category it was made for. The
    // length holds only while both codes have three characters.
    const std::string stem = std::string("21") + product + currency;  // 8 characters
    product::ledger_account_category0.set(p, stem + "-0 ACTIVA");
    product::ledger_account_category1.set(p, stem + "-1 ACTIVA LUCRO");
    product::ledger_account_category2.set(p, stem + "-2 INMOVILIZADA");
    product::ledger_account_category3.set(p, stem + "-3 INMOVILIZADA LUCRO");
    product::currency_name.set(p, "TEXTO PRODUCTO");
    product::interest_credit_scheme.set(p, std::int64_t{1});
    product::posting_flag.set(p, "P");
    product::ledger_copy_selector.set(p, "N");
    product::default_account_limit.set(p, std::int64_t{0});
    product::maintenance_fee.set(p, d("5.00"));
    return p;
}

// t1 and t2 are the two inactivity limits in days, for example 90 and 180.
product_class::Record make_class(const char* product, const char* cls, int t1, int t2, const char* description,
                                 const char* institution) {
    product_class::Record k;
    product_class::institution_code.set(k, institution);
    product_class::product_code.set(k, product);
    product_class::description.set(k, description);
    product_class::product_class.set(k, cls);
    product_class::first_inactivity_days.set(k, std::int64_t{t1});
    product_class::second_inactivity_days.set(k, std::int64_t{t2});
    return k;
}

namespace {

host::SessionOptions session_options(const Options& o) {
    host::SessionOptions so;
    so.process_date = kProcessDate;
    so.run_mode = o.practice ? '2' : '1';
    so.user_number = "00000042";
    so.station_number = "00000007";
    so.institution_name = kInstitutionName;
    so.currency_name = kNationalName;
    so.run_description = "CIERRE DIARIO DE AHORROS";
    so.log_selector = '1';
    so.automatic_close = o.automatic_close;
    so.text_copy = false;
    return so;
}


// Gives a view of the string's own bytes, not a copy, so the string must outlive the result and
// must not change meanwhile.
fld::CBytes bytes_of(const std::string& s) { return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}; }

}  // namespace

// The host member is initialised before the body runs, so the session exists by the time root()
// and ca() are used. Inside the body, host:: still means the namespace, because a name before ::
// is not matched against data members. A page length of zero or less leaves the session's own
// values in place.
Bank::Bank(const Options& o) : host(session_options(o)) {
    testkit::copy_set_up_root(root());
    host::fix_clock(kProcessDate, kClockTime);
    if (o.lines_per_page > 0) {
        ca::narrow_lines_per_page.set(ca(), std::int64_t{o.lines_per_page});
        ca::wide_lines_per_page.set(ca(), std::int64_t{o.lines_per_page});
    }
}

// Members are destroyed only after this body, so the session and ca() are still usable here.
// Routines that were never registered are skipped, and the blank area is there because the close
// call takes a record area like the others.
Bank::~Bank() {
    for (const char* routine : {"SCONA05", "FCONA15", "OPERA05"})
        if (host::is_registered(routine)) {
            std::uint8_t scratch[600];
            std::memset(scratch, ' ', sizeof scratch);
            testkit::call_routine(ca(), routine, rm::kClose, fld::Bytes(scratch, sizeof scratch));
        }
    savings::close_all_files(ca());
    rm::clear_injections();
    host::release_clock();
}

void Bank::insert(std::string_view routine, fld::CBytes record) {
    // The call needs a writable area, so the const record is copied first. A failed ASSERT leaves
    // only this function; the calling test carries on.
    std::vector<std::uint8_t> area(record.begin(), record.end());
    ASSERT_EQ(testkit::call_routine(ca(), routine, rm::kInsert, area), 0) << "insert into " << routine;
}

// Reads from the first record onward until a call returns a nonzero status, so an empty file gives
// an empty vector. The one area is reused, hence each record is copied out before the next read.
std::vector<std::string> Bank::records(std::string_view routine, std::size_t size) {
    std::vector<std::string> out;
    std::vector<std::uint8_t> area(size, ' ');
    for (int function = rm::kGetFirst;; function = rm::kGetNext) {
        if (testkit::call_routine(ca(), routine, function, area) != 0) break;
        out.emplace_back(area.begin(), area.end());
    }
    return out;
}

// Only the key is taken from the argument; the other fields come from the file, showing the
// account as it stands after a run. EXPECT is used because ASSERT cannot return from a function
// with a result.
account::Record Bank::account(const account::Record& a) {
    account::Record out;
    account::key.set(out, account::key.get(a));
    EXPECT_EQ(testkit::call_routine(ca(), "OAHOA02", rm::kGetEqual, out), 0) << account::display_key(a);
    return out;
}

void Bank::office(const char* institution, const char* code, const char* name, const char* accounting_office) {
    office::Record r;
    office::institution_code.set(r, institution);
    office::office_code.set(r, code);
    office::name.set(r, name);
    office::accounting_office.set(r, accounting_office);
    std::string error;
    ASSERT_TRUE(sys::put_configuration_record('C', "SCONA05", r.span(), &error)) << error;
}

// Writes ten products, five in each of two currencies, but no class for product 004. Product 003
// has class 04, so a mix-up of product code and class code would show.
void Bank::reference_data() {
    office("0001", "001", "OFICINA PRINCIPAL");
    office("0001", "002", "AGENCIA LOS OLIVOS", "001");
    office("0002", "001", "SEDE SEGUNDA INSTITUCION");
    currency::Record k;
    currency::institution_code.set(k, "0001");
    currency::currency_code.set(k, kDollar);
    currency::name.set(k, "DOLAR NORTEAMERICANO");
    currency::symbol.set(k, "US$");
    std::string error;
    ASSERT_TRUE(sys::put_configuration_record('C', "FCONA15", k.span(), &error)) << error;
    for (const char* currency : {"000", kDollar})
        for (const char* product : {"001", "002", "003", "004", "005"}) insert("OAHOA01", make_product(product, currency));
    insert("OAHOA50", make_class("001", "01", 90, 180, "AHORRO CORRIENTE"));
    insert("OAHOA50", make_class("002", "02", 90, 180, "DEPOSITO A PLAZO FIJO"));
    insert("OAHOA50", make_class("003", "04", 90, 180, "AHORRO PROGRAMADO"));
    insert("OAHOA50", make_class("005", "05", 90, 180, "AHORRO INFANTIL"));
}

void Bank::dollar_rates(const char* institution) {
    exchange_rate::Record rate;
    // The key joins institution, currency and process date, so the rate applies to that day alone.
    exchange_rate::key.set(rate, std::string(institution) + kDollar + kProcessDate);
    exchange_rate::rate.set(rate, d("3.750000"));
    foreign_exchange::Record day;
    foreign_exchange::key.set(day, std::string(institution) + kDollar + kProcessDate);
    std::string error;
    ASSERT_TRUE(sys::put_configuration_record('C', "FCONA16", rate.span(), &error)) << error;
    ASSERT_TRUE(sys::put_configuration_record('C', "OMEXA01", day.span(), &error)) << error;
}

int Bank::run(std::string_view program) {
    const int rc = host::call(program, {ca().area()});
    // Done whatever the return code, in the manner of COBOL's CANCEL, after which a later call
    // finds a program in its initial state.
    host::cancel(program);
    return rc;
}

// The record image is kept whole so that field and amount_at can cut values from it by offset.
std::vector<Bank::Image> Bank::images() {
    std::vector<Image> out;
    for (const std::string& r : testkit::records(std::string(ca::log_file_path.str(ca())), integra::kSize, ca())) {
        const fld::CBytes b = bytes_of(r);
        out.push_back({integra::routine_name.str(b), std::string(integra::change_kind.get(b)),
                       integra::program_id.str(b), std::string(integra::record_image.get(b))});
    }
    return out;
}

std::vector<Bank::Entry> Bank::journal() {
    std::vector<Entry> out;
    journal::walk('C', [&](const journal::Record& e) {
        // Ten fields joined by "|" let a test compare a whole entry with one string. Argument 9 is
        // not among them.
        const std::string args = std::string(journal::code.get(e)) + "|" + std::string(journal::module_code.get(e)) +
                                 "|" + std::string(journal::argument_8.get(e)) + "|" +
                                 std::string(journal::argument_10.get(e)) + "|" + std::string(journal::argument_11.get(e)) +
                                 "|" + std::string(journal::argument_12.get(e)) + "|" +
                                 std::string(journal::argument_13.get(e)) + "|" + std::string(journal::code_again.get(e)) +
                                 "|" + std::string(journal::second_module_code.get(e)) + "|" +
                                 std::string(journal::voucher_routine.get(e));
        out.push_back({journal::kind.get(e)[0], journal::routine.str(e), args,
                       std::string(journal::voucher_line.get(e))});
    });
    return out;
}

std::string Bank::listing(int n, char run_mode) {
    // The loop does not stop at a match, so when a report was printed twice in the same mode the
    // later header wins.
    std::string lines_path;
    for (const std::string& h : testkit::records("C:\\VARQ\\SPOOL\\SPOLA01.DAT", spool::header::kSize, ca()))
        if (spool::header::run_mode.get(bytes_of(h))[0] == run_mode &&
            spool::header::report_number.num(bytes_of(h)) == n)
            lines_path = spool::header::lines_path.str(bytes_of(h));
    EXPECT_FALSE(lines_path.empty()) << "no report " << n << "." << run_mode;
    std::string out;
    bool first = true;
    for (const std::string& l : testkit::records(lines_path, spool::line::kSize, ca())) {
        // "99" starts a page, marked by a form feed except before the first line, and "02" puts a
        // blank line ahead. Lines A (99), B (02) and C (99) come out as "A\n\nB\n\f\nC\n".
        const std::string_view control = spool::line::carriage_control.get(bytes_of(l));
        if (control == "99" && !first) out += "\f\n";
        if (control == "02") out += "\n";
        first = false;
        out += spool::line::text.str(bytes_of(l)) + "\n";
    }
    return out;
}

std::vector<std::string> Bank::run_programs() {
    std::vector<std::string> out;
    sys::walk_run_log('C', [&](const run_log::Record& e) {
        // Takes 20 characters from zero-based offset 262 and trims them, so tests can compare
        // without padding.
        out.push_back(fld::trimmed(run_log::run_record.get(e).substr(262, 20)));
    });
    return out;
}

// Offsets count from zero: "ABCDEF" with offset 2 and width 3 gives "CDE". An offset past the end
// throws, while a width past the end is cut short.
std::string field(std::string_view record, std::size_t offset, std::size_t width) {
    return std::string(record.substr(offset, width));
}

// Width counts bytes, not digits: in the usual packed form, 12 34 5C with two decimals reads as
// 123.45. Offset plus width must lie within the record, since the pointer arithmetic checks
// nothing.
std::string amount_at(std::string_view record, std::size_t offset, std::size_t width) {
    return fld::packed_get(fld::CBytes(reinterpret_cast<const std::uint8_t*>(record.data()) + offset, width), 2, nullptr)
        .str();
}

std::string text(fld::CBytes bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace vq::dormancy_test
