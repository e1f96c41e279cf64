// A file's definition: the create buffer built and read, and the value
// of a key in a record.
#include <algorithm>
#include <cstring>

#include "platform/rm/btrieve.h"
#include "platform/rm/le16.h"

namespace vq::rm {

// Turns a file's keys into a flat layout of 16-byte blocks and back, and cuts key values out of
// records. The layout is one header block, then one block per segment, key after key. No key
// boundary is stored: the segmented flag set here on all but a key's last segment is what lets
// parse tell where the key ends. Segment positions count from 1, in the layout and in memory
// alike.
KeyDefinition::KeyDefinition(std::vector<KeySegment> segs, int flags) : segments(std::move(segs)) {
    for (std::size_t i = 0; i < segments.size(); ++i) {
        int f = flags & ~kFlagSegmented;
        if (i + 1 < segments.size()) f |= kFlagSegmented;
        segments[i].flags = f;
    }
    duplicates = (flags & kFlagDuplicates) != 0;
    modifiable = (flags & kFlagModifiable) != 0;
}

std::size_t KeyDefinition::length() const {
    std::size_t n = 0;
    for (const auto& s : segments) n += static_cast<std::size_t>(s.length);
    return n;
}

// Joins the segments in key order and returns the bytes written, which is less than length() when
// `out` is shorter: segments of 4 and 6 bytes into an 8-byte `out` give 4 + 4.
std::size_t KeyDefinition::copy_value(std::span<const std::uint8_t> record, std::span<std::uint8_t> out) const {
    std::size_t at = 0;
    for (const auto& seg : segments) {
        if (at == out.size()) break;
        const std::size_t from = static_cast<std::size_t>(seg.position - 1);
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(seg.length), out.size() - at);
        // Comparing with what is left after `from` keeps the subtraction from wrapping.
        if (from <= record.size() && n <= record.size() - from) {
            std::memcpy(out.data() + at, record.data() + from, n);
        } else {
            // A segment running past the record is filled with blanks: position 9, length 4 in a
            // 10-byte record gives two record bytes and two blanks.
            for (std::size_t i = 0; i < n; ++i) out[at + i] = from + i < record.size() ? record[from + i] : ' ';
        }
        at += n;
    }
    return at;
}

std::string KeyDefinition::value(std::span<const std::uint8_t> record) const {
    std::string v(length(), ' ');
    copy_value(record, std::span(reinterpret_cast<std::uint8_t*>(v.data()), v.size()));
    return v;
}

FileDefinition::FileDefinition(int record_length_, int page_size_, int file_flags_)
    : record_length(record_length_), page_size(page_size_), file_flags(file_flags_) {}

FileDefinition& FileDefinition::key(std::initializer_list<KeySegment> segments, int flags) {
    keys.emplace_back(std::vector<KeySegment>(segments), flags);
    return *this;
}

FileDefinition& FileDefinition::key(const std::vector<KeySegment>& segments, int flags) {
    keys.emplace_back(segments, flags);
    return *this;
}

std::size_t FileDefinition::segment_count() const {
    std::size_t n = 0;
    for (const auto& k : keys) n += k.segments.size();
    return n;
}

std::vector<std::uint8_t> FileDefinition::buffer() const {
    // Bytes not set below stay the character '0', not binary zero; parse reads none of them.
    std::vector<std::uint8_t> b(16 + 16 * segment_count(), '0');
    detail::put16(&b[0], record_length);
    detail::put16(&b[2], page_size);
    detail::put16(&b[4], number_of_keys());
    detail::put16(&b[10], file_flags);
    std::size_t at = 16;
    for (const auto& k : keys)
        for (const auto& s : k.segments) {
            detail::put16(&b[at], s.position);
            detail::put16(&b[at + 2], s.length);
            detail::put16(&b[at + 4], s.flags);
            at += 16;
        }
    return b;
}

// Builds into a local definition, so `out` is untouched unless kOk is returned.
int FileDefinition::parse(std::span<const std::uint8_t> layout, FileDefinition& out) {
    using detail::get16;
    if (layout.size() < 16) return kDataBufferTooShort;
    FileDefinition d;
    d.record_length = get16(&layout[0]);
    d.page_size = get16(&layout[2]);
    int key_count = get16(&layout[4]);
    d.file_flags = get16(&layout[10]);
    if (d.record_length < 1) return kRecordLengthError;
    if (d.page_size < 512 || d.page_size > 16384 || d.page_size % 512 != 0) return kPageSizeError;
    if (key_count < 1 || key_count > 24) return kNumberOfKeysError;
    std::size_t at = 16;
    for (int k = 0; k < key_count; ++k) {
        KeyDefinition key;
        int length = 0;
        for (;;) {
            // The header's key count doesn't tell the number of segments, so the size is checked
            // before each block.
            if (at + 16 > layout.size()) return kDataBufferTooShort;
            int position = get16(&layout[at]);
            int segment_length = get16(&layout[at + 2]);
            int flags = get16(&layout[at + 4]);
            at += 16;
            if (flags & ~(kFlagDuplicates | kFlagModifiable | kFlagSegmented)) return kKeyFlagsError;
            if (segment_length < 1) return kKeyLengthError;
            // The last byte may be the record's last: with length 100, position 98 takes 3 bytes
            // but not 4.
            if (position < 1 || position + segment_length - 1 > d.record_length) return kKeyPositionError;
            key.segments.push_back({position, segment_length, flags});
            length += segment_length;
            // One segment with the flag is enough to give it to the whole key.
            key.duplicates = key.duplicates || (flags & kFlagDuplicates);
            key.modifiable = key.modifiable || (flags & kFlagModifiable);
            // The limit is on the sum of the key's segments, not on each.
            if (length > 255) return kKeyLengthError;
            if (!(flags & kFlagSegmented)) break;
        }
        d.keys.push_back(std::move(key));
    }
    out = std::move(d);
    return kOk;
}

}  // namespace vq::rm
