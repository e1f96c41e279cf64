// OAHOR244 over a fresh data root: the plan file of an account's rows with
// the interest to maturity, for a fixed-term and a savings class, the plan
// file kept across calls, the process dates put back, and the failures
// that leave the plan out.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "interest/fixed_term_kit.h"
#include "layouts/common_area.h"
#include "platform/host/indexed_file.h"
#include "platform/host/paths.h"
#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"
#include "procedures/integra_log.h"
#include "schedule_rows_kit.h"

using namespace vq;
using namespace vq::fixedterm_kit;

namespace {

// The plan file that plan(), plan_path() and plan_rows() use when no other name is given.
constexpr const char* kPlan = "C:\\VARQ\\exportar\\PLAN244.DAT";
// The layout must agree with a schedule row: 100 bytes, with the key in the first 29, which are
// the 21-byte account key followed by the 8-digit due date. One account therefore has at most one
// plan row for a due date.
constexpr host::IndexedFile::Definition kPlanFile{100, 0, 29, true};

// Runs OAHOR244 on the fixture's product, account and class. The outcome is read from four places:
// the error flag and message in the common area, the interest in the account, the schedule rows,
// and the plan file opened separately.
class SchedulePlan : public FixedTermTest {
protected:
    SchedulePlan() {
        // Quarterly rows by the closed formula: 90 days of 10,000.00 at 5 %
        // on a 365-day base earn 124.04 each.
        ca::set_context(c(), "1");
        // Together with kQuarters this makes the first due date 2024-04-01. The second process
        // date is set one day before the process date 2024-07-15, so dates_put_back() would notice
        // if the two were exchanged.
        account::next_period_end_date.set(account, std::int64_t{20240401});
        ca::second_process_date.set(c(), std::int64_t{20240714});
    }
    // Injected statuses outlive the call they were meant for. The write-failure test does not
    // clear its own, so they are removed here before another test runs.
    ~SchedulePlan() override { host::clear_indexed_injections(); }

