#include "core/exact/exact_division.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "core/exact/candidates.h"
#include "core/exact/fewest_programs.h"
#include "core/exact/fewest_table.h"
#include "core/exact/long_division_proof.h"
#include "core/exact/reciprocal.h"
#include "core/exact/search.h"
#include "core/exact/truncated_term.h"
#include "core/product/shift_add_search.h"
#include "core/signed_digits.h"

namespace shiftdiv {

namespace {

// Unsigned programs compute in their own width; signed ones in the width
// of the C type they work in, 32 or 64, so that the pattern of a negative
// x is what C's conversion gives.
int Work_Width(int bits, bool is_signed) {
  if (!is_signed) return bits;
  return bits > 32 ? 64 : 32;
}

}  // namespace

Exact_Division Assemble_Division(std::uint64_t divisor, int bits,
                                 bool is_signed, Program program,
                                 const Division_Layout& layout,
                                 Target target) {
  Exact_Division result;
  result.target = target;
  result.cost = Program_Cost(program, 0, layout.quotient_end, target);
  result.remainder_cost = Program_Cost(program, layout.quotient_end,
                                       program.statements.size(), target);
  result.divisor = divisor;
  result.bits = bits;
  result.is_signed = is_signed;
  result.layout = layout;
  result.ops = Count_Ops(program, 0, layout.quotient_end);
  result.remainder_ops =
      Count_Ops(program, layout.quotient_end, program.statements.size());
  result.program = std::move(program);
  return result;
}

namespace {

std::int32_t Value(Statement& statement, std::size_t s) {
  return Append_Node(statement, Op::Value, -1, -1, s);
}

// The core's quotient statements after m and n (statements 0 and 1): they
// read n for x and shift their references by two; with `arithmetic` their
// right shifts copy the sign bit.
void Append_Core_On_N(const Core_Program& core, bool arithmetic,
                      std::vector<Statement>& statements) {
  for (std::size_t s = 0; s < core.quotient_end; ++s) {
    Statement statement = core.program.statements[s];
    for (Node& node : statement.nodes) {
      if (node.op == Op::Input) {
        node.op = Op::Value;
        node.imm = 1;
      } else if (node.op == Op::Value) {
        node.imm += 2;
      } else if (node.op == Op::Shr && arithmetic) {
        node.op = Op::Sar;
      }
    }
    statements.push_back(std::move(statement));
  }
}

// The core's program, given a signed input of `bits` bits.
Program Signed_Program(const Core_Program& core, int bits) {
  Program program = core.program;
  program.input_bits = bits;
  program.input_signed = true;
  return program;
}

// m = x >>> (width - 1): all ones when x < 0, else 0.
Statement Sign_Mask(int width) {
  Statement m;
  m.name = "m";
  Append_Node(m, Op::Sar, Append_Node(m, Op::Input), -1,
              static_cast<std::uint64_t>(width - 1));
  return m;
}

}  // namespace

// C's x / d as a floor, around the same core with arithmetic shifts:
//   m = x >>> (width - 1)           all ones when x < 0, else 0
//   n = x + (m & (d - 1))           x + d - 1 when x < 0: floor(n / d) is
//                                   x / d rounded toward zero
//   ... the core on n, rounding down at either sign ...
//   r = x - q * d
// Three operations for the sign where Signed_Around takes five; the core
// must hold for negative n too, which its proof shows or refutes.
Exact_Division Signed_Floor_Around(const Core_Program& core,
                                   std::uint64_t divisor, int bits,
                                   Target target) {
  Program program = Signed_Program(core, bits);
  std::vector<Statement> statements = {Sign_Mask(program.width)};
  Statement n;
  n.name = "n";
  const std::int32_t low = Append_Node(n, Op::Const, -1, -1, divisor - 1);
  Append_Node(n, Op::Add, Append_Node(n, Op::Input),
              Append_Node(n, Op::And, Value(n, 0), low));
  statements.push_back(std::move(n));
  Append_Core_On_N(core, true, statements);
  Division_Layout layout;
  layout.dividend = 1;
  layout.quotient = statements.size() - 1;
  layout.quotient_end = statements.size();
  layout.floored = true;
  program.statements = std::move(statements);
  Append_Remainder(program, divisor, Signed_Digit_Plan(divisor));
  return Assemble_Division(divisor, bits, true, std::move(program), layout,
                           target);
}

namespace {

// The signed program around an unsigned core that divides n = |x|:
//   m = x >>> (width - 1)           all ones when x < 0, else 0
//   n = (x ^ m) - m                 |x|, even for the most negative x
//   ... the core on n ...
//   q = (q ^ m) - m                 the quotient with the sign of x
//   r = x - q * d                   the remainder with the sign of x
Exact_Division Signed_Around(const Core_Program& core, std::uint64_t divisor,
                             int bits, Target target) {
  Program program = Signed_Program(core, bits);
  std::vector<Statement> statements = {Sign_Mask(program.width)};
  Statement n;
  n.name = "n";
  const std::int32_t mask = Value(n, 0);
  Append_Node(n, Op::Sub,
              Append_Node(n, Op::Xor, Append_Node(n, Op::Input), mask), mask);
  statements.push_back(std::move(n));
  Append_Core_On_N(core, false, statements);
  Division_Layout layout;
  layout.dividend = 1;
  layout.quotient = statements.size() - 1;
  Statement q;
  q.name = "q";
  const std::int32_t sign = Value(q, 0);
  Append_Node(q, Op::Sub,
              Append_Node(q, Op::Xor, Value(q, layout.quotient), sign), sign);
  statements.push_back(std::move(q));
  layout.quotient_end = statements.size();
  program.statements = std::move(statements);
  // q is negative for negative x, so a product value may wrap: the signed
  // digits, whose partial sums no statement keeps.
  Append_Remainder(program, divisor, Signed_Digit_Plan(divisor));
  return Assemble_Division(divisor, bits, true, std::move(program), layout, target);
}

Exact_Division Unsigned_Of(const Core_Program& core, std::uint64_t divisor,
                           int bits, Target target) {
  Division_Layout layout;
  layout.quotient = core.quotient_end - 1;
  layout.quotient_end = core.quotient_end;
  return Assemble_Division(divisor, bits, false, core.program, layout, target);
}

// q = 0 and r = x when every input is below d: the core for n < d.
Core_Program Below_Divisor(int bits, int width) {
  Core_Program core{Empty_Program(bits, width), 1};
  Statement q;
  q.name = "q";
  Append_Node(q, Op::Const, -1, -1, 0);
  Statement r;
  r.name = "r";
  Append_Node(r, Op::Input);
  core.program.statements = {std::move(q), std::move(r)};
  return core;
}

// q = x >> a and r = x - (q << a) for d = 2^a.
Core_Program Power_Of_Two(std::uint64_t divisor, int bits, int width, int a) {
  Core_Program core{Empty_Program(bits, width), 1};
  Statement q;
  q.name = "q";
  Append_Node(q, Op::Shr, Append_Node(q, Op::Input), -1,
              static_cast<std::uint64_t>(a));
  core.program.statements.push_back(std::move(q));
  Append_Remainder(core.program, divisor, Signed_Digit_Plan(divisor));
  return core;
}

// The costs of the code that keeps names in the narrow types the
// division's largest values allow.
void Cost_In_Narrow_Types(Exact_Division& division) {
  const Program& p = division.program;
  const std::vector<int> bits =
      Statement_Bits(p, division.target, division.largest);
  division.cost =
      Program_Cost(p, 0, division.layout.quotient_end, division.target, &bits);
  division.remainder_cost =
      Program_Cost(p, division.layout.quotient_end, p.statements.size(),
                   division.target, &bits);
}

Exact_Division With_Value_Bounds(Exact_Division division) {
  if (division.target == Target::Generic) return division;
  // The run ends bound the estimate, not every statement: each may take
  // any value of the width.
  if (division.proof == Proof::Run_Ends) {
    division.largest.assign(division.program.statements.size(),
                            Low_Mask(division.program.width));
  } else if (!Prove_Symbolically(division.program, division.layout, division.divisor,
                          std::size_t{1} << 20, &division.largest))
    throw std::logic_error("a proven division no longer proven");
  Cost_In_Narrow_Types(division);
  return division;
}

// Whether a program of these costs beats the division found: the lower
// quotient cost on the target, then remainder cost, then operations.
bool Cheaper(int cost, int remainder_cost, int ops,
             const Exact_Division& found) {
  if (cost != found.cost) return cost < found.cost;
  if (remainder_cost != found.remainder_cost)
    return remainder_cost < found.remainder_cost;
  return ops < found.ops;
}

// The largest value of each statement over every input, for a program
// shown by trying them all: what With_Value_Bounds takes from the proof.
std::vector<std::uint64_t> Largest_By_Trial(const Program& program) {
  std::vector<std::uint64_t> largest(program.statements.size(), 0);
  const Exact_Evaluator evaluator(program);
  const std::int64_t half = std::int64_t{1} << (program.input_bits - 1);
  const std::int64_t first = program.input_signed ? -half : 0;
  for (std::int64_t v = first; v < first + 2 * half; ++v) {
    const Evaluation run = evaluator.Run(Input_Pattern(program, v));
    for (std::size_t s = 0; s < run.values.size(); ++s)
      largest[s] = std::max(largest[s], run.values[s]);
  }
  return largest;
}

// The proof by run ends of an unsigned division; of a signed one, that of
// its unsigned core (the statements after n up to the quotient, reading n
// as x, for n in [0, 2^(B-1)]), then the bound proof of the sign handling
// around it with the core's quotient given. nullopt past most_runs.
std::optional<bool> Run_End_Proof(const Exact_Division& division,
                                  std::uint64_t most_runs) {
  const Program& p = division.program;
  const Division_Layout& layout = division.layout;
  if (!division.is_signed)
    return Prove_By_Run_Ends(p, layout, division.divisor, division.claim,
                             most_runs, Low_Mask(division.bits));
  if (layout.dividend == Division_Layout::From_Input ||
      division.claim.estimate <= layout.dividend ||
      layout.quotient < division.claim.estimate)
    return false;
  const std::size_t first = layout.dividend + 1;
  Program core = p;
  core.input_signed = false;
  core.statements.assign(p.statements.begin() + static_cast<std::ptrdiff_t>(first),
                         p.statements.begin() + static_cast<std::ptrdiff_t>(layout.quotient) + 1);
  for (Statement& statement : core.statements)
    for (Node& node : statement.nodes) {
      if (node.op == Op::Input || (node.op == Op::Value && node.imm < layout.dividend))
        return false;  // the core reads n alone
      if (node.op != Op::Value) continue;
      if (node.imm == layout.dividend) {
        node.op = Op::Input;
        node.imm = 0;
      } else {
        node.imm -= first;
      }
    }
  Division_Layout core_layout;
  core_layout.quotient = core.statements.size() - 1;
  core_layout.quotient_end = core.statements.size();
  Run_End_Claim claim = division.claim;
  claim.estimate -= first;
  // |x| is at most 2^(B - 1); the floored dividend runs from
  // -2^(B - 1) + d - 1 to 2^(B - 1) - 1.
  const std::uint64_t half = std::uint64_t{1} << (division.bits - 1);
  const std::optional<bool> core_right =
      layout.floored
          ? Prove_By_Run_Ends(core, core_layout, division.divisor, claim,
                              most_runs, half - 1,
                              static_cast<std::int64_t>(division.divisor - 1) -
                                  static_cast<std::int64_t>(half))
          : Prove_By_Run_Ends(core, core_layout, division.divisor, claim,
                              most_runs, half);
  if (!core_right || !*core_right) return core_right;
  Division_Layout given = layout;
  given.quotient_given = true;
  return Prove_Symbolically(p, given, division.divisor, std::size_t{1} << 20);
}

// The signed reciprocal (Signed_Reciprocal_Programs) that costs less than
// best, cheapest first, once it is right on every input; else best.
Exact_Division Cheaper_Signed_Reciprocal(std::uint64_t divisor, int bits,
                                         const Search_Options& options,
                                         Exact_Division best) {
  const Target target = options.target;
  std::vector<Exact_Division> candidates;
  for (Signed_Reciprocal_Program& found : Signed_Reciprocal_Programs(
           divisor, bits, target, options.products_from_table, best.cost)) {
    Division_Layout layout;
    layout.quotient = found.quotient_statement;
    layout.quotient_end = found.quotient_statement + 1;
    Exact_Division division = Assemble_Division(divisor, bits, true,
                                       std::move(found.program), layout, target);
    division.proof = Proof::Exhaustive;
    if (target != Target::Generic) {
      division.largest = Largest_By_Trial(division.program);
      Cost_In_Narrow_Types(division);
    }
    if (Cheaper(division.cost, division.remainder_cost, division.ops, best))
      candidates.push_back(std::move(division));
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Exact_Division& a, const Exact_Division& b) {
                     return Cheaper(a.cost, a.remainder_cost, a.ops, b);
                   });
  for (Exact_Division& division : candidates) {
    if (Prove_Exact(division, Proof::Exhaustive)) return std::move(division);
  }
  return best;
}

// The cheapest of the quotient programs (each ending in q) whose division
// costs less than best and is right on every input; else best.
Exact_Division Cheaper_By_Trial(std::uint64_t divisor, int bits, bool is_signed,
                                const Search_Options& options,
                                std::vector<Program> quotients,
                                Exact_Division best) {
  for (Program& program : quotients) {
    Division_Layout layout;
    layout.quotient = program.statements.size() - 1;
    layout.quotient_end = program.statements.size();
    Append_Remainder(program, divisor, Remainder_Product(divisor),
                     options.target);
    Exact_Division division = Assemble_Division(
        divisor, bits, is_signed, std::move(program), layout, options.target);
    division.proof = Proof::Exhaustive;
    if (options.target != Target::Generic) {
      division.largest = Largest_By_Trial(division.program);
      Cost_In_Narrow_Types(division);
    }
    if (Cheaper(division.cost, division.remainder_cost, division.ops, best) &&
        Prove_Exact(division, Proof::Exhaustive))
      best = std::move(division);
  }
  return best;
}

// At 8 bits the enumeration's shortest program where cheaper, once right on every input.
Exact_Division With_Fewest(std::uint64_t divisor, bool is_signed,
                           const Search_Options& options, Exact_Division best) {
  const Fewest_Row* row = Fewest_Row_For(divisor, is_signed);
  if (row != nullptr && options.fewest_table)
    if (std::optional<Program> program = Fewest_Quotient(*row))
      best = Cheaper_By_Trial(divisor, 8, is_signed, options, {std::move(*program)},
                              std::move(best));
  return best;
}

// Whether an 8-bit quotient of this many operations is the fewest the
// enumeration allows, or outside its model (the search's comparisons) the
// fewest when every shorter program was tried.
bool Fewest_Claim(std::uint64_t divisor, bool is_signed, int ops) {
  const Fewest_Row* row = Fewest_Row_For(divisor, is_signed);
  return row != nullptr && ops <= row->least &&
         (ops == row->least || ops <= Fewest_All_Tried() + 1);
}

Exact_Division Search_Exact_Division(std::uint64_t divisor, int bits,
                                     bool is_signed,
                                     const Search_Options& options);

}  // namespace

