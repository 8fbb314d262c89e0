#include "hostnet/firewall_helper.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>

#include "hostnet/fake_process.h"
#include "hostnet/linux_firewall.h"

namespace hostnet {
namespace {

using namespace std::chrono_literals;

constexpr const char* kChains =
    R"({"nftables": [
        {"chain": {"family": "inet", "table": "filter", "name": "input", "type": "filter", "hook": "input", "policy": "drop"}},
        {"chain": {"family": "ip", "table": "legacy", "name": "INPUT", "type": "filter", "hook": "input", "policy": "drop"}}]})";

// A rule of the fake nftables rule set, as "nft -j" shows it.
struct NftRule {
  std::string family, table, chain;
  int handle;
  std::string comment;  // "" for none
  std::string expr;     // JSON
  std::string Json() const {
    return R"({"family": ")" + family + R"(", "table": ")" + table + R"(", "chain": ")" + chain +
           R"(", "handle": )" + std::to_string(handle) +
           (comment.empty() ? "" : R"(, "comment": ")" + comment + "\"") + R"(, "expr": )" + expr +
           "}";
  }
};

// The firewall tools as a table of answers; every command that is not a
// query succeeds unless it is listed in `failing`. nft keeps the rules it
// added (its echo and "nft -j list chain" show them) until the test reloads
// the rule set with others.
class FakeTools {
 public:
  FakeTools() = default;

  void Answer(const std::string& command, const std::string& output) {
    std::lock_guard lock(mutex_);
    answers_[command] = output;
  }
  void Fail(const std::string& command) {
    std::lock_guard lock(mutex_);
    failing_.push_back(command);
  }
  // Another rule set takes the place of the one the helper added to.
  void Reload(std::vector<NftRule> rules) {
    std::lock_guard lock(mutex_);
    rules_ = std::move(rules);
  }
  std::vector<NftRule> Rules() const {
    std::lock_guard lock(mutex_);
    return rules_;
  }

  FakeProcessStarter::Rule Rule() {
    return [this](const ProcessLaunch& launch) {
      std::lock_guard lock(mutex_);
      const std::string command = JoinedCommand(launch);
      FakeProgram program;
      for (const auto& f : failing_) {
        if (command == f) program.exitStatus = 1;
      }
      if (auto it = answers_.find(command); it != answers_.end()) {
        program.output = it->second;
      } else if (command.rfind("firewall-cmd --get-", 0) == 0) {
        program.exitStatus = 2;
      } else if (command.rfind("nft --echo --handle --json add rule ", 0) == 0) {
        program.output = R"({"nftables": [{"add": {"rule": )" + AddRule(launch.arguments).Json() + "}}]}";
      } else if (command.rfind("nft -j list chain ", 0) == 0) {
        const auto& a = launch.arguments;  // -j list chain <family> <table> <chain>
        std::string listed;
        for (const auto& rule : rules_) {
          if (rule.family == a[3] && rule.table == a[4] && rule.chain == a[5])
            listed += std::string(listed.empty() ? "" : ", ") + R"({"rule": )" + rule.Json() + "}";
        }
        program.output = R"({"nftables": [)" + listed + "]}";
      }
      return program;
    };
  }

 private:
  // "--echo --handle --json add rule <family> <table> <chain> <match...> comment "skyvale"":
  // the rule's match (with its quotes taken out) stands for its expression.
  NftRule AddRule(const std::vector<std::string>& a) {
    std::string match;
    for (std::size_t i = 8; i + 2 < a.size(); ++i) {
      for (char c : a[i])
        if (c != '"') match += c;
      match += ' ';
    }
    NftRule rule{a[5], a[6], a[7], nextHandle_++, "skyvale", R"([{"match": ")" + match + R"("}])"};
    rules_.push_back(rule);
    return rule;
  }

