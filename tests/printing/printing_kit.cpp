#include "printing_kit.h"

#include <gtest/gtest.h>

#include "layouts/system_records.h"
#include "layouts/voucher_records.h"
#include "modules/system/run_log.h"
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

std::vector<std::string> Desk::run_log() {
    std::vector<std::string> names;
    sys::walk_run_log('C', [&](const run_log::Record& e) {
        names.push_back(fld::trimmed(run_log::run_record.get(e).substr(262, 20)));
    });
    return names;
}

void Desk::office(const char* code, const char* name, const char* short_name) {
    office::Record r;
    office::institution_code.set(r, kInstitution);
    office::office_code.set(r, code);
    office::name.set(r, name);
    office::short_name.set(r, short_name);
    put("SCONA05", r);
}

account::Record make_account(const char* type) {
    account::Record a;
    account::set_creation_values(a, 1, 1);
    account::key.set(a, std::string(kInstitution) + "0010020000012345" + "7");
    account::holder_name.set(a, "PEREZ GARCIA JUAN");
    account::holder_address.set(a, "AV. LOS ALAMOS 123 - LIMA");
    account::holder_type.set(a, type);
    account::holder_document_kind.set(a, "01");
    account::holder_document_number.set(a, "12345678");
    account::accrual_start_date.set(a, std::int64_t{20261201});
    account::next_period_end_date.set(a, std::int64_t{20261231});
    return a;
}

std::string field(const print_request::Record& r, std::size_t offset, std::size_t width) {
    return std::string(r.view().substr(offset, width));
}

std::string fixture(const std::string& name) {
    return testkit::read_file(std::filesystem::path(VARQ_FIXTURES) / "printing" / name);
}

}  // namespace vq::print_test
