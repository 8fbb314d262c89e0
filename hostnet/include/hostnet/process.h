// Starting helper programs (netsh, nmcli, dhclient) with an argument vector,
// never through a shell, and running groups of them in parallel under one
// time limit.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace hostnet {

struct ProcessLaunch {
  // File name (looked up in PATH) or path of the program; also its argv[0].
  std::string program;
  // argv[1..], each passed to the program as one argument, byte for byte.
  std::vector<std::string> arguments;
  // The command line a Windows binding hands to CreateProcess for this launch
  // (arguments quoted by QuoteWindowsArgument); empty where argv is used.
  std::string windowsCommandLine;
  // Keep the program's standard output for ChildProcess::Output.
  bool captureOutput = false;
};

class ChildProcess {
 public:
  // A process still running when its object goes is killed and reaped:
  // nothing outlives its owner.
  virtual ~ChildProcess() = default;
  // Waits until the process has ended or `deadline` has passed. Returns its
  // exit status (128 + signal number when a signal ended it), or nullopt while
  // it still runs.
  virtual std::optional<int> WaitUntil(std::chrono::steady_clock::time_point deadline) = 0;
  // Ends the process (and what it started in its process group) at once.
  virtual void Kill() = 0;
  // Standard output read so far (only with captureOutput).
  virtual std::string Output() = 0;
};

class ProcessStarter {
 public:
  virtual ~ProcessStarter() = default;
  // Null when the program cannot be started (not found, not executable, no resources).
  virtual std::unique_ptr<ChildProcess> Start(const ProcessLaunch& launch) = 0;
};

// posix_spawnp with the launch's argument vector. The child gets /dev/null as
// standard input (and output when not captured) and error, LC_ALL=C, default
// signal handling and a process group of its own (so a kill reaches all of it).
class PosixProcessStarter final : public ProcessStarter {
 public:
  std::unique_ptr<ChildProcess> Start(const ProcessLaunch& launch) override;
};

// Steps run one after the other; a step starts only when the previous one
// ended with exit status 0.
using ProcessChain = std::vector<ProcessLaunch>;

struct ChainOutcome {
  bool started = false;    // its first step started
  bool finished = false;   // it ended (after its last step or a failed one) before the limit
  bool succeeded = false;  // every step ran and ended with status 0
};

struct ChainsOutcome {
  // False when a chain's first step could not be started; no later chain was started then.
  bool allStarted = true;
  // The limit passed while something still ran; that was killed.
  bool timedOut = false;
  // A stop was requested while something still ran; that was killed.
  bool stopped = false;
  std::vector<ChainOutcome> chains;  // one per chain given, in order

  bool AllFinished() const { return allStarted && !timedOut && !stopped; }
  bool AllSucceeded() const;
};

// Starts the first step of every chain without waiting in between, then
// drives all chains together until each has ended or `limit` has passed;
// what still runs then is killed. When a first step cannot be started, no
// further chain is started and those already running are still driven to
// their end (or killed at the limit), so no process is left behind. A stop
// request kills what still runs at once, as the limit does.
ChainsOutcome RunProcessChains(ProcessStarter& starter, const std::vector<ProcessChain>& chains,
                               std::chrono::milliseconds limit, std::stop_token stop = {});

// Runs one program with captured output, killed at `limit` or at once on a
// stop request. The output when it ended with status 0, nullopt otherwise.
std::optional<std::string> RunForOutput(ProcessStarter& starter, ProcessLaunch launch,
                                        std::chrono::milliseconds limit,
                                        std::stop_token stop = {});

// Quotes one argument for a Windows command line so that the C runtime's
// parser gives it back unchanged: in double quotes, with quotes and the
// backslashes before them escaped. "Local Area Connection" becomes
// "\"Local Area Connection\"".
std::string QuoteWindowsArgument(const std::string& argument);

}  // namespace hostnet
