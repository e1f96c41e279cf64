/*
 * Gives each Bank a fresh data root, fills it with the records a test asks for, runs OAHOR04 on
 * them and reads the files back as typed records. A test first builds its Items and changes the
 * fields it cares about, then puts records, calls settle and inspects both the items, which the
 * call updates in place, and the files. Savings files are written through put, which closes the
 * routine again, and configuration files through the system module. The clock, the observer and
 * the injected statuses are shared by the process, so a Bank sets or clears them and its
 * destructor leaves none behind.
 */
#include "settlement_kit.h"

#include <gtest/gtest.h>

#include <cstring>

#include "layouts/decimal.h"
#include "layouts/side_records.h"
#include "layouts/tax_records.h"
#include "modules/savings/file_access.h"
#include "modules/system/catalogue.h"
#include "platform/host/clock.h"
#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"
#include "procedures/access_call.h"
#include "procedures/file_definitions.h"
#include "modules/system/system_files.h"

namespace vq::settlement_kit {
namespace {

Decimal dec(const std::string& s) { return Decimal::parse(s); }

// An unknown name is recorded as a test failure and gives an empty path, so the caller goes on
// without dereferencing a null entry.
std::string savings_path(const std::string& logical_name) {
    const file_definitions::CatalogueEntry* e = file_definitions::find_file(logical_name);
    EXPECT_NE(e, nullptr) << logical_name;
    return e == nullptr ? std::string() : file_definitions::windows_path(*e, 'C');
}

// The copy stops at the shorter of the two sizes: a longer raw record is cut, and a shorter one
// leaves the tail of R as its constructor made it.
template <class R>
std::vector<R> as_records(const std::vector<std::string>& raw) {
    std::vector<R> out;
    for (const std::string& s : raw) {
        R r;
        std::memcpy(r.bytes, s.data(), std::min(s.size(), sizeof r.bytes));
        out.push_back(r);
    }
    return out;
}

// Sets what both kinds of account share. It must run before the specific values of savings_items
// and fixed_term_items, which add to these fields or replace them, such as the accrual start. The
// currency item is left as constructed.
void common_items(Items& it, const std::string& product_code, const std::string& class_code, const std::string& key,
                  const std::string& code) {
    // Product: rates and ledger accounts of the category, the interest
    // credit and provision schemes.
    product::key.set(it.product, "0001" + product_code + "000");
    product::base_rate.set(it.product, dec("2.5"));
    product::calculation_kind.set(it.product, "1");
    product::capitalisation_frequency.set(it.product, "01");
    product::tiers.fill(it.product, '\0');
    product::same_day_availability.set(it.product, "S");
    product::ledger_account_category0.set(it.product, "2111010100");
    product::ledger_account_category1.set(it.product, "2111010200");
    product::ledger_account_category2.set(it.product, "2111010300");
    product::ledger_account_category3.set(it.product, "2111010400");
    product::interest_credit_scheme.set(it.product, std::int64_t{410});
    product::provision_reversal_scheme.set(it.product, std::int64_t{420});

    product_class::key.set(it.product_class, "0001" + product_code);
    product_class::description.set(it.product_class, "PRODUCTO " + product_code);
    product_class::product_class.set(it.product_class, class_code);

    account::key.set(it.account, key);
    // User 42 and station 7 are the ones the Bank's session runs with.
    account::set_creation_values(it.account, 42, 7);
    account::holder_name.set(it.account, "TITULAR DE PRUEBA");
    account::holder_document_kind.set(it.account, "01");
    account::holder_document_number.set(it.account, "12345678");
    account::accrual_start_date.set(it.account, dec("20240101"));

    // For code "07" this is definition "0507", variant "0". The block below must name the same
    // definition and variant, and it carries the code as three digits, "007".
    it.operation = definition("05" + code, "0", "OPERACION " + code, code);

    block::Record& b = it.block;
    // The blanks go in first, because a later fill would wipe the fields. Numeric fields that mean
    // nothing here are then set to zero explicitly, since blanks are no number.
    b.fill(' ');
    block::definition_code.set(b, dec("05" + code));
    block::variant.set(b, "0");
    block::group.set(b, "001");
    block::operation_code.set(b, "0" + code);
    block::operation_number.set(b, std::int64_t{0});
    // Zero relates the operation to no other; a test of a release sets the number its holds carry.
    block::related_operation_number.set(b, std::int64_t{0});
    block::operating_office.set(b, "001");
    block::second_office_code.set(b, "002");
    block::office_name.set(b, "OFICINA PRINCIPAL");
    block::institution_code.set(b, "0001");
    block::reserved_date.set(b, std::int64_t{0});
    block::zero_all_slots(b);
    block::operation_date.set(b, dec(kProcessDate));
    block::operation_time.set(b, dec("09300000"));
    block::origin_letter.set(b, "V");

    hold_parameter::key.set(it.hold_parameters, "0001" + product_code + "000");
    // Zero days and flag "N" ask for no reason "02" hold, so a test that wants one changes these
    // fields itself.
    hold_parameter::hold_days.set(it.hold_parameters, std::int64_t{0});
    hold_parameter::switch_flag.set(it.hold_parameters, "N");
    hold_parameter::reason_flag.set(it.hold_parameters, "N");
}

}  // namespace

// Returns the definition without storing it. A test may change the record first and then pass it
// to Bank::put_definition.
operation::Record definition(const std::string& code4, const std::string& variant, const std::string& description,
                             const std::string& operation_code) {
    operation::Record op;
    operation::institution_code.set(op, "0001");
    operation::definition_code.set(op, code4);
    operation::variant.set(op, variant);
    operation::description.set(op, description);
    operation::group.set(op, "001");
    operation::code.set(op, operation_code);
    operation::debit_credit_indicator.set(op, "2");
    operation::voucher_flag.set(op, "S");
    operation::voucher_scheme.set(op, std::int64_t{100});
    operation::voucher_field_1.set(op, "A");
    operation::voucher_field_2.set(op, "B01");
    operation::voucher_field_3.set(op, "C01");
    operation::kind_digit.set(op, "2");
    return op;
}

// The balance and period end are set after the common items. The period ends on 2024-05-31, after
// the process date, so the settlement falls inside it.
Items savings_items(const std::string& code) {
    Items it;
    common_items(it, "010", "01", kSavingsKey, code);
    account::balance.set(it.account, dec("500.00"));
    account::next_period_end_date.set(it.account, dec("20240531"));
    return it;
}

// Replaces the common accrual start of 2024-01-01 with 2024-01-15. The maturity date is also the
// release date the hold tests expect when no product days exist.
Items fixed_term_items(const std::string& code) {
    Items it;
    common_items(it, "020", "02", kFixedTermKey, code);
    account::balance.set(it.account, dec("1000.00"));
    account::accrual_start_date.set(it.account, dec("20240115"));
    account::maturity_date.set(it.account, dec("20241115"));
    account::next_period_end_date.set(it.account, dec("20240615"));
    account::term_days.set(it.account, std::int64_t{360});
    account::interest_period.set(it.account, std::int64_t{30});
    return it;
}

// Takes nothing but the account key from the items. The row reaches the file through
// Bank::put_row, so the neutral references, detail and description can be changed before that.
pending::Record row(const Items& items, const std::string& type, const std::string& sub_type,
                    const std::string& amount) {
    pending::Record r;
    pending::account_key.set(r, account::key.get(items.account));
    pending::entry_date.set(r, dec(kProcessDate));
    pending::row_type.set(r, type);
    pending::sub_type.set(r, sub_type);
    pending::detail_code.set(r, std::int64_t{0});
    pending::operation_number.set(r, std::int64_t{0});
    // A zero reference, not a blank one; the two text references after it are blank.
    pending::operation_reference_2.set(r, "000");
    pending::operation_reference_3.set(r, "");
    pending::operation_reference_4.set(r, "");
    pending::amount.set(r, dec(amount));
    pending::operation_date.set(r, std::int64_t{0});
    pending::description.set(r, "");
    pending::stamp_user.set(r, std::int64_t{42});
    pending::stamp_station.set(r, std::int64_t{7});
    pending::stamp_date.set(r, dec(kProcessDate));
    return r;
}

// The order matters: root() and ca() both go through the fixture, so it is made first, and the
// files must be copied in before a record can be put. The zero tax rate comes last and keeps
// deposits untaxed unless a test puts another rate.
Bank::Bank(bool automatic_close) {
    host::SessionOptions o;
    o.process_date = kProcessDate;
    o.log_selector = '1';
    o.user_number = "00000042";
    o.station_number = "00000007";
    o.automatic_close = automatic_close;
    host_ = std::make_unique<testkit::HostFixture>(o);
    testkit::copy_set_up_root(root());
    host::fix_clock(kClockDate, kClockTime);
    put_tax_rate("0000");
}

// The observer goes first because its lambda holds a pointer to this Bank. The files are closed
// while the common area still exists, since the fixture is destroyed after this body. Injections
// and the fixed clock would otherwise reach the next test.
Bank::~Bank() {
    host::set_observer({});
    savings::close_all_files(ca());
    rm::clear_injections();
    host::release_clock();
}

// A failed assertion here returns from this method and marks the test as failed, but the test
// itself runs on. The same holds for the other put methods that assert.
void Bank::put_definition(const operation::Record& op) {
    std::string error;
    ASSERT_TRUE(sys::put_configuration_record('C', "OPERA01", op.span(), &error)) << error;
}

// Stamped by user 1 at station 1 on 2024-01-01, so that a counter rewritten by the session, user
// 42 at station 7, can be told from one left alone.
void Bank::put_counter(const std::string& key11, std::int64_t last) {
    operation_counter::Record r;
    operation_counter::key.set(r, key11);
    operation_counter::last_number.set(r, last);
    operation_counter::stamp_user.set(r, std::int64_t{1});
    operation_counter::stamp_station.set(r, std::int64_t{1});
    operation_counter::stamp_time.set(r, std::int64_t{0});
    operation_counter::stamp_date.set(r, std::int64_t{20240101});
    std::string error;
    ASSERT_TRUE(sys::put_configuration_record('C', "OPERA05", r.span(), &error)) << error;
}

// The four digits are the decimals of the rate: "5000" becomes 0.5000 and "0000" becomes 0.0000.
void Bank::put_tax_rate(const std::string& rate4) {
    tax_parameter::Record r;
    tax_parameter::institution_code.set(r, "0001");
    tax_parameter::rate.set(r, Decimal::parse("0." + rate4));
    tax_parameter::exempt_classes.set(r, "");
    tax_parameter::exempt_movement_codes.set(r, "");
    std::string error;
    ASSERT_TRUE(sys::put_configuration_record('C', "OITFA03", r.span(), &error)) << error;
}

void Bank::put_calendar(const std::string& date8, char next_day_flag) {
    calendar::Record r;
    calendar::institution_code.set(r, "0001");
    calendar::date.set(r, dec(date8));
    calendar::next_day_flag.set(r, std::string(1, next_day_flag));
    put("OAHOA45", r.span());
}

void Bank::put_row(const pending::Record& r) { put("OAHOA99", r.span()); }

// Belongs to the account of kFixedTermKey whatever items the test uses, so it has no effect on a
// savings account.
void Bank::put_period(const std::string& due_date, const std::string& due, const std::string& paid, char state,
                      const std::string& payment_date) {
    schedule::Record r;
    schedule::account_key.set(r, kFixedTermKey);
    schedule::due_date.set(r, dec(due_date));
    schedule::period_start_date.set(r, std::int64_t{0});
    schedule::row_state.set(r, std::string(1, state));
    schedule::accrual_rule.set(r, "1");
    schedule::period_interest.set(r, dec(due));
    schedule::interest_paid.set(r, dec(paid));
    schedule::payment_date.set(r, dec(payment_date));
    schedule::second_date.set(r, std::int64_t{0});
    schedule::spare_amount.set(r, Decimal(0, 2));
    schedule::stamp_user.set(r, std::int64_t{1});
    schedule::stamp_station.set(r, std::int64_t{1});
    schedule::stamp_marker.set(r, "1");
    schedule::stamp_time.set(r, std::int64_t{0});
    schedule::stamp_date.set(r, std::int64_t{20240101});
    put("OAHOA87", r.span());
}

// Reason "01" and the release date 2024-12-31 are fixed; the movement code, the number and the
// date are what tell the holds apart. The operation number is text with its leading zeros,
// "000123" for a related operation 123. The account's held totals are not touched: a test that
// needs them sets them on the items.
void Bank::put_hold(const Items& items, const std::string& hold_date, const std::string& code,
                    const std::string& operation_number, const std::string& amount) {
    hold::Record h;
    hold::account_key.set(h, account::key.get(items.account));
    hold::expiry_date.set(h, dec("20241231"));
    hold::hold_date.set(h, dec(hold_date));
    hold::sub_code.set(h, code);
    hold::reason.set(h, "01");
    hold::reference.set(h, operation_number);
    hold::cheque_bank.set(h, std::int64_t{0});
    hold::state.set(h, "00");
    hold::held_amount.set(h, dec(amount));
    hold::loan_reference.fill(h, '0');
    hold::stamp_user.set(h, std::int64_t{1});
    hold::stamp_station.set(h, std::int64_t{1});
    hold::stamp_marker.set(h, "1");
    hold::stamp_time.set(h, std::int64_t{0});
    hold::stamp_date.set(h, dec(hold_date));
    put("OAHOA05", h.span());
}

// The last provision date, 2024-04-30, lies before the process date, and the amount is the
// interest provisioned up to then.
void Bank::put_reversal(const Items& items, const std::string& amount) {
    interest_reversal::Record r;
    interest_reversal::account_key.set(r, account::key.get(items.account));
    interest_reversal::last_provision_date.set(r, dec("20240430"));
    interest_reversal::provisioned_interest.set(r, dec(amount));
    interest_reversal::stamp_user.set(r, std::int64_t{1});
    interest_reversal::stamp_station.set(r, std::int64_t{1});
    interest_reversal::stamp_time.set(r, std::int64_t{0});
    interest_reversal::stamp_marker.set(r, "1");
    interest_reversal::stamp_date.set(r, dec("20240430"));
    put("OAHOA82", r.span());
}

void Bank::put_product_hold_days(const Items& items, int days) {
    product_hold_days::Record r;
    // The key is built from the account and not from the product item: the institution in the
    // first four characters of the account key, then product and currency. A test that changes
    // those fields must do so before this call.
    product_hold_days::key.set(r, std::string(account::key.get(items.account)).substr(0, 4) +
                                      std::string(account::product.get(items.account)) +
                                      std::string(account::currency.get(items.account)));
    product_hold_days::hold_days.set(r, std::int64_t{days});
    put("OAHOA83", r.span());
}

// The record is found by reference and text together, so both must equal the row's second
// reference and its description.
void Bank::put_hold_days(const std::string& reference2, const std::string& text, int days) {
    hold_days::Record r;
    hold_days::institution_code.set(r, "0001");
    hold_days::operation_reference_2.set(r, reference2);
    hold_days::row_text.set(r, text);
    hold_days::days.set(r, std::int64_t{days});
    std::string error;
    ASSERT_TRUE(sys::put_configuration_record('C', "OPERA13", r.span(), &error)) << error;
}

void Bank::put_operation_hold(const operation::Record& op, const std::string& reason, const std::string& percentage) {
    operation_hold::Record r;
    // The definition's own key ties the hold to it, so the operation passed must be the one the
    // settlement is called with.
    operation_hold::key.set(r, operation::key.get(op));
    operation_hold::reason.set(r, reason);
    operation_hold::percentage.set(r, dec(percentage));
    std::string error;
    ASSERT_TRUE(sys::put_configuration_record('C', "OPERA53", r.span(), &error)) << error;
}
// put closes the routine after its insert, so the read below opens a new session and leaves the
// routine on this record. The data read goes into a copy and is dropped: what counts is the
// position and the status.
void Bank::put_and_read_account(const std::string& routine, const account::Record& a) {
    put(routine, a.span());
    account::Record read = a;
    // Six alternate key areas, of the same sizes as put uses for these account files.
    std::vector<std::uint8_t> k2(29, ' '), k3(12, ' '), k4(44, ' '), k5(24, ' '), k6(22, ' '), k7(21, ' ');
    ASSERT_EQ(access::call(ca(), routine, rm::kGetEqual, read.span(), {k2, k3, k4, k5, k6, k7}, 0, -2), rm::kOk);
}

// Inserts one record and closes the routine. An unknown name fails the test before anything is
// written.
void Bank::put(const std::string& logical_name, fld::CBytes record) {
    std::vector<std::uint8_t> copy(record.begin(), record.end());
    const file_definitions::CatalogueEntry* e = file_definitions::find_file(logical_name);
    ASSERT_NE(e, nullptr) << logical_name;
    // Sizes of the alternate key areas, in key order. A file not named below is inserted without
    // any.
    std::vector<std::size_t> areas;
    if (logical_name == "OAHOA04") areas = {movement::kKey1AreaSize, movement::kKey3AreaSize, movement::kKey4AreaSize};
    if (logical_name == "OAHOA05") areas = {47, 23};
    if (logical_name == "OAHOA02" || logical_name == "OAHOA110") areas = {29, 12, 44, 24, 22, 21};
    // The areas go in as a braced list, whose length is fixed when compiled, hence one case for
    // each count. The default reads six sizes, so a file with another count needs a case of its
    // own.
    switch (areas.size()) {
        case 0: testkit::insert_record(ca(), logical_name, copy); break;
        case 2: testkit::insert_record(ca(), logical_name, copy, {areas[0], areas[1]}); break;
        case 3: testkit::insert_record(ca(), logical_name, copy, {areas[0], areas[1], areas[2]}); break;
        default:
            testkit::insert_record(ca(), logical_name, copy, {areas[0], areas[1], areas[2], areas[3], areas[4], areas[5]});
    }
    // The insert opened the routine: it is closed, as a program's close-down
    // would, so the call under test opens its own session.
    access::call(ca(), logical_name, rm::kClose, copy, {}, 0, 0);
}

// Runs OAHOR04 once on the caller's items. They are passed as areas of memory and not as copies,
// so what the program changes in the account or the block is there for the test to check. The
// counts start afresh at each call.
int Bank::settle(Items& it) {
    calls_.clear();
    host::set_observer([this](host::Event e, std::string_view name) {
        if (e != host::Event::Call) return;
        const std::string n = fld::upper(name);
        int count = 0;
        // A name already listed has its count raised; a new one leaves count at 0 and is added
        // with 1. The third call of a name therefore takes 2 to 3, and before_call receives 3.
        for (auto& [k, v] : calls_)
            if (k == n) count = ++v;
        if (count == 0) calls_.emplace_back(n, count = 1);
        // Runs after the counting, so the number includes the call about to be made. An empty
        // function is skipped.
        if (before_call) before_call(n, count);
    });
    // The areas are matched by position: the common area first, then the block, operation,
    // product, account, class, currency and hold parameters.
    const int rc = host::call("OAHOR04", {ca().area(), call_args::area(it.block.bytes), call_args::area(it.operation.bytes),
                                          call_args::area(it.product.bytes), call_args::area(it.account.bytes),
                                          call_args::area(it.product_class.bytes), call_args::area(it.currency.bytes),
                                          call_args::area(it.hold_parameters.bytes)});
    // The program is released after each run, so the next settle does not continue with its state.
    // The observer is removed last and so still sees the release.
    host::cancel("OAHOR04");
    host::set_observer({});
    return rc;
}

// Looks the name up in capitals, as the observer stored it. A name that was not called in the last
// settle gives 0.
int Bank::calls_of(const std::string& name) const {
    for (auto& [k, v] : calls_)
        if (k == fld::upper(name)) return v;
    return 0;
}

// Raw records of a savings file, cut by the length in the catalogue. The failure is added without
// an assertion, because a fatal one cannot return a value.
std::vector<std::string> Bank::records(const std::string& logical_name) {
    const file_definitions::CatalogueEntry* e = file_definitions::find_file(logical_name);
    if (e == nullptr) {
        ADD_FAILURE() << "no savings file " << logical_name;
        return {};
    }
    return testkit::records(savings_path(logical_name), e->record_length, ca());
}

std::vector<movement::Record> Bank::movements() {
    // The set-up's end-of-file record (all "9" in the key) is no movement.
    std::vector<std::string> raw;
    for (std::string& r : records("OAHOA04"))
        if (r.compare(0, 4, "9999") != 0) raw.push_back(std::move(r));
    return as_records<movement::Record>(raw);
}
std::vector<pending::Record> Bank::pending_rows() { return as_records<pending::Record>(records("OAHOA99")); }
std::vector<schedule::Record> Bank::schedule() { return as_records<schedule::Record>(records("OAHOA87")); }
std::vector<hold::Record> Bank::holds() { return as_records<hold::Record>(records("OAHOA05")); }
std::vector<interest_reversal::Record> Bank::reversals() {
    return as_records<interest_reversal::Record>(records("OAHOA82"));
}

// OPERA05 is a system file, so its path and record size do not come from the savings catalogue
// that records uses.
std::vector<operation_counter::Record> Bank::counters() {
    return as_records<operation_counter::Record>(
        testkit::records(sys::system_path('C', "OPERA05.DAT"), operation_counter::kSize, ca()));
}

// The log's path is taken from the common area at the time of the call.
std::vector<std::string> Bank::images() {
    return testkit::records(std::string(ca::log_file_path.str(ca())), integra::kSize, ca());
}

// The routine name is padded in the image and is trimmed before it is compared. The images keep
// the order in which they were read.
std::vector<std::string> images_of(Bank& bank, const std::string& routine) {
    std::vector<std::string> out;
    for (std::string& image : bank.images())
        if (fld::trimmed(image.substr(integra::routine_name.offset, integra::routine_name.width)) == routine)
            out.push_back(std::move(image));
    return out;
}

std::vector<journal::Record> Bank::journal() {
    std::vector<journal::Record> out;
    // The method has the name of the namespace, but before "::" the language looks for namespaces
    // and types alone, so this still reaches journal::walk.
    journal::walk('C', [&](const journal::Record& r) { out.push_back(r); });
    return out;
}

// Walks the whole journal again at each call and keeps the entries of kind "L" in journal order.
std::vector<journal::Record> Bank::voucher_lines() {
    std::vector<journal::Record> out;
    for (const journal::Record& r : journal())
        if (journal::kind.equals(r, "L")) out.push_back(r);
    return out;
}

std::string text(fld::CBytes b) { return std::string(b.begin(), b.end()); }

// Needs at least eight bytes; further ones are ignored. The packed digits are read with two
// decimals.
std::string amount_text(fld::CBytes field8) { return fld::packed_get(field8.first(8), 2, nullptr).str(); }

std::string line_of(const journal::Record& entry) { return std::string(journal::voucher_line.get(entry)); }

// Copies the bytes of the line out of the entry, so that its fields can be read one by one where
// line_of gives plain text.
voucher::Line line_record(const journal::Record& entry) {
    voucher::Line l;
    std::memcpy(l.bytes, entry.bytes + journal::voucher_line.offset, voucher::kLineSize);
    return l;
}

}  // namespace vq::settlement_kit