  mutable std::mutex mutex_;
  std::map<std::string, std::string> answers_ = {
      {"firewall-cmd --get-zone-of-interface=eth0", "public\n"},
      {"nft -j list chains", kChains},
  };
  std::vector<std::string> failing_;
  std::vector<NftRule> rules_;
  int nextHandle_ = 40;
};

// What the helper finds on this (fake) host.
std::vector<SystemAddress> FakeAddresses() {
  return {{"lo", "127.0.0.1", "", true},
          {"lo", "10.9.9.9", "", true},
          {"eth0", "10.0.0.2", "10.0.0.255", false},
          {"eth0", "10.0.0.3", "10.0.0.255", false},  // the label eth0:1
          {"eth1", "10.0.1.255", "10.0.1.255", false},
          {"wlan0", "192.168.5.9", "192.168.5.255", false}};
}

constexpr PortRange kLocalPorts{32768, 60999};

HelperSystem FakeSystem() {
  HelperSystem system;
  system.addresses = FakeAddresses;
  system.localPorts = [] { return std::optional<PortRange>(kLocalPorts); };
  return system;
}

// Runs the helper on a thread, as pkexec would run it, with pipes for its
// standard input and output and one standing in for its signals.
class HelperRun {
 public:
  HelperRun(std::vector<std::string> args, FakeProcessStarter& starter,
            HelperSystem system = FakeSystem()) {
    EXPECT_EQ(::pipe(in_), 0);
    EXPECT_EQ(::pipe(out_), 0);
    EXPECT_EQ(::pipe(signal_), 0);
    thread_ = std::thread([this, args = std::move(args), &starter, system = std::move(system)] {
      status_ = RunFirewallHelper(args, starter, in_[0], out_[1], signal_[0], system);
      ::close(out_[1]);
    });
  }
  ~HelperRun() {
    EndInput();
    if (thread_.joinable()) thread_.join();
    for (int fd : {in_[0], out_[0], signal_[0], signal_[1]}) ::close(fd);
  }
  // Reads the report up to and including `last` (or to its end).
  std::vector<std::string> ReadUntil(const std::string& last) {
    std::vector<std::string> lines;
    std::string line;
    char c;
    while (::read(out_[0], &c, 1) == 1) {
      if (c != '\n') {
        line += c;
        continue;
      }
      lines.push_back(line);
      if (line == last || line.rfind("failed", 0) == 0) break;
      line.clear();
    }
    return lines;
  }
  void EndInput() {
    if (in_[1] >= 0) ::close(in_[1]);
    in_[1] = -1;
  }
  void Signal() { EXPECT_EQ(::write(signal_[1], "x", 1), 1); }
  int Status() {
    thread_.join();
    return status_;
  }

 private:
  int in_[2], out_[2], signal_[2];
  std::thread thread_;
  int status_ = -1;
};

std::vector<std::string> Commands(const FakeProcessStarter& starter) {
  std::vector<std::string> commands;
  for (const auto& launch : starter.Started()) commands.push_back(JoinedCommand(launch));
  return commands;
}

std::string Joined(const std::vector<std::string>& argv) {
  ProcessLaunch launch;
  launch.program = argv.front();
  launch.arguments.assign(argv.begin() + 1, argv.end());
  return JoinedCommand(launch);
}

const ReplyPath kEth0{"eth0", "10.0.0.2"};
const ReplyPath kWlan0{"wlan0", "192.168.5.9"};

struct BackendCase {
  const char* kind;
  std::vector<std::string> adds;     // in order, queries left out
  std::vector<std::string> removes;  // in order
};

