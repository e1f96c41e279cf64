// OAHOR215: the signature card of a savings account.
//
// A first document with the institution heading, the account, the
// holder's personal data, the kind of signature and the boxes for the
// approvals of the opening; for every account that is not individual, a
// second document with one signature box per authorised signer (the
// co-holders, or the legal representative of a minor).  Both are
// 80-character forms through the printer routine, document name
// "Registro de Firma   ", form code "0082", codes "00", "00", "11", font
// "Courier New ", code 4 "00", code 5 "08"; a line that is entirely blank
// is not sent.  An installation switches the card off with the control
// file <drive>:\VARQ\Externos\FIRMAS.DAT: a first line beginning with "N".
//
// Parameters: COMMON-AREA; an item not used; the ACCOUNT-RECORD; the
// CO-HOLDER-RECORD (466 bytes), read into the caller's area for joint,
// associative and solidary accounts; the caller's office record (only its
// 30 characters at offset 7, the office name); the holder's CLIENT-RECORD;
// an item not used; a 1-character switch, "1" when the CLIENT-RECORD is
// filled (any other value: the card takes what it can from the account).
//
// The co-holder read's result is not examined: without a co-holder record
// the signature boxes show what the caller's area holds.
//
// Where it goes beyond the routine it replaces
//   * Without the client record (switch not "1") the sex field stays blank,
//     like the telephone, the tax document, the marital status, the
//     nationality and the dates: the occupation is no longer printed there.
//   * When a document's end call leaves the error flag set, the printer
//     routine's message text is kept; only a blank one is replaced by a
//     message of this program.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "layouts/account_record.h"
#include "layouts/client_records.h"
#include "layouts/common_area.h"
#include "layouts/currency_record.h"
#include "layouts/edited.h"
#include "layouts/statement_records.h"
#include "layouts/system_records.h"
#include "platform/host/files.h"
#include "platform/host/runtime.h"
#include "procedures/printing.h"
#include "procedures/run_frame.h"

namespace vq::printing {
namespace {

constexpr std::string_view kProgram = "OAHOR215";
constexpr std::size_t kWidth = 80;
constexpr std::size_t kListSize = 100;  // lines of one document at most
constexpr print::Form kForm{"Registro de Firma   ", "0082", "00", "00", "11", "Courier New ", "00", "08"};
constexpr std::size_t kOfficeItemSize = 37;  // the office name at 7, 30 characters
inline constexpr fld::Text<7, 30> office_item_name{};

struct Working {
    run::Frame frame;
    voucher_format::Record voucher_format;
    currency::Record currency;
    std::uint8_t currency_area[currency::kKeyAreaSize];
    nationality::Record nationality;
    std::uint8_t nationality_area[nationality::kKeyAreaSize];
    print::Setup setup;
    print::Document document;
    Working() {
        std::memset(currency_area, ' ', sizeof currency_area);
        std::memset(nationality_area, ' ', sizeof nationality_area);
    }
};

struct Items {
    fld::Bytes account, co_holders, office, client;
    bool client_given = false;  // the switch is "1"
};

class SignatureCard {
public:
    SignatureCard(ca::CommonArea c, const Items& items, Working& w) : c_(c), i_(items), w_(w) {}

    int run() {
        if (card_wanted()) {
            read_co_holders();
            read_voucher_format();
            read_currency_and_nationality();
            w_.document.set_form(kForm);
            if (print(first_document()) && holder_type() != "1") {
                const std::vector<std::string> signers = second_document();
                print::look_up_setup(c_, w_.frame, w_.setup);
                print(signers);
            }
        }
        return run::close_down(c_, w_.frame,
                               {{"FCONA15", w_.currency, {w_.currency_area}},
                                {"OCLIA15", w_.nationality, {w_.nationality_area}}});
    }

private:
    std::string_view holder_type() const { return account::holder_type.get(i_.account); }
    bool has_co_holders() const { return holder_type() == "2" || holder_type() == "3" || holder_type() == "5"; }
    bool individual_or_minor() const { return holder_type() == "1" || holder_type() == "4"; }

    // The control file: a first line beginning with "N" switches the card
    // off; a missing or empty file does not.
    bool card_wanted() {
        const char drive = ca::drive_letter(c_);
        std::string path = std::isalpha(static_cast<unsigned char>(drive)) ? std::string(1, drive) + ":" : "";
        path += "\\VARQ\\Externos\\FIRMAS.DAT";
        char result[2];
        host::exist(path, result);
        if (std::string_view(result, 2) != "00") return true;
        char switch_character[1] = {'S'};
        host::LineFile control;
        bool read = false;
        if (control.open_input(path)) read = control.read(switch_character);
        control.close();
        return !(read && switch_character[0] == 'N');
    }

    void read_co_holders() {
        if (!has_co_holders()) return;
        co_holder::account_key.set(i_.co_holders, account::key.get(i_.account));
        w_.frame.access(c_, "OAHOA27", rm::kGetEqual, i_.co_holders, {}, 0, -2);
    }

