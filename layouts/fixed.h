// Fixed: a numeric working item of a program, held as the original's field
// holds it.
//
// Fixed<Digits, Scale> is a signed field of `Digits` digits, `Scale` of them
// decimals (Fixed<17, 4> is S9(13)V9(4)), kept as one 64-bit count of units
// of 10^-Scale.  Digits and scale are part of the type and every power of
// ten is a compile-time constant, so the code is that of raw 64-bit
// arithmetic with the scale written out once, in the declaration.
//
// Moves.  Assigning a value to a Fixed moves it into the field: decimals
// past the field's scale are cut (toward zero), as the original's moves
// do.  A value whose integer digits do not fit is not moved: the move
// throws FieldOverflow (layouts/overflow.h) and the item keeps its value,
// so an amount never wraps.  The few moves that cut high-order digits on
// purpose (a stored rate taken modulo its field) say so: Fixed::cut(v).
//
//     Fixed<15, 4> accrued;
//     accrued = accrued + day_interest;   // the sum, or FieldOverflow
//     balance = opening_balance;          // a Decimal, extended to 4 decimals
//
// A Fixed converts implicitly to a Fixed that holds every value it can
// hold (no fewer integer digits, no fewer decimals) and to Decimal; every
// other conversion, the one from Decimal included, is a move and is written
// as an assignment or as Fixed<D, S>(value).
//
// Arithmetic is exact.  a + b and a - b take the larger scale and one
// integer digit more than the wider operand; the sum is cut only when it is
// assigned.  A result wider than 18 digits does not compile.
//
// x * factor, with a floating-point factor, is the product a routine
// computes in floating point and moves into a field: on assignment, x's
// count brought to the receiving field's scale, times the factor, cut
// toward zero and to the field's digits (a product that is not finite
// moves as zero).
//
// Comparisons are exact across scales; as with Decimal, 1.0 and 1.00 are
// equivalent.
#pragma once

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstdint>
#include <string>

#include "layouts/decimal.h"
#include "layouts/overflow.h"

namespace vq {

template <int Digits, int Scale>
class Fixed;

namespace fixed_detail {

inline constexpr int kMaxDigits = 18;  // every count fits a signed 64-bit integer

constexpr std::int64_t pow10(int n) { return static_cast<std::int64_t>(pow10_128(n)); }

// The type of a + b: the larger scale, one integer digit more than the
// wider operand.
template <int D1, int S1, int D2, int S2>
struct SumOf {
    static constexpr int scale = std::max(S1, S2);
    static constexpr int digits = std::max(D1 - S1, D2 - S2) + 1 + scale;
    static_assert(digits <= kMaxDigits, "the sum of these items needs more than 18 digits");
    using type = Fixed<digits, scale>;
};

// A count of units of 10^-From, moved into a field of D digits with scale
// To; a value whose integer digits do not fit throws FieldOverflow.
template <int D, int To, int From>
constexpr std::int64_t move_units(std::int64_t units) {
    if constexpr (From > To) {
        const std::int64_t u = units / pow10(From - To);
        if (u <= -pow10(D) || u >= pow10(D)) FieldOverflow::working_item(D, To, Decimal(units, From));
        return u;
    } else {
        // Tested at the source's scale, so that the shift to the larger
        // scale cannot overflow.
        constexpr std::int64_t kLimit = pow10(D - (To - From));
        if (units <= -kLimit || units >= kLimit) FieldOverflow::working_item(D, To, Decimal(units, From));
        return units * pow10(To - From);
    }
}

// The same move keeping the low-order digits that fit, for the moves that
// cut on purpose.
template <int D, int To, int From>
constexpr std::int64_t cut_units(std::int64_t units) {
    if constexpr (From > To) {
        return (units / pow10(From - To)) % pow10(D);
    } else {
        return (units % pow10(D - (To - From))) * pow10(To - From);
    }
}

template <int Scale>
struct TimesFactor;

// Builds a result that fits by construction, without the cut.
struct Exact {
    template <class F>
    static constexpr F of(std::int64_t units) {
        return F::exact(units);
    }
};

}  // namespace fixed_detail

template <int Digits, int Scale>
class Fixed {
    static_assert(Digits >= 1 && Digits <= fixed_detail::kMaxDigits, "a field has 1 to 18 digits");
    static_assert(Scale >= 0 && Scale <= Digits, "a field's decimals are among its digits");

public:
    static constexpr int digits = Digits;
    static constexpr int scale = Scale;
    static constexpr int integer_digits = Digits - Scale;

