// The library loads, calls and releases the shared procedures ask of the
// host, and the key number the spool opens its lines file with: what a
// look at the files alone cannot show.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "procedures/catalogue_lookup.h"
#include "procedures/voucher_posting.h"
#include "platform/host/clock.h"
#include "platform/rm/btrieve.h"
#include "modules/system/catalogue.h"
#include "procs_kit.h"
#include "spool_kit.h"
#include "testkit/testkit.h"

using namespace vq;

namespace {

// Records every load, call and CANCEL as "load NAME", "call NAME" and
// "cancel NAME", the name exactly as the caller gave it.
class HostTrace {
public:
    // The callback holds this object's address, so recording starts here and lasts until the
    // destructor takes the callback away. Events are appended as they happen, so comparing the
    // whole vector checks their order as well as their names.
    HostTrace() {
        host::set_observer([this](host::Event e, std::string_view name) {
            // An event that is neither Load nor Call is written down as a cancel.
            const char* what = e == host::Event::Load ? "load " : e == host::Event::Call ? "call " : "cancel ";
            events.push_back(what + std::string(name));
        });
    }
    ~HostTrace() { host::set_observer({}); }
    // A copy would have no callback of its own, and its destructor would stop the recording of the
    // trace it was copied from.
    HostTrace(const HostTrace&) = delete;
    HostTrace& operator=(const HostTrace&) = delete;

    std::vector<std::string> events;
};

// Keeps the order of the list, so a library loaded out of turn fails the comparison.
std::vector<std::string> loads_of(std::span<const std::string_view> libraries) {
    std::vector<std::string> out;
    for (std::string_view lib : libraries) out.push_back("load " + std::string(lib));
    return out;
}

void append(std::vector<std::string>& to, const std::vector<std::string>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// ---- catalogue look-up ------------------------------------------------

class LookupSequenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sys::create_system_files('C'));
        // This setting lives outside the fixture, so TearDown must put the default back or later
        // tests would run with these limits.
        direct::lock_wait() = direct::LockWait{5, 1, 2};
        ca::current_program_name.set(fx.ca(), "OAHOR88");
    }
    void TearDown() override {
        // An injected status that a failed test left unused would otherwise answer a read in the
        // next test.
        rm::clear_injections();
        direct::lock_wait() = direct::LockWait{};
    }

    testkit::HostFixture fx;
    run::Frame frame;
    catalogue_lookup::Lookup out;
};

// Builds the expected trace of each case from its flags and compares it whole. OCREA01 with two
// locked reads gives 1 system load, 3 passes of 11 credit loads and a SCONA02 call, then the
// Sconr995 call and cancel: 39 events. FCONA01 with one locked read gives 1 load, 2 SCONA02 calls
// and two call and cancel pairs: 7 events.
TEST_F(LookupSequenceTest, LoadsCallsAndReleasesFollowTheLabel) {
    struct Case {
        const char* label;  // as the caller gives it
        int locked_reads;   // catalogue reads answered 84 before the real one
        bool credit;        // the 11 credit-module libraries before each read
        bool fcon;          // the record goes to Sconr991
    };
    const Case cases[] = {
        {"SPOLA02 ", 0, false, false},
        {"OCREA01 ", 0, true, false},
        {"OCREA01 ", 2, true, false},
        {"ocrea01 ", 1, true, false},  // upper-cased before the test
        {"FCONA01 ", 0, false, true},
        {"FCONA01 ", 1, false, true},
        {"fcona01 ", 0, false, true},
        {"XOCREA1 ", 0, false, false},  // only the first four count
    };
    // Each label in the table has an entry here, the lower-case ones sharing the upper-case entry,
    // so each look-up must end with status 0.
    procs_test::catalogue_entry("SPOLA02", "C:\\VARQ\\SPOOL\\SPOLA02.DAT", 318, 2048);
    procs_test::catalogue_entry("OCREA01", "C:\\VARQ\\DATOS\\OCREA01.DAT", 120);
    procs_test::catalogue_entry("FCONA01", "C:\\VARQ\\DATOS\\FCONA01.DAT", 140);
    procs_test::catalogue_entry("XOCREA1", "C:\\VARQ\\DATOS\\XOCREA1.DAT", 60);
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.label) + " locked " + std::to_string(k.locked_reads));
        // The injected answers are used up by the first reads, and the read after them reaches the
        // real catalogue.
        if (k.locked_reads > 0) rm::inject_status("SCONA02", rm::kGetEqual, rm::kLocked, k.locked_reads);

        // The system library is loaded once per look-up, outside the retry loop, while the credit
        // libraries are loaded again before each retry.
        std::vector<std::string> expected = {"load " + std::string(voucher::system_module_library())};
        // The bound is inclusive because the last pass is the read that succeeds: 2 locked reads
        // make 3 passes.
        for (int pass = 0; pass <= k.locked_reads; ++pass) {
            if (k.credit) append(expected, loads_of(voucher::credit_module_libraries()));
            expected.push_back("call SCONA02");
        }
        // The call and the cancel spell the name differently, and the trace keeps the caller's
        // spelling, so the change of case is part of what is checked.
        append(expected, {"call Sconr995", "cancel sconr995"});
        if (k.fcon) append(expected, {"call Sconr991", "cancel sconr991"});

        frame.rm.set_label(k.label);
        // Made inside the loop, so each case starts with no events and the callback is removed
        // before the next case is set up.
        HostTrace trace;
        catalogue_lookup::look_up(fx.ca(), frame, out);
        EXPECT_EQ(trace.events, expected);
        EXPECT_EQ(frame.rm.status(), 0);
        EXPECT_GT(out.length(), 0) << "the outputs still come from the catalogue record";
    }
}

