// The site survey list decoder and the MAC address display form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/survey.h"

namespace {

using Fields = std::vector<std::string>;

Fields FieldsOf(const SurveyEntry& e) {
  return {e.ssid, e.macAddress, e.channel, e.extraField, e.securityCode, e.signal};
}

struct SurveyCase {
  const char* name;
  std::string text;
  std::vector<Fields> entries;
};

void PrintTo(const SurveyCase& c, std::ostream* os) { *os << c.name; }

class SurveyListTest : public ::testing::TestWithParam<SurveyCase> {};

TEST_P(SurveyListTest, shouldDecodeTheRecords) {
  const SurveyCase& p = GetParam();
  const std::vector<SurveyEntry> entries = ParseSurveyList(p.text);
  ASSERT_EQ(entries.size(), p.entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(FieldsOf(entries[i]), p.entries[i]) << "entry " << i;
  }
}

const SurveyCase kSurveyCases[] = {
    {"Empty", "", {}},
    {"NoVerticalTab", "HomeNet\f0a4d711a2b3c\f6\f0\f2\f80", {}},
    {"OneRecord", "HomeNet\f0a4d711a2b3c\f6\f0\f2\f80\v",
     {{"HomeNet", "0a4d711a2b3c", "6", "0", "2", "80"}}},
    {"TwoRecordsInOrder", "A\f111111111111\f1\fx\f1\f10\vB\f222222222222\f11\fy\f0\f99\v",
     {{"A", "111111111111", "1", "x", "1", "10"}, {"B", "222222222222", "11", "y", "0", "99"}}},
    {"ThreeFormFeeds", "Net\fmac\f6\f75\v", {{"Net", "mac", "6", "", "", "75"}}},
    {"NoFormFeed", "just text\v", {{"", "", "", "", "", "just text"}}},
    {"SevenFormFeeds", "a\fb\fc\fd\fe\ff\fg\fh\v", {{"a", "b", "c", "d", "e", "f\fg\fh"}}},
    {"TwoVerticalTabsInARow", "a\fb\fc\fd\fe\ff\v\v",
     {{"a", "b", "c", "d", "e", "f"}, {"", "", "", "", "", ""}}},
    {"TextAfterLastVerticalTabIsDropped", "a\fb\fc\fd\fe\ff\vtail\fmore",
     {{"a", "b", "c", "d", "e", "f"}}},
    {"EmptyFields", "\f\f\f\f\f\v", {{"", "", "", "", "", ""}}},
    {"SsidWithSpaces", " My Net \fmac\f1\f0\f0\f5\v", {{" My Net ", "mac", "1", "0", "0", "5"}}},
};

INSTANTIATE_TEST_SUITE_P(Texts, SurveyListTest, ::testing::ValuesIn(kSurveyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FormatMacAddressTest, shouldJoinUpperCasePairsWithDashes) {
  const std::pair<std::string, std::string> cases[] = {
      {"0a4d711a2b3c", "0A-4D-71-1A-2B-3C"},
      {"AABBCCDDEEFF", "AA-BB-CC-DD-EE-FF"},
      {"", "-----"},
      // Other lengths: the first pair, then pairs taken 10, 8, 6, 4 and 2
      // characters from the end (the whole text when it is shorter).
      {"abc", "AB-AB-AB-AB-AB-BC"},
      {"00112233445566", "00-22-33-44-55-66"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(FormatMacAddress(in), out) << in;
}

}  // namespace
