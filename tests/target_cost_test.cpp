#include "core/target_cost.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "core/exact/exact_division.h"

namespace shiftdiv {
namespace {

// One statement q = x >> shift on a program of the given width.
Program Shift_Of_X(int width, int shift) {
  Program program;
  program.input_bits = width;
  program.width = width;
  Statement q;
  q.name = "q";
  Append_Node(q, Op::Shr, Append_Node(q, Op::Input), -1,
              static_cast<std::uint64_t>(shift));
  program.statements.push_back(q);
  return program;
}

TEST(TargetCost, GenericCountsOperations) {
  for (const std::uint64_t d : {3u, 10u, 1000u}) {
    const Exact_Division division = Find_Exact_Division(d, 32);
    const Program& p = division.program;
    EXPECT_EQ(Program_Cost(p, 0, p.statements.size(), Target::Generic),
              Count_Ops(p, 0, p.statements.size()));
    EXPECT_EQ(division.cost, division.ops);
    EXPECT_EQ(division.remainder_cost, division.remainder_ops);
  }
}

// AVR keeps an unsigned program in the narrowest type that holds its width
// and whose promotion to int its shifts cannot overflow; the 32-bit cores
// and signed programs keep 32 or 64 bits.
TEST(TargetCost, WorkBitsFollowTheProgramAndTheChip) {
  struct Case {
    int width, shift;
    Target target;
    int bits;
  } const cases[] = {
      {8, 3, Target::Avr, 8},        {12, 3, Target::Avr, 16},
      {16, 15, Target::Avr, 16},     {8, 8, Target::Avr, 32},
      {32, 3, Target::Avr, 32},      {40, 3, Target::Avr, 64},
      {8, 3, Target::Generic, 32},   {16, 3, Target::Cortex_M0, 32},
      {16, 3, Target::Rv32, 32},     {64, 3, Target::Rv32, 64},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Work_Bits(Shift_Of_X(c.width, c.shift), c.target), c.bits)
        << c.width << " " << c.shift << " " << Target_Name(c.target);
  }
  const Exact_Division signed_8 = Find_Exact_Division(10, 8, true);
  EXPECT_EQ(Work_Bits(signed_8.program, Target::Avr), 32);
}

// What makes AVR and the 32-bit cores differ: AVR pays per byte and per
// bit shifted, and avr-gcc loops over a 32-bit shift that is not by 1, 2 or
// a whole number of bytes.
TEST(TargetCost, ShiftsCostWhatTheChipsPay) {
  auto cost = [](int width, int shift, Target target) {
    return Program_Cost(Shift_Of_X(width, shift), 0, 1, target);
  };
  EXPECT_LT(cost(32, 8, Target::Avr), cost(32, 3, Target::Avr));
  EXPECT_LT(cost(32, 3, Target::Avr), cost(32, 13, Target::Avr));
  EXPECT_LT(cost(8, 3, Target::Avr), cost(16, 3, Target::Avr));
  EXPECT_LT(cost(16, 3, Target::Avr), cost(32, 3, Target::Avr));
  EXPECT_EQ(cost(32, 13, Target::Rv32), 1);
  EXPECT_EQ(cost(64, 13, Target::Rv32), 4);
  EXPECT_EQ(cost(32, 13, Target::Cortex_M0), 1);
}

// The search minimises the target's cost: what it prints for a chip costs
// no more there than the generic program does, and is right for every x.
TEST(TargetCost, SearchFindsNoDearerProgramThanTheGenericOne) {
  struct Case {
    int bits;
    std::uint64_t d;
  } const cases[] = {{8, 3},    {8, 10},   {8, 100},  {16, 3},  {16, 5},
                     {16, 7},   {16, 10},  {16, 60},  {16, 641}, {16, 1000},
                     {32, 7},   {32, 10},  {32, 1000}};
  for (const Target target : {Target::Avr, Target::Cortex_M0, Target::Rv32}) {
    for (const Case& c : cases) {
      Search_Options options;
      options.target = target;
      const Exact_Division chosen =
          Find_Exact_Division(c.d, c.bits, false, options);
      const Program& generic = Find_Exact_Division(c.d, c.bits).program;
      const std::size_t end = generic.statements.size();
      EXPECT_LE(chosen.cost + chosen.remainder_cost,
                Program_Cost(generic, 0, end, target))
          << Target_Name(target) << " " << c.bits << " " << c.d;
      if (c.bits <= 16) {
        EXPECT_TRUE(Prove_Exact(chosen, Proof::Exhaustive))
            << Target_Name(target) << " " << c.bits << " " << c.d;
      }
    }
  }
}

}  // namespace
}  // namespace shiftdiv
