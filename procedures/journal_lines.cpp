/*
 * Builds journal lines from an account's pending rows and stores them through the routine of the
 * block's origin letter. A step calls fill first, because it clears the record; the tax and
 * settlement functions then overwrite a few fields of that filled line, and store sends it off.
 * Failures in store put a message in the common area and come back as false. The line and the
 * areas belong to the step and can be reused from row to row.
 */
#include "procedures/journal_lines.h"

#include <string>

#include "layouts/account_record.h"
#include "layouts/pending_operation_record.h"
#include "platform/rm/btrieve.h"
#include "procedures/failure.h"

namespace vq::journal_lines {

namespace jr = journal_record;

namespace {

constexpr std::string_view kDefinitions = "OPERA01";
constexpr std::string_view kTaxDefinitionCode = "0997";
constexpr std::string_view kTaxVariant = "1";
constexpr std::string_view kTaxDescription = "ITF - DEPOSITOS";

// Keeps control and non-ASCII bytes out of the message: 0x00 shows as '?'. The routine lookup has
// already used the letter as it was.
char printable(char ch) {
    const auto u = static_cast<unsigned char>(ch);
    return u < 0x20 || u > 0x7e ? '?' : ch;
}

// The answer is false in each case, so store can return this call directly.
bool refused(ca::CommonArea c, const Step& step, const std::string& text) {
    ca::fail(c, std::string(step.program) + ": " + text + " en la cuenta " + std::string(step.edited_account));
    return false;
}

}  // namespace

void fill(jr::Record& l, const Sources& s, const Stamp& stamp) {
    l = jr::Record();
    jr::institution_code.set(l, account::institution.get(s.row));
    jr::office.set(l, block::operating_office.get(s.block));
    fld::copy_bytes(jr::process_date, l, ca::process_date, s.c);
    fld::copy_bytes(jr::user_number, l, ca::user_number, s.c);
    jr::currency.set(l, account::currency.get(s.row));
    jr::group.set(l, operation::group.get(s.operation));
    jr::operation_code.set(l, operation::code.get(s.operation));
    jr::line_class.set(l, stamp.line_class);
    jr::product.set(l, account::product.get(s.account));
    jr::zeros_1.set(l, std::int64_t{0});
    jr::zeros_2.set(l, std::int64_t{0});
    jr::definition_code.set(l, operation::definition_suffix.get(s.operation));
    jr::second_definition_code.set(l, "0000");
    jr::line_kind.set(l, pending::sub_type.get(s.row));
    jr::zeros_3.set(l, std::int64_t{0});
    jr::zeros_4.set(l, std::int64_t{0});
    jr::account_office.set(l, account::office.get(s.account));
    jr::account_number.set(l, account::number.get(s.account));
    jr::check_character.set(l, account::check_character.get(s.account));
    fld::copy_bytes(jr::operation_number, l, block::operation_number, s.block);
    fld::copy_bytes(jr::station_number, l, ca::station_number, s.c);
    jr::time.set(l, Decimal::parse(stamp.time));
    jr::description.set(l, operation::description.get(s.operation));
    fld::copy_bytes(jr::operation_reference_2, l, pending::operation_reference_2, s.row);
    fld::copy_bytes(jr::operation_reference_3, l, pending::operation_reference_3, s.row);
    fld::copy_bytes(jr::operation_reference_4, l, pending::operation_reference_4, s.row);
    // Amounts are 8 bytes apart and counted from 1: the first is at kAmountsOffset, the fifteenth
    // 112 bytes on. Each gets a signed packed zero, and this runs before the row's amount is set
    // so as not to wipe it.
    for (int k = 1; k <= jr::kAmountCount; ++k)
        fld::packed_set(l.span().subspan(jr::kAmountsOffset + 8 * (k - 1), 8), Decimal(0, 2), 2, true);
    jr::line_amount.set(l, pending::amount.get(s.row));
    jr::mark.set(l, "1");
    jr::system_date.set(l, stamp.system_date);
}

// Works on a line that fill has already built. Row types other than "29" are written as a return,
// so the caller must have checked that the row is a tax row.
void tax_line(jr::Record& l, std::string_view row_type, std::string_view description, std::string_view line_kind) {
    jr::description.set(l, description);
    jr::group.set(l, "005");
    jr::definition_code.set(l, "9971");
    jr::second_definition_code.set(l, "9971");
    const bool charged = row_type == "29";
    jr::line_class.set(l, charged ? "1" : "2");
    jr::operation_code.set(l, charged ? "90" : "96");
    jr::line_kind.set(l, line_kind);
}

// The row type is checked before the first write, which leaves the line untouched on false. Unlike
// tax_line, a return gets code "95" and definition "9970", and the description and second
// definition code stay as fill set them.
bool cancellation_tax(jr::Record& l, std::string_view row_type, std::string_view line_kind) {
    if (!pending::is_tax_row_type(row_type)) return false;
    const bool charged = row_type == "29";
    jr::group.set(l, "005");
    jr::operation_code.set(l, charged ? "90" : "95");
    jr::line_class.set(l, charged ? "1" : "2");
    jr::definition_code.set(l, charged ? "9971" : "9970");
    jr::line_kind.set(l, line_kind);
    return true;
}

// Takes the balance as the account record holds it at this moment, so the settlement must already
// be applied to the record.
void settlement_line(jr::Record& l, fld::CBytes operation, fld::CBytes account) {
    jr::line_class.set(l, "2");
    jr::line_kind.set(l, operation::kind_digit.get(operation));
    jr::balance_after.set(l, account::balance.get(account));
}

// Changes three fields only; the amount and the rest keep what the line held before, so the step
// sets them itself.
void settlement_interest_line(jr::Record& l) {
    jr::line_class.set(l, "1");
    jr::line_kind.set(l, "4");
    jr::balance_after.set(l, Decimal(0, 2));
}

int read_tax_operation(ca::CommonArea c, run::Frame& f, operation::Record& d, fld::CBytes op,
                       std::span<std::uint8_t> area_1, std::span<std::uint8_t> area_2) {
    // Clearing the record drops what an earlier read left in it. The institution comes from the
    // operation in hand, so the tax definition is looked up within the same institution.
    d = operation::Record();
    operation::institution_code.set(d, operation::institution_code.get(op));
    operation::definition_code.set(d, kTaxDefinitionCode);
    operation::variant.set(d, kTaxVariant);
    operation::description.set(d, kTaxDescription);
    return f.access(c, kDefinitions, rm::kGetEqual, d.span(), {area_1, area_2}, 0, -2);
}

// The checks run in order: a letter with no routine, a routine that is not linked in, then the
// routine's own result.
bool store(ca::CommonArea c, const Step& step, fld::Bytes block, jr::Record& line, journal_call::Areas& areas) {
    const journal_call::Routine routine = journal_call::routine_of_block(block);
    if (!routine.known())
        return refused(c, step, std::string("letra de origen '") + printable(routine.letter) + "' sin rutina de diario");
    const int result = journal_call::call(c, routine.name, rm::kInsert, line, areas);
    // Tested before the general non-zero case, because kNotLinked is -1 and would otherwise be
    // reported as a status from a routine that never ran.
    if (result == journal_call::kNotLinked)
        return refused(c, step, "rutina de diario " + std::string(routine.name) + " no disponible");
    if (result != 0) {
        failure::fail_status(c, step.program, routine.name, rm::kInsert, result, step.edited_account);
        return false;
    }
    return true;
}

// Unlike store, an origin letter without a routine is passed over silently, and the result of the
// close is not looked at. A blank letter still becomes "V" in the block.
void close(ca::CommonArea c, fld::Bytes block, jr::Record& line, journal_call::Areas& areas) {
    const journal_call::Routine routine = journal_call::routine_of_block(block);
    if (routine.known()) journal_call::call(c, routine.name, rm::kClose, line, areas);
}

}  // namespace vq::journal_lines
