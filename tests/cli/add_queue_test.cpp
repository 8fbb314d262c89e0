// skyvale-cli add-queue end to end, run in this process: the test print
// server on 127.0.0.1 with its print side (raw TCP and LPD on ports of its
// own), and a private CUPS scheduler of the test's own (CUPS_SERVER points at
// it; the machine's CUPS is never asked). What CUPS holds afterwards is read
// through IPP beside the code under test.
#include <arpa/inet.h>
#include <cups/cups.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/exit_codes.h"
#include "cli/run.h"
#include "cli_runner.h"
#include "private_cupsd.h"
#include "qvrsim/qvrsim.h"

namespace cli {
namespace {

using clitest::CliResult;
using clitest::LineCount;
using nlohmann::json;
using printing_test::PrivateCupsd;

constexpr double kScale = 0.02;
constexpr const char* kId = "GP1A2B3C";
constexpr const char* kQueue = "PS-1A2B3C-port1";
// Bounds against a hang, never a measure of speed.
constexpr auto kJobBound = std::chrono::seconds(60);

// A TCP port on 127.0.0.1 that refuses every connection while the object
// lives: bound, so that nobody else takes it, but never listening.
class ClosedPort {
 public:
  ClosedPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      port_ = ntohs(address.sin_port);
    }
  }
  ~ClosedPort() {
    if (fd_ >= 0) ::close(fd_);
  }
  ClosedPort(const ClosedPort&) = delete;
  ClosedPort& operator=(const ClosedPort&) = delete;
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// CUPS runs its LPD backend only when it may: Debian installs it for root
// alone (it sends from a privileged port), and a private scheduler of an
// ordinary user runs its backends as that user.
std::string LpdBackendMissing() {
  constexpr const char* kLpdBackend = "/usr/lib/cups/backend/lpd";
  if (::geteuid() == 0 || ::access(kLpdBackend, X_OK) == 0) return {};
  return std::string("CUPS's LPD backend (") + kLpdBackend + ") runs only as root here";
}

// A printer as the print server relays its device ID.
struct Printer {
  std::string model;
  std::string manufacturer;
  std::string commandSet;
};

const Printer kLaserJet{"HP LaserJet 1020", "Hewlett-Packard", "PJL,PCL,ACL"};

// One queue as CUPS keeps it.
struct QueueSeen {
  std::string uri;
  std::string makeAndModel;
  std::string info;
  std::string location;
};

class AddQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = PrivateCupsd::Missing(); !why.empty()) GTEST_SKIP() << why;
    std::string pattern = std::filesystem::temp_directory_path() / "skyvale-add-queue.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    sim_.setTimingScale(kScale);
    sim_.setPrintFolder(folder_);
  }

  void TearDown() override {
    if (HasFailure() && cupsd_.Running()) {
      std::cout << "--- end of the private cupsd's error_log\n" << cupsd_.ErrorLogTail(40) << "---\n";
    }
    sim_.stop();
    cupsd_.Stop();
    ::unsetenv("SKYVALE_PRINT_PORTS");
    ::unsetenv("CUPS_SERVER");
    cupsSetServer(nullptr);
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }

  // A print server with `printer` on USB port 1 (port 2 empty) that takes
  // jobs over raw TCP and LPD on ports the system picks.
  qvrsim::DeviceSetup& AddServer(const Printer& printer) {
    devices_.push_back(qvrsim::DeviceSetup::make(kId, "PS-1A2B3C"));
    qvrsim::DeviceSetup& device = devices_.back();
    device.printers[0].present = true;
    device.printers[0].model = printer.model;
    device.printers[0].manufacturer = printer.manufacturer;
    device.printers[0].commandSet = printer.commandSet;
    device.print.rawTcp = true;
    device.print.lpd = true;
    device.print.rawPortBase = 0;
    device.print.lpdPort = 0;
    return device;
  }

  // Starts the print servers and the scheduler, and points the probe at the
  // first print server's print ports (IPP at a port that refuses).
  void Start() {
    for (auto& device : devices_) ASSERT_TRUE(sim_.addDevice(device)) << device.identifier;
    std::string error;
    ASSERT_TRUE(sim_.start(&error)) << error;
    ASSERT_TRUE(cupsd_.Start()) << cupsd_.Why();
    cupsd_.UseOnThisThread();
    const auto endpoints = sim_.endpoints(devices_.front().identifier);
    ASSERT_TRUE(endpoints.has_value());
    const int socket = endpoints->rawPorts[0] != 0 ? endpoints->rawPorts[0] : closedSocket_.port();
    const int lpd = endpoints->lpdPort != 0 ? endpoints->lpdPort : closedLpd_.port();
    SetPrintPorts(socket, lpd);
    socketUri_ = "socket://127.0.0.1:" + std::to_string(socket);
    lpdUri_ = "lpd://127.0.0.1:" + std::to_string(lpd) + "/lp1";
  }

  void SetPrintPorts(int socket, int lpd) {
    const std::string ports = "ipp=" + std::to_string(closedIpp_.port()) +
                              ",socket=" + std::to_string(socket) + ",lpd=" + std::to_string(lpd);
    ::setenv("SKYVALE_PRINT_PORTS", ports.c_str(), 1);
  }

  // skyvale-cli with the network options before the command: after
  // add-queue, --port is the printer's USB port.
  std::vector<std::string> Args(std::vector<std::string> args) const {
    std::vector<std::string> all = {"--port", std::to_string(sim_.port()), "--broadcast",
                                    "127.0.0.1", "--local-address", "127.0.0.1",
                                    "--timing-scale", std::to_string(kScale)};
    all.insert(all.end(), args.begin(), args.end());
    return all;
  }
  CliResult Run(std::vector<std::string> args) { return clitest::RunInProcess(Args(std::move(args))); }

  // As on a terminal where the user types `typed` (the replace question is
  // read from the input stream; no descriptor, so no password prompt).
  CliResult RunAtTerminal(std::vector<std::string> args, const std::string& typed) {
    const std::vector<std::string> all = Args(std::move(args));
    std::vector<const char*> argv = {"skyvale-cli"};
    for (const auto& arg : all) argv.push_back(arg.c_str());
    std::istringstream in(typed);
    std::ostringstream out, err;
    CliIo io{in, out, err};
    io.inIsTerminal = true;
    io.errIsTerminal = true;
    CliResult result;
    result.code = RunCli(static_cast<int>(argv.size()), argv.data(), io);
    result.out = out.str();
    result.err = err.str();
    return result;
  }

  // The scheduler's queues, asked over a connection of our own.
  std::map<std::string, QueueSeen> Queues() const {
    std::map<std::string, QueueSeen> queues;
    http_t* http = httpConnect2("127.0.0.1", cupsd_.Port(), nullptr, AF_INET,
                                HTTP_ENCRYPTION_NEVER, 1, 5000, nullptr);
    if (!http) return queues;
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    static const char* const kWanted[] = {"printer-name", "device-uri", "printer-make-and-model",
                                          "printer-info", "printer-location"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(std::size(kWanted)), nullptr, kWanted);
    ipp_t* response = cupsDoRequest(http, request, "/");
    std::string name;
    QueueSeen queue;
    const auto keep = [&] {
      if (!name.empty()) queues[name] = queue;
      name.clear();
      queue = {};
    };
    for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
      if (!ippGetName(a)) {
        keep();
        continue;
      }
      const std::string attribute = ippGetName(a);
      const char* value = ippGetString(a, 0, nullptr);
      const std::string text = value ? value : "";
      if (attribute == "printer-name") name = text;
      if (attribute == "device-uri") queue.uri = text;
      if (attribute == "printer-make-and-model") queue.makeAndModel = text;
      if (attribute == "printer-info") queue.info = text;
      if (attribute == "printer-location") queue.location = text;
    }
    keep();
    ippDelete(response);
    httpClose(http);
    return queues;
  }

  std::string DefaultQueue() const {
    http_t* http = httpConnect2("127.0.0.1", cupsd_.Port(), nullptr, AF_INET,
                                HTTP_ENCRYPTION_NEVER, 1, 5000, nullptr);
    if (!http) return {};
    ipp_t* response = cupsDoRequest(http, ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/");
    std::string name;
    if (ipp_attribute_t* a = ippFindAttribute(response, "printer-name", IPP_TAG_NAME)) {
      name = ippGetString(a, 0, nullptr);
    }
    ippDelete(response);
    httpClose(http);
    return name;
  }

  static void ExpectOneErrorLine(const CliResult& result, int code, const std::string& part) {
    EXPECT_EQ(result.code, code) << result.err;
    EXPECT_EQ(LineCount(result.err), 1) << result.err;
    EXPECT_EQ(result.err.rfind("skyvale-cli: ", 0), 0u) << result.err;
    EXPECT_NE(result.err.find(part), std::string::npos) << result.err;
  }

  qvrsim::Simulator sim_;
  std::deque<qvrsim::DeviceSetup> devices_;  // references to its elements stay valid
  PrivateCupsd cupsd_;
  std::string folder_;  // the print folder
  ClosedPort closedIpp_, closedSocket_, closedLpd_;
  std::string socketUri_, lpdUri_;
};

