/*
 * Builds the world a test runs against and reads back what a program left in it. Constructing a
 * Bank makes a data root with a fixed clock, the system files and the requested savings files; a
 * test then inserts records, calls a program and compares files and logs. Inserts and file reads
 * each open a Handle of their own on the record manager and pass it an empty common area, so they
 * do not use the one the programs run with. Destroying the Bank closes the savings files and drops
 * the injected statuses and the fixed clock, which live outside it.
 */
#include "holds_kit.h"

#include <gtest/gtest.h>

#include <cstring>

#include "layouts/decimal.h"
#include "layouts/fields.h"
#include "modules/savings/file_access.h"
#include "procedures/file_definitions.h"
#include "modules/system/run_log.h"
#include "modules/system/catalogue.h"
#include "modules/system/system_files.h"
#include "platform/host/clock.h"
#include "platform/host/files.h"
#include "platform/rm/btrieve.h"
#include "procedures/integra_log.h"

namespace vq::holds_kit {

account::Record make_account(const char* office, const char* product, const char* number, const char* kind,
                             const char* document, const char* balance, const char* next_period_end) {
    account::Record a;
    // The key has 21 characters: office "001", product "002" and number "0000501" give
    // 000100100200000005015, with office at offset 4, product at 7, currency at 10 and number at
    // 13. The purge tests cut it at these offsets.
    account::key.set(a, std::string("0001") + office + product + "000" + number + "5");
    // Creation values go in before the fields below, so the values set here have the last word.
    account::set_creation_values(a, 1, 1);
    account::holder_name.set(a, std::string("TITULAR ") + number);
    account::holder_document_kind.set(a, kind);
    account::holder_document_number.set(a, document);
    account::accrual_start_date.set(a, Decimal::parse("20250101"));
    account::balance.set(a, Decimal::parse(balance));
    account::next_period_end_date.set(a, Decimal::parse(next_period_end));
    return a;
}

hold::Record make_hold(const account::Record& a, const char* reason, const char* amount, const char* hold_date,
                       const char* expiry) {
    hold::Record h;
    // Only the key is taken from the account, so a hold can be made for an account that is in no
    // file.
    hold::account_key.set(h, account::key.get(a));
    hold::expiry_date.set(h, Decimal::parse(expiry));
    hold::hold_date.set(h, Decimal::parse(hold_date));
    hold::sub_code.set(h, "00");
    hold::reason.set(h, reason);
    hold::reference.set(h, "000000");
    hold::cheque_bank.set(h, std::int64_t{0});
    hold::state.set(h, "00");
    hold::held_amount.set(h, Decimal::parse(amount));
    // All zeros unless the caller puts a loan reference in afterwards.
    hold::loan_reference.fill(h, '0');
    hold::stamp_user.set(h, std::int64_t{1});
    hold::stamp_station.set(h, std::int64_t{1});
    hold::stamp_marker.set(h, "1");
    hold::stamp_time.set(h, std::int64_t{0});
    hold::stamp_date.set(h, std::int64_t{20261101});
    return h;
}

// Problems are reported with ADD_FAILURE and EXPECT because gtest's ASSERT macros cannot be used
// in a constructor.
Bank::Bank(const std::vector<std::string>& files, bool configuration) {
    host::SessionOptions o;
    o.process_date = kProcessDate;
    o.log_selector = '1';
    o.user_number = "00000042";
    o.station_number = "00000007";
    // The host comes first: root() and ca() both go through it.
    host = std::make_unique<testkit::HostFixture>(o);
    host::fix_clock(kProcessDate, kClockTime);
    for (const char* folder : {"VARQ/SISTEMAS", "VARQ/DATOS", "VARQ/SPOOL", "VARQ/TEXTOS"})
        std::filesystem::create_directories(root() / folder);
    std::string error;
    // The chain stops at the first step that fails, so the text in error belongs to that step.
    if (!sys::create_catalogue('C', &error) || !sys::create_message_table('C', &error) ||
        !sys::create_run_log('C', &error) || (configuration && !sys::create_configuration_files('C', &error)) ||
        !sys::put_session_values('C', "0001", {"S/. ", "NUEVOS SOLES", "BANCO DE DEMOSTRACION S.A."}, &error))
        ADD_FAILURE() << "system files: " << error;
    std::vector<std::string> names = files;
    names.push_back("INTEGRA");
    for (const std::string& name : names) {
        const file_definitions::CatalogueEntry* e = file_definitions::find_file(name);
        if (e == nullptr) {
            ADD_FAILURE() << "no savings file " << name;
            continue;
        }
        const std::string path = file_definitions::windows_path(*e, 'C');
        EXPECT_TRUE(sys::add_catalogue_entry('C', e->name, path, e->record_length, e->page_size, &error)) << error;
        // A kNotCreated file gets its catalogue entry but no file on disk.
        if (e->creation != file_definitions::Creation::kNotCreated) {
            EXPECT_EQ(rm::create(path, e->layout(), ca()), rm::kOk) << name;
        }
    }
}

Bank::~Bank() {
    // The host member is destroyed only after this body, so ca() still works here.
    savings::close_all_files(ca());
    rm::clear_injections();
    host::release_clock();
}

namespace {

std::string savings_path(const std::string& logical_name) {
    const file_definitions::CatalogueEntry* e = file_definitions::find_file(logical_name);
    EXPECT_NE(e, nullptr) << logical_name;
    return e == nullptr ? std::string() : file_definitions::windows_path(*e, 'C');
}

struct Handle {
    rm::PositionBlock block;
    std::vector<std::uint8_t> path;
    bool open = false;
    explicit Handle(const std::string& host_path) : path(host_path.begin(), host_path.end()) {
        // The name is padded with blanks to 80 bytes, or to one blank past its end when it is
        // longer.
        path.resize(std::max<std::size_t>(80, path.size() + 1), ' ');
        std::uint16_t length = 0;
        open = rm::call(rm::kOpen, block.bytes, {}, length, path, 0, ca::CommonArea{nullptr}) == rm::kOk;
    }
    ~Handle() {
        std::uint16_t length = 0;
        // Closes only what was opened; a failed open leaves nothing to release.
        if (open) rm::call(rm::kClose, block.bytes, {}, length, path, 0, ca::CommonArea{nullptr});
    }
};

}  // namespace

std::vector<std::string> file_records(const std::string& host_path, std::size_t record_size) {
    std::vector<std::string> out;
    Handle h(host_path);
    if (!h.open) {
        ADD_FAILURE() << "cannot open " << host_path;
        return out;
    }
    std::vector<std::uint8_t> data(record_size), key(255);
    for (int op = rm::kGetFirst;; op = rm::kGetNext) {
        // The length goes in as the buffer size and comes back as the record's size, so it is set
        // again before each call.
        std::uint16_t length = static_cast<std::uint16_t>(data.size());
        // Any status but kOk ends the walk, which is how the end of the file is met; what was read
        // so far is returned.
        if (rm::call(op, h.block.bytes, data, length, key, 0, ca::CommonArea{nullptr}) != rm::kOk) break;
        out.emplace_back(data.begin(), data.begin() + length);
    }
    return out;
}

void Bank::insert(const std::string& logical_name, std::span<const std::uint8_t> record) {
    Handle h(savings_path(logical_name));
    ASSERT_TRUE(h.open) << logical_name;
    std::vector<std::uint8_t> data(record.begin(), record.end()), key(255);
    std::uint16_t length = static_cast<std::uint16_t>(data.size());
    // A failed ASSERT leaves this method only; the calling test goes on with the failure recorded.
    ASSERT_EQ(rm::call(rm::kInsert, h.block.bytes, data, length, key, 0, ca::CommonArea{nullptr}), rm::kOk)
        << logical_name;
}

std::vector<std::string> Bank::records(const std::string& logical_name) {
    const file_definitions::CatalogueEntry* e = file_definitions::find_file(logical_name);
    // An unknown name has already failed in savings_path; the 0 only avoids reading through a null
    // entry.
    return file_records(savings_path(logical_name), e == nullptr ? 0 : e->record_length);
}

account::Record Bank::account(const account::Record& a) {
    account::Record out;
    for (const std::string& r : records("OAHOA02"))
        if (r.compare(0, account::kKeySize, std::string(account::key.get(a))) == 0)
            std::memcpy(out.bytes, r.data(), account::kSize);
    return out;
}

std::vector<std::string> Bank::images() {
    return file_records(std::string(ca::log_file_path.str(ca())), integra::kSize);
}

std::vector<std::string> Bank::run_records() {
    std::vector<std::string> out;
    sys::walk_run_log('C', [&](const run_log::Record& r) { out.emplace_back(run_log::run_record.get(r)); });
    return out;
}

std::vector<std::string> Bank::system_log() {
    std::vector<std::string> out;
    host::LineFile f;
    // A log that cannot be opened reads as no lines, without a test failure.
    if (!f.open_input(sys::system_path('C', "SISTEMA.LOG"))) return out;
    for (std::string line; f.read_line(line);) out.push_back(fld::trimmed(line));
    return out;
}

std::string text(std::span<const std::uint8_t> b) { return std::string(b.begin(), b.end()); }

std::string field(const std::string& record, std::size_t offset, std::size_t width) {
    // An offset past the end throws std::out_of_range, while a width past the end is cut short.
    return record.substr(offset, width);
}

std::string amount_of(const std::string& record, std::size_t offset) {
    return fld::packed_get(fld::CBytes(reinterpret_cast<const std::uint8_t*>(record.data()) + offset, 8), 2, nullptr)
        .str();
}

}  // namespace vq::holds_kit