    void read_voucher_format() {
        voucher_format::user_number.set(w_.voucher_format, ca::user_number.text(c_));
        voucher_format::variant_code.set(w_.voucher_format, "4");
        w_.frame.access(c_, "SCONA06", rm::kGetEqual, w_.voucher_format, {}, 0, -2);
        ca::voucher_variant_code.set(c_, voucher_format::variant_code.get(w_.voucher_format));
    }

    // The names printed: without a record the codes themselves stand.
    void read_currency_and_nationality() {
        currency::institution_code.set(w_.currency, account::institution.get(i_.account));
        currency::currency_code.set(w_.currency, account::currency.get(i_.account));
        currency::name.set(w_.currency, account::currency.get(i_.account));
        w_.frame.access(c_, "FCONA15", rm::kGetEqual, w_.currency, {w_.currency_area}, 0, -2);
        if (!i_.client_given) return;
        nationality::institution_code.set(w_.nationality, client::institution_code.get(i_.client));
        nationality::code.set(w_.nationality, client::nationality_code.get(i_.client));
        nationality::name.set(w_.nationality, client::nationality_code.get(i_.client));
        w_.frame.access(c_, "OCLIA15", rm::kGetEqual, w_.nationality, {w_.nationality_area}, 0, -2);
    }

    // --- The first document ---------------------------------------------

    static edit::PrintLine line() { return edit::PrintLine(kWidth); }
    static std::string date_of(std::string_view yyyymmdd) { return edit::date_slashed(yyyymmdd, true); }

    std::string signature_mode() const {
        const std::string_view t = holder_type();
        return t == "2" ? "MANCOMUNADA" : t == "3" ? "ASOCIATIVA" : t == "4" ? "MENOR DE EDAD" : t == "5" ? "SOLIDARIA"
                                                                                                           : "INDIVIDUAL";
    }

    std::string marital_status() const {
        if (!i_.client_given || !individual_or_minor()) return "";
        const std::string_view s = client::marital_status.get(i_.client);
        return s == "1" ? "SOLTERO" : s == "2" ? "CASADO" : s == "3" ? "DIVORCIADO" : s == "4" ? "VIUDO"
                                                                      : s == "5"           ? "CONVIVIENTE"
                                                                                           : "";
    }

    std::string sex() const {
        if (!i_.client_given || !individual_or_minor()) return "";
        const std::string_view s = client::sex.get(i_.client);
        return s == "1" ? "MASCULINO" : s == "2" ? "FEMENINO" : "";
    }

    std::vector<std::string> first_document() const {
        const fld::CBytes a = i_.account;
        const fld::CBytes cl = i_.client;
        const bool with_client = i_.client_given;
        const std::string_view name = ca::institution_name.get(c_);
        const std::string vb = "V\xA7" "B\xA7";
        std::string birth, constitution;
        if (with_client) (individual_or_minor() ? birth : constitution) = date_of(client::birth_date.text(cl));
        auto boxed = [](edit::PrintLine l) { return l.at(1, "I").at(59, "I").at(80, "I"); };

        std::vector<std::string> lines;
        edit::PrintLine first = line().at(1, name.substr(0, 44)).at(55, "TARJETA REGISTRO DE FIRMAS");
        if (ca::is_practice(c_)) first.at(46, "PRACTICA");
        lines.push_back(first.text());
        lines.push_back(
            line().at(1, name.substr(44, 44)).at(63, "FECHA.- ").at(71, date_of(ca::process_date.text(c_))).text());
        lines.push_back(line()
                            .at(1, office_item_name.get(i_.office))
                            .at(34, currency::name.get(w_.currency))
                            .at(57, "N\xA7 :")
                            .at(62, account::listing_key(a))
                            .text());
        lines.push_back(line().at(1, "TITULAR          :").at(20, account::holder_name.get(a)).text());
        lines.push_back(line()
                            .at(1, "CODIGO UNICO     :")
                            .at(20, with_client ? client::client_code.get(cl) : account::client_number.text(a))
                            .text());
        lines.push_back(line()
                            .at(1, "DOMICILIO        :")
                            .at(20, account::holder_address.get(a))
                            .at(62, "TELEFONO :")
                            .at(73, with_client ? client::telephone.get(cl) : "")
                            .text());
        lines.push_back(line()
                            .at(1, "FECHA NACIMIENTO :")
                            .at(21, birth)
                            .at(31, "FECHA CONSTITUCION : ")
                            .at(53, constitution)
                            .at(63, account::category.equals(a, "0") ? "SIN FINES DE LUCRO" : "CON FINES DE LUCRO")
                            .text());
        edit::PrintLine identity = line().at(1, "DOC.IDENTIDAD    :").at(33, "DOC.TRIBUTARIO :");
        if (with_client) {
            identity.at(20, client::first_document_type.get(cl))
                .at(23, client::first_document_number.get(cl).substr(0, 10))
                .at(50, client::second_document_type.get(cl))
                .at(53, client::second_document_number.get(cl));
        } else {
            identity.at(20, account::holder_document_kind.get(a))
                .at(23, account::holder_document_number.get(a).substr(0, 10));
        }
        lines.push_back(identity.text());
        lines.push_back(line()
                            .at(1, "ESTADO CIVIL     :")
                            .at(20, marital_status())
                            .at(36, "NACIONALIDAD :")
                            .at(51, with_client ? nationality::name.get(w_.nationality) : "")
                            .text());
        lines.push_back(line().at(1, "OCUPACION        :").at(20, account::reserved_text_1.get(a)).text());
        lines.push_back(
            line().at(1, "MODALIDAD FIRMA  :").at(20, signature_mode()).at(64, "SEXO :").at(72, sex()).text());
        lines.push_back(line().text());
        lines.push_back(line().text());
        lines.push_back(line().rule(1, 80, '-').text());
        lines.push_back(boxed(line()).at(63, vb + "  APERTURA").text());
        for (int n = 0; n < 3; ++n) lines.push_back(boxed(line()).text());
        lines.push_back(line().at(1, "I").at(59, "I").rule(60, 79, '-').at(80, "I").text());
        lines.push_back(boxed(line()).at(62, vb + " FUNCIONARIO").text());
        for (int n = 0; n < 3; ++n) lines.push_back(boxed(line()).text());
        lines.push_back(line().rule(1, 80, '-').text());
        return lines;
    }

