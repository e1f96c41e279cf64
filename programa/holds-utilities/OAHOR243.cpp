// OAHOR243: purges every record of one savings account from the savings
// data files named in the suite's file catalogue.
//
// It walks the catalogue entries whose names begin with "OAHOA", in name
// order from "Oahoa   ", passes over the entries flagged 'T' (offset 165)
// or 'P' (offset 164) and those on its exclusion list (the account master
// OAHOA02 among them), and purges every other file for which it holds a
// row of its purge table: it opens the file itself under the catalogue's
// path, searches the account's first record on key 0, deletes it while
// the record's compared bytes are the account's, searches again from the
// account's first key after every deletion, and closes the file before
// the next entry.  Each deleted record is imaged to the record-image log
// with change kind "99" under the routine name "Oahoa" + the file's
// number and program id "Oahor243".  A name with no row raises message
// "000002707" with the name as argument, and the walk goes on.
//
// Items: common area; the ACCOUNT-RECORD of the account (its key, and the
// holder identification at 102-121 that keys the attachment file).  It
// checks nothing about the account itself.  The context word is set to
// "UTILIDADES" and left so.
//
// Failures are shown through SCONR31 and end the file (search, delete) or
// the walk (an open that answers anything but 0 or 12); a file that does
// not exist (12) is passed over.  Deletions already made stay.  The error
// flag is neither set nor tested by the purge.
//
// Choices made where the procedure leaves them open, and mended faults:
//   * Each search and delete takes as data length the size of the row's
//     record area, never the catalogue's page size, so the record manager
//     never writes beyond the area; a stored record longer than the area
//     answers 22, shown through SCONR31, and is neither imaged in part nor
//     deleted.
//   * The search key is as long as the file's key 0 (OAHOA38: 21 bytes,
//     the account bytes of the one-digit-product layout then "00"), so no
//     byte of a previous record is left in it; where the key is shorter
//     than the search (OAHOA84, OAHOA100, OAHOA111) only its leading part
//     counts.  The compared bytes are as the table states.
//   * Images reach the log as the record-image step writes them; with the
//     selector '1' the names are upper-cased ("OAHOA03", "OAHOR243").
//   * The file name is always the catalogue path: no server-qualified form.
#include <algorithm>
#include <cstring>
#include <string>

#include "layouts/account_record.h"
#include "layouts/catalogue_record.h"
#include "layouts/common_area.h"
#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"
#include "procedures/direct_call.h"
#include "procedures/failure.h"
#include "procedures/integra_log.h"
#include "procedures/messages.h"
#include "programa/holds-utilities/purge_table.h"
#include "procedures/run_frame.h"

namespace vq::holds_utilities {
namespace {

constexpr std::string_view kProgram = "Oahor243";
constexpr std::string_view kUnhandledName = "000002707";
constexpr std::size_t kFileNameSize = 87;

// The routine names the purge never touches, compared on all 8 characters.
constexpr std::string_view kExclusions[] = {
    "OAHOA02 ", "OAHOA07 ", "OAHOA12 ", "OAHOA45 ", "OAHOA46 ", "OAHOA47 ", "OAHOA48 ", "OAHOA49 ",
    "OAHOA50 ", "OAHOA51 ", "OAHOA52 ", "OAHOA54 ", "OAHOA55 ", "OAHOA57 ", "OAHOA58 ", "OAHOA59 ",
    "OAHOA60 ", "OAHOA63 ", "OAHOA65 ", "OAHOA66 ", "OAHOA69 ", "OAHOA70 ", "OAHOA72 ", "OAHOA74 ",
    "OAHOA75 ", "OAHOA77 ", "OAHOA78 ", "OAHOA83 ", "OAHOA89 ", "OAHOA91 ", "OAHOA92 ", "OAHOA108"};

struct Working {
    run::Frame frame;
    integra::Log log;
    catalogue::Record entry;
    rm::PositionBlock block;  // one file open at a time
    bool open = false;
    std::uint8_t file_name[kFileNameSize];
    std::uint16_t data_length = 0;
    std::uint8_t area[purge::kLargestArea];
};

class Purge {
public:
    Purge(ca::CommonArea c, Working& w, fld::CBytes account) : c_(c), w_(w), account_(account) {}

