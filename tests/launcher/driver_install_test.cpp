// The print monitor driver step of Windows 95/98/ME over the host layer's
// fakes: the check, the installer's command, its messages, the pause and the
// pending starts.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include <hostnet/fake_windows_services.h>
#include <hostnet/windows_family.h>

#include "launcher/driver_install.h"
#include "launcher/launch_warning.h"

namespace {

using launcher::LaunchAction;
using launcher::Notice;

// A pause the test ends: it records the duration asked for and waits until
// Release() (or a stop).
class HeldPause final : public launcher::Pause {
 public:
  bool Wait(std::chrono::milliseconds duration, std::stop_token stop) override {
    std::unique_lock lock(mutex_);
    asked_.push_back(duration);
    waiting_ = true;
    changed_.notify_all();
    changed_.wait(lock, stop, [this] { return released_; });
    waiting_ = false;
    return !stop.stop_requested();
  }
  void AwaitWaiting() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return waiting_; });
  }
  void Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  std::vector<std::chrono::milliseconds> Asked() {
    std::lock_guard lock(mutex_);
    return asked_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable_any changed_;
  std::vector<std::chrono::milliseconds> asked_;
  bool waiting_ = false;
  bool released_ = false;
};

class DriverInstallTest : public ::testing::Test {
 protected:
  static constexpr const char* kSystem = "C:\\WINDOWS\\SYSTEM";

  launcher::DriverInstallServices Services() {
    launcher::DriverInstallServices s;
    s.registry = &registry;
    s.files = &files;
    s.commands = &commands;
    s.programs = &programs;
    s.pause = &pause;
    s.systemDirectory = kSystem;
    s.currentDirectory = "D:\\";
    s.notify = [this](const Notice& n) {
      std::lock_guard lock(noticesMutex);
      notices.push_back(n);
    };
    return s;
  }
  void RegisterMonitor(bool withDll) {
    registry.SetString(hostnet::RegistryRoot::LocalMachine, hostnet::kPrintMonitorKey, "Driver",
                       "lanspoold.dll");
    if (withDll) files.files.insert(std::string(kSystem) + "\\lanspoold.dll");
  }

  hostnet::FakeRegistry registry;
  hostnet::FakeFileProbe files;
  hostnet::FakeCommandLineRunner commands;
  appkit::RecordingStarter programs;
  HeldPause pause;
  std::mutex noticesMutex;
  std::vector<Notice> notices;
};

TEST_F(DriverInstallTest, shouldLetTheCallerStartAtOnceWhenTheMonitorAndItsDllAreThere) {
  RegisterMonitor(true);
  launcher::DriverInstall step(Services());
  EXPECT_FALSE(step.InstallPrintMonitorFirst(LaunchAction::Wizard));
  EXPECT_TRUE(commands.commandLines.empty());
  EXPECT_TRUE(programs.calls.empty());
}

TEST_F(DriverInstallTest, shouldInstallFirstThenStartTheWizardAfterThePause) {
  RegisterMonitor(false);  // the value is there, the DLL is not
  launcher::DriverInstall step(Services());
  EXPECT_TRUE(step.InstallPrintMonitorFirst(LaunchAction::Wizard));
  pause.AwaitWaiting();
  EXPECT_TRUE(programs.calls.empty());  // nothing before the pause
  pause.Release();
  step.Join();
  ASSERT_EQ(commands.commandLines.size(), 1u);
  EXPECT_EQ(commands.commandLines[0], "D:\\Utility\\PTP Driver\\Setup.exe -s -r");
  EXPECT_EQ(pause.Asked(), std::vector<std::chrono::milliseconds>{launcher::kDriverInstallPause});
  ASSERT_EQ(programs.calls.size(), 1u);
  EXPECT_EQ(programs.calls[0].file, "./Utility/Utility/WIN98_ME/skyvale");
  EXPECT_EQ(programs.calls[0].arguments, std::vector<std::string>{"2"});
  EXPECT_TRUE(notices.empty());
  EXPECT_TRUE(step.PendingLaunches().empty());
}

