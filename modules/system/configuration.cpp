// The system module's configuration routines, each a file-access routine
// over its own file under "<drive>:\VARQ\SISTEMAS\" (file_routines.h; the
// records in system_records.h):
//   SCONA03   institution record (158 bytes)
//   SCONA05   office records (504 bytes)
//   SCONA06   voucher format of each user (393 bytes)
//   SCONA17   institution place names (276 bytes)
//   SCONA62   mail set-up of statements: SMTP server and sender (192 bytes)
//   SCONA54   printer set-up per user (151 bytes); Scona148 the same for
//             calls from OLAVR02
//   SCONA118  printer set-up per work station (155 bytes); Scona149 the
//             same for calls from OLAVR02
// Where they knowingly differ from the real module: the records hold only
// the fields the library reads; the module's own bytes are kept blank.
#include "modules/system/file_routines.h"

VQ_SYSTEM_FILE_ROUTINE(SCONA03, "SCONA03")
VQ_SYSTEM_FILE_ROUTINE(SCONA05, "SCONA05")
VQ_SYSTEM_FILE_ROUTINE(SCONA06, "SCONA06")
VQ_SYSTEM_FILE_ROUTINE(SCONA17, "SCONA17")
VQ_SYSTEM_FILE_ROUTINE(SCONA62, "SCONA62")
VQ_SYSTEM_FILE_ROUTINE(SCONA54, "SCONA54")
VQ_SYSTEM_FILE_ROUTINE(SCONA118, "SCONA118")
VQ_SYSTEM_FILE_ROUTINE(Scona148, "SCONA148")
VQ_SYSTEM_FILE_ROUTINE(Scona149, "SCONA149")
