// Small helpers of the system-module tests: display fields as byte arrays,
// and the output of a host command.
#pragma once

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

template <std::size_t N>
struct Field {
    char b[N];
    Field() { std::memset(b, ' ', N); }
    explicit Field(std::string_view v) {
        std::memset(b, ' ', N);
        std::memcpy(b, v.data(), std::min(N, v.size()));
    }
    std::string str() const { return std::string(b, N); }
    std::string trimmed() const {
        std::string s = str();
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
};

// What `command` writes to standard output; empty when it cannot be run.
inline std::string command_output(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string out;
    if (!pipe) return out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, pipe.get()) != nullptr) out += buf;
    return out;
}
