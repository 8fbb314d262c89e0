// The device commands against the test print server on 127.0.0.1.
#include <chrono>
#include <string>
#include <vector>

#include "device/device_commands.h"
#include "device/survey.h"
#include "loopback_fixture.h"
#include "psi/psi.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kId = "GP1A2B3C";

qvrsim::DeviceSetup Office() {
  qvrsim::DeviceSetup server = qvrsim::DeviceSetup::make(kId, "Office");
  server.settings["4000"] = "192.168.1.37";
  server.settings["7000"] = "OldNet";
  server.settings["7003"] = "1";
  server.settings["7004"] = "13";
  server.settings["7006"] = "00112233445566778899aabbcc";
  server.settings["7018"] = "3";
  server.settings["7022"] = "4";
  server.survey = {
      {"HomeNet", "0013f7a1b2c4", "6", "0", "2", "82", "home-passphrase"},
      {"CafeGuest", "00904C5E6F70", "11", "0", "0", "47", ""},
  };
  return server;
}

// The payloads of the requests the device received for `command`.
std::vector<std::string> Payloads(const qvrsim::Simulator& sim, const std::string& command) {
  std::vector<std::string> out;
  for (const auto& r : sim.requests(kId)) {
    if (r.command == command) out.push_back(r.payload);
  }
  return out;
}

// Polls as the security page does: up to 25 times, a 2500 ms pause after
// each "not connected".
bool WaitForConnectReady(const std::string& id) {
  for (int i = 0; i < 25; ++i) {
    if (QueryConnectReady(id)) return true;
    PauseScaled(2500ms);
  }
  return false;
}

DeviceConfig HomeNetSettings() {
  DeviceConfig c;
  c.ssid = "HomeNet";
  c.regionText = "61";
  c.securityMode = kSecurityWpaPsk;
  c.keyLength = 32;
  c.authType = kAuthOpenSystem;
  c.wpaPassphrase = "home-passphrase";
  c.value7018 = 3;
  c.value7022 = 4;
  return c;
}

class DeviceCommandsTest : public DeviceLoopbackTest {};

TEST_F(DeviceCommandsTest, shouldListEveryPrintServerInTableOrder) {
  StartWith({qvrsim::DeviceSetup::make("GP00FFEE", "Den"), Office()});
  EXPECT_EQ(foundIds_, (std::vector<std::string>{"GP00FFEE", "GP1A2B3C"}));
  EXPECT_EQ(foundNames_, (std::vector<std::string>{"Den", "Office"}));
  EXPECT_EQ(foundAddresses_, (std::vector<std::string>{"127.0.0.1", "127.0.0.1"}));
  EXPECT_EQ(foundModels_, (std::vector<std::string>{"QVR4210", "QVR4210"}));
}

TEST_F(DeviceCommandsTest, shouldListNothingWhenNoPrintServerAnswers) {
  StartWith({});
  foundIds_ = {"stale"};
  foundModels_ = {"stale"};
  EXPECT_TRUE(ListPrintServers(foundIds_, foundNames_, foundAddresses_, foundModels_));
  EXPECT_TRUE(foundIds_.empty());
  EXPECT_TRUE(foundNames_.empty());
  EXPECT_TRUE(foundAddresses_.empty());
  EXPECT_TRUE(foundModels_.empty());
}

TEST_F(DeviceCommandsTest, shouldReadTheDevicesSettings) {
  StartWith({Office()});
  DeviceConfig c;
  c.wpaPassphrase = "left over";
  ASSERT_EQ(ReadDeviceConfig(kId, c), COMMAND_OK);
  EXPECT_EQ(c.serverName, "Office");
  EXPECT_EQ(c.ipAddress, "192.168.1.37");
  EXPECT_EQ(c.ssid, "OldNet");
  EXPECT_EQ(c.regionText, "10");
  EXPECT_EQ(c.securityMode, 1);
  EXPECT_EQ(c.keyLength, 13);
  EXPECT_EQ(WepKeyText(c.wepKeys[0]), "00112233445566778899aabbcc");
  EXPECT_EQ(c.value7014, "Infrastructure");
  EXPECT_EQ(c.dhcpEnabled, 1);
  EXPECT_EQ(c.wpaPassphrase, "") << "every read starts from the defaults";
  ASSERT_EQ(Payloads(sim_, "9100"), (std::vector<std::string>{"9100:\r\n"}));
}

