// The print side and the devices' own addresses, over real sockets on
// loopback. Each simulator takes a 127.X.Y.0/24 of its own, so that tests
// running side by side never share an address and port.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>

#include "qvrsim/qvrsim.h"
#include "tcp_peer.h"
#include "udp_peer.h"

namespace qvrsim {
namespace {

using namespace std::chrono_literals;
using testing::FileText;
using testing::JobData;
using testing::ReplyText;
using testing::RequestDatagrams;
using testing::SendLpdFiles;
using testing::TcpPeer;
using testing::UdpPeer;

namespace fs = std::filesystem;

const std::string kAck(1, '\0');
const std::string kRefusal(1, '\1');

class PrintSideTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int counter = 0;
    folder = fs::temp_directory_path() /
             ("qvrsim-jobs-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    fs::create_directories(folder);
    sim.setPrintFolder(folder.string());
    sim.setLogSink([this](const std::string& line) {
      std::lock_guard lock(logMutex);
      log.push_back(line);
      logged.notify_all();
    });
    // Port 1 ready, port 2 empty; and a printer out of paper on port 2.
    DeviceSetup office = DeviceSetup::make("GP1A2B3C", "Office");
    office.printers[0] = {true, "HP LaserJet 1020", '0', "Ready"};
    DeviceSetup den = DeviceSetup::make("GP00FFEE", "Den");
    den.printers[0] = {true, "EPSON Stylus C88+", '0', "Ready"};
    den.printers[1] = {true, "Canon PIXMA iP4200", '0', "Paper Out"};
    for (DeviceSetup* d : {&office, &den}) {
      d->print = {true, true, kRawPortBase, 0};  // 515 needs root: LPD on a free port
      ASSERT_TRUE(sim.addDevice(*d));
    }
    std::string error;
    ASSERT_TRUE(sim.giveDevicesLoopbackAddresses(&error)) << error;
    ASSERT_TRUE(sim.start(&error)) << error;
    officeAt = *sim.endpoints("GP1A2B3C");
    denAt = *sim.endpoints("GP00FFEE");
  }

  void TearDown() override {
    sim.stop();
    fs::remove_all(folder);
  }

  // Waits for a log line that holds `text`.
  bool waitForLog(const std::string& text) {
    std::unique_lock lock(logMutex);
    return logged.wait_for(lock, 5s, [&] {
      return std::any_of(log.begin(), log.end(), [&](const std::string& line) {
        return line.find(text) != std::string::npos;
      });
    });
  }

  std::vector<fs::path> folderContents() const {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
      files.push_back(entry.path().filename());
    }
    return files;
  }

  // Declared before the simulator, whose thread writes into them until it stops.
  std::mutex logMutex;
  std::condition_variable logged;
  std::vector<std::string> log;
  fs::path folder;
  Simulator sim;
  DeviceEndpoints officeAt;
  DeviceEndpoints denAt;
};

TEST_F(PrintSideTest, shouldListenOnTheDevicesAddressPerPortWithAPrinter) {
  EXPECT_NE(officeAt.address, denAt.address);
  EXPECT_EQ(officeAt.rawPorts[0], kRawPortBase);
  EXPECT_EQ(officeAt.rawPorts[1], 0) << "no printer, no listener";
  EXPECT_EQ(denAt.rawPorts[0], kRawPortBase);
  EXPECT_EQ(denAt.rawPorts[1], kRawPortBase + 1);
  EXPECT_NE(officeAt.lpdPort, 0);
}

TEST_F(PrintSideTest, shouldSaveARawJobByteForByte) {
  // Larger than any one read, with every byte value.
  const std::string data = JobData(300 * 1024);
  {
    TcpPeer peer(officeAt.address, officeAt.rawPorts[0]);
    ASSERT_EQ(peer.error(), 0);
    ASSERT_TRUE(peer.send(data));
    peer.finish();
    ASSERT_TRUE(sim.waitForPrintedJobs(1, 5s));
  }
  const auto jobs = sim.printedJobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].device, "GP1A2B3C");
  EXPECT_EQ(jobs[0].port, 1);
  EXPECT_EQ(jobs[0].protocol, PrintProtocol::Raw);
  EXPECT_EQ(jobs[0].bytes, data.size());
  EXPECT_EQ(fs::path(jobs[0].file).filename(), "GP1A2B3C-port1-1.prn");
  EXPECT_TRUE(FileText(jobs[0].file) == data) << "the saved file differs from the data sent";
  EXPECT_EQ(folderContents(), std::vector<fs::path>{"GP1A2B3C-port1-1.prn"})
      << "nothing left under a temporary name";
}

