// The address page against a test print server on 127.0.0.1: what it shows on
// arrival, Retry, the checks of Next and what Next keeps for the write.
#include <QLineEdit>
#include <QTimer>
#include <resources/dialog_templates.h>
#include <resources/string_table.h>
#include <wizard/controls/ip_address_ctrl.h>

#include "setup/address_work.h"
#include "wizard/device_text.h"
#include "wizard_fixture.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kId = "GP000001";

hostnet::AdapterInfo Adapter(const std::string& name, const std::string& address) {
  hostnet::AdapterInfo adapter;
  adapter.name = name;
  adapter.ipAddress = address;
  adapter.ipMask = "255.255.255.0";
  return adapter;
}

// The commands of the requests the print server received, in order.
std::vector<std::string> Commands(const qvrsim::Simulator& sim) {
  std::vector<std::string> commands;
  for (const auto& request : sim.requests(kId)) commands.push_back(request.command);
  return commands;
}

class AddressPageTest : public WizardFixture {
 public:
  // One print server joined to "HomeNet" (its link is up, so a DHCP server
  // can answer it) and the settings the wizard read from it, as the security
  // page leaves them.
  void ConnectedToHomeNet(const std::string& address) {
    Connected();
    ASSERT_TRUE(sim.updateDevice(kId, [&](qvrsim::DeviceSetup& setup) {
      qvrsim::SurveyNetwork home;
      home.ssid = "HomeNet";
      home.mac = "001122334455";
      setup.survey = {home};
      setup.settings["7000"] = "HomeNet";
      setup.settings["4000"] = address;
      setup.dhcp.offeredAddress = "10.20.30.40";
      setup.dhcp.offeredMask = "255.255.0.0";
    }));
    ASSERT_TRUE(sim.linkUp(kId));
    ASSERT_EQ(ReadDeviceConfig(kId, state.deviceConfig), 0);
  }
  // Arrives without an address while a DHCP server was seen: Retry is offered.
  // The hint is read and forgotten, and so are the records so far.
  void ArriveWaitingForAddress() {
    ConnectedToHomeNet("0.0.0.0");
    state.addressPending = true;
    OpenAt(kIndexAddress);
    ASSERT_TRUE(WaitUntil([&] { return messages.Count() == 1; }));
    messages.Clear();
    sim.clearRecords();
    host.ClearCalls();
  }
  // Presses Retry; it returns when Retry has finished.
  bool Retry() { return Click(Control<QPushButton>(1067)); }
  // Lets posted messages arrive.
  void Settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }

  IpAddressCtrl* AddressControl() { return Control<IpAddressCtrl>(1039); }
  IpAddressCtrl* MaskControl() { return Control<IpAddressCtrl>(1040); }
  QLineEdit* NameEdit() { return Control<QLineEdit>(1038); }
  QPushButton* RetryButton() { return Control<QPushButton>(1067); }
  // Next as the sheet asks it, without leaving the page.
  int AskNext() { return Page(kIndexAddress)->OnWizardNext(); }
};

TEST_F(AddressPageTest, shouldShowAUsableAddressQuietlyWithRetryHidden) {
  Connected();
  state.deviceConfig.ipAddress = "192.168.1.20";
  state.deviceConfig.subnetMask = "255.255.254.0";
  state.deviceConfig.serverName = "Office";
  OpenAt(kIndexAddress);
  Settle();
  EXPECT_EQ(messages.Count(), 0);
  EXPECT_FALSE(RetryButton()->isVisible());
  EXPECT_EQ(AddressControl()->addressText(), "192.168.1.20");
  EXPECT_EQ(MaskControl()->addressText(), "255.255.254.0");
  EXPECT_EQ(NameEdit()->text(), "Office");
  EXPECT_EQ(sheet->WizardButtons(), PSWIZB_BACK | PSWIZB_NEXT);
  EXPECT_EQ(AddressControl()->font(), state.bodyFont);
  EXPECT_EQ(NameEdit()->font(), state.bodyFont);
}

TEST_F(AddressPageTest, shouldExplainAMissingAddressOnceThePageIsShown) {
  struct Case {
    bool pending;
    bool retryShown;
    int message;
  };
  for (const Case c : {Case{true, true, 133}, Case{false, false, 132}}) {
    messages.Clear();
    state.deviceConfig.ipAddress = "0.0.0.0";
    state.addressPending = c.pending;
    OpenAt(kIndexAddress);
    // Posted: the page is already the current one when the message comes.
    EXPECT_EQ(messages.Count(), 0) << c.pending;
    ASSERT_TRUE(WaitUntil([&] { return messages.Count() == 1; })) << c.pending;
    EXPECT_EQ(RetryButton()->isVisible(), c.retryShown) << c.pending;
    const Message hint = messages.Last();
    EXPECT_EQ(hint.text, LoadResourceString(c.message));
    EXPECT_EQ(hint.caption, "Wireless USB Print Server");
    EXPECT_EQ(hint.icon, MessageIcon::Exclamation);
    EXPECT_EQ(AddressControl()->addressText(), "0.0.0.0");
    Settle();
    EXPECT_EQ(messages.Count(), 1) << "shown once";
    sheet.reset();
  }
}

