#include "core/product/shift_add_search.h"

#include <algorithm>

#include "core/product/shared_digits.h"
#include "core/signed_digits.h"

namespace shiftdiv {
namespace {

// How many search nodes one depth-first pass may visit before it gives up:
// per level of the exhaustive search, per attempt to improve on the best
// plan once a level is out of reach, and for the fewest-adder plan that
// starts the fewest-operation search. Enough to settle every constant below
// 2^10 and most below 2^16 (bench/products measures how many); constants
// above 2^16, where each visit costs more and the levels are deeper, get
// less.
struct Budget {
  long exhaustive, improving, starting;
};
constexpr Budget Narrow_Budget{40000, 10000, 5000};
constexpr Budget Wide_Budget{8000, 3000, 2000};

int Trailing_Zeros(std::uint64_t v) {
  int zeros = 0;
  for (; v != 0 && (v & 1) == 0; v >>= 1) ++zeros;
  return zeros;
}

bool Better(const Shift_Add_Plan& a, const Shift_Add_Plan& b,
            Product_Measure measure) {
  if (measure == Product_Measure::Adders && a.adders != b.adders)
    return a.adders < b.adders;
  if (a.ops != b.ops) return a.ops < b.ops;
  return a.adders < b.adders;
}

// A node to be made: (a << shift_a) op (b << shift_b); op Shl takes a alone.
struct Move {
  Op op = Op::Shl;
  int a = 0;
  int shift_a = 0;
  int b = 0;
  int shift_b = 0;
};

// The values one more node can make, each with one way to make it: an
// open-addressed table that a new generation empties at once.
class Reach_Table {
 public:
  void Clear() {
    if (++generation_ == 0) {
      std::fill(stamp_.begin(), stamp_.end(), 0);
      generation_ = 1;
    }
    size_ = 0;
    if (stamp_.empty()) Resize(1024);
  }

  void Insert(std::uint64_t value, const Move& move) {
    if (2 * (size_ + 1) > stamp_.size()) Grow();
    std::size_t i = Slot(value);
    while (stamp_[i] == generation_) {
      if (key_[i] == value) return;
      i = (i + 1) & (stamp_.size() - 1);
    }
    stamp_[i] = generation_;
    key_[i] = value;
    move_[i] = move;
    ++size_;
  }

  const Move* Find(std::uint64_t value) const {
    for (std::size_t i = Slot(value); stamp_[i] == generation_;
         i = (i + 1) & (stamp_.size() - 1))
      if (key_[i] == value) return &move_[i];
    return nullptr;
  }

 private:
  std::size_t Slot(std::uint64_t value) const {
    return static_cast<std::size_t>((value * 0x9E3779B97F4A7C15ULL) >> 40) &
           (stamp_.size() - 1);
  }

  void Resize(std::size_t capacity) {
    stamp_.assign(capacity, 0);
    key_.assign(capacity, 0);
    move_.assign(capacity, Move{});
    generation_ = 1;
  }

  // Rehashes the live entries into twice the room.
  void Grow() {
    std::vector<std::uint64_t> keys;
    std::vector<Move> moves;
    for (std::size_t i = 0; i < stamp_.size(); ++i)
      if (stamp_[i] == generation_) {
        keys.push_back(key_[i]);
        moves.push_back(move_[i]);
      }
    Resize(2 * stamp_.size());
    size_ = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) Insert(keys[i], moves[i]);
  }

  std::vector<std::uint32_t> stamp_;
  std::vector<std::uint64_t> key_;
  std::vector<Move> move_;
  std::uint32_t generation_ = 0;
  std::size_t size_ = 0;
};

// The shared machinery of both searches: a growing list of nodes, each of
// a distinct value below the limit, the values one more node reaches, and
// a visit budget.
class Node_Set {
 public:
  Node_Set(std::uint64_t target, std::uint64_t limit)
      : target_(target), limit_(limit) {}
  virtual ~Node_Set() = default;

  Shift_Add_Plan Plan() const {
    Shift_Add_Plan plan;
    plan.nodes = nodes_;
    Count_Plan(plan);
    return plan;
  }

  bool Exhausted() const { return exhausted_; }

