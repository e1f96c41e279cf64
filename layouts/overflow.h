// FieldOverflow: an amount that does not fit the field it is written
// into.
//
// A value moved into a numeric field or a working item keeps every one of
// its integer digits or is not stored at all: the move throws this error
// and leaves the field as it was.  Nothing wraps past the field's largest
// value or its smallest one.  Decimals past the field's scale are still
// cut, or rounded by the rule the caller states, as before.
//
// The error names the field (the record's field, "account.balance", or a
// working item by its picture, "S9(13)V99 de trabajo"), the value, and the
// account when one is known: the field writer takes it from a record that
// begins with an ACCOUNT-KEY, and the unit of work that has an account in
// hand adds it (`in_account`).  Like every thrown error it ends at the call
// boundary of the program it was thrown in (platform/host/runtime.h): the
// error flag '1', the message "<PROGRAM>: <what>", the unit of work rolled
// back.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "layouts/decimal.h"

namespace vq {

class FieldOverflow : public std::overflow_error {
public:
    FieldOverflow(std::string field, const Decimal& value, std::string account = {})
        : std::overflow_error(text(field, value, account)),
          field_(std::move(field)),
          value_(value),
          account_(std::move(account)) {}

    const std::string& field() const { return field_; }
    const Decimal& value() const { return value_; }
    const std::string& account() const { return account_; }

    // The same error naming `account`, unless it names one already.
    FieldOverflow in_account(std::string_view account) const {
        if (!account_.empty() || account.empty()) return *this;
        return FieldOverflow(field_, value_, std::string(account));
    }

    // "el importe 10000000000049.99 no cabe en el campo account.balance
    // de la cuenta 001-001-000-0000001-9"
    static std::string text(std::string_view field, const Decimal& value, std::string_view account) {
        std::string t = "el importe " + value.str() + " no cabe en el campo " + std::string(field);
        if (!account.empty()) t += " de la cuenta " + std::string(account);
        return t;
    }

    // The picture of a signed or unsigned numeric field of `digits` digits,
    // `scale` of them decimals: "S9(13)V99" is written S9(13)V9(2).
    static std::string picture(int digits, int scale, bool is_signed) {
        std::string p = is_signed ? "S" : "";
        if (digits - scale > 0) p += "9(" + std::to_string(digits - scale) + ")";
        if (scale > 0) p += "V9(" + std::to_string(scale) + ")";
        return p;
    }

    // A working item of `digits` digits with `scale` decimals, by its
    // picture: "S9(13)V9(2) de trabajo".
    [[noreturn]] static void working_item(int digits, int scale, const Decimal& value) {
        throw FieldOverflow(picture(digits, scale, true) + " de trabajo", value);
    }

private:
    std::string field_;
    Decimal value_;
    std::string account_;
};

}  // namespace vq
