/*
 * Supplies the date and time as two 8-digit strings, taken from the system clock in local time.
 * While a fixed stamp is set, it is returned unchanged instead, until it is released. One mutex
 * guards that stamp, so threads may set, release and read it concurrently.
 */
#include "platform/host/clock.h"

#include <chrono>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>

namespace vq::host {
namespace {
std::mutex mu;
std::optional<Stamp> fixed;
}  // namespace

Stamp now() {
    {
        std::lock_guard lock(mu);
        if (fixed) return *fixed;
    }
    auto tp = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(tp);
    // The hundredths are cut, not rounded: 987 milliseconds give 98.
    auto cs = std::chrono::duration_cast<std::chrono::milliseconds>(tp.time_since_epoch()).count() % 1000 / 10;
    std::tm tm{};
    localtime_r(&t, &tm);
    // Every program call takes two stamps: the digits are written directly.
    auto digits = [](char* out, int width, int value) {
        // Fills from the right, so 7 in width 2 becomes "07".
        for (int i = width; i-- > 0; value /= 10) out[i] = static_cast<char>('0' + value % 10);
    };
    char d[8], h[8];
    digits(d, 4, (tm.tm_year + 1900) % 10000);
    digits(d + 4, 2, tm.tm_mon + 1);
    digits(d + 6, 2, tm.tm_mday);
    digits(h, 2, tm.tm_hour);
    digits(h + 2, 2, tm.tm_min);
    digits(h + 4, 2, tm.tm_sec);
    digits(h + 6, 2, static_cast<int>(cs));
    return Stamp{std::string(d, 8), std::string(h, 8)};
}

void fix_clock(std::string date, std::string time) {
    std::lock_guard lock(mu);
    fixed = Stamp{std::move(date), std::move(time)};
}

void release_clock() {
    std::lock_guard lock(mu);
    fixed.reset();
}

}  // namespace vq::host
