// The real ProgramStarter of both programs.
#pragma once

#include <QtGlobal>

#include "appkit/program_starter.h"

// Checks the file first so that the shell's result codes can be given (2 file
// not found, 3 path not found, 5 a folder or a file this user may not run),
// then starts it detached with QProcess and the argument vector; a file that
// the system refuses to run as a program gives 11. No working directory is
// given: the program starts in the caller's current directory.
class QProcessStarter : public appkit::ProgramStarter {
 public:
  int Start(const std::string& file, const std::vector<std::string>& arguments) override;
  // The process id of the last program started; 0 before any.
  qint64 LastStartedPid() const { return lastPid_; }

 private:
  qint64 lastPid_ = 0;
};

// True while the process `pid` runs (a process that ended but was not reaped
// yet counts as ended).
bool ProcessRuns(qint64 pid);
