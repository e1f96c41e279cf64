// Records of the system module's own files, as the library reads them.
// Each is a file format of the system module (files under
// "<drive>:\VARQ\SISTEMAS\", definitions in rm_file.cpp); the library only
// reads them, through the module's file-access routines.  Bytes the tables
// do not list are the module's own and are kept blank.
#pragma once

#include <cstddef>

#include "layouts/fields.h"

// ---------------------------------------------------------------------------
// OFFICE-RECORD: 504 bytes, file SCONA05, key 0 institution + office.
//
//   offset  width  picture  meaning
//   0           4  X(4)     institution code
//   4           3  X(3)     office code
//   7          25  X(25)    office name
//   32         15  X(15)    short office name
//   47         25  X(25)    (module's own)
//   72          3  X(3)     accounting office; "000" = the office itself
//   75        429  X(429)   (module's own)
namespace vq::office {
using namespace vq::fld;
inline constexpr std::size_t kSize = 504;
inline constexpr std::size_t kKeyAreaSize = 29;
using Record = fld::Record<kSize>;
inline constexpr Text<0, 4> institution_code{};
inline constexpr Text<4, 3> office_code{};
inline constexpr Text<0, 7> key{};
inline constexpr Text<7, 25> name{};
inline constexpr Text<32, 15> short_name{};
inline constexpr Text<72, 3> accounting_office{};  // the second office code of the block
// The office the second office code stands for: "000" is the office itself.
inline std::string_view second_office(CBytes r) {
    return accounting_office.equals(r, "000") ? office_code.get(r) : accounting_office.get(r);
}
}  // namespace vq::office

// ---------------------------------------------------------------------------
// INSTITUTION-RECORD: 158 bytes, file SCONA03, key 0 institution code.
//
//   offset  width  picture  meaning
//   0           4  X(4)     institution code
//   4          88  X(88)    institution name
//   92         44  X(44)    institution name as printed on notes (short)
//   136        22  X(22)    (module's own)
namespace vq::institution {
using namespace vq::fld;
inline constexpr std::size_t kSize = 158;
using Record = fld::Record<kSize>;
inline constexpr Text<0, 4> institution_code{};
inline constexpr Text<4, 88> name{};
inline constexpr Text<92, 44> printed_name{};
}  // namespace vq::institution

// ---------------------------------------------------------------------------
// SESSION-VALUES-RECORD: 100 bytes, file SESION of the system stand-in, key
// 0 institution code.  What the host puts into the common area of every
// session of the institution.
//
//   offset  width  picture  meaning
//   0           4  X(4)     institution code
//   4           4  X(4)     national currency symbol (common area 0x7b2)
//   8          20  X(20)    national currency name (common area 0x7b6)
//   28         44  X(44)    voucher heading text (common area 0x130)
//   72         28  X(28)    (blank)
namespace vq::session_values {
using namespace vq::fld;
inline constexpr std::size_t kSize = 100;
using Record = fld::Record<kSize>;
inline constexpr Text<0, 4> institution_code{};
inline constexpr Text<4, 4> currency_symbol{};
inline constexpr Text<8, 20> currency_name{};
inline constexpr Text<28, 44> voucher_heading_text{};
}  // namespace vq::session_values

// ---------------------------------------------------------------------------
// PLACE-NAMES-RECORD: 276 bytes, file SCONA17, key 0 institution code.
//
//   offset  width  picture  meaning
//   0           4  X(4)     institution code
//   4         112  X(112)   (module's own)
//   116        15  X(15)    place name 1 (district)
//   131        15  X(15)    place name 2 (province)
//   146        15  X(15)    place name 3 (department)
//   161        40  X(40)    place name 4 (city, as printed on documents)
//   201        75  X(75)    (module's own)
namespace vq::place_names {
using namespace vq::fld;
inline constexpr std::size_t kSize = 276;
using Record = fld::Record<kSize>;
inline constexpr Text<0, 4> institution_code{};
inline constexpr Text<116, 15> place_1{};
inline constexpr Text<131, 15> place_2{};
inline constexpr Text<146, 15> place_3{};
inline constexpr Text<161, 40> place_4{};
}  // namespace vq::place_names

