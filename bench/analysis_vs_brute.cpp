// The exact analysis against trying every x, side by side at one width on a
// spread of divisors: both must give identical extremes and smallest x; the
// ratio of their times is what the analysis buys.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/error_analysis.h"
#include "every_x.h"

namespace {

using shiftdiv::Extreme;

bool Same(const Extreme& a, const Extreme& b) {
  return a.value == b.value && a.at == b.at;
}

double Seconds_Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
      .count();
}

}  // namespace

int main(int argc, char** argv) {
  const int bits = argc > 1 ? std::atoi(argv[1]) : 20;
  const std::int32_t divisors[] = {3, 5, 7, 10, 17, 100, 255, 641, 1000, 1023};
  double analysis_time = 0, brute_time = 0;
  int mismatches = 0, conversions = 0;
  for (const std::int32_t d : divisors) {
    for (std::int32_t n = 2; n <= 8; ++n) {
      const auto terms = shiftdiv::Real_Terms(shiftdiv::Decompose_By_Count(d, n));
      auto start = std::chrono::steady_clock::now();
      const shiftdiv::Sum_Analysis a = shiftdiv::Analyse_Sum(d, terms, bits);
      analysis_time += Seconds_Since(start);
      start = std::chrono::steady_clock::now();
      const shiftdiv::Every_X_Extremes b = shiftdiv::Try_Every_X(d, terms, bits);
      brute_time += Seconds_Since(start);
      ++conversions;
      if (!Same(a.scaled_error_min, b.scaled_min) ||
          !Same(a.scaled_error_max, b.scaled_max) ||
          !Same(a.quotient_error_min, b.quotient_min) ||
          !Same(a.quotient_error_max, b.quotient_max)) {
        ++mismatches;
        std::printf("MISMATCH d=%d n=%d\n", d, n);
      }
    }
  }
  std::printf("%d conversions at B = %d: %d mismatches\n", conversions, bits,
              mismatches);
  std::printf("analysis %.6f s, trying every x %.3f s, ratio %.0f\n",
              analysis_time, brute_time, brute_time / analysis_time);
  return mismatches == 0 ? 0 : 1;
}
