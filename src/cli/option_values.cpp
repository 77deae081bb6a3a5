#include "cli/option_values.h"

#include <charconv>
#include <sstream>
#include <system_error>

#include "core/error_analysis.h"
#include "dialogue/console_input.h"

namespace shiftdiv {
namespace {

// A decimal's digits: with these, its numerator and denominator stay
// within what the search's bounds take (Scaled_Constant).
constexpr int Max_Decimal_Digits = 18;

// True when text is [sign] digits [. digits] [e|E [sign] digits] with a
// digit before or after the point: the form the dialogue reads as a number.
bool Has_Number_Form(std::string_view text) {
  std::size_t i = 0;
  const auto sign = [&] {
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  };
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i > start;
  };
  sign();
  bool any = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    any = digits() || any;
  }
  if (!any) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    sign();
    if (!digits()) return false;
  }
  return i == text.size();
}

}  // namespace

std::string Shown(std::string_view text) {
  constexpr std::size_t Most_Shown = 40;
  if (text.size() <= Most_Shown) return std::string(text);
  return std::string(text.substr(0, Most_Shown)) + "...";
}

std::string Quoted(std::string_view text) {
  return "'" + Shown(text) + "'";
}


// The whole of text as a decimal number with no sign.
Digits Read_Unsigned(std::string_view text, std::uint64_t& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ptr != end) return Digits::Not_Digits;
  return ec == std::errc() ? Digits::Value : Digits::Too_Large;
}

// A whole number within [low, high] for the option `name`, or the message.
std::string Parse_In_Range(const char* name, std::string_view text,
                           std::uint64_t low, std::uint64_t high,
                           std::uint64_t& value) {
  const Digits read = Read_Unsigned(text, value);
  if (read == Digits::Not_Digits) {
    return std::string(name) + ": " + Quoted(text) + " is not a whole number";
  }
  if (read == Digits::Too_Large || value < low || value > high) {
    return std::string(name) + " must be from " + std::to_string(low) +
           " to " + std::to_string(high) + ", not " + Shown(text);
  }
  return "";
}

// The precision is read exactly as the dialogue reads it, and the whole
// argument must be the number. The dialogue rejects a number too large for
// single precision as it rejects letters; here it is out of range.
std::string Parse_Precision(const char* text, float& value) {
  std::istringstream stream(text);
  Input in(stream);
  const bool read = Read_Number(in, value) == Read_Status::Value &&
                    in.buffer->sgetc() == std::char_traits<char>::eof();
  if (!read && !Has_Number_Form(text)) {
    return std::string("--precision: ") + Quoted(text) + " is not a number";
  }
  if (!read || !Precision_Accepted(value)) {
    return std::string("--precision must be at least 0 and below 0.1, not ") +
           Shown(text);
  }
  return "";
}

std::string Parse_Format(std::string_view text, Format& format) {
  static const struct {
    const char* name;
    Format format;
  } formats[] = {{"text", Format::Text},
                 {"json", Format::Json},
                 {"csv", Format::Csv},
                 {"c", Format::C},
                 {"verilog", Format::Verilog},
                 {"vhdl", Format::Vhdl},
                 {"dot", Format::Dot}};
  for (const auto& f : formats) {
    if (text == f.name) {
      format = f.format;
      return "";
    }
  }
  return "--format: unknown format " + Quoted(text) +
         " (text, json, csv, c, verilog, vhdl or dot)";
}

// Digits with at most one point, a digit on either side of it, and an
// optional sign: no exponent, no inf or nan.
std::string Parse_Clock(std::string_view text, double& mhz) {
  constexpr double Least = 0.001, Most = 100000;
  std::string_view digits = text;
  if (!digits.empty() && (digits[0] == '-' || digits[0] == '+'))
    digits.remove_prefix(1);
  bool any = false, point = false;
  for (const char c : digits) {
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      any = true;
    } else {
      any = false;
      break;
    }
  }
  if (!any) return "--clock: " + Quoted(text) + " is not a number of MHz";
  double value = 0;
  const auto [ptr, ec] =
      std::from_chars(digits.data(), digits.data() + digits.size(), value,
                      std::chars_format::fixed);
  if (text[0] == '-') value = -value;
  if (ptr != digits.data() + digits.size() || ec != std::errc() ||
      !(value >= Least && value <= Most))
    return "--clock must be from 0.001 to 100000 MHz, not " + Shown(text);
  mhz = value;
  return "";
}

