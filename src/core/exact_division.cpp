#include "core/exact_division.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bitset>
#include <cmath>
#include <limits>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "core/signed_digits.h"

namespace shiftdiv {

namespace {

// ---------------------------------------------------------------------------
// Exact dyadic rationals for the bound proof.

// n / 2^256, n a 320-bit two's complement integer, low limb first. Every
// coefficient the proof meets is a dyadic rational well inside this, so the
// arithmetic is exact; anything that would round or overflow clears ok, and
// a proof that meets a cleared ok fails.
class Fixed {
 public:
  static constexpr int Limbs = 5;  // the low four hold the fraction

  static Fixed Integer(std::int64_t v) {
    Fixed f;
    f.limb_[Limbs - 1] = static_cast<std::uint64_t>(v);
    return f;
  }

  bool Ok() const { return ok_; }
  bool Negative() const { return (limb_[Limbs - 1] >> 63) != 0; }
  bool Zero() const {
    return std::all_of(limb_.begin(), limb_.end(),
                       [](std::uint64_t w) { return w == 0; });
  }

  friend Fixed operator+(const Fixed& a, const Fixed& b) {
    Fixed sum;
    std::uint64_t carry = 0;
    for (int i = 0; i < Limbs; ++i) {
      const std::uint64_t partial = a.limb_[i] + carry;
      const std::uint64_t carry_a = partial < carry ? 1 : 0;
      sum.limb_[i] = partial + b.limb_[i];
      carry = carry_a + (sum.limb_[i] < partial ? 1 : 0);
    }
    sum.ok_ = a.ok_ && b.ok_ &&
              !(a.Negative() == b.Negative() && sum.Negative() != a.Negative());
    return sum;
  }
  friend Fixed operator-(const Fixed& a) {
    Fixed inverted = a;
    for (std::uint64_t& w : inverted.limb_) w = ~w;
    Fixed one;
    one.limb_[0] = 1;
    Fixed negated = inverted + one;
    // Only the most negative value has no negation.
    negated.ok_ = a.ok_ && (a.Zero() || negated.Negative() != a.Negative());
    return negated;
  }
  friend Fixed operator-(const Fixed& a, const Fixed& b) { return a + (-b); }

  // this * 2^k, exact or not ok.
  Fixed Shifted_Left(int k) const {
    Fixed out = Raw_Left(k);
    out.ok_ = ok_ && k < Limbs * 64 && out.Raw_Right(k).limb_ == limb_;
    return out;
  }
  // this / 2^k, exact or not ok.
  Fixed Shifted_Right(int k) const {
    Fixed out = Raw_Right(k);
    out.ok_ = ok_ && k < Limbs * 64 && out.Raw_Left(k).limb_ == limb_;
    return out;
  }

  friend bool operator==(const Fixed& a, const Fixed& b) {
    return a.limb_ == b.limb_;
  }

  std::int64_t Floor() const {
    const std::uint64_t top = limb_[Limbs - 1];
    return Negative() ? -static_cast<std::int64_t>(~top) - 1
                      : static_cast<std::int64_t>(top);
  }
  std::int64_t Ceil() const {
    const bool whole = std::all_of(limb_.begin(), limb_.end() - 1,
                                   [](std::uint64_t w) { return w == 0; });
    return Floor() + (whole ? 0 : 1);
  }

 private:
  Fixed Raw_Left(int k) const {
    Fixed out;
    const int whole = k / 64, part = k % 64;
    for (int i = Limbs - 1; i >= 0; --i) {
      const std::uint64_t hi = i - whole >= 0 ? limb_[i - whole] : 0;
      const std::uint64_t lo = i - whole - 1 >= 0 ? limb_[i - whole - 1] : 0;
      out.limb_[i] = part == 0 ? hi : (hi << part) | (lo >> (64 - part));
    }
    return out;
  }
  Fixed Raw_Right(int k) const {
    Fixed out;
    const std::uint64_t fill = Negative() ? ~std::uint64_t{0} : 0;
    const int whole = k / 64, part = k % 64;
    for (int i = 0; i < Limbs; ++i) {
      const std::uint64_t lo = i + whole < Limbs ? limb_[i + whole] : fill;
      const std::uint64_t hi =
          i + whole + 1 < Limbs ? limb_[i + whole + 1] : fill;
      out.limb_[i] = part == 0 ? lo : (lo >> part) | (hi << (64 - part));
    }
    return out;
  }

  std::array<std::uint64_t, Limbs> limb_{};
  bool ok_ = true;
};

// ---------------------------------------------------------------------------
// Affine forms: a value as constant + c_x * x + sum of c_j * e_j, where each
// e_j is the fraction lost by one truncating right shift, in [0, 1 - 2^-s],
// or the proven quotient floor(x / d). Exact for every x, so two values with
// equal forms are equal, and the form's range over the symbols' box bounds
// the value soundly. Beside it each value keeps a plain interval, which sees
// what the forms cannot (a sum of truncations of x is never negative); the
// value lies in both.

enum class Symbol_Kind { Constant, Input, Truncation, Quotient };

struct Symbol {
  Symbol_Kind kind;
  int shift = 0;           // Truncation: the shift s
  std::uint64_t most = 0;  // Quotient: its largest value
};

struct Form {
  std::vector<Fixed> c;  // coefficient of symbol i at i
  Fixed lo, hi;          // the interval; an endpoint not Ok() is unknown
};

Fixed Coefficient(const Form& f, std::size_t i) {
  return i < f.c.size() ? f.c[i] : Fixed{};
}

Form Combine(const Form& a, const Form& b, bool subtract) {
  Form out;
  out.c.resize(std::max(a.c.size(), b.c.size()));
  for (std::size_t i = 0; i < out.c.size(); ++i) {
    out.c[i] = subtract ? Coefficient(a, i) - Coefficient(b, i)
                        : Coefficient(a, i) + Coefficient(b, i);
  }
  out.lo = subtract ? a.lo - b.hi : a.lo + b.lo;
  out.hi = subtract ? a.hi - b.lo : a.hi + b.hi;
  return out;
}

Form Times_Power_Of_Two(Form f, int k) {
  for (Fixed& c : f.c) c = c.Shifted_Left(k);
  f.lo = f.lo.Shifted_Left(k);
  f.hi = f.hi.Shifted_Left(k);
  return f;
}

bool Coefficients_Ok(const Form& f) {
  return std::all_of(f.c.begin(), f.c.end(),
                     [](const Fixed& c) { return c.Ok(); });
}

bool Same_Form(const Form& a, const Form& b) {
  for (std::size_t i = 0; i < std::max(a.c.size(), b.c.size()); ++i) {
    if (!(Coefficient(a, i) == Coefficient(b, i))) return false;
  }
  return true;
}

// Bound proofs over one program: the forms of its statements and the
// symbols they use.
class Affine_Analysis {
 public:
  explicit Affine_Analysis(const Program& program)
      : program_(program),
        largest_((std::int64_t{1} << program.width) - 1) {
    symbols_.push_back({Symbol_Kind::Constant});
    symbols_.push_back({Symbol_Kind::Input});
  }

