// The three parameter records of the interest engine: PRODUCT-RECORD (file
// OAHOA01), PRODUCT-CLASS-RECORD (file OAHOA50) and RATE-RECORD (file
// OAHOA03).  Stored files and every caller of the engine depend on these
// offsets; packed fields carry the sign in the last half-byte (F unsigned).
//
// Rates are annual rates in percent, held in three widths that are the
// same percentage with a different number of decimals:
//   base rate         7 digits, 4 decimals   (0050000   = 5 %)
//   tier rate         9 digits, 5 decimals   (000500000 = 5 %)
//   account rate      8 digits, 5 decimals
// A base rate times 10 gives a tier rate's digits; a tier rate divided by
// 10, cut, gives the base rate back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "layouts/fields.h"

// ---------------------------------------------------------------------------
// PRODUCT-RECORD: 2,155 bytes, file OAHOA01.
//
//   offset  width  picture           meaning
//   0           4  X(4)              institution code
//   4           3  X(3)              product code
//   7           3  X(3)              currency code
//   10          4  packed 7,4        base rate, percent (5.0000 for 5 %)
//   14          1  X                 calculation kind: '9' daily compounding
//                                    (OAHOR140); '1' nominal, '2' effective
//                                    (OAHOR141)
//   15          1  X                 (further product parameter)
//   16          2  X(2)              capitalisation frequency in months
//                                    ("01" "02" "03" "04" "06" "12"; "99"
//                                    never)
//   18       1800  60 x 30           rate tiers (tier n at 18 + 30 (n - 1)):
//     +0        8  packed 15,2       lower balance bound, inclusive
//     +8        8  packed 15,2       upper balance bound, inclusive
//     +16       4  9(4)              maximum term in days (fixed term)
//     +20       5  packed 9,5        tier rate, percent (5.00000 for 5 %)
//     +25       5  packed 9,5        account rate (fixed term)
//   1818        4  9(4)              minimum term for interest on
//                                    cancellation, days
//   1822        1  X                 same-day availability switch ('S'/'N')
//   1823       30  X(30)             ledger account, category '0' (active,
//                                    no profit motive)
//   1853       30  X(30)             ledger account, category '1' (active,
//                                    with profit motive)
//   1883       30  X(30)             ledger account, category '2' (dormant,
//                                    no profit motive)
//   1913       30  X(30)             ledger account, category '3' (dormant,
//                                    with profit motive)
//   1943       20  X(20)             currency name (for amounts in words;
//                                    the listings print it as product text)
//   1963        3  X(3)              currency symbol
//   1966       24  X(24)             (further product parameters)
//   1990        4  9(4)              accounting scheme of the interest credit;
//                                    "0000" posts none
//   1994        1  X                 posting (voucher) flag
//   1995        1  X                 ledger-copy selector ('S', 'F', '3', '4'
//                                    ask for ledger copies)
//   1996        4  X(4)              (further product parameters)
//   2000        8  packed 15,2       default account limit (minimum balance)
//   2008        8  X(8)              (further product parameters)
//   2016    4 x 8                    fee table of item series: each entry
//                                    a series size 9(3) and its fee, packed
//                                    7,2 unsigned (5 bytes)
//   2048       30  X(30)             (further product parameters)
//   2078        8  packed 15,2       maintenance-fee amount; zero = no fee
//   2086       35  X(35)             (further product parameters)
//   2121        4  9(4)              accounting scheme of the provision
//                                    reversal; "0000" none
//   2126        4  9(4)              day base: days per year of the rate
//                                    conversion
//   2130        8  9(8)              day-base date YYYYMMDD: the day base
//                                    applies to accounts started after it
//   2138        1  X                 first-day flag ('S': the first day of
//                                    the first interest row earns interest)
//   2139        1  X                 positional-rate flag ('S')
//   2140        5  X(5)              (further product parameters)
//   2145        5  packed 9,0        first tier-rule limit
//   2150        5  packed 9,0        second tier-rule limit; both 99,999,999
//                                    with sign F: tier chosen by position
// ---------------------------------------------------------------------------
namespace vq::product {

using namespace vq::fld;

inline constexpr std::size_t kSize = 2155;
inline constexpr std::size_t kKeySize = 10;  // OAHOA01 key area
inline constexpr int kTierCount = 60;
inline constexpr std::size_t kTierSize = 30;
inline constexpr std::size_t kTiersOffset = 18;

using Record = fld::Record<kSize>;

inline constexpr Text<0, 4> institution_code{};
inline constexpr Text<4, 3> product_code{};
inline constexpr Text<7, 3> currency_code{};
inline constexpr Text<0, 10> key{};  // key 0: institution, product, currency
inline constexpr Packed<10, 4, 4> base_rate{"product.base_rate"};
inline constexpr Text<14, 1> calculation_kind{};
inline constexpr Text<16, 2> capitalisation_frequency{};
inline constexpr Text<18, 1800> tiers{};
inline constexpr Digits<1818, 4> minimum_term_days{"product.minimum_term_days"};
inline constexpr Text<1822, 1> same_day_availability{};
inline constexpr Text<1823, 30> ledger_account_category0{};
inline constexpr Text<1853, 30> ledger_account_category1{};
inline constexpr Text<1883, 30> ledger_account_category2{};
inline constexpr Text<1913, 30> ledger_account_category3{};
inline constexpr Text<1943, 20> currency_name{};
inline constexpr Text<1963, 3> currency_symbol{};
inline constexpr Digits<1990, 4> interest_credit_scheme{"product.interest_credit_scheme"};
inline constexpr Text<1994, 1> posting_flag{};
inline constexpr Text<1995, 1> ledger_copy_selector{};
inline constexpr Packed<2000, 8, 2> default_account_limit{"product.default_account_limit"};
inline constexpr Packed<2078, 8, 2> maintenance_fee{"product.maintenance_fee"};
inline constexpr int kSeriesFeeCount = 4;
constexpr std::size_t series_fee_offset(int n) { return 2016 + 8 * static_cast<std::size_t>(n - 1); }
template <int N>
    requires(N >= 1 && N <= kSeriesFeeCount)
inline constexpr Text<series_fee_offset(N), 3> series_size{};
template <int N>
    requires(N >= 1 && N <= kSeriesFeeCount)
inline constexpr Packed<series_fee_offset(N) + 3, 5, 2, false> series_fee{"product.series_fee"};
inline constexpr Digits<2121, 4> provision_reversal_scheme{"product.provision_reversal_scheme"};
inline constexpr Digits<2126, 4> day_base{"product.day_base"};
inline constexpr Digits<2130, 8> day_base_date{"product.day_base_date"};
inline constexpr Text<2138, 1> first_day_flag{};
inline constexpr Text<2139, 1> positional_rate_flag{};
inline constexpr Packed<2145, 5, 0> first_tier_limit{"product.first_tier_limit"};
inline constexpr Packed<2150, 5, 0> second_tier_limit{"product.second_tier_limit"};

static_assert(second_tier_limit.offset + second_tier_limit.width == kSize);
static_assert(kTiersOffset + kTierCount * kTierSize == minimum_term_days.offset);

// Fields of one 30-byte rate tier, applied to `tier(record, n)`.
namespace tier_field {
inline constexpr Packed<0, 8, 2> lower_bound{"product.tier_field.lower_bound"};
inline constexpr Packed<8, 8, 2> upper_bound{"product.tier_field.upper_bound"};
inline constexpr Digits<16, 4> maximum_term_days{"product.tier_field.maximum_term_days"};
inline constexpr Packed<20, 5, 5> rate{"product.tier_field.rate"};
inline constexpr Packed<25, 5, 5> account_rate{"product.tier_field.account_rate"};
}  // namespace tier_field

// Tier n, 1 to 60, of a product record.
inline Bytes tier(Bytes r, int n) { return r.subspan(kTiersOffset + kTierSize * (n - 1), kTierSize); }
inline CBytes tier(CBytes r, int n) { return r.subspan(kTiersOffset + kTierSize * (n - 1), kTierSize); }

// The positional rule: both tier-rule limits hold 99,999,999 with the
// unsigned sign F, byte for byte.
inline bool tiers_by_position(CBytes r) {
    static constexpr std::uint8_t kAllNines[5] = {0x09, 0x99, 0x99, 0x99, 0x9F};
    auto a = r.subspan(first_tier_limit.offset, 5);
    auto b = r.subspan(second_tier_limit.offset, 5);
    return std::memcmp(a.data(), kAllNines, 5) == 0 && std::memcmp(b.data(), kAllNines, 5) == 0;
}

}  // namespace vq::product

