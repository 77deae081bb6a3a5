// The product search measured: its plans against an independent brute
// force for every constant below 2^10, its operations and adders against
// the signed digits over every odd constant below 2^16 and a fixed sample
// of 32-bit ones, the remainder products of the exact divisions, and the
// time all of it takes on one core. Threads share the constants; each
// constant's time is its own, so the one-core total is their sum.
//
//   shiftdiv_products [THREADS]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include "core/exact/candidates.h"
#include "core/product/product_table.h"
#include "core/product/shift_add_search.h"
#include "core/signed_digits.h"
#include "parallel.h"

namespace {

using shiftdiv::Product_Measure;
using shiftdiv::bench::Parallel;
using shiftdiv::Shift_Add_Plan;

// The brute force: plain iterative deepening over every node a program can
// add (a left shift of any value, the sum or difference of any two), with
// no lookups and no pruning but a value bound twice as loose as the
// search's, 2^(bit length + 2). Each value once computed may be used again.
class Brute_Force {
 public:
  explicit Brute_Force(std::uint64_t c)
      : c_(c), limit_(std::uint64_t{1} << (shiftdiv::Bit_Length(c) + 2)) {}

  int Fewest_Operations() {
    for (int cost = 0;; ++cost) {
      values_.assign(1, 1);
      if (Within(cost)) return cost;
    }
  }

 private:
  bool Has(std::uint64_t v) const {
    return std::find(values_.begin(), values_.end(), v) != values_.end();
  }

  // Tries v as the next value; the order of two values that do not depend
  // on each other does not matter, so only increasing orders are tried
  // unless v uses the value just made.
  bool Try(std::uint64_t v, bool uses_last, int left) {
    if (v == 0 || v >= limit_ || Has(v)) return false;
    if (!uses_last && values_.size() > 1 && v < values_.back()) return false;
    values_.push_back(v);
    const bool found = Within(left - 1);
    values_.pop_back();
    return found;
  }

  bool Within(int left) {
    if (Has(c_)) return true;
    if (left == 0) return false;
    const std::size_t n = values_.size();
    for (std::size_t a = 0; a < n; ++a) {
      const std::uint64_t va = values_[a];
      for (int k = 1; (va << k) < limit_; ++k)
        if (Try(va << k, a + 1 == n, left)) return true;
      for (std::size_t b = a + 1; b < n; ++b) {
        const std::uint64_t vb = values_[b];
        const bool last = b + 1 == n;
        if (Try(va + vb, last, left) || Try(va > vb ? va - vb : vb - va, last, left))
          return true;
      }
    }
    return false;
  }

  std::uint64_t c_, limit_;
  std::vector<std::uint64_t> values_;
};

struct Result {
  int ops = 0, adders = 0, digit_ops = 0, digit_adders = 0;
  int adders_of_adder_plan = 0;
  bool proven = false, adders_proven = false, right = true;
  double seconds = 0;  // both searches
};

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
      .count();
}

Result Measure(std::uint64_t c) {
  Result r;
  const auto start = std::chrono::steady_clock::now();
  const Shift_Add_Plan ops = shiftdiv::Find_Shift_Add_Plan(c, Product_Measure::Operations);
  const Shift_Add_Plan adders = shiftdiv::Find_Shift_Add_Plan(c, Product_Measure::Adders);
  r.seconds = Since(start);
  const Shift_Add_Plan digits = shiftdiv::Signed_Digit_Plan(c);
  r.ops = ops.ops;
  r.adders = ops.adders;
  r.proven = ops.proven;
  r.adders_of_adder_plan = adders.adders;
  r.adders_proven = adders.proven;
  r.digit_ops = digits.ops;
  r.digit_adders = digits.adders;
  r.right = shiftdiv::Plan_Value(ops) == c && shiftdiv::Plan_Value(adders) == c;
  return r;
}

void Summarise(const char* what, const std::vector<std::uint64_t>& constants,
               const std::vector<Result>& results) {
  double ops = 0, digit_ops = 0, adders = 0, digit_adders = 0, seconds = 0;
  int proven = 0, adders_proven = 0, most_adders = 0, wrong = 0;
  double slowest = 0;
  std::uint64_t slowest_c = 0;
  std::map<int, int> saved;
  for (std::size_t i = 0; i < results.size(); ++i) {
    const Result& r = results[i];
    ops += r.ops;
    digit_ops += r.digit_ops;
    adders += r.adders_of_adder_plan;
    digit_adders += r.digit_adders;
    proven += r.proven;
    adders_proven += r.adders_proven;
    most_adders = std::max(most_adders, r.adders_of_adder_plan);
    wrong += !r.right;
    seconds += r.seconds;
    ++saved[r.digit_ops - r.ops];
    if (r.seconds > slowest) {
      slowest = r.seconds;
      slowest_c = constants[i];
    }
  }
  const double n = static_cast<double>(results.size());
  std::printf("%s: %zu constants\n", what, results.size());
  std::printf("  operations: mean %.3f (signed digits %.3f); proven fewest %d of %zu\n",
              ops / n, digit_ops / n, proven, results.size());
  std::printf("  adders (--adders): mean %.3f (signed digits %.3f), at most %d; "
              "proven fewest %d\n",
              adders / n, digit_adders / n, most_adders, adders_proven);
  std::printf("  signed digits minus search, operations:");
  for (const auto& [k, count] : saved) std::printf(" %d:%d", k, count);
  std::printf("\n  one core: %.1f s for both searches, %.2f ms per constant, "
              "slowest %.3f s (C = %llu); wrong plans: %d\n",
              seconds, 1000 * seconds / n, slowest,
              static_cast<unsigned long long>(slowest_c), wrong);
}

}  // namespace

