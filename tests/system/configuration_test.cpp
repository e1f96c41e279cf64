/*
 * Covers the configuration files of a data root: offices, currencies, printer set-ups, exchange
 * rates, numbering records and the session values of an institution. Records are mostly written
 * with the set-up functions of sys and read back through access routines called by file name, so
 * both sides must agree on keys and record lengths. The routines answer with a status for an
 * ordinary refusal and set the error flag of the common area only when the argument list itself is
 * wrong. A routine used by a test is closed again, either in TearDown or at the end of the test.
 */
#include <gtest/gtest.h>

#include "procedures/access_call.h"
#include "layouts/common_area.h"
#include "helpers.h"
#include "layouts/accounting_records.h"
#include "layouts/currency_record.h"
#include "platform/host/runtime.h"
#include "modules/system/catalogue.h"
#include "layouts/system_records.h"
#include "testkit/testkit.h"

using namespace vq;

namespace {

// Each test starts with the default system files plus one office and one currency, both of
// institution 0001 with code 002. The tests count on office 002 being the last one in key order.
class ConfigurationTest : public ::testing::Test {
protected:
    testkit::HostFixture fx;
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(sys::create_system_files('C', &error)) << error;
        office::Record o;
        office::institution_code.set(o, "0001");
        office::office_code.set(o, "002");
        office::name.set(o, "AGENCIA MIRAFLORES");
        office::short_name.set(o, "MIRAFLORES");
        office::accounting_office.set(o, "000");
        // The set-up function takes the raw bytes of the record and finds the file by its name, so
        // the record type must match the file named.
        ASSERT_TRUE(sys::put_configuration_record('C', "SCONA05", o.span(), &error)) << error;
        currency::Record m;
        currency::institution_code.set(m, "0001");
        currency::currency_code.set(m, "002");
        currency::name.set(m, "DOLARES AMERICANOS");
        currency::symbol.set(m, "US$");
        ASSERT_TRUE(sys::put_configuration_record('C', "FCONA15", m.span(), &error)) << error;
    }
    // Closes the three files that several tests share. Each routine gets a key area of its own
    // size, 29, 24 or 80 bytes, even for a close. FCONA16 and FCONA06 are used by one test only,
    // which closes them itself.
    void TearDown() override {
        office::Record o;
        currency::Record m;
        printer_setup::UserRecord u;
        Field<80> area;
        std::uint8_t key29[29], key24[24];
        access::call(fx.ca(), "SCONA05", rm::kClose, o.span(), {key29});
        access::call(fx.ca(), "FCONA15", rm::kClose, m.span(), {key24});
        access::call(fx.ca(), "SCONA54", rm::kClose, u.span(), {call_args::area(area.b).bytes()});
    }
};

TEST_F(ConfigurationTest, OfficeAndCurrencyRecordsAreReadByKeyWithTheCallersKeyArea) {
    office::Record o;
    // The key is the institution and the office run together, "0001" and "002". Setting it in the
    // record is enough for the read; the separate key area only has to be supplied.
    office::key.set(o, "0001002");
    std::uint8_t key29[29];
    std::memset(key29, ' ', sizeof key29);
    ASSERT_EQ(access::call(fx.ca(), "SCONA05", rm::kGetEqual, o.span(), {key29}, 0, -2), 0);
    EXPECT_EQ(office::name.str(o), "AGENCIA MIRAFLORES");
    EXPECT_EQ(office::short_name.str(o), "MIRAFLORES");
    office::key.set(o, "0001009");
    EXPECT_EQ(access::call(fx.ca(), "SCONA05", rm::kGetEqual, o.span(), {key29}, 0, -2), 4);
    // No office 001 exists, so the read for an equal or greater key lands on office 002. The read
    // for the next record then answers 9, the end of the file.
    office::key.set(o, "0001001");
    ASSERT_EQ(access::call(fx.ca(), "SCONA05", rm::kGetGreaterOrEqual, o.span(), {key29}, 0, -2), 0);
    EXPECT_EQ(office::office_code.str(o), "002");
    EXPECT_EQ(access::call(fx.ca(), "SCONA05", rm::kGetNext, o.span(), {key29}, 0, -2), 9);

    currency::Record m;
    currency::key.set(m, "0001002");
    std::uint8_t key24[24];
    ASSERT_EQ(access::call(fx.ca(), "FCONA15", rm::kGetEqual, m.span(), {key24}, 0, -2), 0);
    EXPECT_EQ(currency::name.str(m), "DOLARES AMERICANOS");
    EXPECT_EQ(currency::symbol.str(m), "US$");
}

