// The printer queries against the test print server on 127.0.0.1.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "device/svpjlut.h"
#include "loopback_fixture.h"

namespace {

constexpr const char* kId = "GP00FFEE";

qvrsim::DeviceSetup Den() {
  qvrsim::DeviceSetup server = qvrsim::DeviceSetup::make(kId, "Den");
  server.printers[0] = {true, "EPSON Stylus C88+", '0', "Ready"};
  server.printers[1] = {true, "Canon PIXMA iP4200", '0', "Paper Out"};
  return server;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A fresh directory for one test's log file.
std::filesystem::path TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "device-log-XXXXXX").string();
  const char* made = ::mkdtemp(pattern.data());
  return made != nullptr ? std::filesystem::path(made) : std::filesystem::path();
}

class PrinterQueryTest : public DeviceLoopbackTest {};

TEST_F(PrinterQueryTest, shouldGiveEachPortsModelAndStatus) {
  StartWith({Den()});
  PrinterQuery query;
  PrinterInfo info;
  ASSERT_EQ(query.GetPrinterModel(kId, 1, info), COMMAND_OK);
  EXPECT_EQ(info.model, "EPSON Stylus C88+");
  ASSERT_EQ(query.GetPrinterModel(kId, 2, info), COMMAND_OK);
  EXPECT_EQ(info.model, "Canon PIXMA iP4200");

  std::string report;
  ASSERT_EQ(query.QueryStatusText(kId, report), COMMAND_OK);
  // The device ends each line with CR LF: the status keeps the CR.
  EXPECT_EQ(ParsePrinterStatus(1, report), "Ready\r");
  EXPECT_EQ(ParsePrinterStatus(2, report), "Paper Out\r");

  std::vector<std::string> probes, status;
  for (const auto& r : sim_.requests(kId)) {
    if (r.command == "9500") probes.push_back(r.payload);
    if (r.command == "9020") status.push_back(r.payload);
  }
  EXPECT_EQ(probes, (std::vector<std::string>{"9500: P10000Am I a bidirectional printer?\r\n",
                                              "9500: P20000Am I a bidirectional printer?\r\n"}));
  EXPECT_EQ(status, (std::vector<std::string>{"9020:\r\n"}));
}

TEST_F(PrinterQueryTest, shouldReportAnEmptyPortAsTheDeviceNamesIt) {
  qvrsim::DeviceSetup server = Den();
  server.printers[1] = {};
  StartWith({server});
  PrinterQuery query;
  PrinterInfo info;
  ASSERT_EQ(query.GetPrinterModel(kId, 2, info), COMMAND_OK);
  EXPECT_EQ(info.model, "(null)");
}

TEST_F(PrinterQueryTest, shouldMapTheProbeStatusDigits) {
  const std::pair<char, int> cases[] = {{'1', -206}, {'2', -207}, {'3', -208}};
  qvrsim::DeviceSetup server = Den();
  StartWith({server});
  PrinterQuery query;
  for (const auto& [digit, code] : cases) {
    ASSERT_TRUE(sim_.updateDevice(kId, [d = digit](qvrsim::DeviceSetup& s) {
      s.printers[0].statusDigit = d;
    }));
    PrinterInfo info;
    info.model = "stale";
    EXPECT_EQ(query.GetPrinterModel(kId, 1, info), code) << digit;
    EXPECT_EQ(info.model, "") << digit;

    bool bidirectional = true;
    std::string answer;
    EXPECT_EQ(query.QueryBidirectional(kId, 1, bidirectional, answer), code) << digit;
    EXPECT_FALSE(bidirectional);
    EXPECT_FALSE(answer.empty()) << "the printer's text comes back with the code";
  }
}

TEST_F(PrinterQueryTest, shouldRefuseAPortThatDoesNotExistWithoutSending) {
  StartWith({Den()});
  PrinterQuery query;
  bool bidirectional = true;
  std::string answer = "kept";
  EXPECT_EQ(query.QueryBidirectional(kId, 4, bidirectional, answer), COMMAND_BAD_ARGUMENT);
  EXPECT_EQ(answer, "kept");
  PrinterInfo info;
  EXPECT_EQ(query.GetPrinterModel(kId, -1, info), COMMAND_BAD_ARGUMENT);
  EXPECT_EQ(query.GetPrinterModel("", 1, info), COMMAND_BAD_ARGUMENT);
  std::string report;
  EXPECT_EQ(query.QueryStatusText("", report), COMMAND_BAD_ARGUMENT);
  EXPECT_EQ(sim_.requestCount(kId, "9500"), 0);
  EXPECT_EQ(sim_.requestCount(kId, "9020"), 0);
}

TEST_F(PrinterQueryTest, shouldReportUnknownAndSilentDevices) {
  qvrsim::DeviceSetup server = Den();
  server.faults.silent = true;
  StartWith({server});
  PrinterQuery query(false);
  PrinterInfo info;
  std::string report;
  EXPECT_EQ(query.GetPrinterModel("GP123456", 1, info), COMMAND_DEVICE_NOT_FOUND);
  EXPECT_EQ(query.QueryStatusText("GP123456", report), COMMAND_DEVICE_NOT_FOUND);
  EXPECT_EQ(query.GetPrinterModel(kId, 1, info), COMMAND_FAILED);
  EXPECT_EQ(query.QueryStatusText(kId, report), COMMAND_FAILED);
}

TEST_F(PrinterQueryTest, shouldWriteTheDiagnosticLogOnlyWhenOpened) {
  qvrsim::DeviceSetup server = Den();
  server.faults.silent = true;
  server.faults.commands = {"9020"};
  StartWith({server});
  const std::filesystem::path dir = TempDir();
  ASSERT_FALSE(dir.empty());
  const std::filesystem::path log = dir / "printer-query.log";

  PrinterQuery query(false);
  EXPECT_FALSE(query.DiagnosticLogEnabled());
  std::string report;
  PrinterInfo info;
  EXPECT_EQ(query.GetPrinterModel("GP123456", 1, info), COMMAND_DEVICE_NOT_FOUND);
  EXPECT_FALSE(std::filesystem::exists(log));

  ASSERT_TRUE(query.OpenDiagnosticLog(log.string()));
  EXPECT_TRUE(query.DiagnosticLogEnabled());
  EXPECT_EQ(query.GetPrinterModel("GP123456", 1, info), COMMAND_DEVICE_NOT_FOUND);
  EXPECT_EQ(query.QueryStatusText(kId, report), COMMAND_FAILED);
  EXPECT_EQ(query.GetPrinterModel(kId, 1, info), COMMAND_OK) << "a success adds nothing";
  bool bidirectional = false;
  EXPECT_EQ(query.QueryBidirectional(kId, 7, bidirectional, report), COMMAND_BAD_ARGUMENT);
  const std::string logged = ReadFile(log);
  EXPECT_EQ(logged,
            "PrinterQuery, 200, PSISendResp() returned ERR_DEVICE_NOTFOUND\n"
            "PrinterQuery, 100, PSISendResp() returned FAIL\n"
            "PrinterQuery, 200, Invalid argument\n");
  EXPECT_EQ(std::filesystem::status(log).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  query.CloseDiagnosticLog();
  EXPECT_EQ(query.GetPrinterModel("GP123456", 1, info), COMMAND_DEVICE_NOT_FOUND);
  EXPECT_EQ(ReadFile(log), logged) << "a closed log stays as it was";
  std::filesystem::remove_all(dir);
}

}  // namespace
