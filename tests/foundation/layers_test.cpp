// The layers of the tree, kept true: every #include of a source names a
// folder the including folder may use.  From the ground up:
//
//   layouts      record layouts, fields, decimals, dates, the common-area map
//   platform     host run-time, paths and files, record manager
//   procedures   the shared procedures every program carries
//   modules      the other modules' stand-ins, reached by name through the host
//   programa     the business programs (never the stand-ins' headers)
//   tools        the host command and what it runs
//   tests, bench
//
// An include of a folder not in the table (a test's own helper, "helpers.h")
// must name a file in the including file's own top folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>
#include <algorithm>

namespace fs = std::filesystem;

namespace {

const std::map<std::string, std::set<std::string>>& allowed() {
    static const std::map<std::string, std::set<std::string>> table = {
        {"layouts", {"layouts"}},
        {"platform", {"layouts", "platform"}},
        {"procedures", {"layouts", "platform", "procedures"}},
        {"modules", {"layouts", "platform", "procedures", "modules"}},
        {"programa", {"layouts", "platform", "procedures", "programa"}},
        {"tools", {"layouts", "platform", "procedures", "modules", "programa", "tools"}},
        {"tests", {"layouts", "platform", "procedures", "modules", "programa", "tools", "tests"}},
        {"bench", {"layouts", "platform", "procedures", "modules", "programa", "tools", "bench"}},
    };
    return table;
}

// Every include of the tree under `root` that goes against the table, as
// "file: included".
std::vector<std::string> layer_violations(const fs::path& root) {
    std::vector<std::string> found;
    const std::regex include_line(R"re(^\s*#\s*include\s*"([^"]+)")re");
    for (const auto& [layer, may_use] : allowed()) {
        const fs::path top = root / layer;
        if (!fs::is_directory(top)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(top)) {
            const auto ext = entry.path().extension();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
            std::ifstream in(entry.path());
            std::string line;
            while (std::getline(in, line)) {
                std::smatch m;
                if (!std::regex_search(line, m, include_line)) continue;
                const std::string included = m[1];
                const std::string first = included.substr(0, included.find('/'));
                const bool layered = included.find('/') != std::string::npos && allowed().count(first);
                bool ok;
                if (layered) {
                    ok = may_use.count(first) > 0;
                } else {
                    // A local include: beside the file, or under its own top folder.
                    ok = fs::exists(entry.path().parent_path() / included) || fs::exists(top / included);
                }
                if (!ok) found.push_back(fs::relative(entry.path(), root).string() + ": " + included);
            }
        }
    }
    return found;
}

TEST(Layers, NoFileIncludesFromAHigherLayer) {
    const auto violations = layer_violations(VARQ_SOURCE_DIR);
    std::string list;
    for (const auto& v : violations) list += "\n  " + v;
    EXPECT_TRUE(violations.empty()) << "includes against the layers:" << list;
}

// Inside one folder, the files of one name (x.h and x.cpp) are one unit;
// the units' includes of each other must run one way.  Every cycle of
// units found under `folder` of `root`, as "a -> b -> a".
std::vector<std::string> include_cycles(const fs::path& root, const std::string& folder) {
    const std::regex include_line(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::map<std::string, std::set<std::string>> uses;
    for (const auto& entry : fs::directory_iterator(root / folder)) {
        const auto ext = entry.path().extension();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
        const std::string unit = entry.path().stem().string();
        uses[unit];
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            std::smatch m;
            if (!std::regex_search(line, m, include_line)) continue;
            const fs::path included = m[1].str();
            if (included.parent_path() != fs::path(folder)) continue;
            const std::string other = included.stem().string();
            if (other != unit) uses[unit].insert(other);
        }
    }
    std::vector<std::string> cycles;
    std::map<std::string, int> state;  // 1 on the path, 2 done
    std::vector<std::string> path;
    auto visit = [&](auto&& self, const std::string& unit) -> void {
        state[unit] = 1;
        path.push_back(unit);
        for (const auto& other : uses[unit]) {
            if (state[other] == 1) {
                std::string text;
                for (auto it = std::find(path.begin(), path.end(), other); it != path.end(); ++it) text += *it + " -> ";
                cycles.push_back(text + other);
            } else if (state[other] == 0) {
                self(self, other);
            }
        }
        path.pop_back();
        state[unit] = 2;
    };
    for (const auto& [unit, _] : uses)
        if (state[unit] == 0) visit(visit, unit);
    return cycles;
}

TEST(Layers, TheRecordManagersFilesDependOneWay) {
    const auto cycles = include_cycles(VARQ_SOURCE_DIR, "platform/rm");
    std::string list;
    for (const auto& c : cycles) list += "\n  " + c;
    EXPECT_TRUE(cycles.empty()) << "files of the record manager that include each other:" << list;
}

TEST(Layers, AnIncludeCycleInsideAFolderIsFound) {
    const fs::path root = fs::temp_directory_path() / ("varq-cycles-" + std::to_string(::getpid()));
    fs::remove_all(root);
    auto write = [&](const std::string& file, const std::string& text) {
        fs::create_directories((root / file).parent_path());
        std::ofstream(root / file) << text;
    };
    write("platform/rm/a.h", "#include \"platform/rm/b.h\"\n");
    write("platform/rm/b.h", "\n");
    write("platform/rm/b.cpp", "#include \"platform/rm/b.h\"\n#include \"platform/rm/c.h\"\n");
    write("platform/rm/c.cpp", "#include \"platform/rm/a.h\"\n#include \"layouts/fields.h\"\n");
    write("platform/rm/d.cpp", "#include \"platform/rm/a.h\"\n");
    EXPECT_EQ(include_cycles(root, "platform/rm"), std::vector<std::string>{"a -> b -> c -> a"});
    fs::remove_all(root);
}

// The check itself: a scratch tree with one include in each direction.
TEST(Layers, AnIncludeFromAHigherLayerOrAStandInIsFound) {
    const fs::path root = fs::temp_directory_path() / ("varq-layers-" + std::to_string(::getpid()));
    fs::remove_all(root);
    auto write = [&](const std::string& file, const std::string& text) {
        fs::create_directories((root / file).parent_path());
        std::ofstream(root / file) << text;
    };
    write("layouts/a.h", "#include \"layouts/b.h\"\n#include \"platform/host/runtime.h\"\n");
    write("layouts/b.h", "\n");
    write("procedures/p.cpp", "#include \"layouts/a.h\"\n#include \"modules/system/x.h\"\n");
    write("programa/interest/P.cpp", "#include \"procedures/p.h\"\n#include \"modules/savings/s.h\"\n");
    write("tests/t/t_test.cpp", "#include \"kit.h\"\n#include \"missing.h\"\n");
    write("tests/t/kit.h", "\n");
    auto found = layer_violations(root);
    std::sort(found.begin(), found.end());
    const std::vector<std::string> expected = {
        "layouts/a.h: platform/host/runtime.h",
        "procedures/p.cpp: modules/system/x.h",
        "programa/interest/P.cpp: modules/savings/s.h",
        "tests/t/t_test.cpp: missing.h",
    };
    EXPECT_EQ(found, expected);
    fs::remove_all(root);
}

}  // namespace
