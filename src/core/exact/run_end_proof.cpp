#include "core/exact/run_end_proof.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>
#include <vector>

#include "core/exact/monotone_quotient.h"

namespace shiftdiv {
namespace {

constexpr std::size_t From_Input = Division_Layout::From_Input;

// The statements up to the estimate, each a sum of +-(v >> j) over the
// input or an earlier one of them that never falls as v grows. By
// induction none falls as n grows, so over n in [least, largest] each is
// least at the first and greatest at the last: when both lie in the range
// the program reads its values in ([0, 2^32), or [-2^31, 2^31) where the
// shifts copy the sign bit), so does every value between, and the
// program's values, reduced modulo 2^32, are the exact ones computed here
// in 64 bits (whose wrap-around leaves the partial sums of at most 64
// terms exact).
class Estimate {
 public:
  static constexpr std::size_t Block = 2048;  // inputs computed at once

  bool Read(const Program& program, std::size_t estimate, std::int64_t least,
            std::uint64_t largest) {
    arithmetic_ = least < 0;
    for (std::size_t s = 0; s <= estimate; ++s) {
      std::optional<Shift_Sum> sum =
          As_Shift_Sum(program.statements[s], arithmetic_);
      if (!sum || (sum->leaf != From_Input && sum->leaf >= s) ||
          sum->terms.size() > 64 || !Never_Falls(sum->terms))
        return false;
      for (const Shifted& term : sum->terms)
        if (term.shift >= 64) return false;
      sums_.push_back(std::move(*sum));
    }
    Values ends(*this);
    const std::uint64_t n[2] = {static_cast<std::uint64_t>(least), largest};
    At(n, 2, ends);
    const std::int64_t low = arithmetic_ ? -(std::int64_t{1} << 31) : 0;
    const std::int64_t high = arithmetic_ ? (std::int64_t{1} << 31) - 1
                                          : static_cast<std::int64_t>(Low_Mask(32));
    for (std::size_t s = 0; s < sums_.size(); ++s) {
      if (static_cast<std::int64_t>(ends.Of(s)[0]) < low ||
          static_cast<std::int64_t>(ends.Of(s)[1]) > high)
        return false;
      // A biased shift's v + offset must stay in range too.
      const std::int64_t offset = static_cast<std::int64_t>(sums_[s].offset);
      const std::int64_t most_leaf =
          sums_[s].leaf == From_Input ? static_cast<std::int64_t>(largest)
                                      : static_cast<std::int64_t>(ends.Of(sums_[s].leaf)[1]);
      if (offset > high || most_leaf > high - offset) return false;
    }
    return true;
  }

  // Every statement's value over a block of inputs.
  class Values {
   public:
    explicit Values(const Estimate& estimate) : values_(estimate.sums_.size() * Block) {}
    std::uint64_t* Of(std::size_t s) { return values_.data() + s * Block; }

   private:
    std::vector<std::uint64_t> values_;
  };

  // The statements at n[0 .. count), count <= Block, 64-bit two's
  // complement patterns; the estimate's values are values.Of(last).
  void At(const std::uint64_t* n, std::size_t count, Values& values) const {
    for (std::size_t s = 0; s < sums_.size(); ++s) {
      const std::uint64_t* v = sums_[s].leaf == From_Input ? n : values.Of(sums_[s].leaf);
      std::uint64_t* out = values.Of(s);
      std::fill(out, out + count, 0);
      const std::uint64_t offset = sums_[s].offset;
      if (offset != 0) {
        // The one term of a biased shift, (v + offset) >> shift.
        const int shift = sums_[s].terms.front().shift;
        for (std::size_t i = 0; i < count; ++i) {
          const std::uint64_t u = v[i] + offset;
          const std::uint64_t negative = arithmetic_ ? 0 - (u >> 63) : 0;
          out[i] = ((u ^ negative) >> shift) ^ negative;
        }
        continue;
      }
      for (const Shifted& term : sums_[s].terms) {
        const int shift = term.shift;
        const std::uint64_t sign = term.sign > 0 ? 0 : ~std::uint64_t{0};
        if (arithmetic_) {
          // floor(v / 2^shift): ~(~v >> shift) for a negative v.
          for (std::size_t i = 0; i < count; ++i) {
            const std::uint64_t negative = 0 - (v[i] >> 63);
            out[i] += ((((v[i] ^ negative) >> shift) ^ negative) ^ sign) - sign;
          }
        } else if (term.sign > 0) {
          for (std::size_t i = 0; i < count; ++i) out[i] += v[i] >> shift;
        } else {
          for (std::size_t i = 0; i < count; ++i) out[i] -= v[i] >> shift;
        }
      }
    }
  }