 protected:
  int Find(std::uint64_t v) const {
    for (std::size_t i = 0; i < nodes_.size(); ++i)
      if (nodes_[i].value == v) return static_cast<int>(i);
    return -1;
  }

  bool Fresh(std::uint64_t v) const { return v > 0 && v < limit_ && Find(v) < 0; }

  std::uint64_t Value_Of(const Move& m) const {
    const std::uint64_t a = nodes_[m.a].value << m.shift_a;
    if (m.op == Op::Shl) return a;
    const std::uint64_t b = nodes_[m.b].value << m.shift_b;
    return m.op == Op::Add ? a + b : a - b;
  }

  // Pushes the node of a move; shifted operands stay folded into it.
  void Push(const Move& m) {
    nodes_.push_back(Shift_Add_Node{m.op, m.a, m.b, m.shift_a, Value_Of(m)});
    shift_b_.push_back(m.shift_b);
  }

  void Pop(std::size_t size) {
    nodes_.resize(size);
    shift_b_.resize(size);
  }

  // Pushes the move that reaches u in one node, when there is one.
  bool Push_Reached(std::uint64_t u) {
    if (u == 0 || u >= limit_) return false;
    const Move* m = reach_.Find(u);
    if (m == nullptr || Find(u) >= 0) return false;
    Push(*m);
    return true;
  }

  // The moves gathered at a depth, kept apart so that deeper visits do not
  // overwrite them.
  std::vector<Move>& Moves_At(int left) {
    if (moves_.size() <= static_cast<std::size_t>(left)) moves_.resize(left + 1);
    return moves_[left];
  }

  // Every node one more step makes, into reach_ and the list.
  virtual void Gather(std::vector<Move>& moves) = 0;

  // Opens a visit: counts it against the budget, then finds the target
  // made or one step away, gathering this depth's moves. 1 when found, 0
  // at a dead end, -1 to go on with Moves_At(left).
  int Open(int left) {
    if (++visits_ > budget_) exhausted_ = true;
    if (exhausted_) return 0;
    if (Find(target_) >= 0) return Accepted() ? 1 : 0;
    if (left == 0) return 0;
    Gather(Moves_At(left));
    const std::size_t size = nodes_.size();
    if (Push_Reached(target_)) {
      if (Accepted()) return 1;
      Pop(size);
    }
    return left == 1 ? 0 : -1;
  }

  // Whether the nodes, once the target is among them, make a plan the
  // caller accepts.
  bool Accepted() const { return !accept_ || accept_(Plan()); }

 public:
  void Set_Acceptance(Plan_Filter accept) { accept_ = std::move(accept); }

 protected:

  void Reset(long budget) {
    nodes_.assign(1, Shift_Add_Node{});
    shift_b_.assign(1, 0);
    visits_ = 0;
    budget_ = budget;
    exhausted_ = false;
  }

  std::uint64_t target_;
  std::uint64_t limit_;
  std::vector<Shift_Add_Node> nodes_;
  std::vector<int> shift_b_;  // the shift of operand b, for fundamentals
  Reach_Table reach_;

 private:
  std::vector<std::vector<Move>> moves_;
  Plan_Filter accept_;
  long visits_ = 0;
  long budget_ = 0;
  bool exhausted_ = false;
};

// Fewest operations: iterative deepening over single nodes (a left shift of
// a value that is not itself a shift, a sum or a difference of two values),
// the last two nodes found by lookup instead of by enumeration.
// Enumeration order is pruned without loss: two consecutive nodes that do
// not depend on each other appear only in increasing order of value, and a
// program whose unused values cannot all be consumed in the budget left is
// cut.
class Operation_Search : public Node_Set {
 public:
  using Node_Set::Node_Set;

  // True when a plan of at most `cost` operations exists, and it is left
  // in the node list; false when none exists or the budget ran out.
  bool Within(int cost, long budget) {
    Reset(budget);
    uses_.assign(1, 0);
    return Extend(cost);
  }

