// What one print connection is answered, byte by byte, without sockets.
#include "print_session.h"

#include <gtest/gtest.h>

namespace qvrsim {
namespace {

using namespace std::string_literals;

// Port 1 ready, port 2 empty.
PrinterPort kPrinters[2] = {{true, "HP LaserJet 1020", '0', "Ready"}, {}};

std::string Complete(const std::string& control, const std::string& data) {
  return "\x02lp1\n"s + "\x02" + std::to_string(control.size()) + " cfA001pc\n" + control + '\0' +
         "\x03" + std::to_string(data.size()) + " dfA001pc\n" + data + '\0';
}

struct LpdCase {
  const char* name;
  std::string sent;
  std::string reply;
  bool ended;  // the server closes after the reply
};

void PrintTo(const LpdCase& c, std::ostream* os) { *os << c.name; }

class LpdExchange : public ::testing::TestWithParam<LpdCase> {};

TEST_P(LpdExchange, shouldAnswerAsTheReceivingSide) {
  PrintSession session(PrintProtocol::Lpd, 0, "");
  session.feed(GetParam().sent, kPrinters);
  EXPECT_EQ(session.takeReply(), GetParam().reply);
  EXPECT_EQ(session.ended(), GetParam().ended);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LpdExchange,
    ::testing::Values(LpdCase{"printWaitingJobs", "\x01lp1\n", "\0"s, true},
                      LpdCase{"shortQueueState", "\x03lp1\n", "lp1: ready, no entries\n", true},
                      LpdCase{"longQueueStateOfAnEmptyPort", "\x04lp2 alice\n", "lp2: no printer\n",
                              true},
                      LpdCase{"jobForAnUnknownQueue", "\x02lp3\n", "\x01", true},
                      LpdCase{"jobForAnEmptyPort", "\x02lp2\n", "\x01", true},
                      LpdCase{"removeJobs", "\x05lp1 root 12\n", "\x01", true},
                      LpdCase{"lineWithoutEnd", std::string(2000, 'a'), "\x01", true},
                      LpdCase{"sizeNotANumber", "\x02lp1\n\x03x12 dfA001pc\n", "\0\x01"s, true},
                      LpdCase{"unknownSubcommand", "\x02lp1\n\x04\n", "\0\x01"s, true},
                      LpdCase{"controlFileTooLarge",
                              "\x02lp1\n\x02"
                              "999999 cfA001pc\n",
                              "\0\x01"s, true},
                      LpdCase{"fileNotEndedByAZeroByte",
                              "\x02lp1\n\x03"
                              "3 dfA001pc\nabcX",
                              "\0\0\x01"s, true},
                      LpdCase{"completeJob", Complete("Pbob\n", "data"), "\0\0\0\0\0"s, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LpdJob, shouldTakeItsNameUserAndDataFedByteByByte) {
  const std::string data = "\x1b%-12345X@PJL\r\n\0\n"s;
  const std::string sent = Complete("Hpc\nPalice\nNreport.pdf\nJQuarterly\nldfA001pc\n", data);
  PrintSession session(PrintProtocol::Lpd, 0, "");
  for (const char byte : sent) session.feed(std::string(1, byte), kPrinters);
  EXPECT_EQ(session.takeReply(), std::string(5, '\0'));
  const auto job = session.finish(true);
  ASSERT_TRUE(job);
  EXPECT_EQ(job->port, 1);
  EXPECT_EQ(job->bytes, data.size()) << "the data file only";
  EXPECT_EQ(job->name, "Quarterly") << "J wins over N";
  EXPECT_EQ(job->user, "alice");
}

TEST(LpdJob, shouldBeNoJobWhenTheConnectionEndsBeforeItIsComplete) {
  PrintSession session(PrintProtocol::Lpd, 0, "");
  session.feed(
      "\x02lp1\n\x02"
      "5 cfA001pc\nPbob\n",
      kPrinters);
  EXPECT_FALSE(session.finish(true));
  EXPECT_NE(session.note().find("before it was complete"), std::string::npos) << session.note();
}

TEST(LpdJob, shouldBeAcknowledgedOnlyOnceThePrinterIsReady) {
  PrinterPort printers[2] = {{true, "HP LaserJet 1020", '0', "Offline"}, {}};
  PrintSession session(PrintProtocol::Lpd, 0, "");
  session.feed("\x02lp1\n", printers);
  EXPECT_EQ(session.takeReply(), "");
  EXPECT_TRUE(session.waiting(printers));
  printers[0].statusText = "Ready";
  session.feed({}, printers);
  EXPECT_FALSE(session.waiting(printers));
  EXPECT_EQ(session.takeReply(), "\0"s);
}

struct ReadyCase {
  const char* name;
  PrinterPort port;
  const char* trouble;  // "" when ready
};

void PrintTo(const ReadyCase& c, std::ostream* os) { *os << c.name; }

class PrinterReadiness : public ::testing::TestWithParam<ReadyCase> {};

TEST_P(PrinterReadiness, shouldTakeJobsOnlyFromAReadyPrinterAndSayWhyNot) {
  EXPECT_EQ(PrinterTrouble(GetParam().port), GetParam().trouble);
  EXPECT_EQ(ReadyToPrint(GetParam().port), std::string(GetParam().trouble).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrinterReadiness,
    ::testing::Values(ReadyCase{"ready", {true, "P", '0', "Ready"}, ""},
                      ReadyCase{"noStatusText", {true, "P", '0', ""}, ""},
                      ReadyCase{"paperOut", {true, "P", '0', "Paper Out"}, "Paper Out"},
                      ReadyCase{"errorDigit", {true, "P", '2', "Ready"}, "error 2"},
                      ReadyCase{"noPrinter", {false, "", '0', ""}, "no printer"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qvrsim