TEST_F(AddressPageTest, shouldFillBothAddressesAndHideRetryWhenRetryGetsAnAddress) {
  ArriveWaitingForAddress();
  NameEdit()->setText("Kept as typed");
  ASSERT_TRUE(Retry());
  EXPECT_EQ(messages.Count(), 0);
  EXPECT_FALSE(RetryButton()->isVisible());
  EXPECT_EQ(AddressControl()->addressText(), "10.20.30.40");
  EXPECT_EQ(MaskControl()->addressText(), "255.255.0.0");
  EXPECT_EQ(NameEdit()->text(), "Kept as typed");
  EXPECT_EQ(state.deviceConfig.ipAddress, "10.20.30.40");
  EXPECT_EQ(sheet->WizardButtons(), PSWIZB_BACK | PSWIZB_NEXT);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // The adapters first, then survey, address request and the read, in that order.
  EXPECT_EQ(host.Calls(), std::vector<std::string>{"RefreshAdapterList"});
  EXPECT_EQ(Commands(sim), (std::vector<std::string>{"9107", "9206", "9100"}));
}

TEST_F(AddressPageTest, shouldKeepTheWindowAliveButClosedToInputDuringRetry) {
  ArriveWaitingForAddress();
  // What the window thread sees while Retry runs: it must get to run at all.
  int turns = 0;
  bool waitCursor = true;
  bool retryDisabled = true;
  bool buttonsDisabled = true;
  QTimer watch;
  watch.setInterval(0);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    ++turns;
    const QCursor* cursor = QApplication::overrideCursor();
    waitCursor = waitCursor && cursor && cursor->shape() == Qt::WaitCursor;
    retryDisabled = retryDisabled && !RetryButton()->isEnabled();
    buttonsDisabled = buttonsDisabled && sheet->WizardButtons() == 0;
  });
  QObject::connect(RetryButton(), &QPushButton::pressed, &watch, [&] { watch.start(); });
  ASSERT_TRUE(Retry());
  watch.stop();
  EXPECT_GT(turns, 0);
  EXPECT_TRUE(waitCursor);
  EXPECT_TRUE(retryDisabled);
  EXPECT_TRUE(buttonsDisabled);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(RetryButton()->isEnabled());
  EXPECT_EQ(sheet->WizardButtons(), PSWIZB_BACK | PSWIZB_NEXT);
}

TEST_F(AddressPageTest, shouldSay134AndKeepRetryWhenThereIsStillNoAddress) {
  ArriveWaitingForAddress();
  qvrsim::Faults noServer;
  noServer.noDhcpServer = true;
  sim.setFaults(kId, noServer);
  ASSERT_TRUE(Retry());
  ASSERT_EQ(messages.Count(), 1);
  EXPECT_EQ(messages.Last().text, LoadResourceString(134));
  EXPECT_EQ(messages.Last().caption, "Wireless USB Print Server");
  EXPECT_EQ(messages.Last().icon, MessageIcon::Exclamation);
  EXPECT_TRUE(RetryButton()->isVisible());
  EXPECT_TRUE(RetryButton()->isEnabled());
  EXPECT_EQ(AddressControl()->addressText(), "0.0.0.0");
  // And it may be tried again.
  sim.setFaults(kId, {});
  messages.Clear();
  ASSERT_TRUE(Retry());
  EXPECT_EQ(messages.Count(), 0);
  EXPECT_EQ(AddressControl()->addressText(), "10.20.30.40");
}

TEST_F(AddressPageTest, shouldWaitOnlyBrieflyForTheAddressOnAPcWithSeveralAdapters) {
  EXPECT_EQ(RetryPause({}), 7000ms);
  EXPECT_EQ(RetryPause({Adapter("eth0", "192.168.1.5")}), 7000ms);
  EXPECT_EQ(RetryPause({Adapter("eth0", "192.168.1.5"), Adapter("wlan0", "10.0.0.5")}), 10ms);

  // The print server gets its address 6000 ms after the request: the long
  // pause reads it, the short one reads the address before it came.
  struct Case {
    hostnet::AdapterList adapters;
    const char* address;
    int messages;
  };
  const Case cases[] = {
      {{Adapter("eth0", "192.168.1.5")}, "10.20.30.40", 0},
      {{Adapter("eth0", "192.168.1.5"), Adapter("wlan0", "10.0.0.5")}, "0.0.0.0", 1},
  };
  for (const Case& c : cases) {
    ArriveWaitingForAddress();
    ASSERT_TRUE(sim.updateDevice(kId, [](qvrsim::DeviceSetup& s) { s.dhcp.delay = 6000ms; }));
    host.SetAdapters(c.adapters);
    ASSERT_TRUE(Retry());
    EXPECT_EQ(state.adapterList, c.adapters);
    EXPECT_EQ(AddressControl()->addressText(), c.address) << c.adapters.size();
    EXPECT_EQ(messages.Count(), c.messages) << c.adapters.size();
    EXPECT_EQ(Commands(sim), (std::vector<std::string>{"9107", "9206", "9100"}));
    sheet.reset();
    sim.removeDevice(kId);
    state = WizardState{};
    MakePageStyle(state);
  }
}

