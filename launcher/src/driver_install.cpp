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

DriverInstall::~DriverInstall() { StopWorkers(); }

void DriverInstall::StopWorkers() {
  for (Round& round : rounds_) round.thread.request_stop();
  // A worker may be showing a notice and waiting for its answer from the very
  // thread that now waits for it: release it until it has ended.
  for (Round& round : rounds_) {
    while (!round.done->load()) {
      if (services_.cancelNotices) services_.cancelNotices();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    round.thread.join();
  }
  rounds_.clear();
}

void DriverInstall::ReapFinishedRounds() {
  std::erase_if(rounds_, [](Round& round) {
    if (!round.done->load()) return false;
    round.thread.join();
    return true;
  });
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
  // Workers of earlier rounds have taken their starts; those still showing a
  // warning about them go on.
  ReapFinishedRounds();
  {
    std::lock_guard lock(mutex_);
    pending_ = {action};
    accepting_ = true;
  }
  Round round{std::jthread(), std::make_shared<std::atomic<bool>>(false)};
  auto work = [this, done = round.done](std::stop_token stop) {
    Work(stop);
    *done = true;
  };
  if (services_.startThread(round.thread, std::move(work))) {
    rounds_.push_back(std::move(round));
  } else {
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
  for (Round& round : rounds_) round.thread.join();
  rounds_.clear();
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
