/*
 * Makes a user's position work file and reads its lines back through the record manager. Both
 * functions build the path from drive and user number with the same helper, so the reader opens
 * the file that the maker created.
 */
#include "modules/clients/position_file.h"

#include <filesystem>
#include <system_error>

#include "layouts/position_records.h"
#include "platform/host/paths.h"
#include "platform/rm/btrieve.h"

namespace vq::clients {

int create_position_file(char drive, std::string_view user_number) {
    const std::string path = position::work_file_path(drive, user_number);
    if (path.empty()) return rm::kFileNotFound;
    if (auto resolved = host::resolve_path(path)) {
        std::error_code ec;
        // The error code keeps a failure here from throwing; the caller learns the outcome from
        // the status of the create below.
        std::filesystem::create_directories(resolved->parent_path(), ec);
    }
    const rm::FileDefinition layout = rm::FileDefinition(position::kSize, 1024).key({{1, position::kKeySize}}, rm::kFlagModifiable);
    return rm::create(path, layout);
}

// An empty list can mean a bad user number, a file that did not open or a file without lines; the
// caller cannot tell which.
std::vector<std::string> read_position_lines(char drive, std::string_view user_number) {
    std::vector<std::string> lines;
    const std::string path = position::work_file_path(drive, user_number);
    rm::File file;
    if (path.empty() || file.open(path) != rm::kOk) return lines;
    std::vector<std::uint8_t> record(position::kSize, ' ');
    std::vector<std::uint8_t> key(position::kKeySize, ' ');
    // Each get-next moves one line on; the walk ends on a status.
    for (int op = rm::kGetFirst; file.call(op, record, key, 0) == rm::kOk; op = rm::kGetNext)
        lines.emplace_back(record.begin(), record.end());
    return lines;
}

}  // namespace vq::clients
