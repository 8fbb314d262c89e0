// Simulated print servers described in JSON.
#include "qvrsim/config.h"

#include <gtest/gtest.h>

namespace qvrsim {
namespace {

using namespace std::chrono_literals;

TEST(ParseConfig, shouldReadEveryPartOfADevice) {
  const std::string text = R"({
    "bind": "0.0.0.0", "port": 0, "timingScale": 0.5,
    "devices": [{
      "identifier": "GP0A1B2C", "name": "Lab",
      "settings": {"4000": "10.1.2.3", "7001": 30},
      "survey": [{"ssid": "Lab", "mac": "0011223344AA", "security": "2", "key": "pass phrase"}],
      "printers": [{"present": true, "model": "Laser", "statusDigit": "1", "statusText": "Busy",
                    "manufacturer": "Acme", "commandSet": "PJL,PCL"}],
      "dhcp": {"serverAnswers": false, "offeredAddress": "10.1.2.50", "delayMs": 10},
      "surveyTimeMs": 100, "joinTimeMs": 200, "replyDatagramPayload": 64, "datagramGapMs": 5,
      "faults": {"status": 2, "commands": ["9100"], "faultyReplies": 1,
                 "discoveryAnswers": 3, "discoveryFault": "truncated", "delayMs": 7},
      "address": "127.0.0.5",
      "print": {"rawTcp": true, "lpd": false, "rawPortBase": 0, "lpdPort": 5515}
    }]})";
  SimConfig config;
  std::string error;
  ASSERT_TRUE(ParseConfig(text, &config, &error)) << error;
  EXPECT_EQ(config.bind, "0.0.0.0");
  EXPECT_EQ(config.port, 0);
  EXPECT_EQ(config.timingScale, 0.5);
  ASSERT_EQ(config.devices.size(), 1u);
  const DeviceSetup& d = config.devices[0];
  EXPECT_EQ(d.identifier, "GP0A1B2C");
  EXPECT_EQ(d.name, "Lab");
  EXPECT_EQ(d.settings.at("4000"), "10.1.2.3");
  EXPECT_EQ(d.settings.at("7001"), "30");
  EXPECT_EQ(d.settings.at("4020"), "Enable") << "unnamed keys keep their defaults";
  ASSERT_EQ(d.survey.size(), 1u);
  EXPECT_EQ(d.survey[0].key, "pass phrase");
  EXPECT_EQ(d.survey[0].channel, "6");
  EXPECT_TRUE(d.printers[0].present);
  EXPECT_EQ(d.printers[0].statusDigit, '1');
  EXPECT_EQ(d.printers[0].statusText, "Busy");
  EXPECT_EQ(d.printers[0].manufacturer, "Acme");
  EXPECT_EQ(d.printers[0].commandSet, "PJL,PCL");
  EXPECT_FALSE(d.printers[1].present);
  EXPECT_FALSE(d.dhcp.serverAnswers);
  EXPECT_EQ(d.dhcp.offeredAddress, "10.1.2.50");
  EXPECT_EQ(d.dhcp.delay, 10ms);
  EXPECT_EQ(d.surveyTime, 100ms);
  EXPECT_EQ(d.joinTime, 200ms);
  EXPECT_EQ(d.replyDatagramPayload, 64u);
  EXPECT_EQ(d.datagramGap, 5ms);
  EXPECT_EQ(d.faults.status, 2);
  EXPECT_EQ(d.faults.commands, std::set<std::string>{"9100"});
  EXPECT_EQ(d.faults.faultyReplies, 1);
  EXPECT_EQ(d.faults.discoveryAnswers, 3);
  EXPECT_EQ(d.faults.discoveryFault, DiscoveryFault::Truncated);
  EXPECT_EQ(d.faults.delay, 7ms);
  EXPECT_EQ(d.ownAddress, "127.0.0.5");
  EXPECT_TRUE(d.print.rawTcp);
  EXPECT_FALSE(d.print.lpd);
  EXPECT_EQ(d.print.rawPortBase, 0);
  EXPECT_EQ(d.print.lpdPort, 5515);
}

struct BadConfig {
  const char* name;
  const char* json;
  const char* mentions;  // the error names the offending member
};