std::vector<BackendCase> BackendCases() {
  const NftChain inet{"inet", "filter", "input"}, ip{"ip", "legacy", "INPUT"};
  return {
      // wlan0 has no zone of its own: it is in the default zone.
      {"firewalld",
       {Joined(FirewalldRuleCommand("public", kEth0, true)),
        Joined(FirewalldRuleCommand("home", kWlan0, true))},
       {Joined(FirewalldRuleCommand("home", kWlan0, false)),
        Joined(FirewalldRuleCommand("public", kEth0, false))}},
      {"ufw",
       {Joined(UfwRuleCommand(kEth0, kLocalPorts, true)),
        Joined(UfwRuleCommand(kWlan0, kLocalPorts, true))},
       {Joined(UfwRuleCommand(kWlan0, kLocalPorts, false)),
        Joined(UfwRuleCommand(kEth0, kLocalPorts, false))}},
      // Every dropping chain gets the rule; each comes out by the handle nft
      // gave it, once the chain's listing shows that handle still names it.
      {"nftables",
       {Joined(NftAddCommand(inet, kEth0, kLocalPorts)), Joined(NftAddCommand(inet, kWlan0, kLocalPorts)),
        Joined(NftAddCommand(ip, kEth0, kLocalPorts)), Joined(NftAddCommand(ip, kWlan0, kLocalPorts))},
       {Joined(NftDeleteCommand(ip, "43")), Joined(NftDeleteCommand(ip, "42")),
        Joined(NftDeleteCommand(inet, "41")), Joined(NftDeleteCommand(inet, "40"))}},
  };
}

class HelperBackendTest : public ::testing::TestWithParam<BackendCase> {};

TEST_P(HelperBackendTest, addsEachRuleThenTakesEachOutWhenItsInputEnds) {
  const BackendCase& c = GetParam();
  FakeTools tools;
  tools.Answer("firewall-cmd --get-default-zone", "home\n");
  FakeProcessStarter starter(tools.Rule());
  HelperRun run({c.kind, "eth0", "10.0.0.2", "wlan0", "192.168.5.9"}, starter);

  const auto opened = run.ReadUntil("ready");
  ASSERT_FALSE(opened.empty());
  EXPECT_EQ(opened.back(), "ready");
  auto changes = [&starter] {
    std::vector<std::string> out;
    for (const auto& command : Commands(starter)) {
      if (command.find("--get-") == std::string::npos && command.rfind("nft -j list ", 0) != 0)
        out.push_back(command);
    }
    return out;
  };
  EXPECT_EQ(changes(), c.adds);  // nothing taken out while the pipe is open
  // What the helper says a person should type is what it will run itself.
  ASSERT_EQ(opened.size(), c.removes.size() + 1);

  run.EndInput();
  EXPECT_EQ(run.ReadUntil("removed"), std::vector<std::string>{"removed"});
  EXPECT_EQ(run.Status(), kHelperRemoved);
  std::vector<std::string> expected = c.adds;
  expected.insert(expected.end(), c.removes.begin(), c.removes.end());
  EXPECT_EQ(changes(), expected);
}

INSTANTIATE_TEST_SUITE_P(Backends, HelperBackendTest, ::testing::ValuesIn(BackendCases()),
                         [](const auto& info) { return std::string(info.param.kind); });

TEST(HelperTest, aSignalEndsTheWaitAndTheRulesComeOut) {
  FakeTools tools;
  FakeProcessStarter starter(tools.Rule());
  HelperRun run({"ufw", "eth0", "10.0.0.2"}, starter);
  ASSERT_EQ(run.ReadUntil("ready").back(), "ready");
  run.Signal();  // the input stays open: only the signal ends the wait
  EXPECT_EQ(run.ReadUntil("removed"), std::vector<std::string>{"removed"});
  EXPECT_EQ(run.Status(), kHelperRemoved);
  EXPECT_EQ(Commands(starter).back(), Joined(UfwRuleCommand(kEth0, kLocalPorts, false)));
}

