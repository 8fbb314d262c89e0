// The detection page and the server list page against test print servers on
// 127.0.0.1: the DHCP question, the search, the list and its Refresh.
#include <QProgressBar>
#include <resources/dialog_templates.h>
#include <resources/string_table.h>

#include "pages/detection_page.h"
#include "wizard_fixture.h"

namespace {

class DetectionPageTest : public WizardFixture {
 public:
  // Presses Next on the detection page and waits until the search is over.
  void Search() {
    ASSERT_TRUE(Next());
    ASSERT_TRUE(WaitUntil([&] {
      return !WorkerRunner::AnyRunning() && (sheet->WizardButtons() != 0 || sheet->Closing());
    }));
  }
  int Searches() const { return sim.requestCount("GP000001", "9007"); }
  // Closes the wizard while the page's worker runs: the page stops the
  // worker as it goes, and the close does not wait for the work's end.
  void CloseWhileWorking() {
    QElapsedTimer clock;
    clock.start();
    sheet->close();
    sheet.reset();
    EXPECT_FALSE(WorkerRunner::AnyRunning());
    EXPECT_LT(clock.elapsed(), 5000);
  }
};

TEST_F(DetectionPageTest, shouldSelectTheOnlyServerAndSkipTheList) {
  for (bool firstTime : {true, false}) {
    state = WizardState{};
    MakePageStyle(state);
    state.firstTimeSetup = firstTime;
    if (firstTime) AddServers(1);
    OpenAt(kIndexDetect);
    Search();
    EXPECT_EQ(Current(), firstTime ? kIndexConnectPrinter : kIndexUpdate);
    EXPECT_EQ(state.selectedDeviceId, "GP000001");
    EXPECT_EQ(state.selectedAddress, "127.0.0.1");  // where its answer came from
    EXPECT_EQ(state.foundNames, std::vector<std::string>{"PS-1"});
    EXPECT_EQ(state.foundModels, std::vector<std::string>{"QVR4210"});
    EXPECT_EQ(messages.Count(), 0);
    sheet.reset();
  }
}

TEST_F(DetectionPageTest, shouldListTwoServersWithoutSelectingOne) {
  AddServers(2);
  OpenAt(kIndexDetect);
  Search();
  EXPECT_EQ(Current(), kIndexServerList);
  EXPECT_EQ(state.foundIds, (std::vector<std::string>{"GP000001", "GP000002"}));
  EXPECT_TRUE(state.selectedDeviceId.empty());
  EXPECT_EQ(messages.Count(), 0);
}

TEST_F(DetectionPageTest, shouldStayWithMessage118WhenNothingAnswersAndSearchAgainOnNext) {
  host.SetAdapters({Adapter("eth0", false, "192.168.1.5")});
  qvrsim::Faults silent;
  silent.silentDiscovery = true;
  AddServers(1);
  sim.setFaults("GP000001", silent);
  OpenAt(kIndexDetect);
  messages.QueueAnswer(MessageAnswer::No);
  Search();
  EXPECT_EQ(Current(), kIndexDetect);
  EXPECT_EQ(sheet->WizardButtons(), PSWIZB_BACK | PSWIZB_NEXT);
  ASSERT_EQ(messages.Count(), 2);
  EXPECT_EQ(messages.Last().text, LoadResourceString(118));
  EXPECT_EQ(messages.Last().caption, "Wireless USB Print Server");
  EXPECT_EQ(messages.Last().icon, MessageIcon::Exclamation);
  EXPECT_FALSE(Control<QProgressBar>(1061)->isVisible());

  // Next tries again, with the DHCP question first, and now finds it.
  sim.setFaults("GP000001", {});
  messages.Clear();
  messages.QueueAnswer(MessageAnswer::No);
  Search();
  EXPECT_EQ(Current(), kIndexConnectPrinter);
  ASSERT_EQ(messages.Count(), 1);
  EXPECT_EQ(messages.Last().text, LoadResourceString(128));
}

TEST_F(DetectionPageTest, shouldAskAboutAFixedAddressAndActOnTheAnswer) {
  struct Case {
    const char* name;
    std::vector<hostnet::AdapterInfo> adapters;
    bool firstTime;
    MessageAnswer answer;
    bool asked;
    int switches;
  };
  const Case cases[] = {
      {"allDhcp", {Adapter("eth0", true, "192.168.1.5")}, true, MessageAnswer::Yes, false, 0},
      {"noAdapter", {}, true, MessageAnswer::Yes, false, 0},
      {"fixedNo", {Adapter("eth0", false, "192.168.1.5")}, true, MessageAnswer::No, true, 0},
      {"fixedYes",
       {Adapter("eth0", true, "10.0.0.2"), Adapter("eth1", false, "192.168.1.5")},
       true, MessageAnswer::Yes, true, 1},
      // The answer has no effect outside first-time setup.
      {"fixedYesAgain", {Adapter("eth0", false, "192.168.1.5")}, false, MessageAnswer::Yes, true, 0},
  };
  AddServers(1);
  for (const Case& c : cases) {
    state.firstTimeSetup = c.firstTime;
    host.SetAdapters(c.adapters);
    host.ClearCalls();
    messages.Clear();
    messages.QueueAnswer(c.answer);
    OpenAt(kIndexDetect);
    Search();
    EXPECT_EQ(Current(), c.firstTime ? kIndexConnectPrinter : kIndexUpdate) << c.name;
    EXPECT_EQ(host.CallCount("SwitchConnectionsToDhcp"), c.switches) << c.name;
    ASSERT_EQ(messages.Count(), c.asked ? 1 : 0) << c.name;
    if (c.asked) {
      const Message asked = messages.Messages()[0];
      EXPECT_EQ(asked.text, LoadResourceString(128)) << c.name;
      EXPECT_EQ(asked.buttons, MessageButtons::YesNo);
      EXPECT_EQ(asked.icon, MessageIcon::None);
      EXPECT_EQ(asked.caption, "Wireless USB Print Server");
    }
    sheet.reset();
  }
}

TEST_F(DetectionPageTest, shouldForgetAYesOnTheNextActivation) {
  host.SetAdapters({Adapter("eth0", false, "192.168.1.5")});
  OpenAt(kIndexDetect);
  messages.QueueAnswer(MessageAnswer::Yes);
  Search();  // nothing found: the page stays
  EXPECT_EQ(host.CallCount("SwitchConnectionsToDhcp"), 1);
  ASSERT_TRUE(Back());
  ASSERT_TRUE(Next());
  ASSERT_EQ(Current(), kIndexDetect);
  // The fake's adapter is still fixed: the question comes again, and No now means no switch.
  AddServers(1);
  messages.QueueAnswer(MessageAnswer::No);
  Search();
  EXPECT_EQ(Current(), kIndexConnectPrinter);
  EXPECT_EQ(host.CallCount("SwitchConnectionsToDhcp"), 1);
}

TEST_F(DetectionPageTest, shouldRestartTheOldWindowsInsteadOfSearching) {
  for (int os : {1, 2}) {
    host.SetAdapters({Adapter("eth0", false, "192.168.1.5")});
    host.SetOsVersionCode(os);
    host.ClearCalls();
    AddServers(1);
    messages.Clear();
    messages.QueueAnswer(MessageAnswer::Yes);
    OpenAt(kIndexDetect);
    ASSERT_TRUE(Next());
    EXPECT_TRUE(sheet->Closing());
    EXPECT_EQ(messages.Last().text, LoadResourceString(128) + LoadResourceString(129));
    EXPECT_EQ(host.CallCount("ClearStaticAddresses9x"), 1);
    EXPECT_EQ(host.CallCount("ScheduleRestartAndReboot /media/cdrom"), 1);
    EXPECT_FALSE(WorkerRunner::AnyRunning());
    EXPECT_EQ(Searches(), 0);
    sheet.reset();
    sim.removeDevice("GP000001");
  }
}

TEST_F(DetectionPageTest, shouldRenewTheLeasesWhenAnAdapterHasNoAddressYet) {
  AddServers(1);
  for (const char* address : {"0.0.0.0", "192.168.1.5"}) {
    host.SetAdapters({Adapter("eth0", true, address)});
    host.ClearCalls();
    OpenAt(kIndexDetect);
    Search();
    EXPECT_EQ(host.CallCount("RenewAllLeases"), std::string(address) == "0.0.0.0" ? 1 : 0);
    EXPECT_EQ(Current(), kIndexConnectPrinter);
    sheet.reset();
  }
}

TEST_F(DetectionPageTest, shouldEndPromptlyWhenClosedWhileRenewingTheLeases) {
  // A DHCP client that takes a minute: closing the wizard must not wait for it.
  AddServers(1);
  host.SetAdapters({Adapter("eth0", true, "0.0.0.0")});
  host.SetBlockingDelay(std::chrono::seconds(60));
  OpenAt(kIndexDetect);
  ASSERT_TRUE(Next());
  QElapsedTimer waited;
  waited.start();
  while (host.CallCount("RenewAllLeases") == 0 && waited.elapsed() < 5000) QTest::qWait(10);
  ASSERT_EQ(host.CallCount("RenewAllLeases"), 1);
  CloseWhileWorking();
  EXPECT_EQ(Searches(), 0) << "no search after the stop";
}

TEST_F(DetectionPageTest, shouldShowTheProgressAreaOnlyWhileSearching) {
  AddServers(1);
  // A search listens a while after the last answer (12 s, scaled).
  OpenAt(kIndexDetect);
  EXPECT_FALSE(Control<QWidget>(1059)->isVisible());
  ASSERT_TRUE(Next());
  EXPECT_TRUE(Control<QWidget>(1059)->isVisible());
  EXPECT_TRUE(Control<QWidget>(1060)->isVisible());
  EXPECT_TRUE(Control<QProgressBar>(1061)->isVisible());
  EXPECT_EQ(sheet->WizardButtons(), 0);
  ASSERT_TRUE(WaitForPage(kIndexConnectPrinter));
  EXPECT_FALSE(ControlOf<QWidget>(kIndexDetect, 1059)->isVisibleTo(Page(kIndexDetect)));
}

TEST_F(DetectionPageTest, shouldEndPromptlyWhenClosedDuringASearch) {
  // At full scale the search listens twelve seconds after the last answer.
  AddServers(1);
  PsiSettings settings = PSIGetSettings();
  settings.timingScale = 1.0;
  PSISetSettings(settings);
  OpenAt(kIndexDetect);
  ASSERT_TRUE(Next());
  ASSERT_TRUE(sim.waitForRequests("GP000001", "9007", 1, std::chrono::seconds(5)));
  CloseWhileWorking();
}

// A firewall that drops the replies: the test print server stays silent until
// the (fake) firewall is opened.
class FirewallTest : public DetectionPageTest {
 public:
  void SetUp() override {
    DetectionPageTest::SetUp();
    qvrsim::Faults silent;
    silent.silentDiscovery = true;
    AddServers(1);
    sim.setFaults("GP000001", silent);
  }
  void LetInWhenOpened(hostnet::FirewallKind kind) {
    host.SetFirewall(kind, true, {}, [this] { sim.setFaults("GP000001", {}); });
  }
};

TEST_F(FirewallTest, shouldOfferToLetTheRepliesInAndFindTheServerThen) {
  LetInWhenOpened(hostnet::FirewallKind::Ufw);
  host.SetReplyPorts(hostnet::PortRange{32768, 60999});
  OpenAt(kIndexDetect);
  messages.QueueAnswer(MessageAnswer::Yes);
  Search();
  EXPECT_EQ(Current(), kIndexConnectPrinter);
  EXPECT_EQ(state.selectedDeviceId, "GP000001");
  const auto shown = messages.Messages();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].caption, "Wireless USB Print Server");
  EXPECT_EQ(shown[0].buttons, MessageButtons::YesNo);
  EXPECT_EQ(shown[0].icon, MessageIcon::Question);
  EXPECT_TRUE(shown[0].text.contains("the firewall on this computer (ufw) is on")) << shown[0].text.toStdString();
  // Exactly what the rule lets in: the question names the ports as well.
  EXPECT_TRUE(shown[0].text.contains(QString::fromUtf8(
      "Only UDP replies from port 34444 to ports 32768–60999 of this computer's addresses are "
      "let in;")))
      << shown[0].text.toStdString();
  // The user is told how to take the rule out by hand.
  EXPECT_EQ(shown[1].icon, MessageIcon::Information);
  EXPECT_TRUE(shown[1].text.contains("sudo fake-firewall remove")) << shown[1].text.toStdString();
  EXPECT_EQ(host.CallCount("LetRepliesIn ufw"), 1);

  // The rule stays for the later pages' exchanges and goes with the wizard.
  EXPECT_TRUE(host.FirewallOpen());
  sheet.reset();
  EXPECT_FALSE(host.FirewallOpen());
}

