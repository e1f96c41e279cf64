// The other modules' routines the operations call: the operations module's
// tables and check, the credits module's working days and the journal
// routines, each by its contract.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "layouts/currency_record.h"
#include "layouts/journal_record.h"
#include "layouts/operation_records.h"
#include "layouts/operations_module_records.h"
#include "platform/host/clock.h"
#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"
#include "procedures/access_call.h"
#include "modules/credits/office_days.h"
#include "modules/journals/journal_lines.h"
#include "modules/system/catalogue.h"
#include "modules/system/rm_file.h"
#include "operations/journal_kit.h"
#include "savings/savings_kit.h"

namespace vq {
namespace {

// Calls routines of other modules by name, through access::call or host::call, and holds them to
// the results they must answer and to what they must leave untouched when they fail. StandIns
// gives the tests helpers that store configuration records and a teardown that undoes injected
// statuses and a fixed clock; JournalRoutines adds an empty journal-lines file. The common area's
// error flag outlives a single call, so a test that provokes an error clears it again before going
// on.
class StandIns : public savings::kit::SavingsRoot {
protected:
    // Injected statuses and the fixed clock do not belong to the fixture object, so left in place
    // they could reach the next test. They are undone before the base class takes down its own
    // setup.
    void TearDown() override {
        rm::clear_injections();
        host::release_clock();
        savings::kit::SavingsRoot::TearDown();
    }
    // The assertion ends this helper and not the calling test, which runs on after a failed store.
    // It can be used here because the function returns void.
    static void put(std::string_view file, fld::CBytes record) {
        std::string error;
        ASSERT_TRUE(sys::put_configuration_record('C', file, record, &error)) << error;
    }
    static operation::Record definition(const char* key9, const char* description) {
        operation::Record op;
        operation::key.set(op, key9);
        operation::description.set(op, description);
        operation::code.set(op, "05");
        operation::kind_digit.set(op, "0");
        return op;
    }
    static int opera01(int function, operation::Record& op) {
        std::array<std::uint8_t, operation::kWorkAreaSize> a1{}, a2{};
        return access::call(ca(), "OPERA01", function, op.span(), {a1, a2}, 0, -2);
    }
};

TEST_F(StandIns, Opera01FillsAFoundDefinitionAndLeavesTheAreaOnAnyMiss) {
    auto stored = definition("000109971", "ITF - RETIROS");
    put("OPERA01", stored);

    operation::Record op;
    operation::key.set(op, "000109971");
    ASSERT_EQ(opera01(rm::kGetEqual, op), rm::kOk);
    EXPECT_EQ(op.view(), stored.view());

    // The journal step presets the tax operation's description and relies on
    // it when the definition is missing, whatever the reason.
    for (int injected : {0, int{rm::kNotOpen}, int{rm::kLocked}}) {
        operation::Record preset;
        // Filling the record with 'z' makes a stray write visible: the whole area is compared with
        // its copy afterwards, not just the fields preset below.
        preset.fill('z');
        operation::key.set(preset, "000109971");
        operation::definition.set(preset, "09971");
        operation::description.set(preset, "ITF - DEPOSITOS");
        // With no injection the key becomes one that was not stored, a true miss. With an
        // injection it stays the stored key, so the injected status alone keeps the record from
        // being read.
        operation::key.set(preset, injected == 0 ? "000109999" : "000109971");
        const operation::Record before = preset;
        if (injected != 0) rm::inject_status("OPERA01.DAT", rm::kGetEqual, injected, 1);
        EXPECT_EQ(opera01(rm::kGetEqual, preset), injected == 0 ? rm::kKeyNotFound : injected);
        EXPECT_EQ(preset.view(), before.view()) << "result " << injected;
    }
}

TEST_F(StandIns, TheTableRoutinesAnswerTheRecordManagersResults) {
    auto call = [](const char* routine, int function, fld::Bytes record) {
        return access::call(ca(), routine, function, record, {}, 0, 0);
    };
    operation_counter::Record counter;
    operation_counter::key.set(counter, "00010012026");
    operation_counter::last_number.set(counter, 41);
    EXPECT_EQ(call("OPERA05", rm::kInsert, counter), rm::kOk);
    EXPECT_EQ(call("OPERA05", rm::kInsert, counter), rm::kDuplicateKey);
    // A second record that holds just the key, so the 41 checked below has to come from the file.
    operation_counter::Record read;
    operation_counter::key.set(read, "00010012026");
    ASSERT_EQ(call("OPERA05", rm::kGetEqual, read), rm::kOk);
    EXPECT_EQ(operation_counter::last_number.num(read), 41);
    operation_counter::last_number.set(read, 42);
    // The update relies on the equal read above having made this record the current one. Nothing
    // else is stored, so the next read answers end of file.
    EXPECT_EQ(call("OPERA05", rm::kUpdate, read), rm::kOk);
    EXPECT_EQ(call("OPERA05", rm::kGetNext, read), rm::kEndOfFile);
    operation_counter::key.set(read, "00010022026");
    EXPECT_EQ(call("OPERA05", rm::kGetEqual, read), rm::kKeyNotFound);
    rm::inject_status("OPERA05.DAT", rm::kGetEqual, rm::kNotOpen, 1);
    EXPECT_EQ(call("OPERA05", rm::kGetEqual, read), rm::kNotOpen);
    EXPECT_EQ(call("OPERA05", rm::kClose, read), rm::kOk);

    operation_hold::Record hold;
    operation_hold::key.set(hold, "000100502");
    operation_hold::reason.set(hold, "08");
    operation_hold::percentage.set(hold, Decimal::parse("50"));
    EXPECT_EQ(call("OPERA53", rm::kInsert, hold), rm::kOk);
    operation_hold::Record h;
    operation_hold::key.set(h, "000100502");
    ASSERT_EQ(call("OPERA53", rm::kGetEqual, h), rm::kOk);
    EXPECT_EQ(operation_hold::percentage.get(h), Decimal::parse("50"));
    // Nine key digits and two of the reason put the percentage at offset 11. It is stored with
    // three decimals: 50 is 50.000, in six digits 050000.
    EXPECT_EQ(std::string(h.view().substr(11, 6)), "050000");

    hold_days::Record days;
    hold_days::institution_code.set(days, "0001");
    hold_days::operation_reference_2.set(days, "002");
    hold_days::row_text.set(days, "CHEQUE OTRA PLAZA");
    hold_days::days.set(days, 7);
    EXPECT_EQ(call("OPERA13", rm::kInsert, days), rm::kOk);
    hold_days::Record d;
    // The key is the record's first 32 bytes and spans several fields, so it is cut from the
    // stored record together with its padding.
    hold_days::key.set(d, std::string(days.view().substr(0, 32)));
    ASSERT_EQ(call("OPERA13", rm::kGetEqual, d), rm::kOk);
    EXPECT_EQ(hold_days::days.num(d), 7);

    std::array<std::uint8_t, 10> any{};
    EXPECT_EQ(access::call(ca(), "OPERA45", rm::kClose, any, {}, 0, 0), rm::kOk);
    EXPECT_EQ(access::call(ca(), "OPERA45", rm::kGetEqual, any, {}, 0, 0), rm::kInvalidOperation);
}

TEST_F(StandIns, Operr13PassesADefinedOperationOnly) {
    put("OPERA01", definition("000103031", "CANCELACION DE CUENTA"));
    block::Record blk;
    currency::Record cur;
    std::uint8_t amount[8] = {0, 0, 0, 0, 0, 0, 0, 0x0C};
    auto check = [&](const char* key9) {
        operation::Record op = definition(key9, "");
        // Starts as "00", so the "01" and "99" expected below have to be written by the routine.
        // The return value stays 0 for a refused operation; it is 1 for a bad argument list, as
        // the last call shows.
        char status[2] = {'0', '0'};
        int rc = host::call("OPERR13", {ca().area(), call_args::area(blk.span()), call_args::area(op.span()),
                                        call_args::area(cur.span()), call_args::area(amount), call_args::area(status)});
        EXPECT_EQ(rc, 0);
        return std::string(status, 2);
    };
    EXPECT_EQ(check("000103031"), "00");
    EXPECT_EQ(check("000103032"), "01");
    // The key is the one that passed a moment ago: a definition that cannot be read gives "99", a
    // missing one "01".
    rm::inject_status("OPERA01.DAT", rm::kGetEqual, rm::kLocked, 1);
    EXPECT_EQ(check("000103031"), "99");
    EXPECT_EQ(ca::error_flag.get(ca()), "0") << "the status speaks, not the flag";

    char status[2] = {'0', '0'};
    // Three areas instead of the six passed above. This error does raise the flag, unlike a
    // refused operation.
    EXPECT_EQ(host::call("OPERR13", {ca().area(), call_args::area(blk.span()), call_args::area(status)}), 1);
    EXPECT_EQ(ca::error_flag.get(ca()), "1");
    ca::error_flag.set(ca(), "0");
}

// OCRER75's arguments as the settlement passes them.
struct DayCount {
    char start[8], result[8], days[4], mode[1], office[3];
    std::vector<std::uint8_t> work = std::vector<std::uint8_t>(credits::kWorkAreaSize, '0');
    // The result date starts out equal to the start date, so a refused call shows by the start
    // date coming back. The copies have fixed widths and leave no terminator: the dates need eight
    // characters, the day count four and the office three.
    DayCount(const char* from, const char* n, const char* off, char m = '8') {
        std::memcpy(start, from, 8);
        std::memcpy(result, from, 8);
        std::memcpy(days, n, 4);
        mode[0] = m;
        std::memcpy(office, off, 3);
    }
};

// Runs one count and cancels the routine afterwards, so that the next case starts it afresh. The
// return value is not looked at; callers check the error flag instead.
std::string moved(ca::CommonArea c, DayCount& d) {
    host::call("OCRER75", {c.area(), call_args::area(d.start), call_args::area(d.result), call_args::area(d.days),
                           call_args::area(d.mode), call_args::area(d.office), call_args::area(std::span<std::uint8_t>(d.work))});
    host::cancel("OCRER75");
    return std::string(d.result, 8);
}

TEST_F(StandIns, Ocrer75CountsTheOfficesWorkingDays) {
    credits::holiday::Record h;
    credits::holiday::institution_code.set(h, "0001");
    credits::holiday::office.set(h, "001");
    credits::holiday::date.set(h, 20260407);
    credits::holiday::description.set(h, "FERIADO LOCAL");
    put("OCREA75", h);
    // The same record is stored again under office "000", which covers every office: "003" has no
    // holiday of its own and still skips 2026-05-01.
    credits::holiday::office.set(h, "000");
    credits::holiday::date.set(h, 20260501);
    credits::holiday::description.set(h, "DIA DEL TRABAJO");
    put("OCREA75", h);

    struct Case {
        const char* start;
        const char* days;
        const char* office;
        const char* result;
    };
    // 2026-04-03 is a Friday.
    for (Case k : {Case{"20260403", "0003", "002", "20260408"},  // Monday to Wednesday
                   Case{"20260403", "0003", "001", "20260409"},  // the office's holiday on Tuesday
                   Case{"20260404", "0000", "001", "20260404"},  // zero days: the start, a Saturday
                   Case{"20260429", "0002", "003", "20260504"},  // the holiday of every office, then Monday
                   Case{"20261231", "0001", "002", "20270101"},  // into the next year
                   Case{"20260403", "0015", "002", "20260424"}}) {
        // Counting starts on the day after the start. From Wednesday 2026-04-29, Thursday is day
        // one, Friday is the holiday, the weekend is skipped and Monday 2026-05-04 is day two.
        // Fifteen days from a Friday make three full weeks. New Year's Day 2027 counts, as no
        // holiday is stored for it.
        DayCount d(k.start, k.days, k.office);
        EXPECT_EQ(moved(ca(), d), k.result) << k.start << " + " << k.days << " office " << k.office;
        EXPECT_EQ(ca::error_flag.get(ca()), "0");
    }
}

TEST_F(StandIns, Ocrer75RefusesWhatItCannotCount) {
    struct Case {
        const char* start;
        const char* days;
        char mode;
        bool inject;
    };
    // In order: a date that does not exist, mode '7' in place of '8', a day count with a letter in
    // it, and a locked holiday file. The last case has valid arguments, so the failed read is its
    // sole cause.
    for (Case k : {Case{"20260231", "0003", '8', false}, Case{"20260403", "0003", '7', false},
                   Case{"20260403", "00x3", '8', false}, Case{"20260403", "0003", '8', true}}) {
        if (k.inject) rm::inject_status("OCREA75.DAT", rm::kGetEqual, rm::kLocked, 1);
        DayCount d(k.start, k.days, "001", k.mode);
        EXPECT_EQ(moved(ca(), d), k.start) << "the result date stays as it came";
        EXPECT_EQ(ca::error_flag.get(ca()), "1") << k.start << " " << k.days << " " << k.mode;
        EXPECT_EQ(std::string(ca::message_text.get(ca()).substr(0, 8)), "OCRER75:");
        // Without this, the flag left by one case would satisfy the check of the next.
        ca::error_flag.set(ca(), "0");
    }
}

using operations_kit::JournalCall;
using operations_kit::line_of;

class JournalRoutines : public StandIns {
protected:
    // Every test starts from an empty journal-lines file.
    void SetUp() override {
        const sys::SystemFile* f = sys::find_system_file(journal_lines::kFile);
        ASSERT_EQ(rm::create(sys::file_path('C', *f), f->layout, ca()), rm::kOk);
    }
    void TearDown() override {
        // Cancelled routines start afresh in the next test, which creates its own journal-lines
        // file.
        for (const auto& o : journal_record::kOriginTable) host::cancel(o.routine);
        StandIns::TearDown();
    }
    // Gives one string per stored line, in the order of the walk. The routine name keeps its
    // padding to eight characters, hence the two blanks in "OPERA04  05 1.00".
    static std::vector<std::string> stored() {
        std::vector<std::string> out;
        journal_lines::walk('C', [&](const journal_lines::Record& l) {
            out.push_back(std::string(journal_lines::routine.get(l)) + " " +
                          std::string(journal_record::operation_code.get(journal_lines::journal_of(l))) + " " +
                          journal_record::line_amount.get(journal_lines::journal_of(l)).str());
        });
        return out;
    }
};

TEST_F(JournalRoutines, EachRoutineStoresItsLinesInTheJournalLinesFile) {
    host::fix_clock("20261231", "10111213");
    JournalCall j;
    for (const auto& o : journal_record::kOriginTable) {
        j.line = line_of("05", "10000000", 100);
        ASSERT_EQ(j.call(ca(), o.routine, rm::kInsert), 0) << o.routine;
    }
    // OPERA04 has already stored this key in the loop, so the file ends up with one line more than
    // the origin table has routines: 12 + 1 = 13.
    j.line = line_of("29", "10000000", 5);  // the same line key: kept as well
    ASSERT_EQ(j.call(ca(), "OPERA04", rm::kInsert), 0);
    auto lines = stored();
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[0], "OPERA04  05 1.00");
    EXPECT_EQ(lines[6], "OCAJA02  05 1.00");
    EXPECT_EQ(lines[12], "OPERA04  29 0.05");
    journal_lines::walk('C', [](const journal_lines::Record& l) {
        EXPECT_EQ(journal_lines::date.text(l), "20261231");
        EXPECT_EQ(journal_lines::time.text(l), "10111213");
    });
    // The routines are closed after the file has been walked, which shows that their lines can be
    // read while they are still open.
    for (const auto& o : journal_record::kOriginTable) EXPECT_EQ(j.call(ca(), o.routine, rm::kClose), 0);
}

TEST_F(JournalRoutines, ALineIsReadBackByItsKeyAndRewritten) {
    JournalCall j;
    j.line = line_of("26", "24585800", 300);
    ASSERT_EQ(j.call(ca(), "OPERA04", rm::kInsert), 0);
    // The insert does not make its line the current one; the same update succeeds below once the
    // line has been read.
    ASSERT_EQ(j.call(ca(), "OPERA04", rm::kUpdate), rm::kNoCurrentRecord) << "nothing read since the write";

    // Another routine's line with the same key is not this routine's.
    JournalCall other;
    other.line = line_of("26", "24585800", 300);
    EXPECT_EQ(other.call(ca(), "OPERA16", rm::kGetEqual), rm::kKeyNotFound);

    // The key fields match the stored line while amount and description differ, so a found line
    // has to overwrite both and a miss has to leave both alone.
    j.line = line_of("26", "24585800", 0);
    journal_record::description.set(j.line, "SE CONSERVA SI NO HAY");
    const journal_record::Record asked = j.line;
    // The time is part of the line's key, so moving it by one is enough to miss.
    journal_record::time.set(j.line, Decimal::parse("24585801"));
    const journal_record::Record missing = j.line;
    EXPECT_EQ(j.call(ca(), "OPERA04", rm::kGetEqual), rm::kKeyNotFound);
    EXPECT_EQ(j.line.view(), missing.view()) << "the area stays as it came";

    j.line = asked;
    ASSERT_EQ(j.call(ca(), "OPERA04", rm::kGetEqual), rm::kOk);
    EXPECT_EQ(journal_record::line_amount.get(j.line), Decimal(300, 2));
    EXPECT_EQ(journal_record::description.get(j.line), "DEPOSITO EN EFECTIVO     ");
    journal_record::line_amount.set(j.line, Decimal(450, 2));
    ASSERT_EQ(j.call(ca(), "OPERA04", rm::kUpdate), rm::kOk);
    // One line and not two: the update rewrites the stored line in place, 3.00 becoming 4.50.
    EXPECT_EQ(stored(), (std::vector<std::string>{"OPERA04  26 4.50"}));

    EXPECT_EQ(j.call(ca(), "OPERA04", 9), rm::kInvalidOperation);
    // An append is tried up to kAppendTries times, so the status is injected for that many
    // inserts; with fewer, a later try could succeed and hide it.
    rm::inject_status("DIARIOS", rm::kInsert, rm::kDuplicateKey, sys::RmFile::kAppendTries);
    EXPECT_EQ(j.call(ca(), "OPERA04", rm::kInsert), rm::kDuplicateKey) << "a result injected per call";
}

TEST_F(JournalRoutines, LinesOfATransactionRolledBackAreGone) {
    JournalCall j;
    j.line = line_of("05", "10000000", 100);
    ASSERT_EQ(j.call(ca(), "OPERA04", rm::kInsert), 0);
    ASSERT_EQ(rm::begin_transaction(ca()), rm::kOk);
    // Written inside the transaction, so the abort takes it back; the lines before and after it
    // stand outside and stay.
    j.line = line_of("06", "10000001", 200);
    ASSERT_EQ(j.call(ca(), "OPERA04", rm::kInsert), 0);
    ASSERT_EQ(rm::abort_transaction(ca()), rm::kOk);
    j.line = line_of("07", "10000002", 300);
    ASSERT_EQ(j.call(ca(), "OPERA04", rm::kInsert), 0);
    EXPECT_EQ(stored(), (std::vector<std::string>{"OPERA04  05 1.00", "OPERA04  07 3.00"}));
    // The third insert gets entry number 2, since the number of the aborted line is free again.
    // The counter lives in the lambda itself, which is why it is mutable.
    journal_lines::walk('C', [n = 0](const journal_lines::Record& l) mutable {
        EXPECT_EQ(journal_lines::entry_number.num(l), ++n) << "numbered without a gap";
    });
}

TEST_F(JournalRoutines, AListThatDoesNotFitIsRefused) {
    // The list holds the common area and the function but no journal line. The refusal comes
    // before anything is stored, as the empty file shows.
    char function[5] = {'0', '0', '0', '0', '2'};
    EXPECT_EQ(host::call("OPERA04", {ca().area(), call_args::area(function)}), 1);
    EXPECT_EQ(ca::error_flag.get(ca()), "1");
    ca::error_flag.set(ca(), "0");
    EXPECT_TRUE(stored().empty());
}

}  // namespace
}  // namespace vq