    // The name travels as a 42-byte item padded with blanks, so an empty name arrives as 42 blanks
    // and a longer one would be cut. The account is passed by its own bytes, which is how the
    // interest comes back to the fixture. The tests judge the call by the error flag, not by the
    // return code.
    int plan(std::string_view name = kPlan) {
        std::string item(name);
        item.resize(42, ' ');
        const int rc = host::call("OAHOR244", {c().area(), call_args::area(product.bytes), call_args::area(account.bytes),
                                               call_args::area(product_class.bytes),
                                               call_args::Area{reinterpret_cast<std::uint8_t*>(item.data()), 42}});
        host::cancel("OAHOR244");
        return rc;
    }
    // The result of resolve_path is dereferenced unchecked, so the name must be one that resolves.
    // The name test looks for the file of its ".." path through root() instead.
    std::filesystem::path plan_path(std::string_view name = kPlan) { return *host::resolve_path(name); }
    // The plan file's rows in key order; none when it cannot be opened.
    std::vector<schedule::Record> plan_rows(std::string_view name = kPlan) {
        std::vector<schedule::Record> out;
        host::IndexedFile f(kPlanFile);
        // A file that cannot be opened and a file without rows both give an empty vector, and
        // reading ends at the first status other than "00". Tests that expect rows therefore
        // compare the count or the whole list.
        if (!(f.open(name, host::IndexedFile::Mode::Input) == "00")) return out;
        schedule::Record r;
        while (f.read_next(r.span()) == "00") out.push_back(r);
        return out;
    }
    std::vector<std::string> interests(const std::vector<schedule::Record>& rows) {
        std::vector<std::string> out;
        for (const schedule::Record& r : rows) out.push_back(schedule::period_interest.get(r).str());
        return out;
    }
    // Called after successful and failed calls alike, since the dates must be restored on either
    // way out.
    void dates_put_back() {
        EXPECT_EQ(ca::process_date.num(c()), 20240715);
        EXPECT_EQ(ca::second_process_date.num(c()), 20240714);
    }
};

// Steps of 90 days from 2024-04-01: 06-30, 09-28 and 12-27. The last one is the maturity date used
// for the other class.
const std::vector<std::int64_t> kQuarters{20240401, 20240630, 20240928, 20241227};
// Four periods of 124.04 add up to the 496.16 expected in the account.
const std::vector<std::string> kFivePercent{"124.04", "124.04", "124.04", "124.04"};

TEST_F(SchedulePlan, AFixedTermPlanCarriesThePeriodInterestToMaturity) {
    ca::log_selector.set(c(), "1");
    // Its due date 2023-04-01 must disappear, which shows that the call replaces the schedule
    // instead of adding to it.
    add_rows({{20230101, 20230401}});  // a row of an earlier term
    plan();
    ASSERT_TRUE(flag_ok()) << message();
    EXPECT_EQ(due_dates(c(), kAccountKey), kQuarters);
    EXPECT_EQ(interest().str(), "496.16") << "the interest to maturity comes back in the account";

    const auto rows = rows_of(c(), kAccountKey);
    const auto planned = plan_rows();
    // The sizes must be equal before the loop below indexes both lists with the same i.
    ASSERT_EQ(planned.size(), rows.size());
    EXPECT_EQ(interests(planned), kFivePercent);
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(planned[i].view(), rows[i].view()) << "copied unchanged";

    dates_put_back();
    // OAHOR209 appears because it is called for the interest. There is no entry for OAHOR210, and
    // the insert images below carry OAHOR244 as their program: the rebuild runs under the caller's
    // name.
    EXPECT_EQ(run_log_names(), (std::vector<std::string>{"Oahor209", "Oahor244"}));
    EXPECT_EQ(ca::current_program_name.get(c()), "Oahor244" + std::string(27, ' '));
    std::size_t inserts = 0;
    // Only kind "00", the inserts, is counted, one for each of the four quarters. Images of
    // another kind, such as those of rows rewritten with their interest, are passed over.
    for (const std::string& image : images(c()))
        if (image.substr(integra::change_kind.offset, 2) == "00") {
            ++inserts;
            EXPECT_EQ(image.substr(integra::program_id.offset, 10), "OAHOR244  ");
        }
    EXPECT_EQ(inserts, 4u);
}

TEST_F(SchedulePlan, AnotherClassHasItsInterestInTheAccountAndZeroInTheRows) {
    product = rate_product;  // calculation kind '1': OAHOR141
    product_class::product_class.set(product_class, "01");

    // What OAHOR141 gives for this account as of the maturity date, and as
    // of the process date.
    auto accrued_as_of = [&](std::int64_t date) {
        // OAHOR141 works on a copy, so the account given to plan() later is still untouched. The
        // work item is a packed zero, whose last byte needs the sign nibble C.
        account::Record copy = account;
        std::uint8_t work[8] = {0, 0, 0, 0, 0, 0, 0, 0x0C};
        ca::process_date.set(c(), date);
        host::call("OAHOR141", {c().area(), call_args::area(product.bytes), call_args::area(copy.bytes),
                                call_args::area(product_class.bytes), call_args::area(work)});
        host::cancel("OAHOR141");
        // The process date has to be put back here, because plan() and dates_put_back() below both
        // start from 2024-07-15.
        ca::process_date.set(c(), std::int64_t{20240715});
        return account::accrued_interest.get(copy).str();
    };
    const std::string to_maturity = accrued_as_of(20241227);
    // If both dates gave the same interest, the comparison after plan() could not show that the
    // maturity date was used.
    ASSERT_NE(to_maturity, accrued_as_of(20240715)) << "the fixture must tell the two dates apart";
    ASSERT_TRUE(flag_ok()) << message();

    plan();
    ASSERT_TRUE(flag_ok()) << message();
    EXPECT_EQ(interest().str(), to_maturity);
    EXPECT_EQ(interests(plan_rows()), (std::vector<std::string>{"0.00", "0.00", "0.00", "0.00"}));
    dates_put_back();
}

TEST_F(SchedulePlan, TheSamePlanFileTwiceKeepsTheFirstCallsRows) {
    plan();
    ASSERT_TRUE(flag_ok()) << message();
    // The new rate changes the interest but not the due dates, so the second call produces the
    // same four plan keys. The plan file keeps the rows it holds under those keys, while the
    // schedule is rebuilt at 6 %.
    account::account_rate.set(account, Decimal::parse("6.00000"));
    plan();
    ASSERT_TRUE(flag_ok()) << message() << ": a row the file holds is no failure";
    const auto rows = rows_of(c(), kAccountKey);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_NE(schedule::period_interest.get(rows[0]).str(), "124.04") << "the schedule has the second call's rows";
    EXPECT_EQ(interests(plan_rows()), kFivePercent) << "the plan keeps the first call's";
}

TEST_F(SchedulePlan, AFailedInterestOrRebuildLeavesThePlanOutAndTheScheduleAsItWas) {
    struct Case {
        int op;
        const char* message_start;
        // Starting from 1.23, the field tells whether the interest step was reached: 0.00 after
        // OAHOR209 failed, 1.23 still when the insert failed before it.
        const char* interest;  // the account's interest field afterwards
    } cases[] = {
        // OAHOR209 cannot rewrite a row: its message, no plan.
        {rm::kUpdate, "OAHOR209: ", "0.00"},
        // The rebuild cannot insert: no interest call, no plan.
        {rm::kInsert, "OAHOR244: OAHOA87 funcion 00002 resultado 2 en la cuenta ", "1.23"},
    };
    // Added once for both cases: the second pass finds this row only because the first failed call
    // was undone.
    add_rows({{20230101, 20230401}});  // the account's schedule before the call
    for (const Case& k : cases) {
        SCOPED_TRACE(k.message_start);
        ca::error_flag.set(c(), "0");
        account::accrued_interest.set(account, Decimal::parse("1.23"));
        rm::inject_status("OAHOA87", k.op, rm::kIoError, 1);
        plan();
        // Cleared before the checks, since due_dates() reads the same OAHOA87 file.
        rm::clear_injections();
        EXPECT_FALSE(flag_ok());
        // Only the start is compared, because the rest of the text varies with the account or the
        // failure.
        EXPECT_EQ(message().rfind(k.message_start, 0), 0u) << message();
        EXPECT_EQ(interest().str(), k.interest);
        EXPECT_FALSE(std::filesystem::exists(plan_path())) << "no plan over half a schedule";
        EXPECT_EQ(due_dates(c(), kAccountKey), std::vector<std::int64_t>{20230401}) << "the call is undone";
        dates_put_back();
    }
}

TEST_F(SchedulePlan, ThePlanFileNameIsCheckedAndStaysUnderTheDataRoot) {
    const std::string account_file = "C:\\VARQ\\DATOS\\OAHOA02.DAT";
    const auto account_file_before = testkit::records(account_file, account::kSize, c());
    // Names fail at two stages. A blank name or one that climbs out with ".." is refused first,
    // and the old row 2023-04-01 stays. A name that fails on opening (35 for a missing file, 39
    // for a conflicting layout) is found out after the rebuild, and the new schedule is kept
    // although the flag is set.
    struct Case {
        const char* name;
        const char* message;  // empty: the plan is written
        bool rebuilt;
    } cases[] = {
        {"", "OAHOR244: falta el nombre del archivo del plan", false},
        {"C:\\VARQ\\..\\..\\PLAN244.DAT", "OAHOR244: nombre de archivo del plan no permitido \"C:\\VARQ\\..\\..\\PLAN244.DAT\"",
         false},
        {"C:\\NOEXISTE\\PLAN244.DAT",
         "OAHOR244: no se pudo abrir el archivo del plan \"C:\\NOEXISTE\\PLAN244.DAT\" (estado 35)", true},
        {"C:\\VARQ\\DATOS\\OAHOA02.DAT",
         "OAHOR244: no se pudo abrir el archivo del plan \"C:\\VARQ\\DATOS\\OAHOA02.DAT\" (estado 39)", true},
        {"C:\\VARQ\\EXPORTAR\\NAMED.DAT", "", true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A previous pass may have left the four quarters, so the schedule is brought back to the
        // single old row that `rebuilt` is judged against.
        for (std::int64_t due : due_dates(c(), kAccountKey)) delete_row(due);
        add_row({20230101, 20230401});
        ca::error_flag.set(c(), "0");
        ca::message_text.set(c(), "");
        plan(k.name);  // blank-padded to 42 by the call
        EXPECT_EQ(message(), k.message);
        EXPECT_EQ(flag_ok(), std::string(k.message).empty());
        if (!k.rebuilt) {
            EXPECT_EQ(ca::message_program_name.get(c()), "Oahor244        ");
        }
        EXPECT_EQ(due_dates(c(), kAccountKey),
                  k.rebuilt ? kQuarters : std::vector<std::int64_t>{20230401})
            << "a refused name is refused before any work";
        dates_put_back();
    }
    EXPECT_EQ(plan_rows("C:\\VARQ\\EXPORTAR\\NAMED.DAT").size(), 4u) << "named without its trailing blanks";
    EXPECT_FALSE(std::filesystem::exists(root() / "NOEXISTE"));
    // This is where the name with two ".." steps would have put its file.
    EXPECT_FALSE(std::filesystem::exists(root().parent_path() / "PLAN244.DAT"));
    EXPECT_EQ(testkit::records(account_file, account::kSize, c()), account_file_before)
        << "another kind of file is never touched";
    EXPECT_FALSE(std::filesystem::exists(*host::resolve_path(account_file))) << "nor shadowed by a plan file";
}

TEST_F(SchedulePlan, APlanFileThatCannotBeWrittenSetsTheFlag) {
    // Status 30 is a permanent error on the write. The open still succeeds, so this reaches a
    // later point than the statuses 35 and 39 of the name test.
    host::inject_indexed_status("PLAN244", host::IndexedOp::Write, host::FileStatus{"30"});
    plan();
    EXPECT_FALSE(flag_ok());
    EXPECT_EQ(message(), std::string("OAHOR244: no se pudo grabar en el archivo del plan \"") + kPlan + "\" (estado 30)");
    EXPECT_TRUE(plan_rows().empty()) << "the walk stops at the failure";
    dates_put_back();
}

}  // namespace
