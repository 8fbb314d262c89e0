// A ProcessStarter whose processes live in memory (target hostnet_fakes):
// each started launch is recorded and behaves as the test's rule says.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

#include "hostnet/process.h"

namespace hostnet {

struct FakeProgram {
  static constexpr std::chrono::milliseconds kForever = std::chrono::milliseconds::max();
  bool failsToStart = false;
  int exitStatus = 0;
  std::chrono::milliseconds runTime{0};  // kForever: hangs until killed
  std::string output;                    // standard output, when captured
};

class FakeProcessStarter final : public ProcessStarter {
 public:
  using Rule = std::function<FakeProgram(const ProcessLaunch&)>;
  // Without a rule every program starts, prints nothing and ends with 0 at once.
  explicit FakeProcessStarter(Rule rule = {}) : rule_(std::move(rule)) {}
  void SetRule(Rule rule);

  std::unique_ptr<ChildProcess> Start(const ProcessLaunch& launch) override;

  std::vector<ProcessLaunch> Started() const;  // in start order (not the failed starts)
  std::vector<ProcessLaunch> Killed() const;   // killed before they ended

 private:
  friend class FakeChild;
  void RecordKill(const ProcessLaunch& launch);

  mutable std::mutex mutex_;
  Rule rule_;
  std::vector<ProcessLaunch> started_;
  std::vector<ProcessLaunch> killed_;
};

// "program arg1 arg2 ..." for matching in rules and messages.
std::string JoinedCommand(const ProcessLaunch& launch);

}  // namespace hostnet
