// varq-host reports: the report spool as people look at it.
//
//   varq-host reports list --root DIR
//       one line per spooled report: number and run mode, date and time of
//       its opening, pages, lines, the program that made it and its title.
//   varq-host reports show NUMBER --root DIR [--practice] [--page N]
//       the whole text of one report as it prints, page by page: "02"
//       lines after a blank line, "00" lines printed over the line before
//       (their characters fill its blanks),
//       each line whole, as the text copy holds it (the width the report
//       registered is not always the width of its lines), pages separated
//       by a form feed.  --practice shows the report of run mode 2 with that number.
//   varq-host reports holds --root DIR [--reasons 01,03,...] [session options]
//       runs the holds listing (OAHOT19) over the data root, for the hold
//       reasons given (every reason when none is given), and shows the
//       report it spooled.
//   varq-host reports scale --root DIR [--currency CCC] [--title TEXT] [session options]
//       runs the balance-range scale (OAHOT22A) of one currency (default
//       "000") and shows the report it spooled.
//   varq-host reports balances --root DIR [--option S] [--offices LIST] [--products LIST]
//                              [--currencies LIST] [session options]
//       writes the three selection files (by default every office of
//       SCONA05 and every product and currency of OAHOA01), runs the
//       balance listing (OAHOR58) over them and shows the report it spooled.
//   varq-host reports maturity --root DIR [--option T|V] [--offices LIST] [--products LIST]
//                              [--currencies LIST] [session options]
//       the same selection files, then the maturity report of the
//       fixed-term deposits (OAHOT05) and the report it spooled.
//   The listings' exit status is 1 when the program ends with its error
//   flag set (its message on standard error).
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "layouts/common_area.h"
#include "procedures/selection_files.h"
#include "procedures/access_call.h"
#include "modules/savings/file_access.h"
#include "platform/host/runtime.h"
#include "procedures/spool.h"
#include "platform/host/session.h"
#include "platform/rm/btrieve.h"
#include "tools/command.h"
#include "tools/jobs/selection_set.h"

