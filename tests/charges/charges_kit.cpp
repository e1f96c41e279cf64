/*
 * Sets up a small bank on disk for tests and reads back what a program run leaves there. The make_
 * functions fill records in memory, and Bank writes them to files under a test data root, calls
 * programs with the common area and turns files, journal, spool and run log into plain strings and
 * small structs. A test builds a Bank, inserts its records, calls run and then uses the reading
 * methods, which go to the files again at each call. Logical file names are resolved to a path and
 * a record length from the same two catalogues. The fixed clock and the open files are shared
 * beyond one Bank, so its destructor has to restore them.
 */
#include "charges_kit.h"

#include <gtest/gtest.h>

#include <cstring>

#include "layouts/currency_record.h"
#include "layouts/operations_module_records.h"
#include "layouts/system_records.h"
#include "modules/accounting/journal.h"
#include "modules/savings/file_access.h"
#include "modules/system/catalogue.h"
#include "modules/system/run_log.h"
#include "platform/host/clock.h"
#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"
#include "procedures/file_definitions.h"
#include "procedures/integra_log.h"
#include "procedures/spool.h"
#include "procedures/voucher_posting.h"

namespace vq::charges_kit {

// Amounts are given as text, so a test value such as "0.10" never passes through binary floating
// point.
Decimal d(const char* text) { return Decimal::parse(text); }

account::Record make_account(const char* office, const char* product, const char* currency, long number,
                             const char* balance) {
    account::Record a;
    // This comes first so that the fields set below win wherever the two overlap.
    account::set_creation_values(a, 1, 1);
    account::institution.set(a, kInstitution);
    account::office.set(a, office);
    account::product.set(a, product);
    account::currency.set(a, currency);
    account::number.set(a, std::int64_t{number});
    // The check character is the last digit, so 12345 gets "5". The number must not be negative,
    // as the remainder would then bring a minus sign into the field.
    account::check_character.set(a, std::to_string(number % 10));
    account::holder_type.set(a, "1");
    account::holder_name.set(a, "TITULAR " + std::to_string(number));
    account::holder_address.set(a, "AV. LARCO " + std::to_string(number) + " MIRAFLORES");
    account::accrual_start_date.set(a, std::int64_t{20230101});
    account::next_period_end_date.set(a, std::int64_t{20240331});
    account::last_operation_date.set(a, std::int64_t{20240301});
    account::balance.set(a, d(balance));
    // The period opening balance equals the current balance, so a new account starts as if nothing
    // had moved in the period.
    account::period_opening_balance.set(a, d(balance));
    account::category.set(a, "0");
    return a;
}

product::Record make_product(const char* product, const char* currency, const char* fee, const char* ledger1,
                             const char* ledger2, const char* ledger3, const char* ledger4) {
    product::Record p;
    product::institution_code.set(p, kInstitution);
    product::product_code.set(p, product);
    product::currency_code.set(p, currency);
    product::base_rate.set(p, d("1.5"));
    product::calculation_kind.set(p, "9");
    product::ledger_account_category0.set(p, ledger1);
    product::ledger_account_category1.set(p, ledger2);
    product::ledger_account_category2.set(p, ledger3);
    product::ledger_account_category3.set(p, ledger4);
    // The string_view makes this a comparison of text; comparing the two pointers would not do.
    // Currency "000" gets the soles name and symbol, and any other code gets the dollar ones.
    const bool soles = std::string_view(currency) == "000";
    product::currency_name.set(p, soles ? "SOLES" : "DOLARES AMERICANOS");
    product::currency_symbol.set(p, soles ? "S/." : "US$");
    product::posting_flag.set(p, "A");
    product::ledger_copy_selector.set(p, "N");
    product::default_account_limit.set(p, d("500.00"));
    product::maintenance_fee.set(p, d(fee));
    return p;
}

product_class::Record make_class(const char* product, const char* cls, const char* description, int first_threshold,
                                 int second_threshold) {
    product_class::Record k;
    product_class::institution_code.set(k, kInstitution);
    product_class::product_code.set(k, product);
    product_class::description.set(k, description);
    product_class::product_class.set(k, cls);
    product_class::first_inactivity_days.set(k, std::int64_t{first_threshold});
    product_class::second_inactivity_days.set(k, std::int64_t{second_threshold});
    // The class names its own product as its rate product, so no second product is needed to find
    // a rate.
    product_class::rate_product.set(k, product);
    return k;
}

fee_table::Record make_table(const char* product, const char* currency, std::initializer_list<Range> ranges) {
    fee_table::Record t;
    fee_table::institution_code.set(t, kInstitution);
    fee_table::product_code.set(t, product);
    fee_table::currency_code.set(t, currency);
    // Clearing comes before filling, so ranges the caller does not give stay in their cleared
    // state.
    fee_table::clear_ranges(t);
    int i = 1;
    for (const Range& r : ranges) {
        // Ranges are numbered from 1 in the order given, and `b` refers to bytes inside `t`, so
        // the sets below write straight into the table. The count is not checked here, so the list
        // must not be longer than the record has ranges.
        auto b = fee_table::range(t.span(), i++);
        fee_table::range_field::lower_bound.set(b, d(r.lower));
        fee_table::range_field::upper_bound.set(b, d(r.upper));
        fee_table::range_field::rate.set(b, d(r.rate));
        fee_table::range_field::fixed_fee.set(b, d(r.fixed));
    }
    return t;
}

special_fee::Record make_special(const account::Record& a, const char* fee) {
    special_fee::Record s;
    // The key is taken from the account itself, so the fee belongs to exactly that account. The
    // account's key fields must be set before this call.
    special_fee::account_key.set(s, account::key.get(a));
    special_fee::fee.set(s, d(fee));
    return s;
}

// Offsets into the voucher line count from 0: the ledger account takes the 30 characters from 34
// to 63. A line shorter than 34 characters makes substr throw.
std::string Posting::ledger() const { return fld::trimmed(line.substr(34, 30)); }

std::string Posting::amount() const { return amount_at(line, 104); }

namespace {

host::SessionOptions options() {
    host::SessionOptions o;
    o.process_date = kProcessDate;
    o.institution = kInstitution;
    o.log_selector = '1';
    o.user_number = "00000042";
    o.station_number = "00000007";
    o.institution_name = "CAJA MUNICIPAL DE AHORRO Y CREDITO DE DEMOSTRACION S.A. - OFICINA CENTRAL";
    o.taxpayer_number = "20100053455";
    o.currency_name = "NUEVOS SOLES";
    o.run_description = "CIERRE DIARIO";
    return o;
}

std::string savings_path(const std::string& logical_name) {
    const file_definitions::CatalogueEntry* e = file_definitions::find_file(logical_name);
    // EXPECT lets the function go on and return a value, which ASSERT cannot do in a function that
    // is not void. The test is marked failed and the null entry is not followed.
    EXPECT_NE(e, nullptr) << logical_name;
    return e == nullptr ? std::string() : file_definitions::windows_path(*e, 'C');
}

std::size_t record_length(const std::string& logical_name) {
    // Savings files are looked up before system files, in the same order as in path_of, so a name
    // present in both gets its path and length from the same entry. An unknown name gives 0.
    if (const file_definitions::CatalogueEntry* e = file_definitions::find_file(logical_name)) return e->record_length;
    if (const sys::SystemFile* s = sys::find_system_file(logical_name)) return s->layout.record_length;
    return 0;
}

std::string path_of(const std::string& logical_name) {
    if (file_definitions::find_file(logical_name) != nullptr) return savings_path(logical_name);
    const sys::SystemFile* s = sys::find_system_file(logical_name);
    return s == nullptr ? std::string() : sys::file_path('C', *s);
}

// The result is a view of the string's own bytes, so the string must outlive it. Passing a
// temporary is fine only within the same full expression.
fld::CBytes bytes_of(const std::string& s) { return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}; }

}  // namespace

