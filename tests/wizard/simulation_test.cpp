// --simulate: the built-in print servers answer the protocol library on
// loopback only.
#include "wizard/simulation.h"

#include <gtest/gtest.h>

#include <device/device_commands.h>
#include <hostnet/host_network.h>
#include <psi/psi.h>
#include <qvrsim/qvrsim.h>

#include <set>

namespace {

class Simulation : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = PSIGetSettings();
    PsiSettings s = saved;
    s.timingScale = 0.05;
    PSISetSettings(s);
  }
  void TearDown() override {
    PSICleanup();
    PSISetSettings(saved);
  }
  PsiSettings saved;
};

TEST_F(Simulation, shouldPointTheLibraryAtLoopbackAndBeFound) {
  std::string why;
  auto simulator = StartBuiltInPrintServer({}, &why);
  ASSERT_NE(simulator, nullptr) << why;
  const PsiSettings s = PSIGetSettings();
  EXPECT_EQ(s.udpPort, simulator->port());
  EXPECT_NE(s.udpPort, 34444);
  EXPECT_EQ(s.broadcastAddress, "127.0.0.1");
  EXPECT_EQ(s.localAddresses, std::vector<std::string>{"127.0.0.1"});

  PSIInit(2, 20);
  std::vector<char> ids(kPsiMaxDevices * kPsiTextSize), names(ids.size()), addresses(ids.size()),
      locals(ids.size());
  int count = 0;
  PSIFindDevices(ids.data(), names.data(), addresses.data(), locals.data(), &count);
  std::set<std::string> found;
  for (int i = 0; i < count; ++i)
    found.insert(std::string(ids.data() + i * kPsiTextSize,
                             strnlen(ids.data() + i * kPsiTextSize, kPsiTextSize)));
  std::set<std::string> expected;
  for (const std::string& id : simulator->deviceIds()) expected.insert(id);
  EXPECT_EQ(found, expected);
  EXPECT_EQ(expected.size(), qvrsim::DemoDevices().size());
  for (const auto& request : simulator->allRequests()) EXPECT_EQ(request.sourceAddress, "127.0.0.1");
}

TEST_F(Simulation, shouldLeaveThePcsNetworkAlone) {
  auto host = MakeSimulatedHostNetwork();
  hostnet::AdapterList adapters;
  std::string error;
  ASSERT_TRUE(host->RefreshAdapterList(adapters, error));
  ASSERT_EQ(adapters.size(), 1u);
  EXPECT_EQ(adapters[0].ipAddress, "192.168.1.10");
  EXPECT_EQ(host->PingAddress(kSimulatedTakenAddress), hostnet::PingResult::NoReply);
  EXPECT_TRUE(hostnet::AllAdaptersUseDhcp(adapters));
  EXPECT_EQ(host->GetOsVersionCode(), 0);
  EXPECT_FALSE(host->IsXpSp2());
  EXPECT_TRUE(host->RenewAllLeases());

  // Asked for, the stand-in adapter has a fixed address (the DHCP question).
  auto fixed = MakeSimulatedHostNetwork({.servers = 1, .fixedAddress = true});
  ASSERT_TRUE(fixed->RefreshAdapterList(adapters, error));
  EXPECT_FALSE(hostnet::AllAdaptersUseDhcp(adapters));
  EXPECT_TRUE(fixed->SwitchConnectionsToDhcp());
}

TEST_F(Simulation, shouldSetUpTheFailureThatWasAskedFor) {
  SimulationOptions options;
  for (const char* name : {"link", "no-dhcp", "address-taken", "refuse-writes"})
    ASSERT_TRUE(SetSimulatedFault(options, name)) << name;
  EXPECT_FALSE(SetSimulatedFault(options, "bogus"));
  std::string why;
  auto simulator = StartBuiltInPrintServer(options, &why);
  ASSERT_NE(simulator, nullptr) << why;
  // The print servers carry the failures: a write is refused.
  PSIInit(2, 20);
  std::vector<std::string> ids, names, addresses, models;
  ASSERT_TRUE(ListPrintServers(ids, names, addresses, models));
  ASSERT_FALSE(ids.empty());
  DeviceConfig config;
  ASSERT_EQ(ReadDeviceConfig(ids[0], config), 0);
  EXPECT_NE(WriteAddressConfig(ids[0], config), 0);
  auto host = MakeSimulatedHostNetwork(options);
  EXPECT_EQ(host->PingAddress(kSimulatedTakenAddress), hostnet::PingResult::Reply);
  EXPECT_EQ(host->PingAddress(kSimulatedPcAddress), hostnet::PingResult::NoReply);
}

TEST_F(Simulation, shouldStartOneOrTwoPrintServers) {
  for (int servers : {1, 2}) {
    std::string why;
    auto simulator = StartBuiltInPrintServer({.servers = servers}, &why);
    ASSERT_NE(simulator, nullptr) << why;
    EXPECT_EQ(simulator->deviceIds().size(), static_cast<std::size_t>(servers));
  }
}

}  // namespace
