/*
 * Picks the account's rate tier from the product record and runs the interest engine with the
 * account's maturity as process date; the tier's rate reaches the engine through the product
 * record, so a caller matches first and accrues afterwards.
 */
#include "programa/printing/certificate.h"

#include <cstring>

#include "layouts/account_record.h"
#include "layouts/common_area.h"
#include "layouts/product_records.h"

namespace vq::certificate {
namespace {
constexpr int kTiersExamined = 15;
}  // namespace

std::optional<Decimal> match_tier(fld::Bytes product, fld::CBytes account) {
    product::second_tier_limit.set(product, std::int64_t{999999});
    for (int n = 1; n <= kTiersExamined; ++n) {
        const fld::CBytes t = product::tier(fld::CBytes(product), n);
        // The first fit wins, so tier order matters: with term limits 30, 90 and 180 and the other
        // fields equal, a 60-day term takes the 90 tier.
        if (product::tier_field::maximum_term_days.num(t) >= account::term_days.num(account) &&
            product::tier_field::lower_bound.get(t) == account::term_amount_1.get(account) &&
            product::tier_field::upper_bound.get(t) == account::term_amount_2.get(account) &&
            product::tier_field::account_rate.get(t) == account::account_rate.get(account)) {
            const Decimal rate = product::tier_field::rate.get(t);
            product::tier_field::rate.set(product::tier(product, 1), rate);
            return rate;
        }
    }
    return std::nullopt;
}

void accrue_at_maturity(const interest_call::Items& items) {
    const ca::ProcessDateGuard at_maturity(items.c, account::maturity_date.text(items.account), ca::ProcessDates::kBoth);
    interest_call::Items call = items;
    // A mode item under two bytes, an empty one included, runs as "00".
    std::uint8_t mode[2] = {'0', '0'};
    if (items.mode.size() >= 2) std::memcpy(mode, items.mode.data(), 2);
    call.mode = fld::Bytes(mode);
    interest_call::accrue(call);
}

}  // namespace vq::certificate
