// The values of options and operands read from their text: whole numbers
// in a range, precisions, formats, ranges A-B, comma lists and the scaled
// constants A/B and decimals; each gives the message a user reads, or "".
#ifndef SHIFTDIV_OPTION_VALUES_H
#define SHIFTDIV_OPTION_VALUES_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"

namespace shiftdiv {

constexpr std::uint64_t Max_Constant = 0xFFFFFFFFu;

// What a user wrote as a message shows it: at most its first 40
// characters, then "..." where it is longer, so that no argument fills
// the screen. Quoted puts it in single quotes.
std::string Shown(std::string_view text);
std::string Quoted(std::string_view text);

enum class Digits {
  Value,      // the value is stored
  Too_Large,  // decimal digits, but more than 64 bits hold
  Not_Digits  // empty, or anything but decimal digits
};

// The whole of text as a decimal number with no sign.
Digits Read_Unsigned(std::string_view text, std::uint64_t& value);

// A whole number within [low, high] for the option `name`.
std::string Parse_In_Range(const char* name, std::string_view text,
                           std::uint64_t low, std::uint64_t high,
                           std::uint64_t& value);

// -p as the dialogue reads a number, the whole argument.
std::string Parse_Precision(const char* text, float& value);

std::string Parse_Format(std::string_view text, Format& format);

// --clock: a frequency in MHz above 0, digits with at most one point.
std::string Parse_Clock(std::string_view text, double& mhz);

// A number, or an inclusive range A-B of them, within [least, most]; what
// names the operand ("divisor", "--multiply") in the messages.
std::string Parse_Range(const std::string& what, std::string_view text,
                        std::uint64_t least, std::uint64_t most,
                        Options::Divisor_Range& range);

// A comma list of whole numbers, each with an optional minus sign and
// below 2^32 in magnitude, for the option `what`.
std::string Parse_List(const char* what, std::string_view text,
                       std::vector<std::int64_t>& list);

// A --multiply constant that is not a whole number: A/B, or a decimal
// with a point. Sets *scaled when the text has either form; else leaves it
// for Parse_Range.
std::string Parse_Scaled(std::string_view text, bool* scaled,
                         Scaled_Constant& constant);

}  // namespace shiftdiv

#endif  // SHIFTDIV_OPTION_VALUES_H
