#include "procedures/term_rates.h"

#include <cstring>
#include <string>

#include "layouts/account_record.h"
#include "platform/host/clock.h"

namespace vq::term {
namespace {

constexpr std::string_view kSnapshotLabel = "OAHOA90A";
// A walk over one account's or one product's dated records never needs more
// reads than this; reaching it means the file answers nonsense.
constexpr int kMaxRecordsPerWalk = 100000;

void fill_snapshot_key(Record& area, fld::CBytes account) {
    set_key_from_account(area, account::key.get(account));
    date.set(area, account::accrual_start_date.get(account));
}

// Snapshot steps 3 to 5: key, rate, stamp, and rows 1 to 6 reset with the
// account's own tier in row 1.  Rows 7 to 60 are left as the area holds them.
void fill_snapshot(ca::CommonArea c, Record& area, fld::CBytes account) {
    fill_snapshot_key(area, account);
    rate.set(area, account::account_rate.get(account));
    user_number.set(area, ca::user_number.get(c));
    station_number.set(area, ca::station_number.get(c));
    written_marker.set(area, "1");
    write_time.set(area, Decimal::parse(host::now().time));
    write_date.set(area, ca::process_date.get(c));
    for (std::size_t n = 1; n <= 6; ++n) {
        fld::Bytes r = row(area, n);
        row_field::lower_bound.set(r, std::int64_t{0});
        row_field::upper_bound.set(r, std::int64_t{0});
        row_field::term_days.set(r, std::int64_t{0});
        row_field::rate.set(r, std::int64_t{0});
        row_field::whole_term_rate.set(r, std::int64_t{0});
    }
    // Row 1 takes the account's tier bytes as stored: lower bound, upper
    // bound and term in days lie side by side in both records.
    std::memcpy(row(area, 1).data(), account.data() + account::term_amount_1.offset, 20);
}

void clear_rows_7_to_60(Record& area) {
    std::memset(row(area, 7).data(), 0, kRowSize * (kRowCount - 6));
}

void report(ca::CommonArea c, run::Frame& f, int operation, int status) {
    f.rm.set_status(status);
    direct::report_unexpected(f.rm, c, kSnapshotLabel, operation, false);
}

}  // namespace

RateWork rate_work_of(const Decimal& stored_rate) { return RateWork::cut(stored_rate.abs()); }

void replace_snapshot(ca::CommonArea c, run::Frame& f, Record& area, fld::CBytes account) {
    fill_snapshot_key(area, account);
    const int read = f.access(c, kSnapshotFile, rm::kGetEqual, area);
    if (read == rm::kOk) {
        // The snapshot of this term exists: rewrite it where it stands, so
        // that rows 7 to 60 carry over and a failed write loses nothing.
        fill_snapshot(c, area, account);
        const int updated = f.access(c, kSnapshotFile, rm::kUpdate, area);
        if (updated != rm::kOk) report(c, f, rm::kUpdate, updated);
        return;
    }
    if (read != rm::kKeyNotFound) {
        // The read failed: the routine's position says nothing about this
        // account, so nothing is deleted or written.
        report(c, f, rm::kGetEqual, read);
        return;
    }
    area.fill(0);
    fill_snapshot(c, area, account);
    const int inserted = f.access(c, kSnapshotFile, rm::kInsert, area);
    if (inserted != rm::kOk) report(c, f, rm::kInsert, inserted);
}

void insert_snapshot_if_absent(ca::CommonArea c, run::Frame& f, Record& area, fld::CBytes account) {
    clear_rows_7_to_60(area);
    fill_snapshot(c, area, account);
    const int inserted = f.access(c, kSnapshotFile, rm::kInsert, area);
    // A duplicate key is the snapshot already written for this term.
    if (inserted != rm::kOk && inserted != rm::kDuplicateKey) report(c, f, rm::kInsert, inserted);
}

namespace {

// A stored rate into the account's rate and the rate work field.
void take_rate(fld::Bytes account, const Decimal& stored, RateWork& rate_work) {
    rate_work = rate_work_of(stored);
    account::account_rate.set(account, rate_work);
}

}  // namespace

void read_back_snapshot(ca::CommonArea c, run::Frame& f, Record& area, fld::Bytes account, RateWork& rate_work) {
    fill_snapshot_key(area, account);
    if (f.access(c, kSnapshotFile, rm::kGetEqual, area) != rm::kOk) return;
    take_rate(account, rate.get(area), rate_work);
}

namespace {

// A product-level row covers the account when its bounds are the account's
// or strictly enclose them, and its term in days reaches the account's.
bool row_covers(fld::CBytes r, fld::CBytes account) {
    const Decimal row_lower = row_field::lower_bound.get(r);
    const Decimal row_upper = row_field::upper_bound.get(r);
    const Decimal lower = account::term_amount_1.get(account);
    const Decimal upper = account::term_amount_2.get(account);
    const bool bounds = (row_lower == lower && row_upper == upper) || (row_lower < lower && upper < row_upper);
    return bounds && row_field::term_days.num(r) >= account::term_days.num(account);
}

}  // namespace

void look_up_rate(ca::CommonArea c, run::Frame& f, Record& area, fld::Bytes account, std::int64_t lookup_date,
                  std::int64_t bound_date, RateWork& rate_work) {
    // Account level: the account's own dated records.
    set_key_from_account(area, account::key.get(account));
    const std::string account_fields_key(key_fields.get(area));
    date.set(area, std::int64_t{0});
    bool has_own = false;
    int function = rm::kGetGreaterOrEqual;
    for (int reads = 0; reads < kMaxRecordsPerWalk; ++reads, function = rm::kGetNext) {
        const int result = f.access(c, kRatesFile, function, area);
        const bool end = result == rm::kNotOpen || result == rm::kEndOfFile ||
                         (result == rm::kOk && !key_fields.equals(area, account_fields_key));
        if (end) break;
        if (result != rm::kOk) return;
        has_own = true;
        const std::int64_t d = date.num(area);
        if (d < lookup_date) continue;
        if (d == lookup_date && d <= bound_date) take_rate(account, rate.get(area), rate_work);
        return;
    }
    if (has_own) return;

    // Product level: the product's dated records and their term-rate rows.
    const bool whole_term = account::interest_period.num(account) == 9999;
    term::institution_code.set(area, account::institution.get(account));
    term::product_code.set(area, account::product.get(account));
    term::currency_code.set(area, account::currency.get(account));
    const std::string product_key(product_fields.get(area));
    office_code.set(area, "000");
    account_number.set(area, "0000000");
    check_character.set(area, "0");
    date.set(area, std::int64_t{0});
    function = rm::kGetGreaterOrEqual;
    for (int reads = 0; reads < kMaxRecordsPerWalk; ++reads, function = rm::kGetNext) {
        if (f.access(c, kRatesFile, function, area) != rm::kOk) return;
        // Office and check character are not compared: a product-level
        // record is known by its account number.
        if (!product_fields.equals(area, product_key) || !account_number.equals(area, "0000000")) return;
        const std::int64_t d = date.num(area);
        if (d > lookup_date) return;
        if (d < lookup_date) continue;
        if (d > bound_date) return;
        for (std::size_t n = 1; n <= 6; ++n) {
            fld::CBytes r = row(area, n);
            if (!row_covers(r, account)) continue;
            take_rate(account, whole_term ? row_field::whole_term_rate.get(r) : row_field::rate.get(r), rate_work);
            return;
        }
    }
}

}  // namespace vq::term
