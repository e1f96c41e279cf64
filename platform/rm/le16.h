// Inside the record manager: the two-byte little-endian integers of the
// record manager's binary structures (a file's layout, the status and
// length areas of a call).
#pragma once

#include <cstdint>

namespace vq::rm::detail {

inline int get16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
inline void put16(std::uint8_t* p, int v) {
    p[0] = static_cast<std::uint8_t>(v & 0xff);
    p[1] = static_cast<std::uint8_t>((v >> 8) & 0xff);
}

}  // namespace vq::rm::detail
