// skyvale-cli end to end against the test print server on 127.0.0.1, run in
// this process: what it prints, as a table and as JSON, and its exit codes.
#include <deque>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/exit_codes.h"
#include "cli/run.h"
#include "cli_runner.h"
#include "qvrsim/qvrsim.h"

namespace cli {
namespace {

using clitest::CliResult;
using clitest::LineCount;
using nlohmann::json;

constexpr double kScale = 0.02;

class CliLoopbackTest : public ::testing::Test {
 protected:
  void SetUp() override { sim_.setTimingScale(kScale); }

  void Start() {
    std::string error;
    ASSERT_TRUE(sim_.start(&error)) << error;
  }

  qvrsim::DeviceSetup& Add(const std::string& id, const std::string& name) {
    devices_.push_back(qvrsim::DeviceSetup::make(id, name));
    return devices_.back();
  }

  // Adds the devices described so far and starts the simulator.
  void StartWithDevices() {
    for (auto& device : devices_) ASSERT_TRUE(sim_.addDevice(device)) << device.identifier;
    Start();
  }

  // skyvale-cli with the given arguments, talking to the simulator only.
  CliResult Run(std::vector<std::string> args) { return RunAt(std::move(args), kScale); }
  CliResult RunAt(std::vector<std::string> args, double scale) {
    for (const char* option : {"--port", "--broadcast", "--local-address", "--timing-scale"}) {
      args.push_back(option);
      if (std::string(option) == "--port") args.push_back(std::to_string(sim_.port()));
      if (std::string(option) == "--broadcast") args.push_back("127.0.0.1");
      if (std::string(option) == "--local-address") args.push_back("127.0.0.1");
      if (std::string(option) == "--timing-scale") args.push_back(std::to_string(scale));
    }
    return clitest::RunInProcess(args);
  }

  static json ParseOk(const CliResult& result) {
    EXPECT_EQ(result.code, kExitOk) << result.err;
    return json::parse(result.out);
  }

  static void ExpectOneErrorLine(const CliResult& result, int code) {
    EXPECT_EQ(result.code, code) << result.err;
    EXPECT_EQ(LineCount(result.err), 1) << result.err;
    EXPECT_EQ(result.err.rfind("skyvale-cli: ", 0), 0u) << result.err;
  }

