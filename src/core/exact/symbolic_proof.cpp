#include "core/exact/symbolic_proof.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/exact/affine_form.h"
#include "core/exact/correction_check.h"
#include "core/exact/monotone_quotient.h"

namespace shiftdiv {

namespace {

thread_local std::size_t last_cases = 0;
thread_local bool last_unsettled = false;

class Case_Prover {
 public:
  // With `bounds` set, every shown case widens the largest values so far.
  Case_Prover(const Program& program, const Division_Layout& layout,
              std::uint64_t divisor, bool bounds = false)
      : program_(program), layout_(layout), divisor_(divisor),
        in_range_(program.statements_in_range) {
    if (bounds) largest_.assign(program.statements.size(), 0);
    const std::vector<Node>& nodes =
        program.statements[layout.quotient].nodes;
    if (const auto parts = Correction_Shape(nodes)) {
      parts_ = parts;
      check_.emplace(program, layout.quotient, *parts, divisor);
    } else if (!layout.floored) {
      monotone_.emplace(program, layout, divisor);
      if (!monotone_->Applies()) monotone_.reset();
    }
  }

  // Whether the last Undecided case wants a narrower interval rather than
  // more fixed low bits.
  bool Wants_Interval() const { return wants_interval_; }

  // The largest value of each statement over the cases shown so far.
  const std::vector<Wide>& Largest() const { return largest_; }

  Outcome Analyse(const Input_Case& input) {
    wants_interval_ = true;
    Affine_Analysis analysis(program_, input);
    const std::size_t count = program_.statements.size();
    const bool negative =
        program_.input_signed &&
        input.base >= Power_Of_Two_Wide(program_.width - 1);
    std::vector<Form> forms;
    forms.reserve(count);
    const Wide top = Power_Of_Two_Wide(program_.width) - 1;
    for (std::size_t s = 0; s < count; ++s) {
      const bool after_dividend =
          layout_.dividend == Division_Layout::From_Input || s > layout_.dividend;
      if (layout_.quotient_given && after_dividend && s < layout_.quotient) {
        forms.push_back(analysis.Fresh(Symbol_Kind::Quotient, 0, top));
        continue;
      }
      if (s == layout_.quotient) {
        Form quotient;
        const Outcome outcome =
            Quotient(analysis, forms, input, negative, &quotient);
        if (outcome != Outcome::Shown) return outcome;
        wants_interval_ = true;
        forms.push_back(std::move(quotient));
        continue;
      }
      Form f;
      const Outcome outcome = analysis.Statement(s, forms, &f);
      if (outcome != Outcome::Shown) {
        wants_interval_ = analysis.Needs_Narrower_Interval();
        return outcome;
      }
      // A statement may wrap only where the program allows it. The box
      // bounds a result loosely (r = x - d Q with x and Q free), so a
      // result whose form still holds its exact value is settled below,
      // by being equal to the result wanted, which is in range.
      const bool result = s + 1 == layout_.quotient_end || s + 1 == count;
      if (in_range_ && f.wrapped && !(result && f.modular))
        return Outcome::Undecided;
      forms.push_back(std::move(f));
    }
    const Form& q = forms[layout_.quotient_end - 1];
    const Form& Q = forms[layout_.quotient];
    const Form wanted_q =
        negative && !layout_.floored
            ? Affine_Analysis::Combine(analysis.Constant(0), Q, true)
            : Q;
    const Form wanted_r = Affine_Analysis::Combine(
        analysis.Input(), analysis.Times(q, divisor_), true);
    auto same = [&](const Form& value, const Form& wanted) {
      return in_range_ ? analysis.Same(value, wanted)
                       : analysis.Same_Modulo(value, wanted);
    };
    if (!same(q, wanted_q) || !same(forms.back(), wanted_r))
      return Outcome::Failed;
    Widen_Largest(analysis, forms);
    return Outcome::Shown;
  }

