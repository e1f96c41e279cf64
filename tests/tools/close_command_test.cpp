// varq-host close as people run it: a line per run and the totals, and a
// run that fails stops the close with its message and the runs not made.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "testkit/testkit.h"
#include "tools/jobs/daily_close.h"

using namespace vq;

namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

TEST(CloseCommand, ALinePerRunThenTheTotalsAndAFailingRunStopsTheClose) {
    testkit::TempDir dir;
    const std::string root = "'" + (dir.path() / "bank").string() + "'";
    ASSERT_EQ(testkit::run_host("setup --root " + root + " --demo --accounts 60 --seed 7").status, 0);

    const testkit::HostRun done = testkit::run_host("close --root " + root);
    ASSERT_EQ(done.status, 0) << done.out << done.err;
    const auto lines = lines_of(done.out);
    const auto& steps = jobs::close_steps();
    ASSERT_EQ(lines.size(), steps.size() + 3) << done.out;  // title, heading, runs, totals
    for (std::size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(lines[i + 2].rfind(std::string(steps[i].program) + " ", 0), 0u) << lines[i + 2];
    EXPECT_EQ(lines.back().rfind("TOTAL", 0), 0u) << lines.back();
    EXPECT_EQ(done.err, "") << "no progress when standard error is not a terminal";

    // The demo bank has exchange rates for its own process date only: the
    // capitalisation's start-up refuses the next day, and nothing after it
    // is called.
    const testkit::HostRun failed = testkit::run_host("close --root " + root + " --date 20270131");
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.out.find("OAHOR88    FAILED"), std::string::npos) << failed.out;
    EXPECT_NE(failed.out.find("message: 000001951"), std::string::npos) << failed.out;
    EXPECT_NE(failed.err.find("varq-host close: OAHOR88 failed"), std::string::npos) << failed.err;
    std::string not_made = "varq-host close: runs not made:";
    for (std::size_t i = 1; i < steps.size(); ++i) not_made += " " + std::string(steps[i].program);
    EXPECT_NE(failed.err.find(not_made + "\n"), std::string::npos) << failed.err;
}

}  // namespace
