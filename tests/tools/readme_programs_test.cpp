// The README's table of the command that runs each program: one row per
// program of programa/, under the subsystem folder that holds its source.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "testkit/testkit.h"

namespace {

TEST(ReadmePrograms, EveryProgramHasOneRowUnderItsSubsystem) {
    const std::filesystem::path source(VARQ_SOURCE_DIR);
    std::map<std::string, std::string> programs;  // id -> subsystem folder
    // Accepts OAHOR209A (O, AHO, R, 209, A) but not OAHOA02, whose fifth letter is neither R nor
    // T.
    const std::regex id(R"(O[A-Z]{3}[RT][0-9]+[A-Z]?)");
    for (const auto& folder : std::filesystem::directory_iterator(source / "programa"))
        if (folder.is_directory())
            for (const auto& file : std::filesystem::directory_iterator(folder.path()))
                if (file.path().extension() == ".cpp" && std::regex_match(file.path().stem().string(), id))
                    programs[file.path().stem().string()] = folder.path().filename().string();
    // Pins the count, so a program added or removed under programa/ needs this number changed too.
    ASSERT_EQ(programs.size(), 56u);

    const std::string readme = vq::testkit::read_file(source / "README.md");
    const std::size_t from = readme.find("## Which command runs each program");
    ASSERT_NE(from, std::string::npos);
    // The section ends before the next "## " heading. If there is none, find returns npos and
    // substr runs to the end of the text.
    std::istringstream table(readme.substr(from, readme.find("\n## ", from + 1) - from));
    const std::regex row(R"(^\| ([a-z-]+) \| `([A-Z0-9]+)`[^|]* \| [^|]+ \| (.+) \|$)");
    std::map<std::string, std::string> rows;
    for (std::string line; std::getline(table, line);) {
        std::smatch m;
        // A line that does not fit the pattern is passed over silently; a badly written row
        // therefore surfaces as a missing program in the last comparison.
        if (!std::regex_match(line, m, row)) continue;
        EXPECT_TRUE(rows.emplace(m[2], m[1]).second) << "two rows for " << m[2];
        EXPECT_NE(m[3].str().find('`'), std::string::npos) << "no command for " << m[2];
    }
    // Comparing whole maps catches a missing row, an extra one and a wrong folder together.
    EXPECT_EQ(rows, programs);
}

}  // namespace
