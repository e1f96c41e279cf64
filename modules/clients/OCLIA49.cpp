// OCLIA49: the clients module's client-account relation rows, a stand-in.
//
// One CLIENT-ACCOUNT-RECORD (layouts/client_records.h, 42 bytes) per
// account related to a client, keyed by institution, client code and the
// account's key after its institution (bytes 0-28, unique).  The routine
// follows ACCESS-CALL with one key area of 21 bytes, which callers pass
// without filling it and which is not read (modules/system/file_routines.h
// gives the functions and results).
//
// Where it differs from the clients module: the rows live in the
// record-manager file "<drive>:\VARQ\SISTEMAS\OCLIA49.DAT" of the data
// root, made empty by the set-up; nothing maintains them but the host
// command and the tests, and the 13 bytes after the account are blanks.
#include "modules/system/file_routines.h"

VQ_SYSTEM_FILE_ROUTINE(OCLIA49, "OCLIA49")
