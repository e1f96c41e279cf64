/*
 * Three month-end dates are counted back from a process date, the charge is read and written
 * through one field choice so both sides agree, and the next program is run and then cancelled.
 */
#include "programa/charges/deposit_insurance.h"

#include "layouts/dates.h"

namespace vq::insurance {

std::array<std::string, 3> month_ends(std::string_view process_date) {
    int year = std::stoi(std::string(process_date.substr(0, 4)));
    int month = std::stoi(std::string(process_date.substr(4, 2)));
    std::array<std::string, 3> ends;
    for (std::string& end : ends) {
        // Stepping back before use leaves out the process month itself: 20240315 gives 20240229,
        // 20240131, 20231231.
        if (--month == 0) {
            month = 12;
            --year;
        }
        end = dates::yyyymmdd({year, month, dates::days_in_month(year, month)});
    }
    return ends;
}

Decimal charge_of(fld::CBytes work) {
    return deposit_insurance::is_local(work) ? deposit_insurance::fsd_amount.get(work)
                                             : deposit_insurance::own_fsd_amount.get(work);
}

void set_charge(fld::Bytes work, const Decimal& charge) {
    if (deposit_insurance::is_local(work)) deposit_insurance::fsd_amount.set(work, charge);
    else deposit_insurance::own_fsd_amount.set(work, charge);
}

void call_step(std::string_view program, call_args::Args args) {
    // The caller must hold at least two arguments; any beyond the second are not passed on.
    host::call(program, args.first(2));
    host::cancel(program);
}

}  // namespace vq::insurance