TEST(HelperTest, aRuleThatCannotBeAddedTakesOutThoseBeforeItAndReportsWhy) {
  FakeTools tools;
  tools.Fail(Joined(UfwRuleCommand(kWlan0, kLocalPorts, true)));
  FakeProcessStarter starter(tools.Rule());
  HelperRun run({"ufw", "eth0", "10.0.0.2", "wlan0", "192.168.5.9"}, starter);
  const auto report = run.ReadUntil("ready");
  ASSERT_EQ(report.size(), 1u);
  EXPECT_EQ(report[0].rfind("failed iptables refused the rule for wlan0", 0), 0u) << report[0];
  EXPECT_EQ(run.Status(), kHelperNotOpened);
  EXPECT_EQ(Commands(starter),
            (std::vector<std::string>{Joined(UfwRuleCommand(kEth0, kLocalPorts, true)),
                                      Joined(UfwRuleCommand(kWlan0, kLocalPorts, true)),
                                      Joined(UfwRuleCommand(kEth0, kLocalPorts, false))}));
}

TEST(HelperTest, aRuleThatCannotBeTakenOutIsReportedWithItsCommand) {
  FakeTools tools;
  tools.Fail(Joined(UfwRuleCommand(kEth0, kLocalPorts, false)));
  FakeProcessStarter starter(tools.Rule());
  HelperRun run({"ufw", "eth0", "10.0.0.2"}, starter);
  ASSERT_EQ(run.ReadUntil("ready").back(), "ready");
  run.EndInput();
  EXPECT_EQ(run.ReadUntil("removed"),
            std::vector<std::string>{"left " + ShellCommandText(UfwRuleCommand(kEth0, kLocalPorts, false))});
  EXPECT_EQ(run.Status(), kHelperLeftRules);
}

// After a reload of the rule set the handles start again, and the one the
// rule was added with may name the administrator's own rule: only a handle
// that still carries the rule as it was added is deleted.
TEST(HelperTest, anNftablesRuleWhoseHandleNoLongerNamesItIsReportedGoneAndNothingIsDeleted) {
  const NftChain chain{"inet", "filter", "input"};
  const std::string deletion = ShellCommandText(NftDeleteCommand(chain, "40"));
  const std::string ours = R"([{"match": "iifname eth0 ip daddr 10.0.0.2 udp sport 34444 udp dport 32768-60999 accept "}])";
  struct Case {
    const char* what;
    std::function<void(FakeTools&)> meanwhile;
    std::vector<std::string> report;  // after the input ends
    int status;
  };
  const Case cases[] = {
      {"reloaded: handle 40 is now the administrator's drop rule",
       [](FakeTools& tools) {
         tools.Reload({{"inet", "filter", "input", 40, "", R"([{"match": "ip saddr 10.0.0.7"}, {"drop": null}])"}});
       },
       {"gone " + deletion, "removed"}, kHelperRemoved},
      {"reloaded: handle 40 carries the comment, but not the match",
       [](FakeTools& tools) {
         tools.Reload({{"inet", "filter", "input", 40, "skyvale", R"([{"match": "ip saddr 10.0.0.7"}, {"accept": null}])"}});
       },
       {"gone " + deletion, "removed"}, kHelperRemoved},
      {"reloaded: handle 40 holds the match, but not the comment",
       [&ours](FakeTools& tools) { tools.Reload({{"inet", "filter", "input", 40, "", ours}}); },
       {"gone " + deletion, "removed"}, kHelperRemoved},
      {"the table went with the reload",
       [&chain](FakeTools& tools) {
         tools.Reload({});
         tools.Fail(Joined(NftListChainCommand(chain)));
         tools.Answer("nft -j list chains", R"({"nftables": []})");
       },
       {"gone " + deletion, "removed"}, kHelperRemoved},
      {"nft cannot say where the rule is: nothing is deleted on a guess",
       [&chain](FakeTools& tools) {
         tools.Fail(Joined(NftListChainCommand(chain)));
         tools.Fail("nft -j list chains");
       },
       {"left " + deletion}, kHelperLeftRules},
  };
  for (const Case& c : cases) {
    FakeTools tools;
    tools.Answer("nft -j list chains", R"({"nftables": [{"chain": {"family": "inet", "table": "filter",
        "name": "input", "type": "filter", "hook": "input", "policy": "drop"}}]})");
    FakeProcessStarter starter(tools.Rule());
    HelperRun run({"nftables", "eth0", "10.0.0.2"}, starter);
    ASSERT_EQ(run.ReadUntil("ready"), (std::vector<std::string>{"remove " + deletion, "ready"})) << c.what;
    ASSERT_EQ(tools.Rules().size(), 1u);
    ASSERT_EQ(tools.Rules()[0].expr, ours) << c.what;  // what the check compares with
    c.meanwhile(tools);
    run.EndInput();
    EXPECT_EQ(run.ReadUntil(c.report.back()), c.report) << c.what;
    EXPECT_EQ(run.Status(), c.status) << c.what;
    for (const auto& command : Commands(starter))
      EXPECT_EQ(command.rfind("nft delete", 0), std::string::npos) << c.what << ": " << command;
  }
}

