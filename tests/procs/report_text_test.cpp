// The whole text of a small two-page report as a person reads it through
// "varq-host reports show", compared byte for byte with its expected file.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include "procedures/spool.h"
#include "platform/host/clock.h"
#include "spool_kit.h"
#include "testkit/expected_output.h"
#include "testkit/testkit.h"

using namespace vq;

namespace {

std::string run_host(const std::string& args) {
    // Error output is joined to normal output, so a refusal message can be checked whichever
    // stream carries it.
    const std::string command = std::string(VARQ_HOST_BIN) + " " + args + " 2>&1";
    std::FILE* p = popen(command.c_str(), "r");
    std::string out;
    if (p == nullptr) return out;
    std::array<char, 4096> buffer;
    // Appends exactly the bytes read, so form feeds and short reads come through unchanged.
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), p)) > 0;) out.append(buffer.data(), n);
    pclose(p);
    return out;
}

// A report program as the library's report programs are written: headings
// on every page, a page break once the lines on the page exceed the lines
// per page that the open set.  Its rule line is longer than the width it
// registers: the reader shows it whole.
struct BalanceListing {
    procs_test::SpoolFixture& s;
    int page = 0;
    int on_page = 0;

    void headings() {
        ++page;
        char title[80];
        std::snprintf(title, sizeof title, "BANCO DE DEMOSTRACION S.A.          PAGINA %4d", page);
        spool::write_line(s.ca(), s.frame, s.report, "99", title);
        spool::write_line(s.ca(), s.frame, s.report, "01", "SALDOS DE CUENTAS DE AHORRO AL 31/12/2026");
        spool::write_line(s.ca(), s.frame, s.report, "02", "CUENTA                 TITULAR                             SALDO");
        spool::write_line(s.ca(), s.frame, s.report, "01", std::string(64, '-') + "MAS ALLA DEL ANCHO");
        // The four records written above count as 5 lines on the page.
        on_page = 5;
    }
    void detail(const std::string& text) {
        // With a limit of 8, headings leave 5 and four details bring it to 9; the fifth detail
        // finds 9 > 8 and starts a new page. Eight holders therefore fill two pages.
        if (page == 0 || on_page > ca::lines_per_page.num(s.ca())) headings();
        spool::write_line(s.ca(), s.frame, s.report, "01", text);
        ++on_page;
    }
    void run() {
        // The open must come before the first detail, which reads the page limit that the open has
        // set.
        s.report.set_program("OAHOR88", "10", 64);
        spool::open_report(s.ca(), s.frame, s.report);
        const char* holders[] = {"ANA QUISPE MAMANI", "JOSE HUAMAN TORRES", "ROSA FLORES CCAMA",
                                 "LUIS CONDORI APAZA", "MARIA ROJAS SALAS", "PEDRO CHAVEZ LIMA",
                                 "CARMEN VEGA RIOS", "JUAN PEREZ SOTO"};
        int n = 0;
        long total_cents = 0;
        char line[80];
        for (const char* holder : holders) {
            ++n;
            // Product and remainder are taken from left to right, so the cents are (25 * n) % 100:
            // holder 1 has 1500.25 and holder 4 has 6000.00.
            const long cents = 150000L * n + 25 * n % 100;
            total_cents += cents;
            std::snprintf(line, sizeof line, "001-101-000-%07d-%d  %-28s %9ld.%02ld", 1000 + n, n % 10, holder,
                          cents / 100, cents % 100);
            detail(line);
        }
        // The 5 letters, 56 digits and blanks, the point and 2 decimals make 64 columns, so the
        // total of 54003.00 ends under the amounts of the 64-column detail lines.
        std::snprintf(line, sizeof line, "TOTAL%56ld.%02ld", total_cents / 100, total_cents % 100);
        spool::write_line(s.ca(), s.frame, s.report, "02", line);
        spool::write_line(s.ca(), s.frame, s.report, "00", "_____");
        spool::record_totals(s.ca(), s.frame, s.report);
        spool::close_report(s.ca(), s.frame, s.report);
    }
};

TEST(ReportText, TwoPageReportReadsAsExpected) {
    host::fix_clock("20261231", "18300000");
    procs_test::SpoolFixture s;
    ca::narrow_lines_per_page.set(s.ca(), std::int64_t{8});
    ca::run_description.set(s.ca(), "SALDOS DE AHORROS");
    BalanceListing{s}.run();
    host::release_clock();

    const std::string root = s.fx.root.path().string();
    const std::string expected = testkit::expected_output("procs/two_page_report.txt");
    EXPECT_EXPECTED_OUTPUT(run_host("reports show 1 --root " + root), "procs/two_page_report.txt");

    const std::string list = run_host("reports list --root " + root);
    // The 2 and 18 are pages and lines: two headings of 4 records, 8 details, the total and the
    // rule under it.
    EXPECT_NE(list.find("00000001.1  20261231 1830     2      18  OAHOR88   SALDOS DE AHORROS"), std::string::npos)
        << list;
    const std::string page2 = run_host("reports show 1 --page 2 --root " + root);
    // Page two is whatever follows the first form feed and its newline, hence the step of 2.
    EXPECT_EQ(page2, expected.substr(expected.find("\f\n") + 2));
    EXPECT_NE(run_host("reports show 2 --root " + root).find("no report 00000002.1"), std::string::npos);
}

}  // namespace
