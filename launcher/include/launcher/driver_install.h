// The print monitor driver on Windows 95/98/ME: before the menu starts the
// wizard or the port tool from the CD there, it checks that the print monitor
// is registered and its DLL is present; when not, a worker runs the driver
// installer hidden, pauses 5 s and then starts the program that was asked for.
//
// Runs over the host layer's interfaces (registry, files, the hidden command
// start) so it is built and tested everywhere; on Linux the OS version code is
// never 1 or 2 and this step never runs.
//
// Clicks while the worker waits join its pending starts: each program asked
// for is started once after the pause, in the order first asked, none twice
// and none lost. A click after the worker has taken its pending starts begins
// a new round (the monitor is checked again).
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include <appkit/program_starter.h>
#include <hostnet/registry.h>
#include <hostnet/system_services.h>

#include "launcher/program_locations.h"

namespace launcher {

// The pause after the installer was started.
inline constexpr std::chrono::milliseconds kDriverInstallPause{5000};
// Appended to the installer's command line (silent, reboot if needed).
inline constexpr char kDriverInstallerSwitches[] = " -s -r";

// The installer's command line for the current directory. The installer is a
// Windows program started by a Windows command line, so the path keeps the
// backslashes: a drive root ("D:\", three characters) already ends in one.
std::string DriverInstallerCommand(const std::string& currentDirectory);

// WinExec's result as the message shown, empty when none is shown.
std::string DriverInstallMessage(int winExecResult);
inline constexpr char kThreadFailureMessage[] = "Create thread to install PTP driver failure.";

// Waits for a time unless stopped; false when the stop came first.
class Pause {
 public:
  virtual ~Pause() = default;
  virtual bool Wait(std::chrono::milliseconds duration, std::stop_token stop) = 0;
};

// The real pause: the duration times the timing scale.
class StoppablePause final : public Pause {
 public:
  explicit StoppablePause(double timingScale = 1.0) : scale_(timingScale) {}
  bool Wait(std::chrono::milliseconds duration, std::stop_token stop) override;

 private:
  double scale_;
};

// A message for the user: the driver installer's (the menu's title as
// caption, no icon) or a start failure ("Warning", warning icon).
struct Notice {
  std::string caption;
  std::string text;
  bool warning = false;
};

struct DriverInstallServices {
  hostnet::Registry* registry = nullptr;
  hostnet::FileProbe* files = nullptr;
  hostnet::CommandLineRunner* commands = nullptr;
  appkit::ProgramStarter* programs = nullptr;
  Pause* pause = nullptr;
  std::string systemDirectory;   // where lanspoold.dll belongs
  std::string currentDirectory;  // the CD's root
  // Shows a notice and returns when the user has answered it. Called on the
  // worker's thread.
  std::function<void(const Notice&)> notify;
  // Releases a worker that waits for the user's answer to a notice (the
  // notice is dropped); called while the worker is being stopped.
  std::function<void()> cancelNotices;
  // Starts the worker thread; tests replace it to refuse. Default: std::jthread.
  std::function<bool(std::jthread& thread, std::function<void(std::stop_token)> work)> startThread;
};

class DriverInstall {
 public:
  explicit DriverInstall(DriverInstallServices services);
  // Stops a waiting worker (its pending starts are dropped) and joins it.
  ~DriverInstall();
  DriverInstall(const DriverInstall&) = delete;
  DriverInstall& operator=(const DriverInstall&) = delete;

  // True when the start of `action` was taken over (installer running or a
  // worker already waiting, or the worker could not be created): the caller
  // starts nothing. False when the monitor is installed: the caller starts
  // the program itself.
  bool InstallPrintMonitorFirst(LaunchAction action);

  // The starts the worker still owes, in order.
  std::vector<LaunchAction> PendingLaunches() const;
  // Waits for the workers to end.
  void Join();

 private:
  void Work(std::stop_token stop);
  void StopWorkers();
  void ReapFinishedRounds();
  void StartPending(const std::vector<LaunchAction>& launches);

  DriverInstallServices services_;
  mutable std::mutex mutex_;
  std::vector<LaunchAction> pending_;  // guarded by mutex_
  bool accepting_ = false;             // a worker waits and takes clicks; guarded by mutex_
  // One worker per round. A round's worker may still be showing a warning
  // for the start it made when the next round begins; it is reaped once done.
  struct Round {
    std::jthread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::vector<Round> rounds_;  // used on the caller's thread only
};

}  // namespace launcher
