#include "core/exact/fewest_programs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "core/exact/exact_division.h"
#include "core/exact/fewest_table.h"

namespace shiftdiv {
namespace {

// C's x / d at every 8-bit x through the tool's evaluator, which checks
// every range rule, for each program of the table; and no program shorter
// than the least the row claims.
TEST(FewestPrograms, EveryRowComputesTheQuotientAtEveryInput) {
  ASSERT_FALSE(Fewest_Table().empty());
  for (const Fewest_Row& row : Fewest_Table()) {
    SCOPED_TRACE("d = " + std::to_string(row.divisor) +
                 (row.is_signed ? " signed" : " unsigned"));
    const std::optional<Program> program = Fewest_Quotient(row);
    if (*row.program == '\0') {
      EXPECT_FALSE(program);
      continue;
    }
    ASSERT_TRUE(program);
    EXPECT_LE(row.least, Count_Ops(*program, 0, program->statements.size()));
    const Exact_Evaluator evaluator(*program);
    const int first = row.is_signed ? -128 : 0;
    for (int v = first; v < first + 256; ++v) {
      const Evaluation run = evaluator.Run(Input_Pattern(*program, v));
      ASSERT_EQ(run.fault, Fault::None) << "x = " << v;
      const auto q = static_cast<std::uint32_t>(v / static_cast<int>(row.divisor));
      ASSERT_EQ(run.values.back(), q) << "x = " << v;
    }
  }
}

// The search takes the table's program where it is shorter, proven, and
// says where the quotient is the fewest possible: every shorter program
// was tried.
TEST(FewestPrograms, TheSearchTakesAndClaimsTheFewest) {
  struct Case {
    std::uint64_t divisor;
    bool is_signed;
    int ops;
    bool fewest;
  };
  for (const Case& c : {
           Case{35, false, 5, true},   // 7 before the enumeration
           Case{49, false, 5, true},
           Case{17, false, 3, true},
           Case{2, false, 1, true},
           Case{75, false, 5, true},   // three comparisons, the search's own
           Case{34, true, 6, true},    // a truncated term; none of 5 exists
           Case{36, true, 7, false},   // 6 is not ruled out
       }) {
    SCOPED_TRACE("d = " + std::to_string(c.divisor));
    const Exact_Division found = Find_Exact_Division(c.divisor, 8, c.is_signed);
    EXPECT_EQ(found.ops, c.ops);
    EXPECT_EQ(found.fewest_possible, c.fewest);
  }
  // Past 8 bits there is no table to claim from; without the table's
  // program the search's 6 operations for 21 are not the fewest, its 5 for
  // 35 (a truncated term) are.
  EXPECT_FALSE(Find_Exact_Division(35, 9, false).fewest_possible);
  Search_Options own;
  own.fewest_table = false;
  const Exact_Division searched = Find_Exact_Division(21, 8, false, own);
  EXPECT_EQ(searched.ops, 6);
  EXPECT_FALSE(searched.fewest_possible);
  EXPECT_TRUE(Find_Exact_Division(35, 8, false, own).fewest_possible);
}

}  // namespace
}  // namespace shiftdiv
