#include "printing_kit.h"

#include <gtest/gtest.h>

#include "layouts/voucher_records.h"
#include "modules/savings/file_access.h"
#include "modules/system/catalogue.h"
#include "platform/host/clock.h"

namespace vq::print_test {

host::SessionOptions desk_options() {
    host::SessionOptions o;
    o.process_date = kProcessDate;
    o.institution = kInstitution;
    o.user_number = "00000042";
    o.station_number = "00000007";
    return o;
}

Desk::Desk(host::SessionOptions options) : host(options) {
    testkit::copy_set_up_root(root());
    host::fix_clock(kProcessDate, kClockTime);
    printer::keep_requests();
}

Desk::~Desk() {
    savings::close_all_files(ca());
    host::release_clock();
}

void Desk::put(std::string_view routine, fld::CBytes record) {
    std::string error;
    ASSERT_TRUE(sys::put_configuration_record('C', routine, record, &error)) << error;
}

void Desk::insert(std::string_view routine, fld::Bytes record) {
    if (routine == "OAHOA02" || routine == "OAHOA110") testkit::insert_record(ca(), routine, record, {29, 12, 44, 24, 22, 21});
    else if (routine == "OAHOA04") testkit::insert_record(ca(), routine, record, {48, 42, 42});
    else testkit::insert_record(ca(), routine, record);
}

std::vector<print_request::Record> Desk::requests() { return printer::kept_requests(); }

std::vector<printer::PrintFile> Desk::print_files() { return printer::print_files('C'); }

std::string Desk::printed(long n) {
    auto p = printer::print_file('C', n);
    if (!p) return "(no print file " + std::to_string(n) + ")";
    std::string text;
    for (const auto& line : p->lines) text += line + "\n";
    return text;
}

std::vector<std::string> Desk::copies() {
    return testkit::records("C:\\VARQ\\SISTEMAS\\OPERA87.DAT", voucher_copy::kSize, ca());
}

std::string field(const print_request::Record& r, std::size_t offset, std::size_t width) {
    return std::string(r.view().substr(offset, width));
}

std::string fixture(const std::string& name) {
    return testkit::read_file(std::filesystem::path(VARQ_FIXTURES) / "printing" / name);
}

}  // namespace vq::print_test
