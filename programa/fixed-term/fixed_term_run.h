// What the two fixed-term daily-close runs that post interest (the periodic
// interest credit OAHOT152A and the renewal OAHOT153A) do alike: the
// records they read for a group of accounts and post with, the control
// breaks of their reports, the group and run totals, and the posting of one
// operation on one account through the chain OAHOR04 -> OAHOR05 -> hold
// totals -> OAHOR104.
//
// What it promises
//   * `Breaks::take` compares an account with the held keys in the runs'
//     order (institution, class key, office, product, currency) and, at
//     each change, closes the totals first (the caller's `totals`), holds
//     the new key, reads the group's records into `Areas` (class, office,
//     currency: each preset so that a missing record leaves a known value;
//     no result is tested) and marks the headings as due.
//   * `Totals` and `close_group`/`close_run`: a group line is printed only
//     when one of its three amounts is not zero; the group then goes into
//     the run's totals and is cleared.  The run line likewise, then the run
//     is cleared.
//   * `Posting` is one run's call: every failure it meets ends as the error
//     flag '1' with a message naming the run, the routine, the function,
//     the status and the account (procedures/failure.h).  `post` calls the
//     three programs, each released after its call and followed by the
//     run's own name in the current program name; a flag other than '0'
//     after one of them stops the chain with that program's message.  The
//     programs join the record-manager transaction the run holds open.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "layouts/account_record.h"
#include "layouts/common_area.h"
#include "layouts/currency_record.h"
#include "layouts/decimal.h"
#include "layouts/operation_records.h"
#include "layouts/pending_operation_record.h"
#include "layouts/product_records.h"
#include "layouts/system_records.h"
#include "layouts/schedule_record.h"
#include "procedures/holds.h"
#include "procedures/integra_log.h"
#include "procedures/interest_call.h"
#include "procedures/run_frame.h"
#include "procedures/run_listing.h"
#include "procedures/spool.h"
#include "procedures/transaction.h"

namespace vq::fixedterm {

// A group's count of lines and its three sums.
struct Totals {
    std::int64_t count = 0;  // 9(4)
    Decimal capital{0, 2}, interest{0, 2}, new_balance{0, 2};
    bool all_zero() const { return capital.is_zero() && interest.is_zero() && new_balance.is_zero(); }
};

template <class Print>
void close_group(Totals& group, Totals& run, Print print) {
    if (!group.all_zero()) print(group);
    run.count = (run.count + group.count) % 10000;
    run.capital += group.capital;
    run.interest += group.interest;
    run.new_balance += group.new_balance;
    group = Totals{};
}

template <class Print>
void close_run(Totals& run, Print print) {
    if (!run.all_zero()) print(run);
    run = Totals{};
}

// The heading texts a run builds once at start-up: the process date as
// dd/mm/yyyy, the start time as hh:mm with a leading zero of the hour shown
// blank, and the title's day, month name and year.
struct HeadingTexts {
    std::string date, time, day, month, year;
    void build(std::string_view process_date, const run::Frame& f);
};

// The open interest of an account's schedule rows: over the rows due by
// `process_date` (every row with `every_row`), what the open rows ("1" or
// lower) accrued and have not settled, summed with its sign; `rows` counts
// the rows taken.  A read that ends the walk is no error.
Decimal open_interest(ca::CommonArea c, run::Frame& f, schedule::Record& row, std::string_view account_key,
                      std::string_view process_date, bool every_row, std::int64_t* rows = nullptr);

// A run's report: its lines through the spool with the page control of the
// listings (headings first when due; a line past the page length makes
// them due again).  With `hold` the lines are held and reach the spool at
// `flush`, all of them in one record-manager transaction, so that a run
// that prints only what it has committed pays one commit per batch of
// lines instead of one per line.
struct RunReport {
    spool::Report report;
    listing::Pages pages;
    bool hold = false;
    listing::HeldLines held;

    template <class Headings>
    void print(ca::CommonArea c, run::Frame& f, std::string_view control, std::string_view text, Headings headings) {
        if (pages.heading_needed) headings();
        write(c, f, control, text);
        pages.count_line();
        if (pages.past_page_length(c)) pages.heading_needed = true;
    }
    void write(ca::CommonArea c, run::Frame& f, std::string_view control, std::string_view text) {
        if (hold)
            held.add(control, text);
        else
            spool::write_line(c, f, report, control, text);
    }
    // The held lines written; called with no account's transaction open.
    void flush(ca::CommonArea c, run::Frame& f, std::string_view program) { held.print(c, f, report, program); }
    // A page's heading lines, the page number counted first; the line count
    // then stands after them.
    void heading(ca::CommonArea c, run::Frame& f,
                 std::initializer_list<std::pair<std::string_view, std::string_view>> lines);
};

// The records of a group and of one posting, with their key areas.
struct Areas {
    product::Record product;
    std::uint8_t product_key[product::kKeySize];
    product_class::Record group_class;  // the class of the group in hand
    std::uint8_t class_key[product_class::kKeyAreaSize];
    office::Record office;
    std::uint8_t office_key[office::kKeyAreaSize];
    currency::Record currency;
    std::uint8_t currency_key[currency::kKeyAreaSize];
    operation::Record operation;
    std::uint8_t operation_areas[2][operation::kWorkAreaSize];
    block::Record block;
    hold_parameter::Record hold_parameters;
    pending::Record row;
    holds::HoldArea hold_area;