TEST_F(ConfigurationTest, TheDefaultPrinterSetUpIsThere) {
    printer_setup::UserRecord u;
    // The set-up of all zeros is the default one and comes from create_system_files, since the
    // fixture adds none.
    printer_setup::user_key.set(u, "00000000");
    Field<80> area;
    ASSERT_EQ(access::call(fx.ca(), "SCONA54", rm::kGetEqual, u.span(), {call_args::area(area.b).bytes()}, 0, -2), 0);
    EXPECT_EQ(printer_setup::font_name.str(u), "Courier New");
    EXPECT_EQ(printer_setup::first_code.str(u), "10");
    printer_setup::user_key.set(u, "00001234");
    // A user without a set-up gets 4. The routine does not fall back to the default by itself, so
    // a caller that wants it must read the zero key.
    EXPECT_EQ(access::call(fx.ca(), "SCONA54", rm::kGetEqual, u.span(), {call_args::area(area.b).bytes()}, 0, -2), 4);
}

TEST_F(ConfigurationTest, ASetUpRunAgainKeepsAnEditedDefaultPrinterSetUp) {
    printer_setup::UserRecord edited;
    printer_setup::user_key.set(edited, "00000000");
    printer_setup::font_name.set(edited, "Courier 17cpi");
    printer_setup::first_code.set(edited, "15");
    // Replaces the default that SetUp has already created, as an edit by a user would. Running the
    // set-up again must add only what is missing: had it written its default once more, the font
    // would read "Courier New" and the code "10".
    ASSERT_TRUE(sys::put_configuration_record('C', "SCONA54", edited.span()));
    std::string error;
    ASSERT_TRUE(sys::create_system_files('C', &error)) << error;
    printer_setup::UserRecord u;
    printer_setup::user_key.set(u, "00000000");
    Field<80> area;
    ASSERT_EQ(access::call(fx.ca(), "SCONA54", rm::kGetEqual, u.span(), {call_args::area(area.b).bytes()}, 0, -2), 0);
    EXPECT_EQ(printer_setup::font_name.str(u), "Courier 17cpi");
    EXPECT_EQ(printer_setup::first_code.str(u), "15");
}

TEST_F(ConfigurationTest, CallsTheRoutinesDoNotTakeAreAnsweredAndChangeNothing) {
    office::Record o;
    office::key.set(o, "0001002");
    std::uint8_t key29[29];
    EXPECT_EQ(access::call(fx.ca(), "SCONA05", 0, o.span(), {key29}), 1);      // open
    EXPECT_EQ(access::call(fx.ca(), "SCONA05", 14, o.span(), {key29}), 1);     // create
    // The sixth argument is the key number. Only key 0 is accepted here, and 1 is answered with 6.
    EXPECT_EQ(access::call(fx.ca(), "SCONA05", rm::kGetEqual, o.span(), {key29}, 1, -2), 6);  // no key 1
    std::uint8_t short_record[100];
    std::memset(short_record, ' ', sizeof short_record);
    // The length of the record area is checked as well: 100 bytes do not make an office record,
    // and the answer is 22.
    EXPECT_EQ(access::call(fx.ca(), "SCONA05", rm::kGetEqual, short_record, {key29}, 0, -2), 22);
    // The refusals so far were reported by status alone, so a program that checks only the error
    // flag does not see them.
    EXPECT_TRUE(ca::ok(fx.ca()));

    Field<5> function("00005");
    // Two arguments are too few for the routine. This has no status of its own: the call returns
    // nonzero, and the error flag and a message are set in the area.
    EXPECT_NE(host::call("SCONA05", {fx.ca().area(), call_args::area(function.b)}), 0);
    EXPECT_FALSE(ca::ok(fx.ca()));
    EXPECT_EQ(ca::message_text.str(fx.ca()), "SCONA05: lista de argumentos no valida");
}