// --- the command line, before anything is searched or asked ---

class AddQueueUsageTest : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(AddQueueUsageTest, shouldRefuseWithTheUsageCode) {
  const auto result = clitest::RunInProcess(GetParam());
  EXPECT_EQ(result.code, kExitUsage) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(LineCount(result.err), 1) << result.err;
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, AddQueueUsageTest,
    ::testing::Values(std::vector<std::string>{"add-queue"},
                      std::vector<std::string>{"add-queue", kId, "--port", "3"},
                      std::vector<std::string>{"add-queue", kId, "--port", "0"},
                      std::vector<std::string>{"add-queue", kId, "--uri"},
                      std::vector<std::string>{"add-queue", kId, "--copies", "2"}));

TEST(AddQueueHelpTest, shouldNameEveryOptionAndTheNewExitCodes) {
  const auto help = clitest::RunInProcess({"add-queue", "--help"});
  EXPECT_EQ(help.code, kExitOk);
  for (const char* option : {"--port", "--uri", "--driver", "--name", "--default", "--replace",
                             "--test-page", "--dry-run", "--json"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  EXPECT_NE(help.out.find("21  a queue of that name exists"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("25  the queue was made, but its test page failed"), std::string::npos);
}

// --- each way in, with a test page that reaches the print server ---

struct WayIn {
  const char* name;
  bool rawTcp;
  qvrsim::PrintProtocol protocol;
};

class AddQueueWayInTest : public AddQueueTest, public ::testing::WithParamInterface<WayIn> {};

TEST_P(AddQueueWayInTest, shouldMakeAQueueWhoseTestPageReachesThePrintServer) {
  if (!GetParam().rawTcp) {
    if (const std::string why = LpdBackendMissing(); !why.empty()) GTEST_SKIP() << why;
  }
  // Without raw TCP the probe finds LPD, the print server's next choice.
  AddServer(kLaserJet).print.rawTcp = GetParam().rawTcp;
  Start();
  const std::string uri = GetParam().rawTcp ? socketUri_ : lpdUri_;

  const auto result = Run({"add-queue", kId, "--test-page", "--default"});
  ASSERT_EQ(result.code, kExitOk) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_NE(result.out.find("Device URI    " + uri + "\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("Queue         " + std::string(kQueue) + ", created\n"),
            std::string::npos) << result.out;
  EXPECT_NE(result.out.find("Default       yes\n"), std::string::npos) << result.out;
  // A line per change of state, the last one "completed".
  std::vector<std::string> states;
  std::istringstream lines(result.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Test page: ", 0) == 0) states.push_back(line.substr(11));
  }
  ASSERT_FALSE(states.empty()) << result.out;
  EXPECT_EQ(states.back(), "completed") << result.out;
  EXPECT_EQ(std::set<std::string>(states.begin(), states.end()).size(), states.size())
      << result.out;
  EXPECT_EQ(result.out.substr(result.out.size() - 21), "Test page: completed\n");

  const auto queues = Queues();
  ASSERT_EQ(queues.count(kQueue), 1u);
  EXPECT_EQ(queues.at(kQueue).uri, uri);
  EXPECT_EQ(queues.at(kQueue).info, "HP LaserJet 1020 on PS-1A2B3C, USB port 1");
  EXPECT_EQ(queues.at(kQueue).location, "PS-1A2B3C");
  EXPECT_EQ(DefaultQueue(), kQueue);

  ASSERT_TRUE(sim_.waitForPrintedJobs(1, kJobBound));
  const auto jobs = sim_.printedJobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].device, kId);
  EXPECT_EQ(jobs[0].port, 1);
  EXPECT_EQ(jobs[0].protocol, GetParam().protocol);
  EXPECT_GT(jobs[0].bytes, 0u);
  EXPECT_EQ(std::filesystem::path(jobs[0].file).parent_path(), std::filesystem::path(folder_));
  ASSERT_TRUE(std::filesystem::exists(jobs[0].file));
  EXPECT_EQ(std::filesystem::file_size(jobs[0].file), jobs[0].bytes);
}

INSTANTIATE_TEST_SUITE_P(Ways, AddQueueWayInTest,
                         ::testing::Values(WayIn{"rawTcp", true, qvrsim::PrintProtocol::Raw},
                                           WayIn{"lpd", false, qvrsim::PrintProtocol::Lpd}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AddQueueTest, jsonTellsWhatWasFoundChosenAndMade) {
  AddServer(kLaserJet);
  Start();

  const auto result = Run({"add-queue", "PS-1A2B3C", "--json", "--test-page"});
  ASSERT_EQ(result.code, kExitOk) << result.err;
  const json made = json::parse(result.out);
  EXPECT_EQ(made["server"], json({{"name", "PS-1A2B3C"}, {"mac", "0A4D711A2B3C"},
                                  {"address", "127.0.0.1"}, {"identifier", kId}}));
  EXPECT_EQ(made["port"], 1);
  EXPECT_EQ(made["printer"]["model"], "HP LaserJet 1020");
  EXPECT_EQ(made["printer"]["deviceId"]["manufacturer"], "Hewlett-Packard");
  EXPECT_EQ(made["printer"]["deviceId"]["model"], "HP LaserJet 1020");
  EXPECT_EQ(made["printer"]["deviceId"]["commandSet"], "PJL,PCL,ACL");
  ASSERT_EQ(made["probe"].size(), 3u);
  EXPECT_EQ(made["probe"][0]["protocol"], "ipp");
  EXPECT_EQ(made["probe"][0]["answered"], false);
  EXPECT_EQ(made["probe"][0]["detail"], "connection refused");
  EXPECT_EQ(made["probe"][1], json({{"protocol", "socket"}, {"uri", socketUri_},
                                    {"answered", true}, {"detail", "answered"}}));
  EXPECT_EQ(made["probe"][2]["uri"], lpdUri_);
  EXPECT_EQ(made["probe"][2]["answered"], true);
  EXPECT_EQ(made["uri"], socketUri_);
  EXPECT_EQ(made["queue"], kQueue);
  EXPECT_EQ(made["default"], false);
  EXPECT_EQ(made["dryRun"], false);
  EXPECT_EQ(made["existed"], false);
  EXPECT_EQ(made["created"], true);
  EXPECT_EQ(made["replaced"], false);
  EXPECT_GT(made["testPage"]["job"].get<int>(), 0);
  EXPECT_EQ(made["testPage"]["state"], "completed");
  // The queue carries the driver the output names.
  EXPECT_EQ(Queues()[kQueue].makeAndModel, made["driver"]["makeAndModel"]);
  EXPECT_EQ(DefaultQueue(), "");
}

TEST_F(AddQueueTest, aTestPageThePrintServerRefusesFailsButTheQueueStays) {
  if (const std::string why = LpdBackendMissing(); !why.empty()) GTEST_SKIP() << why;
  AddServer(kLaserJet);
  Start();
  // LPD's queue for port 2, where no printer is: the print server refuses the
  // job. A raw queue sends the page as it is, without the filters' work.
  const std::string uri = lpdUri_.substr(0, lpdUri_.size() - 1) + "2";

  const auto result =
      Run({"add-queue", kId, "--uri", uri, "--driver", "raw", "--test-page", "--json"});
  ExpectOneErrorLine(result, kExitTestPageFailed, "on queue 'PS-1A2B3C-port1' was aborted");
  const json made = json::parse(result.out);
  EXPECT_EQ(made["created"], true);
  EXPECT_EQ(made["probe"], nullptr);
  EXPECT_EQ(made["uri"], uri);
  EXPECT_EQ(made["testPage"]["state"], "aborted");
  EXPECT_EQ(Queues()[kQueue].uri, uri);
  EXPECT_TRUE(sim_.printedJobs().empty());
}

// --- the driver for each kind of printer ---

struct DriverCase {
  const char* name;
  Printer printer;
  int codeWithout;         // the exit code without --driver
  const char* source;      // driver.source when it worked
  const char* driverPart;  // a part of the driver's name or make and model when it worked
};

class AddQueueDriverTest : public AddQueueTest, public ::testing::WithParamInterface<DriverCase> {};

TEST_P(AddQueueDriverTest, shouldChooseTheDriverAsThePortToolDoes) {
  const DriverCase& c = GetParam();
  AddServer(c.printer);
  Start();

  const auto chosen = Run({"add-queue", kId, "--json"});
  if (c.codeWithout != kExitOk) {
    ExpectOneErrorLine(chosen, c.codeWithout, "--driver");
    EXPECT_NE(chosen.err.find("lpinfo -m"), std::string::npos) << chosen.err;
    EXPECT_NE(chosen.err.find(c.printer.model), std::string::npos) << chosen.err;
    EXPECT_EQ(chosen.out, "");
    EXPECT_TRUE(Queues().empty());
    // Named by the user, the driver is taken as given.
    const auto given =
        Run({"add-queue", kId, "--json", "--driver", "drv:///sample.drv/generic.ppd"});
    ASSERT_EQ(given.code, kExitOk) << given.err;
    const json made = json::parse(given.out);
    EXPECT_EQ(made["driver"]["source"], "given");
    EXPECT_EQ(made["driver"]["name"], "drv:///sample.drv/generic.ppd");
    EXPECT_EQ(Queues()[kQueue].makeAndModel, "Generic PostScript Printer");
    return;
  }
  ASSERT_EQ(chosen.code, kExitOk) << chosen.err;
  const json made = json::parse(chosen.out);
  EXPECT_EQ(made["driver"]["source"], c.source);
  const std::string driver = made["driver"]["name"].get<std::string>() + " " +
                             made["driver"]["makeAndModel"].get<std::string>();
  EXPECT_NE(driver.find(c.driverPart), std::string::npos) << made["driver"];
  const auto queues = Queues();
  ASSERT_EQ(queues.count(kQueue), 1u);
  EXPECT_EQ(queues.at(kQueue).makeAndModel, made["driver"]["makeAndModel"]);
}

INSTANTIATE_TEST_SUITE_P(
    Printers, AddQueueDriverTest,
    ::testing::Values(
        // A driver made for the model, found by its device ID.
        DriverCase{"hpLaserJet1020", kLaserJet, kExitOk, "deviceId", "HP LaserJet"},
        // No Brother driver here, but the printer speaks PCL.
        DriverCase{"brotherHl2140", {"HL-2140 series", "Brother", "PJL,PCL,HBP"}, kExitOk,
                   "commandSet", "generpcl.ppd"},
        // Neither a driver of its own nor a language a generic driver speaks.
        DriverCase{"canonPixma",
                   {"PIXMA iP4200", "Canon", "BJL,BJRaster3,BSCCe,NCCe,IVEC,IVECPLI"},
                   kExitNoDriver, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the plan without a change ---

TEST_F(AddQueueTest, dryRunPrintsThePlanAndChangesNothing) {
  AddServer(kLaserJet);
  Start();

  const auto text = Run({"add-queue", kId, "--dry-run", "--default", "--name", "Kitchen"});
  ASSERT_EQ(text.code, kExitOk) << text.err;
  EXPECT_EQ(text.out.rfind("Dry run: nothing is changed in CUPS.\n", 0), 0u) << text.out;
  for (const std::string& line : std::vector<std::string>{
           "Print server  GP1A2B3C (PS-1A2B3C), 127.0.0.1\n",
        "Printer       HP LaserJet 1020 on USB port 1 (Ready)\n",
        "Device ID     MFG:Hewlett-Packard;MDL:HP LaserJet 1020;CMD:PJL,PCL,ACL;\n",
        "Print ports   IPP: connection refused; AppSocket: answered; LPD: answered\n",
        "Device URI    " + socketUri_ + "\n", "Queue         Kitchen, would be created\n",
        "Default       would be made the default\n"}) {
    EXPECT_NE(text.out.find(line), std::string::npos) << line << "in\n" << text.out;
  }
  // The driver, and why it was chosen.
  EXPECT_NE(text.out.find("Driver        drv:///sample.drv/"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find(".ppd, Matched to the printer: HP LaserJet"), std::string::npos)
      << text.out;

  const json plan = json::parse(Run({"add-queue", kId, "--dry-run", "--json"}).out);
  EXPECT_EQ(plan["dryRun"], true);
  EXPECT_EQ(plan["created"], false);
  EXPECT_EQ(plan["queue"], kQueue);
  EXPECT_EQ(plan["uri"], socketUri_);
  EXPECT_EQ(plan["testPage"], nullptr);

  EXPECT_TRUE(Queues().empty());
  EXPECT_EQ(DefaultQueue(), "");
  EXPECT_TRUE(sim_.printedJobs().empty());
}

// --- a queue of the same name ---

struct ExistingCase {
  const char* name;
  std::vector<std::string> flags;
  bool atTerminal;
  const char* typed;
  int code;
};

class AddQueueExistingTest : public AddQueueTest,
                             public ::testing::WithParamInterface<ExistingCase> {};

TEST_P(AddQueueExistingTest, shouldReplaceOnlyWhenToldOrAnsweredYes) {
  const ExistingCase& c = GetParam();
  AddServer(kLaserJet);
  Start();
  const std::string otherUri = "socket://127.0.0.1:" + std::to_string(closedSocket_.port());
  const auto first = Run({"add-queue", kId, "--uri", otherUri});
  ASSERT_EQ(first.code, kExitOk) << first.err;

  std::vector<std::string> args = {"add-queue", kId, "--json"};
  args.insert(args.end(), c.flags.begin(), c.flags.end());
  const auto again = c.atTerminal ? RunAtTerminal(args, c.typed) : Run(args);
  const auto queues = Queues();
  ASSERT_EQ(queues.size(), 1u);
  if (c.atTerminal) {
    EXPECT_NE(again.err.find("A queue named 'PS-1A2B3C-port1' exists already. Replace it? [y/N] "),
              std::string::npos) << again.err;
  }
  if (c.code != kExitOk) {
    EXPECT_EQ(again.code, c.code) << again.err;
    EXPECT_NE(again.err.find("skyvale-cli: "), std::string::npos);
    EXPECT_EQ(again.out, "");
    EXPECT_EQ(queues.at(kQueue).uri, otherUri);  // left as it was
    return;
  }
  ASSERT_EQ(again.code, kExitOk) << again.err;
  const json made = json::parse(again.out);
  EXPECT_EQ(made["existed"], true);
  EXPECT_EQ(made["created"], true);
  EXPECT_EQ(made["replaced"], true);
  EXPECT_EQ(queues.at(kQueue).uri, socketUri_);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, AddQueueExistingTest,
    ::testing::Values(ExistingCase{"scriptWithoutReplace", {}, false, "", kExitQueueExists},
                      ExistingCase{"scriptWithReplace", {"--replace"}, false, "", kExitOk},
                      ExistingCase{"terminalYes", {}, true, "y\n", kExitOk},
                      ExistingCase{"terminalNo", {}, true, "n\n", kExitQueueExists},
                      ExistingCase{"terminalJustEnter", {}, true, "\n", kExitQueueExists}),
    [](const auto& info) { return std::string(info.param.name); });

// --- failures: one line, their own exit code, nothing made ---

// What is wrong, set up before or after the start.
enum class Fault {
  kNone,
  kNoPrinter,         // no printer on either port
  kNoPrintPort,       // the print server takes no jobs at all
  kCupsNotRunning,    // CUPS_SERVER names a port nobody listens on
  kAdminNeedsAuth,    // CUPS wants an administrator's password
  kUnreadablePorts,   // SKYVALE_PRINT_PORTS cannot be read
};

struct FaultCase {
  const char* name;
  Fault fault;
  std::vector<std::string> args;  // after "add-queue"
  int code;
  const char* message;  // a part of the one error line
};

class AddQueueFaultTest : public AddQueueTest, public ::testing::WithParamInterface<FaultCase> {
 protected:
  ClosedPort closedCups_;
};

TEST_P(AddQueueFaultTest, shouldFailWithItsCodeAndMakeNothing) {
  const FaultCase& c = GetParam();
  qvrsim::DeviceSetup& device = AddServer(kLaserJet);
  if (c.fault == Fault::kNoPrinter) device.printers[0].present = false;
  if (c.fault == Fault::kNoPrintPort) device.print.rawTcp = device.print.lpd = false;
  Start();
  if (c.fault == Fault::kAdminNeedsAuth) {
    PrivateCupsd::Options options;
    options.adminNeedsAuthorization = true;
    ASSERT_TRUE(cupsd_.Restart(options)) << cupsd_.Why();
  }
  if (c.fault == Fault::kCupsNotRunning) {
    const std::string server = "127.0.0.1:" + std::to_string(closedCups_.port());
    ::setenv("CUPS_SERVER", server.c_str(), 1);
    cupsSetServer(nullptr);  // libcups reads CUPS_SERVER again
  }
  if (c.fault == Fault::kUnreadablePorts) ::setenv("SKYVALE_PRINT_PORTS", "socket=x", 1);

  std::vector<std::string> args = {"add-queue"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const auto result = Run(args);
  ExpectOneErrorLine(result, c.code, c.message);
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(Queues().empty());
  EXPECT_EQ(DefaultQueue(), "");
  EXPECT_TRUE(sim_.printedJobs().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, AddQueueFaultTest,
    ::testing::Values(
        FaultCase{"serverNotFound", Fault::kNone, {"GP999999"}, kExitNotFound,
                  "no print server 'GP999999' answered the search"},
        FaultCase{"portWithoutPrinter", Fault::kNone, {kId, "--port", "2"}, kExitNoPrinterOnPort,
                  "no printer answers on USB port 2 of print server GP1A2B3C (PS-1A2B3C)"},
        FaultCase{"noPrinterAtAll", Fault::kNoPrinter, {kId}, kExitNoPrinterOnPort,
                  "no printer answers on either USB port"},
        FaultCase{"noPrintPortAnswered", Fault::kNoPrintPort, {kId}, kExitNoPrintPort,
                  "no print port of PS-1A2B3C answered (IPP: connection refused; AppSocket: "
                  "connection refused; LPD: connection refused); give one with --uri "
                  "socket://127.0.0.1:"},
        FaultCase{"cupsNotRunning", Fault::kCupsNotRunning, {kId}, kExitCupsNotRunning,
                  "CUPS is not running at 127.0.0.1:"},
        FaultCase{"cupsWantsAPassword", Fault::kAdminNeedsAuth, {kId, "--default"},
                  kExitCupsNotAuthorized, "needs an administrator's password"},
        FaultCase{"cupsRefusesTheUri", Fault::kNone,
                  {kId, "--uri", "socket://127.0.0.1:9100/%zz"}, kExitCupsRefused,
                  "did not accept the device URI"},
        FaultCase{"uriRefusedBeforehand", Fault::kNone, {kId, "--uri", "usb://HP/LaserJet"},
                  kExitBadQueueValue, "the device URI 'usb://HP/LaserJet' cannot be used"},
        FaultCase{"badName", Fault::kNone, {kId, "--name", "my printer"}, kExitBadQueueValue,
                  "the queue name 'my printer' cannot be used: "},
        FaultCase{"onlyDigitsName", Fault::kNone, {kId, "--name", "42"}, kExitBadQueueValue,
                  "only digits"},
        FaultCase{"unreadablePrintPorts", Fault::kUnreadablePorts, {kId}, kExitUsage,
                  "SKYVALE_PRINT_PORTS"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the password CUPS asks for ---

// A pseudo terminal whose slave side stands for the user's terminal.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
  }
  ~PseudoTerminal() {
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
  }
  bool ok() const { return master_ >= 0 && slave_ >= 0; }
  int slave() const { return slave_; }
  bool echoOn() const {
    termios t{};
    return ::tcgetattr(slave_, &t) == 0 && (t.c_lflag & ECHO) != 0;
  }
  // Nothing typed is waiting to be read.
  bool inputRead() const {
    int waiting = 0;
    return ::ioctl(slave_, FIONREAD, &waiting) == 0 && waiting == 0;
  }
  void type(const std::string& text) const {
    [[maybe_unused]] const ssize_t written = ::write(master_, text.data(), text.size());
  }
  // What the terminal showed (its echo).
  std::string shown() const {
    std::string text;
    pollfd fd{master_, POLLIN, 0};
    while (::poll(&fd, 1, 0) > 0) {
      char buffer[256];
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

TEST_F(AddQueueTest, shouldAskForThePasswordWithoutEchoAndNeverShowIt) {
  PseudoTerminal terminal;
  if (!terminal.ok()) GTEST_SKIP() << "no pseudo terminal available";
  AddServer(kLaserJet);
  Start();
  PrivateCupsd::Options options;
  options.adminNeedsAuthorization = true;
  ASSERT_TRUE(cupsd_.Restart(options)) << cupsd_.Why();

  // The user types a password whenever one is asked for: echo off and
  // nothing typed waiting.
  const std::string password = "not-the-admins-password";
  std::atomic<bool> done{false};
  std::thread user([&] {
    while (!done) {
      if (!terminal.echoOn() && terminal.inputRead()) terminal.type(password + "\n");
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  const std::vector<std::string> all = Args({"add-queue", kId});
  std::vector<const char*> argv = {"skyvale-cli"};
  for (const auto& arg : all) argv.push_back(arg.c_str());
  std::istringstream in;
  std::ostringstream out, err;
  CliIo io{in, out, err};
  io.inFd = terminal.slave();
  io.inIsTerminal = true;
  const int code = RunCli(static_cast<int>(argv.size()), argv.data(), io);
  done = true;
  user.join();

  EXPECT_EQ(code, kExitCupsNotAuthorized) << err.str();
  EXPECT_NE(err.str().find("Password for "), std::string::npos) << err.str();
  EXPECT_EQ(err.str().find(password), std::string::npos) << err.str();
  EXPECT_EQ(out.str().find(password), std::string::npos) << out.str();
  EXPECT_EQ(terminal.shown().find(password), std::string::npos);
  EXPECT_TRUE(terminal.echoOn());
  EXPECT_TRUE(Queues().empty());
}

}  // namespace
}  // namespace cli
