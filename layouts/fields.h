// Typed field views over fixed-layout record bytes.
//
// Records are byte-exact: stored files and callers depend on every offset.
// A layout declares each field once, as a constexpr descriptor carrying its
// offset and width, and code reads and writes the record's bytes through
// the descriptor:
//
//     inline constexpr fld::Text<0x018, 4>          institution_code{};
//     inline constexpr fld::Packed<0x109, 8, 2, true> balance{};
//     Decimal b = balance.get(record);
//     balance.set(record, b + amount);
//
// Encodings
//   Text<off, n>              X(n): text, blank-padded on the right; set()
//                             pads or cuts to n.
//   Digits<off, n, s>         9(n) with s implied decimals: display digits
//                             "0"-"9", unsigned.  A negative value stores its
//                             absolute value, as a move into an unsigned
//                             field does.
//   SignedDigits<off, n, s>   S9(n): as Digits, the sign carried in the last
//                             digit: positive digits as they are, a negative
//                             last digit stored as 0x70 plus the digit ('p'
//                             for 0 ... 'y' for 9).
//   Packed<off, b, s, signed> packed decimal of b bytes, 2b-1 digits, s
//                             implied decimals; the sign in the last
//                             half-byte: written F when unsigned, C or D when
//                             signed; read A, C, E, F as positive and B, D as
//                             negative.  Zero in 4 bytes is 00 00 00 0F.
//   Bin2<off> / Bin2BE<off>   2-byte binary, low byte first (the record
//                             manager's items) or high byte first.
//
// Moves into a numeric field cut extra decimals (Round::Cut) unless the
// caller rescales first with the rule a program states.  A value whose
// integer digits do not fit the field is never stored: set() throws
// FieldOverflow (layouts/overflow.h) naming the field (the descriptor's
// `name`, given where the layout declares it: balance{"account.balance"})
// and, in a record of a layout that begins with the ACCOUNT-KEY (the
// account, its movements, holds, ledger copies, ...), the account; the field
// keeps its bytes.  fits() tells beforehand.  A procedure that fills a
// field modulo its width on purpose (a line sequence that wraps at 100)
// takes the remainder itself.  num() gives the whole part as a 64-bit
// integer, for fields whose whole part always fits one (checked when
// compiled).
//
// A field's bytes as they stand, whatever its encoding, for the moves that
// carry them unchanged:
//   bytes_of(field, r)              the field's span of the record
//   copy_bytes(field, to, from)     the field of one record into another's
//   copy_bytes(to_f, to, from_f, from)  one field into another of its width
//   keep(field, r) ... .put_back(r) the field kept aside and restored
//
// Invalid bytes (a letter where a digit belongs, a bad sign nibble) never
// cause undefined behaviour: get() decodes each bad digit as 0 and reports
// through the optional `valid` flag.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "layouts/decimal.h"

