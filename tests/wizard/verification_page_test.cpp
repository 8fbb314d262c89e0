// The verification page against a test print server on 127.0.0.1 and a fake
// PC network: the two checks of the chosen address, the write, and what the
// page shows for each outcome.
#include <QLabel>
#include <QProgressBar>
#include <hostnet/icmp_echo.h>
#include <resources/dialog_templates.h>
#include <resources/string_table.h>

#include "wizard_fixture.h"

namespace {

constexpr const char* kId = "GP000001";

class VerificationPageTest : public WizardFixture {
 public:
  // The print server found and read, and the address page's Next done: the
  // new address and mask kept with DHCP off. The search saw it at 127.0.0.1.
  void Chosen(const std::string& address, const std::string& mask = "255.255.255.0") {
    Connected();
    ASSERT_EQ(ReadDeviceConfig(kId, state.deviceConfig), 0);
    state.deviceConfig.ipAddress = address;
    state.deviceConfig.subnetMask = mask;
    state.deviceConfig.dhcpEnabled = 0;
    state.wirelessSaved = true;
    sim.clearRecords();
  }
  // Opens the page and waits until the verification is over.
  void Verify(int buttons) {
    OpenAt(kIndexVerify);
    ASSERT_TRUE(WaitForButtons(buttons)) << "buttons " << sheet->WizardButtons();
  }
  QString Result() { return ControlOf<QLabel>(kIndexVerify, 1036)->text(); }
  std::vector<std::string> Writes() const {
    std::vector<std::string> writes;
    for (const auto& request : sim.requests(kId))
      if (request.command == "9204") writes.push_back(request.payload);
    return writes;
  }
  void ExpectOnlyMessage(int id) {
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.Last().text, LoadResourceString(id));
    EXPECT_EQ(messages.Last().caption, "Wireless USB Print Server");
    EXPECT_EQ(messages.Last().icon, MessageIcon::Exclamation);
  }
};

TEST_F(VerificationPageTest, shouldWriteTheAddressLinesUncheckedWhenTheWirelessSaveFailed) {
  struct Case {
    const char* value4001;
    const char* expected;
  };
  const Case cases[] = {
      {"192.168.0.1",
       "9204:0001 :PS-1\n4000 :10.9.8.7\n4001 :192.168.0.1\n4002 :255.255.0.0\n4020 :Disable\n"},
      {"", "9204:0001 :PS-1\n4000 :10.9.8.7\n4002 :255.255.0.0\n4020 :Disable\n"},
  };
  for (const Case& c : cases) {
    Chosen("10.9.8.7", "255.255.0.0");
    state.wirelessSaved = false;
    state.deviceConfig.value4001 = c.value4001;
    host.SetPingResult("10.9.8.7", hostnet::PingResult::Reply);
    Verify(PSWIZB_BACK | PSWIZB_NEXT);
    EXPECT_EQ(Result(), "Successful");
    EXPECT_EQ(messages.Count(), 0);
    EXPECT_EQ(host.Calls(), std::vector<std::string>{}) << "no checks";
    EXPECT_EQ(state.selectedAddress, "10.9.8.7");
    EXPECT_EQ(Writes(), std::vector<std::string>{c.expected});
    // The write is applied: "9201:" follows it.
    const auto requests = sim.requests(kId);
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().payload, "9201:\r\n");
    EXPECT_EQ(sim.setting(kId, "4000"), "10.9.8.7");
    EXPECT_EQ(sim.setting(kId, "4020"), "Disable");
    EXPECT_EQ(ControlOf<QProgressBar>(kIndexVerify, 1047)->value(), 100);
    sheet.reset();
    sim.removeDevice(kId);
  }
}

