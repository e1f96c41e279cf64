// The holds of the settlement OAHOR04: after each row's movement, the
// hold that movement makes (file OAHOA05) and, for codes "04" and "07",
// the release of the holds the related operation made on the account
// today.
//
// A new hold is either the hold the operation's definition makes (OPERA53:
// its reason, the row's amount by its percentage) or an ordinary hold: its
// reason by the product class and the operation, its release date the
// row's date moved on by the hold days (OPERA13 for the row's office, the
// product's OAHOA83, the hold parameters' OAHOA47, in that order of
// precedence) through the credits module's day routine, or the maturity
// date, or none.  The held totals of the account follow a hold once it is
// written or deleted.  A failure sets the flag '1' with its message and
// returns false.
#pragma once

#include <string>
#include <string_view>

#include "programa/operations/settlement_call.h"

namespace vq::operations::settlement {

class Holds : public Call {
public:
    explicit Holds(const Call& call) : Call(call) {}

    // The row's hold and release, by the operation's rules.
    bool apply_hold_rules();

private:
    std::string_view hold_parameter_days() const { return hold_parameter::hold_days.text(hold_parameters_); }
    std::string_view product_days() const { return product_hold_days::hold_days.text(w_.product_hold_days); }
    bool reason_two_flag() const { return hold_parameter::reason_flag.equals(hold_parameters_, "T"); }
    bool new_hold();
    std::string ordinary_hold_reason();
    bool ordinary_release_date(std::string& release);
    bool write_hold(bool ordinary);
    bool release_holds();
};

}  // namespace vq::operations::settlement