// The name test runs before the catalogue is read, so the 11 credit libraries are loaded even
// though the read finds nothing. SCONR01 is then called where a found record would have led to
// Sconr995, which makes 14 events in all.
TEST_F(LookupSequenceTest, CreditNameTheCatalogueLacksStillLoadsTheCreditLibraries) {
    frame.rm.set_label("OCREZ99 ");
    HostTrace trace;
    catalogue_lookup::look_up(fx.ca(), frame, out);
    std::vector<std::string> expected = {"load " + std::string(voucher::system_module_library())};
    append(expected, loads_of(voucher::credit_module_libraries()));
    append(expected, {"call SCONA02", "call SCONR01"});
    EXPECT_EQ(trace.events, expected) << "no path to resolve: neither Sconr995 nor Sconr991";
}

TEST(ModuleLibraryList, CreditLibrariesAreEntries39To49) {
    const auto all = voucher::module_libraries();
    ASSERT_EQ(all.size(), 53u);
    const auto credit = voucher::credit_module_libraries();
    ASSERT_EQ(credit.size(), 11u);
    // Addresses are compared, not names: the credit list must be a window on the full list,
    // starting at index 38 for entry 39, and not a second table that could drift from it.
    EXPECT_EQ(credit.data(), &all[38]);
    EXPECT_EQ(voucher::system_module_library(), all[0]);
}

// ---- voucher posting --------------------------------------------------

class PostingSequenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sys::create_system_files('C'));
        voucher::description.set(posting.line, "MANTENIMIENTO DE CUENTA");
        voucher::amount.set(posting.line, Decimal(1250, 2));
    }
    // One step as the host sees it: the voucher-routine name, the whole
    // module-library list in order, the accounting routine and its release.
    static std::vector<std::string> step(const std::string& routine) {
        // With 53 libraries in the list, one step comes to 56 events: the SCONR999 call, 53 loads,
        // then the routine's call and cancel.
        std::vector<std::string> s = {"call SCONR999"};
        append(s, loads_of(voucher::module_libraries()));
        append(s, {"call " + routine, "cancel " + routine});
        return s;
    }

    testkit::HostFixture fx;
    run::Frame frame;
    voucher::Posting posting;
    voucher::RunItems items;
};

// Two lines and a close give three full steps, 168 events. The second line loads the whole list
// again, so a change that remembers loaded libraries between steps would fail here.
TEST_F(PostingSequenceTest, EachStepLoadsTheListThenCallsAndReleasesItsRoutine) {
    const auto form = voucher::run_form(items);
    HostTrace trace;
    voucher::post_line(fx.ca(), frame, posting, form);
    voucher::post_line(fx.ca(), frame, posting, form);
    voucher::close_voucher(fx.ca(), frame, posting, form);
    std::vector<std::string> expected = step("FCONR04");
    append(expected, step("FCONR04"));
    append(expected, step("FCONR96"));
    EXPECT_EQ(trace.events, expected);
}

TEST_F(PostingSequenceTest, OperationFormMakesTheSameCalls) {
    // The block is filled with the character '0', not with zero bytes, before its origin byte is
    // set to 'V'.
    std::vector<std::uint8_t> block(0x200, '0');
    block[voucher::kBlockOrigin] = 'V';
    const auto form = voucher::operation_form(block);
    HostTrace trace;
    voucher::post_line(fx.ca(), frame, posting, form);
    voucher::close_voucher(fx.ca(), frame, posting, form);
    std::vector<std::string> expected = step("FCONR04");
    append(expected, step("FCONR96"));
    EXPECT_EQ(trace.events, expected);
}

