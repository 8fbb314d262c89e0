// What one simulated print server does with each command, on a clock the
// test moves by hand (no sockets, no sleeping).
#include "device.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>

namespace qvrsim {
namespace {

using namespace std::chrono_literals;

class DeviceStateTest : public ::testing::Test {
 protected:
  static DeviceSetup Sample() {
    DeviceSetup setup = DeviceSetup::make("GP1A2B3C", "Office");
    setup.survey = {
        {"Open", "001122334455", "1", "0", "0", "40", ""},
        {"Wep", "00112233445A", "6", "0", "1", "60", "C93CA31ECA"},
        {"Wep128", "00112233445B", "6", "0", "1", "61", "1c064922046d6517dfef3b7ef3"},
        {"Wpa", "00112233445C", "11", "0", "2", "80", "correct horse"},
    };
    setup.joinTime = 4000ms;
    setup.surveyTime = 3000ms;
    setup.dhcp.delay = 2000ms;
    setup.printers[0] = {true, "HP LaserJet 1020", '0', "Ready"};
    setup.printers[1] = {false, "", '0', "No Printer"};
    return setup;
  }

  DeviceState::Answer send(const std::string& payload) {
    return device.handle(CommandOf(payload), payload, now, 1.0);
  }
  std::string get(const std::string& key) const { return device.setting(key); }

