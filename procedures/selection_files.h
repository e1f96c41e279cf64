// The selection files: the offices, products and currencies a user chose
// for a listing or a selection run, written by a program of the suite
// outside this library into three small indexed files of the host file
// handler (platform/host/indexed_file.h) in the temporary folder, and read
// here by key.  A candidate (an account, a movement) is kept only when its
// office, its product and its currency are each found in their file.
//
//   file         select name  record  key           key value for a code
//   offices      OFICINAS         31  bytes 1-5     "00" + office (3)
//   products     PRODUCTOS        34  bytes 1-4     "0" + product (3)
//   currencies   MONEDAS          34  bytes 1-4     "0" + currency (3)
//
// Only the key is read; the bytes after it are the writer's.
//
// SELECTION-FILE-NAME, one per file, a writable area of the caller's
// length (45 characters for the balance listing and the movement
// selection, 250 for the fixed-term maturity report):
//
//   characters  content                              set by
//   1           the data drive letter                the caller
//   2-22        ":\VARQ\sistemas\temp\"              the reading program,
//                                                    before the open
//   23-end      the file's own name, blank-padded    the caller
//
// The completed area, without its trailing blanks, is the file's path, so
// the file always lies in the temporary folder of the caller's drive.
//
// What it promises
//   * Open: each file opened for input; a file that is missing or cannot
//     be opened answers every look-up "not chosen", and the run selects
//     nothing and ends normally.
//   * A name is refused, and its file not opened, when the drive is not a
//     letter or the file's own name is empty, holds "\", "/", ":", "..",
//     or a control character: a name can never lead out of the temporary
//     folder.  The open says which name it refused, for the program to
//     report.
//   * Look-up: a keyed read; status "00" means chosen, any other status
//     (not found, not open, a failure) means not chosen.  A look-up never
//     stops the run.
//   * The last answer of each file is kept for the run: a candidate whose
//     code equals the previous look-up's code of that file takes that
//     answer without a read.  Before a run's first look-up no code matches.
//   * `chosen` consults the offices, then the products, then the
//     currencies, and stops at the first file that does not choose.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/host/indexed_file.h"

namespace vq::selection {

inline constexpr std::string_view kTempFolder = ":\\VARQ\\sistemas\\temp\\";  // characters 2-22
inline constexpr std::size_t kNameStart = 22;                                 // character 23, from 0
inline constexpr std::size_t kListingNameSize = 45;
inline constexpr std::size_t kMaturityNameSize = 250;

enum class Kind { Offices, Products, Currencies };

// The file's definition for the host file handler, and the key value of a
// chosen code ("00001" for office "001", "0001" for product "001").
host::IndexedFile::Definition definition(Kind kind);
std::string key_value(Kind kind, std::string_view code);

// Writes the temporary folder into characters 2-22 of the caller's name
// area (`folder` is the reading program's own spelling, 21 characters),
// then checks the drive letter and the file's own name.  Returns false
// when the name is refused.  An area too short to hold a name is refused
// and left as it was.
bool complete_name(std::span<std::uint8_t> name_area, std::string_view folder = kTempFolder);

// The file's path: the completed area without its trailing blanks.
std::string path_of(std::span<const std::uint8_t> name_area);

// One selection file with its last answer.
class SelectionFile {
public:
    explicit SelectionFile(Kind kind);

    // Completes the name and opens the file for input; false when the name
    // was refused (the file stays closed and chooses nothing).  Forgets the
    // last answer.
    bool open(std::span<std::uint8_t> name_area, std::string_view folder = kTempFolder);
    bool chosen(std::string_view code);
    void close();

    bool is_open() const { return file_.is_open(); }
    long reads() const { return reads_; }  // keyed reads since the open

private:
    Kind kind_;
    host::IndexedFile file_;
    std::string last_key_;
    bool last_answer_ = false;
    bool has_last_ = false;
    long reads_ = 0;
};

// The three files of one run, in the order the caller passes them.
struct SelectionFiles {
    SelectionFile offices{Kind::Offices};
    SelectionFile products{Kind::Products};
    SelectionFile currencies{Kind::Currencies};

    // Opens the three; returns 0 when every name was accepted, otherwise
    // the position (1 offices, 2 products, 3 currencies) of the first name
    // refused.  The other files are opened all the same.
    int open(std::span<std::uint8_t> offices_name, std::span<std::uint8_t> products_name,
             std::span<std::uint8_t> currencies_name, std::string_view folder = kTempFolder);
    bool chosen(std::string_view office, std::string_view product, std::string_view currency);
    void close();
};

}  // namespace vq::selection
