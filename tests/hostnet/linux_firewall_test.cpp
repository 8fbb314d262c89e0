#include "hostnet/linux_firewall.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <optional>

#include "hostnet/fake_process.h"

namespace hostnet {
namespace {

using namespace std::chrono_literals;

// The firewall tools of a machine as a table: a command not listed is not
// installed there (it fails to start).
FakeProcessStarter::Rule Machine(std::map<std::string, FakeProgram> commands) {
  return [commands = std::move(commands)](const ProcessLaunch& launch) {
    const auto it = commands.find(JoinedCommand(launch));
    if (it != commands.end()) return it->second;
    FakeProgram missing;
    missing.failsToStart = true;
    return missing;
  };
}

FakeProgram Prints(std::string output, int status = 0) { return {false, status, 0ms, std::move(output)}; }

constexpr const char* kInetDropChain =
    R"({"nftables": [{"metainfo": {"version": "1.0.6"}},
        {"chain": {"family": "inet", "table": "filter", "name": "input", "handle": 1,
                   "type": "filter", "hook": "input", "prio": 0, "policy": "drop"}}]})";
constexpr const char* kAcceptChain =
    R"({"nftables": [{"chain": {"family": "inet", "table": "filter", "name": "input",
                   "type": "filter", "hook": "input", "prio": 0, "policy": "accept"}}]})";

class TempFile {
 public:
  explicit TempFile(const std::string& content) {
    char name[] = "/tmp/skyvale-fw-XXXXXX";
    const int fd = ::mkstemp(name);
    ::close(fd);
    path_ = name;
    std::ofstream(path_) << content;
  }
  ~TempFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

struct DetectionCase {
  const char* what;
  std::optional<FakeProgram> firewalldState;
  const char* ufwConfig;
  std::optional<FakeProgram> nftChains;
  std::optional<FakeProgram> nftablesService;
  FirewallKind expected;
};

class DetectFirewallTest : public ::testing::TestWithParam<DetectionCase> {};

TEST_P(DetectFirewallTest, namesTheFirewallThatWouldDropTheReplies) {
  const DetectionCase& c = GetParam();
  std::map<std::string, FakeProgram> commands;
  if (c.firewalldState) commands["firewall-cmd --state"] = *c.firewalldState;
  if (c.nftChains) commands["nft -j list chains"] = *c.nftChains;
  if (c.nftablesService) commands["systemctl is-active --quiet nftables.service"] = *c.nftablesService;
  FakeProcessStarter starter(Machine(commands));
  TempFile ufw(c.ufwConfig);
  EXPECT_EQ(DetectFirewall({&starter, ufw.path()}), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Machines, DetectFirewallTest,
    ::testing::Values(
        DetectionCase{"firewalld running", Prints("running\n"), "ENABLED=no\n", std::nullopt,
                      std::nullopt, FirewallKind::Firewalld},
        DetectionCase{"firewalld installed but stopped, ufw enabled", Prints("not running\n", 252),
                      "# comment\nENABLED=yes\n", std::nullopt, std::nullopt, FirewallKind::Ufw},
        DetectionCase{"ufw enabled, quoted", std::nullopt, "ENABLED=\"yes\"\n", std::nullopt,
                      std::nullopt, FirewallKind::Ufw},
        DetectionCase{"ufw installed, disabled; nothing else", std::nullopt, "ENABLED=no\n",
                      Prints(R"({"nftables": []})"), std::nullopt, FirewallKind::None},
        DetectionCase{"nftables input chain dropping, read as root", std::nullopt, "",
                      Prints(kInetDropChain), std::nullopt, FirewallKind::Nftables},
        DetectionCase{"nftables open, its service active: the rule set says it all", std::nullopt,
                      "", Prints(kAcceptChain), Prints(""), FirewallKind::None},
        DetectionCase{"rule set unreadable without root, service active", std::nullopt, "",
                      Prints("", 1), Prints(""), FirewallKind::Nftables},
        DetectionCase{"rule set unreadable, service inactive", std::nullopt, "", Prints("", 1),
                      Prints("", 3), FirewallKind::None},
        DetectionCase{"no firewall tool at all", std::nullopt, "", std::nullopt, std::nullopt,
                      FirewallKind::None}));

TEST(InputDropChainsTest, keepsOnlyFilterChainsAtInputThatDropIPv4) {
  const std::string listing = R"({"nftables": [
    {"metainfo": {"version": "1.0.6"}},
    {"table": {"family": "inet", "name": "filter"}},
    {"chain": {"family": "inet", "table": "filter", "name": "input", "type": "filter", "hook": "input", "policy": "drop"}},
    {"chain": {"family": "ip", "table": "ufwlike", "name": "INPUT", "type": "filter", "hook": "input", "policy": "drop"}},
    {"chain": {"family": "ip6", "table": "v6", "name": "input", "type": "filter", "hook": "input", "policy": "drop"}},
    {"chain": {"family": "inet", "table": "filter", "name": "forward", "type": "filter", "hook": "forward", "policy": "drop"}},
    {"chain": {"family": "inet", "table": "filter", "name": "open", "type": "filter", "hook": "input", "policy": "accept"}},
    {"chain": {"family": "inet", "table": "filter", "name": "jumped_to"}},
    {"chain": {"family": "inet", "table": "odd name", "name": "input", "type": "filter", "hook": "input", "policy": "drop"}}
  ]})";
  const std::vector<NftChain> expected = {{"inet", "filter", "input"}, {"ip", "ufwlike", "INPUT"}};
  EXPECT_EQ(InputDropChains(listing), expected);
  EXPECT_TRUE(InputDropChains("not json").empty());
  EXPECT_TRUE(InputDropChains(R"({"nftables": {"chain": 1}})").empty());
}

