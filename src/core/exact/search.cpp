#include "core/exact/search.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/exact/affine_form.h"
#include "core/exact/candidates.h"
#include "core/exact/trial_check.h"
#include "core/signed_digits.h"

namespace shiftdiv {

namespace {

constexpr int Most_Comparisons = 4;

class Search {
 public:
  Search(const Core_Frame& frame, const Core_Prover& prove,
         std::optional<int> below = std::nullopt)
      : divisor_(frame.divisor), bits_(frame.bits), width_(frame.width),
        largest_(frame.largest), target_(frame.target), prove_(prove),
        below_(below) {
    while (((odd_ >> shift_) & 1) == 0) ++shift_;
    odd_ >>= shift_;
    product_ = Remainder_Product(divisor_);
    run_starts_ = Run_Start_Inputs(
        divisor_, static_cast<std::uint64_t>(largest_), bits_);
    remainder_cost_ = Remainder_Cost();
    least_correction_cost_ = Least_Correction_Cost();
  }

  std::optional<Core_Program> Run() {
    Generate();
    std::stable_sort(approximations_.begin(), approximations_.end(),
                     [](const Approximation& a, const Approximation& b) {
                       return a.cost != b.cost ? a.cost < b.cost
                                               : a.ops < b.ops;
                     });
    Try_Comparisons_Of_X();
    Try_Bounded(false);
    if (!best_ && !below_)
      throw std::logic_error("no exact division program found");
    Try_Sampled();
    // Then estimates that may be one high, corrected by r's sign, as they
    // are or lifted by a bias: only a cheaper one replaces what was found,
    // which keeps its proofs' budget.
    below_over_ = best_;
    if (width_ == 32 || width_ == 64) Try_Bounded(true);
    return best_;
  }

  // The best found before the estimates that may be one high.
  const std::optional<Core_Program>& Below_Over() const { return below_over_; }

 private:
  // Each approximation, cheapest first, that a bound on its remainder may
  // show; with `over`, those whose estimate may be one high, and biased
  // ones.
  void Try_Bounded(bool over) {
    over_ = over;
    for (const Approximation& a : approximations_) {
      if (Dearer(a.cost)) break;
      // The spread that x alone gives r = x - q * d, and the final
      // truncation's, bound the spread of r in the box of a bound proof from
      // below, so most approximations are settled here.
      if (X_Spread(a) > Most_Spread()) continue;
      Try_Estimated(a);
      if (!over) continue;
      if (const std::optional<Approximation> biased = Biased(a))
        Try_Estimated(*biased);
    }
    over_ = false;
  }

  // Whether a candidate of this cost can be no better than the best so
  // far, or reaches the cost the search must stay below.
  bool Dearer(int cost) const {
    if (best_) return cost > best_->cost;
    return below_ && cost >= *below_;
  }
  // Whether it cannot be cheaper than either.
  bool Not_Cheaper(int cost) const {
    if (best_) return cost >= best_->cost;
    return below_ && cost >= *below_;
  }

  static constexpr std::size_t Glance_Samples = 1 << 8;
  static constexpr std::size_t Screen_Samples = 1 << 12;
  // The widest spread of r that a correction can take: a correction adds
  // at most Most_Corrected_Quotient to q, a poorer approximation is not
  // worth its search.
  double Most_Spread() const {
    return (Most_Corrected_Quotient + 1.0) * static_cast<double>(divisor_);
  }

