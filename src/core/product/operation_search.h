// The search for the fewest operations: iterative deepening over single
// nodes, the last three found by lookup.
#ifndef SHIFTDIV_OPERATION_SEARCH_H
#define SHIFTDIV_OPERATION_SEARCH_H

#include <cstdint>

#include "core/product/shift_add_search.h"

namespace shiftdiv::product {

// The fewest-operation plan for c among those accept takes (all when it is
// empty), or start when none cheaper is found: proven when every level
// below it was searched to the end within `exhaustive` visits; otherwise
// the cheapest found by attempts of `improving` visits below start.
Shift_Add_Plan Fewest_Operations(std::uint64_t c, const Shift_Add_Plan& start,
                                 long exhaustive, long improving,
                                 const Plan_Filter& accept = {});

// The same among plans of at most most_adders additions and subtractions,
// the cap cutting the enumeration as well: with most_adders the fewest
// there are, the plan of the fewest adders and then the fewest operations.
Shift_Add_Plan Fewest_Operations_Within(std::uint64_t c, int most_adders,
                                        const Shift_Add_Plan& start,
                                        long exhaustive, long improving);

}  // namespace shiftdiv::product

#endif  // SHIFTDIV_OPERATION_SEARCH_H
