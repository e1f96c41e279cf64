#include "procs_kit.h"

#include <fstream>

#include "platform/rm/btrieve.h"

namespace vq::procs_test {

std::vector<std::string> system_log(const std::filesystem::path& root) {
    std::vector<std::string> lines;
    std::ifstream in(root / "VARQ" / "SISTEMAS" / "SISTEMA.LOG");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> reports_for(const std::filesystem::path& root, const std::string& label) {
    std::vector<std::string> out;
    for (const std::string& line : system_log(root))
        if (line.find("SCONR31") != std::string::npos && line.find("archivo " + label) != std::string::npos)
            out.push_back(line);
    return out;
}

std::vector<std::string> records(const std::string& host_path, std::size_t record_size, ca::CommonArea c) {
    std::vector<std::string> out;
    rm::PositionBlock block;
    std::vector<std::uint8_t> data(record_size, ' ');
    std::vector<std::uint8_t> key(255, ' ');
    std::vector<std::uint8_t> path(host_path.begin(), host_path.end());
    path.resize(80, ' ');
    std::uint16_t length = static_cast<std::uint16_t>(record_size);
    if (rm::call(rm::kOpen, block.bytes, data, length, path, 0, c) != rm::kOk) return out;
    for (int op = rm::kGetFirst;; op = rm::kGetNext) {
        length = static_cast<std::uint16_t>(record_size);
        if (rm::call(op, block.bytes, data, length, key, 0, c) != rm::kOk) break;
        out.emplace_back(data.begin(), data.end());
    }
    rm::call(rm::kClose, block.bytes, data, length, path, 0, c);
    return out;
}

}  // namespace vq::procs_test