    Areas();
    // The close-down's entries of these files.
    run::FileToClose product_file();
    run::FileToClose class_file();
    run::FileToClose office_file();
    run::FileToClose currency_file();
    run::FileToClose operation_file();
};

// The held keys of the control breaks and the texts they put in the
// headings.
struct Breaks {
    std::string institution;  // the run's institution: another one closes the totals
    std::string class_key = "0000000", office = "000", product = "000", currency = "9999";
    std::string class_description = std::string(30, ' ');
    std::string currency_name = std::string(20, ' ');

    // The breaks of account `a`; `records_of` is the institution under which
    // the group's office and currency are read.
    template <class CloseTotals>
    void take(ca::CommonArea c, run::Frame& f, Areas& r, fld::CBytes a, std::string_view records_of,
              bool& headings_due, CloseTotals totals);

private:
    void read_group_class(ca::CommonArea c, run::Frame& f, Areas& r, fld::CBytes a);
    void read_office(ca::CommonArea c, run::Frame& f, Areas& r, std::string_view records_of);
    void read_currency(ca::CommonArea c, run::Frame& f, Areas& r, std::string_view records_of);
};

// The product-class record of an account's product, its class preset to
// "01" and its description to the key, so that a missing record selects
// nothing; the result.
int read_class(ca::CommonArea c, run::Frame& f, Areas& r, product_class::Record& pc, fld::CBytes account);

// One run's posting steps.
class Posting {
public:
    Posting(ca::CommonArea c, run::Frame& f, Areas& r, std::string_view program) : c_(c), f_(f), r_(r), program_(program) {}

    // Flag '1' with the message; false, so a step can end with it.
    bool failed(std::string_view routine, int function, int status, fld::CBytes account) const;

    // The product record of the account (institution, product, currency);
    // the result.
    int read_product(fld::CBytes account);
    // The operation's definition from OPERA01 by institution, definition
    // and variant; the result.
    int read_operation(std::string_view institution, std::string_view definition, std::string_view variant);
    // The OPERATION-BLOCK of the definition read: office `operating_office`,
    // the office record's code and name, every amount zero but the one at
    // 0xcc (`balance`), origin 'V', batch marker 'B'.
    void build_block(std::string_view operating_office, const Decimal& balance);
    // A pending row of the account for the posting; false (flag set) when
    // the insert fails.
    bool insert_row(fld::CBytes account, std::string_view type, std::string_view digit, const Decimal& amount);
    // The product parameters (OAHOA47) by institution, product, currency,
    // the switch preset "N" and set back to "N" once expired before
    // `process_date`.
    void read_hold_parameters(std::string_view key10, std::string_view process_date, int mode);
    // OAHOR04, OAHOR05, the account's hold totals and OAHOR104 for account
    // `a` of class `pc`; false when one failed (flag '1').
    bool post(account::Record& a, product_class::Record& pc);
    // The interest engine for the account with the run's items; false when
    // it set the flag (its message stays).
    bool engine(account::Record& a, product_class::Record& pc, interest_call::WorkAmount& work, std::uint8_t (&mode)[2],
                std::uint8_t (&item)[2]);
    // The account's last-update stamps: user and station numbers, the
    // system time, "1" and `date`.
    void stamp(account::Record& a, const Decimal& date);
    // The pending file emptied; false (flag set) when a read or delete fails.
    bool empty_pending(fld::CBytes account);

    // The account's record-manager transaction.
    bool begin(tx::Unit& unit, bool& open, fld::CBytes account);
    // Committed when `kept` and the flag is '0' (true); rolled back otherwise.
    bool end(tx::Unit& unit, bool& open, bool kept, fld::CBytes account);
    // At close-down: the report closed, then (after the caller's files) the
    // pending file and the image log closed, the INTEGRA5 switch blanked
    // and the run's end; an account left open by a thrown error rolled back.
    void close_report(tx::Unit& unit, bool& open, RunReport& report);
    int finish(integra::Log& log, int pending_key_number);

private:
    bool call_step(std::string_view program, const parameter_set::ParameterSet& p);

    ca::CommonArea c_;
    run::Frame& f_;
    Areas& r_;
    std::string_view program_;
};

template <class CloseTotals>
void Breaks::take(ca::CommonArea c, run::Frame& f, Areas& r, fld::CBytes a, std::string_view records_of,
                  bool& headings_due, CloseTotals totals) {
    if (!account::institution.equals(a, institution)) {
        totals();
        class_key = "0000000";
    }
    const std::string key = std::string(account::institution.get(a)) + std::string(account::product.get(a));
    if (key != class_key) {
        totals();
        class_key = key;
        office = product = "000";
        currency = "9999";
        headings_due = true;
        read_group_class(c, f, r, a);
    }
    if (!account::office.equals(a, office)) {
        totals();
        office = std::string(account::office.get(a));
        read_office(c, f, r, records_of);
        product = "000";
        headings_due = true;
        currency = "9999";
    }
    if (!account::product.equals(a, product)) {
        totals();
        product = std::string(account::product.get(a));
        headings_due = true;
        currency = "9999";
    }
    const std::string currency_key = "0" + std::string(account::currency.get(a));
    if (currency_key != currency) {
        totals();
        currency = currency_key;
        headings_due = true;
        read_currency(c, f, r, records_of);
    }
}

}  // namespace vq::fixedterm
