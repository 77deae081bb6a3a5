#include "dialogue/conversion_report.h"

#include <algorithm>

#include "dialogue/messages.h"
#include "dialogue/output_line.h"

namespace shiftdiv {

void Print_Conversion(std::ostream& out, std::int32_t divisor,
                      const Term_List& terms) {
  const float quotient = 1.0f / static_cast<float>(divisor);
  Output_Line line(out);
  Write_Line(out, text::Report_Heading);
  line << text::Quotient_Prefix << divisor << text::Quotient_Equals << quotient
       << text::Quotient_Tail;
  line.End();

  line << text::Quotient_Prefix << divisor << text::Quotient_Equals;
  float equivalent = 0.0f;
  const std::int32_t count = std::min(terms.count, Term_List::Capacity);
  for (std::int32_t n = 0; n < count && Is_Term(terms.index[n]); ++n) {
    const std::int32_t k = terms.index[n];
    line << (n == 0   ? text::First_Term
             : k >= 0 ? text::Added_Term
                      : text::Subtracted_Term)
         << Shift_Of(k);
    equivalent += Term_Value(k);
  }
  line.End();

  Write_Line(out, text::Equivalent_Heading);
  line << text::Quotient_Prefix << divisor << text::Quotient_Equals
       << equivalent << text::Equivalent_Tail;
  line.End();
}

}  // namespace shiftdiv
