// Runs skyvale-cli in the test's own process with string streams.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "cli/run.h"

namespace clitest {

struct CliResult {
  int code = -1;
  std::string out;
  std::string err;
};

inline CliResult RunInProcess(const std::vector<std::string>& args, const std::string& input = {}) {
  std::vector<const char*> argv = {"skyvale-cli"};
  for (const auto& arg : args) argv.push_back(arg.c_str());
  std::istringstream in(input);
  std::ostringstream out;
  std::ostringstream err;
  cli::CliIo io{in, out, err};
  CliResult result;
  result.code = cli::RunCli(static_cast<int>(argv.size()), argv.data(), io);
  result.out = out.str();
  result.err = err.str();
  return result;
}

// The number of lines of `text` (a last line without line feed counts).
inline int LineCount(const std::string& text) {
  int lines = 0;
  for (char c : text) lines += c == '\n';
  return lines + (!text.empty() && text.back() != '\n');
}

}  // namespace clitest
