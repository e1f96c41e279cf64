// The capitalisation run: its start-up, the walk of the account file with
// its filters, the product context and the work on one account
// (capitalisation.h).  The groups, vouchers, listing and close-down are in
// capitalisation_groups.cpp.
#include <cstring>
#include <string>

#include "layouts/common_area.h"
#include "layouts/dates.h"
#include "layouts/hold_record.h"
#include "platform/host/clock.h"
#include "platform/host/files.h"
#include "procedures/failure.h"
#include "procedures/ledger_copy.h"
#include "procedures/messages.h"
#include "procedures/operation_numbering.h"
#include "programa/close-runs/capitalisation_steps.h"

namespace vq::close_runs {

namespace {

constexpr std::string_view kProducts = "OAHOA01";
constexpr std::string_view kParameters = "OAHOA47";
constexpr std::string_view kClasses = "OAHOA50";
constexpr std::string_view kRates = "FCONA16";
constexpr std::string_view kForeignRates = "OMEXA01";
constexpr int kWalkKey = 6;
constexpr int kModeReference = -2;

constexpr std::string_view kListFile = ":\\CAPITALIZACION.DAT";
constexpr std::size_t kListPathWidth = 42;
constexpr std::size_t kListLineWidth = 21;

constexpr std::string_view kProductMissing = "000001174";
constexpr std::string_view kRateMissing = "000001951";
constexpr std::string_view kMovementTime = "24595900";
constexpr std::string_view kMovementText = "CAPITALIZACION INTERESES ";
constexpr std::string_view kHoldReason = "09";

bool is_hold_product(std::string_view product) { return product == "004" || product == "005"; }

Decimal system_date() { return Decimal::parse(host::now().date); }
Decimal system_time() { return Decimal::parse(host::now().time); }

}  // namespace

std::string next_capitalisation_date(std::string_view process_date, std::string_view frequency) {
    const auto ymd = dates::parse_yyyymmdd(process_date);
    if (!ymd) return std::string(process_date);
    int months = 1;
    for (int f : {2, 3, 4, 6, 12})
        if (frequency == (f < 10 ? "0" : "") + std::to_string(f)) months = f;
    // The last month of the block after the one that holds the process
    // month, the blocks counted from January.
    int year = ymd->year;
    int month = ((ymd->month - 1) / months + 2) * months;
    while (month > 12) {
        month -= 12;
        ++year;
    }
    return dates::yyyymmdd({year, month, dates::days_in_month(year, month)});
}

Working::Working() {
    std::memset(product_key, ' ', sizeof product_key);
    std::memset(class_key, ' ', sizeof class_key);
    std::memset(office_key, ' ', sizeof office_key);
}

Capitalisation::Capitalisation(ca::CommonArea c, Working& w, const Entry& e)
    : c_(c), w_(w), e_(e), f_(w.frame), program_(fld::upper(e.current_name)),
      institution_(ca::institution_code.get(c)), process_date_(ca::process_date.text(c)) {}

int Capitalisation::run() {
    start_up();
    return failure::with_close_down(
        [&] {
            if (!read_account_list()) return;
            w_.start_time = host::now().time;
            if (check_exchange_rates() && open_listing()) walk_accounts();
        },
        [&] { return close_down(); });
}

// --- Start-up -------------------------------------------------------------

void Capitalisation::start_up() {
    run::start_up(c_, f_, e_.run_name, {.enter_program_name = false});
    ca::enter_program(c_, e_.current_name);
    // Nothing survives from an earlier call that was not released.
    w_.list_count = 0;
    w_.operation_number = "000000";
    w_.group = Group{};
    w_.pages = listing::Pages{};
    w_.held.drop();
    w_.group_open = false;
    w_.report_opened = false;
    w_.block = block::Record();
    block::origin_letter.set(w_.block, std::string_view(&block::kSavingsOrigin, 1));
    block::slot<1>.set(w_.block, Decimal(0, 2));
    block::slot<2>.set(w_.block, Decimal(0, 2));
    w_.byte_4 = *ca::operation_driver_marker.span(c_.bytes()).data();
}

bool Capitalisation::failed(std::string_view routine, int function, int status, bool with_account) {
    failure::fail_status(c_, program_, routine, function, status,
                    with_account ? account::display_key(w_.account) : std::string());
    return false;
}

// The account list: at most 100 entries from the first 21 columns of each
// line of "\CAPITALIZACION.DAT" at the root of the data drive.
bool Capitalisation::read_account_list() {
    const std::string path = std::string(1, ca::drive_letter(c_)) + std::string(kListFile);
    char padded[kListPathWidth];
    std::memset(padded, ' ', sizeof padded);
    std::memcpy(padded, path.data(), std::min(path.size(), sizeof padded));
    char exists[2] = {' ', ' '};
    host::call("EXIST", {call_args::Area{reinterpret_cast<std::uint8_t*>(padded), sizeof padded},
                         call_args::Area{reinterpret_cast<std::uint8_t*>(exists), sizeof exists}});
    if (std::string_view(exists, 2) != "00") return true;

    host::LineFile list;
    auto unreadable = [&](const char* status) {
        ca::fail(c_, program_ + ": no se pudo leer la lista de cuentas " + path + " (estado " + status + ")");
        list.close();
        return false;
    };
    if (!list.open_input(path)) return unreadable(list.status());
    char line[kListLineWidth];
    // Each read takes one line; the walk ends at the end of the file or at
    // the 101st line, which is not stored.
    for (std::size_t lines = 0;; ++lines) {
        if (!list.read(std::span<char>(line, sizeof line))) {
            if (std::string_view(list.status()) != "10") return unreadable(list.status());
            break;
        }
        if (lines == kListCapacity) break;
        ListEntry& entry = w_.list[lines];
        // Columns 1-3, 5-7, 9-11, 13-19 and 21; the others are separators.
        std::memcpy(entry.data(), line, 3);
        std::memcpy(entry.data() + 3, line + 4, 3);
        std::memcpy(entry.data() + 6, line + 8, 3);
        std::memcpy(entry.data() + 9, line + 12, 7);
        entry[16] = line[20];
        w_.list_count = lines + 1;
    }
    list.close();
    return true;
}

// Every product outside the national currency and the fixed term needs the
// exchange rate of its currency for the process date, in the accounting
// module and in the foreign-currency module.
bool Capitalisation::check_exchange_rates() {
    std::memset(w_.product_key, '0', sizeof w_.product_key);
    std::string last_pair;
    int function = rm::kGetGreaterOrEqual;
    // Each read moves one product on along key 1; the walk ends on a status.
    for (;; function = rm::kGetNext) {
        const int status = f_.access(c_, kProducts, function, w_.product, {w_.product_key}, 1, kModeReference);
        if (status == rm::kEndOfFile || (status == rm::kNotOpen && function == rm::kGetGreaterOrEqual)) break;
        if (status != rm::kOk) return failed(kProducts, function, status, false);
        if (product::currency_code.equals(w_.product, "000")) continue;
        if (!read_class(product::institution_code.get(w_.product), product::product_code.get(w_.product), false))
            return false;
        if (product_class::product_class.equals(w_.product_class, product_class::kFixedTerm)) continue;
        const std::string pair =
            std::string(product::institution_code.get(w_.product)) + std::string(product::currency_code.get(w_.product));
        if (pair == last_pair) continue;
        last_pair = pair;
        if (!rate_exists(kRates, w_.rate.span()) || !rate_exists(kForeignRates, w_.foreign_rate.span())) return false;
    }
    std::memset(w_.product_key, '0', sizeof w_.product_key);
    return true;
}

// The rate of the product's currency for the process date in one module's
// file (the exchange-rate record and the foreign-currency record share the
// first 15 bytes: institution, currency, date).
bool Capitalisation::rate_exists(std::string_view routine, fld::Bytes record) {
    exchange_rate::institution_code.set(record, product::institution_code.get(w_.product));
    exchange_rate::currency_code.set(record, product::currency_code.get(w_.product));
    fld::text_set(fld::bytes_of(exchange_rate::date, record), process_date_);
    const int status = f_.access(c_, routine, rm::kGetEqual, record, {}, 0, kModeReference);
    if (status == rm::kNotOpen || status == rm::kKeyNotFound) {
        messages::raise_message(c_, kRateMissing);
        return false;
    }
    if (status != rm::kOk) return failed(routine, rm::kGetEqual, status, false);
    return true;
}

bool Capitalisation::open_listing() {
    w_.report.set_program(e_.report_label, "15", kWidth);
    spool::open_report(c_, f_, w_.report);
    w_.report_opened = true;
    return ca::ok(c_);
}

// --- The walk -------------------------------------------------------------

int Capitalisation::read_account(int function) {
    return account_file::call(c_, f_, function, w_.account, w_.account_keys, kWalkKey, 0);
}

void Capitalisation::walk_accounts() {
    std::memset(w_.account_keys.key6, '0', sizeof w_.account_keys.key6);
    std::memcpy(w_.account_keys.key6, institution_.data(), institution_.size());
    int function = rm::kGetGreaterOrEqual;
    int status = read_account(function);
    // No account of the institution or after it: nothing to do.
    if (status == rm::kNotOpen || status == rm::kEndOfFile) return;
    // Each get-next moves one account on along key 6; the walk ends on a
    // status or at the first due account of another institution.
    while (status == rm::kOk) {
        try {
            if (!take_account()) return;
        } catch (const FieldOverflow& e) {
            // An amount that does not fit its field (the account's new
            // balance, a total of the group): the group's transaction is
            // rolled back at the close-down, the message names the account.
            throw e.in_account(account::display_key(w_.account));
        }
        function = rm::kGetNext;
        status = read_account(function);
    }
    if (status == rm::kEndOfFile) {
        close_group();
        return;
    }
    failed(account_file::routine(c_), function, status, true);
}

// One account read; false when the run ends here.
bool Capitalisation::take_account() {
    if (w_.operation_number == "000000" && !take_operation_number()) return false;
    const fld::CBytes a = w_.account;
    const std::string_view next = account::next_period_end_date.text(a);
    if (next > std::string_view("99990000") || next != process_date_) return true;
    if (e_.opening_date_rule && account::accrual_start_date.text(a) > process_date_) return true;
    if (w_.list_count > 0 && !listed()) return true;
    std::memcpy(w_.kept_rate, fld::bytes_of(account::account_rate, w_.account.span()).data(), sizeof w_.kept_rate);
    if (!account::institution.equals(a, institution_)) {
        close_group();
        return false;
    }
    if (!change_group()) return false;
    if (product::capitalisation_frequency.equals(w_.product, "99") ||
        product_class::product_class.equals(w_.product_class, product_class::kFixedTerm))
        return true;
    if (account::balance.get(a).is_negative()) return negative_balance();
    return capitalise_account();
}

bool Capitalisation::listed() const {
    const char* key = reinterpret_cast<const char*>(w_.account.bytes) + account::office.offset;
    for (std::size_t i = 0; i < w_.list_count; ++i)
        if (std::memcmp(w_.list[i].data(), key, w_.list[i].size()) == 0) return true;
    return false;
}

// The run's operation number: the counter of the institution with three
// blanks and "0000", one number per run.
bool Capitalisation::take_operation_number() {
    const std::string key = institution_ + "   0000";
    const operation_numbering::Result r = operation_numbering::next_number(c_, f_, w_.log, w_.counter, key, e_.image_program);
    if (r.failed()) {
        ca::fail(c_, operation_numbering::failure_text(program_, r, key));
        return false;
    }
    w_.operation_number = std::string(operation_counter::last_number.text(w_.counter));
    return true;
}

// --- The product context ----------------------------------------------------

bool Capitalisation::read_product_context() {
    const fld::CBytes a = w_.account;
    product::institution_code.set(w_.product, account::institution.get(a));
    product::product_code.set(w_.product, account::product.get(a));
    product::currency_code.set(w_.product, account::currency.get(a));
    int status = f_.access(c_, kProducts, rm::kGetEqual, w_.product, {w_.product_key}, 0, kModeReference);
    if (status == rm::kNotOpen || status == rm::kKeyNotFound) {
        messages::raise_message(c_, kProductMissing);
        return false;
    }
    if (status != rm::kOk) return failed(kProducts, rm::kGetEqual, status, true);

    hold_parameter::Record& p = w_.parameters;
    p.fill('0');
    fld::text_set(p.span().subspan(13, 5), "NNNNN");
    hold_parameter::key.set(p, product::key.get(w_.product));
    status = f_.access(c_, kParameters, rm::kGetEqual, p.span(), {}, 0, kModeReference);
    if (status != rm::kOk && status != rm::kNotOpen && status != rm::kKeyNotFound)
        return failed(kParameters, rm::kGetEqual, status, true);

    return read_class(account::institution.get(a), account::product.get(a), true);
}

// The class record of a product; one that is not there leaves the class of
// the record read before in force, its description the key.
bool Capitalisation::read_class(std::string_view institution, std::string_view product, bool in_walk) {
    product_class::Record& k = w_.product_class;
    product_class::institution_code.set(k, institution);
    product_class::product_code.set(k, product);
    product_class::description.set(k, product_class::key.get(k));
    const int status = f_.access(c_, kClasses, rm::kGetEqual, k.span(), {w_.class_key}, 0, kModeReference);
    if (status != rm::kOk && status != rm::kKeyNotFound) return failed(kClasses, rm::kGetEqual, status, in_walk);
    return true;
}

// --- One account ------------------------------------------------------------

bool Capitalisation::capitalise_account() {
    if (!begin_group_work() || !read_product_context()) return false;
    account::Record& a = w_.account;

    interest_call::call_routine(product::calculation_kind.equals(w_.product, "9") ? interest_call::kDailyCompounding
                                                                             : interest_call::kNominalEffective,
                           interest_call::Items{c_, w_.product, a, w_.product_class,
                                           fld::Bytes(w_.work_amount.bytes, interest_call::kWorkAmountSize)});
    ca::enter_program(c_, e_.current_name);
    if (!ca::ok(c_)) return false;  // the engine's message stays

    // The listing shows the rate the engine left, divided by 10; the
    // account keeps its own.
    const Decimal printed_rate = Decimal::divide(account::account_rate.get(a), Decimal(10, 0), 6, Round::Cut);
    std::memcpy(fld::bytes_of(account::account_rate, a.span()).data(), w_.kept_rate, sizeof w_.kept_rate);
    if (account::interest_stop_flag.equals(a, "S")) account::accrued_interest.set(a, Decimal(0, 2));
    account::next_period_end_date.set(
        a, Decimal::parse(next_capitalisation_date(process_date_, product::capitalisation_frequency.get(w_.product))));

    const Amount balance(account::balance.get(a));
    const Amount accrued(account::accrued_interest.get(a));
    const Amount interest(Decimal(accrued).abs());
    const Amount new_balance(Decimal(balance + accrued).abs());
    add_to_group(balance, accrued, interest, new_balance);
    detail_line(printed_rate, new_balance);

    if (!new_balance.is_zero()) {
        if (!write_movement(interest)) return false;
        if (ledger_copies::asks_for_copy(a, w_.product, ledger_copies::MarkerRule::Run)) {
            const int status = ledger_copies::write(c_, f_, w_.log, w_.copy, ledger_copies::of_movement(w_.movement.record),
                                                  ledger_copies::kCapitalisation, Decimal(balance + interest),
                                                  e_.image_program);
            if (status != rm::kOk) return failed(ledger_copies::kRoutine, rm::kInsert, status, true);
        }
        if (is_hold_product(account::product.get(a)) && !write_hold(interest)) return false;
    }
    account::balance.set(a, new_balance);
    account::period_opening_balance.set(a, new_balance);
    account::accrued_interest.set(a, Decimal(0, 2));
    return rewrite_account();
}

// A negative balance earns nothing and is left as it stands: only the
// next date moves on.
bool Capitalisation::negative_balance() {
    if (!begin_group_work()) return false;
    account::Record& a = w_.account;
    account::next_period_end_date.set(
        a, Decimal::parse(next_capitalisation_date(process_date_, product::capitalisation_frequency.get(w_.product))));
    account::accrued_interest.set(a, Decimal(0, 2));
    return rewrite_account();
}

bool Capitalisation::write_movement(const Amount& interest) {
    movement::Record& m = w_.movement.record;
    movements::fill_interest_movement(c_, m, {.account_key = account::key.get(w_.account),
                                              .process_date = process_date_,
                                              .time = kMovementTime,
                                              .operation_number = w_.operation_number,
                                              .description = kMovementText,
                                              .amount = interest});
    const int status = movements::write(c_, f_, w_.log, w_.movement, e_.image_program);
    if (status != rm::kOk) return failed(movements::kRoutine, rm::kInsert, status, true);
    return true;
}

// The reason-"09" hold of products "004" and "005" over the interest
// credited, which the account's held amount takes in.
bool Capitalisation::write_hold(const Amount& interest) {
    hold::Record& h = w_.hold.record;
    h.fill('0');
    hold::account_key.set(h, account::key.get(w_.account));
    fld::text_set(fld::bytes_of(hold::expiry_date, h.span()), process_date_);
    fld::text_set(fld::bytes_of(hold::hold_date, h.span()), process_date_);
    hold::sub_code.set(h, "00");
    hold::reason.set(h, kHoldReason);
    hold::reference.set(h, w_.operation_number);
    hold::cheque_bank.set(h, std::int64_t{0});
    hold::cheque_account.set(h, "");
    hold::reserved.set(h, "");
    hold::cheque_number.set(h, "");
    hold::state.set(h, hold::kPlaced);
    hold::location.set(h, "");
    hold::held_amount.set(h, interest);
    hold::loan_reference.fill(h, '0');
    hold::stamp_user.set(h, ca::user_number.get(c_));
    hold::stamp_station.set(h, ca::station_number.get(c_));
    hold::stamp_marker.set(h, "1");
    hold::stamp_time.set(h, system_time());
    hold::stamp_date.set(h, system_date());
    const int status = w_.hold.call(c_, f_, rm::kInsert, 0);
    if (status != rm::kOk) return failed(holds::kRoutine, rm::kInsert, status, true);
    image(holds::kRoutine, integra::kInserted, h.span());
    account::held_amount.set(w_.account, Amount(account::held_amount.get(w_.account)) + interest);
    return true;
}

bool Capitalisation::rewrite_account() {
    account::Record& a = w_.account;
    account::stamp_user.set(a, ca::user_number.get(c_));
    account::stamp_station.set(a, ca::station_number.get(c_));
    account::stamp_time.set(a, system_time());
    account::stamp_marker.set(a, "1");
    account::stamp_date.set(a, system_date());
    const int status = account_file::call(c_, f_, rm::kUpdate, a, w_.account_keys, 0, 0);
    if (status != rm::kOk) return failed(account_file::routine(c_), rm::kUpdate, status, true);
    image(account::kImageRoutine, integra::kUpdated, a.span());
    return true;
}

void Capitalisation::image(std::string_view routine, std::string_view kind, fld::CBytes record) {
    integra::log_write(c_, f_.rm, w_.log, kind, routine, e_.image_program, record);
}

int capitalise(call_args::Args args, Working& w, const Entry& entry) {
    if (args.empty() || args[0].data == nullptr || args[0].size < ca::kSize) return 1;
    return Capitalisation(ca::from_args(args), w, entry).run();
}

}  // namespace vq::close_runs