const ReplyPath kPath{"enp3s0", "192.168.1.20"};

TEST(FirewallCommandsTest, firewalldRuntimeRichRuleInTheInterfacesZone) {
  const std::string rule =
      "rule family=\"ipv4\" destination address=\"192.168.1.20\" source-port port=\"34444\" "
      "protocol=\"udp\" accept";
  EXPECT_EQ(FirewalldRuleCommand("public", kPath, true),
            (std::vector<std::string>{"firewall-cmd", "--zone=public", "--add-rich-rule=" + rule}));
  EXPECT_EQ(FirewalldRuleCommand("public", kPath, false),
            (std::vector<std::string>{"firewall-cmd", "--zone=public", "--remove-rich-rule=" + rule}));
}

constexpr PortRange kLocalPorts{32768, 60999};

// Appended after the administrator's rules of ufw's user chain (a "ufw deny"
// there still wins), for the local ports only.
TEST(FirewallCommandsTest, ufwRuleGoesAtTheEndOfItsRunningUserChainAndOutWithTheSameMatch) {
  const std::vector<std::string> match = {
      "-i", "enp3s0", "-d", "192.168.1.20", "-p", "udp", "--sport", "34444", "--dport",
      "32768:60999", "-m", "comment", "--comment", "skyvale", "-j", "ACCEPT"};
  std::vector<std::string> add = {"iptables", "-w", "-A", "ufw-user-input"};
  add.insert(add.end(), match.begin(), match.end());
  std::vector<std::string> remove = {"iptables", "-w", "-D", "ufw-user-input"};
  remove.insert(remove.end(), match.begin(), match.end());
  EXPECT_EQ(UfwRuleCommand(kPath, kLocalPorts, true), add);
  EXPECT_EQ(UfwRuleCommand(kPath, kLocalPorts, false), remove);
  EXPECT_EQ(UfwRuleCommand(kPath, {40000, 40000}, true)[13], "40000");
}

