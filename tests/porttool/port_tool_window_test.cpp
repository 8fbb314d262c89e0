// The port tool's window walked as a user walks it, offscreen: the demo print
// servers of the test print server on loopback, each on an address of its own
// and taking print jobs there, and a private CUPS scheduler of the test's own.
#include "porttool/port_tool_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <printing/cups_client.h>
#include <psi/psi.h>
#include <qvrsim/qvrsim.h>

#include "private_cupsd.h"

namespace {

using namespace std::chrono_literals;

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 60s) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > timeout.count()) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    QTest::qWait(2);
  }
  return true;
}

// The print ports of the test's print servers: above 1024, so that the test
// runs as an ordinary user too; each print server has an address of its own.
constexpr std::uint16_t kRawPortBase = 19100;
constexpr std::uint16_t kLpdPort = 19515;

class PortToolWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string why = printing_test::PrivateCupsd::Missing(); !why.empty()) GTEST_SKIP() << why;
    ASSERT_TRUE(prints.isValid());
    ASSERT_TRUE(cupsd.Start(CupsOptions())) << cupsd.Why();
    cupsd.UseOnThisThread();
    StartPrintServers(qvrsim::DemoDevices());
    ::setenv("SKYVALE_PRINT_PORTS",
             ("socket=" + std::to_string(kRawPortBase) + ",lpd=" + std::to_string(kLpdPort)).c_str(), 1);
  }
  void TearDown() override {
    window.reset();
    PSICleanup();
    PSISetSettings(saved);
    if (sim) sim->stop();
    ::unsetenv("SKYVALE_PRINT_PORTS");
  }

  virtual printing_test::PrivateCupsd::Options CupsOptions() const { return {}; }

  void StartPrintServers(std::vector<qvrsim::DeviceSetup> devices, bool printSide = true) {
    if (sim) {
      sim->stop();
      PSICleanup();
      PSISetSettings(saved);
    }
    sim = std::make_unique<qvrsim::Simulator>("127.0.0.1", 0);
    for (qvrsim::DeviceSetup& d : devices) {
      d.print.rawTcp = printSide;
      d.print.lpd = printSide;
      d.print.rawPortBase = kRawPortBase;
      d.print.lpdPort = kLpdPort;
      ASSERT_TRUE(sim->addDevice(std::move(d)));
    }
    std::string why;
    ASSERT_TRUE(sim->giveDevicesLoopbackAddresses(&why)) << why;
    sim->setPrintFolder(prints.path().toStdString());
    sim->setTimingScale(0.05);
    ASSERT_TRUE(sim->start(&why)) << why;
    saved = PSIGetSettings();
    PsiSettings settings = saved;
    settings.udpPort = sim->port();
    settings.broadcastAddress = "127.0.0.1";
    settings.localAddresses = {"127.0.0.1"};
    settings.timingScale = 0.05;
    PSISetSettings(settings);
    ASSERT_EQ(PSIInit(TRANSPORT_IP, 20), 0);
  }

  void Open(const std::string& printServer = "GP1A2B3C") {
    PortToolOptions options;
    options.printServer = printServer;
    window = std::make_unique<PortToolWindow>(messages, options);
    window->SetPasswordQuestion([this](const QString& prompt) -> std::optional<std::string> {
      passwordPrompts << prompt;
      return std::nullopt;  // the user cancels
    });
    window->show();
    window->Start();
  }
  bool Idle() {
    return WaitUntil([&] { return !window->Working(); });
  }
  // Next once the page's work has ended; true when the window moved on or its
  // work ended again.
  bool Next() {
    if (!Idle() || !window->NextButton()->isEnabled()) return false;
    QTest::mouseClick(window->NextButton(), Qt::LeftButton);
    return Idle();
  }
  template <class T>
  T* Find(const char* name) {
    return window->findChild<T*>(QString::fromLatin1(name));
  }
  // A control of one page, where every page has one of that name.
  template <class T>
  T* Find(const char* name, PortToolWindow::Step step) {
    for (T* found : window->findChildren<T*>(QString::fromLatin1(name)))
      if (found->parentWidget() && found->parentWidget()->property("step").toInt() == int(step))
        return found;
    return nullptr;
  }
  // The default walk up to the page `step`.
  bool WalkTo(PortToolWindow::Step step) {
    for (int guard = 0; guard < 8 && window->CurrentStep() < step; ++guard)
      if (!Next()) return false;
    return window->CurrentStep() == step;
  }
  bool QueueExists(const std::string& name) {
    printing::CupsClient client;
    bool exists = false;
    EXPECT_TRUE(client.QueueExists(name, exists).ok());
    return exists;
  }

  QTemporaryDir prints;
  printing_test::PrivateCupsd cupsd;
  std::unique_ptr<qvrsim::Simulator> sim;
  PsiSettings saved;
  RecordingMessageService messages;
  std::unique_ptr<PortToolWindow> window;
  QStringList passwordPrompts;
};

