/*
 * Works out a unit number's check digit, check_digit reducing the weighted sum that check_sum
 * builds.
 */
#include "layouts/unit_records.h"

namespace vq::unit {

int check_sum(std::string_view source) {
    // Weights 7 down to 2, then again from 7.
    int sum = 0;
    int weight = 7;
    for (char ch : source) {
        // '7' (0x37) counts 7; a blank counts 0.
        sum += (static_cast<unsigned char>(ch) & 0x0f) * weight;
        weight = weight == 2 ? 7 : weight - 1;
    }
    return sum;
}

char check_digit(std::string_view source) {
    const int r = check_sum(source) % 11;
    return static_cast<char>('0' + (r + 11) % 10);
}

}  // namespace vq::unit
