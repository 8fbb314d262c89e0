// The stop flag of one exchange or discovery: set by the coordinator, read by
// its workers without a lock, and able to cut a worker's pause short.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace psi {

class StopFlag {
 public:
  void Set() {
    {
      std::lock_guard lock(mutex_);
      set_.store(true);
    }
    changed_.notify_all();
  }
  bool IsSet() const { return set_.load(); }
  // Sleeps for `duration` unless the flag is set first; true when it was set.
  bool SleepFor(std::chrono::milliseconds duration) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, duration, [this] { return set_.load(); });
  }

 private:
  std::atomic<bool> set_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
};

}  // namespace psi
