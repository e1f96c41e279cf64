// COMMON-AREA: the suite's 250,542-byte communication area.  The host fills
// and owns it; every program receives it by reference first and passes the
// same bytes on.  The library never creates, copies or resizes it: fields
// not listed here are left exactly as the host put them.
//
//   offset    width  picture  field
//   0x00004       1  X        operation-driver marker
//   0x00005       6  9(6)     locate save area, function copy ("0" + 5 digits)
//   0x0000b       8  X(8)     print-configuration key, first part
//   0x00018       4  X(4)     institution code
//   0x00036       1  X        listing heading code
//   0x00062       8  9(8)     process date YYYYMMDD
//   0x0006a       8  9(8)     second process date YYYYMMDD
//   0x00072       8  9(8)     host date YYYYMMDD
//   0x0007a       1  X        run mode ('2' practice)
//   0x0007b      42  X(42)    message argument
//   0x000a5       8  9(8)     user number
//   0x000b5       8  9(8)     station number
//   0x000bd      15  X(15)    institution taxpayer number
//   0x000d8      88  X(88)    institution name
//   0x00130      44  X(44)    voucher heading text
//   0x0016b      15  X(15)    calling process code ("FCoNT131": file OAHOA110)
//   0x0017a     100  X(100)   run description
//   0x001de       4  X(4)     spool header code
//   0x00256       1  X        host test byte
//   0x00257      50  X(50)    INTEGRA5 module switches (1 OCLI, 2 OAHO, 3 OCRE)
//   0x002a7      80  X(80)    INTEGRA5 switch text ("SI GRABA INTEGRA5")
//   0x00397      80  X(80)    process marker line
//   0x003e7      80  X(80)    automatic-close marker ("CIERRE AUTOMATICO")
//   0x004d7      80  X(80)    calling program name
//   0x0053a       1  X        data drive letter
//   0x0053c       4  9(4)     page format
//   0x00540       4  9(4)     lines per page
//   0x00544       4  9(4)     narrow page format
//   0x00548       4  9(4)     narrow lines per page
//   0x0054c       4  9(4)     wide page format
//   0x00550       4  9(4)     wide lines per page
//   0x00554       4  9(4)     narrow width limit
//   0x0073b       1  X        voucher variant code
//   0x00764       4  X(4)     print-configuration key, second part
//   0x0076a      35  X(35)    current program name
//   0x007b2       4  X(4)     national currency symbol ("S/. "; some read 3)
//   0x007b6      20  X(20)    national currency name
//   0x0080b       2  binary   record-manager client number (low byte first)
//   0x0080d      15  X(15)    record-manager client text
//   0x0081c       1  X        record-image log selector
//   0x00821       2  X(2)     value-date label code
//   0x00828      16  X(16)    message program name
//   0x00838       9  9(9)     message code
//   0x0084a       1  X        error flag ('0' ok)
//   0x0084b      44  X(44)    log file path
//   0x00877       2  binary   log key number
//   0x00879       2  binary   log data length
//   0x0087b     128  X(128)   log position block
//   0x008fb      28  X(28)    spool scratch area
//   0x00918     200  X(200)   message text
//   0x009e3       1  X        settlement marker
//   0x00aed       2  binary   upper-casing length
//   0x00aef       1  X        upper-casing result
//   0x00b41       1  X        catalogue error marker
//   0x19170      42  X(42)    step start-up text
//   0x3ccea       1  X        text-copy switch ('N' no copy)
//   0x3ce2f       9  X(9)     work-file owner
//   0x3d25b      18  X(18)    user identification
//   0x3d26d       1  X        alternate storage flag
//   0x3d26e       5  9(5)     locate save area, function
//   0x3d273       4  9(4)     locate save area, key number
//   0x3d277       3  S9(3)    locate save area, mode
//   0x3d27a      52  X(52)    context word (ends the area)
#pragma once

#include <string_view>

#include "layouts/fields.h"
#include "layouts/area.h"