namespace vq::fld {

using Bytes = std::span<std::uint8_t>;
using CBytes = std::span<const std::uint8_t>;

// The codecs, on a span that holds exactly the field's bytes.
std::string_view text_get(CBytes f);
void text_set(Bytes f, std::string_view v);
bool text_equals(CBytes f, std::string_view v);  // v blank-padded to the width
std::string trimmed(std::string_view v);         // without trailing blanks
// Upper case as this system upper-cases names, paths and fields: the
// ASCII letters a to z become A to Z and every other byte stands as it is,
// whatever the process's locale.
constexpr char upper_case(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
std::string upper_case(std::string_view v);
// A name as names are compared (program and routine ids, file names,
// paths): upper case, without the trailing blanks and binary zeros of a
// fixed-width field.
std::string upper(std::string_view v);

Decimal display_get(CBytes f, int scale, bool is_signed, bool* valid);
// The cutting moves: the low-order digits that fit, false when any other
// was lost.
bool display_set(Bytes f, const Decimal& v, int scale, bool is_signed);
Decimal packed_get(CBytes f, int scale, bool* valid);
bool packed_set(Bytes f, const Decimal& v, int scale, bool is_signed);
// Whether the integer digits of `v` fit a field of `digits` digits with
// `scale` decimals (decimals past the scale are cut, not counted).
bool value_fits(const Decimal& v, int digits, int scale);
// The checked moves: a value that does not fit throws FieldOverflow naming
// `name` (or the field's offset when it has none) and the account of
// `record` when its layout begins with the ACCOUNT-KEY (by the first part
// of `name`) and the field lies past it;
// the field is left as it was.  `offset` is the field's place in `record`.
void display_store(Bytes f, const Decimal& v, int scale, bool is_signed, const char* name, CBytes record,
                   std::size_t offset);
void packed_store(Bytes f, const Decimal& v, int scale, bool is_signed, const char* name, CBytes record,
                  std::size_t offset);
int bin2_get(CBytes f, bool high_first);
void bin2_set(Bytes f, int v, bool high_first);

namespace detail {
void out_of_record(std::size_t offset, std::size_t width, std::size_t record_size);
template <std::size_t Off, std::size_t W, class Span>
auto slice(Span r) {
    if (r.size() < Off + W) out_of_record(Off, W, r.size());
    return r.subspan(Off, W);
}
inline Bytes bytes(void* p, std::size_t n) { return Bytes(static_cast<std::uint8_t*>(p), n); }
}  // namespace detail

template <std::size_t Off, std::size_t Width>
struct Text {
    static constexpr std::size_t offset = Off;
    static constexpr std::size_t width = Width;
    std::string_view get(CBytes r) const { return text_get(detail::slice<Off, Width>(r)); }
    std::string str(CBytes r) const { return trimmed(get(r)); }
    void set(Bytes r, std::string_view v) const { text_set(detail::slice<Off, Width>(r), v); }
    void fill(Bytes r, char c) const {
        auto f = detail::slice<Off, Width>(r);
        std::memset(f.data(), static_cast<unsigned char>(c), f.size());
    }
    bool equals(CBytes r, std::string_view v) const { return text_equals(detail::slice<Off, Width>(r), v); }
    Bytes span(Bytes r) const { return detail::slice<Off, Width>(r); }
    CBytes span(CBytes r) const { return detail::slice<Off, Width>(r); }
};

template <std::size_t Off, std::size_t N, int Scale = 0>
struct Digits {
    static constexpr std::size_t offset = Off;
    static constexpr std::size_t width = N;
    static constexpr int scale = Scale;
    Decimal get(CBytes r, bool* valid = nullptr) const {
        return display_get(detail::slice<Off, N>(r), Scale, false, valid);
    }
    std::int64_t num(CBytes r, bool* valid = nullptr) const {
        static_assert(N - Scale <= 18, "num() of a field whose whole part can pass a 64-bit integer");
        return static_cast<std::int64_t>(get(r, valid).rescale(0).units());
    }
    void set(Bytes r, const Decimal& v) const {
        display_store(detail::slice<Off, N>(r), v, Scale, false, name, r, Off);
    }
    void set(Bytes r, std::int64_t v) const { set(r, Decimal(v, 0)); }
    bool fits(const Decimal& v) const { return value_fits(v, N, Scale); }
    std::string_view text(CBytes r) const { return text_get(detail::slice<Off, N>(r)); }
    bool is_numeric(CBytes r) const {
        bool ok = true;
        get(r, &ok);
        return ok;
    }
    const char* name = nullptr;
};

template <std::size_t Off, std::size_t N, int Scale = 0>
struct SignedDigits {
    static constexpr std::size_t offset = Off;
    static constexpr std::size_t width = N;
    static constexpr int scale = Scale;
    Decimal get(CBytes r, bool* valid = nullptr) const {
        return display_get(detail::slice<Off, N>(r), Scale, true, valid);
    }
    std::int64_t num(CBytes r, bool* valid = nullptr) const {
        static_assert(N - Scale <= 18, "num() of a field whose whole part can pass a 64-bit integer");
        return static_cast<std::int64_t>(get(r, valid).rescale(0).units());
    }
    void set(Bytes r, const Decimal& v) const {
        display_store(detail::slice<Off, N>(r), v, Scale, true, name, r, Off);
    }
    void set(Bytes r, std::int64_t v) const { set(r, Decimal(v, 0)); }
    bool fits(const Decimal& v) const { return value_fits(v, N, Scale); }
    const char* name = nullptr;
};

template <std::size_t Off, std::size_t B, int Scale = 0, bool Signed = false>
struct Packed {
    static constexpr std::size_t offset = Off;
    static constexpr std::size_t width = B;
    static constexpr std::size_t digits = 2 * B - 1;
    static constexpr int scale = Scale;
    Decimal get(CBytes r, bool* valid = nullptr) const { return packed_get(detail::slice<Off, B>(r), Scale, valid); }
    std::int64_t num(CBytes r, bool* valid = nullptr) const {
        static_assert(static_cast<int>(digits) - Scale <= 18,
                      "num() of a field whose whole part can pass a 64-bit integer");
        return static_cast<std::int64_t>(get(r, valid).rescale(0).units());
    }
    void set(Bytes r, const Decimal& v) const {
        packed_store(detail::slice<Off, B>(r), v, Scale, Signed, name, r, Off);
    }
    void set(Bytes r, std::int64_t v) const { set(r, Decimal(v, 0)); }
    bool fits(const Decimal& v) const { return value_fits(v, static_cast<int>(digits), Scale); }
    const char* name = nullptr;
};

template <std::size_t Off>
struct Bin2 {
    static constexpr std::size_t offset = Off;
    static constexpr std::size_t width = 2;
    int get(CBytes r) const { return bin2_get(detail::slice<Off, 2>(r), false); }
    void set(Bytes r, int v) const { bin2_set(detail::slice<Off, 2>(r), v, false); }
};

template <std::size_t Off>
struct Bin2BE {
    static constexpr std::size_t offset = Off;
    static constexpr std::size_t width = 2;
    int get(CBytes r) const { return bin2_get(detail::slice<Off, 2>(r), true); }
    void set(Bytes r, int v) const { bin2_set(detail::slice<Off, 2>(r), v, true); }
};

template <class Field>
Bytes bytes_of(const Field&, Bytes r) {
    return detail::slice<Field::offset, Field::width>(r);
}
template <class Field>
CBytes bytes_of(const Field&, CBytes r) {
    return detail::slice<Field::offset, Field::width>(r);
}

template <class To, class From>
void copy_bytes(const To& to_field, Bytes to, const From& from_field, CBytes from) {
    static_assert(To::width == From::width, "a field's bytes go only into a field of the same width");
    std::memmove(bytes_of(to_field, to).data(), bytes_of(from_field, from).data(), To::width);
}
template <class Field>
void copy_bytes(const Field& field, Bytes to, CBytes from) {
    copy_bytes(field, to, field, from);
}

template <class Field>
class Kept {
public:
    Kept() = default;
    explicit Kept(CBytes r) { take(r); }
    void take(CBytes r) { std::memcpy(bytes_, bytes_of(Field{}, r).data(), Field::width); }
    void put_back(Bytes r) const { std::memcpy(bytes_of(Field{}, r).data(), bytes_, Field::width); }

private:
    std::uint8_t bytes_[Field::width] = {};
};
template <class Field>
Kept<Field> keep(const Field&, CBytes r) {
    return Kept<Field>(r);
}

// A whole fixed-layout record of N bytes, as working data holds one.
template <std::size_t N>
struct Record {
    static constexpr std::size_t size = N;
    std::uint8_t bytes[N];

    Record() { std::memset(bytes, ' ', N); }
    operator Bytes() { return Bytes(bytes, N); }
    operator CBytes() const { return CBytes(bytes, N); }
    Bytes span() { return Bytes(bytes, N); }
    CBytes span() const { return CBytes(bytes, N); }
    void fill(std::uint8_t b) { std::memset(bytes, b, N); }
    std::string_view view() const { return std::string_view(reinterpret_cast<const char*>(bytes), N); }
};

}  // namespace vq::fld
