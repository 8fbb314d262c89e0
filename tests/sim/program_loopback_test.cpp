// The qvr4210-sim program: started with flags or a JSON file on 127.0.0.1,
// asked over UDP, sent print jobs over TCP, stopped with SIGTERM.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "tcp_peer.h"
#include "udp_peer.h"

namespace qvrsim {
namespace {

using namespace std::chrono_literals;
using testing::FileText;
using testing::JobData;
using testing::ReplyText;
using testing::RequestDatagrams;
using testing::TcpPeer;
using testing::UdpPeer;

namespace fs = std::filesystem;

class SimProgram {
 public:
  // Starts the program with stdout on a pipe and stderr in a file.
  explicit SimProgram(std::vector<std::string> args) {
    static int counter = 0;
    errPath_ = fs::temp_directory_path() /
               ("qvr4210-sim-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".log");
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      const int err = open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(err, STDERR_FILENO);
      close(out[0]);
      std::vector<char*> argv;
      std::string program = QVR4210_SIM_PATH;
      argv.push_back(program.data());
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    close(out[1]);
    outFd_ = out[0];
  }
  ~SimProgram() {
    if (pid_ > 0 && !waited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (outFd_ >= 0) close(outFd_);
    std::error_code ec;
    fs::remove(errPath_, ec);
  }

  // The next stdout line, or "" when none comes within the time.
  std::string readLine(std::chrono::milliseconds timeout = 5s) {
    pollfd p{outFd_, POLLIN, 0};
    while (out_.find('\n') == std::string::npos &&
           poll(&p, 1, static_cast<int>(timeout.count())) > 0) {
      char buffer[256];
      const ssize_t n = read(outFd_, buffer, sizeof buffer);
      if (n <= 0) break;
      out_.append(buffer, static_cast<std::size_t>(n));
    }
    const auto end = out_.find('\n');
    if (end == std::string::npos) return {};
    std::string line = out_.substr(0, end);
    out_.erase(0, end + 1);
    return line;
  }

  // From the first line.
  std::uint16_t port() {
    const std::string line = readLine();
    const auto colon = line.rfind(':', line.find(" with"));
    if (colon == std::string::npos) return 0;
    return static_cast<std::uint16_t>(std::atoi(line.c_str() + colon + 1));
  }

  // Sends SIGTERM and returns the exit status (-1 when it did not exit).
  int terminate() {
    kill(pid_, SIGTERM);
    return wait();
  }
  int wait() {
    int status = 0;
    for (int i = 0; i < 100; ++i) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        waited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      usleep(50 * 1000);
    }
    return -1;
  }

  std::string errors() const {
    std::ifstream in(errPath_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  pid_t pid_ = -1;
  int outFd_ = -1;
  std::string out_;  // read from stdout, not taken as a line yet
  bool waited_ = false;
  fs::path errPath_;
};

TEST(SimProgram, shouldServeADeviceGivenByFlagsAndStopOnSigterm) {
  SimProgram program({"--port", "0", "--timing-scale", "0.01", "--device-id", "GP0A1B2C3D",
                      "--name", "Lab", "--set", "7019=hush-hush-secret", "--network",
                      "Lab,0011223344AA,6,2,70,hush-hush-secret", "--printer1", "Laser Two"});
  const std::uint16_t port = program.port();
  ASSERT_NE(port, 0) << program.errors();
  UdpPeer peer(port);

  for (const auto& d : RequestDatagrams("XXXXXXXX", "9007:\r\n")) peer.send(d);
  const auto discovery = peer.receive();
  ASSERT_TRUE(discovery);
  EXPECT_EQ(std::string(discovery->begin() + 5, discovery->begin() + 16),
            std::string("GP0A1B2C3D") + '\0');
  EXPECT_EQ(std::string(discovery->begin() + 69, discovery->begin() + 72), "Lab");
  EXPECT_FALSE(peer.receive(150ms)) << "no demo devices beside the one asked for";

  for (const auto& d : RequestDatagrams("GP0A1B2C", "9500: P10000Am I a bidirectional printer?\r\n")) {
    peer.send(d);
  }
  EXPECT_EQ(ReplyText(peer.receiveReply()), "0MODEL:Laser Two\r\nCLASS:PRINTER\r\n");

  for (const auto& d : RequestDatagrams("GP0A1B2C", "9204:7000 :Lab\n7003 :2\n7019 :hush-hush-secret\n")) {
    peer.send(d);
  }
  EXPECT_EQ(ReplyText(peer.receiveReply()), "OK\r\n");

  EXPECT_EQ(program.terminate(), 0);
  const std::string log = program.errors();
  EXPECT_NE(log.find("GP0A1B2C3D 9204"), std::string::npos) << log;
  EXPECT_NE(log.find("7019=********"), std::string::npos) << log;
  EXPECT_EQ(log.find("hush-hush-secret"), std::string::npos) << log;
}

TEST(SimProgram, shouldReadDevicesAndFaultsFromAJsonFile) {
  const fs::path config =
      fs::temp_directory_path() / ("qvr4210-sim-config-" + std::to_string(getpid()) + ".json");
  {
    std::ofstream out(config);
    out << R"({"port": 0, "devices": [
      {"identifier": "GP111111", "name": "One", "faults": {"status": 5, "commands": ["9202"]}},
      {"identifier": "GP222222", "name": "Two",
       "faults": {"silentDiscovery": true, "refuseWrites": true}}]})";
  }
  SimProgram program({"--config", config.string()});
  const std::uint16_t port = program.port();
  fs::remove(config);
  ASSERT_NE(port, 0) << program.errors();
  UdpPeer peer(port);

