/*
 * Creates the files a data root starts with and writes their first records. Record-manager files
 * come from create_file and their records go through put, while the message table is a plain text
 * file written through the host. put opens a file but does not create it, so creation has to come
 * before the first write. Set-up writes run on a SetupArea of their own that carries only the
 * drive; read_session_values instead works on the caller's common area and the drive named there.
 * A failure travels up as false, and the first one ends the sequence it occurs in.
 */
#include "modules/system/catalogue.h"

#include <cstring>
#include <filesystem>

#include "layouts/catalogue_record.h"
#include "layouts/fields.h"
#include "platform/host/files.h"
#include "platform/host/paths.h"
#include "platform/rm/btrieve.h"
#include "modules/system/rm_file.h"
#include "modules/system/system_files.h"
#include "layouts/system_records.h"

namespace vq::sys {
namespace {

// Returns false whatever happens, so a caller can set the explanation and leave in one return
// statement. A null error drops the text.
bool failed(std::string* error, std::string text) {
    if (error != nullptr) *error = std::move(text);
    return false;
}

// The name has to be defined in system_files(), because the definition is used without a test. The
// callers pass names written in this file or the name of a definition already found.
// RmFile::create answers kOk for a file that exists, so repeating the call succeeds and keeps its
// records.
bool create_file(char drive, std::string_view name, std::string* error) {
    const SystemFile* def = find_system_file(name);
    int status = RmFile::create(drive, *def);
    if (status != rm::kOk)
        return failed(error, "no se pudo crear " + file_path(drive, *def) + " (estado " + std::to_string(status) + ")");
    return true;
}

// Chooses what a repeated set-up does to a record already stored: kReplace lets the caller's bytes
// win, kKeep protects what is in the file.
enum class Existing { kReplace, kKeep };

// Insert, or, for `Existing::kReplace`, update the record that has the same
// key 0 (`kKeep` leaves that record as it is).
int put(char drive, std::string_view name, std::span<const std::uint8_t> bytes, Existing existing) {
    // The RmFile lives only for this call, so each put opens the file anew and closes it before
    // returning.
    RmFile file(name);
    SetupArea area(drive);
    ca::CommonArea c = area.ca();
    std::vector<std::uint8_t> record(bytes.begin(), bytes.end());
    // The read takes its key from this buffer and then fills it with the stored record. A separate
    // copy keeps the new bytes in record intact for the update.
    std::vector<std::uint8_t> found(record);
    int status = file.call(c, rm::kGetEqual, found);
    if (status == rm::kOk) {
        // The update applies to the record the get-equal has just positioned on, so the read must
        // come directly before it. With kKeep the status stays kOk from the read, and the caller
        // sees success with nothing written.
        if (existing == Existing::kReplace) status = file.call(c, rm::kUpdate, record);
    } else if (status == rm::kKeyNotFound) {
        // Only a missing key leads to an insert. Another status, such as 84 for a locked record,
        // skips both writes and goes back to the caller unchanged.
        status = file.call(c, rm::kInsert, record);
    }
    file.close(c);
    return status;
}

bool store(char drive, std::string_view name, std::span<const std::uint8_t> bytes, Existing existing,
           std::string* error) {
    int status = put(drive, name, bytes, existing);
    if (status != rm::kOk)
        return failed(error, "no se pudo grabar en " + std::string(name) + " (estado " + std::to_string(status) + ")");
    return true;
}

// A name added here needs its definition in system_files() first. SCONA54 and SCONA148 must stay
// in the list, because create_configuration_files stores the default printer record in both after
// this loop.
const char* const kConfigurationFiles[] = {"SCONA03", "SESION", "SCONA05", "SCONA06", "SCONA17", "SCONA62",
                                           "SCONA54", "SCONA118", "SCONA148", "SCONA149", "FCONA15",
                                           "FCONA06", "FCONA16", "OCLIA49", "OCREA38", "OPERA01",
                                           "OPERA02", "OPERA05", "OPERA13", "OPERA47", "OPERA53", "OPERA91",
                                           "OITFA03", "OITFA02", "OCREA75", "DIARIOS", "OMEXA01",
                                           "OCLIA15", "OPERA12", "OPERA87"};

}  // namespace

bool create_catalogue(char drive, std::string* error) { return create_file(drive, "SCONA02", error); }
bool create_run_log(char drive, std::string* error) { return create_file(drive, "SMENA04", error); }
bool create_journal(char drive, std::string* error) { return create_file(drive, "FCONR04", error); }

bool add_catalogue_entry(char drive, std::string_view logical_name, std::string_view path, int record_length,
                         int page_size, std::string* error) {
    // The limits are checked before anything is written: a name of 9 characters, a path of 45 or a
    // length of 10000 is refused, while an empty path and lengths of 0 pass.
    if (logical_name.empty() || logical_name.size() > 8 || path.size() > 44 || record_length < 0 ||
        record_length > 9999 || page_size < 0 || page_size > 9999)
        return failed(error, "entrada de catalogo no valida: " + printable(logical_name));
    catalogue::Record r;
    // scona02 capitalises the name of every search before the key is taken, so the entry has to be
    // stored in capitals to be found: "Oahoa" is kept and looked up as "OAHOA".
    const std::string name = fld::upper(logical_name);
    catalogue::logical_name.set(r, name);
    catalogue::path.set(r, path);
    catalogue::alternate_path.set(r, "");
    catalogue::record_length.set(r, std::int64_t{record_length});
    catalogue::page_size.set(r, std::int64_t{page_size});
    // The catalogue file must already exist, since this path does not create it; without it the
    // call fails with the status of the open.
    int status = put(drive, "SCONA02", r.span(), Existing::kReplace);
    if (status != rm::kOk)
        return failed(error, "no se pudo registrar " + name + " en el catalogo (estado " + std::to_string(status) + ")");
    return true;
}

bool create_message_table(char drive, std::string* error) {
    std::string path = system_path(drive, "MENSAJES.TXT");
    if (host::file_exists(path)) return true;
    if (!ensure_system_folder(drive)) return failed(error, "no se pudo crear la carpeta " + system_path(drive, ""));
    // Written beside its final name and moved there whole, so a set-up that
    // fails half-way never leaves a short table that a later run takes as
    // complete.
    std::string partial = system_path(drive, "MENSAJES.TMP");
    host::LineFile table;
    if (!table.open_output(partial)) return failed(error, "no se pudo crear " + partial);
    bool written = true;
    // After the first failed write the && skips the remaining lines, so written stays false to the
    // end.
    for (const auto& line : default_messages()) written = written && table.write(line);
    // close() stands first so that it runs even after a failed write; the other order would skip
    // it. A failure of the close itself also counts, so the table is not moved into place.
    written = table.close() && written;
    auto from = host::resolve_path(partial);
    auto to = host::resolve_path(path);
    std::error_code ec;
    if (!written || !from || !to) {
        // The result of the removal is not looked at, because the function reports failure either
        // way. The error_code form keeps a failed removal from throwing.
        if (from) std::filesystem::remove(*from, ec);
        return failed(error, "no se pudo escribir " + path);
    }
    std::filesystem::rename(*from, *to, ec);
    if (ec) return failed(error, "no se pudo escribir " + path);
    return true;
}

bool create_configuration_files(char drive, std::string* error) {
    for (const char* name : kConfigurationFiles)
        if (!create_file(drive, name, error)) return false;
    // The default printer set-up, read when a user has no set-up of his own;
    // a set-up run over a root that has one keeps it as it was edited.
    printer_setup::UserRecord setup;
    printer_setup::user_key.set(setup, "00000000");
    printer_setup::font_name.set(setup, "Courier New");
    printer_setup::first_code.set(setup, "10");
    printer_setup::second_code.set(setup, "00");
    printer_setup::third_code.set(setup, "13");
    // One record serves both files because they share a layout of 151 bytes with an 8-byte key.
    for (const char* name : {"SCONA54", "SCONA148"})
        if (!store(drive, name, setup.span(), Existing::kKeep, error)) return false;
    return true;
}

bool put_configuration_record(char drive, std::string_view routine, std::span<const std::uint8_t> record,
                              std::string* error) {
    const SystemFile* def = find_system_file(routine);
    if (def == nullptr) return failed(error, "archivo de configuracion desconocido: " + printable(routine));
    const auto record_length = static_cast<std::size_t>(def->layout.record_length);
    // The length must match exactly, 504 bytes for SCONA05 for instance. RmFile::call would refuse
    // a shorter record but pass on only the first record_length bytes of a longer one, losing the
    // rest silently.
    if (record.size() != record_length)
        return failed(error, std::string(def->name) + ": el registro debe tener " + std::to_string(record_length) +
                                 " bytes");
    // Creating first lets a single record be stored in a root where this file is not there yet.
    // def->name is the capitalised form, so "Scona148" reaches SCONA148.
    if (!create_file(drive, def->name, error)) return false;
    return store(drive, def->name, record, Existing::kReplace, error);
}

bool put_session_values(char drive, std::string_view institution, const SessionValues& values, std::string* error) {
    session_values::Record r;
    // The institution code is the key of SESION, so a second call for the same institution
    // replaces its values.
    session_values::institution_code.set(r, institution);
    session_values::currency_symbol.set(r, values.currency_symbol);
    session_values::currency_name.set(r, values.currency_name);
    session_values::voucher_heading_text.set(r, values.voucher_heading_text);
    return put_configuration_record(drive, "SESION", r.span(), error);
}

bool read_session_values(ca::CommonArea c, SessionValues& values, std::string* error) {
    RmFile file("SESION");
    session_values::Record r;
    // Only the key is set here; the same record then receives the stored fields from the
    // get-equal.
    session_values::institution_code.set(r, ca::institution_code.get(c));
    const int status = file.call(c, rm::kGetEqual, r);
    // Closing before the status is examined leaves the file closed on every return below.
    file.close(c);
    const std::string institution = printable(ca::institution_code.get(c));
    if (status == rm::kKeyNotFound)
        return failed(error, "la institucion " + institution + " no tiene valores de sesion en " +
                                 file_path(drive_of(c), file.definition()));
    if (status == rm::kFileNotFound)
        return failed(error, "falta " + file_path(drive_of(c), file.definition()) +
                                 ": la raiz de datos no tiene los valores de sesion de la institucion " +
                                 institution + " (no fue preparada con setup)");
    if (status != rm::kOk)
        return failed(error, "no se pudo leer los valores de sesion de la institucion " + institution + " en " +
                                 file_path(drive_of(c), file.definition()) + " (estado " + std::to_string(status) +
                                 ")");
    // values is assigned only once all the status checks have passed, so a failed read leaves the
    // caller's values as they were.
    values.currency_symbol = std::string(session_values::currency_symbol.get(r));
    values.currency_name = std::string(session_values::currency_name.get(r));
    values.voucher_heading_text = std::string(session_values::voucher_heading_text.get(r));
    return true;
}

bool create_system_files(char drive, std::string* error) {
    // The && chain stops at the first step that fails, so error keeps that step's text.
    return create_catalogue(drive, error) && create_message_table(drive, error) && create_run_log(drive, error) &&
           create_journal(drive, error) && create_configuration_files(drive, error);
}

const std::vector<std::string>& default_messages() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Codes may share a text, as 000000783, 000002410 and 000009159 do, so equal texts are
    // not duplicates to merge.
    static const std::vector<std::string> texts = {
        "000000233 Cuenta con fin de periodo vencido; debe liquidarse el periodo",
        "000000236 La cuenta tiene una operacion posterior a la fecha de proceso",
        "000000238 Operacion permitida solo en la fecha de inicio del devengue",
        "000000262 Operacion fuera de la fecha permitida",
        "000000266 La cuenta tiene importes retenidos",
        "000000272 La cuenta no es de plazo fijo",
        "000000273 El deposito vence hoy",
        "000000274 El deposito ya esta vencido",
        "000000277 No hay intereses por liquidar",
        "000000283 Numero de unidad ya registrado",
        "000000304 Numero de item en cero",
        "000000305 Serie ya registrada para la cuenta",
        "000000306 Tamano de serie no corresponde a la tabla de comisiones",
        "000000307 El saldo queda por debajo del saldo minimo del producto",
        "000000308 Comision e impuesto exceden el saldo de la cuenta",
        "000000362 Item no registrado",
        "000000364 Item anulado",
        "000000365 Item no disponible para la operacion",
        "000000366 Item no disponible para la operacion 05",
        "000000367 Importe en cero",
        "000000368 Saldo disponible insuficiente",
        "000000369 El saldo queda por debajo del saldo minimo del producto",
        "000000783 Producto no registrado",
        "000001174 Producto de la cuenta no registrado",
        "000001201 No hay tipo de cambio de la moneda al cierre de mes",
        "000001835 Fin de periodo de la cuenta anterior a la fecha de proceso",
        "000001836 Fin de periodo de la cuenta anterior al inicio del periodo de interes",
        "000001951 No hay tipo de cambio de la moneda en la fecha de proceso",
        "000002410 Producto no registrado",
        "000002707 Archivo %1 no contemplado en la depuracion de cuentas",
        "000002953 Saldo fuera de los rangos de la escala",
        "000004133 El capital del deposito es cero",
        "000004755 Operacion de comision no registrada",
        "000004757 No se encontro movimiento de la operacion",
        "000004758 Operacion del movimiento no registrada",
        "000004759 Movimiento posterior a la fecha de contabilizacion",
        "000005977 Ningun tramo de tasa corresponde al deposito; se mantiene la tasa",
        "000009154 Operacion de interes no registrada",
        "000009155 La operacion no es de liquidacion de intereses",
        "000009159 Producto no registrado",
        "000117851 Operacion de abono de intereses no registrada",
        "000117852 La operacion no es de abono de intereses",
        "000117874 Producto del deposito no registrado",
    };
    return texts;
}

}  // namespace vq::sys