TEST_F(DeviceCommandsTest, shouldWriteWirelessSettingsThatAReadShowsApplied) {
  StartWith({Office()});
  const DeviceConfig wanted = HomeNetSettings();
  ASSERT_EQ(WriteWirelessConfig(kId, wanted), COMMAND_OK);

  // The bytes on the wire are the builder's, then "9201:".
  EXPECT_EQ(Payloads(sim_, "9204"), (std::vector<std::string>{BuildWirelessRequest(wanted)}));
  EXPECT_EQ(Payloads(sim_, "9201"), (std::vector<std::string>{"9201:\r\n"}));
  const auto requests = sim_.requests(kId);
  ASSERT_GE(requests.size(), 2u);
  EXPECT_EQ(requests[requests.size() - 2].command, "9204");
  EXPECT_EQ(requests.back().command, "9201");

  DeviceConfig read;
  ASSERT_EQ(ReadDeviceConfig(kId, read), COMMAND_OK);
  EXPECT_EQ(read.ssid, "HomeNet");
  EXPECT_EQ(read.regionText, "61");
  EXPECT_EQ(read.securityMode, 2);
  EXPECT_EQ(read.keyLength, 32);
  EXPECT_EQ(read.wpaPassphrase, "home-passphrase");
  EXPECT_EQ(WepKeyText(read.wepKeys[0]), "") << "the empty keys were written too";
  EXPECT_EQ(read.value7018, 3);
  EXPECT_EQ(read.value7022, 4);
}

TEST_F(DeviceCommandsTest, shouldWriteAddressSettingsThatAReadShowsApplied) {
  StartWith({Office()});
  DeviceConfig c;
  ASSERT_EQ(ReadDeviceConfig(kId, c), COMMAND_OK);
  c.serverName = "Upstairs";
  c.ipAddress = "192.168.1.77";
  c.subnetMask = "255.255.0.0";
  c.dhcpEnabled = 0;
  ASSERT_EQ(WriteAddressConfig(kId, c), COMMAND_OK);
  EXPECT_EQ(Payloads(sim_, "9204"),
            (std::vector<std::string>{"9204:0001 :Upstairs\n4000 :192.168.1.77\n"
                                      "4001 :192.168.0.1\n4002 :255.255.0.0\n4020 :Disable\n"}));

  DeviceConfig read;
  ASSERT_EQ(ReadDeviceConfig(kId, read), COMMAND_OK);
  EXPECT_EQ(read.serverName, "Upstairs");
  EXPECT_EQ(read.ipAddress, "192.168.1.77");
  EXPECT_EQ(read.subnetMask, "255.255.0.0");
  EXPECT_EQ(read.dhcpEnabled, 0);
  EXPECT_EQ(read.ssid, "OldNet") << "the wireless settings stay";
}

TEST_F(DeviceCommandsTest, shouldPauseAfterApplyingSettings) {
  StartWith({Office()});
  auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(ApplyDeviceConfig(kId), COMMAND_OK);
  EXPECT_GE(std::chrono::steady_clock::now() - start, PSIScaled(kApplyPause));

  start = std::chrono::steady_clock::now();
  ASSERT_EQ(WriteAddressConfig(kId, DeviceConfig{}), COMMAND_OK);
  EXPECT_GE(std::chrono::steady_clock::now() - start, PSIScaled(kApplyPause));

  start = std::chrono::steady_clock::now();
  ASSERT_EQ(StartSiteSurvey(kId, 8000), COMMAND_OK);
  EXPECT_GE(std::chrono::steady_clock::now() - start, PSIScaled(8000ms));
}

