// The periodic interest credit on a small demo bank, through the host command.
#include <gtest/gtest.h>

#include <string>

#include "testkit/testkit.h"

namespace {

// The detail lines of a report: those with a credit account at column 86.
int detail_lines(const std::string& text) {
    int n = 0;
    for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; ++at)
        if (text.size() > at + 106 && text.compare(at + 1 + 86 + 3, 1, "-") == 0 &&
            text.compare(at + 1 + 3, 1, "-") == 0)
            ++n;
    return n;
}

TEST(DemoInterestCredit, TheDueInterestOfTheDemoDepositsIsCreditedOnce) {
    vq::testkit::TempDir dir;
    const std::string root = (dir.path() / "bank").string();
    ASSERT_EQ(vq::testkit::run_host("setup --root " + root + " --demo --accounts 200").status, 0);

    const vq::testkit::HostRun first = vq::testkit::run_host("run OAHOT152A --root " + root);
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    const std::string report = vq::testkit::run_host("reports show 1 --root " + root).out;
    EXPECT_NE(report.find("ABONO INTERESES CUENTAS TIPO PLAZO FIJO EL"), std::string::npos) << report;
    EXPECT_GT(detail_lines(report), 0) << report;
    EXPECT_NE(report.find("No. DE LIBRETAS :"), std::string::npos) << report;

    // The rows were paid: a second run the same day credits nothing.
    const vq::testkit::HostRun second = vq::testkit::run_host("run OAHOT152A --root " + root);
    ASSERT_EQ(second.status, 0) << second.out << second.err;
    const std::string again = vq::testkit::run_host("reports show 2 --root " + root).out;
    EXPECT_EQ(detail_lines(again), 0) << again;
}

}  // namespace
