// What OAHOR140 and OAHOR141 share: the accrual period, the day base, the
// day stepping, the movement codes, the walk over the account's movements,
// the files of one call, the report of a read that failed, and the running
// balance kept with its sign.
//
// The period runs from the period start (day "00" of the process month,
// standing for the last day of the previous month, or a fixed-term
// account's start date) up to the day before the process date; the process
// date itself is never accrued.  The walk reads the account's movements by
// key 3 of OAHOA04 (account key, value date, time, office, code) and
// accrues every stretch of days on the balance before the movements that
// end it.
//
// Both routines keep the running balance with its sign: a debit larger
// than the balance leaves an overdraft, and a day whose balance is not
// positive earns nothing (the stored balance is never turned into its
// absolute value).
//
// A read that ends on a result the walk does not expect (a locked record,
// an I/O error, a missing file) stops it, and the interest covers the days
// accrued so far; the routine then sets the error flag and a message text
// naming the file and the result, so that a caller testing the flag never
// takes that partial interest for the account's.  The same holds for a
// movement whose value date is no date: the walk cannot place it.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "layouts/account_record.h"
#include "procedures/access_call.h"
#include "layouts/common_area.h"
#include "layouts/dates.h"
#include "layouts/fixed.h"
#include "layouts/movement_record.h"
#include "layouts/overflow.h"
#include "layouts/product_records.h"
#include "procedures/run_frame.h"
#include "programa/interest/interest_trace.h"

namespace vq::interest {

// A day of the accrual.  Day 0 stands for the last day of the previous
// month and steps to day 1 of the same month.
struct AccrualDay {
    int year = 0;
    int month = 0;
    int day = 0;

    // YYYYMMDD as a number, for ordering (day 0 sorts before day 1).
    std::int64_t number() const { return std::int64_t{year} * 10000 + month * 100 + day; }
    std::string text() const;
    // The row of the day-rate table: the day of month, row 1 for day 0.
    int row() const { return day == 0 ? 1 : day; }
    // Adds one day by the Gregorian calendar.
    void step();
};

// The period start: the process month's day 0, or for a fixed-term account
// its start date.  std::nullopt when the date cannot start a period (not
// digits, month outside 01-12, a day that does not exist, or a fixed-term
// start date "00000000"); such a call earns zero interest.
std::optional<AccrualDay> period_start(std::string_view process_date, std::string_view start_date, bool fixed_term);
// The process date as the end of the period; std::nullopt when not a date.
std::optional<AccrualDay> process_day(std::string_view process_date);

// Codes "01", "05", "21", "22", "25" and "27" raise the balance; every
// other code lowers it.
bool is_credit_code(std::string_view code);

// The day's interest and the accrued interest of both routines.
using AccruedInterest = Fixed<15, 4>;

// Day base: 365, unless the account started after the product's day-base
// date (both compared as 8 characters); then the product's day base, zero
// when it is not numeric (such a call earns nothing).
int day_base_of(fld::CBytes product, fld::CBytes account);

// The work of a computing call: an account never operated on (last
// operation date "00000000") has accrued nothing; any other is computed.
// An interest that does not fit its item is refused for the account
// (layouts/overflow.h): the call ends with the flag '1' and the message
// naming the item and the account, at the call boundary.
template <class Compute>
void accrue_account(fld::Bytes account, Compute compute) {
    if (account::last_operation_date.text(account) == "00000000") {
        account::accrued_interest.set(account, 0);
        return;
    }
    try {
        compute();
    } catch (const FieldOverflow& e) {
        throw e.in_account(account::display_key(account));
    }
}

// A read of the engine's files that ended the way no walk expects.
struct ReadFailure {
    std::string_view file;   // "OAHOA03" or "OAHOA04"; empty: no failure
    int result = 0;          // the file-access result that ended the walk
    std::string value_date;  // or the movement value date that is no date
    explicit operator bool() const { return !file.empty(); }
};
// The error flag '1' and the message text, for the account of `account`.
void report_read_failure(ca::CommonArea c, std::string_view program, fld::CBytes account, const ReadFailure& f);

// What a computing call hands back once the walk has ended, the same in
// both routines: the interest field := accrued interest + 0.0050, cut to
// 2 decimals (it is never negative, so this rounds half up); the rate
// field := the last tier's rate when a tier was chosen; the interest zero
// for an account whose no-interest flag is 'S'; then the report of a
// failed read, if any.
void hand_back(ca::CommonArea c, std::string_view program, fld::Bytes account, const AccruedInterest& accrued,
               const std::optional<Decimal>& last_tier_rate, const ReadFailure& failure);

// The files of one accrual call, through the program's frame.
struct MovementFile {
    ca::CommonArea c;
    run::Frame& frame;
    movement::Record& record;
    std::uint8_t (&key1)[movement::kKey1AreaSize];
    std::uint8_t (&key3)[movement::kKey3AreaSize];
    std::uint8_t (&key4)[movement::kKey4AreaSize];

