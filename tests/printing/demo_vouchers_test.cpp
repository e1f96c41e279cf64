// The vouchers of a deposit posted on the demo bank through the host
// command, as a teller gets them: the teller-operation voucher and the
// narrow voucher, shown from their print files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "modules/system/catalogue.h"
#include "platform/host/paths.h"
#include "printing_kit.h"
#include "testkit/expected_output.h"
#include "testkit/testkit.h"

namespace vq::print_test {
namespace {

TEST(DemoVouchers, ADepositsTellerAndNarrowVouchers) {
    testkit::TempDir root;
    const std::string r = " --root '" + root.path().string() + "'";
    ASSERT_EQ(testkit::run_host("setup --demo --accounts 20" + r).status, 0);
    const testkit::HostRun post = testkit::run_host(
        "post" + r + " --account 002-001-000-0000004-3 --operation 0001/1 --amount 1000.00 --time 09300000 --vouchers");
    ASSERT_EQ(post.status, 0) << post.err;
    const std::string prints = post.out.substr(post.out.find("prints\n"));
    EXPECT_EXPECTED_OUTPUT(prints, "printing/demo_prints.txt");

    const testkit::HostRun list = testkit::run_host("prints list" + r);
    EXPECT_EQ(list.status, 0);
    EXPECT_EXPECTED_OUTPUT(list.out, "printing/demo_prints_list.txt");
    std::string shown;
    for (const char* n : {"1", "2", "3"}) {
        const testkit::HostRun show = testkit::run_host(std::string("prints show ") + n + r);
        EXPECT_EQ(show.status, 0) << show.err;
        shown += "== " + std::string(n) + "\n" + show.out;
    }
    EXPECT_EXPECTED_OUTPUT(shown, "printing/demo_vouchers.txt");
}

// The host takes the national currency and the voucher heading from the
// institution's session values of the data root, whatever they are.
TEST(DemoVouchers, TheHostFillsTheInstitutionsSessionValues) {
    testkit::TempDir root;
    const std::string r = " --root '" + root.path().string() + "'";
    ASSERT_EQ(testkit::run_host("setup --demo --accounts 20" + r).status, 0);
    host::set_drive_root('C', root.path());
    std::string error;
    ASSERT_TRUE(sys::put_session_values('C', "0001", {"S/  ", "SOLES DE ORO", "CAJA RURAL DEL NORTE"}, &error))
        << error;
    const testkit::HostRun post = testkit::run_host(
        "post" + r + " --account 002-001-000-0000004-3 --operation 0001/1 --amount 1000.00 --time 09300000 --vouchers");
    ASSERT_EQ(post.status, 0) << post.err;
    const std::string narrow = testkit::run_host("prints show 2" + r).out;
    EXPECT_EQ(narrow.substr(0, narrow.find('\n')), "CAJA RURAL DEL NORTE");
    EXPECT_NE(narrow.find("MONEDA     : SOLES DE ORO\n"), std::string::npos) << narrow;
    const std::string teller = testkit::run_host("prints show 1" + r).out;
    EXPECT_NE(teller.find("EFECTIVO       S/                1,000.00"), std::string::npos) << teller;

    // An institution without them gets no session: nothing runs.
    const testkit::HostRun other = testkit::run_host(
        "post" + r + " --institution 0002 --account 002-001-000-0000004-3 --operation 0001/1 --amount 1.00");
    EXPECT_EQ(other.status, 1);
    EXPECT_NE(other.err.find("la institucion 0002 no tiene valores de sesion"), std::string::npos) << other.err;
    EXPECT_EQ(other.out, "");
}

// The opening deposits of two fixed-term deposits the demo bank opened on
// its process date, with their certificates and interest payment
// schedules: the first certificate from the demo's template, then, with
// the template taken away, the second in the fixed layout.
TEST(DemoVouchers, ADepositsCertificateAndSchedule) {
    testkit::TempDir root;
    const std::string r = " --root '" + root.path().string() + "'";
    ASSERT_EQ(testkit::run_host("setup --demo" + r).status, 0);
    std::string shown;
    for (const char* account : {"001-002-000-0000035-3", "002-002-000-0000092-2"}) {
        if (std::string_view(account) == "002-002-000-0000092-2")
            std::filesystem::remove(root.path() / "VARQ" / "modelos" / "Certificado.Txt");
        const testkit::HostRun posted = testkit::run_host("post" + r + " --account " + account +
                                                          " --operation 0001/1 --amount 10000.00 --time 09300000 --certificate");
        ASSERT_EQ(posted.status, 0) << posted.err;
        EXPECT_NE(posted.out.find("account   balance 10,000.00"), std::string::npos) << posted.out;
        shown += posted.out.substr(posted.out.find("certificate\n"));
    }
    const testkit::HostRun list = testkit::run_host("prints list" + r);
    EXPECT_EQ(list.status, 0);
    shown += list.out;
    for (const char* n : {"1", "2", "3", "4"}) {
        const testkit::HostRun show = testkit::run_host(std::string("prints show ") + n + r);
        EXPECT_EQ(show.status, 0) << show.err;
        shown += "== " + std::string(n) + "\n" + show.out;
    }
    EXPECT_EXPECTED_OUTPUT(shown, "printing/demo_certificate.txt");
}

}  // namespace
}  // namespace vq::print_test
