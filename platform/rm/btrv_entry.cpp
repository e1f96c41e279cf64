// The registered entry `_BTRV` with the nine areas of the original, and the
// C++ helpers for code that creates files.
#include <cstring>

#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"
#include "platform/rm/engine.h"

namespace vq::rm {

CreateSpec::CreateSpec(int record_length, int page_size, int file_flags)
    : record_length_(record_length), page_size_(page_size), file_flags_(file_flags) {}

CreateSpec& CreateSpec::key(std::initializer_list<Segment> segments, int flags) {
    return key(std::vector<Segment>(segments), flags);
}

CreateSpec& CreateSpec::key(const std::vector<Segment>& segments, int flags) {
    for (std::size_t i = 0; i < segments.size(); ++i) {
        int f = flags & ~kFlagSegmented;
        if (i + 1 < segments.size()) f |= kFlagSegmented;
        segments_.push_back({segments[i].position, segments[i].length, f});
    }
    ++keys_;
    return *this;
}

std::vector<std::uint8_t> CreateSpec::buffer() const {
    std::vector<std::uint8_t> b(16 + 16 * segments_.size(), '0');
    detail::put16(&b[0], record_length_);
    detail::put16(&b[2], page_size_);
    detail::put16(&b[4], keys_);
    detail::put16(&b[10], file_flags_);
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        std::uint8_t* s = &b[16 + 16 * i];
        detail::put16(s, segments_[i].position);
        detail::put16(s + 2, segments_[i].length);
        detail::put16(s + 4, segments_[i].flags);
    }
    return b;
}

int create(std::string_view host_path, const CreateSpec& spec, ca::CommonArea c) {
    auto buf = spec.buffer();
    std::vector<std::uint8_t> path(host_path.begin(), host_path.end());
    path.push_back(' ');
    PositionBlock block;
    auto length = static_cast<std::uint16_t>(buf.size());
    return call(kCreate, block.bytes, buf, length, path, 0, c);
}

namespace {

int get_bin2(const host::Area& a) { return static_cast<std::int16_t>(detail::get16(a.data)); }

// operation, status, position block, data buffer, data length, key buffer,
// key number, client text, client number.  The areas' sizes bound every
// read and write; a call with too few or too small areas answers 1 (or
// nothing, when even the status cannot be written).
int btrv(host::Args args) {
    if (args.size() < 2 || args[0].size < 2 || args[1].size < 2 || !args[0].data || !args[1].data)
        return kInvalidOperation;
    host::Area status_area = args[1];
    auto answer = [&](int st) {
        detail::put16(status_area.data, st);
        return st;
    };
    if (args.size() < 7) return answer(kInvalidOperation);
    int op = get_bin2(args[0]);
    const host::Area& block = args[2];
    const host::Area& data = args[3];
    const host::Area& length = args[4];
    const host::Area& key = args[5];
    const host::Area& keynum = args[6];
    if (length.size < 2 || keynum.size < 2) return answer(kInvalidOperation);
    bool transaction_op = op == kBeginTransaction || op == kEndTransaction || op == kAbortTransaction;
    std::uint8_t* pb = block.size >= kPositionBlockSize ? block.data : nullptr;
    if (!pb && !transaction_op && op != kCreate) return answer(kInvalidOperation);
    auto dl = static_cast<std::uint16_t>(detail::get16(length.data));
    int st = call(op, pb, std::span<std::uint8_t>(data.data, data.data ? data.size : 0), dl,
                  std::span<std::uint8_t>(key.data, key.data ? key.size : 0), get_bin2(keynum), ca::CommonArea{nullptr});
    detail::put16(length.data, dl);
    return answer(st);
}

}  // namespace
}  // namespace vq::rm

namespace {
const bool vq_registered_btrv = ::vq::host::register_entry("_BTRV", vq::rm::btrv, nullptr);
const bool vq_registered_odbcrw32 = ::vq::host::register_library("odbcrw32");
}  // namespace