 private:
  void Gather(std::vector<Move>& moves) override {
    reach_.Clear();
    moves.clear();
    const int n = static_cast<int>(nodes_.size());
    auto offer = [&](const Move& m) {
      const std::uint64_t v = Value_Of(m);
      if (v == 0 || v >= limit_) return;
      reach_.Insert(v, m);
      moves.push_back(m);
    };
    for (int a = 0; a < n; ++a) {
      const std::uint64_t va = nodes_[a].value;
      if (nodes_[a].op != Op::Shl)
        for (int k = 1; k < 64 && (va << k) < limit_; ++k)
          offer(Move{Op::Shl, a, k, 0, 0});
      for (int b = a + 1; b < n; ++b) {
        offer(Move{Op::Add, a, 0, b, 0});
        if (va > nodes_[b].value)
          offer(Move{Op::Sub, a, 0, b, 0});
        else
          offer(Move{Op::Sub, b, 0, a, 0});
      }
    }
  }

  // t from a value w still to be made, as w << k, w + v, w - v or v - w
  // with v a node so far: make(u) pushes the nodes that make u when it
  // can, the last of them at index w.
  template <typename Make>
  bool Push_Through(std::uint64_t t, int w, Make make) {
    const std::size_t size = nodes_.size();
    for (int k = 1, zeros = Trailing_Zeros(t); k <= zeros; ++k)
      if (make(t >> k)) {
        Push(Move{Op::Shl, w, k, 0, 0});
        return true;
      }
    for (std::size_t i = 0; i < size; ++i) {
      const int v = static_cast<int>(i);
      const std::uint64_t value = nodes_[i].value;
      if (value < t && make(t - value)) {
        Push(Move{Op::Add, w, 0, v, 0});
        return true;
      }
      if (make(t + value)) {
        Push(Move{Op::Sub, w, 0, v, 0});
        return true;
      }
      if (value > t && make(value - t)) {
        Push(Move{Op::Sub, v, 0, w, 0});
        return true;
      }
    }
    return false;
  }

  // t in two more nodes, the second using the first; pushes both.
  bool Push_Two_Steps(std::uint64_t t) {
    return Fresh(t) &&
           Push_Through(t, static_cast<int>(nodes_.size()),
                        [this](std::uint64_t u) { return Push_Reached(u); });
  }

  // The target in three more nodes w1, w2, c. Either c uses w2 and a value
  // v so far, and w2 takes two steps; or c = w2 << k, likewise; or c uses
  // w1 and w2, where w2 is w1 << k, w1 +- v or v - w1 (so c is w1 (2^k +- 1)
  // or 2 w1 +- v, or v - 2 w1), or w2 does not use w1 and both are one
  // step from the nodes so far.
  bool Push_Three_Steps(const std::vector<Move>& moves) {
    const std::uint64_t c = target_;
    const std::size_t size = nodes_.size();
    const int w1 = static_cast<int>(size), w2 = w1 + 1;
    if (Push_Through(c, w2,
                     [this](std::uint64_t u) { return Push_Two_Steps(u); }))
      return true;
    for (int k = 1; k < 64 && (std::uint64_t{1} << k) < 2 * limit_; ++k) {
      const std::uint64_t m = std::uint64_t{1} << k;
      if (c % (m + 1) == 0 && Push_Reached(c / (m + 1))) {
        Push(Move{Op::Shl, w1, k, 0, 0});
        Push(Move{Op::Add, w2, 0, w1, 0});
        return true;
      }
      if (m > 2 && c % (m - 1) == 0 && Push_Reached(c / (m - 1))) {
        Push(Move{Op::Shl, w1, k, 0, 0});
        Push(Move{Op::Sub, w2, 0, w1, 0});
        return true;
      }
    }
    for (std::size_t i = 0; i < size; ++i) {
      const int v = static_cast<int>(i);
      const std::uint64_t value = nodes_[i].value;
      // c = (w1 + v) + w1
      if (value < c && (c - value) % 2 == 0 && Push_Reached((c - value) / 2)) {
        Push(Move{Op::Add, w1, 0, v, 0});
        Push(Move{Op::Add, w2, 0, w1, 0});
        return true;
      }
      // c = 2 w1 - v: (w1 - v) + w1, or w1 - (v - w1)
      if ((c + value) % 2 == 0 && Push_Reached((c + value) / 2)) {
        if (nodes_[w1].value > value) {
          Push(Move{Op::Sub, w1, 0, v, 0});
          Push(Move{Op::Add, w2, 0, w1, 0});
        } else {
          Push(Move{Op::Sub, v, 0, w1, 0});
          Push(Move{Op::Sub, w1, 0, w2, 0});
        }
        return true;
      }
      // c = (v - w1) - w1
      if (value > c && (value - c) % 2 == 0 && Push_Reached((value - c) / 2)) {
        Push(Move{Op::Sub, v, 0, w1, 0});
        Push(Move{Op::Sub, w2, 0, w1, 0});
        return true;
      }
    }
    for (const Move& m : moves) {
      const std::uint64_t first = Value_Of(m);
      if (!Fresh(first)) continue;
      const std::uint64_t second =
          first < c ? c - first : first > c ? first - c : 0;
      for (const std::uint64_t other : {second, c + first}) {
        if (other == 0 || other == first || !Fresh(other)) continue;
        const Move* n = reach_.Find(other);
        if (n == nullptr) continue;
        Push(m);
        Push(*n);
        if (other == c + first)
          Push(Move{Op::Sub, w2, 0, w1, 0});
        else if (first < c)
          Push(Move{Op::Add, w1, 0, w2, 0});
        else
          Push(Move{Op::Sub, w1, 0, w2, 0});
        return true;
      }
    }
    return false;
  }