  qvrsim::Simulator sim_;
  std::deque<qvrsim::DeviceSetup> devices_;  // references to its elements stay valid
};

TEST_F(CliLoopbackTest, discoverListsEveryServerAsTheWizardShowsIt) {
  Add("GP1a2b3c", "Office");
  Add("GP00FFEE", "Den");
  StartWithDevices();

  const auto table = Run({"discover"});
  ASSERT_EQ(table.code, kExitOk) << table.err;
  EXPECT_EQ(table.out,
            "Name    MAC Address   IP Address  Identifier\n"
            "Den     0A4D7100FFEE  127.0.0.1   GP00FFEE\n"
            "Office  0A4D711A2B3C  127.0.0.1   GP1a2b3c\n");

  const json list = ParseOk(Run({"discover", "--json"}));
  EXPECT_EQ(list, json::parse(R"([
    {"name": "Den", "mac": "0A4D7100FFEE", "address": "127.0.0.1", "identifier": "GP00FFEE"},
    {"name": "Office", "mac": "0A4D711A2B3C", "address": "127.0.0.1", "identifier": "GP1a2b3c"}
  ])"));
}

TEST_F(CliLoopbackTest, discoverWithNoServerGivesAnEmptyList) {
  Start();
  EXPECT_EQ(ParseOk(Run({"discover", "--json"})), json::array());
  const auto table = Run({"discover"});
  EXPECT_EQ(table.code, kExitOk);
  EXPECT_EQ(table.out, "Name  MAC Address  IP Address  Identifier\n");
  EXPECT_EQ(table.err, "No print server answered the search.\n");
}

TEST_F(CliLoopbackTest, showGivesEverySettingByNameWithItsKey) {
  auto& device = Add("GP1A2B3C", "Office");
  device.settings["4000"] = "192.168.1.37";
  device.settings["4020"] = "Disable";
  device.settings["7000"] = "HomeNet";
  device.settings["7001"] = "30";
  device.settings["7003"] = "2";
  device.settings["7004"] = "32";
  StartWithDevices();

  const json shown = ParseOk(Run({"show", "GP1A2B3C", "--json"}));
  EXPECT_EQ(shown["server"]["identifier"], "GP1A2B3C");
  EXPECT_EQ(shown["server"]["mac"], "0A4D711A2B3C");
  const json& settings = shown["settings"];
  EXPECT_EQ(settings.size(), 24u);
  EXPECT_EQ(settings["serverName"], json({{"key", "0001"}, {"label", "Print server name"},
                                          {"value", "Office"}}));
  EXPECT_EQ(settings["ipAddress"]["value"], "192.168.1.37");
  EXPECT_EQ(settings["dhcpEnabled"]["value"], false);
  EXPECT_EQ(settings["ssid"]["key"], "7000");
  EXPECT_EQ(settings["ssid"]["value"], "HomeNet");
  EXPECT_EQ(settings["securityMode"]["value"], 2);
  EXPECT_EQ(settings["keyLength"]["value"], 32);
  EXPECT_EQ(settings["wpaType"]["value"], 0);

  const auto table = Run({"show", "Office"});
  ASSERT_EQ(table.code, kExitOk) << table.err;
  EXPECT_NE(table.out.find("7000  Wireless network (SSID)  HomeNet\n"), std::string::npos)
      << table.out;
  EXPECT_NE(table.out.find("7001  Region                   30 (Europe)\n"), std::string::npos);
  EXPECT_NE(table.out.find("4020  DHCP                     Disable\n"), std::string::npos);
}

TEST_F(CliLoopbackTest, showMasksTheKeysAndPassphraseUnlessAsked) {
  auto& device = Add("GP1A2B3C", "Office");
  device.settings["7006"] = "0123456789";
  device.settings["7009"] = "abcdefabcdefabcdefabcdefab";
  device.settings["7019"] = "correct horse";
  StartWithDevices();

  for (const bool asJson : {false, true}) {
    std::vector<std::string> args = {"show", "GP1A2B3C"};
    if (asJson) args.push_back("--json");
    const auto masked = Run(args);
    ASSERT_EQ(masked.code, kExitOk) << masked.err;
    for (const char* secret : {"0123456789", "abcdefabcdef", "correct horse"}) {
      EXPECT_EQ(masked.out.find(secret), std::string::npos) << secret;
      EXPECT_EQ(masked.err.find(secret), std::string::npos) << secret;
    }
    EXPECT_NE(masked.out.find("***"), std::string::npos);
  }

  const json shown = ParseOk(Run({"show", "GP1A2B3C", "--json", "--show-secrets"}));
  EXPECT_EQ(shown["settings"]["wepKey1"]["value"], "0123456789");
  EXPECT_EQ(shown["settings"]["wepKey4"]["value"], "abcdefabcdefabcdefabcdefab");
  EXPECT_EQ(shown["settings"]["wpaPassphrase"]["value"], "correct horse");
}

TEST_F(CliLoopbackTest, serverIsNamedByIdentifierMacAddressOrName) {
  Add("GP1A2B3C", "Office");
  Add("GP00FFEE", "Den");
  StartWithDevices();
  for (const char* query : {"GP00FFEE", "gp00ffee", "0A4D7100FFEE", "0a-4d-71-00-ff-ee", "Den",
                            "den"}) {
    const json shown = ParseOk(Run({"show", query, "--json"}));
    EXPECT_EQ(shown["server"]["identifier"], "GP00FFEE") << query;
    EXPECT_EQ(shown["settings"]["serverName"]["value"], "Den") << query;
  }
}

TEST_F(CliLoopbackTest, serverIsNamedByItsIpAddressWhenItIsTheOnlyOne) {
  Add("GP1A2B3C", "Office");
  StartWithDevices();
  EXPECT_EQ(ParseOk(Run({"show", "127.0.0.1", "--json"}))["server"]["identifier"], "GP1A2B3C");
}

TEST_F(CliLoopbackTest, addressSharedByTwoServersIsAmbiguous) {
  Add("GP1A2B3C", "Office");
  Add("GP00FFEE", "Den");
  StartWithDevices();
  const auto result = Run({"show", "127.0.0.1"});
  ExpectOneErrorLine(result, kExitAmbiguous);
  EXPECT_NE(result.err.find("GP00FFEE, GP1A2B3C"), std::string::npos) << result.err;
  EXPECT_EQ(result.out, "");
}

TEST_F(CliLoopbackTest, unknownServerExitsWithNotFoundForEveryCommand) {
  Add("GP1A2B3C", "Office");
  StartWithDevices();
  for (const char* command : {"show", "survey", "printers"}) {
    const auto result = Run({command, "Kitchen", "--json"});
    ExpectOneErrorLine(result, kExitNotFound);
    EXPECT_NE(result.err.find("'Kitchen'"), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "") << command;
  }
  // Nothing but the search was sent.
  const auto counts = sim_.requestCounts("GP1A2B3C");
  for (const auto& [command, count] : counts) {
    EXPECT_EQ(command, "9007") << command << " x" << count;
  }
}

TEST_F(CliLoopbackTest, searchEndsAtTheAnswerOfAServerNamedByIdentifierOrMacAddress) {
  // A name or an address may fit several servers, so only the full search
  // (three requests, then twelve seconds of quiet) can tell; an identifier
  // or a MAC address fits one, and the search ends when it answers. Those
  // run at real timing: the second request would go out a second later.
  struct Case {
    const char* query;
    double scale;
    int code;
    int requests;  // discovery requests Office received
  };
  Add("GP1A2B3C", "Office");
  Add("GP00FFEE", "Den");
  StartWithDevices();
  for (const Case c : {Case{"GP1A2B3C", 1.0, kExitOk, 1}, Case{"gp1a2b3c", 1.0, kExitOk, 1},
                       Case{"0a-4d-71-1a-2b-3c", 1.0, kExitOk, 1},
                       Case{"Office", kScale, kExitOk, 3},
                       Case{"GP999999", kScale, kExitNotFound, 3}}) {
    SCOPED_TRACE(c.query);
    sim_.clearRecords();
    const auto result = RunAt({"show", c.query, "--json"}, c.scale);
    EXPECT_EQ(result.code, c.code) << result.err;
    if (c.code == kExitOk) {
      EXPECT_EQ(json::parse(result.out)["settings"]["serverName"]["value"], "Office");
    }
    EXPECT_EQ(sim_.requestCount("GP1A2B3C", "9007"), c.requests);
  }
}

TEST_F(CliLoopbackTest, serverThatDoesNotAnswerDiscoveryIsNotFound) {
  Add("GP1A2B3C", "Office").faults.silentDiscovery = true;
  StartWithDevices();
  ExpectOneErrorLine(Run({"show", "GP1A2B3C"}), kExitNotFound);
}

struct FaultCase {
  const char* name;
  std::vector<std::string> args;
  std::set<std::string> commands;  // the requests the fault applies to
  bool silent;
  std::uint8_t status;
  int code;
};

class CliFaultTest : public CliLoopbackTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(CliFaultTest, shouldExitWithTheCodeThatSaysWhatFailed) {
  const FaultCase& c = GetParam();
  auto& device = Add("GP1A2B3C", "Office");
  device.survey = {{"HomeNet", "0013F7A1B2C4", "6", "0", "2", "82", ""}};
  device.printers[0] = {true, "HP LaserJet 1020", '0', "Ready"};
  device.faults.commands = c.commands;
  device.faults.silent = c.silent;
  device.faults.status = c.status;
  StartWithDevices();
  std::vector<std::string> args = c.args;
  args.push_back("GP1A2B3C");
  const auto result = Run(args);
  ExpectOneErrorLine(result, c.code);
  EXPECT_NE(result.err.find("GP1A2B3C"), std::string::npos) << result.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliFaultTest,
    ::testing::Values(
        FaultCase{"showSilent", {"show"}, {}, true, 0, kExitNoAnswer},
        FaultCase{"showErrorStatus", {"show"}, {"9100"}, false, 1, kExitNoAnswer},
        FaultCase{"surveyStartSilent", {"survey"}, {"9107"}, true, 0, kExitNoAnswer},
        FaultCase{"surveyReadSilent", {"survey", "--json"}, {"9100"}, true, 0, kExitNoAnswer},
        FaultCase{"printerStatusSilent", {"printers"}, {"9020"}, true, 0, kExitNoAnswer},
        FaultCase{"printerModelSilent", {"printers"}, {"9500"}, true, 0, kExitNoAnswer}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliLoopbackTest, undecodableSettingsReplyExitsWithBadReply) {
  Add("GP1A2B3C", "Office");
  StartWithDevices();
  // A value that ends its line early and starts a line with a broken key.
  ASSERT_TRUE(sim_.setSetting("GP1A2B3C", "7020", "x\r\n12ab"));
  for (const char* command : {"show", "survey"}) {
    const auto result = Run({command, "GP1A2B3C"});
    ExpectOneErrorLine(result, kExitBadReply);
    EXPECT_EQ(result.out, "");
  }
}

TEST_F(CliLoopbackTest, surveyListsNetworksStrongestFirstAsTheWizardDoes) {
  auto& device = Add("GP1A2B3C", "Office");
  device.survey = {
      {"Nine", "00904c5e6f70", "11", "0", "0", "9", ""},
      {"Hundred", "0013F7A1B2C4", "6", "0", "2", "100", ""},
      {"EightyFive", "000FB5123456", "1", "0", "1", "85", ""},
      {"Odd", "000FB5ABCDEF", "3", "0", "7", "47", ""},
  };
  StartWithDevices();

  const auto table = Run({"survey", "Office"});
  ASSERT_EQ(table.code, kExitOk) << table.err;
  EXPECT_EQ(table.out,
            "SSID        Mac Address        Channel  Signal  Security\n"
            "Hundred     00-13-F7-A1-B2-C4  6        100%    WPA-PSK\n"
            "EightyFive  00-0F-B5-12-34-56  1        85%     WEP\n"
            "Odd         00-0F-B5-AB-CD-EF  3        47%     None\n"
            "Nine        00-90-4C-5E-6F-70  11       9%      None\n");
  // One survey and one read were enough.
  EXPECT_EQ(sim_.requestCount("GP1A2B3C", "9107"), 1);
  EXPECT_EQ(sim_.requestCount("GP1A2B3C", "9100"), 1);

  const json list = ParseOk(Run({"survey", "Office", "--json"}));
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0], json({{"ssid", "Hundred"},
                           {"mac", "00-13-F7-A1-B2-C4"},
                           {"channel", "6"},
                           {"signal", 100},
                           {"security", "WPA-PSK"}}));
  EXPECT_EQ(list[3]["signal"], 9);
}

TEST_F(CliLoopbackTest, surveyThatFindsNothingTriesThreeTimes) {
  Add("GP1A2B3C", "Office");
  StartWithDevices();
  EXPECT_EQ(ParseOk(Run({"survey", "GP1A2B3C", "--json"})), json::array());
  EXPECT_EQ(sim_.requestCount("GP1A2B3C", "9107"), 3);
  EXPECT_EQ(sim_.requestCount("GP1A2B3C", "9100"), 3);
}

TEST_F(CliLoopbackTest, printersShowsModelAndStatusOfBothPorts) {
  auto& device = Add("GP1A2B3C", "Office");
  device.printers[0] = {true, "HP LaserJet 1020", '0', "Ready"};
  device.printers[1] = {true, "Canon PIXMA iP4200", '0', "Paper Out"};
  StartWithDevices();

  const auto table = Run({"printers", "GP1A2B3C"});
  ASSERT_EQ(table.code, kExitOk) << table.err;
  EXPECT_EQ(table.out,
            "Port  Model               Status\n"
            "LPT1  HP LaserJet 1020    Ready\n"
            "LPT2  Canon PIXMA iP4200  Paper Out\n");

  const json list = ParseOk(Run({"printers", "GP1A2B3C", "--json"}));
  EXPECT_EQ(list, json::parse(R"([
    {"port": 1, "name": "LPT1", "model": "HP LaserJet 1020", "status": "Ready", "error": null},
    {"port": 2, "name": "LPT2", "model": "Canon PIXMA iP4200", "status": "Paper Out",
     "error": null}
  ])"));
  EXPECT_EQ(sim_.requestCount("GP1A2B3C", "9020"), 2);
  EXPECT_EQ(sim_.requestCount("GP1A2B3C", "9500"), 4);
}

TEST_F(CliLoopbackTest, printersShowsAnEmptyPortWithoutAModel) {
  auto& device = Add("GP1A2B3C", "Office");
  device.printers[0] = {true, "HP LaserJet 1020", '0', "Ready"};
  device.printers[1] = {false, "", '0', "No Printer"};
  StartWithDevices();

  const auto table = Run({"printers", "GP1A2B3C"});
  ASSERT_EQ(table.code, kExitOk) << table.err;
  EXPECT_EQ(table.out,
            "Port  Model             Status\n"
            "LPT1  HP LaserJet 1020  Ready\n"
            "LPT2  -                 No Printer\n");

  const json list = ParseOk(Run({"printers", "GP1A2B3C", "--json"}));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1]["model"], "");
  EXPECT_EQ(list[1]["status"], "No Printer");
  EXPECT_TRUE(list[1]["error"].is_null());
}

