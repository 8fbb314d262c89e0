// The print server's ways in for a USB port: their numbers, their device
// URIs, a URI typed by the user, and the probe against TCP ports on loopback.
#include "printing/print_ports.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "loopback_port.h"
#include "psi/psi.h"

namespace {

using printing::PrintPortNumbers;
using printing::PrintProtocol;
using printingtest::LoopbackPort;

// ---------------------------------------------------------------- numbers

struct NumbersCase {
  std::string text;
  bool ok;
  PrintPortNumbers expected;  // what the numbers are afterwards (unchanged on failure)
};

void PrintTo(const NumbersCase& c, std::ostream* out) { *out << '"' << c.text << '"'; }

class ParseNumbersTest : public ::testing::TestWithParam<NumbersCase> {};

TEST_P(ParseNumbersTest, ReadsAnySubsetOverWhatWasThere) {
  PrintPortNumbers numbers;  // 631, 9100, 515
  EXPECT_EQ(printing::ParsePrintPortNumbers(GetParam().text, numbers), GetParam().ok);
  EXPECT_EQ(numbers.ipp, GetParam().expected.ipp);
  EXPECT_EQ(numbers.appSocketBase, GetParam().expected.appSocketBase);
  EXPECT_EQ(numbers.lpd, GetParam().expected.lpd);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ParseNumbersTest,
    ::testing::Values(
        NumbersCase{"ipp=10631,socket=19100,lpd=10515", true, {10631, 19100, 10515}},
        NumbersCase{"socket=19100", true, {631, 19100, 515}},
        NumbersCase{" LPD = 1515 , Ipp=8631 ", true, {8631, 9100, 1515}},
        NumbersCase{"", true, {}}, NumbersCase{"   ", true, {}},
        NumbersCase{"ipp=65535,socket=65534", true, {65535, 65534, 515}},
        // Anything malformed leaves all three as they were.
        NumbersCase{"ipp=10631,socket=65535", false, {}},  // port 2 would be 65536
        NumbersCase{"ipp=0", false, {}}, NumbersCase{"ipp=65536", false, {}},
        NumbersCase{"ipp=-1", false, {}}, NumbersCase{"ipp=+631", false, {}},
        NumbersCase{"ipp=63a", false, {}}, NumbersCase{"ipp=", false, {}},
        NumbersCase{"ipp", false, {}}, NumbersCase{"ipp=631,,lpd=515", false, {}},
        NumbersCase{"ipp=631,", false, {}}, NumbersCase{"ipp=1,ipp=2", false, {}},
        NumbersCase{"http=80", false, {}}, NumbersCase{"ipp=0000000631", false, {}}));

// Restores SKYVALE_PRINT_PORTS as it was.
class PrintPortsVariable {
 public:
  PrintPortsVariable() {
    if (const char* was = std::getenv(kName)) saved_ = was;
  }
  ~PrintPortsVariable() {
    if (saved_) {
      ::setenv(kName, saved_->c_str(), 1);
    } else {
      ::unsetenv(kName);
    }
  }
  static constexpr const char* kName = "SKYVALE_PRINT_PORTS";

