// The pages while work runs away from the window thread: Next on the
// detection page while the PC's adapters are read, a close while workers
// read the adapters or want to tell the user something, and Retry on the
// address page.
#include <QLineEdit>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <hostnet/fake_process.h>
#include <hostnet/linux_host_network.h>
#include <resources/dialog_templates.h>
#include <resources/string_table.h>
#include <wizard/controls/ip_address_ctrl.h>

#include <atomic>
#include <stop_token>
#include <thread>

#include "wizard_fixture.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kId = "GP000001";
constexpr const char* kAdapterError = "The network adapters cannot be read.";

bool OnWindowThread() { return QThread::currentThread() == qApp->thread(); }

// Records every message; the window thread's are answered by `answer` (Ok,
// or Yes without one). A worker's message waits until the test has started
// closing the wizard and a little longer, so that it comes after the close
// cancelled the messages, and then goes where the program sends it: the
// window thread, which shows it and answers.
class ScriptedMessages : public MessageService {
 public:
  MessageAnswer Show(QWidget* owner, const Message& message) override {
    recorded.Show(owner, message);
    if (!OnWindowThread()) {
      workerAsked = true;
      while (!closing) std::this_thread::sleep_for(1ms);
      std::this_thread::sleep_for(200ms);
      return boxes.Show(owner, message);
    }
    if (answer) return answer(message);
    return message.buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::Yes;
  }

  std::function<MessageAnswer(const Message&)> answer;
  RecordingMessageService recorded;
  QMessageBoxService boxes;
  std::atomic<bool> workerAsked{false};
  std::atomic<bool> closing{false};
};

class CloseRaces : public WizardFixture {
 public:
  void SetUp() override {
    WizardFixture::SetUp();
    services.messages = &scripted;
  }

  // Closes the wizard as its close box does and lets the pages go; the time
  // that took. A close that waits forever for a worker's message is freed
  // after five seconds, so that the test fails instead of hanging.
  qint64 CloseAndTime() {
    std::atomic<bool> closed{false};
    std::thread watchdog([&] {
      const auto freeAt = std::chrono::steady_clock::now() + 5s;
      while (!closed && std::chrono::steady_clock::now() < freeAt) std::this_thread::sleep_for(5ms);
      while (!closed) {
        CancelWorkerMessages();
        std::this_thread::sleep_for(5ms);
      }
    });
    QElapsedTimer clock;
    clock.start();
    scripted.closing = true;
    if (!sheet->Closing()) sheet->close();
    sheet.reset();
    const qint64 took = clock.elapsed();
    closed = true;
    watchdog.join();
    return took;
  }

  // The address page with the print server still waiting for an address and
  // a DHCP server seen: Retry is offered.
  void AtAddressWithRetry() {
    Connected();
    ASSERT_EQ(ReadDeviceConfig(kId, state.deviceConfig), 0);
    ASSERT_TRUE(sim.updateDevice(kId, [](qvrsim::DeviceSetup& setup) {
      qvrsim::SurveyNetwork home;
      home.ssid = "HomeNet";
      home.mac = "001122334455";
      setup.survey = {home};
      setup.settings["7000"] = "HomeNet";
      setup.dhcp.offeredAddress = "10.20.30.40";
      setup.dhcp.offeredMask = "255.255.0.0";
    }));
    ASSERT_TRUE(sim.linkUp(kId));
    state.deviceConfig.ipAddress = "0.0.0.0";
    state.addressPending = true;
    OpenAt(kIndexAddress);
    ASSERT_TRUE(WaitUntil([&] { return scripted.recorded.Count() == 1; }));  // the hint
  }
  QPushButton* RetryButton() const { return ControlOf<QPushButton>(kIndexAddress, 1067); }

  ScriptedMessages scripted;
};