    constexpr Fixed() = default;

    // A count of units of 10^-Scale: Fixed<15, 2>::from_units(1) is 0.01.
    // A count past the field's digits throws FieldOverflow.
    static constexpr Fixed from_units(std::int64_t units) {
        if (units <= -fixed_detail::pow10(Digits) || units >= fixed_detail::pow10(Digits))
            FieldOverflow::working_item(Digits, Scale, Decimal(units, Scale));
        Fixed f;
        f.units_ = units;
        return f;
    }

    // A move that keeps the low-order digits that fit and drops the
    // others, the sign kept: only where the procedure takes a value modulo
    // its field on purpose (a stored rate cut to the item's digits).
    static Fixed cut(const Decimal& v) {
        Fixed f;
        f.units_ = static_cast<std::int64_t>(v.units_at(Scale, Round::Cut) % fixed_detail::pow10(Digits));
        return f;
    }
    template <int D, int S>
    static constexpr Fixed cut(const Fixed<D, S>& v) {
        Fixed f;
        f.units_ = fixed_detail::cut_units<Digits, Scale, S>(v.units());
        return f;
    }

    // Another item: implicit when every value it can hold fits, otherwise
    // a move written out.
    template <int D, int S>
    constexpr explicit(!(S <= Scale && D - S <= Digits - Scale)) Fixed(const Fixed<D, S>& v)
        : units_(fixed_detail::move_units<Digits, Scale, S>(v.units())) {}
    template <int D, int S>
    constexpr Fixed& operator=(const Fixed<D, S>& v) {
        units_ = fixed_detail::move_units<Digits, Scale, S>(v.units());
        return *this;
    }

    // A Decimal, moved in.
    explicit Fixed(const Decimal& v) : units_(units_of(v)) {}
    Fixed& operator=(const Decimal& v) {
        units_ = units_of(v);
        return *this;
    }

    // A floating-point product, moved in (see the header).
    template <int S>
    explicit Fixed(const fixed_detail::TimesFactor<S>& p) : units_(units_of(p)) {}
    template <int S>
    Fixed& operator=(const fixed_detail::TimesFactor<S>& p) {
        units_ = units_of(p);
        return *this;
    }

    constexpr std::int64_t units() const { return units_; }
    constexpr bool is_zero() const { return units_ == 0; }
    constexpr bool is_positive() const { return units_ > 0; }
    constexpr bool is_negative() const { return units_ < 0; }

    constexpr operator Decimal() const { return Decimal(units_, Scale); }
    // The count divided by 10^Scale, in floating point.
    constexpr double to_double() const {
        return static_cast<double>(units_) / static_cast<double>(fixed_detail::pow10(Scale));
    }
    // The value divided by 100, exactly: the same digits with the point
    // two places further left (a rate in percent as a fraction).
    constexpr auto per_cent() const {
        return fixed_detail::Exact::of<Fixed<std::max(Digits, Scale + 2), Scale + 2>>(units_);
    }
    std::string str() const { return Decimal(*this).str(); }

    constexpr Fixed operator-() const { return exact(-units_); }