Exact_Division Find_Exact_Division(std::uint64_t divisor, int bits,
                                   bool is_signed,
                                   const Search_Options& options) {
  Exact_Division best = Search_Exact_Division(divisor, bits, is_signed, options);
  // Truncated terms: unsigned before the 8-bit table (at its least), signed after.
  const auto truncated = [&](Exact_Division found) {
    if (bits > Most_Truncated_Term_Bits || !options.truncated_terms) return found;
    return Cheaper_By_Trial(divisor, bits, is_signed, options,
        Truncated_Term_Quotients(divisor, bits, is_signed, found.ops), std::move(found));
  };
  if (!is_signed && !(bits == 8 && options.fewest_table)) best = truncated(std::move(best));
  if (bits == 8) best = With_Fewest(divisor, is_signed, options, std::move(best));
  if (is_signed) best = truncated(std::move(best));
  best.fewest_possible = bits == 8 && Fewest_Claim(divisor, is_signed, best.ops);
  return best;
}

namespace {

Exact_Division Search_Exact_Division(std::uint64_t divisor, int bits,
                                     bool is_signed,
                                     const Search_Options& options) {
  if (divisor < 2 || divisor > 0xFFFFFFFFu || bits < 1 ||
      bits > 64)
    throw std::invalid_argument("divisor 2..2^32-1 and bits 1..64");
  const int width = Work_Width(bits, is_signed);
  // The core divides n in [0, largest]: x itself, or |x| <= 2^(bits - 1).
  const Wide largest = is_signed ? Power_Of_Two_Wide(bits - 1)
                                 : Power_Of_Two_Wide(bits) - 1;
  auto finish = [&](const Core_Program& core) {
    return is_signed ? Signed_Around(core, divisor, bits, options.target)
                     : Unsigned_Of(core, divisor, bits, options.target);
  };
  std::size_t left = options.search_budget;
  // On AVR the bound proof's largest values narrow the code's types, which
  // the run ends do not give: there a cheaper-looking program could cost
  // more.
  std::uint64_t runs_left =
      bits > 32 || options.target == Target::Avr ? 0 : options.run_end_budget;
  // The division of a core, with the claim a proof by run ends would show:
  // the core's estimate, after the sign handling's two statements.
  auto division_of = [&](const Core_Program& core) {
    Exact_Division division = finish(core);
    division.claim = Run_End_Claim{core.estimate, core.least_short, core.most_short};
    if (is_signed) division.claim.estimate += division.layout.dividend + 1;
    return division;
  };
  // The bound proof of a core's division with at most proof_budget cases
  // of what the search has left, charged against it; where that fails on
  // an estimate and its correction, the estimate's truncations may
  // correlate: the run ends settle it, charged `runs`, while the budget
  // lasts. Once the options' limits cut short a proof that the budgets
  // would have carried further, the search is settled: it makes only cheap
  // proofs after it.
  bool settled = false;
  auto prove_division = [&](const Exact_Division& division, Core_Program& core,
                            std::size_t proof_budget, std::uint64_t runs) {
    const std::size_t full = std::max(Search_Options::Spent_Budget,
                                      std::min(proof_budget, left));
    const std::size_t budget =
        std::min(full, settled ? options.most_cases_per_proof / 4
                               : options.most_cases_per_proof);
    bool shown = Prove_Symbolically(division.program, division.layout,
                                    divisor, budget);
    left -= std::min(left, Last_Proof_Cases());
    if (!shown && budget < full && Last_Proof_Unsettled()) settled = true;
    if (shown || core.most_short < 0 || runs_left == 0) return shown;
    if (runs > options.most_runs_per_proof) {
      if (runs <= runs_left) settled = true;
    } else if (const std::optional<bool> ends = Run_End_Proof(division, runs_left)) {
      runs_left -= std::min(runs_left, runs);
      shown = core.run_ends = *ends;
    }
    return shown;
  };
  const auto runs_of_n = static_cast<std::uint64_t>(largest / divisor) + 1;
  auto proven = [&](Core_Program& core) {
    return prove_division(division_of(core), core, options.proof_budget,
                          runs_of_n);
  };
  // The division of a proven core, with the proof that showed it.
  auto proven_division = [&](const Core_Program& core) {
    Exact_Division division = division_of(core);
    if (core.run_ends) division.proof = Proof::Run_Ends;
    return With_Value_Bounds(std::move(division));
  };
  std::optional<Core_Program> simple;
  if (largest < static_cast<Wide>(divisor)) {
    simple = Below_Divisor(bits, width);
  } else if ((divisor & (divisor - 1)) == 0) {
    simple = Power_Of_Two(divisor, bits, width, Bit_Length(divisor) - 1);
  }
  if (simple) {
    // Below the divisor q is 0 whatever the sign: no sign handling.
    Exact_Division division = largest < static_cast<Wide>(divisor)
                                  ? Unsigned_Of(*simple, divisor, bits,
                                                options.target)
                                  : finish(*simple);
    division.is_signed = division.program.input_signed = is_signed;
    if (!Prove_Symbolically(division.program, division.layout, divisor,
                            options.proof_budget))
      throw std::logic_error("unproven simple division");
    // A signed power of two: (x + ((x >>> 31) & (d - 1))) >>> k is cheaper
    // than the sign handling around a shift.
    if (is_signed && options.reciprocal && largest >= divisor)
      return Cheaper_Signed_Reciprocal(divisor, bits, options,
                                       With_Value_Bounds(std::move(division)));
    return With_Value_Bounds(std::move(division));
  }
  const Core_Frame frame{divisor, bits, largest, width, options.target};
  // On a chip the narrow types that the proven values allow may make the
  // best before the estimates that may be one high the cheaper.
  std::optional<Core_Program> below_over;
  Exact_Division best = proven_division(Search_Core(
      frame, proven, options.target == Target::Generic ? nullptr : &below_over));
  if (below_over) {
    Exact_Division plain = proven_division(*below_over);
    if (Cheaper(plain.cost, plain.remainder_cost, plain.ops, best))
      best = std::move(plain);
  }
  // The reciprocal's product needs a wider word than a narrow width's
  // shift-and-add programs: it is tried in the 32-bit one that such code
  // works in anyway, cheapest first, while it may still win.
  if (bits < 32 && options.reciprocal) {
    for (Core_Program& core :
         Reciprocal_Cores(frame, 32, options.products_from_table, best.cost)) {
      if (!Cheaper(core.cost, core.remainder_cost, core.ops, best)) break;
      if (!proven(core)) continue;
      Exact_Division found = proven_division(core);
      if (Cheaper(found.cost, found.remainder_cost, found.ops, best))
        best = std::move(found);
      break;
    }
  }
  // A 32-bit datapath may let values wrap, which a narrower width's must
  // not: for x of 17 to 31 bits on a 32-bit chip it is searched too, and
  // the cheaper kept (each search finds some divisors the other misses).
  if (!is_signed && bits > 16 && bits < 32 && options.target != Target::Avr) {
    const Core_Frame wide{divisor, bits, largest, 32, options.target};
    Exact_Division found = proven_division(Search_Core(wide, proven));
    if (Cheaper(found.cost, found.remainder_cost, found.ops, best))
      best = std::move(found);
  }
  // C's x / d as a floor needs two operations fewer for the sign than
  // |x| and back, where the core also holds for negative n: searched for
  // the cores that would then cost less than the best.
  if (is_signed) {
    const int sign_cost = Program_Cost(
        Signed_Floor_Around(Below_Divisor(bits, width), divisor, bits,
                            options.target)
            .program,
        0, 2, options.target);
    auto floored = [&](const Core_Program& core) {
      Exact_Division division =
          Signed_Floor_Around(core, divisor, bits, options.target);
      division.claim = Run_End_Claim{core.estimate + 2, core.least_short,
                                     core.most_short};
      return division;
    };
    const std::vector<std::uint64_t> negative =
        Negative_Step_Inputs(divisor, bits, width);
    auto floored_proven = [&](Core_Program& core) {
      const Exact_Division division = floored(core);
      if (!Cheaper(division.cost, division.remainder_cost, division.ops, best) ||
          !Check_Division(division.program, division.layout.quotient_end - 1,
                          division.program.statements.size() - 1, divisor,
                          &negative))
        return false;
      // A floored core that holds for n >= 0 but fails below, the common
      // case, shows it in a few cases or in many: the first are enough.
      // Its run ends span both signs.
      return prove_division(
          division, core, options.proof_budget / 16,
          static_cast<std::uint64_t>(2 * largest / divisor) + 1);
    };
    if (const std::optional<Core_Program> core = Search_Core_Below(
            frame, floored_proven, best.cost - sign_cost + 1)) {
      Exact_Division division = floored(*core);
      if (core->run_ends) division.proof = Proof::Run_Ends;
      best = With_Value_Bounds(std::move(division));
    }
  }
  if (is_signed && options.reciprocal)
    best = Cheaper_Signed_Reciprocal(divisor, bits, options, std::move(best));
  return best;
}

}  // namespace

Search_Options Search_Options::Quick() const {
  Search_Options quick = *this;
  quick.most_cases_per_proof = std::min(most_cases_per_proof, proof_budget / 16);
  quick.most_runs_per_proof = std::min(most_runs_per_proof, std::uint64_t{1} << 24);
  return quick;
}

bool Prove_Exact(const Exact_Division& division, Proof proof,
                 const Progress& progress) {
  const Program& p = division.program;
  if (proof == Proof::Bound)
    return Prove_Symbolically(p, division.layout, division.divisor,
                              std::size_t{1} << 20);
  if (proof == Proof::Run_Ends)
    return Run_End_Proof(division, ~std::uint64_t{0}).value_or(false);
  if (proof == Proof::Tables)
    return Prove_Long_Division(p, division.layout, division.divisor,
                               division.bits, division.is_signed);
  if (division.layout.quotient_end == 0 || division.layout.quotient_end > p.statements.size())
    return false;
  return Check_Division(p, division.layout.quotient_end - 1, p.statements.size() - 1,
                        division.divisor, nullptr, progress);
}

}  // namespace shiftdiv
