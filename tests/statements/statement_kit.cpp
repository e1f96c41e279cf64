/*
 * Builds bank records with fixed default values and runs a temporary bank for the statement tests.
 * The make functions fill a record in memory, taking the key from the account, and Bank writes it
 * into the file it belongs to. After a test has run a program, Bank reads back what it wrote: the
 * statement lines, the run log, the spooled report and the files in the statement folder. The open
 * data files and the fixed clock are shared by the whole process, so Bank sets both on
 * construction and resets them on destruction.
 */
#include "statement_kit.h"

#include <cstring>
#include <stdexcept>

#include "layouts/currency_record.h"
#include "layouts/system_records.h"
#include "modules/savings/file_access.h"
#include "layouts/run_record.h"
#include "modules/system/catalogue.h"
#include "modules/system/run_log.h"
#include "platform/host/clock.h"
#include "procedures/access_call.h"

namespace vq::stmt_test {
namespace {

// Only the process date differs between banks; it also goes into the name of the folder that
// folder() returns.
host::SessionOptions options_for(const char* process_date) {
    host::SessionOptions so;
    so.process_date = process_date;
    so.institution_name = "CAJA MUNICIPAL DE AHORRO Y CREDITO DE DEMOSTRACION S.A. - OFICINA CENTRAL";
    so.currency_name = "SOLES";
    return so;
}

// Copies the characters as they are and checks neither the value nor the width, so tests can store
// dates such as 20261131 or 00000000. The text must have exactly the width of the field: a longer
// one runs into the next field and a shorter one leaves the old bytes at the end.
void copy_text(fld::Bytes r, std::size_t offset, std::string_view text) {
    std::memcpy(r.data() + offset, text.data(), text.size());
}

}  // namespace

Decimal d(const char* text) { return Decimal::parse(text); }

account::Record make_account(const char* product, long number, const char* holder, const char* balance) {
    account::Record a;
    // Comes first, because the lines after it replace some of the values it sets.
    account::set_creation_values(a, 1, 1);
    account::institution.set(a, kInstitution);
    account::office.set(a, "001");
    account::product.set(a, product);
    account::currency.set(a, "000");
    account::number.set(a, std::int64_t{number});
    account::check_character.set(a, "5");
    account::holder_name.set(a, holder);
    account::holder_address.set(a, "AV. LARCO 345 MIRAFLORES");
    account::holder_type.set(a, "1");
    account::accrual_start_date.set(a, std::int64_t{20260101});
    account::balance.set(a, d(balance));
    // An ordinary date by default; tests that need an account without a next period set 99999999
    // afterwards.
    account::next_period_end_date.set(a, std::int64_t{20270131});
    return a;
}

movement::Record make_movement(const account::Record& a, const Move& m) {
    movement::Record r;
    // The key is copied, not linked. Changes to the account's office, product, currency or number
    // must be made before its movements are built, or the two no longer match.
    movement::account_key.set(r, account::key.get(a));
    copy_text(r, movement::movement_date.offset, m.date);
    copy_text(r, movement::movement_time.offset, m.time);
    movement::office.set(r, "001");
    movement::movement_code.set(r, m.code);
    copy_text(r, movement::movement_kind.offset, m.kind);
    movement::reference_kind.set(r, std::int64_t{0});
    movement::operation.set(r, m.operation);
    movement::operation_number.set(r, std::int64_t{m.operation_number});
    movement::operation_reference_2.set(r, "000");
    movement::operation_reference_4.set(r, m.cheque);
    movement::amount.set(r, d(m.amount));
    // The date a test gives as operation date goes here, while the value date below repeats the
    // movement date.
    copy_text(r, movement::operation_date.offset, m.operation_date);
    copy_text(r, movement::value_date.offset, m.date);
    movement::description.set(r, m.description);
    movement::debit_credit_class.set(r, m.cls);
    movement::stamp_user.set(r, std::int64_t{42});
    movement::stamp_station.set(r, std::int64_t{7});
    movement::stamp_marker.set(r, "1");
    // Read as a number, so the movement date must start with digits; std::stoll throws otherwise.
    movement::stamp_date.set(r, std::stoll(m.date));
    return r;
}

hold::Record make_hold(const account::Record& a, const char* reason, const char* expiry, const char* amount,
                       const char* state) {
    hold::Record h;
    hold::account_key.set(h, account::key.get(a));
    // Copied as text, so 99999999 can stand for a hold without an end date.
    copy_text(h, hold::expiry_date.offset, expiry);
    hold::hold_date.set(h, std::int64_t{20261201});
    hold::sub_code.set(h, "00");
    hold::reason.set(h, reason);
    hold::reference.set(h, "000000");
    hold::cheque_bank.set(h, std::int64_t{0});
    hold::state.set(h, state);
    hold::held_amount.set(h, d(amount));
    hold::loan_reference.fill(h, '0');
    hold::stamp_user.set(h, std::int64_t{1});
    hold::stamp_station.set(h, std::int64_t{1});
    hold::stamp_marker.set(h, "1");
    hold::stamp_time.set(h, std::int64_t{8000000});
    hold::stamp_date.set(h, std::int64_t{20261201});
    return h;
}

statement::header::Record make_header(std::string_view account_key, const char* start, const char* end,
                                      const char* email) {
    statement::header::Record h;
    statement::header::account_key.set(h, account_key);
    statement::header::period_start.set(h, start);
    statement::header::period_end.set(h, end);
    statement::header::email_address.set(h, email);
    return h;
}

product::Record make_product(const char* code, const char* currency) {
    product::Record p;
    product::institution_code.set(p, kInstitution);
    product::product_code.set(p, code);
    product::currency_code.set(p, currency);
    // The text naming the product goes into this field, for example "PRODUCTO 101" for code 101.
    product::currency_name.set(p, "PRODUCTO " + std::string(code));
    return p;
}

product_class::Record make_class(const char* code, const char* description, const char* cls, bool shows_cheques,
                                 bool leaves_out_expired_cheque_holds) {
    product_class::Record k;
    product_class::institution_code.set(k, kInstitution);
    product_class::product_code.set(k, code);
    product_class::description.set(k, description);
    product_class::product_class.set(k, cls);
    // The switches are stored as the letters S and N.
    product_class::item_switch.set(k, shows_cheques ? "S" : "N");
    product_class::cheque_release_switch.set(k, leaves_out_expired_cheque_holds ? "S" : "N");
    return k;
}

// The host is made in the initialiser list, so the common area and the root folder exist when the
// body uses them. The clock is set to the process date, so dates taken from either agree.
Bank::Bank(const char* process_date) : host(options_for(process_date)) {
    // The file-access routines stay on the files they opened: a bank made
    // while another is in use starts with them closed.
    savings::close_all_files(ca());
    testkit::copy_set_up_root(root());
    host::fix_clock(process_date, "09051500");
}

// The files are closed in the body, while the host still exists; members are destroyed only after
// it.
Bank::~Bank() {
    savings::close_all_files(ca());
    host::release_clock();
}

// Like the other overloads, works on a copy, so the insert cannot change the record the test goes
// on using.
void Bank::insert(const account::Record& a) {
    account::Record r = a;
    testkit::insert_record(ca(), "OAHOA02", r, {29, 12, 44, 24, 22, 21});
}
void Bank::insert(const movement::Record& m) {
    movement::Record r = m;
    // The sizes are for keys 1, 3 and 4; key 2 has none in the list.
    testkit::insert_record(ca(), "OAHOA04", r,
                           {movement::kKey1AreaSize, movement::kKey3AreaSize, movement::kKey4AreaSize});
}
void Bank::insert(const hold::Record& h) {
    hold::Record r = h;
    testkit::insert_record(ca(), "OAHOA05", r, {hold::kKey1AreaSize, hold::kKey2AreaSize});
}
void Bank::insert(const statement::header::Record& h) {
    statement::header::Record r = h;
    testkit::insert_record(ca(), "OAHOA23", r);
}
void Bank::insert(const statement::concepts::Record& k) {
    statement::concepts::Record r = k;
    testkit::insert_record(ca(), "OAHOA96", r);
}
void Bank::insert(const statement::line::Record& l) {
    statement::line::Record r = l;
    testkit::insert_record(ca(), "OAHOA24", r);
}
void Bank::insert(const product::Record& p) {
    product::Record r = p;
    testkit::insert_record(ca(), "OAHOA01", r, {product::kKeySize});
}
void Bank::insert(const product_class::Record& k) {
    product_class::Record r = k;
    testkit::insert_record(ca(), "OAHOA50", r, {product_class::kKeyAreaSize});
}

// One record holds all three names, and each keeps its position: an empty second name leaves a gap
// and does not move the third up.
void Bank::co_holders(const account::Record& a, const char* first, const char* second, const char* third) {
    co_holder::Record r;
    co_holder::account_key.set(r, account::key.get(a));
    co_holder::name_1.set(r, first);
    co_holder::name_2.set(r, second);
    co_holder::name_3.set(r, third);
    testkit::insert_record(ca(), "OAHOA27", r);
}

void Bank::currency(const char* code, const char* name) {
    currency::Record m;
    currency::institution_code.set(m, kInstitution);
    currency::currency_code.set(m, code);
    currency::name.set(m, name);
    std::string error;
    // A failure is thrown with its text, so the test stops at the set-up and not later at a
    // puzzling result.
    if (!sys::put_configuration_record('C', "FCONA15", m.span(), &error)) throw std::runtime_error(error);
}

void Bank::mail_setup(const char* server, const char* sender) {
    mail_setup::Record m;
    mail_setup::institution_code.set(m, kInstitution);
    mail_setup::key_suffix.set(m, "00000000");
    mail_setup::smtp_server.set(m, server);
    mail_setup::sender.set(m, sender);
    std::string error;
    if (!sys::put_configuration_record('C', "SCONA62", m.span(), &error)) throw std::runtime_error(error);
}

std::vector<std::string> Bank::run_log() {
    std::vector<std::string> names;
    sys::walk_run_log('C', [&](const run_log::Record& e) {
        // The program name lies in a run record nested inside the log entry, so the inner span is
        // taken first.
        names.push_back(run_record::program_name.str(run_log::run_record.span(e.span())));
    });
    return names;
}

std::vector<std::string> Bank::lines() {
    std::vector<std::string> out;
    statement::line::Record l;
    // The account key at the front of a line is made of digits, so a key of '0' characters sorts
    // before any other and the first read finds the first line.
    std::memset(l.bytes, '0', statement::line::key.width);
    int status = access::call(ca(), "OAHOA24", rm::kGetGreaterOrEqual, l, {}, 0, -2);
    // Any status but kOk ends the walk, the end of the file and a failed read alike. An empty file
    // gives an empty vector.
    while (status == rm::kOk) {
        // The whole record is copied, packed zero bytes included, because the next read overwrites
        // l.
        out.emplace_back(l.view());
        status = access::call(ca(), "OAHOA24", rm::kGetNext, l, {}, 0, -2);
    }
    // Closed here, so the reading position of this walk does not stay open for a program that runs
    // next.
    access::call(ca(), "OAHOA24", rm::kClose, l, {}, 0, -2);
    return out;
}

std::string Bank::report(int n) {
    // Goes through the host's own report command, so tests see the text a user would see. The
    // quotes keep a root path with blanks in one piece.
    return testkit::run_host("reports show " + std::to_string(n) + " --root '" + root().string() + "'").out;
}

std::filesystem::path Bank::folder() const {
    // For the process date 20261205 the folder is ESTADO20261205 under the root.
    return root() / ("ESTADO" + std::string(host.session->options().process_date));
}

std::string Bank::read(const std::string& name_in_folder) const { return testkit::read_file(folder() / name_in_folder); }

}  // namespace vq::stmt_test
