// x * c from its signed digits with repeated patterns made once: the pair
// of terms that recurs most often at the same distance and relative sign
// becomes a value of its own, and so on while any pair recurs.
#ifndef SHIFTDIV_SHARED_DIGITS_H
#define SHIFTDIV_SHARED_DIGITS_H

#include <cstdint>

#include "core/product/shift_add_search.h"

namespace shiftdiv {

// Never dearer than Signed_Digit_Plan(c), for c in [1, 2^32); cheap enough
// for any constant, and the search's start where it cannot go deep.
Shift_Add_Plan Shared_Digit_Plan(std::uint64_t c);

}  // namespace shiftdiv

#endif  // SHIFTDIV_SHARED_DIGITS_H