  // The cost that a bound proof of a would give, from the same box bound in
  // floating point with a little slack: only to skip the exact analysis of
  // approximations that cannot win. q = k x + E with E in [-low, high].
  std::optional<int> Estimated_Cost(const Approximation& a) const {
    const Estimate_Error e = Error_Before_Final_Shift(a);
    const double scale = std::ldexp(1.0, -a.final_shift);
    const double bias = static_cast<double>(a.bias);
    const double k = e.k * scale;
    const double low =
        (e.low - bias) * scale + (a.final_shift > 0 ? 1 - scale : 0);
    const double high = (e.high + bias) * scale;
    const double d = static_cast<double>(divisor_);
    const double x_part = (1 - d * k) * static_cast<double>(largest_);
    const double r_low = std::min(0.0, x_part) - d * high;
    const double r_high = std::max(0.0, x_part) + d * low;
    constexpr double Slack = 1e-6;
    // Below -d, q may be more than one high, which no correction repairs;
    // below 0 it may be high at all, left to the pass that tries those.
    if (r_low <= (over_ ? -d : 0) - 1 - Slack || r_high > Most_Spread())
      return std::nullopt;
    const auto r_least = static_cast<Wide>(std::ceil(r_low - Slack));
    const std::optional<Correction> correction = Cheapest_Correction(
        over_ ? r_least : std::max<Wide>(0, r_least),
        static_cast<Wide>(std::floor(r_high + Slack)), divisor_, width_,
        target_);
    if (!correction) return std::nullopt;
    return Quotient_Cost(a, *correction);
  }

  // a with the bias that lifts its estimate above x / d where its
  // truncations may leave it low: then, if they lose less than one step of
  // the final shift, at most one high, which r >>> (width - 1) corrects in
  // a width that wraps, in place of a correction of several steps.
  std::optional<Approximation> Biased(const Approximation& a) const {
    if ((width_ != 32 && width_ != 64) || a.final_shift == 0 || a.bias != 0)
      return std::nullopt;
    const Estimate_Error e = Error_Before_Final_Shift(a);
    if (e.low < 1) return std::nullopt;
    Approximation biased = a;
    biased.bias = static_cast<std::uint64_t>(std::ceil(e.low));
    return Costed(std::move(biased));
  }

  // The quotient's cost: the approximation, then r = x - q * d and the
  // correction unless none is needed.
  int Quotient_Cost(const Approximation& a,
                    const Correction& correction) const {
    return a.cost + (correction.kind == Correction::Kind::None
                         ? 0
                         : remainder_cost_ + correction.cost);
  }

  // r = x - q * d on its own: generically the product's ops and the
  // subtraction.
  int Remainder_Cost() const {
    if (target_ == Target::Generic &&
        static_cast<int>(Signed_Digits(divisor_).size()) <= width_)
      return product_.ops + 1;
    Program program = Empty_Program(bits_, width_);
    Statement q;
    q.name = "q";
    Append_Node(q, Op::Input);
    program.statements.push_back(std::move(q));
    Append_Remainder(program, divisor_, product_, target_);
    return Program_Cost(program, 1, 2, target_);
  }

  // Every first sum and step sequence worth analysing, with its ops: for
  // q ~ x * 2^e' / d' / 2^extra, then q >> (e' + a - extra), each scale e'
  // and each part of the a powers of two taken before or after.
  void Generate() {
    const int period = Period_Up_To(odd_, 62);
    const int widest = Bit_Length(static_cast<std::uint64_t>(odd_)) - 1;
    for (int e = 0; e <= widest; ++e) {
      const std::vector<int> bits = Expansion(odd_, e, 64);
      for (int extra = 0; extra <= shift_; ++extra) {
        const int precision = bits_ - extra;
        Approximation a;
        a.final_shift = e + shift_ - extra;
        for (int length = period; length <= 62 && length <= precision + e + 4;
             length += period) {
          const std::uint64_t n = Leading(bits, length);
          for (const bool signed_digits : {true, false}) {
            a.q_terms = Terms_Of(n, length, extra, bits_, signed_digits);
            if (!a.q_terms.empty()) Extend(a, length, precision);
          }
          if (length / period <= 2 && period >= Least_Factored_Period)
            Factor(a, n, length, extra, true, precision);
        }
        for (int length = std::max(1, precision - 6);
             length <= 62 && length <= precision + e + 4; ++length) {
          for (std::uint64_t up = 0; up <= 1; ++up) {
            const std::uint64_t n = Leading(bits, length) + up;
            for (const bool signed_digits : {true, false}) {
              a.q_terms = Terms_Of(n, length, extra, bits_, signed_digits);
              if (!a.q_terms.empty()) Record(a);
            }
            if (e == widest && period > 62 - 4 &&
                std::abs(length - precision) <= 3)
              Factor(a, n, length, extra, false, precision);
          }
        }
      }
    }
  }