void PrintTo(const BadConfig& c, std::ostream* os) { *os << c.name; }

class ParseConfigRefuses : public ::testing::TestWithParam<BadConfig> {};

TEST_P(ParseConfigRefuses, shouldSayWhatIsWrong) {
  SimConfig config;
  config.port = 77;
  std::string error;
  EXPECT_FALSE(ParseConfig(GetParam().json, &config, &error));
  EXPECT_NE(error.find(GetParam().mentions), std::string::npos) << error;
  EXPECT_EQ(config.port, 77) << "output untouched on failure";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseConfigRefuses,
    ::testing::Values(
        BadConfig{"notJson", "{", "not valid JSON"},
        BadConfig{"unknownTopMember", R"({"devicez": []})", "config.devicez"},
        BadConfig{"badIdentifier", R"({"devices": [{"identifier": "GQ123456"}]})",
                  "devices[0].identifier"},
        BadConfig{"missingIdentifier", R"({"devices": [{"name": "x"}]})", "identifier"},
        BadConfig{"twice",
                  R"({"devices": [{"identifier": "GP000001"}, {"identifier": "GP000001"}]})",
                  "devices[1].identifier"},
        BadConfig{"sameFirstEightBytes",
                  R"({"devices": [{"identifier": "GP00000101"}, {"identifier": "GP000001"}]})",
                  "devices[1].identifier"},
        BadConfig{"identifierTooLong",
                  R"({"devices": [{"identifier": "GP0123456789ABCDEF012"}]})",
                  "devices[0].identifier"},
        BadConfig{"misspeltFault", R"({"devices": [{"identifier": "GP000001",
                                      "faults": {"silnet": true}}]})",
                  "faults.silnet"},
        BadConfig{"statusOutOfRange", R"({"devices": [{"identifier": "GP000001",
                                         "faults": {"status": 256}}]})",
                  "faults.status"},
        BadConfig{"badDigit", R"({"devices": [{"identifier": "GP000001",
                                 "printers": [{"statusDigit": "7"}]}]})",
                  "statusDigit"},
        BadConfig{"badSettingKey", R"({"devices": [{"identifier": "GP000001",
                                      "settings": {"700": "x"}}]})",
                  "settings.700"},
        BadConfig{"negativeScale", R"({"timingScale": 0})", "timingScale"},
        BadConfig{"takenAddressNotDotted", R"({"devices": [{"identifier": "GP000001",
                                              "faults": {"takenAddress": "localhost"}}]})",
                  "faults.takenAddress"},
        BadConfig{"switchNotAFlag", R"({"devices": [{"identifier": "GP000001",
                                       "faults": {"linkNeverUp": 1}}]})",
                  "faults.linkNeverUp"},
        BadConfig{"addressNotDotted", R"({"devices": [{"identifier": "GP000001",
                                         "address": "printer.local"}]})",
                  "devices[0].address"},
        BadConfig{"rawPortBaseWithoutRoomForPort2",
                  R"({"devices": [{"identifier": "GP000001", "print": {"rawPortBase": 65535}}]})",
                  "print.rawPortBase"},
        BadConfig{"misspeltPrintMember",
                  R"({"devices": [{"identifier": "GP000001", "print": {"ipp": true}}]})",
                  "print.ipp"}),
    [](const auto& info) { return std::string(info.param.name); });

struct SwitchConfig {
  const char* name;
  const char* faults;  // the "faults" member
  bool linkNeverUp, noDhcpServer, addressTaken;
  const char* takenAddress;
  bool refuseWrites;
};

void PrintTo(const SwitchConfig& c, std::ostream* os) { *os << c.name; }

class ParseSwitches : public ::testing::TestWithParam<SwitchConfig> {};

