/*
 * Reads the system log afresh on each call and picks out one label's failure reports; a log that
 * cannot be opened gives an empty list.
 */
#include "procs_kit.h"

#include <fstream>

namespace vq::procs_test {

std::vector<std::string> system_log(const std::filesystem::path& root) {
    std::vector<std::string> lines;
    std::ifstream in(root / "VARQ" / "SISTEMAS" / "SISTEMA.LOG");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> reports_for(const std::filesystem::path& root, const std::string& label) {
    std::vector<std::string> out;
    // The label matches as a prefix, so INTEGRA1 would also find INTEGRA10.
    for (const std::string& line : system_log(root))
        if (line.find("SCONR31") != std::string::npos && line.find("archivo " + label) != std::string::npos)
            out.push_back(line);
    return out;
}

}  // namespace vq::procs_test