TEST_F(CloseRaces, detectionNextHoldsThePageWhileTheAdaptersAreRead) {
  AddServers(1);
  host.SetAdapters({Adapter("eth0", false, "192.168.1.5")});
  host.SetRefreshDelay(400ms);
  scripted.answer = [](const Message&) { return MessageAnswer::No; };
  OpenAt(kIndexDetect);
  std::vector<int> pages;
  QObject::connect(sheet.get(), &CPropertySheetEx2::activePageChanged,
                   [&](int index) { pages.push_back(index); });
  // Midway through the read the user presses Next again, then Back.
  int buttonsDuringRead = -1;
  bool nextTaken = true;
  bool backTaken = true;
  QTimer::singleShot(100, sheet.get(), [&] {
    buttonsDuringRead = sheet->WizardButtons();
    nextTaken = Next();
    backTaken = Back();
  });
  ASSERT_TRUE(Next());
  ASSERT_TRUE(WaitForPage(kIndexConnectPrinter));

  EXPECT_EQ(buttonsDuringRead, 0);
  EXPECT_FALSE(nextTaken);
  EXPECT_FALSE(backTaken);
  // One question, one read for it and one for the search; the page moved
  // only when the search was over.
  ASSERT_EQ(scripted.recorded.Count(), 1);
  EXPECT_EQ(scripted.recorded.Last().text, LoadResourceString(128));
  EXPECT_EQ(host.CallCount("RefreshAdapterList"), 2);
  EXPECT_EQ(pages, std::vector<int>{kIndexConnectPrinter});
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(CloseRaces, aCloseEndsWhileAWorkerAsksToTellTheUserSomething) {
  struct Case {
    const char* name;
    int page;
    bool adapterError;  // else: no ping can be sent
  };
  const Case cases[] = {
      {"detectionAdapterError", kIndexDetect, true},
      {"verificationAdapterError", kIndexVerify, true},
      {"verificationNoPing", kIndexVerify, false},
  };
  Connected();
  for (const Case& c : cases) {
    scripted.workerAsked = false;
    scripted.closing = false;
    host.ClearRefreshFailure();
    host.SetAdapters({Adapter("eth0", true, "192.168.1.5")});
    if (c.adapterError) host.SetRefreshFailure(kAdapterError);
    host.SetPingResult("192.168.1.77", hostnet::PingResult::CannotOpen);
    state.deviceConfig.ipAddress = "192.168.1.77";
    state.wirelessSaved = true;
    OpenAt(c.page);
    if (c.page == kIndexDetect) {
      ASSERT_TRUE(Next());
    }
    ASSERT_TRUE(WaitUntil([&] { return scripted.workerAsked.load(); })) << c.name;

    EXPECT_LT(CloseAndTime(), 2000) << c.name;
    EXPECT_FALSE(WorkerRunner::AnyRunning()) << c.name;
    // The message the worker asked for is not shown over a wizard that is gone.
    QApplication::processEvents();
    for (QWidget* w : QApplication::topLevelWidgets())
      EXPECT_FALSE(w->isVisible() && qobject_cast<QMessageBox*>(w)) << c.name;
  }
}

TEST_F(CloseRaces, aCloseDoesNotWaitForASlowAdapterRead) {
  // nmcli that takes ten seconds for each question.
  struct Case {
    const char* name;
    int page;
    std::function<void()> act;  // what the user does there; the close comes during it
  };
  const Case cases[] = {
      // Next reads the adapters for the DHCP question.
      {"beforeTheDhcpQuestion", kIndexDetect, [&] { ASSERT_TRUE(Next()); }},
      // The search reads them again (slow only from the question on).
      {"duringTheSearch", kIndexDetect,
       [&] {
         scripted.answer = [&](const Message&) {
           host.SetRefreshDelay(10s);
           return MessageAnswer::No;
         };
         ASSERT_TRUE(Next());
       }},
      {"duringTheVerification", kIndexVerify, [] {}},
  };
  for (const Case& c : cases) {
    sim.clearRecords();
    sim.removeDevice(kId);
    Connected();
    state.deviceConfig.ipAddress = "192.168.1.77";
    state.wirelessSaved = true;
    scripted.recorded.Clear();
    scripted.answer = nullptr;
    host.SetAdapters({Adapter("eth0", false, "192.168.1.5")});
    host.SetRefreshDelay(c.page == kIndexDetect && std::string(c.name) == "duringTheSearch" ? 0ms : 10s);
    host.ClearCalls();
    const int readsBeforeClose = std::string(c.name) == "duringTheSearch" ? 2 : 1;
    OpenAt(c.page);
    // The close comes while the read is under way.
    QElapsedTimer sinceClose;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (host.CallCount("RefreshAdapterList") < readsBeforeClose || sheet->Closing()) return;
      QTimer::singleShot(50, sheet.get(), [&] {
        sinceClose.start();
        sheet->close();
      });
      watch.stop();
    });
    watch.start(1);
    c.act();
    ASSERT_TRUE(WaitUntil([&] { return sheet->Closing(); })) << c.name;
    CloseAndTime();
    EXPECT_LT(sinceClose.elapsed(), 2000) << c.name;
    EXPECT_EQ(host.CallCount("RefreshAdapterList"), readsBeforeClose) << c.name;
    EXPECT_EQ(sim.requestCount(kId, "9204"), 0) << c.name << ": nothing written after the stop";
    EXPECT_EQ(scripted.recorded.Count(), std::string(c.name) == "duringTheSearch" ? 1 : 0)
        << c.name << ": only the question";
  }
}

