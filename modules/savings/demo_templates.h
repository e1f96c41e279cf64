// The demo bank's certificate template: the file "Certificado.Txt" of
// the folder "<drive>:\VARQ\modelos" on the data drive, the
// installation's wording of the deposit certificate that OAHOR180 prints
// from (its keywords: programa/printing/certificate_template.h).  Written
// by the demo set-up (load_demo_bank) as a bank's installation would leave
// it; without it OAHOR180 prints the fixed layout for pre-printed
// stationery.
#pragma once

#include <string>
#include <string_view>

#include "layouts/common_area.h"

namespace vq::savings {

inline constexpr std::string_view kCertificateTemplate = "\\VARQ\\modelos\\Certificado.Txt";

bool install_certificate_template(ca::CommonArea c, std::string& error);

}  // namespace vq::savings
