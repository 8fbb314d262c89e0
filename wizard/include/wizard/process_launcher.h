// Starting outside programs (the port tool) behind a seam: the program starts
// them detached with QProcess and an argument list, never through a shell;
// tests record what would have been started and answer with a result code.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "wizard/port_tool.h"

// Checks the file first so that the shell's result codes (2 file not found,
// 3 path not found, 5 access denied, 11 not a program) can be given, then
// starts it detached. 33 on success.
class QProcessStarter : public porttool::ProgramStarter {
 public:
  int Start(const std::string& file, const std::vector<std::string>& arguments) override;
};

// Remembers each start and answers with `resultFor(file)` (33 when unset).
class RecordingStarter : public porttool::ProgramStarter {
 public:
  struct Call {
    std::string file;
    std::vector<std::string> arguments;
  };
  int Start(const std::string& file, const std::vector<std::string>& arguments) override {
    calls.push_back({file, arguments});
    return resultFor ? resultFor(file) : porttool::kStarted;
  }
  std::vector<Call> calls;
  std::function<int(const std::string&)> resultFor;
};