  bool Extend(int left) {
    if (const int opened = Open(left); opened >= 0) return opened == 1;
    const std::vector<Move>& moves = Moves_At(left);
    const std::size_t size = nodes_.size();
    if (Push_Two_Steps(target_)) {
      if (Accepted()) return true;
      Pop(size);
    }
    if (left == 2) return false;
    if (Push_Three_Steps(moves)) {
      if (Accepted()) return true;
      Pop(size);
    }
    if (left == 3) return false;
    int unused = 0;
    for (std::size_t i = 1; i < uses_.size(); ++i) unused += uses_[i] == 0;
    if (unused > left + 1) return false;

    const int n = static_cast<int>(nodes_.size());
    const std::uint64_t last = nodes_.back().value;
    for (const Move& m : moves) {
      if (Exhausted()) return false;
      const std::uint64_t v = Value_Of(m);
      const bool uses_last = m.a == n - 1 || (m.op != Op::Shl && m.b == n - 1);
      if (Find(v) >= 0 || (n > 1 && !uses_last && v < last)) continue;
      Push(m);
      uses_.push_back(0);
      ++uses_[m.a];
      if (m.op != Op::Shl) ++uses_[m.b];
      if (Extend(left - 1)) return true;
      Pop(n);
      uses_.resize(n);
      --uses_[m.a];
      if (m.op != Op::Shl) --uses_[m.b];
    }
    return false;
  }

  std::vector<int> uses_;
};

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

std::uint64_t Limit_For(std::uint64_t c) {
  return std::uint64_t{1} << (Bit_Length(c) + 1);
}

// Iterative deepening from nothing up, each level searched exhaustively
// within the budget, so that the first plan found is the cheapest; where a
// level runs out of budget, searches below the best plan so far instead,
// from the top down, and the result is not proven.
template <typename Search, typename Cost_Of, typename Plan_Of>
Shift_Add_Plan Deepen(Search& search, Shift_Add_Plan best, Cost_Of cost_of,
                      Plan_Of plan_of, long exhaustive, long improving) {
  int level = 0;
  for (; level < cost_of(best); ++level) {
    if (search.Within(level, exhaustive)) {
      Shift_Add_Plan plan = plan_of();
      plan.proven = true;
      return plan;
    }
    if (search.Exhausted()) break;
  }
  best.proven = level == cost_of(best);
  while (!best.proven && cost_of(best) - 1 >= level &&
         search.Within(cost_of(best) - 1, improving))
    best = plan_of();
  return best;
}

Shift_Add_Plan Fewest_Adders(std::uint64_t c, const Shift_Add_Plan& start,
                             long exhaustive, long improving) {
  const std::uint64_t odd = c >> Trailing_Zeros(c);
  Adder_Search search(odd, Limit_For(odd));
  return Deepen(
      search, start, [](const Shift_Add_Plan& p) { return p.adders; },
      [&] { return search.Spelled_Out(c); }, exhaustive, improving);
}

Shift_Add_Plan Fewest_Operations(std::uint64_t c, const Shift_Add_Plan& start,
                                 const Budget& budget,
                                 const Plan_Filter& accept = {}) {
  Operation_Search search(c, Limit_For(c));
  search.Set_Acceptance(accept);
  return Deepen(
      search, start, [](const Shift_Add_Plan& p) { return p.ops; },
      [&] { return search.Plan(); }, budget.exhaustive, budget.improving);
}

}  // namespace

