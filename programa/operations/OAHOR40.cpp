// OAHOR40: the issue of a series of numbered items (a cheque book), the
// driver's step for operation code "20".
//
// Parameters: the OPERATION-PARAMETER-SET and the ITEM-NUMBER, 9(10): the
// series' first item number, left at the last number written.
//
// Every call runs the shared steps of the item steps (programa/operations/
// item_step.h), with the amount slot zero and the account's interest
// period "0000" for the interest call.  With the batch marker "B":
//   1 series check   a first item number of zero ("000000304") or a series
//                    already registered ("000000305") is refused
//   2 fee            the series size must be one of the product's fee table
//                    ("000000306"); free while the class's allowance is not
//                    below the series number (the matching entries of the
//                    caller's product zeroed), else the last matching fee
//   3 tax            computed only, on the fee
//   4 minimum        a balance after fee and tax below the product's
//                    minimum shows "000000307" at once and again at the end
//   5 funds          fee and tax above the balance: "000000308"
//   7 row            the pending row of the fee; the tax asked again
//   8 issue          the series (OAHOA33), then one usable item per number
//                    (OAHOA30; a number already registered keeps its row),
//                    the account's series count raised
//   9 end            step status "00"
//
// Mended where the procedure as first written went wrong:
//   * A series size of "000" made the count go below zero and write up to
//     a thousand items, and nothing stopped the numbers at 9999999999: both
//     are refused with a message before anything is written.
//   * The series count was raised in the caller's account before the series
//     was written, so a failed insert left a count of a series that does
//     not exist: it is raised after the series and its items are written.
//   * A failed series read, series insert or item insert ended the step
//     without a message and the flag '0': each sets the flag '1' with a
//     message, and the driver takes the operation back.
#include <string>

#include "layouts/item_records.h"
#include "layouts/product_records.h"
#include "platform/host/clock.h"
#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"
#include "procedures/failure.h"
#include "procedures/messages.h"
#include "programa/operations/item_step.h"
#include "programa/operations/step_kit.h"

namespace vq::operations::series_issue {
namespace {

constexpr steps::ItemStepRules kRules{
    .program = "OAHOR40",
    .message_program = "Oahor40",
    .clears_item_number = false,
    .amount_zero_always = true,
    .interest_period_cleared = true,
    .item_number_only_in_batch = true,
};

constexpr std::string_view kItems = "OAHOA30";
constexpr std::string_view kSeries = "OAHOA33";
constexpr std::string_view kFirstItemZero = "000000304";
constexpr std::string_view kSeriesRegistered = "000000305";
constexpr std::string_view kSizeNotPriced = "000000306";
constexpr std::string_view kBelowMinimum = "000000307";
constexpr std::string_view kNoFunds = "000000308";

constexpr std::int64_t kLastItemNumber = 9999999999;

using Working = steps::ItemStepData;

class SeriesIssue : public steps::ItemStep {
public:
    using ItemStep::ItemStep;

private:
    // The series size as the block brings it (the block's field is cleared
    // once the row is queued).
    std::string_view series_size() const { return size_text_; }
    std::int64_t size() const { return std::stoll(size_text_); }

    void batch_path() override {
        size_text_ = std::string(block::item_count.get(block_));
        std::int64_t series_number = 0;
        Decimal fee(0, 2);
        if (!series_check() || !size_check() || !price(series_number, fee) || !balance_tests(fee)) return;
        if (!queue_row(fee) || !issue(series_number)) return;
        block::step_status.set(block_, block::kStepDone);
    }

    bool series_check() {
        if (item_number() == "0000000000") return refused(kFirstItemZero);
        item::series::Record& s = d_.series;
        item::series::account_key.set(s, account::key.get(account_));
        fld::text_set(fld::bytes_of(item::series::first_item_number, s.span()), item_number());
        const int result = access(kSeries, rm::kGetEqual, s.span());
        if (result == rm::kOk) return refused(kSeriesRegistered);
        if (result != rm::kKeyNotFound) return failed(kSeries, rm::kGetEqual, result);
        return true;
    }

    // The series size and its numbers, before anything is priced or written.
    bool size_check() {
        const std::string_view text = series_size();
        for (char ch : text)
            if (ch < '0' || ch > '9') return refused_text("tamano de serie no valido");
        if (size() == 0) return refused_text("serie de tamano 000");
        if (std::stoll(item_number()) > kLastItemNumber - (size() - 1))
            return refused_text("la serie pasa del numero de talon 9999999999");
        return true;
    }

    bool refused_text(const std::string& what) {
        ca::fail(c_, std::string(kRules.program) + ": " + what + " en la cuenta " + d_.edited_account);
        d_.failed = true;
        return false;
    }

