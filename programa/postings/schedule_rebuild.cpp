#include "programa/postings/schedule_rebuild.h"

#include <cstring>
#include <string>

#include "layouts/account_record.h"
#include "platform/host/clock.h"
#include "platform/host/runtime.h"
#include "procedures/access_call.h"
#include "procedures/failure.h"

namespace vq::postings {
namespace {

constexpr std::string_view kScheduleFile = "OAHOA87";
constexpr std::int64_t kWholeTerm = 9999;
// A term of 9999 days in periods of one day has 9999 rows; a walk that
// deletes more than this is not walking one account's rows.
constexpr int kMaxDeletions = 100000;

// The row's key set to the account key and "00000000", for a walk from the
// account's first row.
void key_from_account(schedule::Record& row, fld::CBytes account) {
    schedule::account_key.set(row, account::key.get(account));
    schedule::due_date.set(row, std::int64_t{0});
}

// Step 2: every row of the account, read again from the account key after
// each delete.  Results 3 and 9 of the read are the end of the rows.
RebuildEnd delete_rows(ca::CommonArea c, run::Frame& f, RebuildWork& w, fld::CBytes account) {
    const std::string_view account_key = account::key.get(account);
    for (int deleted = 0; deleted <= kMaxDeletions; ++deleted) {
        key_from_account(w.row, account);
        const int read = f.access(c, kScheduleFile, rm::kGetGreaterOrEqual, w.row);
        if (read == rm::kNotOpen || read == rm::kEndOfFile) return {};
        if (read != rm::kOk) return {RebuildEnd::Kind::kFileStatus, rm::kGetGreaterOrEqual, read};
        if (!schedule::account_key.equals(w.row, account_key)) return {};
        const int removed = f.access(c, kScheduleFile, rm::kDelete, w.row);
        if (removed != rm::kOk) return {RebuildEnd::Kind::kFileStatus, rm::kDelete, removed};
    }
    return {RebuildEnd::Kind::kRunaway, rm::kDelete, 0};
}

// Step 3: the row every period starts from.
void build_template(ca::CommonArea c, schedule::Record& row, fld::CBytes account) {
    row = schedule::Record();
    key_from_account(row, account);
    std::memcpy(row.bytes + schedule::period_start_date.offset, account.data() + account::accrual_start_date.offset,
                schedule::period_start_date.width);
    // An account with no next period-end date pays no interest by period.
    const bool no_period_end = account::next_period_end_date.text(account) > std::string_view("99999900");
    schedule::row_state.set(row, std::string_view(no_period_end ? "2" : "1"));
    schedule::accrual_rule.set(row, ca::context_is(c, "1") ? "1" : "2");
    schedule::period_interest.set(row, std::int64_t{0});
    schedule::interest_paid.set(row, std::int64_t{0});
    schedule::payment_date.set(row, std::int64_t{0});
    schedule::second_date.set(row, std::int64_t{0});
    schedule::spare_amount.set(row, std::int64_t{0});
    schedule::stamp_user.set(row, ca::user_number.get(c));
    schedule::stamp_station.set(row, ca::station_number.get(c));
    schedule::stamp_marker.set(row, "1");
    schedule::stamp_time.set(row, std::int64_t{0});
    schedule::stamp_date.set(row, ca::process_date.get(c));
}

// Step 4: term days over period days, the remainder dropped.
std::int64_t row_count(fld::CBytes account) {
    const std::int64_t period = account::interest_period.num(account);
    if (period == kWholeTerm) return 1;
    return account::term_days.num(account) / (period == 0 ? 1 : period);
}

std::int64_t period_length(fld::CBytes account) {
    const std::int64_t period = account::interest_period.num(account);
    return period == kWholeTerm ? account::term_days.num(account) : period;
}

// SCONR38: the date `days` after `from`, both as 8 characters; the dates
// go to it as DDMMYYYY and come back so.  Released after every call.
void add_days(ca::CommonArea c, std::string_view from_yyyymmdd, std::int64_t days, std::uint8_t to_yyyymmdd[8]) {
    std::uint8_t date_item[8], result_item[8], days_item[4], mode[1] = {'2'};
    std::memcpy(date_item, from_yyyymmdd.data() + 6, 2);
    std::memcpy(date_item + 2, from_yyyymmdd.data() + 4, 2);
    std::memcpy(date_item + 4, from_yyyymmdd.data(), 4);
    std::memcpy(result_item, "00000000", 8);
    fld::Digits<0, 4>{}.set(fld::Bytes(days_item), days);
    host::call("SCONR38",
               {c.area(), call_args::area(date_item), call_args::area(result_item), call_args::area(days_item), call_args::area(mode)});
    host::cancel("SCONR38");
    std::memcpy(to_yyyymmdd, result_item + 4, 4);
    std::memcpy(to_yyyymmdd + 4, result_item + 2, 2);
    std::memcpy(to_yyyymmdd + 6, result_item, 2);
}

// Step 5: one row per period, each inserted and imaged.
RebuildEnd write_rows(ca::CommonArea c, run::Frame& f, RebuildWork& w, fld::CBytes account,
                      const RebuildRules& rules) {
    const std::int64_t count = row_count(account);
    const std::int64_t length = period_length(account);
    for (std::int64_t n = 0; n < count; ++n) {
        const bool flag_was_clear = ca::ok(c);
        std::uint8_t due[8];
        add_days(c, schedule::period_start_date.text(w.row), length, due);
        ca::enter_program(c, rules.program_name);
        // SCONR38 answers a date it cannot move on with the flag and zeros;
        // no row is written on such a date.
        if ((flag_was_clear && !ca::ok(c)) || std::memcmp(due, "00000000", 8) == 0)
            return {RebuildEnd::Kind::kDateRoutine, 0, 0};
        std::memcpy(w.row.bytes + schedule::due_date.offset, due, 8);
        schedule::stamp_time.set(w.row, Decimal::parse(host::now().time));

        const int inserted = f.access(c, kScheduleFile, rm::kInsert, w.row);
        if (inserted == rm::kDuplicateKey) return {RebuildEnd::Kind::kDuplicate, rm::kInsert, inserted};
        if (inserted != rm::kOk) return {RebuildEnd::Kind::kFileStatus, rm::kInsert, inserted};
        integra::log_write(c, f.rm, w.log, integra::kInserted, kScheduleFile, rules.image_program, w.row.span());

        std::memcpy(w.row.bytes + schedule::period_start_date.offset, due, 8);
        schedule::due_date.set(w.row, std::int64_t{0});
    }
    return {};
}

}  // namespace

RebuildEnd rebuild_schedule(ca::CommonArea c, run::Frame& frame, RebuildWork& work, fld::CBytes account,
                            const RebuildRules& rules) {
    const bool keep = rules.marker_9_keeps_rows && account::stamp_marker.equals(account, "9");
    if (!keep) {
        const RebuildEnd deletion = delete_rows(c, frame, work, account);
        if (deletion.kind != RebuildEnd::Kind::kComplete) return deletion;
    }
    build_template(c, work.row, account);
    return write_rows(c, frame, work, account, rules);
}

void fail_rebuild(ca::CommonArea c, std::string_view program, const RebuildEnd& end, fld::CBytes account) {
    const std::string key = account::display_key(account);
    switch (end.kind) {
        case RebuildEnd::Kind::kComplete:
        case RebuildEnd::Kind::kDuplicate: return;
        case RebuildEnd::Kind::kFileStatus:
            failure::fail_status(c, program, kScheduleFile, end.function, end.status, key);
            return;
        case RebuildEnd::Kind::kDateRoutine:
            if (ca::ok(c))
                ca::fail(c, std::string(program) + ": SCONR38 no dio la fecha de vencimiento en la cuenta " + key);
            return;
        case RebuildEnd::Kind::kRunaway:
            ca::fail(c, std::string(program) + ": " + std::string(kScheduleFile) +
                            " no termina de borrar las cuotas de la cuenta " + key);
            return;
    }
}

void close_rebuild_files(ca::CommonArea c, run::Frame& frame, RebuildWork& work) {
    run::close_files(c, frame, {{kScheduleFile, work.row.span()}});
    integra::close_step(c, frame.rm, work.log);
}

}  // namespace vq::postings
