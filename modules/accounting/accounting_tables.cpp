// The accounting module's tables, each a file-access routine over its file
// under "<drive>:\VARQ\SISTEMAS\" following ACCESS-CALL
// (modules/system/file_routines.h states the results):
//   FCONA15  currencies (currency_record.h), with a 24-byte key area
//   FCONA06  voucher and charge numbering (accounting_records.h), with a
//            5-byte companion area
//   FCONA16  exchange rates by currency and day (accounting_records.h)
// Where they knowingly differ: the records hold only the fields the library
// reads or writes; the module's own bytes are kept blank.
#include "modules/system/file_routines.h"

VQ_SYSTEM_FILE_ROUTINE(FCONA15, "FCONA15")
VQ_SYSTEM_FILE_ROUTINE(FCONA06, "FCONA06")
VQ_SYSTEM_FILE_ROUTINE(FCONA16, "FCONA16")
