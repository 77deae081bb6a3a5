/*
 * Compares the text that Output_Line sends to a stream with text built independently. Floats are
 * checked against the C library's "%g", integers and mixed pieces against a literal, and a line
 * beyond the buffer's capacity against a string grown alongside it. Each check calls End before
 * reading the result, since End finishes the line with its newline.
 */
#include "dialogue/output_line.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "flush_recorder.h"
#include "core/shift_terms.h"

namespace shiftdiv {
namespace {

std::string Printed(float x) {
  std::ostringstream out;
  Output_Line line(out);
  line << x;
  line.End();
  return out.str();
}

std::string Printf_G(float x) {
  // Ample room: six significant digits with sign, point and exponent, as in "-1.17549e-38", take
  // 12 characters.
  char text[64];
  std::snprintf(text, sizeof text, "%g\n", static_cast<double>(x));
  return text;
}

// Every factor the report can print: each quotient, and each running sum of
// the terms of every divisor; plus the values where formatting goes wrong.
TEST(OutputLine, WritesFloatsExactlyAsPrintfG) {
  std::vector<float> values = {
      0.0f,    -0.0f,    0.5f,       0.25f,
      0.1f,    1.0f / 3, 0.1640625f, 0.0009765625f,
      1e-5f,   1e-4f,    123456.5f,  1234567.0f,
      -0.375f, FLT_MAX,  FLT_MIN,    std::ldexp(1.0f, -149)};
  for (std::int32_t d = 2; d <= 1024; ++d) {
    values.push_back(1.0f / static_cast<float>(d));
    const Term_List terms = Decompose_By_Count(d, 8);
    float sum = 0.0f;
    for (std::int32_t n = 0; n < terms.count; ++n) {
      // Pushes each partial sum, not just the last: d = 3 gives 0.25, 0.3125, 0.328125 and so on.
      values.push_back(sum += Term_Value(terms.index[n]));
    }
  }
  for (const float x : values) {
    // Comparing text keeps -0 distinct from 0, which float equality would not.
    ASSERT_EQ(Printed(x), Printf_G(x)) << "value " << std::hexfloat << x;
  }
}

TEST(OutputLine, WritesIntegersAndPiecesInOrder) {
  std::ostringstream out;
  Output_Line line(out);
  line << "x / " << std::int32_t{1024} << " = " << INT32_MIN << " "
       << INT32_MAX;
  line.End();
  EXPECT_EQ(out.str(), "x / 1024 = -2147483648 2147483647\n");
}

TEST(OutputLine, ALineLongerThanItsBufferIsWrittenWholeAndFlushedOnce) {
  Flush_Recorder recorder;
  std::ostream out(&recorder);
  Output_Line line(out);
  const std::string long_piece(3 * Output_Line::Capacity, 'a');
  std::string expected;
  for (std::int32_t n = 0; n < 100; ++n) {
    line << "b" << n;
    expected += "b" + std::to_string(n);
  }
  line << long_piece << 0.5f;
  line.End();
  expected += long_piece + "0.5\n";
  EXPECT_EQ(recorder.str(), expected);
  // Must be fatal, because flushed[0] is read next.
  ASSERT_EQ(recorder.flushed.size(), 1u);
  EXPECT_EQ(recorder.flushed[0], expected);
}

}  // namespace
}  // namespace shiftdiv
