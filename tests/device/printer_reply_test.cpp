// The printer queries' request and reply texts, without sockets.
#include <gtest/gtest.h>

#include <string>

#include "device/svpjlut.h"

namespace {

TEST(BidirectionalRequestTest, shouldNameThePortExactly) {
  EXPECT_EQ(BuildBidirectionalRequest(1), "9500: P10000Am I a bidirectional printer?\r\n");
  EXPECT_EQ(BuildBidirectionalRequest(2), "9500: P20000Am I a bidirectional printer?\r\n");
  EXPECT_EQ(BuildBidirectionalRequest(3), "9500: P30000Am I a bidirectional printer?\r\n");
  EXPECT_EQ(BuildBidirectionalRequest(101), "9500: SP0000Am I a bidirectional printer?\r\n");
  for (int port : {0, 4, -1, 100, 102}) EXPECT_EQ(BuildBidirectionalRequest(port), "") << port;
}

struct ProbeCase {
  const char* name;
  std::string reply;
  int result;
  bool bidirectional;
  std::string answer;  // "unchanged" keeps the answer given in
};

void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.name; }

class ProbeReplyTest : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(ProbeReplyTest, shouldDecodeStatusAndAnswer) {
  const ProbeCase& p = GetParam();
  bool bidirectional = !p.bidirectional;  // so that an untouched flag shows
  std::string answer = "unchanged";
  EXPECT_EQ(DecodeBidirectionalReply(p.reply, bidirectional, answer), p.result);
  EXPECT_EQ(bidirectional, p.bidirectional);
  EXPECT_EQ(answer, p.answer);
}

const ProbeCase kProbeCases[] = {
    {"Empty", "", 0, false, ""},
    {"Answered", "0MODEL:LaserJet 1100\r\nCMD:PCL\r\n", 0, true, "MODEL:LaserJet 1100\r\nCMD:PCL\r\n"},
    {"StatusOne", "1no answer", -206, false, "no answer"},
    {"StatusTwo", "2busy", -207, false, "busy"},
    {"StatusThree", "3", -208, false, ""},
    {"OtherDigit", "4MODEL:x\r\n", 0, false, "unchanged"},
    {"Letter", "xyz", 0, false, "unchanged"},
};

INSTANTIATE_TEST_SUITE_P(Replies, ProbeReplyTest, ::testing::ValuesIn(kProbeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ModelNameTest, shouldTakeTheNameAfterTheMarker) {
  struct Case {
    std::string answer;
    int result;
    std::string name;
  };
  const Case cases[] = {
      {"MODEL:LaserJet 1100\r\nCMD:PCL\r\n", 0, "LaserJet 1100"},
      {"MODEL:Stylus\r\n", 0, "Stylus"},
      {"MODEL:Stylus", 0, ""},               // no line end pair
      {"MODEL:Stylus\nmore\n", 0, ""},       // a line feed alone is no pair
      {"MODEL:\r\n", 0, ""},
      {"CMD:PCL;MODEL:Deskjet\r\n", 0, "L;MODEL:Deskjet"},  // from index 6 regardless
      {"MANUFACTURER:HP\r\n", -1, ""},
      {"", -1, ""},
  };
  for (const Case& c : cases) {
    std::string name = "stale";
    EXPECT_EQ(ModelNameFromAnswer(c.answer, name), c.result) << c.answer;
    EXPECT_EQ(name, c.name) << c.answer;
  }
}

TEST(PrinterStatusTest, shouldFindEachPortsBlock) {
  const std::string report =
      "PORT P1\r\nSTATE:\r\nPRINTER STATUS:Ready\r\nJOBS:0\r\n"
      "PORT P2\r\nSTATE:\r\nPRINTER STATUS:Paper Out\r\nJOBS:1\r\n";
  EXPECT_EQ(ParsePrinterStatus(1, report), "Ready\r");
  EXPECT_EQ(ParsePrinterStatus(2, report), "Paper Out\r");
  EXPECT_EQ(ParsePrinterStatus(3, report), "");
  EXPECT_EQ(ParsePrinterStatus(101, report), "");
  EXPECT_EQ(ParsePrinterStatus(0, report), "");
}

TEST(PrinterStatusTest, shouldHandleTheEdgesOfTheReport) {
  struct Case {
    const char* name;
    int port;
    std::string report;
    std::string status;
  };
  const Case cases[] = {
      {"OneBlockLeavesPortTwoEmpty", 2, "STATE:\nPRINTER STATUS:Ready\n", ""},
      {"StatusAfterParenthesis", 1, "STATE:(x)\nPRINTER STATUS:Ready\n", ""},
      {"ParenthesisAfterStatus", 1, "STATE:\nPRINTER STATUS:Ready\n(extra)", "Ready"},
      {"NoLineFeedAfterStatus", 1, "STATE:\nPRINTER STATUS:Ready", ""},
      {"NoStatusLine", 1, "STATE:\nJOBS:0\n", ""},
      {"SearchRunsIntoTheNextBlock", 1, "STATE:\nJOBS\nSTATE:\nPRINTER STATUS:Off\n", "Off"},
      {"MarkerAtTheVeryEnd", 1, "STATE", ""},
      {"StatusAtTheVeryEnd", 1, "STATE:PRINTER STATUS", ""},
      {"ThirdPort", 3, "STATE:\nPRINTER STATUS:a\nSTATE:\nPRINTER STATUS:b\nSTATE:\n"
                       "PRINTER STATUS:c\n", "c"},
      {"Empty", 1, "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ParsePrinterStatus(c.port, c.report), c.status) << c.name;
}

}  // namespace
