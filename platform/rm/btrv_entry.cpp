// The registered entry `_BTRV` with the nine areas of the original, and the
// C++ helpers for code that is not a program: create, the file handle and
// transactions.
#include <algorithm>
#include <cstring>

#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"
#include "platform/rm/le16.h"

namespace vq::rm {

int create(std::string_view host_path, const FileDefinition& layout, ca::CommonArea c) {
    auto buf = layout.buffer();
    std::vector<std::uint8_t> path(host_path.begin(), host_path.end());
    path.push_back(' ');
    PositionBlock block;
    auto length = static_cast<std::uint16_t>(buf.size());
    return call(kCreate, block.bytes, buf, length, path, 0, c);
}

File::~File() { close(); }

int File::open(std::string_view host_path, ca::CommonArea c, int key_number) {
    if (open_) close(c);
    // The path as the key buffer carries it: blank-padded.
    std::vector<std::uint8_t> path(std::max<std::size_t>(80, host_path.size() + 1), ' ');
    std::memcpy(path.data(), host_path.data(), host_path.size());
    std::uint16_t length = 0;
    const int status = rm::call(kOpen, block_.bytes, {}, length, path, key_number, c);
    open_ = status == kOk;
    return status;
}

int File::call(int op, std::span<std::uint8_t> data, std::span<std::uint8_t> key, int key_number,
               ca::CommonArea c) {
    auto length = static_cast<std::uint16_t>(std::min<std::size_t>(data.size(), 65535));
    return rm::call(op, block_.bytes, data, length, key, key_number, c);
}

int File::insert(std::span<std::uint8_t> record, ca::CommonArea c) {
    std::uint8_t key[255];
    return call(kInsert, record, key, 0, c);
}

int File::keep_inserts() { return open_ ? rm::keep_inserts(block_.bytes) : kNotOpen; }

int File::close(ca::CommonArea c) {
    if (!open_) return kOk;
    open_ = false;  // a failed close leaves nothing this handle could use
    std::uint16_t length = 0;
    return rm::call(kClose, block_.bytes, {}, length, {}, 0, c);
}

namespace {
int session_op(int op, ca::CommonArea c) {
    std::uint16_t length = 0;
    return call(op, nullptr, {}, length, {}, 0, c);
}
}  // namespace

int begin_transaction(ca::CommonArea c) { return session_op(kBeginTransaction, c); }
int end_transaction(ca::CommonArea c) { return session_op(kEndTransaction, c); }
int abort_transaction(ca::CommonArea c) { return session_op(kAbortTransaction, c); }

namespace {

int get_bin2(const call_args::Area& a) { return static_cast<std::int16_t>(detail::get16(a.data)); }

// operation, status, position block, data buffer, data length, key buffer,
// key number, client text, client number.  The areas' sizes bound every
// read and write; a call with too few or too small areas answers 1 (or
// nothing, when even the status cannot be written).
int btrv(call_args::Args args) {
    if (args.size() < 2 || args[0].size < 2 || args[1].size < 2 || !args[0].data || !args[1].data)
        return kInvalidOperation;
    call_args::Area status_area = args[1];
    auto answer = [&](int st) {
        detail::put16(status_area.data, st);
        return st;
    };
    if (args.size() < 7) return answer(kInvalidOperation);
    int op = get_bin2(args[0]);
    const call_args::Area& block = args[2];
    const call_args::Area& data = args[3];
    const call_args::Area& length = args[4];
    const call_args::Area& key = args[5];
    const call_args::Area& keynum = args[6];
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
