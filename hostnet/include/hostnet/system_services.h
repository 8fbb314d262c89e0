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

}  // namespace hostnet
