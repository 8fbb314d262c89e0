#include "hostnet/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace hostnet {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kPollInterval{5};
// How often RunForOutput looks whether it was asked to stop.
constexpr std::chrono::milliseconds kStopLook{20};

class PosixChild final : public ChildProcess {
 public:
  PosixChild(pid_t pid, int outputFd) : pid_(pid), outputFd_(outputFd) {}

  ~PosixChild() override {
    if (!status_) Kill();
    CloseOutput();
  }

  std::optional<int> WaitUntil(Clock::time_point deadline) override {
    while (!status_) {
      Drain();
      if (Reap(WNOHANG)) break;
      const auto now = Clock::now();
      if (now >= deadline) return std::nullopt;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
      const int waitMs = static_cast<int>(std::clamp<long long>(left.count(), 1, kPollInterval.count()));
      if (outputFd_ >= 0) {
        pollfd pfd{outputFd_, POLLIN, 0};
        ::poll(&pfd, 1, waitMs);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
      }
    }
    Drain();
    return status_;
  }

  void Kill() override {
    if (status_) return;
    // The child leads its own process group; the group goes with it.
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    Reap(0);
  }

  std::string Output() override {
    Drain();
    return output_;
  }

 private:
  bool Reap(int flags) {
    int raw = 0;
    pid_t r;
    do {
      r = ::waitpid(pid_, &raw, flags);
    } while (r < 0 && errno == EINTR);
    if (r == pid_) {
      status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : 255;
      return true;
    }
    if (r < 0) {  // not our child any more (should not happen): treat as gone
      status_ = 255;
      return true;
    }
    return false;
  }

  void Drain() {
    if (outputFd_ < 0) return;
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(outputFd_, buffer, sizeof buffer);
      if (n > 0) {
        output_.append(buffer, static_cast<std::size_t>(n));
        continue;
      }
      if (n == 0) CloseOutput();  // end of output
      else if (errno == EINTR) continue;
      return;  // EAGAIN: nothing more for now
    }
  }

  void CloseOutput() {
    if (outputFd_ >= 0) ::close(outputFd_);
    outputFd_ = -1;
  }

  pid_t pid_;
  int outputFd_;
  std::optional<int> status_;
  std::string output_;
};

std::vector<std::string> ChildEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    if (std::strncmp(*e, "LC_ALL=", 7) == 0 || std::strncmp(*e, "LANGUAGE=", 9) == 0) continue;
    env.emplace_back(*e);
  }
  // Helper output is parsed, so it must not be translated.
  env.emplace_back("LC_ALL=C");
  return env;
}

}  // namespace

std::unique_ptr<ChildProcess> PosixProcessStarter::Start(const ProcessLaunch& launch) {
  if (launch.program.empty()) return nullptr;
  int pipeFds[2] = {-1, -1};
  if (launch.captureOutput && ::pipe2(pipeFds, O_CLOEXEC) != 0) return nullptr;

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (launch.captureOutput) {
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                      POSIX_SPAWN_SETPGROUP);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(launch.program.c_str()));
  for (const auto& a : launch.arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env = ChildEnvironment();
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  const int rc = ::posix_spawnp(&pid, launch.program.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (launch.captureOutput) ::close(pipeFds[1]);
  if (rc != 0) {
    if (launch.captureOutput) ::close(pipeFds[0]);
    return nullptr;
  }
  if (launch.captureOutput) ::fcntl(pipeFds[0], F_SETFL, ::fcntl(pipeFds[0], F_GETFL) | O_NONBLOCK);
  return std::make_unique<PosixChild>(pid, launch.captureOutput ? pipeFds[0] : -1);
}

bool ChainsOutcome::AllSucceeded() const {
  return AllFinished() && std::all_of(chains.begin(), chains.end(),
                                      [](const ChainOutcome& c) { return c.succeeded; });
}

ChainsOutcome RunProcessChains(ProcessStarter& starter, const std::vector<ProcessChain>& chains,
                               std::chrono::milliseconds limit, std::stop_token stop) {
  ChainsOutcome result;
  result.chains.resize(chains.size());
  struct Running {
    std::size_t chain;
    std::size_t step;
    std::unique_ptr<ChildProcess> child;
  };
  std::vector<Running> running;
  const auto deadline = Clock::now() + limit;
  if (stop.stop_requested()) {
    result.stopped = true;
    return result;
  }

  for (std::size_t i = 0; i < chains.size(); ++i) {
    if (chains[i].empty()) {
      result.chains[i] = {true, true, true};
      continue;
    }
    auto child = starter.Start(chains[i][0]);
    if (!child) {
      result.allStarted = false;
      break;
    }
    result.chains[i].started = true;
    running.push_back({i, 0, std::move(child)});
  }

  while (!running.empty()) {
    bool progressed = false;
    for (auto it = running.begin(); it != running.end();) {
      const auto status = it->child->WaitUntil(Clock::now());
      if (!status) {
        ++it;
        continue;
      }
      progressed = true;
      auto& outcome = result.chains[it->chain];
      const ProcessChain& chain = chains[it->chain];
      if (*status == 0 && it->step + 1 < chain.size()) {
        auto next = starter.Start(chain[it->step + 1]);
        if (next) {
          it->child = std::move(next);
          ++it->step;
          ++it;
          continue;
        }
        outcome.finished = true;  // a later step that cannot start ends the chain as failed
      } else {
        outcome.finished = true;
        outcome.succeeded = (*status == 0);
      }
      it = running.erase(it);
    }
    if (running.empty()) break;
    result.stopped = stop.stop_requested();
    result.timedOut = !result.stopped && Clock::now() >= deadline;
    if (result.stopped || result.timedOut) {
      for (auto& r : running) r.child->Kill();
      break;
    }
    if (!progressed) {
      const auto wake = std::min(deadline, Clock::now() + kPollInterval);
      running.front().child->WaitUntil(wake);
    }
  }
  return result;
}

std::optional<std::string> RunForOutput(ProcessStarter& starter, ProcessLaunch launch,
                                        std::chrono::milliseconds limit, std::stop_token stop) {
  launch.captureOutput = true;
  if (stop.stop_requested()) return std::nullopt;
  auto child = starter.Start(launch);
  if (!child) return std::nullopt;
  const auto deadline = Clock::now() + limit;
  std::optional<int> status;
  // Looks at the stop between short waits, as RunProcessChains does.
  while (!(status = child->WaitUntil(std::min(deadline, Clock::now() + kStopLook))) &&
         Clock::now() < deadline && !stop.stop_requested()) {
  }
  if (!status) {
    child->Kill();
    return std::nullopt;
  }
  if (*status != 0) return std::nullopt;
  return child->Output();
}

std::string QuoteWindowsArgument(const std::string& argument) {
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out.push_back(c);
  }
  // Backslashes before the closing quote would escape it.
  out.append(backslashes * 2, '\\');
  out.push_back('"');
  return out;
}

}  // namespace hostnet
