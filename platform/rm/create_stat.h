// Inside the record manager: create (14), which makes or replaces a file
// with its definition, stat (15), which reports it, and the host's file
// routines on record-manager files (whether one exists, its removal) and
// the set-up state of a data root.
#pragma once

#include <cstdint>
#include <span>

#include "platform/rm/sessions.h"

namespace vq::rm::detail {

int op_create(std::span<const std::uint8_t> layout, std::span<std::uint8_t> key);
int op_stat(Session& s, std::span<std::uint8_t> data, std::uint16_t& data_length);

}  // namespace vq::rm::detail
