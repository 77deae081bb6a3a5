#include "core/signed_digits.h"

namespace shiftdiv {

std::vector<int> Signed_Digits(std::uint64_t) { return {}; }

Multiplication Multiply_By_Constant(std::uint64_t constant, int bits) {
  Multiplication result;
  result.constant = constant;
  result.bits = bits;
  return result;
}

}  // namespace shiftdiv
