#include "hostnet/firewall_helper.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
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

// The firewall tools as a table of answers; every command that is not a
// query succeeds unless it is listed in `failing`.
struct FakeTools {
  std::map<std::string, std::string> answers = {
      {"firewall-cmd --get-zone-of-interface=eth0", "public\n"},
      {"nft -j list chains", kChains},
  };
  std::vector<std::string> failing;
  int nextHandle = 40;

  FakeProcessStarter::Rule Rule() {
    return [this](const ProcessLaunch& launch) {
      const std::string command = JoinedCommand(launch);
      FakeProgram program;
      for (const auto& f : failing) {
        if (command == f) program.exitStatus = 1;
      }
      if (auto it = answers.find(command); it != answers.end()) program.output = it->second;
      else if (command.rfind("firewall-cmd --get-", 0) == 0) program.exitStatus = 2;
      if (command.rfind("nft --echo", 0) == 0)
        program.output = "# handle " + std::to_string(nextHandle++) + "\n";
      return program;
    };
  }
};

// Runs the helper on a thread, as pkexec would run it, with pipes for its
// standard input and output and one standing in for its signals.
class HelperRun {
 public:
  HelperRun(std::vector<std::string> args, FakeProcessStarter& starter) {
    EXPECT_EQ(::pipe(in_), 0);
    EXPECT_EQ(::pipe(out_), 0);
    EXPECT_EQ(::pipe(signal_), 0);
    thread_ = std::thread([this, args = std::move(args), &starter] {
      status_ = RunFirewallHelper(args, starter, in_[0], out_[1], signal_[0]);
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
       {Joined(UfwRuleCommand(kEth0, true)), Joined(UfwRuleCommand(kWlan0, true))},
       {Joined(UfwRuleCommand(kWlan0, false)), Joined(UfwRuleCommand(kEth0, false))}},
      // Every dropping chain gets the rule; each comes out by the handle nft gave it.
      {"nftables",
       {Joined(NftInsertCommand(inet, kEth0)), Joined(NftInsertCommand(inet, kWlan0)),
        Joined(NftInsertCommand(ip, kEth0)), Joined(NftInsertCommand(ip, kWlan0))},
       {Joined(NftDeleteCommand(ip, "43")), Joined(NftDeleteCommand(ip, "42")),
        Joined(NftDeleteCommand(inet, "41")), Joined(NftDeleteCommand(inet, "40"))}},
  };
}

class HelperBackendTest : public ::testing::TestWithParam<BackendCase> {};

TEST_P(HelperBackendTest, addsEachRuleThenTakesEachOutWhenItsInputEnds) {
  const BackendCase& c = GetParam();
  FakeTools tools;
  tools.answers["firewall-cmd --get-default-zone"] = "home\n";
  FakeProcessStarter starter(tools.Rule());
  HelperRun run({c.kind, "eth0", "10.0.0.2", "wlan0", "192.168.5.9"}, starter);

  const auto opened = run.ReadUntil("ready");
  ASSERT_FALSE(opened.empty());
  EXPECT_EQ(opened.back(), "ready");
  auto changes = [&starter] {
    std::vector<std::string> out;
    for (const auto& command : Commands(starter)) {
      if (command.find("--get-") == std::string::npos && command != "nft -j list chains")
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
  EXPECT_EQ(Commands(starter).back(), Joined(UfwRuleCommand(kEth0, false)));
}

TEST(HelperTest, aRuleThatCannotBeAddedTakesOutThoseBeforeItAndReportsWhy) {
  FakeTools tools;
  tools.failing = {Joined(UfwRuleCommand(kWlan0, true))};
  FakeProcessStarter starter(tools.Rule());
  HelperRun run({"ufw", "eth0", "10.0.0.2", "wlan0", "192.168.5.9"}, starter);
  const auto report = run.ReadUntil("ready");
  ASSERT_EQ(report.size(), 1u);
  EXPECT_EQ(report[0].rfind("failed iptables refused the rule for wlan0", 0), 0u) << report[0];
  EXPECT_EQ(run.Status(), kHelperNotOpened);
  EXPECT_EQ(Commands(starter),
            (std::vector<std::string>{Joined(UfwRuleCommand(kEth0, true)),
                                      Joined(UfwRuleCommand(kWlan0, true)),
                                      Joined(UfwRuleCommand(kEth0, false))}));
}

TEST(HelperTest, aRuleThatCannotBeTakenOutIsReportedWithItsCommand) {
  FakeTools tools;
  tools.failing = {Joined(UfwRuleCommand(kEth0, false))};
  FakeProcessStarter starter(tools.Rule());
  HelperRun run({"ufw", "eth0", "10.0.0.2"}, starter);
  ASSERT_EQ(run.ReadUntil("ready").back(), "ready");
  run.EndInput();
  EXPECT_EQ(run.ReadUntil("removed"),
            std::vector<std::string>{"left " + ShellCommandText(UfwRuleCommand(kEth0, false))});
  EXPECT_EQ(run.Status(), kHelperLeftRules);
}

TEST(HelperTest, nftablesWithoutADroppingChainOpensNothing) {
  FakeTools tools;
  tools.answers["nft -j list chains"] = R"({"nftables": []})";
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

}  // namespace
}  // namespace hostnet