TEST_F(FirewallTest, shouldEndWithMessage118WhenNothingIsOpened) {
  struct Case {
    const char* name;
    hostnet::FirewallKind kind;
    MessageAnswer answer;
    bool opens;
    std::vector<MessageIcon> icons;  // the messages shown, 118 last
    int openings;
  };
  const Case cases[] = {
      {"noFirewall", hostnet::FirewallKind::None, MessageAnswer::Yes, true,
       {MessageIcon::Exclamation}, 0},
      {"answeredNo", hostnet::FirewallKind::Nftables, MessageAnswer::No, true,
       {MessageIcon::Question, MessageIcon::Exclamation}, 0},
      {"refused", hostnet::FirewallKind::Firewalld, MessageAnswer::Yes, false,
       {MessageIcon::Question, MessageIcon::Exclamation, MessageIcon::Exclamation}, 1},
  };
  for (const Case& c : cases) {
    host.SetFirewall(c.kind, c.opens, "administrator rights were not granted");
    host.ClearCalls();
    messages.Clear();
    messages.QueueAnswer(c.answer);
    OpenAt(kIndexDetect);
    Search();
    EXPECT_EQ(Current(), kIndexDetect) << c.name;
    EXPECT_EQ(sheet->WizardButtons(), PSWIZB_BACK | PSWIZB_NEXT) << c.name;
    const auto shown = messages.Messages();
    ASSERT_EQ(shown.size(), c.icons.size()) << c.name;
    for (std::size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i].icon, c.icons[i]) << c.name;
    EXPECT_EQ(shown.back().text, LoadResourceString(118)) << c.name;
    if (!c.opens) {
      EXPECT_EQ(shown[1].text,
                "The firewall (firewalld) could not be opened: administrator rights were not "
                "granted.");
    }
    EXPECT_EQ(host.CallCount("ActiveFirewall"), 1) << c.name;
    EXPECT_EQ(host.CallCount("LetRepliesIn"), c.openings) << c.name;
    EXPECT_FALSE(host.FirewallOpen()) << c.name;
    sheet.reset();
  }
}

