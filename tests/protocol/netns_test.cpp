// The library on a PC with two network interfaces, in network namespaces
// made for the test:
//
//   PC namespace: eth0 10.231.0.1/24, eth1 10.231.0.2/24 (and lo)
//   server namespaces s1, s2: eth0 10.231.0.11/24 and 10.231.0.12/24,
//                              each running qvr4210-sim on port 34444
//   bridge namespace: br0 joining the four veth peers
//
// Broadcasts stay inside these namespaces. Everything is removed at the end.
// Needs root; skipped otherwise.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "psi/psi.h"

namespace {

constexpr double kScale = 0.05;
constexpr const char* kLeftId = "GP0A1B2C";
constexpr const char* kRightId = "GP00FFEE";

// Runs a program and waits for it; returns its exit code (-1 when it could
// not run) and, when asked, what it printed.
int RunProgram(const std::vector<std::string>& args, std::string* output = nullptr) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    dup2(fds[1], STDERR_FILENO);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(fds[1]);
  std::string text;
  char buffer[512];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (output != nullptr) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs `work` in a child process that has entered the namespace, and
// returns what it wrote. The child is alone with its threads, so the
// library's workers and sockets all live in that namespace.
std::string InNamespace(const std::string& name, const std::function<std::string()>& work) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return "pipe failed";
  const pid_t pid = fork();
  if (pid < 0) return "fork failed";
  if (pid == 0) {
    close(fds[0]);
    alarm(120);  // never outlives a stuck test
    std::string out;
    const int ns = open(("/var/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    if (ns < 0 || setns(ns, CLONE_NEWNET) != 0) {
      out = "setns failed";
    } else {
      out = work();
    }
    const char* p = out.data();
    std::size_t left = out.size();
    while (left > 0) {
      const ssize_t n = write(fds[1], p, left);
      if (n <= 0) break;
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    _exit(0);
  }
  close(fds[1]);
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  return text;
}

// Writes /proc/sys values inside a namespace (they are per namespace).
// A value the kernel lacks (no IPv6, say) is left as it is.
void SetKernelValues(const std::string& ns,
                     const std::vector<std::pair<std::string, std::string>>& values) {
  InNamespace(ns, [&values] {
    for (const auto& [key, value] : values) {
      const int fd = open(("/proc/sys/" + key).c_str(), O_WRONLY | O_CLOEXEC);
      if (fd < 0) continue;
      [[maybe_unused]] const ssize_t written = write(fd, value.data(), value.size());
      close(fd);
    }
    return std::string();
  });
}

// Discovers in the current namespace with the given local addresses (empty:
// the interfaces') and lists "id name address localAddress" per line; then,
// when `exchangeWith` is set, sends it "9100:" and adds "exchange <result>
// <whether the reply carries its name>".
std::string DiscoverAndExchange(const std::vector<std::string>& locals,
                                const std::string& exchangeWith = "",
                                const std::string& expectedName = "") {
  PsiSettings settings;
  settings.localAddresses = locals;
  settings.timingScale = kScale;
  PSISetSettings(settings);
  PSIInit(TRANSPORT_IP, 20);
  std::vector<char> ids(kPsiMaxDevices * kPsiTextSize), names(ids.size()), addresses(ids.size()),
      localAddresses(ids.size());
  int count = 0;
  PSIFindDevices(ids.data(), names.data(), addresses.data(), localAddresses.data(), &count);
  std::ostringstream out;
  auto slot = [](const std::vector<char>& a, int i) {
    return std::string(a.data() + i * kPsiTextSize, strnlen(a.data() + i * kPsiTextSize, kPsiTextSize));
  };
  for (int i = 0; i < count; ++i) {
    out << slot(ids, i) << ' ' << slot(names, i) << ' ' << slot(addresses, i) << ' '
        << slot(localAddresses, i) << '\n';
  }
  if (!exchangeWith.empty()) {
    std::vector<char> reply(kPsiReplyAreaSize, 0);
    int length = 0;
    const int result = PSISendResp(exchangeWith.c_str(), "9100:\r\n", 7, reply.data(), &length);
    const std::string text(reply.data(), result == PSI_OK ? static_cast<std::size_t>(length) : 0);
    out << "exchange " << result << ' '
        << (text.find("0001 : " + expectedName + "\r\n") != std::string::npos) << '\n';
  }
  PSICleanup();
  return out.str();
}

class TwoInterfaceNetwork : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    skipReason_.clear();
    if (geteuid() != 0) {
      skipReason_ = "network namespaces need root";
      return;
    }
#ifndef QVR4210_SIM_PATH
    skipReason_ = "qvr4210-sim is not built";
    return;
#else
    base_ = "psi" + std::to_string(getpid());
    std::string output;
    for (const char* suffix : {"br", "pc", "s1", "s2"}) {
      const std::string ns = base_ + suffix;
      if (RunProgram({"ip", "netns", "add", ns}, &output) != 0) {
        skipReason_ = "ip netns add failed: " + output;
        return;
      }
      created_.push_back(ns);
      // No IPv6 chatter, so the interface counters count only our datagrams.
      SetKernelValues(ns, {{"net/ipv6/conf/all/disable_ipv6", "1"},
                           {"net/ipv6/conf/default/disable_ipv6", "1"}});
    }
    // Only the interface that owns an address answers ARP for it.
    SetKernelValues(Ns("pc"), {{"net/ipv4/conf/all/arp_ignore", "1"},
                               {"net/ipv4/conf/all/arp_announce", "2"}});

    const std::vector<std::vector<std::string>> steps = {
        {"ip", "-n", Ns("br"), "link", "add", "br0", "type", "bridge"},
        {"ip", "-n", Ns("br"), "link", "set", "br0", "up"},
        {"ip", "-n", Ns("pc"), "link", "set", "lo", "up"},
    };
    for (const auto& step : steps) {
      if (RunProgram(step, &output) != 0) {
        skipReason_ = "network set-up failed: " + output;
        return;
      }
    }
    struct Port {
      const char* ns;
      const char* ifname;
      const char* peer;
      const char* address;
    };
    for (const Port& p : {Port{"pc", "eth0", "pc0", "10.231.0.1/24"},
                          Port{"pc", "eth1", "pc1", "10.231.0.2/24"},
                          Port{"s1", "eth0", "s1", "10.231.0.11/24"},
                          Port{"s2", "eth0", "s2", "10.231.0.12/24"}}) {
      const std::vector<std::vector<std::string>> link = {
          {"ip", "-n", Ns("br"), "link", "add", p.peer, "type", "veth", "peer", "name", p.ifname,
           "netns", Ns(p.ns)},
          {"ip", "-n", Ns("br"), "link", "set", p.peer, "master", "br0", "up"},
          {"ip", "-n", Ns(p.ns), "addr", "add", p.address, "dev", p.ifname},
          {"ip", "-n", Ns(p.ns), "link", "set", p.ifname, "up"},
      };
      for (const auto& step : link) {
        if (RunProgram(step, &output) != 0) {
          skipReason_ = "veth set-up failed: " + output;
          return;
        }
      }
    }
    StartServer("s1", kLeftId, "Left");
    StartServer("s2", kRightId, "Right");
    for (const char* ns : {"s1", "s2"}) {
      if (!WaitListening(Ns(ns))) {
        skipReason_ = std::string("qvr4210-sim did not start in ") + ns;
        return;
      }
    }
#endif
  }