  // x * n / 2^length as a sum p followed by one step q = q +- (q >> u1)
  // [+- (q >> u2)], when that takes fewer signed digits than n itself:
  // p = n * 2^u / f for the step's factor f / 2^u, exactly when the pattern
  // is to be doubled afterwards (exact), else rounded either way.
  void Factor(Approximation a, std::uint64_t n, int length, int extra,
              bool exact, int precision) {
    const int weight = Signed_Weight(n);
    if (weight < 3) return;
    const int most = std::min(Most_Factor_Shift, bits_ - 1);
    // First the digit count of every factoring, then only the best few are
    // built: the digit count decides the ops. n 2^u / f is worked out in
    // 128 bits, so that long patterns factor too.
    struct Factoring {
      int digits;
      std::uint64_t p;
      const std::vector<int>* step;
    };
    std::vector<Factoring> found;
    for (const std::vector<int>& step : Factor_Steps()) {
      const int u = std::abs(step.back());
      if (u > most) break;
      std::uint64_t f = std::uint64_t{1} << u;
      for (const int shift : step) {
        const std::uint64_t term = std::uint64_t{1} << (u - std::abs(shift));
        f = shift > 0 ? f + term : f - term;
      }
      const Wide scaled = static_cast<Wide>(n) << u;
      const Wide below = scaled / f;
      if (exact && below * f != scaled) continue;
      for (Wide wide_p = below; wide_p <= below + (exact ? 0 : 1); ++wide_p) {
        if (wide_p >= (Wide{1} << 62)) continue;
        const auto p = static_cast<std::uint64_t>(wide_p);
        const int digits = Signed_Weight(p) + static_cast<int>(step.size());
        if (p == 0 || digits > weight) continue;
        found.push_back({digits, p, &step});
      }
    }
    // The fewest digits first: all within one of the fewest, and a dozen
    // at least, since one with few digits may still round too far to be
    // proven.
    std::stable_sort(found.begin(), found.end(),
                     [](const Factoring& x, const Factoring& y) {
                       return x.digits < y.digits;
                     });
    const int fewest = found.empty() ? 0 : found.front().digits;
    for (std::size_t i = 0; i < found.size(); ++i) {
      const Factoring& factoring = found[i];
      if (i >= Most_Factorings && factoring.digits > fewest + 1) break;
      for (const bool signed_digits : {true, false}) {
        a.q_terms = Terms_Of(factoring.p, length, extra, bits_, signed_digits);
        if (a.q_terms.empty()) continue;
        a.steps = {*factoring.step};
        if (exact)
          Extend(a, length, precision);
        else
          Record(a);
      }
    }
  }

  static constexpr int Most_Factor_Shift = 24;
  static constexpr std::size_t Most_Factorings = 12;
  // Shorter patterns are sparse enough as they are.
  static constexpr int Least_Factored_Period = 6;

  // Steps 1 +- 2^-u1 and 1 +- 2^-u1 +- 2^-u2, u1 < u2, by their largest
  // shift, made once.
  static const std::vector<std::vector<int>>& Factor_Steps() {
    static const std::vector<std::vector<int>> steps = [] {
      std::vector<std::vector<int>> all;
      for (int u = 1; u <= Most_Factor_Shift; ++u) {
        for (const int s : {u, -u}) {
          all.push_back({s});
          for (int u1 = 1; u1 < u; ++u1) {
            all.push_back({u1, s});
            all.push_back({-u1, s});
          }
        }
      }
      return all;
    }();
    return steps;
  }

  // Records a and every continuation by doubling (q + (q >> L)) or tripling
  // (q + (q >> L) + (q >> 2L)) of the covered pattern length L, until the
  // pattern covers the input.
  void Extend(Approximation a, int covered, int precision) {
    Record(a);
    if (covered > precision) return;
    for (const int times : {2, 3}) {
      if ((times - 1) * covered >= bits_) continue;
      Approximation next = a;
      std::vector<int> step;
      for (int i = 1; i < times; ++i) step.push_back(i * covered);
      next.steps.push_back(step);
      Extend(next, times * covered, precision);
    }
  }

