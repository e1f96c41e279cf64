/*
 * Numbers and stores the entries of the accounting journal and turns them back into listing text.
 * append derives an entry's number, voucher and line count from the last entry handed to it, so
 * the stored order decides which lines share a voucher. listing_line reads those fields back and
 * takes the account and amount details from the voucher line kept inside the entry. walk passes
 * stored entries to a callback.
 */
#include "modules/accounting/journal.h"

#include <cstdio>
#include <cstring>

#include "procedures/voucher_posting.h"
#include "platform/host/clock.h"
#include "platform/rm/btrieve.h"
#include "modules/system/rm_file.h"
#include "modules/system/system_files.h"

namespace vq::journal {
namespace {

// The line is copied out first because voucher::amount counts its offset from the start of the
// line, not of the entry.
std::string amount_text(const Record& entry) {
    fld::Record<voucher::kLineSize> line;
    std::memcpy(line.bytes, entry.bytes + voucher_line.offset, voucher::kLineSize);
    bool valid = true;
    Decimal amount = voucher::amount.get(line, &valid);
    if (!valid) return "(importe no valido)";
    return amount.str();
}

std::string pad(std::string s, std::size_t width) {
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

std::string field(const Record& entry, std::size_t offset, std::size_t width) {
    return sys::printable(std::string_view(reinterpret_cast<const char*>(entry.bytes) + offset, width));
}

}  // namespace

// The caller fills the posting fields beforehand; the callback overwrites only numbering, kind,
// date, time and program.
int append(sys::RmFile& journal, ca::CommonArea c, Record& entry, char entry_kind) {
    return journal.append(c, entry, [&](const Record* last, Record& next) {
        std::int64_t number = 1, voucher_no = 1, line_no = 0;
        if (last != nullptr) {
            number = entry_number.num(*last) + 1;
            // A voucher routine's close-down call may come between a
            // voucher's lines and its close: it keeps the voucher open, and
            // carries its line count on.
            const char last_kind = kind.get(*last)[0];
            bool voucher_open = last_kind == kLine || (last_kind == kRoutineClose && line_count.num(*last) > 0);
            std::int64_t last_voucher = voucher.num(*last);
            // A close stores the count of the lines it closed, which must not run on into the next
            // voucher.
            std::int64_t last_line = voucher_open ? line_count.num(*last) : 0;
            switch (entry_kind) {
                case kLine:
                    voucher_no = voucher_open ? last_voucher : last_voucher + 1;
                    line_no = last_line + 1;
                    break;
                case kClose:
                    voucher_no = voucher_open ? last_voucher : last_voucher + 1;
                    line_no = last_line;
                    break;
                default:
                    voucher_no = last_voucher;
                    line_no = last_line;
                    break;
            }
        } else {
            line_no = entry_kind == kLine ? 1 : 0;
            // Voucher 0 lets the first line or close after a leading 'F' take number 1.
            voucher_no = entry_kind == kRoutineClose ? 0 : 1;
        }
        // One clock reading serves both fields, so date and time belong to the same moment.
        host::Stamp now = host::now();
        entry_number.set(next, number);
        voucher.set(next, voucher_no);
        line_count.set(next, line_no);
        kind.set(next, std::string(1, entry_kind));
        date.set(next, Decimal::parse(now.date));
        time.set(next, Decimal::parse(now.time));
        program.set(next, ca::current_program_name.get(c));
    });
}

std::string listing_line(const Record& entry) {
    char k = kind.get(entry)[0];
    std::string out = std::string(entry_number.text(entry)) + " CBTE " + std::string(voucher.text(entry)) + " ";
    out += pad(field(entry, routine.offset, routine.width), 8) + " " + std::string(date.text(entry)) + " " +
           std::string(time.text(entry)) + " " + pad(field(entry, program.offset, 10), 10) + " ";
    // The offsets added to l count from the start of the posted line.
    std::size_t l = voucher_line.offset;
    if (k == kLine) {
        out += "LINEA " + std::string(line_count.text(entry)) + " INST " + field(entry, l + 0, 4) + " MON " +
               field(entry, l + 4, 3) + " OFI " + field(entry, l + 7, 6) + " FECHA " + field(entry, l + 19, 8) +
               " CTA " + pad(field(entry, l + 34, 30), 30) + " TIPO " + field(entry, l + 68, 1) + " IMPORTE " +
               amount_text(entry) + " " + field(entry, l + 69, 35);
    } else if (k == kClose) {
        out += "CIERRE DEL COMPROBANTE, LINEAS " + std::string(line_count.text(entry));
    } else {
        out += "CIERRE DE LA RUTINA, FUNCION " + std::string(form.text(entry));
    }
    // Number, date and time texts were added without field(), so the whole line is made printable
    // here.
    return sys::printable(out);
}

int walk(char drive, const std::function<void(const Record&)>& each) {
    return sys::RmFile::walk<Record>(drive, "FCONR04", each);
}

}  // namespace vq::journal