  for (const auto& d : RequestDatagrams("XXXXXXXX", "9007:\r\n")) peer.send(d);
  const auto discovery = peer.receive();
  ASSERT_TRUE(discovery);
  EXPECT_EQ(std::string(discovery->begin() + 5, discovery->begin() + 13), "GP111111");
  EXPECT_FALSE(peer.receive(150ms)) << "GP222222 does not answer discovery";

  for (const auto& d : RequestDatagrams("GP111111", "9202:\r\n")) peer.send(d);
  const auto reply = peer.receiveReply();
  ASSERT_FALSE(reply.empty());
  EXPECT_EQ(reply[0][2], 5) << "status byte";
  for (const auto& d : RequestDatagrams("GP222222", "9202:\r\n")) peer.send(d);
  EXPECT_EQ(ReplyText(peer.receiveReply()), "not connected\r\n");
  for (const auto& d : RequestDatagrams("GP222222", "9204:0001 :Renamed\n")) peer.send(d);
  const auto refused = peer.receiveReply();
  ASSERT_FALSE(refused.empty());
  EXPECT_EQ(refused[0][2], 1) << "writes refused";
  EXPECT_EQ(program.terminate(), 0);
}

struct SwitchFlags {
  const char* name;
  std::vector<std::string> flags;
  const char* link;         // the "9202:" reply
  const char* address;      // 4000 after an address request
  const char* serverFound;  // 4021 then
  std::uint8_t writeStatus;
};

void PrintTo(const SwitchFlags& c, std::ostream* os) { *os << c.name; }

class SimProgramSwitch : public ::testing::TestWithParam<SwitchFlags> {};

TEST_P(SimProgramSwitch, shouldFailWhatTheFlagSays) {
  // A device that is on the "Open" network from the start.
  std::vector<std::string> args = {"--port", "0", "--timing-scale", "0.01", "--device-id",
                                   "GP0A1B2C", "--set", "7000=Open", "--network",
                                   "Open,001122334455,6,0,50", "--dhcp-delay-ms", "0"};
  args.insert(args.end(), GetParam().flags.begin(), GetParam().flags.end());
  SimProgram program(args);
  const std::uint16_t port = program.port();
  ASSERT_NE(port, 0) << program.errors();
  UdpPeer peer(port);
  const auto ask = [&](const std::string& payload) {
    for (const auto& d : RequestDatagrams("GP0A1B2C", payload)) peer.send(d);
    return peer.receiveReply();
  };

  EXPECT_EQ(ReplyText(ask("9202:\r\n")), GetParam().link);
  ask("9206:\r\n");
  const std::string settings = ReplyText(ask("9100:\r\n"));
  EXPECT_NE(settings.find(std::string("4000 : ") + GetParam().address + "\r\n"), std::string::npos)
      << settings;
  EXPECT_NE(settings.find(std::string("4021 : ") + GetParam().serverFound + "\r\n"),
            std::string::npos)
      << settings;
  const auto written = ask("9204:0001 :Renamed\n");
  ASSERT_FALSE(written.empty());
  EXPECT_EQ(written[0][2], GetParam().writeStatus);
  EXPECT_EQ(program.terminate(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SimProgramSwitch,
    ::testing::Values(
        SwitchFlags{"none", {}, "connect ready\r\n", "192.168.1.120", "Enable", 0},
        SwitchFlags{"linkNeverUp", {"--fault-link-never-up"}, "not connected\r\n", "192.168.0.1",
                    "Disable", 0},
        SwitchFlags{"noDhcpServer", {"--fault-no-dhcp-server"}, "connect ready\r\n",
                    "192.168.0.1", "Disable", 0},
        SwitchFlags{"addressTaken", {"--fault-address-taken"}, "connect ready\r\n", "127.0.0.1",
                    "Enable", 0},
        SwitchFlags{"takenAddress", {"--fault-taken-address", "192.168.1.250"},
                    "connect ready\r\n", "192.168.1.250", "Enable", 0},
        SwitchFlags{"refuseWrites", {"--fault-refuse-writes"}, "connect ready\r\n",
                    "192.168.1.120", "Enable", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SimProgram, shouldAnnounceTheDemoDevicesAddressesAndSaveAJobSentToOne) {
  const fs::path folder =
      fs::temp_directory_path() / ("qvr4210-sim-jobs-" + std::to_string(getpid()));
  SimProgram program({"--demo", "--port", "0", "--timing-scale", "0.01", "--lpd-port", "0",
                      "--print-dir", folder.string()});
  const std::uint16_t port = program.port();
  ASSERT_NE(port, 0) << program.errors();

  // "qvr4210-sim device GP00FFEE at 127.X.Y.1 raw1=9100 raw2=9101 lpd=N"
  std::map<std::string, std::map<std::string, std::string>> devices;
  for (int i = 0; i < 3; ++i) {
    std::istringstream line(program.readLine());
    std::string name, device, id, at, address;
    line >> name >> device >> id >> at >> address;
    ASSERT_EQ(name + " " + device + " " + at, "qvr4210-sim device at") << line.str();
    for (std::string field; line >> field;) {
      devices[id][field.substr(0, field.find('='))] = field.substr(field.find('=') + 1);
    }
    devices[id]["at"] = address;
  }
  const std::string network =
      devices["GP00FFEE"]["at"].substr(0, devices["GP00FFEE"]["at"].rfind('.'));
  EXPECT_EQ(network.substr(0, 4), "127.");
  EXPECT_NE(network, "127.0.0") << "a network of their own, away from the bind address";
  const struct {
    const char* id;
    const char* address;  // in that network
    const char* raw1;     // "" without a printer on the port
    const char* raw2;
  } expected[] = {{"GP00FFEE", ".1", "9100", "9101"},
                  {"GP1A2B3C", ".2", "9100", ""},
                  {"GP5A6B7C01", ".3", "", "9101"}};
  for (const auto& e : expected) {
    auto& d = devices[e.id];
    EXPECT_EQ(d["at"], network + e.address) << e.id;
    EXPECT_EQ(d["raw1"], e.raw1) << e.id;
    EXPECT_EQ(d["raw2"], e.raw2) << e.id;
    EXPECT_GT(std::atoi(d["lpd"].c_str()), 0) << e.id;
  }

  // Discovery is answered from the announced addresses.
  UdpPeer peer(port);
  for (const auto& d : RequestDatagrams("XXXXXXXX", "9007:\r\n")) peer.send(d);
  for (int i = 0; i < 3; ++i) {
    const auto reply = peer.receive();
    ASSERT_TRUE(reply);
    const std::string id(reply->begin() + 5,
                         std::find(reply->begin() + 5, reply->begin() + 25, '\0'));
    EXPECT_EQ(peer.lastSourceAddress, devices[id]["at"]) << id;
  }

  const std::string data = JobData(20000);
  {
    TcpPeer job(devices["GP1A2B3C"]["at"], 9100);
    ASSERT_EQ(job.error(), 0);
    ASSERT_TRUE(job.send(data));
  }
  const fs::path saved = folder / "GP1A2B3C-port1-1.prn";
  for (int i = 0; i < 250 && !fs::exists(saved); ++i) std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(FileText(saved.string()) == data) << "saved byte for byte";
  EXPECT_EQ(program.terminate(), 0);
  EXPECT_NE(program.errors().find("GP1A2B3C port 1 raw job of 20000 bytes"), std::string::npos)
      << program.errors();
  fs::remove_all(folder);
}

TEST(SimProgram, shouldRefuseABadConfigurationWithExitCode2) {
  const fs::path config =
      fs::temp_directory_path() / ("qvr4210-sim-bad-" + std::to_string(getpid()) + ".json");
  {
    std::ofstream out(config);
    out << R"({"devices": [{"identifier": "GP12345"}]})";
  }
  SimProgram program({"--config", config.string(), "--port", "0"});
  EXPECT_EQ(program.wait(), 2);
  fs::remove(config);
  EXPECT_NE(program.errors().find("identifier"), std::string::npos) << program.errors();
}

}  // namespace
}  // namespace qvrsim
