// Finding print servers and the printers on their USB ports, against the
// test print server on 127.0.0.1.
#include "printing/print_server_lookup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "device/svpjlut.h"
#include "loopback_port.h"
#include "printing/print_ports.h"
#include "psi/psi.h"
#include "qvrsim/qvrsim.h"

namespace {

using printing::PrinterOnPort;
using printing::PrintServer;

class LookupTest : public ::testing::Test {
 protected:
  // Discovery listens 12 s after the last answer: 0.6 s here.
  static constexpr double kScale = 0.05;

  void SetUp() override { saved_ = PSIGetSettings(); }

  void TearDown() override {
    if (libraryStarted_) PSICleanup();
    sim_.stop();
    PSISetSettings(saved_);
  }

  // Starts the simulator with `devices` and points the library at it, on
  // loopback only.
  void Start(std::vector<qvrsim::DeviceSetup> devices = qvrsim::DemoDevices(),
             double scale = kScale) {
    sim_.setTimingScale(scale);
    for (auto& d : devices) ASSERT_TRUE(sim_.addDevice(std::move(d)));
    std::string error;
    ASSERT_TRUE(sim_.start(&error)) << error;
    PsiSettings settings;
    settings.udpPort = sim_.port();
    settings.broadcastAddress = "127.0.0.1";
    settings.localAddresses = {"127.0.0.1"};
    settings.timingScale = scale;
    PSISetSettings(settings);
    ASSERT_EQ(PSIInit(TRANSPORT_IP, 20), 0);
    libraryStarted_ = true;
  }

  // Searches for `id` alone, so that the device table holds it.
  PrintServer Found(const std::string& id) {
    std::vector<PrintServer> found;
    EXPECT_TRUE(printing::FindPrintServers(found, id));
    const auto it = std::find_if(found.begin(), found.end(),
                                 [&id](const PrintServer& s) { return s.deviceId == id; });
    if (it == found.end()) {
      ADD_FAILURE() << id << " not found";
      return {id, {}, {}};
    }
    return *it;
  }

  static std::vector<std::string> Ids(const std::vector<PrintServer>& found) {
    std::vector<std::string> ids;
    for (const auto& s : found) ids.push_back(s.deviceId);
    return ids;
  }

  qvrsim::Simulator sim_;
  PsiSettings saved_;
  bool libraryStarted_ = false;
};

TEST_F(LookupTest, FindsEveryPrintServerWithItsNameAndAddress) {
  Start();
  std::vector<PrintServer> found = {{"stale", "stale", "stale"}};
  ASSERT_TRUE(printing::FindPrintServers(found));
  ASSERT_EQ(found.size(), 3u);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"GP00FFEE", "PS-00FFEE"}, {"GP1A2B3C", "PS-1A2B3C"}, {"GP5A6B7C01", "PS-5A6B7C"}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(found[i].deviceId, expected[i].first);
    EXPECT_EQ(found[i].name, expected[i].second);
    EXPECT_EQ(found[i].address, "127.0.0.1") << "where it answered from";
  }
}

TEST_F(LookupTest, AWantedPrintServerEndsTheSearchAsSoonAsItAnswers) {
  // A fourth print server answers a search only 6 s (0.3 s here) late, well
  // inside the 12 s a search keeps listening: a search that runs its course
  // lists it, one that ends at the wanted answer does not.
  auto devices = qvrsim::DemoDevices();
  auto late = qvrsim::DeviceSetup::make("GP0000BB", "PS-LATE");
  late.faults.commands = {"9007"};
  late.faults.delay = std::chrono::milliseconds(6000);
  devices.push_back(late);
  Start(devices);

  struct Case {
    std::string wanted;
    std::string id;  // the one it names
  };
  for (const Case& c : {Case{"GP1A2B3C", "GP1A2B3C"}, Case{" gp1a2b3c ", "GP1A2B3C"},
                        Case{"GP5A6B7C01", "GP5A6B7C01"}, Case{"GP5A6B7C", "GP5A6B7C01"}}) {
    std::vector<PrintServer> found;
    EXPECT_TRUE(printing::FindPrintServers(found, c.wanted)) << c.wanted;
    const auto ids = Ids(found);
    EXPECT_NE(std::find(ids.begin(), ids.end(), c.id), ids.end()) << c.wanted;
    EXPECT_EQ(std::find(ids.begin(), ids.end(), "GP0000BB"), ids.end())
        << c.wanted << ": the search went on after the wanted print server answered";
  }

  // Nobody of that name: the whole search, the late one included.
  std::vector<PrintServer> found;
  EXPECT_TRUE(printing::FindPrintServers(found, "GP999999"));
  EXPECT_EQ(Ids(found),
            (std::vector<std::string>{"GP0000BB", "GP00FFEE", "GP1A2B3C", "GP5A6B7C01"}));
}