 private:
  // On a shown case: each statement's value lies in its form's range,
  // unless it wrapped or is known only modulo 2^width. For unsigned x the
  // remainder, shown equal to n - d Q, is n mod d.
  void Widen_Largest(const Affine_Analysis& analysis,
                     const std::vector<Form>& forms) {
    if (largest_.empty()) return;
    const Wide top = Power_Of_Two_Wide(program_.width) - 1;
    for (std::size_t s = 0; s < forms.size(); ++s) {
      Wide most = top;
      if (!forms[s].modular && !forms[s].wrapped) {
        if (const std::optional<Bounds> range = analysis.Range(forms[s]))
          most = std::min(top, range->second);
      }
      if (s + 1 == forms.size() && !program_.input_signed)
        most = std::min(most, static_cast<Wide>(divisor_) - 1);
      largest_[s] = std::max(largest_[s], most);
    }
  }

  // The quotient statement shown to be floor(n / d), as a fresh symbol.
  Outcome Quotient(Affine_Analysis& analysis, const std::vector<Form>& forms,
                   const Input_Case& input, bool negative, Form* out) {
    if (layout_.floored) return Floored_Quotient(analysis, forms, negative, out);
    // |x| as a form: for a negative x, 2^width - x of its pattern.
    const Form x = analysis.Input();
    const Form magnitude =
        negative ? Affine_Analysis::Combine(
                       analysis.Constant(Power_Of_Two_Wide(program_.width)), x,
                       true)
                 : x;
    const Form n = layout_.dividend == Division_Layout::From_Input
                       ? magnitude
                       : forms[layout_.dividend];
    const Form& signed_x = magnitude;
    if (n.modular || !analysis.Same_Modulo(n, signed_x))
      return Outcome::Failed;
    const std::optional<Bounds> n_range = analysis.Range(n);
    if (!n_range || n_range->first < 0) return Outcome::Failed;
    if (layout_.quotient_given) {
    } else if (parts_) {
      const Form wanted = Affine_Analysis::Combine(
          n, analysis.Times(forms[parts_->q_statement], divisor_), true);
      if (parts_->r_statement >= forms.size()) return Outcome::Failed;
      const Form& r_form = forms[parts_->r_statement];
      if (!analysis.Same_Modulo(r_form, wanted)) return Outcome::Failed;
      // r's statement holds n - d q modulo 2^width. A correction that
      // reads r's sign takes r where that lies within half the range of
      // 0, negative or not (its pattern is then known); any other, where
      // r's value is n - d q itself and not negative. A remainder that
      // wrapped on this case may not wrap on a smaller one.
      const bool sign = check_->Reads_Sign() && !in_range_;
      const std::optional<Bounds> r = analysis.Range(sign ? wanted : r_form);
      if (!r) return Outcome::Failed;
      const Wide half = Power_Of_Two_Wide(program_.width - 1);
      if (sign ? r->first < -half || r->second >= half
               : !analysis.Same(r_form, wanted))
        return Outcome::Undecided;
      if ((!sign && r->first < 0) || !check_->Holds_On(r->first, r->second)) {
        wants_interval_ = false;
        return Outcome::Undecided;
      }
    } else {
      Form q;
      const Outcome outcome = analysis.Statement(layout_.quotient, forms, &q);
      if (outcome != Outcome::Shown) {
        wants_interval_ = analysis.Needs_Narrower_Interval();
        return outcome;
      }
      const std::optional<Bounds> r = analysis.Range(
          Affine_Analysis::Combine(n, analysis.Times(q, divisor_), true));
      if (!r) return Outcome::Failed;
      if (r->first < 0 || r->second >= static_cast<Wide>(divisor_)) {
        const std::optional<bool> right =
            Monotone_Right(forms, q, input, negative);
        if (!right) {
          wants_interval_ = false;
          return Outcome::Undecided;
        }
        if (!*right) return Outcome::Failed;
      }
    }
    const Wide d = divisor_;
    *out = analysis.Fresh(Symbol_Kind::Quotient, n_range->first / d,
                          n_range->second / d);
    return Outcome::Shown;
  }

