// OMEXA01: the foreign-currency module's records of a currency on a day,
// a stand-in.
//
// One FOREIGN-EXCHANGE-RECORD (layouts/foreign_exchange_record.h, 461
// bytes) per institution, currency and day, keyed by those 15 bytes
// (unique).  The routine follows ACCESS-CALL without key areas
// (modules/system/file_routines.h gives the functions and results); the
// library only reads it with get-equal, to learn whether the module has
// the currency's rates for the process date, and closes it.
//
// Where it differs from the foreign-currency module: the records live in
// the record-manager file "<drive>:\VARQ\SISTEMAS\OMEXA01.DAT" of the data
// root, made empty by the set-up; the demo bank fills one per day for the
// dollar, and nothing else maintains them but the host command and the
// tests.  The 446 bytes after the key (the module's rates) are blanks.
// Callers reach it through the exception clause: were it not linked into
// a build, the call would answer 3, as a module that cannot be loaded.
#include "modules/system/file_routines.h"

VQ_SYSTEM_FILE_ROUTINE(OMEXA01, "OMEXA01")
