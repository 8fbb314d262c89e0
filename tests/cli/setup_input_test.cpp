// The checks and shapes of what the setting commands take, without a network:
// regions, addresses as the address control reads them, requests shown on a
// terminal, wizard messages on one line, and the config file.
#include <gtest/gtest.h>

#include "cli/exit_codes.h"
#include "cli/setup_config.h"
#include "cli/setup_input.h"

namespace cli {
namespace {

TEST(RegionFromTextTest, shouldTakeANameIgnoringCaseOrACodeAndNothingElse) {
  struct Case {
    const char* text;
    std::optional<int> code;
  };
  for (const Case c : {Case{"Japan", 61}, Case{"south america", 22}, Case{"UNITED STATES", 10},
                       Case{"31", 31}, Case{"Atlantis", std::nullopt}, Case{"", std::nullopt},
                       Case{"99", std::nullopt}, Case{"Japan ", std::nullopt}}) {
    EXPECT_EQ(RegionFromText(c.text), c.code) << c.text;
  }
}

TEST(CheckChoicesTest, shouldTakeOnlyAddressesAnAddressControlCanHold) {
  struct Case {
    const char* address;
    const char* mask;
    int code;  // 0: accepted
    const char* normalised;
  };
  for (const Case c : {Case{"192.168.1.20", "255.255.255.0", 0, "192.168.1.20"},
                       Case{"192.168.001.020", "255.255.0.0", 0, "192.168.1.20"},
                       Case{"10.1", "255.0.0.0", kExitBadAddress, nullptr},
                       Case{"0x0a.0.0.1", "255.0.0.0", kExitBadAddress, nullptr},
                       Case{"192.168.1.256", "255.255.255.0", kExitBadAddress, nullptr},
                       Case{"192.168.1.20.5", "255.255.255.0", kExitBadAddress, nullptr},
                       Case{" 192.168.1.20", "255.255.255.0", kExitBadAddress, nullptr},
                       Case{"192.168.1.20", "224.0.0.0", 0, "192.168.1.20"},
                       Case{"192.168.1.20", "255.255.255.252", 0, "192.168.1.20"},
                       Case{"192.168.1.20", "192.0.0.0", kExitBadAddress, nullptr},
                       Case{"192.168.1.20", "0.0.0.0", kExitBadAddress, nullptr}}) {
    ServerRequest request;
    request.address = AddressChoice{c.address, c.mask, std::nullopt, false};
    const auto refusal = CheckChoices(request, kExitUsage);
    EXPECT_EQ(refusal ? refusal->code : 0, c.code) << c.address << " " << c.mask;
    if (c.normalised) {
      EXPECT_EQ(request.address->address, c.normalised);
    }
  }
}

TEST(CheckChoicesTest, shouldRefuseANameThatCannotTravelWithTheCodeItIsGiven) {
  for (const char* name : {"sixteen-letters!", "two\nlines"}) {
    ServerRequest request;
    request.address = AddressChoice{std::nullopt, std::nullopt, std::string(name), false};
    const auto refusal = CheckChoices(request, kExitBadConfig);
    ASSERT_TRUE(refusal) << name;
    EXPECT_EQ(refusal->code, kExitBadConfig);
  }
}

TEST(MakeSecretsTest, shouldWipeTheLinesItWasGiven) {
  WirelessChoice choice;
  choice.security = SecurityKind::WpaPsk;
  std::vector<std::string> lines = {"home-passphrase"};
  Secrets secrets;
  EXPECT_FALSE(MakeSecrets(choice, lines, secrets));
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(secrets.wpaPassphrase, "home-passphrase");
}

TEST(RequestTextTest, shouldShowLineEndsAndEscapeOtherControlBytes) {
  EXPECT_EQ(RequestText("9201:\r\n"), "9201:\\r\\n");
  EXPECT_EQ(RequestText("9204:7000 :a\x1b]0;x\x07\n"), "9204:7000 :a\\x1B]0;x\\x07\\n");
  EXPECT_EQ(RequestText("a\\n"), "a\\\\n");
}

TEST(OneLineMessageTest, shouldJoinTheLinesOfAWizardMessage) {
  EXPECT_EQ(OneLineMessage("   The Print Server's IP address is invalid.\r\n\r\n    Possible "
                           "causes:\r\n\n"),
            "The Print Server's IP address is invalid. Possible causes:");
}

TEST(MaskedSecretsTest, shouldHideSetSecretsAndLeaveEmptyOnesEmpty) {
  DeviceConfig config;
  SetWepKey(config.wepKeys[1], "0a0b0c0d0e");
  config.wpaPassphrase = "home-passphrase";
  const DeviceConfig masked = MaskedSecrets(config);
  EXPECT_EQ(WepKeyText(masked.wepKeys[0]), "");
  EXPECT_EQ(WepKeyText(masked.wepKeys[1]), "***");
  EXPECT_EQ(masked.wpaPassphrase, "***");
}

TEST(SetupConfigTest, shouldGiveEachServerTheSharedMembersUnlessItHasItsOwn) {
  std::vector<ServerRequest> requests;
  std::string error;
  ASSERT_TRUE(ParseSetupConfig(R"({
      "region": "Japan", "ssid": "HomeNet", "security": "wpa-psk", "secretFile": "home.secret",
      "servers": [
        {"server": "GP1A2B3C", "address": "192.168.1.50", "name": "Kitchen"},
        {"server": "Den", "security": "wep128", "defaultKey": 2, "secretFile": "/etc/den.keys",
         "region": 30, "dhcp": true}
      ]})",
                               "/srv/setup", requests, error))
      << error;
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].server, "GP1A2B3C");
  EXPECT_EQ(requests[0].regionCode, 61);
  EXPECT_EQ(requests[0].wireless->security, SecurityKind::WpaPsk);
  EXPECT_EQ(requests[0].secretFile, "/srv/setup/home.secret");
  EXPECT_EQ(requests[0].address->address, "192.168.1.50");
  EXPECT_EQ(requests[0].address->name, "Kitchen");
  EXPECT_FALSE(requests[0].address->dhcp);
  EXPECT_EQ(requests[1].regionCode, 30);
  EXPECT_EQ(requests[1].wireless->ssid, "HomeNet");
  EXPECT_EQ(requests[1].wireless->security, SecurityKind::Wep128);
  EXPECT_EQ(requests[1].wireless->defaultKeyIndex, 1);
  EXPECT_EQ(requests[1].secretFile, "/etc/den.keys");
  EXPECT_FALSE(requests[1].address->address);
  EXPECT_TRUE(requests[1].address->dhcp);
}

