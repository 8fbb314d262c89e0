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
// is as before. Needs root and nft; skipped otherwise.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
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

class FirewallNetnsTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef QVR4210_SIM_PATH
    GTEST_SKIP() << "qvr4210-sim is not built";
#else
    if (RunTool({"nft", "--version"}) != 0) GTEST_SKIP() << "nft is not installed";
    const std::string why = pair_.Create();
    if (!why.empty()) GTEST_SKIP() << why;
    // The PC's firewall: replies to what it sent, and nothing else.
    const std::string pc = pair_.a();
    for (const auto& step : std::vector<std::vector<std::string>>{
             {"add", "table", "inet", "filter"},
             {"add", "chain", "inet", "filter", "input",
              "{ type filter hook input priority 0; policy drop; }"},
             {"add", "rule", "inet", "filter", "input", "ct", "state", "established,related", "accept"},
             {"add", "rule", "inet", "filter", "input", "iif", "lo", "accept"}}) {
      std::vector<std::string> argv = {"ip", "netns", "exec", pc, "nft"};
      argv.insert(argv.end(), step.begin(), step.end());
      ASSERT_EQ(RunTool(argv), 0) << ::testing::PrintToString(step);
    }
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
  void TearDown() override {
    if (server_ > 0) {
      ::kill(server_, SIGTERM);
      ::waitpid(server_, nullptr, 0);
    }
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
    out << "rule: " << (RuleSet().find("udp sport 34444 accept comment \"skyvale\"") != std::string::npos) << "\n";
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