namespace vq::tool {
namespace {

// A record-manager file opened for reading.
class Reader {
public:
    Reader(std::string_view path, std::size_t record_size) : data_(record_size, ' '), key_(255, ' ') {
        ok_ = file_.open(path) == rm::kOk;
    }
    bool ok() const { return ok_; }
    // get first, then get next; false at the end.
    bool next() {
        const int op = first_ ? rm::kGetFirst : rm::kGetNext;
        first_ = false;
        return file_.call(op, data_, key_, 0) == rm::kOk;
    }
    bool get_equal(std::string_view key) {
        std::memcpy(data_.data(), key.data(), key.size());
        return file_.call(rm::kGetEqual, data_, data_, 0) == rm::kOk;
    }
    std::span<const std::uint8_t> record() const { return data_; }

private:
    rm::File file_;
    std::vector<std::uint8_t> data_, key_;
    bool ok_ = false, first_ = true;
};

std::string header_path(const host::Session& s) {
    return std::string(1, s.options().drive) + ":\\VARQ\\SPOOL\\SPOLA01.DAT";
}

std::string trim_right(std::string s) {
    const auto end = s.find_last_not_of(' ');
    s.erase(end == std::string::npos ? 0 : end + 1);
    return s;
}

int list_reports(const host::Session& s) {
    Reader headers(header_path(s), spool::header::kSize);
    if (!headers.ok()) {
        std::fprintf(stderr, "varq-host reports: no report spool under this root\n");
        return 1;
    }
    std::printf("%-10s  %-8s %-4s %5s %7s  %-8s  %s\n", "REPORT", "DATE", "TIME", "PAGES", "LINES", "PROGRAM", "TITLE");
    while (headers.next()) {
        auto h = headers.record();
        using namespace spool::header;
        if (report_number.num(h) == 0) continue;  // a control record
        char time[5];
        std::snprintf(time, sizeof time, "%04lld", static_cast<long long>(report_time.num(h)));
        std::printf("%s.%s  %08lld %s %5lld %7lld  %-8s  %s\n", std::string(report_number.text(h)).c_str(),
                    std::string(run_mode.get(h)).c_str(), static_cast<long long>(report_date.num(h)), time,
                    static_cast<long long>(pages.num(h)), static_cast<long long>(lines.num(h)),
                    program_id.str(h).c_str(), title.str(h).c_str());
    }
    return 0;
}

// The pages of one report as they print.
std::vector<std::vector<std::string>> render(Reader& lines) {
    std::vector<std::vector<std::string>> pages;
    while (lines.next()) {
        auto l = lines.record();
        using namespace spool::line;
        std::string text(spool::line::text.get(l));
        const std::string_view cc = carriage_control.get(l);
        if (cc == "99" || pages.empty()) pages.emplace_back();
        auto& page = pages.back();
        if (cc == "00" && !page.empty()) {
            std::string& before = page.back();
            if (before.size() < text.size()) before.resize(text.size(), ' ');
            // Printed over the line before: on paper both show, so the
            // text fills the blanks and keeps what was printed first.
            for (std::size_t i = 0; i < text.size(); ++i)
                if (before[i] == ' ') before[i] = text[i];
            continue;
        }
        if (cc == "02") page.emplace_back();
        page.push_back(text);
    }
    return pages;
}

int show_report(const host::Session& s, const std::string& number, char mode, long page_wanted) {
    Reader headers(header_path(s), spool::header::kSize);
    if (!headers.ok()) {
        std::fprintf(stderr, "varq-host reports: no report spool under this root\n");
        return 1;
    }
    const std::string key = std::string("00") + mode + number;
    if (!headers.get_equal(key)) {
        std::fprintf(stderr, "varq-host reports: no report %s.%c\n", number.c_str(), mode);
        return 1;
    }
    auto h = headers.record();
    Reader lines(spool::header::lines_path.str(h), spool::line::kSize);
    if (!lines.ok()) {
        std::fprintf(stderr, "varq-host reports: the lines of report %s.%c are missing\n", number.c_str(), mode);
        return 1;
    }
    const auto pages = render(lines);
    if (page_wanted > 0 && static_cast<std::size_t>(page_wanted) > pages.size()) {
        std::fprintf(stderr, "varq-host reports: report %s.%c has %zu pages\n", number.c_str(), mode, pages.size());
        return 1;
    }
    bool first = true;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        if (page_wanted > 0 && p + 1 != static_cast<std::size_t>(page_wanted)) continue;
        if (!first) std::fputs("\f\n", stdout);
        first = false;
        for (const std::string& line : pages[p]) std::printf("%s\n", trim_right(line).c_str());
    }
    return 0;
}

// The number of the last report of run mode `mode` in the spool; empty
// when there is none.
std::string last_report(const host::Session& s, char mode) {
    Reader headers(header_path(s), spool::header::kSize);
    std::string last;
    while (headers.ok() && headers.next()) {
        auto h = headers.record();
        if (spool::header::report_number.num(h) == 0 || spool::header::run_mode.get(h)[0] != mode) continue;
        const std::string n(spool::header::report_number.text(h));
        if (n > last) last = n;
    }
    return last;
}

struct HoldsArgs {
    host::SessionOptions session;
    std::vector<std::string> reasons;
};

// Runs the report program `program` with `args` (the session's common
// area first) and shows the report it spooled; 1 when the program ends
// with its error flag set (its message on standard error) or spooled no
// report.
int run_and_show(host::Session& session, std::string_view command, std::string_view program,
                 std::initializer_list<call_args::Area> args) {
    ca::CommonArea c = session.ca();
    const char mode = session.options().run_mode;
    const std::string before = last_report(session, mode);
    const int rc = host::run_outermost(program, args);
    host::cancel(program);
    savings::close_all_files(c);
    const bool ok = rc == 0 && ca::ok(c);
    const std::string name(command);
    if (!ok) std::fprintf(stderr, "varq-host reports %s: %s\n", name.c_str(), ca::message_text.str(c).c_str());
    const std::string made = last_report(session, mode);
    if (made.empty() || made == before) {
        std::fprintf(stderr, "varq-host reports %s: no report was spooled\n", name.c_str());
        return 1;
    }
    std::fprintf(stderr, "report %s.%c\n", made.c_str(), mode);
    const int shown = show_report(session, made, mode, 0);
    return ok ? shown : 1;
}

int holds_listing(HoldsArgs& a) {
    finish_session(a.session);
    host::Session session(a.session);
    std::string selection(100, ' ');
    if (a.reasons.empty()) selection[99] = 'X';
    for (const std::string& r : a.reasons) selection[static_cast<std::size_t>(std::stoi(r) - 1)] = 'X';
    return run_and_show(session, "holds", "OAHOT19",
                        {session.area(), call_args::Area{reinterpret_cast<std::uint8_t*>(selection.data()), 100}});
}

struct ScaleArgs {
    host::SessionOptions session;
    std::string currency = "000";
    std::string title;
};

struct BalancesArgs {
    host::SessionOptions session;
    std::string option;
    std::string offices, products, currencies;  // comma-separated codes
};

int run_scale(ScaleArgs& a) {
    finish_session(a.session);
    host::Session session(a.session);
    char selection[27];
    std::memset(selection, ' ', sizeof selection);
    std::memcpy(selection + 4, a.currency.data(), 3);
    std::memcpy(selection + 7, a.title.data(), std::min<std::size_t>(20, a.title.size()));
    return run_and_show(session, "scale", "OAHOT22A", {session.area(), call_args::area(selection)});
}

// Writes the three selection files as the menu does (an option left out
// chooses every code) into `set`; false, with the reason on standard
// error, when one cannot be written.
bool write_selections(ca::CommonArea c, const char* command, const std::string& offices,
                      const std::string& products, const std::string& currencies, jobs::SelectionSet& set) {
    std::string error;
    if (set.write(c, codes_of(offices), codes_of(products), codes_of(currencies), error)) return true;
    std::fprintf(stderr, "varq-host reports %s: %s\n", command, error.c_str());
    return false;
}

int run_balances(BalancesArgs& a) {
    finish_session(a.session);
    host::Session session(a.session);
    ca::CommonArea c = session.ca();
    jobs::SelectionSet files(selection::kListingNameSize);
    if (!write_selections(c, "balances", a.offices, a.products, a.currencies, files)) return 1;
    char option = a.option.empty() ? ' ' : a.option[0];
    return run_and_show(session, "balances", "OAHOR58",
                        {session.area(), call_args::Area{reinterpret_cast<std::uint8_t*>(&option), 1}, files.offices(),
                         files.products(), files.currencies()});
}

struct MaturityArgs {
    host::SessionOptions session;
    std::string option;
    std::string offices, products, currencies;  // comma-separated codes
};

// The maturity report as the menu runs it: the selection files, then
// OAHOT05 with their names (250 characters each) and the option.
int run_maturity(MaturityArgs& a) {
    finish_session(a.session);
    host::Session session(a.session);
    ca::CommonArea c = session.ca();
    jobs::SelectionSet files(selection::kMaturityNameSize);
    if (!write_selections(c, "maturity", a.offices, a.products, a.currencies, files)) return 1;
    char option = a.option.empty() ? ' ' : a.option[0];
    return run_and_show(session, "maturity", "OAHOT05",
                        {session.area(), files.offices(), files.products(), files.currencies(),
                         call_args::Area{reinterpret_cast<std::uint8_t*>(&option), 1}});
}

struct ReportsArgs {
    std::string root;
    bool practice = false;
    std::string number;
    long page = 0;
};

host::SessionOptions session_of(const ReportsArgs& a) {
    host::SessionOptions so;
    so.data_root = std::filesystem::absolute(a.root);
    so.run_mode = a.practice ? '2' : '1';
    return so;
}

void add_reports(Commands& commands) {
    auto a = std::make_shared<ReportsArgs>();
    CLI::App* reports = commands.add("reports", "the spooled reports, and one report's text page by page");
    reports->require_subcommand(1);

    CLI::App* list = commands.add("list", "one line per spooled report", reports);
    add_root_option(*list, a->root);
    commands.on_run(list, [a] {
        host::Session session(session_of(*a));
        return list_reports(session);
    });

    CLI::App* show = commands.add("show", "the whole text of one report as it prints", reports);
    show->add_option("NUMBER", a->number, "the report's number")
        ->required()
        ->check(digits_up_to(8, "a report number of up to 8 digits"));
    add_root_option(*show, a->root);
    show->add_flag("--practice", a->practice, "the report of run mode 2 with that number");
    show->add_option("--page", a->page, "only this page")
        ->type_name("N")
        ->check(digits_in_range(1, 999'999, "a page number from 1"));
    commands.on_run(show, [a] {
        host::Session session(session_of(*a));
        const std::string& n = a->number;
        return show_report(session, std::string(8 - std::min<std::size_t>(n.size(), 8), '0') + n,
                           session.options().run_mode, a->page);
    });

    auto h = std::make_shared<HoldsArgs>();
    CLI::App* holds = commands.add("holds", "run the holds listing and show the report it spooled", reports);
    add_session_options(*holds, h->session);
    holds->add_option("--reasons", h->reasons, "the hold reasons to list, 01 to 99 (every reason when none)")
        ->delimiter(',')
        ->check(digits_in_range(1, 99, "a hold reason from 01 to 99"));
    commands.on_run(holds, [h] { return holds_listing(*h); });

    auto scale = std::make_shared<ScaleArgs>();
    CLI::App* s = commands.add("scale", "run the balance-range scale OAHOT22A of one currency", reports);
    add_session_options(*s, scale->session);
    s->add_option("--currency", scale->currency, "the accounts' currency (default 000)")
        ->type_name("CCC")
        ->check(code(3));
    s->add_option("--title", scale->title, "a sub-title of up to 20 characters for the title line")
        ->check(text_up_to(20));
    commands.on_run(s, [scale] { return run_scale(*scale); });

    auto balances = std::make_shared<BalancesArgs>();
    CLI::App* b =
        commands.add("balances", "run the balance listing OAHOR58 over selection files it writes first", reports);
    add_session_options(*b, balances->session);
    b->add_option("--option", balances->option, "S: detail lines only for the accounts that moved on the process date")
        ->check(one_of({"S"}));
    b->add_option("--offices", balances->offices, "offices to list (default every office)")
        ->type_name("LIST")
        ->check(code_list(3));
    b->add_option("--products", balances->products, "products to list (default every product)")
        ->type_name("LIST")
        ->check(code_list(3));
    b->add_option("--currencies", balances->currencies, "currencies to list (default every currency)")
        ->type_name("LIST")
        ->check(code_list(3));
    commands.on_run(b, [balances] { return run_balances(*balances); });

    auto maturity = std::make_shared<MaturityArgs>();
    CLI::App* m = commands.add(
        "maturity", "run the maturity report OAHOT05 of the fixed-term deposits over selection files it writes first",
        reports);
    add_session_options(*m, maturity->session);
    m->add_option("--option", maturity->option,
                  "T: every deposit; V: every deposit matured before the process date (default: those matured "
                  "before it in the process month)")
        ->check(CLI::IsMember({"T", "V"}));
    m->add_option("--offices", maturity->offices, "offices to list (default every office)")
        ->type_name("LIST")
        ->check(code_list(3));
    m->add_option("--products", maturity->products, "products to list (default every product)")
        ->type_name("LIST")
        ->check(code_list(3));
    m->add_option("--currencies", maturity->currencies, "currencies to list (default every currency)")
        ->type_name("LIST")
        ->check(code_list(3));
    commands.on_run(m, [maturity] { return run_maturity(*maturity); });
}

}  // namespace
}  // namespace vq::tool

VQ_COMMAND(reports, vq::tool::add_reports)
