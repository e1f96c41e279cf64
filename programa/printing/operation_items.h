// The OPERATION-PARAMETER-SET as the printing programs receive it: the
// seven items, each at least its size; a call without them is refused
// with the error flag and a message naming the program (when the common
// area is there to carry it).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "layouts/common_area.h"
#include "layouts/operation_records.h"
#include "platform/host/runtime.h"

namespace vq::printing {

inline std::optional<parameter_set::ParameterSet> received_items(call_args::Args args, std::string_view program) {
    if (args.empty() || args[0].data == nullptr || args[0].size < ca::kSize) return std::nullopt;
    auto p = parameter_set::receive(args);
    if (!p) ca::fail(ca::from_args(args), std::string(program) + ": llamada sin los siete registros de la operacion");
    return p;
}

}  // namespace vq::printing
