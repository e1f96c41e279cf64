/*
 * Builds a small bank on disk for a test, runs postings or single steps against it, and reads back
 * what they left. The Bank constructor copies the set-up root, fixes the clock and stores the
 * system, product and hold-parameter records; the free builders make accounts, periods, holds and
 * pending rows for a test to put. Savings records go in through the access routines, system ones
 * through the configuration writer. A post or a step notes its host calls in one shared list,
 * cleared at each start. The readers work from the stored files, not from what a call returned.
 */
#include "driver_kit.h"

#include <gtest/gtest.h>

#include <cstring>

#include "layouts/currency_record.h"
#include "layouts/decimal.h"
#include "layouts/operation_records.h"
#include "layouts/product_records.h"
#include "layouts/system_records.h"
#include "layouts/tax_records.h"
#include "modules/savings/file_access.h"
#include "modules/system/catalogue.h"
#include "modules/system/run_log.h"
#include "platform/host/clock.h"
#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"
#include "procedures/file_definitions.h"
#include "procedures/access_call.h"
#include "procedures/integra_log.h"
#include "layouts/run_record.h"

namespace vq::driver_kit {
namespace {

Decimal dec(const std::string& s) { return Decimal::parse(s); }

// One row of the table below, which the Bank constructor turns into an OPERA01 record. The
// five-digit definition also yields the voucher scheme, taken from its first four digits.
struct Definition {
    const char* definition;  // code and variant
    const char* description;
    const char* group;
    const char* code;
    const char* indicator;
    const char* voucher_flag;
    const char* kind;
};
// Each definition is five digits, four of code and one of variant: "09872" is code 0987, variant
// 2, and gets voucher scheme 987, while "00260" gets 26. Group and code are stored apart from the
// definition and need not follow from it, as "09872" with group "005" and code "16" shows.
constexpr Definition kDefinitions[] = {
    {"00010", "ABONO DE INTERESES", "005", "01", "2", "N", "4"},
    {"00020", "PAGO DE CHEQUE", "001", "02", "1", "S", "2"},
    {"00030", "CANCELACION DE CUENTA", "001", "03", "1", "S", "2"},
    {"00040", "RETIRO EN EFECTIVO", "001", "04", "1", "S", "3"},
    {"00050", "DEPOSITO EN EFECTIVO", "001", "05", "2", "S", "3"},
    {"00060", "DEPOSITO CON CHEQUE", "001", "06", "2", "S", "1"},
    {"00150", "CHEQUE DE GERENCIA", "001", "15", "1", "S", "2"},
    {"00180", "LIQUIDACION ANTICIPADA", "001", "18", "1", "S", "2"},
    {"00200", "EMISION DE TALONARIO", "001", "20", "1", "S", "2"},
    {"00260", "COMISION", "001", "26", "1", "N", "2"},
    {"09872", "EXT.INTERES PLAZO FIJO", "005", "16", "1", "S", "4"},
};

// An unknown name fails the test but does not stop it: EXPECT carries on, so the empty path is
// returned instead of a null entry being dereferenced.
std::string savings_path(const std::string& logical_name) {
    const file_definitions::CatalogueEntry* e = file_definitions::find_file(logical_name);
    EXPECT_NE(e, nullptr) << logical_name;
    return e == nullptr ? std::string() : file_definitions::windows_path(*e, 'C');
}

}  // namespace

account::Record account_of(const std::string& key, const std::string& balance) {
    account::Record a;
    account::key.set(a, key);
    // The creation values come before the other fields so that the settings below have the last
    // word. User 42 and station 7 are the numbers the Bank's session runs under.
    account::set_creation_values(a, 42, 7);
    account::holder_name.set(a, "TITULAR DE PRUEBA");
    account::holder_document_kind.set(a, "01");
    account::holder_document_number.set(a, "12345678");
    account::accrual_start_date.set(a, dec("20240101"));
    account::balance.set(a, dec(balance));
    // Opening balance and current balance start equal, so the account looks as if nothing had
    // moved in its period yet.
    account::period_opening_balance.set(a, dec(balance));
    account::next_period_end_date.set(a, dec("20240415"));
    // The product is read from the key just set, so a key of product "020" is enough to get a
    // fixed-term account. The period end written above, 2024-04-15, is replaced here by
    // 2024-06-15.
    if (account::product.equals(a, "020")) {
        account::maturity_date.set(a, dec("20241115"));
        account::next_period_end_date.set(a, dec("20240615"));
        account::term_days.set(a, std::int64_t{360});
        account::interest_period.set(a, std::int64_t{30});
    }
    return a;
}

schedule::Record period_of(const std::string& key, const std::string& due_date, const std::string& start_date,
                           const std::string& interest, const std::string& paid, char state) {
    schedule::Record r;
    schedule::account_key.set(r, key);
    schedule::due_date.set(r, dec(due_date));
    schedule::period_start_date.set(r, dec(start_date));
    schedule::row_state.set(r, std::string(1, state));
    schedule::accrual_rule.set(r, "1");
    schedule::period_interest.set(r, dec(interest));
    schedule::interest_paid.set(r, dec(paid));
    schedule::payment_date.set(r, std::int64_t{0});
    schedule::second_date.set(r, std::int64_t{0});
    schedule::spare_amount.set(r, Decimal(0, 2));
    // User 1 and station 1 differ from the session's 42 and 7, so a row stamped by the session can
    // be told from one still as it was built.
    schedule::stamp_user.set(r, std::int64_t{1});
    schedule::stamp_station.set(r, std::int64_t{1});
    schedule::stamp_marker.set(r, "1");
    schedule::stamp_time.set(r, std::int64_t{0});
    schedule::stamp_date.set(r, std::int64_t{20240101});
    return r;
}

// The release date and the amount arrive as text and go through Decimal. The hold is dated and
// stamped on the process date, by the session's own user and station.
hold::Record hold_of(const std::string& key, const std::string& release_date, const std::string& reason,
                     const std::string& amount) {
    hold::Record h;
    hold::account_key.set(h, key);
    hold::expiry_date.set(h, dec(release_date));
    hold::hold_date.set(h, dec(kProcessDate));
    hold::sub_code.set(h, "00");
    hold::reason.set(h, reason);
    hold::reference.set(h, "000000");
    hold::cheque_bank.set(h, std::int64_t{0});
    hold::cheque_account.set(h, "");
    hold::cheque_number.set(h, "");
    hold::state.set(h, hold::kPlaced);
    hold::location.set(h, "");
    hold::held_amount.set(h, dec(amount));
    hold::loan_reference.fill(h, '0');
    hold::stamp_user.set(h, std::int64_t{42});
    hold::stamp_station.set(h, std::int64_t{7});
    hold::stamp_marker.set(h, "1");
    hold::stamp_time.set(h, std::int64_t{8000000});
    hold::stamp_date.set(h, dec(kProcessDate));
    return h;
}

// The order matters: ca() and root() both go through host_, so the fixture is made first; the
// set-up files must be in the root before records are added to them. The inserts then run inside
// one transaction, closed at the end of the constructor.
Bank::Bank() {
    host::SessionOptions o;
    o.process_date = kProcessDate;
    o.log_selector = '1';
    o.user_number = "00000042";
    o.station_number = "00000007";
    host_ = std::make_unique<testkit::HostFixture>(o);
    testkit::copy_set_up_root(root());
    host::fix_clock(kClockDate, kClockTime);
    // The bank's records in one transaction: one write to disk per file.
    EXPECT_EQ(rm::begin_transaction(ca()), rm::kOk);

    for (const Definition& d : kDefinitions) {
        operation::Record op;
        operation::institution_code.set(op, "0001");
        operation::definition.set(op, d.definition);
        operation::description.set(op, d.description);
        operation::group.set(op, d.group);
        operation::code.set(op, d.code);
        operation::debit_credit_indicator.set(op, d.indicator);
        operation::voucher_flag.set(op, d.voucher_flag);
        // The variant digit is dropped: "00050" gives "0005", stored as 5.
        operation::voucher_scheme.set(op, dec(std::string(d.definition).substr(0, 4)));
        operation::driver_flag_1.set(op, "S");
        operation::driver_flag_2.set(op, "S");
        operation::voucher_field_1.set(op, "0");
        operation::voucher_field_2.set(op, "000");
        operation::voucher_field_3.set(op, "000");
        operation::kind_digit.set(op, d.kind);
        put_system("OPERA01", op.span());
    }
    office::Record office;
    office::institution_code.set(office, "0001");
    office::office_code.set(office, "001");
    office::name.set(office, "OFICINA PRINCIPAL");
    office::short_name.set(office, "PRINCIPAL");
    office::accounting_office.set(office, "000");
    put_system("SCONA05", office.span());
    currency::Record dollars;
    // Institution "0001" followed by currency "001", the currency part of kDollarKey. Currency
    // "000" gets no record here; step_items fills in the national currency by itself.
    currency::key.set(dollars, "0001001");
    currency::name.set(dollars, "DOLARES");
    currency::symbol.set(dollars, "US$");
    put_system("FCONA15", dollars.span());
    put_tax_rate("0");

    // The first element names std::tuple and so fixes the element type; the two braced ones are
    // converted to it. A new product goes in as another braced row of code, class and item switch.
    for (auto [code, klass, items] : {std::tuple{"010", "01", "N"}, {"020", "02", "N"}, {"030", "01", "S"}}) {
        product_class::Record c;
        product_class::key.set(c, std::string("0001") + code);
        product_class::description.set(c, std::string("PRODUCTO ") + code);
        product_class::product_class.set(c, klass);
        product_class::renewable_flag.set(c, "N");
        product_class::item_switch.set(c, items);
        product_class::cheque_release_switch.set(c, "S");
        product_class::first_inactivity_days.set(c, std::int64_t{180});
        product_class::second_inactivity_days.set(c, std::int64_t{360});
        product_class::rate_product.set(c, code);
        product_class::renewal_cutoff_date.set(c, std::int64_t{0});
        put("OAHOA50", c.span());
        // Each of the three product codes gets a product and a hold-parameter record in both
        // currencies, six of each. The ten-digit key is institution, product and currency, such as
        // "0001010001" for savings in dollars.
        for (const char* cur : {"000", "001"}) {
            product::Record p;
            product::key.set(p, std::string("0001") + code + cur);
            product::base_rate.set(p, dec("2.5"));
            product::calculation_kind.set(p, "1");
            product::capitalisation_frequency.set(p, "01");
            product::tiers.fill(p, '\0');
            product::same_day_availability.set(p, "N");
            // The four categories carry different accounts, so a ledger entry made under the wrong
            // category shows in its account number.
            product::ledger_account_category0.set(p, "2111010100");
            product::ledger_account_category1.set(p, "2111010200");
            product::ledger_account_category2.set(p, "2111010300");
            product::ledger_account_category3.set(p, "2111010400");
            // 410 and 420 differ from each other and from every voucher scheme derived from the
            // table of definitions, so a voucher can be traced to the scheme that produced it.
            product::interest_credit_scheme.set(p, std::int64_t{410});
            product::provision_reversal_scheme.set(p, std::int64_t{420});
            put("OAHOA01", p.span());
            hold_parameter::Record h;
            hold_parameter::key.set(h, std::string("0001") + code + cur);
            hold_parameter::hold_days.set(h, std::int64_t{0});
            hold_parameter::switch_flag.set(h, "N");
            hold_parameter::reason_flag.set(h, "N");
            hold_parameter::unit_close_flag.set(h, "N");
            hold_parameter::further_switches.set(h, "NN");
            hold_parameter::switch_expiry_date.set(h, std::int64_t{0});
            // Slots are numbered from 1, hence the inclusive upper bound. Each slot gets a real
            // zero amount and date rather than whatever the new record holds.
            for (int k = 1; k <= hold_parameter::kUnitSlotCount; ++k) {
                hold_parameter::unit_slot::amount.set(hold_parameter::unit(h.span(), k), Decimal());
                hold_parameter::unit_slot::limit_date.set(hold_parameter::unit(h.span(), k), std::int64_t{0});
            }
            put("OAHOA47", h.span());
        }
    }
    // EXPECT is used because a GoogleTest ASSERT returns from the function it stands in, which a
    // constructor does not allow. For the same reason a failed put above ends that put alone, and
    // the constructor goes on.
    EXPECT_EQ(rm::end_transaction(ca()), rm::kOk);
}

// The observer goes first because its lambda holds a pointer to this Bank; post and call_step
// remove it themselves, but not when an exception cuts them short. The files are closed while
// host_ still exists, as members are destroyed after this body. Injections and the fixed clock are
// set through free functions and would not end with the Bank by themselves.
Bank::~Bank() {
    host::set_call_observer({});
    savings::close_all_files(ca());
    rm::clear_injections();
    host::release_clock();
}

namespace {

// The key-area sizes the savings routines are called with here.
std::vector<std::size_t> key_areas_of(const std::string& logical_name) {
    // The sizes stand in the order in which the areas are passed to the routine. A name not listed
    // gets an empty list and is called without key areas, as OAHOA47 and OAHOA99 are.
    if (logical_name == "OAHOA04") return {movement::kKey1AreaSize, movement::kKey3AreaSize, movement::kKey4AreaSize};
    if (logical_name == "OAHOA05") return {hold::kKey1AreaSize, hold::kKey2AreaSize};
    if (logical_name == "OAHOA02" || logical_name == "OAHOA110") return {29, 12, 44, 24, 22, 21};
    if (logical_name == "OAHOA50") return {product_class::kKeyAreaSize};
    if (logical_name == "OAHOA01") return {product::kKeySize};
    return {};
}

// The areas are scratch space filled with blanks, and they are dropped on return. The switch is
// needed because the braced argument list has a fixed length at compile time. The default case
// reads a[0] to a[5] and so relies on the table giving six sizes whenever it gives more than
// three; a routine with four or five needs a case of its own.
int call_with_areas(ca::CommonArea c, const std::string& routine, int function, fld::Bytes record) {
    std::vector<std::vector<std::uint8_t>> a;
    for (std::size_t n : key_areas_of(routine)) a.emplace_back(n, ' ');
    switch (a.size()) {
        case 0: return access::call(c, routine, function, record, {}, 0, 0);
        case 1: return access::call(c, routine, function, record, {a[0]}, 0, 0);
        case 2: return access::call(c, routine, function, record, {a[0], a[1]}, 0, 0);
        case 3: return access::call(c, routine, function, record, {a[0], a[1], a[2]}, 0, 0);
        default: return access::call(c, routine, function, record, {a[0], a[1], a[2], a[3], a[4], a[5]}, 0, 0);
    }
}

}  // namespace

// The view passed in is read-only while the access call takes a writable record, so the work is
// done on a copy and the caller's record stays as it was.
void Bank::put(const std::string& logical_name, fld::CBytes record) {
    std::vector<std::uint8_t> copy(record.begin(), record.end());
    ASSERT_NE(file_definitions::find_file(logical_name), nullptr) << logical_name;
    ASSERT_EQ(call_with_areas(ca(), logical_name, rm::kInsert, copy), rm::kOk) << "insert into " << logical_name;
    // Closed again, as a program's close-down would, so the call under test
    // opens its own session.
    call_with_areas(ca(), logical_name, rm::kClose, copy);
}

// Btrieve updates the record the position stands on, so the stored one is read first. That read
// lands in a second buffer, because reading into `copy` would overwrite the new values. The record
// is found by the key inside the new data, so the key must be that of a stored record: a test may
// change the frequency of product "0001010000", but not its key.
void Bank::replace(const std::string& logical_name, fld::CBytes record) {
    std::vector<std::uint8_t> copy(record.begin(), record.end());
    std::vector<std::uint8_t> read(copy);
    ASSERT_EQ(call_with_areas(ca(), logical_name, rm::kGetEqual, read), rm::kOk) << "read of " << logical_name;
    ASSERT_EQ(call_with_areas(ca(), logical_name, rm::kUpdate, copy), rm::kOk) << "update of " << logical_name;
    call_with_areas(ca(), logical_name, rm::kClose, copy);
}

// On failure the assertion prints the writer's error text and leaves this function alone; the
// caller continues. The drive letter 'C' is the one used for the savings paths and for the journal
// and run-log walks.
void Bank::put_system(const std::string& routine, fld::CBytes record) {
    std::string error;
    ASSERT_TRUE(sys::put_configuration_record('C', routine, record, &error)) << error;
}

void Bank::put_tax_rate(const std::string& rate) {
    tax_parameter::Record r;
    tax_parameter::institution_code.set(r, "0001");
    tax_parameter::rate.set(r, dec(rate));
    tax_parameter::exempt_classes.set(r, "");
    tax_parameter::exempt_movement_codes.set(r, "");
    put_system("OITFA03", r.span());
}

jobs::PostRequest Bank::request(const std::string& key, const std::string& definition, const std::string& amount) {
    jobs::PostRequest r;
    r.account_key = key;
    r.definition = definition.substr(0, 4);
    // "09872" becomes definition "0987" with variant "2"; a definition of four digits gets variant
    // "0".
    r.variant = definition.size() > 4 ? definition.substr(4, 1) : "0";
    r.amount = amount;
    r.operation_time = "09300000";
    r.description = "VENTANILLA";
    return r;
}

// A failed preparation is reported with its error text, yet the posting is still returned, and
// post() would go on to call the driver with it.
jobs::Posting Bank::prepared(const jobs::PostRequest& r) {
    jobs::Posting p;
    std::string error;
    EXPECT_TRUE(jobs::prepare(ca(), r, p, error)) << error;
    return p;
}

// The list is cleared first, so calls() and calls_of() speak of the latest post or step. Each name
// is stored in upper case before before_call runs, so a hook that counts calls already sees the
// current one. The hook receives a reference into the list and must not start another post or
// step, which would clear it.
int Bank::post(jobs::Posting& p) {
    calls_.clear();
    host::set_call_observer([this](std::string_view name, call_args::Args args) {
        calls_.push_back(fld::upper(name));
        if (before_call) before_call(calls_.back(), args);
    });
    const int rc = jobs::post(ca(), p);
    host::set_call_observer({});
    return rc;
}

// The prepared posting is discarded afterwards. A test that fills the block beforehand or inspects
// it later calls prepared() and the other overload, as the due test does.
int Bank::post(const jobs::PostRequest& r) {
    jobs::Posting p = prepared(r);
    return post(p);
}

int Bank::calls_of(const std::string& name) const {
    int n = 0;
    // The comparison yields 0 or 1, which is added to the count. The name is put in upper case
    // like the stored ones, so either case finds it.
    for (const std::string& c : calls_) n += c == fld::upper(name);
    return n;
}

std::vector<std::string> Bank::records(const std::string& logical_name) {
    const file_definitions::CatalogueEntry* e = file_definitions::find_file(logical_name);
    if (e == nullptr) {
        ADD_FAILURE() << "no savings file " << logical_name;
        return {};
    }
    // The catalogue entry supplies the record length by which the file is cut into records.
    return testkit::records(savings_path(logical_name), e->record_length, ca());
}

// Reads the whole account file and returns a copy of the first record with this key. The result is
// empty when there is none, so a test that dereferences it directly relies on the account being
// stored.
std::optional<account::Record> Bank::stored_account(const std::string& key) {
    for (const account::Record& a : as_records<account::Record>(records("OAHOA02")))
        if (account::key.equals(a, key)) return a;
    return std::nullopt;
}

std::vector<movement::Record> Bank::movements() {
    // The set-up's end-of-file record (all "9" in the key) is no movement.
    std::vector<std::string> raw;
    // The strings are moved out of the temporary list, which lives until the loop ends. The test
    // looks at the first four characters, the institution, so accounts of "0001" are kept.
    for (std::string& r : records("OAHOA04"))
        if (r.compare(0, 4, "9999") != 0) raw.push_back(std::move(r));
    return as_records<movement::Record>(raw);
}

std::vector<pending::Record> Bank::pending_rows() { return as_records<pending::Record>(records("OAHOA99")); }
std::vector<hold::Record> Bank::holds() { return as_records<hold::Record>(records("OAHOA05")); }
std::vector<ledger_copy::Record> Bank::ledger_copies() {
    return as_records<ledger_copy::Record>(records("OAHOA06"));
}

// An empty routine name selects every image. Otherwise the name field is cut out of the image by
// its offset and width and trimmed before the comparison, since the field is wider than a short
// name.
std::vector<std::string> Bank::images(const std::string& routine) {
    std::vector<std::string> out;
    for (std::string& image : testkit::records(std::string(ca::log_file_path.str(ca())), integra::kSize, ca()))
        if (routine.empty() ||
            fld::trimmed(image.substr(integra::routine_name.offset, integra::routine_name.width)) == routine)
            out.push_back(std::move(image));
    return out;
}

std::vector<journal_lines::Record> Bank::journal_lines() {
    std::vector<journal_lines::Record> out;
    journal_lines::walk('C', [&](const journal_lines::Record& r) { out.push_back(r); });
    return out;
}

std::vector<journal::Record> Bank::accounting_journal() {
    std::vector<journal::Record> out;
    journal::walk('C', [&](const journal::Record& r) { out.push_back(r); });
    return out;
}

std::vector<journal::Record> Bank::voucher_lines() {
    std::vector<journal::Record> out;
    for (const journal::Record& r : accounting_journal())
        if (journal::kind.equals(r, "L")) out.push_back(r);
    return out;
}

std::vector<std::string> Bank::run_log_programs() {
    std::vector<std::string> out;
    sys::walk_run_log('C', [&](const run_log::Record& r) {
        // The program name lies inside the run record, itself a field of the log record, hence the
        // two-stage cut. Names come in the order of the walk; a test takes the size before a call
        // and looks at what was added.
        out.push_back(fld::trimmed(run_log::run_record.get(r).substr(run_record::program_name.offset, run_record::program_name.width)));
    });
    return out;
}

pending::Record row_of(const std::string& key, const std::string& type, const std::string& sub_type,
                       const std::string& amount) {
    pending::Record r;
    pending::account_key.set(r, key);
    pending::entry_date.set(r, dec(kProcessDate));
    pending::row_type.set(r, type);
    pending::sub_type.set(r, sub_type);
    pending::detail_code.set(r, std::int64_t{0});
    pending::operation_number.set(r, std::int64_t{0});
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

// Unlike the constructor's table, this leaves the two driver flags and the three voucher fields at
// the values of a new record. The definition must have its variant digit, since its first four
// digits become the voucher scheme.
void Bank::put_definition(const std::string& definition5, const std::string& description, const std::string& group,
                          const std::string& code, const std::string& kind) {
    operation::Record op;
    operation::institution_code.set(op, "0001");
    operation::definition.set(op, definition5);
    operation::description.set(op, description);
    operation::group.set(op, group);
    operation::code.set(op, code);
    operation::debit_credit_indicator.set(op, "1");
    operation::voucher_flag.set(op, "N");
    operation::voucher_scheme.set(op, dec(definition5.substr(0, 4)));
    operation::kind_digit.set(op, kind);
    put_system("OPERA01", op.span());
}

StepItems Bank::step_items(const account::Record& account, const std::string& definition5) {
    StepItems it;
    it.account = account;
    // The account key supplies the other keys by position: institution at 0, product at 7,
    // currency at 10. For kSavingsKey the product class key is "0001" + "010" and the product key
    // "0001" + "010000".
    const std::string key(account::key.get(account));
    std::uint8_t a29[29], b29[29], a34[34], a10[10];
    std::memset(a29, ' ', 29);
    std::memset(b29, ' ', 29);
    std::memset(a34, ' ', 34);
    std::memset(a10, ' ', 10);
    operation::key.set(it.operation, key.substr(0, 4) + definition5);
    EXPECT_EQ(access::call(ca(), "OPERA01", rm::kGetEqual, it.operation.span(), {a29, b29}, 0, -2), 0);
    product_class::key.set(it.product_class, key.substr(0, 4) + key.substr(7, 3));
    EXPECT_EQ(access::call(ca(), "OAHOA50", rm::kGetEqual, it.product_class.span(), {a34}, 0, -2), 0);
    product::key.set(it.product, key.substr(0, 4) + key.substr(7, 6));
    EXPECT_EQ(access::call(ca(), "OAHOA01", rm::kGetEqual, it.product.span(), {a10}, 0, -2), 0);
    // Closed after the last read, so that the step under test opens the files for itself.
    for (const char* r : {"OPERA01", "OAHOA50", "OAHOA01"}) access::call(ca(), r, rm::kClose, it.product.span(), {}, 0, 0);
    block::Record& b = it.block;
    block::definition.set(b, definition5);
    block::group.set(b, operation::group.get(it.operation));
    // The block holds the code with a leading zero: "05" in the definition becomes "005".
    block::operation_code.set(b, "0" + std::string(operation::code.get(it.operation)));
    block::operation_number.set(b, std::int64_t{321});
    block::related_operation_number.set(b, std::int64_t{321});
    block::operating_office.set(b, "001");
    block::second_office_code.set(b, "001");
    block::office_name.set(b, "OFICINA PRINCIPAL");
    block::institution_code.set(b, "0001");
    block::zero_all_slots(b);
    block::operation_date.set(b, dec(kProcessDate));
    block::operation_time.set(b, dec("09300000"));
    // This is set whatever the account's currency, so a test with a dollar account must put its
    // own currency record into the items.
    currency::set_national(it.currency, "S/.");
    return it;
}

// The parameter set holds views of the items, not copies, so whatever the step changes is found in
// `it` afterwards. The program is released while the observer is still in place, and the observer
// is then removed so that later reads are not noted as calls of the step.
int Bank::call_step(const std::string& name, StepItems& it, fld::Bytes eighth) {
    parameter_set::ParameterSet p;
    p.c = ca();
    p.block = it.block.span();
    p.operation = it.operation.span();
    p.product = it.product.span();
    p.account = it.account.span();
    p.product_class = it.product_class.span();
    p.currency = it.currency.span();
    p.eighth = eighth;
    calls_.clear();
    host::set_call_observer([this](std::string_view n, call_args::Args args) {
        calls_.push_back(fld::upper(n));
        if (before_call) before_call(calls_.back(), args);
    });
    const int rc = host::call(name, p.areas().args());
    host::cancel(name);
    host::set_call_observer({});
    return rc;
}

// Keeps every byte, zero bytes included, so comparing two such strings compares whole records.
std::string text(fld::CBytes b) { return std::string(b.begin(), b.end()); }

// The field must have at least eight bytes; further ones are ignored. The packed number is read
// with two decimals.
std::string amount_text(fld::CBytes field8) { return fld::packed_get(field8.first(8), 2, nullptr).str(); }

}  // namespace vq::driver_kit
