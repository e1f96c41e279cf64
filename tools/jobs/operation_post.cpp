/*
 * Turns a request made of text fields into the records the operation driver takes, then calls the
 * driver with them. prepare checks the form of the fields, reads the definition into the posting,
 * and only then fills the request and the block, so it has to return true before post is called on
 * the same posting. A refusal part way leaves the posting partly filled. post checks nothing
 * itself: it hands over the common area and the posting's own bytes.
 */
#include "tools/jobs/operation_post.h"

#include <cstring>
#include <exception>

#include "layouts/account_record.h"
#include "layouts/decimal.h"
#include "platform/host/clock.h"
#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"
#include "procedures/access_call.h"

namespace vq::jobs {
namespace {

// The refusal texts in prepare spell OPERA01 out for themselves, so a change of this name has to
// be made there too.
constexpr std::string_view kDefinitions = "OPERA01";
constexpr std::string_view kDriver = "OAHOR191";

// The length is exact: with n = 4, "0005" passes while "5" and an empty string do not. A field
// that may be left empty is therefore tested for that before the call.
bool all_digits(const std::string& s, std::size_t n) {
    if (s.size() != n) return false;
    for (char ch : s)
        if (ch < '0' || ch > '9') return false;
    return true;
}

// What a failed read of the definitions file means to the teller, by the
// record manager's status (the definition not being there is said apart).
std::string read_failure(int status) {
    switch (status) {
    case rm::kIoError:
        return "the data could not be read or written: a full disk or a damaged store";
    case rm::kNotOpen:
    case rm::kFileNotFound:
        return "the file of operation definitions is not on the data root";
    case rm::kNotRecordManagerFile:
        return "the file of operation definitions is damaged or not a record-manager file";
    // Both statuses share one text because the teller's answer to either is the same.
    case rm::kConflict:
    case rm::kLocked:
        return "another station holds the file; try again";
    // A status without a text of its own is given by number, so the reason is never empty.
    default:
        return "record manager status " + std::to_string(status);
    }
}

// Returns false in every case, so that a caller can store the reason and leave in one return
// statement.
bool refuse(std::string& error, const std::string& why) {
    error = why;
    return false;
}

// Tests form only and stops at the first field that fails, so error holds one reason. The digit
// tests matter later: prepare hands these dates, times and numbers to Decimal::parse outside its
// try block. The amount is left to prepare, which needs its parsed value anyway.
bool check(const PostRequest& r, std::string& error) {
    if (r.account_key.size() != account::kKeySize)
        return refuse(error, "the account key must have 21 characters");
    if (!all_digits(r.definition, 4)) return refuse(error, "the operation definition must be 4 digits");
    if (!all_digits(r.variant, 1)) return refuse(error, "the operation variant must be 1 digit");
    if (!all_digits(r.operation_date, 8)) return refuse(error, "the operation date must be YYYYMMDD");
    // An empty time passes because prepare puts the host clock's time in its place.
    if (!r.operation_time.empty() && !all_digits(r.operation_time, 8))
        return refuse(error, "the operation time must be HHMMSSCC");
    if (!r.start_date.empty() && !all_digits(r.start_date, 8))
        return refuse(error, "the start date must be YYYYMMDD");
    if (!all_digits(r.operation_number, 6)) return refuse(error, "the operation number must be 6 digits");
    if (!r.reference_4.empty() && !all_digits(r.reference_4, 10))
        return refuse(error, "the item number must be 10 digits");
    if (!all_digits(r.item_count, 3)) return refuse(error, "the item count must be 3 digits");
    if (r.detail_code.size() > 2) return refuse(error, "the detail code has at most 2 characters");
    // These are upper bounds, so shorter and empty texts pass.
    if (r.reference_2.size() > 3 || r.reference_3.size() > 20 || r.description.size() > 15 ||
        r.operating_office.size() > 3)
        return refuse(error, "a reference, the description or the office is too long");
    return true;
}

}  // namespace

bool prepare(ca::CommonArea c, const PostRequest& r, Posting& p, std::string& error) {
    if (!check(r, error)) return false;
    Decimal amount;
    try {
        amount = Decimal::parse(r.amount);
    } catch (const std::exception&) {
        return refuse(error, "the amount '" + r.amount + "' is not a number");
    }
    // Zero passes, and it is the request's default. "100.00" has scale 2 and passes; "1.005" has
    // scale 3 and is refused.
    if (amount.is_negative() || amount.scale() > 2)
        return refuse(error, "the amount must be positive with at most 2 decimals");

    // The operation's definition, as the teller screen reads it.
    operation::Record& op = p.operation;
    // A posting may be used again, so the definition of the operation before it is wiped first.
    op = operation::Record();
    // The read finds its record by the three fields set here in the record itself; the work areas
    // passed beside it hold only blanks. The institution is the first 4 of the account key's 21
    // characters.
    operation::institution_code.set(op, r.account_key.substr(0, 4));
    operation::definition_code.set(op, r.definition);
    operation::variant.set(op, r.variant);
    std::uint8_t area_1[operation::kWorkAreaSize], area_2[operation::kWorkAreaSize];
    std::memset(area_1, ' ', sizeof area_1);
    std::memset(area_2, ' ', sizeof area_2);
    const int read = access::call(c, kDefinitions, rm::kGetEqual, op.span(), {area_1, area_2}, 0, -2);
    // The close comes before the status is looked at, so that none of the refusals below leaves
    // the routine open. Its own result is not kept; the messages report the status of the read.
    access::call(c, kDefinitions, rm::kClose, op.span(), {area_1, area_2}, 0, 0);
    if (read == rm::kKeyNotFound)
        return refuse(error, "operation " + r.definition + "/" + r.variant + " is not defined in OPERA01 (result " +
                                 std::to_string(read) + ")");
    if (read != rm::kOk)
        return refuse(error, "operation " + r.definition + "/" + r.variant + ": OPERA01 answers " +
                                 std::to_string(read) + " reading its definition (" + read_failure(read) + ")");

    // q lies over the bytes of p.request, so each set below writes into the posting. Blanking
    // comes first: it clears an earlier request and leaves the fields not set here blank.
    fld::Bytes q(p.request.data(), p.request.size());
    std::memset(q.data(), ' ', q.size());
    // The key is laid into an account record so that its parts can be taken by field instead of by
    // position.
    account::Record key;
    account::key.set(key, r.account_key);
    const std::string process_date(ca::process_date.text(c));
    request::institution_code.set(q, account::institution.get(key));
    request::start_date.set(q, Decimal::parse(r.start_date.empty() ? process_date : r.start_date));
    request::operation_time.set(q, Decimal::parse(r.operation_time.empty() ? host::now().time : r.operation_time));
    request::operation_date.set(q, Decimal::parse(r.operation_date));
    // The operating office may differ from the account's office; account_office below comes from
    // the key whatever the request says.
    request::operating_office.set(q, r.operating_office.empty() ? account::office.get(key) : r.operating_office);
    request::currency.set(q, account::currency.get(key));
    request::product.set(q, account::product.get(key));
    request::account_office.set(q, account::office.get(key));
    request::account_number_text.set(q, account::number_text.get(key));
    request::check_character.set(q, account::check_character.get(key));
    request::operation_number.set(q, Decimal::parse(r.operation_number));
    // Comes from the definition just read, which is why the request is built only after a
    // successful read.
    request::kind_digit.set(q, operation::kind_digit.get(op));
    request::operation_reference_2.set(q, r.reference_2);
    request::operation_reference_3.set(q, r.reference_3);
    request::operation_reference_4.set(q, r.reference_4);
    request::series_item_count.set(q, r.item_count);
    // Tested before the set, because the scale check above does not limit the size:
    // 10,000,000,000,000.00 has 14 digits before the point and is refused.
    if (!request::amount.fits(amount)) return refuse(error, "the amount does not fit 13 digits and 2 decimals");
    request::amount.set(q, amount);
    fld::text_set(fld::bytes_of(request::detail_code, q), r.detail_code);
    request::description.set(q, r.description);

    // Starts from a new block so that nothing from an earlier posting reaches the driver.
    p.block = block::Record();
    block::origin_letter.set(p.block, std::string(1, r.origin_letter));
    block::batch_marker.set(p.block, r.batch ? block::kBatch : " ");
    return true;
}

int post(ca::CommonArea c, Posting& p) {
    const int rc = host::run_outermost(kDriver, {c.area(), call_args::area(p.block.bytes), call_args::area(p.operation.bytes),
                                                 call_args::area(std::span<std::uint8_t>(p.request))});
    // The driver is released whatever it returned, and its return code has been kept before that.
    host::cancel(kDriver);
    return rc;
}

}  // namespace vq::jobs
