// Numbers as text for the writers: integers in decimal and doubles in the
// shortest form that reads back as the same double.
#ifndef SHIFTDIV_NUMBER_TEXT_H
#define SHIFTDIV_NUMBER_TEXT_H

#include <charconv>
#include <cstdint>
#include <string>
#include <type_traits>

namespace shiftdiv {

template <typename Number>
void Append_Number(std::string& text, Number n) {
  static_assert(std::is_arithmetic_v<Number>);
  char digits[32];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  text.append(digits, end);
}

template <typename Number>
std::string Number_Text(Number n) {
  std::string text;
  Append_Number(text, n);
  return text;
}

// With an explicit + on positive values, for a reader comparing errors.
template <typename Number>
std::string Signed_Text(Number n) {
  return (n > 0 ? "+" : "") + Number_Text(n);
}

}  // namespace shiftdiv

#endif  // SHIFTDIV_NUMBER_TEXT_H