TEST_F(AddressPageTest, shouldStaySilentAndKeepTheSettingsWhenACommandOfRetryFails) {
  for (const char* command : {"9107", "9206", "9100"}) {
    ArriveWaitingForAddress();
    const DeviceConfig before = state.deviceConfig;
    qvrsim::Faults fault;
    fault.commands = {command};
    fault.silent = true;
    sim.setFaults(kId, fault);
    ASSERT_TRUE(Retry()) << command;
    EXPECT_EQ(messages.Count(), 0) << command;
    EXPECT_TRUE(RetryButton()->isVisible()) << command;
    EXPECT_TRUE(RetryButton()->isEnabled()) << command;
    EXPECT_EQ(sheet->WizardButtons(), PSWIZB_BACK | PSWIZB_NEXT) << command;
    EXPECT_EQ(AddressControl()->addressText(), "0.0.0.0") << command;
    // A failed read must not leave the wireless settings at their defaults.
    EXPECT_EQ(state.deviceConfig.ssid, before.ssid) << command;
    EXPECT_EQ(state.deviceConfig.ipAddress, before.ipAddress) << command;
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    sheet.reset();
    sim.removeDevice(kId);
    state = WizardState{};
    MakePageStyle(state);
  }
}

TEST_F(AddressPageTest, shouldAcceptOnlyContiguousMasksOfThreeToThirtyBits) {
  struct Case {
    const char* mask;
    bool accepted;
  };
  const Case cases[] = {
      {"255.255.255.0", true},    {"255.255.0.0", true},     {"224.0.0.0", true},
      {"255.255.255.252", true},  {"255.255.255.254", false}, {"255.255.255.255", false},
      {"192.0.0.0", false},       {"255.0.255.0", false},     {"0.0.0.0", false},
      {"255.255.255.128", true},  {"240.255.0.0", false},
  };
  Connected();
  OpenAt(kIndexAddress);
  for (const Case& c : cases) {
    messages.Clear();
    state.deviceConfig.subnetMask = "255.255.255.0";
    state.deviceConfig.dhcpEnabled = 1;
    ASSERT_TRUE(AddressControl()->setAddressText("192.168.1.20"));
    ASSERT_TRUE(MaskControl()->setAddressText(c.mask));
    EXPECT_EQ(AskNext(), c.accepted ? 0 : PAGE_STAY) << c.mask;
    if (c.accepted) {
      EXPECT_EQ(messages.Count(), 0) << c.mask;
      EXPECT_EQ(state.deviceConfig.subnetMask, c.mask);
    } else {
      ASSERT_EQ(messages.Count(), 1) << c.mask;
      EXPECT_EQ(messages.Last().text, "Invalidate subnet mask address!");
      EXPECT_EQ(messages.Last().caption, "Wireless USB Print Server");
      EXPECT_EQ(messages.Last().icon, MessageIcon::Hand);
      // Nothing is kept from a refused Next.
      EXPECT_EQ(state.deviceConfig.subnetMask, "255.255.255.0") << c.mask;
      EXPECT_EQ(state.deviceConfig.dhcpEnabled, 1) << c.mask;
    }
  }
}

TEST_F(AddressPageTest, shouldRefuseOnlyTheBlankAndTheBroadcastAddress) {
  struct Case {
    const char* address;  // nullptr: the control left blank
    bool accepted;
  };
  const Case cases[] = {{nullptr, false},    {"0.0.0.0", false},   {"255.255.255.255", false},
                        {"127.0.0.1", true}, {"224.0.0.1", true},  {"10.0.0.0", true}};
  Connected();
  OpenAt(kIndexAddress);
  ASSERT_TRUE(MaskControl()->setAddressText("255.255.255.0"));
  for (const Case& c : cases) {
    messages.Clear();
    state.deviceConfig.ipAddress = "192.168.1.10";
    if (c.address)
      ASSERT_TRUE(AddressControl()->setAddressText(c.address));
    else
      AddressControl()->clear();
    const char* shown = c.address ? c.address : "(blank)";
    EXPECT_EQ(AskNext(), c.accepted ? 0 : PAGE_STAY) << shown;
    if (c.accepted) {
      EXPECT_EQ(state.deviceConfig.ipAddress, c.address);
      EXPECT_EQ(messages.Count(), 0) << shown;
    } else {
      ASSERT_EQ(messages.Count(), 1) << shown;
      EXPECT_EQ(messages.Last().text, "Invalidate IP address!");
      EXPECT_EQ(messages.Last().caption, "Wireless USB Print Server");
      EXPECT_EQ(messages.Last().icon, MessageIcon::Hand);
      EXPECT_EQ(state.deviceConfig.ipAddress, "192.168.1.10") << shown;
    }
  }
}

