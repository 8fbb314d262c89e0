#include "hostnet/adapter.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace hostnet