TEST_F(CliLoopbackTest, printerErrorOnOnePortStillListsBothAndSaysSo) {
  auto& device = Add("GP1A2B3C", "Office");
  device.printers[0] = {true, "HP LaserJet 1020", '0', "Ready"};
  device.printers[1] = {true, "Canon PIXMA iP4200", '2', "Offline"};
  StartWithDevices();

  const auto result = Run({"printers", "GP1A2B3C", "--json"});
  ExpectOneErrorLine(result, kExitPrinterError);
  EXPECT_NE(result.err.find("LPT2"), std::string::npos) << result.err;
  const json list = json::parse(result.out);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["model"], "HP LaserJet 1020");
  EXPECT_EQ(list[1]["model"], "");
  EXPECT_EQ(list[1]["status"], "Offline");
  EXPECT_EQ(list[1]["error"], "printer error 2");
}

TEST_F(CliLoopbackTest, longWaitShowsProgressOnATerminalAndErasesItBeforeTheError) {
  Add("GP1A2B3C", "Office").faults.silent = true;
  StartWithDevices();
  // At this scale the unanswered request is given up after about 2 s.
  const std::vector<std::string> args = {
      "skyvale-cli", "show", "GP1A2B3C", "--port", std::to_string(sim_.port()),
      "--broadcast", "127.0.0.1", "--local-address", "127.0.0.1", "--timing-scale", "0.05"};
  std::vector<const char*> argv;
  for (const auto& arg : args) argv.push_back(arg.c_str());
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  CliIo io{in, out, err};
  io.errIsTerminal = true;
  EXPECT_EQ(RunCli(static_cast<int>(argv.size()), argv.data(), io), kExitNoAnswer);

  const std::string text = err.str();
  EXPECT_NE(text.find("\rReading the settings... "), std::string::npos) << text;
  // The error stands on a line of its own, after the progress line was blanked.
  const auto error = text.find("skyvale-cli: ");
  ASSERT_NE(error, std::string::npos) << text;
  ASSERT_GT(error, 0u);
  EXPECT_EQ(text[error - 1], '\r');
  EXPECT_EQ(text.find('\n'), text.size() - 1);
  EXPECT_EQ(out.str(), "");
}

TEST_F(CliLoopbackTest, namesFromTheNetworkCannotControlTheTerminal) {
  Add("GP1A2B3C", "\x1b]0;pwned\x07Office");
  StartWithDevices();
  const auto table = Run({"discover"});
  ASSERT_EQ(table.code, kExitOk) << table.err;
  EXPECT_EQ(table.out.find('\x1b'), std::string::npos);
  EXPECT_NE(table.out.find("\\x1B]0;pwned\\x07Office"), std::string::npos) << table.out;
  // JSON keeps the name intact, escaped by JSON's own rules.
  EXPECT_EQ(ParseOk(Run({"discover", "--json"}))[0]["name"], "\x1b]0;pwned\x07Office");
}

}  // namespace
}  // namespace cli
