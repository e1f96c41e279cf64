/*
 * Writes the certificate wording, held as a constant array of lines, to a text file on the data
 * drive. The keywords in braces go out as they stand, because nothing here fills them in. One
 * success flag follows the work from opening through the last line, and a failure is reported with
 * the full path.
 */
#include "modules/savings/demo_templates.h"

#include "platform/host/files.h"

namespace vq::savings {
namespace {

// The demo bank's wording: a format line for the heading and one for the
// closing lines, every keyword, the office code and name chained.
constexpr const char* kCertificate[] = {
        "[10]",
        "",
        "                         CERTIFICADO DE DEPOSITO A PLAZO FIJO",
        "                              BANCO DEMO DEL PERU",
        "",
        "   Oficina        : {C}{OFICINA}                   Cuenta : {CUENTA}",
        "   Titular        : {TITULAR}                                  Doc. : {IDENTI}",
        "                    {MANCOMUNADOS}",
        "   Domicilio      : {DOMICILIO}",
        "   Tipo de cuenta : {TIPOCUENTA}",
        "",
        "   Certificamos haber recibido en deposito a plazo fijo la suma de",
        "   {MONEDA}              {DEPOSITO}",
        "   ({MONTOLETR}                                                                                          )",
        "",
        "   Fecha de apertura : {APERTURA}   Vencimiento : {VENCIMIE}   Plazo : {PL}  dias",
        "   Tasa efectiva     : {TASAIN} % anual",
        "   Pago de intereses : {PAGOINTERES}   cada {PI}  dias",
        "   Intereses al vencimiento : {MONTOINTERES}",
        "   Monto al vencimiento     : {MONTOFINAL}",
        "",
        "[12]",
        "   Este certificado es intransferible.",
        "",
        "",
        "                        ______________________________",
        "                                Firma autorizada",
};

}  // namespace

bool install_certificate_template(ca::CommonArea c, std::string& error) {
    const std::string drive(1, ca::drive_letter(c));
    const std::string path = drive + ":" + std::string(kCertificateTemplate);
    // The folder has to exist before the file can be opened in it. The result is not looked at
    // here; if the folder is missing, the open below reports it.
    host::create_dir(drive + ":\\VARQ\\modelos");
    host::LineFile file;
    bool written = file.open_output(path);
    for (const char* line : kCertificate)
        if (written) written = file.write(line);
    // close() stands first so that it runs even after a failed write; with the operands swapped,
    // the short circuit would skip it. Its own result counts too, so a failed close also makes the
    // installation fail.
    if (!file.close() || !written) {
        error = "cannot write the certificate template " + path;
        return false;
    }
    return true;
}

}  // namespace vq::savings