TEST_F(DeviceCommandsTest, shouldCutThePauseShortWhenAskedToStop) {
  StartWith({Office()});
  std::stop_source stop;
  stop.request_stop();
  // The settings went out, but nothing says they are in use yet.
  EXPECT_EQ(ApplyDeviceConfig(kId, stop.get_token()), COMMAND_FAILED);
  EXPECT_EQ(sim_.requestCount(kId, "9201"), 1);
  EXPECT_EQ(StartSiteSurvey(kId, 8000, stop.get_token()), COMMAND_FAILED);
  EXPECT_EQ(StartSiteSurvey(kId, 0, stop.get_token()), COMMAND_OK) << "no pause to cut";
}

TEST_F(DeviceCommandsTest, shouldReportConnectReadyOnlyAfterMatchingWirelessSettings) {
  StartWith({Office()});
  EXPECT_FALSE(QueryConnectReady(kId)) << "OldNet is not in the air";

  DeviceConfig wrong = HomeNetSettings();
  wrong.wpaPassphrase = "not-the-passphrase";
  ASSERT_EQ(WriteWirelessConfig(kId, wrong), COMMAND_OK);
  for (int i = 0; i < 5; ++i) {
    EXPECT_FALSE(QueryConnectReady(kId));
    PauseScaled(2500ms);
  }

  ASSERT_EQ(WriteWirelessConfig(kId, HomeNetSettings()), COMMAND_OK);
  EXPECT_TRUE(WaitForConnectReady(kId));
}

TEST_F(DeviceCommandsTest, shouldFindNetworksWithASiteSurvey) {
  StartWith({Office()});
  ASSERT_EQ(StartSiteSurvey(kId, 8000), COMMAND_OK);
  EXPECT_EQ(Payloads(sim_, "9107"), (std::vector<std::string>{"9107:\r\n"}));

  DeviceConfig c;
  ASSERT_EQ(ReadDeviceConfig(kId, c), COMMAND_OK);
  const std::vector<SurveyEntry> entries = ParseSurveyList(c.surveyText);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].ssid, "HomeNet");
  EXPECT_EQ(FormatMacAddress(entries[0].macAddress), "00-13-F7-A1-B2-C4");
  EXPECT_EQ(entries[0].channel, "6");
  EXPECT_EQ(entries[0].securityCode, "2");
  EXPECT_EQ(entries[0].signal, "82");
  EXPECT_EQ(entries[1].ssid, "CafeGuest");
  EXPECT_EQ(entries[1].securityCode, "0");
}

TEST_F(DeviceCommandsTest, shouldObtainAnAddressOnRequest) {
  qvrsim::DeviceSetup server = Office();
  server.settings["4000"] = "0.0.0.0";
  // Over a wireless link that is up: the open network it sees.
  server.settings["7000"] = "CafeGuest";
  server.settings["7003"] = "0";
  server.dhcp.offeredAddress = "192.168.1.120";
  StartWith({server});

  ASSERT_EQ(RequestSuggestedAddress(kId), COMMAND_OK);
  EXPECT_EQ(Payloads(sim_, "9206"), (std::vector<std::string>{"9206:\r\n"}));
  PauseScaled(7000ms);
  DeviceConfig c;
  ASSERT_EQ(ReadDeviceConfig(kId, c), COMMAND_OK);
  EXPECT_EQ(c.ipAddress, "192.168.1.120");
  EXPECT_EQ(c.dhcpServerFound, 1);
}

TEST_F(DeviceCommandsTest, shouldReportNoDhcpServer) {
  qvrsim::DeviceSetup server = Office();
  server.settings["4000"] = "0.0.0.0";
  server.dhcp.serverAnswers = false;
  StartWith({server});

  ASSERT_EQ(RequestSuggestedAddress(kId), COMMAND_OK);
  PauseScaled(7000ms);
  DeviceConfig c;
  ASSERT_EQ(ReadDeviceConfig(kId, c), COMMAND_OK);
  EXPECT_EQ(c.ipAddress, kNoAddress);
  EXPECT_EQ(c.dhcpServerFound, 0);
}

