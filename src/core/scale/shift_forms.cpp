// The product-and-shift forms, y = (x m + a) >> s, and their search.
#include <algorithm>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "core/scale/scaled_forms.h"
#include "core/signed_digits.h"

namespace shiftdiv {
namespace scaled {
namespace {

// The integers in [low, high] with the fewest nonzero signed digits (and
// those with one more), at most `limit`: the multipliers whose products
// cost least. Each step takes the leading digit +-2^k and leaves a rest
// below 2^k in magnitude.
void Sparse_In(Wide low, Wide high, int digits, int top, Wide base,
               std::set<Wide>& out, std::size_t limit) {
  if (out.size() >= limit) return;
  if (low <= 0 && high >= 0) out.insert(base);
  if (digits == 0) return;
  for (int k = top; k >= 0; --k) {
    const Wide power = Power_Of_Two_Wide(k);
    for (const Wide v : {power, -power}) {
      // The rest, in [low - v, high - v], within (-2^k, 2^k).
      const Wide rest_low = std::max(low - v, -power + 1);
      const Wide rest_high = std::min(high - v, power - 1);
      if (rest_low > rest_high) continue;
      Sparse_In(rest_low, rest_high, digits - 1, k - 1, base + v, out, limit);
    }
  }
}

std::vector<Wide> Sparsest(Wide low, Wide high, std::size_t limit) {
  int top = 0;
  while (Power_Of_Two_Wide(top) <= high) ++top;
  for (int digits = 1; digits <= 8; ++digits) {
    std::set<Wide> found;
    Sparse_In(low, high, digits, top, 0, found, limit);
    if (!found.empty()) {
      // One digit more gives the search for shared terms its chance.
      Sparse_In(low, high, digits + 1, top, 0, found, limit);
      return {found.begin(), found.end()};
    }
  }
  return {};
}

// The addends of y = floor((x m + a) / 2^s) for each half, chosen: one a
// for every x where the halves share one, else a for x >= 0 and a + bias
// below.
struct Addends {
  Wide a = 0;
  Wide bias = 0;
};
std::optional<Addends> Choose_Addends(const Request& r,
                                      const Scaled_Constant& part, Wide m,
                                      int s) {
  std::vector<Addend_Range> ranges;
  for (const Half& h : r.halves) {
    const auto range = Proven_Addends(
        part, Rule_For(r.rounding, part, h.negative), m, s, h.first, h.last);
    if (!range || range->Empty()) return std::nullopt;
    ranges.push_back(*range);
  }
  const auto nearest = [](const Addend_Range& range, Wide to) {
    return std::min(std::max(to, range.least), range.most);
  };
  // Unsigned: x m + a must not be negative at x = 0.
  if (!r.is_signed) {
    if (ranges[0].most < 0) return std::nullopt;
    return Addends{nearest(ranges[0], 0), 0};
  }
  const Addend_Range& positive = ranges[0];
  const Addend_Range& negative = ranges[1];
  const Addend_Range shared{std::max(positive.least, negative.least),
                            std::min(positive.most, negative.most)};
  if (!shared.Empty()) return Addends{nearest(shared, 0), 0};
  const Wide a = nearest(positive, 0);
  return Addends{a, nearest(negative, a) - a};
}

// y = floor((x m + a) / 2^s), for the constant part, into statements
// named `result` (and p, c before it), in a word that holds x m + a and,
// where the whole part follows, x whole and their sum.
std::optional<Program> Shift_Form_Program(const Request& r, Plans& plans,
                                          Wide m, int s, const Addends& add,
                                          Wide whole, const char* result) {
  // Each value is linear (or its floor) on each half: its extremes are at
  // the halves' ends.
  Wide lowest = add.a, highest = add.a;
  for (const Half& h : r.halves) {
    for (const Wide x : {h.first, h.last}) {
      const Wide v = x * m + add.a + (h.negative ? add.bias : 0);
      for (const Wide value : {v, x * whole, x * whole + Floor_Div(v, Power_Of_Two_Wide(s))}) {
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
      }
    }
  }
  const int width = Word_For(lowest, highest, r.is_signed);
  if (width == 0) return std::nullopt;
  Program p = Scaled_Program(r, width);
  std::optional<std::size_t> bias;
  if (add.bias != 0) bias = Append_Sign_Bias(p, add.bias);
  Append_Product(p, plans, m, s == 0 ? result : "p");
  Add_Constant(p.statements.back(), p, add.a);
  if (bias) Add_Value(p.statements.back(), *bias);
  if (s > 0) {
    Statement y;
    y.name = result;
    Append_Node(y, r.is_signed ? Op::Sar : Op::Shr,
                Append_Node(y, Op::Value, -1, -1, p.statements.size() - 1), -1,
                static_cast<std::uint64_t>(s));
    p.statements.push_back(std::move(y));
  }
  return p;
}

// The largest |y - x c| of the shift form over every x.
std::optional<Fraction> Shift_Form_Error(const Request& r, Wide m, int s,
                                         const Addends& add) {
  std::optional<Fraction> worst;
  for (const Half& h : r.halves) {
    const auto e = Largest_Error(r.c, m, add.a + (h.negative ? add.bias : 0),
                                 s, h.first, h.last);
    if (!e) return std::nullopt;
    worst = worst ? Larger(*worst, *e) : *e;
  }
  return worst;
}

}  // namespace

// The cheapest y = floor((x m + a) / 2^s) over s = 0..60 for the constant
// part (all of c, or its fraction with `extra` operations to follow), the
// multipliers tried being floor(2^s c) and its neighbours, and where many
// m are proven for one s, the sparsest of them.
void Best_Shift_Forms(const Request& r, Plans& plans,
                      const Scaled_Constant& part, Wide whole,
                      std::optional<Candidate>& best) {
  const Wide q = part.numerator / part.denominator;
  const Wide rest = part.numerator % part.denominator;
  // y = whole x + the part's y: a product and an addition more.
  const int extra =
      whole == 0 ? 0 : Least_Product_Ops(static_cast<std::uint64_t>(whole)) + 1;
  struct Form {
    int least;
    int digit_ops;  // of m's signed-digit plan, which the search may beat
    Wide m;
    int s;
    Addends add;
  };
  std::vector<Form> forms;
  // Past about 20 bits beyond x, the run of proven m grows with 2^s but
  // keeps its width relative to 2^s c, so its sparsest members are those
  // of a smaller s shifted left, and dearer.
  for (int s = 0; s <= std::min(Most_Shift, r.bits + 20); ++s) {
    const Wide power = Power_Of_Two_Wide(s);
    const Wide centre = power * q + power * rest / part.denominator;
    if (centre >= 2 * Most_Multiplier) break;
    const auto feasible = [&](Wide m) {
      return m >= 0 && m < Most_Multiplier &&
             Choose_Addends(r, part, m, s).has_value();
    };
    std::set<Wide> tried;
    for (Wide m = centre - 1; m <= centre + 2; ++m)
      if (feasible(m)) tried.insert(m);
    if (tried.empty()) continue;
    // Where the proven m run wider than the neighbours, the run's ends by
    // doubling and halving steps, and its sparsest members.
    const auto run_end = [&](Wide from, Wide direction) {
      Wide step = 1;
      while (feasible(from + direction * step)) {
        from += direction * step;
        step *= 2;
      }
      // from is proven and from + step is not.
      while (step > 1) {
        step /= 2;
        if (feasible(from + direction * step)) from += direction * step;
      }
      return from;
    };
    const Wide from = run_end(*tried.begin(), -1);
    const Wide to = run_end(*tried.rbegin(), 1);
    for (const Wide m : Sparsest(from, to, 24))
      if (feasible(m)) tried.insert(m);
    for (const Wide m : tried) {
      const std::optional<Addends> add = Choose_Addends(r, part, m, s);
      const int least = Least_Product_Ops(static_cast<std::uint64_t>(m)) +
                        (add->a != 0) + (s > 0) + (add->bias != 0 ? 2 : 0) +
                        extra;
      forms.push_back({least, Signed_Digit_Plan(static_cast<std::uint64_t>(m)).ops,
                       m, s, *add});
    }
  }
  // The products are searched for in order of their least cost, then of
  // their signed digits' cost, until none left can be cheaper than the
  // best found or the searches run out.
  std::stable_sort(forms.begin(), forms.end(), [](const Form& a, const Form& b) {
    return std::tie(a.least, a.digit_ops) < std::tie(b.least, b.digit_ops);
  });
  // The products of the forms the loop below can reach, searched ahead on
  // the other threads: the first Most_Searched, but none whose least cost
  // passes the best found, where the loop would stop before it.
  std::vector<std::uint64_t> ahead;
  std::vector<int> ahead_extra;
  std::vector<std::size_t> ahead_at(forms.size(), forms.size());
  for (std::size_t i = 0; i < forms.size() && i < Most_Searched; ++i) {
    const auto m = static_cast<std::uint64_t>(forms[i].m);
    if (m == 0 || plans.Has(m) ||
        std::find(ahead.begin(), ahead.end(), m) != ahead.end())
      continue;
    ahead_at[i] = ahead.size();
    ahead.push_back(m);
    // The operations beyond the product, at least.
    ahead_extra.push_back(forms[i].least - Least_Product_Ops(m));
  }
  // On a chip the cost is not the operations: no bound.
  const bool bounded = r.target == Target::Generic;
  Plans_Ahead searches(ahead, ahead_extra);
  if (bounded && best) searches.Bound(best->ops);
  int searched = 0;
  for (std::size_t i = 0; i < forms.size(); ++i) {
    const Form& form = forms[i];
    // On a chip a product's least cost is not known, only its operations.
    if (best && ((r.target == Target::Generic && form.least > best->ops) ||
                 searched == Most_Searched))
      break;
    ++searched;
    if (ahead_at[i] < ahead.size()) {
      Plan_Ahead found = searches.Take(ahead_at[i]);
      // Dearer than best: not cheaper, whatever its adders.
      if (found.kind == Plan_Ahead::Kind::Dearer) continue;
      if (found.kind == Plan_Ahead::Kind::Found)
        plans.Keep(static_cast<std::uint64_t>(form.m), std::move(found.plan));
    }
    std::optional<Program> p = Shift_Form_Program(
        r, plans, form.m, form.s, form.add, whole, whole == 0 ? "y" : "f");
    if (!p) continue;
    if (whole != 0) {
      const std::size_t fraction = p->statements.size() - 1;
      Statement y;
      y.name = "y";
      Append_Node(y, Op::Value, -1, -1, fraction);
      const auto last = static_cast<std::int32_t>(y.nodes.size() - 1);
      if (whole == 1) {
        Append_Node(y, Op::Add, last, Append_Node(y, Op::Input));
      } else {
        Append_Product(*p, plans, whole, "w");
        Add_Value(y, p->statements.size() - 1);
      }
      p->statements.push_back(std::move(y));
    }
    Candidate c;
    c.program = std::move(*p);
    Count(c, r.target);
    if (best && !Cheaper(c, *best)) continue;
    // The error of y is the part's, the whole part being exact.
    const auto e = Shift_Form_Error(
        Request{part, r.rounding, r.bits, r.is_signed, r.halves, r.target},
        form.m,
        form.s, form.add);
    if (!e) continue;
    c.max_error = *e;
    best = std::move(c);
    if (bounded) searches.Bound(best->ops);
  }
}

}  // namespace scaled
}  // namespace shiftdiv