// A number, or an inclusive range A-B of them, within [least, most]; what
// names the operand ("divisor", "--multiply") in the messages.
std::string Parse_Range(const std::string& what, std::string_view text,
                        std::uint64_t least, std::uint64_t most,
                        Options::Divisor_Range& range) {
  const auto dash = text.find('-');
  std::uint64_t first = 0, last = 0;
  Digits read_first, read_last;
  if (dash == std::string_view::npos) {
    read_first = read_last = Read_Unsigned(text, first);
    last = first;
  } else {
    read_first = Read_Unsigned(text.substr(0, dash), first);
    read_last = Read_Unsigned(text.substr(dash + 1), last);
  }
  if (read_first == Digits::Not_Digits || read_last == Digits::Not_Digits) {
    return what + " " + Quoted(text) + " is not a number or a range A-B";
  }
  if (read_first == Digits::Too_Large || read_last == Digits::Too_Large ||
      first < least || last > most || first > most || last < least) {
    return what + " " + Quoted(text) + " is outside " + std::to_string(least) +
           " to " + std::to_string(most);
  }
  if (first > last) return "range " + Quoted(text) + " runs backwards";
  range = {first, last};
  return "";
}

// A comma list of whole numbers, each with an optional minus sign and
// below 2^32 in magnitude, for the option `what`.
std::string Parse_List(const char* what, std::string_view text,
                       std::vector<std::int64_t>& list) {
  const std::string_view shown = text;
  list.clear();
  for (std::size_t start = 0;;) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    std::string_view item = text.substr(start, comma - start);
    const bool negative = !item.empty() && item[0] == '-';
    if (negative) item.remove_prefix(1);
    std::uint64_t magnitude = 0;
    const Digits read = Read_Unsigned(item, magnitude);
    if (read == Digits::Not_Digits)
      return std::string(what) + " " + Quoted(shown) +
             " is not a comma list of whole numbers";
    if (read == Digits::Too_Large || magnitude >= (std::uint64_t{1} << 32))
      return std::string(what) + " " + Quoted(shown) +
             ": each constant must be above -4294967296 and below 4294967296";
    list.push_back(negative ? -static_cast<std::int64_t>(magnitude)
                            : static_cast<std::int64_t>(magnitude));
    if (comma == text.size()) break;
    start = comma + 1;
  }
  return "";
}

// A --multiply constant that is not a whole number: A/B, or a decimal
// with a point, read as the exact decimal it is (its --frac comes later).
// Sets *scaled when the text has either form; else leaves it for
// Parse_Range.
std::string Parse_Scaled(std::string_view text, bool* scaled,
                         Scaled_Constant& constant) {
  const auto slash = text.find('/');
  const auto point = text.find('.');
  *scaled = slash != std::string_view::npos || point != std::string_view::npos;
  if (!*scaled) return "";
  const std::string_view shown = text;
  if (slash != std::string_view::npos) {
    std::uint64_t a = 0, b = 0;
    const Digits read_a = Read_Unsigned(text.substr(0, slash), a);
    const Digits read_b = Read_Unsigned(text.substr(slash + 1), b);
    if (read_a == Digits::Not_Digits || read_b == Digits::Not_Digits)
      return "--multiply " + Quoted(shown) +
             " is not a fraction A/B of whole numbers";
    if (read_a == Digits::Too_Large || read_b == Digits::Too_Large ||
        a > Max_Constant || b < 2 || b > Max_Constant)
      return "--multiply " + Quoted(shown) +
             ": A/B needs 0 <= A <= 4294967295 and 2 <= B <= 4294967295";
    constant = Fraction_Constant(std::string(text), a, b);
    return "";
  }
  const std::string_view whole = text.substr(0, point);
  const std::string_view part = text.substr(point + 1);
  const auto all_digits = [](std::string_view t) {
    for (const char c : t)
      if (c < '0' || c > '9') return false;
    return true;
  };
  if (!all_digits(whole) || !all_digits(part) || whole.size() + part.size() == 0)
    return "--multiply " + Quoted(shown) +
           " is not a decimal such as 0.70710678 (digits, one point)";
  std::string digits = std::string(whole) + std::string(part);
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
  if (digits.size() > Max_Decimal_Digits ||
      part.size() > static_cast<std::size_t>(Max_Decimal_Digits))
    return "--multiply " + Quoted(shown) + " has more than " +
           std::to_string(Max_Decimal_Digits) + " digits";
  std::uint64_t value = 0;
  if (!digits.empty()) Read_Unsigned(digits, value);
  constant = Decimal_Constant(std::string(text), value,
                              static_cast<int>(part.size()), 0);
  return "";
}

}  // namespace shiftdiv
