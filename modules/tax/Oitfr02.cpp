// Oitfr02 and OITFA03: the tax module's stand-in (tax_module.h).
#include <string>

#include "layouts/common_area.h"
#include "layouts/movement_record.h"
#include "layouts/operation_records.h"
#include "layouts/tax_records.h"
#include "platform/host/clock.h"
#include "platform/host/runtime.h"
#include "platform/rm/btrieve.h"
#include "procedures/access_call.h"
#include "procedures/failure.h"
#include "modules/system/file_routines.h"
#include "modules/system/rm_file.h"
#include "modules/system/system_files.h"
#include "modules/tax/tax_module.h"

VQ_SYSTEM_FILE_ROUTINE(OITFA03, "OITFA03")

namespace vq::tax {
namespace {

// Oitfr02's working data: its session on the tax register, opened on the
// first entry and closed with the working data (its callers release the
// routine after every call).
struct Working {
    // Opened with the default kInTransaction, so unlike a run log entry, a register entry undone
    // by the caller's rollback is not made again.
    sys::RmFile register_file{kRegister};
};

struct Computed {
    Decimal amount_taxed;
    Decimal tax;
    Decimal rate;
    std::string_view exemption = tax_result::kTaxed;
};

// The tax of the movement by the parameters: exemptions first, then the
// rate, exact and cut to the cent.
Computed compute(fld::CBytes input, fld::CBytes parameters, const Decimal& amount) {
    Computed out;
    out.rate = tax_parameter::rate.get(parameters);
    // The class is tested before the movement code, so a movement exempt on both counts is
    // reported as kExemptClass. Either way the rate is still carried in the result.
    if (tax_parameter::lists(tax_parameter::exempt_classes.get(parameters), tax_input::class_code.get(input))) {
        out.exemption = tax_result::kExemptClass;
    } else if (tax_parameter::lists(tax_parameter::exempt_movement_codes.get(parameters),
                                    tax_input::movement_code.get(input))) {
        out.exemption = tax_result::kExemptMovement;
    } else {
        out.amount_taxed = amount;
        // The rate is a percentage. Multiplying before the single division leaves the final cut as
        // the only loss: 333.33 at 2 gives 666.66 / 100 = 6.6666, kept as 6.66 where rounding
        // would give 6.67.
        out.tax = Decimal::divide(amount * out.rate, Decimal(100, 0), 2, Round::Cut);
    }
    return out;
}

// Returns the status of the append, 0 when the entry is stored. The lambda can run more than once,
// after a duplicate key or a lock, so the entry number must come from the `last` it is handed and
// not from a value worked out beforehand.
int keep_in_register(ca::CommonArea c, Working& w, fld::CBytes input, const Computed& t) {
    register_entry::Record e;
    return w.register_file.append(c, e, [&](const register_entry::Record* last, register_entry::Record& next) {
        host::Stamp now = host::now();
        register_entry::entry_number.set(next, last == nullptr ? 1 : register_entry::entry_number.num(*last) + 1);
        register_entry::date.set(next, Decimal::parse(now.date));
        register_entry::time.set(next, Decimal::parse(now.time));
        register_entry::program.set(next, ca::current_program_name.get(c).substr(0, 10));
        register_entry::account_key.set(next, tax_input::movement_account_key.get(input));
        register_entry::movement_code.set(next, tax_input::movement_code.get(input));
        register_entry::debit_credit_class.set(next, tax_input::movement_debit_credit_class.get(input));
        register_entry::operation_number.set(next, tax_input::movement_operation_number.get(input));
        register_entry::amount_taxed.set(next, t.amount_taxed);
        register_entry::tax.set(next, t.tax);
        register_entry::rate.set(next, t.rate);
        register_entry::exemption.set(next, t.exemption);
    });
}

// Return code 1 is kept for a bad argument list. Later failures return 0 and are reported through
// the common area, so a 0 alone does not mean that the tax was computed.
int oitfr02(call_args::Args args, Working& w) {
    if (!sys::arguments_fit(args, 4, {ca::kSize, tax_input::kSize, tax_result::kSize, block::kSize})) {
        // The message needs a first area large enough to be a common area; otherwise the return
        // code alone tells the caller.
        if (!args.empty() && args[0].data != nullptr && args[0].size >= ca::kSize)
            ca::fail(ca::from_args(args), "Oitfr02: lista de argumentos no valida");
        return 1;
    }
    ca::CommonArea c = ca::from_args(args);
    fld::CBytes input(args[1].data, tax_input::kSize);
    fld::Bytes result(args[2].data, tax_result::kSize);
    // Reset before the first step that can fail, so that after an error the caller does not find
    // the amounts of an earlier call.
    tax_result::tax.set(result, Decimal());
    tax_result::amount_taxed.set(result, Decimal());

    tax_parameter::Record parameters;
    // The input's first four bytes are the key of the read below and must be in the record before
    // it.
    tax_parameter::institution_code.set(parameters, fld::text_get(input.first(4)));
    int read = access::call(c, kParameters, rm::kGetEqual, parameters.span(), {}, 0, -2);
    if (read != rm::kOk) {
        failure::fail_status(c, kRoutine, kParameters, rm::kGetEqual, read);
        return 0;
    }
    bool valid = true;
    // The sign is dropped, so -250.00 and 250.00 are taxed alike.
    Decimal amount = tax_input::movement_amount.get(input, &valid).abs();
    if (!valid) {
        ca::fail(c, "Oitfr02: el importe del movimiento no es un numero empaquetado");
        return 0;
    }
    Computed t = compute(input, parameters, amount);
    // A compute-only call gets its figures without a register entry. In other contexts exempt
    // movements are registered too, with their exemption code.
    if (!ca::context_is(c, ca::kComputeOnly)) {
        int kept = keep_in_register(c, w, input, t);
        if (kept != rm::kOk) {
            failure::fail_status(c, kRoutine, kRegister, rm::kInsert, kept);
            return 0;
        }
    }
    // Filled in only once the register has taken the entry, so a failed insert leaves the reset
    // amounts and hands out no unregistered tax.
    tax_result::tax.set(result, t.tax);
    tax_result::amount_taxed.set(result, t.amount_taxed);
    tax_result::rate_applied.set(result, t.rate);
    tax_result::exemption.set(result, t.exemption);
    return 0;
}

}  // namespace
}  // namespace vq::tax

VQ_PROGRAM(Oitfr02, ::vq::tax::Working, ::vq::tax::oitfr02)