TEST_F(DriverInstallTest, shouldBuildTheInstallerCommandWithoutADoubledSeparator) {
  EXPECT_EQ(launcher::DriverInstallerCommand("D:\\"), "D:\\Utility\\PTP Driver\\Setup.exe -s -r");
  EXPECT_EQ(launcher::DriverInstallerCommand("C:\\CD"),
            "C:\\CD\\Utility\\PTP Driver\\Setup.exe -s -r");
}

TEST_F(DriverInstallTest, shouldReportEachInstallerFailureAndStillStartAfterThePause) {
  struct Case {
    int result;
    const char* text;  // nullptr: no message
  } cases[] = {
      {0, "Install PTP driver failure."},
      {11, "Install PTP driver failure.\nThe .exe file is invalid."},
      {2, "Install PTP driver failure.\nThe specified file was not found."},
      {3, "Install PTP driver failure.\nThe specified path was not found."},
      {5, nullptr},
      {33, nullptr},
  };
  for (const Case& c : cases) {
    notices.clear();
    programs.calls.clear();
    commands.result = c.result;
    launcher::DriverInstall step(Services());
    pause.Release();
    EXPECT_TRUE(step.InstallPrintMonitorFirst(LaunchAction::PortTool));
    step.Join();
    if (c.text) {
      ASSERT_EQ(notices.size(), 1u) << c.result;
      EXPECT_EQ(notices[0].text, c.text);
      EXPECT_EQ(notices[0].caption, launcher::kLauncherTitle);
      EXPECT_FALSE(notices[0].warning);
    } else {
      EXPECT_TRUE(notices.empty()) << c.result;
    }
    ASSERT_EQ(programs.calls.size(), 1u) << c.result;
    EXPECT_EQ(programs.calls[0].file, "./Utility/Utility/WIN98_ME/Tethera");
  }
}

TEST_F(DriverInstallTest, shouldStartEachProgramAskedForDuringThePauseOnce) {
  launcher::DriverInstall step(Services());
  EXPECT_TRUE(step.InstallPrintMonitorFirst(LaunchAction::Wizard));
  pause.AwaitWaiting();
  // Clicked again, and the port tool too, while the worker waits.
  EXPECT_TRUE(step.InstallPrintMonitorFirst(LaunchAction::Wizard));
  EXPECT_TRUE(step.InstallPrintMonitorFirst(LaunchAction::PortTool));
  EXPECT_TRUE(step.InstallPrintMonitorFirst(LaunchAction::Wizard));
  EXPECT_EQ(step.PendingLaunches(),
            (std::vector<LaunchAction>{LaunchAction::Wizard, LaunchAction::PortTool}));
  pause.Release();
  step.Join();
  EXPECT_EQ(commands.commandLines.size(), 1u);  // one installation
  ASSERT_EQ(programs.calls.size(), 2u);
  EXPECT_EQ(programs.calls[0].file, "./Utility/Utility/WIN98_ME/skyvale");
  EXPECT_EQ(programs.calls[1].file, "./Utility/Utility/WIN98_ME/Tethera");
}

TEST_F(DriverInstallTest, shouldBeginANewRoundForAClickAfterTheWorkerStarted) {
  launcher::DriverInstall step(Services());
  pause.Release();
  EXPECT_TRUE(step.InstallPrintMonitorFirst(LaunchAction::Wizard));
  step.Join();
  EXPECT_TRUE(step.InstallPrintMonitorFirst(LaunchAction::Wizard));
  step.Join();
  EXPECT_EQ(commands.commandLines.size(), 2u);
  EXPECT_EQ(programs.calls.size(), 2u);
}