    friend constexpr bool operator==(const Fixed&, const Fixed&) = default;
    friend constexpr std::strong_ordering operator<=>(const Fixed& a, const Fixed& b) { return a.units_ <=> b.units_; }

private:
    friend struct fixed_detail::Exact;
    static constexpr Fixed exact(std::int64_t units) {
        Fixed f;
        f.units_ = units;
        return f;
    }
    static std::int64_t units_of(const Decimal& v) {
        const int128 u = v.units_at(Scale, Round::Cut);
        // A value within the item's digits keeps them all (no 128-bit
        // division for the usual case).
        constexpr std::int64_t kLimit = fixed_detail::pow10(Digits);
        if (u > -kLimit && u < kLimit) return static_cast<std::int64_t>(u);
        FieldOverflow::working_item(Digits, Scale, v);
    }
    template <int S>
    static std::int64_t units_of(const fixed_detail::TimesFactor<S>& p) {
        double v = static_cast<double>(p.units);
        if constexpr (Scale > S) v *= static_cast<double>(fixed_detail::pow10(Scale - S));
        if constexpr (Scale < S) v /= static_cast<double>(fixed_detail::pow10(S - Scale));
        v *= p.factor;
        if (!std::isfinite(v)) return 0;
        // The conversion truncates toward zero; a product whose integer
        // digits pass the field's is not moved.
        const double whole = std::trunc(v);
        constexpr double kLimit = static_cast<double>(fixed_detail::pow10(Digits));
        if (whole <= -kLimit || whole >= kLimit)
            FieldOverflow::working_item(Digits, Scale,
                                        Decimal(static_cast<int128>(std::fmax(std::fmin(whole, 1e36), -1e36)), Scale));
        return static_cast<std::int64_t>(whole);
    }

    std::int64_t units_ = 0;
};

namespace fixed_detail {

template <int Scale>
struct TimesFactor {
    std::int64_t units;  // of 10^-Scale
    double factor;
};

template <int To, int D, int S>
constexpr std::int64_t aligned(const Fixed<D, S>& v) {
    static_assert(D + (To - S) <= kMaxDigits, "these items cannot be aligned within 18 digits");
    return v.units() * pow10(To - S);
}

}  // namespace fixed_detail

template <int D1, int S1, int D2, int S2>
constexpr auto operator+(const Fixed<D1, S1>& a, const Fixed<D2, S2>& b) {
    using Sum = fixed_detail::SumOf<D1, S1, D2, S2>;
    return fixed_detail::Exact::of<typename Sum::type>(fixed_detail::aligned<Sum::scale>(a) +
                                                       fixed_detail::aligned<Sum::scale>(b));
}

template <int D1, int S1, int D2, int S2>
constexpr auto operator-(const Fixed<D1, S1>& a, const Fixed<D2, S2>& b) {
    using Sum = fixed_detail::SumOf<D1, S1, D2, S2>;
    return fixed_detail::Exact::of<typename Sum::type>(fixed_detail::aligned<Sum::scale>(a) -
                                                       fixed_detail::aligned<Sum::scale>(b));
}

template <int D, int S>
constexpr fixed_detail::TimesFactor<S> operator*(const Fixed<D, S>& a, double factor) {
    return {a.units(), factor};
}

template <int D1, int S1, int D2, int S2>
    requires(S1 != S2 || D1 != D2)
constexpr std::weak_ordering operator<=>(const Fixed<D1, S1>& a, const Fixed<D2, S2>& b) {
    constexpr int s = std::max(S1, S2);
    return fixed_detail::aligned<s>(a) <=> fixed_detail::aligned<s>(b);
}

// The amount of the records (8-byte packed, 15 digits with 2 decimals) as
// a working item.
using Amount = Fixed<15, 2>;

template <int D1, int S1, int D2, int S2>
    requires(S1 != S2 || D1 != D2)
constexpr bool operator==(const Fixed<D1, S1>& a, const Fixed<D2, S2>& b) {
    return (a <=> b) == 0;
}

}  // namespace vq
