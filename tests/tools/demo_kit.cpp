/*
 * Makes a demo bank through the host command and reads numbers back out of its text listings, so
 * the column positions used here must follow what the list commands print.
 */
#include "demo_kit.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

namespace vq::demo_test {

DemoBank::DemoBank() : root(" --root '" + (dir.path() / "bank").string() + "'") {
    const testkit::HostRun setup = testkit::run_host("setup --demo --accounts 40" + root);
    // ASSERT_EQ cannot be used in a constructor, so a failed set-up is recorded and the test goes
    // on.
    EXPECT_EQ(setup.status, 0) << setup.err;
}

testkit::HostRun DemoBank::run(const std::string& arguments) const { return testkit::run_host(arguments + root); }

std::string page_one(const std::string& text) { return text.substr(0, text.find("\f\n")); }

std::string with_time_of_day_masked(std::string text) {
    // The first place may be a blank: "HORA.-  9:05" becomes "HORA.- hh:mm", as wide as before.
    static const std::regex time(R"((HORA\.- +)[ 0-9][0-9]:[0-9][0-9])");
    return std::regex_replace(text, time, "$1hh:mm");
}

LastReport last_report(const DemoBank& bank) {
    LastReport last;
    std::istringstream list(bank.run("reports list").out);
    std::string line;
    std::getline(list, line);  // the heading
    while (std::getline(list, line)) {
        // The length test keeps the substr below from throwing on short rows.
        if (line.size() < 30 || line.compare(8, 2, ".1") != 0) continue;
        last.number = line.substr(0, 8);
        last.pages = std::stoi(line.substr(26, 5));
    }
    return last;
}

long last_print(const DemoBank& bank) {
    std::istringstream list(bank.run("prints list").out);
    std::string line;
    long last = 0;
    std::getline(list, line);
    while (std::getline(list, line))
        if (line.size() > 6) last = std::stol(line.substr(0, 6));
    return last;
}

}  // namespace vq::demo_test