Bank::Bank() : host(options()) {
    // The files are copied in before put_system writes the institution record, which needs the
    // data root to exist. The host member is already built at this point, so root() and ca() can
    // be used.
    testkit::copy_set_up_root(root());
    host::fix_clock(kClockDate, kClockTime);
    institution::Record inst;
    institution::institution_code.set(inst, kInstitution);
    // The name is read back from the common area, so the institution record and the session agree
    // on it.
    institution::name.set(inst, ca::institution_name.get(ca()));
    institution::printed_name.set(inst, "CAJA MUNICIPAL DEMOSTRACION S.A. - PRINCIPAL");  // 44
    put_system("SCONA03", inst.span());
}

Bank::~Bank() {
    // The files are closed while the common area still exists, since the host member is destroyed
    // after this body ends. Injections and the fixed clock are not part of the Bank and would
    // otherwise carry over into the next test.
    savings::close_all_files(ca());
    rm::clear_injections();
    host::release_clock();
}

void Bank::insert(const std::string& logical_name, std::span<const std::uint8_t> record) {
    rm::File file;
    // A failed ASSERT leaves this function but not the test that called it, so the calls after it
    // still run.
    ASSERT_EQ(file.open(path_of(logical_name), ca()), rm::kOk) << logical_name;
    // The record manager works on a copy, so the caller's record stays as it was.
    std::vector<std::uint8_t> data(record.begin(), record.end());
    ASSERT_EQ(file.insert(data, ca()), rm::kOk) << logical_name;
}