TEST_F(AddressPageTest, shouldKeepTheAddressWithDhcpOffAndMoveToVerification) {
  Connected();
  ASSERT_EQ(ReadDeviceConfig(kId, state.deviceConfig), 0);
  ASSERT_EQ(state.deviceConfig.dhcpEnabled, 1);  // the address came from DHCP
  OpenAt(kIndexAddress);
  NameEdit()->setText("Upstairs");
  ASSERT_TRUE(Next());
  EXPECT_EQ(Current(), kIndexVerify);
  EXPECT_EQ(state.deviceConfig.ipAddress, "192.168.1.10");
  EXPECT_EQ(state.deviceConfig.subnetMask, "255.255.255.0");
  EXPECT_EQ(state.deviceConfig.dhcpEnabled, 0);
  EXPECT_EQ(state.deviceConfig.serverName, "Upstairs");
  ASSERT_TRUE(WaitForButtons());
}

TEST_F(AddressPageTest, shouldShowTheWholeAddressOfAnyDottedForm) {
  // inet_addr reads short forms too; a text that is no address shows blank.
  struct Case {
    const char* text;
    const char* shown;
    bool blank;
  };
  const Case cases[] = {{"192.168.1.20", "192.168.1.20", false},
                        {"10.1", "10.0.0.1", false},
                        {"255.255.255.255", "255.255.255.255", false},
                        {"", "0.0.0.0", true},
                        {"300.1.1.1", "0.0.0.0", true}};
  Connected();
  for (const Case& c : cases) {
    state.deviceConfig.ipAddress = c.text;
    OpenAt(kIndexAddress);
    EXPECT_EQ(AddressControl()->addressText(), c.shown) << c.text;
    EXPECT_EQ(AddressControl()->isBlank(), c.blank) << c.text;
    sheet.reset();
  }
}

TEST_F(AddressPageTest, shouldWriteBackALongWindows1252NameByteForByte) {
  // 20 bytes of Windows-1252 ("Café Étage 12 – Büro"), not valid UTF-8.
  const std::string name = "Caf\xE9 \xC9tage 12 \x96 B\xFCro";
  ASSERT_EQ(name.size(), 20u);
  Connected();
  ASSERT_TRUE(sim.setSetting(kId, "0001", name));
  ASSERT_EQ(ReadDeviceConfig(kId, state.deviceConfig), 0);
  ASSERT_EQ(state.deviceConfig.serverName, name);
  OpenAt(kIndexAddress);
  EXPECT_EQ(NameEdit()->text(), QString::fromUtf8("Café Étage 12 – Büro"));
  ASSERT_TRUE(Next());
  EXPECT_EQ(state.deviceConfig.serverName, name);
  ASSERT_TRUE(WaitForButtons());
  EXPECT_EQ(sim.setting(kId, "0001"), name);
}

TEST_F(AddressPageTest, shouldLimitTypingToFifteenCharactersButKeepALongerNameWhole) {
  Connected();
  state.deviceConfig.serverName = "A name of twenty ch.";
  OpenAt(kIndexAddress);
  QLineEdit* name = NameEdit();
  ASSERT_EQ(name->text().size(), 20);
  name->setFocus();
  name->end(false);
  QTest::keyClicks(name, "xyz");
  EXPECT_EQ(name->text(), "A name of twenty ch.") << "no room to type into";
  QTest::keyClick(name, Qt::Key_Backspace);
  EXPECT_EQ(name->text(), "A name of twenty ch");
  name->selectAll();
  QTest::keyClicks(name, "0123456789abcdefghij");
  EXPECT_EQ(name->text(), "0123456789abcde");
  name->home(false);
  QTest::keyClicks(name, "Z");
  EXPECT_EQ(name->text(), "0123456789abcde");
  QTest::keyClick(name, Qt::Key_Delete);
  QTest::keyClicks(name, "Z");
  EXPECT_EQ(name->text(), "Z123456789abcde");
  ASSERT_EQ(AskNext(), 0);
  EXPECT_EQ(state.deviceConfig.serverName, "Z123456789abcde");
}

}  // namespace
