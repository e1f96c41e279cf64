// FCONA15: the accounting module's currency records (currency_record.h),
// a file-access routine over "<drive>:\VARQ\SISTEMAS\FCONA15.DAT"
// following ACCESS-CALL with one 24-byte key area, which is not read
// (platform/system/file_routines.h states the results).
#include "platform/system/file_routines.h"

VQ_SYSTEM_FILE_ROUTINE(FCONA15, "FCONA15")