 private:
  std::optional<std::string> saved_;
};

TEST(PrintPortNumbersTest, ComeFromTheEnvironmentOrAreTheDefaults) {
  PrintPortsVariable keep;
  ::unsetenv(PrintPortsVariable::kName);
  PrintPortNumbers numbers = printing::PrintPortNumbersFromEnvironment();
  EXPECT_EQ(numbers.ipp, 631);
  EXPECT_EQ(numbers.appSocketBase, 9100);
  EXPECT_EQ(numbers.lpd, 515);

  ::setenv(PrintPortsVariable::kName, "socket=19100,lpd=10515", 1);
  numbers = printing::PrintPortNumbersFromEnvironment();
  EXPECT_EQ(numbers.ipp, 631);
  EXPECT_EQ(numbers.appSocketBase, 19100);
  EXPECT_EQ(numbers.lpd, 10515);

  ::setenv(PrintPortsVariable::kName, "socket=19100,lpd=oops", 1);
  numbers = printing::PrintPortNumbersFromEnvironment();
  EXPECT_EQ(numbers.appSocketBase, 9100) << "a malformed text gives the defaults, not half of it";
  EXPECT_EQ(numbers.lpd, 515);
}

// ---------------------------------------------------------------- URIs

TEST(PrintPortsTest, LpdQueueIsNamedAfterTheUsbPort) {
  EXPECT_EQ(printing::LpdQueueName(1), "lp1");
  EXPECT_EQ(printing::LpdQueueName(2), "lp2");
  EXPECT_EQ(printing::LpdQueueName(0), "");
  EXPECT_EQ(printing::LpdQueueName(3), "");
}

struct UriCase {
  PrintProtocol protocol;
  std::string address;
  int usbPort;
  PrintPortNumbers numbers;
  std::string expected;
};

void PrintTo(const UriCase& c, std::ostream* out) { *out << c.expected; }

class DeviceUriTest : public ::testing::TestWithParam<UriCase> {};

TEST_P(DeviceUriTest, LeavesOutDefaultPorts) {
  const UriCase& c = GetParam();
  EXPECT_EQ(printing::DeviceUri(c.protocol, c.address, c.usbPort, c.numbers), c.expected);
}

constexpr PrintPortNumbers kDefaults{};
constexpr PrintPortNumbers kMoved{10631, 19100, 10515};

INSTANTIATE_TEST_SUITE_P(
    Ways, DeviceUriTest,
    ::testing::Values(
        UriCase{PrintProtocol::kAppSocket, "192.168.1.37", 1, kDefaults, "socket://192.168.1.37"},
        UriCase{PrintProtocol::kAppSocket, "192.168.1.37", 2, kDefaults,
                "socket://192.168.1.37:9101"},
        UriCase{PrintProtocol::kLpd, "192.168.1.37", 1, kDefaults, "lpd://192.168.1.37/lp1"},
        UriCase{PrintProtocol::kLpd, "192.168.1.37", 2, kDefaults, "lpd://192.168.1.37/lp2"},
        UriCase{PrintProtocol::kIpp, "192.168.1.37", 1, kDefaults,
                "ipp://192.168.1.37/ipp/port1"},
        UriCase{PrintProtocol::kIpp, "192.168.1.37", 2, kDefaults,
                "ipp://192.168.1.37/ipp/port2"},
        UriCase{PrintProtocol::kAppSocket, "127.0.0.2", 1, kMoved, "socket://127.0.0.2:19100"},
        UriCase{PrintProtocol::kAppSocket, "127.0.0.2", 2, kMoved, "socket://127.0.0.2:19101"},
        UriCase{PrintProtocol::kLpd, "127.0.0.2", 2, kMoved, "lpd://127.0.0.2:10515/lp2"},
        UriCase{PrintProtocol::kIpp, "127.0.0.2", 1, kMoved, "ipp://127.0.0.2:10631/ipp/port1"},
        UriCase{PrintProtocol::kIpp, "fe80::1", 1, kDefaults, "ipp://[fe80::1]/ipp/port1"},
        // No such USB port, no address: no URI.
        UriCase{PrintProtocol::kAppSocket, "192.168.1.37", 0, kDefaults, ""},
        UriCase{PrintProtocol::kIpp, "192.168.1.37", 3, kDefaults, ""},
        UriCase{PrintProtocol::kLpd, "", 1, kDefaults, ""}));

struct CheckCase {
  std::string uri;
  bool ok;
  std::string why;  // a part of the reason; empty when ok
};

void PrintTo(const CheckCase& c, std::ostream* out) { *out << '"' << c.uri << '"'; }

class CheckDeviceUriTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckDeviceUriTest, TakesWhatCupsCanPrintTo) {
  const CheckCase& c = GetParam();
  std::string why = "stale";
  EXPECT_EQ(printing::CheckDeviceUri(c.uri, &why), c.ok);
  if (c.ok) {
    EXPECT_EQ(why, "");
  } else {
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
  }
  EXPECT_EQ(printing::CheckDeviceUri(c.uri, nullptr), c.ok) << "the reason is optional";
}

