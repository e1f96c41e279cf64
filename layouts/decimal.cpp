/*
 * Does exact decimal arithmetic on a 128-bit unit count and a scale. Sums and comparisons first
 * pass through align, which brings both operands to the finer scale, while rescale and divide
 * leave their rounding to div_round. The checked helpers turn an overflow into
 * std::overflow_error.
 */
#include "layouts/decimal.h"

#include <cmath>
#include <stdexcept>

namespace vq {
namespace {

int128 checked_mul(int128 a, int128 b) {
    int128 r;
    if (__builtin_mul_overflow(a, b, &r)) throw std::overflow_error("decimal overflow");
    return r;
}
int128 checked_add(int128 a, int128 b) {
    int128 r;
    if (__builtin_add_overflow(a, b, &r)) throw std::overflow_error("decimal overflow");
    return r;
}

// Divides n by d (d > 0) with the rule.
int128 div_round(int128 n, int128 d, Round rule) {
    int128 q = n / d;
    int128 r = n % d;
    if (rule == Round::HalfAway && r != 0) {
        int128 twice = (r < 0 ? -r : r) * 2;
        // The sign comes from n because q may be 0: -5 / 10 has q = 0 and r = -5, and 10 >= 10
        // makes the result -1.
        if (twice >= d) q += (n < 0) ? -1 : 1;
    }
    return q;
}

// 1.5 and 0.25 become 150 and 25 at scale 2. Scaling up can itself overflow, so adding or
// comparing may throw for operands of very different scales.
void align(const Decimal& a, const Decimal& b, int128& ua, int128& ub, int& scale) {
    scale = a.scale() > b.scale() ? a.scale() : b.scale();
    ua = checked_mul(a.units(), pow10_128(scale - a.scale()));
    ub = checked_mul(b.units(), pow10_128(scale - b.scale()));
}

}  // namespace

Decimal Decimal::parse(std::string_view text) {
    if (text.empty()) throw std::invalid_argument("empty decimal");
    bool neg = false;
    std::size_t i = 0;
    if (text[0] == '-' || text[0] == '+') {
        neg = text[0] == '-';
        i = 1;
    }
    int128 u = 0;
    // -1 means no point seen yet, so a second point falls through to the throw below. "12.50" ends
    // as 1250 with scale 2; "5." and ".5" are accepted too.
    int scale = -1;
    bool digits = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c == '.' && scale < 0) {
            scale = 0;
        } else if (c >= '0' && c <= '9') {
            u = checked_add(checked_mul(u, 10), c - '0');
            if (scale >= 0) ++scale;
            digits = true;
        } else {
            throw std::invalid_argument("bad decimal: " + std::string(text));
        }
    }
    if (!digits) throw std::invalid_argument("bad decimal: " + std::string(text));
    return Decimal(neg ? -u : u, scale < 0 ? 0 : scale);
}

Decimal Decimal::rescale(int scale, Round rule) const {
    if (scale == scale_) return *this;
    if (scale > scale_) return Decimal(checked_mul(units_, pow10_128(scale - scale_)), scale);
    return Decimal(div_round(units_, pow10_128(scale_ - scale), rule), scale);
}

Decimal operator+(const Decimal& a, const Decimal& b) {
    int128 ua, ub;
    int s;
    align(a, b, ua, ub, s);
    return Decimal(checked_add(ua, ub), s);
}

Decimal Decimal::operator-() const {
    int128 r;
    if (__builtin_sub_overflow(int128{0}, units_, &r)) throw std::overflow_error("decimal overflow");
    return Decimal(r, scale_);
}

Decimal operator-(const Decimal& a, const Decimal& b) {
    int128 ua, ub;
    int s;
    align(a, b, ua, ub, s);
    int128 r;
    if (__builtin_sub_overflow(ua, ub, &r)) throw std::overflow_error("decimal overflow");
    return Decimal(r, s);
}

Decimal operator*(const Decimal& a, const Decimal& b) {
    int s = a.scale() + b.scale();
    // The full product must fit 128 bits before the cut below, so factors with many decimals can
    // throw although the cut result would fit.
    Decimal r(checked_mul(a.units(), b.units()), s);
    // Keep scales bounded; extra decimals beyond the maximum carry no digit
    // any program keeps.
    return s > Decimal::kMaxScale ? r.rescale(Decimal::kMaxScale, Round::Cut) : r;
}

Decimal Decimal::divide(const Decimal& a, const Decimal& b, int scale, Round rule) {
    if (b.units() == 0) throw std::domain_error("decimal division by zero");
    // a/b at `scale` = a.u * 10^(scale + b.s - a.s) / b.u
    int shift = scale + b.scale() - a.scale();
    // 2 / 3 at scale 2: shift is 2, so 200 / 3 leaves 66 remainder 2, and HalfAway gives 67, that
    // is 0.67.
    int128 n = a.units();
    int128 d = b.units();
    if (shift >= 0) {
        n = checked_mul(n, pow10_128(shift));
    } else {
        d = checked_mul(d, pow10_128(-shift));
    }
    // div_round needs d > 0; flipping both signs leaves the quotient as it was.
    if (d < 0) {
        n = -n;
        d = -d;
    }
    return Decimal(div_round(n, d, rule), scale);
}

std::weak_ordering operator<=>(const Decimal& a, const Decimal& b) {
    int128 ua, ub;
    int s;
    align(a, b, ua, ub, s);
    return ua < ub ? std::weak_ordering::less : ua > ub ? std::weak_ordering::greater : std::weak_ordering::equivalent;
}

std::string Decimal::str() const {
    int128 u = units_ < 0 ? -units_ : units_;
    std::string digits;
    // Runs once even for 0, so a digit is shown. Zeros then go in front: 5 units at scale 3 become
    // "0005", then "0.005".
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(u % 10)));
        u /= 10;
    } while (u != 0);
    while (static_cast<int>(digits.size()) <= scale_) digits.insert(digits.begin(), '0');
    if (scale_ > 0) digits.insert(digits.end() - scale_, '.');
    return (units_ < 0 ? "-" : "") + digits;
}

double Decimal::to_double() const {
    return static_cast<double>(units_) / std::pow(10.0, scale_);
}

Decimal Decimal::from_double(double v, int scale, Round rule) {
    // Tested first because a NaN would pass the limit below, and that limit keeps the cast within
    // 128 bits.
    if (!std::isfinite(v)) throw std::domain_error("decimal from a non-finite double");
    double scaled = v * std::pow(10.0, scale);
    if (std::fabs(scaled) > 1e36) throw std::overflow_error("decimal overflow");
    // Rounding sees the binary value: 1.005 at 2 decimals scales to just under 100.5 and gives
    // 1.00.
    double whole = rule == Round::Cut ? std::trunc(scaled) : std::round(scaled);
    return Decimal(static_cast<int128>(whole), scale);
}

}  // namespace vq
