// Decimal: the exact number type of the library, for money, rates and the
// intermediates the programs compute, and the type every numeric field is
// read and written as.  A working item that has the digits of the
// original's field (a running balance of 17 digits with 4 decimals, a rate
// of 9 with 5) is a Fixed (layouts/fixed.h), which converts to Decimal.
//
// A Decimal is a signed 128-bit count of units of 10^-scale.  Addition,
// subtraction and multiplication are exact (the scale of a product is the
// sum of the scales); nothing is ever rounded unless asked.  The two rules
// the programs use to bring a value into a receiving field or a stated
// number of decimals are:
//   * Round::Cut       drop the extra decimals (toward zero), as a move into
//                      a field with fewer decimals does;
//   * Round::HalfAway  round half away from zero: 0.005 -> 0.01,
//                      -0.005 -> -0.01.
// Division takes the scale of its result and the rule explicitly.
// Values pass 10^38 only through a fault in a caller; arithmetic that would
// overflow the 128-bit count (negation and abs included) throws
// std::overflow_error rather than wrap.
//
// The one cut the arithmetic makes by itself: a product whose scale would
// pass kMaxScale (30) keeps 30 decimals, the extra ones cut toward zero.
// No program keeps a digit that far down; a caller that needs the digits
// past the 30th rescales its factors first.
//
// Ordering is by value: 1.0 and 1.00 are equivalent (==) although their
// texts (str()) differ, so the ordering is weak.
// Floating point enters only through `from_double`/`to_double`, for the few
// daily factors computed in floating point.
#pragma once

#include <compare>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vq {

using int128 = __int128;

enum class Round { Cut, HalfAway };

class Decimal {
public:
    static constexpr int kMaxScale = 30;

    constexpr Decimal() = default;
    // `units` counts 10^-scale: Decimal(12345, 2) is 123.45.
    constexpr Decimal(int128 units, int scale) : units_(units), scale_(scale) {}
    static constexpr Decimal integer(std::int64_t v) { return Decimal(v, 0); }
    // Parses "123", "-0.005", "+12.50".  Throws std::invalid_argument on
    // anything else; meant for constants and tests.
    static Decimal parse(std::string_view text);

    constexpr int128 units() const { return units_; }
    constexpr int scale() const { return scale_; }
    constexpr bool is_zero() const { return units_ == 0; }
    constexpr bool is_negative() const { return units_ < 0; }
    constexpr int signum() const { return units_ < 0 ? -1 : units_ > 0 ? 1 : 0; }

    // The same value with `scale` decimals: exact when growing, by `rule`
    // when shrinking.
    Decimal rescale(int scale, Round rule = Round::Cut) const;
    // The units at `scale` decimals (after rescale), as a 128-bit count.
    int128 units_at(int scale, Round rule = Round::Cut) const { return rescale(scale, rule).units_; }
    Decimal abs() const { return units_ < 0 ? -*this : *this; }
    Decimal operator-() const;

    friend Decimal operator+(const Decimal& a, const Decimal& b);
    friend Decimal operator-(const Decimal& a, const Decimal& b);
    friend Decimal operator*(const Decimal& a, const Decimal& b);
    Decimal& operator+=(const Decimal& b) { return *this = *this + b; }
    Decimal& operator-=(const Decimal& b) { return *this = *this - b; }

    // a / b with `scale` decimals, by `rule`.  Division by zero throws
    // std::domain_error: callers test the divisor where data can make it 0.
    static Decimal divide(const Decimal& a, const Decimal& b, int scale, Round rule);

    friend std::weak_ordering operator<=>(const Decimal& a, const Decimal& b);
    friend bool operator==(const Decimal& a, const Decimal& b) { return (a <=> b) == 0; }

    // "-123.45" with exactly scale() decimals.
    std::string str() const;

    double to_double() const;
    static Decimal from_double(double v, int scale, Round rule);

private:
    int128 units_ = 0;
    int scale_ = 0;
};

// 10^n for 0 <= n <= 38; std::overflow_error outside.
constexpr int128 pow10_128(int n) {
    if (n < 0 || n > 38) throw std::overflow_error("decimal scale out of range");
    int128 r = 1;
    for (int i = 0; i < n; ++i) r *= 10;
    return r;
}

}  // namespace vq
