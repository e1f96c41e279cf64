/*
 * Prepares, runs and inspects one call of a postings program. The item builders fill the linked
 * records with consistent values for a fixed-term or a savings account, and a test then alters
 * single fields. A Bank sets up a session over a fresh copy of the data root with a fixed clock,
 * puts records in the files, calls the program with the items as its arguments and reads the files
 * back. Records are put before the call and read after it, and files opened in putting them are
 * closed again, so the program opens its own.
 */
#include "postings_kit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "layouts/decimal.h"
#include "modules/journals/journal_lines.h"
#include "modules/savings/file_access.h"
#include "modules/system/catalogue.h"
#include "modules/system/system_files.h"
#include "platform/host/clock.h"
#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"
#include "procedures/access_call.h"
#include "procedures/file_definitions.h"
#include "procedures/integra_log.h"

namespace vq::postings_kit {
namespace {

Decimal dec(const std::string& s) { return Decimal::parse(s); }

// An unknown name is recorded as a test failure, and the empty path lets the helper return instead
// of following a null entry.
std::string savings_path(const std::string& logical_name) {
    const file_definitions::CatalogueEntry* e = file_definitions::find_file(logical_name);
    EXPECT_NE(e, nullptr) << logical_name;
    return e == nullptr ? std::string() : file_definitions::windows_path(*e, 'C');
}

// Copies at most the size of R, so a longer stored record is cut off and a shorter one leaves the
// rest of R as it was constructed.
template <class R>
std::vector<R> as_records(const std::vector<std::string>& raw) {
    std::vector<R> out;
    for (const std::string& s : raw) {
        R r;
        std::memcpy(r.bytes, s.data(), std::min(s.size(), sizeof r.bytes));
        out.push_back(r);
    }
    return out;
}

// Sets what both kinds of account share. The two-digit code yields several fields: "01" gives
// definition 0501, operation code 01, the description OPERACION 01 and the block's three-digit
// code 001.
void common_items(Items& it, const std::string& product_code, const std::string& currency_code,
                  const std::string& class_code, const std::string& key, const std::string& code) {
    product::key.set(it.product, "0001" + product_code + currency_code);
    product_class::key.set(it.product_class, "0001" + product_code);
    product_class::description.set(it.product_class, "PRODUCTO " + product_code);
    product_class::product_class.set(it.product_class, class_code);

    account::key.set(it.account, key);
    // User 42 and station 7 are also the numbers the Bank's session runs under.
    account::set_creation_values(it.account, 42, 7);
    account::holder_name.set(it.account, "TITULAR DE PRUEBA");
    account::accrual_start_date.set(it.account, dec("20240101"));

    it.operation = definition("05" + code, "0", "OPERACION " + code, code);

    block::Record& b = it.block;
    // Has to come before the fields are set, since it overwrites the whole block. It also leaves
    // blanks where amounts belong, which is why the slots are zeroed further down.
    b.fill(' ');
    block::definition_code.set(b, dec("05" + code));
    block::variant.set(b, "0");
    block::group.set(b, "001");
    block::operation_code.set(b, "0" + code);
    block::operation_number.set(b, std::int64_t{42});
    block::related_operation_number.set(b, std::int64_t{0});
    block::operating_office.set(b, "001");
    block::second_office_code.set(b, "002");
    block::office_name.set(b, "OFICINA PRINCIPAL");
    block::step_status.set(b, "  ");
    block::institution_code.set(b, "0001");
    block::reserved_date.set(b, std::int64_t{0});
    block::zero_all_slots(b);
    block::operation_date.set(b, dec(kProcessDate));
    block::operation_time.set(b, dec("09300000"));
    block::origin_letter.set(b, "V");
    block::batch_marker.set(b, " ");

    hold_parameter::Record& h = it.hold_parameters;
    hold_parameter::key.set(h, "0001" + product_code + currency_code);
    hold_parameter::hold_days.set(h, std::int64_t{0});
    hold_parameter::switch_flag.set(h, "N");
    hold_parameter::reason_flag.set(h, "N");
    hold_parameter::unit_close_flag.set(h, "N");
    // Unit slots count from 1. They are all given a zero amount and date first, and slot 1 alone
    // then receives 500.00, so amounts are divided into units of 500.00.
    for (int k = 1; k <= hold_parameter::kUnitSlotCount; ++k) {
        hold_parameter::unit_slot::amount.set(hold_parameter::unit(h.span(), k), Decimal(0, 2));
        hold_parameter::unit_slot::limit_date.set(hold_parameter::unit(h.span(), k), std::int64_t{0});
    }
    hold_parameter::unit_slot::amount.set(hold_parameter::unit(h.span(), 1), dec("500.00"));
}

}  // namespace

// The kind digit "2" set here keeps an operation's lines out of the day totals; a test that wants
// them there changes it to "3".
operation::Record definition(const std::string& code4, const std::string& variant, const std::string& description,
                             const std::string& operation_code) {
    operation::Record op;
    operation::institution_code.set(op, "0001");
    operation::definition_code.set(op, code4);
    operation::variant.set(op, variant);
    operation::description.set(op, description);
    operation::group.set(op, "001");
    operation::code.set(op, operation_code);
    operation::debit_credit_indicator.set(op, "2");
    operation::voucher_flag.set(op, "N");
    operation::voucher_scheme.set(op, std::int64_t{0});
    operation::kind_digit.set(op, "2");
    return op;
}

// The maturity of 30 June lies after the process date and the terms are 180 and 30, so operation
// 03 counts as an early cancellation unless a test changes them. The batch marker "B" keeps ledger
// copies from being written.
Items fixed_term_items(const std::string& code) {
    Items it;
    common_items(it, "001", "001", "02", kFixedTermKey, code);
    account::balance.set(it.account, dec("1000.00"));
    account::maturity_date.set(it.account, dec("20240630"));
    account::term_days.set(it.account, std::int64_t{180});
    account::interest_period.set(it.account, std::int64_t{30});
    // The running balance is taken from this slot, so it has to agree with the account's balance.
    block::slot<16>.set(it.block, dec("1000.00"));
    block::batch_marker.set(it.block, "B");
    return it;
}

// Leaves the batch marker blank, as common_items sets it, so the postings also produce ledger
// copies. They start from the 500.00 in slot 16.
Items savings_items(const std::string& code) {
    Items it;
    common_items(it, "002", "000", "01", kSavingsKey, code);
    account::balance.set(it.account, dec("500.00"));
    block::slot<16>.set(it.block, dec("500.00"));
    return it;
}

pending::Record row(const std::string& account_key, const std::string& type, const std::string& sub_type,
                    const std::string& amount) {
    pending::Record r;
    pending::account_key.set(r, account_key);
    pending::entry_date.set(r, dec(kProcessDate));
    pending::row_type.set(r, type);
    pending::sub_type.set(r, sub_type);
    // The same for every row. Two rows alike in account, type and sub-type need different detail
    // codes, which the test sets itself.
    pending::detail_code.set(r, std::int64_t{7});
    pending::operation_number.set(r, std::int64_t{42});
    pending::operation_reference_2.set(r, "R2 ");
    pending::operation_reference_3.set(r, "REFERENCIA 3");
    pending::operation_reference_4.set(r, "REF4");
    pending::amount.set(r, dec(amount));
    // A day before the 20240131 found in the expected records, so a record shows which of the two
    // dates it took.
    pending::operation_date.set(r, dec("20240130"));
    pending::description.set(r, "");
    pending::stamp_user.set(r, std::int64_t{42});
    pending::stamp_station.set(r, std::int64_t{7});
    pending::stamp_date.set(r, dec(kProcessDate));
    return r;
}

// The account key is split: its first four characters are the institution and the rest the account
// part. A key shorter than four characters would throw from substr, and the dates and the
// operation number have to be numeric text.
unit::Record unit_row(const std::string& account_key, std::int64_t sequence, const std::string& issue_date,
                      const std::string& operation_number, const std::string& state) {
    unit::Record r;
    unit::institution.set(r, account_key.substr(0, 4));
    unit::issuing_office.set(r, "001");
    unit::year.set(r, std::int64_t{2024});
    unit::sequence.set(r, sequence);
    unit::check_digit_field.set(r, "0");
    unit::account_part.set(r, account_key.substr(4));
    unit::issue_date.set(r, dec(issue_date));
    unit::issuing_operation_number.set(r, dec(operation_number));
    unit::operation_amount.set(r, dec("500.00"));
    unit::state.set(r, state);
    unit::second_marker.set(r, "1");
    unit::third_marker.set(r, "1");
    unit::reserved_date.set(r, std::int64_t{0});
    unit::closing_date.set(r, std::int64_t{0});
    unit::closing_operation_first.set(r, "00");
    unit::closing_operation_second.set(r, "0000");
    unit::stamp_user.set(r, std::int64_t{1});
    unit::stamp_station.set(r, std::int64_t{1});
    unit::stamp_marker.set(r, "1");
    unit::stamp_time.set(r, std::int64_t{0});
    unit::stamp_date.set(r, dec(issue_date));
    return r;
}

Bank::Bank() {
    host::SessionOptions o;
    o.process_date = kProcessDate;
    o.log_selector = '1';
    o.user_number = "00000042";
    o.station_number = "00000007";
    // The host comes first because the next step needs its root folder to copy the data into.
    host_ = std::make_unique<testkit::HostFixture>(o);
    testkit::copy_set_up_root(host_->root.path());
    host::fix_clock(kClockDate, kClockTime);
}

// The host is a member and is destroyed only after this body, so the common area is still valid
// while files are closed. The observer goes first because it holds a pointer to this object, and
// injections and the clock are reset so that the next test starts without them.
Bank::~Bank() {
    host::set_observer({});
    savings::close_all_files(ca());
    rm::clear_injections();
    host::release_clock();
}

void Bank::put_definition(const operation::Record& op) {
    std::string error;
    // The assertion leaves only this function. The test carries on after a failed insertion, but
    // is marked as failed.
    ASSERT_TRUE(sys::put_configuration_record('C', "OPERA01", op.span(), &error)) << error;
}

void Bank::put_unit(const unit::Record& u) {
    std::vector<std::uint8_t> copy(u.bytes, u.bytes + unit::kSize);
    // Units are filed under two keys, so both key lengths are passed, which put() does not do. The
    // routine is closed afterwards for the same reason as there.
    testkit::insert_record(ca(), "OAHOA63", copy, {unit::kKey1Size, unit::kKey2Size});
    access::call(ca(), "OAHOA63", rm::kClose, copy, {}, 0, 0);
}

void Bank::put_suspension(const std::string& account_key, const std::string& date8) {
    unit_suspension::Record s;
    unit_suspension::account_key.set(s, account_key);
    unit_suspension::suspension_date.set(s, dec(date8));
    unit_suspension::reserved.set(s, "");
    put("OAHOA88", s.span());
}

void Bank::put(const std::string& logical_name, fld::CBytes record) {
    std::vector<std::uint8_t> copy(record.begin(), record.end());
    testkit::insert_record(ca(), logical_name, copy);
    // The insert opened the routine: it is closed, as a program's close-down
    // would, so the call under test opens its own session.
    access::call(ca(), logical_name, rm::kClose, copy, {}, 0, 0);
}

// Calls the program with the items as its linked arguments, so changes it makes are seen in the
// caller's Items. While it runs, before_call, if set, receives the upper-case name of each program
// about to be called, which lets a test act between two nested calls.
int Bank::call(const char* program, Items& it, bool eighth) {
    host::set_observer([this](host::Event e, std::string_view name) {
        if (e == host::Event::Call && before_call) before_call(fld::upper(name));
    });
    // The order is that of the program's parameters: the common area and six records. The hold
    // parameters follow as an eighth argument only for programs that take them.
    std::vector<call_args::Area> args{ca().area(),
                                 call_args::area(it.block.bytes),
                                 call_args::area(it.operation.bytes),
                                 call_args::area(it.product.bytes),
                                 call_args::area(it.account.bytes),
                                 call_args::area(it.product_class.bytes),
                                 call_args::area(it.currency.bytes)};
    if (eighth) args.push_back(call_args::area(it.hold_parameters.bytes));
    const int rc = host::call(program, call_args::Args(args.data(), args.size()));
    // Releases the program, so the next call starts without anything kept from this one.
    host::cancel(program);
    host::set_observer({});
    return rc;
}

std::vector<std::string> Bank::records(const std::string& logical_name) {
    const file_definitions::CatalogueEntry* e = file_definitions::find_file(logical_name);
    if (e == nullptr) {
        // Without this failure an unknown name would look the same as an empty file and could
        // satisfy a test that expects no records.
        ADD_FAILURE() << "no savings file " << logical_name;
        return {};
    }
    return testkit::records(savings_path(logical_name), e->record_length, ca());
}

std::vector<unit::Record> Bank::units() { return as_records<unit::Record>(records("OAHOA63")); }
std::vector<unit_counter::Record> Bank::counters() {
    return as_records<unit_counter::Record>(records("OAHOA48"));
}

std::vector<std::string> Bank::images() {
    // The log's path is read from the common area at the time of the call, so it is the file the
    // session is using.
    return testkit::records(std::string(ca::log_file_path.str(ca())), integra::kSize, ca());
}

// Gathers the lines of every routine in one list and keeps the routine's name with each, since the
// tests tell OPERA04, OPERA16 and OBOVA04 apart by it.
std::vector<JournalLine> Bank::journal_lines() {
    std::vector<JournalLine> out;
    journal_lines::walk('C', [&](const journal_lines::Record& r) {
        JournalLine l;
        l.routine = fld::trimmed(journal_lines::routine.get(r));
        const fld::CBytes j = journal_lines::journal_of(r);
        std::copy(j.begin(), j.end(), l.record.bytes);
        out.push_back(l);
    });
    return out;
}

std::vector<ledger_copy::Record> Bank::ledger_copies() { return as_records<ledger_copy::Record>(records("OAHOA06")); }

std::vector<std::string> Bank::totals(const char* routine) {
    // 94 is the full length of a totals record: 31 bytes of key, five amounts of eight bytes and
    // 23 bytes of filler.
    return testkit::records(sys::system_path('C', std::string(routine) + ".DAT"), 94, ca());
}

std::vector<std::string> Bank::images_of(const std::string& routine) {
    std::vector<std::string> out;
    // The list returned by images() lives until the loop ends, so matching images can be moved out
    // of it instead of copied.
    for (std::string& image : images())
        if (fld::trimmed(image.substr(integra::routine_name.offset, integra::routine_name.width)) == routine)
            out.push_back(std::move(image));
    return out;
}

// Two digits a byte, the high half first, so byte n of a record is found at digits 2n and 2n + 1.
std::string hex(fld::CBytes b) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (std::uint8_t x : b) {
        out += digits[x >> 4];
        out += digits[x & 15];
    }
    return out;
}

// Spaces are dropped before the digits are paired, so they may stand anywhere: "0202401 31F" gives
// the five bytes 02 02 40 13 1F. An odd digit at the end is ignored.
std::string unhex(const std::string& h) {
    std::string digits;
    for (char ch : h)
        if (ch != ' ') digits += ch;
    std::string out;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        out += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
    return out;
}

std::string text(fld::CBytes b) { return std::string(b.begin(), b.end()); }

// Reads the first eight bytes as a packed amount with two decimals: 00000000 0015000C gives
// "150.00". The bytes passed in must number at least eight.
std::string amount_text(fld::CBytes field8) { return fld::packed_get(field8.first(8), 2, nullptr).str(); }

}  // namespace vq::postings_kit