class ServerListPageTest : public WizardFixture {
 public:
  QTreeWidget* List() const { return ControlOf<QTreeWidget>(kIndexServerList, 1001); }
  void Refresh() {
    auto* refresh = ControlOf<QPushButton>(kIndexServerList, 1041);
    ASSERT_TRUE(Click(refresh));
    EXPECT_FALSE(refresh->isEnabled());
    EXPECT_EQ(sheet->WizardButtons(), 0);
    ASSERT_TRUE(WaitForButtons());
    EXPECT_TRUE(refresh->isEnabled());
  }
};

TEST_F(ServerListPageTest, refreshBehindAFirewallAsksOnceAndSearchesAgain) {
  // The print server is there, but the (fake) firewall drops its replies
  // until it is opened.
  AddServers(1);
  qvrsim::Faults silent;
  silent.silentDiscovery = true;
  sim.setFaults("GP000001", silent);
  host.SetFirewall(hostnet::FirewallKind::Firewalld, true, {},
                   [this] { sim.setFaults("GP000001", {}); });
  OpenAt(kIndexServerList);
  messages.QueueAnswer(MessageAnswer::Yes);
  Refresh();
  ASSERT_EQ(List()->topLevelItemCount(), 1);
  const auto shown = messages.Messages();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].icon, MessageIcon::Question);
  // firewalld's rule cannot name the ports, and the question says so.
  EXPECT_EQ(shown[0].text, DetectionPage::FirewallQuestion("firewalld", std::nullopt));
  EXPECT_TRUE(shown[0].text.contains("from port 34444 to any port of this computer's addresses"))
      << shown[0].text.toStdString();
  EXPECT_EQ(shown[1].icon, MessageIcon::Information);
  EXPECT_EQ(host.CallCount("LetRepliesIn firewalld"), 1);
  EXPECT_TRUE(host.FirewallOpen());

  // Silent again with the rule in place: no second question, no second rule,
  // and, as after any refresh that finds nothing, no message.
  sim.removeDevice("GP000001");
  messages.Clear();
  Refresh();
  EXPECT_EQ(List()->topLevelItemCount(), 0);
  EXPECT_EQ(messages.Count(), 0);
  EXPECT_EQ(host.CallCount("LetRepliesIn firewalld"), 1);

  // The rule goes with the wizard.
  sheet.reset();
  EXPECT_FALSE(host.FirewallOpen());
}