namespace vq::ca {

inline constexpr std::size_t kSize = 250542;

using namespace vq::fld;

inline constexpr Text<0x00004, 1> operation_driver_marker{};
inline constexpr Digits<0x00005, 6> locate_function_copy{"ca.locate_function_copy"};
inline constexpr Text<0x0000b, 8> print_key_first{};
inline constexpr Text<0x00018, 4> institution_code{};
inline constexpr Text<0x00036, 1> listing_heading_code{};
inline constexpr Digits<0x00062, 8> process_date{"ca.process_date"};
inline constexpr Digits<0x0006a, 8> second_process_date{"ca.second_process_date"};
inline constexpr Digits<0x00072, 8> host_date{"ca.host_date"};
inline constexpr Text<0x0007a, 1> run_mode{};
inline constexpr Text<0x0007b, 42> message_argument{};
inline constexpr Digits<0x000a5, 8> user_number{"ca.user_number"};
inline constexpr Digits<0x000b5, 8> station_number{"ca.station_number"};
inline constexpr Text<0x000bd, 15> institution_taxpayer_number{};
inline constexpr Text<0x000d8, 88> institution_name{};
inline constexpr Text<0x00130, 44> voucher_heading_text{};
inline constexpr Text<0x0016b, 15> calling_process_code{};
inline constexpr Text<0x0017a, 100> run_description{};
inline constexpr Text<0x001de, 4> spool_header_code{};
inline constexpr Text<0x00256, 1> host_test_byte{};
inline constexpr Text<0x00257, 50> integra5_module_switches{};
inline constexpr Text<0x002a7, 80> integra5_switch_text{};
inline constexpr Text<0x00397, 80> process_marker_line{};
inline constexpr Text<0x003e7, 80> automatic_close_marker{};
inline constexpr Text<0x004d7, 80> calling_program_name{};
inline constexpr Text<0x0053a, 1> data_drive_letter{};
inline constexpr Digits<0x0053c, 4> page_format{"ca.page_format"};
inline constexpr Digits<0x00540, 4> lines_per_page{"ca.lines_per_page"};
inline constexpr Digits<0x00544, 4> narrow_page_format{"ca.narrow_page_format"};
inline constexpr Digits<0x00548, 4> narrow_lines_per_page{"ca.narrow_lines_per_page"};
inline constexpr Digits<0x0054c, 4> wide_page_format{"ca.wide_page_format"};
inline constexpr Digits<0x00550, 4> wide_lines_per_page{"ca.wide_lines_per_page"};
inline constexpr Digits<0x00554, 4> narrow_width_limit{"ca.narrow_width_limit"};
inline constexpr Text<0x0073b, 1> voucher_variant_code{};
inline constexpr Text<0x00764, 4> print_key_second{};
inline constexpr Text<0x0076a, 35> current_program_name{};
// The national currency, shown for currency "000": the host fills both
// from the institution's configuration.  An office's code or name is read
// from the office record, never from here.
inline constexpr Text<0x007b2, 4> national_currency_symbol{};
inline constexpr Text<0x007b2, 3> national_currency_symbol3{};  // the readers of three characters
inline constexpr Text<0x007b6, 20> national_currency_name{};
inline constexpr Bin2<0x0080b> rm_client_number{};
inline constexpr Text<0x0080d, 15> rm_client_text{};
inline constexpr Text<0x0081c, 1> log_selector{};
inline constexpr Text<0x00821, 2> value_date_label_code{};
inline constexpr Text<0x00828, 16> message_program_name{};
inline constexpr Digits<0x00838, 9> message_code{"ca.message_code"};
inline constexpr Text<0x0084a, 1> error_flag{};
inline constexpr Text<0x0084b, 44> log_file_path{};
inline constexpr Bin2<0x00877> log_key_number{};
inline constexpr Bin2<0x00879> log_data_length{};
inline constexpr Text<0x0087b, 128> log_position_block{};
inline constexpr Text<0x008fb, 28> spool_scratch_area{};
inline constexpr Text<0x00918, 200> message_text{};
inline constexpr Text<0x009e3, 1> settlement_marker{};
inline constexpr Bin2<0x00aed> upper_casing_length{};
inline constexpr Text<0x00aef, 1> upper_casing_result{};
inline constexpr Text<0x00b41, 1> catalogue_error_marker{};
inline constexpr Text<0x19170, 42> step_startup_text{};
inline constexpr Text<0x3ccea, 1> text_copy_switch{};
inline constexpr Text<0x3ce2f, 9> work_file_owner{};
inline constexpr Text<0x3d25b, 18> user_identification{};
inline constexpr Text<0x3d26d, 1> alternate_storage_flag{};
inline constexpr Digits<0x3d26e, 5> locate_function{"ca.locate_function"};
inline constexpr Digits<0x3d273, 4> locate_key_number{"ca.locate_key_number"};
inline constexpr SignedDigits<0x3d277, 3> locate_mode{"ca.locate_mode"};
inline constexpr Text<0x3d27a, 52> context_word{};

static_assert(context_word.offset + context_word.width == kSize);

// The common area as a program holds it: the caller's bytes.
struct CommonArea {
    std::uint8_t* data;
    operator Bytes() const { return Bytes(data, kSize); }
    operator CBytes() const { return CBytes(data, kSize); }
    Bytes bytes() const { return Bytes(data, kSize); }
    call_args::Area area() const { return call_args::Area{data, kSize}; }
};

// The first argument of a call as the common area.  A call without one, or
// with a shorter area, is a caller's fault and ends the process.
CommonArea from_args(call_args::Args args);

// --- The message convention ------------------------------------------------

bool ok(CommonArea c);  // error flag is '0'
// Failure text: up to 200 characters into the message text, '1' into the
// error flag.
void fail(CommonArea c, std::string_view text);
// Numbered messages (SCONR53) are raised through procedures/messages.h.

// --- Current program name and the message program name ---------------------

void enter_program(CommonArea c, std::string_view program_id);      // blank-padded to 35
void set_message_program(CommonArea c, std::string_view program_id); // id + 8 blanks, to 16

// --- Context word: compared over all 52 characters -------------------------

inline constexpr std::string_view kCloseFiles = "CIERRA-ARCHIVOS";
inline constexpr std::string_view kCapitalisation = "CAPITALIZACION";
inline constexpr std::string_view kProvisions = "PROVISIONES";
inline constexpr std::string_view kComputeOnly = "SOLO CALCULO";
inline constexpr std::string_view kCancellation = "CANCELACION";

bool context_is(CommonArea c, std::string_view word);
void set_context(CommonArea c, std::string_view word);
void clear_context(CommonArea c);

// The nested form: the whole word kept and put back when the guard ends.
class ContextGuard {
public:
    ContextGuard(CommonArea c, std::string_view word);
    ~ContextGuard();
    ContextGuard(const ContextGuard&) = delete;
    ContextGuard& operator=(const ContextGuard&) = delete;

private:
    CommonArea c_;
    std::uint8_t kept_[52];
};

// The process date kept and put back when the guard ends: a program that
// computes as of another date (an account's maturity) for one call.  With
// kBoth the second process date (0x6a) is replaced and put back as well.
enum class ProcessDates { kFirst, kBoth };
class ProcessDateGuard {
public:
    ProcessDateGuard(CommonArea c, std::string_view yyyymmdd, ProcessDates which = ProcessDates::kFirst);
    ~ProcessDateGuard();
    ProcessDateGuard(const ProcessDateGuard&) = delete;
    ProcessDateGuard& operator=(const ProcessDateGuard&) = delete;

private:
    CommonArea c_;
    ProcessDates which_;
    std::uint8_t kept_[8];
    std::uint8_t kept_second_[8];
};

// --- Start-up switches -------------------------------------------------------

bool is_practice(CommonArea c);              // run mode '2'
bool is_automatic_close(CommonArea c);       // "CIERRE AUTOMATICO" + 63 blanks
bool uses_account_file_110(CommonArea c);    // calling process "FCoNT131" + 7 blanks, exact case
char drive_letter(CommonArea c);

}  // namespace vq::ca