TEST_F(PostingSequenceTest, CloseDownCallsTheVoucherRoutineWithoutLoadsOrRelease) {
    HostTrace trace;
    voucher::close_down_call(fx.ca(), frame, posting, std::span<std::uint8_t>(items.origin, 1));
    // The routine's name is read back from the frame after the call, so the test follows whatever
    // name the close-down left in the label.
    const std::string routine = fld::trimmed(frame.rm.label());
    // An empty name would reduce the comparison below to the bare word "call", which would match a
    // call of something else.
    ASSERT_FALSE(routine.empty());
    ASSERT_GE(trace.events.size(), 2u);
    EXPECT_EQ(trace.events[0], "call SCONR999");
    // Only the first 5 + n characters are compared, 5 being the length of "call " and n that of
    // the trimmed name, so blanks after the traced name do no harm.
    EXPECT_EQ(trace.events[1].substr(0, 5 + routine.size()), "call " + routine);
    for (const std::string& e : trace.events) {
        // Searching backwards from position 0 can match only at the start of the string, so this
        // tests the prefix and ignores the word elsewhere in a name.
        EXPECT_NE(e.rfind("load ", 0), 0u) << e;
        EXPECT_NE(e.rfind("cancel ", 0), 0u) << e;
    }
}

// ---- report spool -----------------------------------------------------

class SpoolOpenKeyTest : public ::testing::Test, public procs_test::SpoolFixture {
protected:
    void SetUp() override { host::fix_clock("20261219", "14050937"); }
    void TearDown() override {
        // The observer refers to a vector local to the test body, so it must be gone even when the
        // body is left early.
        rm::set_call_observer({});
        host::release_clock();
    }
};

std::string file_of(std::string_view host_path) {
    std::string p(host_path);
    while (!p.empty() && (p.back() == ' ' || p.back() == '\0')) p.pop_back();
    // Without a backslash the search gives npos, and adding 1 wraps it to 0, so a bare name is
    // kept whole. "C:\VARQ\SPOOL\Spola01.dat " becomes "SPOLA01.DAT".
    p = p.substr(p.find_last_of('\\') + 1);
    // toupper is undefined for negative values, and a plain char above 127 may be negative, hence
    // the cast.
    for (char& ch : p) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return p;
}

// The name is held as a string of its own, because the observer is handed only a view of the path.
struct Seen {
    int op;
    std::string file;
    int key_number;
};

TEST_F(SpoolOpenKeyTest, LinesFileIsOpenedWithKeyNumberMinusOneAndWrittenWithKey0) {
    struct Case {
        const char* lines_file;
        std::vector<std::string> creates, opens;  // "FILE key-number", in order
    };
    // The order of the cases matters: the second relies on the header and control files that the
    // first leaves in the same root.
    const Case cases[] = {
        // A fresh root: the header file is created, opened to take its
        // control records, closed, and opened again for the report.
        {"00000001.1",
         {"SPOLA01.DAT 0", "SPOLA03.DAT 0", "00000001.1 0"},
         {"SPOLA01.DAT 0", "SPOLA01.DAT 0", "SPOLA03.DAT 0", "00000001.1 -1"}},
        // The files are there: only the lines file is created again.
        {"00000002.1", {"00000002.1 0"}, {"SPOLA01.DAT 0", "SPOLA03.DAT 0", "00000002.1 -1"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.lines_file);
        std::vector<Seen> seen;
        // The key number is noted at the moment of each call, so the -1 that is in place only
        // during the open is still caught.
        rm::set_call_observer([&](int op, std::string_view path, int key_number) {
            seen.push_back({op, file_of(path), key_number});
        });
        spool::open_report(ca(), frame, report);
        spool::write_line(ca(), frame, report, "99", "PAGINA 1");
        spool::write_line(ca(), frame, report, "01", "DETALLE");
        spool::record_totals(ca(), frame, report);
        spool::close_report(ca(), frame, report);
        // Taken away before the lines are read back, so that the test's own reads stay out of the
        // record.
        rm::set_call_observer({});
        ASSERT_EQ(lines(k.lines_file).size(), 2u);

        std::vector<std::string> creates, opens;
        for (const Seen& s : seen) {
            if (s.file == "SCONA02.DAT") continue;  // the catalogue's own reads
            if (s.op == rm::kCreate) creates.push_back(s.file + " " + std::to_string(s.key_number));
            if (s.op == rm::kOpen) opens.push_back(s.file + " " + std::to_string(s.key_number));
        }
        EXPECT_EQ(creates, k.creates);
        EXPECT_EQ(opens, k.opens);

        // The argument goes back to 0 right after the open: the lines go
        // in with key 0.
        int line_inserts = 0;
        for (const Seen& s : seen)
            if (s.file == k.lines_file && s.op == rm::kInsert) {
                ++line_inserts;
                EXPECT_EQ(s.key_number, 0);
            }
        EXPECT_EQ(line_inserts, 2);
        // After the close the block must still hold 0, not the -1 used for the open.
        EXPECT_EQ(report.lines_file.file.key_number, 0);
    }
}

}  // namespace