TEST_F(PortToolWindowTest, shouldSetUpTheQueueAndPrintATestPageThatReachesThePrinter) {
  Open();
  ASSERT_TRUE(Idle());
  // The print server the wizard set up is chosen already.
  auto* servers = Find<QTreeWidget>("printServers");
  ASSERT_EQ(servers->selectedItems().size(), 1);
  EXPECT_EQ(servers->selectedItems().first()->text(2), "GP1A2B3C");
  EXPECT_EQ(servers->selectedItems().first()->text(1).toStdString(),
            sim->endpoints("GP1A2B3C")->address);

  ASSERT_TRUE(WalkTo(PortToolWindow::kPrinterStep));
  auto* printers = Find<QTreeWidget>("printers");
  ASSERT_EQ(printers->topLevelItemCount(), 2);
  EXPECT_EQ(printers->topLevelItem(0)->text(1), "HP LaserJet 1020");
  EXPECT_EQ(printers->topLevelItem(0)->text(2), "Ready");
  // The empty port cannot be chosen.
  EXPECT_FALSE(printers->topLevelItem(1)->flags() & Qt::ItemIsEnabled);

  ASSERT_TRUE(WalkTo(PortToolWindow::kConnectionStep));
  auto* raw = Find<QRadioButton>("probe1");  // IPP, AppSocket, LPD
  ASSERT_NE(raw, nullptr);
  EXPECT_TRUE(raw->isChecked()) << raw->text().toStdString();
  EXPECT_TRUE(raw->text().contains(QStringLiteral("socket://")));
  EXPECT_TRUE(Find<QRadioButton>("probe2")->isEnabled()) << "LPD answered";
  EXPECT_FALSE(Find<QRadioButton>("probe0")->isEnabled()) << "nobody listens for IPP";

  ASSERT_TRUE(WalkTo(PortToolWindow::kDriverStep));
  auto* suggested = Find<QRadioButton>("suggestedDriver");
  EXPECT_TRUE(suggested->isChecked());
  EXPECT_TRUE(suggested->text().contains(QStringLiteral("HP"))) << suggested->text().toStdString();

  ASSERT_TRUE(WalkTo(PortToolWindow::kQueueStep));
  EXPECT_EQ(Find<QLineEdit>("queueName")->text(), "PS-1A2B3C-port1");
  Find<QCheckBox>("makeDefault")->setChecked(true);
  ASSERT_TRUE(Next());
  ASSERT_EQ(window->CurrentStep(), PortToolWindow::kFinishedStep) << messages.Last().text.toStdString();
  EXPECT_TRUE(QueueExists("PS-1A2B3C-port1"));
  EXPECT_FALSE(window->BackButton()->isEnabled());

  QTest::mouseClick(Find<QPushButton>("printTestPage"), Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return window->TestPageOutcome().has_value(); }, 120s))
      << cupsd.ErrorLogTail();
  EXPECT_EQ(window->TestPageOutcome()->state, printing::JobState::kCompleted);
  ASSERT_TRUE(sim->waitForPrintedJobs(1, 10s));
  const qvrsim::PrintedJob job = sim->printedJobs().front();
  EXPECT_EQ(job.device, "GP1A2B3C");
  EXPECT_EQ(job.port, 1);
  EXPECT_GT(job.bytes, 0u);
  EXPECT_EQ(messages.Count(), 0) << messages.Last().text.toStdString();
}

TEST_F(PortToolWindowTest, shouldKeepItsWindowAnsweringWhileTheSearchRuns) {
  Open("");
  int ticks = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
  tick.start(10);
  ASSERT_TRUE(window->Working());
  EXPECT_FALSE(window->NextButton()->isEnabled());
  ASSERT_TRUE(Idle());
  EXPECT_GT(ticks, 3) << "the window thread waited for the search";
  // Without a print server named, none is chosen for the user among three.
  EXPECT_EQ(Find<QTreeWidget>("printServers")->topLevelItemCount(), 3);
  EXPECT_FALSE(window->NextButton()->isEnabled());
}

TEST_F(PortToolWindowTest, shouldLetTheUserTypeAUriWhenNoPrintPortAnswers) {
  StartPrintServers(qvrsim::DemoDevices(), /*printSide=*/false);
  Open();
  ASSERT_TRUE(WalkTo(PortToolWindow::kConnectionStep));
  EXPECT_TRUE(Find<QRadioButton>("otherUri")->isChecked());
  EXPECT_FALSE(window->NextButton()->isEnabled());
  QTest::keyClicks(Find<QLineEdit>("otherUriText"), QStringLiteral("socket://no place"));
  ASSERT_TRUE(window->NextButton()->isEnabled());
  QTest::mouseClick(window->NextButton(), Qt::LeftButton);
  ASSERT_EQ(messages.Count(), 1);
  EXPECT_TRUE(messages.Last().text.startsWith(QStringLiteral("This device URI cannot be used")))
      << messages.Last().text.toStdString();
  EXPECT_EQ(window->CurrentStep(), PortToolWindow::kConnectionStep);
  Find<QLineEdit>("otherUriText")->clear();
  QTest::keyClicks(Find<QLineEdit>("otherUriText"), QStringLiteral("socket://127.0.0.1:9"));
  ASSERT_TRUE(Next());
  EXPECT_EQ(window->CurrentStep(), PortToolWindow::kDriverStep);
}