  Form Input() const {
    return Form{{Fixed{}, Fixed::Integer(1)},
                Fixed::Integer(0),
                Fixed::Integer((std::int64_t{1} << program_.input_bits) - 1)};
  }
  Form Constant(std::int64_t c) const {
    return Form{{Fixed::Integer(c)}, Fixed::Integer(c), Fixed::Integer(c)};
  }

  Form Quotient_Symbol(std::uint64_t most) {
    symbols_.push_back({Symbol_Kind::Quotient, 0, most});
    Form f{std::vector<Fixed>(symbols_.size()), Fixed::Integer(0),
           Fixed::Integer(static_cast<std::int64_t>(most))};
    f.c.back() = Fixed::Integer(1);
    return f;
  }

  // Integer bounds on the value, an integer: the tighter of the form's range
  // over the symbols' box and the interval; nullopt when neither is known.
  std::optional<std::pair<std::int64_t, std::int64_t>> Range(
      const Form& f) const {
    std::optional<std::int64_t> lo, hi;
    if (f.lo.Ok()) lo = f.lo.Ceil();
    if (f.hi.Ok()) hi = f.hi.Floor();
    if (Coefficients_Ok(f)) {
      Fixed form_lo = Coefficient(f, 0), form_hi = form_lo;
      for (std::size_t i = 1; i < f.c.size(); ++i) {
        if (f.c[i].Zero()) continue;
        const Fixed extreme = Extreme(f.c[i], symbols_[i]);
        if (extreme.Negative())
          form_lo = form_lo + extreme;
        else
          form_hi = form_hi + extreme;
      }
      if (form_lo.Ok()) lo = std::max(lo.value_or(form_lo.Ceil()), form_lo.Ceil());
      if (form_hi.Ok()) hi = std::min(hi.value_or(form_hi.Floor()), form_hi.Floor());
    }
    if (!lo || !hi) return std::nullopt;
    return std::pair{*lo, *hi};
  }

  // Whether the value certainly lies in [0, 2^width).
  bool In_Range(const Form& f) const {
    const auto range = Range(f);
    return range && range->first >= 0 && range->second <= largest_;
  }

  // The statement's form from those of the earlier statements; nullopt when
  // a node is not affine (a comparison) or a checked value may leave range.
  std::optional<Form> Statement(std::size_t s, const std::vector<Form>& forms) {
    const std::vector<Node>& nodes = program_.statements[s].nodes;
    if (nodes.empty()) return std::nullopt;
    std::vector<Form> node_form(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      const Node& n = nodes[i];
      switch (n.op) {
        case Op::Input: node_form[i] = Input(); break;
        case Op::Value:
          if (n.imm >= s) return std::nullopt;
          node_form[i] = forms[n.imm];
          break;
        case Op::Const:
          if (n.imm > static_cast<std::uint64_t>(
                          std::numeric_limits<std::int32_t>::max()))
            return std::nullopt;
          node_form[i] = Constant(static_cast<std::int64_t>(n.imm));
          break;
        case Op::Shr: {
          const auto range = Range(node_form[n.a]);
          if (n.imm >= 64 || !range || range->first < 0 ||
              range->second > largest_)
            return std::nullopt;
          const int shift = static_cast<int>(n.imm);
          Form f = node_form[n.a];
          for (Fixed& c : f.c) c = c.Shifted_Right(shift);
          if (shift > 0) {
            symbols_.push_back({Symbol_Kind::Truncation, shift});
            f.c.resize(symbols_.size());
            f.c.back() = Fixed::Integer(-1);
          }
          f.lo = Fixed::Integer(range->first >> shift);
          f.hi = Fixed::Integer(range->second >> shift);
          node_form[i] = std::move(f);
          break;
        }
        case Op::Shl:
          if (n.imm >= 64) return std::nullopt;
          node_form[i] =
              Times_Power_Of_Two(node_form[n.a], static_cast<int>(n.imm));
          break;
        case Op::Add:
        case Op::Sub:
          node_form[i] =
              Combine(node_form[n.a], node_form[n.b], n.op == Op::Sub);
          break;
        case Op::Greater: return std::nullopt;
      }
      if (!Coefficients_Ok(node_form[i])) return std::nullopt;
    }
    // Later statements start from the tighter of the two bounds.
    Form value = std::move(node_form.back());
    if (const auto range = Range(value)) {
      value.lo = Fixed::Integer(range->first);
      value.hi = Fixed::Integer(range->second);
    }
    return value;
  }