TEST(FirewallCommandsTest, nftRuleAtTheEndOfTheDroppingChainForTheLocalPorts) {
  const NftChain chain{"inet", "filter", "input"};
  EXPECT_EQ(NftAddCommand(chain, kPath, kLocalPorts),
            (std::vector<std::string>{"nft", "--echo", "--handle", "--json", "add", "rule", "inet",
                                      "filter", "input", "iifname", "\"enp3s0\"", "ip", "daddr",
                                      "192.168.1.20", "udp", "sport", "34444", "udp", "dport",
                                      "32768-60999", "accept", "comment", "\"skyvale\""}));
  EXPECT_EQ(NftAddCommand(chain, kPath, {40000, 40000})[19], "40000");
  EXPECT_EQ(NftListChainCommand(chain),
            (std::vector<std::string>{"nft", "-j", "list", "chain", "inet", "filter", "input"}));
  EXPECT_EQ(NftDeleteCommand(chain, "17"),
            (std::vector<std::string>{"nft", "delete", "rule", "inet", "filter", "input", "handle", "17"}));
}

// As nft 1.0.6 echoes and lists the rule (trimmed to what matters).
constexpr const char* kOurExpr =
    R"([{"match": {"op": "==", "left": {"payload": {"protocol": "ip", "field": "daddr"}}, "right": "192.168.1.20"}},
        {"match": {"op": "==", "left": {"payload": {"protocol": "udp", "field": "dport"}}, "right": {"range": [32768, 60999]}}},
        {"accept": null}])";

std::string RuleJson(const std::string& chain, int handle, const std::string& comment, const std::string& expr) {
  return R"({"rule": {"family": "inet", "table": "filter", "chain": ")" + chain + R"(", "handle": )" +
         std::to_string(handle) + (comment.empty() ? "" : R"(, "comment": ")" + comment + "\"") +
         R"(, "expr": )" + expr + "}}";
}

TEST(NftRuleCheckTest, theEchoedRuleIsRecognisedOnlyWhereItsHandleStillCarriesIt) {
  const NftChain chain{"inet", "filter", "input"};
  const auto added = NftAddedRuleFromEcho(R"({"nftables": [{"add": )" + RuleJson("input", 7, "skyvale", kOurExpr) + "}]}");
  ASSERT_TRUE(added);
  EXPECT_EQ(added->handle, "7");
  // An echo without a handle, without our comment, or of no rule shows nothing to keep.
  EXPECT_FALSE(NftAddedRuleFromEcho(R"({"nftables": [{"add": {"rule": {"comment": "skyvale", "expr": []}}}]})"));
  EXPECT_FALSE(NftAddedRuleFromEcho(R"({"nftables": [{"add": )" + RuleJson("input", 7, "", kOurExpr) + "}]}"));
  EXPECT_FALSE(NftAddedRuleFromEcho("add rule inet filter input accept # handle 7"));

  const std::string drop = R"([{"match": {"op": "==", "left": {"payload": {"protocol": "ip", "field": "saddr"}}, "right": "192.168.1.66"}}, {"drop": null}])";
  const auto listing = [](std::initializer_list<std::string> rules) {
    std::string text = R"({"nftables": [{"metainfo": {"version": "1.0.6"}})";
    for (const auto& rule : rules) text += ", " + rule;
    return text + "]}";
  };
  const struct {
    const char* what;
    std::string listing;
    bool holds;
  } cases[] = {
      {"as added", listing({RuleJson("input", 3, "", drop), RuleJson("input", 7, "skyvale", kOurExpr)}), true},
      {"the handle now names the administrator's rule", listing({RuleJson("input", 7, "", drop)}), false},
      {"our comment on another match", listing({RuleJson("input", 7, "skyvale", drop)}), false},
      {"our match without the comment", listing({RuleJson("input", 7, "", kOurExpr)}), false},
      {"our rule under another handle only", listing({RuleJson("input", 8, "skyvale", kOurExpr)}), false},
      {"in another chain", listing({RuleJson("other", 7, "skyvale", kOurExpr)}), false},
      {"an empty chain", listing({}), false},
      {"not a listing", "Error: No such file or directory", false},
  };
  for (const auto& c : cases) EXPECT_EQ(NftChainHoldsRule(c.listing, chain, *added), c.holds) << c.what;

  const std::string chains = R"({"nftables": [{"chain": {"family": "inet", "table": "filter", "name": "input"}}]})";
  EXPECT_TRUE(NftChainsListChain(chains, chain));
  EXPECT_FALSE(NftChainsListChain(chains, {"ip", "filter", "input"}));
  EXPECT_FALSE(NftChainsListChain(R"({"nftables": []})", chain));
}

