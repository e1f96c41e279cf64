/*
 * Posts the voucher lines of a fixed-term cancellation and then clears the interest provisioned
 * for the account. Two entry points share the private steps: both read the reversal record before
 * posting a line here, and end in the provision reversal unless they return early. The amount
 * read, and the mark that a record was found, travel between the steps in the working data. The
 * operation's scheme field is a second shared state: path A overwrites it as it goes and settles
 * its final value last, so the order of its blocks matters. A false from any step ends the path at
 * once.
 */
#include "programa/operations/cancellation_vouchers.h"

#include <optional>
#include <string>

#include "platform/host/clock.h"
#include "procedures/failure.h"

namespace vq::operations::settlement {

// The interest provisioned for the account, which the cancellation
// reverses; none when the account has no record.
bool CancellationVouchers::read_reversal() {
    // The amount is zeroed before the read, so an account without a record ends with 0.00, which
    // reverse_provision takes as nothing to reverse.
    w_.reversal_amount = Decimal(0, 2);
    reversal() = interest_reversal::Record();
    fld::copy_bytes(interest_reversal::account_key, reversal(), account::key, account_);
    interest_reversal::provisioned_interest.set(reversal(), Decimal(0, 2));
    const int result = w_.frame.access(c_, kInterestReversal, rm::kGetEqual, reversal().span());
    if (result == rm::kOk) {
        w_.reversal_amount = interest_reversal::provisioned_interest.get(reversal());
        // rewrite_reversal updates the record only when this mark is set, so a record that was not
        // found is never written.
        w_.reversal_read = true;
        return true;
    }
    // A file that is not open counts like a missing record: success with a zero amount. Any other
    // status stops the caller.
    if (result == rm::kNotOpen || result == rm::kKeyNotFound) return true;
    return failed(kInterestReversal, rm::kGetEqual, result);
}

// The provision reversal: the line of the provisioned interest, then
// the record at zero.  `scheme_from_product`: the line takes the
// provision scheme through the operation's scheme field (path A).
bool CancellationVouchers::reverse_provision(bool scheme_from_product) {
    // The smallest amount reversed is 0.01. A smaller or negative amount, or the scheme "0000", is
    // a success that posts nothing and leaves the record as it is.
    if (w_.reversal_amount < Decimal(1, 2) || product::provision_reversal_scheme.text(product_) == "0000")
        return true;
    // An operation that posts no cancellation voucher reverses no
    // provision either: the record keeps it.
    if (operation::voucher_flag.equals(op_, "N")) return true;
    // The flag "N" has already returned above, so only the voucher switch can skip the line here.
    // The amount is still zeroed below, but rewrite_reversal tests the switch again and the record
    // keeps its provision.
    if (lines_allowed()) {
        LineShape l{.ledger = Ledger::kBlank,
                   .indicator = indicator_of_operation(),
                   .text = std::string(kProvisionText),
                   .amount = w_.reversal_amount,
                   .module = kOaho,
                   .kind = '2',
                   .reversed = true};
        // The line's scheme is taken from the operation's field, so the product's scheme has to be
        // copied there first. That destroys the field's value, and path A saves it before the
        // call.
        if (scheme_from_product) {
            fld::copy_bytes(operation::voucher_scheme, op_, product::provision_reversal_scheme, product_);
            l.scheme = scheme_of_operation();
        }
        if (!post(l)) return false;
    }
    // This must come before the rewrite, which stores this same amount in the record: a provision
    // of 12.50 is posted as 12.50 and the record then goes to 0.00.
    w_.reversal_amount = Decimal(0, 2);
    return rewrite_reversal();
}

// The reversal record at zero, only once its line is posted: with the
// voucher switch off, a flag not '0' or no record, it is left alone.
bool CancellationVouchers::rewrite_reversal() {
    if (!voucher_switch_on() || !ca::ok(c_) || !w_.reversal_read) return true;
    const host::Stamp now = host::now();
    interest_reversal::Record& r = reversal();
    interest_reversal::stamp_user.set(r, ca::user_number.get(c_));
    interest_reversal::stamp_station.set(r, ca::station_number.get(c_));
    interest_reversal::stamp_marker.set(r, "1");
    interest_reversal::stamp_time.set(r, Decimal::parse(now.time));
    interest_reversal::stamp_date.set(r, Decimal::parse(now.date));
    interest_reversal::provisioned_interest.set(r, w_.reversal_amount);
    if (const int result = w_.frame.access(c_, kInterestReversal, rm::kUpdate, r.span()); result != rm::kOk)
        return failed(kInterestReversal, rm::kUpdate, result);
    // The image is taken after the update has succeeded, so it carries the zeroed amount and the
    // new stamp.
    image(integra::kUpdated, kInterestReversal, kProgram, r);
    return true;
}

// Path A: every cancellation after the savings cases; the principal,
// interest and early-cancellation lines for a fixed-term account whose
// interest is paid by period, and the provision reversal.
bool CancellationVouchers::cancellation_path_a() {
    // The read comes before the first line, so a failed read ends the path with nothing posted.
    if (fixed_term() && !read_reversal()) return false;
    // In this case the path ends with the result of the schedule sums: no line is posted and the
    // provision stays unreversed.
    if (account::interest_period.text(account_) == "9999" && maturity_date() > process_date() &&
        account::holder_type.equals(account_, "2"))
        return schedule_rows().open_schedule_sums();
    // The copy is made even when no line will be posted, and the interest used below is read back
    // from slot 2.
    block::slot<2>.set(block_, block::slot<18>.get(block_));
    const bool posts = lines_allowed() && fixed_term() && interest_scheme_set();
    const Decimal principal = block::slot<1>.get(block_);
    const Decimal interest = block::slot<2>.get(block_);
    const auto kept_scheme = fld::keep(operation::voucher_scheme, op_);
    bool interest_posted = false, discount_posted = false, pair_posted = false;

    if (posts && !principal.is_zero()) {
        LineShape first{.ledger = Ledger::kCategory,
                       .indicator = indicator_of_operation(),
                       .text = account_line_text(),
                       .amount = principal,
                       .module = kXxxx,
                       .scheme = scheme_of_operation()};
        LineShape second{.ledger = Ledger::kBlank,
                        .indicator = "2",
                        .text = account_line_text(),
                        .amount = principal,
                        .module = kOaho,
                        .scheme = scheme_of_operation()};
        // The sign of the interest shapes the pair. Zero changes only the texts. A negative one is
        // a discount: with principal 1000.00 and interest -15.00 the first line carries 1015.00
        // and the second, reversed, 15.00 under the interest scheme. A positive one leaves both
        // lines at the principal, and the next block posts the interest.
        if (interest.is_zero()) {
            first.text = operation_description_text();
            second.text = std::string(kInterestCreditsText);
        } else if (interest.is_negative()) {
            first.amount = principal - interest;
            second.text = std::string(kInterestDiscountText);
            second.amount = -interest;
            second.scheme = interest_scheme();
            second.reversed = true;
            discount_posted = true;
        }
        if (!post(first) || !post(second)) return false;
    }

    // The interest pair by the maturity date against the process date.
    bool pair_may_follow = true;
    if (posts && interest.signum() > 0) {
        // The field keeps the interest scheme after this pair unless the early-cancellation pair
        // replaces it further down.
        fld::copy_bytes(operation::voucher_scheme, op_, product::interest_credit_scheme, product_);
        LineShape category{.ledger = Ledger::kCategory,
                          .indicator = "2",
                          .text = std::string(kInterestCreditsText),
                          .amount = interest,
                          .module = kXxxx,
                          .scheme = interest_scheme(),
                          .kind = '1'};
        LineShape blank{.ledger = Ledger::kBlank,
                       .indicator = indicator_of_operation(),
                       .text = std::string(kInterestCreditsText),
                       .amount = interest,
                       .module = kOaho,
                       .scheme = interest_scheme(),
                       .kind = '2'};
        // With maturity on the 10th, processing on the 10th takes this branch, on the 12th the
        // next one and on the 5th the last. Only the last leaves room for the early-cancellation
        // pair.
        if (maturity_date() == process_date()) {
            category.kind = '2';
            category.reversed = true;
            if (!post(blank) || !post(category)) return false;
            pair_may_follow = false;
        } else if (maturity_date() < process_date()) {
            if (!post(category) || !post(blank)) return false;
            pair_may_follow = false;
        } else {
            blank.indicator = "1";
            if (!post(category) || !post(blank)) return false;
        }
        interest_posted = true;
    }

    // The early-cancellation pair: the extra interest under "0987"/"2".
    const operation::Record& early = w_.early_cancellation;
    // The pair does not depend on an interest pair having been posted: with zero or negative
    // interest pair_may_follow is still true. Equal texts for the term and the interest period
    // rule it out.
    if (pair_may_follow && lines_allowed() && fixed_term() && interest_scheme_set() &&
        block::slot<24>.get(block_).signum() > 0 &&
        account::term_days.text(account_) != account::interest_period.text(account_) &&
        maturity_date() > process_date() && is_early_cancellation_definition(early) &&
        operation::voucher_flag.equals(early, "S")) {
        const std::string text(operation::description.get(early));
        LineShape first{.ledger = Ledger::kCategory,
                       .indicator = "1",
                       .text = text,
                       .amount = block::slot<24>.get(block_),
                       .module = kXxxx,
                       .scheme = interest_scheme(),
                       .kind = '1'};
        // The copy keeps amount, text and scheme the same on both lines, so a change to the first
        // reaches the second too.
        LineShape second = first;
        second.ledger = Ledger::kBlank;
        second.indicator = "2";
        second.module = kOaho;
        second.kind = '2';
        second.reversed = true;
        second.operation_part = &early;
        if (!post(first) || !post(second)) return false;
        fld::copy_bytes(operation::voucher_scheme, op_, operation::voucher_scheme, early);
        pair_posted = true;
    }

    // What the operation's scheme field keeps: the early-cancellation
    // operation's after its pair, the interest scheme after an interest
    // pair or a discount line with a provision reversal, otherwise the
    // caller's value.
    const bool provision_applies = w_.reversal_amount >= Decimal(1, 2) &&
                                   product::provision_reversal_scheme.text(product_) != "0000";
    // Both this value and provision_applies have to be taken before the reversal, which overwrites
    // the scheme field and zeroes the amount.
    const auto scheme_before_provision = fld::keep(operation::voucher_scheme, op_);
    if (!reverse_provision(true)) return false;
    // After a discount of 15.00, a provision of 8.00 leaves the interest scheme in the field,
    // while a provision of 0.00 gives the caller's value back.
    if (pair_posted || interest_posted)
        scheme_before_provision.put_back(op_);
    else if (discount_posted && provision_applies)
        fld::copy_bytes(operation::voucher_scheme, op_, product::interest_credit_scheme, product_);
    else
        kept_scheme.put_back(op_);
    return true;
}

// Path B: the cancellation of a fixed-term deposit that pays its
// interest at maturity, before any change to the account.
bool CancellationVouchers::cancellation_path_b() {
    // Since "N" leaves here, before any sum or read, the posting test below needs only the voucher
    // switch.
    if (operation::voucher_flag.equals(op_, "N")) return true;
    if (!choose_category_ledger() || !schedule_rows().open_schedule_sums() || !read_reversal()) return false;
    const Decimal due = block::slot<5>.get(block_);
    // The paid sum is valid only after open_schedule_sums has run in the condition above.
    const Decimal paid = w_.open_schedule_paid;
    const bool posts = voucher_switch_on() && fixed_term() && interest_scheme_set();
    // Slot 17 only decides whether the pair is posted; the amounts come from the starting balance.
    if (posts && !block::slot<17>.get(block_).is_zero()) {
        LineShape l{.ledger = Ledger::kCategory,
                   .indicator = indicator_of_operation(),
                   .text = std::string(kTermCancellationText),
                   .amount = w_.start_balance,
                   .module = kXxxx};
        if (!post(l)) return false;
        l.ledger = Ledger::kBlank;
        l.indicator = "1";
        // With a balance of 1000.00, 30.00 paid and 20.00 due, this line carries 990.00, and the
        // excess line further down carries the other 10.00.
        l.amount = w_.start_balance - (paid - due);
        l.module = kOaho;
        if (!post(l)) return false;
    }
    const Decimal interest = block::slot<18>.get(block_);
    std::optional<Decimal> capitalised;
    // The interest itself is capitalised when paid equals due and maturity is not past. Otherwise
    // the paid sum is, if positive, not above due and maturity still ahead: interest 12.00, paid
    // 20.00 and due 30.00 give 20.00. Past maturity gives none.
    if (posts && account::interest_period.text(account_) == "9999" && operation_code() == "03") {
        if (interest.signum() > 0 && paid == due && maturity_date() == process_date())
            capitalised = interest;
        else if (interest.signum() > 0 && paid == due && maturity_date() > process_date())
            capitalised = interest;
        else if (paid.signum() > 0 && paid == due && maturity_date() > process_date())
            capitalised = paid;
        else if (paid.signum() > 0 && paid < due && maturity_date() > process_date())
            capitalised = paid;
    }
    // The amount is positive in every case that sets it, and each of the four lines carries it
    // whole.
    if (capitalised) {
        const LineShape lines[] = {
            {.ledger = Ledger::kCategory, .indicator = "1", .text = std::string(kCapitalisationText),
             .amount = *capitalised, .module = kXxxx, .kind = '2'},
            {.ledger = Ledger::kCategory, .indicator = "2", .text = std::string(kCapitalisationText),
             .amount = *capitalised, .module = kXxxx, .kind = '2'},
            {.ledger = Ledger::kBlank, .indicator = "1", .text = std::string(kInterestCreditsText),
             .amount = *capitalised, .module = kOaho, .kind = '2'},
            {.ledger = Ledger::kBlank, .indicator = "1", .text = std::string(kInterestCreditsText),
             .amount = *capitalised, .module = kOaho, .kind = '2'},
        };
        for (const LineShape& l : lines)
            if (!post(l)) return false;
    } else if (posts && !paid.is_zero() && paid > due) {
        // No case above capitalises when paid is greater than due, so an excess always reaches
        // this branch if lines may be posted.
        LineShape l{.ledger = Ledger::kBlank,
                   .indicator = "2",
                   .text = std::string(kExcessInterestText),
                   .amount = paid - due,
                   .module = kOaho,
                   .kind = '2',
                   .reversed = true};
        if (!post(l)) return false;
    }
    // With false the operation's scheme field is not touched, so the caller's value needs no
    // saving in this path.
    return reverse_provision(false);
}

}  // namespace vq::operations::settlement
