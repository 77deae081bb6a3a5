// Names and types shared by the C and Verilog writers, so that files made
// for several divisors, widths or constants combine without clashes.
#ifndef SHIFTDIV_CODE_NAMES_H
#define SHIFTDIV_CODE_NAMES_H

#include <cstdint>
#include <string>

#include "cli/number_text.h"

namespace shiftdiv {

// shiftdiv_approx_10_32, shiftdiv_div_10_32, shiftdiv_mul_10_16, ...
inline std::string Code_Name(const char* what, std::uint64_t n, int bits) {
  return std::string("shiftdiv_") + what + "_" + Number_Text(n) + "_" +
         Number_Text(bits);
}

// The width of the smallest C exact-width type holding bits bits.
inline int C_Width(int bits) {
  return bits <= 8 ? 8 : bits <= 16 ? 16 : bits <= 32 ? 32 : 64;
}

// The smallest of uint8_t, uint16_t, uint32_t and uint64_t holding bits
// bits, or of int8_t ... int64_t for signed values.
inline std::string C_Type(int bits, bool is_signed = false) {
  return (is_signed ? "int" : "uint") + Number_Text(C_Width(bits)) + "_t";
}

// The names of a division's quotient and remainder: div and mod, or sdiv
// and smod for signed input.
inline const char* Quotient_Kind(bool is_signed) {
  return is_signed ? "sdiv" : "div";
}
inline const char* Remainder_Kind(bool is_signed) {
  return is_signed ? "smod" : "mod";
}

}  // namespace shiftdiv

#endif  // SHIFTDIV_CODE_NAMES_H
