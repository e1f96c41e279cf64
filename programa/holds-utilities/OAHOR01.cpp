// OAHOR01: creates the record-manager file of one savings file-access
// routine, at the path, with the record length and the page size its
// caller gives and with the keys the savings file table defines for the
// routine name.  A new movement file (OAHOA04, OAHOA86) also receives its
// initial record: 42 '9' then '0'.
//
// Items: common area; caller's program id X(8); routine name X(8), upper
// case, blank-padded, matched on all 8 characters against the table's
// rows; path X(44), read up to its first blank; record length and page
// size, binary 2 low byte first, passed to the record manager unchanged;
// result X(2) out: "00" done or nothing to do (a name without a row),
// "09" not done.
//
// When the common area's alternate storage flag is 'S' the request goes
// first, whole, to the system module's Sconr776; its "00" means the file
// was made there and the call ends at once, without a run log.
//
// It talks to the record manager directly, with a position block of its
// own, and reports a refused call through SCONR31 (released after each
// call) under the routine name as passed, with the operation and the
// status; it never sets the common area's error flag.  Its callers never
// release it: nothing of one call reaches the next but the run-log
// function item, so from the second call on its run record counts one
// insert.
//
// Mended where the procedure as first written went wrong:
//   * a failed open, insert or close of the initial record left the
//     result "00"; it answers "09", which its callers stop on.  The
//     initial record is still attempted after a refused create, each
//     refused call shown;
//   * the initial record is built to the caller's record length (42 '9',
//     then '0' to the end) instead of a fixed 171 bytes sent with another
//     length; a record length below 42 cannot hold it and is refused
//     ("09", no initial record);
//   * every create request is prepared alike, '0' in every byte that
//     carries no value and file flags 32, each from its own row.
#include <cstring>
#include <string>
#include <vector>

#include "layouts/common_area.h"
#include "layouts/fields.h"
#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"
#include "procedures/direct_call.h"
#include "procedures/file_definitions.h"
#include "procedures/run_frame.h"

namespace vq::holds_utilities {
namespace {

constexpr std::string_view kProgram = "OAHOR01";
constexpr std::size_t kInitialKeyLength = 42;  // key 0 of the movement files

struct Working {
    run::Frame frame;
    rm::PositionBlock block;
    std::vector<std::uint8_t> create_buffer;
    std::vector<std::uint8_t> initial_record;
    std::uint8_t key_back[255];  // the key an insert hands back, not used
};

struct Items {
    call_args::Args args;
    std::string_view routine_name() const { return {reinterpret_cast<const char*>(args[2].data), 8}; }
    std::span<std::uint8_t> path() const { return args[3].bytes(); }
    int record_length() const { return fld::bin2_get(fld::CBytes(args[4].data, 2), false); }
    int page_size() const { return fld::bin2_get(fld::CBytes(args[5].data, 2), false); }
    void set_result(std::string_view r) const { std::memcpy(args[6].data, r.data(), 2); }
    bool result_is(std::string_view r) const { return std::memcmp(args[6].data, r.data(), 2) == 0; }
};

bool well_formed(call_args::Args args) {
    const std::size_t sizes[] = {ca::kSize, 8, 8, 1, 2, 2, 2};
    if (args.size() < std::size(sizes)) return false;
    for (std::size_t i = 0; i < std::size(sizes); ++i)
        if (args[i].data == nullptr || args[i].size < sizes[i]) return false;
    return true;
}

class Creation {
public:
    Creation(ca::CommonArea c, Working& w, const Items& items) : c_(c), w_(w), items_(items) {}

    void run() {
        items_.set_result("00");
        const file_definitions::FileRow* row = file_definitions::find_row(items_.routine_name(), /*creatable_only=*/true);
        if (row == nullptr) return;
        create(*row);
        const std::string_view name = items_.routine_name();
        if (name == "OAHOA04 " || name == "OAHOA86 ") write_initial_record();
    }

private:
    // One record-manager call; a status other than 0 is shown and the
    // result becomes "09".
    int call(int operation, std::span<std::uint8_t> data, std::uint16_t& length, std::span<std::uint8_t> key) {
        const int status = direct::call(w_.frame.rm, c_, operation, w_.block.bytes, data, length, key, 0);
        if (status != rm::kOk) {
            direct::report_unexpected(w_.frame.rm, c_, items_.routine_name(), operation, /*release=*/true);
            items_.set_result("09");
        }
        return status;
    }

    void create(const file_definitions::FileRow& row) {
        rm::FileDefinition layout(items_.record_length(), items_.page_size(), rm::kFileFlagBalancedIndexes);
        layout.keys = row.keys;
        w_.create_buffer = layout.buffer();
        std::uint16_t length = static_cast<std::uint16_t>(w_.create_buffer.size());
        call(rm::kCreate, w_.create_buffer, length, items_.path());
    }

    void write_initial_record() {
        const int record_length = items_.record_length();
        if (record_length < static_cast<int>(kInitialKeyLength)) {
            items_.set_result("09");  // the record cannot hold its key
            return;
        }
        std::vector<std::uint8_t>& r = w_.initial_record;
        r.assign(static_cast<std::size_t>(record_length), '0');
        std::uint16_t length = static_cast<std::uint16_t>(record_length);
        call(rm::kOpen, r, length, items_.path());
        std::memset(r.data(), '9', kInitialKeyLength);
        length = static_cast<std::uint16_t>(record_length);
        call(rm::kInsert, r, length, w_.key_back);
        length = static_cast<std::uint16_t>(record_length);
        call(rm::kClose, r, length, items_.path());
    }

    ca::CommonArea c_;
    Working& w_;
    const Items& items_;
};

int oahor01(call_args::Args args, Working& w) {
    if (!well_formed(args)) {
        if (args.size() >= 7 && args[6].data != nullptr && args[6].size >= 2) std::memcpy(args[6].data, "09", 2);
        return 1;
    }
    ca::CommonArea c = ca::from_args(args);
    const Items items{args};
    direct::load_on_first_call(w.frame.rm);
    if (ca::alternate_storage_flag.equals(c, "S")) {
        host::call("Sconr776", args.first(7));
        if (items.result_is("00")) return 0;
    }
    run::start_up(c, w.frame, kProgram, {.load_record_manager = false, .enter_program_name = false});
    Creation(c, w, items).run();
    return run::finish(c, w.frame);
}

}  // namespace
}  // namespace vq::holds_utilities

VQ_PROGRAM(OAHOR01, vq::holds_utilities::Working, vq::holds_utilities::oahor01)