TEST_F(PrintSideTest, shouldSaveAnLpdJobAndLogItsNameAndUser) {
  const std::string data = JobData(5000);
  {
    TcpPeer peer(officeAt.address, officeAt.lpdPort);
    ASSERT_EQ(peer.error(), 0);
    ASSERT_TRUE(peer.send("\x02lp1\n"));
    ASSERT_EQ(peer.receive(), kAck);
    ASSERT_TRUE(
        SendLpdFiles(peer, "Hpc\nPalice\nJQuarterly report\nldfA001pc\nNreport.pdf\n", data));
  }
  ASSERT_TRUE(sim.waitForPrintedJobs(1, 5s));
  const auto jobs = sim.printedJobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].port, 1);
  EXPECT_EQ(jobs[0].protocol, PrintProtocol::Lpd);
  EXPECT_EQ(jobs[0].jobName, "Quarterly report");
  EXPECT_EQ(jobs[0].user, "alice");
  EXPECT_TRUE(FileText(jobs[0].file) == data) << "only the data file is the job's data";
  EXPECT_TRUE(
      waitForLog("GP1A2B3C port 1 lpd job of 5000 bytes \"Quarterly report\" of user "
                 "\"alice\" from 127.0.0.1:"));
  EXPECT_TRUE(waitForLog("saved as " + jobs[0].file));
}

TEST_F(PrintSideTest, shouldRefuseJobsForAPortWithoutAPrinter) {
  // Raw: nothing listens for the empty port 2.
  TcpPeer raw(officeAt.address, kRawPortBase + 1);
  EXPECT_EQ(raw.error(), ECONNREFUSED);

  // LPD: a negative acknowledgement, for the empty port as for a queue that
  // is none; the connection ends there.
  for (const char* queue : {"lp2", "lp9", "port1"}) {
    TcpPeer lpd(officeAt.address, officeAt.lpdPort);
    ASSERT_EQ(lpd.error(), 0);
    ASSERT_TRUE(lpd.send(std::string("\x02") + queue + "\n"));
    EXPECT_EQ(lpd.receive(), kRefusal) << queue;
    EXPECT_EQ(lpd.receive(), "") << queue << ": closed after the refusal";
  }
  EXPECT_TRUE(sim.printedJobs().empty());
}

TEST_F(PrintSideTest, shouldAnswerTheQueueStateOfEachPort) {
  const struct {
    const DeviceEndpoints& device;
    const char* query;
    const char* answer;
  } cases[] = {
      {officeAt, "\x03lp1\n", "lp1: ready, no entries\n"},
      {officeAt, "\x04lp2 alice\n", "lp2: no printer\n"},
      {denAt, "\x03lp2\n", "lp2: waiting, printer Paper Out\n"},
      {denAt, "\x03printer\n", "printer: unknown queue\n"},
  };
  for (const auto& c : cases) {
    TcpPeer peer(c.device.address, c.device.lpdPort);
    ASSERT_TRUE(peer.send(c.query));
    EXPECT_EQ(peer.receive(100), c.answer);
  }
}

