/*
 * Formats stored journal lines as text and walks the file that holds them. The walk hands each
 * record to a callback, and the listing function turns such a record into one printable line.
 */
#include "modules/journals/journal_lines.h"

#include "modules/system/rm_file.h"
#include "modules/system/system_files.h"

namespace vq::journal_lines {
namespace {

// The valid flag decides the output, so an amount whose bytes are not a number shows a marker
// instead of a misleading figure.
std::string amount_text(CBytes j, const auto& field) {
    bool valid = true;
    Decimal v = field.get(j, &valid);
    return valid ? v.str() : std::string("(no valido)");
}

}  // namespace

// The fields added when the line was stored come before the bar, those of the embedded journal
// record after it; the program name is cut to 10 characters.
std::string listing_line(const Record& line) {
    namespace jr = journal_record;
    CBytes j = journal_of(line);
    auto t = [&](const auto& f) { return std::string(f.get(j)); };
    std::string out = std::string(entry_number.text(line)) + " " + std::string(routine.get(line)) + " " +
                      std::string(date.text(line)) + " " + std::string(time.text(line)) + " " +
                      std::string(program.get(line).substr(0, 10));
    out += " | INST " + t(jr::institution_code) + " OFI " + t(jr::office) + " FECHA " +
           std::string(jr::process_date.text(j)) + " MON " + t(jr::currency) + " GRP " + t(jr::group) + " COD " +
           t(jr::operation_code) + " CL " + t(jr::line_class) + " PROD " + t(jr::product) + " DEF " +
           t(jr::definition_code) + "/" + t(jr::second_definition_code) + " TIPO " + t(jr::line_kind) + " CTA " +
           t(jr::account_office) + "-" + std::string(jr::account_number.text(j)) + "-" + t(jr::check_character) +
           " OPER " + std::string(jr::operation_number.text(j)) + " HORA " + std::string(jr::time.text(j)) + " " +
           t(jr::description) + " IMPORTE " + amount_text(j, jr::line_amount) + " IMPORTE2 " +
           amount_text(j, jr::second_amount) + " SALDO " + amount_text(j, jr::balance_after);
    // Cleaned last and as a whole, because the journal bytes are kept just as the caller passed
    // them.
    return sys::printable(out);
}

int walk(char drive, const std::function<void(const Record&)>& each) {
    return sys::RmFile::walk<Record>(drive, kFile, each);
}

}  // namespace vq::journal_lines
