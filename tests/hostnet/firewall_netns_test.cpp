// The firewall case end to end, in network namespaces made for the test:
//
//   PC namespace:     veth 10.99.0.1/24, an nftables input chain that drops
//                     everything but replies connection tracking knows
//   server namespace: veth 10.99.0.2/24 running qvr4210-sim on port 34444
//
// The print server answers the broadcast from its own address, which
// connection tracking does not match to the request: the search is silent.
// The firewall is then found, opened through the real helper (as root, no
// pkexec) and the search hears the print server; once closed, the rule set
// is as before. What the rule lets in, what it leaves to the administrator's
// rules, what the helper refuses and what it deletes after a reload are
// checked with the same helper. Needs root and nft; skipped otherwise.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <thread>

#include "hostnet/firewall_opening.h"
#include "hostnet/linux_firewall.h"
#include "netns_support.h"
#include "psi/psi.h"

namespace hostnet {
namespace {

using namespace std::chrono_literals;

constexpr double kScale = 0.05;
constexpr const char* kServerId = "GP0A1B2C";

// Runs a program to its end; its exit status, -1 when it could not run.
int RunTool(const std::vector<std::string>& args, std::string* output = nullptr) {
  PosixProcessStarter starter;
  ProcessLaunch launch;
  launch.program = args.front();
  launch.arguments.assign(args.begin() + 1, args.end());
  launch.captureOutput = true;
  auto child = starter.Start(launch);
  if (!child) return -1;
  const auto status = child->WaitUntil(std::chrono::steady_clock::now() + 30s);
  if (!status) child->Kill();
  if (output) *output = child->Output();
  return status.value_or(-1);
}

// Runs `work` in a child process that entered the namespace, so the search's
// threads and sockets and every program it starts (nft, the helper) are in it.
std::string InNamespace(const std::string& name, const std::function<std::string()>& work) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return "pipe failed";
  const pid_t pid = ::fork();
  if (pid < 0) return "fork failed";
  if (pid == 0) {
    ::close(fds[0]);
    ::alarm(120);  // never outlives a stuck test
    std::string out;
    const int ns = ::open(("/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    out = (ns < 0 || ::setns(ns, CLONE_NEWNET) != 0) ? "setns failed" : work();
    for (std::size_t done = 0; done < out.size();) {
      const ssize_t n = ::write(fds[1], out.data() + done, out.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  ::waitpid(pid, nullptr, 0);
  return text;
}

// The identifiers the search hears, space separated ("" when silent).
std::string Search() {
  PsiSettings settings;
  settings.timingScale = kScale;
  PSISetSettings(settings);
  PSIInit(TRANSPORT_IP, 20);
  std::vector<char> ids(kPsiMaxDevices * kPsiTextSize), names(ids.size()), addresses(ids.size()),
      locals(ids.size());
  int count = 0;
  PSIFindDevices(ids.data(), names.data(), addresses.data(), locals.data(), &count);
  PSICleanup();
  std::string heard;
  for (int i = 0; i < count; ++i)
    heard += (heard.empty() ? "" : " ") + std::string(ids.data() + i * kPsiTextSize,
                                                      strnlen(ids.data() + i * kPsiTextSize, kPsiTextSize));
  return heard;
}

// Runs a program to its end with standard output and error together.
int RunMerged(const std::vector<std::string>& args, std::string& output) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    ::dup2(fds[1], STDOUT_FILENO);
    ::dup2(fds[1], STDERR_FILENO);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  output.clear();
  char buffer[4096];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string RuleSet() {
  std::string out;
  RunTool({"nft", "list", "ruleset"}, &out);
  return out;
}

// The PC's firewall: replies to what it sent, and nothing else. Each step is
// one nft command.
const std::vector<std::vector<std::string>>& PcFirewall() {
  static const std::vector<std::vector<std::string>> steps = {
      {"add", "table", "inet", "filter"},
      {"add", "chain", "inet", "filter", "input",
       "{ type filter hook input priority 0; policy drop; }"},
      {"add", "rule", "inet", "filter", "input", "ct", "state", "established,related", "accept"},
      {"add", "rule", "inet", "filter", "input", "iif", "lo", "accept"}};
  return steps;
}

// The administrator's own block of one host of the print server's network.
constexpr const char* kBlockedHost = "10.99.0.3";
const std::vector<std::string> kBlockHost = {"add", "rule", "inet", "filter", "input",
                                             "ip", "saddr", kBlockedHost, "drop"};

// Opens the firewall for `paths` through the real helper, as root without pkexec.
std::unique_ptr<FirewallOpening> OpenFor(const std::vector<ReplyPath>& paths, std::string& error) {
  FirewallOpeningOptions options;
  options.helperPath = SKYVALE_FIREWALL_HELPER;
  options.viaPkexec = false;
  return FirewallOpening::Open(FirewallKind::Nftables, paths, options, error);
}

std::vector<ReplyPath> ThisPcsReplyPaths() {
  std::vector<InterfaceAddress> interfaces;
  std::string error;
  ReadUpIPv4Interfaces(interfaces, error);
  return ReplyPathsOf(interfaces);
}

// A UDP socket bound to `address`:`port`; -1 when it cannot be.
int BoundSocket(const std::string& address, int port) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(static_cast<std::uint16_t>(port));
  ::inet_pton(AF_INET, address.c_str(), &local.sin_addr);
  if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The datagrams waiting on `fd`, space separated.
std::string Received(int fd) {
  std::string texts;
  char buffer[256];
  for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;)
    texts += (texts.empty() ? "" : " ") + std::string(buffer, static_cast<std::size_t>(n));
  return texts;
}

class FirewallNetnsTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef QVR4210_SIM_PATH
    GTEST_SKIP() << "qvr4210-sim is not built";
#else
    if (RunTool({"nft", "--version"}) != 0) GTEST_SKIP() << "nft is not installed";
    const std::string why = pair_.Create();
    if (!why.empty()) GTEST_SKIP() << why;
    for (const auto& step : PcFirewall()) ASSERT_EQ(Nft(pair_.a(), step), 0) << ::testing::PrintToString(step);
    server_ = ::fork();
    ASSERT_GE(server_, 0);
    if (server_ == 0) {
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
      const std::string scale = std::to_string(kScale);
      ::execlp("ip", "ip", "netns", "exec", pair_.b().c_str(), QVR4210_SIM_PATH, "--bind", "0.0.0.0",
               "--port", "34444", "--device-id", kServerId, "--name", "Desk", "--timing-scale",
               scale.c_str(), "--quiet", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    for (int i = 0; i < 200; ++i) {
      std::string out;
      RunTool({"ip", "netns", "exec", pair_.b(), "ss", "-H", "-u", "-l", "-n", "sport", "=", ":34444"}, &out);
      if (out.find("34444") != std::string::npos) return;
      std::this_thread::sleep_for(25ms);
    }
    FAIL() << "qvr4210-sim did not start";
#endif
  }
  void TearDown() override { StopServer(); }

  void StopServer() {
    if (server_ > 0) {
      ::kill(server_, SIGTERM);
      ::waitpid(server_, nullptr, 0);
    }
    server_ = -1;
  }

  // Runs nft in namespace `ns`; its exit status.
  static int Nft(const std::string& ns, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"ip", "netns", "exec", ns, "nft"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunTool(argv);
  }

  testing::NamespacePair pair_;
  pid_t server_ = -1;
};

TEST_F(FirewallNetnsTest, aDroppingFirewallIsFoundOpenedForTheRunAndClosedAgain) {
  const std::string report = InNamespace(pair_.a(), [] {
    std::ostringstream out;
    out << "before: [" << Search() << "]\n";
    out << "found: " << FirewallName(DetectFirewall()) << "\n";

    std::vector<InterfaceAddress> interfaces;
    std::string error;
    ReadUpIPv4Interfaces(interfaces, error);
    const auto paths = ReplyPathsOf(interfaces);
    out << "paths: " << paths.size() << "\n";
    const std::string ruleSetBefore = RuleSet();

    FirewallOpeningOptions options;
    options.helperPath = SKYVALE_FIREWALL_HELPER;
    options.viaPkexec = false;
    auto opening = FirewallOpening::Open(DetectFirewall(), paths, options, error);
    out << "opened: " << (opening ? "yes" : error) << "\n";
    if (!opening) return out.str();
    const auto ports = ReadLocalPortRange();
    const std::string rule = "udp sport 34444 udp dport " + std::to_string(ports->first) + "-" +
                             std::to_string(ports->last) + " accept comment \"skyvale\"";
    out << "rule: " << (RuleSet().find(rule) != std::string::npos) << "\n";
    out << "while open: [" << Search() << "]\n";
    out << "closed: " << opening->Close() << "\n";
    out << "rule set as before: " << (RuleSet() == ruleSetBefore) << "\n";
    out << "after: [" << Search() << "]\n";
    return out.str();
  });
  EXPECT_EQ(report,
            "before: []\n"
            "found: nftables\n"
            "paths: 1\n"
            "opened: yes\n"
            "rule: 1\n"
            "while open: [GP0A1B2C]\n"
            "closed: 1\n"
            "rule set as before: 1\n"
            "after: []\n");
}

// The wizard's way in: LinuxHostNetwork finds the firewall and holds it open
// through the installed (here: built) helper for as long as the pass lives.
TEST_F(FirewallNetnsTest, theHostNetworkLetsTheRepliesInWhileItsPassIsHeld) {
  const std::string report = InNamespace(pair_.a(), [] {
    LinuxHostNetwork host;
    std::ostringstream out;
    const FirewallKind kind = host.ActiveFirewall();
    out << FirewallName(kind) << "\n";
    std::string error;
    auto pass = host.LetRepliesIn(kind, error);
    out << (pass ? "held" : error) << "\n";
    if (!pass) return out.str();
    out << (pass->ManualRemoval().find("sudo nft delete rule inet filter input handle ") !=
            std::string::npos)
        << "\n";
    out << "[" << Search() << "]\n";
    pass.reset();
    out << (RuleSet().find("skyvale") == std::string::npos) << "\n";
    return out.str();
  });
  EXPECT_EQ(report, "nftables\nheld\n1\n[GP0A1B2C]\n1\n");
}

// Why the rule goes into the chain that drops: an accept in a table of our
// own is not final, and the other chain's policy still drops the reply.
TEST_F(FirewallNetnsTest, anAcceptInATableOfItsOwnDoesNotLetTheRepliesThrough) {
  const std::string report = InNamespace(pair_.a(), [] {
    RunTool({"nft", "add", "table", "inet", "skyvale"});
    RunTool({"nft", "add", "chain", "inet", "skyvale", "input",
         "{ type filter hook input priority -10; policy accept; }"});
    RunTool({"nft", "add", "rule", "inet", "skyvale", "input", "udp", "sport", "34444", "accept"});
    const std::string heard = Search();
    RunTool({"nft", "delete", "table", "inet", "skyvale"});
    // Without the dropping chain the same search hears the print server.
    RunTool({"nft", "delete", "table", "inet", "filter"});
    return "[" + heard + "] [" + Search() + "]";
  });
  EXPECT_EQ(report, "[] [GP0A1B2C]");
}

// Only what the question names comes in: UDP from port 34444 to the ports
// the search's sockets take theirs from, after the administrator's own rules.
// Four datagrams from port 34444, from the print server and from a host the
// administrator blocks, to a port of that range and to 5353 (a service of
// this PC's that the rule must not open); the one the rule is for comes
// last, and once it is in, the others would be too.
TEST_F(FirewallNetnsTest, theRuleLetsInOnlyTheLocalPortsAndTheAdministratorsDropStillWins) {
  StopServer();  // its port is the senders' now
  ASSERT_TRUE(testing::Ip({"-n", pair_.b(), "addr", "add", std::string(kBlockedHost) + "/24", "dev", pair_.vethB()}));
  ASSERT_EQ(Nft(pair_.a(), kBlockHost), 0);
  const std::string server = pair_.b();
  const std::string report = InNamespace(pair_.a(), [&server] {
    const auto ports = ReadLocalPortRange();
    if (!ports) return std::string("no local port range");
    const int local = ports->first + (ports->last - ports->first) / 2;
    const int localFd = BoundSocket("10.99.0.1", local), serviceFd = BoundSocket("10.99.0.1", 5353);
    if (localFd < 0 || serviceFd < 0) return std::string("cannot bind the receivers");
    std::string error;
    auto opening = OpenFor(ThisPcsReplyPaths(), error);
    if (!opening) return "not opened: " + error;

    const bool sent = testing::NamespacePair::RunInside(server, [local] {
      // One CPU: the datagrams reach the PC's stack in the order sent.
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(::sched_getcpu(), &one);
      ::sched_setaffinity(0, sizeof one, &one);
      const int blocked = BoundSocket(kBlockedHost, 34444), printServer = BoundSocket("10.99.0.2", 34444);
      const auto send = [](int fd, int port, const std::string& text) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<std::uint16_t>(port));
        ::inet_pton(AF_INET, "10.99.0.1", &to.sin_addr);
        ::sendto(fd, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
      };
      send(blocked, local, "blocked-to-local");
      send(blocked, 5353, "blocked-to-5353");
      send(printServer, 5353, "server-to-5353");
      send(printServer, local, "server-to-local");
      ::close(blocked);
      ::close(printServer);
    });
    if (!sent) return std::string("cannot enter the print server's namespace");
    pollfd wait{localFd, POLLIN, 0};
    ::poll(&wait, 1, 10000);  // the last one sent, which the rule lets in
    std::ostringstream out;
    out << "local port: [" << Received(localFd) << "]\n";
    out << "port 5353: [" << Received(serviceFd) << "]\n";
    out << "closed: " << opening->Close() << "\n";
    ::close(localFd);
    ::close(serviceFd);
    return out.str();
  });
  EXPECT_EQ(report,
            "local port: [server-to-local]\n"
            "port 5353: []\n"
            "closed: 1\n");
}

// A reload of the rule set starts the handles again: the administrator's
// rule may take the handle the helper's rule had. The helper must leave it.
TEST_F(FirewallNetnsTest, aRuleSetReloadedWhileOpenKeepsTheAdministratorsRuleThatTookTheHandle) {
  const std::string report = InNamespace(pair_.a(), [] {
    std::string error;
    auto opening = OpenFor(ThisPcsReplyPaths(), error);
    if (!opening) return "not opened: " + error;
    if (opening->RemovalCommands().size() != 1) return std::string("not one rule");
    const std::string removal = opening->RemovalCommands().front();
    const std::string ours = removal.substr(removal.rfind(' ') + 1);

    // The administrator reloads the rule set, now with a block of one host.
    std::vector<std::vector<std::string>> reload = {{"flush", "ruleset"}};
    reload.insert(reload.end(), PcFirewall().begin(), PcFirewall().end());
    reload.push_back(kBlockHost);
    for (const auto& step : reload) {
      std::vector<std::string> argv = {"nft"};
      argv.insert(argv.end(), step.begin(), step.end());
      if (RunTool(argv) != 0) return "reload failed at " + ::testing::PrintToString(step);
    }
    std::string chain;
    RunTool({"nft", "-a", "list", "chain", "inet", "filter", "input"}, &chain);
    const auto block = chain.find(std::string("ip saddr ") + kBlockedHost + " drop # handle " + ours + "\n");

    std::ostringstream out;
    out << "the block took the handle: " << (block != std::string::npos) << "\n";
    out << "closed: " << opening->Close() << "\n";
    out << "the block is kept: " << (RuleSet().find(std::string("ip saddr ") + kBlockedHost + " drop") != std::string::npos) << "\n";
    return out.str();
  });
  EXPECT_EQ(report,
            "the block took the handle: 1\n"
            "closed: 1\n"
            "the block is kept: 1\n");
}

// The helper asks the system whether a reply can arrive where it is told to
// open: a loopback address, another host's address or a broadcast address
// refuses the whole request, and nothing is added.
TEST_F(FirewallNetnsTest, theHelperRefusesAddressesThatAreNotThisPCsUnicastAddresses) {
  const std::string veth = pair_.vethA();
  const std::string report = InNamespace(pair_.a(), [&veth] {
    const std::string before = RuleSet();
    const std::vector<std::vector<ReplyPath>> requests = {
        {{"lo", "127.0.0.1"}},
        {{veth, "10.99.0.2"}},  // the print server's, not this PC's
        {{veth, "255.255.255.255"}},
        {{veth, "10.99.0.255"}},  // its subnet's broadcast address
        {{veth, "10.99.0.1"}, {"lo", "127.0.0.1"}},
    };
    std::ostringstream out;
    for (const auto& paths : requests) {
      std::string error;
      auto opening = OpenFor(paths, error);
      out << (opening ? "opened" : error) << "\n";
    }
    out << "rule set as before: " << (RuleSet() == before) << "\n";
    return out.str();
  });
  EXPECT_EQ(report,
            "lo 127.0.0.1: a loopback address, where no print server's reply arrives\n" +
                veth + " 10.99.0.2: not an address of " + veth + " on this host\n" +
                veth + " 255.255.255.255: not a unicast address\n" +
                veth + " 10.99.0.255: not a unicast address\n"
                "lo 127.0.0.1: a loopback address, where no print server's reply arrives\n"
                "rule set as before: 1\n");
}

#ifdef SKYVALE_CLI_PATH
// The same from a terminal: skyvale-cli names the firewall after a silent
// search, and with --open-firewall hears the print server and leaves the rule
// set as it found it.
TEST_F(FirewallNetnsTest, skyvaleCliNamesTheFirewallAndOpensItWhenAsked) {
  const std::vector<std::string> discover = {"ip", "netns", "exec", pair_.a(), SKYVALE_CLI_PATH,
                                             "--timing-scale", std::to_string(kScale), "discover"};
  std::string before, rules;
  RunTool({"ip", "netns", "exec", pair_.a(), "nft", "list", "ruleset"}, &before);

  std::string output;
  EXPECT_EQ(RunMerged(discover, output), 0) << output;
  EXPECT_EQ(output.find(kServerId), std::string::npos) << output;
  EXPECT_NE(output.find("the firewall on this PC (nftables) drops the print servers' replies"),
            std::string::npos) << output;
  EXPECT_NE(output.find("--open-firewall"), std::string::npos) << output;

  std::vector<std::string> opening = discover;
  opening.insert(opening.end() - 1, "--open-firewall");
  EXPECT_EQ(RunMerged(opening, output), 0) << output;
  EXPECT_NE(output.find(kServerId), std::string::npos) << output;
  EXPECT_NE(output.find("sudo nft delete rule inet filter input handle "), std::string::npos) << output;

  RunTool({"ip", "netns", "exec", pair_.a(), "nft", "list", "ruleset"}, &rules);
  EXPECT_EQ(rules, before);
}
#endif

}  // namespace
}  // namespace hostnet
