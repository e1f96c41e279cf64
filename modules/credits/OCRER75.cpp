// OCRER75: an office's working days (office_days.h).
#include <string>

#include "layouts/common_area.h"
#include "layouts/dates.h"
#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"
#include "procedures/failure.h"
#include "modules/credits/office_days.h"
#include "modules/system/rm_file.h"
#include "modules/system/system_files.h"

namespace vq::credits {
namespace {

// OCRER75's working data: its session on the holiday file, closed with the
// working data (its callers release the routine after every call).
struct Working {
    sys::RmFile holidays{kHolidayFile};
};

// Saturday or Sunday: days counted from Monday 2000-01-03.
bool is_weekend(const dates::Ymd& d) {
    const std::int64_t from_monday = dates::serial(d) - dates::serial(dates::Ymd{2000, 1, 3});
    const std::int64_t weekday = ((from_monday % 7) + 7) % 7;  // 0 Monday ... 6 Sunday
    return weekday >= 5;
}

// 0 and whether the day is a holiday of the office or of every office; the
// status of a look-up that failed otherwise.
int holiday(ca::CommonArea c, Working& w, std::string_view office, const dates::Ymd& d, bool& found) {
    found = false;
    for (std::string_view who : {office, holiday::kEveryOffice}) {
        holiday::Record h;
        holiday::institution_code.set(h, ca::institution_code.get(c));
        holiday::office.set(h, who);
        holiday::date.set(h, dates::as_number(d));
        int status = w.holidays.call(c, rm::kGetEqual, h.span());
        if (status == rm::kOk) {
            found = true;
            return rm::kOk;
        }
        if (status != rm::kKeyNotFound) return status;
    }
    return rm::kOk;
}

int ocrer75(call_args::Args args, Working& w) {
    if (!sys::arguments_fit(args, 7, {ca::kSize, 8, 8, 4, 1, 3, kWorkAreaSize})) {
        if (!args.empty() && args[0].data != nullptr && args[0].size >= ca::kSize)
            ca::fail(ca::from_args(args), "OCRER75: lista de argumentos no valida");
        return 1;
    }
    ca::CommonArea c = ca::from_args(args);
    auto text = [&](std::size_t i, std::size_t n) { return fld::text_get(fld::CBytes(args[i].data, n)); };
    auto start = dates::parse_yyyymmdd(text(1, 8));
    if (!start) {
        ca::fail(c, "OCRER75: fecha inicial no valida: " + sys::printable(text(1, 8)));
        return 0;
    }
    if (text(4, 1) != kWorkingDays) {
        ca::fail(c, "OCRER75: modo no valido: " + sys::printable(text(4, 1)));
        return 0;
    }
    bool days_ok = true, office_ok = true;
    const std::int64_t days = fld::Digits<0, 4>{}.num(fld::CBytes(args[3].data, 4), &days_ok);
    fld::Digits<0, 3>{}.num(fld::CBytes(args[5].data, 3), &office_ok);
    if (!days_ok || !office_ok) {
        ca::fail(c, "OCRER75: dias u oficina no numericos");
        return 0;
    }
    const std::string office(text(5, 3));
    dates::Ymd d = *start;
    for (std::int64_t counted = 0; counted < days;) {
        d = dates::add_days(d, 1);
        if (is_weekend(d)) continue;
        bool is_holiday = false;
        int status = holiday(c, w, office, d, is_holiday);
        if (status != rm::kOk) {
            failure::fail_status(c, kOfficeDays, kHolidayFile, rm::kGetEqual, status);
            return 0;
        }
        if (!is_holiday) ++counted;
    }
    fld::text_set(fld::Bytes(args[2].data, 8), dates::yyyymmdd(d));
    return 0;
}

}  // namespace
}  // namespace vq::credits

VQ_PROGRAM(OCRER75, ::vq::credits::Working, ::vq::credits::ocrer75)
