#include "programa/interest/day_rate_table.h"

#include <cstring>

#include "procedures/access_call.h"
#include "layouts/account_record.h"
#include "layouts/product_records.h"

namespace vq::interest {
namespace {

// A tier's bounds and rate.  They are unsigned fields: a stray sign nibble
// does not make them negative.
template <class Lower, class Upper, class Rate>
TierEntry tier_entry(fld::CBytes tier, const Lower& lower, const Upper& upper, const Rate& rate) {
    return {TierBound(lower.get(tier).abs()), TierBound(upper.get(tier).abs()), TierRate(rate.get(tier).abs())};
}

TierRow record_tiers(fld::CBytes rate_record) {
    namespace tf = rate::tier_field;
    TierRow row;
    for (int n = 1; n <= rate::kTierCount; ++n)
        row[n - 1] = tier_entry(rate::tier(rate_record, n), tf::lower_bound, tf::upper_bound, tf::rate);
    return row;
}

}  // namespace

void fill_rows(DayRateTable& table, const TierRow& tiers, int from_row) {
    for (int r = from_row; r <= 31; ++r) table.rows[r - 1] = tiers;
}

namespace {

std::string process_date_text(ca::CommonArea c) { return std::string(ca::process_date.text(c)); }

// The result that ended a rate walk, when it is not one of its plain ends.
int unexpected(int result) {
    return result == rm::kOk || result == rm::kNotOpen || result == rm::kKeyNotFound ||
                   result == rm::kEndOfFile
               ? 0
               : result;
}

}  // namespace

void apply_record(DayRateTable& table, fld::CBytes rate_record, std::string_view process_month_start) {
    std::string_view date = rate::date_from_text.get(rate_record);
    int from_row = 1;
    if (!(date < process_month_start)) {
        bool numeric = true;
        const std::int64_t day = rate::date_from_day.num(rate_record, &numeric);
        if (!numeric || day < 1 || day > 31) {
            table.record_without_row = true;
            return;
        }
        from_row = static_cast<int>(day);
    }
    fill_rows(table, record_tiers(rate_record), from_row);
    table.any_record_applied = true;
}

TierRow product_tiers(fld::CBytes product_record) {
    using namespace product;
    TierRow row;
    auto t1 = tier(product_record, 1);
    auto t2 = tier(product_record, 2);
    if (tier_field::lower_bound.get(t1).is_zero() && tier_field::upper_bound.get(t1).is_zero() &&
        tier_field::lower_bound.get(t2).is_zero()) {
        // A product without tiers of its own: every balance from one cent
        // earns the base rate (7 digits with 4 decimals) as a tier rate.
        row.fill({TierBound::from_units(1), TierBound::from_units(999999999999999),
                  TierRate(base_rate.get(product_record).abs())});
        return row;
    }
    for (int n = 1; n <= 10; ++n)
        row[n - 1] = tier_entry(tier(product_record, n), tier_field::lower_bound, tier_field::upper_bound,
                                tier_field::rate);
    return row;
}

TierRule tier_rule_of(fld::CBytes product_record) { return {product::tiers_by_position(product_record)}; }

int build_day_rate_table(const RateFile& file, fld::CBytes product_record, fld::CBytes account_record,
                         DayRateTable& table) {
    table = DayRateTable{};
    const std::string process_date = process_date_text(file.c);
    const std::string month_start = process_date.substr(0, 6) + "00";
    const std::string month_end = process_date.substr(0, 6) + "31";
    const TierRow own = product_tiers(product_record);
    fill_rows(table, own, 1);

    rate::Record rec;
    std::uint8_t key_area[rate::kKeyAreaSize];
    std::memset(key_area, ' ', sizeof key_area);

    // The account's own records: key 0 from the account's key fields in the
    // rate record's order, and the date "00000000".
    std::string owner;
    owner.reserve(21);
    owner += account::institution.get(account_record);
    owner += account::product.get(account_record);
    owner += account::currency.get(account_record);
    owner += account::office.get(account_record);
    owner += account::number.text(account_record);
    owner += account::check_character.get(account_record);
    rate::owner_key.set(rec, owner);
    rate::date_from_text.set(rec, "00000000");
    int function = rm::kGetGreaterOrEqual;
    int result;
    // Each pass reads one record; the file's records are finite, and any
    // result but 0 ends the walk.
    while ((result = file.frame.access(file.c, "OAHOA03", function, rec, {key_area}, 0, -2)) == rm::kOk) {
        function = rm::kGetNext;
        if (!rate::owner_key.equals(rec, owner)) break;
        if (rate::date_from_text.get(rec) > std::string_view(process_date)) break;
        apply_record(table, rec, month_start);
        table.account_record_applied = true;
    }
    const int account_walk_failure = unexpected(result);
    if (table.account_record_applied) return account_walk_failure;

    // The product's records, by key 1 from the product's institution,
    // product and currency and the date "00000000".  No account record was
    // applied, so the table still holds the product's own tiers.
    const std::string product_key(product::key.get(product_record));
    rate::set_key1(key_area, product_key, "00000000");
    rec = rate::Record{};
    function = rm::kGetGreaterOrEqual;
    while ((result = file.frame.access(file.c, "OAHOA03", function, rec, {key_area}, 1, -2)) == rm::kOk) {
        function = rm::kGetNext;
        if (!rate::product_key.equals(rec, product_key)) break;
        if (rate::date_from_text.get(rec) > std::string_view(month_end)) break;
        if (!rate::account_number.equals(rec, rate::kProductLevelAccount)) continue;
        apply_record(table, rec, month_start);
    }
    return account_walk_failure != 0 ? account_walk_failure : unexpected(result);
}

std::optional<TierRate> choose_tier(const DayRateTable& table, TierRule rule, int row, const TierBalance& balance) {
    if (row < 1 || row > 31) return std::nullopt;
    const TierRow& tiers = table.rows[row - 1];
    if (rule.by_position) {
        // Every tier above 0.00010 % is chosen in turn: the highest wins.
        constexpr TierRate kFloor = TierRate::from_units(10);
        std::optional<TierRate> chosen;
        for (const auto& t : tiers)
            if (t.rate > kFloor) chosen = t.rate;
        return chosen;
    }
    for (const auto& t : tiers)
        if (t.lower <= balance && balance <= t.upper) return t.rate;
    return std::nullopt;
}

}  // namespace vq::interest
