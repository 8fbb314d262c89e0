#include "cli/output.h"

#include <gtest/gtest.h>

namespace cli {
namespace {

struct SanitizeCase {
  const char* name;
  std::string input;
  std::string expected;
};

class SanitizeForTerminalTest : public ::testing::TestWithParam<SanitizeCase> {};

TEST_P(SanitizeForTerminalTest, shouldKeepPrintableTextAndEscapeTheRest) {
  EXPECT_EQ(SanitizeForTerminal(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SanitizeForTerminalTest,
    ::testing::Values(
        SanitizeCase{"plain", "PS-1A2B3C Office", "PS-1A2B3C Office"},
        SanitizeCase{"escapeSequence", "\x1b[2JHome", "\\x1B[2JHome"},
        SanitizeCase{"lineEnds", "a\r\nb", "a\\x0D\\x0Ab"},
        SanitizeCase{"surveySeparators", "x\v\f", "x\\x0B\\x0C"},
        SanitizeCase{"delete", "a\x7f", "a\\x7F"},
        SanitizeCase{"backslashIsDoubled", "a\\x1B", "a\\\\x1B"},
        SanitizeCase{"utf8Kept", "Caf\xC3\xA9 \xE2\x82\xAC", "Caf\xC3\xA9 \xE2\x82\xAC"},
        SanitizeCase{"c1ControlEscaped", "a\xC2\x9B" "b", "a\\xC2\\x9Bb"},
        SanitizeCase{"latin1ByteEscaped", "Caf\xE9", "Caf\\xE9"},
        SanitizeCase{"truncatedSequence", "ab\xE2\x82", "ab\\xE2\\x82"},
        SanitizeCase{"overlongSlash", "\xC0\xAF", "\\xC0\\xAF"},
        SanitizeCase{"surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
        SanitizeCase{"zeroByte", std::string("a\0b", 3), "a\\x00b"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FormatTableTest, shouldAlignColumnsByCharactersNotBytes) {
  const std::string table =
      FormatTable({"Name", "Signal"}, {{"Caf\xC3\xA9", "9%"}, {"HomeNet", "100%"}});
  EXPECT_EQ(table,
            "Name     Signal\n"
            "Caf\xC3\xA9     9%\n"
            "HomeNet  100%\n");
}

TEST(FormatTableTest, shouldPrintOnlyTheHeaderForNoRowsAndFillShortRows) {
  EXPECT_EQ(FormatTable({"A", "B"}, {}), "A  B\n");
  EXPECT_EQ(FormatTable({"A", "B", "C"}, {{"x"}}), "A  B  C\nx\n");
}

TEST(FormatTableTest, shouldEscapeControlCharactersInCells) {
  const std::string table = FormatTable({"Name"}, {{"evil\x1b]0;title\x07"}});
  EXPECT_EQ(table.find('\x1b'), std::string::npos);
  EXPECT_EQ(table.find('\x07'), std::string::npos);
  EXPECT_NE(table.find("evil\\x1B]0;title\\x07"), std::string::npos);
}

TEST(DumpJsonTest, shouldReplaceInvalidUtf8InsteadOfFailing) {
  const std::string text = DumpJson(Json{{"name", "Caf\xE9"}});
  const Json back = Json::parse(text);
  EXPECT_EQ(back["name"], "Caf\xEF\xBF\xBD");
  EXPECT_EQ(text.back(), '\n');
}

TEST(DumpJsonTest, shouldEscapeControlCharacters) {
  const std::string text = DumpJson(Json{{"survey", "a\vb\fc"}});
  EXPECT_EQ(text.find('\v'), std::string::npos);
  EXPECT_EQ(Json::parse(text)["survey"], "a\vb\fc");
}

}  // namespace
}  // namespace cli