  // x - divisor * q as a form.
  Form Remainder_Of(const Form& q, std::uint64_t divisor) const {
    const std::vector<int> digits = Signed_Digits(divisor);
    Form product = Constant(0);
    for (std::size_t k = 0; k < digits.size(); ++k) {
      if (digits[k] == 0) continue;
      product = Combine(product, Times_Power_Of_Two(q, static_cast<int>(k)),
                        digits[k] < 0);
    }
    return Combine(Input(), product, true);
  }

 private:
  // coefficient * (the symbol's largest value); symbols start at 0.
  Fixed Extreme(const Fixed& c, const Symbol& symbol) const {
    switch (symbol.kind) {
      case Symbol_Kind::Input:
        return c.Shifted_Left(program_.input_bits) - c;
      case Symbol_Kind::Truncation: return c - c.Shifted_Right(symbol.shift);
      case Symbol_Kind::Quotient: {
        Fixed sum;
        for (int k = 0; k < 64; ++k) {
          if ((symbol.most >> k) & 1) sum = sum + c.Shifted_Left(k);
        }
        return sum;
      }
      case Symbol_Kind::Constant: break;
    }
    return c;
  }

  const Program& program_;
  std::int64_t largest_;
  std::vector<Symbol> symbols_;
};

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

constexpr std::int64_t Most_Enumerated_Remainders = std::int64_t{1} << 20;

// The bound proof: affine forms up to the quotient; the quotient either
// affine with x - d*q in [0, d), or q + h(r) with h checked at every r the
// bound on r allows; then the remainder, whose form must be x - d*quotient.
bool Prove_By_Bound(const Program& program, std::size_t quotient_end,
                    std::int32_t divisor) {
  if (program.width > 62 || program.input_bits > program.width ||
      quotient_end == 0 || quotient_end >= program.statements.size())
    return false;
  Affine_Analysis analysis(program);
  std::vector<Form> forms;
  const std::size_t f = quotient_end - 1;
  for (std::size_t s = 0; s < f; ++s) {
    std::optional<Form> form = analysis.Statement(s, forms);
    if (!form || !analysis.In_Range(*form)) return false;
    forms.push_back(std::move(*form));
  }
  const auto d = static_cast<std::uint64_t>(divisor);
  if (std::optional<Form> q = analysis.Statement(f, forms)) {
    const auto range = analysis.Range(analysis.Remainder_Of(*q, d));
    if (!range || range->first < 0 || range->second >= divisor) return false;
    forms.push_back(std::move(*q));
  } else {
    const std::optional<Correction_Parts> shape =
        Correction_Shape(program.statements[f].nodes);
    if (!shape) return false;
    const auto [h_root, q_statement, r_statement] = *shape;
    if (r_statement >= f || q_statement >= f ||
        !Same_Form(forms[r_statement],
                   analysis.Remainder_Of(forms[q_statement], d)))
      return false;
    const auto range = analysis.Range(forms[r_statement]);
    if (!range) return false;
    const auto [first, last] = *range;
    if (first < 0 || last - first >= Most_Enumerated_Remainders) return false;
    std::vector<std::int64_t> values(f, 0);
    for (std::int64_t r = first; r <= last; ++r) {
      values[r_statement] = r;
      std::int64_t h = 0;
      if (!Evaluate_Node(program, f, h_root, 0, values, &h) || h != r / divisor)
        return false;
    }
    forms.push_back(analysis.Quotient_Symbol(
        ((std::uint64_t{1} << program.input_bits) - 1) / d));
  }
  const Form wanted = analysis.Remainder_Of(forms[f], d);
  for (std::size_t s = quotient_end; s < program.statements.size(); ++s) {
    std::optional<Form> form = analysis.Statement(s, forms);
    if (!form) return false;
    const bool last = s + 1 == program.statements.size();
    if (last ? !Same_Form(*form, wanted) : !analysis.In_Range(*form))
      return false;
    forms.push_back(std::move(*form));
  }
  return true;
}

// ---------------------------------------------------------------------------
// Sweeps over inputs with the batch evaluator.

struct Sweep_Result {
  bool valid = true;  // every range rule held
  bool exact = true;  // q * d + r == x with r < d, where asked
  std::uint64_t r_min = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t r_max = 0;
};

// Evaluates the program at the given inputs, or at every x in
// [0, 2^input_bits) when inputs is null, over all hardware threads for large
// sweeps. Either checks statements q_statement and r_statement as quotient
// and remainder, or records r_statement's range. Every thread stops at the
// first broken rule or wrong result.
Sweep_Result Sweep(const Program& program, std::size_t q_statement,
                   std::size_t r_statement, std::uint64_t divisor,
                   bool check_exact, const std::vector<std::uint64_t>* inputs,
                   const Progress& progress) {
  constexpr std::uint64_t Chunk = std::uint64_t{1} << 16;
  const std::uint64_t total =
      inputs ? inputs->size() : std::uint64_t{1} << program.input_bits;
  std::atomic<std::uint64_t> next{0}, done{0};
  std::atomic<bool> stop{false};
  std::mutex merge;
  Sweep_Result result;

  const std::size_t block = static_cast<std::size_t>(
      std::min<std::uint64_t>(Batch_Evaluator::Block, total));
  auto work = [&](bool reports) {
    Batch_Evaluator evaluator(program, block);
    Sweep_Result mine;
    mine.valid = evaluator.Usable();
    while (mine.valid && mine.exact && !stop.load(std::memory_order_relaxed)) {
      const std::uint64_t begin = next.fetch_add(Chunk);
      if (begin >= total) break;
      const std::uint64_t end = std::min(total, begin + Chunk);
      for (std::uint64_t b = begin; b < end; b += block) {
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(block, end - b));
        const std::uint64_t* x = inputs ? inputs->data() + b : nullptr;
        if (!(x ? evaluator.Run(x, n) : evaluator.Run_Range(b, n))) {
          mine.valid = false;
          break;
        }
        const std::uint64_t* q = evaluator.Values(q_statement);
        const std::uint64_t* r = evaluator.Values(r_statement);
        if (check_exact) {
          std::uint64_t wrong = 0;
          for (std::size_t i = 0; i < n; ++i) {
            const std::uint64_t xi = x ? x[i] : b + i;
            wrong |= ((q[i] * divisor + r[i]) ^ xi) | (r[i] >= divisor);
          }
          if (wrong != 0) {
            mine.exact = false;
            break;
          }
        } else {
          for (std::size_t i = 0; i < n; ++i) {
            mine.r_min = std::min(mine.r_min, r[i]);
            mine.r_max = std::max(mine.r_max, r[i]);
          }
        }
      }
      const std::uint64_t so_far = done.fetch_add(end - begin) + end - begin;
      if (reports && progress)
        progress(static_cast<double>(so_far) / static_cast<double>(total));
    }
    if (!mine.valid || !mine.exact) stop = true;
    const std::lock_guard<std::mutex> lock(merge);
    result.valid = result.valid && mine.valid;
    result.exact = result.exact && mine.exact;
    result.r_min = std::min(result.r_min, mine.r_min);
    result.r_max = std::max(result.r_max, mine.r_max);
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
  if (progress && result.valid && result.exact) progress(1.0);
  return result;
}

bool Prove_By_Evaluation(const Program& program, std::size_t quotient_end,
                         std::int32_t divisor, const Progress& progress) {
  if (program.input_bits > 40 || quotient_end == 0 ||
      quotient_end >= program.statements.size())
    return false;
  const Sweep_Result sweep =
      Sweep(program, quotient_end - 1, program.statements.size() - 1,
            static_cast<std::uint64_t>(divisor), true, nullptr, progress);
  return sweep.valid && sweep.exact;
}

// ---------------------------------------------------------------------------
// Building the candidate programs.

// sign * (x >> shift).
struct Term {
  int sign = 1;
  int shift = 0;
};

// q ~ x * 2^e / d before its final shift: a first sum of terms, steps
// q = q +- (q >> s1) +- (q >> s2) ... (a shift -s stands for a subtracted
// term), and q >> e.
struct Approximation {
  std::vector<Term> q_terms;
  std::vector<std::vector<int>> steps;
  int final_shift = 0;
  int ops = 0;
};

int Sum_Ops(const std::vector<Term>& terms) {
  int ops = terms.empty() ? 0 : static_cast<int>(terms.size()) - 1;
  for (const Term& term : terms) ops += term.shift > 0 ? 1 : 0;
  return ops;
}

int Approximation_Ops(const Approximation& a) {
  int ops = Sum_Ops(a.q_terms) + (a.final_shift > 0);
  for (const std::vector<int>& step : a.steps)
    ops += 2 * static_cast<int>(step.size());
  return ops;
}

std::int32_t Value_Node(Statement& statement, std::size_t s) {
  return Append_Node(statement, Op::Value, -1, -1, s);
}

// The latest statement called name.
std::size_t Latest(const Program& program, const char* name) {
  for (std::size_t s = program.statements.size(); s-- > 0;) {
    if (program.statements[s].name == name) return s;
  }
  return 0;
}

void Append_Approximation(Program& program, const Approximation& a) {
  Statement first;
  first.name = "q";
  const std::int32_t x = Append_Node(first, Op::Input);
  std::int32_t sum = -1;
  for (const Term& term : a.q_terms) {
    const std::int32_t shifted =
        term.shift > 0 ? Append_Node(first, Op::Shr, x, -1,
                                     static_cast<std::uint64_t>(term.shift))
                       : x;
    sum = sum < 0 ? shifted
                  : Append_Node(first, term.sign > 0 ? Op::Add : Op::Sub, sum,
                                shifted);
  }
  program.statements.push_back(std::move(first));
  for (const std::vector<int>& step : a.steps) {
    Statement statement;
    statement.name = "q";
    const std::int32_t q = Value_Node(statement, program.statements.size() - 1);
    sum = q;
    for (const int shift : step) {
      sum = Append_Node(statement, shift > 0 ? Op::Add : Op::Sub, sum,
                        Append_Node(statement, Op::Shr, q, -1,
                                    static_cast<std::uint64_t>(std::abs(shift))));
    }
    program.statements.push_back(std::move(statement));
  }
  if (a.final_shift > 0) {
    Statement statement;
    statement.name = "q";
    Append_Node(statement, Op::Shr,
                Value_Node(statement, program.statements.size() - 1), -1,
                static_cast<std::uint64_t>(a.final_shift));
    program.statements.push_back(std::move(statement));
  }
}

// r = x - q * d, q the latest quotient.
void Append_Remainder(Program& program, std::uint64_t divisor) {
  Statement statement;
  statement.name = "r";
  const std::int32_t x = Append_Node(statement, Op::Input);
  const std::int32_t q = Value_Node(statement, Latest(program, "q"));
  Append_Node(statement, Op::Sub, x, Append_Multiple(statement, q, divisor));
  program.statements.push_back(std::move(statement));
}

// floor(r / d) over a range of r: nothing (the range lies in [0, d)), a sum
// of comparisons (r > d - 1) + (r > 2d - 1) ..., or (r * m + c) >> k.
struct Correction {
  enum class Kind { None, Compare, Scaled } kind = Kind::None;
  int comparisons = 0;
  std::uint64_t m = 1;
  std::int64_t c = 0;
  int k = 0;
  int ops = 0;
};

constexpr int Most_Comparisons = 4;
// A correction adding more than this to q comes from an approximation far
// too poor to be worth its search.
constexpr std::int64_t Most_Corrected_Quotient = 1 << 10;

// The cheapest correction that is floor(r / d) at every r in [lo, hi]:
// for each k and each m near 2^k / d the constraints
// j 2^k <= r m + c < (j + 1) 2^k over each run of r with floor(r / d) = j
// bind only at the run's ends, leaving an interval of c.
std::optional<Correction> Cheapest_Correction(std::int64_t lo, std::int64_t hi,
                                              std::int64_t d, int width) {
  const std::int64_t largest = (std::int64_t{1} << width) - 1;
  if (lo < 0 || hi > largest || hi - lo >= Most_Enumerated_Remainders ||
      hi / d > Most_Corrected_Quotient)
    return std::nullopt;
  if (hi < d) return Correction{};
  std::optional<Correction> best;
  if (lo < d && hi / d <= Most_Comparisons) {
    Correction compare;
    compare.kind = Correction::Kind::Compare;
    compare.comparisons = static_cast<int>(hi / d);
    compare.ops = 2 * compare.comparisons;
    best = compare;
  }
  for (int k = 1; k <= 30 && k < width; ++k) {
    const std::int64_t step = std::int64_t{1} << k;
    for (std::int64_t m = std::max<std::int64_t>(1, step / d - 2);
         m <= step / d + 2; ++m) {
      const int ops_without_c = Multiple_Ops(static_cast<std::uint64_t>(m)) + 2;
      if (best && ops_without_c >= best->ops) continue;
      std::int64_t c_lo = -m * lo, c_hi = largest - m * hi;
      for (std::int64_t j = lo / d; j <= hi / d && c_lo <= c_hi; ++j) {
        const std::int64_t first = std::max(lo, j * d);
        const std::int64_t last = std::min(hi, j * d + d - 1);
        c_lo = std::max(c_lo, j * step - m * first);
        c_hi = std::min(c_hi, (j + 1) * step - 1 - m * last);
      }
      if (c_lo > c_hi) continue;
      const std::int64_t c = c_lo > 0 ? c_lo : (c_hi < 0 ? c_hi : 0);
      const int ops = ops_without_c + (c != 0 ? 1 : 0);
      if (!best || ops < best->ops) {
        best = Correction{Correction::Kind::Scaled, 0,
                          static_cast<std::uint64_t>(m), c, k, ops};
      }
    }
  }
  return best;
}

// q = q + h(r) for a correction other than None.
void Append_Correction(Program& program, const Correction& correction,
                       std::int32_t divisor) {
  Statement statement;
  statement.name = "q";
  const std::int32_t q = Value_Node(statement, Latest(program, "q"));
  const std::int32_t r = Value_Node(statement, Latest(program, "r"));
  std::int32_t h = -1;
  if (correction.kind == Correction::Kind::Compare) {
    for (int j = 1; j <= correction.comparisons; ++j) {
      const std::int32_t above = Append_Node(
          statement, Op::Greater, r, -1,
          static_cast<std::uint64_t>(j) * static_cast<std::uint64_t>(divisor) -
              1);
      h = h < 0 ? above : Append_Node(statement, Op::Add, h, above);
    }
  } else {
    h = correction.m > 1 ? Append_Multiple(statement, r, correction.m) : r;
    if (correction.c != 0) {
      const std::int32_t c = Append_Node(
          statement, Op::Const, -1, -1,
          static_cast<std::uint64_t>(correction.c > 0 ? correction.c
                                                      : -correction.c));
      h = Append_Node(statement, correction.c > 0 ? Op::Add : Op::Sub, h, c);
    }
    h = Append_Node(statement, Op::Shr, h, -1,
                    static_cast<std::uint64_t>(correction.k));
  }
  Append_Node(statement, Op::Add, q, h);
  program.statements.push_back(std::move(statement));
}

Exact_Division Assemble(std::int32_t divisor, int bits, Program program,
                        std::size_t quotient_end, Proof proof) {
  Exact_Division result;
  result.divisor = divisor;
  result.bits = bits;
  result.quotient_end = quotient_end;
  result.ops = Count_Ops(program, 0, quotient_end);
  result.remainder_ops =
      Count_Ops(program, quotient_end, program.statements.size());
  result.program = std::move(program);
  result.proof = proof;
  return result;
}

Program Empty_Program(int bits) {
  Program program;
  program.input_bits = bits;
  program.width = bits;
  return program;
}

// The whole program from an approximation and its correction.
Exact_Division Candidate(std::int32_t divisor, int bits,
                         const Approximation& approximation,
                         const Correction& correction, Proof proof) {
  Program program = Empty_Program(bits);
  Append_Approximation(program, approximation);
  if (correction.kind != Correction::Kind::None) {
    Append_Remainder(program, static_cast<std::uint64_t>(divisor));
    Append_Correction(program, correction, divisor);
  }
  const std::size_t quotient_end = program.statements.size();
  Append_Remainder(program, static_cast<std::uint64_t>(divisor));
  return Assemble(divisor, bits, std::move(program), quotient_end, proof);
}

bool Better(const Exact_Division& a, const std::optional<Exact_Division>& b) {
  if (!b) return true;
  if (a.ops != b->ops) return a.ops < b->ops;
  if (a.remainder_ops != b->remainder_ops)
    return a.remainder_ops < b->remainder_ops;
  return a.proof == Proof::Bound && b->proof == Proof::Exhaustive;
}

// The number of nonzero signed digits of n < 2^62: one for each bit where
// n and 3n differ.
int Signed_Weight(std::uint64_t n) {
  return static_cast<int>(std::bitset<64>(n ^ (3 * n)).count());
}

// Digits of 2^e / d (d odd, 2^e < d) after the binary point, by long
// division.
std::vector<int> Expansion(std::int64_t d, int e, int count) {
  std::vector<int> bits;
  std::int64_t rest = std::int64_t{1} << e;
  for (int i = 0; i < count; ++i) {
    rest *= 2;
    bits.push_back(rest >= d ? 1 : 0);
    if (rest >= d) rest -= d;
  }
  return bits;
}

std::uint64_t Leading(const std::vector<int>& bits, int length) {
  std::uint64_t n = 0;
  for (int i = 0; i < length; ++i) n = 2 * n + static_cast<std::uint64_t>(bits[i]);
  return n;
}

// x * n / 2^(length + extra) as terms, from n's signed digits or from its
// plain binary digits (more terms, but every truncation then errs low,
// which can keep x - q * d from going negative); terms shifted by the input
// width or more are zero and left out.
std::vector<Term> Terms_Of(std::uint64_t n, int length, int extra, int bits,
                           bool signed_digits) {
  std::vector<int> digits;
  if (signed_digits) {
    digits = Signed_Digits(n);
  } else {
    for (; n != 0; n >>= 1) digits.push_back(static_cast<int>(n & 1));
  }
  std::vector<Term> terms;
  for (std::size_t i = digits.size(); i-- > 0;) {
    const int shift = length - static_cast<int>(i) + extra;
    if (digits[i] != 0 && shift < bits && shift >= 0)
      terms.push_back(Term{digits[i], shift});
  }
  if (!terms.empty() && terms.front().sign < 0) terms.clear();
  return terms;
}

int Multiplicative_Order(std::int64_t d) {
  std::int64_t power = 2 % d;
  int order = 1;
  while (power != 1) {
    power = power * 2 % d;
    ++order;
  }
  return order;
}

class Search {
 public:
  Search(std::int32_t divisor, int bits, const Search_Options& options,
         const Progress& progress)
      : divisor_(divisor), bits_(bits), options_(options), progress_(progress) {
    while (((odd_ >> shift_) & 1) == 0) ++shift_;
    odd_ >>= shift_;
    remainder_ops_ = Multiple_Ops(static_cast<std::uint64_t>(divisor)) + 1;
  }

