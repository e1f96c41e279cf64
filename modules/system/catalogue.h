// Data-root set-up of the system and accounting modules: the files their
// stand-ins keep under "<drive>:\VARQ\SISTEMAS\", created empty, and the
// entries and records a data root starts with.
//
// Every function takes the data drive letter; the drive must already be
// mapped onto a data root (host::set_drive_root, or a host::Session).  Each
// returns true on success; on failure it returns false with a one-line
// explanation in `error` (when given) and leaves what it had done in place.
// Creating a file that exists leaves it as it is, so the set-up can run
// again over a root that is already set up.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "layouts/common_area.h"

namespace vq::sys {

// Every file below: catalogue, message table, run log, journal and the
// configuration files (with the default printer set-up).
bool create_system_files(char drive, std::string* error = nullptr);

// The file catalogue SCONA02.DAT, empty.
bool create_catalogue(char drive, std::string* error = nullptr);

// Adds the entry of `logical_name` (up to 8 characters, upper-cased) with
// the data file's Windows-form path, record length and page size, or
// replaces the entry the name already has.
bool add_catalogue_entry(char drive, std::string_view logical_name, std::string_view path, int record_length,
                         int page_size, std::string* error = nullptr);

// MENSAJES.TXT with the default texts of every message the library raises
// (an existing table is left as it is: its texts may have been edited).
bool create_message_table(char drive, std::string* error = nullptr);

// The default texts, one "<9-digit code> <text>" per line.
const std::vector<std::string>& default_messages();

// The run log SMENA04.DAT and the accounting journal FCONR04.DAT, empty.
bool create_run_log(char drive, std::string* error = nullptr);
bool create_journal(char drive, std::string* error = nullptr);

// The configuration files SCONA03, SESION, SCONA05, SCONA06, SCONA17, SCONA62,
// SCONA54, SCONA118, Scona148, Scona149, the accounting tables FCONA15
// (currencies), FCONA06 (numbering) and FCONA16 (exchange rates), the
// clients module's relation rows OCLIA49 and nationalities OCLIA15, the
// credits module's loan file OCREA38, the files of the operations, tax and
// credits stand-ins and of the journal routines (OPERA01, OPERA05, OPERA12,
// OPERA13, OPERA53, OPERA87, OITFA03, OITFA02, OCREA75, DIARIOS) and the
// foreign-currency module's days OMEXA01, empty but for the default printer
// set-up ("00000000") of SCONA54 and Scona148, written only where that
// record is missing.
bool create_configuration_files(char drive, std::string* error = nullptr);

// Inserts `record` into the configuration file of `routine` ("SCONA05",
// "FCONA15", ...), or replaces the record with the same key.  The record
// must have the file's record length (system_records.h,
// layouts/currency_record.h, accounting_records.h).
bool put_configuration_record(char drive, std::string_view routine, std::span<const std::uint8_t> record,
                              std::string* error = nullptr);


// The values the host puts into the common area of every session of an
// institution, kept in SESION (layouts/system_records.h): the national
// currency's symbol (0x7b2) and name (0x7b6), shown for currency "000",
// and the voucher heading text (0x130).
struct SessionValues {
    std::string currency_symbol;       // 4 characters, "S/. "
    std::string currency_name;         // 20 characters
    std::string voucher_heading_text;  // 44 characters
};

// Inserts or replaces the session values of `institution`.
bool put_session_values(char drive, std::string_view institution, const SessionValues& values,
                        std::string* error = nullptr);

// The session values of the area's institution, read from the area's data
// drive.  False, with the reason, when the institution has none or the
// file cannot be read: the host then starts no session.
bool read_session_values(ca::CommonArea c, SessionValues& values, std::string* error = nullptr);

}  // namespace vq::sys
