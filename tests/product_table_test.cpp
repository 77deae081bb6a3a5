#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "core/product/node_set.h"
#include "core/product/product_program.h"
#include "core/product/product_table.h"
#include "core/product/shift_add_search.h"
#include "core/signed_digits.h"

namespace shiftdiv {
namespace {

// Whether every node but the last is used by a later one, and every value
// stays below the search's bound for c.
bool Well_Formed(const Shift_Add_Plan& plan, std::uint64_t c) {
  const std::size_t n = plan.nodes.size();
  std::vector<bool> used(n, false);
  for (std::size_t i = 1; i < n; ++i) {
    const Shift_Add_Node& node = plan.nodes[i];
    used[node.a] = true;
    if (node.op != Op::Shl) used[node.b] = true;
    if (node.value >= product::Limit_For(c)) return false;
  }
  for (std::size_t i = 0; i + 1 < n; ++i)
    if (!used[i]) return false;
  return true;
}

// Every 16-bit constant: a plan that makes it, well formed, proven, never
// dearer than the shared signed digits; below 2^10, where the search is
// proven exhaustive (and agrees with a brute force in the bench), exactly
// as many operations as the search.
TEST(Product_Table, EveryConstantHasAProvenPlanAsCheapAsTheSearch) {
  const Product_Table& table = Shared_Product_Table();
  for (std::uint32_t c = 1; c < Product_Table::Size; ++c) {
    const auto plan = table.Plan(c);
    ASSERT_TRUE(plan.has_value()) << c;
    ASSERT_EQ(Plan_Value(*plan), c);
    ASSERT_TRUE(Well_Formed(*plan, c)) << c;
    ASSERT_TRUE(plan->proven) << c;
    ASSERT_LE(plan->ops, Signed_Digit_Plan(c).ops) << c;
    if (c < 1024) {
      ASSERT_EQ(plan->ops, Find_Shift_Add_Plan(c, Product_Measure::Operations).ops) << c;
    }
  }
  EXPECT_FALSE(table.Plan(0).has_value());
  EXPECT_FALSE(table.Plan(Product_Table::Size).has_value());
}

// By adders, every 16-bit constant: a plan that makes it, well formed,
// never behind the fewest-operation plan by adders then operations; below
// 2^10, where the searches are exhaustive, as cheap as they find, and
// proven.
TEST(Product_Table, ByAddersEveryConstantHasAPlanAsCheapAsTheSearch) {
  const Product_Table& table = Shared_Product_Table(Product_Measure::Adders);
  for (std::uint32_t c = 1; c < Product_Table::Size; ++c) {
    const auto plan = table.Plan(c, Product_Measure::Adders);
    ASSERT_TRUE(plan.has_value()) << c;
    ASSERT_EQ(Plan_Value(*plan), c);
    ASSERT_TRUE(Well_Formed(*plan, c)) << c;
    const Shift_Add_Plan ops = *table.Plan(c);
    ASSERT_LE(plan->adders, ops.adders) << c;
    if (plan->adders == ops.adders) {
      ASSERT_EQ(plan->ops, ops.ops) << c;
    }
    if (c < 1024) {
      const Shift_Add_Plan searched = Find_Shift_Add_Plan(c, Product_Measure::Adders);
      ASSERT_EQ(plan->adders, searched.adders) << c;
      ASSERT_EQ(plan->ops, searched.ops) << c;
      ASSERT_TRUE(plan->proven) << c;
    }
  }
  // A table that keeps no plans by adders answers none.
  const std::string bytes = table.Bytes();
  const auto by_operations = Product_Table::From_Bytes(
      std::string_view(bytes).substr(0, bytes.size() / 2));
  ASSERT_TRUE(by_operations.has_value());
  EXPECT_FALSE(by_operations->Plan(3667, Product_Measure::Adders).has_value());
  EXPECT_TRUE(by_operations->Plan(3667).has_value());
}

// Constants settled by a search without a budget: 43723 takes 8 where the
// budgeted search stops at 12; 51669, 51671 and 45347 take 9, one more
// than the enumeration covers; 10965 = 5 * 129 * 17 takes 6.
TEST(Product_Table, ReachesOptimaFoundWithoutABudget) {
  struct Case {
    std::uint32_t c;
    int ops;
  };
  const Product_Table& table = Shared_Product_Table();
  for (const Case& k : {Case{43723, 8}, Case{51669, 9}, Case{51671, 9},
                        Case{45347, 9}, Case{10965, 6}, Case{65535, 2}}) {
    EXPECT_EQ(table.Plan(k.c)->ops, k.ops) << k.c;
    EXPECT_EQ(table.Needs_More(k.c), k.ops > Product_Table::Enumerated) << k.c;
    // The search falls back on the table where its budget runs out.
    EXPECT_EQ(Find_Shift_Add_Plan(k.c, Product_Measure::Operations).ops, k.ops) << k.c;
  }
}

// The tasks are shared among threads in any order; the table must not
// depend on how many there are, nor its plans by operations on whether it
// keeps those by adders too. The shared table is the one the build embedded
// (enumerated on every thread of the build machine) or one built here, and
// its bytes read back are the same table.
TEST(Product_Table, IsTheSameForAnyThreadCount) {
  const Product_Table& shared = Shared_Product_Table();
  const Product_Table& shared_by_adders = Shared_Product_Table(Product_Measure::Adders);
  const Product_Table two(2, true);
  const std::string bytes = two.Bytes();
  ASSERT_EQ(Product_Table::From_Bytes(bytes)->Bytes(), bytes);
  EXPECT_EQ(shared_by_adders.Bytes(), bytes);
  EXPECT_FALSE(Product_Table::From_Bytes(bytes.substr(1)).has_value());
  for (std::uint32_t c = 1; c < Product_Table::Size; ++c) {
    const std::pair<Shift_Add_Plan, Shift_Add_Plan> pairs[] = {
        {*shared.Plan(c), *two.Plan(c)},
        {*shared_by_adders.Plan(c, Product_Measure::Adders),
         *two.Plan(c, Product_Measure::Adders)}};
    for (const auto& [a, b] : pairs) {
      ASSERT_EQ(a.nodes.size(), b.nodes.size()) << c;
      for (std::size_t i = 0; i < a.nodes.size(); ++i) {
        ASSERT_EQ(a.nodes[i].op, b.nodes[i].op) << c;
        ASSERT_EQ(a.nodes[i].a, b.nodes[i].a) << c;
        ASSERT_EQ(a.nodes[i].b, b.nodes[i].b) << c;
        ASSERT_EQ(a.nodes[i].shift, b.nodes[i].shift) << c;
      }
    }
  }
}

// A batch takes the table's plan: as many operations as a single query,
// and the product program states the plan's counts.
TEST(Product_Table, BatchProductsMatchSingleQueries) {
  EXPECT_FALSE(Table_Pays_Off(1, 1023 + 255));
  EXPECT_TRUE(Table_Pays_Off(1, 1023 + 256));
  EXPECT_FALSE(Table_Pays_Off(65535 - 254, 70000));
  for (const std::uint64_t c : {1025u, 43723u, 51671u, 65521u}) {
    const Multiplication batch = Multiply_By_Constant(c, 16, Product_Measure::Operations, true);
    const Multiplication single = Multiply_By_Constant(c, 16);
    EXPECT_EQ(batch.ops, single.ops) << c;
    EXPECT_TRUE(batch.proven) << c;
    EXPECT_EQ(batch.ops, Shared_Product_Table().Plan(static_cast<std::uint32_t>(c))->ops);
  }
}

}  // namespace
}  // namespace shiftdiv
