#include "hostnet/fake_process.h"

#include <thread>

namespace hostnet {

using Clock = std::chrono::steady_clock;

class FakeChild final : public ChildProcess {
 public:
  FakeChild(FakeProcessStarter& owner, ProcessLaunch launch, FakeProgram program)
      : owner_(owner), launch_(std::move(launch)), program_(std::move(program)), started_(Clock::now()) {}

  std::optional<int> WaitUntil(Clock::time_point deadline) override {
    if (status_) return status_;
    const bool hangs = program_.runTime == FakeProgram::kForever;
    const auto end = hangs ? Clock::time_point::max() : started_ + program_.runTime;
    std::this_thread::sleep_until(std::min(deadline, end));
    if (!hangs && Clock::now() >= end) status_ = program_.exitStatus;
    return status_;
  }

  void Kill() override {
    if (status_) return;
    status_ = 128 + 9;
    owner_.RecordKill(launch_);
  }

  std::string Output() override { return launch_.captureOutput && status_ ? program_.output : std::string(); }

 private:
  FakeProcessStarter& owner_;
  ProcessLaunch launch_;
  FakeProgram program_;
  Clock::time_point started_;
  std::optional<int> status_;
};

void FakeProcessStarter::SetRule(Rule rule) {
  std::lock_guard lock(mutex_);
  rule_ = std::move(rule);
}

std::unique_ptr<ChildProcess> FakeProcessStarter::Start(const ProcessLaunch& launch) {
  std::lock_guard lock(mutex_);
  const FakeProgram program = rule_ ? rule_(launch) : FakeProgram{};
  if (program.failsToStart) return nullptr;
  started_.push_back(launch);
  return std::make_unique<FakeChild>(*this, launch, program);
}

std::vector<ProcessLaunch> FakeProcessStarter::Started() const {
  std::lock_guard lock(mutex_);
  return started_;
}

std::vector<ProcessLaunch> FakeProcessStarter::Killed() const {
  std::lock_guard lock(mutex_);
  return killed_;
}

void FakeProcessStarter::RecordKill(const ProcessLaunch& launch) {
  std::lock_guard lock(mutex_);
  killed_.push_back(launch);
}

std::string JoinedCommand(const ProcessLaunch& launch) {
  std::string joined = launch.program;
  for (const auto& a : launch.arguments) joined += " " + a;
  return joined;
}

}  // namespace hostnet
