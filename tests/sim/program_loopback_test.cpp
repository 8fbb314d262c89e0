// The qvr4210-sim program: started with flags or a JSON file on 127.0.0.1,
// asked over UDP, stopped with SIGTERM.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "udp_peer.h"

namespace qvrsim {
namespace {

using namespace std::chrono_literals;
using testing::ReplyText;
using testing::RequestDatagrams;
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

  // The first stdout line, or "" when none comes within the time.
  std::string firstLine(std::chrono::milliseconds timeout = 5s) {
    std::string line;
    pollfd p{outFd_, POLLIN, 0};
    while (line.find('\n') == std::string::npos &&
           poll(&p, 1, static_cast<int>(timeout.count())) > 0) {
      char buffer[256];
      const ssize_t n = read(outFd_, buffer, sizeof buffer);
      if (n <= 0) break;
      line.append(buffer, static_cast<std::size_t>(n));
    }
    return line.substr(0, line.find('\n'));
  }

  std::uint16_t port() {
    const std::string line = firstLine();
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