    void run() {
        std::string_view catalogue_name = "Oahoa   ";
        catalogue::logical_name.set(w_.entry, catalogue_name);
        int function = rm::kGetGreaterOrEqual;
        // The walk reads one catalogue entry on at each step and ends on the
        // first result other than 0, the first name not of a savings file
        // or an open that fails.
        for (;;) {
            if (w_.frame.access(c_, "SCONA02", function, w_.entry.span(), {}, 0, -2) != rm::kOk) return;
            function = rm::kGetNext;
            const std::string_view name = catalogue::logical_name.get(w_.entry);
            if (!name.starts_with("OAHOA")) return;
            if (catalogue::flag_t.equals(w_.entry, "T") || catalogue::flag_p.equals(w_.entry, "P")) continue;
            if (std::find(std::begin(kExclusions), std::end(kExclusions), name) != std::end(kExclusions)) continue;
            const purge::Row* row = purge::find_row(name.substr(5, 3));
            if (row == nullptr) {
                report_unhandled(name);
                continue;
            }
            if (!purge_file(*row)) return;
        }
    }

    void close_file() {
        if (w_.open) {
            std::uint16_t length = 0;
            if (direct::call(w_.frame.rm, c_, rm::kClose, w_.block.bytes, {}, length, {}, 0) != rm::kOk)
                direct::report_unexpected(w_.frame.rm, c_, catalogue::logical_name.get(w_.entry), rm::kClose, true);
        }
        w_.open = false;
    }

private:
    void report_unhandled(std::string_view name) {
        ca::message_argument.set(c_, name);
        const std::string flag(ca::error_flag.get(c_));
        messages::raise_message(c_, kUnhandledName);
        ca::error_flag.set(c_, flag);  // the message is shown; the flag is not the purge's
    }

    // Purges one file; false when the walk must end.
    bool purge_file(const purge::Row& row) {
        if (row.skip_while_marked && ca::process_marker_line.equals(c_, "OAHOT113")) return true;
        if (!open_file()) return false;
        if (w_.open) delete_records(row);
        close_file();
        return true;
    }

    bool open_file() {
        std::memset(w_.file_name, ' ', sizeof w_.file_name);
        const std::string_view path = catalogue::path.get(w_.entry);
        std::memcpy(w_.file_name, path.data(), path.size());
        w_.data_length = 0;
        const int status = direct::call(w_.frame.rm, c_, rm::kOpen, w_.block.bytes, {}, w_.data_length,
                                        w_.file_name, 0);
        if (status == rm::kOk) w_.open = true;
        if (status == rm::kOk || status == rm::kFileNotFound) return true;
        direct::report_unexpected(w_.frame.rm, c_, catalogue::logical_name.get(w_.entry), rm::kOpen, true);
        return false;
    }

    // Search, compare, delete and image, each time from the account's
    // first key; the walk ends once the record found is not the account's.
    // Every pass deletes one record, so the file's records bound it.
    void delete_records(const purge::Row& row) {
        std::span<std::uint8_t> area(w_.area, row.area);
        const std::string label = purge::label(row);
        for (;;) {
            purge::build_search_key(row, account_, area);
            w_.data_length = static_cast<std::uint16_t>(row.area);
            int status = direct::call(w_.frame.rm, c_, rm::kGetGreaterOrEqual, w_.block.bytes, area, w_.data_length,
                                      area, 0);
            if (status == rm::kNotOpen || status == rm::kEndOfFile) return;
            if (status != rm::kOk) {
                direct::report_unexpected(w_.frame.rm, c_, label, rm::kGetGreaterOrEqual, true);
                return;
            }
            if (!purge::belongs_to(row, account_, area)) return;
            w_.data_length = static_cast<std::uint16_t>(row.area);
            status = direct::call(w_.frame.rm, c_, rm::kDelete, w_.block.bytes, area, w_.data_length, area, 0);
            if (status != rm::kOk) {
                direct::report_unexpected(w_.frame.rm, c_, label, rm::kDelete, true);
                return;
            }
            integra::log_write(c_, w_.frame.rm, w_.log, integra::kDeleted, label, kProgram, area);
        }
    }

    ca::CommonArea c_;
    Working& w_;
    fld::CBytes account_;
};

int oahor243(call_args::Args args, Working& w) {
    if (args.empty() || args[0].data == nullptr || args[0].size < ca::kSize) return 3;
    ca::CommonArea c = ca::from_args(args);
    run::start_up(c, w.frame, kProgram, {.enter_program_name = false});
    ca::enter_program(c, kProgram);
    ca::set_context(c, "UTILIDADES");
    if (args.size() < 2 || args[1].data == nullptr || args[1].size < account::kSize) {
        ca::fail(c, "Oahor243: lista de argumentos no valida");
        return run::finish(c, w.frame);
    }
    Purge purge(c, w, fld::CBytes(args[1].data, account::kSize));
    return failure::with_close_down([&] { purge.run(); },
                               [&] {
                                   purge.close_file();
                                   integra::close_step(c, w.frame.rm, w.log);
                                   return run::finish(c, w.frame);
                               });
}

}  // namespace
}  // namespace vq::holds_utilities

VQ_PROGRAM(OAHOR243, vq::holds_utilities::Working, vq::holds_utilities::oahor243)
