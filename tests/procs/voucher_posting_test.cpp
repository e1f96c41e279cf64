/*
 * Posts voucher lines, closes vouchers and makes the close-down call, then checks the journal
 * entries that these calls leave behind. A test fills posting.line, posts it through a form and
 * may close the voucher through the same form. The origin letter behind the form selects the
 * voucher routine, and a posting may change it from 'V' to 'Z', so it is state that carries over
 * from call to call. The last test checks the list of module libraries on its own.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "procedures/voucher_posting.h"
#include "modules/accounting/journal.h"
#include "modules/system/catalogue.h"
#include "testkit/testkit.h"

using namespace vq;

namespace {

// One journal record as plain values, which stay usable after the walk has ended. The kind is 'L'
// for a posted line, 'C' for a voucher's close and 'F' for the close-down call.
struct Entry {
    char kind;
    std::string routine, form, code, code_again, module, module_2, voucher_routine, line;
};

class VoucherPostingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sys::create_system_files('C'));
        ca::institution_name.set(fx.ca(), "BANCO DE DEMOSTRACION S.A.");
    }
    // Walks the journal anew on each call, so a result taken before a posting does not show it.
    // Entries come in the order they were posted, and the tests rely on this when they index them
    // or take the last one.
    std::vector<Entry> journal() {
        std::vector<Entry> out;
        journal::walk('C', [&](const journal::Record& r) {
            out.push_back(Entry{journal::kind.get(r)[0], journal::routine.str(r), std::string(journal::form.text(r)),
                                journal::code.str(r), journal::code_again.str(r), journal::module_code.str(r),
                                journal::second_module_code.str(r), journal::voucher_routine.str(r),
                                std::string(journal::voucher_line.get(r))});
        });
        return out;
    }
    // The number goes into both the description and the amount, so that each posted line can be
    // told from the others.
    void fill_line(int n) {
        voucher::description.set(posting.line, "MANTENIMIENTO DE CUENTA " + std::to_string(n));
        voucher::amount.set(posting.line, Decimal(1250 * n, 2));
        voucher::second_amount.set(posting.line, std::int64_t{0});
    }

    testkit::HostFixture fx;
    run::Frame frame;
    voucher::Posting posting;
    voucher::RunItems items;
};

TEST_F(VoucherPostingTest, EachLineGoesToFconr04AndTheVoucherClosesOnceThroughFconr96) {
    // Four bytes without a terminator, since the item has a fixed length. The same four must
    // appear in both code fields of each entry.
    std::memcpy(posting.code_6, "0123", 4);
    const auto form = voucher::run_form(items);
    for (int n = 1; n <= 3; ++n) {
        fill_line(n);
        voucher::post_line(fx.ca(), frame, posting, form);
    }
    voucher::close_voucher(fx.ca(), frame, posting, form);
    const auto j = journal();
    ASSERT_EQ(j.size(), 4u);
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(j[n].kind, 'L');
        EXPECT_EQ(j[n].routine, "FCONR04");
        EXPECT_NE(j[n].line.find("MANTENIMIENTO DE CUENTA " + std::to_string(n + 1)), std::string::npos);
    }
    EXPECT_EQ(j[3].kind, 'C');
    EXPECT_EQ(j[3].routine, "FCONR96");
    EXPECT_EQ(j[3].line, j[2].line) << "the close carries the last line";
    for (const Entry& e : j) {
        EXPECT_EQ(e.form, "0008") << "argument 5, 8 high byte first";
        EXPECT_EQ(e.code, "0123");
        EXPECT_EQ(e.code_again, "0123") << "arguments 6 and 14 are one item";
        EXPECT_EQ(e.module, "OAHO");
        EXPECT_EQ(e.module_2, "OAHO");
        EXPECT_EQ(e.voucher_routine, "OPERCBTE") << "SCONR999's name for origin 'V'";
    }
    EXPECT_EQ(items.origin[0], 'V');
    EXPECT_EQ(frame.rm.label(), "OPERCBTE");
    EXPECT_TRUE(ca::ok(fx.ca()));
}

TEST_F(VoucherPostingTest, OriginZOnlyOnTheExactAutomaticCloseMarker) {
    struct Case {
        std::string marker;
        char origin;
        const char* routine;
    };
    const Case cases[] = {
        {"", 'V', "OPERCBTE"},
        {"CIERRE AUTOMATICO X", 'V', "OPERCBTE"},
        {"cierre automatico", 'V', "OPERCBTE"},
        {"CIERRE AUTOMATICO", 'Z', "FCONCBTE"},
    };
    for (const Case& k : cases) {
        ca::automatic_close_marker.set(fx.ca(), k.marker);
        // Each case needs new run items: once an origin has become 'Z' it stays so, and a shared
        // one would spoil any 'V' case that followed. The journal is shared, which is why only its
        // last entry is checked.
        voucher::RunItems run;
        fill_line(1);
        voucher::post_line(fx.ca(), frame, posting, voucher::run_form(run));
        EXPECT_EQ(run.origin[0], k.origin) << "marker '" << k.marker << "'";
        EXPECT_EQ(journal().back().voucher_routine, k.routine) << "marker '" << k.marker << "'";
    }
    // Never set back: the run keeps 'Z' after the marker is gone.
    voucher::RunItems run;
    ca::automatic_close_marker.set(fx.ca(), "CIERRE AUTOMATICO");
    voucher::post_line(fx.ca(), frame, posting, voucher::run_form(run));
    ca::automatic_close_marker.set(fx.ca(), "");
    // The form is built again here, yet the origin is still 'Z' with the marker cleared. The
    // letter is kept in the run items, not in the form, so forms over the same items share it.
    voucher::close_voucher(fx.ca(), frame, posting, voucher::run_form(run));
    EXPECT_EQ(run.origin[0], 'Z');
}

TEST_F(VoucherPostingTest, OperationFormWritesTheZIntoTheBlock) {
    std::vector<std::uint8_t> block(0x400, ' ');
    // Starts from 'V', so a 'Z' found afterwards can only have been written by the posting. With
    // this form the origin lives in the caller's block, not in run items.
    block[voucher::kBlockOrigin] = 'V';
    std::memcpy(block.data() + 0x1d, "REFERENCIA DE OPERACION  ", 25);
    ca::automatic_close_marker.set(fx.ca(), "CIERRE AUTOMATICO");
    fill_line(1);
    voucher::post_line(fx.ca(), frame, posting, voucher::operation_form(block));
    EXPECT_EQ(block[voucher::kBlockOrigin], 'Z');
    const auto j = journal();
    ASSERT_EQ(j.size(), 1u);
    EXPECT_EQ(j[0].voucher_routine, "FCONCBTE");
}

TEST_F(VoucherPostingTest, CloseDownCallsTheVoucherRoutineEvenWithoutPostings) {
    // Nothing has been posted, so the origin is the one that new run items start with, and it
    // already leads to OPERCBTE. The single 'F' entry comes from that routine itself.
    voucher::close_down_call(fx.ca(), frame, posting, items.origin);
    const auto j = journal();
    ASSERT_EQ(j.size(), 1u);
    EXPECT_EQ(j[0].kind, 'F');
    EXPECT_EQ(j[0].routine, "OPERCBTE");
    EXPECT_EQ(frame.function(), 1);
    EXPECT_TRUE(ca::ok(fx.ca()));
}

TEST_F(VoucherPostingTest, VoucherRoutineNameThatIsNotLinkedInIsAFailure) {
    std::uint8_t origin[1] = {'Q'};  // a letter without a module
    // The routine name is derived from the origin letter at run time, so a bad letter shows only
    // when the call is made. The call then writes no journal entry, but it sets the error flag and
    // a message.
    voucher::close_down_call(fx.ca(), frame, posting, origin);
    EXPECT_TRUE(journal().empty());
    EXPECT_FALSE(ca::ok(fx.ca()));
    EXPECT_NE(ca::message_text.str(fx.ca()).find("Rutina de comprobantes"), std::string::npos);
}

TEST(ModuleLibraries, TheListHas53NamesSystemFirstAndTheCreditLibraries) {
    const auto libs = voucher::module_libraries();
    // Stops the test on a wrong count, because the fixed indexes below would otherwise read past
    // the end of the list.
    ASSERT_EQ(libs.size(), 53u);
    EXPECT_EQ(voucher::system_module_library(), libs[0]);
    EXPECT_EQ(libs[18], "tolvex-01.dll");
    EXPECT_EQ(libs[19], "tolvex-02.dll");
    const auto credit = voucher::credit_module_libraries();
    ASSERT_EQ(credit.size(), 11u);
    // The credit libraries are a run inside the full list: positions 38 to 48 counted from 0,
    // which are 11 names. A name inserted earlier in the list shifts these positions.
    EXPECT_EQ(credit.front(), libs[38]);
    EXPECT_EQ(credit.back(), libs[48]);
    for (std::string_view name : libs) {
        EXPECT_LE(name.size(), 29u) << name;
        EXPECT_EQ(host::load_library(name), 0) << name;
    }
}

}  // namespace
