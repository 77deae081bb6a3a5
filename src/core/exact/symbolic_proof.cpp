#include "core/exact/symbolic_proof.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/exact/affine_form.h"
#include "core/exact/monotone_quotient.h"

namespace shiftdiv {

namespace {

thread_local std::size_t last_cases = 0;

// Nodes of a statement that the given node depends on, itself included.
std::vector<char> Subtree(const std::vector<Node>& nodes, std::int32_t root) {
  std::vector<char> in(nodes.size(), 0);
  in[root] = 1;
  for (std::int32_t i = root; i >= 0; --i) {
    if (!in[i]) continue;
    if (nodes[i].a >= 0) in[nodes[i].a] = 1;
    if (nodes[i].b >= 0) in[nodes[i].b] = 1;
  }
  return in;
}

// Statement f is q + h(r): every node is the final addition, the reading of
// q, or part of h, which reads nothing but one statement r and constants.
struct Correction_Parts {
  std::int32_t h_root;
  std::size_t q_statement, r_statement;
};

std::optional<Correction_Parts> Correction_Shape(
    const std::vector<Node>& nodes) {
  const Node& sum = nodes.back();
  if (sum.op != Op::Add || nodes.size() < 3) return std::nullopt;
  for (const auto& [q_node, h_root] :
       {std::pair{sum.a, sum.b}, std::pair{sum.b, sum.a}}) {
    if (nodes[q_node].op != Op::Value) continue;
    const std::vector<char> in = Subtree(nodes, h_root);
    std::optional<std::size_t> r_statement;
    bool clean = true;
    for (std::size_t i = 0; i + 1 < nodes.size() && clean; ++i) {
      if (!in[i]) {
        clean = static_cast<std::int32_t>(i) == q_node;
        continue;
      }
      if (nodes[i].op == Op::Input) clean = false;
      if (nodes[i].op != Op::Value) continue;
      if (r_statement && *r_statement != nodes[i].imm) clean = false;
      r_statement = nodes[i].imm;
    }
    if (clean && r_statement && *r_statement != nodes[q_node].imm)
      return Correction_Parts{h_root, nodes[q_node].imm, *r_statement};
  }
  return std::nullopt;
}

// Whether h never decreases as r's pattern grows: built from r and
// constants by shifts (>>> too: its result's pattern grows with its
// operand's), comparisons, sums and the subtraction of a constant.
bool Nondecreasing(const std::vector<Node>& nodes, std::int32_t root) {
  const Node& n = nodes[root];
  switch (n.op) {
    case Op::Value:
    case Op::Const: return true;
    case Op::Shr:
    case Op::Sar:
    case Op::Shl:
    case Op::Greater: return Nondecreasing(nodes, n.a);
    case Op::Add: return Nondecreasing(nodes, n.a) && Nondecreasing(nodes, n.b);
    case Op::Sub:
      return nodes[n.b].op == Op::Const && Nondecreasing(nodes, n.a);
    default: return false;
  }
}

constexpr Wide Most_Enumerated_Remainders = Wide{1} << 20;

// Whether h(r) = floor(r / d) for every r in [L, R], learnt lazily: a
// nondecreasing h needs checking only at the ends of each run of equal
// floor(r / d), any other h at every r. A negative r is read by h as its
// pattern r + 2^width, which grows with r on each side of 0 (no run
// crosses 0), and h(r) must be floor(r / d) modulo 2^width.
class Correction_Check {
 public:
  Correction_Check(const Program& program, std::size_t statement,
                   const Correction_Parts& parts, std::uint64_t divisor)
      : program_(program), statement_(statement), parts_(parts),
        divisor_(divisor),
        monotone_(Nondecreasing(program.statements[statement].nodes,
                                parts.h_root)),
        values_(statement, 0) {
    const std::vector<Node>& nodes = program.statements[statement].nodes;
    const std::vector<char> in = Subtree(nodes, parts.h_root);
    for (std::size_t i = 0; i < nodes.size(); ++i)
      reads_sign_ = reads_sign_ || (in[i] && nodes[i].op == Op::Sar);
  }

  // True when shown on [L, R]; false when h is wrong at some r there or r
  // is beyond what is checked.
  bool Holds_On(Wide L, Wide R) {
    if (R >= 0 && !Holds_Up_To(R)) return false;
    while (shown_low_ > L && !broken_low_) {
      const Wide next = shown_low_ - 1;
      if (monotone_) {
        // The run of floor(r / d) = j < 0 that next ends or lies in.
        const Wide j = -((-next + divisor_ - 1) / divisor_);
        const Wide first = j * divisor_;
        if (-j > Most_Enumerated_Remainders) return false;
        broken_low_ = !Right_At(next) || !Right_At(first);
        if (!broken_low_) shown_low_ = first;
      } else {
        if (-next > Most_Enumerated_Remainders) return false;
        broken_low_ = !Right_At(next);
        if (!broken_low_) shown_low_ = next;
      }
    }
    return shown_low_ <= L;
  }

  // Whether h reads r's sign, r >>> k: only such an h can be right for a
  // negative r, whose pattern lies above every remainder's.
  bool Reads_Sign() const { return reads_sign_; }

 private:
  // True when shown up to R; false when h is wrong at some r <= R or R is
  // beyond what is checked.
  bool Holds_Up_To(Wide R) {
    while (shown_ < R && !broken_) {
      const Wide next = shown_ + 1;
      if (monotone_) {
        // The run of floor(r / d) = j that next starts or lies in.
        const Wide j = next / divisor_;
        const Wide last = (j + 1) * divisor_ - 1;
        if (j > Most_Enumerated_Remainders) return false;
        broken_ = !Right_At(next) || !Right_At(last);
        if (!broken_) shown_ = last;
      } else {
        if (next > Most_Enumerated_Remainders) return false;
        broken_ = !Right_At(next);
        if (!broken_) shown_ = next;
      }
    }
    return shown_ >= R;
  }

  bool Right_At(Wide r) {
    const Wide words = Power_Of_Two_Wide(program_.width);
    if (r >= words || r < -words / 2) return false;
    const auto pattern = [words](Wide v) {
      return static_cast<std::uint64_t>(v < 0 ? v + words : v);
    };
    values_[parts_.r_statement] = pattern(r);
    const Wide j = r >= 0 ? r / divisor_ : -((-r + divisor_ - 1) / divisor_);
    std::uint64_t h = 0;
    return Evaluate_Node(program_, statement_, parts_.h_root, 0, values_, &h) &&
           h == pattern(j);
  }

  const Program& program_;
  std::size_t statement_;
  Correction_Parts parts_;
  Wide divisor_;
  bool monotone_;
  std::vector<std::uint64_t> values_;
  Wide shown_ = -1;     // shown on [0, shown_]
  Wide shown_low_ = 0;  // and on [shown_low_, -1]
  bool broken_ = false, broken_low_ = false;  // wrong just past them
  bool reads_sign_ = false;
};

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
      if (shown) Store_Largest(proof.Largest(), largest);
      return shown;
    }
    const Input_Case input = pending.back();
    pending.pop_back();
    if (++last_cases > budget) return false;
    const Outcome outcome = prover.Analyse(input);
    if (outcome == Outcome::Shown) continue;
    if (outcome == Outcome::Failed || input.span == 0) return false;
    Split(input, !prover.Wants_Interval(), pending);
  }
  Store_Largest(prover.Largest(), largest);
  return true;
}

}  // namespace shiftdiv
