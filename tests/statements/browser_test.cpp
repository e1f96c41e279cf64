// A mailed statement as a browser reads it: headless Chromium renders the
// HTML statement, and its DOM must show the heading, the movements and the
// closing balances the printed statement of the same account shows, with an
// address holding "<script>" as plain text.  Runs where Chromium is
// installed (the install script installs it).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "platform/host/runtime.h"
#include "statement_kit.h"

namespace vq::stmt_test {
namespace {

namespace fs = std::filesystem;

// The first executable match wins, so /usr/bin is preferred. An empty result tells the test to
// skip instead of failing.
std::string chromium_path() {
    for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
        const fs::path p = fs::path(dir) / "chromium";
        if (::access(p.c_str(), X_OK) == 0) return p.string();
    }
    return {};
}

// The DOM after Chromium has parsed (and run) the page.
std::string dump_dom(const std::string& chromium, const fs::path& page, const fs::path& profile) {
    // The timeout ends a browser that hangs after 120 seconds, so the test cannot block the whole
    // run. The separate profile folder keeps the run apart from any Chromium profile the user
    // already has.
    std::string command = "timeout 120 " + chromium + " --headless --disable-gpu --no-first-run" +
                          " --disable-background-networking --disable-component-update --disable-sync" +
                          " --user-data-dir=" + profile.string();
    // Chromium refuses to start its sandbox as root, and containers often run as root.
    if (::geteuid() == 0) command += " --no-sandbox";
    // Error output is dropped so that only the DOM is captured. A browser that fails to start
    // therefore shows up as an empty string, which the test asserts on.
    command += " --dump-dom file://" + page.string() + " 2>/dev/null";
    return testkit::run_command(command).out;
}

// The text of a cell: tags dropped, the entities the page uses decoded,
// blanks around trimmed.
std::string cell_text(std::string html) {
    // Tags must go before the entities are decoded. "&lt;script&gt;" survives this step and
    // becomes "<script>" below; decoded first, it would look like a tag and vanish from the text.
    html = std::regex_replace(html, std::regex("<[^>]*>"), "");
    // "&amp;" comes last, so that "&amp;lt;" ends as the text "&lt;" and is not decoded a second
    // time into "<". The first pair is spelled out to give the list its type.
    for (auto [entity, text] : {std::pair{"&nbsp;", " "}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""},
                                {"&#39;", "'"}, {"&amp;", "&"}}) {
        // The search restarts at the front after each replacement. It ends because every
        // replacement is shorter than its entity.
        for (std::size_t at; (at = html.find(entity)) != std::string::npos;) html.replace(at, std::strlen(entity), text);
    }
    // C2 A0 is the no-break space in UTF-8. It has to become a blank here, because the trimming
    // below knows only blanks and line ends.
    for (std::size_t at; (at = html.find("\xC2\xA0")) != std::string::npos;) html.replace(at, 2, " ");
    const auto first = html.find_first_not_of(" \n");
    if (first == std::string::npos) return {};
    return html.substr(first, html.find_last_not_of(" \n") - first + 1);
}

// Every table row of the DOM as its cells' texts.
std::vector<std::vector<std::string>> rows_of(const std::string& dom) {
    std::vector<std::vector<std::string>> rows;
    // "[\s\S]" also matches line ends, which "." does not. The lazy "*?" stops at the nearest
    // closing tag; a greedy match would swallow everything from the first row to the last.
    const std::regex row("<tr>([\\s\\S]*?)</tr>"), cell("<t[dh][^>]*>([\\s\\S]*?)</t[dh]>");
    for (std::sregex_iterator r(dom.begin(), dom.end(), row), end; r != end; ++r) {
        // The cell iterators point into this string, so it needs a name and must live as long as
        // the inner loop. The default-built `end` serves both loops.
        const std::string inside = (*r)[1];
        std::vector<std::string> cells;
        for (std::sregex_iterator c(inside.begin(), inside.end(), cell); c != end; ++c) cells.push_back(cell_text((*c)[1]));
        rows.push_back(cells);
    }
    return rows;
}

