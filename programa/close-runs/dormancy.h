// What the dormancy runs of the daily close share: the reclassification
// OAHOT157A, the automatic blocking OAHOT166A and the interest-payment
// block OAHOT168A.  Each walks the account file in key order from the
// common area's institution and breaks its groups on the account's office,
// currency and product (the interest block on the institution as well),
// reading at each break the record that names the new group on its
// listing; each counts an account's days without movement through SCONR30
// and rewrites the accounts it selects.
//
// Look-ups at the breaks, with the values set in the record area before the
// read (the key is always the account's):
//   office    SCONA05  name := the office code and blanks; accounting
//                      office (0x48) := the office code
//   currency  FCONA15  name := the currency code and blanks; currency "000"
//                      is not read: the common area's national currency name
//                      names it
//   class     OAHOA50  description := the 7-character key and blanks;
//                      T1 := "0090" (90 days)
//   product   OAHOA01  (the interest block: maintenance fee base := 0)
// Each read is a get-equal with mode -2 and key number "0000".  A result 0
// is the record; 3, 4 and 9 mean the record is not there, and the record
// area keeps the values set before the read and, by the run's rules,
// either the other fields of the record read before it (as the blocking
// and the interest block have it) or nothing else (the reclassification,
// so that no other product's ledger accounts reach its balance rows).  Any
// other result is an operating error that ends the run.
//
// Days without movement: SCONR30 from the account's last movement date to
// the process date, a 4-digit count that reads 9999 for a gap above 9999
// days and for an account that never moved (date "00000000").
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "layouts/account_record.h"
#include "layouts/common_area.h"
#include "layouts/currency_record.h"
#include "layouts/edited.h"
#include "layouts/product_records.h"
#include "layouts/system_records.h"
#include "procedures/account_file.h"
#include "procedures/integra_log.h"
#include "procedures/run_frame.h"
#include "procedures/run_listing.h"
#include "procedures/spool.h"
#include "procedures/transaction.h"

namespace vq::close_runs::dormancy {

inline constexpr std::string_view kProducts = "OAHOA01";
inline constexpr std::string_view kClasses = "OAHOA50";
inline constexpr std::string_view kCurrencies = "FCONA15";
inline constexpr std::string_view kOffices = "SCONA05";
inline constexpr std::string_view kNoDateAbove = "99990000";
inline constexpr int kDefaultThreshold = 90;
inline constexpr std::size_t kWalkStartZeros = 17;

// An operating error met on the way: the routine, function and status for
// the error flag's message, and whether it concerns the account in hand;
// or the whole message text, made elsewhere; or a routine called that has
// already set the error flag with its own message.
struct Failure {
    std::string_view routine;
    int function = 0;
    int status = 0;
    bool on_account = false;
    std::string text;
    bool flagged = false;
    explicit operator bool() const { return status != 0 || !text.empty() || flagged; }
};

// What a look-up that finds no record leaves beside the values set before
// it.
enum class Missing { KeepsOtherFields, ClearsOtherFields };

struct Rules {
    Missing missing;
    bool institution_breaks;      // a new institution is a break (and the office read's key)
    bool preset_fee_base;         // the product's maintenance fee base set to zero before its read
};

// The look-up records and their key areas, one of each file.
struct Lookups {
    product::Record product;
    std::uint8_t product_key[product::kKeySize];
    product_class::Record product_class;
    std::uint8_t class_key[product_class::kKeyAreaSize];
    currency::Record currency;
    std::uint8_t currency_key[currency::kKeyAreaSize];
    office::Record office;
    std::uint8_t office_key[office::kKeyAreaSize];
    Lookups();
    // Each routine as the close-down closes it.
    run::FileToClose product_file() { return {kProducts, product.span(), {product_key}}; }
    run::FileToClose class_file() { return {kClasses, product_class.span(), {class_key}}; }
    run::FileToClose currency_file() { return {kCurrencies, currency.span(), {currency_key}}; }
    run::FileToClose office_file() { return {kOffices, office.span(), {office_key}}; }
};

// The page state of a run's listing (procedures/run_listing.h).
using Pages = listing::Pages;

// Where a dormancy run's listing puts its headings (columns from 0).  The
// eight heading lines have one shape in all three runs:
//   1 "99"  institution name, first 44; program id; page label and number
//   2 "01"  institution name, second 44; "PRACTICAS" in practice mode
//           under the program id; the start hour where the run shows it
//   3 "02"  title and the process date dd/mm/yyyy
//   4 "01"  product class description
//   5 "02"  office name; a caption; currency name (this line can be wider
//           than the report)
//   6 "01"  a rule of '-'; 7 "01" the column headings; 8 "01" the rule again
// After them the line count is 9.
struct ListingLayout {
    struct Text {
        std::size_t column;
        std::string_view text;
    };
    std::string_view report_label;  // the spool's 8-character label
    std::size_t width;
    std::string_view program_id;    // on heading 1
    std::size_t id_column;
    Text page_label;
    std::string_view page_picture;
    std::size_t page_column;
    Text hour_label;                // empty: no hour
    std::size_t hour_column;
    Text title;
    std::size_t date_column;
    std::size_t class_column;
    Text caption;                   // on heading 5
    std::size_t currency_column;
    std::size_t heading_5_width;
    std::array<Text, 5> column_headings;
};

// The group in hand and the heading texts of its listing.
struct Held {
    std::string institution = "0001";
    std::string office = "000";
    std::string currency = "9999";  // "0" and the currency code
    std::string product = "000";
    std::string product_key;        // institution, product, currency of the PRODUCT-RECORD held; empty: none
    std::string office_name = std::string(25, ' ');
    std::string currency_name = std::string(20, ' ');
    std::string class_description = std::string(30, ' ');
};

// The breaks of one run over its look-ups, its held group and its pages.
class Breaks {
public:
    using CloseGroup = std::function<Failure()>;