TEST_F(LookupTest, AStoppedSearchFailsAndSendsNoMoreRequests) {
  Start(qvrsim::DemoDevices(), 1.0);  // real time: repeats 1 s and 2 s after the first request
  std::stop_source stop;
  std::jthread stopper([this, &stop] {
    sim_.waitForRequests("GP1A2B3C", "9007", 1, std::chrono::seconds(10));
    stop.request_stop();
  });
  std::vector<PrintServer> found;
  EXPECT_FALSE(printing::FindPrintServers(found, {}, stop.get_token()));
  stopper.join();
  EXPECT_EQ(sim_.requestCount("GP1A2B3C", "9007"), 1) << "the search ended at the stop";

  // Asked to stop before it began, it sends nothing at all.
  sim_.clearRecords();
  EXPECT_FALSE(printing::FindPrintServers(found, "GP1A2B3C", stop.get_token()));
  EXPECT_TRUE(found.empty());
  EXPECT_EQ(sim_.requestCount("GP1A2B3C", "9007"), 0);
}

TEST_F(LookupTest, EachPrintServerIsFoundWhereItsPrintPortsAre) {
  // Each print server answers from an address of its own and takes jobs
  // there (AppSocket and LPD on ports of the system's choosing; no IPP).
  const std::map<std::string, std::string> own = {
      {"GP1A2B3C", "127.0.0.21"}, {"GP00FFEE", "127.0.0.22"}, {"GP5A6B7C01", "127.0.0.23"}};
  auto devices = qvrsim::DemoDevices();
  for (auto& device : devices) {
    device.ownAddress = own.at(device.identifier);
    device.print.rawTcp = true;
    device.print.lpd = true;
    device.print.rawPortBase = 0;
    device.print.lpdPort = 0;
  }
  Start(devices);

  std::vector<PrintServer> found;
  ASSERT_TRUE(printing::FindPrintServers(found));
  ASSERT_EQ(found.size(), 3u);
  for (const auto& server : found) EXPECT_EQ(server.address, own.at(server.deviceId));

  const PrintServer& office = found[1];
  ASSERT_EQ(office.deviceId, "GP1A2B3C");
  const auto ends = sim_.endpoints(office.deviceId);
  ASSERT_TRUE(ends && ends->rawPorts[0] != 0 && ends->lpdPort != 0);
  printingtest::LoopbackPort noIpp(printingtest::LoopbackPort::Kind::kClosed,
                                   office.address.c_str());
  ASSERT_TRUE(noIpp.ok());
  const printing::PrintPortNumbers numbers{noIpp.port(), ends->rawPorts[0], ends->lpdPort};
  const auto answers =
      printing::ProbePrintPorts(office.address, 1, numbers, printing::kProbeTimeout);
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers[0].detail, "connection refused");
  EXPECT_TRUE(answers[1].answered) << answers[1].detail;
  EXPECT_EQ(answers[1].uri, "socket://127.0.0.21:" + std::to_string(ends->rawPorts[0]));
  EXPECT_TRUE(answers[2].answered) << answers[2].detail;
  EXPECT_EQ(answers[2].uri, "lpd://127.0.0.21:" + std::to_string(ends->lpdPort) + "/lp1");
}

struct PortExpectation {
  bool present;
  std::string model;
  std::string status;
  std::string manufacturer;  // of the device ID
  std::string commandSet;
};

struct ServerCase {
  std::string id;
  PortExpectation ports[2];
};

void PrintTo(const ServerCase& c, std::ostream* out) { *out << c.id; }

class ReadPrintersTest : public LookupTest, public ::testing::WithParamInterface<ServerCase> {};

