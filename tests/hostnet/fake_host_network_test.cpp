#include "hostnet/fake_host_network.h"

#include <gtest/gtest.h>

#include <thread>

namespace hostnet {
namespace {

TEST(FakeHostNetworkTests, shouldAnswerAsSetAndRecordEveryCall) {
  FakeHostNetwork host;
  host.SetAdapters({{"eth0", false, "0.0.0.0", "0.0.0.0"}});
  host.SetAdaptersAfterRenew({{"eth0", true, "192.168.1.9", "255.255.255.0"}});
  host.SetPingResult("192.168.1.50", PingResult::Reply);

  AdapterList adapters;
  std::string error;
  ASSERT_TRUE(host.RefreshAdapterList(adapters, error));
  EXPECT_TRUE(AnyAdapterWithoutAddress(adapters));
  EXPECT_FALSE(host.SwitchConnectionsToDhcp()) << "no connection names";
  EXPECT_TRUE(host.RenewAllLeases());
  ASSERT_TRUE(host.RefreshAdapterList(adapters, error));
  EXPECT_EQ(adapters[0].ipAddress, "192.168.1.9");
  EXPECT_EQ(host.PingAddress("192.168.1.50"), PingResult::Reply);
  EXPECT_EQ(host.PingAddress("192.168.1.51"), PingResult::NoReply);

  host.SetRefreshFailure("The network is down.");
  EXPECT_FALSE(host.RefreshAdapterList(adapters, error));
  EXPECT_TRUE(adapters.empty());
  EXPECT_EQ(error, "The network is down.");

  host.ScheduleRestartAndReboot("C:\\cd");
  EXPECT_EQ(host.CallCount("RefreshAdapterList"), 3);
  EXPECT_EQ(host.CallCount("PingAddress"), 2);
  EXPECT_EQ(host.Calls().back(), "ScheduleRestartAndReboot C:\\cd");
}

TEST(FakeHostNetworkTests, shouldServeWorkerThreadsWhileTheTestSetsIt) {
  FakeHostNetwork host;
  host.SetConnectionNames({"LAN"});
  host.SetBlockingDelay(std::chrono::milliseconds(20));
  std::thread worker([&] {
    for (int i = 0; i < 20; ++i) host.SwitchConnectionsToDhcp();
  });
  for (int i = 0; i < 20; ++i) host.SetSwitchResult(i % 2 == 0);
  worker.join();
  EXPECT_EQ(host.CallCount("SwitchConnectionsToDhcp"), 20);
}

}  // namespace
}  // namespace hostnet
