/*
 * Loads the settings that the demo bank's operations need and the side rows of its accounts.
 * Configuration records for operations, counters, holds, tax and holidays go first, one by one,
 * through the system catalogue. The savings files follow in a single transaction: a calendar, hold
 * parameters per product and currency, and then one walk over OAHOA02 that derives limits,
 * interest reversals and numbered items from the accounts. That walk needs the accounts and their
 * schedule rows in place, and it updates some accounts in both OAHOA02 and OAHOA110. The first
 * failure stops the load.
 */
#include "modules/savings/demo_operations.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <vector>

#include "layouts/account_record.h"
#include "layouts/dates.h"
#include "layouts/item_records.h"
#include "layouts/operation_records.h"
#include "layouts/operations_module_records.h"
#include "layouts/schedule_record.h"
#include "layouts/side_records.h"
#include "layouts/tax_records.h"
#include "platform/rm/btrieve.h"
#include "modules/credits/office_days.h"
#include "procedures/file_definitions.h"
#include "modules/system/catalogue.h"

namespace vq::savings {

// Moves the date to the last day of its own month, so 20260210 gives 20260228. A number that is no
// valid date falls back to 31 December 2026 instead of failing.
std::int64_t demo_period_end(std::int64_t process_date) {
    dates::Ymd p = dates::from_yyyymmdd(process_date).value_or(dates::Ymd{2026, 12, 31});
    p.day = dates::days_in_month(p.year, p.month);
    return dates::as_number(p);
}

namespace {

struct Definition {
    const char* definition;  // code and variant, 5 digits
    const char* description;
    const char* group;
    const char* code;
    // The rows below use "1" for withdrawals, payments and charges, and "2" for deposits and
    // credited interest.
    const char* debit_credit;
    const char* voucher_flag;
    // The kind digit: the class of the operation's amount in its pending
    // row and movement: "0" interest, "1" a cheque held until it clears,
    // "2" other means, "3" cash, "4" the system's own rows.
    const char* kind;
};

// The five digits must be unique within the table, as they identify the operation inside the
// institution. "00220" is also named by the hold record that load_operations_module writes, so the
// two have to change together.
constexpr Definition kDefinitions[] = {
    {"00010", "ABONO DE INTERESES", "005", "01", "2", "N", "4"},
    {"00011", "DEPOSITO EN EFECTIVO", "001", "01", "2", "S", "3"},
    {"00020", "PAGO DE CHEQUE", "001", "02", "1", "S", "2"},
    {"00021", "RETIRO EN EFECTIVO", "001", "02", "1", "S", "3"},
    {"00030", "CANCELACION DE CUENTA", "001", "03", "1", "S", "2"},
    {"00060", "DEPOSITO CON CHEQUE", "001", "06", "2", "S", "1"},
    {"00070", "RETIRO CON CHEQUE", "001", "07", "1", "S", "2"},
    {"00150", "CHEQUE DE GERENCIA", "001", "15", "1", "S", "2"},
    {"00180", "LIQUIDACION ANTICIPADA", "001", "18", "1", "S", "2"},
    {"00200", "EMISION DE TALONARIO", "001", "20", "1", "S", "2"},
    {"00220", "DEPOSITO CON RETENCION", "001", "22", "2", "S", "3"},
    {"09872", "EXT.INTERES PLAZO FIJO", "005", "16", "1", "S", "4"},
    {"09932", "CAPITALIZACION PLAZO FIJO", "005", "18", "2", "N", "4"},
    {"09971", "ITF - DEPOSITOS", "005", "29", "1", "N", "4"},
    {"09973", "ABONO INTERESES PLAZO FIJO", "005", "01", "2", "N", "4"},
    {"09980", "COMISION POR OPERACION", "005", "26", "1", "S", "4"},
    {"09986", "PAGO INTERESES PLAZO FIJO", "005", "18", "1", "N", "4"},
    {"09987", "COMISION DE MANTENIMIENTO", "005", "26", "1", "S", "4"},
};

// National holidays, month and day.
constexpr std::array<std::pair<int, int>, 10> kHolidays = {
    {{1, 1}, {5, 1}, {6, 29}, {7, 28}, {7, 29}, {8, 30}, {10, 8}, {11, 1}, {12, 8}, {12, 25}}};

// Product hold parameters: product, hold days of OAHOA47, its reason flag,
// hold days of OAHOA83.
struct ProductHolds {
    const char* product;
    int hold_days;
    const char* reason_flag;
    int product_hold_days;
    std::int64_t unit_cents;  // the unit amount of the fixed-term postings' unit rows (0: none set)
};
// Each row is written once per currency, so these five give ten records in OAHOA47 and ten in
// OAHOA83. Only "002" sets a unit amount: 100000 cents, which is 1000.00.
constexpr ProductHolds kProductHolds[] = {
    {"001", 0, " ", 0, 0}, {"002", 0, " ", 0, 100000}, {"003", 2, " ", 0, 0}, {"004", 0, "T", 0, 0},
    {"005", 0, " ", 5, 0},
};

// Used both for the count stored in the series record and for the number of items inserted, which
// keeps the two in agreement.
constexpr int kSeriesSize = 25;

// Holds references to the caller's report and error string, so both must outlive the loader. The
// institution, user, station and process date are read once from the common area and stamped on
// the records from there.
class OperationsLoader {
public:
    OperationsLoader(ca::CommonArea c, const SetupReport& report, std::string& error)
        : c_(c), drive_(ca::drive_letter(c)), report_(report), error_(error),
          institution_(ca::institution_code.get(c)), process_(ca::process_date.num(c)),
          user_(ca::user_number.num(c)), station_(ca::station_number.num(c)) {}

