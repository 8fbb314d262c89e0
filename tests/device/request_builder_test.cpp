// The bytes of the write requests, the "9202:" reply check and the mapping of
// the protocol library's results; no sockets.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "device/device_commands.h"
#include "psi/psi.h"

namespace {

TEST(WirelessRequestTest, shouldListThirteenLinesInKeyOrder) {
  DeviceConfig c;
  c.ssid = "HomeNet";
  c.regionText = "10";
  c.securityMode = 1;
  c.keyLength = 13;
  c.defaultKeyIndex = 2;
  SetWepKey(c.wepKeys[0], "0123456789");
  SetWepKey(c.wepKeys[1], "abcdefabcd");
  SetWepKey(c.wepKeys[2], "");
  SetWepKey(c.wepKeys[3], "00112233445566778899aabbcc");
  c.authType = 2;
  c.value7018 = 18;
  c.wpaPassphrase = "pass word";
  c.value7022 = -4;
  // Settings that are never sent, set so that a leak would show.
  c.value7002 = 77;
  c.value7014 = "v14";
  c.wpaType = 1;
  c.value7020 = "v20";
  c.surveyText = "survey\v";
  c.serverName = "name";

  EXPECT_EQ(BuildWirelessRequest(c),
            "9204:7000 :HomeNet\n"
            "7001 :10\n"
            "7003 :1\n"
            "7004 :13\n"
            "7005 :2\n"
            "7006 :0123456789\n"
            "7007 :abcdefabcd\n"
            "7008 :\n"
            "7009 :00112233445566778899aabbcc\n"
            "7012 :2\n"
            "7018 :18\n"
            "7019 :pass word\n"
            "7022 :-4\n");
}

TEST(WirelessRequestTest, shouldEndEmptyValuesRightAfterTheColon) {
  const DeviceConfig c;  // defaults: no ssid, no keys, no passphrase
  EXPECT_EQ(BuildWirelessRequest(c),
            "9204:7000 :\n"
            "7001 :\n"
            "7003 :0\n"
            "7004 :5\n"
            "7005 :0\n"
            "7006 :\n"
            "7007 :\n"
            "7008 :\n"
            "7009 :\n"
            "7012 :1\n"
            "7018 :0\n"
            "7019 :\n"
            "7022 :0\n");
}

TEST(WirelessRequestTest, shouldSendTheKeysWhateverTheSecurityMode) {
  DeviceConfig c;
  c.securityMode = 0;
  SetWepKey(c.wepKeys[0], "1234567890");
  EXPECT_NE(BuildWirelessRequest(c).find("\n7006 :1234567890\n"), std::string::npos);
}

TEST(WirelessRequestTest, shouldRefuseValuesThatWouldAddSettingLines) {
  const std::string bad[] = {"Home\n4000 :1.2.3.4", "Home\r", std::string("Ho\0me", 5)};
  for (const std::string& value : bad) {
    DeviceConfig c;
    c.ssid = value;
    EXPECT_EQ(BuildWirelessRequest(c), "");
    DeviceConfig d;
    d.wpaPassphrase = value;
    EXPECT_EQ(BuildWirelessRequest(d), "");
  }
}

struct AddressCase {
  const char* name;
  std::string serverName, ipAddress, value4001, subnetMask;
  int dhcpEnabled;
  std::string request;
};

void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.name; }

class AddressRequestTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(AddressRequestTest, shouldHoldTheExpectedLines) {
  const AddressCase& p = GetParam();
  DeviceConfig c;
  c.serverName = p.serverName;
  c.ipAddress = p.ipAddress;
  c.value4001 = p.value4001;
  c.subnetMask = p.subnetMask;
  c.dhcpEnabled = p.dhcpEnabled;
  c.dhcpServerFound = 0;  // never sent
  c.ssid = "not an address setting";
  EXPECT_EQ(BuildAddressRequest(c), p.request);
}

const AddressCase kAddressCases[] = {
    {"AllPresent", "Office", "192.168.1.5", "192.168.1.1", "255.255.255.0", 1,
     "9204:0001 :Office\n4000 :192.168.1.5\n4001 :192.168.1.1\n4002 :255.255.255.0\n"
     "4020 :Enable\n"},
    {"No4001FixedAddress", "", "192.168.1.5", "", "255.255.255.0", 0,
     "9204:0001 :\n4000 :192.168.1.5\n4002 :255.255.255.0\n4020 :Disable\n"},
    {"OnlyNameAndFlag", "PS", "", "", "", 1, "9204:0001 :PS\n4020 :Enable\n"},
    {"AnyNonZeroFlagIsEnable", "PS", "", "", "", 7, "9204:0001 :PS\n4020 :Enable\n"},
    {"LineFeedInNameIsRefused", "PS\n4000 :6.6.6.6", "1.2.3.4", "", "", 1, ""},
};

