/*
 * Turns file definitions into record-manager create specifications, and passes open, insert, close
 * and transaction operations to the record manager. A handle's open, inserts and close share one
 * position block, so they belong together in that order, while the transaction calls carry no
 * block because they concern the session.
 */
#include "modules/savings/record_files.h"

#include <algorithm>
#include <vector>

#include "platform/rm/btrieve.h"

namespace vq::savings {

namespace {

// Blank-fills the buffer and copies at most 255 bytes, so a 300-byte path is cut and the last byte
// stays blank.
std::array<std::uint8_t, 256> path_buffer(std::string_view path) {
    std::array<std::uint8_t, 256> k;
    k.fill(' ');
    std::copy_n(path.begin(), std::min(path.size(), k.size() - 1), k.begin());
    return k;
}

int session_op(int op, ca::CommonArea c) {
    std::uint16_t length = 0;
    return rm::call(op, nullptr, {}, length, {}, 0, c);
}

}  // namespace

int create_file(ca::CommonArea c, std::string_view path, std::uint16_t record_length, std::uint16_t page_size,
                const FileDefinition& d) {
    rm::CreateSpec spec(record_length, page_size, kFileFlagBalancedIndexes);
    for (const auto& k : d.keys) {
        // Segments are gathered per key, so a key of two segments is added as one key, not two.
        std::vector<rm::CreateSpec::Segment> segments;
        for (const auto& s : k.segments) segments.push_back({s.position, s.length});
        spec.key(segments, k.duplicates ? rm::kFlagDuplicates | rm::kFlagModifiable : rm::kFlagModifiable);
    }
    return rm::create(path, spec, c);
}

RecordFile::~RecordFile() {
    if (open_ && last_area_ != nullptr) close(ca::CommonArea{last_area_});
}

int RecordFile::open(ca::CommonArea c, std::string_view path) {
    auto key = path_buffer(path);
    std::uint16_t length = 0;
    int status = rm::call(rm::kOpen, position_.data(), {}, length, key, 0, c);
    open_ = status == rm::kOk;
    // The destructor closes through this pointer, so the common area must outlive a handle left
    // open.
    last_area_ = c.data;
    return status;
}

int RecordFile::insert(ca::CommonArea c, std::span<std::uint8_t> record) {
    std::array<std::uint8_t, 256> key{};
    // The length is 16 bits wide; without the cap, 70000 bytes would wrap to 4464.
    std::uint16_t length = static_cast<std::uint16_t>(std::min<std::size_t>(record.size(), 65535));
    return rm::call(rm::kInsert, position_.data(), record, length, key, 0, c);
}

int RecordFile::close(ca::CommonArea c) {
    if (!open_) return rm::kOk;
    std::uint16_t length = 0;
    // Cleared before the call, so a close that fails is not tried again by the destructor.
    open_ = false;
    return rm::call(rm::kClose, position_.data(), {}, length, {}, 0, c);
}

int begin_transaction(ca::CommonArea c) { return session_op(rm::kBeginTransaction, c); }
int end_transaction(ca::CommonArea c) { return session_op(rm::kEndTransaction, c); }
int abort_transaction(ca::CommonArea c) { return session_op(rm::kAbortTransaction, c); }

}  // namespace vq::savings