    // The first three steps run before the savings transaction begins, so a later failure in the
    // savings files does not undo them through its abort.
    bool run() {
        return load_operations_module() && load_tax_parameters() && load_holidays() && load_savings_side_files();
    }

private:
    bool failed(const std::string& what, int status) {
        error_ = "demo bank: " + what + ": record manager status " + std::to_string(status);
        return false;
    }
    // Hands error_ to the catalogue call for its message, unlike the direct file calls, which
    // report through failed.
    bool put(std::string_view file, fld::CBytes record) {
        return sys::put_configuration_record(drive_, file, record, &error_);
    }
    std::string path(const char* name) const { return file_definitions::windows_path(*file_definitions::find_file(name), drive_); }

    bool load_operations_module() {
        for (const auto& d : kDefinitions) {
            operation::Record op;
            // Blanks the whole record first, so that the fields not set below hold spaces.
            op.fill(' ');
            operation::institution_code.set(op, institution_);
            operation::definition.set(op, d.definition);
            operation::description.set(op, d.description);
            operation::group.set(op, d.group);
            operation::code.set(op, d.code);
            operation::debit_credit_indicator.set(op, d.debit_credit);
            operation::voucher_flag.set(op, d.voucher_flag);
            // The scheme is the definition without its variant digit, read as a number: "00011"
            // gives 1 and "09872" gives 987. Definitions that differ only in the variant, such as
            // "00010" and "00011", therefore share a scheme.
            operation::voucher_scheme.set(op, Decimal::parse(std::string(d.definition).substr(0, 4)));
            operation::driver_flag_1.set(op, "S");
            operation::driver_flag_2.set(op, "S");
            operation::voucher_field_1.set(op, "0");
            operation::voucher_field_2.set(op, "000");
            operation::voucher_field_3.set(op, "000");
            operation::kind_digit.set(op, d.kind);
            if (!put("OPERA01", op)) return false;
        }
        // 20261231 / 10000 gives 2026; the counters are kept per office and year.
        const std::string year = std::to_string(process_ / 10000);
        for (const char* office : {"001", "002", "003"}) {
            operation_counter::Record k;
            operation_counter::institution_code.set(k, institution_);
            operation_counter::office.set(k, office);
            operation_counter::year.set(k, year);
            // Starts each office's counter from the total of movements already loaded, cut to its
            // last six digits: 1,234,567 becomes 234567. The same total goes to all three offices,
            // not each one's own share.
            operation_counter::last_number.set(k, report_.movements % 1000000);
            operation_counter::stamp_user.set(k, user_);
            operation_counter::stamp_station.set(k, station_);
            operation_counter::stamp_time.set(k, 8000000);
            operation_counter::stamp_date.set(k, process_);
            if (!put("OPERA05", k)) return false;
        }
        operation_hold::Record h;
        // Ties the hold to "00220", the deposit with retention in the table above; a scale of zero
        // makes the percentage a whole 100.
        operation_hold::key.set(h, institution_ + "00220");
        operation_hold::reason.set(h, "02");
        operation_hold::percentage.set(h, Decimal(100, 0));
        operation_hold::description.set(h, "RETENCION TOTAL");
        if (!put("OPERA53", h)) return false;
        // Two hold periods for cheques: reference "001", same place, waits 2 days, and "002",
        // another place, waits 7.
        for (auto [ref2, text, days] : {std::tuple{"001", "CHEQUE MISMA PLAZA", 2}, {"002", "CHEQUE OTRA PLAZA", 7}}) {
            hold_days::Record r;
            hold_days::institution_code.set(r, institution_);
            hold_days::operation_reference_2.set(r, ref2);
            hold_days::row_text.set(r, text);
            hold_days::days.set(r, days);
            hold_days::description.set(r, text);
            if (!put("OPERA13", r)) return false;
        }
        return true;
    }

