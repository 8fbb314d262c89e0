// Settings from the environment, the timing scale and the local addresses.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "psi/local_addresses.h"
#include "psi/psi.h"
#include "psi/settings_parse.h"

namespace {

constexpr const char* kVariables[] = {"SKYVALE_PSI_PORT", "SKYVALE_PSI_BROADCAST",
                                      "SKYVALE_PSI_LOCAL_ADDRESSES", "SKYVALE_TIMING_SCALE"};

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kVariables) unsetenv(name);
    PSISetSettings(PsiSettings{});
  }
  void TearDown() override { SetUp(); }
};

std::uint32_t Ip(const char* text) {
  in_addr a{};
  inet_pton(AF_INET, text, &a);
  return a.s_addr;
}

TEST_F(SettingsTest, DefaultsAreWhatTheDeviceExpects) {
  const PsiSettings s = PSIGetSettings();
  EXPECT_EQ(s.udpPort, 34444);
  EXPECT_EQ(s.broadcastAddress, "255.255.255.255");
  EXPECT_TRUE(s.localAddresses.empty());
  EXPECT_EQ(s.timingScale, 1.0);
}

TEST_F(SettingsTest, LoadsEveryVariableThatIsSet) {
  setenv("SKYVALE_PSI_PORT", "40001", 1);
  setenv("SKYVALE_PSI_BROADCAST", "127.0.0.1", 1);
  setenv("SKYVALE_PSI_LOCAL_ADDRESSES", "127.0.0.1, 10.1.2.3", 1);
  setenv("SKYVALE_TIMING_SCALE", "0.05", 1);
  ASSERT_TRUE(PSILoadSettingsFromEnvironment());
  const PsiSettings s = PSIGetSettings();
  EXPECT_EQ(s.udpPort, 40001);
  EXPECT_EQ(s.broadcastAddress, "127.0.0.1");
  EXPECT_EQ(s.localAddresses, (std::vector<std::string>{"127.0.0.1", "10.1.2.3"}));
  EXPECT_DOUBLE_EQ(s.timingScale, 0.05);
}

TEST_F(SettingsTest, LeavesUnsetVariablesAlone) {
  PsiSettings custom;
  custom.udpPort = 5000;
  custom.timingScale = 0.5;
  PSISetSettings(custom);
  setenv("SKYVALE_PSI_BROADCAST", "127.0.0.1", 1);
  ASSERT_TRUE(PSILoadSettingsFromEnvironment());
  EXPECT_EQ(PSIGetSettings().udpPort, 5000);
  EXPECT_EQ(PSIGetSettings().timingScale, 0.5);
  EXPECT_EQ(PSIGetSettings().broadcastAddress, "127.0.0.1");
}

TEST_F(SettingsTest, RefusesAnyUnparsableVariableAndChangesNothing) {
  struct Case {
    const char* variable;
    const char* value;
  };
  for (const Case c : {Case{"SKYVALE_PSI_PORT", "0"}, Case{"SKYVALE_PSI_PORT", "65536"},
                       Case{"SKYVALE_PSI_PORT", "34444x"}, Case{"SKYVALE_PSI_PORT", "-1"},
                       Case{"SKYVALE_PSI_BROADCAST", "255.255.255"},
                       Case{"SKYVALE_PSI_BROADCAST", "printer.local"},
                       Case{"SKYVALE_PSI_LOCAL_ADDRESSES", "127.0.0.1,,10.0.0.1"},
                       Case{"SKYVALE_PSI_LOCAL_ADDRESSES", "127.0.0.1;10.0.0.1"},
                       Case{"SKYVALE_TIMING_SCALE", "0"}, Case{"SKYVALE_TIMING_SCALE", "-1"},
                       Case{"SKYVALE_TIMING_SCALE", "nan"}, Case{"SKYVALE_TIMING_SCALE", "inf"},
                       Case{"SKYVALE_TIMING_SCALE", "0,05"}}) {
    SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
    SetUp();
    setenv("SKYVALE_PSI_PORT", "40001", 1);  // valid, yet not applied when another fails
    setenv(c.variable, c.value, 1);
    EXPECT_FALSE(PSILoadSettingsFromEnvironment());
    const PsiSettings s = PSIGetSettings();
    EXPECT_EQ(s.udpPort, 34444);
    EXPECT_EQ(s.broadcastAddress, "255.255.255.255");
    EXPECT_TRUE(s.localAddresses.empty());
    EXPECT_EQ(s.timingScale, 1.0);
  }
}