  // f's value read as a two's complement width-bit integer, where the case
  // fixes its top bit; a narrower interval of x may fix it, or keep a
  // value that wrapped from wrapping.
  Outcome Signed_Value(const Affine_Analysis& analysis, const Form& f,
                       Form* out) {
    wants_interval_ = true;
    if (f.modular) return Outcome::Undecided;
    const std::optional<Bounds> range = analysis.Range(f);
    if (!range) return Outcome::Failed;
    const Wide half = Power_Of_Two_Wide(program_.width - 1);
    if (range->first >= 0 && range->second < half) {
      *out = f;
    } else if (range->first >= half && range->second < 2 * half) {
      *out = Affine_Analysis::Combine(f, analysis.Constant(2 * half), true);
    } else {
      return Outcome::Undecided;
    }
    return Outcome::Shown;
  }

  // floor(n / d) rounds down at both signs, so C's x / d, which rounds
  // toward zero, is floor((x + d - 1) / d) for a negative x. The dividend
  // must hold that n, the estimate's remainder n - d q0 (both read as
  // two's complement) must lie where the correction is right, or, without
  // a correction, the quotient's remainder in [0, d).
  Outcome Floored_Quotient(Affine_Analysis& analysis,
                           const std::vector<Form>& forms, bool negative,
                           Form* out) {
    const Wide d = divisor_;
    if (layout_.dividend == Division_Layout::From_Input) return Outcome::Failed;
    const Form x = analysis.Input();
    const Form wanted_n =
        negative ? Affine_Analysis::Combine(x, analysis.Constant(d - 1), false)
                 : x;
    const Form& stored_n = forms[layout_.dividend];
    if (!analysis.Same_Modulo(stored_n, wanted_n)) return Outcome::Failed;
    Form n;
    Outcome outcome = Signed_Value(analysis, stored_n, &n);
    if (outcome != Outcome::Shown) return outcome;
    const std::optional<Bounds> n_range = analysis.Range(n);
    if (!n_range) return Outcome::Failed;
    Form q;
    if (layout_.quotient_given) {
    } else if (parts_) {
      if (parts_->r_statement >= forms.size()) return Outcome::Failed;
      outcome = Signed_Value(analysis, forms[parts_->q_statement], &q);
    } else {
      Form stored_q;
      outcome = analysis.Statement(layout_.quotient, forms, &stored_q);
      if (outcome != Outcome::Shown) {
        wants_interval_ = analysis.Needs_Narrower_Interval();
        return outcome;
      }
      outcome = Signed_Value(analysis, stored_q, &q);
    }
    if (!layout_.quotient_given) {
      if (outcome != Outcome::Shown) return outcome;
      const Form remainder =
          Affine_Analysis::Combine(n, analysis.Times(q, divisor_), true);
      if (parts_) {
        const Form& r_form = forms[parts_->r_statement];
        // A remainder that wrapped on this case may not on one with more
        // low bits fixed, whose truncations are exact.
        if (!analysis.Same(r_form, remainder)) {
          wants_interval_ = false;
          return analysis.Same_Modulo(r_form, remainder) ? Outcome::Undecided
                                                         : Outcome::Failed;
        }
      }
      const std::optional<Bounds> r = analysis.Range(remainder);
      if (!r) return Outcome::Failed;
      if (r->first < 0 || (parts_ ? !check_->Holds_On(0, r->second)
                                  : r->second >= d)) {
        wants_interval_ = false;
        return Outcome::Undecided;
      }
    }
    const auto floor_by_d = [d](Wide v) {
      return v >= 0 ? v / d : -((-v + d - 1) / d);
    };
    *out = analysis.Fresh(Symbol_Kind::Quotient, floor_by_d(n_range->first),
                          floor_by_d(n_range->second));
    if (n_range->second < 0)
      *out = Affine_Analysis::Combine(
          *out, analysis.Constant(Power_Of_Two_Wide(program_.width)), false);
    return Outcome::Shown;
  }