    bool load_tax_parameters() {
        tax_parameter::Record p;
        tax_parameter::institution_code.set(p, institution_);
        tax_parameter::rate.set(p, Decimal::parse("0.0050"));
        tax_parameter::exempt_classes.set(p, "04");
        tax_parameter::exempt_movement_codes.set(p, "");
        return put("OITFA03", p);
    }

    // Compares month and day but not the year, so one list serves each year the calendar touches.
    bool is_holiday(const dates::Ymd& d) const {
        return std::any_of(kHolidays.begin(), kHolidays.end(),
                           [&](auto h) { return h.first == d.month && h.second == d.day; });
    }

    bool load_holidays() {
        const int year = static_cast<int>(process_ / 10000);
        // The next year is loaded as well, since operations dated late in the year look ahead into
        // January. With ten holidays this writes twenty records.
        for (int y : {year, year + 1})
            for (auto [month, day] : kHolidays) {
                credits::holiday::Record h;
                credits::holiday::institution_code.set(h, institution_);
                credits::holiday::office.set(h, credits::holiday::kEveryOffice);
                credits::holiday::date.set(h, dates::as_number({y, month, day}));
                credits::holiday::description.set(h, "FERIADO NACIONAL");
                if (!put("OCREA75", h)) return false;
            }
        return true;
    }

    // The savings files, in one record-manager transaction.
    bool load_savings_side_files() {
        // The calendar, the hold parameters and the account rows stand or fall together: when one
        // of the three loads returns false, the abort also takes back the updates made to the
        // accounts.
        int status = rm::begin_transaction(c_);
        if (status != rm::kOk) return failed("begin transaction", status);
        bool ok = load_calendar() && load_product_holds() && load_account_side_rows();
        if (!ok) {
            rm::abort_transaction(c_);
            return false;
        }
        status = rm::end_transaction(c_);
        return status == rm::kOk || failed("end transaction", status);
    }

    // Names the file in the error text, so callers only pass the false on.
    bool insert(rm::File& f, const char* name, fld::Bytes record) {
        int status = f.insert(record, c_);
        return status == rm::kOk || failed(name, status);
    }

