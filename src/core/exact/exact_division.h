// Exact division by a constant with shifts, additions, subtractions,
// comparisons and, for the sign, xor: C's x / d and x % d for every B-bit x,
// unsigned (B = 1..64) or two's complement (B = 2..64), d = 2..2^32 - 1.
// Nothing is returned unproven.
#ifndef SHIFTDIV_EXACT_DIVISION_H
#define SHIFTDIV_EXACT_DIVISION_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/exact/run_end_proof.h"
#include "core/exact/search.h"
#include "core/exact/symbolic_proof.h"
#include "core/exact/trial_check.h"
#include "core/fabric_cost.h"
#include "core/straight_line.h"
#include "core/target_cost.h"

namespace shiftdiv {

enum class Proof {
  Bound,       // the symbolic proof (Prove_Symbolically): what is printed
  Exhaustive,  // every input tried (Check_Division): a check, up to 40 bits
  Run_Ends,    // the estimate at both ends of every run (Prove_By_Run_Ends)
  Tables,      // a long division, every table entry checked
               // (Prove_Long_Division)
};

struct Exact_Division {
  std::uint64_t divisor = 0;
  int bits = 0;
  bool is_signed = false;
  // Unsigned: width bits. Signed: 32 or 64, x given as its sign-extended
  // pattern. Statements [0, layout.quotient_end) compute the quotient, whose
  // value is statement layout.quotient_end - 1; the remainder is the last
  // statement.
  Program program;
  Division_Layout layout;
  int ops = 0;            // operations of the quotient
  int remainder_ops = 0;  // operations the remainder adds
  Target target = Target::Generic;  // the chip the search minimised for
  int cost = 0;            // of the quotient there, in Cost_Unit(target)
  int remainder_cost = 0;  // that the remainder adds
  // For a target other than the generic one, the largest value the proof
  // shows for each statement, which lets code keep a name in a narrower
  // type (Statement_Bits); empty otherwise.
  std::vector<std::uint64_t> largest;
  Proof proof = Proof::Bound;
  Run_End_Claim claim;  // what Proof::Run_Ends showed of the estimate
  // A long division by tables (Proof::Tables): its digits' bits; 0 for
  // shifts and adds.
  int radix_bits = 0;
  // Made for an FPGA: the fabric and what the program costs there.
  struct On_Fabric {
    Fabric fabric;
    Fabric_Estimate estimate;
  };
  std::optional<On_Fabric> on_fabric;
  // The quotient takes as few operations as the enumeration of every
  // shorter 8-bit program (Fewest_Row_For) allows.
  bool fewest_possible = false;
};

struct Search_Options {
  // Cases one symbolic proof may analyse (on all hardware threads) before
  // it gives up on a candidate; the search then tries a dearer one.
  std::size_t proof_budget = 1 << 16;
  // Cases all the proofs of one search may analyse together; past it each
  // proof gets only Spent_Budget cases, enough for a program whose bound
  // holds over all inputs at once.
  std::size_t search_budget = 1 << 17;
  static constexpr std::size_t Spent_Budget = 64;
  // The chip whose cost (Program_Cost) the search minimises.
  Target target = Target::Generic;
  // Whether a width below 32 also tries q = (n m + a) >> s in 32 bits
  // (Reciprocal_Cores) beside the sums of shifts in its own width.
  bool reciprocal = true;
  // Whether those products take their plans from the product table (the
  // one embedded in the program, or built once in about six seconds of one
  // core where it is not) rather than a search each: for a run of many
  // divisors. The operation counts are the same either way.
  bool products_from_table = false;
  // Runs of equal quotient that the proofs by run ends (Prove_By_Run_Ends)
  // of one unsigned search of at most 32 bits may try together, where the
  // bound proof fails on a cheaper candidate: 2^31 runs, all of /2 or three
  // tries of /6, take about 14 s of one core. 0 tries none.
  std::uint64_t run_end_budget = std::uint64_t{1} << 31;
  // Whether 8-bit divisions also take the shortest program of the
  // enumeration's table (Fewest_Row_For), proven by trying every input.
  bool fewest_table = true;
  // Whether up to 22 bits the search also tries quotients with a truncated
  // term (Truncated_Term_Quotients), proven by trying every input.
  bool truncated_terms = true;

  // The most cases one bound proof, and the most runs one proof by run
  // ends, may take. Where a search cuts short a proof that the budgets
  // above would have carried further (a bound proof that fails unsettled,
  // Last_Proof_Unsettled, or one by run ends of more runs than this, which
  // run_end_budget would take), it settles for what is cheap to show: each
  // bound proof after it gets a quarter of most_cases_per_proof.
  std::size_t most_cases_per_proof = static_cast<std::size_t>(-1);
  std::uint64_t most_runs_per_proof = ~std::uint64_t{0};

  // --quick: these options with the dear parts of the search cut short.
  // Each bound proof gets at most a sixteenth of proof_budget (4,096 cases;
  // one of 65,536 that fails takes about a second of CPU time) and no
  // proof by run ends tries more than 2^24 runs (about a tenth of a second
  // of one core: at 32 bits those of d below 256). Up to the first proof
  // it cuts short, the quick search makes the default's proofs with their
  // outcomes, each stopping no later; after it, only cheap ones. So it
  // takes no longer than the default (bench/quick.py: nowhere in wall
  // time), and its program may cost more.
  Search_Options Quick() const;
};

// The cheapest program found on the options' target: the lowest quotient
// cost first, then the lowest remainder cost (on the generic target,
// fewest operations). Throws std::invalid_argument outside the domain.
Exact_Division Find_Exact_Division(std::uint64_t divisor, int bits,
                                   bool is_signed = false,
                                   const Search_Options& options = {});

// The division of a program whose quotient is statement
// layout.quotient_end - 1 and remainder the last, with its operations and
// its costs on the target counted; unproven until a proof is set.
Exact_Division Assemble_Division(std::uint64_t divisor, int bits,
                                 bool is_signed, Program program,
                                 const Division_Layout& layout,
                                 Target target = Target::Generic);

// C's signed x / d as floor(n / d), n = x + (d - 1 when x < 0), around the
// quotient statements of an unsigned core for floor(n / d), n >= 0, with
// its right shifts made arithmetic (>>>), which round negative n down
// too; then r = x - q * d. Unproven: the core may fail for negative n.
Exact_Division Signed_Floor_Around(const Core_Program& core,
                                   std::uint64_t divisor, int bits,
                                   Target target = Target::Generic);

// True when the given kind of proof shows the division right for every x.
bool Prove_Exact(const Exact_Division& division, Proof proof,
                 const Progress& progress = {});

}  // namespace shiftdiv

#endif  // SHIFTDIV_EXACT_DIVISION_H