    int read(int function) {
        return frame.access(c, "OAHOA04", function, record, {key1, key3, key4}, 3, -2);
    }
};

// The record and key areas of the rate and movement files, held in the
// routine's working data.
struct AccrualFiles {
    rate::Record rate_record;
    std::uint8_t rate_key[rate::kKeyAreaSize];
    movement::Record movement_record;
    std::uint8_t movement_key1[movement::kKey1AreaSize];
    std::uint8_t movement_key3[movement::kKey3AreaSize];
    std::uint8_t movement_key4[movement::kKey4AreaSize];

    AccrualFiles() {
        std::memset(rate_key, ' ', sizeof rate_key);
        std::memset(movement_key1, ' ', sizeof movement_key1);
        std::memset(movement_key3, ' ', sizeof movement_key3);
        std::memset(movement_key4, ' ', sizeof movement_key4);
    }
    MovementFile movements(ca::CommonArea c, run::Frame& frame) {
        return MovementFile{c, frame, movement_record, movement_key1, movement_key3, movement_key4};
    }
    // Closes OAHOA03 and then OAHOA04 (function "00001"), unless the
    // context word is "CAPITALIZACION": that run keeps them open.
    void close_unless_capitalisation(ca::CommonArea c, run::Frame& frame) {
        if (ca::context_is(c, ca::kCapitalisation)) return;
        run::close_files(c, frame,
                         {{"OAHOA03", rate_record, {rate_key}},
                          {"OAHOA04", movement_record, {movement_key1, movement_key3, movement_key4}}});
    }
};

// Accrues every day from `current` up to the day before `stop`, stepping
// `current` on; nothing when it has reached `stop`.  Within one stretch the
// trace line's date follows the day, so the first line of a stretch shows
// the date the line before it showed (see interest_trace.h).
template <class AccrueDay>
void accrue_stretch(AccrualDay& current, const AccrualDay& stop, InterestTrace& trace, AccrueDay accrue_day) {
    const std::int64_t end = stop.number();
    while (current.number() < end) {
        accrue_day();
        current.step();
        if (trace.is_open() && current.number() < end) trace.set_date(current.text());
    }
}

// The walk.  `accrue_until(stop)` accrues every day from the current day
// up to the day before `stop` (nothing when the current day has reached
// it); `apply(amount)` adds a signed Amount to the running balance.
//   * first read (get-greater-or-equal from the account key, the period
//     start and 13 zeros): 3 or 9 mean no movement; any other result but 0
//     ends the walk at once;
//   * get-next: 9 ends the movements; any other result but 0 ends the walk
//     at once (the interest covers the days accrued so far) and is
//     returned as the walk's failure, as is a first read's;
//   * another account's movement ends the movements;
//   * a movement dated before the period start or after the process date
//     is passed over, and the walk goes on;
//   * a movement dated within the period whose value date is no date ends
//     the walk at once, and is returned as its failure;
//   * at the end, the days up to the day before the process date.
// Every walk ends: each pass reads one record further.
template <class AccrueUntil, class Apply>
ReadFailure walk_movements(MovementFile& file, std::string_view account_key, const AccrualDay& start,
                    const AccrualDay& process, AccrueUntil accrue_until, Apply apply) {
    const fld::Bytes key3(file.key3);
    movement::key3::account_key.set(key3, account_key);
    movement::key3::value_date.set(key3, start.text());
    movement::key3::time_office_code.fill(key3, '0');
    int result = file.read(rm::kGetGreaterOrEqual);
    if (result == rm::kNotOpen || result == rm::kEndOfFile) {
        accrue_until(process);
        return {};
    }
    if (result != rm::kOk) return {"OAHOA04", result, {}};
    std::int64_t last_date = start.number();
    while (result == rm::kOk) {
        if (!movement::account_key.equals(file.record, account_key)) break;
        bool numeric = true;
        std::int64_t date = movement::value_date.num(file.record, &numeric);
        if (numeric && date >= start.number() && date <= process.number()) {
            if (date != last_date) {
                auto d = dates::from_yyyymmdd(date);
                if (!d) return {"OAHOA04", 0, std::string(movement::value_date.text(file.record))};
                accrue_until(AccrualDay{d->year, d->month, d->day});
                last_date = date;
            }
            const Amount amount(movement::amount.get(file.record));
            apply(is_credit_code(movement::movement_code.get(file.record)) ? amount : -amount);
        }
        result = file.read(rm::kGetNext);
        if (result != rm::kOk && result != rm::kEndOfFile) return {"OAHOA04", result, {}};
    }
    accrue_until(process);
    return {};
}

}  // namespace vq::interest
