#include "dialogue/console_input.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <sstream>
#include <string>

namespace shiftdiv {
namespace {

// What a read leaves: its status, the value and the input not yet taken.
template <typename T>
struct Outcome {
  Read_Status status;
  T value;
  std::string rest;
};

template <typename T>
Outcome<T> Read(const std::string& text, T start) {
  std::istringstream stream(text);
  Input in(stream);
  T value = start;
  const Read_Status status = Read_Number(in, value);
  std::string rest;
  for (int c; (c = stream.rdbuf()->sbumpc()) != EOF;) rest += char(c);
  return {status, value, rest};
}

constexpr auto V = Read_Status::Value;
constexpr auto Bad = Read_Status::Invalid;
constexpr auto End = Read_Status::End;

// One read: the text, and what it must give. When nothing is stored the
// value is the start value handed to Expect_Reads.
template <typename T>
struct Read_Case {
  const char* text;
  Read_Status status;
  T value;
  const char* rest;
};

template <typename T, std::size_t N>
void Expect_Reads(const Read_Case<T> (&cases)[N], T start) {
  for (const Read_Case<T>& c : cases) {
    const Outcome<T> got = Read(c.text, start);
    EXPECT_EQ(got.status, c.status) << '"' << c.text << '"';
    EXPECT_EQ(got.value, c.value) << '"' << c.text << '"';
    EXPECT_EQ(got.rest, c.rest) << '"' << c.text << '"';
  }
}

TEST(ReadInteger, TakesASignedRunOfDigitsAndRejectsTheRest) {
  const Read_Case<std::int32_t> cases[] = {
      {"42", V, 42, ""},
      {" \t\n\n  +42 x", V, 42, " x"},
      {"-0", V, 0, ""},
      {"2.5\n", V, 2, ".5\n"},
      {"12abc", V, 12, "abc"},
      {"2147483647", V, 2147483647, ""},
      {"-2147483648", V, -2147483647 - 1, ""},
      {"000000000000000000000000000000000000000000009", V, 9, ""},
      // A bad token costs the rest of its line and nothing more.
      {"2147483648 5\n6", Bad, -7, "6"},
      {"-2147483649\n6", Bad, -7, "6"},
      {"99999999999999999999999999999999\n", Bad, -7, ""},
      {"abc 5\n6", Bad, -7, "6"},
      {".5\n6", Bad, -7, "6"},
      {"+\n6", Bad, -7, "6"},
      {"- 5\n6", Bad, -7, "6"},
      {"+-5\n6", Bad, -7, "6"},
      {"abc", Bad, -7, ""},
      // Nothing left, or a token that the end of input cut short.
      {"", End, -7, ""},
      {" \n\t\n", End, -7, ""},
      {"  -", End, -7, ""},
  };
  Expect_Reads(cases, std::int32_t{-7});
}

TEST(ReadFloat, ParsesDecimalsAndRejectsWhatIsNoNumber) {
  const Read_Case<float> cases[] = {
      {"0.05", V, 0.05f, ""},
      {"  .5 ", V, 0.5f, " "},
      {"5.", V, 5.0f, ""},
      {"1e-3x", V, 0.001f, "x"},
      {"+2.5E+2", V, 250.0f, ""},
      {"0.099999994", V, 0.099999994f, ""},
      {"0.1.5", V, 0.1f, ".5"},
      {"1e-50", V, 0.0f, ""},
      {"1e-9999999999999999999999", V, 0.0f, ""},
      {"0e99999999999999999999999", V, 0.0f, ""},
      {"3.4028235e38", V, FLT_MAX, ""},
      {"1.401298464324817e-45", V, std::ldexp(1.0f, -149), ""},
      // Too large for single precision.
      {"3.5e38\n1", Bad, 7.0f, "1"},
      {"-1e39\n1", Bad, 7.0f, "1"},
      {"1e99999999999999999999999\n1", Bad, 7.0f, "1"},
      // Not numbers at all.
      {"abc\n1", Bad, 7.0f, "1"},
      {". 5\n1", Bad, 7.0f, "1"},
      {"-.e5\n1", Bad, 7.0f, "1"},
      {"1e x\n1", Bad, 7.0f, "1"},
      {"1e+\n1", Bad, 7.0f, "1"},
      {"inf\n1", Bad, 7.0f, "1"},
      {"nan\n1", Bad, 7.0f, "1"},
      // Cut short by the end of input.
      {"", End, 7.0f, ""},
      {".", End, 7.0f, ""},
      {"-", End, 7.0f, ""},
      {"1e", End, 7.0f, ""},
      {"1e-", End, 7.0f, ""},
  };
  Expect_Reads(cases, 7.0f);
  const Outcome<float> minus_zero = Read("-0", 7.0f);
  EXPECT_EQ(minus_zero.value, 0.0f);
  EXPECT_TRUE(std::signbit(minus_zero.value));
}

// 2^-150, halfway between zero and the smallest float, written in full.
const std::string Half_Smallest =
    "0.0000000000000000000000000000000000000000000007006492321624085354"
    "618647916449580656401309709382578858785341419448955413429303007433"
    "19094181060791015625";

TEST(ReadFloat, RoundsLongDigitStringsCorrectly) {
  const float smallest = std::ldexp(1.0f, -149);
  // An exact tie goes to the even neighbour, zero; anything past it, however
  // far down, goes up.
  EXPECT_EQ(Read(Half_Smallest, 7.0f).value, 0.0f);
  EXPECT_EQ(Read(Half_Smallest + std::string(300, '0') + "1", 7.0f).value,
            smallest);
  EXPECT_EQ(Read(Half_Smallest + "e0", 7.0f).value, 0.0f);

  // A tie between two normal floats, 1 + 2^-24, and a hair above it.
  const std::string tie = "1.000000059604644775390625";
  EXPECT_EQ(Read(tie, 7.0f).value, 1.0f);
  EXPECT_EQ(Read(tie + std::string(500, '0') + "1", 7.0f).value,
            std::nextafter(1.0f, 2.0f));

  // Thousands of digits before and after the point still scale correctly.
  EXPECT_EQ(Read("1" + std::string(5000, '0') + "e-5001", 7.0f).value, 0.1f);
  EXPECT_EQ(Read("0." + std::string(5000, '0') + "5e5000", 7.0f).value, 0.5f);

  // A full set of kept digits with the largest exponents still converts.
  const std::string digits(200, '7');
  const Outcome<float> tiny = Read(digits + "e-999999999999999999", 7.0f);
  EXPECT_EQ(tiny.status, V);
  EXPECT_EQ(tiny.value, 0.0f);
  EXPECT_EQ(Read(digits + "e999999999999999999", 7.0f).status, Bad);
}

TEST(ReadWord, KeepsOnlyTheFirstCharactersOfALongWord) {
  std::istringstream stream("\n  Yes  " + std::string(10000, 'Y') + " Y\r\n");
  Input in(stream);
  std::string word;
  ASSERT_EQ(Read_Word(in, word, 4), V);
  EXPECT_EQ(word, "Yes");
  ASSERT_EQ(Read_Word(in, word, 4), V);
  EXPECT_EQ(word, "YYYY");
  ASSERT_EQ(Read_Word(in, word, 4), V);
  EXPECT_EQ(word, "Y");
  EXPECT_EQ(Read_Word(in, word, 4), End);
  EXPECT_TRUE(Input_Ended(in));
}

// A source like a terminal: after reporting the end once it would block if
// asked again, so it counts every question asked after the end.
class Terminal_Buffer : public std::streambuf {
 public:
  explicit Terminal_Buffer(std::string text) : text_(std::move(text)) {
    setg(text_.data(), text_.data(), text_.data() + text_.size());
  }
  int asked_after_end = 0;

 protected:
  int_type underflow() override {
    if (at_end_) ++asked_after_end;
    at_end_ = true;
    return traits_type::eof();
  }

 private:
  std::string text_;
  bool at_end_ = false;
};

TEST(Input, NeverAsksTheSourceAgainAfterTheEnd) {
  Terminal_Buffer terminal("12");
  std::istream stream(&terminal);
  Input in(stream);
  std::int32_t n = 0;
  float f = 0;
  std::string word;
  EXPECT_EQ(Read_Number(in, n), V);
  EXPECT_EQ(Read_Number(in, n), End);
  EXPECT_EQ(Read_Number(in, f), End);
  EXPECT_EQ(Read_Word(in, word, 4), End);
  EXPECT_EQ(terminal.asked_after_end, 0);
}

}  // namespace
}  // namespace shiftdiv
