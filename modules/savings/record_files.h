// Direct record-manager access for the data-root set-up and the demo bank
// loader: create a file from its definition, and a file handle with its own
// position block.  The library's programs never use this; they reach the
// savings files through the file-access routines.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "layouts/common_area.h"
#include "modules/savings/file_definitions.h"

namespace vq::savings {

// Creates (or replaces) the file at the Windows-form `path` with the keys of
// `definition`: the record manager's create buffer, a 16-byte file
// specification and one 16-byte key specification per segment, unset bytes
// '0'.  Returns the record manager's status.
int create_file(ca::CommonArea c, std::string_view path, std::uint16_t record_length, std::uint16_t page_size,
                const FileDefinition& definition);

class RecordFile {
public:
    RecordFile() = default;
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;
    ~RecordFile();  // a file still open is closed (with the last common area used)

    int open(ca::CommonArea c, std::string_view path);
    int insert(ca::CommonArea c, std::span<std::uint8_t> record);
    int close(ca::CommonArea c);
    bool is_open() const { return open_; }

private:
    std::array<std::uint8_t, 128> position_{};
    bool open_ = false;
    std::uint8_t* last_area_ = nullptr;
};

// Begin and end of a record-manager transaction over every file of the
// session (operations 19 and 20); 21 aborts.
int begin_transaction(ca::CommonArea c);
int end_transaction(ca::CommonArea c);
int abort_transaction(ca::CommonArea c);

}  // namespace vq::savings
