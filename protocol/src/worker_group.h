// The timed worker threads shared by exchange and discovery: one thread per
// local address, each ending with 1 (success) or 0 (failure), watched by the
// calling thread under a deadline. Workers stop themselves when asked (their
// StopFlag wakes them from their socket waits and pauses), so JoinAll after
// setting it returns at once and no thread outlives the group.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "module.h"
#include "stop_flag.h"

namespace psi {

class WorkerGroup {
 public:
  using Results = std::vector<std::optional<int>>;  // empty while a worker runs

  // `stop` is the flag the workers watch; the group sets it before joining
  // whenever it is destroyed with workers still running.
  explicit WorkerGroup(StopFlag& stop) : stop_(stop), generation_(stopGeneration.load()) {}
  ~WorkerGroup() {
    stop_.Set();
    JoinAll();
  }
  WorkerGroup(const WorkerGroup&) = delete;
  WorkerGroup& operator=(const WorkerGroup&) = delete;

  // Starts one worker; false when the thread cannot be created.
  bool Start(std::function<int()> work);
  // Waits until `done(results)` holds, the deadline passes or PSIStopPending
  // is called, and returns the results as they stand at that moment: a worker
  // still running then counts as failed whatever it does afterwards.
  Results WaitUntil(std::chrono::steady_clock::time_point deadline,
                    const std::function<bool(const Results&)>& done);
  // Waits for every worker to end; call after setting the stop flag.
  void JoinAll();

 private:
  StopFlag& stop_;
  std::uint64_t generation_;
  std::mutex mutex_;
  std::condition_variable ended_;
  Results results_;
  std::vector<std::thread> threads_;
};

}  // namespace psi