TEST_F(SettingsTest, AnEmptyAddressListMeansAskTheSystem) {
  PsiSettings custom;
  custom.localAddresses = {"10.0.0.1"};
  PSISetSettings(custom);
  setenv("SKYVALE_PSI_LOCAL_ADDRESSES", "", 1);
  ASSERT_TRUE(PSILoadSettingsFromEnvironment());
  EXPECT_TRUE(PSIGetSettings().localAddresses.empty());
}

TEST_F(SettingsTest, ScalesEveryDuration) {
  using std::chrono::milliseconds;
  EXPECT_EQ(PSIScaled(milliseconds(40000)), milliseconds(40000));
  PsiSettings s;
  s.timingScale = 0.01;
  PSISetSettings(s);
  EXPECT_EQ(PSIScaled(milliseconds(40000)), milliseconds(400));
  EXPECT_EQ(PSIScaled(milliseconds(500)), milliseconds(5));
  EXPECT_EQ(PSIScaled(milliseconds(20)), milliseconds(1));  // never shrinks to nothing
  EXPECT_EQ(PSIScaled(milliseconds(0)), milliseconds(0));
  s.timingScale = 2.5;
  PSISetSettings(s);
  EXPECT_EQ(PSIScaled(milliseconds(200)), milliseconds(500));
}

TEST(ChooseInterfaceAddresses, TakesInterfacesThatAreUpAndLoopbackOnlyAsLastResort) {
  using psi::InterfaceAddress;
  const std::uint32_t lo = Ip("127.0.0.1"), eth = Ip("192.0.2.10"), wlan = Ip("198.51.100.7"),
                      down = Ip("203.0.113.1");
  struct Case {
    const char* what;
    std::vector<InterfaceAddress> interfaces;
    std::vector<std::uint32_t> chosen;
  };
  const Case cases[] = {
      {"two LANs and loopback",
       {{lo, true, true}, {eth, true, false}, {down, false, false}, {wlan, true, false}},
       {eth, wlan}},
      {"only loopback", {{lo, true, true}, {down, false, false}}, {lo}},
      {"nothing up", {{lo, false, true}, {down, false, false}}, {}},
      {"nothing at all", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(psi::ChooseInterfaceAddresses(c.interfaces), c.chosen);
  }
}

TEST(ChooseInterfaceAddresses, TakesAtMostTen) {
  std::vector<psi::InterfaceAddress> many;
  for (std::uint32_t i = 1; i <= 12; ++i) many.push_back({htonl(0x0A000000 | i), true, false});
  const auto chosen = psi::ChooseInterfaceAddresses(many);
  ASSERT_EQ(chosen.size(), 10u);
  EXPECT_EQ(chosen.front(), htonl(0x0A000001));
  EXPECT_EQ(chosen.back(), htonl(0x0A00000A));
}

TEST_F(SettingsTest, ConfiguredLocalAddressesComeFirstAndInOrder) {
  PsiSettings s;
  s.localAddresses = {"127.0.0.1", "not-an-address", "10.9.8.7"};
  PSISetSettings(s);
  std::uint32_t addresses[kPsiMaxLocalAddresses] = {};
  int count = -1;
  PSIGetLocalAddresses(addresses, &count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(addresses[0], Ip("127.0.0.1"));
  EXPECT_EQ(addresses[1], Ip("10.9.8.7"));

  s.localAddresses.clear();
  for (int i = 0; i < 12; ++i) s.localAddresses.push_back("127.0.0." + std::to_string(i + 1));
  PSISetSettings(s);
  PSIGetLocalAddresses(addresses, &count);
  EXPECT_EQ(count, kPsiMaxLocalAddresses);
  EXPECT_EQ(addresses[9], Ip("127.0.0.10"));
}

}  // namespace