TEST_F(VerificationPageTest, shouldNotPingThePrintServersOwnAddress) {
  // The PC is on the same network, and the print server itself answers there.
  Chosen("192.168.1.10");
  state.selectedAddress = "192.168.1.10";
  host.SetAdapters({Adapter("eth0", true, "192.168.1.5")});
  host.SetPingResult("192.168.1.10", hostnet::PingResult::Reply);
  Verify(PSWIZB_BACK | PSWIZB_NEXT);
  EXPECT_EQ(Result(), "Successful");
  EXPECT_EQ(host.CallCount("PingAddress"), 0);
  EXPECT_EQ(Writes().size(), 1u);
}

TEST_F(VerificationPageTest, shouldWriteANewAddressThatNoHostAnswersAt) {
  Chosen("192.168.1.77");
  host.SetAdapters({Adapter("wlan0", true, "10.0.0.3", "255.0.0.0"),
                    Adapter("eth0", false, "192.168.1.5")});
  Verify(PSWIZB_BACK | PSWIZB_NEXT);
  EXPECT_EQ(Result(), "Successful");
  EXPECT_EQ(messages.Count(), 0);
  EXPECT_EQ(host.Calls(),
            (std::vector<std::string>{"RefreshAdapterList", "PingAddress 192.168.1.77"}));
  EXPECT_EQ(state.selectedAddress, "192.168.1.77");
  EXPECT_EQ(sim.setting(kId, "4000"), "192.168.1.77");
}

TEST_F(VerificationPageTest, shouldLeaveOnlyBackWhenAnotherHostAnswersAtTheAddress) {
  Chosen("192.168.1.77");
  host.SetAdapters({Adapter("eth0", true, "192.168.1.5")});
  host.SetPingResult("192.168.1.77", hostnet::PingResult::Reply);
  Verify(PSWIZB_BACK);
  EXPECT_EQ(Result(), "Failed");
  ExpectOnlyMessage(126);
  EXPECT_EQ(state.selectedAddress, "127.0.0.1");
  EXPECT_TRUE(Writes().empty());
}

TEST_F(VerificationPageTest, shouldJudgeAnAddressOutsideThePcsNetworksByTheAdapters) {
  struct Case {
    const char* name;
    hostnet::AdapterList adapters;
    const char* result;
    int buttons;
    int message;
  };
  const Case cases[] = {
      {"allDhcp",
       {Adapter("eth0", true, "192.168.1.5"), Adapter("wlan0", true, "10.0.0.3")},
       "Failed", PSWIZB_BACK, 126},
      {"noAdapter", {}, "Failed", PSWIZB_BACK, 126},
      {"oneFixed",
       {Adapter("eth0", true, "192.168.1.5"), Adapter("eth1", false, "10.0.0.3")},
       "", PSWIZB_BACK | PSWIZB_NEXT, 131},
  };
  for (const Case& c : cases) {
    messages.Clear();
    host.ClearCalls();
    // 192.168.2.x is next door to 192.168.1.x, but not in it.
    Chosen("192.168.2.20");
    host.SetAdapters(c.adapters);
    Verify(c.buttons);
    EXPECT_EQ(Result(), c.result) << c.name;
    ExpectOnlyMessage(c.message);
    EXPECT_TRUE(Writes().empty()) << c.name;
    EXPECT_EQ(state.selectedAddress, "127.0.0.1") << c.name;
    EXPECT_EQ(host.Calls(),
              (std::vector<std::string>{"RefreshAdapterList", "RefreshAdapterList"}))
        << c.name;
    sheet.reset();
    sim.removeDevice(kId);
  }
}