TEST_F(DriverInstallTest, shouldWarnWhenTheProgramCannotBeStartedAfterThePause) {
  programs.resultFor = [](const std::string&) { return 2; };
  launcher::DriverInstall step(Services());
  pause.Release();
  step.InstallPrintMonitorFirst(LaunchAction::Wizard);
  step.Join();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].caption, "Warning");
  EXPECT_EQ(notices[0].text, "The specified file was not found.");
  EXPECT_TRUE(notices[0].warning);
}

TEST_F(DriverInstallTest, shouldSayWhenNoWorkerCanBeMadeAndStartNothing) {
  auto services = Services();
  services.startThread = [](std::jthread&, std::function<void(std::stop_token)>) { return false; };
  launcher::DriverInstall step(std::move(services));
  EXPECT_TRUE(step.InstallPrintMonitorFirst(LaunchAction::Wizard));
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].text, "Create thread to install PTP driver failure.");
  EXPECT_TRUE(programs.calls.empty());
  EXPECT_TRUE(step.PendingLaunches().empty());
}

TEST_F(DriverInstallTest, shouldDropThePendingStartWhenTheMenuCloses) {
  {
    launcher::DriverInstall step(Services());
    step.InstallPrintMonitorFirst(LaunchAction::Wizard);
    pause.AwaitWaiting();
  }  // the menu goes while the worker waits
  EXPECT_TRUE(programs.calls.empty());
}

// A notice the user has not answered yet: the worker waits in notify until
// the test answers it, or until the menu cancels the notices as it closes.
struct UnansweredNotices {
  std::mutex mutex;
  std::condition_variable changed;
  int shown = 0;
  bool answered = false;
  void Show() {
    std::unique_lock lock(mutex);
    ++shown;
    changed.notify_all();
    changed.wait(lock, [this] { return answered; });
  }
  void AwaitShown(int count) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return shown >= count; });
  }
  void Answer() {
    std::lock_guard lock(mutex);
    answered = true;
    changed.notify_all();
  }
};

TEST_F(DriverInstallTest, shouldTakeANewClickWhileTheLastRoundStillShowsItsWarning) {
  UnansweredNotices box;
  programs.resultFor = [](const std::string&) { return 2; };
  auto services = Services();
  services.notify = [&](const Notice&) { box.Show(); };
  launcher::DriverInstall step(std::move(services));
  pause.Release();
  EXPECT_TRUE(step.InstallPrintMonitorFirst(LaunchAction::Wizard));
  box.AwaitShown(1);  // "The specified file was not found." waits for its OK
  // The caller (the window thread, which would show that box) is not held up.
  EXPECT_TRUE(step.InstallPrintMonitorFirst(LaunchAction::PortTool));
  box.AwaitShown(2);
  box.Answer();
  step.Join();
  EXPECT_EQ(commands.commandLines.size(), 2u);
  ASSERT_EQ(programs.calls.size(), 2u);
}

TEST_F(DriverInstallTest, shouldReleaseAWorkerWaitingForAnAnswerWhenTheMenuCloses) {
  UnansweredNotices box;
  commands.result = 0;  // "Install PTP driver failure." before the pause
  auto services = Services();
  services.notify = [&](const Notice&) { box.Show(); };
  services.cancelNotices = [&] { box.Answer(); };
  {
    launcher::DriverInstall step(std::move(services));
    step.InstallPrintMonitorFirst(LaunchAction::Wizard);
    box.AwaitShown(1);
  }  // closing ends the wait instead of hanging
  EXPECT_TRUE(programs.calls.empty());
}

TEST(StoppablePause, shouldEndAtOnceWhenStopped) {
  launcher::StoppablePause pause;
  std::stop_source stop;
  stop.request_stop();
  EXPECT_FALSE(pause.Wait(std::chrono::hours(1), stop.get_token()));
  EXPECT_TRUE(pause.Wait(std::chrono::milliseconds(1), std::stop_token()));
}

}  // namespace
