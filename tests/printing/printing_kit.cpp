/*
 * Gives the printing tests a desk to work at and reads back what the programs under test leave
 * behind. A Desk opens a host session over a freshly filled data root and has the printer keep its
 * requests; a Teller holds the argument records and hands them to a program by name through
 * host::call. Tests store their records first, then call, then look at requests, print files,
 * voucher copies and the run log. The clock and the kept requests are reached through free
 * functions, not through the desk, so a test keeps one desk open at a time.
 */
#include "printing_kit.h"

#include <gtest/gtest.h>

#include "layouts/operation_records.h"
#include "layouts/product_records.h"
#include "layouts/system_records.h"
#include "layouts/voucher_records.h"
#include "modules/system/run_log.h"
#include "modules/savings/file_access.h"
#include "modules/system/catalogue.h"
#include "platform/host/clock.h"
#include "platform/host/runtime.h"

namespace vq::print_test {

// The user number is also the key of the per-user records the tests store, the printer set-up here
// and the voucher format in the signature card test. Change it in all of them together, or the
// session no longer matches those records.
host::SessionOptions desk_options() {
    host::SessionOptions o;
    o.process_date = kProcessDate;
    o.institution = kInstitution;
    o.user_number = "00000042";
    o.station_number = "00000007";
    return o;
}

// The session is a member and so exists before the body runs; root() is taken from it and is
// filled only then.
Desk::Desk(host::SessionOptions options) : host(options) {
    testkit::copy_set_up_root(root());
    host::fix_clock(kProcessDate, kClockTime);
    printer::keep_requests();
}

// The body runs before the members are destroyed, so the common area is still there for closing
// the savings files. The clock is released here because fixing it was not tied to the session's
// lifetime.
Desk::~Desk() {
    savings::close_all_files(ca());
    host::release_clock();
}

// A failed ASSERT leaves this function, not the test that called it: the failure is recorded with
// the routine's error text and the test goes on without the record.
void Desk::put(std::string_view routine, fld::CBytes record) {
    std::string error;
    ASSERT_TRUE(sys::put_configuration_record('C', routine, record, &error)) << error;
}

// The number lists are the key areas for the routines that need their own: six for OAHOA02 and
// OAHOA110, three for OAHOA04, which stores the movements. Other routines, such as OAHOA27 for
// co-holders, go with the default of insert_record.
void Desk::insert(std::string_view routine, fld::Bytes record) {
    if (routine == "OAHOA02" || routine == "OAHOA110") testkit::insert_record(ca(), routine, record, {29, 12, 44, 24, 22, 21});
    else if (routine == "OAHOA04") testkit::insert_record(ca(), routine, record, {48, 42, 42});
    else testkit::insert_record(ca(), routine, record);
}

std::vector<print_request::Record> Desk::requests() { return printer::kept_requests(); }

std::vector<printer::PrintFile> Desk::print_files() { return printer::print_files('C'); }

// A missing file gives a sentence instead of an empty text, so a failed comparison shows which
// number was asked for. That sentence has no line end, while each real line, the last included,
// has one.
std::string Desk::printed(long n) {
    auto p = printer::print_file('C', n);
    if (!p) return "(no print file " + std::to_string(n) + ")";
    std::string text;
    for (const auto& line : p->lines) text += line + "\n";
    return text;
}

std::vector<std::string> Desk::copies() {
    return testkit::records("C:\\VARQ\\SISTEMAS\\OPERA87.DAT", voucher_copy::kSize, ca());
}

std::vector<std::string> Desk::run_log() {
    std::vector<std::string> names;
    sys::walk_run_log('C', [&](const run_log::Record& e) {
        // The name is cut from a fixed 20-character column and trimmed, so that tests can compare
        // it with a plain "OAHOR215".
        names.push_back(fld::trimmed(run_log::run_record.get(e).substr(262, 20)));
    });
    return names;
}

void Desk::user_printer_setup() {
    printer_setup::UserRecord s;
    printer_setup::user_key.set(s, "00000042");
    printer_setup::font_name.set(s, "Lucida Console");
    printer_setup::first_code.set(s, "12");
    printer_setup::second_code.set(s, "00");
    printer_setup::third_code.set(s, "15");
    put("SCONA54", s);
}

void Desk::office(const char* code, const char* name, const char* short_name) {
    office::Record r;
    office::institution_code.set(r, kInstitution);
    office::office_code.set(r, code);
    office::name.set(r, name);
    office::short_name.set(r, short_name);
    put("SCONA05", r);
}

// The signature card prints the holder types as "1" INDIVIDUAL, "2" MANCOMUNADA, "3" ASOCIATIVA
// and "4" MENOR DE EDAD.
account::Record make_account(const char* type) {
    account::Record a;
    // Runs first so that the fields set below win over the creation values.
    account::set_creation_values(a, 1, 1);
    // The key is 21 characters: 4 of institution, 3 of office, 3 of product, 3 of currency, 7 of
    // number and 1 final digit. The settlement test spells out the same key for its movements, so
    // both must change together.
    account::key.set(a, std::string(kInstitution) + "0010020000012345" + "7");
    account::holder_name.set(a, "PEREZ GARCIA JUAN");
    account::holder_address.set(a, "AV. LOS ALAMOS 123 - LIMA");
    account::holder_type.set(a, type);
    account::holder_document_kind.set(a, "01");
    account::holder_document_number.set(a, "12345678");
    account::accrual_start_date.set(a, std::int64_t{20261201});
    account::next_period_end_date.set(a, std::int64_t{20261231});
    return a;
}

Teller::Teller()
    : block(block::kSize, ' '), operation(operation::kSize, ' '), product(product::kSize, ' '),
      product_class(product_class::kSize, ' '), currency(currency::kSize, ' ') {
    // The block starts as blanks; the slots are zeroed before amounts() fills its five, so that
    // the others hold numbers too.
    block::zero_all_slots(block);
    block::operation_number.set(block, std::int64_t{123});
    block::operating_office.set(block, "001");
    block::office_name.set(block, "OFICINA PRINCIPAL");
    block::operation_date.set(block, std::int64_t{0});
    block::origin_letter.set(block, "V");
    operation::institution_code.set(operation, kInstitution);
    operation::definition_code.set(operation, "0005");
    operation::variant.set(operation, "0");
    operation::description.set(operation, "DEPOSITO EN EFECTIVO");
    operation::group.set(operation, "010");
    operation::code.set(operation, "05");
    product::institution_code.set(product, kInstitution);
    product::product_code.set(product, "002");
    product::currency_code.set(product, "000");
    product::currency_name.set(product, "SOLES");
    product_class::institution_code.set(product_class, kInstitution);
    product_class::product_code.set(product_class, "002");
    product_class::description.set(product_class, "AHORROS");
    product_class::product_class.set(product_class, "01");
    currency::institution_code.set(currency, kInstitution);
    currency::currency_code.set(currency, "000");
    currency::name.set(currency, "SOLES");
    currency::symbol.set(currency, "S/.");
    account::balance.set(account, Decimal::parse("1500.00"));
    // Replaces the 20261231 that make_account gave; make_term_deposit puts that date back.
    account::next_period_end_date.set(account, std::int64_t{99999999});
    amounts("250.00", "0", "0");
}

// Slot 1 is the sum of cash, note and cheques, so "250.00", "0", "0" gives 250.00 there and in
// slot 3. The tax goes to slot 6 and stays out of the sum.
void Teller::amounts(const char* cash, const char* note, const char* cheques, const char* tax) {
    block::set_slot_amount(block, 1, Decimal::parse(cash) + Decimal::parse(note) + Decimal::parse(cheques));
    block::set_slot_amount(block, 3, Decimal::parse(cash));
    block::set_slot_amount(block, 4, Decimal::parse(note));
    block::set_slot_amount(block, 5, Decimal::parse(cheques));
    block::set_slot_amount(block, 6, Decimal::parse(tax));
}

void Teller::code(const char* c) { operation::code.set(operation, c); }

// The areas lie over the teller's own buffers, so what the program writes can be read from the
// Teller after the call. The programs take them by position: the account comes fifth, between
// product and product class.
int Teller::call(Desk& desk, std::string_view program) {
    using S = std::span<std::uint8_t>;
    return host::call(program, {desk.ca().area(), call_args::area(S(block)), call_args::area(S(operation)), call_args::area(S(product)),
                                call_args::area(account.span()), call_args::area(S(product_class)), call_args::area(S(currency))});
}

// Works on a finished Teller, overwriting its class and dates. The term agrees with the opening
// date of make_account: 20261201 plus 365 days is 20271201. Tiers 2 and 3 share the amount range
// and the account rate of 5.00000, so just the term tells them apart: 365 days exceed 180 but fit
// in 720.
void make_term_deposit(Teller& t, const char* kind) {
    product_class::product_class.set(t.product_class, "02");
    product::calculation_kind.set(t.product, kind);
    product::day_base.set(t.product, std::int64_t{360});
    account::maturity_date.set(t.account, std::int64_t{20271201});
    account::next_period_end_date.set(t.account, std::int64_t{20261231});
    account::interest_period.set(t.account, std::int64_t{30});
    account::term_days.set(t.account, std::int64_t{365});
    account::term_amount_1.set(t.account, Decimal::parse("1000.00"));
    account::term_amount_2.set(t.account, Decimal::parse("4999.99"));
    account::account_rate.set(t.account, Decimal::parse("5.00000"));
    set_rate_tier(t.product, 1, "0", "999.99", 360, "4.00000", "4.00000");
    set_rate_tier(t.product, 2, "1000.00", "4999.99", 180, "5.10000", "5.00000");
    set_rate_tier(t.product, 3, "1000.00", "4999.99", 720, "5.25000", "5.00000");
}

void set_rate_tier(std::vector<std::uint8_t>& product, int n, const char* from, const char* to, int days,
                   const char* rate, const char* account_rate) {
    // The tier is a view into the product's bytes, so the sets below change the product itself.
    // Tiers count from 1.
    auto r = product::tier(fld::Bytes(product), n);
    product::tier_field::lower_bound.set(r, Decimal::parse(from));
    product::tier_field::upper_bound.set(r, Decimal::parse(to));
    product::tier_field::maximum_term_days.set(r, std::int64_t{days});
    product::tier_field::rate.set(r, Decimal::parse(rate));
    product::tier_field::account_rate.set(r, Decimal::parse(account_rate));
}

// End requests are left out, so an index counts printed lines; a blank line stays in the list as
// an empty string.
std::vector<std::string> printed_lines(const std::vector<print_request::Record>& requests) {
    std::vector<std::string> lines;
    for (const auto& r : requests)
        if (print_request::function.equals(r, "01")) lines.push_back(fld::trimmed(print_request::line_text.get(r)));
    return lines;
}

int end_calls(const std::vector<print_request::Record>& requests) {
    int n = 0;
    for (const auto& r : requests) n += print_request::function.equals(r, "98") ? 1 : 0;
    return n;
}

// Takes raw byte positions and keeps the blanks, unlike printed_lines: the function code is at 500
// and the line text starts at 200.
std::string field(const print_request::Record& r, std::size_t offset, std::size_t width) {
    return std::string(r.view().substr(offset, width));
}

std::string fixture(const std::string& name) {
    return testkit::read_file(std::filesystem::path(VARQ_FIXTURES) / "printing" / name);
}

}  // namespace vq::print_test