// ---------------------------------------------------------------------------
// PRODUCT-CLASS-RECORD: 96 bytes, file OAHOA50.
//
//   offset  width  picture  meaning
//   0           4  X(4)     institution code
//   4           3  X(3)     product code
//   7          30  X(30)    description
//   37          2  X(2)     product class: "02" fixed term; "01", "03",
//                           "04", "05" savings kinds
//   39          1  X        renewable flag ('S' renewable; fixed term)
//   40          1  X        (further class parameter)
//   41          1  X        item switch / statement cheque flag ('S')
//   42          1  X        (further class parameter)
//   43          1  X        cheque-release switch / cheque-hold flag ('S')
//   44          1  X        (further class parameter)
//   45          4  9(4)     first inactivity threshold, days
//   49          4  9(4)     second inactivity threshold, days
//   53          3  X(3)     rate product: for class "02", the product code of
//                           the PRODUCT-RECORD that holds the term rates
//   56          1  X        (further class parameters)
//   57          8  packed   free item series allowed, 15 digits, no
//                           decimals, unsigned
//   65          3  X(3)     (further class parameters)
//   68          8  9(8)     renewal cut-off date YYYYMMDD (fixed term)
//   76         20  X(20)    (further class parameters)
//
// Keys: 0 = bytes 1-7 (institution, product) unique; 1 = bytes 1-4 and
// 8-37 (institution, description) with duplicates.
// ---------------------------------------------------------------------------
namespace vq::product_class {

using namespace vq::fld;

inline constexpr std::size_t kSize = 96;
inline constexpr std::size_t kKeyAreaSize = 34;  // OAHOA50 key area (key 1)

using Record = fld::Record<kSize>;

inline constexpr Text<0, 4> institution_code{};
inline constexpr Text<4, 3> product_code{};
inline constexpr Text<0, 7> key{};  // key 0: institution, product
inline constexpr Text<7, 30> description{};
inline constexpr Text<37, 2> product_class{};
inline constexpr Text<39, 1> renewable_flag{};
inline constexpr Text<41, 1> item_switch{};
inline constexpr Text<43, 1> cheque_release_switch{};
inline constexpr Digits<45, 4> first_inactivity_days{"product_class.first_inactivity_days"};
inline constexpr Digits<49, 4> second_inactivity_days{"product_class.second_inactivity_days"};
inline constexpr Text<53, 3> rate_product{};
inline constexpr Packed<57, 8, 0, false> free_series_allowance{"product_class.free_series_allowance"};
inline constexpr Digits<68, 8> renewal_cutoff_date{"product_class.renewal_cutoff_date"};

inline constexpr std::string_view kFixedTerm = "02";

static_assert(renewal_cutoff_date.offset + renewal_cutoff_date.width + 20 == kSize);

}  // namespace vq::product_class