INSTANTIATE_TEST_SUITE_P(
    Uris, CheckDeviceUriTest,
    ::testing::Values(
        CheckCase{"socket://192.168.1.37", true, ""},
        CheckCase{"socket://192.168.1.37:9101", true, ""},
        CheckCase{"lpd://printserver.local/lp1", true, ""},
        CheckCase{"ipp://192.168.1.37:631/ipp/port1", true, ""},
        CheckCase{"IPPS://print-server_2.example.com/ipp/print", true, ""},
        CheckCase{"http://[fe80::1]:631/ipp/port1", true, ""},
        CheckCase{"https://[::1]/printers/x?waitjob=false", true, ""},
        CheckCase{"", false, "empty"},
        CheckCase{"192.168.1.37", false, "kind of connection"},
        CheckCase{"://192.168.1.37", false, "kind of connection"},
        CheckCase{"usb://HP/LaserJet", false, "\"usb\""},
        CheckCase{"file:///dev/null", false, "\"file\""},
        CheckCase{"socket://", false, "no host"},
        CheckCase{"socket://:9100", false, "no host"},
        CheckCase{"socket://192.168.1.37:", false, "1 to 65535"},
        CheckCase{"socket://192.168.1.37:0", false, "1 to 65535"},
        CheckCase{"socket://192.168.1.37:65536", false, "1 to 65535"},
        CheckCase{"socket://192.168.1.37:91OO", false, "1 to 65535"},
        CheckCase{"socket://192.168.1.300", false, "not a valid IPv4"},
        CheckCase{"ipp://[fe80::zz]/ipp", false, "not a valid IPv6"},
        CheckCase{"ipp://[fe80::1/ipp", false, "closing ]"},
        CheckCase{"ipp://[::1]x/ipp", false, "port number"},
        CheckCase{"socket://192.168.1.37 ", false, "blank"},
        CheckCase{"socket://host\tname", false, "blank"},
        CheckCase{"socket://host\r\nname", false, "control character"},
        CheckCase{std::string("socket://host\x7f"), false, "control character"},
        CheckCase{"socket://h\xc3\xb6st", false, "ASCII"},
        CheckCase{"socket://bad$host", false, "'$'"},
        CheckCase{"ipp://alice:secret@192.168.1.37/ipp", false, "password"},
        CheckCase{"lpd://192.168.1.37", false, "queue"},
        CheckCase{"lpd://192.168.1.37/", false, "queue"}));

// ---------------------------------------------------------------- the probe

class ProbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = PSIGetSettings();
    UseTimingScale(0.01);  // the 1.5 s probe in 15 ms
  }
  void TearDown() override { PSISetSettings(saved_); }

  static void UseTimingScale(double scale) {
    PsiSettings settings = PSIGetSettings();
    settings.timingScale = scale;
    PSISetSettings(settings);
  }

  PsiSettings saved_;
};

TEST_F(ProbeTest, AnswersEachWayInOnItsOwnInTheOrderIppSocketLpd) {
  LoopbackPort ipp(LoopbackPort::Kind::kListening);
  LoopbackPort socket(LoopbackPort::Kind::kListening);
  LoopbackPort lpd(LoopbackPort::Kind::kClosed);
  ASSERT_TRUE(ipp.ok() && socket.ok() && lpd.ok());
  // USB port 2 is AppSocket's base plus one.
  const PrintPortNumbers numbers{ipp.port(), static_cast<std::uint16_t>(socket.port() - 1),
                                 lpd.port()};

  const auto answers =
      printing::ProbePrintPorts("127.0.0.1", 2, numbers, printing::kProbeTimeout);
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers[0].protocol, PrintProtocol::kIpp);
  EXPECT_EQ(answers[0].uri,
            "ipp://127.0.0.1:" + std::to_string(ipp.port()) + "/ipp/port2");
  EXPECT_TRUE(answers[0].answered) << answers[0].detail;
  EXPECT_EQ(answers[1].protocol, PrintProtocol::kAppSocket);
  EXPECT_EQ(answers[1].uri, "socket://127.0.0.1:" + std::to_string(socket.port()));
  EXPECT_TRUE(answers[1].answered) << answers[1].detail;
  EXPECT_EQ(answers[2].protocol, PrintProtocol::kLpd);
  EXPECT_EQ(answers[2].uri, "lpd://127.0.0.1:" + std::to_string(lpd.port()) + "/lp2");
  EXPECT_FALSE(answers[2].answered);
  EXPECT_EQ(answers[2].detail, "connection refused");
}

