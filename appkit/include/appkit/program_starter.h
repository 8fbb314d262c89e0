// Starting another program without waiting for it, as the shell's "open" does
// for a program file, behind a seam: the programs start them detached with an
// argument vector (never through a shell); tests record what would have been
// started and answer with a result code.
//
// Results are the shell's codes, so that each program keeps the messages its
// users know: above 32 is a success, 2 file not found, 3 path not found,
// 5 access denied, 11 not a program, 31 no application for the file.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace appkit {

inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kAccessDenied = 5;
inline constexpr int kBadFormat = 11;
inline constexpr int kNoAssociation = 31;
inline constexpr int kStarted = 33;  // anything above 32 is a success

inline bool StartSucceeded(int result) { return result > 32; }

class ProgramStarter {
 public:
  virtual ~ProgramStarter() = default;
  // Starts `file` with `arguments` and returns at once with a result code.
  virtual int Start(const std::string& file, const std::vector<std::string>& arguments) = 0;
};

// Remembers each start and answers with `resultFor(file)` (kStarted when unset).
class RecordingStarter : public ProgramStarter {
 public:
  struct Call {
    std::string file;
    std::vector<std::string> arguments;
  };
  int Start(const std::string& file, const std::vector<std::string>& arguments) override {
    calls.push_back({file, arguments});
    return resultFor ? resultFor(file) : kStarted;
  }
  std::vector<Call> calls;
  std::function<int(const std::string&)> resultFor;
};

}  // namespace appkit
