// System date and time as the host supplies them: the date as YYYYMMDD and
// the time as HHMMSS plus hundredths.  Tests fix the clock.
#pragma once

#include <string>

namespace vq::host {

struct Stamp {
    std::string date;  // "YYYYMMDD"
    std::string time;  // "HHMMSSCC"
};

Stamp now();
void fix_clock(std::string date_yyyymmdd, std::string time_hhmmsscc);
void release_clock();

}  // namespace vq::host
