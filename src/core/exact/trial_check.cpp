/*
 * Runs a straight-line division program on concrete inputs, and builds lists of inputs at which a
 * wrong quotient is likely to show. Check_Division compares two statements with C's quotient and
 * remainder, and Sampled_Range records the extremes of one statement. Both go through
 * Block_Evaluator: run a block of inputs, then, only if that run succeeded, read statement values
 * until the next run. The list builders seed their generators from the divisor alone, so equal
 * arguments give equal lists.
 */
#include "core/exact/trial_check.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

namespace shiftdiv {

namespace {

// The i-th input pattern in increasing order of value: for signed input
// the negative ones first.
std::uint64_t Input_At(const Program& program, std::uint64_t i) {
  if (!program.input_signed) return i;
  const std::uint64_t half = std::uint64_t{1} << (program.input_bits - 1);
  // With input_bits 4 and width 8, half is 8: i = 0 gives 248, the pattern of -8, i = 7 gives 255
  // (-1), and i = 8 gives 0. The negative patterns are thus sign-extended to the full width.
  return i < half ? Low_Mask(program.width) - half + 1 + i : i - half;
}

// C's quotient and remainder of the input pattern x, as width-bit patterns.
std::pair<std::uint64_t, std::uint64_t> Expected(const Program& program,
                                                 std::uint64_t x,
                                                 std::uint64_t divisor) {
  if (!program.input_signed) return {x / divisor, x % divisor};
  const std::uint64_t mask = Low_Mask(program.width);
  const bool negative = (x >> (program.width - 1)) != 0;
  // Dividing magnitudes and negating both results truncates toward zero, as C does. For width 8, x
  // = 0xF9 (-7) and d = 3, magnitude 7 gives q = 2 and r = 1, returned as 0xFE and 0xFF. The most
  // negative x works too, since its magnitude is held unsigned.
  const std::uint64_t magnitude = negative ? ((~x + 1) & mask) : x;
  const std::uint64_t q = magnitude / divisor, r = magnitude % divisor;
  return negative ? std::pair{(~q + 1) & mask, (~r + 1) & mask}
                  : std::pair{q, r};
}

// A program's values over blocks of inputs: from the batch evaluator in
// 64-bit registers, in 128-bit ones for a program whose values pass 63
// bits, or from the exact one, input by input, where neither can run it.
class Block_Evaluator {
 public:
  Block_Evaluator(const Program& program, std::size_t block)
      : batch_(program, block), exact_(program) {
    // wide_ is filled only when batch_ is unusable, so Run and Value must both test batch_ before
    // they dereference it.
    if (!batch_.Usable()) wide_.emplace(program, block);
  }

  // Runs inputs x[0 .. n), n <= block; false when a range rule breaks.
  bool Run(const std::uint64_t* x, std::size_t n) {
    if (batch_.Usable()) return batch_.Run(x, n);
    if (wide_->Usable()) return wide_->Run(x, n);
    runs_.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      runs_[i] = exact_.Run(x[i]);
      // Stops with later entries of runs_ stale or empty, so Value must not be read after a false
      // return.
      if (runs_[i].fault != Fault::None) return false;
    }
    return true;
  }

  // Statement s's value at input i of the last run.
  std::uint64_t Value(std::size_t s, std::size_t i) const {
    if (batch_.Usable()) return batch_.Values(s)[i];
    if (wide_->Usable()) return static_cast<std::uint64_t>(wide_->Values(s)[i]);
    return runs_[i].values[s];
  }

 private:
  Batch_Evaluator batch_;
  std::optional<Wide_Batch_Evaluator> wide_;
  Exact_Evaluator exact_;
  std::vector<Evaluation> runs_;
};

}  // namespace

bool Check_Division(const Program& program, std::size_t q_statement,
                    std::size_t r_statement, std::uint64_t divisor,
                    const std::vector<std::uint64_t>* inputs,
                    const Progress& progress) {
  // A zero divisor would reach the division in Expected, and the 40-bit limit applies only to full
  // sweeps, not to a given list.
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
    // Each thread needs its own evaluator, because Value reads the state left by the last Run.
    Block_Evaluator evaluator(program, block);
    std::vector<std::uint64_t> x(block);
    while (!wrong.load(std::memory_order_relaxed)) {
      // The atomic add hands each chunk to exactly one thread. An empty list leaves here at once,
      // so the check returns true and the share below never divides by zero.
      const std::uint64_t begin = next.fetch_add(Chunk);
      if (begin >= total) break;
      const std::uint64_t end = std::min(total, begin + Chunk);
      for (std::uint64_t b = begin; b < end && !wrong; b += block) {
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(block, end - b));
        for (std::size_t i = 0; i < n; ++i)
          x[i] = inputs ? (*inputs)[b + i] : Input_At(program, b + i);
        bool right = evaluator.Run(x.data(), n);
        // A failed run leaves right false, which keeps this loop from reading its values.
        for (std::size_t i = 0; i < n && right; ++i)
          right = Expected(program, x[i], divisor) ==
                  std::pair{evaluator.Value(q_statement, i),
                            evaluator.Value(r_statement, i)};
        if (!right) wrong = true;
      }
      const std::uint64_t so_far = done.fetch_add(end - begin) + end - begin;
      // Only the caller's thread reports, so progress is never called from two threads at once,
      // though the share counts chunks of all threads.
      if (reports && progress)
        progress(static_cast<double>(so_far) / static_cast<double>(total));
    }
  };

  // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1.
  const unsigned threads =
      total < (std::uint64_t{1} << 20)
          ? 1
          : std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> helpers;
  for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(work, false);
  work(true);
  // The helpers hold references to locals of this function, so they must finish before it returns.
  for (std::thread& helper : helpers) helper.join();
  // The caller's thread, which did the reporting, says when all is done.
  if (progress && !wrong) progress(1.0);
  return !wrong;
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> Sampled_Range(
    const Program& program, std::size_t r_statement,
    const std::vector<std::uint64_t>& inputs) {
  // The bounds start crossed, so the first value read sets both.
  std::uint64_t lo = ~std::uint64_t{0}, hi = 0;
  Block_Evaluator evaluator(
      program, std::min<std::size_t>(Batch_Evaluator::Block, inputs.size()));
  for (std::size_t b = 0; b < inputs.size(); b += Batch_Evaluator::Block) {
    const std::size_t n = std::min(Batch_Evaluator::Block, inputs.size() - b);
    if (!evaluator.Run(inputs.data() + b, n)) return std::nullopt;
    for (std::size_t i = 0; i < n; ++i) {
      lo = std::min(lo, evaluator.Value(r_statement, i));
      hi = std::max(hi, evaluator.Value(r_statement, i));
    }
  }
  return std::pair{lo, hi};
}

