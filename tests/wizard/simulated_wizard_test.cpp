// `skyvale --simulate` as a person uses it: the sheet over the built-in print
// servers and the stand-in PC network that the program wires in that mode,
// walked along each of the three paths to Finish, and along the failure
// branches its --fault switches offer.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <resources/dialog_templates.h>
#include <resources/string_table.h>

#include <QFile>
#include <QTemporaryDir>
#include <appkit/qprocess_starter.h>
#include <csignal>

#include "private_cupsd.h"
#include "wizard/simulation.h"
#include "wizard_fixture.h"

namespace {

struct Walk {
  const char* name;
  bool firstTime;
  bool addPrinter;
  SimulationOptions simulation;
  const char* network;     // the network picked on the wireless network page
  const char* passphrase;  // typed on the security page (WPA-PSK), or null
  int endDialog;           // where the walk ends
  int lastMessage;         // the string the last message shows, 0 for none
};

class SimulatedWizard : public WizardFixture, public ::testing::WithParamInterface<Walk> {
 public:
  void SetUp() override {
    WizardFixture::SetUp();
    // The program's simulation in place of the fixture's print server.
    sim.stop();
    PSICleanup();
    std::string why;
    builtIn = StartBuiltInPrintServer(GetParam().simulation, &why);
    ASSERT_NE(builtIn, nullptr) << why;
    ASSERT_EQ(PSIInit(TRANSPORT_IP, 20), 0);
    simulatedHost = MakeSimulatedHostNetwork(GetParam().simulation);
    services.host = simulatedHost.get();
  }
  void TearDown() override {
    WizardFixture::TearDown();
    builtIn.reset();
  }

  void Act(int dialog) {
    const Walk& w = GetParam();
    if (dialog == kDialogSetupOption) ClickRadio(kIndexSetupOption, w.firstTime ? 1007 : 1008);
    if (dialog == kDialogUpdate) ClickRadio(kIndexUpdate, w.addPrinter ? 1068 : 1070);
    if (dialog == kDialogNetwork) {
      auto* list = Control<QTreeWidget>(1006);
      const auto rows = list->findItems(w.network, Qt::MatchExactly, 0);
      ASSERT_EQ(rows.size(), 1) << w.network;
      list->clearSelection();
      rows[0]->setSelected(true);
    }
    if (dialog == kDialogSecurity && w.passphrase)
      QTest::keyClicks(Control<QLineEdit>(1095), w.passphrase);
  }

  // Next on every page, doing what the walk says, until the last page or the
  // failure the walk ends with.
  void WalkToTheEnd() {
    const Walk& w = GetParam();
    for (int step = 0; step < 20 && CurrentDialog() != kDialogSetUpPc; ++step) {
      QApplication::processEvents();
      ASSERT_TRUE(WaitUntil([&] { return !WorkerRunner::AnyRunning() && sheet->WizardButtons() != 0; },
                            std::chrono::seconds(30)));
      const int dialog = CurrentDialog();
      if (dialog == w.endDialog && messages.Count() > 0) break;  // the failure it shows
      Act(dialog);
      const int shown = messages.Count();
      ASSERT_TRUE(Next()) << "Next not available on dialog " << dialog;
      // On to another page, or the page's work ended with a message.
      ASSERT_TRUE(WaitUntil(
          [&] {
            return CurrentDialog() != dialog || sheet->Closing() ||
                   (messages.Count() > shown && !WorkerRunner::AnyRunning() &&
                    sheet->WizardButtons() != 0);
          },
          std::chrono::seconds(30)))
          << "stuck on " << dialog;
      if (sheet->Closing() || CurrentDialog() == dialog) break;
    }
  }