  Clock::time_point now = Clock::time_point() + 1h;
  DeviceState device{Sample(), now};
};

TEST_F(DeviceStateTest, shouldReportEveryKeyOfTheRecordAsSettingLines) {
  const std::string text = send("9100:\r\n").text;
  std::set<std::string> keys;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t end = text.find("\r\n", pos);
    ASSERT_NE(end, std::string::npos) << "every line ends with CR LF";
    const std::string line = text.substr(pos, end - pos);
    ASSERT_GE(line.size(), 7u);
    EXPECT_EQ(line.substr(4, 3), " : ") << line;
    keys.insert(line.substr(0, 4));
    pos = end + 2;
  }
  std::set<std::string> expected;
  for (const auto& [key, value] : DefaultSettings()) expected.insert(key);
  EXPECT_EQ(keys, expected);
  EXPECT_NE(text.find("0001 : Office\r\n"), std::string::npos);
  EXPECT_NE(text.find("4020 : Enable\r\n"), std::string::npos);
}

TEST_F(DeviceStateTest, shouldKeepWrittenSettingsUntilApplied) {
  EXPECT_EQ(send("9204:7000 :Wpa\n7003 :2\n7019 :correct horse\n").text, "OK\r\n");
  EXPECT_EQ(get("7000"), "");
  EXPECT_EQ(device.pending().at("7000"), "Wpa");
  EXPECT_EQ(device.pending().at("7019"), "correct horse");

  EXPECT_EQ(send("9201:\r\n").text, "OK\r\n");
  EXPECT_EQ(get("7000"), "Wpa");
  EXPECT_EQ(get("7003"), "2");
  EXPECT_EQ(get("7019"), "correct horse");
  EXPECT_TRUE(device.pending().empty());
}

// --- what a write takes ------------------------------------------------------

// The settings a well-formed "9204:" request names, in its order.
std::vector<std::pair<std::string, std::string>> LinesOf(const std::string& request) {
  std::vector<std::pair<std::string, std::string>> lines;
  for (std::size_t pos = 5; pos < request.size();) {
    const std::size_t end = request.find('\n', pos);
    lines.emplace_back(request.substr(pos, 4), request.substr(pos + 6, end - pos - 6));
    pos = end + 1;
  }
  return lines;
}

struct WriteCase {
  const char* name;
  std::string request;
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class DeviceTakesWrite : public DeviceStateTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(DeviceTakesWrite, shouldKeepEveryValueExactlyAndUseItAfterApply) {
  const auto answer = send(GetParam().request);
  EXPECT_EQ(answer.text, "OK\r\n");
  EXPECT_EQ(answer.status, 0);
  send("9201:\r\n");
  const auto lines = LinesOf(GetParam().request);
  ASSERT_FALSE(lines.empty());
  for (const auto& [key, value] : lines) EXPECT_EQ(get(key), value) << key;
}

// Requests as the wizard builds them: the thirteen wireless lines in their
// order, or the address lines; integers in decimal, empty texts as empty values.
INSTANTIATE_TEST_SUITE_P(
    WizardRequests, DeviceTakesWrite,
    ::testing::Values(
        WriteCase{"wpaWithoutWepKeys",
                  "9204:7000 :HomeNet\n7001 :10\n7003 :2\n7004 :32\n7005 :0\n7006 :\n7007 :\n"
                  "7008 :\n7009 :\n7012 :1\n7018 :0\n7019 :skyvale-demo\n7022 :0\n"},
        WriteCase{"openNetworkKeepsStoredWepKeys",
                  "9204:7000 :CafeGuest\n7001 :61\n7003 :0\n7004 :0\n7005 :0\n"
                  "7006 :c93ca31eca\n7007 :\n7008 :\n7009 :\n7012 :1\n7018 :3\n7019 :\n"
                  "7022 :255\n"},
        WriteCase{"wep128SharedKeyFourthKey",
                  "9204:7000 :OldLink\n7001 :30\n7003 :1\n7004 :13\n7005 :3\n7006 :\n7007 :\n"
                  "7008 :\n7009 :1C064922046D6517DFEF3B7EF3\n7012 :2\n7018 :0\n7019 :\n7022 :4\n"},
        WriteCase{"ssidOfAnyBytesButLineEndsAndZero",
                  std::string("9204:7000 : a:b\f\v\t\x7f\xff\xc3\xa9 \n7019 :pass :; word \n")},
        WriteCase{"emptySsid", "9204:7000 :\n"},
        WriteCase{"addressWithoutSecondAddress",
                  "9204:0001 :\n4000 :192.168.1.5\n4002 :255.255.255.0\n4020 :Disable\n"},
        WriteCase{"everyAddressLine",
                  "9204:0001 :Upstairs\n4000 :10.0.0.9\n4001 :0.0.0.0\n4002 :255.255.0.0\n"
                  "4020 :Enable\n"},
        WriteCase{"leadingZerosAndExtremes",
                  "9204:4000 :010.000.255.1\n4020 :Disable\n7022 :000\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceStateTest, shouldTakeButIgnoreReadOnlyKeys) {
  const auto answer = send("9204:7021 :forged\n4021 :Disable\n0001 :Den\n");
  EXPECT_EQ(answer.status, 0);
  send("9201:\r\n");
  EXPECT_EQ(get("7021"), "");
  EXPECT_EQ(get("4021"), "Enable");
  EXPECT_EQ(get("0001"), "Den");
  EXPECT_EQ(device.name(), "Den");
}

class DeviceRefusesWrite : public DeviceStateTest,
                           public ::testing::WithParamInterface<WriteCase> {};

TEST_P(DeviceRefusesWrite, shouldRefuseTheWholeRequestAndKeepWhatWasKeptBefore) {
  ASSERT_EQ(send("9204:7000 :Wpa\n7019 :correct horse\n").status, 0);
  const Settings keptBefore = device.pending();
  const Settings inUseBefore = device.setup().settings;

  const auto answer = send(GetParam().request);
  EXPECT_EQ(answer.text, "ERROR\r\n");
  EXPECT_EQ(answer.status, kRefusedStatus);
  EXPECT_NE(answer.note.find("refused"), std::string::npos) << answer.note;
  EXPECT_EQ(answer.note.find("secret-ish"), std::string::npos) << "no value in the log";
  EXPECT_EQ(device.pending(), keptBefore);
  EXPECT_EQ(device.setup().settings, inUseBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Malformed, DeviceRefusesWrite,
    ::testing::Values(
        WriteCase{"noLines", "9204:"},
        WriteCase{"lastLineWithoutLineFeed", "9204:7000 :Net\n7019 :secret-ish"},
        WriteCase{"noBlankBeforeColon", "9204:7000 :Net\n7019:secret-ish\n"},
        WriteCase{"twoBlanksBeforeColon", "9204:7000  :Net\n"},
        WriteCase{"noColon", "9204:7000 Net\n"},
        WriteCase{"threeDigitKey", "9204:700 :Net\n"},
        WriteCase{"letterInKey", "9204:70a0 :Net\n"},
        WriteCase{"emptyLine", "9204:7000 :Net\n\n"},
        WriteCase{"crLfLineEnds", "9204:7000 :Net\r\n7003 :0\r\n"},
        WriteCase{"carriageReturnInValue", "9204:7019 :secret-ish\rmore\n"},
        WriteCase{"zeroByteInValue", std::string("9204:7019 :secret-ish\0more\n", 27)},
        WriteCase{"unknownKey", "9204:7000 :Net\n7777 :x\n"},
        WriteCase{"goodLineAfterABadOne", "9204:7003 :9\n7000 :Net\n7019 :secret-ish\n"}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    OutOfRange, DeviceRefusesWrite,
    ::testing::Values(
        WriteCase{"securityThree", "9204:7000 :Net\n7003 :3\n"},
        WriteCase{"securityNegative", "9204:7003 :-1\n"},
        WriteCase{"securityEmpty", "9204:7003 :\n"},
        WriteCase{"securityWithBlank", "9204:7003 : 1\n"},
        WriteCase{"securityWithTrailingText", "9204:7003 :1x\n"},
        WriteCase{"keyLengthTen", "9204:7004 :10\n"},
        WriteCase{"keyLength64", "9204:7004 :64\n"},
        WriteCase{"defaultKeyFour", "9204:7005 :4\n"},
        WriteCase{"authZero", "9204:7012 :0\n"},
        WriteCase{"authThree", "9204:7012 :3\n"},
        WriteCase{"value7022Above255", "9204:7022 :256\n"},
        WriteCase{"value7022NotANumber", "9204:7022 :abc\n"},
        WriteCase{"addressThreeParts", "9204:4000 :192.168.1\n"},
        WriteCase{"addressFiveParts", "9204:4000 :192.168.1.1.1\n"},
        WriteCase{"addressPartAbove255", "9204:4000 :192.168.1.256\n"},
        WriteCase{"addressPartOfFourDigits", "9204:4000 :192.168.1.0001\n"},
        WriteCase{"addressEmptyPart", "9204:4000 :192..1.5\n"},
        WriteCase{"addressTrailingDot", "9204:4000 :192.168.1.5.\n"},
        WriteCase{"addressWithBlank", "9204:4000 : 192.168.1.5\n"},
        WriteCase{"addressEmpty", "9204:4000 :\n"},
        WriteCase{"secondAddressHostName", "9204:4001 :printer.example\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct JoinCase {
  const char* name;
  std::string write;  // the 9204 lines
  bool connects;
};

void PrintTo(const JoinCase& c, std::ostream* os) { *os << c.name; }

class DeviceJoin : public DeviceStateTest, public ::testing::WithParamInterface<JoinCase> {};

TEST_P(DeviceJoin, shouldConnectOnlyWithSettingsThatFitANetwork) {
  send("9204:" + GetParam().write);
  send("9201:\r\n");
  EXPECT_EQ(send("9202:\r\n").text, "not connected\r\n") << "the join takes its time";
  now += 4001ms;
  EXPECT_EQ(send("9202:\r\n").text,
            GetParam().connects ? "connect ready\r\n" : "not connected\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceJoin,
    ::testing::Values(
        JoinCase{"open", "7000 :Open\n7003 :0\n7004 :0\n", true},
        JoinCase{"unknownSsid", "7000 :Elsewhere\n7003 :0\n", false},
        JoinCase{"ssidCaseDiffers", "7000 :open\n7003 :0\n", false},
        JoinCase{"openWithSecurity", "7000 :Open\n7003 :1\n7004 :5\n7006 :c93ca31eca\n", false},
        JoinCase{"wpaRight", "7000 :Wpa\n7003 :2\n7004 :32\n7019 :correct horse\n", true},
        JoinCase{"wpaWrong", "7000 :Wpa\n7003 :2\n7019 :correct horsE\n", false},
        JoinCase{"wpaAsWep", "7000 :Wpa\n7003 :1\n7019 :correct horse\n", false},
        JoinCase{"wepKey1AnyCase", "7000 :Wep\n7003 :1\n7004 :5\n7005 :0\n7006 :c93ca31eca\n",
                 true},
        JoinCase{"wepDefaultKey3",
                 "7000 :Wep\n7003 :1\n7004 :5\n7005 :2\n7006 :0000000000\n7008 :C93CA31ECA\n",
                 true},
        JoinCase{"wepWrongDefaultKey",
                 "7000 :Wep\n7003 :1\n7004 :5\n7005 :1\n7006 :c93ca31eca\n", false},
        JoinCase{"wepLengthMismatch", "7000 :Wep\n7003 :1\n7004 :13\n7006 :c93ca31eca\n", false},
        JoinCase{"wep128", "7000 :Wep128\n7003 :1\n7004 :13\n7006 :1c064922046d6517dfef3b7ef3\n",
                 true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceStateTest, shouldDropTheLinkWhenNewWirelessSettingsAreApplied) {
  send("9204:7000 :Open\n7003 :0\n");
  send("9201:\r\n");
  now += 5s;
  ASSERT_EQ(send("9202:\r\n").text, "connect ready\r\n");
  send("9204:7000 :Wpa\n7003 :2\n7019 :wrong\n");
  EXPECT_EQ(send("9202:\r\n").text, "connect ready\r\n") << "kept settings are not in use yet";
  send("9201:\r\n");
  now += 5s;
  EXPECT_EQ(send("9202:\r\n").text, "not connected\r\n");
}

TEST_F(DeviceStateTest, shouldGiveUpItsAddressWhenWirelessIsAppliedWithDhcp) {
  ASSERT_EQ(get("4000"), "192.168.0.1");
  send("9204:7000 :Open\n7003 :0\n");
  send("9201:\r\n");
  EXPECT_EQ(get("4000"), "0.0.0.0");
}

TEST_F(DeviceStateTest, shouldKeepAFixedAddressWhenWirelessIsApplied) {
  send("9204:4020 :Disable\n4000 :10.0.0.9\n");
  send("9201:\r\n");
  send("9204:7000 :Open\n7003 :0\n");
  send("9201:\r\n");
  EXPECT_EQ(get("4000"), "10.0.0.9");
}

struct DhcpCase {
  const char* name;
  std::string wireless;                 // 9204 lines applied before the request
  std::chrono::milliseconds joinTime;
  std::chrono::milliseconds beforeRequest;  // from "9201:" to "9206:"
  bool serverAnswers;
  const char* address;                  // 4000 once the request is decided
  const char* serverFound;              // 4021 then
};

void PrintTo(const DhcpCase& c, std::ostream* os) { *os << c.name; }

class DeviceDhcp : public DeviceStateTest, public ::testing::WithParamInterface<DhcpCase> {};

TEST_P(DeviceDhcp, shouldGetAnAddressOnlyOverAnUpLinkFromAServerThatAnswers) {
  const DhcpCase& c = GetParam();
  device.setup().joinTime = c.joinTime;
  device.setup().dhcp.serverAnswers = c.serverAnswers;
  send("9204:" + c.wireless);
  send("9201:\r\n");
  now += c.beforeRequest;
  ASSERT_EQ(send("9206:\r\n").text, "OK\r\n");
  now += 1999ms;
  device.advance(now);
  EXPECT_EQ(get("4000"), "0.0.0.0") << "the DHCP exchange takes its time";
  EXPECT_EQ(get("4021"), "Enable") << "undecided yet";
  now += 1ms;
  device.advance(now);
  EXPECT_EQ(get("4000"), c.address);
  EXPECT_EQ(get("4021"), c.serverFound);
  if (std::string(c.serverFound) == "Enable") {
    EXPECT_EQ(get("4002"), "255.255.255.0");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceDhcp,
    ::testing::Values(
        DhcpCase{"linkUpServerAnswers", "7000 :Open\n7003 :0\n", 4000ms, 4000ms, true,
                 "192.168.1.120", "Enable"},
        DhcpCase{"linkUpNoServer", "7000 :Open\n7003 :0\n", 4000ms, 4000ms, false, "0.0.0.0",
                 "Disable"},
        DhcpCase{"stillJoiningWhenTheAnswerIsDue", "7000 :Open\n7003 :0\n", 4000ms, 0ms, true,
                 "0.0.0.0", "Disable"},
        DhcpCase{"joinedBeforeTheAnswerIsDue", "7000 :Open\n7003 :0\n", 1000ms, 0ms, true,
                 "192.168.1.120", "Enable"},
        DhcpCase{"settingsFitNoNetwork", "7000 :Elsewhere\n7003 :0\n", 4000ms, 1h, true,
                 "0.0.0.0", "Disable"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceStateTest, shouldAbandonAnAddressRequestWhenNewWirelessSettingsAreApplied) {
  send("9204:7000 :Open\n7003 :0\n");
  send("9201:\r\n");
  now += 5s;
  send("9206:\r\n");
  send("9204:7000 :Wpa\n7003 :2\n7019 :correct horse\n");
  send("9201:\r\n");
  now += 3s;
  device.advance(now);
  EXPECT_EQ(get("4000"), "0.0.0.0") << "the request was abandoned, not answered";
  EXPECT_EQ(get("4021"), "Enable");
  now += 5s;
  send("9206:\r\n");
  now += 2s;
  device.advance(now);
  EXPECT_EQ(get("4000"), "192.168.1.120") << "a new request over the new link";
}

// --- switches for the wizard's error paths ----------------------------------

struct SwitchCase {
  const char* name;
  std::function<void(Faults&)> set;
  const char* link;         // "9202:" reply after the join time
  const char* address;      // 4000 once an address request is decided
  const char* serverFound;  // 4021 then
};

void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }

class DeviceSwitch : public DeviceStateTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(DeviceSwitch, shouldFailTheStepTheWizardWaitsFor) {
  GetParam().set(device.setup().faults);
  ASSERT_EQ(send("9204:7000 :Open\n7003 :0\n").status, 0);
  send("9201:\r\n");
  now += 4001ms;
  EXPECT_EQ(send("9202:\r\n").text, GetParam().link);
  send("9206:\r\n");
  now += 2000ms;
  device.advance(now);
  EXPECT_EQ(get("4000"), GetParam().address);
  EXPECT_EQ(get("4021"), GetParam().serverFound);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceSwitch,
    ::testing::Values(
        SwitchCase{"none", [](Faults&) {}, "connect ready\r\n", "192.168.1.120", "Enable"},
        SwitchCase{"linkNeverUp", [](Faults& f) { f.linkNeverUp = true; }, "not connected\r\n",
                   "0.0.0.0", "Disable"},
        SwitchCase{"noDhcpServer", [](Faults& f) { f.noDhcpServer = true; }, "connect ready\r\n",
                   "0.0.0.0", "Disable"},
        SwitchCase{"addressTaken", [](Faults& f) { f.addressTaken = true; }, "connect ready\r\n",
                   "127.0.0.1", "Enable"},
        SwitchCase{"addressTakenElsewhere",
                   [](Faults& f) {
                     f.addressTaken = true;
                     f.takenAddress = "192.168.1.7";
                   },
                   "connect ready\r\n", "192.168.1.7", "Enable"},
        SwitchCase{"takenAddressAloneIsOff", [](Faults& f) { f.takenAddress = "192.168.1.7"; },
                   "connect ready\r\n", "192.168.1.120", "Enable"},
        SwitchCase{"replyFaultsLeaveTheNetworkAlone",
                   [](Faults& f) {
                     f.status = 3;
                     f.silent = true;
                   },
                   "connect ready\r\n", "192.168.1.120", "Enable"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceStateTest, shouldRefuseEveryWriteWhileTold) {
  ASSERT_EQ(send("9204:7000 :Open\n").status, 0);
  device.setup().faults.refuseWrites = true;
  const auto answer = send("9204:7000 :Wpa\n7003 :2\n7019 :correct horse\n");
  EXPECT_EQ(answer.text, "ERROR\r\n");
  EXPECT_EQ(answer.status, kRefusedStatus);
  EXPECT_EQ(device.pending(), (Settings{{"7000", "Open"}})) << "kept from before, nothing new";
  EXPECT_EQ(send("9201:\r\n").text, "OK\r\n") << "applying is not writing";
  EXPECT_EQ(get("7000"), "Open");

  device.setup().faults.refuseWrites = false;
  EXPECT_EQ(send("9204:7000 :Wpa\n").status, 0);
  EXPECT_EQ(device.pending().at("7000"), "Wpa");
}

TEST_F(DeviceStateTest, shouldFillTheSurveyListAfterTheSurveyTime) {
  send("9107:\r\n");
  now += 2999ms;
  EXPECT_EQ(send("9100:\r\n").text.find('\v'), std::string::npos);
  now += 1ms;
  const std::string text = send("9100:\r\n").text;
  const std::string expected =
      "7021 : Open\f001122334455\f1\f0\f0\f40\v"
      "Wep\f00112233445A\f6\f0\f1\f60\v"
      "Wep128\f00112233445B\f6\f0\f1\f61\v"
      "Wpa\f00112233445C\f11\f0\f2\f80\v\r\n";
  EXPECT_NE(text.find(expected), std::string::npos) << text;
  EXPECT_EQ(text.find("correct horse"), std::string::npos) << "the survey shows no secrets";
}

class SurveyTime : public ::testing::TestWithParam<DeviceSetup> {};

TEST_P(SurveyTime, shouldFinishWithinTheEightSecondsTheWizardWaits) {
  const auto start = Clock::time_point() + 1h;
  DeviceState device{GetParam(), start};
  device.setup().survey.push_back({"JustSwitchedOn", "0022446688AA", "9", "0", "0", "55", ""});
  device.handle("9107", "9107:\r\n", start, 1.0);
  device.advance(start + 7999ms);
  EXPECT_NE(device.setting("7021").find("JustSwitchedOn"), std::string::npos)
      << GetParam().identifier << " takes " << GetParam().surveyTime.count() << " ms";
}

INSTANTIATE_TEST_SUITE_P(Defaults, SurveyTime,
                         ::testing::ValuesIn([] {
                           auto all = DemoDevices();
                           all.push_back(DeviceSetup::make("GP000001", "Fresh"));
                           return all;
                         }()),
                         [](const auto& info) { return info.param.identifier; });

// The status of port n (1 or 2) read from a status report as a client reads
// it: after the n-th "STATE" and the character behind it, the text after
// "PRINTER STATUS" and the character behind that, up to the next line feed.
std::optional<std::string> PortStatus(const std::string& report, int n) {
  std::size_t state = std::string::npos;
  for (int i = 0; i < n; ++i) {
    state = report.find("STATE", state == std::string::npos ? 0 : state + 1);
    if (state == std::string::npos) return std::nullopt;
  }
  const std::size_t status = report.find("PRINTER STATUS", state + 6);
  if (status == std::string::npos) return std::nullopt;
  const std::size_t begin = status + 15;
  const std::size_t lineFeed = report.find('\n', begin);
  if (lineFeed == std::string::npos) return std::nullopt;
  return report.substr(begin, lineFeed - begin);
}

struct StatusCase {
  const char* name;
  PrinterPort ports[2];
  const char* status1;  // as a client extracts it, carriage return included
  const char* status2;
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class DeviceStatusReport : public ::testing::TestWithParam<StatusCase> {};

TEST_P(DeviceStatusReport, shouldEndEachPortsStatusWithACarriageReturn) {
  DeviceSetup setup = DeviceSetup::make("GP1A2B3C", "Office");
  setup.printers[0] = GetParam().ports[0];
  setup.printers[1] = GetParam().ports[1];
  const auto now = Clock::time_point() + 1h;
  DeviceState device{setup, now};
  const std::string report = device.handle("9020", "9020:\r\n", now, 1.0).text;

  EXPECT_EQ(PortStatus(report, 1), GetParam().status1) << report;
  EXPECT_EQ(PortStatus(report, 2), GetParam().status2) << report;
  EXPECT_EQ(PortStatus(report, 3), std::nullopt) << "one STATE block per port";
  EXPECT_EQ(report.find('('), std::string::npos) << "nothing that would cut the search short";
  for (std::size_t lf = report.find('\n'); lf != std::string::npos;
       lf = report.find('\n', lf + 1)) {
    ASSERT_GT(lf, 0u);
    EXPECT_EQ(report[lf - 1], '\r') << "every line ends with CR LF, at " << lf;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceStatusReport,
    ::testing::Values(
        // A device set up from flags names only the printers it has.
        StatusCase{"unconfiguredTexts", {{true, "HP LaserJet 1020", '0', ""}, {}},
                   "Ready\r", "No Printer\r"},
        StatusCase{"configuredTexts",
                   {{true, "EPSON Stylus C88+", '0', "Ready"},
                    {true, "Canon PIXMA iP4200", '0', "Paper Out"}},
                   "Ready\r", "Paper Out\r"},
        StatusCase{"bothEmpty", {{}, {}}, "No Printer\r", "No Printer\r"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceStateTest, shouldAnswerThePrinterProbePerPort) {
  const std::string question = "0000Am I a bidirectional printer?\r\n";
  EXPECT_EQ(send("9500: P1" + question).text, "0MODEL:HP LaserJet 1020\r\nCLASS:PRINTER\r\n");
  EXPECT_EQ(send("9500: P2" + question).text, "0MODEL:(null)\r\n");
  EXPECT_EQ(send("9500: P3" + question).text, "0MODEL:(null)\r\n");
  device.setup().printers[0].statusDigit = '2';
  EXPECT_EQ(send("9500: P1" + question).text.substr(0, 1), "2");
  EXPECT_EQ(send("9500:").text, "ERROR\r\n");
}

struct DeviceIdCase {
  const char* name;
  const char* manufacturer;
  const char* commandSet;
  const char* answer;  // to "9500: P1..."
};

void PrintTo(const DeviceIdCase& c, std::ostream* os) { *os << c.name; }

class DevicePrinterIdentity : public ::testing::TestWithParam<DeviceIdCase> {};

TEST_P(DevicePrinterIdentity, shouldRelayTheDeviceIdFieldsThatThePrinterHas) {
  DeviceSetup setup = DeviceSetup::make("GP1A2B3C", "Office");
  setup.printers[0] = {true, "LaserJet 1020", '0', "Ready", GetParam().manufacturer,
                       GetParam().commandSet};
  const auto now = Clock::time_point() + 1h;
  DeviceState device{setup, now};
  EXPECT_EQ(device.handle("9500", "9500: P10000Am I a bidirectional printer?\r\n", now, 1.0).text,
            GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DevicePrinterIdentity,
    ::testing::Values(
        DeviceIdCase{"both", "HP", "PJL,PCL",
                     "0MODEL:LaserJet 1020\r\nMANUFACTURER:HP\r\nCOMMAND SET:PJL,PCL\r\n"
                     "CLASS:PRINTER\r\n"},
        DeviceIdCase{"manufacturerOnly", "HP", "",
                     "0MODEL:LaserJet 1020\r\nMANUFACTURER:HP\r\nCLASS:PRINTER\r\n"},
        DeviceIdCase{"commandSetOnly", "", "PJL",
                     "0MODEL:LaserJet 1020\r\nCOMMAND SET:PJL\r\nCLASS:PRINTER\r\n"},
        DeviceIdCase{"neither", "", "", "0MODEL:LaserJet 1020\r\nCLASS:PRINTER\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceStateTest, shouldAnswerUnknownCommandsBriefly) {
  EXPECT_EQ(send("1234:\r\n").text, "ERROR\r\n");
  EXPECT_EQ(send("").text, "ERROR\r\n");
}

TEST(CommandOf, shouldTakeFourDigitsBeforeAColon) {
  EXPECT_EQ(CommandOf("9100:\r\n"), "9100");
  EXPECT_EQ(CommandOf("9500: P1"), "9500");
  EXPECT_EQ(CommandOf("910:\r\n"), "");
  EXPECT_EQ(CommandOf("91a0:"), "");
  EXPECT_EQ(CommandOf("9100"), "");
}

TEST(LogValue, shouldMaskEverySecretAndShowOtherValues) {
  for (const char* key : {"7006", "7007", "7008", "7009", "7019"}) {
    EXPECT_EQ(LogValue(key, "c93ca31eca"), "********") << key;
    EXPECT_EQ(LogValue(key, ""), "") << key;
  }
  EXPECT_EQ(LogValue("7000", "HomeNet"), "HomeNet");
  EXPECT_EQ(LogValue("7000", "a\nb"), "a.b");
  EXPECT_EQ(LogValue("7000", std::string(40, 'x')), std::string(32, 'x') + "...");
}

}  // namespace
}  // namespace qvrsim