// ---------------------------------------------------------------------------
// RATE-RECORD: 260 bytes, file OAHOA03.  Rates that apply from a date, for
// a whole product (account number "0000000") or for one account.
//
//   offset  width  picture       meaning
//   0           4  X(4)          institution code
//   4           3  X(3)          product code
//   7           3  X(3)          currency code
//   10          3  X(3)          office code
//   13          7  X(7)          account number; "0000000" product level
//   20          1  X             account check character
//   21          8  9(8)          date from which the rates apply, YYYYMMDD
//   29        210  10 x 21       rate tiers (tier n at 29 + 21 (n - 1)):
//     +0        8  packed 15,2   lower balance bound
//     +8        8  packed 15,2   upper balance bound
//     +16       5  packed 9,5    tier rate, percent
//   239        21  X(21)         (further rate parameters)
//
// Keys: 0 = bytes 1-29 (institution, product, currency, office, account
// number, check character, date) unique; 1 = bytes 1-10 and 22-29
// (institution, product, currency, date) with duplicates.  The OAHOA03
// key area is the 18 bytes of key 1.
// ---------------------------------------------------------------------------
namespace vq::rate {

using namespace vq::fld;

inline constexpr std::size_t kSize = 260;
inline constexpr std::size_t kKeyAreaSize = 18;
inline constexpr int kTierCount = 10;
inline constexpr std::size_t kTierSize = 21;
inline constexpr std::size_t kTiersOffset = 29;

using Record = fld::Record<kSize>;

inline constexpr Text<0, 4> institution_code{};
inline constexpr Text<4, 3> product_code{};
inline constexpr Text<7, 3> currency_code{};
inline constexpr Text<0, 10> product_key{};  // institution, product, currency
inline constexpr Text<10, 3> office_code{};
inline constexpr Text<13, 7> account_number{};
inline constexpr Text<20, 1> check_character{};
inline constexpr Text<0, 21> owner_key{};  // the 21 key characters before the date
inline constexpr Digits<21, 8> date_from{"rate.date_from"};
inline constexpr Text<21, 8> date_from_text{};
inline constexpr Digits<27, 2> date_from_day{"rate.date_from_day"};  // DD of the date from
inline constexpr Text<0, 29> key0{};

inline constexpr std::string_view kProductLevelAccount = "0000000";

static_assert(kTiersOffset + kTierCount * kTierSize + 21 == kSize);

namespace tier_field {
inline constexpr Packed<0, 8, 2> lower_bound{"rate.tier_field.lower_bound"};
inline constexpr Packed<8, 8, 2> upper_bound{"rate.tier_field.upper_bound"};
inline constexpr Packed<16, 5, 5> rate{"rate.tier_field.rate"};
}  // namespace tier_field

// Tier n, 1 to 10, of a rate record.
inline Bytes tier(Bytes r, int n) { return r.subspan(kTiersOffset + kTierSize * (n - 1), kTierSize); }
inline CBytes tier(CBytes r, int n) { return r.subspan(kTiersOffset + kTierSize * (n - 1), kTierSize); }

// The key-1 area: institution, product, currency (10) and date (8).
inline void set_key1(std::span<std::uint8_t> area, std::string_view product_key10, std::string_view date8) {
    text_set(area.subspan(0, 10), product_key10);
    text_set(area.subspan(10, 8), date8);
}

}  // namespace vq::rate
