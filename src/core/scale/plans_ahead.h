// Product plans searched ahead of their use on the other hardware threads:
// the very plans Plans::Of finds (Product_Plan of each m), handed over in
// the order the caller meets them, so that what it builds is the same as
// when it searches each itself.
#ifndef SHIFTDIV_SCALE_PLANS_AHEAD_H
#define SHIFTDIV_SCALE_PLANS_AHEAD_H

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/product/shift_add_search.h"

namespace shiftdiv {
namespace scaled {

// x * m with the fewest operations, as --multiply finds it: what Plans::Of
// keeps for m, m in [1, 2^32).
Shift_Add_Plan Product_Plan(std::uint64_t m);

// What a product searched ahead came to.
struct Plan_Ahead {
  enum class Kind {
    Found,   // plan is Product_Plan(m)
    Dearer,  // every program of x m with `extra` more operations has more
             // than the bound: Product_Plan(m) is not needed
    None,    // not searched, or the search failed: the caller searches
  } kind = Kind::None;
  Shift_Add_Plan plan;
};

class Plans_Ahead {
 public:
  // The plans of ms[i] in turn, i = 0, 1, ..., each wanted while the
  // least operations of its program, the product's least (Least_Product_Ops)
  // plus extra[i], stay within the bound Bound sets; those least ascend.
  Plans_Ahead(std::vector<std::uint64_t> ms, std::vector<int> extra);
  Plans_Ahead(const Plans_Ahead&) = delete;
  Plans_Ahead& operator=(const Plans_Ahead&) = delete;
  // Waits for the searches under way; starts none more.
  ~Plans_Ahead();

  // No program of more operations than `most` is wanted from now on.
  void Bound(int most);
  // What became of ms[i]'s search: searched ahead, or searched now where no
  // thread has started it.
  Plan_Ahead Take(std::size_t i);

 private:
  enum class State { Waiting, Searching, Taken, Done };
  Plan_Ahead Search(std::size_t i, std::unique_lock<std::mutex>& lock);
  void Work();

  std::vector<std::uint64_t> ms_;
  std::vector<int> extra_;
  std::vector<State> state_;
  std::vector<Plan_Ahead> found_;
  std::size_t next_ = 0;
  std::size_t reached_ = 0;    // one past the last index the caller took
  std::size_t lookahead_ = 0;  // how far past it the helpers may start

  int most_;
  bool stop_ = false;
  std::mutex mutex_;
  std::condition_variable done_;   // a search ended
  std::condition_variable ahead_;  // the caller moved on, or stop_
  std::vector<std::thread> threads_;
};

}  // namespace scaled
}  // namespace shiftdiv

#endif  // SHIFTDIV_SCALE_PLANS_AHEAD_H
