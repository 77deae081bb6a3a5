#include "dialogue/console_input.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace shiftdiv {
namespace {

constexpr int Eof = std::char_traits<char>::eof();

int Peek(Input& in) {
  if (in.ended) return Eof;
  const int c = in.buffer->sgetc();
  if (c == Eof) in.ended = true;
  return c;
}

void Advance(Input& in) { in.buffer->sbumpc(); }

// The white space of the "C" locale; bytes above 127 are never space.
bool Is_Space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool Is_Digit(int c) { return c >= '0' && c <= '9'; }

// False when the input ends before a token starts.
bool Skip_Space(Input& in) {
  int c;
  while ((c = Peek(in)) != Eof && Is_Space(c)) Advance(in);
  return c != Eof;
}

void Discard_Line(Input& in) {
  for (int c; (c = Peek(in)) != Eof;) {
    Advance(in);
    if (c == '\n') return;
  }
}

// A token that cannot go on at the next character: cut short when that is
// the end of input, otherwise rejected along with the rest of its line.
Read_Status Reject(Input& in) {
  if (Peek(in) == Eof) return Read_Status::End;
  Discard_Line(in);
  return Read_Status::Invalid;
}

// True for a minus sign; a plus sign is taken and means nothing.
bool Take_Sign(Input& in) {
  const int c = Peek(in);
  if (c == '+' || c == '-') Advance(in);
  return c == '-';
}

// The exact midpoint between two neighbouring floats has at most 113
// significant digits. Keeping more than that, and standing in a final 1 for
// any nonzero digits dropped, rounds exactly as the full digit string would.
constexpr std::size_t Kept_Digits = 120;

// Exponents beyond this are saturated; only an input of more than this many
// digits could bring such a number back into range.
constexpr std::int64_t Exponent_Limit = 1'000'000'000'000'000;

// Powers of ten of the leading digit beyond which a float can only be
// infinite, or below which it can only round to zero.
constexpr std::int64_t Overflow_Exponent10 = 38;
constexpr std::int64_t Underflow_Exponent10 = -46;

// value = digits * 10^scale, leading zeros never kept.
struct Decimal {
  char digits[Kept_Digits + 1];  // room for the stand-in digit
  std::size_t kept = 0;
  std::int64_t scale = 0;
  bool any_digit = false;
  bool dropped_nonzero = false;
};

void Take_Digits(Input& in, Decimal& d, bool fraction) {
  for (int c; Is_Digit(c = Peek(in)); Advance(in)) {
    d.any_digit = true;
    if (d.kept == 0 && c == '0') {
      if (fraction) --d.scale;
    } else if (d.kept < Kept_Digits) {
      d.digits[d.kept++] = static_cast<char>(c);
      if (fraction) --d.scale;
    } else {
      d.dropped_nonzero |= c != '0';
      if (!fraction) ++d.scale;
    }
  }
}

// False when the value is too large for a float.
bool To_Float(Decimal& d, float& result) {
  result = 0.0f;
  if (d.kept == 0) return true;
  if (d.dropped_nonzero) {
    d.digits[d.kept++] = '1';
    --d.scale;
  }
  const std::int64_t leading = d.scale + static_cast<std::int64_t>(d.kept) - 1;
  if (leading > Overflow_Exponent10) return false;
  if (leading < Underflow_Exponent10) return true;

  // Digits and an exponent only, no decimal point, so no locale can differ.
  // std::from_chars rounds them as strtof does, correctly, without the C
  // library's strtof, whose code a table by precision would map for this
  // alone (88 KiB); a result out of range is left to strtof, which rounds it
  // to 0 or infinity as the checks expect.
  char text[Kept_Digits + 1 + 1 + 8];
  char* end = std::copy(d.digits, d.digits + d.kept, text);
  *end++ = 'e';
  end = std::to_chars(end, text + sizeof text - 1, d.scale).ptr;
  if (std::from_chars(text, end, result).ec != std::errc()) {
    *end = '\0';
    result = std::strtof(text, nullptr);
  }
  return !std::isinf(result);
}

}  // namespace

Read_Status Read_Number(Input& in, std::int32_t& value) {
  if (!Skip_Space(in)) return Read_Status::End;
  const bool negative = Take_Sign(in);
  if (!Is_Digit(Peek(in))) return Reject(in);

  // Saturating just past the largest magnitude keeps any run of digits from
  // overflowing the accumulator.
  constexpr std::int64_t Most_Negative = std::int64_t{1} << 31;
  std::int64_t magnitude = 0;
  for (int c; Is_Digit(c = Peek(in)); Advance(in)) {
    magnitude = std::min(magnitude * 10 + (c - '0'), Most_Negative + 1);
  }
  if (magnitude > (negative ? Most_Negative : Most_Negative - 1)) {
    Discard_Line(in);
    return Read_Status::Invalid;
  }
  value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
  return Read_Status::Value;
}

Read_Status Read_Number(Input& in, float& value) {
  if (!Skip_Space(in)) return Read_Status::End;
  const bool negative = Take_Sign(in);
  Decimal d;
  Take_Digits(in, d, false);
  if (Peek(in) == '.') {
    Advance(in);
    Take_Digits(in, d, true);
  }
  if (!d.any_digit) return Reject(in);

  const int c = Peek(in);
  if (c == 'e' || c == 'E') {
    Advance(in);
    const bool negative_exponent = Take_Sign(in);
    if (!Is_Digit(Peek(in))) return Reject(in);
    std::int64_t exponent = 0;
    for (int e; Is_Digit(e = Peek(in)); Advance(in)) {
      exponent = std::min(exponent * 10 + (e - '0'), Exponent_Limit);
    }
    d.scale += negative_exponent ? -exponent : exponent;
  }

  float magnitude;
  if (!To_Float(d, magnitude)) {
    Discard_Line(in);
    return Read_Status::Invalid;
  }
  value = negative ? -magnitude : magnitude;
  return Read_Status::Value;
}

Read_Status Read_Word(Input& in, std::string& word, std::size_t keep) {
  word.clear();
  if (!Skip_Space(in)) return Read_Status::End;
  for (int c; (c = Peek(in)) != Eof && !Is_Space(c); Advance(in)) {
    if (word.size() < keep) word.push_back(static_cast<char>(c));
  }
  return Read_Status::Value;
}

}  // namespace shiftdiv
