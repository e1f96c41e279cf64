#include "layouts/fields.h"

#include "layouts/account_record.h"
#include "layouts/overflow.h"

#include <array>

#include <cstdio>
#include <cstdlib>

namespace vq::fld {
namespace {

// Digit of a display byte, '0'-'9'; anything else decodes as 0 and is
// reported.
int display_digit(std::uint8_t b, bool& ok) {
    if (b >= '0' && b <= '9') return b - '0';
    ok = false;
    return 0;
}

}  // namespace

namespace detail {
void out_of_record(std::size_t offset, std::size_t width, std::size_t record_size) {
    // A field outside its record is a fault in a layout or in a caller's
    // buffer, never a data condition.
    std::fprintf(stderr, "varq: field at %zu width %zu outside a record of %zu bytes\n", offset, width, record_size);
    std::abort();
}
}  // namespace detail

std::string_view text_get(CBytes f) { return std::string_view(reinterpret_cast<const char*>(f.data()), f.size()); }

void text_set(Bytes f, std::string_view v) {
    std::size_t n = v.size() < f.size() ? v.size() : f.size();
    if (n != 0) std::memcpy(f.data(), v.data(), n);  // an empty view may have no data at all
    std::memset(f.data() + n, ' ', f.size() - n);
}

bool text_equals(CBytes f, std::string_view v) {
    if (v.size() > f.size()) return false;
    if (std::memcmp(f.data(), v.data(), v.size()) != 0) return false;
    for (std::size_t i = v.size(); i < f.size(); ++i)
        if (f[i] != ' ') return false;
    return true;
}

std::string trimmed(std::string_view v) {
    while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
    return std::string(v);
}

std::string upper_case(std::string_view v) {
    std::string out(v);
    for (char& ch : out) ch = upper_case(ch);
    return out;
}

std::string upper(std::string_view v) {
    while (!v.empty() && (v.back() == ' ' || v.back() == '\0')) v.remove_suffix(1);
    return upper_case(v);
}

Decimal display_get(CBytes f, int scale, bool is_signed, bool* valid) {
    bool ok = true;
    bool negative = false;
    int128 u = 0;
    for (std::size_t i = 0; i < f.size(); ++i) {
        std::uint8_t b = f[i];
        int d;
        if (is_signed && i + 1 == f.size() && b >= 0x70 && b <= 0x79) {
            d = b - 0x70;
            negative = true;
        } else {
            d = display_digit(b, ok);
        }
        u = u * 10 + d;
    }
    if (valid != nullptr) *valid = ok;
    return Decimal(negative ? -u : u, scale);
}

// Writes the low digits of `u` right-aligned into f; returns what is left.
// The 64-bit form serves every value that fits, the common case, at a
// fraction of the cost of 128-bit division.
namespace {
template <class U>
U put_display_digits(Bytes f, U u) {
    for (std::size_t i = f.size(); i-- > 0;) {
        f[i] = static_cast<std::uint8_t>('0' + static_cast<int>(u % 10));
        u /= 10;
    }
    return u;
}
}  // namespace

bool display_set(Bytes f, const Decimal& v, int scale, bool is_signed) {
    int128 u = v.units_at(scale, Round::Cut);
    bool negative = u < 0;
    if (negative) u = -u;
    if (u <= static_cast<int128>(UINT64_MAX))
        u = put_display_digits<std::uint64_t>(f, static_cast<std::uint64_t>(u));
    else
        u = put_display_digits<int128>(f, u);
    if (is_signed && negative) {
        bool all_zero = true;
        for (auto b : f) all_zero = all_zero && b == '0';
        if (!all_zero) f[f.size() - 1] = static_cast<std::uint8_t>(0x70 + (f[f.size() - 1] - '0'));
    }
    return u == 0;
}

// Each byte but the last holds two digits: their value (a nibble above 9
// counts as 0) and whether both are digits, looked up once per byte.
struct DigitPair {
    std::uint8_t value;
    bool ok;
};
constexpr std::array<DigitPair, 256> kDigitPairs = [] {
    std::array<DigitPair, 256> t{};
    for (unsigned b = 0; b < 256; ++b) {
        unsigned hi = b >> 4, lo = b & 0x0F;
        t[b].ok = hi <= 9 && lo <= 9;
        t[b].value = static_cast<std::uint8_t>((hi > 9 ? 0 : hi) * 10 + (lo > 9 ? 0 : lo));
    }
    return t;
}();

// Up to 9 bytes (17 digits) the digits accumulate in 64 bits.
static Decimal packed_get_small(CBytes f, int scale, bool* valid) {
    bool ok = true;
    std::uint64_t u = 0;
    bool negative = false;
    const std::size_t n = f.size();
    if (n != 0) {
        for (std::size_t i = 0; i + 1 < n; ++i) {
            const DigitPair& d = kDigitPairs[f[i]];
            u = u * 100 + d.value;
            ok = ok && d.ok;
        }
        // The last byte: one digit and the sign.
        unsigned hi = f[n - 1] >> 4;
        unsigned lo = f[n - 1] & 0x0F;
        if (hi > 9) {
            ok = false;
            hi = 0;
        }
        u = u * 10 + hi;
        if (lo <= 9)
            ok = false;  // a digit where the sign belongs
        else if (lo == 0x0B || lo == 0x0D)
            negative = true;
    }
    if (valid != nullptr) *valid = ok;
    int128 v = static_cast<int128>(u);
    return Decimal(negative ? -v : v, scale);
}

Decimal packed_get(CBytes f, int scale, bool* valid) {
    if (f.size() <= 9) return packed_get_small(f, scale, valid);
    bool ok = true;
    int128 u = 0;
    for (std::size_t i = 0; i < f.size(); ++i) {
        int hi = f[i] >> 4;
        int lo = f[i] & 0x0F;
        if (hi > 9) {
            ok = false;
            hi = 0;
        }
        u = u * 10 + hi;
        if (i + 1 < f.size()) {
            if (lo > 9) {
                ok = false;
                lo = 0;
            }
            u = u * 10 + lo;
        } else if (lo <= 9) {
            ok = false;  // a digit where the sign belongs
        } else if (lo == 0x0B || lo == 0x0D) {
            u = -u;
        }
    }
    if (valid != nullptr) *valid = ok;
    return Decimal(u, scale);
}

bool packed_set(Bytes f, const Decimal& v, int scale, bool is_signed) {
    int128 u = v.units_at(scale, Round::Cut);
    bool negative = u < 0;
    if (negative) u = -u;
    if (f.size() > 32) detail::out_of_record(0, f.size(), 32);
    std::size_t ndigits = 2 * f.size() - 1;
    // Digits from the right: the last byte holds one digit and the sign.
    int sign = !is_signed ? 0x0F : (negative ? 0x0D : 0x0C);
    int digit[64] = {};
    if (u <= static_cast<int128>(UINT64_MAX)) {
        std::uint64_t w = static_cast<std::uint64_t>(u);
        for (std::size_t i = 0; i < ndigits; ++i) {
            digit[i] = static_cast<int>(w % 10);
            w /= 10;
        }
        u = w;
    } else {
        for (std::size_t i = 0; i < ndigits; ++i) {
            digit[i] = static_cast<int>(u % 10);
            u /= 10;
        }
    }
    // digit[0] is the least significant.
    for (std::size_t b = 0; b < f.size(); ++b) {
        std::size_t last = f.size() - 1 - b;  // byte index from the right
        int lo = (b == 0) ? sign : digit[2 * b - 1];
        int hi = digit[2 * b];
        f[last] = static_cast<std::uint8_t>((hi << 4) | lo);
    }
    if (is_signed && negative) {
        bool all_zero = true;
        for (std::size_t i = 0; i < ndigits; ++i) all_zero = all_zero && digit[i] == 0;
        if (all_zero) f[f.size() - 1] = static_cast<std::uint8_t>((f[f.size() - 1] & 0xF0) | 0x0C);
    }
    return u == 0;
}

bool value_fits(const Decimal& v, int digits, int scale) {
    const int128 u = v.units_at(scale, Round::Cut);
    const int128 limit = pow10_128(digits);
    return u > -limit && u < limit;
}

namespace {

// The layouts whose records begin with the ACCOUNT-KEY, by the first part
// of their fields' names ("account.balance", "movement.amount").
constexpr std::string_view kAccountKeyed[] = {
    "account",      "account_event", "account_limit", "account_side", "co_holder",       "debit_note",
    "deposit_insurance", "fixed_term_entry", "hold",     "interest_reversal", "item",     "ledger_copy",
    "movement",     "pending",       "pending_fee",   "renewal",      "schedule",        "special_fee",
    "statement",    "unit_suspension",
};

// The account of a record that begins with an ACCOUNT-KEY, when the field
// lies past the key; "" for any other record.
std::string account_of(const char* name, CBytes record, std::size_t offset) {
    if (name == nullptr || offset < account::kKeySize || record.size() < account::kKeySize) return {};
    const std::string_view layout = std::string_view(name).substr(0, std::string_view(name).find('.'));
    bool keyed = false;
    for (std::string_view k : kAccountKeyed) keyed = keyed || k == layout;
    if (!keyed || !account::has_account_shape(record.first(account::kKeySize))) return {};
    return account::display_key(record);
}

[[noreturn]] void refuse(const Decimal& v, int scale, bool is_signed, const char* name, CBytes record,
                         std::size_t offset, int digits) {
    std::string field = name != nullptr ? std::string(name)
                                        : "de " + std::to_string(digits) + " digitos en la posicion " +
                                              std::to_string(offset);
    field += " (" + FieldOverflow::picture(digits, scale, is_signed) + ")";
    throw FieldOverflow(std::move(field), v, account_of(name, record, offset));
}

}  // namespace

void display_store(Bytes f, const Decimal& v, int scale, bool is_signed, const char* name, CBytes record,
                   std::size_t offset) {
    const int digits = static_cast<int>(f.size());
    if (!value_fits(v, digits, scale)) refuse(v, scale, is_signed, name, record, offset, digits);
    display_set(f, v, scale, is_signed);
}

void packed_store(Bytes f, const Decimal& v, int scale, bool is_signed, const char* name, CBytes record,
                  std::size_t offset) {
    const int digits = static_cast<int>(2 * f.size() - 1);
    if (!value_fits(v, digits, scale)) refuse(v, scale, is_signed, name, record, offset, digits);
    packed_set(f, v, scale, is_signed);
}

int bin2_get(CBytes f, bool high_first) {
    std::uint16_t v = high_first ? static_cast<std::uint16_t>((f[0] << 8) | f[1])
                                 : static_cast<std::uint16_t>((f[1] << 8) | f[0]);
    return static_cast<std::int16_t>(v);
}

void bin2_set(Bytes f, int v, bool high_first) {
    auto u = static_cast<std::uint16_t>(v);
    std::uint8_t lo = static_cast<std::uint8_t>(u & 0xFF);
    std::uint8_t hi = static_cast<std::uint8_t>(u >> 8);
    f[0] = high_first ? hi : lo;
    f[1] = high_first ? lo : hi;
}

}  // namespace vq::fld
