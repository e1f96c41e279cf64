/*
 * Turns a posting into a ledger copy record and inserts it. A caller first asks `asks_for_copy`,
 * which may also change the account's marker, then gathers the fields with `of_movement` or
 * `of_pending_row` and hands them to `write`. That calls `build` to lay out the record, inserts it
 * and, for some writers, logs its image. A `Posting` holds mostly views, so the source records
 * must stay alive and unchanged until `build` has run.
 */
#include "procedures/ledger_copy.h"

#include "layouts/account_record.h"
#include "layouts/movement_record.h"
#include "layouts/operation_records.h"
#include "layouts/pending_operation_record.h"
#include "layouts/product_records.h"
#include "platform/host/clock.h"
#include "platform/rm/btrieve.h"

namespace vq::ledger_copies {

namespace {

// Offsets count from zero and are not checked against the record's length; the furthest use below,
// 8 bytes at 113, needs at least 121 bytes.
std::string_view view(fld::CBytes r, std::size_t offset, std::size_t width) {
    return std::string_view(reinterpret_cast<const char*>(r.data()) + offset, width);
}

// Shared by the Run and Charge rules; any other selector, a blank included, answers no.
bool selector_asks(fld::CBytes product) {
    const std::string_view s = product::ledger_copy_selector.get(product);
    return s == "S" || s == "F" || s == "3" || s == "4";
}

}  // namespace

Posting of_movement(fld::CBytes m) {
    Posting p;
    p.account_key = movement::account_key.get(m);
    p.date = movement::movement_date.text(m);
    p.office = view(m, 4, 3);  // the account's office, in the movement's key
    p.code = movement::movement_code.get(m);
    p.sub_type = view(m, 42, 1);
    p.reference_kind = view(m, 43, 2);
    // The operation's six characters begin at byte 45, so starting at 47 turns "012345" into
    // "2345".
    p.operation_suffix = view(m, 47, 4);  // the operation without its leading "0" and first digit
    p.operation_number = view(m, 51, 6);
    p.reference_2 = movement::operation_reference_2.get(m);
    p.reference_3 = movement::operation_reference_3.get(m);
    p.reference_4 = movement::operation_reference_4.get(m);
    p.amount = movement::amount.get(m);
    // A writer with a second date of its own replaces this view before calling `write`.
    p.second_date = view(m, 113, 8);
    return p;
}

// The last four arguments are kept as views too: a temporary string passed here would be gone by
// the time `build` reads it.
Posting of_pending_row(fld::CBytes row, fld::CBytes op, fld::CBytes blk, std::string_view account_key,
                       std::string_view date, std::string_view code, std::string_view sub_type) {
    Posting p;
    p.account_key = account_key;
    p.date = date;
    p.office = account::office.get(row);
    p.code = code;
    p.sub_type = sub_type;
    p.reference_kind = pending::detail_code.text(row);
    p.operation_suffix = operation::definition_suffix.get(op);
    p.operation_number = block::operation_number.text(blk);
    p.reference_2 = pending::operation_reference_2.get(row);
    p.reference_3 = pending::operation_reference_3.get(row);
    p.reference_4 = pending::operation_reference_4.get(row);
    p.amount = pending::amount.get(row);
    p.second_date = pending::operation_date.text(row);
    return p;
}

void build(ca::CommonArea c, fld::Bytes r, const Posting& p, const Writer& w, const Decimal& balance) {
    // One clock reading serves both the time and the system date, so a copy built around midnight
    // cannot pair the time of one day with the date of the next.
    const host::Stamp clock = host::now();
    ledger_copy::account_key.set(r, p.account_key);
    fld::text_set(fld::bytes_of(ledger_copy::movement_date, r), p.date);
    // An empty time in the writer's row selects the clock; a fixed one such as "24595900" goes in
    // unchanged.
    fld::text_set(fld::bytes_of(ledger_copy::time, r), w.time.empty() ? std::string_view(clock.time) : w.time);
    ledger_copy::office.set(r, p.office);
    ledger_copy::movement_code.set(r, p.code);
    ledger_copy::sub_type.set(r, p.sub_type);
    ledger_copy::reference_kind.set(r, p.reference_kind);
    ledger_copy::operation_suffix.set(r, p.operation_suffix);
    ledger_copy::operation_number.set(r, p.operation_number);
    ledger_copy::operation_reference_2.set(r, p.reference_2);
    ledger_copy::operation_reference_3.set(r, p.reference_3);
    ledger_copy::operation_reference_4.set(r, p.reference_4);
    ledger_copy::amount.set(r, p.amount);
    // Stored as given: nothing here adds or subtracts the amount, so the caller must pass the
    // balance already worked out.
    ledger_copy::balance_after.set(r, balance);
    ledger_copy::second_date.set(r, p.second_date);
    ledger_copy::marker_1.set(r, "1");
    ledger_copy::stamp_user.set(r, ca::user_number.get(c));
    ledger_copy::stamp_station.set(r, ca::station_number.get(c));
    ledger_copy::marker_2.set(r, "1");
    const Decimal system_date = Decimal::parse(clock.date);
    // `substr(2)` drops the first two digits of the year, so YYYYMMDD becomes YYMMDD; the last
    // branch ignores the clock and takes the common area's date.
    ledger_copy::stamp_date.set(r, w.stamp_date == StampDate::System        ? system_date
                                   : w.stamp_date == StampDate::SystemShort ? Decimal::parse(clock.date.substr(2))
                                                                            : ca::process_date.get(c));
}

int write(ca::CommonArea c, run::Frame& f, integra::Log& log, ledger_copy::Record& copy, const Posting& posting,
          const Writer& writer, const Decimal& balance, std::string_view image_program) {
    build(c, copy, posting, writer, balance);
    const int result = f.access(c, kRoutine, rm::kInsert, copy.span(), {}, 0, 0);
    // The image follows a successful insert only, so the log never shows a copy that the file
    // refused.
    if (result == rm::kOk && writer.images)
        integra::log_write(c, f.rm, log, integra::kInserted, kRoutine, image_program, copy.span());
    return result;
}

// A marker settled here changes only the caller's bytes in memory; the caller has to store the
// account for it to last.
bool asks_for_copy(fld::Bytes a, fld::CBytes product, MarkerRule rule) {
    switch (rule) {
        case MarkerRule::Run:
            // Leaves before the marker is looked at: under this rule even an account marked "L"
            // gets no copy when the selector does not ask.
            if (!selector_asks(product)) return false;
            if (account::ledger_copy_switch.equals(a, "S") || account::ledger_copy_switch.equals(a, " "))
                account::ledger_copy_switch.set(a, "L");
            break;
        case MarkerRule::Charge:
            // "S" is settled without consulting the product. A blank with selector "3" becomes "L"
            // and gives a copy; a blank with an unlisted selector stays blank and gives none.
            if (account::ledger_copy_switch.equals(a, "S") ||
                (account::ledger_copy_switch.equals(a, " ") && selector_asks(product)))
                account::ledger_copy_switch.set(a, "L");
            break;
        case MarkerRule::Journal:
            // Returns directly because the closing test would demand "L", while here a blank or
            // "S" is enough.
            return !account::ledger_copy_switch.equals(a, "N");
    }
    return account::ledger_copy_switch.equals(a, "L");
}

}  // namespace vq::ledger_copies
