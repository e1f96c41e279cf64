/*
 * Groups accounts as a run walks them, loads the records that describe each group, prints the
 * listing, and rewrites accounts. Breaks::apply compares an account with the held group. On a
 * change it closes the old group first, then replaces the held keys, records and names and asks
 * for new headings. Listing::print acts on that request only when the next line comes, and takes
 * the names from the same held group. Breaks and Listing therefore have to share one Held and one
 * Pages, and Breaks::start must run before the first apply. Operating errors travel back as a
 * Failure, which report turns into the message.
 */
#include "programa/close-runs/dormancy.h"

#include <cstring>

#include "platform/host/clock.h"
#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"
#include "procedures/failure.h"

namespace vq::close_runs::dormancy {

namespace {

constexpr int kReferenceMode = -2;
constexpr std::string_view kTransaction = "TRANSACCION";

// A file that is not open counts the same as a missing record, so a look-up on it leaves the
// preset values in place and the run goes on.
bool not_there(int status) {
    return status == rm::kNotOpen || status == rm::kKeyNotFound || status == rm::kEndOfFile;
}

Decimal clock_value(const std::string& digits) { return Decimal::parse(digits); }

}  // namespace

// The key areas are plain arrays with no value of their own. The blanks give them defined contents
// even when a file is handed to the close-down without any look-up having been made on it.
Lookups::Lookups() {
    std::memset(product_key, ' ', sizeof product_key);
    std::memset(class_key, ' ', sizeof class_key);
    std::memset(currency_key, ' ', sizeof currency_key);
    std::memset(office_key, ' ', sizeof office_key);
}

// --- Breaks -------------------------------------------------------------------

Failure Breaks::start(fld::CBytes a) {
    h_.institution = std::string(account::institution.get(a));
    h_.office = std::string(account::office.get(a));
    // The currency compared in apply starts with "0", so "9999" can match none. The first account
    // therefore breaks on currency, which loads the currency name and resets the product.
    h_.currency = "9999";
    h_.product = "000";
    return read_office(account::institution.get(a));
}

// One account can close the group up to three times. With a new office, currency "001" and product
// "101", the held values become "0000" and "000" after the office break, so the currency and
// product breaks follow. close_group must therefore accept a group that is already closed, or, on
// the first account, one that never had an entry.
Failure Breaks::apply(fld::CBytes a, const CloseGroup& close_group) {
    const bool institution_differs = r_.institution_breaks && !account::institution.equals(a, h_.institution);
    if (institution_differs || !account::office.equals(a, h_.office)) {
        // The close comes before any held value changes, so lines it prints, and headings they may
        // need, still carry the old group's names.
        if (Failure f = close_group()) return f;
        h_.institution = std::string(account::institution.get(a));
        h_.office = std::string(account::office.get(a));
        h_.currency = "0000";
        h_.product = "000";
        if (Failure f = read_office(account::institution.get(a))) return f;
        p_.heading_needed = true;
    }
    const std::string currency = "0" + std::string(account::currency.get(a));
    if (currency != h_.currency) {
        if (Failure f = close_group()) return f;
        h_.currency = currency;
        if (Failure f = read_currency(account::institution.get(a), account::currency.get(a))) return f;
        h_.product = "000";
        p_.heading_needed = true;
    }
    // The office and currency breaks set the held product to "000", so a product that continues
    // across them, say "101", still breaks here and gets its class read and its headings.
    if (!account::product.equals(a, h_.product)) {
        if (Failure f = close_group()) return f;
        if (Failure f = read_class(account::institution.get(a), account::product.get(a))) return f;
        h_.product = std::string(account::product.get(a));
        h_.class_description = std::string(product_class::description.get(l_.product_class));
        // Forgetting the key makes the next read_product read again, even if the same institution,
        // product and currency come back.
        h_.product_key.clear();
        p_.heading_needed = true;
    }
    return {};
}

Failure Breaks::read_product(fld::CBytes a) {
    const std::string key = std::string(account::institution.get(a)) + std::string(account::product.get(a)) +
                            std::string(account::currency.get(a));
    if (key == h_.product_key) return {};
    product::Record& p = l_.product;
    prepare(p);
    product::key.set(p, key);
    // Without this preset, a product with no record would keep the fee base of the product read
    // before it when other fields are kept.
    if (r_.preset_fee_base) product::maintenance_fee.set(p, std::int64_t{0});
    // The key is held before the outcome is known, so a product that has no record is looked up
    // once and not again for each following account with the same key.
    h_.product_key = key;
    return read(kProducts, p, l_.product_key, product::key.width);
}

std::int64_t Breaks::first_threshold() const { return product_class::first_inactivity_days.num(l_.product_class); }
std::int64_t Breaks::second_threshold() const { return product_class::second_inactivity_days.num(l_.product_class); }

Failure Breaks::read_office(std::string_view institution) {
    const Failure f = read_office_record(institution, h_.office);
    h_.office_name = std::string(office::name.get(l_.office));
    return f;
}

Failure Breaks::read_office_record(std::string_view institution, std::string_view code) {
    office::Record& o = l_.office;
    prepare(o);
    office::institution_code.set(o, institution);
    office::office_code.set(o, code);
    // If the office has no record, its code stands in for the name, both in the record and in the
    // heading.
    office::name.set(o, code);
    office::accounting_office.set(o, code);
    return read(kOffices, o, l_.office_key, office::key.width);
}

Failure Breaks::read_currency(std::string_view institution, std::string_view code) {
    currency::Record& k = l_.currency;
    if (code == currency::kNational) {
        // The national currency has no record: the national currency name
        // names it.
        if (r_.missing == Missing::ClearsOtherFields) {
            // No read will overwrite the area here, so it is blanked to keep the previous
            // currency's fields from being taken for the national currency's.
            prepare(k);
            currency::institution_code.set(k, institution);
            currency::currency_code.set(k, code);
        }
        h_.currency_name = std::string(ca::national_currency_name.get(c_));
        return {};
    }
    prepare(k);
    currency::institution_code.set(k, institution);
    currency::currency_code.set(k, code);
    currency::name.set(k, code);
    const Failure f = read(kCurrencies, k, l_.currency_key, currency::key.width);
    h_.currency_name = std::string(currency::name.get(k));
    return f;
}

Failure Breaks::read_class(std::string_view institution, std::string_view product) {
    product_class::Record& k = l_.product_class;
    prepare(k);
    product_class::institution_code.set(k, institution);
    product_class::product_code.set(k, product);
    // The description is taken from the key, so the institution and product must be set first:
    // "0001" and "101" give "0001101".
    product_class::description.set(k, product_class::key.get(k));
    product_class::first_inactivity_days.set(k, std::int64_t{kDefaultThreshold});
    return read(kClasses, k, l_.class_key, product_class::key.width);
}

// A get-equal on the key at the front of `record`; the key also goes at
// the front of the routine's key area, blank after it.
Failure Breaks::read(std::string_view routine, fld::Bytes record, fld::Bytes key_area, std::size_t key_size) {
    std::memset(key_area.data(), ' ', key_area.size());
    // The key is copied from the front of the record, so callers must fill its key fields before
    // this call. The smaller of the two sizes keeps the copy inside the key area.
    std::memcpy(key_area.data(), record.data(), std::min(key_size, key_area.size()));
    const int status = f_.access(c_, routine, rm::kGetEqual, record, {key_area}, 0, kReferenceMode);
    // A missing record is reported as success. Callers cannot tell it from a found one by the
    // Failure, and simply use what the record area holds.
    if (status == rm::kOk || not_there(status)) return {};
    return {routine, rm::kGetEqual, status, true};
}

// Must be called before the key and the presets are set, since blanking the record afterwards
// would wipe them out.
void Breaks::prepare(fld::Bytes record) const {
    if (r_.missing == Missing::ClearsOtherFields) std::memset(record.data(), ' ', record.size());
}

// --- The listing ------------------------------------------------------------------

void Listing::open() {
    const ListingLayout& l = layout_;
    const std::string_view name = ca::institution_name.get(c_);
    // The page number is left out here because this text is reused on every page; headings adds
    // the number to a copy.
    heading_1_ = line().put(0, name.substr(0, 44)).put(l.id_column, l.program_id)
                     .put(l.page_label.column, l.page_label.text)
                     .text();
    edit::PrintLine h2 = line();
    h2.put(0, name.substr(44, 44));
    if (ca::is_practice(c_)) h2.put(l.id_column, "PRACTICAS");
    if (!l.hour_label.text.empty()) {
        const std::string time = host::now().time;
        h2.put(l.hour_label.column, l.hour_label.text).put(l.hour_column, time.substr(0, 2) + ":" + time.substr(2, 2));
    }
    heading_2_ = h2.text();
    heading_3_ = line()
                     .put(l.title.column, l.title.text)
                     .put(l.date_column, edit::date_slashed(ca::process_date.text(c_), false))
                     .text();
    edit::PrintLine h7 = line();
    for (const ListingLayout::Text& t : l.column_headings) h7.put(t.column, t.text);
    heading_7_ = h7.text();
    report_.set_program(l.report_label, "10", static_cast<int>(l.width));
    spool::open_report(c_, f_, report_);
}

void Listing::close() {
    spool::record_totals(c_, f_, report_);
    spool::close_report(c_, f_, report_);
}

void Listing::print(std::string_view text) {
    if (pages_.heading_needed) headings();
    write("01", text);
    pages_.count_line();
    // Only the flag is set, so a page that fills up with the last line of the listing does not
    // start another page with headings and nothing below them.
    if (pages_.past_page_length(c_)) pages_.heading_needed = true;
}

void Listing::headings() {
    const ListingLayout& l = layout_;
    // Page numbers have four digits: 9999 is followed by 0.
    pages_.page = (pages_.page + 1) % 10000;
    const std::string rule(l.width, '-');
    write("99", line().put(0, heading_1_).put(l.page_column, edit::numeric(pages_.page, l.page_picture)).text());
    write("01", heading_2_);
    write("02", heading_3_);
    write("01", line().put(l.class_column, held_.class_description).text());
    write("02", edit::PrintLine(l.heading_5_width)
                    .put(0, held_.office_name)
                    .put(l.caption.column, l.caption.text)
                    .put(l.currency_column, held_.currency_name)
                    .text());
    write("01", rule);
    write("01", heading_7_);
    write("01", rule);
    // write does not count lines, so the space taken by the headings is entered here as a fixed
    // figure. It has to be revised if heading lines are added or removed.
    pages_.line_count = 9;
    pages_.heading_needed = false;
}

void Listing::write(std::string_view control, std::string_view text) {
    if (held_lines_ != nullptr)
        held_lines_->add(control, text);
    else
        spool::write_line(c_, f_, report_, control, text);
}

// --- One account ----------------------------------------------------------------

std::int64_t days_without_movement(ca::CommonArea c, fld::CBytes a, std::string_view program) {
    // The called routine gets local copies of the dates, so nothing it writes there can reach the
    // account or the common area.
    std::uint8_t last_movement[8], process_date[8], days[4];
    std::memcpy(last_movement, account::last_operation_date.text(a).data(), sizeof last_movement);
    std::memcpy(process_date, ca::process_date.text(c).data(), sizeof process_date);
    std::memset(days, '0', sizeof days);
    host::call("SCONR30", {c.area(), call_args::area(last_movement), call_args::area(process_date), call_args::area(days)});
    ca::enter_program(c, program);
    return fld::Digits<0, 4>{}.num(fld::CBytes(days));
}

bool passed_over(fld::CBytes a) {
    // Both sides are compared as text of year, month and day: "99991231" is passed over, while
    // "99990000" itself is not.
    return account::next_period_end_date.text(a) > kNoDateAbove || account::balance.get(a).is_zero();
}

Failure rewrite_account(ca::CommonArea c, run::Frame& f, integra::Log& log, account::Record& a,
                        account_file::KeyAreas& areas, StampDate date, std::string_view image_program) {
    // The clock is read once, so a system date and time stamped together belong to the same
    // moment, even around midnight. With StampDate::Process the time is still the system's.
    const host::Stamp now = host::now();
    account::stamp_user.set(a, ca::user_number.get(c));
    account::stamp_station.set(a, ca::station_number.get(c));
    account::stamp_time.set(a, clock_value(now.time));
    account::stamp_marker.set(a, "1");
    account::stamp_date.set(a, date == StampDate::System ? clock_value(now.date) : ca::process_date.get(c));
    int status = account_file::call(c, f, rm::kUpdate, a, areas, 0, 0);
    if (status != rm::kOk) return {account_file::routine(c), rm::kUpdate, status, true};
    // The image is logged only after the update has succeeded and before the area is read again,
    // so it shows the record as it was sent to the file.
    if (!image_program.empty())
        integra::log_write(c, f.rm, log, integra::kUpdated, account::kImageRoutine, image_program, a.span());
    status = account_file::call(c, f, rm::kGetEqual, a, areas, 0, 0);
    if (status != rm::kOk) return {account_file::routine(c), rm::kGetEqual, status, true};
    return {};
}

Failure begin(ca::CommonArea c, tx::Unit& unit) {
    const int status = unit.begin(c);
    if (status != rm::kOk) return {kTransaction, rm::kBeginTransaction, status, true};
    return {};
}

// A failed commit is only reported here; the abort is left to the caller, as in_one_unit does.
Failure commit(ca::CommonArea c, tx::Unit& unit) {
    const int status = unit.commit(c);
    if (status != rm::kOk) return {kTransaction, rm::kEndTransaction, status, true};
    return {};
}

// `digits` must not exceed the length of the number text, or the subtraction wraps round and
// substr throws. With 6 digits, a number text "0001234567" would give "234567".
std::string listed_key(fld::CBytes a, std::size_t digits) {
    const std::string_view number = account::number_text.get(a);
    return std::string(account::office.get(a)) + "-" + std::string(account::product.get(a)) + "-" +
           std::string(account::currency.get(a)) + "-" + std::string(number.substr(number.size() - digits)) + "-" +
           std::string(account::check_character.get(a));
}

void report(ca::CommonArea c, std::string_view program, const Failure& f, fld::CBytes a) {
    // The order of the tests matters: a message already set must not be overwritten, and a
    // ready-made text goes before one built from the status. Call this only with a Failure that
    // tests true, since an empty one would fall through and be reported as an error with status 0.
    if (f.flagged) return;
    if (!f.text.empty()) {
        ca::fail(c, f.text);
        return;
    }
    failure::fail_status(c, program, f.routine, f.function, f.status, f.on_account ? account::display_key(a) : std::string());
}

}  // namespace vq::close_runs::dormancy
