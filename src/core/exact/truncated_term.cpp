#include "core/exact/truncated_term.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "core/exact/candidates.h"
#include "core/product/product_program.h"
#include "core/product/product_table.h"
#include "core/signed_digits.h"
#include "core/wide.h"

namespace shiftdiv {

namespace {

constexpr int Width = 32;
// B and C take at most this many operations each: dearer factors leave
// nothing to gain over the plain reciprocal, whose counts at 16 bits are 6
// to 10.
constexpr int Most_Factor_Ops = 2;
constexpr std::size_t Most_Kept = 4;
constexpr std::size_t Most_Probes = std::size_t{1} << 17;
constexpr int Unknown_Ops = 99;

// 2^e as a double, e in [0, 64): exact, and cheaper than ldexp in the
// loops below, which ask for millions.
double Power(int e) { return static_cast<double>(std::uint64_t{1} << e); }

struct Form {
  std::uint64_t A = 0, B = 1;
  int k = 0;
  std::int64_t C = 0;  // the truncated term's factor, with its sign
  int s = 0;
  std::int64_t a = 0;
  std::int64_t bias = 0;  // signed x: added where x < 0, (x >>> 31) & bias
  int ops = 0;
};

// The inputs: x in [low, high], each of whose quotient is C's x / d.
struct Domain {
  int bits = 0;
  bool is_signed = false;
  std::int64_t low = 0, high = 0;
};

// The operations of x * c in the product table's plan; Unknown_Ops where
// the table has none. 0 and 1 cost nothing.
int Product_Ops(std::uint64_t c) {
  // Read once: the search asks for millions.
  static const std::vector<std::uint8_t> ops = [] {
    std::vector<std::uint8_t> all(Product_Table::Size, 0);
    for (std::uint64_t v = 2; v < Product_Table::Size; ++v) {
      const std::optional<Shift_Add_Plan> plan = Shared_Product_Table().Plan(v);
      all[v] = static_cast<std::uint8_t>(plan ? plan->ops : Unknown_Ops);
    }
    return all;
  }();
  return c < Product_Table::Size ? ops[c] : Unknown_Ops;
}

Shift_Add_Plan Product_Plan(std::uint64_t c) {
  return *Shared_Product_Table().Plan(c);
}

const std::vector<std::uint64_t>& Cheap_Factors() {
  static const std::vector<std::uint64_t> factors = [] {
    std::vector<std::uint64_t> found;
    for (std::uint64_t c = 1; c < Product_Table::Size; ++c)
      if (Product_Ops(c) <= Most_Factor_Ops) found.push_back(c);
    return found;
  }();
  return factors;
}

// An input and its quotient.
struct Probe {
  std::int64_t x = 0;
  std::int64_t q = 0;
};

// floor(v / 2^k), what an arithmetic shift gives.
std::int64_t Floor_Shift(std::int64_t v, int k) {
  return v >= 0 ? v >> k : -((-v - 1) >> k) - 1;
}

// The value inside the final shift, less a and the bias:
// x A + floor(x B / 2^k) C.
std::int64_t Inner(const Form& f, std::int64_t x) {
  return x * static_cast<std::int64_t>(f.A) +
         Floor_Shift(x * static_cast<std::int64_t>(f.B), f.k) * f.C;
}

// Where the search may put the offsets: a for x >= 0, a + bias for x < 0.
struct Interval {
  std::int64_t lo = std::numeric_limits<std::int64_t>::min();
  std::int64_t hi = std::numeric_limits<std::int64_t>::max();
  std::int64_t least = std::numeric_limits<std::int64_t>::max();  // of Inner
  std::int64_t most = std::numeric_limits<std::int64_t>::min();
  // Whether the offset may make floor((Inner + offset) / 2^s) = q here.
  bool Fits(std::int64_t v, std::int64_t q, int s) {
    lo = std::max(lo, q * (std::int64_t{1} << s) - v);
    hi = std::min(hi, (q + 1) * (std::int64_t{1} << s) - 1 - v);
    least = std::min(least, v);
    most = std::max(most, v);
    return lo <= hi;
  }
  // Inner + offset within [first, last] at every x seen.
  bool Keep_Within(std::int64_t first, std::int64_t last) {
    lo = std::max(lo, first - least);
    hi = std::min(hi, last - most);
    return lo <= hi;
  }
  std::int64_t Pick() const { return lo <= 0 && 0 <= hi ? 0 : lo; }
};

// The a (and bias) that make the form C's x / d at every x, with every
// value shifted right in range (unsigned: [0, 2^32); signed, as two's
// complement: [-2^31, 2^31)) and each product's statement exact there; 0
// where they may be. probe holds the inputs most likely to fail, tried
// first.
bool Offsets(Form& f, std::uint64_t divisor, const Domain& x,
             const std::vector<Probe>& probe) {
  const auto d = static_cast<std::int64_t>(divisor);
  const std::int64_t half = std::int64_t{1} << (Width - 1);
  const std::int64_t low = x.is_signed ? -half : 0;
  const std::int64_t high = x.is_signed ? half - 1 : 2 * half - 1;
  const std::int64_t c = f.C < 0 ? -f.C : f.C;
  // x B, (x B >> k) |C| and x A fit the word.
  const std::int64_t reach = std::max(-x.low, x.high);
  const std::int64_t widest = reach * static_cast<std::int64_t>(f.B);
  if (widest > high || (widest >> f.k) * c > high ||
      reach * static_cast<std::int64_t>(f.A) > high)
    return false;
  Interval at[2];  // x >= 0, x < 0
  const auto fits = [&](std::int64_t v, std::int64_t q) {
    return at[v < 0].Fits(Inner(f, v), q, f.s);
  };
  for (const Probe& p : probe)
    if (!fits(p.x, p.q)) return false;
  for (std::int64_t v = 0, q = 0; v <= x.high; ++q)
    for (const std::int64_t end = std::min(x.high, v + d - 1); v <= end; ++v)
      if (!fits(v, q)) return false;
  // Toward zero, the run of q <= 0 below 0 is [q d - d + 1, q d].
  for (std::int64_t q = 0; q * d >= x.low; --q)
    for (std::int64_t v = std::min<std::int64_t>(-1, q * d),
                      end = std::max(x.low, q * d - d + 1);
         v >= end; --v)
      if (!fits(v, q)) return false;
  if (!at[0].Keep_Within(low, high)) return false;
  f.a = at[0].Pick();
  f.bias = 0;
  if (!x.is_signed) return true;
  // One a for both signs where there is one; else the bias takes the
  // negative side.
  if (!at[1].Keep_Within(low, high)) return false;
  Interval both = at[0];
  both.lo = std::max(both.lo, at[1].lo);
  both.hi = std::min(both.hi, at[1].hi);
  if (both.lo <= both.hi) f.a = both.Pick();
  else f.bias = at[1].Pick() - f.a;
  return true;
}

// Inputs where a wrong form shows first: the ends of the range and both
// sides of a spread of multiples of d, then of all of them.
std::vector<Probe> Probe_Inputs(std::uint64_t divisor, const Domain& x) {
  const auto d = static_cast<std::int64_t>(divisor);
  std::vector<Probe> probe{{x.high, x.high / d}};
  if (x.is_signed) probe.push_back({x.low, x.low / d});
  const std::int64_t runs = std::max(x.high, -x.low) / d;
  const auto run_ends = [&](std::int64_t j) {
    for (const std::int64_t v : {j * d - 1, j * d, -j * d, 1 - j * d})
      if (v >= x.low && v <= x.high) probe.push_back({v, v / d});
  };
  const std::int64_t step = std::max<std::int64_t>(1, runs / 32);
  for (std::int64_t j = runs; j >= 1; j -= std::min(j, step)) run_ends(j);
  // Then the ends of every run, where most of the rest fail (up to a
  // bound: past 16 bits the rest is the scan's).
  for (std::int64_t j = runs; j >= 1 && probe.size() < Most_Probes; --j) run_ends(j);
  return probe;
}

// x * c of the statement `operand` (x when none) as statements ending in
// one named `result`; returns its index. c = 1 adds nothing and returns
// the operand.
std::optional<std::size_t> Append_Product(Program& p, std::uint64_t c,
                                          std::optional<std::size_t> operand,
                                          const char* result) {
  if (c == 1) return operand;
  Plan_Use use;
  use.result = result;
  use.operand = operand;
  Append_Plan(p, Product_Plan(c), use);
  return p.statements.size() - 1;
}

std::int32_t Append_Operand(Statement& s, std::optional<std::size_t> value) {
  return value ? Append_Node(s, Op::Value, -1, -1, *value)
               : Append_Node(s, Op::Input);
}

// The form as statements: t = x B, u = t >> k, v = u |C|, w = x A (or x B
// again), q = (w +- v + a) >> s, with the products' shared values named
// t1, t2, ... in order. For signed x the shifts are arithmetic, each on a
// statement of its own (p before q), and c = (x >>> 31) & bias joins the
// sum.
Program Build(const Form& f, const Domain& x) {
  Program p;
  p.input_bits = x.bits;
  p.input_signed = x.is_signed;
  p.width = Width;
  const Op shift = x.is_signed ? Op::Sar : Op::Shr;
  const std::optional<std::size_t> t = Append_Product(p, f.B, std::nullopt, "t");
  Statement u;
  u.name = "u";
  Append_Node(u, shift, Append_Operand(u, t), -1, static_cast<std::uint64_t>(f.k));
  p.statements.push_back(std::move(u));
  const std::size_t u_at = p.statements.size() - 1;
  const auto c = static_cast<std::uint64_t>(f.C < 0 ? -f.C : f.C);
  const std::optional<std::size_t> v = Append_Product(p, c, u_at, "v");
  std::optional<std::size_t> w;
  if (f.A == f.B) w = t;
  else if (f.A > 1) w = Append_Product(p, f.A, std::nullopt, "w");
  std::optional<std::size_t> bias;
  if (f.bias != 0) {
    Append_Sign_Bias(p, static_cast<std::uint64_t>(f.bias));
    bias = p.statements.size() - 1;
  }
  Statement q;
  q.name = x.is_signed ? "p" : "q";
  // Without x A the term is positive (the search keeps no other).
  std::int32_t sum = Append_Operand(q, v);
  if (f.A != 0)
    sum = Append_Node(q, f.C > 0 ? Op::Add : Op::Sub, Append_Operand(q, w), sum);
  if (bias) sum = Append_Node(q, Op::Add, sum, Append_Operand(q, bias));
  sum = Append_Constant_Term(q, sum, f.a);
  if (x.is_signed) {
    p.statements.push_back(std::move(q));
    q = Statement{};
    q.name = "q";
    sum = Append_Node(q, Op::Value, -1, -1, p.statements.size() - 1);
  }
  Append_Node(q, shift, sum, -1, static_cast<std::uint64_t>(f.s));
  p.statements.push_back(std::move(q));
  // Each product names its values from t1: one count over the program.
  int temporaries = 0;
  for (Statement& s : p.statements)
    if (s.name.size() > 1 && s.name[0] == 't') s.name = "t" + std::to_string(++temporaries);
  return p;
}

}  // namespace

std::vector<Program> Truncated_Term_Quotients(std::uint64_t divisor, int bits,
                                              bool is_signed, int below) {
  std::vector<Program> programs;
  Domain x;
  x.bits = bits;
  x.is_signed = is_signed;
  x.high = static_cast<std::int64_t>(Low_Mask(is_signed ? bits - 1 : bits));
  x.low = is_signed ? -x.high - 1 : 0;
  if (bits < 2 || bits > Most_Truncated_Term_Bits || divisor < 3 ||
      divisor > static_cast<std::uint64_t>(std::max(x.high, -x.low)) ||
      (divisor & (divisor - 1)) == 0)
    return programs;
  const std::vector<Probe> probe = Probe_Inputs(divisor, x);
  std::vector<Form> kept;
  // Kept forms all cost the least found; a cheaper one replaces them.
  const auto keep = [&](const Form& f) {
    if (!kept.empty() && f.ops < kept.front().ops) kept.clear();
    if (kept.size() < Most_Kept) kept.push_back(f);
    below = f.ops + 1;
  };
  // The form with its A and s set: kept when it costs less than below and
  // some a makes it right at every x.
  const auto d = static_cast<double>(divisor);
  // The widest run of x on one side of 0 (a bias moves the other).
  const auto top = static_cast<double>(std::max(x.high, -x.low));
  // The bias: x >>> 31, the and, its addition.
  const int bias_ops = is_signed ? 3 : 0;
  const auto try_form = [&](Form f, int base) {
    if (f.A >= Product_Table::Size || (f.A == 0 && f.C < 0)) return;
    f.ops = base + (f.A == 0 ? 0 : 1 + (f.A == f.B ? 0 : Product_Ops(f.A)));
    // Signed, the bias is nearly always needed: counted from the start.
    if (f.ops + bias_ops >= below) return;
    // The error of (x A + the term + a) / 2^s against x / d may vary by
    // less than 1 + C / 2^s over x (the lost fraction's share): its slope
    // A + B C / 2^k, against 2^s / d, must be that close (with a margin
    // for the rounding of doubles).
    const double power = Power(f.s);
    const double multiplier = static_cast<double>(f.A) +
                              static_cast<double>(f.C) * static_cast<double>(f.B) /
                                  Power(f.k);
    if (std::fabs(multiplier * d - power) * top >
        1.001 * d * (power + std::fabs(static_cast<double>(f.C))) + 1)
      return;
    if (!Offsets(f, divisor, x, probe)) return;
    f.ops += (f.a != 0) + (f.bias != 0 ? bias_ops : 0);
    if (f.ops < below) keep(f);
  };
  for (const std::uint64_t B : Cheap_Factors()) {
    // x 2^j >> k is x >> (k - j), or no truncation at all.
    if (B > 1 && (B & (B - 1)) == 0) continue;
    const int b_ops = Product_Ops(B);
    // Past bits + log2 B the truncated term is 0.
    const int most_k = bits + Bit_Length(B) - 1;
    for (int k = 1; k < most_k; ++k)
      for (const std::uint64_t c : Cheap_Factors())
        for (const int sign : {1, -1}) {
          Form f;
          f.B = B;
          f.k = k;
          f.C = sign * static_cast<std::int64_t>(c);
          // The shift by k, the one by s, and the products of B and C.
          const int base = b_ops + Product_Ops(c) + 2;
          if (base + bias_ops >= below) continue;
          const double term = static_cast<double>(f.C) * static_cast<double>(B) /
                              Power(k);
          if (B == 1) {
            // t = x: any A, near 2^s / d less the term, at every s.
            for (f.s = 1; f.s < Width; ++f.s) {
              const double near = Power(f.s) / d - term;
              // The As that the slope test in try_form may pass
              // (no further than the searched neighbours of near).
              const double spread = std::min(
                  2.0, 1.001 * (Power(f.s) + static_cast<double>(c)) / top + 1 / top);
              if (near + spread < 0 || near - spread > static_cast<double>(Product_Table::Size))
                continue;
              const auto first = std::max<std::int64_t>(
                  0, static_cast<std::int64_t>(std::floor(near - spread)));
              const auto last = static_cast<std::int64_t>(std::ceil(near + spread));
              for (std::int64_t A = first; A <= last; ++A) {
                f.A = static_cast<std::uint64_t>(A);
                try_form(f, base);
              }
            }
            continue;
          }
          // Otherwise A is 0, 1 or B itself, which costs no product of its
          // own, and s the one or two that scale A + the term to 1 / d.
          for (const std::uint64_t A : {std::uint64_t{0}, std::uint64_t{1}, B}) {
            const double multiplier = static_cast<double>(A) + term;
            if (multiplier <= 0) continue;
            // 2^s lies between multiplier d and twice that.
            const int below_s = std::ilogb(multiplier * d);
            f.A = A;
            for (f.s = std::max(1, below_s); f.s <= std::min(Width - 1, below_s + 1); ++f.s)
              try_form(f, base);
          }
        }
  }
  for (const Form& f : kept) programs.push_back(Build(f, x));
  return programs;
}

}  // namespace shiftdiv
