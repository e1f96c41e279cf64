// FIXED-TERM-ENTRY-RECORD: a fixed-term account that pays its interest into
// another account of the same institution, the credit account (59 bytes,
// file OAHOA80).  The periodic interest credit walks the file in key order
// for the accounts still running; the renewal reads it by key for the
// accounts that matured.
//
//   offset  width  picture  meaning
//   0          21  X(21)    ACCOUNT-KEY of the fixed-term account
//   21          3  X(3)     office of the credit account
//   24          3  X(3)     product of the credit account
//   27          3  X(3)     currency of the credit account
//   30          7  9(7)     account number of the credit account
//   37          1  X        check character of the credit account
//   38         21  X(21)    not used by the fixed-term runs
//   59                      end
//
// The credit account's ACCOUNT-KEY is the institution of bytes 0-3 followed
// by bytes 21-37.  Key 0 (the only key): bytes 0-20, the fixed-term account
// key, duplicates allowed, modifiable.
#pragma once

#include <cstddef>
#include <string>

#include "layouts/fields.h"

namespace vq::fixed_term_entry {

using namespace vq::fld;

inline constexpr std::size_t kSize = 59;
inline constexpr std::size_t kKeySize = 21;
using Record = fld::Record<kSize>;

inline constexpr Text<0, 21> account_key{};
inline constexpr Text<0, 4> institution{};
inline constexpr Text<21, 17> credit_account_part{};  // office to check character
inline constexpr Text<21, 3> credit_office{};
inline constexpr Text<24, 3> credit_product{};
inline constexpr Text<27, 3> credit_currency{};
inline constexpr Text<30, 7> credit_number{};
inline constexpr Text<37, 1> credit_check_character{};
inline constexpr Text<38, 21> reserved{};

static_assert(reserved.offset + reserved.width == kSize);

// The ACCOUNT-KEY of the credit account.
inline std::string credit_account_key(CBytes entry) {
    return std::string(institution.get(entry)) + std::string(credit_account_part.get(entry));
}

}  // namespace vq::fixed_term_entry