TEST_F(VerificationPageTest, shouldMatchTheNetworkOfAnAdaptersOwnMask) {
  // The address's network under its own mask must be an adapter's network
  // under the adapter's mask.
  struct Case {
    const char* address;
    const char* mask;
    bool inside;
  };
  const Case cases[] = {{"172.16.9.9", "255.255.0.0", true},
                        {"172.16.9.9", "255.255.255.0", false},
                        {"172.17.0.9", "255.255.0.0", false}};
  for (const Case& c : cases) {
    messages.Clear();
    Chosen(c.address, c.mask);
    host.SetAdapters({Adapter("eth0", false, "172.16.0.4", "255.255.0.0")});
    Verify(PSWIZB_BACK | PSWIZB_NEXT);
    EXPECT_EQ(Result(), c.inside ? "Successful" : "") << c.address << "/" << c.mask;
    EXPECT_EQ(Writes().size(), c.inside ? 1u : 0u) << c.address << "/" << c.mask;
    sheet.reset();
    sim.removeDevice(kId);
  }
}

TEST_F(VerificationPageTest, shouldSay130WhenTheWriteFails) {
  qvrsim::Faults refused;
  refused.refuseWrites = true;
  qvrsim::Faults silent;
  silent.commands = {"9204"};
  silent.silent = true;
  qvrsim::Faults applyLost;
  applyLost.commands = {"9201"};
  applyLost.silent = true;
  for (const qvrsim::Faults& fault : {refused, silent, applyLost}) {
    messages.Clear();
    Chosen("192.168.1.77");
    state.wirelessSaved = false;
    sim.setFaults(kId, fault);
    Verify(PSWIZB_BACK);
    EXPECT_EQ(Result(), "Failed");
    ExpectOnlyMessage(130);
    sheet.reset();
    sim.removeDevice(kId);
  }
}

TEST_F(VerificationPageTest, shouldTellThatNoPingCanBeSentAndWriteAnyway) {
  Chosen("192.168.1.77");
  host.SetAdapters({Adapter("eth0", true, "192.168.1.5")});
  host.SetPingResult("192.168.1.77", hostnet::PingResult::CannotOpen);
  Verify(PSWIZB_BACK | PSWIZB_NEXT);
  ASSERT_EQ(messages.Count(), 1);
  const Message told = messages.Last();
  EXPECT_EQ(told.text, "opens a handle on which ICMP Echo Requests failure !");
  EXPECT_EQ(told.caption, kApplicationTitle);
  EXPECT_EQ(told.icon, MessageIcon::None);
  EXPECT_EQ(told.buttons, MessageButtons::Ok);
  EXPECT_EQ(Result(), "Successful");
  EXPECT_EQ(Writes().size(), 1u);
}

TEST_F(VerificationPageTest, shouldVerifyAndWriteAgainOnEveryActivation) {
  Chosen("192.168.1.77");
  host.SetAdapters({Adapter("eth0", true, "192.168.1.5")});
  host.SetPingResult("192.168.1.77", hostnet::PingResult::Reply);
  Verify(PSWIZB_BACK);
  ASSERT_EQ(Result(), "Failed");

  // Back to the address page and on again with the same address, now free.
  host.SetPingResult("192.168.1.77", hostnet::PingResult::NoReply);
  messages.Clear();
  ASSERT_TRUE(Back());
  ASSERT_EQ(Current(), kIndexAddress);
  ASSERT_TRUE(Next());
  ASSERT_EQ(Current(), kIndexVerify);
  ASSERT_TRUE(WaitForButtons());
  EXPECT_EQ(Result(), "Successful");
  EXPECT_EQ(Writes().size(), 1u);
  EXPECT_EQ(host.CallCount("PingAddress"), 2);

  // Back from the summary runs it all again; the address is the print
  // server's own now, so no ping.
  ASSERT_TRUE(Next());
  ASSERT_EQ(Current(), kIndexSummary);
  ASSERT_TRUE(Back());
  ASSERT_EQ(Current(), kIndexVerify);
  ASSERT_TRUE(WaitForButtons());
  EXPECT_EQ(Result(), "Successful");
  EXPECT_EQ(Writes().size(), 2u);
  EXPECT_EQ(host.CallCount("PingAddress"), 2);
  EXPECT_EQ(host.CallCount("RefreshAdapterList"), 3);
  EXPECT_EQ(messages.Count(), 0);
}

}  // namespace
