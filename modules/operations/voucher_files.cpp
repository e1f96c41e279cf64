// The operations module's voucher routines that the teller vouchers call:
// a stand-in.
//
//   OPERA12  the voucher message of an institution (VOUCHER-MESSAGE-RECORD,
//            264 bytes, key the institution code).
//   Opera87  the voucher copies (VOUCHER-COPY-RECORD, 562 bytes), one
//            inserted per printed voucher line; the file keeps them in the
//            order of their first 66 bytes, duplicates included.
// Layouts: layouts/voucher_records.h.  Both follow ACCESS-CALL without key
// areas (modules/system/file_routines.h gives the functions and results)
// over "<drive>:\VARQ\SISTEMAS\OPERA12.DAT" and "OPERA87.DAT" of the data
// root, created empty by the set-up.
//
// Where they knowingly differ from the operations module: nothing reprints
// or audits the copies but a person reading the file ("varq-host rm save");
// the message is a plain record an operator fills.
#include "modules/system/file_routines.h"

VQ_SYSTEM_FILE_ROUTINE(OPERA12, "OPERA12")
VQ_SYSTEM_FILE_ROUTINE(Opera87, "OPERA87")
