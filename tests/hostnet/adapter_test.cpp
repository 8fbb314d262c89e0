#include "hostnet/adapter.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "hostnet/fake_host_network.h"
#include "hostnet/timing.h"

namespace hostnet {
namespace {

AdapterInfo Dhcp(std::string address) { return {"eth", true, std::move(address), "255.255.255.0"}; }
AdapterInfo Fixed(std::string address) { return {"eth", false, std::move(address), "255.255.255.0"}; }

struct Case {
  const char* what;
  AdapterList adapters;
  bool allDhcp;
  bool anyWithoutAddress;
};

TEST(AdapterTests, shouldAnswerBothDetectionQuestions) {
  const Case cases[] = {
      {"no adapter", {}, true, false},
      {"one on DHCP", {Dhcp("192.168.1.5")}, true, false},
      {"one fixed among DHCP", {Dhcp("192.168.1.5"), Fixed("10.0.0.2")}, false, false},
      {"DHCP without address", {Dhcp("0.0.0.0"), Dhcp("192.168.1.5")}, true, true},
      {"fixed without address", {Fixed("0.0.0.0")}, false, true},
      {"address only starting like 0.0.0.0", {Dhcp("0.0.0.01")}, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(AllAdaptersUseDhcp(c.adapters), c.allDhcp);
    EXPECT_EQ(AnyAdapterWithoutAddress(c.adapters), c.anyWithoutAddress);
  }
}

TEST(AdapterTests, shouldRefreshBeforeAnsweringAndTreatAFailedRefreshAsAnEmptyList) {
  FakeHostNetwork host;
  host.SetAdapters({Fixed("0.0.0.0")});
  AdapterList adapters{Dhcp("10.0.0.1")};
  std::string error = "old";
  EXPECT_FALSE(AllAdaptersUseDhcp(host, adapters, error));
  EXPECT_TRUE(error.empty());
  EXPECT_TRUE(AnyAdapterWithoutAddress(host, adapters, error));
  EXPECT_EQ(host.CallCount("RefreshAdapterList"), 2);

  host.SetRefreshFailure("No buffer space available");
  EXPECT_TRUE(AllAdaptersUseDhcp(host, adapters, error));
  EXPECT_TRUE(adapters.empty());
  EXPECT_EQ(error, "No buffer space available");
  EXPECT_FALSE(AnyAdapterWithoutAddress(host, adapters, error));
}

TEST(TimingTests, shouldScaleLimitsAndReadTheScaleFromTheEnvironment) {
  using std::chrono::milliseconds;
  EXPECT_EQ(Scaled(kProcessGroupLimit, 1.0), milliseconds(120000));
  EXPECT_EQ(Scaled(kProcessGroupLimit, 0.01), milliseconds(1200));
  EXPECT_EQ(Scaled(kProcessGroupLimit, 0.0), milliseconds(120000));
  EXPECT_EQ(Scaled(milliseconds(10), 0.0001), milliseconds(1));
  const struct {
    const char* value;
    double scale;
  } cases[] = {{"0.02", 0.02}, {"", 1.0}, {"fast", 1.0}, {"-1", 1.0}, {"0.5x", 1.0}, {"nan", 1.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    ::setenv("SKYVALE_TIMING_SCALE", c.value, 1);
    EXPECT_DOUBLE_EQ(TimingScaleFromEnvironment(), c.scale);
  }
  ::unsetenv("SKYVALE_TIMING_SCALE");
  EXPECT_DOUBLE_EQ(TimingScaleFromEnvironment(), 1.0);
}

}  // namespace
}  // namespace hostnet