  // Keeps a unless the same statements are already kept: different scales
  // and digit styles often give the same terms.
  void Record(Approximation a) {
    std::vector<int> key;
    for (const Term& term : a.q_terms) key.push_back(term.sign * term.shift);
    key.push_back(0);
    for (const std::vector<int>& step : a.steps) {
      key.insert(key.end(), step.begin(), step.end());
      key.push_back(-1);
    }
    key.push_back(a.final_shift);
    if (!recorded_.insert(std::move(key)).second) return;
    approximations_.push_back(Costed(std::move(a)));
  }

  // a with its ops and its cost on the target.
  Approximation Costed(Approximation a) const {
    a.ops = Approximation_Ops(a);
    a.cost = a.ops;
    if (target_ != Target::Generic) {
      Program program = Empty_Program(bits_, width_);
      Append_Approximation(program, a);
      a.cost = Program_Cost(program, 0, program.statements.size(), target_);
    }
    return a;
  }

  void Offer(Core_Program core) {
    const std::size_t end = core.program.statements.size();
    core.ops = Count_Ops(core.program, 0, core.quotient_end);
    core.remainder_ops = Count_Ops(core.program, core.quotient_end, end);
    core.cost = Program_Cost(core.program, 0, core.quotient_end, target_);
    core.remainder_cost =
        Program_Cost(core.program, core.quotient_end, end, target_);
    if (Better(core) && prove_(core)) best_ = std::move(core);
  }

  // The lower cost on the target; between equal estimates, the fewer
  // operations, which the chip's compiler is the likelier to turn into
  // fewer instructions.
  bool Better(const Core_Program& core) const {
    if (!best_) return !below_ || core.cost < *below_;
    if (core.cost != best_->cost) return core.cost < best_->cost;
    if (core.remainder_cost != best_->remainder_cost)
      return core.remainder_cost < best_->remainder_cost;
    if (core.ops != best_->ops) return core.ops < best_->ops;
    return core.remainder_ops < best_->remainder_ops;
  }

  // Small quotients: q = (x > d - 1) + (x > 2d - 1) + ...
  void Try_Comparisons_Of_X() {
    const Wide most_quotient = largest_ / divisor_;
    if (most_quotient > 2 * Most_Comparisons) return;
    Core_Program core{Empty_Program(bits_, width_), 1};
    Statement statement;
    statement.name = "q";
    const std::int32_t x = Append_Node(statement, Op::Input);
    std::int32_t sum = -1;
    for (std::uint64_t j = 1; j <= static_cast<std::uint64_t>(most_quotient);
         ++j) {
      const std::int32_t above =
          Append_Node(statement, Op::Greater, x, -1, j * divisor_ - 1);
      sum = sum < 0 ? above : Append_Node(statement, Op::Add, sum, above);
    }
    core.program.statements.push_back(std::move(statement));
    Core_Program selected = core;
    Append_Remainder(core.program, divisor_, product_, target_);
    Offer(std::move(core));
    if (most_quotient == 1) {
      Append_Selected_Remainder(selected.program, divisor_);
      Offer(std::move(selected));
    }
  }

  // a, unless its floating-point estimate shows it cannot win.
  void Try_Estimated(const Approximation& a) {
    const std::optional<int> estimate = Estimated_Cost(a);
    if (!estimate || Dearer(*estimate)) return;
    Try_Bound(a);
  }

  // The range of r = x - q d that one case over every input shows, as a
  // first bound: r's statement's, or, where the estimate may be high and
  // r's value wraps, worked out from q's form.
  void Try_Bound(const Approximation& a) {
    const Program program = Approximate_Remainder(a);
    Affine_Analysis analysis(program, Input_Case{0, 0, largest_});
    std::vector<Form> forms;
    std::optional<Form> q;  // the estimate's form
    for (std::size_t s = 0; s < program.statements.size(); ++s) {
      if (!q && program.statements[s].name != "q") q = forms.back();
      Form form;
      const bool shown = analysis.Statement(s, forms, &form) == Outcome::Shown &&
                         !form.modular && !form.wrapped;
      if (!shown && !(over_ && q)) return;
      if (!shown) break;
      forms.push_back(std::move(form));
    }
    const std::optional<Bounds> bounds =
        forms.size() == program.statements.size()
            ? analysis.Range(forms.back())
            : analysis.Range(Affine_Analysis::Combine(
                  analysis.Input(), analysis.Times(*q, divisor_), true));
    if (bounds) Try_Range(a, bounds->first, bounds->second);
  }