  // Whether a quotient without a correction is floor(n / d) on an interval
  // case, from its values where floor(n / d) steps; nullopt where that
  // does not apply or the case holds too many steps.
  std::optional<bool> Monotone_Right(const std::vector<Form>& forms,
                                     const Form& q, const Input_Case& input,
                                     bool negative) const {
    if (!monotone_ || input.step_bits != 0 || q.modular || q.wrapped)
      return std::nullopt;
    for (std::size_t s = monotone_->First(); s < layout_.quotient; ++s) {
      if (forms[s].modular || forms[s].wrapped) return std::nullopt;
    }
    const Wide top = Power_Of_Two_Wide(program_.width);
    const Wide first = input.base, last = input.base + input.span;
    return negative ? monotone_->Right_On(top - last, top - first, true)
                    : monotone_->Right_On(first, last, false);
  }

  const Program& program_;
  Division_Layout layout_;
  std::uint64_t divisor_;
  std::optional<Correction_Parts> parts_;
  std::optional<Monotone_Quotient> monotone_;
  std::optional<Correction_Check> check_;
  bool wants_interval_ = true;
  // Code computes such a program in a wider type, where a statement that
  // wraps modulo 2^width would keep other high bits: none may wrap.
  bool in_range_;
  std::vector<Wide> largest_;  // empty unless bounds are collected
};

// Below this many fixed low bits a case is split by its next low bit, which
// makes the early truncations exact; past it, by halving its interval.
constexpr int Low_Split_Bits = 16;

// The cases a case splits into: by its next low bit, or its interval
// halved.
void Split(const Input_Case& input, bool by_low_bit,
           std::vector<Input_Case>& pending) {
  const Wide step = Power_Of_Two_Wide(input.step_bits);
  if (by_low_bit && input.step_bits < Low_Split_Bits) {
    pending.push_back({input.base + step, input.step_bits + 1,
                       (input.span - 1) / 2});
    pending.push_back({input.base, input.step_bits + 1, input.span / 2});
  } else {
    const Wide half = input.span / 2;
    pending.push_back({input.base + step * (half + 1), input.step_bits,
                       input.span - half - 1});
    pending.push_back({input.base, input.step_bits, half});
  }
}

// Below this many cases a proof runs on the caller's thread alone.
constexpr std::size_t Cases_Before_Threads = 512;

// The cases worked off depth first by every hardware thread, each with
// its own prover, until all are shown, one fails or the budget is spent.
class Parallel_Proof {
 public:
  Parallel_Proof(const Program& program, const Division_Layout& layout,
                 std::uint64_t divisor, std::size_t budget,
                 std::vector<Input_Case> pending, std::size_t done,
                 std::vector<Wide> largest)
      : program_(program), layout_(layout), divisor_(divisor),
        budget_(budget), largest_(std::move(largest)),
        pending_(std::move(pending)), start_cases_(done), cases_(done) {}

  bool Run() {
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < threads; ++t)
      helpers.emplace_back([this] { Work(); });
    Work();
    for (std::thread& helper : helpers) helper.join();
    // How far the threads got before they saw a failure depends on their
    // timing, and the search's budget must not: a failed proof charges
    // only the cases it had analysed before the threads started.
    if (failed_) cases_ = start_cases_;
    return !failed_;
  }

  std::size_t Cases() const { return cases_; }
  // The largest values over every case, when collected.
  const std::vector<Wide>& Largest() const { return largest_; }

