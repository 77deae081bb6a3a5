// The sentences that describe a result, shared by the text report and the
// comments above generated C and Verilog, so both say the same thing.
#ifndef SHIFTDIV_DESCRIPTIONS_H
#define SHIFTDIV_DESCRIPTIONS_H

#include <string>

#include "core/error_analysis.h"
#include "core/exact_division.h"
#include "core/signed_digits.h"

namespace shiftdiv {

// The sum in C: "(x >> 3) - (x >> 5) + (x >> 7) - (x >> 9)".
std::string Sum_Expression(const Sum_Analysis& sum);

// "x / 10 on unsigned 32-bit x, with 4 terms"
std::string Sum_Headline(const Sum_Analysis& sum);
// "The sum multiplies x by 0.099609375 instead of 1/10 = 0.1"
std::string Sum_Factor(const Sum_Analysis& sum);
// "minus x / 10 runs from -1677722.7 (at x = 4294966887) to +1.2 (at x = 408)"
std::string Sum_Error(const Sum_Analysis& sum);
// "minus floor(x / 10) runs from -1677722 (at x = ...) to +2 (at x = 408)"
std::string Sum_Quotient_Error(const Sum_Analysis& sum);

// "floor(x / 10) and x mod 10 on unsigned 32-bit x"
std::string Exact_Headline(const Exact_Division& division);
// "proven by a bound on the remainder" or "proven by trying all 2^32 inputs"
std::string Proof_Text(const Exact_Division& division);
// "17 operations for the quotient, 4 more for the remainder"
std::string Exact_Cost(const Exact_Division& division);

// "x * 10 on unsigned 32-bit x, a 36-bit result"
std::string Product_Headline(const Multiplication& product);

// "1 term", "4 terms"
std::string Count_Text(int count, const char* noun);

}  // namespace shiftdiv

#endif  // SHIFTDIV_DESCRIPTIONS_H
