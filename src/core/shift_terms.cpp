#include "core/shift_terms.h"

#include <algorithm>

namespace shiftdiv {

float my_fabs(float x) { return x >= 0 ? x : -x; }

float Term_Value(std::int32_t k) {
  if (!Is_Term(k)) return 0.0f;
  return k >= 0 ? Div_Table[k] : -Div_Table[-k];
}

float Step(float remainder, std::int32_t k) {
  return remainder - Term_Value(k);
}

float Starting_Remainder(std::int32_t divisor) {
  return static_cast<float>(1.0 / divisor);
}

// Scan down the table for the first entry strictly below |x|; the answer is
// that entry or the one above it, whichever is nearer, the upper on a tie.
// Zero is never above an entry, so the scan runs off the end only for zero.
std::int32_t Find_Index(float x) {
  const float magnitude = my_fabs(x);
  std::size_t below = 0;
  while (below < Div_Table.size() && Div_Table[below] >= magnitude) ++below;
  if (below == Div_Table.size()) return End_Marker;

  std::int32_t nearest = 0;
  if (below > 0) {
    const float to_below = my_fabs(magnitude - Div_Table[below]);
    const float to_above = my_fabs(magnitude - Div_Table[below - 1]);
    nearest =
        static_cast<std::int32_t>(to_above > to_below ? below : below - 1);
  }
  return x > 0 ? nearest : -nearest;
}

Term_List Decompose_By_Count(std::int32_t divisor, std::int32_t max_com) {
  Term_List terms;
  const std::int32_t wanted = std::min(max_com, Term_List::Capacity);
  float remainder = Starting_Remainder(divisor);
  while (terms.count < wanted) {
    const std::int32_t k = Find_Index(remainder);
    remainder = Step(remainder, k);
    terms.index[terms.count++] = k;
  }
  return terms;
}

// The error starts at 1.0 rather than at the remainder so that the first term
// is always taken, and the test is strict: a remainder exactly at the bound
// ends the loop.
Term_List Decompose_By_Precision(std::int32_t divisor, float precision) {
  Term_List terms;
  float error = 1.0f;
  float remainder = Starting_Remainder(divisor);
  while (my_fabs(error) > precision && terms.count < Max_Precision_Terms) {
    const std::int32_t k = Find_Index(remainder);
    remainder = Step(remainder, k);
    error = remainder;
    terms.index[terms.count++] = k;
  }
  return terms;
}

}  // namespace shiftdiv
