#include "core/scale/plans_ahead.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "core/product/product_table.h"
#include "core/signed_digits.h"

namespace shiftdiv {
namespace scaled {

Shift_Add_Plan Product_Plan(std::uint64_t m) {
  return Fewest_Adders_At_Its_Operations(
      m, Find_Shift_Add_Plan(m, Product_Measure::Operations));
}

Plans_Ahead::Plans_Ahead(std::vector<std::uint64_t> ms, std::vector<int> extra)
    : ms_(std::move(ms)),
      extra_(std::move(extra)),
      state_(ms_.size(), State::Waiting),
      found_(ms_.size()),
      most_(std::numeric_limits<int>::max()) {
  // The caller's thread searches too, when it finds the next plan not
  // started, so one thread fewer than the hardware has, and at most
  // Most_Helpers: where the caller stops early (a best that no later form
  // can beat), the searches under way are spent for nothing, and the
  // threads given may be fewer than the hardware's (taskset).
  constexpr unsigned Most_Helpers = 3;
  const unsigned hardware = std::thread::hardware_concurrency();
  const std::size_t helpers = std::min<std::size_t>(
      std::min(hardware > 1 ? hardware - 1 : 0, Most_Helpers), ms_.size());
  lookahead_ = helpers;
  for (std::size_t t = 0; t < helpers; ++t) threads_.emplace_back([this] { Work(); });
}

Plans_Ahead::~Plans_Ahead() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  ahead_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void Plans_Ahead::Bound(int most) {
  std::lock_guard<std::mutex> lock(mutex_);
  most_ = std::min(most_, most);
}

// Above the table's constants the operation search's plan is its own, and
// proven means no plan of fewer operations has values below the bound that
// Fewest_Adders_At_Its_Operations keeps to as well: that search then only
// trades adders at the same operations. A program that is dearer than the
// bound at those operations stays so, and is not worth that search.
Plan_Ahead Plans_Ahead::Search(std::size_t i, std::unique_lock<std::mutex>& lock) {
  const std::uint64_t m = ms_[i];
  lock.unlock();
  Shift_Add_Plan first = Find_Shift_Add_Plan(m, Product_Measure::Operations);
  lock.lock();
  Plan_Ahead result;
  if (first.proven && m >= Product_Table::Size && first.ops + extra_[i] > most_) {
    result.kind = Plan_Ahead::Kind::Dearer;
    return result;
  }
  lock.unlock();
  result.plan = Fewest_Adders_At_Its_Operations(m, std::move(first));
  lock.lock();
  result.kind = Plan_Ahead::Kind::Found;
  return result;
}

void Plans_Ahead::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    while (next_ < ms_.size() && state_[next_] != State::Waiting) ++next_;
    if (stop_ || next_ == ms_.size()) return;
    // No further ahead of the caller than one search per helper: where the
    // caller stops early, at most that many are spent for nothing.
    if (next_ >= reached_ + lookahead_) {
      ahead_.wait(lock);
      continue;
    }
    const std::size_t i = next_++;
    // Ascending least costs: past the bound, none later is wanted either.
    if (Least_Product_Ops(ms_[i]) + extra_[i] > most_) return;
    state_[i] = State::Searching;
    Plan_Ahead result;
    try {
      result = Search(i, lock);
    } catch (...) {
      // The caller's own search meets the same failure and reports it.
      if (!lock.owns_lock()) lock.lock();
      result = Plan_Ahead{};
    }
    found_[i] = std::move(result);
    state_[i] = State::Done;
    done_.notify_all();
  }
}

Plan_Ahead Plans_Ahead::Take(std::size_t i) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (i >= ms_.size()) return {};
  if (i + 1 > reached_) {
    reached_ = i + 1;
    ahead_.notify_all();
  }
  if (state_[i] == State::Waiting) {
    state_[i] = State::Taken;
    return Search(i, lock);
  }
  done_.wait(lock, [&] { return state_[i] != State::Searching; });
  if (state_[i] != State::Done) return {};
  state_[i] = State::Taken;
  return std::move(found_[i]);
}

}  // namespace scaled
}  // namespace shiftdiv
