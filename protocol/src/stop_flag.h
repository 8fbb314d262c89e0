// The stop flag of one exchange or discovery: set by the coordinator, read by
// its workers without a lock, and able to cut a worker's pause or socket wait
// short, so that a stopped worker ends at once rather than at the end of its
// current half-second wait.
#pragma once

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace psi {

class StopFlag {
 public:
  StopFlag() : wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~StopFlag() {
    if (wakeFd_ >= 0) ::close(wakeFd_);
  }
  StopFlag(const StopFlag&) = delete;
  StopFlag& operator=(const StopFlag&) = delete;

  void Set() {
    {
      std::lock_guard lock(mutex_);
      set_.store(true);
    }
    changed_.notify_all();
    if (wakeFd_ >= 0) {
      const std::uint64_t one = 1;
      [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
    }
  }
  bool IsSet() const { return set_.load(); }
  // Sleeps for `duration` unless the flag is set first; true when it was set.
  bool SleepFor(std::chrono::milliseconds duration) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, duration, [this] { return set_.load(); });
  }
  // Becomes readable when the flag is set, and stays so: a socket wait polls
  // it beside the socket. -1 when no descriptor could be made; waits then
  // notice the flag only when they end.
  int wakeFd() const { return wakeFd_; }

 private:
  std::atomic<bool> set_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  const int wakeFd_;
};

}  // namespace psi
