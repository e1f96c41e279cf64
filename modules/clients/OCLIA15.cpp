// OCLIA15: the clients module's nationality names, a stand-in.
//
// One NATIONALITY-RECORD (layouts/client_records.h, 65 bytes) per
// institution and nationality code (bytes 0-7, unique).  The routine
// follows ACCESS-CALL with one key area of 34 bytes, which callers pass
// without filling it and which is not read (modules/system/file_routines.h
// gives the functions and results).
//
// Where it differs from the clients module: the names live in the
// record-manager file "<drive>:\VARQ\SISTEMAS\OCLIA15.DAT" of the data
// root, made empty by the set-up; an operator or the tests fill it.
#include "modules/system/file_routines.h"

VQ_SYSTEM_FILE_ROUTINE(OCLIA15, "OCLIA15")
