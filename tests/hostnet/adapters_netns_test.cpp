#include <gtest/gtest.h>

#include "hostnet/linux_host_network.h"
#include "netns_support.h"

namespace hostnet {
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

}  // namespace
}  // namespace hostnet
