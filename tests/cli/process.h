// Runs a program as a child process with its own environment and standard
// input, and collects what it prints and how it ends.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include <sys/types.h>

namespace clitest {

struct ProcessResult {
  int exitCode = -1;  // -1 when it did not exit normally (signal, time-out)
  std::string out;
  std::string err;
};

// Runs `program` with `args` and the current environment changed by `env`
// (a value of "\x01unset" removes the variable), feeds `input` to its
// standard input and closes it. Kills the child after `timeout`.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env = {},
                         const std::string& input = {},
                         std::chrono::milliseconds timeout = std::chrono::seconds(60));

inline const std::string kUnset = "\x01unset";

// A child that keeps running in the background (a print server simulator).
class BackgroundProcess {
 public:
  BackgroundProcess(const std::string& program, const std::vector<std::string>& args);
  ~BackgroundProcess();  // SIGTERM, then waits
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;

  bool started() const { return pid_ > 0; }
  // The first line of its standard output (without the line feed); empty
  // when none arrives within `timeout`.
  std::string readLine(std::chrono::milliseconds timeout);
  // Sends SIGTERM and returns the exit code (-1 when it did not exit normally).
  int stop();

 private:
  pid_t pid_ = -1;
  int outFd_ = -1;
  std::string buffered_;
};

}  // namespace clitest
