// A call's arguments as the host passes them: byte areas by reference.
//
// Every program and outside routine receives its parameters as a list of
// areas; the callee sees and changes the caller's bytes, nothing is copied
// back.  The host run-time (platform/host/runtime.h) makes the calls; the
// layouts only need the shape of an argument.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vq::call_args {

// One argument of a call: a byte area passed by reference.
struct Area {
    std::uint8_t* data = nullptr;
    std::size_t size = 0;

    std::span<std::uint8_t> bytes() const { return {data, size}; }
};

// An area over any plain object or byte array of the caller's.
template <class T>
Area area(T& object) {
    return Area{reinterpret_cast<std::uint8_t*>(&object), sizeof(T)};
}
inline Area area(std::span<std::uint8_t> bytes) { return Area{bytes.data(), bytes.size()}; }

using Args = std::span<const Area>;

}  // namespace vq::call_args