    template <int N>
    bool entry_matches() const {
        return product::series_size<N>.equals(product_, series_size());
    }

    bool price(std::int64_t& series_number, Decimal& fee) {
        const bool matched = entry_matches<1>() || entry_matches<2>() || entry_matches<3>() || entry_matches<4>();
        if (!matched) return refused(kSizeNotPriced);
        series_number = account::item_series_count.num(account_) + 1;
        const bool free = product_class::free_series_allowance.num(class_) >= series_number;
        auto entry = [&]<int N>() {
            if (!entry_matches<N>()) return;
            if (free) {
                product::series_fee<N>.set(product_, Decimal(0, 2));
            } else {
                fee = product::series_fee<N>.get(product_);
            }
        };
        entry.template operator()<1>();
        entry.template operator()<2>();
        entry.template operator()<3>();
        entry.template operator()<4>();
        return true;
    }

    // The row of the fee, built here so that the tax image is built from it.
    void build_fee_row(const Decimal& fee) {
        build_row();
        fld::copy_bytes(pending::sub_type, d_.row, block::kind_digit, block_);
        pending::operation_reference_2.set(d_.row, series_size());
        pending::amount.set(d_.row, fee);
    }

    bool balance_tests(const Decimal& fee) {
        build_fee_row(fee);
        if (!ask_tax(fee)) return false;
        const Decimal tax = block::slot<6>.get(block_);
        const Decimal balance = account::balance.get(account_);
        bool below_minimum = false;
        if (product::default_account_limit.get(product_) > balance - fee - tax) {
            messages::warn(c_, kBelowMinimum);
            below_minimum = true;
        }
        if (fee + tax > balance) return refused(kNoFunds);
        block::slot<1>.set(block_, fee);
        // The minimum test's message, shown a second time, ends the step.
        if (below_minimum) return refused(kBelowMinimum);
        return true;
    }

    bool queue_row(const Decimal& fee) {
        build_fee_row(fee);
        if (!insert_row() || !ask_tax()) return false;
        steps::clear_references(block_);
        return true;
    }

    void stamp(fld::Bytes record, std::size_t user_offset) {
        const host::Stamp now = host::now();
        fld::packed_set(record.subspan(user_offset, 5), Decimal(ca::user_number.num(c_), 0), 0, false);
        fld::packed_set(record.subspan(user_offset + 5, 5), Decimal(ca::station_number.num(c_), 0), 0, false);
        record[user_offset + 10] = '1';
        fld::packed_set(record.subspan(user_offset + 11, 5), Decimal(std::stoll(now.time), 0), 0, false);
        fld::packed_set(record.subspan(user_offset + 16, 5), Decimal(std::stoll(now.date), 0), 0, false);
    }

    bool issue(std::int64_t series_number) {
        item::series::Record& s = d_.series;
        item::series::account_key.set(s, account::key.get(account_));
        fld::text_set(fld::bytes_of(item::series::first_item_number, s.span()), item_number());
        item::series::item_count.set(s, size());
        fld::copy_bytes(item::series::issue_date, s, ca::process_date, c_);
        stamp(s.span(), item::series::stamp_user.offset);
        if (const int result = access(kSeries, rm::kInsert, s.span()); result != rm::kOk)
            return failed(kSeries, rm::kInsert, result);
        std::int64_t number = std::stoll(item_number());
        // One item per number of the series; the size is between 1 and 999
        // and the last number within 9999999999 (size_check).
        for (std::int64_t left = size(); left > 0; --left) {
            item::Record& i = d_.item;
            item::account_key.set(i, account::key.get(account_));
            fld::text_set(fld::bytes_of(item::item_number, i.span()), item_number());
            item::status.set(i, item::kUsable);
            stamp(i.span(), item::stamp_user.offset);
            const int result = access(kItems, rm::kInsert, i.span());
            if (result != rm::kOk && result != rm::kDuplicateKey) return failed(kItems, rm::kInsert, result);
            if (left > 1) {
                ++number;
                std::string ten = std::to_string(number);
                set_item_number(std::string(10 - ten.size(), '0') + ten);
            }
        }
        account::item_series_count.set(account_, series_number);
        return true;
    }

    std::string size_text_;
};

int oahor40(call_args::Args args, Working& w) {
    const auto set = steps::receive_item_step(args, kRules.program);
    if (!set) return 1;
    return SeriesIssue(*set, w, kRules).run();
}

}  // namespace
}  // namespace vq::operations::series_issue

VQ_PROGRAM(OAHOR40, vq::operations::series_issue::Working, vq::operations::series_issue::oahor40)