TEST(HelperTest, withoutTheSystemsLocalPortRangeUfwAndNftablesOpenNothing) {
  for (const char* kind : {"ufw", "nftables"}) {
    FakeTools tools;
    FakeProcessStarter starter(tools.Rule());
    HelperSystem system = FakeSystem();
    system.localPorts = [] { return std::optional<PortRange>(); };
    HelperRun run({kind, "eth0", "10.0.0.2"}, starter, system);
    EXPECT_EQ(run.ReadUntil("ready"),
              std::vector<std::string>{
                  "failed cannot read the system's local port range (/proc/sys/net/ipv4/ip_local_port_range)"})
        << kind;
    EXPECT_EQ(run.Status(), kHelperNotOpened);
    EXPECT_TRUE(starter.Started().empty()) << kind;
  }
}

TEST(HelperTest, nftablesWithoutADroppingChainOpensNothing) {
  FakeTools tools;
  tools.Answer("nft -j list chains", R"({"nftables": []})");
  FakeProcessStarter starter(tools.Rule());
  HelperRun run({"nftables", "eth0", "10.0.0.2"}, starter);
  EXPECT_EQ(run.ReadUntil("ready"),
            std::vector<std::string>{"failed no nftables input chain drops these replies"});
  EXPECT_EQ(run.Status(), kHelperNotOpened);
}

TEST(HelperTest, refusesArgumentsThatAreNotAFirewallInterfacesAndAddresses) {
  std::vector<std::vector<std::string>> refused = {
      {},
      {"iptables", "eth0", "10.0.0.2"},
      {"ufw"},
      {"ufw", "eth0"},
      {"ufw", "eth0", "10.0.0.2", "eth1"},
      {"ufw", "-j", "10.0.0.2"},
      {"ufw", "eth0 lo", "10.0.0.2"},
      {"ufw", "eth0", "10.0.0.2/0"},
      {"ufw", "eth0", "0x0a.0.0.2"},
      {"firewalld", "eth0", "10.0.0.2\" accept rule"},
  };
  std::vector<std::string> tooMany = {"ufw"};
  for (std::size_t i = 0; i <= kMaxReplyPaths; ++i) {
    tooMany.push_back("eth" + std::to_string(i));
    tooMany.push_back("10.0.0.2");
  }
  refused.push_back(tooMany);
  for (const auto& args : refused) {
    FakeProcessStarter starter;
    HelperRun run(args, starter);
    const auto report = run.ReadUntil("ready");
    ASSERT_EQ(report.size(), 1u) << ::testing::PrintToString(args);
    EXPECT_EQ(report[0].rfind("failed ", 0), 0u);
    EXPECT_EQ(run.Status(), kHelperBadArguments);
    EXPECT_TRUE(starter.Started().empty()) << ::testing::PrintToString(args);
  }
}

