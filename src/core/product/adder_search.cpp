#include "core/product/adder_search.h"

#include "core/product/node_set.h"

namespace shiftdiv::product {
namespace {

// Fewest adders, shifts free: iterative deepening over fundamentals
// (a << i) +- (b << j) with i or j zero (a sum of two shifted values is a
// shifted sum), the last two found by lookup. The plan then spells each
// shift out as its own node, shared between uses.
class Adder_Search : public Node_Set {
 public:
  using Node_Set::Node_Set;

  bool Within(int adders, long budget) {
    Reset(budget);
    return Extend(adders);
  }

  // The nodes of the fundamentals found, each shift a node of its own, and
  // a last shift when c is the target times a power of two.
  Shift_Add_Plan Spelled_Out(std::uint64_t c) const {
    Shift_Add_Plan plan;
    plan.nodes.push_back(Shift_Add_Node{});
    std::vector<int> node_of(1, 0);
    auto shifted = [&](int node, int k) {
      if (k == 0) return node;
      const std::uint64_t v = plan.nodes[node].value << k;
      for (std::size_t i = 0; i < plan.nodes.size(); ++i)
        if (plan.nodes[i].value == v) return static_cast<int>(i);
      plan.nodes.push_back(Shift_Add_Node{Op::Shl, node, 0, k, v});
      return static_cast<int>(plan.nodes.size()) - 1;
    };
    for (std::size_t f = 1; f < nodes_.size(); ++f) {
      const Shift_Add_Node& n = nodes_[f];
      const int a = shifted(node_of[n.a], n.shift);
      const int b = shifted(node_of[n.b], shift_b_[f]);
      plan.nodes.push_back(Shift_Add_Node{n.op, a, b, 0, n.value});
      node_of.push_back(static_cast<int>(plan.nodes.size()) - 1);
    }
    if (c != target_) shifted(node_of.back(), Trailing_Zeros(c));
    Count_Plan(plan);
    return plan;
  }

 private:
  void Gather(std::vector<Move>& moves) override {
    reach_.Clear();
    moves.clear();
    const int n = static_cast<int>(nodes_.size());
    for (int a = 0; a < n; ++a) {
      for (int b = 0; b < n; ++b) {
        const std::uint64_t va = nodes_[a].value, vb = nodes_[b].value;
        for (int i = 0; i < 64 && (va << i) < 2 * limit_; ++i) {
          if (i == 0 && b < a) continue;
          const std::uint64_t s = va << i;
          for (const Move& m : {Move{Op::Add, a, i, b, 0},
                                s > vb ? Move{Op::Sub, a, i, b, 0}
                                       : Move{Op::Sub, b, 0, a, i}}) {
            const std::uint64_t v = Value_Of(m);
            if (v == 0 || v >= limit_) continue;
            reach_.Insert(v, m);
            moves.push_back(m);
          }
        }
      }
    }
  }

  // The target in two more fundamentals: f from those so far, then the
  // target as f (2^i +- 1) or (f << i) +- (g << j) with g an earlier one.
  bool Push_Two_Steps() {
    const int f = static_cast<int>(nodes_.size());
    for (int i = 1; i < 64 && (std::uint64_t{1} << i) < 2 * limit_; ++i) {
      const std::uint64_t m = std::uint64_t{1} << i;
      if (target_ % (m + 1) == 0 && Push_Reached(target_ / (m + 1))) {
        Push(Move{Op::Add, f, i, f, 0});
        return true;
      }
      if (m > 2 && target_ % (m - 1) == 0 && Push_Reached(target_ / (m - 1))) {
        Push(Move{Op::Sub, f, i, f, 0});
        return true;
      }
    }
    for (int g = 0; g < f; ++g) {
      for (int j = 0; j < 64 && (nodes_[g].value << j) < 2 * limit_; ++j) {
        const std::uint64_t s = nodes_[g].value << j;
        // target = (f << i) + s, (f << i) - s, or s - (f << i)
        const std::uint64_t sum = s < target_ ? target_ - s : 0;
        const std::uint64_t big = target_ + s;
        const std::uint64_t small = s > target_ ? s - target_ : 0;
        for (int which = 0; which < 3; ++which) {
          const std::uint64_t w = which == 0 ? sum : which == 1 ? big : small;
          if (w == 0) continue;
          const int most = j == 0 ? Trailing_Zeros(w) : 0;
          for (int i = 0; i <= most; ++i) {
            if (!Push_Reached(w >> i)) continue;
            if (which == 0) Push(Move{Op::Add, f, i, g, j});
            if (which == 1) Push(Move{Op::Sub, f, i, g, j});
            if (which == 2) Push(Move{Op::Sub, g, j, f, i});
            return true;
          }
        }
      }
    }
    return false;
  }

  bool Extend(int left) {
    if (const int opened = Open(left); opened >= 0) return opened == 1;
    const std::vector<Move>& moves = Moves_At(left);
    if (Push_Two_Steps()) return true;
    if (left == 2) return false;

    const int n = static_cast<int>(nodes_.size());
    const std::uint64_t last = nodes_.back().value;
    for (const Move& m : moves) {
      if (Exhausted()) return false;
      const std::uint64_t v = Value_Of(m);
      const bool uses_last = m.a == n - 1 || m.b == n - 1;
      if (Find(v) >= 0 || (n > 1 && !uses_last && v < last)) continue;
      Push(m);
      if (Extend(left - 1)) return true;
      Pop(n);
    }
    return false;
  }

};

}  // namespace

Shift_Add_Plan Fewest_Adders(std::uint64_t c, const Shift_Add_Plan& start,
                             long exhaustive, long improving) {
  const std::uint64_t odd = c >> Trailing_Zeros(c);
  Adder_Search search(odd, Limit_For(odd));
  return Deepen(
      search, start, [](const Shift_Add_Plan& p) { return p.adders; },
      [&] { return search.Spelled_Out(c); }, exhaustive, improving);
}

}  // namespace shiftdiv::product
