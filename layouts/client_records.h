// Records of the clients module as the library reads them: the client
// record a caller passes (CLIENT-RECORD) and the client-account relation
// rows of the routine OCLIA49 (CLIENT-ACCOUNT-RECORD).  Bytes the tables do
// not list are the clients module's own.
#pragma once

#include <cstddef>

#include "layouts/fields.h"

// ---------------------------------------------------------------------------
// CLIENT-RECORD: the clients module's record of one client, passed by the
// caller.  The library reads these fields (and nothing past offset 0x1f2):
//
//   offset        width  picture  meaning
//   0x000 (0)         4  X(4)     institution code
//   0x004 (4)         8  X(8)     client code
//   0x14b (331)       8  9(8)     birth or constitution date YYYYMMDD
//   0x155 (341)       1  X        sex ("1" male, "2" female)
//   0x156 (342)       1  X        marital status
//   0x18c (396)       2  X(2)     identity (first) document type
//   0x18e (398)      18  X(18)    identity (first) document number
//   0x1a4 (420)       2  X(2)     tax (second) document type
//   0x1a6 (422)      18  X(18)    tax (second) document number
//   0x1da (474)       4  X(4)     nationality code
//   0x1ea (490)       8  X(8)     telephone
namespace vq::client {
using namespace vq::fld;
inline constexpr std::size_t kReadExtent = 0x1f2;  // the bytes the library reads
inline constexpr Text<0x000, 4> institution_code{};
inline constexpr Text<0x004, 8> client_code{};
inline constexpr Text<0x000, 12> key{};  // institution, client code
inline constexpr Digits<0x14b, 8> birth_date{"client.birth_date"};
inline constexpr Text<0x155, 1> sex{};
inline constexpr Text<0x156, 1> marital_status{};
inline constexpr Text<0x18c, 2> first_document_type{};
inline constexpr Text<0x18e, 18> first_document_number{};
inline constexpr Text<0x18c, 20> first_document{};  // type and number
inline constexpr Text<0x1a4, 2> second_document_type{};
inline constexpr Text<0x1a6, 18> second_document_number{};
inline constexpr Text<0x1a4, 20> second_document{};
inline constexpr Text<0x1da, 4> nationality_code{};
inline constexpr Text<0x1ea, 8> telephone{};
static_assert(telephone.offset + telephone.width == kReadExtent);
}  // namespace vq::client

// ---------------------------------------------------------------------------
// CLIENT-ACCOUNT-RECORD: one account related to a client, 42 bytes, routine
// OCLIA49; key 0 bytes 0-28 (institution, client code, account), unique.
//
//   offset  width  picture  meaning
//   0           4  X(4)     institution code
//   4           8  X(8)     client code
//   12         17  X(17)    the account's key after its institution:
//                           office 3, product 3, currency 3, number 7,
//                           check character 1
//   29         13  X(13)    (the clients module's own)
namespace vq::client_account {
using namespace vq::fld;
inline constexpr std::size_t kSize = 42;
inline constexpr std::size_t kKeyAreaSize = 21;  // passed by callers, not filled
using Record = fld::Record<kSize>;
inline constexpr Text<0, 4> institution_code{};
inline constexpr Text<4, 8> client_code{};
inline constexpr Text<12, 17> account{};
inline constexpr Text<0, 29> key{};
inline constexpr Text<29, 13> module_area{};
static_assert(module_area.offset + module_area.width == kSize);
}  // namespace vq::client_account

// ---------------------------------------------------------------------------
// NATIONALITY-RECORD: 65 bytes, routine OCLIA15 of the clients module, key 0
// bytes 0-7 (institution, nationality code), unique.  Callers pass a 34-byte
// key area after the record, which the routine does not read.
//
//   offset  width  picture  meaning
//   0           4  X(4)     institution code
//   4           4  X(4)     nationality code
//   8          30  X(30)    nationality name
//   38         27  X(27)    (the clients module's own)
namespace vq::nationality {
using namespace vq::fld;
inline constexpr std::size_t kSize = 65;
inline constexpr std::size_t kKeyAreaSize = 34;
using Record = fld::Record<kSize>;
inline constexpr Text<0, 4> institution_code{};
inline constexpr Text<4, 4> code{};
inline constexpr Text<0, 8> key{};
inline constexpr Text<8, 30> name{};
inline constexpr Text<38, 27> module_area{};
static_assert(module_area.offset + module_area.width == kSize);
}  // namespace vq::nationality
