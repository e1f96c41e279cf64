// The originating modules' voucher routines, as SCONR999 names them.
//
// An origin letter stands for the module whose entries a voucher carries;
// SCONR999 gives the name of that module's voucher routine, which posting
// programs call at close-down with the close function.  The letters and
// their modules follow the journal routines of the suite (V or blank
// operations, C and P operations, A and N credits, B FCTT, I OIAF,
// L accounting, M cash, O OESP, H OHOT, X OBOV); 'Z', the automatic daily
// close, is the accounting module's own.
//
// Each routine named here is registered by the accounting stand-ins
// (modules/accounting/voucher_routine.cpp); a letter outside the table
// has no routine.
#pragma once

#include <array>
#include <string_view>

namespace vq::sys {

struct VoucherRoutine {
    char letter;
    std::string_view name;  // 8 characters, blank-padded
};

inline constexpr std::array<VoucherRoutine, 14> kVoucherRoutines = {{
    {' ', "OPERCBTE"},
    {'V', "OPERCBTE"},
    {'C', "OPERCBTE"},
    {'P', "OPERCBTE"},
    {'A', "OCRECBTE"},
    {'N', "OCRECBTE"},
    {'B', "FCTTCBTE"},
    {'I', "OIAFCBTE"},
    {'L', "FCONCBTE"},
    {'Z', "FCONCBTE"},
    {'M', "OCAJCBTE"},
    {'O', "OESPCBTE"},
    {'H', "OHOTCBTE"},
    {'X', "OBOVCBTE"},
}};

// The routine of `letter`; empty when the letter has none.
constexpr std::string_view voucher_routine_for(char letter) {
    for (const auto& r : kVoucherRoutines)
        if (r.letter == letter) return r.name;
    return {};
}

}  // namespace vq::sys