TEST_F(DeviceCommandsTest, shouldReportAnUnknownDevice) {
  StartWith({Office()});
  const std::string unknown = "GP999999";
  char reply[kReplyBufferSize] = {};
  int length = 0;
  EXPECT_EQ(SendDeviceRequest(unknown, "9100:\r\n", reply, &length), COMMAND_DEVICE_NOT_FOUND);
  EXPECT_EQ(StartSiteSurvey(unknown, 8000), COMMAND_DEVICE_NOT_FOUND);
  EXPECT_EQ(RequestSuggestedAddress(unknown), COMMAND_DEVICE_NOT_FOUND);
  EXPECT_EQ(ApplyDeviceConfig(unknown), COMMAND_DEVICE_NOT_FOUND);
  // The read and write commands report any failure of their exchange as -1.
  DeviceConfig c;
  EXPECT_EQ(ReadDeviceConfig(unknown, c), COMMAND_FAILED);
  EXPECT_EQ(WriteWirelessConfig(unknown, HomeNetSettings()), COMMAND_FAILED);
  EXPECT_EQ(WriteAddressConfig(unknown, c), COMMAND_FAILED);
  EXPECT_FALSE(QueryConnectReady(unknown));
  for (const auto& r : sim_.allRequests()) {
    EXPECT_EQ(r.command, "9007") << "only discovery may reach the network";
  }
}

TEST_F(DeviceCommandsTest, shouldReportASilentDeviceAsFailed) {
  qvrsim::DeviceSetup server = Office();
  server.faults.silent = true;  // answers discovery only
  StartWith({server});
  ASSERT_EQ(foundIds_, (std::vector<std::string>{kId}));

  EXPECT_EQ(StartSiteSurvey(kId, 0), COMMAND_FAILED);
  EXPECT_EQ(RequestSuggestedAddress(kId), COMMAND_FAILED);
  DeviceConfig c;
  c.ssid = "stale";
  EXPECT_EQ(ReadDeviceConfig(kId, c), COMMAND_FAILED);
  EXPECT_EQ(c.ssid, "") << "a failed read leaves the defaults";
  EXPECT_FALSE(QueryConnectReady(kId));
}

TEST_F(DeviceCommandsTest, shouldNotApplyWhenTheWriteFails) {
  qvrsim::DeviceSetup server = Office();
  server.faults.silent = true;
  server.faults.commands = {"9204"};
  StartWith({server});
  int taken = 0;
  EXPECT_EQ(WriteWirelessConfig(kId, HomeNetSettings(), {}, [&taken] { ++taken; }),
            COMMAND_FAILED);
  EXPECT_EQ(sim_.requestCount(kId, "9201"), 0);
  EXPECT_EQ(taken, 0) << "nothing was taken";
}

TEST_F(DeviceCommandsTest, shouldReturnTheApplyResultWhenOnlyTheApplyFails) {
  qvrsim::DeviceSetup server = Office();
  server.faults.silent = true;
  server.faults.commands = {"9201"};
  StartWith({server});
  int taken = 0;
  EXPECT_EQ(WriteWirelessConfig(kId, HomeNetSettings(), {}, [&taken] { ++taken; }),
            COMMAND_FAILED);
  EXPECT_GE(sim_.requestCount(kId, "9204"), 1);
  EXPECT_GE(sim_.requestCount(kId, "9201"), 1);
  EXPECT_EQ(taken, 1) << "the settings were stored before the apply failed";
}

TEST_F(DeviceCommandsTest, shouldReportAnUndecodableSettingsReply) {
  StartWith({Office()});
  // A value that breaks the reply into a line the decoder cannot read.
  ASSERT_TRUE(sim_.setSetting(kId, "7000", "Fine\r\n12x4 : broken"));
  DeviceConfig c;
  EXPECT_EQ(ReadDeviceConfig(kId, c), COMMAND_BAD_ARGUMENT);
  EXPECT_EQ(c.serverName, "Office") << "keys before the fault are kept";
}

}  // namespace
