#include "cli/views.h"

#include <set>

#include <gtest/gtest.h>

namespace cli {
namespace {

TEST(MacFromIdentifierTest, shouldPrefixTheVendorPartAndUpperCase) {
  EXPECT_EQ(MacFromIdentifier("GP1a2b3c"), "0A4D711A2B3C");
  EXPECT_EQ(MacFromIdentifier("GP00FFEE"), "0A4D7100FFEE");
  EXPECT_EQ(MacFromIdentifier("GP"), "0A4D71");
  EXPECT_EQ(MacFromIdentifier(""), "0A4D71");
}

TEST(ServerViewTest, shouldShowNameMacAddressAndIdentifier) {
  const ServerInfo server{"GP1a2b3c", "Office", "192.168.1.37"};
  EXPECT_EQ(ServerRow(server),
            (std::vector<std::string>{"Office", "0A4D711A2B3C", "192.168.1.37", "GP1a2b3c"}));
  EXPECT_EQ(ServerJson(server), (Json{{"name", "Office"},
                                      {"mac", "0A4D711A2B3C"},
                                      {"address", "192.168.1.37"},
                                      {"identifier", "GP1a2b3c"}}));
}

TEST(NamesByHardwareAddressTest, shouldAcceptTheIdentifierOrMacAddressOnly) {
  const ServerInfo server{"GP1a2b3c", "GP00FFEE", "10.0.0.7"};
  struct Case {
    const char* query;
    bool names;
  };
  for (const Case c : {Case{"GP1a2b3c", true}, Case{"gp1A2B3C", true},
                       Case{"0A4D711A2B3C", true}, Case{"0a:4d:71:1a:2b:3c", true},
                       Case{"0A-4D-71-1A-2B-3C", true}, Case{"GP00FFEE", false},
                       Case{"10.0.0.7", false}, Case{"GP1a2b3", false},
                       Case{"0A4D711A2B3C00", false}, Case{"", false}}) {
    EXPECT_EQ(NamesByHardwareAddress(server, c.query), c.names) << c.query;
  }
}

struct ResolveCase {
  const char* name;
  const char* query;
  Resolution::Outcome outcome;
  std::vector<std::size_t> matches;
};

class ResolveServerTest : public ::testing::TestWithParam<ResolveCase> {
 protected:
  const std::vector<ServerInfo> servers_{
      {"GP00FFEE", "Den", "10.0.0.8"},
      {"GP1A2B3C", "Office", "10.0.0.7"},
      {"GP3C4D5E", "office", "10.0.0.9"},
      {"GP5E6F70", "Shared", "10.0.0.9"},
      // A name that looks like another server's identifier.
      {"GP777777", "GP00FFEE", "10.0.0.10"},
  };
};

TEST_P(ResolveServerTest, shouldFindTheServerTheQueryNames) {
  const Resolution resolution = ResolveServer(servers_, GetParam().query);
  EXPECT_EQ(resolution.outcome, GetParam().outcome);
  EXPECT_EQ(resolution.matches, GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResolveServerTest,
    ::testing::Values(
        ResolveCase{"identifier", "GP1A2B3C", Resolution::kFound, {1}},
        ResolveCase{"identifierAnyCase", "gp1a2b3c", Resolution::kFound, {1}},
        ResolveCase{"identifierBeatsName", "GP00FFEE", Resolution::kFound, {0}},
        ResolveCase{"mac", "0A4D711A2B3C", Resolution::kFound, {1}},
        ResolveCase{"macWithDashes", "0a-4d-71-1a-2b-3c", Resolution::kFound, {1}},
        ResolveCase{"macWithColons", "0A:4D:71:00:FF:EE", Resolution::kFound, {0}},
        ResolveCase{"address", "10.0.0.7", Resolution::kFound, {1}},
        ResolveCase{"sharedAddress", "10.0.0.9", Resolution::kAmbiguous, {2, 3}},
        ResolveCase{"exactNameBeatsOtherCase", "Office", Resolution::kFound, {1}},
        ResolveCase{"exactNameLowerCase", "office", Resolution::kFound, {2}},
        ResolveCase{"nameAnyCaseWhenUnique", "DEN", Resolution::kFound, {0}},
        ResolveCase{"nameAnyCaseAmbiguous", "OFFICE", Resolution::kAmbiguous, {1, 2}},
        ResolveCase{"unknown", "Kitchen", Resolution::kNotFound, {}},
        ResolveCase{"partialIdentifier", "GP1A2B", Resolution::kNotFound, {}},
        ResolveCase{"empty", "", Resolution::kNotFound, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ResolveServerTest, shouldFindNothingAmongNoServers) {
  EXPECT_EQ(ResolveServer({}, "GP1A2B3C").outcome, Resolution::kNotFound);
}

DeviceConfig ConfigWithSecrets() {
  DeviceConfig config;
  config.serverName = "Office";
  config.ssid = "HomeNet";
  config.regionText = "61";
  config.securityMode = kSecurityWep;
  config.keyLength = kWepKeyLength128;
  config.defaultKeyIndex = 2;
  SetWepKey(config.wepKeys[0], "0123456789abcdef0123456789");
  SetWepKey(config.wepKeys[2], "fedcba9876");
  config.wpaPassphrase = "correct horse";
  config.dhcpEnabled = 0;
  config.surveyText = "A\f0013F7A1B2C4\f6\f0\f2\f82\vB\f00904C5E6F70\f11\f0\f0\f47\v";
  return config;
}

const SettingItem& Item(const std::vector<SettingItem>& items, const std::string& key) {
  for (const auto& item : items) {
    if (item.key == key) return item;
  }
  static const SettingItem missing{};
  ADD_FAILURE() << "no setting " << key;
  return missing;
}

TEST(DescribeSettingsTest, shouldListEveryFieldOnceOrderedByKey) {
  const auto items = DescribeSettings(DeviceConfig{}, false);
  const std::vector<std::string> keys = {"0001", "4000", "4001", "4002", "4020", "4021",
                                         "7000", "7001", "7002", "7003", "7004", "7005",
                                         "7006", "7007", "7008", "7009", "7012", "7014",
                                         "7017", "7018", "7019", "7020", "7021", "7022"};
  std::vector<std::string> got;
  std::set<std::string> fields;
  for (const auto& item : items) {
    got.push_back(item.key);
    fields.insert(item.field);
    EXPECT_FALSE(item.label.empty()) << item.key;
  }
  EXPECT_EQ(got, keys);
  EXPECT_EQ(fields.size(), keys.size());
}

TEST(DescribeSettingsTest, shouldMaskEverySecretUnlessAsked) {
  const DeviceConfig config = ConfigWithSecrets();
  for (const bool show : {false, true}) {
    const auto items = DescribeSettings(config, show);
    for (const auto& item : items) {
      const std::string all = item.text + item.value.dump();
      for (const char* secret : {"0123456789abcdef0123456789", "fedcba9876", "correct horse"}) {
        if (!show) {
          EXPECT_EQ(all.find(secret), std::string::npos) << item.key;
        }
      }
    }
    const std::string masked(kMaskedSecret);
    EXPECT_EQ(Item(items, "7006").text, show ? "0123456789abcdef0123456789" : masked);
    EXPECT_EQ(Item(items, "7008").value, show ? "fedcba9876" : masked);
    EXPECT_EQ(Item(items, "7019").value, show ? "correct horse" : masked);
    // Nothing to hide in a key that is not set.
    EXPECT_EQ(Item(items, "7007").text, "");
  }
}

TEST(DescribeSettingsTest, shouldGiveValuesTheirMeaningAndJsonType) {
  const auto items = DescribeSettings(ConfigWithSecrets(), false);
  EXPECT_EQ(Item(items, "0001").value, "Office");
  EXPECT_EQ(Item(items, "7000").field, "ssid");
  EXPECT_EQ(Item(items, "7001").text, "61 (Japan)");
  EXPECT_EQ(Item(items, "7001").value, "61");
  EXPECT_EQ(Item(items, "7003").text, "1 (WEP)");
  EXPECT_EQ(Item(items, "7003").value, 1);
  EXPECT_EQ(Item(items, "7004").text, "13 (WEP 128 bit)");
  EXPECT_EQ(Item(items, "7005").text, "2 (key 3)");
  EXPECT_EQ(Item(items, "7012").text, "1 (Open System)");
  EXPECT_EQ(Item(items, "4020").text, "Disable");
  EXPECT_EQ(Item(items, "4020").value, false);
  EXPECT_EQ(Item(items, "4021").value, true);
  EXPECT_EQ(Item(items, "7021").text, "2 networks");
  EXPECT_EQ(Item(items, "7021").value, ConfigWithSecrets().surveyText);
}

TEST(DescribeSettingsTest, shouldShowUnknownCodesWithoutAMeaning) {
  DeviceConfig config;
  config.regionText = "99";
  config.securityMode = 7;
  config.defaultKeyIndex = 9;
  const auto items = DescribeSettings(config, false);
  EXPECT_EQ(Item(items, "7001").text, "99");
  EXPECT_EQ(Item(items, "7003").text, "7");
  EXPECT_EQ(Item(items, "7005").text, "9");
}

TEST(SecurityNameTest, shouldNameOnlyTheTwoSecurityCodes) {
  EXPECT_EQ(SecurityName("1"), "WEP");
  EXPECT_EQ(SecurityName("2"), "WPA-PSK");
  for (const char* other : {"0", "3", "", " 1", "12"}) EXPECT_EQ(SecurityName(other), "None");
}

TEST(SignalPercentTest, shouldReadDecimalNumbersOnly) {
  EXPECT_EQ(SignalPercent("72"), 72);
  EXPECT_EQ(SignalPercent(" 9 "), 9);
  EXPECT_EQ(SignalPercent("100"), 100);
  EXPECT_EQ(SignalPercent(""), std::nullopt);
  EXPECT_EQ(SignalPercent("72%"), std::nullopt);
  EXPECT_EQ(SignalPercent("-5"), std::nullopt);
  EXPECT_EQ(SignalPercent("strong"), std::nullopt);
}

SurveyEntry Network(std::string ssid, std::string signal) {
  SurveyEntry entry;
  entry.ssid = std::move(ssid);
  entry.signal = std::move(signal);
  return entry;
}

TEST(SortBySignalTest, shouldPutTheStrongestFirstComparingNumbers) {
  const auto sorted = SortBySignal({Network("nine", "9"), Network("odd", "n/a"),
                                    Network("eighty-five", "85"), Network("full", "100"),
                                    Network("also-85", "85"), Network("blank", "")});
  std::vector<std::string> order;
  for (const auto& entry : sorted) order.push_back(entry.ssid);
  EXPECT_EQ(order, (std::vector<std::string>{"full", "eighty-five", "also-85", "nine", "odd",
                                             "blank"}));
}

TEST(SurveyViewTest, shouldShowTheWizardsColumns) {
  SurveyEntry entry{"HomeNet", "0013f7a1b2c4", "6", "0", "2", "82"};
  EXPECT_EQ(SurveyHeaders(),
            (std::vector<std::string>{"SSID", "Mac Address", "Channel", "Signal", "Security"}));
  EXPECT_EQ(SurveyRow(entry),
            (std::vector<std::string>{"HomeNet", "00-13-F7-A1-B2-C4", "6", "82%", "WPA-PSK"}));
  EXPECT_EQ(SurveyJson(entry), (Json{{"ssid", "HomeNet"},
                                     {"mac", "00-13-F7-A1-B2-C4"},
                                     {"channel", "6"},
                                     {"signal", 82},
                                     {"security", "WPA-PSK"}}));
  entry.signal = "weak";
  EXPECT_TRUE(SurveyJson(entry)["signal"].is_null());
}

TEST(PortViewTest, shouldTakeThePrintServersNullNameAsNoModel) {
  const std::pair<std::string, std::string> cases[] = {
      {"(null)", ""},
      {"", ""},
      {"HP LaserJet 1020", "HP LaserJet 1020"},
      {"(null) printer", "(null) printer"},
      {"null", "null"},
  };
  for (const auto& [model, shown] : cases) EXPECT_EQ(ReportedModel(model), shown) << model;
}

TEST(PortViewTest, shouldShowModelStatusOrWhyTheModelIsMissing) {
  EXPECT_EQ(PortRow({1, "HP LaserJet 1020", "Ready", ""}),
            (std::vector<std::string>{"LPT1", "HP LaserJet 1020", "Ready"}));
  EXPECT_EQ(PortRow({2, "", "", ""}), (std::vector<std::string>{"LPT2", "-", "-"}));
  EXPECT_EQ(PortRow({2, "", "Paper Out", "printer error 1"}),
            (std::vector<std::string>{"LPT2", "(printer error 1)", "Paper Out"}));
  EXPECT_EQ(PortJson({2, "", "Paper Out", "printer error 1"}),
            (Json{{"port", 2},
                  {"name", "LPT2"},
                  {"model", ""},
                  {"status", "Paper Out"},
                  {"error", "printer error 1"}}));
  EXPECT_TRUE(PortJson({1, "X", "Ready", ""})["error"].is_null());
}

}  // namespace
}  // namespace cli
