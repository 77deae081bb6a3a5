/*
 * Turns the fields of a finished result into short phrases without a line break or a closing
 * period, so that a caller can join them into a title or a comment. Numbers go through the helpers
 * of number_text.h, with Signed_Text where an error's direction matters. The two error phrases
 * start with "minus" because the caller puts the name of the computed value in front, as the DOT
 * writer does with "q ".
 */
#include "cli/descriptions.h"

#include "cli/number_text.h"

namespace shiftdiv {
namespace {

std::string Width_Text(int bits) {
  return "unsigned " + Number_Text(bits) + "-bit x";
}

// The bounds arrive as text, so one helper serves both the fractional error and the whole-number
// quotient error.
std::string Range_Text(const std::string& low, std::uint64_t low_at,
                       const std::string& high, std::uint64_t high_at) {
  return "runs from " + low + " (at x = " + Number_Text(low_at) + ") to " +
         high + " (at x = " + Number_Text(high_at) + ")";
}

}  // namespace

// Only a count of exactly 1 drops the s, so zero reads "0 terms". The noun must form its plural
// with a plain s.
std::string Count_Text(int count, const char* noun) {
  return Number_Text(count) + " " + noun + (count == 1 ? "" : "s");
}

// The first term of a decomposition is always added: it matches 1/d > 0.
std::string Sum_Expression(const Sum_Analysis& sum) {
  std::string text;
  for (const Shift_Term& t : sum.terms) {
    // The parentheses below are needed because + and - bind tighter than >> in C: x >> 3 - x >> 5
    // would mean (x >> (3 - x)) >> 5.
    if (!text.empty()) text += t.sign > 0 ? " + " : " - ";
    text += "(x >> " + Number_Text(t.shift) + ")";
  }
  return text;
}

std::string Sum_Headline(const Sum_Analysis& sum) {
  return "x / " + Number_Text(sum.divisor) + " on " + Width_Text(sum.bits) +
         ", with " +
         Count_Text(static_cast<int>(sum.terms.size()), "term");
}

// The 1.0 forces a floating-point division; an integer one would give 0 for each divisor above 1.
std::string Sum_Factor(const Sum_Analysis& sum) {
  return "The sum multiplies x by " + Number_Text(sum.factor) +
         " instead of 1/" + Number_Text(sum.divisor) + " = " +
         Number_Text(1.0 / sum.divisor);
}

std::string Sum_Error(const Sum_Analysis& sum) {
  return "minus x / " + Number_Text(sum.divisor) + " " +
         Range_Text(Signed_Text(sum.Error_Min()), sum.scaled_error_min.at,
                    Signed_Text(sum.Error_Max()), sum.scaled_error_max.at);
}

std::string Sum_Quotient_Error(const Sum_Analysis& sum) {
  return "minus floor(x / " + Number_Text(sum.divisor) + ") " +
         Range_Text(Signed_Text(sum.quotient_error_min.value),
                    sum.quotient_error_min.at,
                    Signed_Text(sum.quotient_error_max.value),
                    sum.quotient_error_max.at);
}

std::string Exact_Headline(const Exact_Division& division) {
  const std::string d = Number_Text(division.divisor);
  return "floor(x / " + d + ") and x mod " + d + " on " +
         Width_Text(division.bits);
}

// Any proof other than Bound gets the second wording, where 16 bits read as "2^16 inputs".
std::string Proof_Text(const Exact_Division& division) {
  return division.proof == Proof::Bound
             ? "proven by a bound on the remainder"
             : "proven by trying all 2^" + Number_Text(division.bits) +
                   " inputs";
}

std::string Exact_Cost(const Exact_Division& division) {
  return Count_Text(division.ops, "operation") + " for the quotient, " +
         Number_Text(division.remainder_ops) + " more for the remainder";
}

std::string Product_Headline(const Multiplication& product) {
  return "x * " + Number_Text(product.constant) + " on " +
         Width_Text(product.bits) + ", a " +
         Number_Text(product.program.width) + "-bit result";
}

}  // namespace shiftdiv