TEST(SetupConfigTest, shouldRefuseWhatItCannotUseAndSayWhy) {
  struct Case {
    const char* text;
    const char* error;
  };
  for (const Case c : {
           Case{"{", "not valid JSON"},
           Case{R"({"server": "A", "region": "Japan", "ssid": "N", "security": "none",
                   "pasphrase": "x"})",
                "unknown member \"pasphrase\""},
           Case{R"({"server": "A", "ssid": "N", "security": "none"})", "A: no \"region\""},
           Case{R"({"server": "A", "region": "Atlantis", "ssid": "N", "security": "none"})",
                "unknown region \"Atlantis\""},
           Case{R"({"server": "A", "region": "Japan", "ssid": "N", "security": "wpa2"})",
                "unknown security \"wpa2\""},
           Case{R"({"region": "Japan", "ssid": "N", "security": "none", "address": "10.0.0.5",
                   "servers": [{"server": "A"}, {"server": "B"}]})",
                "\"address\" belongs to a print server's entry"},
           Case{R"({"server": "A", "region": "Japan", "ssid": "N", "security": "none",
                   "defaultKey": 5})",
                "\"defaultKey\" must be 1 to 4"},
           Case{R"({"region": "Japan", "ssid": "N", "security": "none", "servers": []})",
                "\"servers\" must be a list of print servers"},
       }) {
    std::vector<ServerRequest> requests;
    std::string error;
    EXPECT_FALSE(ParseSetupConfig(c.text, "", requests, error)) << c.text;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_TRUE(requests.empty());
  }
}

}  // namespace
}  // namespace cli