void Count_Plan(Shift_Add_Plan& plan) {
  plan.ops = static_cast<int>(plan.nodes.size()) - 1;
  plan.adders = 0;
  for (const Shift_Add_Node& node : plan.nodes)
    plan.adders += node.op == Op::Add || node.op == Op::Sub;
}

Shift_Add_Plan Signed_Digit_Plan(std::uint64_t c) {
  Shift_Add_Plan plan;
  plan.nodes.push_back(Shift_Add_Node{});
  const std::vector<int> digits = Signed_Digits(c);
  int sum = -1;
  for (std::size_t k = digits.size(); k-- > 0;) {
    if (digits[k] == 0) continue;
    int term = 0;
    if (k > 0) {
      plan.nodes.push_back(
          Shift_Add_Node{Op::Shl, 0, 0, static_cast<int>(k), std::uint64_t{1} << k});
      term = static_cast<int>(plan.nodes.size()) - 1;
    }
    if (sum < 0) {
      sum = term;
      continue;
    }
    const std::uint64_t v = plan.nodes[sum].value;
    const std::uint64_t t = plan.nodes[term].value;
    plan.nodes.push_back(Shift_Add_Node{digits[k] > 0 ? Op::Add : Op::Sub, sum,
                                        term, 0, digits[k] > 0 ? v + t : v - t});
    sum = static_cast<int>(plan.nodes.size()) - 1;
  }
  Count_Plan(plan);
  return plan;
}

std::uint64_t Plan_Value(const Shift_Add_Plan& plan) {
  std::vector<std::uint64_t> value;
  for (const Shift_Add_Node& node : plan.nodes) {
    const std::size_t n = value.size();
    if (n > 0 && (node.a < 0 || node.b < 0 || static_cast<std::size_t>(node.a) >= n ||
                  static_cast<std::size_t>(node.b) >= n))
      return 0;
    switch (node.op) {
      case Op::Input: value.push_back(n == 0 ? 1 : 0); break;
      case Op::Shl: value.push_back(value[node.a] << node.shift); break;
      case Op::Add: value.push_back(value[node.a] + value[node.b]); break;
      case Op::Sub: value.push_back(value[node.a] - value[node.b]); break;
      default: return 0;
    }
    if (value.back() != node.value) return 0;
  }
  return value.empty() ? 0 : value.back();
}

Shift_Add_Plan Find_Shift_Add_Plan(std::uint64_t c, Product_Measure measure) {
  const Budget& budget = c < (1u << 16) ? Narrow_Budget : Wide_Budget;
  // The signed digits with their repeated pairs shared: where the searches
  // cannot go deep enough (wide constants), most of what they find.
  const Shift_Add_Plan digits = Shared_Digit_Plan(c);
  if (measure == Product_Measure::Adders) {
    // Among plans of the fewest adders, the fewest-operation plan may have
    // fewer shifts than the one the adder search stops at.
    const Shift_Add_Plan few_adders =
        Fewest_Adders(c, digits, budget.exhaustive, budget.improving);
    Shift_Add_Plan few_ops = Fewest_Operations(c, few_adders, budget);
    if (!Better(few_ops, few_adders, measure)) return few_adders;
    few_ops.proven = few_adders.proven;
    return few_ops;
  }
  // The fewest-adder plan, sought briefly, is often close in operations
  // and lets the operation search stop sooner.
  Shift_Add_Plan start =
      Fewest_Adders(c, digits, budget.starting, budget.starting);
  if (!Better(start, digits, measure)) start = digits;
  start.proven = false;
  return Fewest_Operations(c, start, budget);
}

Shift_Add_Plan Find_Accepted_Plan(std::uint64_t c, const Plan_Filter& accept) {
  const Budget& budget = c < (1u << 16) ? Narrow_Budget : Wide_Budget;
  Shift_Add_Plan plan =
      Fewest_Operations(c, Signed_Digit_Plan(c), budget, accept);
  plan.proven = false;
  return plan;
}

}  // namespace shiftdiv