  std::unique_ptr<qvrsim::Simulator> builtIn;
  std::unique_ptr<hostnet::HostNetwork> simulatedHost;
};

TEST_P(SimulatedWizard, shouldWalkThePathAsAPersonWould) {
  const Walk& w = GetParam();
  Open();
  WalkToTheEnd();
  EXPECT_EQ(CurrentDialog(), w.endDialog) << messages.Last().text.toStdString();
  if (w.lastMessage == 0) {
    EXPECT_EQ(messages.Count(), 0) << messages.Last().text.toStdString();
  } else {
    ASSERT_GT(messages.Count(), 0);
    EXPECT_EQ(messages.Last().text, LoadResourceString(w.lastMessage));
  }
  if (w.endDialog == kDialogSetUpPc) {
    ASSERT_TRUE(Finish());
  }
}

SimulationOptions Servers(int n) { return SimulationOptions{.servers = n}; }
SimulationOptions With(void (*set)(SimulationOptions&)) {
  SimulationOptions options{.servers = 1};
  set(options);
  return options;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, SimulatedWizard,
    ::testing::Values(
        Walk{"firstTimeHomeNet", true, true, Servers(1), "HomeNet", "skyvale-demo", kDialogSetUpPc, 0},
        Walk{"firstTimeListOfThree", true, true, Servers(3), "CafeGuest", nullptr, kDialogSetUpPc, 0},
        Walk{"addPrinter", false, true, Servers(2), "", nullptr, kDialogSetUpPc, 0},
        Walk{"changeWireless", false, false, Servers(1), "CafeGuest", nullptr, kDialogSetUpPc, 0},
        // The failure branches --fault offers. The link: 127, answered Yes, goes
        // on to the address page with the settings unsaved.
        Walk{"linkNeverUp", true, true, With([](SimulationOptions& o) { o.linkNeverUp = true; }),
             "CafeGuest", nullptr, kDialogAddress, 127},
        // Joined, but no DHCP server: the address page asks for an address.
        Walk{"noDhcp", true, true, With([](SimulationOptions& o) { o.noDhcpServer = true; }),
             "CafeGuest", nullptr, kDialogAddress, 132},
        Walk{"addressTaken", true, true, With([](SimulationOptions& o) { o.addressTaken = true; }),
             "CafeGuest", nullptr, kDialogVerify, 126},
        Walk{"refuseWrites", true, true, With([](SimulationOptions& o) { o.refuseWrites = true; }),
             "CafeGuest", nullptr, kDialogSecurity, 130}),
    [](const auto& info) { return std::string(info.param.name); });

// The whole way of a newcomer: the first-time path to the last page, "Yes
// (Recommended)", and the real port tool that the wizard starts from there
// sets the printer up in CUPS (a private scheduler) and prints a test page
// that reaches the built-in print server. The port tool is started as the
// wizard starts it, beside the wizard with the single "2"; a few lines in its
// place add --accept-defaults, so that it walks its pages by itself.
class SimulatedWizardThenPortTool : public SimulatedWizard {
 public:
  void SetUp() override {
    if (std::string why = printing_test::PrivateCupsd::Missing(); !why.empty()) GTEST_SKIP() << why;
    SimulatedWizard::SetUp();
    ASSERT_TRUE(prints.isValid());
    builtIn->setPrintFolder(prints.path().toStdString());
    ASSERT_TRUE(cupsd.Start()) << cupsd.Why();
    cupsd.UseOnThisThread();  // CUPS_SERVER, which the port tool inherits
    ASSERT_TRUE(programFolder.isValid());
    QFile wrapper(programFolder.filePath(QStringLiteral("Tethera")));
    ASSERT_TRUE(wrapper.open(QIODevice::WriteOnly));
    wrapper.write("#!/bin/sh\nexec '" TETHERA_PROGRAM "' --accept-defaults \"$@\" 2>\"$0.log\"\n");
    wrapper.close();
    wrapper.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    services.programs = &realPrograms;
    services.programPath = programFolder.filePath(QStringLiteral("skyvale")).toStdString();
    qunsetenv("QT_QPA_PLATFORM");
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  void TearDown() override {
    if (realPrograms.LastStartedPid() > 0 && ProcessRuns(realPrograms.LastStartedPid()))
      ::kill(pid_t(realPrograms.LastStartedPid()), SIGTERM);
    SimulatedWizard::TearDown();
  }

  printing_test::PrivateCupsd cupsd;
  QTemporaryDir prints;
  QTemporaryDir programFolder;
  QProcessStarter realPrograms;
};

TEST_P(SimulatedWizardThenPortTool, shouldLeaveThePcPrintingThroughThePrintServer) {
  Open();
  WalkToTheEnd();
  ASSERT_EQ(CurrentDialog(), kDialogSetUpPc) << messages.Last().text.toStdString();
  ASSERT_TRUE(Finish());  // "Yes (Recommended)" is the choice the page starts with
  EXPECT_EQ(messages.Count(), 0) << messages.Last().text.toStdString();
  ASSERT_GT(realPrograms.LastStartedPid(), 0);
  // The port tool ends once the test page has printed, or failed.
  ASSERT_TRUE(WaitUntil([&] { return !ProcessRuns(realPrograms.LastStartedPid()); },
                        std::chrono::seconds(120)))
      << cupsd.ErrorLogTail();
  QFile log(programFolder.filePath(QStringLiteral("Tethera.log")));
  log.open(QIODevice::ReadOnly);
  ASSERT_TRUE(builtIn->waitForPrintedJobs(1, std::chrono::seconds(10))) << log.readAll().toStdString();
  const qvrsim::PrintedJob job = builtIn->printedJobs().front();
  EXPECT_EQ(job.device, "GP1A2B3C");  // the print server just set up
  EXPECT_EQ(job.port, 1);
  EXPECT_TRUE(QFile::exists(QString::fromStdString(job.file)));
}

INSTANTIATE_TEST_SUITE_P(
    NewcomersWay, SimulatedWizardThenPortTool,
    ::testing::Values(Walk{"firstTimeThenPrint", true, true, Servers(1), "CafeGuest",
                           nullptr, kDialogSetUpPc, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
