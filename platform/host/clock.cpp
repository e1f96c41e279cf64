#include "platform/host/clock.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <optional>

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
    auto cs = std::chrono::duration_cast<std::chrono::milliseconds>(tp.time_since_epoch()).count() % 1000 / 10;
    std::tm tm{};
    localtime_r(&t, &tm);
    char d[40], h[40];
    std::snprintf(d, sizeof d, "%04d%02d%02d", (tm.tm_year + 1900) % 10000, tm.tm_mon + 1, tm.tm_mday);
    std::snprintf(h, sizeof h, "%02d%02d%02d%02d", tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(cs));
    return Stamp{d, h};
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
