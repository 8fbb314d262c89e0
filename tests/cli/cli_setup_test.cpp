// skyvale-cli's setting commands against the test print server on 127.0.0.1,
// run in this process: the bytes the print server received, what it keeps,
// what the command prints and how it ends. This PC's network side is an
// in-memory stand-in, except where the real ping is asked (127.0.0.x only).
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/exit_codes.h"
#include "cli/run.h"
#include "cli_runner.h"
#include "hostnet/fake_host_network.h"
#include "hostnet/linux_host_network.h"
#include "qvrsim/qvrsim.h"

namespace cli {
namespace {

using clitest::CliResult;
using nlohmann::json;

constexpr double kScale = 0.02;
constexpr const char* kId = "GP1A2B3C";

// Key 1 of the demo network OldLink, derived from the passphrase "secret".
constexpr const char* kSecretKey64 = "c93ca31eca";
constexpr const char* kKey128 = "0123456789abcdef0123456789";

  // The wireless request the wizard sends for these values of 7000-7019;
  // 7018 and 7022 go back as the print server has them.
std::string WirelessRequest(const std::string& ssid, const std::string& region,
                                     const std::string& mode, const std::string& length,
                                     const std::string& defaultKey,
                                     const std::array<std::string, 4>& keys,
                                     const std::string& auth, const std::string& passphrase) {
    return "9204:7000 :" + ssid + "\n7001 :" + region + "\n7003 :" + mode + "\n7004 :" + length +
           "\n7005 :" + defaultKey + "\n7006 :" + keys[0] + "\n7007 :" + keys[1] +
           "\n7008 :" + keys[2] + "\n7009 :" + keys[3] + "\n7012 :" + auth +
           "\n7018 :0\n7019 :" + passphrase + "\n7022 :0\n";
  }


class CliSetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim_.setTimingScale(kScale);
    hostnet::AdapterInfo pc;
    pc.name = "eth0";
    pc.ipAddress = "192.168.1.10";
    pc.ipMask = "255.255.255.0";
    host_.SetAdapters({pc});
  }

  qvrsim::DeviceSetup& Add(const std::string& id, const std::string& name) {
    auto device = qvrsim::DeviceSetup::make(id, name);
    device.survey = {
        {"HomeNet", "0013F7A1B2C4", "6", "0", "2", "82", "home-passphrase"},
        {"CafeGuest", "00904C5E6F70", "11", "0", "0", "47", ""},
        {"OldLink", "000FB5123456", "1", "0", "1", "60", kSecretKey64},
        {"Vault", "000FB5ABCDEF", "3", "0", "1", "55", kKey128},
    };
    devices_.push_back(device);
    return devices_.back();
  }

  void Start() {
    for (auto& device : devices_) ASSERT_TRUE(sim_.addDevice(device)) << device.identifier;
    std::string error;
    ASSERT_TRUE(sim_.start(&error)) << error;
  }

  // skyvale-cli talking to the simulator only, with `input` as standard input.
  CliResult Run(std::vector<std::string> args, const std::string& input = {},
                hostnet::HostNetwork* host = nullptr) {
    args.insert(args.end(), {"--port", std::to_string(sim_.port()), "--broadcast", "127.0.0.1",
                             "--local-address", "127.0.0.1", "--timing-scale",
                             std::to_string(kScale)});
    std::vector<const char*> argv = {"skyvale-cli"};
    for (const auto& arg : args) argv.push_back(arg.c_str());
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    CliIo io{in, out, err};
    io.host = host ? host : &host_;
    CliResult result;
    result.code = RunCli(static_cast<int>(argv.size()), argv.data(), io);
    result.out = out.str();
    result.err = err.str();
    return result;
  }

  std::vector<std::string> Payloads(const std::string& id, const std::string& command) const {
    std::vector<std::string> out;
    for (const auto& request : sim_.requests(id))
      if (request.command == command) out.push_back(request.payload);
    return out;
  }

  qvrsim::Simulator sim_;
  std::deque<qvrsim::DeviceSetup> devices_;
  hostnet::FakeHostNetwork host_;
};

struct SecurityCase {
  const char* name;
  std::vector<std::string> args;
  std::string input;
  std::string request;  // the wireless "9204:" the print server must receive
};

class CliSecurityKinds : public CliSetupTest, public ::testing::WithParamInterface<SecurityCase> {};

