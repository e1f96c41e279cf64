// OAHOR137: the movement selection.
//
// Copies the current movements (OAHOA04) of a date range whose office,
// product and currency the selection files choose into the work file
// OAHOA40, one MOVEMENT-SELECTION-RECORD per movement, for reports of other
// modules, which read the file after the call.  It prints nothing.
//
// Parameters: COMMON-AREA; the offices, products and currencies file names
// (SELECTION-FILE-NAME, 45 characters each); from date and to date
// (YYYYMMDD); the code "01" switch and the code "26" switch ("N" leaves out
// the movements of that code whose operation is "000000").
//
// The walk follows key 4 of the movements (institution, date, time, rest of
// the account key) from institution "0001" and the from date; it ends at
// the first movement dated after the to date, so it runs on into the next
// institution's movements when every movement of "0001" lies in the range.
// The caller gives OAHOA40 in the state it wants: nothing is emptied here.
// The selection files stay open until the caller releases the program.
//
// Failures: a read or insert that fails ends the run with the error flag
// and a message naming the routine, function and status (the caller must
// not take a partial work file for a complete one); OAHOA40 is then first
// closed with key number "9999".  A selection file name that could lead
// out of the temporary folder is refused the same way, before any read.
#include <cstring>
#include <string>

#include "layouts/common_area.h"
#include "layouts/movement_record.h"
#include "layouts/movement_selection_record.h"
#include "platform/host/runtime.h"
#include "procedures/access_call.h"
#include "procedures/failure.h"
#include "procedures/run_frame.h"
#include "procedures/selection_files.h"

namespace vq::statements {
namespace {

constexpr std::string_view kProgram = "OAHOR137";
constexpr std::string_view kMovements = "OAHOA04";
constexpr std::string_view kWorkFile = "OAHOA40";
constexpr std::string_view kWalkInstitution = "0001";
constexpr int kKeyNumber = 4;

struct Working {
    run::Frame frame;
    selection::SelectionFiles selection;
    movement::Record movement;
    std::uint8_t key1_area[movement::kKey1AreaSize];
    std::uint8_t key3_area[movement::kKey3AreaSize];
    std::uint8_t key4_area[movement::kKey4AreaSize];
    movement_selection::Record selected;
};

struct Parameters {
    std::span<std::uint8_t> offices, products, currencies;
    std::string from_date, to_date;
    char switch_01 = ' ', switch_26 = ' ';
};

class Selection {
public:
    Selection(ca::CommonArea c, const Parameters& p, Working& w) : c_(c), p_(p), w_(w) {}

    int run() {
        return failure::with_close_down(
            [&] {
                if (!(open_selection_files() && walk_movements())) close_work_file_on_error();
            },
            [&] { return close_down(); });
    }

private:
    bool failed(std::string_view routine, int function, int status) {
        failure::fail_status(c_, kProgram, routine, function, status);
        return false;
    }

    bool open_selection_files() {
        const int refused = w_.selection.open(p_.offices, p_.products, p_.currencies);
        if (refused == 0) return true;
        static constexpr const char* kWhich[] = {"", "oficinas", "productos", "monedas"};
        ca::fail(c_, std::string(kProgram) + ": nombre del archivo de seleccion de " + kWhich[refused] + " no valido");
        return false;
    }

    int read(int function) {
        return w_.frame.access(c_, kMovements, function, w_.movement, {w_.key1_area, w_.key3_area, w_.key4_area},
                               kKeyNumber, -2);
    }

    // Key 4 from institution "0001", the from date and "0" characters.
    int position() {
        std::memset(w_.key4_area, '0', sizeof w_.key4_area);
        std::memcpy(w_.key4_area, kWalkInstitution.data(), kWalkInstitution.size());
        std::memcpy(w_.key4_area + 4, p_.from_date.data(), 8);
        w_.movement.fill('0');
        return read(rm::kGetGreaterOrEqual);
    }

    bool walk_movements() {
        int function = rm::kGetGreaterOrEqual;
        int status = position();
        if (status == rm::kNotOpen || status == rm::kEndOfFile) return true;
        // Each get-next moves one movement on; the walk ends on a status or
        // at the first movement after the to date.
        while (status == rm::kOk) {
            if (!left_out_by_switch()) {
                const std::string_view date = movement::movement_date.text(w_.movement);
                if (date > std::string_view(p_.to_date)) return true;
                if (!(date < std::string_view(p_.from_date)) && chosen() && !insert_selected()) return false;
            }
            function = rm::kGetNext;
            status = read(function);
        }
        if (status == rm::kEndOfFile) return true;
        return failed(kMovements, function, status);
    }

    bool left_out_by_switch() const {
        if (!movement::operation.equals(w_.movement, "000000")) return false;
        const std::string_view code = movement::movement_code.get(w_.movement);
        return (code == "01" && p_.switch_01 == 'N') || (code == "26" && p_.switch_26 == 'N');
    }

    bool chosen() {
        const std::string_view key = movement::account_key.get(w_.movement);
        return w_.selection.chosen(key.substr(4, 3), key.substr(7, 3), key.substr(10, 3));
    }

    bool insert_selected() {
        w_.selected = movement_selection::Record();
        for (const auto& part : movement_selection::kFromMovement)
            std::memcpy(w_.selected.bytes + part.to, w_.movement.bytes + part.from, part.width);
        const int status = w_.frame.access(c_, kWorkFile, rm::kInsert, w_.selected, {}, 0, -1);
        if (status != rm::kOk) return failed(kWorkFile, rm::kInsert, status);
        return true;
    }

    void close_work_file_on_error() { w_.frame.access(c_, kWorkFile, rm::kClose, w_.selected, {}, 9999, 0); }

    int close_down() {
        return run::close_down(
            c_, w_.frame,
            {{kMovements, w_.movement, {w_.key1_area, w_.key3_area, w_.key4_area}}, {kWorkFile, w_.selected}});
    }

    ca::CommonArea c_;
    const Parameters& p_;
    Working& w_;
};

std::string text(const call_args::Area& a, std::size_t n) {
    std::string s(reinterpret_cast<const char*>(a.data), std::min(a.size, n));
    s.resize(n, ' ');
    return s;
}

int oahor137(call_args::Args args, Working& w) {
    if (args.empty() || args[0].size < ca::kSize) return 1;
    ca::CommonArea c = ca::from_args(args);
    if (args.size() < 8 || args[1].size < selection::kListingNameSize || args[2].size < selection::kListingNameSize ||
        args[3].size < selection::kListingNameSize || args[4].size < 8 || args[5].size < 8 || args[6].size < 1 ||
        args[7].size < 1) {
        ca::fail(c, "OAHOR137: llamada sin los ocho parametros de la seleccion");
        return 1;
    }
    run::start_up(c, w.frame, kProgram);
    Parameters p;
    p.offices = args[1].bytes().first(selection::kListingNameSize);
    p.products = args[2].bytes().first(selection::kListingNameSize);
    p.currencies = args[3].bytes().first(selection::kListingNameSize);
    p.from_date = text(args[4], 8);
    p.to_date = text(args[5], 8);
    p.switch_01 = static_cast<char>(args[6].data[0]);
    p.switch_26 = static_cast<char>(args[7].data[0]);
    return Selection(c, p, w).run();
}

}  // namespace
}  // namespace vq::statements

VQ_PROGRAM(OAHOR137, vq::statements::Working, vq::statements::oahor137)
