/*
 * Posts voucher lines, closes vouchers and makes the close-down call, each by handing the caller's
 * buffers to a routine run by name. post_line and close_voucher share one path, post, and differ
 * only in that name. The form is a set of views over the program's own items or the operation
 * block, so one call serves both. SCONR999 runs before each routine because the file label it
 * fills is an argument in post and the name to call in close_down_call.
 */
#include "procedures/voucher_posting.h"

#include <cstring>
#include <string>

#include "platform/host/runtime.h"

namespace vq::voucher {
namespace {

// The suite's module libraries as this installation knows them.
constexpr std::array<std::string_view, kModuleLibraryCount> kModuleLibraries = {
    "varq-sistema-01.dll",    "varq-sistema-02.dll",    "varq-seguridad-01.dll",  "varq-contable-01.dll",
    "varq-contable-02.dll",   "varq-contable-03.dll",   "varq-caja-01.dll",       "varq-caja-02.dll",
    "varq-clientes-01.dll",   "varq-clientes-02.dll",   "varq-operaciones-01.dll", "varq-operaciones-02.dll",
    "varq-cambios-01.dll",    "varq-cambios-02.dll",    "varq-tesoreria-01.dll",  "varq-tesoreria-02.dll",
    "varq-corresponsal-01.dll", "varq-corresponsal-02.dll", "tolvex-01.dll",     "tolvex-02.dll",
    "varq-cuentacte-01.dll",  "varq-cuentacte-02.dll",  "varq-cuentacte-03.dll",  "varq-plazos-01.dll",
    "varq-plazos-02.dll",     "varq-tarjetas-01.dll",   "varq-tarjetas-02.dll",   "varq-movil-01.dll",
    "varq-movil-02.dll",      "varq-cobranzas-01.dll",  "varq-cobranzas-02.dll",  "varq-pagos-01.dll",
    "varq-pagos-02.dll",      "varq-activos-01.dll",    "varq-activos-02.dll",    "varq-reportes-01.dll",
    "varq-reportes-02.dll",   "varq-reportes-03.dll",   "varq-credito-01.dll",    "varq-credito-02.dll",
    "varq-credito-03.dll",    "varq-credito-04.dll",    "varq-credito-05.dll",    "varq-credito-06.dll",
    "varq-credito-07.dll",    "varq-credito-08.dll",    "varq-credito-09.dll",    "varq-credito-10.dll",
    "varq-credito-11.dll",    "varq-garantias-01.dll",  "varq-garantias-02.dll",  "varq-interfaces-01.dll",
    "varq-interfaces-02.dll",
};

// Registers the names during static initialization. The table is constexpr, so it is ready
// whatever order the initializers run in.
const bool kRegistered = [] {
    for (std::string_view name : kModuleLibraries) host::register_library(name);
    return true;
}();

void blank(std::uint8_t* p, std::size_t n) { std::memset(p, ' ', n); }

int post(ca::CommonArea c, run::Frame& f, Posting& p, const FormItems& form, std::string_view routine) {
    // Must come before SCONR999, which is given this letter. The size test covers the empty form
    // that operation_form returns for a short block.
    if (ca::is_automatic_close(c) && !form.origin.empty()) form.origin[0] = 'Z';
    host::call("SCONR999", {call_args::area(form.origin), call_args::area(f.rm.file_label)});
    load_module_libraries();
    p.item_5[0] = 0x00;
    p.item_5[1] = 0x08;
    const int rc = host::call(routine, {c.area(), call_args::area(p.line.bytes), call_args::area(p.area_3), call_args::area(p.item_4),
                         call_args::area(p.item_5), call_args::area(p.code_6), call_args::area(p.module_7), call_args::area(form.arg_8),
                         call_args::area(ca::institution_name.span(c.bytes())), call_args::area(form.arg_10),
                         call_args::area(form.arg_11), call_args::area(form.arg_12), call_args::area(form.arg_13),
                         call_args::area(p.code_6), call_args::area(p.module_15), call_args::area(f.rm.file_label)});
    host::cancel(routine);
    return rc;
}

}  // namespace

std::span<const std::string_view> module_libraries() { return kModuleLibraries; }
std::string_view system_module_library() { return kModuleLibraries[0]; }
std::span<const std::string_view> credit_module_libraries() {
    // Index 38 counts from zero: it is entry 39, varq-credito-01.dll, and the 11th name is index
    // 48, varq-credito-11.dll. A name inserted earlier in the table shifts this range.
    return std::span<const std::string_view>(kModuleLibraries).subspan(38, 11);
}

void load_module_libraries() {
    (void)kRegistered;
    for (std::string_view name : kModuleLibraries) host::load_library(name);  // handle not used
}

Posting::Posting() { blank(area_3, sizeof area_3); }

RunItems::RunItems() {
    blank(arg_8, sizeof arg_8);
    blank(arg_11, sizeof arg_11);
    blank(arg_13, sizeof arg_13);
}

// The spans point into items, which must outlive the form. The two widths are read here, so
// changing them later has no effect on a form already built; they may not exceed the arrays, 25
// and 20 bytes.
FormItems run_form(RunItems& items) {
    return FormItems{std::span<std::uint8_t>(items.origin, 1),
                     std::span<std::uint8_t>(items.arg_8, items.arg_8_width),
                     std::span<std::uint8_t>(items.arg_10, 3),
                     std::span<std::uint8_t>(items.arg_11, items.arg_11_width),
                     std::span<std::uint8_t>(items.arg_12, 1),
                     std::span<std::uint8_t>(items.arg_13, 10)};
}

FormItems operation_form(std::span<std::uint8_t> block) {
    // The origin is the furthest field, at 0x1e4 (484), so a block of 485 bytes also covers the
    // others; the next furthest, 0x127 plus 10, ends at 305. A shorter block gives six empty
    // spans.
    if (block.size() < kBlockOrigin + 1) return FormItems{};
    return FormItems{block.subspan(kBlockOrigin, 1), block.subspan(0x1d, 25), block.subspan(0xed, 3),
                     block.subspan(0x113, 20),       block.subspan(0xdc, 1),  block.subspan(0x127, 10)};
}

int post_line(ca::CommonArea c, run::Frame& f, Posting& p, const FormItems& form) {
    return post(c, f, p, form, "FCONR04");
}

int close_voucher(ca::CommonArea c, run::Frame& f, Posting& p, const FormItems& form) {
    return post(c, f, p, form, "FCONR96");
}

void close_down_call(ca::CommonArea c, run::Frame& f, Posting& p, std::span<std::uint8_t> origin) {
    f.set_function(1);
    host::call("SCONR999", {call_args::area(origin), call_args::area(f.rm.file_label)});
    // Read only after SCONR999 has filled the label, and trimmed so that padding does not spoil
    // the lookup by name.
    const std::string routine = fld::trimmed(f.rm.label());
    // The name comes from data: only a routine linked into this build is
    // called, and a missing one is a failure the caller must see.
    if (routine.empty() || !host::is_registered(routine)) {
        ca::fail(c, "Rutina de comprobantes no disponible: " + routine);
        return;
    }
    std::uint8_t a4[66], a5[69], a6[66], a7[66], a8[57], a9[65], a10[74];
    // The arrays decay to pointers in this list, so sizeof would give a pointer's size; the 66
    // must follow their declared length.
    for (auto* a : {a4, a6, a7}) blank(a, 66);
    blank(a5, sizeof a5);
    blank(a8, sizeof a8);
    blank(a9, sizeof a9);
    blank(a10, sizeof a10);
    host::call(routine, {c.area(), call_args::area(f.file_function), call_args::area(p.line.bytes), call_args::area(a4),
                         call_args::area(a5), call_args::area(a6), call_args::area(a7), call_args::area(a8), call_args::area(a9),
                         call_args::area(a10), call_args::area(f.access_result), call_args::area(f.access_key_number),
                         call_args::area(f.access_mode)});
}

}  // namespace vq::voucher