TEST_F(ServerListPageTest, shouldShowNameMacAndAddressInThreeColumns) {
  AddServers(2);
  Discover();
  OpenAt(kIndexServerList);
  QTreeWidget* list = List();
  ASSERT_EQ(list->topLevelItemCount(), 2);
  EXPECT_EQ(list->headerItem()->text(0), "Device Name");
  EXPECT_EQ(list->headerItem()->text(1), "Mac Address");
  EXPECT_EQ(list->headerItem()->text(2), "IP Address");
  const int third = list->width() / 3;
  EXPECT_EQ(list->columnWidth(0), third + 5);
  EXPECT_EQ(list->columnWidth(1), third - 2);
  EXPECT_EQ(list->columnWidth(2), third - 8);
  EXPECT_EQ(list->topLevelItem(1)->text(0), "PS-2");
  EXPECT_EQ(list->topLevelItem(1)->text(1), "0A4D71000002");
  EXPECT_EQ(list->topLevelItem(1)->text(2), "127.0.0.1");
  // Nothing selected before: row 0, and the keyboard goes to the list.
  EXPECT_TRUE(list->topLevelItem(0)->isSelected());
  EXPECT_EQ(list->window()->focusWidget(), list);
}

TEST_F(ServerListPageTest, shouldPreselectTheSelectedServerAndTakeTheChosenOne) {
  AddServers(3);
  Discover();
  state.selectedDeviceId = "GP000002";
  OpenAt(kIndexServerList);
  QTreeWidget* list = List();
  ASSERT_EQ(list->topLevelItemCount(), 3);
  EXPECT_TRUE(list->topLevelItem(1)->isSelected());
  EXPECT_FALSE(list->topLevelItem(0)->isSelected());
  list->clearSelection();
  list->topLevelItem(2)->setSelected(true);
  for (bool firstTime : {true, false}) {
    state.firstTimeSetup = firstTime;
    sheet->SetActivePage(kIndexServerList);
    list->clearSelection();
    list->topLevelItem(2)->setSelected(true);
    ASSERT_TRUE(Next());
    EXPECT_EQ(Current(), firstTime ? kIndexConnectPrinter : kIndexUpdate);
    EXPECT_EQ(state.selectedDeviceId, "GP000003");
    EXPECT_EQ(state.selectedAddress, "127.0.0.1");
  }
}