TEST_F(PrintSideTest, shouldHoldARawJobUnreadUntilThePrinterIsReady) {
  const std::string data = JobData(4 * 1024 * 1024);
  TcpPeer peer(denAt.address, denAt.rawPorts[1]);
  ASSERT_EQ(peer.error(), 0);
  ASSERT_TRUE(waitForLog("GP00FFEE port 2 raw job from 127.0.0.1"));
  ASSERT_TRUE(waitForLog("waits for the printer (Paper Out)"));

  // Nothing is read, so the sender's writes stop once the TCP window is full.
  const int small = 64 * 1024;
  setsockopt(peer.fd(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  const int flags = fcntl(peer.fd(), F_GETFL);
  fcntl(peer.fd(), F_SETFL, flags | O_NONBLOCK);
  std::size_t sent = 0;
  for (;;) {
    const ssize_t n = send(peer.fd(), data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  EXPECT_EQ(errno, EAGAIN);
  EXPECT_LT(sent, data.size()) << "the sender had to wait";
  EXPECT_TRUE(sim.printedJobs().empty());

  sim.updateDevice("GP00FFEE", [](DeviceSetup& d) { d.printers[1].statusText = "Ready"; });
  fcntl(peer.fd(), F_SETFL, flags);
  ASSERT_TRUE(peer.send(std::string_view(data).substr(sent)));
  peer.finish();
  ASSERT_TRUE(sim.waitForPrintedJobs(1, 10s));
  const PrintedJob job = sim.printedJobs().at(0);
  EXPECT_EQ(job.port, 2);
  EXPECT_TRUE(FileText(job.file) == data) << "the whole job, once the paper is back";
}

TEST_F(PrintSideTest, shouldNotAcknowledgeAnLpdJobUntilThePrinterIsReady) {
  TcpPeer peer(denAt.address, denAt.lpdPort);
  ASSERT_TRUE(peer.send("\x02lp2\n"));
  ASSERT_TRUE(waitForLog("GP00FFEE port 2 lpd job from 127.0.0.1"));
  ASSERT_TRUE(waitForLog("waits for the printer (Paper Out)"));
  EXPECT_EQ(peer.receive(1, 0ms), "") << "no acknowledgement while the paper is out";

  sim.updateDevice("GP00FFEE", [](DeviceSetup& d) { d.printers[1].statusText = "Ready"; });
  ASSERT_EQ(peer.receive(), kAck);
  ASSERT_TRUE(SendLpdFiles(peer, "Pbob\nNletter.txt\nldfA001pc\n", "Dear Sir\n"));
  peer.finish();
  ASSERT_TRUE(sim.waitForPrintedJobs(1, 5s));
  const PrintedJob job = sim.printedJobs().at(0);
  EXPECT_EQ(job.jobName, "letter.txt") << "the source file's name when there is no J line";
  EXPECT_EQ(FileText(job.file), "Dear Sir\n");
}

TEST(PrintSideWithoutFolder, shouldLogAJobButSaveNothing) {
  Simulator sim;
  std::mutex logMutex;
  std::vector<std::string> log;
  sim.setLogSink([&](const std::string& line) {
    std::lock_guard lock(logMutex);
    log.push_back(line);
  });
  DeviceSetup office = DeviceSetup::make("GP1A2B3C", "Office");
  office.printers[0] = {true, "HP LaserJet 1020", '0', "Ready"};
  office.print = {true, false, 0, 0};
  ASSERT_TRUE(sim.addDevice(office));
  ASSERT_TRUE(sim.start());
  {
    TcpPeer peer("127.0.0.1", sim.endpoints("GP1A2B3C")->rawPorts[0]);
    ASSERT_TRUE(peer.send("%!PS\nshowpage\n"));
  }
  ASSERT_TRUE(sim.waitForPrintedJobs(1, 5s));
  sim.stop();
  EXPECT_EQ(sim.printedJobs().at(0).bytes, 14u);
  EXPECT_EQ(sim.printedJobs().at(0).file, "");
  EXPECT_NE(std::find_if(log.begin(), log.end(),
                         [](const std::string& l) {
                           return l.find("raw job of 14 bytes") != std::string::npos &&
                                  l.find("not saved (no print folder)") != std::string::npos;
                         }),
            log.end());
}

// --- the devices' own addresses ----------------------------------------------

TEST(OwnAddresses, shouldAnswerFromEachDevicesOwnAddress) {
  Simulator sim;
  ASSERT_TRUE(sim.addDevice(DeviceSetup::make("GP1A2B3C", "Office")));
  ASSERT_TRUE(sim.addDevice(DeviceSetup::make("GP00FFEE", "Den")));
  std::string error;
  ASSERT_TRUE(sim.giveDevicesLoopbackAddresses(&error)) << error;
  ASSERT_TRUE(sim.start(&error)) << error;
  const std::string den = sim.endpoints("GP00FFEE")->address;
  const std::string office = sim.endpoints("GP1A2B3C")->address;
  // deviceIds() order: .1, .2 in one 127.X.Y.0/24.
  ASSERT_EQ(den.substr(0, 4), "127.");
  EXPECT_EQ(den.substr(den.rfind('.')), ".1");
  EXPECT_EQ(office, den.substr(0, den.rfind('.')) + ".2");

  // Discovery, broadcast to the simulator's address, is answered by each
  // device from its own.
  UdpPeer peer(sim.port());
  for (const auto& d : RequestDatagrams("XXXXXXXX", "9007:\r\n")) peer.send(d);
  std::map<std::string, std::string> sources;
  for (int i = 0; i < 2; ++i) {
    const auto reply = peer.receive();
    ASSERT_TRUE(reply);
    EXPECT_EQ(peer.lastSourcePort, sim.port());
    sources[std::string(reply->begin() + 5, reply->begin() + 13)] = peer.lastSourceAddress;
  }
  EXPECT_EQ(sources, (std::map<std::string, std::string>{{"GP00FFEE", den}, {"GP1A2B3C", office}}));

  // A request sent to a device's address reaches that device only.
  UdpPeer direct(sim.port(), office);
  for (const auto& d : RequestDatagrams("GP1A2B3C", "9100:\r\n")) direct.send(d);
  EXPECT_NE(ReplyText(direct.receiveReply()).find("0001 : Office\r\n"), std::string::npos);
  EXPECT_EQ(direct.lastSourceAddress, office);
  for (const auto& d : RequestDatagrams("GP00FFEE", "9100:\r\n")) direct.send(d);
  EXPECT_FALSE(direct.receive(150ms)) << "the den is not at the office's address";
  EXPECT_EQ(sim.requestCount("GP00FFEE", "9100"), 0);
}

TEST(OwnAddresses, shouldBeGivenOnlyOnLoopbackBeforeStart) {
  std::string error;
  Simulator anywhere("0.0.0.0", 0);
  EXPECT_FALSE(anywhere.giveDevicesLoopbackAddresses(&error));
  EXPECT_NE(error.find("not a loopback address"), std::string::npos) << error;

  Simulator running;
  ASSERT_TRUE(running.start());
  EXPECT_FALSE(running.giveDevicesLoopbackAddresses(&error));
  EXPECT_NE(error.find("running"), std::string::npos) << error;
}

}  // namespace
}  // namespace qvrsim
