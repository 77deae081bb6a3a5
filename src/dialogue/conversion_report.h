// The five-line report of one division conversion: the exact quotient, the
// shift expression that replaces it and the factor that expression equals.
#ifndef SHIFTDIV_CONVERSION_REPORT_H
#define SHIFTDIV_CONVERSION_REPORT_H

#include <cstdint>
#include <ostream>

#include "core/shift_terms.h"

namespace shiftdiv {

// Writes the report for x / divisor to out, each line ended and flushed. The
// expression stops at the first end marker in terms; the equivalent factor
// sums, in single precision and in order, only the terms written.
void Print_Conversion(std::ostream& out, std::int32_t divisor,
                      const Term_List& terms);

}  // namespace shiftdiv

#endif  // SHIFTDIV_CONVERSION_REPORT_H