TEST_F(ServerListPageTest, shouldRefreshWithoutSelectingAndWithoutAMessageWhenNothingIsFound) {
  AddServers(2);
  Discover();
  state.selectedDeviceId = "GP000002";
  OpenAt(kIndexServerList);
  // A third print server comes up; the list grows, the selection stays.
  auto third = qvrsim::DeviceSetup::make("GP000003", "PS-3");
  ASSERT_TRUE(sim.addDevice(third));
  Refresh();
  ASSERT_EQ(List()->topLevelItemCount(), 3);
  EXPECT_TRUE(List()->topLevelItem(1)->isSelected());
  EXPECT_EQ(messages.Count(), 0);

  // One left: it is listed, not selected for the user.
  sim.removeDevice("GP000001");
  sim.removeDevice("GP000003");
  Refresh();
  ASSERT_EQ(List()->topLevelItemCount(), 1);
  EXPECT_EQ(state.selectedDeviceId, "GP000002");

  // None left: an empty list and no message; Next then says it found none.
  sim.removeDevice("GP000002");
  Refresh();
  EXPECT_EQ(List()->topLevelItemCount(), 0);
  EXPECT_EQ(messages.Count(), 0);
  ASSERT_TRUE(Next());
  EXPECT_EQ(Current(), kIndexServerList);
  ASSERT_EQ(messages.Count(), 1);
  EXPECT_EQ(messages.Last().caption, "Skyvale");
  EXPECT_EQ(messages.Last().text, LoadResourceString(118));
  EXPECT_EQ(messages.Last().icon, MessageIcon::Exclamation);
}

}  // namespace