    bool load_calendar() {
        rm::File f;
        int status = f.open(path("OAHOA45"), c_);
        if (status != rm::kOk) return failed("OAHOA45", status);
        const dates::Ymd p = *dates::from_yyyymmdd(process_);
        // The calendar runs 61 days past the process date, which may reach into the next year.
        const std::int64_t last = dates::serial(p) + 61;
        dates::Ymd first{p.year, p.month - 5, 1};  // a month before the history's first month
        // Brings a month of zero or less back into the year before: a process date in March gives
        // 3 - 5 = -2, which becomes October of the previous year. This must be done before the
        // date is turned into a serial number.
        while (first.month < 1) {
            first.month += 12;
            --first.year;
        }
        for (std::int64_t day = dates::serial(first); day <= last; ++day) {
            const dates::Ymd d = dates::from_serial(day);
            // 3 January 2000 was a Monday, so 0 stands for Monday and 5 and 6 for the weekend.
            // Adding 7 and taking the remainder again keeps the result from 0 to 6 for days before
            // that date, where the first remainder can be negative.
            const std::int64_t weekday = ((day - dates::serial(dates::Ymd{2000, 1, 3})) % 7 + 7) % 7;
            calendar::Record r;
            calendar::institution_code.set(r, institution_);
            calendar::date.set(r, dates::as_number(d));
            // Saturdays, Sundays and holidays get "S"; the working days get "N".
            calendar::next_day_flag.set(r, weekday >= 5 || is_holiday(d) ? "S" : "N");
            if (!insert(f, "OAHOA45", r)) return false;
        }
        return f.close(c_) == rm::kOk;
    }

    bool load_product_holds() {
        rm::File params, days;
        int status = params.open(path("OAHOA47"), c_);
        // The second file is opened only if the first one was, so a single status serves both and
        // the message names the pair.
        if (status == rm::kOk) status = days.open(path("OAHOA83"), c_);
        if (status != rm::kOk) return failed("OAHOA47/OAHOA83", status);
        for (const auto& h : kProductHolds)
            for (const char* currency : {"000", "002"}) {
                // The same key of institution, product and currency goes into both files, which
                // keeps their records paired.
                const std::string key = institution_ + h.product + currency;
                hold_parameter::Record p;
                hold_parameter::key.set(p, key);
                hold_parameter::hold_days.set(p, h.hold_days);
                hold_parameter::switch_flag.set(p, "N");
                hold_parameter::reason_flag.set(p, h.reason_flag);
                hold_parameter::unit_close_flag.set(p, "N");
                hold_parameter::further_switches.set(p, "NN");
                hold_parameter::switch_expiry_date.set(p, 0);
                hold_parameter::reserved_1.set(p, "");
                // Slots count from 1 up to and including kUnitSlotCount. All are zeroed before the
                // first gets its amount, so the others hold a defined zero.
                for (int k = 1; k <= hold_parameter::kUnitSlotCount; ++k) {
                    hold_parameter::unit_slot::amount.set(hold_parameter::unit(p.span(), k), Decimal());
                    hold_parameter::unit_slot::limit_date.set(hold_parameter::unit(p.span(), k), 0);
                }
                // Must follow the loop, which would otherwise clear it again. For the products
                // with 0 cents this writes zero once more.
                hold_parameter::unit_slot::amount.set(hold_parameter::unit(p.span(), 1), Decimal(h.unit_cents, 2));
                if (!insert(params, "OAHOA47", p)) return false;
                product_hold_days::Record d;
                product_hold_days::key.set(d, key);
                product_hold_days::hold_days.set(d, h.product_hold_days);
                if (!insert(days, "OAHOA83", d)) return false;
            }
        return params.close(c_) == rm::kOk && days.close(c_) == rm::kOk;
    }

