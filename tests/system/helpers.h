// Small helpers of the system-module tests: display fields as byte arrays.
#pragma once

#include <cstring>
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
