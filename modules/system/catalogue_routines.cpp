// The file catalogue of the suite: SCONA02 and the routines the catalogue
// look-up calls around it.
//
// SCONA02 — the catalogue file "<drive>:\VARQ\SISTEMAS\SCONA02.DAT" of
//   CATALOGUE-RECORD (layouts/catalogue_record.h), keyed by logical name,
//   through ACCESS-CALL without key areas (file_routines.h).  A get-equal
//   answers 0 with the whole record, 4 for a name the catalogue lacks and
//   84 while the entry is locked; any other status passes through.  The
//   catalogue keeps its names in capitals and compares names regardless
//   of case: a search by name (get-equal, get-greater, get-greater-or-
//   equal, get-less, get-less-or-equal) puts the name in the record area
//   in capitals first, so a walk from "Oahoa   " in name order begins at
//   the first "OAHOA" entry.
//
// SCONR01 — common area; file label X(8); path X(44); record length
//   binary 2; page size binary 2; result X(2).  Called for a name the
//   catalogue lacks.  Where it knowingly differs: the real routine supplies
//   the path, record length and page size of names it knows itself; this
//   stand-in knows nothing the catalogue does not, so it gives a blank
//   path, 0 and 0, result "04", and writes the name and the asking program
//   (from the context word) to the system log, so the missing entry can be
//   added.  The caller's open of a blank path then fails in the open way.
//
// Sconr995 — common area; file label X(8); path X(44); alternate path
//   X(44).  Leaves the path to use in the path item: the catalogue path
//   itself (no run mode selects the alternate path).  Returns 0.
//
// Sconr991 — common area; CATALOGUE-RECORD.  Called for accounting-module
//   names; nothing is read back and this stand-in changes nothing.
#include <cstring>
#include <string>

#include "layouts/catalogue_record.h"
#include "layouts/common_area.h"
#include "platform/host/runtime.h"
#include "procedures/access_call.h"
#include "modules/system/file_routines.h"
#include "modules/system/system_files.h"

namespace vq::sys {
namespace {

struct CatalogueWorking {
    RmFile file{"SCONA02"};
};

bool is_search(int function) {
    return function == rm::kGetEqual || function == rm::kGetGreater || function == rm::kGetGreaterOrEqual ||
           function == rm::kGetLess || function == rm::kGetLessOrEqual;
}

int scona02(call_args::Args args, CatalogueWorking& w) {
    const access::Received r = access::receive(args, args.size() >= 6 ? args.size() - 6 : 0);
    if (r.well_formed && is_search(r.function) && r.record.size() >= catalogue::kKeySize) {
        const std::string name = fld::upper(catalogue::logical_name.get(r.record));
        catalogue::logical_name.set(r.record, name);
    }
    return serve_access_call(args, w.file, "SCONA02");
}

int sconr01(call_args::Args args) {
    if (!arguments_fit(args, 6, {ca::kSize, 8, 44, 2, 2, 2})) {
        if (!args.empty() && args[0].size >= ca::kSize) ca::fail(ca::from_args(args), "SCONR01: lista de argumentos no valida");
        return 1;
    }
    ca::CommonArea c = ca::from_args(args);
    std::string label = printable(std::string_view(reinterpret_cast<const char*>(args[1].data), 8));
    std::memset(args[2].data, ' ', 44);
    std::memset(args[3].data, 0, 2);
    std::memset(args[4].data, 0, 2);
    std::memcpy(args[5].data, "04", 2);
    log_event(c, "SCONR01",
              "archivo " + label + " no registrado en el catalogo (solicitado por " +
                  printable(ca::context_word.get(c)) + ")");
    return 0;
}

int sconr995(call_args::Args args) {
    if (!arguments_fit(args, 4, {ca::kSize, 8, 44, 44})) return 1;
    return 0;  // the catalogue path stays the path to use
}

int sconr991(call_args::Args args) {
    if (!arguments_fit(args, 2, {ca::kSize, catalogue::kSize})) return 1;
    return 0;
}

}  // namespace
}  // namespace vq::sys

VQ_PROGRAM(SCONA02, vq::sys::CatalogueWorking, vq::sys::scona02)
VQ_ENTRY(SCONR01, vq::sys::sconr01)
VQ_ENTRY(Sconr995, vq::sys::sconr995)
VQ_ENTRY(Sconr991, vq::sys::sconr991)
