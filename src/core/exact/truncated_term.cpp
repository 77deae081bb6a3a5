#include "core/exact/truncated_term.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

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
  int ops = 0;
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
  std::uint64_t x = 0;
  std::int64_t q = 0;
};

// The value inside the final shift, less a: x A + floor(x B / 2^k) C.
std::int64_t Inner(const Form& f, std::uint64_t x) {
  return static_cast<std::int64_t>(x * f.A) +
         static_cast<std::int64_t>((x * f.B) >> f.k) * f.C;
}

// The a that makes (Inner + a) >> s floor(x / d) at every x, with every
// value shifted right in [0, 2^32) and each product's statement exact
// there; 0 where it may be. probe holds the inputs most likely to fail,
// tried first.
std::optional<std::int64_t> Offset(const Form& f, std::uint64_t d, int bits,
                                   const std::vector<Probe>& probe) {
  const std::uint64_t top = Low_Mask(bits);
  const std::uint64_t limit = std::uint64_t{1} << Width;
  const auto c = static_cast<std::uint64_t>(f.C < 0 ? -f.C : f.C);
  if (((top * f.B) >> f.k) * c >= limit) return std::nullopt;
  std::int64_t lo = std::numeric_limits<std::int64_t>::min();
  std::int64_t hi = std::numeric_limits<std::int64_t>::max();
  std::int64_t least = hi, most = lo;
  // x is in the run of quotient q: no division in the loops.
  const auto fits = [&](std::uint64_t x, std::int64_t q) {
    const std::int64_t v = Inner(f, x);
    lo = std::max(lo, (q << f.s) - v);
    hi = std::min(hi, ((q + 1) << f.s) - 1 - v);
    least = std::min(least, v);
    most = std::max(most, v);
    return lo <= hi;
  };
  for (const Probe& p : probe)
    if (!fits(p.x, p.q)) return std::nullopt;
  for (std::uint64_t x = 0, q = 0; x <= top; ++q)
    for (const std::uint64_t end = std::min(top, x + d - 1); x <= end; ++x)
      if (!fits(x, static_cast<std::int64_t>(q))) return std::nullopt;
  // Inner + a must lie in [0, 2^32) at every x.
  lo = std::max(lo, -least);
  hi = std::min(hi, static_cast<std::int64_t>(limit) - 1 - most);
  if (lo > hi) return std::nullopt;
  return lo <= 0 && 0 <= hi ? 0 : lo;
}

// Inputs where a wrong form shows first: the top of the range and both
// sides of a spread of multiples of d.
std::vector<Probe> Probe_Inputs(std::uint64_t d, int bits) {
  const std::uint64_t top = Low_Mask(bits);
  const std::uint64_t runs = top / d;
  std::vector<Probe> probe{{top, static_cast<std::int64_t>(runs)}};
  const auto run_ends = [&](std::uint64_t j) {
    probe.push_back({j * d - 1, static_cast<std::int64_t>(j) - 1});
    probe.push_back({j * d, static_cast<std::int64_t>(j)});
  };
  const std::uint64_t step = std::max<std::uint64_t>(1, runs / 32);
  for (std::uint64_t j = runs; j >= 1; j -= std::min(j, step)) run_ends(j);
  // Then the ends of every run, where most of the rest fail.
  for (std::uint64_t j = runs; j >= 1; --j) run_ends(j);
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
// t1, t2, ... in order.
Program Build(const Form& f, int bits) {
  Program p;
  p.input_bits = bits;
  p.width = Width;
  const std::optional<std::size_t> t = Append_Product(p, f.B, std::nullopt, "t");
  Statement u;
  u.name = "u";
  Append_Node(u, Op::Shr, Append_Operand(u, t), -1, static_cast<std::uint64_t>(f.k));
  p.statements.push_back(std::move(u));
  const std::size_t u_at = p.statements.size() - 1;
  const auto c = static_cast<std::uint64_t>(f.C < 0 ? -f.C : f.C);
  const std::optional<std::size_t> v = Append_Product(p, c, u_at, "v");
  std::optional<std::size_t> w;
  if (f.A == f.B) w = t;
  else if (f.A > 1) w = Append_Product(p, f.A, std::nullopt, "w");
  Statement q;
  q.name = "q";
  // Without x A the term is positive (the search keeps no other).
  std::int32_t sum = Append_Operand(q, v);
  if (f.A != 0)
    sum = Append_Node(q, f.C > 0 ? Op::Add : Op::Sub, Append_Operand(q, w), sum);
  if (f.a != 0) {
    const auto magnitude = static_cast<std::uint64_t>(f.a < 0 ? -f.a : f.a);
    sum = Append_Node(q, f.a > 0 ? Op::Add : Op::Sub, sum,
                      Append_Node(q, Op::Const, -1, -1, magnitude));
  }
  Append_Node(q, Op::Shr, sum, -1, static_cast<std::uint64_t>(f.s));
  p.statements.push_back(std::move(q));
  // Each product names its values from t1: one count over the program.
  int temporaries = 0;
  for (Statement& s : p.statements)
    if (s.name.size() > 1 && s.name[0] == 't') s.name = "t" + std::to_string(++temporaries);
  return p;
}

}  // namespace

std::vector<Program> Truncated_Term_Quotients(std::uint64_t divisor, int bits,
                                              int below) {
  std::vector<Program> programs;
  if (bits < 2 || bits > Most_Truncated_Term_Bits || divisor < 3 ||
      divisor > Low_Mask(bits) || (divisor & (divisor - 1)) == 0)
    return programs;
  const std::vector<Probe> probe = Probe_Inputs(divisor, bits);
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
  const auto top = static_cast<double>(Low_Mask(bits));
  const auto try_form = [&](Form f, int base) {
    if (f.A >= Product_Table::Size || (f.A == 0 && f.C < 0)) return;
    f.ops = base + (f.A == 0 ? 0 : 1 + (f.A == f.B ? 0 : Product_Ops(f.A)));
    if (f.ops >= below) return;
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
    const std::optional<std::int64_t> a = Offset(f, divisor, bits, probe);
    if (!a) return;
    f.a = *a;
    f.ops += f.a != 0;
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
          if (base >= below) continue;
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
  for (const Form& f : kept) programs.push_back(Build(f, bits));
  return programs;
}

}  // namespace shiftdiv