TEST_F(PortToolWindowTest, shouldAskBeforeReplacingAQueueOfTheSameName) {
  Open();
  ASSERT_TRUE(WalkTo(PortToolWindow::kQueueStep));
  ASSERT_TRUE(Next());
  ASSERT_EQ(window->CurrentStep(), PortToolWindow::kFinishedStep);
  // Once more from the start: the same name is taken now.
  window.reset();
  Open();
  ASSERT_TRUE(WalkTo(PortToolWindow::kQueueStep));
  messages.QueueAnswer(MessageAnswer::No);
  ASSERT_TRUE(Next());
  ASSERT_EQ(messages.Count(), 1);
  EXPECT_EQ(messages.Last().buttons, MessageButtons::YesNo);
  EXPECT_TRUE(messages.Last().text.contains(QStringLiteral("\"PS-1A2B3C-port1\" is already set up")));
  EXPECT_EQ(window->CurrentStep(), PortToolWindow::kQueueStep);
  messages.QueueAnswer(MessageAnswer::Yes);
  ASSERT_TRUE(Next());
  EXPECT_EQ(window->CurrentStep(), PortToolWindow::kFinishedStep);
  EXPECT_TRUE(QueueExists("PS-1A2B3C-port1"));
}

TEST_F(PortToolWindowTest, shouldRefuseANameCupsCannotTake) {
  Open();
  ASSERT_TRUE(WalkTo(PortToolWindow::kQueueStep));
  Find<QLineEdit>("queueName")->setText(QStringLiteral("my printer/1"));
  ASSERT_TRUE(Next());
  ASSERT_EQ(messages.Count(), 1);
  EXPECT_TRUE(messages.Last().text.startsWith(QStringLiteral("This name cannot be used for a printer")));
  EXPECT_EQ(window->CurrentStep(), PortToolWindow::kQueueStep);
  EXPECT_FALSE(QueueExists("my printer/1"));
}

TEST_F(PortToolWindowTest, shouldSayWhenCupsIsNotRunning) {
  Open();
  ASSERT_TRUE(WalkTo(PortToolWindow::kConnectionStep));
  cupsd.Stop();
  ASSERT_TRUE(Next());
  ASSERT_EQ(messages.Count(), 1);
  EXPECT_TRUE(messages.Last().text.contains(QStringLiteral("CUPS is not running")))
      << messages.Last().text.toStdString();
  EXPECT_EQ(window->CurrentStep(), PortToolWindow::kConnectionStep);
  EXPECT_TRUE(window->NextButton()->isEnabled()) << "the user can try again";
}

TEST_F(PortToolWindowTest, shouldSayWhyATestPageThePrintServerRefusesWasNotPrinted) {
  Open();
  ASSERT_TRUE(WalkTo(PortToolWindow::kConnectionStep));
  // The print server's LPD queue of its empty port refuses every job.
  const std::string address = sim->endpoints("GP1A2B3C")->address;
  QTest::keyClicks(Find<QLineEdit>("otherUriText"),
                   QString::fromStdString("lpd://" + address + ":" + std::to_string(kLpdPort) + "/lp2"));
  ASSERT_TRUE(WalkTo(PortToolWindow::kFinishedStep)) << messages.Last().text.toStdString();
  QTest::mouseClick(Find<QPushButton>("printTestPage"), Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return window->TestPageOutcome().has_value(); }, 120s))
      << cupsd.ErrorLogTail();
  EXPECT_NE(window->TestPageOutcome()->state, printing::JobState::kCompleted);
  const QString status = Find<QLabel>("status", PortToolWindow::kFinishedStep)->text();
  EXPECT_TRUE(status.startsWith(QStringLiteral("The test page was not printed"))) << status.toStdString();
  EXPECT_TRUE(sim->printedJobs().empty());
}

class PortToolWithoutRights : public PortToolWindowTest {
 protected:
  printing_test::PrivateCupsd::Options CupsOptions() const override {
    printing_test::PrivateCupsd::Options options;
    options.adminNeedsAuthorization = true;
    return options;
  }
};

TEST_F(PortToolWithoutRights, shouldAskForThePasswordAndLeaveNothingWhenItIsRefused) {
  Open();
  ASSERT_TRUE(WalkTo(PortToolWindow::kQueueStep));
  ASSERT_TRUE(Next());
  EXPECT_FALSE(passwordPrompts.isEmpty()) << "CUPS's question reached the user";
  ASSERT_GE(messages.Count(), 1);
  EXPECT_TRUE(messages.Last().text.contains(QStringLiteral("authoriz"), Qt::CaseInsensitive))
      << messages.Last().text.toStdString();
  EXPECT_EQ(window->CurrentStep(), PortToolWindow::kQueueStep);
  EXPECT_FALSE(QueueExists("PS-1A2B3C-port1"));
}

}  // namespace
