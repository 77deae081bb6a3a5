// Every divisor 2..1024 at every width 1..32 with bound proofs only: the
// search must find a program each time (so it never relies on an exhaustive
// proof to have an answer at all), and each program found must prove again
// from scratch. Prints the worst operation count per width and the time.
// Exit status 1 if any (d, B) fails.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>

#include "core/exact/exact_division.h"

int main() {
  using namespace shiftdiv;
  Search_Options bound_only;
  bound_only.exhaustive_bits = 0;
  const auto start = std::chrono::steady_clock::now();
  long failures = 0;
  std::printf("| B | max ops (worst d) |\n|---|---|\n");
  for (int bits = 1; bits <= 32; ++bits) {
    int worst_ops = -1;
    std::int32_t worst_d = 0;
    for (std::int32_t d = 2; d <= 1024; ++d) {
      try {
        const Exact_Division found = Find_Exact_Division(d, bits, bound_only);
        if (found.proof != Proof::Bound ||
            !Prove_Exact(found.program, found.quotient_end, d, Proof::Bound)) {
          std::printf("d = %d, B = %d: not proven by its bound\n", d, bits);
          ++failures;
        } else if (found.ops > worst_ops) {
          worst_ops = found.ops;
          worst_d = d;
        }
      } catch (const std::exception& e) {
        std::printf("d = %d, B = %d: %s\n", d, bits, e.what());
        ++failures;
      }
    }
    std::printf("| %d | %d (d = %d) |\n", bits, worst_ops, worst_d);
  }
  const std::chrono::duration<double> seconds =
      std::chrono::steady_clock::now() - start;
  std::printf("%ld failures over %d searches, %.1f s\n", failures, 32 * 1023,
              seconds.count());
  return failures == 0 ? 0 : 1;
}