TEST_F(CloseRaces, aCloseDuringTheVerificationPingEndsWithinASecond) {
  Connected();
  state.deviceConfig.ipAddress = "192.168.1.77";
  state.wirelessSaved = true;
  host.SetAdapters({Adapter("eth0", false, "192.168.1.5")});
  host.SetPingDelay(10s);  // nobody answers, three times half a second and more
  host.ClearCalls();
  OpenAt(kIndexVerify);
  ASSERT_TRUE(WaitUntil([&] { return host.CallCount("PingAddress 192.168.1.77") == 1; }));
  QElapsedTimer sinceClose;
  sinceClose.start();
  sheet->close();
  CloseAndTime();
  EXPECT_LT(sinceClose.elapsed(), 1000);
  EXPECT_EQ(sim.requestCount(kId, "9204"), 0) << "nothing written after the stop";
  EXPECT_EQ(scripted.recorded.Count(), 0) << "no message about an address nobody checked";
}

TEST_F(CloseRaces, aCloseDuringRetryDoesNotWaitForTheAdapterRead) {
  AtAddressWithRetry();
  host.SetRefreshDelay(10s);
  QElapsedTimer sinceClose;
  QTimer::singleShot(100, sheet.get(), [&] {
    sinceClose.start();
    sheet->close();
  });
  ASSERT_TRUE(Click(RetryButton()));  // returns once Retry gave up
  EXPECT_TRUE(sheet->Closing());
  CloseAndTime();
  EXPECT_LT(sinceClose.elapsed(), 2000);
  EXPECT_EQ(sim.requestCount(kId, "9206"), 0) << "the print server is not asked after the close";
}

TEST_F(CloseRaces, retryLocksTheFieldsWhileItRuns) {
  AtAddressWithRetry();
  auto* address = ControlOf<IpAddressCtrl>(kIndexAddress, 1039);
  auto* mask = ControlOf<IpAddressCtrl>(kIndexAddress, 1040);
  auto* name = ControlOf<QLineEdit>(kIndexAddress, 1038);
  const QString nameBefore = name->text();
  // Midway through Retry the user types into the name and the address.
  host.SetRefreshDelay(300ms);
  bool fieldsLocked = false;
  QTimer::singleShot(100, sheet.get(), [&] {
    fieldsLocked = !address->isEnabled() && !mask->isEnabled() && !name->isEnabled();
    QTest::keyClicks(name, "Typed");
    QTest::keyClicks(address->field(3), "99");
  });
  ASSERT_TRUE(Click(RetryButton()));
  EXPECT_TRUE(fieldsLocked);
  // What Retry got is shown, nothing typed during it was taken, and the
  // fields take input again.
  EXPECT_EQ(address->addressText(), "10.20.30.40");
  EXPECT_EQ(mask->addressText(), "255.255.0.0");
  EXPECT_EQ(name->text(), nameBefore);
  EXPECT_TRUE(address->isEnabled());
  EXPECT_TRUE(mask->isEnabled());
  EXPECT_TRUE(name->isEnabled());
  QTest::keyClicks(name, "X");
  EXPECT_EQ(name->text(), nameBefore + "X");
}

TEST(AdapterReadStop, aStopEndsTheReadAndKillsNmcli) {
  // nmcli that never answers; the interfaces themselves are read at once.
  hostnet::FakeProcessStarter starter([](const hostnet::ProcessLaunch&) {
    hostnet::FakeProgram hangs;
    hangs.runTime = hostnet::FakeProgram::kForever;
    return hangs;
  });
  hostnet::LinuxHostNetworkOptions options;
  options.processStarter = &starter;
  options.readInterfaces = [](std::vector<hostnet::InterfaceAddress>& out, std::string&) {
    out.push_back({"eth0", "192.168.1.5", "255.255.255.0"});
    return true;
  };
  hostnet::LinuxHostNetwork host(options);
  std::stop_source stop;
  std::thread closer([&] {
    std::this_thread::sleep_for(100ms);
    stop.request_stop();
  });
  hostnet::AdapterList adapters{Adapter("old", true, "10.0.0.1")};
  std::string errorText;
  QElapsedTimer clock;
  clock.start();
  const bool read = host.RefreshAdapterList(adapters, errorText, stop.get_token());
  const qint64 took = clock.elapsed();
  closer.join();
  EXPECT_FALSE(read);
  EXPECT_LT(took, 2000);
  EXPECT_TRUE(adapters.empty());
  EXPECT_TRUE(errorText.empty()) << "nothing failed: nothing to tell";
  EXPECT_EQ(starter.Killed().size(), 1u);
}

}  // namespace
