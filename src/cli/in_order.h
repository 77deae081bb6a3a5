// Runs a job for each index of a range on every hardware thread (or, for
// cheap jobs, on the caller's) and hands the results to a writer in index
// order, as they come: the work of a range spread over the cores, the
// output the same as one thread's. While the writer waits for the next
// result it may do something else now and then, such as show the progress.
#ifndef SHIFTDIV_IN_ORDER_H
#define SHIFTDIV_IN_ORDER_H

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace shiftdiv {

// How a range's jobs are spread: over every hardware thread, or, for jobs
// so cheap that a pool would cost more than it saves (each worker's stack
// and malloc arena, some hundred KiB in all), on the caller's thread alone.
enum class Spread { Every_Thread, Caller_Only };

// Calls write(make(i)) for i = 0 .. count - 1 in that order, make on every
// hardware thread (make must be safe to call concurrently; its results must
// not depend on the order). A free worker takes the next index, so one slow
// job holds up no other, and at most a window of results waits to be
// written. Stops early, with false, as soon as write returns false. While
// the next result is not ready, idle() is called every Idle_Period on the
// writer's thread (the caller's, as write is). With Spread::Caller_Only
// each result is made and written in turn, none held, and none waited for.
constexpr std::chrono::milliseconds Idle_Period{100};
struct No_Idle {
  void operator()() const {}
};
template <typename Make, typename Write, typename Idle = No_Idle>
bool Write_In_Order(std::uint64_t count, const Make& make, const Write& write,
                    const Idle& idle = Idle{},
                    Spread spread = Spread::Every_Thread) {
  if (spread == Spread::Caller_Only) {
    for (std::uint64_t i = 0; i < count; ++i)
      if (!write(make(i))) return false;
    return true;
  }
  using Result = decltype(make(std::uint64_t{0}));
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  const std::uint64_t window = 64 * std::uint64_t{threads};
  std::vector<std::optional<Result>> slots(std::min(window, count));
  std::mutex lock;
  std::condition_variable ready, room;  // slot `written` filled; window freed
  std::uint64_t next = 0, written = 0;
  bool stop = false;
  auto work = [&] {
    std::unique_lock<std::mutex> held(lock);
    for (;;) {
      room.wait(held, [&] { return stop || next == count || next - written < window; });
      if (stop || next == count) return;
      const std::uint64_t i = next++;
      held.unlock();
      Result result = make(i);
      held.lock();
      slots[i % window] = std::move(result);
      if (i == written) ready.notify_one();
    }
  };
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < std::min<std::uint64_t>(threads, count); ++t) pool.emplace_back(work);
  // The writer takes every result ready in order at once, then writes them
  // with the lock released.
  bool good = true;
  std::vector<Result> batch;
  {
    std::unique_lock<std::mutex> held(lock);
    while (good && written != count) {
      const auto filled = [&] { return slots[written % window].has_value(); };
      while (!ready.wait_for(held, Idle_Period, filled)) {
        held.unlock();
        idle();
        held.lock();
      }
      batch.clear();
      for (std::optional<Result>* slot; written != count &&
                                        (slot = &slots[written % window])->has_value();
           ++written) {
        batch.push_back(std::move(**slot));
        slot->reset();
      }
      room.notify_all();
      held.unlock();
      for (const Result& result : batch)
        if (good) good = write(result);
      held.lock();
    }
    stop = true;
    room.notify_all();
  }
  for (std::thread& worker : pool) worker.join();
  return good;
}

}  // namespace shiftdiv

#endif  // SHIFTDIV_IN_ORDER_H