  std::size_t Last() const { return sums_.size() - 1; }

 private:
  std::vector<Shift_Sum> sums_;
  bool arithmetic_ = false;  // n may be negative, and >>> rounds it down
};

// floor(n / d) - q0 in [least, most] on every run [j d, j d + d - 1] of
// [first, largest]: q0 never falls, so its values at a run's ends bound it
// on the run. The runs are shared out among the hardware threads, a block
// of both ends at a time.
bool Within_On_Every_Run(const Estimate& estimate, std::uint64_t divisor,
                         std::int64_t first_n, std::uint64_t largest,
                         int least, int most) {
  const auto d = static_cast<std::int64_t>(divisor);
  // The run of first_n: floor(first_n / d), rounded down at either sign.
  const std::int64_t first_run =
      first_n >= 0 ? first_n / d : -((-first_n + d - 1) / d);
  const std::uint64_t runs = static_cast<std::uint64_t>(
      static_cast<std::int64_t>(largest / divisor) - first_run + 1);
  constexpr std::uint64_t Chunk = std::uint64_t{1} << 16;
  constexpr std::size_t Half = Estimate::Block / 2;
  std::atomic<std::uint64_t> next{0};
  std::atomic<bool> wrong{false};
  auto work = [&] {
    Estimate::Values values(estimate);
    std::uint64_t n[Estimate::Block];
    for (;;) {
      const std::uint64_t begin = next.fetch_add(Chunk);
      if (begin >= runs || wrong.load(std::memory_order_relaxed)) return;
      const std::uint64_t end = std::min(runs, begin + Chunk);
      for (std::uint64_t first = begin; first < end; first += Half) {
        const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(Half, end - first));
        for (std::size_t i = 0; i < count; ++i) {
          const std::int64_t j = first_run + static_cast<std::int64_t>(first + i);
          n[i] = static_cast<std::uint64_t>(std::max(first_n, j * d));
          n[Half + i] = static_cast<std::uint64_t>(std::min(
              static_cast<std::int64_t>(largest), j * d + (d - 1)));
        }
        estimate.At(n, Half + count, values);
        const std::uint64_t* q0 = values.Of(estimate.Last());
        bool bad = false;
        for (std::size_t i = 0; i < count; ++i) {
          const std::int64_t j = first_run + static_cast<std::int64_t>(first + i);
          bad |= static_cast<std::int64_t>(q0[i]) < j - most;
          bad |= static_cast<std::int64_t>(q0[Half + i]) > j - least;
        }
        if (bad) {
          wrong = true;
          return;
        }
      }
    }
  };
  const unsigned threads =
      runs < Chunk ? 1 : std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> helpers;
  for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(work);
  work();
  for (std::thread& helper : helpers) helper.join();
  return !wrong;
}

// A value after the estimate as cx x + cq q0 + g modulo 2^width, g
// depending on x and q0 only through r0 = x - d q0. With x = Q d + rho and
// q0 = Q - t, a value is then Q (cx d + cq) + g(rho, t). One whose exact
// value is independent of Q is r_only: a constant, a statement whose cq is
// -d cx (its value, reduced, is g alone), or what the operations make of
// such values. A comparison or right shift may read only those.
struct Form {
  std::uint64_t cx = 0, cq = 0;
  bool r_only = false;
};

// The forms of statements estimate + 1 onwards; false where a statement
// takes another shape.
bool Tail_Forms(const Program& program, std::size_t estimate, std::uint64_t divisor,
                std::vector<Form>& forms) {
  const std::uint64_t mask = Low_Mask(program.width);
  forms.assign(program.statements.size(), Form{});
  forms[estimate] = Form{0, 1};
  for (std::size_t s = estimate + 1; s < program.statements.size(); ++s) {
    const std::vector<Node>& nodes = program.statements[s].nodes;
    std::vector<Form> node_form(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      const Node& n = nodes[i];
      const bool operands = (n.a < 0 || static_cast<std::size_t>(n.a) < i) &&
                            (n.b < 0 || static_cast<std::size_t>(n.b) < i);
      if (!operands) return false;
      Form& f = node_form[i];
      switch (n.op) {
        case Op::Input: f = Form{1, 0, false}; break;
        case Op::Const: f.r_only = true; break;
        case Op::Value:
          if (n.imm < estimate || n.imm >= s) return false;
          f = forms[n.imm];
          f.r_only = ((f.cq + divisor * f.cx) & mask) == 0;
          break;
        case Op::Shl:
          if (n.a < 0 || n.imm >= 64) return false;
          f = Form{node_form[n.a].cx << n.imm, node_form[n.a].cq << n.imm,
                   node_form[n.a].r_only};
          break;
        case Op::Add:
        case Op::Sub: {
          if (n.a < 0 || n.b < 0) return false;
          const Form a = node_form[n.a], b = node_form[n.b];
          f = n.op == Op::Add ? Form{a.cx + b.cx, a.cq + b.cq, a.r_only && b.r_only}
                              : Form{a.cx - b.cx, a.cq - b.cq, a.r_only && b.r_only};
          break;
        }
        case Op::Greater:
        case Op::Shr:
        case Op::Sar:
          if (n.a < 0 || !node_form[n.a].r_only) return false;
          f.r_only = true;  // a function of r0 alone, part of g
          break;
        default:
          return false;
      }
      f.cx &= mask;
      f.cq &= mask;
    }
    if (nodes.empty()) return false;
    forms[s] = node_form.back();
  }
  return true;
}

// The statements after the estimate right for every t in [least, most] and
// remainder rho: q = Q and r = rho at one Q, so at every Q, since the
// quotient's form is q0 + g and the remainder's x - d q0 + g.
bool Tail_Right(const Program& program, const Division_Layout& layout,
                std::uint64_t divisor, const Run_End_Claim& claim) {
  std::vector<Form> forms;
  const std::uint64_t mask = Low_Mask(program.width);
  if (!Tail_Forms(program, claim.estimate, divisor, forms)) return false;
  const bool remainder = layout.quotient_end < program.statements.size();
  const Form q = forms[layout.quotient_end - 1], r = forms.back();
  if (q.cx != 0 || q.cq != 1 ||
      (remainder && (r.cx != 1 || r.cq != ((0 - divisor) & mask))))
    return false;
  std::vector<std::uint64_t> values(program.statements.size(), 0);
  for (int t = claim.least_short; t <= claim.most_short; ++t) {
    const std::uint64_t quotient = static_cast<std::uint64_t>(std::max(t, 0));
    const std::uint64_t q0 = static_cast<std::uint64_t>(static_cast<std::int64_t>(quotient) - t);
    for (std::uint64_t rho = 0; rho < divisor; ++rho) {
      const std::uint64_t x = quotient * divisor + rho;
      if (x > mask) return false;
      values[claim.estimate] = q0;
      for (std::size_t s = claim.estimate + 1; s < values.size(); ++s) {
        const std::vector<Node>& nodes = program.statements[s].nodes;
        if (!Evaluate_Node(program, s, static_cast<std::int32_t>(nodes.size()) - 1, x,
                           values, &values[s]))
          return false;
      }
      if (values[layout.quotient_end - 1] != quotient || (remainder && values.back() != rho))
        return false;
    }
  }
  return true;
}

}  // namespace

