// Small services of the system that the host algorithms use, kept behind
// interfaces so tests replace them.
#pragma once

#include <string>

namespace hostnet {

class FileProbe {
 public:
  virtual ~FileProbe() = default;
  virtual bool FileExists(const std::string& path) = 0;
};

// stat(2) on this machine.
class LocalFileProbe final : public FileProbe {
 public:
  bool FileExists(const std::string& path) override;
};

class SystemShutdown {
 public:
  virtual ~SystemShutdown() = default;
  // Asks the system to restart (ExitWindowsEx with EWX_REBOOT). False when refused.
  virtual bool Reboot() = 0;
};

// Runs a command line with its window hidden and without waiting, as WinExec
// with SW_HIDE does (the launcher's driver installer on Windows 95/98/ME).
// Returns WinExec's result: above 31 started, 0 out of resources, 2 file not
// found, 3 path not found, 11 not a program.
class CommandLineRunner {
 public:
  virtual ~CommandLineRunner() = default;
  virtual int WinExec(const std::string& commandLine) = 0;
};

}  // namespace hostnet