int main(int argc, char** argv) {
  const unsigned threads =
      argc > 1 ? static_cast<unsigned>(std::atoi(argv[1]))
               : std::max(1u, std::thread::hardware_concurrency());
  int failures = 0;

  // 0. The table of every program of up to eight operations: its build on
  // one core and on every thread (what the build pays to embed it, or a run
  // of a build that does not).
  {
    auto start = std::chrono::steady_clock::now();
    const shiftdiv::Product_Table one(1);
    const double one_core = Since(start);
    start = std::chrono::steady_clock::now();
    const shiftdiv::Product_Table every_thread;
    const double all_threads = Since(start);
    const shiftdiv::Product_Table& shared = shiftdiv::Shared_Product_Table();
    std::printf("the table of every program of up to %d operations: %.2f s on one "
                "core, %.2f s on %u threads\n",
                shiftdiv::Product_Table::Enumerated, one_core, all_threads,
                std::max(1u, std::thread::hardware_concurrency()));
    int unsettled = 0, more = 0;
    for (std::uint32_t c = 1; c < shiftdiv::Product_Table::Size; ++c) {
      unsettled += !shared.Plan(c).has_value();
      more += shared.Needs_More(c);
    }
    std::printf("  constants needing more than %d operations: %d, of which without "
                "a plan of one more: %d\n",
                shiftdiv::Product_Table::Enumerated, more, unsettled);
    failures += unsettled;
  }

  // 1. Every constant below 2^10 against the brute force.
  {
    std::vector<std::uint64_t> constants;
    for (std::uint64_t c = 1; c < 1024; ++c) constants.push_back(c);
    const auto start = std::chrono::steady_clock::now();
    const std::vector<int> brute = Parallel<int>(
        constants.size(), threads,
        [&](std::size_t i) { return Brute_Force(constants[i]).Fewest_Operations(); });
    const double brute_seconds = Since(start);
    const std::vector<Result> results = Parallel<Result>(
        constants.size(), threads, [&](std::size_t i) { return Measure(constants[i]); });
    std::map<int, int> differences;
    int table_differs = 0;
    for (std::size_t i = 0; i < constants.size(); ++i) {
      const auto tabled =
          shiftdiv::Shared_Product_Table().Plan(static_cast<std::uint32_t>(constants[i]));
      table_differs += tabled->ops != brute[i];
      ++differences[results[i].ops - brute[i]];
      if (results[i].ops != brute[i]) {
        ++failures;
        std::printf("  C = %llu: search %d, brute force %d\n",
                    static_cast<unsigned long long>(constants[i]), results[i].ops,
                    brute[i]);
      }
    }
    std::printf("every C in 1..1023 against the brute force (%.0f s on %u threads): "
                "search minus brute force",
                brute_seconds, threads);
    for (const auto& [k, count] : differences) std::printf(" %d:%d", k, count);
    std::printf("; the table differs on %d\n", table_differs);
    failures += table_differs;
    Summarise("every C in 1..1023", constants, results);
  }

  // 2. Every odd constant below 2^16.
  {
    std::vector<std::uint64_t> constants;
    for (std::uint64_t c = 1; c < 65536; c += 2) constants.push_back(c);
    const std::vector<Result> results = Parallel<Result>(
        constants.size(), threads, [&](std::size_t i) { return Measure(constants[i]); });
    Summarise("every odd C below 2^16", constants, results);
    std::map<int, int> over_table;
    for (std::size_t i = 0; i < constants.size(); ++i)
      ++over_table[results[i].ops -
                   shiftdiv::Shared_Product_Table()
                       .Plan(static_cast<std::uint32_t>(constants[i]))
                       ->ops];
    std::printf("  single query minus the table's optimum:");
    for (const auto& [k, count] : over_table) std::printf(" %d:%d", k, count);
    std::printf("\n");
    failures += over_table.size() != 1 || over_table.begin()->first != 0;
  }

  // 3. A fixed sample of odd 32-bit constants.
  {
    std::mt19937_64 random(2026);
    std::vector<std::uint64_t> constants;
    for (int i = 0; i < 200; ++i) constants.push_back((random() & 0xFFFFFFFFu) | 1);
    const std::vector<Result> results = Parallel<Result>(
        constants.size(), threads, [&](std::size_t i) { return Measure(constants[i]); });
    Summarise("200 random odd 32-bit C", constants, results);
  }

  // 4. The named constants.
  std::printf("named constants, operations / adders (fewest-adder plan):\n");
  for (const std::uint64_t c : {45u, 105u, 10965u, 11u, 1000u, 10000u}) {
    const Result r = Measure(c);
    std::printf("  %llu: %d / %d (signed digits %d / %d)\n",
                static_cast<unsigned long long>(c), r.ops, r.adders_of_adder_plan,
                r.digit_ops, r.digit_adders);
  }

  // 5. The exact divisions' remainder products, d = 2..1024.
  {
    int saved = 0, improved = 0, saved_unrestricted = 0;
    for (std::uint64_t d = 2; d <= 1024; ++d) {
      const int digits = shiftdiv::Multiple_Ops(d);
      const int used = shiftdiv::Remainder_Product(d).ops;
      saved += digits - used;
      improved += used < digits;
      saved_unrestricted +=
          digits - shiftdiv::Find_Shift_Add_Plan(d, Product_Measure::Operations).ops;
    }
    std::printf("r = x - q * d for d = 2..1024: %d operations fewer than the signed "
                "digits in each remainder statement, for %d divisors (the fewest "
                "operations would save %d)\n",
                saved, improved, saved_unrestricted);
  }
  return failures == 0 ? 0 : 1;
}
