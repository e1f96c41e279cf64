/*
 * Builds a small bank for the listing tests and reads back what the programs leave in it. A Bank
 * runs a host session on its own root, filled from one already set up, and stores records through
 * the file routines; configuration records go through the system catalogue. The make_ functions
 * only fill records in memory, so nothing reaches a file until a test passes the record on.
 * Results come back as printed reports, as raw spool records or as run log lines. When the Bank
 * goes, it closes the files its session may still have open.
 */
#include "listings_kit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "layouts/system_records.h"
#include "layouts/tax_records.h"
#include "modules/savings/file_access.h"
#include "modules/savings/setup.h"
#include "modules/system/catalogue.h"
#include "modules/system/run_log.h"
#include "platform/rm/btrieve.h"
#include "procedures/access_call.h"
#include "procedures/spool.h"

namespace vq::listings_test {

Decimal d(const char* text) {
    return Decimal::parse(text);
}

namespace {

// Puts the process date into the options before the session is built, as the constructor's
// initialiser list needs them complete.
host::SessionOptions options_for(const char* process_date, host::SessionOptions o) {
    o.process_date = process_date;
    return o;
}

}  // namespace

Bank::Bank(const char* process_date, host::SessionOptions options) : host(options_for(process_date, options)) {
    // The root has to be filled before the institution record can be written into it.
    testkit::copy_set_up_root(root());
    institution("CAJA MUNICIPAL DE AHORRO Y CREDITO DE DEMOSTRACION S.A. - OFICINA CENTRAL DE OPERACIONES");
}

Bank::~Bank() {
    // Routines that are not registered in the running test program are skipped. The savings files
    // have a closing function of their own, called last.
    for (const char* routine : {"OAHOA18", "OAHOA19", "SCONA03", "SCONA05", "OCLIA49", "FCONA15"})
        if (host::is_registered(routine)) {
            // A close reads no record, but call_routine takes a record area for every function, so
            // it gets a blank one.
            std::uint8_t scratch[600];
            std::memset(scratch, ' ', sizeof scratch);
            testkit::call_routine(ca(), routine, rm::kClose, fld::Bytes(scratch, sizeof scratch));
        }
    savings::close_all_files(ca());
}

// ASSERT_EQ leaves only this function. The test is marked as failed but carries on after the call.
void Bank::insert(std::string_view routine, fld::Bytes record) {
    const int result = testkit::call_routine(ca(), routine, rm::kInsert, record);
    ASSERT_EQ(result, 0) << "insert into " << routine;
}

// Walks the file from its first record. `size` must be the record length of the routine. The first
// result other than 0 ends the walk, so an empty file gives an empty list.
std::vector<std::string> Bank::records(std::string_view routine, std::size_t size) {
    std::vector<std::string> out;
    std::vector<std::uint8_t> area(size, ' ');
    for (int function = rm::kGetFirst;; function = rm::kGetNext) {
        if (testkit::call_routine(ca(), routine, function, area) != 0) break;
        out.emplace_back(area.begin(), area.end());
    }
    return out;
}

void Bank::institution(const char* name) {
    institution::Record r;
    institution::institution_code.set(r, kInstitution);
    institution::name.set(r, name);
    std::string error;
    ASSERT_TRUE(sys::put_configuration_record('C', "SCONA03", r.span(), &error)) << error;
}

void Bank::office(const char* code, const char* name) {
    office::Record r;
    office::institution_code.set(r, kInstitution);
    office::office_code.set(r, code);
    office::name.set(r, name);
    std::string error;
    ASSERT_TRUE(sys::put_configuration_record('C', "SCONA05", r.span(), &error)) << error;
}

std::string Bank::report(int n) {
    return testkit::run_host("reports show " + std::to_string(n) + " --root " + root().string()).out;
}
namespace {

// Reads a file directly, without its access routine, in the order of key 0. A file that cannot be
// opened gives an empty list.
std::vector<std::string> raw_records(const std::string& host_path, std::size_t record_size) {
    std::vector<std::string> out;
    rm::File file;
    if (file.open(host_path) != rm::kOk) return out;
    // 255 bytes is the longest key Btrieve allows, so the buffer fits any file.
    std::vector<std::uint8_t> data(record_size, ' '), key(255, ' ');
    for (int op = rm::kGetFirst; file.call(op, data, key, 0) == rm::kOk; op = rm::kGetNext)
        out.emplace_back(data.begin(), data.end());
    return out;
}

// A view of the string's own bytes, not a copy; the string must outlive it.
fld::CBytes bytes_of(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace

// Works in two steps: the header with this run mode and report number names the file of lines, and
// that file's records are then joined into one text.
std::string Bank::spooled(int n, char run_mode) {
    std::string lines_path;
    for (const std::string& h : raw_records("C:\\VARQ\\SPOOL\\SPOLA01.DAT", spool::header::kSize))
        if (spool::header::run_mode.equals(bytes_of(h), std::string_view(&run_mode, 1)) && spool::header::report_number.num(bytes_of(h)) == n)
            lines_path = spool::header::lines_path.str(bytes_of(h));
    std::string out;
    bool first = true;
    for (const std::string& l : raw_records(lines_path, spool::line::kSize)) {
        const std::string_view control = spool::line::carriage_control.get(bytes_of(l));
        // Control "99" starts a new page and writes a form feed, except on the first line, where
        // no page comes before it. "02" puts a blank line ahead of the text. So the controls 99,
        // 02, 99 give a line, a blank line, a line, a form feed and a line.
        if (control == "99" && !first) out += "\f\n";
        if (control == "02") out += "\n";
        first = false;
        out += spool::line::text.str(bytes_of(l)) + "\n";
    }
    return out;
}

std::string Bank::report_list() {
    return testkit::run_host("reports list --root " + root().string()).out;
}

std::vector<std::string> Bank::run_log(std::string_view program) {
    std::vector<std::string> lines;
    sys::walk_run_log('C', [&](const run_log::Record& e) {
        // An empty `program` takes every entry. Otherwise the 20 characters at offset 262 must
        // begin with it, so a shorter name also selects longer ones that start the same way.
        if (program.empty() || run_log::run_record.get(e).substr(262, 20).starts_with(program))
            lines.push_back(sys::run_log_line(e));
    });
    return lines;
}

account::Record make_account(const char* office, const char* product, const char* currency, long number,
                             const char* balance) {
    account::Record a;
    // The creation values come first because the sets below replace some of them.
    account::set_creation_values(a, 1, 1);
    account::institution.set(a, kInstitution);
    account::office.set(a, office);
    account::product.set(a, product);
    account::currency.set(a, currency);
    account::number.set(a, std::int64_t{number});
    // The last digit of the number serves as check character: account 12 gets "2".
    account::check_character.set(a, std::to_string(number % 10));
    account::holder_type.set(a, "1");
    account::holder_name.set(a, "TITULAR " + std::to_string(number));
    account::accrual_start_date.set(a, std::int64_t{20240101});
    account::next_period_end_date.set(a, std::int64_t{20240331});
    account::last_operation_date.set(a, std::int64_t{20240301});
    account::balance.set(a, d(balance));
    // Equal to the current balance, so the account starts with no change since its period began. A
    // test that wants one must set either field itself.
    account::period_opening_balance.set(a, d(balance));
    return a;
}

product::Record make_product(const char* product, const char* currency, char kind, const char* base_rate,
                             const char* frequency, const char* text) {
    product::Record p;
    product::institution_code.set(p, kInstitution);
    product::product_code.set(p, product);
    product::currency_code.set(p, currency);
    product::base_rate.set(p, d(base_rate));
    // A single char has no terminating zero, so it is passed as a view of length 1.
    product::calculation_kind.set(p, std::string_view(&kind, 1));
    product::capitalisation_frequency.set(p, frequency);
    for (int n = 1; n <= product::kTierCount; ++n) {
        // `t` is a view into `p`, so the sets write straight into the product. Tiers count from 1.
        // Each gets zero limits and rates, which leaves the base rate as the only one that is not
        // zero by default.
        auto t = product::tier(p.span(), n);
        product::tier_field::lower_bound.set(t, Decimal(0, 2));
        product::tier_field::upper_bound.set(t, Decimal(0, 2));
        product::tier_field::maximum_term_days.set(t, std::int64_t{0});
        product::tier_field::rate.set(t, Decimal(0, 5));
        product::tier_field::account_rate.set(t, Decimal(0, 5));
    }
    product::minimum_term_days.set(p, std::int64_t{0});
    product::currency_name.set(p, text);
    product::day_base.set(p, std::int64_t{365});
    product::day_base_date.set(p, std::int64_t{99999999});
    product::first_tier_limit.set(p, std::int64_t{0});
    product::second_tier_limit.set(p, std::int64_t{0});
    return p;
}

product_class::Record make_class(const char* product, const char* cls, const char* description) {
    product_class::Record k;
    product_class::institution_code.set(k, kInstitution);
    product_class::product_code.set(k, product);
    product_class::description.set(k, description);
    product_class::product_class.set(k, cls);
    product_class::rate_product.set(k, product);
    return k;
}

schedule::Record make_row(const account::Record& a, const char* start_date, const char* due_date, char state,
                          const char* interest, const char* paid) {
    schedule::Record r;
    // The key is copied from the account now, so the account's key fields must be final before its
    // rows are made.
    schedule::account_key.set(r, account::key.get(a));
    schedule::due_date.set(r, std::stoll(due_date));
    schedule::period_start_date.set(r, std::stoll(start_date));
    schedule::row_state.set(r, std::string_view(&state, 1));
    schedule::accrual_rule.set(r, "1");
    schedule::period_interest.set(r, d(interest));
    schedule::interest_paid.set(r, d(paid));
    schedule::payment_date.set(r, std::int64_t{0});
    schedule::second_date.set(r, std::int64_t{0});
    schedule::spare_amount.set(r, Decimal(0, 2));
    return r;
}

operation::Record definition(const char* code4, const char* variant, const char* description, const char* code) {
    operation::Record op;
    operation::institution_code.set(op, kInstitution);
    operation::definition_code.set(op, code4);
    operation::variant.set(op, variant);
    operation::description.set(op, description);
    operation::group.set(op, "001");
    operation::code.set(op, code);
    // Wrapping one side in std::string compares the texts; two char pointers would compare
    // addresses. Only "0998" gets "1".
    operation::debit_credit_indicator.set(op, code4 == std::string("0998") ? "1" : "2");
    operation::voucher_flag.set(op, "N");
    operation::voucher_scheme.set(op, std::int64_t{0});
    operation::kind_digit.set(op, "2");
    return op;
}

void put_configuration(const char* routine, fld::CBytes record) {
    std::string error;
    ASSERT_TRUE(sys::put_configuration_record('C', routine, record, &error)) << error;
}

// Stores a tax rate of zero with no exempt classes or movement codes, so that tax does not alter
// the amounts a test expects.
void put_zero_tax() {
    tax_parameter::Record t;
    tax_parameter::institution_code.set(t, kInstitution);
    tax_parameter::rate.set(t, d("0.0000"));
    tax_parameter::exempt_classes.set(t, "");
    tax_parameter::exempt_movement_codes.set(t, "");
    put_configuration("OITFA03", t.span());
}

}  // namespace vq::listings_test