TEST_P(ReadPrintersTest, GivesModelStatusAndDeviceIdOfEachPort) {
  Start();
  const ServerCase& c = GetParam();
  const auto printers = printing::ReadPrinters(Found(c.id));
  ASSERT_EQ(printers.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    const PrinterOnPort& printer = printers[static_cast<std::size_t>(i)];
    const PortExpectation& want = c.ports[i];
    SCOPED_TRACE("port " + std::to_string(i + 1));
    EXPECT_EQ(printer.usbPort, i + 1);
    EXPECT_EQ(printer.result, 0);
    EXPECT_EQ(printer.present, want.present);
    EXPECT_EQ(printer.model, want.model);
    EXPECT_EQ(printer.status, want.status);
    if (want.present) {
      // The device ID comes from the same answer.
      EXPECT_EQ(printer.deviceId.model, want.model);
      EXPECT_EQ(printer.deviceId.manufacturer, want.manufacturer);
      EXPECT_EQ(printer.deviceId.commandSet, want.commandSet);
      EXPECT_EQ(printer.deviceId.printerClass, "PRINTER");
    } else {
      EXPECT_TRUE(printer.deviceId.empty());
    }
  }
  // "9020:" once, then one probe per port.
  EXPECT_EQ(sim_.requestCount(c.id, "9020"), 1);
  EXPECT_EQ(sim_.requestCount(c.id, "9500"), 2);
}

INSTANTIATE_TEST_SUITE_P(
    DemoServers, ReadPrintersTest,
    ::testing::Values(
        ServerCase{"GP1A2B3C",
                   {{true, "HP LaserJet 1020", "Ready", "HP", "PJL,PCL"},
                    {false, "", "No Printer", "", ""}}},
        ServerCase{"GP00FFEE",
                   {{true, "EPSON Stylus C88+", "Ready", "EPSON", "ESCPL2,BDC,D4"},
                    {true, "Canon PIXMA iP4200", "Paper Out", "Canon", "BJL,BJRaster3,BSCCe"}}},
        ServerCase{"GP5A6B7C01",
                   {{false, "", "No Printer", "", ""},
                    {true, "Brother HL-2140", "Ready", "Brother", "PJL,PCL,PCLXL"}}}),
    [](const ::testing::TestParamInfo<ServerCase>& info) { return info.param.id; });

TEST_F(LookupTest, ManufacturerAndCommandSetComeFromThePrinterNotTheModelName) {
  // The maker the printer gives wins over the model's first word, and the
  // command set is read however the printer spells its languages.
  auto device = qvrsim::DeviceSetup::make("GP0000D1", "PS-0000D1");
  device.printers[0].present = true;
  device.printers[0].model = "HP LaserJet 1020";
  device.printers[0].manufacturer = "Hewlett-Packard";
  device.printers[0].commandSet = "PJL, PCL 6,PCLXL";
  Start({device});
  const auto printers = printing::ReadPrinters(Found("GP0000D1"));
  ASSERT_EQ(printers.size(), 2u);
  EXPECT_TRUE(printers[0].present);
  EXPECT_EQ(printers[0].model, "HP LaserJet 1020") << "the model line only, as the wizard shows it";
  EXPECT_EQ(printers[0].deviceId.manufacturer, "Hewlett-Packard");
  EXPECT_EQ(printers[0].deviceId.model, "HP LaserJet 1020");
  EXPECT_TRUE(printers[0].deviceId.Speaks("PCL"));
  EXPECT_FALSE(printers[0].deviceId.Speaks("POSTSCRIPT"));
  EXPECT_EQ(printers[0].deviceId.ToIeee1284(),
            "MFG:Hewlett-Packard;MDL:HP LaserJet 1020;CMD:PJL,PCL 6,PCLXL;");
}

TEST_F(LookupTest, APortInErrorDoesNotHideTheOtherPort) {
  auto device = qvrsim::DeviceSetup::make("GP0000E2", "PS-0000E2");
  device.printers[0].present = true;
  device.printers[0].model = "Stuck Printer";
  device.printers[0].statusDigit = '2';
  device.printers[0].statusText = "Offline";
  device.printers[1].present = true;
  device.printers[1].model = "HP LaserJet 1020";
  Start({device});
  const auto printers = printing::ReadPrinters(Found("GP0000E2"));
  ASSERT_EQ(printers.size(), 2u);
  EXPECT_EQ(printers[0].result, kProbeStatus2);
  EXPECT_FALSE(printers[0].present);
  EXPECT_EQ(printers[0].model, "");
  EXPECT_EQ(printers[0].status, "Offline");
  EXPECT_EQ(printers[1].result, 0);
  EXPECT_TRUE(printers[1].present);
  EXPECT_EQ(printers[1].model, "HP LaserJet 1020");
}

