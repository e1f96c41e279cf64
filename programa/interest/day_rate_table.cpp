#include "programa/interest/day_rate_table.h"

#include <cstring>

#include "procedures/access_call.h"
#include "layouts/account_record.h"
#include "layouts/product_records.h"

namespace vq::interest {
namespace {

// Bounds and rates are unsigned fields: a stray sign nibble does not make
// them negative.
std::int64_t units(const Decimal& d) {
    const std::int64_t u = static_cast<std::int64_t>(d.units());
    return u < 0 ? -u : u;
}

TierRow record_tiers(fld::CBytes rate_record) {
    TierRow row;
    for (int n = 1; n <= rate::kTierCount; ++n) {
        auto t = rate::tier(rate_record, n);
        row[n - 1] = {units(rate::tier_field::lower_bound.get(t)), units(rate::tier_field::upper_bound.get(t)),
                      units(rate::tier_field::rate.get(t))};
    }
    return row;
}

void fill_rows(DayRateTable& table, const TierRow& tiers, int from_row) {
    for (int r = from_row; r <= 31; ++r) table.rows[r - 1] = tiers;
}

// Applies a rate record dated `date`: one dated before the process month
// governs the whole month; one dated within it (or later) governs from its
// own day to the end of the month.  A day with no row is not applied and
// marks the table.
void apply_record(DayRateTable& table, fld::CBytes rate_record, std::string_view process_month_start) {
    std::string_view date = rate::date_from_text.get(rate_record);
    int from_row = 1;
    if (!(date < process_month_start)) {
        bool numeric = true;
        std::int64_t day = fld::display_get(fld::CBytes(rate_record.data() + rate::date_from.offset + 6, 2), 0,
                                            false, &numeric)
                               .units();
        if (!numeric || day < 1 || day > 31) {
            table.record_without_row = true;
            return;
        }
        from_row = static_cast<int>(day);
    }
    fill_rows(table, record_tiers(rate_record), from_row);
    table.any_record_applied = true;
}

std::string process_date_text(ca::CommonArea c) { return std::string(ca::process_date.text(c)); }

// The result that ended a rate walk, when it is not one of its plain ends.
int unexpected(int result) {
    return result == rm::kOk || result == rm::kNotOpen || result == rm::kKeyNotFound ||
                   result == rm::kEndOfFile
               ? 0
               : result;
}

}  // namespace

TierRow product_tiers(fld::CBytes product_record) {
    using namespace product;
    TierRow row;
    auto t1 = tier(product_record, 1);
    auto t2 = tier(product_record, 2);
    if (tier_field::lower_bound.get(t1).is_zero() && tier_field::upper_bound.get(t1).is_zero() &&
        tier_field::lower_bound.get(t2).is_zero()) {
        // A product without tiers of its own: every balance from one cent
        // earns the base rate (7 digits), shifted one place into a tier rate.
        std::int64_t rate = units(base_rate.get(product_record)) * 10;
        row.fill({1, 999999999999999, rate});
        return row;
    }
    for (int n = 1; n <= 10; ++n) {
        auto t = tier(product_record, n);
        row[n - 1] = {units(tier_field::lower_bound.get(t)), units(tier_field::upper_bound.get(t)),
                      units(tier_field::rate.get(t))};
    }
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
    // product and currency and the date "00000000".
    fill_rows(table, own, 1);
    table.any_record_applied = false;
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

std::int64_t choose_tier(const DayRateTable& table, TierRule rule, int row, std::int64_t balance, int balance_scale) {
    if (row < 1 || row > 31) return -1;
    const TierRow& tiers = table.rows[row - 1];
    if (rule.by_position) {
        // Every tier above 0.00010 % is chosen in turn: the highest wins.
        std::int64_t chosen = -1;
        for (const auto& t : tiers)
            if (t.rate > 10) chosen = t.rate;
        return chosen;
    }
    // The bounds have 2 decimals; the balance is compared at its own scale.
    std::int64_t factor = 1;
    for (int s = 2; s < balance_scale; ++s) factor *= 10;
    for (const auto& t : tiers)
        if (t.lower * factor <= balance && balance <= t.upper * factor) return t.rate;
    return -1;
}

}  // namespace vq::interest