void Bank::put_system(const std::string& routine, std::span<const std::uint8_t> record) {
    std::string error;
    // The constructor calls this method too. Keeping the ASSERT in a void method makes that
    // possible, as gtest does not allow fatal assertions in constructors.
    ASSERT_TRUE(sys::put_configuration_record('C', routine, record, &error)) << error;
}

void Bank::office(const char* code, const char* name) {
    office::Record r;
    office::institution_code.set(r, kInstitution);
    office::office_code.set(r, code);
    office::name.set(r, name);
    put_system("SCONA05", r.span());
}

void Bank::currency(const char* code, const char* name) {
    currency::Record r;
    currency::institution_code.set(r, kInstitution);
    currency::currency_code.set(r, code);
    currency::name.set(r, name);
    currency::symbol.set(r, "US$");
    put_system("FCONA15", r.span());
}

void Bank::counter(std::int64_t last_number) {
    operation_counter::Record r;
    // The key is the institution, three blanks and the year of the process date, here "0001
    // 2024". Another process year would need its own counter record.
    operation_counter::key.set(r, std::string("0001   ") + std::string(kProcessDate).substr(0, 4));
    operation_counter::last_number.set(r, last_number);
    operation_counter::stamp_user.set(r, std::int64_t{1});
    operation_counter::stamp_station.set(r, std::int64_t{1});
    operation_counter::stamp_time.set(r, std::int64_t{12000000});
    operation_counter::stamp_date.set(r, std::int64_t{20240101});
    put_system("OPERA05", r.span());
}

std::vector<std::string> Bank::records(const std::string& logical_name) {
    return testkit::records(path_of(logical_name), record_length(logical_name), ca());
}

account::Record Bank::account(const account::Record& a) {
    account::Record out;
    // The argument serves only for its key, compared with the first kKeySize bytes of the stored
    // records. If none matches, the result is a newly built record and no failure is raised, so a
    // test should check a field that shows the account was found.
    for (const std::string& r : records("OAHOA02"))
        if (r.compare(0, account::kKeySize, std::string(account::key.get(a))) == 0)
            std::memcpy(out.bytes, r.data(), account::kSize);
    return out;
}