std::vector<std::uint64_t> Run_Start_Inputs(std::uint64_t divisor,
                                            std::uint64_t largest, int bits) {
  const std::uint64_t d = divisor, most = largest / d;
  std::vector<std::uint64_t> starts;
  for (std::uint64_t j = 0; j < std::min<std::uint64_t>(most, 16); ++j) {
    starts.push_back(j * d);
    starts.push_back((most - j) * d);
  }
  for (int k = 1; k < 64 && k < bits; ++k) {
    // Takes the multiples on either side of 2^k: for d = 7 and k = 6, j = 9 gives 63 and 70.
    const std::uint64_t j = (std::uint64_t{1} << k) / d;
    if (j <= most) starts.push_back(j * d);
    if (j + 1 <= most) starts.push_back((j + 1) * d);
  }
  std::mt19937_64 random(0x5747 + divisor);
  for (int i = 0; i < 256; ++i) starts.push_back(random() % (most + 1) * d);
  return starts;
}

std::vector<std::uint64_t> Sample_Inputs(std::uint64_t divisor,
                                         std::uint64_t largest,
                                         std::size_t count) {
  const std::uint64_t d = divisor;
  std::vector<std::uint64_t> samples;
  // The cap of largest / 2 keeps the two ends from overlapping; count / 8 from each end leaves at
  // least three quarters of the list to the loop below.
  const std::uint64_t ends = std::min<std::uint64_t>(count / 8, largest / 2);
  for (std::uint64_t i = 0; i < ends; ++i) {
    samples.push_back(i);
    samples.push_back(largest - i);
  }
  std::mt19937_64 random(0x5eed + divisor);
  while (samples.size() < count) {
    // largest + 1 would wrap to 0 for the full 64-bit range, and a modulus of 0 is undefined.
    const std::uint64_t x = largest == ~std::uint64_t{0}
                                ? random()
                                : random() % (largest + 1);
    samples.push_back(x);
    // Adds the last input of the run before x's and the last of its own: d = 7 and x = 30 give
    // below = 28, then 27 and 34. The test subtracts so that below + d - 1 cannot overflow, and
    // clips to largest. Three inputs per round may overshoot count by two.
    const std::uint64_t below = x / d * d;
    samples.push_back(below == 0 ? 0 : below - 1);
    samples.push_back(largest - below >= d - 1 ? below + d - 1 : largest);
  }
  return samples;
}

// Where a floored core that holds for n >= 0 fails for negative n, it
// shows at some of these, and the trial costs far less than the proof
// that would fail.
std::vector<std::uint64_t> Negative_Step_Inputs(std::uint64_t divisor,
                                                int bits, int width) {
  // The largest j with j * d within the range of |x|. The divisor must not exceed 2^(bits - 1),
  // since most is used as a modulus below.
  const std::uint64_t most = (std::uint64_t{1} << (bits - 1)) / divisor;
  std::vector<std::uint64_t> runs;
  for (std::uint64_t j = 1; j <= std::min<std::uint64_t>(most, 16); ++j) {
    runs.push_back(j);
    runs.push_back(most + 1 - j);
  }
  for (int k = 1; k < bits - 1; ++k) {
    const std::uint64_t j = (std::uint64_t{1} << k) / divisor;
    if (j >= 1 && j <= most) runs.push_back(j);
  }
  std::mt19937_64 random(0xf1002 + divisor);
  for (int i = 0; i < 256; ++i) runs.push_back(random() % most + 1);
  const std::uint64_t mask = Low_Mask(width);
  const std::uint64_t largest = std::uint64_t{1} << (bits - 1);  // of |x|
  std::vector<std::uint64_t> samples;
  for (const std::uint64_t j : runs) {
    // For bits = 8 and d = 8, j = 16 gives 127, 128 and 129; the last is dropped because -129 does
    // not fit. The others become 0x81 and 0x80 at width 8, or 0xFF81 and 0xFF80 at width 16.
    for (const std::uint64_t magnitude :
         {j * divisor - 1, j * divisor, j * divisor + 1})
      if (magnitude <= largest) samples.push_back((0 - magnitude) & mask);
  }
  return samples;
}


}  // namespace shiftdiv
