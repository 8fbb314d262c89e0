// PSIFindDevices and the device table against test print servers on loopback.
#include <chrono>

#include "loopback_fixture.h"

namespace {

using psitest::FindDevices;
using psitest::LoopbackTest;

class DiscoveryTest : public LoopbackTest {
 protected:
  // Discovery listens 12 s after the last answer: 0.6 s here.
  static constexpr double kDiscoveryScale = 0.05;
  void SetUp() override { sim_.setTimingScale(kDiscoveryScale); }
  void Start(std::vector<std::string> locals = {"127.0.0.1"}) {
    StartServer(std::move(locals), kDiscoveryScale);
  }
  void Add(const std::string& id, const std::string& name, qvrsim::Faults faults = {}) {
    auto spec = qvrsim::DeviceSpec::make(id, name);
    spec.faults = faults;
    ASSERT_TRUE(sim_.addDevice(spec));
  }
};

TEST_F(DiscoveryTest, ListsEachServerWithNameAndAddresses) {
  Add("GP1A2B3C", "Office");
  Start();
  const auto found = FindDevices();
  ASSERT_EQ(found.ids, std::vector<std::string>{"GP1A2B3C"});
  EXPECT_EQ(found.names, std::vector<std::string>{"Office"});
  EXPECT_EQ(found.addresses, std::vector<std::string>{"127.0.0.1"});
  EXPECT_EQ(found.localAddresses, std::vector<std::string>{"127.0.0.1"});
  DeviceEntry entry{};
  ASSERT_EQ(PSIGetDevice("GP1A2B3C", &entry), 1);
  EXPECT_EQ(entry.transport, TRANSPORT_IP);
  EXPECT_STREQ(entry.deviceName, "Office");
}

TEST_F(DiscoveryTest, OrdersIdentifiersByByteValue) {
  Add("GP0A1B2C", "second");
  Add("GP00FFEE", "first");
  Add("GPFFFFFF", "third");
  Start();
  const auto found = FindDevices();
  EXPECT_EQ(found.ids, (std::vector<std::string>{"GP00FFEE", "GP0A1B2C", "GPFFFFFF"}));
  EXPECT_EQ(found.names, (std::vector<std::string>{"first", "second", "third"}));
}

TEST_F(DiscoveryTest, SendsThreeTimesAndListsAServerThatAnswersRepeatedlyOnce) {
  qvrsim::Faults faults;
  faults.discoveryAnswers = 3;
  Add("GP1A2B3C", "Office", faults);
  Start();
  EXPECT_EQ(FindDevices().ids, std::vector<std::string>{"GP1A2B3C"});
  EXPECT_EQ(sim_.requestCount("GP1A2B3C", "9007"), 3);
}

TEST_F(DiscoveryTest, IgnoresAnswersWithoutGP) {
  qvrsim::Faults gq;
  gq.discoveryFault = qvrsim::DiscoveryFault::WrongPrefix;
  Add("GP111111", "wrong prefix", gq);
  Add("GP222222", "good");
  Start();
  EXPECT_EQ(FindDevices().ids, std::vector<std::string>{"GP222222"});
}

TEST_F(DiscoveryTest, ListsAShortAnswerWithAnEmptyName) {
  qvrsim::Faults cut;
  cut.discoveryFault = qvrsim::DiscoveryFault::Truncated;
  Add("GP333333", "cut off", cut);
  Start();
  const auto found = FindDevices();
  ASSERT_EQ(found.ids, std::vector<std::string>{"GP333333"});
  EXPECT_EQ(found.names, std::vector<std::string>{""});
}

TEST_F(DiscoveryTest, ListsAServerHeardThroughTwoAddressesOnce) {
  Add("GP1A2B3C", "Office");
  Start({"127.0.0.1", "127.0.0.2"});
  const auto found = FindDevices();
  ASSERT_EQ(found.ids, std::vector<std::string>{"GP1A2B3C"});
  EXPECT_TRUE(found.localAddresses[0] == "127.0.0.1" || found.localAddresses[0] == "127.0.0.2")
      << found.localAddresses[0];
  // Both workers asked.
  std::set<std::string> sources;
  for (const auto& r : sim_.requests("GP1A2B3C")) sources.insert(r.sourceAddress);
  EXPECT_EQ(sources, (std::set<std::string>{"127.0.0.1", "127.0.0.2"}));
}

TEST_F(DiscoveryTest, FindsNothingWhenNoServerAnswers) {
  qvrsim::Faults silent;
  silent.silentDiscovery = true;
  Add("GP1A2B3C", "Office", silent);
  Start();
  EXPECT_TRUE(FindDevices().ids.empty());
  DeviceEntry entry{};
  EXPECT_EQ(PSIGetDevice("GP1A2B3C", &entry), 0);
}

TEST_F(DiscoveryTest, AddressesOnlyWhatTheLatestDiscoveryFound) {
  Add("GP1A2B3C", "Office");
  Start();
  std::string reply(kPsiReplyAreaSize, '\0');
  int length = 0;
  // Before any discovery: nothing is known, nothing is sent.
  EXPECT_EQ(PSISendResp("GP1A2B3C", "9100:\r\n", 7, reply.data(), &length), ERR_DEVICE_NOTFOUND);
  EXPECT_EQ(sim_.requestCount("GP1A2B3C", "9100"), 0);

  ASSERT_EQ(FindDevices().ids.size(), 1u);
  EXPECT_EQ(PSISendResp("GP1A2B3C", "9100:\r\n", 7, reply.data(), &length), PSI_OK);
  // Twenty equal bytes name the same device, whatever follows.
  EXPECT_EQ(PSISendResp("GP1A2B3C\0trailing", "9100:\r\n", 7, reply.data(), &length), PSI_OK);
  EXPECT_EQ(PSISendResp("GP1A2B3D", "9100:\r\n", 7, reply.data(), &length), ERR_DEVICE_NOTFOUND);

  ASSERT_TRUE(sim_.removeDevice("GP1A2B3C"));
  sim_.clearRecords();
  EXPECT_TRUE(FindDevices().ids.empty());
  EXPECT_EQ(PSISendResp("GP1A2B3C", "9100:\r\n", 7, reply.data(), &length), ERR_DEVICE_NOTFOUND);
  EXPECT_TRUE(sim_.allRequests().empty() ||
              sim_.allRequests().back().command == "9007");
}

TEST_F(DiscoveryTest, AfterCleanupNothingIsKnownAndASecondCleanupDoesNothing) {
  Add("GP1A2B3C", "Office");
  Start();
  ASSERT_EQ(FindDevices().ids.size(), 1u);
  PSICleanup();
  PSICleanup();
  DeviceEntry entry{};
  EXPECT_EQ(PSIGetDevice("GP1A2B3C", &entry), 0);
  // Started again, the library knows nothing until it discovers.
  ASSERT_EQ(PSIInit(TRANSPORT_IP, 20), 0);
  EXPECT_EQ(PSIGetDevice("GP1A2B3C", &entry), 0);
}

TEST(PsiInit, ReportsUnofferedTransportsAndAcceptsIp) {
  EXPECT_EQ(PSIInit(TRANSPORT_IP, 20), 0);
  PSICleanup();
  EXPECT_EQ(PSIInit(TRANSPORT_IP | TRANSPORT_NETBIOS, 20), 0x14);
  PSICleanup();
  EXPECT_EQ(PSIInit(TRANSPORT_IPX, 20), 0x11);
  PSICleanup();
  PSICleanup();
}

}  // namespace