TEST_F(ProbeTest, GivesUpOnAPortThatNeverAnswersAfterTheScaledTimeout) {
  LoopbackPort full(LoopbackPort::Kind::kFull);
  LoopbackPort socket(LoopbackPort::Kind::kListening);
  LoopbackPort lpd(LoopbackPort::Kind::kClosed);
  ASSERT_TRUE(full.ok() && socket.ok() && lpd.ok());
  const PrintPortNumbers numbers{full.port(), socket.port(), lpd.port()};

  const auto answers =
      printing::ProbePrintPorts("127.0.0.1", 1, numbers, printing::kProbeTimeout);
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_FALSE(answers[0].answered);
  EXPECT_EQ(answers[0].detail, "no answer within 0.015 s") << "1.5 s at a hundredth";
  EXPECT_TRUE(answers[1].answered) << "the slow one held no other back: " << answers[1].detail;
  EXPECT_EQ(answers[2].detail, "connection refused");
}

TEST_F(ProbeTest, StopEndsTheWaitForThoseNotYetAnswered) {
  UseTimingScale(1.0);  // ten minutes: only the stop can end this probe
  LoopbackPort ipp(LoopbackPort::Kind::kListening);
  LoopbackPort full(LoopbackPort::Kind::kFull);
  LoopbackPort lpd(LoopbackPort::Kind::kClosed);
  ASSERT_TRUE(ipp.ok() && full.ok() && lpd.ok());
  const PrintPortNumbers numbers{ipp.port(), full.port(), lpd.port()};

  std::stop_source stop;
  std::jthread stopper([&stop] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stop.request_stop();
  });
  const auto answers = printing::ProbePrintPorts("127.0.0.1", 1, numbers,
                                                 std::chrono::minutes(10), stop.get_token());
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_TRUE(answers[0].answered) << answers[0].detail;
  EXPECT_FALSE(answers[1].answered);
  EXPECT_EQ(answers[1].detail, "stopped before an answer came");
  EXPECT_EQ(answers[2].detail, "connection refused");
}

TEST_F(ProbeTest, AStopRequestedBeforehandWaitsForNothing) {
  UseTimingScale(1.0);
  LoopbackPort full(LoopbackPort::Kind::kFull);
  ASSERT_TRUE(full.ok());
  // All three ways in at the one port whose queue is full.
  const PrintPortNumbers numbers{full.port(), full.port(), full.port()};
  std::stop_source stop;
  stop.request_stop();
  const auto answers = printing::ProbePrintPorts("127.0.0.1", 1, numbers,
                                                 std::chrono::minutes(10), stop.get_token());
  ASSERT_EQ(answers.size(), 3u);
  for (const auto& answer : answers) {
    EXPECT_FALSE(answer.answered);
    EXPECT_EQ(answer.detail, "stopped before an answer came");
  }
}

TEST_F(ProbeTest, AnAddressOrPortItCannotUseIsAnAnswerNotACrash) {
  struct Case {
    std::string address;
    int usbPort;
    std::string detail;
  };
  for (const Case& c : {Case{"printserver.local", 1, "not an IP address"},
                        Case{"", 1, "not an IP address"},
                        Case{"127.0.0.1", 3, "the print server has no port 3"}}) {
    const auto answers =
        printing::ProbePrintPorts(c.address, c.usbPort, PrintPortNumbers{}, printing::kProbeTimeout);
    ASSERT_EQ(answers.size(), 3u) << c.address;
    for (const auto& answer : answers) {
      EXPECT_FALSE(answer.answered) << c.address;
      EXPECT_EQ(answer.detail, c.detail) << c.address;
    }
  }
}

}  // namespace
