// The settings record: defaults, the reply decoder, the region table and the
// hex-text test.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "device/device_config.h"

namespace {

int Parse(const std::string& reply, DeviceConfig& config) {
  return ParseDeviceConfig(reply.data(), static_cast<int>(reply.size()), &config);
}

// A record in which every field differs from its default, so that a test can
// see which fields a reply touched.
DeviceConfig MarkedConfig() {
  DeviceConfig c;
  c.ssid = "old-ssid";
  c.regionText = "30";
  c.value7002 = 7;
  c.securityMode = 1;
  c.keyLength = 13;
  c.defaultKeyIndex = 3;
  for (auto& key : c.wepKeys) SetWepKey(key, "abcdefabcd");
  c.authType = 2;
  c.value7014 = "x";
  c.wpaType = 2;
  c.value7018 = 18;
  c.wpaPassphrase = "old-pass";
  c.value7020 = "y";
  c.surveyText = "z";
  c.value7022 = 22;
  c.serverName = "old-name";
  c.ipAddress = "10.0.0.9";
  c.value4001 = "10.0.0.8";
  c.subnetMask = "255.0.0.0";
  c.dhcpEnabled = 0;
  c.dhcpServerFound = 0;
  return c;
}

bool SameConfig(const DeviceConfig& a, const DeviceConfig& b) {
  return a.ssid == b.ssid && a.regionText == b.regionText && a.value7002 == b.value7002 &&
         a.securityMode == b.securityMode && a.keyLength == b.keyLength &&
         a.defaultKeyIndex == b.defaultKeyIndex && a.wepKeys == b.wepKeys &&
         a.authType == b.authType && a.value7014 == b.value7014 && a.wpaType == b.wpaType &&
         a.value7018 == b.value7018 && a.wpaPassphrase == b.wpaPassphrase &&
         a.value7020 == b.value7020 && a.surveyText == b.surveyText &&
         a.value7022 == b.value7022 && a.serverName == b.serverName &&
         a.ipAddress == b.ipAddress && a.value4001 == b.value4001 &&
         a.subnetMask == b.subnetMask && a.dhcpEnabled == b.dhcpEnabled &&
         a.dhcpServerFound == b.dhcpServerFound;
}

TEST(DeviceConfigTest, shouldStartWithTheDeviceDefaults) {
  const DeviceConfig c;
  EXPECT_EQ(c.ssid, "");
  EXPECT_EQ(c.regionText, "");
  EXPECT_EQ(c.value7002, 0);
  EXPECT_EQ(c.securityMode, 0);
  EXPECT_EQ(c.keyLength, 5);
  EXPECT_EQ(c.defaultKeyIndex, 0);
  for (const auto& key : c.wepKeys) {
    EXPECT_EQ(key, WepKeyBuffer{}) << "WEP keys start as zero bytes";
  }
  EXPECT_EQ(c.authType, 1);
  EXPECT_EQ(c.value7014, "");
  EXPECT_EQ(c.wpaType, 0);
  EXPECT_EQ(c.value7018, 0);
  EXPECT_EQ(c.wpaPassphrase, "");
  EXPECT_EQ(c.value7020, "");
  EXPECT_EQ(c.surveyText, "");
  EXPECT_EQ(c.value7022, 0);
  EXPECT_EQ(c.serverName, "");
  EXPECT_EQ(c.ipAddress, "192.168.0.1");
  EXPECT_EQ(c.value4001, "192.168.0.1");
  EXPECT_EQ(c.subnetMask, "255.255.255.0");
  EXPECT_EQ(c.dhcpEnabled, 1);
  EXPECT_EQ(c.dhcpServerFound, 1);
}

TEST(DeviceConfigTest, shouldResetEveryFieldToItsDefault) {
  DeviceConfig c = MarkedConfig();
  ResetDeviceConfig(c);
  EXPECT_TRUE(SameConfig(c, DeviceConfig{}));
}

TEST(ParseDeviceConfigTest, shouldRefuseMissingOrEmptyInput) {
  DeviceConfig c = MarkedConfig();
  const char reply[] = "7003 :2\r\n";
  EXPECT_EQ(ParseDeviceConfig(reply, 0, &c), -2);
  EXPECT_EQ(ParseDeviceConfig(reply, -5, &c), -2);
  EXPECT_EQ(ParseDeviceConfig(nullptr, 9, &c), -2);
  EXPECT_EQ(ParseDeviceConfig(reply, 9, nullptr), -2);
  EXPECT_TRUE(SameConfig(c, MarkedConfig())) << "a refused reply changes nothing";
}

TEST(ParseDeviceConfigTest, shouldDecodeEveryKeyOfAFullReply) {
  const std::string reply =
      "0001 :Office PS\r\n"
      "4000 :192.168.1.50\r\n"
      "4001 :192.168.1.1\r\n"
      "4002 :255.255.0.0\r\n"
      "4020 :Disable\r\n"
      "4021 :Enable\r\n"
      "7000 :HomeNet\r\n"
      "7001 :61\r\n"
      "7002 :4\r\n"
      "7003 :1\r\n"
      "7004 :13\r\n"
      "7005 :2\r\n"
      "7006 :0123456789abcdef0123456789\r\n"
      "7007 :11111111111111111111111111\r\n"
      "7008 :22222222222222222222222222\r\n"
      "7009 :33333333333333333333333333\r\n"
      "7012 :2\r\n"
      "7014 :  v14  \r\n"
      "7017 :WPA-PSK\r\n"
      "7018 :-3\r\n"
      "7019 :pass phrase\r\n"
      "7020 :v20\r\n"
      "7021 :a\fb\v\r\n"
      "7022 :9\r\n";
  DeviceConfig c;
  ASSERT_EQ(Parse(reply, c), 0);
  EXPECT_EQ(c.serverName, "Office PS");
  EXPECT_EQ(c.ipAddress, "192.168.1.50");
  EXPECT_EQ(c.value4001, "192.168.1.1");
  EXPECT_EQ(c.subnetMask, "255.255.0.0");
  EXPECT_EQ(c.dhcpEnabled, 0);
  EXPECT_EQ(c.dhcpServerFound, 1);
  EXPECT_EQ(c.ssid, "HomeNet");
  EXPECT_EQ(c.regionText, "61");
  EXPECT_EQ(c.value7002, 4);
  EXPECT_EQ(c.securityMode, 1);
  EXPECT_EQ(c.keyLength, 13);
  EXPECT_EQ(c.defaultKeyIndex, 2);
  EXPECT_EQ(WepKeyText(c.wepKeys[0]), "0123456789abcdef0123456789");
  EXPECT_EQ(WepKeyText(c.wepKeys[1]), "11111111111111111111111111");
  EXPECT_EQ(WepKeyText(c.wepKeys[2]), "22222222222222222222222222");
  EXPECT_EQ(WepKeyText(c.wepKeys[3]), "33333333333333333333333333");
  EXPECT_EQ(c.authType, 2);
  EXPECT_EQ(c.value7014, "v14  ") << "7014 keeps trailing white space";
  EXPECT_EQ(c.wpaType, 1);
  EXPECT_EQ(c.value7018, -3);
  EXPECT_EQ(c.wpaPassphrase, "pass phrase");
  EXPECT_EQ(c.value7020, "v20");
  EXPECT_EQ(c.surveyText, "a\fb\v");
  EXPECT_EQ(c.value7022, 9);
}

// One reply, the fields it must change, and the result.
struct ParseCase {
  const char* name;
  std::string reply;
  int result;
  std::function<void(DeviceConfig&)> expectedChange;  // applied to MarkedConfig()
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class ParseCaseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseCaseTest, shouldChangeExactlyTheExpectedFields) {
  const ParseCase& p = GetParam();
  DeviceConfig actual = MarkedConfig();
  DeviceConfig expected = MarkedConfig();
  if (p.expectedChange) p.expectedChange(expected);
  EXPECT_EQ(Parse(p.reply, actual), p.result);
  EXPECT_TRUE(SameConfig(actual, expected));
}

WepKeyBuffer Key(const char* text) {
  WepKeyBuffer k{};
  SetWepKey(k, text);
  return k;
}

const ParseCase kParseCases[] = {
    {"TwoLinesWithCrLf", "7003 :2\r\n7004 :13\r\n", 0,
     [](DeviceConfig& c) { c.securityMode = 2; c.keyLength = 13; }},
    {"LineFeedOnly", "7003 :2\n7004 :13\n", 0,
     [](DeviceConfig& c) { c.securityMode = 2; c.keyLength = 13; }},
    {"CarriageReturnOnly", "7003 :2\r7004 :13\r", 0,
     [](DeviceConfig& c) { c.securityMode = 2; c.keyLength = 13; }},
    {"EnableFlagIgnoresCaseAndSpaces", "4020 :  enable  \r\n", 0,
     [](DeviceConfig& c) { c.dhcpEnabled = 1; }},
    {"DisabledIsNotEnable", "4020 :Disabled\r\n4021 :ENABLE\r\n", 0,
     [](DeviceConfig& c) { c.dhcpEnabled = 0; c.dhcpServerFound = 1; }},
    {"WpaTypeWpa", "7017 :wpa\r\n", 0, [](DeviceConfig& c) { c.wpaType = 2; }},
    {"WpaTypeWpaPskAnyCase", "7017 :Wpa-Psk\r\n", 0, [](DeviceConfig& c) { c.wpaType = 1; }},
    {"WpaTypeOther", "7017 :WPA2\r\n", 0, [](DeviceConfig& c) { c.wpaType = 0; }},
    {"WepKeyOfThirtyDigitsKeepsTwentySix", "7006 :0123456789abcdef0123456789abcd\r\n", 0,
     [](DeviceConfig& c) { c.wepKeys[0] = Key("0123456789abcdef0123456789"); }},
    {"WepKeyOfTenDigits", "7006 :0123456789\r\n", 0,
     [](DeviceConfig& c) { c.wepKeys[0] = Key("0123456789"); }},
    {"KeysInAnyOrder", "7009 :99999\r\n7006 :66666\r\n", 0,
     [](DeviceConfig& c) { c.wepKeys[3] = Key("99999"); c.wepKeys[0] = Key("66666"); }},
    {"TwoDigitsAndALetter", "70x3 :2\r\n", -1, nullptr},
    {"ReplyEndsInsideTheKey", "7003 :2\r\n70", -1,
     [](DeviceConfig& c) { c.securityMode = 2; }},
    {"LastKeyWithoutColon", "7003 :2\r\n7000 HomeNet\r\n", -1,
     [](DeviceConfig& c) { c.securityMode = 2; }},
    {"FirstLineWithLetterIsSkipped", "Settings follow\r\n7005 :3\r\n", 0,
     [](DeviceConfig& c) { c.defaultKeyIndex = 3; }},
    {"KeyWithoutColonTakesNextColonsValue", "7000 HomeNet\r\n7001 :61\r\n", 0,
     [](DeviceConfig& c) { c.ssid = "61"; }},
    {"LastLineWithoutLineEnd", "7003 :2\r\n7004 :13", 0,
     [](DeviceConfig& c) { c.securityMode = 2; c.keyLength = 13; }},
    {"UnknownKeyIsSkipped", "9999 :whatever\r\n7005 :1\r\n", 0,
     [](DeviceConfig& c) { c.defaultKeyIndex = 1; }},
    {"SurveyKeepsTrailingVerticalTab", "7021 :net\fmac\v\r\n", 0,
     [](DeviceConfig& c) { c.surveyText = "net\fmac\v"; }},
    {"SurveyLosesLeadingFormFeed", "7021 :\fnet\v\r\n", 0,
     [](DeviceConfig& c) { c.surveyText = "net\v"; }},
    {"OtherTextsAreTrimmedBothSides", "7000 : \tHome Net \t\r\n", 0,
     [](DeviceConfig& c) { c.ssid = "Home Net"; }},
    {"AnyBytesBetweenKeyAndColon", "7003xyz:2\r\n", 0, [](DeviceConfig& c) { c.securityMode = 2; }},
    {"EmptyValue", "7000 :\r\n4000 :\r\n", 0,
     [](DeviceConfig& c) { c.ssid = ""; c.ipAddress = ""; }},
    {"LaterKeyWins", "7003 :1\r\n7003 :2\r\n", 0, [](DeviceConfig& c) { c.securityMode = 2; }},
    {"AtoiStopsAtFirstNonDigit", "7004 :13abc\r\n7005 :x\r\n7012 : +2\r\n", 0,
     [](DeviceConfig& c) { c.keyLength = 13; c.defaultKeyIndex = 0; c.authType = 2; }},
    {"HugeIntegerSaturates", "7018 :99999999999999999999\r\n7022 :-99999999999999999999\r\n",
     0, [](DeviceConfig& c) { c.value7018 = 2147483647; c.value7022 = -2147483647 - 1; }},
    {"OnlyLineEnds", "\r\n\r\n\n", 0, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Replies, ParseCaseTest, ::testing::ValuesIn(kParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ParseDeviceConfigTest, shouldNeverReadPastTheGivenLength) {
  // The bytes after the length would complete the key and give it a value.
  const std::string full = "7003 :2\r\n7004 :13\r\n";
  DeviceConfig c;
  ASSERT_EQ(ParseDeviceConfig(full.data(), 9, &c), 0);
  EXPECT_EQ(c.securityMode, 2);
  EXPECT_EQ(c.keyLength, 5);

  // A key cut by the length fails instead of reading on.
  DeviceConfig d;
  EXPECT_EQ(ParseDeviceConfig(full.data(), 11, &d), -1);

  // A colon only beyond the length is not found.
  const std::string noColon = "7000 abc:def";
  DeviceConfig e;
  EXPECT_EQ(ParseDeviceConfig(noColon.data(), 8, &e), -1);
  EXPECT_EQ(e.ssid, "");
}

TEST(ParseDeviceConfigTest, shouldNotTouchTheNextKeyWhenAWepKeyIsLong) {
  DeviceConfig c;
  SetWepKey(c.wepKeys[1], "fedcba9876");
  const std::string reply = "7006 :" + std::string(40, 'a') + "\r\n";
  ASSERT_EQ(Parse(reply, c), 0);
  EXPECT_EQ(WepKeyText(c.wepKeys[0]), std::string(26, 'a'));
  EXPECT_EQ(c.wepKeys[0][26], '\0');
  EXPECT_EQ(WepKeyText(c.wepKeys[1]), "fedcba9876");
}

TEST(ParseDeviceConfigTest, shouldKeepFieldsDecodedBeforeAFault) {
  DeviceConfig c;
  EXPECT_EQ(Parse("7000 :First\r\n7001 :20\r\n12x4 :bad\r\n7003 :2\r\n", c), -1);
  EXPECT_EQ(c.ssid, "First");
  EXPECT_EQ(c.regionText, "20");
  EXPECT_EQ(c.securityMode, 0) << "nothing after the fault is decoded";
}

TEST(WepKeyBufferTest, shouldCopyAtMostTwentySixCharactersAndWipeTheRest) {
  WepKeyBuffer key;
  key.fill('x');
  SetWepKey(key, "abc");
  EXPECT_EQ(WepKeyText(key), "abc");
  for (std::size_t i = 3; i < key.size(); ++i) EXPECT_EQ(key[i], '\0') << i;

  SetWepKey(key, std::string(30, 'f'));
  EXPECT_EQ(WepKeyText(key), std::string(26, 'f'));

  WepKeyBuffer unterminated;
  unterminated.fill('e');
  EXPECT_EQ(WepKeyText(unterminated), std::string(27, 'e')) << "never reads past 27 bytes";
}

TEST(RegionTableTest, shouldMapCodesToNames) {
  const std::pair<int, const char*> cases[] = {
      {80, "Africa"}, {60, "Asia"},   {70, "Australia"}, {20, "Canada"},
      {30, "Europe"}, {31, "France"}, {62, "Israel"},    {61, "Japan"},
      {21, "Mexico"}, {22, "South America"}, {10, "United States"},
      {99, "United States"}, {0, "United States"}, {-1, "United States"},
  };
  for (const auto& [code, name] : cases) EXPECT_EQ(RegionCodeToName(code), name) << code;
}

TEST(RegionTableTest, shouldMapNamesToCodesExactly) {
  const std::pair<const char*, int> cases[] = {
      {"Africa", 80}, {"Israel", 62},   {"Japan", 61},     {"South America", 22},
      {"France", 31}, {"United States", 10}, {"japan", 10}, {"Japan ", 10},
      {"", 10},       {"Atlantis", 10},
  };
  for (const auto& [name, code] : cases) EXPECT_EQ(RegionNameToCode(name), code) << name;
}

TEST(RegionTableTest, shouldRoundTripEveryRow) {
  for (const RegionEntry& row : kRegionTable) {
    EXPECT_EQ(RegionNameToCode(RegionCodeToName(row.code)), row.code) << row.name;
  }
}

TEST(IsHexTextTest, shouldAcceptOnlyHexDigits) {
  const std::pair<const char*, bool> cases[] = {
      {"", true},           {"0123456789", true}, {"abcdefABCDEF", true},
      {"0aF9", true},       {"0aG9", false},      {"12 34", false},
      {"g", false},         {"-1", false},        {"0x12", false},
  };
  for (const auto& [text, hex] : cases) EXPECT_EQ(IsHexText(text), hex) << text;
  EXPECT_FALSE(IsHexText(std::string("ab\0cd", 5))) << "a zero byte is not a digit";
}

}  // namespace