TEST_P(ParseSwitches, shouldSetTheFailureSwitches) {
  SimConfig config;
  std::string error;
  ASSERT_TRUE(ParseConfig(std::string(R"({"devices": [{"identifier": "GP000001", "faults": )") +
                              GetParam().faults + "}]}",
                          &config, &error))
      << error;
  const Faults& f = config.devices.at(0).faults;
  EXPECT_EQ(f.linkNeverUp, GetParam().linkNeverUp);
  EXPECT_EQ(f.noDhcpServer, GetParam().noDhcpServer);
  EXPECT_EQ(f.addressTaken, GetParam().addressTaken);
  EXPECT_EQ(f.takenAddress, GetParam().takenAddress);
  EXPECT_EQ(f.refuseWrites, GetParam().refuseWrites);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseSwitches,
    ::testing::Values(
        SwitchConfig{"none", "{}", false, false, false, "127.0.0.1", false},
        SwitchConfig{"all", R"({"linkNeverUp": true, "noDhcpServer": true, "addressTaken": true,
                                "refuseWrites": true})",
                     true, true, true, "127.0.0.1", true},
        SwitchConfig{"takenAddressSwitchesOn", R"({"takenAddress": "192.168.1.5"})", false, false,
                     true, "192.168.1.5", false},
        SwitchConfig{"takenAddressKeptOff",
                     R"({"takenAddress": "192.168.1.5", "addressTaken": false})", false, false,
                     false, "192.168.1.5", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParseConfig, shouldTakeALongIdentifierAndNameTheDeviceAfterItsFirstDigits) {
  SimConfig config;
  std::string error;
  ASSERT_TRUE(ParseConfig(R"({"devices": [{"identifier": "GP0123456789ABCDEF01"},
                                         {"identifier": "GP01234688"}]})",
                          &config, &error))
      << error;
  ASSERT_EQ(config.devices.size(), 2u);
  EXPECT_EQ(config.devices[0].identifier, "GP0123456789ABCDEF01");
  EXPECT_EQ(config.devices[0].name, "PS-012345");
}

TEST(DemoDevices, shouldBeValidAddressableApartAndIncludeALongIdentifier) {
  const auto demo = DemoDevices();
  ASSERT_EQ(demo.size(), 3u);
  Simulator sim;
  bool longOne = false;
  for (const auto& d : demo) {
    EXPECT_TRUE(IsValidIdentifier(d.identifier)) << d.identifier;
    EXPECT_TRUE(sim.addDevice(d)) << d.identifier << ": its first eight bytes must be its own";
    EXPECT_FALSE(d.survey.empty());
    EXPECT_TRUE(d.printers[0].present || d.printers[1].present);
    for (const PrinterPort& p : d.printers) {
      if (!p.present) continue;
      EXPECT_FALSE(p.manufacturer.empty()) << p.model;
      EXPECT_FALSE(p.commandSet.empty()) << p.model;
    }
    longOne = longOne || d.identifier.size() > kAddressSize;
  }
  EXPECT_TRUE(longOne);
}

struct IdentifierCase {
  const char* name;
  std::string identifier;
  bool valid;
};

void PrintTo(const IdentifierCase& c, std::ostream* os) { *os << c.name; }

class IdentifierValidity : public ::testing::TestWithParam<IdentifierCase> {};

TEST_P(IdentifierValidity, shouldWantGpAndSixToEighteenHexDigits) {
  EXPECT_EQ(IsValidIdentifier(GetParam().identifier), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IdentifierValidity,
    ::testing::Values(IdentifierCase{"eightBytes", "GP1A2B3C", true},
                      IdentifierCase{"lowerCaseHex", "GP00ffee", true},
                      IdentifierCase{"nineBytes", "GP1A2B3C4", true},
                      IdentifierCase{"tenBytes", "GP00FFEE01", true},
                      IdentifierCase{"twentyBytes", "GP0123456789ABCDEF01", true},
                      IdentifierCase{"sevenBytes", "GP1A2B3", false},
                      IdentifierCase{"twentyOneBytes", "GP0123456789ABCDEF012", false},
                      IdentifierCase{"wrongPrefix", "GQ1A2B3C", false},
                      IdentifierCase{"lowerCasePrefix", "gp1A2B3C", false},
                      IdentifierCase{"notHex", "GP1A2B3G", false},
                      IdentifierCase{"notHexPastEight", "GP1A2B3C0Z", false},
                      IdentifierCase{"blankPastEight", "GP1A2B3C 1", false},
                      IdentifierCase{"zeroBytePastEight", std::string("GP1A2B3C\0\0", 10), false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qvrsim