std::string trimmed(std::string s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The report's line that begins with `start`, or empty.
std::string report_line(const std::string& report, const std::string& start) {
    // Lines are tried from the top and the first match wins. On a last line without a line end,
    // `end - at` is a huge count that substr cuts to what is left, so that line is compared too.
    std::size_t at = 0;
    while (at < report.size()) {
        const std::size_t end = report.find('\n', at);
        const std::string line = report.substr(at, end - at);
        if (line.rfind(start, 0) == 0) return line;
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return {};
}

// Columns count from 1 and both ends are included, as on the printed page: 68 to 80 takes 13
// characters from index 67. A line that is too short, or the empty one report_line gives for no
// match, yields an empty text instead of an exception from substr.
std::string columns(const std::string& line, std::size_t first, std::size_t last) {
    if (line.size() < first) return {};
    return trimmed(line.substr(first - 1, last - first + 1));
}

TEST(StatementInABrowser, ReadsAsThePrintedStatementAndShowsMarkupAsText) {
    const std::string chromium = chromium_path();
    if (chromium.empty()) GTEST_SKIP() << "chromium is not installed here";

    Bank bank("20261205");
    bank.insert(make_product("101"));
    bank.insert(make_class("101", "AHORRO CORRIENTE"));
    bank.mail_setup("smtp.caja.pe", "estados@caja.pe");
    // The four movements add up to the account's balance: 1200.00 + 350.25 - 1600.00 - 5.00 =
    // -54.75. The November deposit lies before the period's first day, 20261201, so it belongs to
    // the balance brought forward and not to the listed rows.
    const Move moves[] = {
        {"20261110", "09000000", "05", "1", "1200.00", "DEPOSITO"},
        {"20261201", "09000000", "05", "1", "350.25", "DEPOSITO EFECTIVO", "20261203", "0", "009872", "", 4711},
        {"20261202", "09000000", "04", "2", "1600.00", "RETIRO EFECTIVO", "00000000", "0", "009872", "", 4712},
        {"20261203", "09000000", "26", "2", "5.00", "", "00000000", "4", "000000", "", 0},
    };
    // The same account twice: mailed (1000) and printed (2000).
    for (long number : {1000L, 2000L}) {
        account::Record a = make_account("101", number, "MARIA ROJAS SALAS", "-54.75");
        account::holder_address.set(a, "<script>alert(1)</script>");
        bank.insert(a);
        for (const Move& m : moves) bank.insert(make_movement(a, m));
        bank.insert(make_hold(a, "02", "99999999", "12.50"));
        // Only account 1000 gets a mail address. That one difference sends it to the HTML page and
        // leaves account 2000 to the printed report.
        bank.insert(make_header(account::key.get(a), "20261201", "20261231", number == 1000 ? "maria@correo.pe" : ""));
    }
    host::run_outermost("OAHOR29A", {bank.ca().area()});
    ASSERT_EQ(ca::error_flag.get(bank.ca()), "0") << ca::message_text.str(bank.ca());

    testkit::TempDir profile;
    // The page is named after the account's 17 digits: 001, 101, 000, the number as 0001000, and
    // 5. The heading checked below shows the same number with five digits, 01000.
    const std::string dom = dump_dom(chromium, bank.folder() / "00110100000010005.htm", profile.path());
    ASSERT_FALSE(dom.empty()) << "chromium gave no DOM";
    // A serialised DOM writes "<" in text as "&lt;", so a literal "<script" could only come from a
    // real element.
    EXPECT_EQ(dom.find("<script"), std::string::npos) << "no script element was made";
    const auto rows = rows_of(dom);
    const std::string report = bank.report(1);

    // The heading.
    auto row_starting = [&](const std::string& first) -> std::vector<std::string> {
        // A missing row gives an empty vector. That is why the sizes are asserted before any cell
        // is indexed.
        for (const auto& r : rows)
            if (!r.empty() && r[0] == first) return r;
        return {};
    };
    EXPECT_EQ(row_starting("TITULAR"), (std::vector<std::string>{"TITULAR", "MARIA ROJAS SALAS"}));
    EXPECT_EQ(row_starting("DOMICILIO"), (std::vector<std::string>{"DOMICILIO", "<script>alert(1)</script>"}));
    EXPECT_NE(report_line(report, "DOMICILIO    : <script>alert(1)</script>"), "");
    const auto account_row = row_starting("N\xC2\xB0 DE CUENTA");
    ASSERT_EQ(account_row.size(), 2u);
    EXPECT_EQ(account_row[1], "001-101-000-01000-5");
    bool titled = false;
    for (const auto& r : rows)
        for (const auto& c : r) titled = titled || c == "ESTADO DE CUENTA AHORRO CORRIENTE";
    EXPECT_TRUE(titled);

    // The balance brought forward and the movements, as the report prints
    // them: amount, value date and running balance.
    const auto opening = row_starting("SALDO ANTERIOR");
    ASSERT_EQ(opening.size(), 2u);
    // The 15 leading blanks are part of the search text, since report_line compares from column 1.
    EXPECT_EQ(opening[1], columns(report_line(report, "               SALDO ANTERIOR"), 68, 80));
    struct Movement {
        const char* report_start;
        // The report pads the day with a blank where the page uses a zero, so each movement needs
        // both spellings. A value date of 00000000 appears as an empty cell.
        const char* html_date;
        const char* html_value_date;
    } shown[] = {{" 1/12/2026", "01/12/2026", "03122026"},
                 {" 2/12/2026", "02/12/2026", ""},
                 {" 3/12/2026", "03/12/2026", ""}};
    for (const Movement& m : shown) {
        const auto r = row_starting(m.html_date);
        const std::string line = report_line(report, m.report_start);
        ASSERT_EQ(r.size(), 6u) << m.html_date;
        EXPECT_EQ(r[2], columns(line, 19, 40)) << "concept " << m.html_date;
        EXPECT_EQ(r[3], columns(line, 42, 55)) << "amount " << m.html_date;
        EXPECT_EQ(r[4], m.html_value_date) << m.html_date;
        EXPECT_EQ(r[5], columns(line, 68, 80)) << "balance " << m.html_date;
    }

    // The closing balances.
    const auto average = row_starting("SALDO PROMEDIO");
    const auto credits = row_starting("TOTAL ABONOS");
    const auto charges = row_starting("TOTAL CARGOS");
    ASSERT_EQ(average.size(), 4u);
    ASSERT_EQ(credits.size(), 4u);
    ASSERT_EQ(charges.size(), 4u);
    const std::string average_line = report_line(report, "SALDO PROMEDIO");
    const std::string credits_line = report_line(report, "TOTAL ABONOS");
    const std::string charges_line = report_line(report, "TOTAL CARGOS");
    EXPECT_EQ(average[1], columns(average_line, 16, 34));
    EXPECT_EQ(average[3], columns(average_line, 63, 80));
    EXPECT_EQ(credits[1], columns(credits_line, 16, 34));
    EXPECT_EQ(credits[2], "SALDO AL 05/12/2026");
    EXPECT_EQ(credits[3], columns(credits_line, 63, 80));
    EXPECT_EQ(charges[1], columns(charges_line, 16, 34));
    EXPECT_EQ(charges[3], columns(charges_line, 63, 80));
    // -54.75 less the 12.50 held is -67.25. This fixed amount catches an error that page and
    // report would share.
    EXPECT_EQ(credits[3], "-67.25") << "the available balance: the balance less the retention";
}

}  // namespace
}  // namespace vq::stmt_test