    Breaks(ca::CommonArea c, run::Frame& f, Lookups& l, Held& h, Pages& p, const Rules& r)
        : c_(c), f_(f), l_(l), h_(h), p_(p), r_(r) {}

    // The first account of the walk: its institution and office held, the
    // currency "9999" and the product "000", the office read.
    Failure start(fld::CBytes account);
    // The breaks of one account in order (institution or office, currency,
    // product), each first closing the running group; the failure of a
    // look-up or of a group's close.
    Failure apply(fld::CBytes account, const CloseGroup& close_group);
    // The account's PRODUCT-RECORD unless it is the one held.
    Failure read_product(fld::CBytes account);
    // The OFFICE-RECORD of an institution and office, with the presets of
    // the office break; the held group and headings are not touched.
    Failure read_office_record(std::string_view institution, std::string_view office);

    // T1 and T2 of the class record held.
    std::int64_t first_threshold() const;
    std::int64_t second_threshold() const;

private:
    Failure read_office(std::string_view institution);
    Failure read_currency(std::string_view institution, std::string_view code);
    Failure read_class(std::string_view institution, std::string_view product);
    Failure read(std::string_view routine, fld::Bytes record, fld::Bytes key_area, std::size_t key_size);
    void prepare(fld::Bytes record) const;

    ca::CommonArea c_;
    run::Frame& f_;
    Lookups& l_;
    Held& h_;
    Pages& p_;
    const Rules& r_;
};

// A dormancy run's listing on the report spool: its headings by the
// layout, printed before the first line of each page.
class Listing {
public:
    Listing(ca::CommonArea c, run::Frame& f, spool::Report& report, Pages& pages, const Held& held,
            const ListingLayout& layout)
        : c_(c), f_(f), report_(report), pages_(pages), held_(held), layout_(layout) {}

    // The heading texts of the run prepared (institution name, practice
    // mode, start hour, process date) and the report opened (code "10").
    void open();
    // The report's totals recorded and the report closed.
    void close();
    // While `held` is set, lines go there instead of the spool, to be
    // printed once their group has committed (or dropped).
    void hold_into(listing::HeldLines* held) { held_lines_ = held; }
    // One detail or total line: the headings first when a page begins, the
    // line with carriage control "01", then counted; past the lines per
    // page the next line begins a page.
    void print(std::string_view text);
    // A blank line of the report's width.
    edit::PrintLine line() const { return edit::PrintLine(layout_.width); }

private:
    void headings();
    void write(std::string_view control, std::string_view text);

    ca::CommonArea c_;
    run::Frame& f_;
    spool::Report& report_;
    Pages& pages_;
    const Held& held_;
    const ListingLayout& layout_;
    listing::HeldLines* held_lines_ = nullptr;
    std::string heading_1_, heading_2_, heading_3_, heading_7_;
};

// Days without movement of the account: SCONR30 from its last movement
// date to the process date; the current program name set back to
// `program` after the call.
std::int64_t days_without_movement(ca::CommonArea c, fld::CBytes account, std::string_view program);

// Whether the account is passed over before the breaks: a next
// capitalisation date above "99990000" (compared as text) or a zero balance
// (whatever its sign nibble).
bool passed_over(fld::CBytes account);

enum class StampDate { System, Process };

// The account's rewrite: the user and station numbers, the system time,
// "1" and the date stamped; the update through the account routine
// ("00003", mode 0); with `image_program` the record image "OAHOA02" kind
// "01"; then the account read again by its key ("00005") so that the walk
// goes on after it.  A failed update or read again is the failure.
Failure rewrite_account(ca::CommonArea c, run::Frame& f, integra::Log& log, account::Record& a,
                        account_file::KeyAreas& areas, StampDate date, std::string_view image_program);

// The begin and the commit of a unit of work (an account's, a group's);
// a status other than 0 is the failure, named "TRANSACCION".
Failure begin(ca::CommonArea c, tx::Unit& unit);
Failure commit(ca::CommonArea c, tx::Unit& unit);

// `work` as one unit of work: committed when it succeeds, aborted when it
// or the commit fails; its failure.
template <class Work>
Failure in_one_unit(ca::CommonArea c, tx::Unit& unit, Work&& work) {
    if (Failure f = begin(c, unit)) return f;
    Failure f = work();
    if (!f) f = commit(c, unit);
    if (f) unit.abort(c);
    return f;
}

// "OOO-PPP-CCC-" and the last `digits` digits of the account number, "-"
// and the check character.
std::string listed_key(fld::CBytes account, std::size_t digits);

// The message of an operating error: flag '1', text naming the program, the
// routine, function and status, and the account when it concerns one (a
// failure already flagged is left as the routine called flagged it).
void report(ca::CommonArea c, std::string_view program, const Failure& f, fld::CBytes account);

}  // namespace vq::close_runs::dormancy
