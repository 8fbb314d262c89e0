// `skyvale --simulate` as a person uses it: the sheet over the built-in print
// servers and the stand-in PC network that the program wires in that mode,
// walked along each of the three paths to Finish, and along the failure
// branches its --fault switches offer.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <resources/dialog_templates.h>
#include <resources/string_table.h>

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

  std::unique_ptr<qvrsim::Simulator> builtIn;
  std::unique_ptr<hostnet::HostNetwork> simulatedHost;
};

TEST_P(SimulatedWizard, shouldWalkThePathAsAPersonWould) {
  const Walk& w = GetParam();
  Open();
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
  EXPECT_EQ(CurrentDialog(), w.endDialog) << messages.Last().text.toStdString();
  if (w.lastMessage == 0) {
    EXPECT_EQ(messages.Count(), 0) << messages.Last().text.toStdString();
  } else {
    ASSERT_GT(messages.Count(), 0);
    EXPECT_EQ(messages.Last().text, LoadResourceString(w.lastMessage));
  }
  if (w.endDialog == kDialogSetUpPc) ASSERT_TRUE(Finish());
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

}  // namespace