  Exact_Division Run() {
    Generate();
    std::stable_sort(approximations_.begin(), approximations_.end(),
                     [](const Approximation& a, const Approximation& b) {
                       return a.ops < b.ops;
                     });
    Try_Comparisons_Of_X();
    for (const Approximation& a : approximations_) {
      if (best_ && a.ops > best_->ops) break;
      // The spread that x alone gives r = x - q * d, and the final
      // truncation's, bound the spread of r in the box of a bound proof from
      // below, so most approximations are settled here.
      if (X_Spread(a) > Most_Spread) continue;
      const std::optional<int> estimate = Estimated_Ops(a);
      if (!estimate || (best_ && *estimate > best_->ops)) continue;
      const Program program = Approximate_Remainder(a);
      Try_Bound(a, program);
    }
    if (!best_) throw std::logic_error("no exact division program found");
    if (bits_ <= options_.exhaustive_bits) Try_Evaluation();
    return *best_;
  }

 private:
  static constexpr int Cheap_Exhaustive_Bits = 24;
  static constexpr std::size_t Glance_Samples = 1 << 8;
  static constexpr std::size_t Screen_Samples = 1 << 12;
  static constexpr std::size_t Check_Samples = 1 << 18;
  static constexpr double Most_Spread = 1 << 20;

