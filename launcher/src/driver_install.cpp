#include "launcher/driver_install.h"

#include <algorithm>
#include <condition_variable>
#include <system_error>

#include <hostnet/timing.h>
#include <hostnet/windows_family.h>

#include "launcher/launch_warning.h"

namespace launcher {

std::string DriverInstallerCommand(const std::string& currentDirectory) {
  std::string command = currentDirectory;
  if (currentDirectory.size() != 3) command += '\\';
  command += "Utility\\PTP Driver\\Setup.exe";
  return command + kDriverInstallerSwitches;
}

std::string DriverInstallMessage(int winExecResult) {
  switch (winExecResult) {
    case 0: return "Install PTP driver failure.";
    case 11: return "Install PTP driver failure.\nThe .exe file is invalid.";
    case 2: return "Install PTP driver failure.\nThe specified file was not found.";
    case 3: return "Install PTP driver failure.\nThe specified path was not found.";
    default: return {};
  }
}

bool StoppablePause::Wait(std::chrono::milliseconds duration, std::stop_token stop) {
  std::mutex mutex;
  std::condition_variable_any wake;
  std::unique_lock lock(mutex);
  wake.wait_for(lock, stop, hostnet::Scaled(duration, scale_), [] { return false; });
  return !stop.stop_requested();
}

DriverInstall::DriverInstall(DriverInstallServices services) : services_(std::move(services)) {
  if (!services_.startThread) {
    services_.startThread = [](std::jthread& thread, std::function<void(std::stop_token)> work) {
      try {
        thread = std::jthread(std::move(work));
        return true;
      } catch (const std::system_error&) {
        return false;
      }
    };
  }
}

DriverInstall::~DriverInstall() {
  if (worker_.joinable()) {
    worker_.request_stop();
    worker_.join();
  }
}

bool DriverInstall::InstallPrintMonitorFirst(LaunchAction action) {
  {
    std::lock_guard lock(mutex_);
    if (accepting_) {
      if (std::find(pending_.begin(), pending_.end(), action) == pending_.end())
        pending_.push_back(action);
      return true;
    }
  }
  if (hostnet::IsPrintMonitorInstalled(*services_.registry, *services_.files,
                                       services_.systemDirectory))
    return false;
  // A worker of an earlier round has taken its starts and is ending.
  if (worker_.joinable()) worker_.join();
  {
    std::lock_guard lock(mutex_);
    pending_ = {action};
    accepting_ = true;
  }
  if (!services_.startThread(worker_, [this](std::stop_token stop) { Work(stop); })) {
    {
      std::lock_guard lock(mutex_);
      pending_.clear();
      accepting_ = false;
    }
    if (services_.notify) services_.notify({kLauncherTitle, kThreadFailureMessage, false});
  }
  return true;
}

std::vector<LaunchAction> DriverInstall::PendingLaunches() const {
  std::lock_guard lock(mutex_);
  return pending_;
}

void DriverInstall::Join() {
  if (worker_.joinable()) worker_.join();
}

void DriverInstall::Work(std::stop_token stop) {
  const int result = services_.commands->WinExec(DriverInstallerCommand(services_.currentDirectory));
  const std::string message = DriverInstallMessage(result);
  if (!message.empty() && services_.notify && !stop.stop_requested())
    services_.notify({kLauncherTitle, message, false});
  // The installer is not waited for otherwise; the program starts after the
  // pause whatever the installer's result.
  const bool paused = services_.pause->Wait(kDriverInstallPause, stop);
  std::vector<LaunchAction> launches;
  {
    std::lock_guard lock(mutex_);
    launches.swap(pending_);
    accepting_ = false;
  }
  if (paused) StartPending(launches);
}

void DriverInstall::StartPending(const std::vector<LaunchAction>& launches) {
  for (LaunchAction action : launches) {
    // The 95/98/ME folder on the CD, whatever the code: only those systems
    // come here.
    const ProgramLocation location = LocateProgram(action, false, 2, std::string());
    const int result = services_.programs->Start(location.path, {kProgramArgument});
    const std::string warning = LaunchWarningText(result);
    if (!warning.empty() && services_.notify) services_.notify({kWarningCaption, warning, true});
  }
}

}  // namespace launcher