  static void TearDownTestSuite() {
    for (const pid_t pid : servers_) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    servers_.clear();
    for (const auto& ns : created_) RunProgram({"ip", "netns", "del", ns});
    created_.clear();
  }

  void SetUp() override {
    if (!skipReason_.empty()) GTEST_SKIP() << skipReason_;
  }

  static std::string Ns(const std::string& suffix) { return base_ + suffix; }

  static long TxPackets(const std::string& ifname) {
    std::string output;
    if (RunProgram({"ip", "netns", "exec", Ns("pc"), "cat",
             "/sys/class/net/" + ifname + "/statistics/tx_packets"},
            &output) != 0) {
      return -1;
    }
    return std::stol(output);
  }

 private:
#ifdef QVR4210_SIM_PATH
  static void StartServer(const std::string& suffix, const std::string& id,
                          const std::string& name) {
    const std::vector<std::string> args = {"ip",           "netns",  "exec",        Ns(suffix),
                                           QVR4210_SIM_PATH, "--bind", "0.0.0.0",     "--port",
                                           "34444",        "--device-id", id,          "--name",
                                           name,           "--timing-scale", std::to_string(kScale),
                                           "--quiet"};
    const pid_t pid = fork();
    if (pid == 0) {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      std::vector<char*> argv;
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    if (pid > 0) servers_.push_back(pid);
  }
#endif

  static bool WaitListening(const std::string& ns) {
    for (int i = 0; i < 100; ++i) {
      std::string output;
      RunProgram({"ip", "netns", "exec", ns, "ss", "-H", "-u", "-l", "-n", "sport", "=", ":34444"},
          &output);
      if (output.find("34444") != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  static inline std::string skipReason_;
  static inline std::string base_;
  static inline std::vector<std::string> created_;
  static inline std::vector<pid_t> servers_;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_F(TwoInterfaceNetwork, ListsEachServerOnceAndExchangesThroughBothInterfaces) {
  const long eth0Before = TxPackets("eth0"), eth1Before = TxPackets("eth1");
  const auto lines = Lines(InNamespace(Ns("pc"), [] {
    return DiscoverAndExchange({}, kLeftId, "Left");
  }));
  ASSERT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
  // Sorted by identifier; heard through one of the PC's two addresses.
  EXPECT_EQ(lines[0].rfind("GP00FFEE Right 10.231.0.12 10.231.0.", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("GP0A1B2C Left 10.231.0.11 10.231.0.", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2], "exchange 0 1");
  // Both interfaces sent: one worker per address (and loopback left out).
  EXPECT_GE(TxPackets("eth0") - eth0Before, 4);
  EXPECT_GE(TxPackets("eth1") - eth1Before, 4);
}

TEST_F(TwoInterfaceNetwork, AnAddressThatCannotBeBoundDoesNotStopTheOther) {
  const auto lines = Lines(InNamespace(Ns("pc"), [] {
    return DiscoverAndExchange({"10.231.0.99", "10.231.0.1"}, kRightId, "Right");
  }));
  ASSERT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[0], "GP00FFEE Right 10.231.0.12 10.231.0.1");
  EXPECT_EQ(lines[1], "GP0A1B2C Left 10.231.0.11 10.231.0.1");
  EXPECT_EQ(lines[2], "exchange 0 1");
}

TEST_F(TwoInterfaceNetwork, LimitedBroadcastLeavesThroughTheInterfaceOfTheBoundAddress) {
  const long eth0Before = TxPackets("eth0"), eth1Before = TxPackets("eth1");
  ASSERT_GE(eth0Before, 0);
  const auto lines = Lines(InNamespace(Ns("pc"), [] {
    return DiscoverAndExchange({"10.231.0.2"}, kLeftId, "Left");
  }));
  ASSERT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[0], "GP00FFEE Right 10.231.0.12 10.231.0.2");
  EXPECT_EQ(lines[1], "GP0A1B2C Left 10.231.0.11 10.231.0.2");
  EXPECT_EQ(lines[2], "exchange 0 1");
  // Three discovery requests and one exchange request, all through eth1;
  // nothing at all through eth0.
  EXPECT_GE(TxPackets("eth1") - eth1Before, 4);
  EXPECT_EQ(TxPackets("eth0") - eth0Before, 0);
}

}  // namespace