 private:
  void Work() {
    Case_Prover prover(program_, layout_, divisor_, !largest_.empty());
    std::vector<Input_Case> children;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      while (pending_.empty() && busy_ > 0 && !failed_) idle_.wait(lock);
      if (pending_.empty() || failed_) break;
      const Input_Case input = pending_.back();
      pending_.pop_back();
      if (++cases_ > budget_) {
        failed_ = true;
        break;
      }
      ++busy_;
      lock.unlock();
      children.clear();
      const Outcome outcome = prover.Analyse(input);
      bool fails = false;
      if (outcome == Outcome::Undecided && input.span > 0) {
        Split(input, !prover.Wants_Interval(), children);
      } else if (outcome != Outcome::Shown) {
        fails = true;
      }
      lock.lock();
      --busy_;
      failed_ = failed_ || fails;
      pending_.insert(pending_.end(), children.begin(), children.end());
      idle_.notify_all();
    }
    for (std::size_t s = 0; s < largest_.size(); ++s)
      largest_[s] = std::max(largest_[s], prover.Largest()[s]);
    idle_.notify_all();
  }

  const Program& program_;
  Division_Layout layout_;
  std::uint64_t divisor_;
  std::size_t budget_;
  std::vector<Wide> largest_;  // guarded by mutex_ once threads run
  std::mutex mutex_;
  std::condition_variable idle_;
  std::vector<Input_Case> pending_;
  const std::size_t start_cases_;
  std::size_t cases_;
  unsigned busy_ = 0;
  bool failed_ = false;
};

}  // namespace

std::size_t Last_Proof_Cases() { return last_cases; }
bool Last_Proof_Unsettled() { return last_unsettled; }

namespace {

void Store_Largest(const std::vector<Wide>& found,
                   std::vector<std::uint64_t>* largest) {
  if (!largest) return;
  largest->clear();
  for (const Wide most : found)
    largest->push_back(static_cast<std::uint64_t>(most));
}

}  // namespace

bool Prove_Symbolically(const Program& program, const Division_Layout& layout,
                        std::uint64_t divisor, std::size_t budget,
                        std::vector<std::uint64_t>* largest) {
  last_cases = 0;
  last_unsettled = false;
  const std::size_t count = program.statements.size();
  if (divisor < 1 || program.width < 1 || program.width > 64 ||
      program.input_bits < 1 || program.input_bits > program.width ||
      layout.quotient_end == 0 || layout.quotient >= layout.quotient_end ||
      layout.quotient_end >= count ||
      (layout.dividend != Division_Layout::From_Input &&
       layout.dividend >= layout.quotient))
    return false;
  Case_Prover prover(program, layout, divisor, largest != nullptr);
  std::vector<Input_Case> pending;
  if (program.input_signed) {
    const Wide half = Power_Of_Two_Wide(program.input_bits - 1);
    pending.push_back({Power_Of_Two_Wide(program.width) - half, 0, half - 1});
    pending.push_back({0, 0, half - 1});
  } else {
    pending.push_back({0, 0, Power_Of_Two_Wide(program.input_bits) - 1});
  }
  // Most proofs take a handful of cases: those never start a thread.
  while (!pending.empty()) {
    if (last_cases == Cases_Before_Threads) {
      Parallel_Proof proof(program, layout, divisor, budget,
                           std::move(pending), last_cases, prover.Largest());
      const bool shown = proof.Run();
      last_cases = proof.Cases();
      last_unsettled = !shown;
      if (shown) Store_Largest(proof.Largest(), largest);
      return shown;
    }
    const Input_Case input = pending.back();
    pending.pop_back();
    if (++last_cases > budget) {
      last_unsettled = true;
      return false;
    }
    const Outcome outcome = prover.Analyse(input);
    if (outcome == Outcome::Shown) continue;
    if (outcome == Outcome::Failed || input.span == 0) return false;
    Split(input, !prover.Wants_Interval(), pending);
  }
  Store_Largest(prover.Largest(), largest);
  return true;
}

}  // namespace shiftdiv
