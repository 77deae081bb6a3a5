#include "core/exact/trial_check.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

namespace shiftdiv {

namespace {

// The i-th input pattern in increasing order of value: for signed input
// the negative ones first.
std::uint64_t Input_At(const Program& program, std::uint64_t i) {
  if (!program.input_signed) return i;
  const std::uint64_t half = std::uint64_t{1} << (program.input_bits - 1);
  return i < half ? Low_Mask(program.width) - half + 1 + i : i - half;
}

// C's quotient and remainder of the input pattern x, as width-bit patterns.
std::pair<std::uint64_t, std::uint64_t> Expected(const Program& program,
                                                 std::uint64_t x,
                                                 std::uint64_t divisor) {
  if (!program.input_signed) return {x / divisor, x % divisor};
  const std::uint64_t mask = Low_Mask(program.width);
  const bool negative = (x >> (program.width - 1)) != 0;
  const std::uint64_t magnitude = negative ? ((~x + 1) & mask) : x;
  const std::uint64_t q = magnitude / divisor, r = magnitude % divisor;
  return negative ? std::pair{(~q + 1) & mask, (~r + 1) & mask}
                  : std::pair{q, r};
}

// Whether the block's results are right; values from the batch evaluator
// in 64-bit registers, or in 128-bit ones for a program whose values pass
// 63 bits, or from the exact one where neither can run the program.
struct Block_Checker {
  Block_Checker(const Program& program, std::size_t q_statement,
                std::size_t r_statement, std::uint64_t divisor,
                std::size_t block)
      : program(program), q_statement(q_statement), r_statement(r_statement),
        divisor(divisor), batch(program, block), exact(program) {
    if (!batch.Usable()) wide.emplace(program, block);
  }

  const Program& program;
  std::size_t q_statement, r_statement;
  std::uint64_t divisor;
  Batch_Evaluator batch;
  std::optional<Wide_Batch_Evaluator> wide;
  Exact_Evaluator exact;

  bool Check(const std::uint64_t* x, std::size_t n) {
    if (batch.Usable()) return Check_Batch(batch, x, n);
    if (wide->Usable()) return Check_Batch(*wide, x, n);
    for (std::size_t i = 0; i < n; ++i) {
      const Evaluation run = exact.Run(x[i]);
      if (run.fault != Fault::None ||
          Expected(program, x[i], divisor) !=
              std::pair{run.values[q_statement], run.values[r_statement]})
        return false;
    }
    return true;
  }

  template <typename Evaluator>
  bool Check_Batch(Evaluator& evaluator, const std::uint64_t* x,
                   std::size_t n) {
    if (!evaluator.Run(x, n)) return false;
    const auto* q = evaluator.Values(q_statement);
    const auto* r = evaluator.Values(r_statement);
    bool right = true;
    for (std::size_t i = 0; i < n; ++i)
      right &= Expected(program, x[i], divisor) ==
               std::pair{static_cast<std::uint64_t>(q[i]),
                         static_cast<std::uint64_t>(r[i])};
    return right;
  }
};

}  // namespace

bool Check_Division(const Program& program, std::size_t q_statement,
                    std::size_t r_statement, std::uint64_t divisor,
                    const std::vector<std::uint64_t>* inputs,
                    const Progress& progress) {
  if (divisor == 0 || q_statement >= program.statements.size() ||
      r_statement >= program.statements.size() ||
      (!inputs && program.input_bits > 40))
    return false;
  constexpr std::uint64_t Chunk = std::uint64_t{1} << 16;
  const std::uint64_t total =
      inputs ? inputs->size() : std::uint64_t{1} << program.input_bits;
  std::atomic<std::uint64_t> next{0}, done{0};
  std::atomic<bool> wrong{false};
  const std::size_t block = static_cast<std::size_t>(
      std::min<std::uint64_t>(Batch_Evaluator::Block, std::max<std::uint64_t>(total, 1)));

  auto work = [&](bool reports) {
    Block_Checker checker(program, q_statement, r_statement, divisor, block);
    std::vector<std::uint64_t> x(block);
    while (!wrong.load(std::memory_order_relaxed)) {
      const std::uint64_t begin = next.fetch_add(Chunk);
      if (begin >= total) break;
      const std::uint64_t end = std::min(total, begin + Chunk);
      for (std::uint64_t b = begin; b < end && !wrong; b += block) {
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(block, end - b));
        for (std::size_t i = 0; i < n; ++i)
          x[i] = inputs ? (*inputs)[b + i] : Input_At(program, b + i);
        if (!checker.Check(x.data(), n)) wrong = true;
      }
      const std::uint64_t so_far = done.fetch_add(end - begin) + end - begin;
      if (reports && progress)
        progress(static_cast<double>(so_far) / static_cast<double>(total));
    }
  };

  const unsigned threads =
      total < (std::uint64_t{1} << 20)
          ? 1
          : std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> helpers;
  for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(work, false);
  work(true);
  for (std::thread& helper : helpers) helper.join();
  // The caller's thread, which did the reporting, says when all is done.
  if (progress && !wrong) progress(1.0);
  return !wrong;
}

namespace {

// Sampled_Range on one evaluator, nullopt when it is not usable.
template <typename Evaluator>
std::optional<std::pair<std::uint64_t, std::uint64_t>> Batch_Range(
    const Program& program, std::size_t r_statement,
    const std::vector<std::uint64_t>& inputs, bool* usable) {
  Evaluator batch(program,
                  std::min<std::size_t>(Evaluator::Block, inputs.size()));
  *usable = batch.Usable();
  if (!*usable) return std::nullopt;
  std::uint64_t lo = ~std::uint64_t{0}, hi = 0;
  for (std::size_t b = 0; b < inputs.size(); b += Evaluator::Block) {
    const std::size_t n = std::min(Evaluator::Block, inputs.size() - b);
    if (!batch.Run(inputs.data() + b, n)) return std::nullopt;
    const auto* r = batch.Values(r_statement);
    for (std::size_t i = 0; i < n; ++i) {
      lo = std::min(lo, static_cast<std::uint64_t>(r[i]));
      hi = std::max(hi, static_cast<std::uint64_t>(r[i]));
    }
  }
  return std::pair{lo, hi};
}

}  // namespace

// 64-bit registers where the values allow, else 128-bit ones, else the
// exact evaluator one input at a time.
std::optional<std::pair<std::uint64_t, std::uint64_t>> Sampled_Range(
    const Program& program, std::size_t r_statement,
    const std::vector<std::uint64_t>& inputs) {
  bool usable = false;
  auto range = Batch_Range<Batch_Evaluator>(program, r_statement, inputs,
                                            &usable);
  if (usable) return range;
  range = Batch_Range<Wide_Batch_Evaluator>(program, r_statement, inputs,
                                            &usable);
  if (usable) return range;
  std::uint64_t lo = ~std::uint64_t{0}, hi = 0;
  const Exact_Evaluator exact(program);
  for (const std::uint64_t x : inputs) {
    const Evaluation run = exact.Run(x);
    if (run.fault != Fault::None) return std::nullopt;
    lo = std::min(lo, run.values[r_statement]);
    hi = std::max(hi, run.values[r_statement]);
  }
  return std::pair{lo, hi};
}

}  // namespace shiftdiv
