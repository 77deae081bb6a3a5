#include "core/product/operation_search.h"

#include "core/product/node_set.h"

namespace shiftdiv::product {
namespace {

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
    adders_ = 0;
    return Extend(cost);
  }

  // No plan of more adders than `most` is sought (none when negative): the
  // search no longer enumerates past them, and the acceptance rejects them.
  void Cap_Adders(int most) { most_adders_ = most; }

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

    // With every adder spent, the target would have to be a shift of a
    // node that is no shift, which Open has looked for already.
    if (most_adders_ >= 0 && adders_ >= most_adders_) return false;

    const int n = static_cast<int>(nodes_.size());
    const std::uint64_t last = nodes_.back().value;
    for (const Move& m : moves) {
      if (Exhausted()) return false;
      const std::uint64_t v = Value_Of(m);
      const bool uses_last = m.a == n - 1 || (m.op != Op::Shl && m.b == n - 1);
      if (Find(v) >= 0 || (n > 1 && !uses_last && v < last)) continue;
      const int adds = m.op != Op::Shl;
      Push(m);
      uses_.push_back(0);
      ++uses_[m.a];
      if (adds) ++uses_[m.b];
      adders_ += adds;
      if (Extend(left - 1)) return true;
      Pop(n);
      uses_.resize(n);
      --uses_[m.a];
      if (adds) --uses_[m.b];
      adders_ -= adds;
    }
    return false;
  }

  std::vector<int> uses_;
  int adders_ = 0;        // additions and subtractions among the nodes
  int most_adders_ = -1;  // the cap, or none
};

}  // namespace

Shift_Add_Plan Fewest_Operations(std::uint64_t c, const Shift_Add_Plan& start,
                                 long exhaustive, long improving,
                                 const Plan_Filter& accept) {
  Operation_Search search(c, Limit_For(c));
  search.Set_Acceptance(accept);
  return Deepen(
      search, start, [](const Shift_Add_Plan& p) { return p.ops; },
      [&] { return search.Plan(); }, exhaustive, improving);
}

Shift_Add_Plan Fewest_Operations_Within(std::uint64_t c, int most_adders,
                                        const Shift_Add_Plan& start,
                                        long exhaustive, long improving) {
  Operation_Search search(c, Limit_For(c));
  search.Cap_Adders(most_adders);
  search.Set_Acceptance([most_adders](const Shift_Add_Plan& plan) {
    return plan.adders <= most_adders;
  });
  return Deepen(
      search, start, [](const Shift_Add_Plan& p) { return p.ops; },
      [&] { return search.Plan(); }, exhaustive, improving);
}

}  // namespace shiftdiv::product