    // Per account: its limit, its interest-reversal row, its item series.
    bool load_account_side_rows() {
        rm::File accounts, accounts_110, schedule, limits, reversals, series, items;
        // Seven files are opened up front because the walk may need any of them for a given
        // account; a failure names the file concerned.
        for (auto [f, name] : {std::pair{&accounts, "OAHOA02"}, {&accounts_110, "OAHOA110"}, {&schedule, "OAHOA87"},
                               {&limits, "OAHOA102"}, {&reversals, "OAHOA82"}, {&series, "OAHOA33"},
                               {&items, "OAHOA30"}}) {
            int status = f->open(path(name), c_);
            if (status != rm::kOk) return failed(name, status);
        }
        account::Record a;
        std::uint8_t key[64];
        // The first read stands before the loop and the next one at its end, so the loop's
        // condition tests each read, and an empty account file goes straight to the end-of-file
        // check.
        int status = accounts.call(rm::kGetFirst, a.span(), key, 0, c_);
        while (status == rm::kOk) {
            const std::int64_t number = account::number.num(a);
            const std::string product(account::product.get(a));
            // Fixed-term deposits get a reversal row and no limit. The other products get a limit
            // when the number ends in 3, so number 13 has one and number 14 has none.
            if (product == "002") {
                if (!insert_reversal(schedule, reversals, a)) return false;
            } else if (number % 10 == 3) {
                account_limit::Record l;
                account_limit::account_key.set(l, account::key.get(a));
                // With two decimals, 5000 is 50.00 for currency "000" and 2000 is 20.00 for the
                // other.
                account_limit::limit.set(l, account::currency.equals(a, "000") ? Decimal(5000, 2) : Decimal(2000, 2));
                if (!insert(limits, "OAHOA102", l)) return false;
            }
            // Independent of the limit above: an account of product "001" with number 33 leaves 1
            // by 8 and ends in 3, so it gets both.
            if (product == "001" && number % 8 == 1) {
                if (!insert_series(series, items, a)) return false;
                account::item_series_count.set(a, 1);
                // The walk's own read made this account current, so nothing may read through
                // accounts between that read and this update. insert_series works on other files
                // only.
                status = accounts.call(rm::kUpdate, a.span(), key, 0, c_);
                if (status != rm::kOk) return failed("OAHOA02", status);
                account::Record copy = a;
                // The read goes into copy so that a keeps its new count. It makes the matching
                // record in OAHOA110 current, and the update then overwrites it with the whole of
                // a.
                status = accounts_110.call(rm::kGetEqual, copy.span(), copy.span().first(account::kKeySize), 0, c_);
                if (status == rm::kOk) status = accounts_110.call(rm::kUpdate, a.span(), key, 0, c_);
                if (status != rm::kOk) return failed("OAHOA110", status);
            }
            status = accounts.call(rm::kGetNext, a.span(), key, 0, c_);
        }
        // End of file is the normal way out of the loop; any other status is an error in reading.
        if (status != rm::kEndOfFile) return failed("OAHOA02", status);
        return true;
    }

