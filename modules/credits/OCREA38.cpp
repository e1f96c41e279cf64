/*
 * Defines the loan routine over its system file and adds single loans to the file of that same
 * name.
 */
#include "layouts/loan_record.h"
#include "modules/credits/loans.h"
#include "modules/system/catalogue.h"
#include "modules/system/file_routines.h"

VQ_SYSTEM_FILE_ROUTINE(OCREA38, "OCREA38")

namespace vq::credits {

bool put_loan(char drive, const loan::Record& record, std::string* error) {
    return sys::put_configuration_record(drive, "OCREA38", record.span(), error);
}

}  // namespace vq::credits
