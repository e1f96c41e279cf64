// SCONR17: an amount in words, in Spanish, for cheques, notes and
// certificates.
//
// Arguments: common area; amount 9(15) with 2 implied decimals (unsigned);
// words X(100) out; status X(2) out (callers preset "99" and never read it);
// in some calls a fifth item, the 3-digit currency code.
//
// What it promises
//   * The words field receives the whole units in capital words, " CON ",
//     the cents as "nn/100", one blank and 20 asterisks where the caller
//     puts the currency name, blank-padded to 100:
//         "MIL DOSCIENTOS TREINTA Y CUATRO CON 50/100 ********************"
//     Units use the forms of Peruvian cheques: "UN" before "MIL" and
//     "MILLON(ES)", "UNO" at the end ("VEINTIUNO"), "CIEN"/"CIENTO",
//     "MIL MILLONES" for 10^9 and "BILLON(ES)" for 10^12.  Zero units read
//     "CERO".  The currency code is accepted and not used: the name is the
//     caller's.
//   * Status "00" when the words fit.  When words, cents and the 20
//     asterisks do not fit in 100 characters (amounts of millions) the field gets
//     the amount in figures instead ("999,999,999,999.99 ****...") with
//     status "01", never words cut short.  An amount that is not 15 digits
//     gives blanks and status "02".
//   * The error flag is not touched.  Returns 0.
#include <cstring>
#include <string>

#include "layouts/common_area.h"
#include "platform/host/runtime.h"
#include "modules/system/system_files.h"

namespace vq::sys {

namespace {

const char* const kUnits[] = {"",        "UNO",        "DOS",        "TRES",       "CUATRO",
                              "CINCO",   "SEIS",       "SIETE",      "OCHO",       "NUEVE",
                              "DIEZ",    "ONCE",       "DOCE",       "TRECE",      "CATORCE",
                              "QUINCE",  "DIECISEIS",  "DIECISIETE", "DIECIOCHO",  "DIECINUEVE",
                              "VEINTE",  "VEINTIUNO",  "VEINTIDOS",  "VEINTITRES", "VEINTICUATRO",
                              "VEINTICINCO", "VEINTISEIS", "VEINTISIETE", "VEINTIOCHO", "VEINTINUEVE"};
const char* const kTens[] = {"", "", "", "TREINTA", "CUARENTA", "CINCUENTA", "SESENTA", "SETENTA", "OCHENTA", "NOVENTA"};
const char* const kHundreds[] = {"",           "CIENTO",     "DOSCIENTOS", "TRESCIENTOS", "CUATROCIENTOS",
                                 "QUINIENTOS", "SEISCIENTOS", "SETECIENTOS", "OCHOCIENTOS", "NOVECIENTOS"};

void append(std::string& out, std::string_view w) {
    if (w.empty()) return;
    if (!out.empty()) out += ' ';
    out += w;
}

// 1..999; `apocope` gives "UN"/"VEINTIUN"/"Y UN" for a number that is
// followed by MIL, MILLON or BILLON.
std::string below_thousand(int n, bool apocope) {
    std::string out;
    if (n == 100) return "CIEN";
    append(out, kHundreds[n / 100]);
    int rest = n % 100;
    std::string tail;
    if (rest < 30) {
        tail = kUnits[rest];
    } else {
        tail = kTens[rest / 10];
        if (rest % 10 != 0) tail += std::string(" Y ") + kUnits[rest % 10];
    }
    if (apocope && tail.size() >= 3 && tail.compare(tail.size() - 3, 3, "UNO") == 0) tail.pop_back();
    append(out, tail);
    return out;
}

// 0..999,999: thousands then the rest.
std::string below_million(std::int64_t n, bool apocope) {
    std::string out;
    int thousands = static_cast<int>(n / 1000);
    int rest = static_cast<int>(n % 1000);
    if (thousands == 1) {
        out = "MIL";
    } else if (thousands > 1) {
        out = below_thousand(thousands, true) + " MIL";
    }
    if (rest > 0) append(out, below_thousand(rest, apocope));
    return out;
}

// A count of millions or billions: "UN MILLON", "DOS MILLONES", ...
std::string scaled(std::int64_t n, const char* singular, const char* plural) {
    if (n == 1) return std::string("UN ") + singular;
    return below_million(n, true) + " " + plural;
}

}  // namespace

// The whole units of `units` in words (0 gives "CERO").
std::string amount_in_words(std::int64_t units) {
    if (units == 0) return "CERO";
    std::string out;
    std::int64_t billions = units / 1000000000000LL;
    std::int64_t millions = (units / 1000000) % 1000000;
    std::int64_t rest = units % 1000000;
    if (billions > 0) append(out, scaled(billions, "BILLON", "BILLONES"));
    if (millions > 0) append(out, scaled(millions, "MILLON", "MILLONES"));
    if (rest > 0) append(out, below_million(rest, false));
    return out;
}

namespace {

std::string in_figures(std::int64_t units) {
    std::string digits = std::to_string(units);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

int sconr17(call_args::Args args) {
    if (!arguments_fit(args, 4, {ca::kSize, 15, 100, 2})) {
        if (!args.empty() && args[0].size >= ca::kSize) ca::fail(ca::from_args(args), "SCONR17: lista de argumentos no valida");
        return 1;
    }
    std::uint8_t* words = args[2].data;
    std::uint8_t* status = args[3].data;
    std::memset(words, ' ', 100);
    std::int64_t cents_total = 0;
    for (std::size_t i = 0; i < 15; ++i) {
        std::uint8_t d = args[1].data[i];
        if (d < '0' || d > '9') {
            std::memcpy(status, "02", 2);
            return 0;
        }
        cents_total = cents_total * 10 + (d - '0');
    }
    std::int64_t units = cents_total / 100;
    int cents = static_cast<int>(cents_total % 100);
    std::string fraction = " CON " + std::string(1, static_cast<char>('0' + cents / 10)) +
                           static_cast<char>('0' + cents % 10) + "/100 ";
    std::string text = amount_in_words(units) + fraction;
    const char* code = "00";
    if (text.size() + 20 > 100) {
        text = in_figures(units) + "." + fraction.substr(5, 2) + " ";
        code = "01";
    }
    text.append(std::min<std::size_t>(20, 100 - text.size()), '*');
    std::memcpy(words, text.data(), text.size());
    std::memcpy(status, code, 2);
    return 0;
}

}  // namespace
}  // namespace vq::sys

VQ_ENTRY(SCONR17, vq::sys::sconr17)