std::vector<std::string> Bank::movements() {
    std::vector<std::string> out;
    // Records are kept when their first four bytes are the test institution, which is how the
    // file's closing record drops out.
    for (const std::string& m : records("OAHOA04"))
        if (m.compare(0, 4, kInstitution) == 0) out.push_back(m);
    return out;
}

std::map<std::string, int> Bank::images() {
    std::map<std::string, int> out;
    // Two images with the same routine and kind make one entry with the value 2. A pair that never
    // occurred has no entry at all.
    for (const std::string& r : testkit::records(std::string(ca::log_file_path.str(ca())), integra::kSize, ca()))
        ++out[integra::routine_name.str(bytes_of(r)) + " " + std::string(integra::change_kind.get(bytes_of(r)))];
    return out;
}

std::vector<Posting> Bank::journal() {
    std::vector<Posting> out;
    journal::walk('C', [&](const journal::Record& r) {
        // Postings keep the order in which the walk delivers them, and each owns a copy of its
        // line, so the list stays usable after the walk ends.
        out.push_back(Posting{journal::kind.get(r)[0], std::string(journal::voucher_line.get(r))});
    });
    return out;
}

std::string Bank::spooled(int n, char run_mode) {
    std::string lines_path;
    // Headers are matched on both run mode and report number, and the last match wins.
    for (const std::string& h : testkit::records("C:\\VARQ\\SPOOL\\SPOLA01.DAT", spool::header::kSize, ca()))
        if (spool::header::run_mode.equals(bytes_of(h), std::string_view(&run_mode, 1)) &&
            spool::header::report_number.num(bytes_of(h)) == n)
            lines_path = spool::header::lines_path.str(bytes_of(h));
    std::string out;
    bool first = true;
    for (const std::string& l : testkit::records(lines_path, spool::line::kSize, ca())) {
        const std::string_view control = spool::line::carriage_control.get(bytes_of(l));
        // The first line gets no form feed even when it is a "99" line, so the text does not begin
        // with an empty page. Lines "99" A, "02" B, "99" C give A, a blank line, B, a form feed on
        // its own line, then C.
        if (control == "99" && !first) out += "\f\n";
        if (control == "02") out += "\n";
        first = false;
        out += spool::line::text.str(bytes_of(l)) + "\n";
    }
    return out;
}

int Bank::report_count() {
    int n = 0;
    for (const std::string& h : testkit::records("C:\\VARQ\\SPOOL\\SPOLA01.DAT", spool::header::kSize, ca()))
        if (spool::header::report_number.num(bytes_of(h)) != 0) ++n;
    return n;
}

std::vector<std::string> Bank::run_log(std::string_view program_name) {
    std::vector<std::string> out;
    sys::walk_run_log('C', [&](const run_log::Record& e) {
        const std::string_view rec = run_log::run_record.get(e);
        // The name is looked for at offset 262 and matched as a prefix, so a shortened name also
        // selects longer ones that begin with it, and an empty name selects all records.
        if (rec.substr(262, 20).starts_with(program_name)) out.emplace_back(rec);
    });
    return out;
}

int Bank::run(const char* program) {
    const int rc = host::call(program, {ca().area()});
    // The cancel follows the call whatever the return code was, so a second run of the same
    // program in one test is again a complete call and cancel.
    host::cancel(program);
    return rc;
}

std::string field(const std::string& record, std::size_t offset, std::size_t width) {
    // The offset counts from 0. A width reaching past the end is shortened, but an offset beyond
    // the end throws.
    return record.substr(offset, width);
}

std::string amount_at(const std::string& record, std::size_t offset) {
    // Eight packed bytes hold 15 digits and a sign in the last half byte, so the hex bytes 00 00
    // 00 00 00 12 34 5C stand for 123.45. The record must have at least offset + 8 bytes, as the
    // length is not checked here.
    return fld::packed_get(fld::CBytes(reinterpret_cast<const std::uint8_t*>(record.data()) + offset, 8), 2, nullptr)
        .str();
}

}  // namespace vq::charges_kit
