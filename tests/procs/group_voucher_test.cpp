/*
 * Checks how a group of voucher lines is filled, posted to the journal and closed. Each entry
 * brings a callback that fills the shared line; post() runs the entries in order, and the close
 * then goes out with what the last line left behind. The tests read the result back from the
 * journal, and also check the common area, where the error flag, the context word and the current
 * program name are carried from step to step. A run has to be started on the Voucher before
 * anything is posted.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "modules/accounting/journal.h"
#include "modules/system/catalogue.h"
#include "platform/host/clock.h"
#include "procedures/group_voucher.h"
#include "testkit/testkit.h"

using namespace vq;

namespace {

// The parts of a journal record the tests compare, copied into strings so that they outlive the
// walk.
struct Entry {
    char kind;
    std::string routine, program, module, line;
};

class GroupVoucherTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sys::create_system_files('C'));
        // The process date is one day before the fixed clock date, so a stamp shows which of the
        // two it was taken from.
        ca::process_date.set(fx.ca(), std::int64_t{20240531});
        ca::user_number.set(fx.ca(), std::int64_t{42});
        ca::station_number.set(fx.ca(), std::int64_t{7});
        host::fix_clock("20240601", "10111213");
        v.start_run();
    }
    // The fixed clock belongs to the host and not to the fixture, so it has to be released for
    // later tests.
    void TearDown() override { host::release_clock(); }

    std::vector<Entry> journal() {
        std::vector<Entry> out;
        journal::walk('C', [&](const journal::Record& r) {
            out.push_back(Entry{journal::kind.get(r)[0], journal::routine.str(r), journal::program.str(r),
                                journal::module_code.str(r), std::string(journal::voucher_line.get(r))});
        });
        return out;
    }
    // The common starting values; each case changes a copy. Decimal(-1050, 2) is -10.50, which
    // also checks that the sign survives.
    static group_voucher::LineValues values() {
        return {.institution = "0001",
                .currency = "000",
                .offices = "001002",
                .entry_class = "D",
                .voucher_number = Decimal(123, 0),
                .ledger_account = "211101",
                .entry_kind = "1",
                .description = "CUENTAS INMOVILIZADAS",
                .amount = Decimal(-1050, 2),
                .second_description = "SEGUNDA"};
    }
    static std::string at(const voucher::Line& l, std::size_t offset, std::size_t width) {
        return std::string(l.view().substr(offset, width));
    }

    testkit::HostFixture fx;
    run::Frame frame;
    group_voucher::Voucher v;
};

TEST_F(GroupVoucherTest, TheLineCarriesTheRunsValuesInEveryField) {
    struct Case {
        const char* name;
        group_voucher::LineValues values;
        std::string text_120, code_226, definition_232;
        std::int64_t stamp_date, stamp_time;
    };
    group_voucher::LineValues dormancy = values();
    dormancy.stamp_date = group_voucher::StampDate::Process;
    group_voucher::LineValues fees = values();
    // Six digits cut the time 10111213 to 101112, dropping the last two.
    fees.time_digits = 6;
    group_voucher::LineValues capitalisation = values();
    capitalisation.text_120 = "";
    // Shorter codes are padded on the right to six characters: "   0" becomes "   0  " and "0"
    // becomes "0     ".
    capitalisation.operation_code = "   0";
    capitalisation.operation_definition = "0";
    const Case cases[] = {
        {"system stamp", values(), "0000", "003000", "000000", 20240601, 10111213},
        {"process date", dormancy, "0000", "003000", "000000", 20240531, 10111213},
        {"time to the second", fees, "0000", "003000", "000000", 20240601, 101112},
        {"blanks at 120", capitalisation, "    ", "   0  ", "0     ", 20240601, 10111213},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        voucher::Line l;
        l.fill('#');  // every byte is written
        group_voucher::fill_line(fx.ca(), l, k.values);
        // The 34 characters are institution 0001, currency 000, offices 001002, six zeros, the
        // date, the class D and voucher number 123 as 000123. The date here is the process date in
        // all cases; only the posting date further on follows the stamp setting.
        EXPECT_EQ(at(l, 0, 34), "0001000001002000000" "20240531" "D" "000123");
        EXPECT_EQ(voucher::ledger_account.str(l), "211101");
        EXPECT_EQ(at(l, 64, 5), "00001");
        EXPECT_EQ(voucher::description.str(l), "CUENTAS INMOVILIZADAS");
        EXPECT_EQ(voucher::amount.get(l), Decimal(-1050, 2));
        EXPECT_EQ(voucher::second_amount.get(l), Decimal(0, 2));
        EXPECT_EQ(at(l, 120, 4), k.text_120);
        EXPECT_EQ(at(l, 124, 27), std::string(27, '0'));
        EXPECT_EQ(at(l, 151, 30), std::string(20, ' ') + std::string(10, '0'));
        EXPECT_EQ(voucher::user_number.num(l), 42);
        EXPECT_EQ(at(l, 186, 40), std::string(17, '0') + std::string(23, ' '));
        EXPECT_EQ(at(l, 226, 12), k.code_226 + k.definition_232);
        EXPECT_EQ(voucher::second_description.str(l), "SEGUNDA");
        EXPECT_EQ(voucher::station_number.num(l), 7);
        EXPECT_EQ(voucher::posting_date.num(l), k.stamp_date);
        EXPECT_EQ(voucher::line_marker.get(l), "1");
        EXPECT_EQ(voucher::posting_time.num(l), k.stamp_time);
        EXPECT_EQ(l.view().find('#'), std::string_view::npos);
    }
    // The group's fields leave the last line's ledger account, side and amount.
    voucher::Line l;
    group_voucher::fill_line(fx.ca(), l, values());
    group_voucher::LineValues other = values();
    other.ledger_account = "999999";
    other.entry_kind = "2";
    other.amount = Decimal(1, 2);
    other.description = "OTRA";
    // Only the description is expected to change, although the other values differ too. A caller
    // can therefore refresh the group's fields without losing the line it has built.
    group_voucher::fill_group_fields(fx.ca(), l, other);
    EXPECT_EQ(voucher::ledger_account.str(l), "211101");
    EXPECT_EQ(voucher::entry_kind.get(l), "1");
    EXPECT_EQ(voucher::amount.get(l), Decimal(-1050, 2));
    EXPECT_EQ(voucher::description.str(l), "OTRA");
}

TEST_F(GroupVoucherTest, ARaisedErrorFlagEndsTheVoucherOnlyWhereTheRunSaysSo) {
    // The first line's amount is no packed number: FCONR04 refuses it.
    const auto refused = [](voucher::Line& l) { std::memset(l.bytes + voucher::amount.offset, '0', 8); };
    const auto kept = [&](voucher::Line& l) { group_voucher::fill_line(fx.ca(), l, values()); };
    const group_voucher::Entry entries[] = {{true, refused}, {true, kept}};

    // With ends_at_error_flag set, post() returns false at the refused line and leaves the journal
    // empty.
    EXPECT_FALSE(group_voucher::post(fx.ca(), frame, v, entries, {.ends_at_error_flag = true}));
    EXPECT_FALSE(ca::ok(fx.ca()));
    EXPECT_TRUE(journal().empty()) << "no second line and no close after the refused one";

    // The flag is still raised from the first run and has to be lowered, so that the second run
    // starts clean and raises it by itself.
    ca::error_flag.set(fx.ca(), "0");
    // Without the option, post() returns true even though a line was refused. A caller that needs
    // to know must look at the error flag as well.
    EXPECT_TRUE(group_voucher::post(fx.ca(), frame, v, entries));
    EXPECT_FALSE(ca::ok(fx.ca()));
    const auto j = journal();
    ASSERT_EQ(j.size(), 2u) << "the refused line is not kept; the next one and the close are";
    EXPECT_EQ(j[0].kind, 'L');
    EXPECT_EQ(j[1].kind, 'C');
}

TEST_F(GroupVoucherTest, ALineNamesItsModuleAndContextAndTheProgramIsEnteredAfterEachRoutine) {
    ca::enter_program(fx.ca(), "OAHOR57");
    std::string context_at_fill[2];
    const auto line = [&](int n, std::string_view ledger) {
        // n and ledger are captured by value because they are parameters of the outer lambda and
        // are gone by the time post() calls the inner one.
        return [&, n, ledger](voucher::Line& l) {
            context_at_fill[n] = ca::context_word.str(fx.ca());
            group_voucher::LineValues x = values();
            x.ledger_account = ledger;
            group_voucher::fill_line(fx.ca(), l, x);
        };
    };
    // The middle entry is switched off, so neither its module code nor its ledger account may
    // reach the journal. The third one alone gives a context word.
    const group_voucher::Entry entries[] = {
        {true, line(0, "211101"), "XXXX"},
        {false, line(1, "NUNCA"), "YYYY"},
        {true, line(1, ""), "OAHO", "AL REVES"},
    };
    const group_voucher::Steps steps{
        .program = "OAHOT168A",
        .before_close = [&](voucher::Line& l) { voucher::description.set(l, "CIERRE"); },
    };
    EXPECT_TRUE(group_voucher::post(fx.ca(), frame, v, entries, steps));
    const auto j = journal();
    ASSERT_EQ(j.size(), 3u) << "an entry that does not post is neither filled nor posted";
    EXPECT_EQ(j[0].module, "XXXX");
    // The program name in Steps is entered after a routine has run, so the first line still
    // carries OAHOR57 and the next one OAHOT168A.
    EXPECT_EQ(j[0].program, "OAHOR57") << "the first line posts under the program the run left";
    EXPECT_EQ(j[1].module, "OAHO");
    EXPECT_EQ(j[1].program, "OAHOT168A");
    EXPECT_EQ(context_at_fill[0], "");
    EXPECT_EQ(context_at_fill[1], "AL REVES");
    EXPECT_EQ(ca::context_word.str(fx.ca()), "") << "the line's context word is cleared after it";
    EXPECT_EQ(j[2].kind, 'C');
    EXPECT_EQ(j[2].module, "OAHO") << "the close goes with the last line's module code";
    // The description begins at position 69. before_close changes it to CIERRE, while the 69
    // characters before it are still those of the last posted line.
    EXPECT_EQ(j[2].line.substr(69, 6), "CIERRE");
    EXPECT_EQ(j[2].line.substr(0, 69), j[1].line.substr(0, 69));
    EXPECT_EQ(ca::current_program_name.str(fx.ca()), "OAHOT168A");
}

}  // namespace
