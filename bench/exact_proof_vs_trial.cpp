// The symbolic proof against trying every input, side by side on the same
// programs: for a spread of divisors at 24 and 32 bits, unsigned and
// signed, the program the search prints and variants of it that are wrong
// or may be (a correction dropped, a doubling step dropped, a shift one
// off, a comparison one off). Prints each verdict pair and time, then the
// counts: a program the proof accepts and the trial rejects would be a
// fault (exit status 1); one the trial accepts and the proof does not is
// the proof's incompleteness.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/exact/exact_division.h"
#include "division_variants.h"

namespace {

using namespace shiftdiv;

// found with the first node of the given kind changed by change.
Exact_Division Changing(const Exact_Division& found, Op op,
                        const std::function<void(Node&)>& change) {
  Exact_Division changed = found;
  for (std::size_t s = 0; s < changed.layout.quotient_end; ++s) {
    for (Node& node : changed.program.statements[s].nodes) {
      if (node.op == op && node.imm > 1) {
        change(node);
        return changed;
      }
    }
  }
  return changed;
}

struct Tally {
  int agree_right = 0, agree_wrong = 0, proof_only = 0, trial_only = 0;
  double proof_seconds = 0, trial_seconds = 0;
};

double Seconds(const std::function<bool()>& f, bool* verdict) {
  const auto start = std::chrono::steady_clock::now();
  *verdict = f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
      .count();
}

}  // namespace

int main() {
  const std::uint64_t divisors[] = {3, 5, 6, 7, 10, 11, 13, 100, 641, 1000};
  std::printf("| B | signed | d | program | proof | trial | proof s | trial s |\n"
              "|---|---|---|---|---|---|---|---|\n");
  Tally tally[2];
  for (const int bits : {24, 32}) {
    Tally& t = tally[bits == 32];
    for (const bool is_signed : {false, true}) {
      for (const std::uint64_t d : divisors) {
        const Exact_Division found = Find_Exact_Division(d, bits, is_signed);
        const std::size_t step = First_Step(found);
        const std::vector<std::pair<std::string, Exact_Division>> programs = {
            {"printed", found},
            {"no correction", Dropping(found, found.layout.quotient)},
            {"no step", Dropping(found, step)},
            {"shift + 1", Changing(found, Op::Shr, [](Node& n) { ++n.imm; })},
            {"shift - 1", Changing(found, Op::Shr, [](Node& n) { --n.imm; })},
            {"compare - 1",
             Changing(found, Op::Greater, [](Node& n) { --n.imm; })},
        };
        for (const auto& [name, program] : programs) {
          bool proof = false, trial = false;
          const double ps =
              Seconds([&] { return Prove_Exact(program, Proof::Bound); }, &proof);
          const double ts = Seconds(
              [&] { return Prove_Exact(program, Proof::Exhaustive); }, &trial);
          t.proof_seconds += ps;
          t.trial_seconds += ts;
          (proof && trial    ? t.agree_right
           : !proof && !trial ? t.agree_wrong
           : proof            ? t.proof_only
                              : t.trial_only)++;
          std::printf("| %d | %s | %llu | %s | %s | %s | %.4f | %.3f |\n", bits,
                      is_signed ? "yes" : "no",
                      static_cast<unsigned long long>(d), name.c_str(),
                      proof ? "right" : "not shown", trial ? "right" : "wrong",
                      ps, ts);
        }
      }
    }
  }
  std::printf("\n| B | both right | both wrong | proof only | trial only | "
              "proof s | trial s | ratio |\n|---|---|---|---|---|---|---|---|\n");
  int faults = 0;
  for (const int bits : {24, 32}) {
    const Tally& t = tally[bits == 32];
    faults += t.proof_only;
    std::printf("| %d | %d | %d | %d | %d | %.2f | %.1f | %.0f |\n", bits,
                t.agree_right, t.agree_wrong, t.proof_only, t.trial_only,
                t.proof_seconds, t.trial_seconds,
                t.trial_seconds / t.proof_seconds);
  }
  return faults == 0 ? 0 : 1;
}