TEST_F(ConfigurationTest, ExchangeRatesAreFoundByCurrencyAndDayAndNumberingRecordsKept) {
    exchange_rate::Record rate;
    // The key joins institution 0001, currency 002 and day 20261231 into fifteen digits.
    exchange_rate::key.set(rate, "000100220261231");
    exchange_rate::rate.set(rate, Decimal::parse("3.745000"));
    ASSERT_TRUE(sys::put_configuration_record('C', "FCONA16", rate.span()));
    exchange_rate::Record r;
    exchange_rate::key.set(r, "000100220261231");
    ASSERT_EQ(access::call(fx.ca(), "FCONA16", rm::kGetEqual, r.span(), {}, 0, -2), 0);
    EXPECT_EQ(exchange_rate::rate.get(r), Decimal::parse("3.745000"));
    exchange_rate::key.set(r, "000100220261130");
    // A day without a rate answers 4; the routine does not look for the nearest earlier or later
    // day.
    EXPECT_EQ(access::call(fx.ca(), "FCONA16", rm::kGetEqual, r.span(), {}, 0, -2), 4);
    access::call(fx.ca(), "FCONA16", rm::kClose, r.span(), {});

    // The numbering record as the charge collection gives out numbers: read,
    // insert when missing, update after reading.
    numbering::Record n;
    numbering::key.set(n, "00010012026V");
    std::uint8_t companion[5];
    // The read has to miss first, which shows that the set-up creates the file without this
    // numbering record.
    ASSERT_EQ(access::call(fx.ca(), "FCONA06", rm::kGetEqual, n.span(), {companion}), 4);
    numbering::last_number.set(n, std::int64_t{1});
    ASSERT_EQ(access::call(fx.ca(), "FCONA06", rm::kInsert, n.span(), {companion}), 0);
    // A second insert under the same key answers 5 and must leave the stored record alone. The
    // record is then read before it is updated.
    ASSERT_EQ(access::call(fx.ca(), "FCONA06", rm::kInsert, n.span(), {companion}), 5);
    ASSERT_EQ(access::call(fx.ca(), "FCONA06", rm::kGetEqual, n.span(), {companion}), 0);
    numbering::last_number.set(n, std::int64_t{2});
    ASSERT_EQ(access::call(fx.ca(), "FCONA06", rm::kUpdate, n.span(), {companion}), 0);
    // Clears the number in memory, so that the 2 checked below can only have come from the file.
    numbering::last_number.set(n, std::int64_t{0});
    ASSERT_EQ(access::call(fx.ca(), "FCONA06", rm::kGetEqual, n.span(), {companion}), 0);
    EXPECT_EQ(numbering::last_number.num(n), 2);
    access::call(fx.ca(), "FCONA06", rm::kClose, n.span(), {companion});
}

TEST_F(ConfigurationTest, TheSetUpRefusesARecordOfTheWrongLength) {
    office::Record o;
    std::string error;
    // The currency file takes records of 56 bytes and is offered an office record. The length
    // check keeps a record of one file from being stored in another, and a file name that the
    // set-up does not know is refused too.
    EXPECT_FALSE(sys::put_configuration_record('C', "FCONA15", o.span(), &error));
    EXPECT_EQ(error, "FCONA15: el registro debe tener 56 bytes");
    EXPECT_FALSE(sys::put_configuration_record('C', "SCONX99", o.span(), &error));
}

}  // namespace

// What the host puts into every session of an institution: written at
// set-up, read back for the area's institution only.
TEST_F(ConfigurationTest, SessionValuesAreReadForTheAreasInstitution) {
    std::string error;
    ASSERT_TRUE(sys::put_session_values('C', "0001", {"S/. ", "NUEVOS SOLES", "CAJA DEL SUR"}, &error)) << error;
    ASSERT_TRUE(sys::put_session_values('C', "0002", {"US$ ", "DOLARES", "OTRA CAJA"}, &error)) << error;
    // The institution in the area selects the values. With two institutions stored, a read that
    // took any other record would return the dollar values.
    ca::institution_code.set(fx.ca(), "0001");
    sys::SessionValues v;
    ASSERT_TRUE(sys::read_session_values(fx.ca(), v, &error)) << error;
    EXPECT_EQ(v.currency_symbol, "S/. ");
    // The name comes back at its full field width: the 12 characters of NUEVOS SOLES and 8 blanks
    // make 20.
    EXPECT_EQ(v.currency_name, std::string("NUEVOS SOLES") + std::string(8, ' '));
    EXPECT_EQ(fld::trimmed(v.voucher_heading_text), "CAJA DEL SUR");
    // Nothing was stored for 0003. The read must fail and name the institution, not hand back the
    // values of another one.
    ca::institution_code.set(fx.ca(), "0003");
    EXPECT_FALSE(sys::read_session_values(fx.ca(), v, &error));
    EXPECT_NE(error.find("0003"), std::string::npos) << error;
}