// The caller names the reply paths, but only the system says whether a
// print server's reply can arrive there; one pair that fails refuses the
// whole request before anything runs.
TEST(HelperTest, refusesAddressesThatAreNotUnicastAddressesOfTheNamedInterface) {
  const struct {
    std::vector<std::string> args;
    std::string report;
  } cases[] = {
      {{"lo", "127.0.0.1"}, "failed lo 127.0.0.1: a loopback address, where no print server's reply arrives"},
      {{"lo", "10.9.9.9"},
       "failed lo 10.9.9.9: an address of a loopback interface, where no print server's reply arrives"},
      {{"x", "255.255.255.255"}, "failed x 255.255.255.255: not a unicast address"},
      {{"eth0", "224.0.0.251"}, "failed eth0 224.0.0.251: not a unicast address"},
      {{"eth0", "0.0.0.0"}, "failed eth0 0.0.0.0: not a unicast address"},
      {{"eth1", "10.0.1.255"}, "failed eth1 10.0.1.255: not a unicast address"},  // held, yet its broadcast address
      {{"eth0", "10.0.0.255"}, "failed eth0 10.0.0.255: not a unicast address"},  // its subnet's broadcast address
      {{"eth0", "10.0.0.9"}, "failed eth0 10.0.0.9: not an address of eth0 on this host"},
      {{"wlan0", "10.0.0.2"}, "failed wlan0 10.0.0.2: not an address of wlan0 on this host"},
      {{"eth0", "10.0.0.2", "lo", "127.0.0.1"},
       "failed lo 127.0.0.1: a loopback address, where no print server's reply arrives"},
  };
  for (const auto& c : cases) {
    for (const char* kind : {"firewalld", "ufw", "nftables"}) {
      std::vector<std::string> args = {kind};
      args.insert(args.end(), c.args.begin(), c.args.end());
      FakeTools tools;
      FakeProcessStarter starter(tools.Rule());
      HelperRun run(args, starter);
      EXPECT_EQ(run.ReadUntil("ready"), std::vector<std::string>{c.report}) << ::testing::PrintToString(args);
      EXPECT_EQ(run.Status(), kHelperBadArguments);
      EXPECT_TRUE(starter.Started().empty()) << ::testing::PrintToString(args);
    }
  }
  // An address under its label (eth0:1) is its interface's.
  FakeTools tools;
  FakeProcessStarter starter(tools.Rule());
  HelperRun run({"ufw", "eth0", "10.0.0.3"}, starter);
  EXPECT_EQ(run.ReadUntil("ready").back(), "ready");
}

TEST(HelperTest, theSystemsAddressesIncludeLoopbackMarkedAsSuch) {
  const auto addresses = ReadSystemAddresses();
  const auto lo = std::find_if(addresses.begin(), addresses.end(),
                               [](const SystemAddress& a) { return a.address == "127.0.0.1"; });
  ASSERT_NE(lo, addresses.end());
  EXPECT_TRUE(lo->loopback);
  EXPECT_EQ(ReplyPathRefusal({lo->interface, "127.0.0.1"}, addresses),
            "a loopback address, where no print server's reply arrives");
}

// pkexec asks for the password on every start: an authorisation kept for
// some minutes would let any later start through unasked.
TEST(HelperPolicyTest, everyStartAsksForTheAdministratorsPassword) {
  std::ifstream in(SKYVALE_FIREWALL_POLICY);
  std::stringstream text;
  text << in.rdbuf();
  const std::string policy = text.str();
  const std::regex defaults("<(allow_any|allow_inactive|allow_active)>([^<]*)</\\1>");
  std::map<std::string, std::string> found;
  for (auto it = std::sregex_iterator(policy.begin(), policy.end(), defaults); it != std::sregex_iterator(); ++it)
    found[(*it)[1]] = (*it)[2];
  EXPECT_EQ(found, (std::map<std::string, std::string>{{"allow_any", "auth_admin"},
                                                        {"allow_inactive", "auth_admin"},
                                                        {"allow_active", "auth_admin"}}));
}

}  // namespace
}  // namespace hostnet
