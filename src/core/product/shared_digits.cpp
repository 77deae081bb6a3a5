/*
 * Rewrites the signed digits of c as a list of signed, shifted terms and repeatedly folds the most
 * frequent pair of terms into one new node, which later rounds may pair again. Plan_Builder holds
 * the growing node list, and terms refer to its nodes by index, so nodes are only appended. When
 * no pair recurs, the remaining terms are summed into the last node. The plain signed-digit plan
 * is kept throughout as the fallback for a sum that cannot be formed or is not cheaper.
 */
#include "core/product/shared_digits.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

#include "core/signed_digits.h"

namespace shiftdiv {
namespace {

// sign * (value of node `base`) << position.
struct Term {
  int base = 0;
  int position = 0;
  int sign = 1;
};

class Plan_Builder {
 public:
  Plan_Builder() { plan_.nodes.push_back(Shift_Add_Node{}); }

  std::uint64_t Value(int node) const { return plan_.nodes[node].value; }

  // The node of value << k, made once.
  int Shifted(int node, int k) {
    if (k == 0) return node;
    const std::uint64_t v = Value(node) << k;
    // Matches by value, so a shift that equals a node built any other way costs no operation.
    for (std::size_t i = 0; i < plan_.nodes.size(); ++i)
      if (plan_.nodes[i].value == v) return static_cast<int>(i);
    plan_.nodes.push_back(Shift_Add_Node{Op::Shl, node, 0, k, v});
    return static_cast<int>(plan_.nodes.size()) - 1;
  }

  int Combine(Op op, int a, int b) {
    const std::uint64_t v =
        op == Op::Add ? Value(a) + Value(b) : Value(a) - Value(b);
    plan_.nodes.push_back(Shift_Add_Node{op, a, b, 0, v});
    return static_cast<int>(plan_.nodes.size()) - 1;
  }

  Shift_Add_Plan& Plan() { return plan_; }

 private:
  Shift_Add_Plan plan_;
};

// The pair (lower term's base, upper term's base, distance, relative sign)
// that recurs most often without sharing a term, and its occurrences.
struct Pattern {
  std::tuple<int, int, int, int> key;
  std::vector<std::pair<std::size_t, std::size_t>> places;
};

Pattern Most_Frequent(const std::vector<Term>& terms) {
  std::map<std::tuple<int, int, int, int>, std::vector<std::pair<std::size_t, std::size_t>>>
      seen;
  for (std::size_t i = 0; i < terms.size(); ++i)
    for (std::size_t j = 0; j < terms.size(); ++j) {
      // Takes each unordered pair once, lower position first; at equal positions the lower index
      // goes first.
      if (i == j || terms[i].position > terms[j].position ||
          (terms[i].position == terms[j].position && i > j))
        continue;
      seen[{terms[i].base, terms[j].base, terms[j].position - terms[i].position,
            terms[i].sign * terms[j].sign}]
          .push_back({i, j});
    }
  Pattern best;
  for (const auto& [key, pairs] : seen) {
    // Occurrences may overlap: equal terms at positions 0, 2 and 4 give the pairs (0,2) and (2,4),
    // but only the first is kept, since a term can be folded only once.
    std::vector<bool> used(terms.size(), false);
    std::vector<std::pair<std::size_t, std::size_t>> kept;
    for (const auto& [i, j] : pairs)
      if (!used[i] && !used[j]) {
        used[i] = used[j] = true;
        kept.push_back({i, j});
      }
    // The strict comparison leaves a tie to the smallest key in map order, so the result is
    // deterministic.
    if (kept.size() > best.places.size()) best = Pattern{key, kept};
  }
  return best;
}

}  // namespace

Shift_Add_Plan Shared_Digit_Plan(std::uint64_t c) {
  const Shift_Add_Plan digits = Signed_Digit_Plan(c);
  const std::vector<int> digit = Signed_Digits(c);
  std::vector<Term> terms;
  for (std::size_t k = 0; k < digit.size(); ++k)
    if (digit[k] != 0) terms.push_back(Term{0, static_cast<int>(k), digit[k]});
  Plan_Builder builder;
  for (;;) {
    const Pattern pattern = Most_Frequent(terms);
    // A pattern used once saves nothing. Each round removes two terms per place and adds one, so
    // the list shrinks and the loop ends.
    if (pattern.places.size() < 2) break;
    const auto [low, high, distance, relative] = pattern.key;
    // base = low + relative * (high << distance), kept positive.
    const int upper = builder.Shifted(high, distance);
    int flip = 1, base;
    if (relative > 0) {
      base = builder.Combine(Op::Add, upper, low);
    } else if (builder.Value(upper) > builder.Value(low)) {
      base = builder.Combine(Op::Sub, upper, low);
      // The node holds the negated pair, so each occurrence changes sign. For 45 = 64 - 16 - 4 + 1
      // the node is 4 - 1 = 3: the pair 1 - 4 becomes -3 and 64 - 16 becomes +(3 << 4), leaving 48
      // - 3.
      flip = -1;
    } else {
      base = builder.Combine(Op::Sub, low, upper);
    }
    std::vector<bool> gone(terms.size(), false);
    std::vector<Term> next;
    for (const auto& [i, j] : pattern.places) {
      gone[i] = gone[j] = true;
      next.push_back(Term{base, terms[i].position, terms[i].sign * flip});
    }
    for (std::size_t i = 0; i < terms.size(); ++i)
      if (!gone[i]) next.push_back(terms[i]);
    terms = std::move(next);
  }
  // The sum from the most significant term down; every partial sum must
  // stay positive, which the signed digits' leading term ensures for them.
  std::sort(terms.begin(), terms.end(), [&](const Term& a, const Term& b) {
    return (builder.Value(a.base) << a.position) > (builder.Value(b.base) << b.position);
  });
  if (terms.empty() || terms.front().sign < 0) return digits;
  int sum = builder.Shifted(terms.front().base, terms.front().position);
  for (std::size_t i = 1; i < terms.size(); ++i) {
    const int term = builder.Shifted(terms[i].base, terms[i].position);
    // The unsigned difference would be zero or wrap around.
    if (terms[i].sign < 0 && builder.Value(term) >= builder.Value(sum)) return digits;
    sum = builder.Combine(terms[i].sign > 0 ? Op::Add : Op::Sub, sum, term);
  }
  Shift_Add_Plan plan = builder.Plan();
  if (Plan_Value(plan) != c || plan.nodes.back().value != c) return digits;
  Count_Plan(plan);
  // A tie goes to the signed-digit plan.
  return plan.ops < digits.ops ? plan : digits;
}

}  // namespace shiftdiv
