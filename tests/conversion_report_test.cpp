/*
 * Checks the text Print_Conversion writes for a divisor and a list of term indices, and that it
 * flushes line by line. List_Of builds the term list and Report captures the output as a string,
 * which the table test compares in full; the flush test swaps in a recording buffer. An index k
 * prints as a shift by |k| + 2, and its sign decides whether the term is added or subtracted.
 */
#include "dialogue/conversion_report.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "flush_recorder.h"

namespace shiftdiv {
namespace {

// Appends at count, so it relies on a new Term_List starting with a count of zero. There is no
// bounds check: the indices must fit the fixed array, and the longest list used here has eight.
Term_List List_Of(const std::vector<std::int32_t>& indices) {
  Term_List terms;
  for (const std::int32_t k : indices) terms.index[terms.count++] = k;
  return terms;
}

std::string Report(std::int32_t divisor, const std::vector<std::int32_t>& k) {
  std::ostringstream out;
  Print_Conversion(out, divisor, List_Of(k));
  return out.str();
}

struct Report_Case {
  std::int32_t divisor;
  std::vector<std::int32_t> indices;
  const char* quotient;
  const char* expression;
  const char* equivalent;
};

TEST(PrintConversion, WritesTheFiveLinesExactly) {
  // Index -3 prints as "- x>>5". An index of 21 ends the list whatever its sign, as the rows for
  // 7, 100 and 17 show, and is not printed as a term.
  const Report_Case cases[] = {
      {10, {1, -3, 5, -7}, "0.1", " x>>3 - x>>5 + x>>7 - x>>9", "0.0996094"},
      {3, {0, 2, 4, 6}, "0.333333", " x>>2 + x>>4 + x>>6 + x>>8", "0.332031"},
      {4, {0, End_Marker}, "0.25", " x>>2", "0.25"},
      {2, {0, 0}, "0.5", " x>>2 + x>>2", "0.5"},
      {7,
       {1, 4, 7, 10, 13, 16, 19, 21},
       "0.142857",
       " x>>3 + x>>6 + x>>9 + x>>12 + x>>15 + x>>18 + x>>21",
       "0.142857"},
      {100,
       {5, 7, 10, -15, -17, -20, 21, 21},
       "0.01",
       " x>>7 + x>>9 + x>>12 - x>>17 - x>>19 - x>>22",
       "0.00999999"},
      {17,
       {2, -6, 10, -14, 18, -21, -21, -21},
       "0.0588235",
       " x>>4 - x>>8 + x>>12 - x>>16 + x>>20",
       "0.0588236"},
      // Exact ties in the sixth digit round to even.
      {1024, {8, End_Marker}, "0.000976562", " x>>10", "0.000976562"},
      {6, {1, 3, 5}, "0.166667", " x>>3 + x>>5 + x>>7", "0.164062"},
      {1023,
       {8, 18, End_Marker},
       "0.000977517",
       " x>>10 + x>>20",
       "0.000977516"},
      // Whatever follows the first end marker is ignored.
      {5, {0, -21, -2, 4}, "0.2", " x>>2", "0.25"},
  };
  for (const Report_Case& c : cases) {
    const std::string d = std::to_string(c.divisor);
    EXPECT_EQ(Report(c.divisor, c.indices),
              "The conversion results are as follows\n"
              "x / " +
                  d + " = " + c.quotient +
                  " * x;    Can be replaced by:\n"
                  "x / " +
                  d + " = " + c.expression +
                  "\n"
                  "This expression is equivalent to:\n"
                  "x / " +
                  d + " = " + c.equivalent + " * x;\n");
  }
}

TEST(PrintConversion, FlushesEveryLine) {
  Flush_Recorder recorder;
  std::ostream out(&recorder);
  Print_Conversion(out, 10, List_Of({1, -3, 5, -7}));
  // One flush per line gives five entries. The assertion stops the test on a wrong count before
  // the entries are examined.
  ASSERT_EQ(recorder.flushed.size(), 5u);
  for (const std::string& written : recorder.flushed) {
    EXPECT_EQ(written.back(), '\n');
  }
}

}  // namespace
}  // namespace shiftdiv
