// A ProcessStarter whose processes live in memory (target hostnet_fakes):
// each started spec is recorded and behaves as the test's rule says.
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
  using Rule = std::function<FakeProgram(const ProcessSpec&)>;
  // Without a rule every program starts, prints nothing and ends with 0 at once.
  explicit FakeProcessStarter(Rule rule = {}) : rule_(std::move(rule)) {}
  void SetRule(Rule rule);

  std::unique_ptr<ChildProcess> Start(const ProcessSpec& spec) override;

  std::vector<ProcessSpec> Started() const;  // in start order (not the failed starts)
  std::vector<ProcessSpec> Killed() const;   // killed before they ended

 private:
  friend class FakeChild;
  void RecordKill(const ProcessSpec& spec);

  mutable std::mutex mutex_;
  Rule rule_;
  std::vector<ProcessSpec> started_;
  std::vector<ProcessSpec> killed_;
};

// "program arg1 arg2 ..." for matching in rules and messages.
std::string JoinedCommand(const ProcessSpec& spec);

}  // namespace hostnet
