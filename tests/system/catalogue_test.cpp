/*
 * Exercises the catalogue that ties a logical file name to a path, a record length and a page
 * size, together with called routines that read it or stand beside it. The fixture gives each test
 * a new data root with two known entries. Most tests then read through SCONA02 and compare the
 * numeric status and the record; the others call a routine by name and check what it wrote into
 * the byte fields passed to it. The set-up calls take only a drive letter, so they work on the
 * root of the HostFixture made last.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "procedures/access_call.h"
#include "layouts/catalogue_record.h"
#include "layouts/common_area.h"
#include "helpers.h"
#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"
#include "modules/system/catalogue.h"
#include "testkit/testkit.h"

using namespace vq;

namespace {

class CatalogueTest : public ::testing::Test {
protected:
    // Built before SetUp runs, which the set-up calls need because they write under its root.
    testkit::HostFixture fx;
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(sys::create_system_files('C', &error)) << error;
        ASSERT_TRUE(sys::add_catalogue_entry('C', "SPOLA01", "C:\\VARQ\\SPOOL\\SPOLA01.DAT", 208, 1024, &error)) << error;
        ASSERT_TRUE(sys::add_catalogue_entry('C', "SPOLA03", "C:\\VARQ\\SPOOL\\SPOLA03.DAT", 96, 512, &error)) << error;
    }
    void TearDown() override {
        catalogue::Record r;
        // A close needs no key, so a blank record will do. Injected statuses are held outside the
        // fixture and would otherwise reach the next test.
        access::call(fx.ca(), "SCONA02", rm::kClose, r.span(), {});
        rm::clear_injections();
    }
    // The record serves as both key and result: the name goes in first, and a successful read
    // fills the rest of it. The returned status is 0 when found, 4 when no entry has the name and
    // 84 when the entry is locked.
    int look_up(std::string_view name, catalogue::Record& r) {
        catalogue::logical_name.set(r, name);
        return access::call(fx.ca(), "SCONA02", rm::kGetEqual, r.span(), {}, 0, -2);
    }
};

TEST_F(CatalogueTest, FindsALogicalNameWithItsPathRecordLengthAndPageSize) {
    catalogue::Record r;
    ASSERT_EQ(look_up("SPOLA01 ", r), 0);
    EXPECT_EQ(catalogue::path.str(r), "C:\\VARQ\\SPOOL\\SPOLA01.DAT");
    EXPECT_EQ(catalogue::record_length.num(r), 208);
    EXPECT_EQ(catalogue::page_size.num(r), 1024);
    ASSERT_EQ(look_up("SPOLA03 ", r), 0);
    EXPECT_EQ(catalogue::record_length.num(r), 96);
}

TEST_F(CatalogueTest, AMissingNameAnswers4AndALockedEntry84) {
    catalogue::Record r;
    EXPECT_EQ(look_up("SPOLA09 ", r), 4);
    // The last argument limits the injection to one call, so the first read of SPOLA01 answers 84
    // and the next one reaches the file and answers 0.
    rm::inject_status("SCONA02", rm::kGetEqual, rm::kLocked, 1);
    EXPECT_EQ(look_up("SPOLA01 ", r), 84);
    EXPECT_EQ(look_up("SPOLA01 ", r), 0);
}

TEST_F(CatalogueTest, AnEntryAddedAgainReplacesTheOldOne) {
    // The name is given in lower case and still replaces the entry read as "SPOLA01 ". The page
    // size goes from 1024 to 2048, which tells the new entry from the old.
    ASSERT_TRUE(sys::add_catalogue_entry('C', "spola01", "C:\\VARQ\\OTRO\\SPOLA01.DAT", 208, 2048));
    catalogue::Record r;
    ASSERT_EQ(look_up("SPOLA01 ", r), 0);
    EXPECT_EQ(catalogue::path.str(r), "C:\\VARQ\\OTRO\\SPOLA01.DAT");
    EXPECT_EQ(catalogue::page_size.num(r), 2048);
}

TEST_F(CatalogueTest, ARootWithoutCatalogueAnswersFileNotFoundNotEmpty) {
    testkit::HostFixture bare;  // another data root, never set up
    catalogue::Record r;
    catalogue::logical_name.set(r, "SPOLA01 ");
    // Status 12 means there is no catalogue file, where 4 means the file lacks the name. A caller
    // can thus tell a root that was never set up from a missing entry.
    EXPECT_EQ(access::call(bare.ca(), "SCONA02", rm::kGetEqual, r.span(), {}, 0, -2), 12);
}

TEST_F(CatalogueTest, TheRoutineFollowsTheCallersDataRoot) {
    catalogue::Record r;
    // This first read makes SCONA02 use the first root. Were it to go on with that file, the later
    // read through the other area would return the SPOOL path instead of the SEGUNDO one.
    ASSERT_EQ(look_up("SPOLA01 ", r), 0);
    testkit::HostFixture other;
    ASSERT_TRUE(sys::create_system_files('C'));
    ASSERT_TRUE(sys::add_catalogue_entry('C', "SPOLA01", "C:\\VARQ\\SEGUNDO\\SPOLA01.DAT", 208, 1024));
    catalogue::logical_name.set(r, "SPOLA01 ");
    ASSERT_EQ(access::call(other.ca(), "SCONA02", rm::kGetEqual, r.span(), {}, 0, -2), 0);
    EXPECT_EQ(catalogue::path.str(r), "C:\\VARQ\\SEGUNDO\\SPOLA01.DAT");
    // TearDown closes with the area of fx, so the close for the second area is made here, while
    // its root still exists.
    access::call(other.ca(), "SCONA02", rm::kClose, r.span(), {});
}

TEST_F(CatalogueTest, ABlankDriveLetterFindsTheFilesOnTheDefaultDrive) {
    ca::data_drive_letter.set(fx.ca(), " ");
    catalogue::Record r;
    ASSERT_EQ(look_up("SPOLA01 ", r), 0);
    EXPECT_EQ(catalogue::record_length.num(r), 208);
}

TEST_F(CatalogueTest, SCONR01GivesNothingForANameTheCatalogueLacksAndLogsIt) {
    auto c = fx.ca();
    ca::set_context(c, "OAHOR58");
    // The output fields start with leftovers, so the checks below prove that the routine clears
    // them and does not merely leave them alone. The result is the status as two digits, "04" for
    // a missing name.
    Field<8> label("SPOLA09 ");
    Field<44> path("LEFT OVER");
    std::uint8_t length[2] = {9, 9}, page[2] = {9, 9};
    Field<2> result;
    host::call("SCONR01", {c.area(), call_args::area(label.b), call_args::area(path.b), call_args::area(length), call_args::area(page),
                           call_args::area(result.b)});
    EXPECT_EQ(path.trimmed(), "");
    EXPECT_EQ(length[0] | length[1], 0);
    EXPECT_EQ(page[0] | page[1], 0);
    EXPECT_EQ(result.str(), "04");
    std::string log = testkit::read_file(fx.root.path() / "VARQ" / "SISTEMAS" / "SISTEMA.LOG");
    // The requesting program in the log text comes from the context set in the area, not from an
    // argument of the call.
    EXPECT_NE(log.find("archivo SPOLA09 no registrado en el catalogo (solicitado por OAHOR58)"), std::string::npos) << log;
}

TEST_F(CatalogueTest, TheAlternateStorageCreatesNothingSoTheCallerCreatesTheFile) {
    Field<8> caller("OAHOR01 "), routine("OAHOA02 ");
    Field<44> path("C:\\VARQ\\DATOS\\OAHOA02.DAT");
    std::uint8_t length[2] = {0xb2, 0x01}, page[2] = {0x00, 0x10};
    Field<2> result("  ");
    host::call("Sconr776", {fx.ca().area(), call_args::area(caller.b), call_args::area(routine.b), call_args::area(path.b),
                            call_args::area(length), call_args::area(page), call_args::area(result.b)});
    // The answer "09" leaves the creation to the caller, so no file may exist at the path
    // afterwards.
    EXPECT_EQ(result.str(), "09");
    EXPECT_FALSE(rm::file_exists("C:\\VARQ\\DATOS\\OAHOA02.DAT"));
}

TEST_F(CatalogueTest, TheDefaultMessageTableHoldsTheLibrarysMessages) {
    auto c = fx.ca();
    ca::message_code.set(c, Decimal::parse("000000266"));
    ca::message_program_name.set(c, "OAHOR41");
    host::call("SCONR53", {c.area()});
    EXPECT_EQ(ca::error_flag.get(c), "1");
    EXPECT_EQ(ca::message_text.str(c), "000000266 OAHOR41: La cuenta tiene importes retenidos");
    ca::message_code.set(c, Decimal::parse("000002707"));
    ca::message_program_name.set(c, "Oahor243");
    // This message has a place for an argument. The padded name appears in the text with a single
    // blank after it.
    ca::message_argument.set(c, "OAHOA77 ");
    host::call("SCONR53", {c.area()});
    EXPECT_EQ(ca::message_text.str(c), "000002707 Oahor243: Archivo OAHOA77 no contemplado en la depuracion de cuentas");
}

}  // namespace