TEST_F(LookupTest, AFailedExchangeFailsThePortsWithoutAskingFurther) {
  struct Case {
    const char* what;
    std::string id;
    int result;
    int statusRequests;
  };
  auto device = qvrsim::DeviceSetup::make("GP0000F3", "PS-0000F3");
  device.faults.commands = {"9020"};
  device.faults.status = 1;  // every status report fails
  Start({device});
  Found("GP0000F3");
  for (const Case& c : {Case{"not found by the last search", "GP999999", COMMAND_DEVICE_NOT_FOUND, 0},
                        Case{"status report refused", "GP0000F3", COMMAND_FAILED, 1}}) {
    SCOPED_TRACE(c.what);
    sim_.clearRecords();
    const auto printers = printing::ReadPrinters(PrintServer{c.id, "", "127.0.0.1"});
    ASSERT_EQ(printers.size(), 2u);
    for (const auto& printer : printers) {
      EXPECT_EQ(printer.result, c.result);
      EXPECT_FALSE(printer.present);
    }
    if (c.statusRequests == 0) {
      EXPECT_EQ(sim_.requestCount("GP0000F3", "9020"), 0);
    } else {
      EXPECT_GE(sim_.requestCount("GP0000F3", "9020"), c.statusRequests);
    }
    EXPECT_EQ(sim_.requestCount("GP0000F3", "9500"), 0) << "no probe after the failure";
  }
}

TEST_F(LookupTest, AStopEndsTheQueriesAtTheExchangeUnderWay) {
  // The probe's answer would come only after 20 s: only the stop ends it.
  auto device = qvrsim::DemoDevices().at(0);
  device.faults.commands = {"9500"};
  device.faults.delay = std::chrono::milliseconds(20000);
  Start({device}, 1.0);
  const PrintServer server = Found("GP1A2B3C");

  std::stop_source stop;
  std::jthread stopper([this, &stop] {
    sim_.waitForRequests("GP1A2B3C", "9500", 1, std::chrono::seconds(10));
    stop.request_stop();
  });
  const auto printers = printing::ReadPrinters(server, stop.get_token());
  stopper.join();
  ASSERT_EQ(printers.size(), 2u);
  EXPECT_EQ(printers[0].status, "Ready") << "the status report came before the stop";
  EXPECT_EQ(printers[1].status, "No Printer");
  for (const auto& printer : printers) {
    EXPECT_EQ(printer.result, COMMAND_FAILED);
    EXPECT_FALSE(printer.present);
  }
  EXPECT_EQ(sim_.requestCount("GP1A2B3C", "9500"), 1) << "port 2 was never asked";

  // Stopped before it began: nothing is sent.
  sim_.clearRecords();
  for (const auto& printer : printing::ReadPrinters(server, stop.get_token())) {
    EXPECT_EQ(printer.result, COMMAND_FAILED);
  }
  EXPECT_TRUE(sim_.requestCounts("GP1A2B3C").empty());
}

TEST(PrintServerFromEnvironmentTest, ReadsTheIdentifierTheWizardHandsOver) {
  std::optional<std::string> saved;
  if (const char* was = std::getenv(printing::kPrintServerVariable)) saved = was;
  struct Case {
    std::optional<std::string> value;
    std::string expected;
  };
  for (const Case& c : {Case{std::nullopt, ""}, Case{"GP1A2B3C", "GP1A2B3C"},
                        Case{"  GP5A6B7C01\n", "GP5A6B7C01"}, Case{"", ""},
                        Case{"GP1A\x1b[2J", ""}}) {
    if (c.value) {
      ::setenv(printing::kPrintServerVariable, c.value->c_str(), 1);
    } else {
      ::unsetenv(printing::kPrintServerVariable);
    }
    EXPECT_EQ(printing::PrintServerFromEnvironment(), c.expected) << c.value.value_or("(unset)");
  }
  if (saved) {
    ::setenv(printing::kPrintServerVariable, saved->c_str(), 1);
  } else {
    ::unsetenv(printing::kPrintServerVariable);
  }
}

}  // namespace