std::optional<bool> Prove_By_Run_Ends(const Program& program,
                                      const Division_Layout& layout,
                                      std::uint64_t divisor,
                                      const Run_End_Claim& claim,
                                      std::uint64_t most_runs,
                                      std::uint64_t largest,
                                      std::int64_t least) {
  const std::size_t count = program.statements.size();
  const std::int64_t half = std::int64_t{1} << 31;
  if (program.input_signed || program.statements_in_range ||
      program.width != 32 || largest > Low_Mask(32) || divisor < 2 ||
      (least < 0 && (least < -half || largest >= static_cast<std::uint64_t>(half))) ||
      layout.dividend != From_Input || layout.quotient_end == 0 ||
      layout.quotient_end > count || claim.estimate >= layout.quotient_end ||
      claim.least_short > claim.most_short)
    return false;
  const std::uint64_t remainders =
      static_cast<std::uint64_t>(claim.most_short - claim.least_short + 1);
  const auto runs_below_zero =
      static_cast<std::uint64_t>(least < 0 ? -least / static_cast<std::int64_t>(divisor) + 1 : 0);
  if (largest / divisor + 1 + runs_below_zero > most_runs ||
      divisor > Most_Tried_Remainders / remainders)
    return std::nullopt;
  Estimate estimate;
  return estimate.Read(program, claim.estimate, least, largest) &&
         Tail_Right(program, layout, divisor, claim) &&
         Within_On_Every_Run(estimate, divisor, least, largest,
                             claim.least_short, claim.most_short);
}

}  // namespace shiftdiv
