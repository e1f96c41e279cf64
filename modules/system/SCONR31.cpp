// SCONR31: report of a record-manager status that the calling code does not
// handle.
//
// Arguments: common area; file label X(8); operation, binary 2 low byte
// first; status, binary 2 low byte first.
//
// What it promises
//   * One line naming the program then running, the file label, the
//     operation (number and name) and the status (number and meaning) goes
//     to the system log (system_files.h) and to standard error.  Nothing
//     else is shown: no record contents, owner names or client text.
//   * The error flag and the message text are left alone: the caller
//     abandons its step and goes on (the convention of record-manager
//     failures).  Returns 0.
//
// Where it knowingly differs
//   * While the catalogue look-up reports a catalogue failure (catalogue
//     error marker 'S'), the caller stops the whole run with this routine's
//     return code as the run's return code.  A stopped run must not look
//     successful, so in that case the routine returns the status (never 0)
//     and also leaves the report in the message text with the error flag
//     '1', for the host to show.
#include <cstdio>
#include <string>

#include "layouts/common_area.h"
#include "platform/host/runtime.h"
#include "modules/system/system_files.h"

namespace vq::sys {
namespace {

const char* operation_name(int op) {
    switch (op) {
        case 0: return "apertura";
        case 1: return "cierre";
        case 2: return "insercion";
        case 3: return "actualizacion";
        case 4: return "eliminacion";
        case 5: return "lectura igual";
        case 6: return "lectura siguiente";
        case 7: return "lectura anterior";
        case 8: return "lectura mayor";
        case 9: return "lectura mayor o igual";
        case 10: return "lectura menor";
        case 11: return "lectura menor o igual";
        case 12: return "lectura primero";
        case 13: return "lectura ultimo";
        case 14: return "creacion";
        case 15: return "estadistica";
        case 19: return "inicio de transaccion";
        case 20: return "fin de transaccion";
        case 21: return "anulacion de transaccion";
        case 27: return "desbloqueo";
        default: return "operacion";
    }
}

const char* status_meaning(int status) {
    switch (status) {
        case 1: return "operacion no valida";
        case 2: return "error de entrada/salida";
        case 3: return "archivo no abierto";
        case 4: return "clave no encontrada";
        case 5: return "clave duplicada";
        case 6: return "numero de clave no valido";
        case 8: return "sin registro actual";
        case 9: return "fin de archivo";
        case 12: return "archivo no encontrado";
        case 21: return "sin llamada previa";
        case 22: return "area de datos corta";
        case 84: return "registro o archivo bloqueado";
        default: return "estado no esperado";
    }
}

int bin2(const call_args::Area& a) { return a.data[0] | (a.data[1] << 8); }

int sconr31(call_args::Args args) {
    if (!arguments_fit(args, 4, {ca::kSize, 8, 2, 2})) {
        std::fprintf(stderr, "varq: SCONR31 called with a wrong argument list\n");
        return 1;
    }
    ca::CommonArea c = ca::from_args(args);
    std::string label = printable(std::string_view(reinterpret_cast<const char*>(args[1].data), 8));
    int op = bin2(args[2]);
    int status = bin2(args[3]);
    std::string event = "archivo " + label + " " + operation_name(op) + " (" + std::to_string(op) + ") estado " +
                        std::to_string(status) + " " + status_meaning(status);
    bool logged = log_event(c, "SCONR31", event);
    std::fprintf(stderr, "varq: %s: %s%s\n", printable(ca::current_program_name.get(c)).c_str(), event.c_str(),
                 logged ? "" : " (no se pudo escribir en SISTEMA.LOG)");
    if (ca::catalogue_error_marker.equals(c, "S")) {
        ca::fail(c, "Error en el catalogo de archivos: " + event);
        return status != 0 ? status : 1;
    }
    return 0;
}

}  // namespace
}  // namespace vq::sys

VQ_ENTRY(SCONR31, vq::sys::sconr31)