TEST_P(CliSecurityKinds, shouldWriteTheWizardsBytesAndWaitForLinkAndAddress) {
  const SecurityCase& c = GetParam();
  Add(kId, "Office");
  Start();
  std::vector<std::string> args = {"set-wireless", kId};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const CliResult result = Run(args, c.input);
  ASSERT_EQ(result.code, kExitOk) << result.err;
  EXPECT_EQ(Payloads(kId, "9204"), std::vector<std::string>{c.request});
  EXPECT_EQ(sim_.requestCount(kId, "9201"), 1);
  EXPECT_TRUE(sim_.linkUp(kId));
  // The save's passes ended with the address the print server obtained.
  EXPECT_EQ(result.out, "GP1A2B3C (Office): wireless settings written, wireless link up, "
                        "address 192.168.1.120\n");
  EXPECT_EQ(result.err, "");
}

const std::array<std::string, 4> kNoKeys{};

INSTANTIATE_TEST_SUITE_P(
    Kinds, CliSecurityKinds,
    ::testing::Values(
        SecurityCase{"open", {"--ssid", "CafeGuest", "--security", "none"}, "",
                     WirelessRequest("CafeGuest", "10", "0", "0", "0", kNoKeys, "1",
                                                   "")},
        SecurityCase{"wpaPsk",
                     {"--ssid", "HomeNet", "--security", "wpa-psk", "--region", "Japan"},
                     "home-passphrase\n",
                     WirelessRequest("HomeNet", "61", "2", "32", "0", kNoKeys, "1",
                                                   "home-passphrase")},
        SecurityCase{"wep64Typed",
                     {"--ssid", "OldLink", "--security", "wep64", "--auth", "shared"},
                     std::string(kSecretKey64) + "\n\n0a0b0c0d0e\n",
                     WirelessRequest("OldLink", "10", "1", "5", "0",
                                                   {kSecretKey64, "", "0a0b0c0d0e", ""}, "2", "")},
        SecurityCase{"wep64FromPassphrase",
                     {"--ssid", "OldLink", "--security", "wep64", "--generate-keys"},
                     "secret\n",
                     WirelessRequest("OldLink", "10", "1", "5", "0",
                                                   {kSecretKey64, "dc1124096f", "af8c5062bf",
                                                    "dd15219276"},
                                                   "1", "")},
        SecurityCase{"wep128DefaultKey3",
                     {"--ssid", "Vault", "--security", "wep128", "--default-key", "3"},
                     std::string("\n\n") + kKey128 + "\n",
                     WirelessRequest("Vault", "10", "1", "13", "2",
                                                   {"", "", kKey128, ""}, "1", "")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliSetupTest, wep128FromAPassphraseGoesIntoAllFourKeys) {
  Add(kId, "Office");
  Start();
  const CliResult result = Run({"set-wireless", kId, "--ssid", "Vault", "--security", "wep128",
                                "--generate-keys", "--dry-run", "--json"},
                               "secret\n");
  ASSERT_EQ(result.code, kExitOk) << result.err;
  // The keys are masked; their number and the key length are not.
  const json report = json::parse(result.out);
  EXPECT_EQ(report["requests"][0],
            WirelessRequest("Vault", "10", "1", "13", "0", {"***", "***", "***", "***"}, "1", ""));
  EXPECT_EQ(result.out.find("secret"), std::string::npos);
}

TEST_F(CliSetupTest, sameNetworkKeepsTheStoredKeysAnotherLosesThem) {
  // The network page keeps keys and passphrase only for the network the
  // print server is set to; the wizard then sends the WEP keys whatever the
  // security is.
  auto& device = Add(kId, "Office");
  device.settings["7000"] = "HomeNet";
  device.settings["7003"] = "2";
  device.settings["7006"] = "1111111111";
  device.settings["7019"] = "old-passphrase";
  Start();
  ASSERT_EQ(Run({"set-wireless", kId, "--ssid", "HomeNet", "--security", "wpa-psk"},
                "home-passphrase\n")
                .code,
            kExitOk);
  ASSERT_EQ(Run({"set-wireless", kId, "--ssid", "CafeGuest", "--security", "none"}).code, kExitOk);
  const auto writes = Payloads(kId, "9204");
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_NE(writes[0].find("7006 :1111111111\n"), std::string::npos) << writes[0];
  EXPECT_NE(writes[0].find("7019 :home-passphrase\n"), std::string::npos) << writes[0];
  EXPECT_NE(writes[1].find("7006 :\n"), std::string::npos) << writes[1];
  EXPECT_NE(writes[1].find("7019 :\n"), std::string::npos) << writes[1];
}

struct RefusalCase {
  const char* name;
  std::vector<std::string> args;
  std::string input;
  int code;
  std::string message;
};

class CliRefusals : public CliSetupTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(CliRefusals, shouldRefuseBeforeAnythingIsSent) {
  const RefusalCase& c = GetParam();
  Add(kId, "Office");
  Start();
  std::vector<std::string> args = c.args;
  args.insert(args.begin() + 1, kId);
  const CliResult result = Run(args, c.input);
  EXPECT_EQ(result.code, c.code) << result.err;
  EXPECT_EQ(result.err, "skyvale-cli: " + std::string(kId) + ": " + c.message + "\n");
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(sim_.allRequests().empty()) << "the print server received a request";
  EXPECT_TRUE(host_.Calls().empty());
}

const std::vector<std::string> kWep64 = {"set-wireless", "--ssid", "OldLink", "--security",
                                         "wep64"};

std::vector<std::string> With(std::vector<std::string> base, std::vector<std::string> more) {
  base.insert(base.end(), more.begin(), more.end());
  return base;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliRefusals,
    ::testing::Values(
        RefusalCase{"shortWpaPassphrase",
                    {"set-wireless", "--ssid", "HomeNet", "--security", "wpa-psk"},
                    "seven77\n", kExitBadWpaPassphrase,
                    "Invalid WPA Key! This must at least 8 characters."},
        RefusalCase{"longWpaPassphrase",
                    {"set-wireless", "--ssid", "HomeNet", "--security", "wpa-psk"},
                    std::string(64, 'p') + "\n", kExitBadWpaPassphrase,
                    "Invalid WPA Key! This must at least 8 characters."},
        RefusalCase{"noWpaPassphrase",
                    {"set-wireless", "--ssid", "HomeNet", "--security", "wpa-psk"}, "",
                    kExitBadWpaPassphrase, "Invalid WPA Key! This must at least 8 characters."},
        RefusalCase{"emptyDefaultKey", With(kWep64, {"--default-key", "2"}),
                    std::string(kSecretKey64) + "\n", kExitBadKey,
                    "key 2: You can't used an undefined key to be the default key, please choose "
                    "a valid key or enter the value."},
        RefusalCase{"defaultKeyNotHex", kWep64, "c93ca31ecg\n", kExitBadKey,
                    "key 1: Illegal input data"},
        RefusalCase{"defaultKeyTooShort", kWep64, "c93ca31ec\n", kExitBadKey,
                    "key 1: The required key length is 10 characters !"},
        RefusalCase{"otherKeyTooLong", kWep64,
                    std::string(kSecretKey64) + "\n" + kKey128 + "\n", kExitBadKey,
                    "key 2: The required key length is 10 characters !"},
        RefusalCase{"key128TooShort",
                    {"set-wireless", "--ssid", "Vault", "--security", "wep128"},
                    std::string(kSecretKey64) + "\n", kExitBadKey,
                    "key 1: The required key length is 26 characters !"},
        RefusalCase{"emptyWepPassphrase", With(kWep64, {"--generate-keys"}), "\n", kExitBadInput,
                    "Passphrase length must from 1 -32 characters."},
        RefusalCase{"longWepPassphrase", With(kWep64, {"--generate-keys"}),
                    std::string(33, 'p') + "\n", kExitBadInput,
                    "Passphrase length must from 1 -32 characters."},
        RefusalCase{"blankAddress", {"set-address", "--address", "0.0.0.0"}, "", kExitBadAddress,
                    "Invalidate IP address!"},
        RefusalCase{"broadcastAddress", {"set-address", "--address", "255.255.255.255"}, "",
                    kExitBadAddress, "Invalidate IP address!"},
        RefusalCase{"shortAddress", {"set-address", "--address", "192.168.1"}, "",
                    kExitBadAddress, "Invalidate IP address!"},
        RefusalCase{"maskWithHole",
                    {"set-address", "--address", "192.168.1.50", "--mask", "255.0.255.0"}, "",
                    kExitBadAddress, "Invalidate subnet mask address!"},
        RefusalCase{"maskTooLong",
                    {"set-address", "--address", "192.168.1.50", "--mask", "255.255.255.254"},
                    "", kExitBadAddress, "Invalidate subnet mask address!"},
        RefusalCase{"ssidTooLong",
                    {"set-wireless", "--ssid", std::string(33, 's'), "--security", "none"}, "",
                    kExitUsage, "the SSID must be 1 to 32 bytes without a line end"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliSetupTest, unknownRegionIsRefusedBeforeTheSearch) {
  Add(kId, "Office");
  Start();
  const CliResult result = Run({"set-region", kId, "Atlantis"});
  EXPECT_EQ(result.code, kExitUsage);
  EXPECT_EQ(result.err, "skyvale-cli: unknown region 'Atlantis'\n");
  EXPECT_TRUE(sim_.allRequests().empty());
}

TEST_F(CliSetupTest, setRegionWritesTheRegionWithTheWirelessSettingsAsTheyAre) {
  auto& device = Add(kId, "Office");
  device.settings["7000"] = "HomeNet";
  device.settings["7003"] = "2";
  device.settings["7004"] = "32";
  device.settings["7019"] = "home-passphrase";
  Start();
  const CliResult result = Run({"set-region", kId, "japan", "--json"});
  ASSERT_EQ(result.code, kExitOk) << result.err;
  EXPECT_EQ(Payloads(kId, "9204"),
            std::vector<std::string>{WirelessRequest("HomeNet", "61", "2", "32", "0", kNoKeys,
                                                     "1", "home-passphrase")});
  EXPECT_EQ(sim_.setting(kId, "7001"), "61");
  // The passphrase went to the print server, never to the output.
  EXPECT_EQ(result.out.find("home-passphrase"), std::string::npos);
  EXPECT_EQ(json::parse(result.out)["link"], true);
}

TEST_F(CliSetupTest, refusedWriteIsReportedWithNothingWritten) {
  Add(kId, "Office").faults.refuseWrites = true;
  Start();
  const CliResult result =
      Run({"set-wireless", kId, "--ssid", "CafeGuest", "--security", "none", "--json"});
  EXPECT_EQ(result.code, kExitNoAnswer);
  EXPECT_EQ(result.err,
            "skyvale-cli: GP1A2B3C (Office): the print server did not take the wireless "
            "settings (already written: nothing)\n");
  const json report = json::parse(result.out);
  EXPECT_EQ(report["written"], json::array());
  EXPECT_EQ(report["messageId"], 130);
  EXPECT_EQ(sim_.requestCount(kId, "9201"), 0);
  EXPECT_EQ(sim_.setting(kId, "7000"), "");
}

TEST_F(CliSetupTest, writeTakenButNotAppliedIsReportedAsWritten) {
  // The print server stores a write, then refuses to apply it: the settings
  // are on it, and the report must not say that nothing was written.
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string group;
    std::string error;
  };
  const Case cases[] = {
      {"wireless",
       {"set-wireless", kId, "--ssid", "CafeGuest", "--security", "none"},
       "wireless",
       "skyvale-cli: GP1A2B3C (Office): the print server took the wireless settings but did not "
       "apply them (already written: wireless settings)\n"},
      {"address",
       {"set-address", kId, "--address", "192.168.1.50"},
       "address",
       "skyvale-cli: GP1A2B3C (Office): the print server took the address settings but did not "
       "apply them (already written: address settings)\n"},
  };
  auto& device = Add(kId, "Office");
  device.faults.commands = {"9201"};
  device.faults.status = 1;
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim_.clearRecords();
    CliResult result = Run(c.args);
    EXPECT_EQ(result.code, kExitNoAnswer);
    EXPECT_EQ(result.err, c.error);
    EXPECT_EQ(sim_.requestCount(kId, "9204"), 1);
    EXPECT_GE(sim_.requestCount(kId, "9201"), 1);
    EXPECT_EQ(sim_.requestCount(kId, "9202"), 0) << "no link is waited for after a failed apply";

    std::vector<std::string> args = c.args;
    args.emplace_back("--json");
    result = Run(args);
    EXPECT_EQ(result.code, kExitNoAnswer);
    EXPECT_EQ(json::parse(result.out)["written"], json::array({c.group}));
  }
}

TEST_F(CliSetupTest, linkThatNeverComesUpIsReportedAfterTheWizardsQuestions) {
  Add(kId, "Office").faults.linkNeverUp = true;
  Start();
  const CliResult result = Run({"set-wireless", kId, "--ssid", "CafeGuest", "--security", "none"});
  EXPECT_EQ(result.code, kExitNoLink);
  EXPECT_NE(result.err.find("The Print Server cannot connect to your wireless network."),
            std::string::npos)
      << result.err;
  EXPECT_EQ(result.err.find("Do you want to continue"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("(already written: wireless settings)"), std::string::npos);
  EXPECT_EQ(sim_.requestCount(kId, "9202"), 25);
  EXPECT_EQ(sim_.setting(kId, "7000"), "CafeGuest");
  EXPECT_EQ(sim_.requestCount(kId, "9206"), 0);
}

TEST_F(CliSetupTest, progressLineOnATerminalSaysWhichStepTheSaveIsAt) {
  Add(kId, "Office").faults.linkNeverUp = true;
  Start();
  // At this scale the 25 link questions take about three seconds.
  const std::vector<std::string> args = {
      "skyvale-cli", "set-wireless", kId, "--ssid", "CafeGuest", "--security", "none", "--port",
      std::to_string(sim_.port()), "--broadcast", "127.0.0.1", "--local-address", "127.0.0.1",
      "--timing-scale", "0.05"};
  std::vector<const char*> argv;
  for (const auto& arg : args) argv.push_back(arg.c_str());
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  CliIo io{in, out, err};
  io.errIsTerminal = true;
  io.host = &host_;
  EXPECT_EQ(RunCli(static_cast<int>(argv.size()), argv.data(), io), kExitNoLink);
  const std::string text = err.str();
  EXPECT_NE(text.find("\rWaiting for the wireless link ("), std::string::npos) << text;
  EXPECT_NE(text.find(" of 25)..."), std::string::npos) << text;
  // The error stands on a line of its own, after the progress line was blanked.
  const auto error = text.find("skyvale-cli: ");
  ASSERT_NE(error, std::string::npos) << text;
  ASSERT_GT(error, 0u);
  EXPECT_EQ(text[error - 1], '\r');
  EXPECT_EQ(out.str(), "");
}

TEST_F(CliSetupTest, noDhcpServerEndsSetWirelessWithTheAddressPagesMessage) {
  Add(kId, "Office").faults.noDhcpServer = true;
  Start();
  const CliResult result = Run({"set-wireless", kId, "--ssid", "CafeGuest", "--security", "none"});
  EXPECT_EQ(result.code, kExitNoAddress);
  EXPECT_NE(result.err.find("did not detect a DHCP server"), std::string::npos) << result.err;
  EXPECT_EQ(sim_.requestCount(kId, "9206"), 4);
}

TEST_F(CliSetupTest, setupWithoutDhcpServerStopsUnlessAnAddressIsGiven) {
  // Keeping DHCP does not make a print server without an address set up.
  Add(kId, "Office").faults.noDhcpServer = true;
  Start();
  for (const char* dhcp : {"on", "off"}) {
    SCOPED_TRACE(dhcp);
    sim_.clearRecords();
    const CliResult result = Run({"setup", kId, "--region", "Europe", "--ssid", "CafeGuest",
                                  "--security", "none", "--dhcp", dhcp, "--json"});
    EXPECT_EQ(result.code, kExitNoAddress) << result.err;
    const json report = json::parse(result.out);
    EXPECT_EQ(report["written"], json::array({"wireless"}));
    EXPECT_EQ(report["messageId"], 132);
    EXPECT_EQ(Payloads(kId, "9204").size(), 1u);
  }
}

TEST_F(CliSetupTest, setupWithoutDhcpServerGoesOnWithTheAddressGiven) {
  Add(kId, "Office").faults.noDhcpServer = true;
  Start();
  const CliResult result =
      Run({"setup", kId, "--region", "Europe", "--ssid", "CafeGuest", "--security", "none",
           "--address", "192.168.1.50", "--name", "Kitchen"});
  ASSERT_EQ(result.code, kExitOk) << result.err;
  const auto writes = Payloads(kId, "9204");
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[1], "9204:0001 :Kitchen\n4000 :192.168.1.50\n4001 :192.168.0.1\n"
                       "4002 :255.255.255.0\n4020 :Disable\n");
  EXPECT_EQ(host_.CallCount("PingAddress 192.168.1.50"), 1);
}

TEST_F(CliSetupTest, setAddressChecksThenWritesTheAddressGroup) {
  Add(kId, "Office");
  Start();
  const CliResult result =
      Run({"set-address", kId, "--address", "192.168.1.50", "--mask", "255.255.255.0",
           "--name", "Kitchen", "--json"});
  ASSERT_EQ(result.code, kExitOk) << result.err;
  EXPECT_EQ(Payloads(kId, "9204"),
            std::vector<std::string>{"9204:0001 :Kitchen\n4000 :192.168.1.50\n"
                                     "4001 :192.168.0.1\n4002 :255.255.255.0\n4020 :Disable\n"});
  const json report = json::parse(result.out);
  EXPECT_EQ(report["written"], json::array({"address"}));
  EXPECT_EQ(report["address"], "192.168.1.50");
  EXPECT_EQ(sim_.setting(kId, "4020"), "Disable");
}

struct CheckCase {
  const char* name;
  bool adapterFixed;
  const char* address;
  bool answers;  // another host answers a ping there
  int code;
  int messageId;
};

class CliAddressChecks : public CliSetupTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(CliAddressChecks, shouldRefuseAsTheVerificationPageDoesAndWriteNothing) {
  const CheckCase& c = GetParam();
  Add(kId, "Office");
  Start();
  hostnet::AdapterInfo pc{"eth0", !c.adapterFixed, "192.168.1.10", "255.255.255.0"};
  host_.SetAdapters({pc});
  if (c.answers) host_.SetPingResult(c.address, hostnet::PingResult::Reply);
  const CliResult result = Run({"set-address", kId, "--address", c.address, "--json"});
  EXPECT_EQ(result.code, c.code) << result.err;
  EXPECT_EQ(json::parse(result.out)["messageId"], c.messageId);
  EXPECT_NE(result.err.find(c.address), std::string::npos) << result.err;
  EXPECT_EQ(sim_.requestCount(kId, "9204"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliAddressChecks,
    ::testing::Values(CheckCase{"taken", false, "192.168.1.20", true, kExitAddressInUse, 126},
                      CheckCase{"otherNetworkAllDhcp", false, "10.0.0.5", false, kExitOtherNetwork,
                                126},
                      CheckCase{"otherNetworkFixedAdapter", true, "10.0.0.5", false,
                                kExitOtherNetwork, 131}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliSetupTest, addressInUseIsFoundByTheRealPing) {
  // Every 127.x address answers on this machine; the PC's network is made
  // 127.0.0.0/8 so that the address passes the network check first.
  if (hostnet::LinuxHostNetwork().PingAddress("127.0.0.2") == hostnet::PingResult::CannotOpen)
    GTEST_SKIP() << "no ICMP socket can be opened here";
  Add(kId, "Office");
  Start();
  hostnet::LinuxHostNetworkOptions options;
  options.readInterfaces = [](std::vector<hostnet::InterfaceAddress>& out, std::string&) {
    out = {{"lo", "127.0.0.1", "255.0.0.0"}};
    return true;
  };
  hostnet::LinuxHostNetwork loopbackPc(options);
  const CliResult result =
      Run({"set-address", kId, "--address", "127.0.0.2", "--mask", "255.0.0.0"}, "", &loopbackPc);
  EXPECT_EQ(result.code, kExitAddressInUse) << result.err;
  EXPECT_NE(result.err.find("another host answers at 127.0.0.2"), std::string::npos);
  EXPECT_EQ(sim_.requestCount(kId, "9204"), 0);
}

TEST_F(CliSetupTest, dryRunSendsNoWriteAndMasksTheSecrets) {
  Add(kId, "Office");
  Start();
  const CliResult result =
      Run({"setup", kId, "--region", "Japan", "--ssid", "HomeNet", "--security", "wpa-psk",
           "--address", "192.168.1.50", "--dry-run"},
          "home-passphrase\n");
  ASSERT_EQ(result.code, kExitOk) << result.err;
  EXPECT_EQ(result.out,
            "GP1A2B3C (Office): dry run, nothing written; would send:\n"
            "  9204:7000 :HomeNet\\n7001 :61\\n7003 :2\\n7004 :32\\n7005 :0\\n7006 :\\n7007 :\\n"
            "7008 :\\n7009 :\\n7012 :1\\n7018 :0\\n7019 :***\\n7022 :0\\n\n"
            "  9201:\\r\\n\n"
            "  9204:0001 :Office\\n4000 :192.168.1.50\\n4001 :192.168.0.1\\n4002 :255.255.255.0\\n"
            "4020 :Disable\\n\n"
            "  9201:\\r\\n\n"
            "  then 9202:\\r\\n until \"connect ready\", at most 25 times\n"
            "  then up to 4 passes of 9107:\\r\\n, 9206:\\r\\n and 9100:\\r\\n until the print "
            "server has an address\n");
  EXPECT_EQ(result.out.find("home-passphrase"), std::string::npos);
  EXPECT_EQ(result.err.find("home-passphrase"), std::string::npos);
  // Only the search and the settings read reached the print server.
  for (const auto& [command, count] : sim_.requestCounts(kId))
    EXPECT_TRUE(command == "9007" || command == "9100") << command << " x" << count;
}

TEST_F(CliSetupTest, setupFromAConfigFileReportsEachServer) {
  Add(kId, "Office");
  Add("GP00FFEE", "Den");
  Add("GP7F0009", "Shed").faults.refuseWrites = true;
  Start();
  const auto dir = std::filesystem::temp_directory_path() /
                   ("skyvale-cli-setup-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "home.secret") << "home-passphrase\n";
  std::ofstream(dir / "setup.json") << R"({
    "region": "Japan", "ssid": "HomeNet", "security": "wpa-psk", "secretFile": "home.secret",
    "servers": [
      {"server": "GP1A2B3C", "address": "192.168.1.50", "name": "Kitchen"},
      {"server": "Den"},
      {"server": "GP7F0009"}
    ]})";
  const CliResult result = Run({"setup", "--config", (dir / "setup.json").string(), "--json"});
  std::filesystem::remove_all(dir);

  EXPECT_EQ(result.code, kExitNoAnswer) << result.err;
  const json servers = json::parse(result.out)["servers"];
  ASSERT_EQ(servers.size(), 3u);
  EXPECT_EQ(servers[0]["server"]["identifier"], kId);
  EXPECT_EQ(servers[0]["result"], "ok");
  EXPECT_EQ(servers[0]["written"], json::array({"wireless", "address"}));
  EXPECT_EQ(servers[0]["address"], "192.168.1.50");
  // No address given: the one it obtained is kept, fixed, as the wizard does.
  EXPECT_EQ(servers[1]["result"], "ok");
  EXPECT_EQ(servers[1]["address"], "192.168.1.120");
  EXPECT_EQ(servers[2]["result"], "failed");
  EXPECT_EQ(servers[2]["exitCode"], kExitNoAnswer);
  EXPECT_EQ(servers[2]["written"], json::array());

  const std::string wireless =
      WirelessRequest("HomeNet", "61", "2", "32", "0", kNoKeys, "1", "home-passphrase");
  EXPECT_EQ(Payloads(kId, "9204"),
            (std::vector<std::string>{wireless,
                                      "9204:0001 :Kitchen\n4000 :192.168.1.50\n4001 :192.168.0.1\n"
                                      "4002 :255.255.255.0\n4020 :Disable\n"}));
  EXPECT_EQ(Payloads("GP00FFEE", "9204"),
            (std::vector<std::string>{wireless,
                                      "9204:0001 :Den\n4000 :192.168.1.120\n4001 :192.168.0.1\n"
                                      "4002 :255.255.255.0\n4020 :Disable\n"}));
  EXPECT_EQ(sim_.setting("GP00FFEE", "4020"), "Disable");
  EXPECT_EQ(result.out.find("home-passphrase"), std::string::npos);
  // One line on stderr, for the print server that failed.
  EXPECT_EQ(clitest::LineCount(result.err), 1) << result.err;
  EXPECT_NE(result.err.find("GP7F0009 (Shed)"), std::string::npos) << result.err;
}

TEST_F(CliSetupTest, secretsComeFromAFileWhenOneIsNamed) {
  Add(kId, "Office");
  Start();
  const auto file = std::filesystem::temp_directory_path() /
                    ("skyvale-cli-keys-" + std::to_string(::getpid()));
  std::ofstream(file) << kSecretKey64 << "\r\n";
  const CliResult result = Run({"set-wireless", kId, "--ssid", "OldLink", "--security", "wep64",
                                "--secret-file", file.string()},
                               "ignored-standard-input\n");
  std::filesystem::remove(file);
  ASSERT_EQ(result.code, kExitOk) << result.err;
  EXPECT_EQ(Payloads(kId, "9204"),
            std::vector<std::string>{WirelessRequest("OldLink", "10", "1", "5", "0",
                                                     {kSecretKey64, "", "", ""}, "1", "")});
}

}  // namespace
}  // namespace cli