  // Offers a with the correction that [r_min, r_max] needs, unless it is
  // wrong at a start of a run of equal quotient, which no sample of
  // Try_Sampled need hold but a quotient one too low is first caught at:
  // no proof is spent on such a candidate.
  void Try_Range(const Approximation& a, Wide r_min, Wide r_max) {
    // The first pass tries estimates that are never high, the second
    // those that may be: none twice.
    if (over_ ? r_min >= 0 && a.bias == 0 : r_min < 0) return;
    const std::optional<Correction> correction =
        Cheapest_Correction(r_min, r_max, divisor_, width_, target_);
    if (!correction) return;
    if (Dearer(Quotient_Cost(a, *correction))) return;
    Core_Program core = Candidate(a, *correction);
    if (Check_Division(core.program, core.quotient_end - 1,
                       core.program.statements.size() - 1, divisor_,
                       &run_starts_))
      Offer(std::move(core));
  }

  // The whole core program from an approximation and its correction.
  Core_Program Candidate(const Approximation& approximation,
                         const Correction& correction) const {
    Core_Program core{Empty_Program(bits_, width_)};
    Append_Approximation(core.program, approximation);
    // An estimate t below the quotient leaves r0 in [t d, t d + d - 1]:
    // comparisons (r0 > d - 1) + ... + (r0 > c d - 1) repair every t up to
    // c, a scaled correction the t whose whole run of r0 it covers.
    core.estimate = core.program.statements.size() - 1;
    const Wide d = divisor_;
    if (correction.kind == Correction::Kind::None) core.most_short = 0;
    if (correction.kind == Correction::Kind::Over) {
      core.least_short = -1;
      core.most_short = 0;
    }
    if (correction.kind == Correction::Kind::Compare) core.most_short = correction.comparisons;
    if (correction.kind == Correction::Kind::Scaled) {
      // The runs (r0 * m + c) >> k gets right, from r0 = 0 up: it was
      // built for the range of r0 a sample or a bound showed, and is often
      // right beyond.
      auto right_on_run = [&](Wide t) {
        for (Wide r = t * d; r < t * d + d; ++r) {
          const Wide scaled = r * static_cast<Wide>(correction.m) + correction.c;
          if (scaled < 0 || (scaled >> correction.k) != t) return false;
        }
        return true;
      };
      int runs = 0;
      while (runs <= Most_Scaled_Runs && d * (runs + 1) <= Most_Tried_Remainder &&
             right_on_run(runs))
        ++runs;
      core.most_short = runs - 1;
    }
    if (correction.kind != Correction::Kind::None) {
      Append_Remainder(core.program, divisor_, product_, target_);
      Append_Correction(core.program, correction, divisor_);
    }
    core.quotient_end = core.program.statements.size();
    Append_Remainder(core.program, divisor_, product_, target_);
    return core;
  }