INSTANTIATE_TEST_SUITE_P(Requests, AddressRequestTest, ::testing::ValuesIn(kAddressCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ConnectReadyReplyTest, shouldRequireTheThirteenBytes) {
  const std::pair<std::string, bool> cases[] = {
      {"connect ready", true},
      {"connect ready\r\nlink 54M", true},
      {"connect read", false},
      {"not connected", false},
      {"Connect ready", false},
      {"", false},
      {" connect ready", false},
  };
  for (const auto& [reply, ready] : cases) EXPECT_EQ(IsConnectReadyReply(reply), ready) << reply;
}

TEST(MapPsiResultTest, shouldMapEveryLibraryResult) {
  EXPECT_EQ(MapPsiResult(PSI_OK), COMMAND_OK);
  EXPECT_EQ(MapPsiResult(FAIL), COMMAND_FAILED);
  EXPECT_EQ(MapPsiResult(ERR_NETWORK), COMMAND_NETWORK_ERROR);
  EXPECT_EQ(MapPsiResult(ERR_DEVICE_NOTFOUND), COMMAND_DEVICE_NOT_FOUND);
  EXPECT_EQ(MapPsiResult(-2), COMMAND_FAILED);
  EXPECT_EQ(MapPsiResult(-4), COMMAND_FAILED);
  EXPECT_EQ(MapPsiResult(1), COMMAND_FAILED);
}

TEST(CommandArgumentsTest, shouldRefuseAnEmptyDeviceIdWithoutSending) {
  // The protocol library is not even started: nothing here may reach it.
  EXPECT_EQ(StartSiteSurvey("", 0), COMMAND_BAD_ARGUMENT);
  EXPECT_EQ(RequestSuggestedAddress(""), COMMAND_BAD_ARGUMENT);
  EXPECT_EQ(ApplyDeviceConfig(""), COMMAND_BAD_ARGUMENT);
  const DeviceConfig c;
  EXPECT_EQ(WriteWirelessConfig("", c), COMMAND_BAD_ARGUMENT);
  EXPECT_EQ(WriteAddressConfig("", c), COMMAND_BAD_ARGUMENT);
  DeviceConfig read;
  read.ssid = "stale";
  EXPECT_EQ(ReadDeviceConfig("", read), COMMAND_FAILED);
  EXPECT_EQ(read.ssid, "") << "a failed read leaves the defaults";
  EXPECT_FALSE(QueryConnectReady(""));

  char reply[kReplyBufferSize] = {};
  int length = 99;
  EXPECT_EQ(SendDeviceRequest("", "9100:\r\n", reply, &length), COMMAND_BAD_ARGUMENT);
  EXPECT_EQ(SendDeviceRequest("GP000001", "", reply, &length), COMMAND_BAD_ARGUMENT);
  EXPECT_EQ(SendDeviceRequest("GP000001", "9100:\r\n", nullptr, &length), COMMAND_BAD_ARGUMENT);
  EXPECT_EQ(SendDeviceRequest("GP000001", "9100:\r\n", reply, nullptr), COMMAND_BAD_ARGUMENT);
}

TEST(CommandArgumentsTest, shouldRefuseAWriteWhoseValueCannotTravel) {
  DeviceConfig c;
  c.ssid = "a\nb";
  EXPECT_EQ(WriteWirelessConfig("GP000001", c), COMMAND_BAD_ARGUMENT);
  c = DeviceConfig{};
  c.serverName = "a\rb";
  EXPECT_EQ(WriteAddressConfig("GP000001", c), COMMAND_BAD_ARGUMENT);
}

TEST(PauseScaledTest, shouldEndEarlyWhenStopIsRequested) {
  std::stop_source source;
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    source.request_stop();
  });
  // An hour at real time: only the stop request can end it.
  PsiSettings settings = PSIGetSettings();
  settings.timingScale = 1.0;
  PSISetSettings(settings);
  EXPECT_FALSE(PauseScaled(std::chrono::hours(1), source.get_token()));
  stopper.join();
  EXPECT_TRUE(PauseScaled(std::chrono::milliseconds(0))) << "nothing to wait for";
}

}  // namespace