TEST(LocalPortRangeTest, readsTheSystemsRangeAndNothingElse) {
  const struct {
    const char* content;
    std::optional<PortRange> range;
  } cases[] = {
      {"32768\t60999\n", PortRange{32768, 60999}},
      {"1024 65535", PortRange{1024, 65535}},
      {"40000\t40000\n", PortRange{40000, 40000}},
      {"60999\t32768\n", std::nullopt},
      {"0\t60999\n", std::nullopt},
      {"32768\t65536\n", std::nullopt},
      {"32768\n", std::nullopt},
      {"32768 60999 7\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    TempFile file(c.content);
    EXPECT_EQ(ReadLocalPortRange(file.path()), c.range) << c.content;
  }
  EXPECT_EQ(ReadLocalPortRange("/nonexistent/ip_local_port_range"), std::nullopt);
  EXPECT_TRUE(ReadLocalPortRange());  // this system's own

  // firewalld's rich rule cannot name the destination port: any port there.
  TempFile file("32768\t60999\n");
  EXPECT_EQ(ReplyPortsLetIn(FirewallKind::Ufw, file.path()), kLocalPorts);
  EXPECT_EQ(ReplyPortsLetIn(FirewallKind::Nftables, file.path()), kLocalPorts);
  EXPECT_EQ(ReplyPortsLetIn(FirewallKind::Firewalld, file.path()), std::nullopt);
  EXPECT_EQ(RepliesLetInText(kLocalPorts), "UDP from port 34444 to ports 32768-60999 of this PC's addresses");
  EXPECT_EQ(RepliesLetInText(std::nullopt), "UDP from port 34444 to any port of this PC's addresses");
}

TEST(ReplyPathsTest, oneRulePerInterfaceAddressThatTheSearchUses) {
  const std::vector<InterfaceAddress> interfaces = {
      {"eth0", "10.0.0.2", "255.255.255.0"},
      {"eth0:1", "10.0.1.2", "255.255.255.0"},
      {"wlan0", "0.0.0.0", "0.0.0.0"},  // still waiting for DHCP: nothing comes to it
      {"eth0", "10.0.0.2", "255.255.255.0"},
  };
  EXPECT_EQ(ReplyPathsOf(interfaces),
            (std::vector<ReplyPath>{{"eth0", "10.0.0.2"}, {"eth0", "10.0.1.2"}}));
  EXPECT_EQ(ReplyPathsOf(interfaces, {"10.0.1.2"}), (std::vector<ReplyPath>{{"eth0", "10.0.1.2"}}));
}

TEST(FirewallArgumentsTest, interfaceNamesAndAddressesThatReachTheToolsAsPlainWords) {
  for (const char* good : {"eth0", "enp0s31f6", "br-lan", "wlan0.100", "a23456789012345"})
    EXPECT_TRUE(ValidInterfaceName(good)) << good;
  for (const char* bad : {"", "-i", "eth0 lo", "eth\"0", "eth0;", "a234567890123456", "*"})
    EXPECT_FALSE(ValidInterfaceName(bad)) << bad;
  EXPECT_EQ(CanonicalIPv4("192.168.1.20"), "192.168.1.20");
  for (const char* bad : {"", "192.168.1.300", "192.168.1", "1.2.3.4 ", "::1", "host"})
    EXPECT_EQ(CanonicalIPv4(bad), std::nullopt) << bad;
}

TEST(ShellCommandTextTest, quotesWhatAShellWouldSplitOrExpand) {
  EXPECT_EQ(ShellCommandText({"nft", "delete", "rule", "inet", "filter", "input", "handle", "7"}),
            "nft delete rule inet filter input handle 7");
  EXPECT_EQ(ShellCommandText({"firewall-cmd", "--remove-rich-rule=rule family=\"ipv4\" accept"}),
            "firewall-cmd '--remove-rich-rule=rule family=\"ipv4\" accept'");
  EXPECT_EQ(ShellCommandText({"echo", "it's", ""}), "echo 'it'\\''s' ''");
}

}  // namespace
}  // namespace hostnet
