#include "core/exact_division.h"

namespace shiftdiv {

Exact_Division Find_Exact_Division(std::int32_t divisor, int bits,
                                   const Progress&) {
  Exact_Division result;
  result.divisor = divisor;
  result.bits = bits;
  return result;
}

}  // namespace shiftdiv
