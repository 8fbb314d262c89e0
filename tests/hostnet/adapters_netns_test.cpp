#include <gtest/gtest.h>
#include <unistd.h>

#include <ostream>

#include "hostnet/linux_host_network.h"
#include "netns_support.h"

namespace hostnet {

// Readable adapters in failure messages.
void PrintTo(const AdapterInfo& a, std::ostream* os) {
  *os << a.name << (a.dhcpEnabled ? " dhcp " : " fixed ") << a.ipAddress << "/" << a.ipMask;
}

namespace {

using testing::Ip;
using testing::NamespacePair;

TEST(AdaptersNetnsTest, shouldListTheInterfacesThatAreUpWithTheirFirstAddress) {
  NamespacePair pair;
  const auto reason = pair.Create();
  if (!reason.empty()) GTEST_SKIP() << reason;
  // A second veth pair inside a: one end gets an address but stays down at first.
  const std::string extra = pair.vethA() + "c";
  const std::string extraPeer = pair.vethA() + "d";
  ASSERT_TRUE(Ip({"-n", pair.a(), "addr", "add", "10.99.0.9/24", "dev", pair.vethA()}));  // a second address
  ASSERT_TRUE(Ip({"-n", pair.a(), "link", "add", extra, "type", "veth", "peer", "name", extraPeer}));
  ASSERT_TRUE(Ip({"-n", pair.a(), "addr", "add", "172.30.1.1/16", "dev", extra}));

  AdapterList adapters;
  std::string error;
  bool ok = false;
  ASSERT_TRUE(NamespacePair::RunInside(pair.a(), [&] { ok = LinuxHostNetwork().RefreshAdapterList(adapters, error); }));
  ASSERT_TRUE(ok) << error;
  EXPECT_EQ(adapters, (AdapterList{{pair.vethA(), true, "10.99.0.1", "255.255.255.0"}}));

  ASSERT_TRUE(Ip({"-n", pair.a(), "link", "set", extra, "up"}));
  ASSERT_TRUE(NamespacePair::RunInside(pair.a(), [&] { ok = LinuxHostNetwork().RefreshAdapterList(adapters, error); }));
  ASSERT_EQ(adapters.size(), 2u);
  EXPECT_EQ(adapters[1].ipAddress, "172.30.1.1");
  EXPECT_EQ(adapters[1].ipMask, "255.255.0.0");
}

TEST(AdaptersNetnsTest, shouldListAConnectedCardWithoutAddressAsZeroButNotBridgePortsOrUnpluggedOnes) {
  NamespacePair pair;
  const auto reason = pair.Create();
  if (!reason.empty()) GTEST_SKIP() << reason;
  const std::string waiting = pair.vethA() + "w";   // connected, no address yet
  const std::string unplugged = pair.vethA() + "u"; // up, but its other end is down
  const std::string port = pair.vethA() + "p";      // a port of a bridge that holds the address
  const std::string bridge = pair.vethA() + "r";
  const std::vector<std::vector<std::string>> steps = {
      {"link", "add", waiting, "netns", pair.a(), "type", "veth", "peer", "name", waiting + "x", "netns", pair.b()},
      {"link", "add", unplugged, "netns", pair.a(), "type", "veth", "peer", "name", unplugged + "x", "netns", pair.b()},
      {"link", "add", port, "netns", pair.a(), "type", "veth", "peer", "name", port + "x", "netns", pair.b()},
      {"-n", pair.a(), "link", "add", bridge, "type", "bridge"},
      {"-n", pair.a(), "link", "set", port, "master", bridge},
      {"-n", pair.a(), "addr", "add", "172.31.0.1/24", "dev", bridge},
      {"-n", pair.b(), "link", "set", waiting + "x", "up"},
      {"-n", pair.b(), "link", "set", port + "x", "up"},
      {"-n", pair.a(), "link", "set", waiting, "up"},
      {"-n", pair.a(), "link", "set", unplugged, "up"},
      {"-n", pair.a(), "link", "set", port, "up"},
      {"-n", pair.a(), "link", "set", bridge, "up"},
  };
  for (const auto& step : steps) ASSERT_TRUE(Ip(step));

  AdapterList adapters;
  std::string error;
  bool ok = false;
  // The carrier of a veth comes up shortly after both ends are up.
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(NamespacePair::RunInside(pair.a(), [&] { ok = LinuxHostNetwork().RefreshAdapterList(adapters, error); }));
    ASSERT_TRUE(ok) << error;
    if (adapters.size() >= 3) break;
    ::usleep(100000);
  }
  EXPECT_EQ(adapters, (AdapterList{{pair.vethA(), true, "10.99.0.1", "255.255.255.0"},
                                   {waiting, true, "0.0.0.0", "0.0.0.0"},
                                   {bridge, true, "172.31.0.1", "255.255.255.0"}}));
  EXPECT_TRUE(AnyAdapterWithoutAddress(adapters));
}

}  // namespace
}  // namespace hostnet
