// A demo bank made by the host command for one test, and what the tests
// read from its spooled reports and print files.
#pragma once

#include <string>

#include "testkit/testkit.h"

namespace vq::demo_test {

// A fresh demo bank of 40 accounts (seed as the set-up's default) in a
// folder of its own, removed at the end of the test.
struct DemoBank {
    testkit::TempDir dir;
    std::string root;  // " --root '<folder>'", to append to a command line
    DemoBank();
    // The host command with `arguments` and this bank's root.
    testkit::HostRun run(const std::string& arguments) const;
};

// The first page of a report or document as `reports show` and `prints
// show` give it: the text before the first form feed.
std::string page_one(const std::string& text);

// The time of day a report heading prints after "HORA.-" shown as
// "hh:mm": the only part of a report that is not the same on every run.
std::string with_time_of_day_masked(std::string text);

// The number of the last spooled report (run mode 1) and its page count,
// from `reports list`; number empty when there is none.
struct LastReport {
    std::string number;
    int pages = 0;
};
LastReport last_report(const DemoBank& bank);

// The number of the last print file, from `prints list`; 0 when none.
long last_print(const DemoBank& bank);

}  // namespace vq::demo_test