    // --- The second document --------------------------------------------

    static void signature_box(std::vector<std::string>& lines, std::string_view name, std::string_view type,
                              std::string_view number) {
        lines.push_back(line().rule(1, 39, '-').text());
        lines.push_back(line().at(1, "I").at(39, "I").at(40, name).text());
        lines.push_back(line().at(1, "I").at(39, "I").at(40, type).at(43, number).text());
        lines.push_back(line().at(1, "I").at(39, "I").text());
        lines.push_back(line().rule(1, 39, '-').text());
    }

    std::vector<std::string> second_document() const {
        std::vector<std::string> lines;
        lines.push_back(line()
                            .at(1, "FIRMAS AUTORIZADAS :")
                            .at(22, "CTAS. MANCOMUNDAS Y/O JURIDICAS")
                            .at(53, "SOLIDARIAS;")
                            .at(65, "APODERADO")
                            .text());
        lines.push_back(line().text());
        if (holder_type() == "4") {
            signature_box(lines, account::second_party_name.get(i_.account), "", "");
            return lines;
        }
        // The signers are the co-holder entries up to the first without a
        // document number (the first entry is always taken).
        for (int n = 1; n <= co_holder::kEntries; ++n) {
            const fld::CBytes e = co_holder::entry_of(fld::CBytes(i_.co_holders), n);
            if (n > 1 && co_holder::entry::document_number.equals(e, "")) break;
            signature_box(lines, co_holder::entry::name.get(e), co_holder::entry::document_type.get(e),
                          co_holder::entry::document_number.get(e));
            lines.push_back(line().text());
        }
        return lines;
    }

    // Sends the lines that are not blank, then the end call; false when the
    // printer routine refused one of them (no end call follows then).
    bool print(const std::vector<std::string>& lines) {
        for (std::size_t n = 0; n < lines.size() && n < kListSize; ++n) {
            if (fld::trimmed(lines[n]).empty()) continue;
            if (!w_.document.print_line(c_, lines[n])) return false;
        }
        if (w_.document.end(c_)) return true;
        if (ca::message_text.equals(c_, ""))
            ca::fail(c_, std::string(kProgram) + ": la tarjeta de firmas no pudo terminarse en la impresora (cuenta " +
                             account::display_key(i_.account) + ")");
        return false;
    }

    ca::CommonArea c_;
    Items i_;
    Working& w_;
};

int oahor215(call_args::Args args, Working& w) {
    if (args.empty() || args[0].data == nullptr || args[0].size < ca::kSize) return 1;
    ca::CommonArea c = ca::from_args(args);
    if (args.size() < 8 || args[2].size < account::kSize || args[3].size < co_holder::kSize ||
        args[4].size < kOfficeItemSize || args[7].size < 1) {
        ca::fail(c, "OAHOR215: llamada sin la cuenta, los cotitulares, la oficina o el indicador del cliente");
        return 1;
    }
    Items items{args[2].bytes(), args[3].bytes(), args[4].bytes(), args[5].bytes(), args[7].data[0] == '1'};
    if (items.client_given && args[5].size < client::kReadExtent) {
        ca::fail(c, "OAHOR215: el registro del cliente llega incompleto");
        return 1;
    }
    run::start_up(c, w.frame, kProgram);
    return SignatureCard(c, items, w).run();
}

}  // namespace
}  // namespace vq::printing

VQ_PROGRAM(OAHOR215, vq::printing::Working, vq::printing::oahor215)
