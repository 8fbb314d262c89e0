#include "worker_group.h"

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
  std::unique_lock lock(mutex_);
  ended_.wait_until(lock, deadline, [&] { return done(results_); });
  return results_;
}

void WorkerGroup::JoinAll() {
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}

}  // namespace psi