// ---------------------------------------------------------------------------
// VOUCHER-FORMAT-RECORD: 393 bytes, file SCONA06, key 0 user number.
//
//   offset  width  picture  meaning
//   0           8  9(8)     user number
//   8           1  X        (module's own)
//   9           1  X        voucher variant code of the user
//   10        383  X(383)   (module's own)
namespace vq::voucher_format {
using namespace vq::fld;
inline constexpr std::size_t kSize = 393;
using Record = fld::Record<kSize>;
inline constexpr Text<0, 8> user_number{};
inline constexpr Text<9, 1> variant_code{};
}  // namespace vq::voucher_format

// ---------------------------------------------------------------------------
// MAIL-SETUP-RECORD: 192 bytes, file SCONA62, key 0 institution +
// "00000000".
//
//   offset  width  picture  meaning
//   0           4  X(4)     institution code
//   4           8  X(8)     "00000000"
//   12         80  X(80)    SMTP server name
//   92         80  X(80)    sender address
//   172        20  X(20)    (module's own)
namespace vq::mail_setup {
using namespace vq::fld;
inline constexpr std::size_t kSize = 192;
using Record = fld::Record<kSize>;
inline constexpr Text<0, 4> institution_code{};
inline constexpr Text<4, 8> key_suffix{};
inline constexpr Text<12, 80> smtp_server{};
inline constexpr Text<92, 80> sender{};
}  // namespace vq::mail_setup

// ---------------------------------------------------------------------------
// PRINTER-SETUP-RECORD per user: 151 bytes, files SCONA54 and Scona148,
// key 0 the 8-character key.
//
//   offset  width  picture  meaning
//   0           8  X(8)     key: a user identification, a user number, or
//                           "00000000" for the default set-up
//   8          35  X(35)    font name
//   43          2  X(2)     first printer code
//   45          2  X(2)     second printer code
//   47          2  X(2)     third printer code
//   49          1  X        further set-up flag
//   50          2  X(2)     further set-up code
//   52          4  X(4)     further set-up code
//   56         80  X(80)    further set-up text
//   136         4  X(4)     further set-up code
//   140        11  X(11)    seven further set-up items (1,1,2,2,2,2,1)
//
// PRINTER-SETUP-RECORD per work station: 155 bytes, files SCONA118 and
// Scona149: a 12-character key (user number 8, then the second part of the
// print-configuration key 4) and the per-user fields from offset 8 on, each
// 4 bytes further (font name at 12, printer codes at 47, 49, 51, ...).
namespace vq::printer_setup {
using namespace vq::fld;
inline constexpr std::size_t kUserSize = 151;
inline constexpr std::size_t kStationSize = 155;
inline constexpr std::size_t kSecondAreaSize = 80;
using UserRecord = fld::Record<kUserSize>;
using StationRecord = fld::Record<kStationSize>;
inline constexpr Text<0, 8> user_key{};
inline constexpr Text<8, 35> font_name{};
inline constexpr Text<43, 2> first_code{};
inline constexpr Text<45, 2> second_code{};
inline constexpr Text<47, 2> third_code{};
inline constexpr Text<0, 12> station_key{};
inline constexpr Text<12, 35> station_font_name{};
inline constexpr Text<47, 2> station_first_code{};
inline constexpr Text<49, 2> station_second_code{};
inline constexpr Text<51, 2> station_third_code{};
}  // namespace vq::printer_setup

// ---------------------------------------------------------------------------
// RUN-LOG-RECORD: 334 bytes, file SMENA04 (the run log of Smena04), key 0
// the entry number.
//
//   offset  width  picture  meaning
//   0           9  9(9)     entry number, 1 up, in the order written
//   9         325  X(325)   the RUN-RECORD as the program handed it
//                           (procedures/run_frame.h)
namespace vq::run_log {
using namespace vq::fld;
inline constexpr std::size_t kSize = 334;
using Record = fld::Record<kSize>;
inline constexpr Digits<0, 9> entry_number{"run_log.entry_number"};
inline constexpr Text<9, 325> run_record{};
}  // namespace vq::run_log