    // The interest the open schedule rows have earned up to the process
    // date, each row's interest spread evenly over its days, cut to cents.
    bool insert_reversal(rm::File& schedule, rm::File& reversals, const account::Record& a) {
        const std::int64_t today = dates::serial(*dates::from_yyyymmdd(process_));
        Decimal provision;
        schedule::Record r;
        // A due date of eight zeros sorts before any real one, so the search starts at the
        // deposit's first schedule row.
        std::string start = std::string(account::key.get(a)) + "00000000";
        std::memcpy(r.bytes, start.data(), start.size());
        std::uint8_t key[64];
        std::memcpy(key, start.data(), start.size());
        int status = schedule.call(rm::kGetGreaterOrEqual, r.span(), key, 0, c_);
        // Rows of one account lie together in key order, so the first row of another account ends
        // the sum.
        while (status == rm::kOk && schedule::account_key.get(r) == account::key.get(a)) {
            auto from = dates::from_yyyymmdd(schedule::period_start_date.num(r));
            auto due = dates::from_yyyymmdd(schedule::due_date.num(r));
            // Rows already settled, rows with an unreadable date and rows that begin on or after
            // the process date add nothing.
            if (schedule::is_pending(r) && from && due && dates::serial(*from) < today) {
                const std::int64_t days = dates::days_between(*from, *due);
                // Capped at the row's own length, so that an overdue row counts its full interest
                // and no more.
                const std::int64_t earned = std::min(today - dates::serial(*from), days);
                if (days > 0)
                    provision += Decimal::divide(schedule::period_interest.get(r) * Decimal(earned, 0),
                                                 Decimal(days, 0), 2, Round::Cut);
            }
            status = schedule.call(rm::kGetNext, r.span(), key, 0, c_);
        }
        if (status != rm::kOk && status != rm::kEndOfFile) return failed("OAHOA87", status);
        interest_reversal::Record v;
        interest_reversal::account_key.set(v, account::key.get(a));
        // The day before the process date matches the days counted above: a row begun on the 1st
        // with the process date on the 8th has earned 7 days, the 1st to the 7th.
        interest_reversal::last_provision_date.set(v, dates::as_number(dates::from_serial(today - 1)));
        // With no open row that qualifies the sum stays zero, and the deposit still gets its
        // reversal row.
        interest_reversal::provisioned_interest.set(v, provision);
        interest_reversal::stamp_user.set(v, user_);
        interest_reversal::stamp_station.set(v, station_);
        interest_reversal::stamp_time.set(v, 8000000);
        interest_reversal::stamp_marker.set(v, "1");
        interest_reversal::stamp_date.set(v, dates::as_number(dates::from_serial(today - 1)));
        return insert(reversals, "OAHOA82", v);
    }

    bool insert_series(rm::File& series, rm::File& items, const account::Record& a) {
        // Gives each account a block of a thousand numbers: account 9 has items 9001 to 9025. A
        // series of 25 stays well inside its block, so accounts with different numbers cannot
        // share an item number.
        const std::int64_t first = account::number.num(a) * 1000 + 1;
        item::series::Record s;
        item::series::account_key.set(s, account::key.get(a));
        item::series::first_item_number.set(s, first);
        item::series::item_count.set(s, kSeriesSize);
        item::series::issue_date.set(s, account::accrual_start_date.num(a));
        item::series::stamp_user.set(s, user_);
        item::series::stamp_station.set(s, station_);
        item::series::stamp_marker.set(s, "1");
        item::series::stamp_time.set(s, 8000000);
        item::series::stamp_date.set(s, account::accrual_start_date.num(a));
        if (!insert(series, "OAHOA33", s)) return false;
        for (int n = 0; n < kSeriesSize; ++n) {
            item::Record i;
            item::account_key.set(i, account::key.get(a));
            item::item_number.set(i, first + n);
            // n counts from 0, so for account 9 item 9005 is refused except for code 05, item 9007
            // is refused outright, and the other 23 are usable.
            item::status.set(i, n == 4 ? item::kRefusedButCode05 : n == 6 ? item::kRefused : item::kUsable);
            item::stamp_user.set(i, user_);
            item::stamp_station.set(i, station_);
            item::stamp_marker.set(i, "1");
            item::stamp_time.set(i, 8000000);
            item::stamp_date.set(i, account::accrual_start_date.num(a));
            if (!insert(items, "OAHOA30", i)) return false;
        }
        return true;
    }

    ca::CommonArea c_;
    char drive_;
    // The loader takes only the number of movements from this report, to start the operation
    // counters.
    const SetupReport& report_;
    std::string& error_;
    std::string institution_;
    std::int64_t process_, user_, station_;
};

}  // namespace

// Call this after the accounts and their schedule rows have been loaded, with the report of that
// load, since the side rows are worked out from those files.
bool load_demo_operations(ca::CommonArea c, const SetupReport& report, std::string& error) {
    return OperationsLoader(c, report, error).run();
}

}  // namespace vq::savings
