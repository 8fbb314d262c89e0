#include "worker_group.h"

#include <algorithm>
#include <system_error>

namespace psi {

bool WorkerGroup::Start(std::function<int()> work) {
  std::size_t index;
  {
    std::lock_guard lock(mutex_);
    index = results_.size();
    results_.emplace_back();
  }
  try {
    threads_.emplace_back([this, index, work = std::move(work)] {
      int result = 0;
      try {
        result = work();
      } catch (...) {
        result = 0;
      }
      {
        std::lock_guard lock(mutex_);
        results_[index] = result;
      }
      ended_.notify_all();
    });
  } catch (...) {
    std::lock_guard lock(mutex_);
    results_[index] = 0;
    return false;
  }
  return true;
}

WorkerGroup::Results WorkerGroup::WaitUntil(std::chrono::steady_clock::time_point deadline,
                                            const std::function<bool(const Results&)>& done) {
  // A stop request carries no notification of its own: look for it every
  // few milliseconds, far below the half second a worker may take to stop.
  constexpr std::chrono::milliseconds kStopPoll{20};
  std::unique_lock lock(mutex_);
  while (!done(results_) && stopGeneration.load() == generation_) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) break;
    ended_.wait_until(lock, std::min(deadline, now + kStopPoll));
  }
  return results_;
}

void WorkerGroup::JoinAll() {
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}

}  // namespace psi
