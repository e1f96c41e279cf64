#include "procedures/movement_file.h"

#include <cstring>

namespace vq::movements {

MovementArea::MovementArea() {
    std::memset(key1, ' ', sizeof key1);
    std::memset(key3, ' ', sizeof key3);
    std::memset(key4, ' ', sizeof key4);
}

int MovementArea::call(ca::CommonArea c, run::Frame& f, int function, int mode) {
    return f.access(c, kRoutine, function, record.span(),
                    {std::span<std::uint8_t>(key1), std::span<std::uint8_t>(key3), std::span<std::uint8_t>(key4)}, 0,
                    mode);
}

run::FileToClose MovementArea::to_close() {
    return {kRoutine, record.span(),
            {std::span<std::uint8_t>(key1), std::span<std::uint8_t>(key3), std::span<std::uint8_t>(key4)}};
}

int write(ca::CommonArea c, run::Frame& f, integra::Log& log, MovementArea& area, std::string_view program_id) {
    const int result = area.call(c, f, rm::kInsert);
    if (result == rm::kOk)
        integra::log_write(c, f.rm, log, integra::kInserted, kRoutine, program_id, area.record.span());
    return result;
}

}  // namespace vq::movements