  // Candidates cheaper than the best so far on a sample of inputs,
  // cheapest first, each with the correction its sampled range needs. The
  // ops a sample allows never exceed those of the true range, so the first
  // candidate whose sampled ops reach the best ends the search; the proof
  // decides the rest.
  void Try_Sampled() {
    const auto largest = static_cast<std::uint64_t>(largest_);
    const std::vector<std::uint64_t> glance =
        Sample_Inputs(divisor_, largest, Glance_Samples);
    const std::vector<std::uint64_t> screen =
        Sample_Inputs(divisor_, largest, Screen_Samples);
    std::vector<Promise> promising;
    for (std::size_t i = 0; i < approximations_.size(); ++i) {
      const Approximation& a = approximations_[i];
      if (Not_Cheaper(a.cost)) break;
      const double x_spread = X_Spread(a);
      if (x_spread > Most_Spread() ||
          (x_spread >= static_cast<double>(divisor_) &&
           Not_Cheaper(a.cost + remainder_cost_ + least_correction_cost_)))
        continue;
      const Program program = Approximate_Remainder(a);
      std::optional<Promise> promise = Sampled(a, i, program, glance);
      if (!promise || Not_Cheaper(promise->cost)) continue;
      promise = Sampled(a, i, program, screen);
      if (promise && !Not_Cheaper(promise->cost)) promising.push_back(*promise);
    }
    std::stable_sort(promising.begin(), promising.end());
    int attempts = 0;
    for (const Promise& promise : promising) {
      if (Not_Cheaper(promise.cost) || attempts == Most_Proof_Attempts) break;
      // A candidate the run starts reject still counts: the attempts
      // bound the time the search spends past its first proven program.
      ++attempts;
      Try_Range(approximations_[promise.index], promise.r_min, promise.r_max);
    }
  }

  // a's statements, then r = x - q * d.
  Program Approximate_Remainder(const Approximation& a) const {
    Program program = Empty_Program(bits_, width_);
    Append_Approximation(program, a);
    Append_Remainder(program, divisor_, product_, target_);
    return program;
  }

  double X_Spread(const Approximation& a) const {
    return std::abs(1 - static_cast<double>(divisor_) * X_Coefficient(a)) *
           static_cast<double>(largest_);
  }

  static constexpr int Most_Proof_Attempts = 6;
  // How far a scaled correction is followed for a proof by run ends.
  static constexpr int Most_Scaled_Runs = 8;
  static constexpr Wide Most_Tried_Remainder = Wide{1} << 20;

  // The least a correction of q by one can cost: one comparison and its
  // addition, two operations generically.
  int Least_Correction_Cost() const {
    Correction one;
    one.kind = Correction::Kind::Compare;
    one.comparisons = 1;
    one.ops = 2;
    return Correction_Cost(one, divisor_, width_, target_);
  }

  // A candidate's quotient cost if r kept to its range over a sample of
  // inputs, and that range.
  struct Promise {
    int cost;
    std::size_t index;
    Wide r_min, r_max;
    bool operator<(const Promise& other) const { return cost < other.cost; }
  };

  std::optional<Promise> Sampled(const Approximation& a, std::size_t index,
                                 const Program& program,
                                 const std::vector<std::uint64_t>& inputs) {
    const auto range =
        Sampled_Range(program, program.statements.size() - 1, inputs);
    if (!range) return std::nullopt;
    const std::optional<Correction> correction = Cheapest_Correction(
        range->first, range->second, divisor_, width_, target_);
    if (!correction) return std::nullopt;
    return Promise{Quotient_Cost(a, *correction), index, range->first,
                   range->second};
  }

  std::uint64_t divisor_;
  int bits_;
  int width_;
  Wide largest_;
  Target target_;
  const Core_Prover& prove_;
  std::uint64_t odd_ = divisor_;
  int shift_ = 0;
  Shift_Add_Plan product_;  // q * d in every r = x - q * d
  int remainder_cost_ = 0;
  int least_correction_cost_ = 0;
  std::vector<std::uint64_t> run_starts_;  // that every candidate must pass
  std::vector<Approximation> approximations_;
  std::set<std::vector<int>> recorded_;
  std::optional<Core_Program> best_;
  std::optional<int> below_;  // the cost every program found must stay below
  bool over_ = false;  // estimates that may be one high are tried
  std::optional<Core_Program> below_over_;
};

}  // namespace

Core_Program Search_Core(const Core_Frame& frame, const Core_Prover& prove,
                         std::optional<Core_Program>* below_over) {
  Search search(frame, prove);
  Core_Program best = *search.Run();
  if (below_over) *below_over = search.Below_Over();
  return best;
}

std::optional<Core_Program> Search_Core_Below(const Core_Frame& frame,
                                              const Core_Prover& prove,
                                              int below) {
  return Search(frame, prove, below).Run();
}

}  // namespace shiftdiv
