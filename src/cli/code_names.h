// Names and types shared by the C, Verilog and VHDL writers, so that files
// made for several divisors, widths or constants combine without clashes.
#ifndef SHIFTDIV_CODE_NAMES_H
#define SHIFTDIV_CODE_NAMES_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/number_text.h"

namespace shiftdiv {

// The names a writer has written, so that a result asked for twice is
// written once. A table writes a thousand: they are kept end to end in
// blocks that never move, found by an open-addressed table of where each
// starts (about 30 bytes a name, where a set of strings takes over 100,
// and a growing buffer would copy itself as it grows).
class Written_Names {
 public:
  // True the first time a name is given, false after.
  bool Insert(std::string_view name);

 private:
  std::size_t Find(std::string_view name) const;
  std::string_view Name(std::uint32_t slot) const;
  std::uint32_t Store(std::string_view name);
  void Grow();

  std::vector<std::unique_ptr<char[]>> blocks_;  // names, each ended by '\0'
  std::size_t used_ = 0;                           // of the last block
  std::vector<std::uint32_t> slots_;  // 1 + where a name starts, 0 when empty
  std::size_t count_ = 0;
};

// shiftdiv_approx_10_32, shiftdiv_div_10_32, shiftdiv_mul_10_16, ...
std::string Code_Name(const char* what, std::uint64_t n, int bits);

// The width of the smallest C exact-width type holding bits bits.
inline int C_Width(int bits) {
  return bits <= 8 ? 8 : bits <= 16 ? 16 : bits <= 32 ? 32 : 64;
}

// The smallest of uint8_t, uint16_t, uint32_t and uint64_t holding bits
// bits, or of int8_t ... int64_t for signed values.
std::string C_Type(int bits, bool is_signed = false);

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