  // The ops that a bound proof of a would give, from the same box bound in
  // floating point with a little slack: only to skip the exact analysis of
  // approximations that cannot win. q = k x + E with E in [-low, high].
  std::optional<int> Estimated_Ops(const Approximation& a) const {
    double k = 0, low = 0, high = 0;
    for (const Term& term : a.q_terms) {
      k += term.sign * std::ldexp(1.0, -term.shift);
      (term.sign > 0 ? low : high) += 1 - std::ldexp(1.0, -term.shift);
    }
    for (const std::vector<int>& step : a.steps) {
      double factor = 1, step_low = 0, step_high = 0;
      for (const int shift : step) {
        const double part = std::ldexp(1.0, -std::abs(shift));
        factor += shift > 0 ? part : -part;
        (shift > 0 ? step_low : step_high) += 1 - part;
      }
      k *= factor;
      low = low * factor + step_low;
      high = high * factor + step_high;
    }
    const double scale = std::ldexp(1.0, -a.final_shift);
    k *= scale;
    low = low * scale + (a.final_shift > 0 ? 1 - scale : 0);
    high *= scale;
    const double d = static_cast<double>(divisor_);
    const double x_part = (1 - d * k) * (std::ldexp(1.0, bits_) - 1);
    const double r_low = std::min(0.0, x_part) - d * high;
    const double r_high = std::max(0.0, x_part) + d * low;
    constexpr double Slack = 1e-6;
    if (r_low <= -1 - Slack || r_high > Most_Spread) return std::nullopt;
    const std::optional<Correction> correction = Cheapest_Correction(
        std::max<std::int64_t>(0, static_cast<std::int64_t>(std::ceil(r_low - Slack))),
        static_cast<std::int64_t>(std::floor(r_high + Slack)), divisor_, bits_);
    if (!correction) return std::nullopt;
    return Quotient_Ops(a, *correction);
  }

