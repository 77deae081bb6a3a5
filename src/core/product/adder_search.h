// The search for the fewest adders, shifts free: iterative deepening over
// fundamentals (a << i) +- (b << j), the last two found by lookup.
#ifndef SHIFTDIV_ADDER_SEARCH_H
#define SHIFTDIV_ADDER_SEARCH_H

#include <cstdint>

#include "core/product/shift_add_search.h"

namespace shiftdiv::product {

// The fewest-adder plan for c, each shift spelled out as a node shared
// between its uses, or start when none with fewer adders is found; proven
// as Fewest_Operations is.
Shift_Add_Plan Fewest_Adders(std::uint64_t c, const Shift_Add_Plan& start,
                             long exhaustive, long improving);

}  // namespace shiftdiv::product

#endif  // SHIFTDIV_ADDER_SEARCH_H