  // The quotient's ops: the approximation, then r = x - q * d and the
  // correction unless none is needed.
  int Quotient_Ops(const Approximation& a, const Correction& correction) const {
    return a.ops + (correction.kind == Correction::Kind::None
                        ? 0
                        : remainder_ops_ + correction.ops);
  }

  // The coefficient of x in q, in floating point, only to rank and prune.
  static double X_Coefficient(const Approximation& a) {
    double k = 0;
    for (const Term& term : a.q_terms) k += term.sign * std::ldexp(1.0, -term.shift);
    for (const std::vector<int>& step : a.steps) {
      double factor = 1;
      for (const int shift : step)
        factor += (shift > 0 ? 1 : -1) * std::ldexp(1.0, -std::abs(shift));
      k *= factor;
    }
    return std::ldexp(k, -a.final_shift);
  }

  // Every first sum and step sequence worth analysing, with its ops: for
  // q ~ x * 2^e' / d' / 2^extra, then q >> (e' + a - extra), each scale e'
  // and each part of the a powers of two taken before or after.
  void Generate() {
    const int period = Multiplicative_Order(odd_);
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
    const int most = std::min({Most_Factor_Shift, 62 - length, bits_ - 1});
    // First the digit count of every factoring, then only the best few are
    // built: the digit count decides the ops.
    struct Factoring {
      int digits;
      std::uint64_t p;
      const std::vector<int>* step;
    };
    std::vector<Factoring> found;
    int fewest = weight;
    for (const std::vector<int>& step : Factor_Steps()) {
      const int u = std::abs(step.back());
      if (u > most) break;
      std::uint64_t f = std::uint64_t{1} << u;
      for (const int shift : step) {
        const std::uint64_t term = std::uint64_t{1} << (u - std::abs(shift));
        f = shift > 0 ? f + term : f - term;
      }
      const std::uint64_t scaled = n << u;
      const std::uint64_t below = scaled / f;
      if (exact && below * f != scaled) continue;
      for (std::uint64_t p = below; p <= below + (exact ? 0 : 1); ++p) {
        const int digits = Signed_Weight(p) + static_cast<int>(step.size());
        if (p == 0 || digits > weight || digits > fewest + 1) continue;
        fewest = std::min(fewest, digits);
        found.push_back({digits, p, &step});
      }
    }
    for (const Factoring& factoring : found) {
      if (factoring.digits > fewest + 1) continue;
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
    a.ops = Approximation_Ops(a);
    approximations_.push_back(std::move(a));
  }

  void Offer(const Exact_Division& candidate) {
    if (Better(candidate, best_) &&
        Prove_Exact(candidate.program, candidate.quotient_end, divisor_,
                    candidate.proof, progress_))
      best_ = candidate;
  }

  // Small widths: q = (x > d - 1) + (x > 2d - 1) + ..., proven by evaluation.
  void Try_Comparisons_Of_X() {
    const std::uint64_t most_quotient =
        ((std::uint64_t{1} << bits_) - 1) / static_cast<std::uint64_t>(divisor_);
    if (most_quotient > 2 * Most_Comparisons || bits_ > options_.exhaustive_bits)
      return;
    Program program = Empty_Program(bits_);
    Statement statement;
    statement.name = "q";
    const std::int32_t x = Append_Node(statement, Op::Input);
    std::int32_t sum = -1;
    for (std::uint64_t j = 1; j <= most_quotient; ++j) {
      const std::int32_t above = Append_Node(
          statement, Op::Greater, x, -1,
          j * static_cast<std::uint64_t>(divisor_) - 1);
      sum = sum < 0 ? above : Append_Node(statement, Op::Add, sum, above);
    }
    program.statements.push_back(std::move(statement));
    Append_Remainder(program, static_cast<std::uint64_t>(divisor_));
    Offer(Assemble(divisor_, bits_, std::move(program), 1, Proof::Exhaustive));
  }

  // The bound on r from the affine forms of the approximation.
  void Try_Bound(const Approximation& a, const Program& program) {
    Affine_Analysis analysis(program);
    std::vector<Form> forms;
    for (std::size_t s = 0; s < program.statements.size(); ++s) {
      std::optional<Form> form = analysis.Statement(s, forms);
      if (!form || !analysis.In_Range(*form)) return;
      forms.push_back(std::move(*form));
    }
    const auto bounds = analysis.Range(forms.back());
    Sweep_Result range;
    range.r_min = static_cast<std::uint64_t>(bounds->first);
    range.r_max = static_cast<std::uint64_t>(bounds->second);
    Try_Range(a, range, Proof::Bound);
  }

  void Try_Range(const Approximation& a, const Sweep_Result& range,
                 Proof proof) {
    if (!range.valid || !range.exact) return;
    const std::optional<Correction> correction = Cheapest_Correction(
        static_cast<std::int64_t>(range.r_min),
        static_cast<std::int64_t>(range.r_max), divisor_, bits_);
    if (!correction) return;
    if (best_ && Quotient_Ops(a, *correction) > best_->ops) return;
    Offer(Candidate(divisor_, bits_, a, *correction, proof));
  }

  // Candidates that beat the best bound-proven program on a sample of
  // inputs, cheapest first: the ops a sample allows never exceed those of
  // the true range, so the first candidate whose sampled ops reach the best
  // ends the search. Up to 24 bits each is measured over every input; wider,
  // it must pass a larger sample before the exhaustive proof, and only a
  // few such proofs are tried.
  void Try_Evaluation() {
    const bool wide = bits_ > Cheap_Exhaustive_Bits;
    const std::vector<std::uint64_t> glance = Samples(Glance_Samples);
    const std::vector<std::uint64_t> screen = Samples(Screen_Samples);
    std::vector<std::pair<int, std::size_t>> promising;
    for (std::size_t i = 0; i < approximations_.size(); ++i) {
      const Approximation& a = approximations_[i];
      if (a.ops >= best_->ops) break;
      const double x_spread = X_Spread(a);
      if (x_spread > Most_Spread ||
          (x_spread >= divisor_ && a.ops + remainder_ops_ + 2 >= best_->ops))
        continue;
      const Program program = Approximate_Remainder(a);
      std::optional<int> ops = Sampled_Ops(a, program, glance);
      if (!ops || *ops >= best_->ops) continue;
      ops = Sampled_Ops(a, program, screen);
      if (ops && *ops < best_->ops) promising.emplace_back(*ops, i);
    }
    std::stable_sort(promising.begin(), promising.end());
    const std::vector<std::uint64_t> check =
        wide ? Samples(Check_Samples) : std::vector<std::uint64_t>{};
    int attempts = 0;
    for (const auto& [ops, i] : promising) {
      if (ops >= best_->ops || attempts == Most_Exhaustive_Attempts) break;
      const Approximation& a = approximations_[i];
      const Program program = Approximate_Remainder(a);
      const std::size_t q_statement = program.statements.size() - 2;
      const Sweep_Result range = Sweep(program, q_statement, q_statement + 1,
                                       0, false, wide ? &check : nullptr, {});
      if (!wide) {
        Try_Range(a, range, Proof::Exhaustive);
        continue;
      }
      const std::optional<Correction> correction = Cheapest_Correction(
          static_cast<std::int64_t>(range.r_min),
          static_cast<std::int64_t>(range.r_max), divisor_, bits_);
      if (!range.valid || !correction) continue;
      const Exact_Division candidate =
          Candidate(divisor_, bits_, a, *correction, Proof::Exhaustive);
      if (!Better(candidate, best_)) continue;
      const Sweep_Result sampled =
          Sweep(candidate.program, candidate.quotient_end - 1,
                candidate.program.statements.size() - 1,
                static_cast<std::uint64_t>(divisor_), true, &check, {});
      if (!sampled.valid || !sampled.exact) continue;
      ++attempts;
      Offer(candidate);
    }
  }

  // a's statements, then r = x - q * d.
  Program Approximate_Remainder(const Approximation& a) const {
    Program program = Empty_Program(bits_);
    Append_Approximation(program, a);
    Append_Remainder(program, static_cast<std::uint64_t>(divisor_));
    return program;
  }

  double X_Spread(const Approximation& a) const {
    return std::abs(1 - static_cast<double>(divisor_) * X_Coefficient(a)) *
           std::ldexp(1.0, bits_);
  }

  static constexpr int Most_Exhaustive_Attempts = 3;

  // The quotient ops a's program would have if r kept to its range over
  // the given inputs.
  std::optional<int> Sampled_Ops(const Approximation& a, const Program& program,
                                 const std::vector<std::uint64_t>& inputs) {
    const std::size_t q_statement = program.statements.size() - 2;
    const Sweep_Result range =
        Sweep(program, q_statement, q_statement + 1, 0, false, &inputs, {});
    if (!range.valid) return std::nullopt;
    const std::optional<Correction> correction = Cheapest_Correction(
        static_cast<std::int64_t>(range.r_min),
        static_cast<std::int64_t>(range.r_max), divisor_, bits_);
    if (!correction) return std::nullopt;
    return Quotient_Ops(a, *correction);
  }

  // Both ends of the input range, the neighbourhoods of multiples of d
  // (where a low quotient shows first), and pseudo-random inputs.
  std::vector<std::uint64_t> Samples(std::size_t count) const {
    const std::uint64_t top = std::uint64_t{1} << bits_;
    const auto d = static_cast<std::uint64_t>(divisor_);
    std::vector<std::uint64_t> samples;
    const std::uint64_t ends = std::min<std::uint64_t>(count / 8, top / 2);
    for (std::uint64_t i = 0; i < ends; ++i) {
      samples.push_back(i);
      samples.push_back(top - 1 - i);
    }
    std::mt19937_64 random(0x5eed + static_cast<std::uint64_t>(divisor_));
    while (samples.size() < count) {
      const std::uint64_t x = random() & (top - 1);
      samples.push_back(x);
      const std::uint64_t below = x / d * d;
      samples.push_back(below == 0 ? 0 : below - 1);
      samples.push_back(below + d - 1 < top ? below + d - 1 : top - 1);
    }
    return samples;
  }

  std::int32_t divisor_;
  int bits_;
  Search_Options options_;
  const Progress& progress_;
  std::int64_t odd_ = divisor_;
  int shift_ = 0;
  int remainder_ops_ = 0;
  std::vector<Approximation> approximations_;
  std::set<std::vector<int>> recorded_;
  std::optional<Exact_Division> best_;
};

// q = 0 and r = x when every input is below d.
Exact_Division Below_Divisor(std::int32_t divisor, int bits) {
  Program program = Empty_Program(bits);
  Statement q;
  q.name = "q";
  Append_Node(q, Op::Const, -1, -1, 0);
  Statement r;
  r.name = "r";
  Append_Node(r, Op::Input);
  program.statements = {std::move(q), std::move(r)};
  return Assemble(divisor, bits, std::move(program), 1, Proof::Bound);
}

// q = x >> a and r = x - (q << a) for d = 2^a.
Exact_Division Power_Of_Two(std::int32_t divisor, int bits, int a) {
  Program program = Empty_Program(bits);
  Statement q;
  q.name = "q";
  Append_Node(q, Op::Shr, Append_Node(q, Op::Input), -1,
              static_cast<std::uint64_t>(a));
  program.statements.push_back(std::move(q));
  Append_Remainder(program, static_cast<std::uint64_t>(divisor));
  return Assemble(divisor, bits, std::move(program), 1, Proof::Bound);
}

}  // namespace

bool Prove_Exact(const Program& program, std::size_t quotient_end,
                 std::int32_t divisor, Proof proof, const Progress& progress) {
  if (divisor < 1) return false;
  return proof == Proof::Bound
             ? Prove_By_Bound(program, quotient_end, divisor)
             : Prove_By_Evaluation(program, quotient_end, divisor, progress);
}

Exact_Division Find_Exact_Division(std::int32_t divisor, int bits,
                                   const Progress& progress) {
  return Find_Exact_Division(divisor, bits, Search_Options{}, progress);
}

Exact_Division Find_Exact_Division(std::int32_t divisor, int bits,
                                   const Search_Options& options,
                                   const Progress& progress) {
  if (divisor < 2 || divisor > 1024 || bits < 1 || bits > 32)
    throw std::invalid_argument("divisor 2..1024 and bits 1..32");
  if ((std::int64_t{1} << bits) <= divisor) return Below_Divisor(divisor, bits);
  int a = 0;
  while ((divisor >> a) > 1) ++a;
  if ((std::int32_t{1} << a) == divisor) return Power_Of_Two(divisor, bits, a);
  return Search(divisor, bits, options, progress).Run();
}

}  // namespace shiftdiv
