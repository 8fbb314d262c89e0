// The host firewall on Linux and the print servers' replies.
//
// The requests are broadcasts; the print server answers from its own address,
// UDP port 34444. Connection tracking recorded the request with the broadcast
// address as its peer, so the answer matches no tracked flow and a firewall
// that only lets replies in (firewalld's default zone, ufw's default deny, an
// nftables input chain with a drop policy) drops it: the search hears nothing.
//
// This file finds out whether such a firewall is active (without privilege)
// and builds the exact commands that let those replies in for one run and take
// the rule out again. The commands are run as root by the small helper program
// skyvale-firewall-helper (firewall_helper.h), started through pkexec by
// FirewallOpening (firewall_opening.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "hostnet/firewall_kind.h"
#include "hostnet/linux_host_network.h"
#include "hostnet/process.h"

namespace hostnet {

// The print servers answer from this port; the rule accepts nothing else.
inline constexpr int kPrintServerReplyPort = 34444;

// The range the kernel takes a socket's local port from when it binds to
// port 0, as every socket of the search and of the later exchanges does: the
// replies come back to one of these ports. Per network namespace.
inline constexpr const char* kLocalPortRangeFile = "/proc/sys/net/ipv4/ip_local_port_range";
// The two numbers of that file ("32768\t60999"); nullopt when it cannot be
// read or does not hold a range of ports 1 to 65535.
std::optional<PortRange> ReadLocalPortRange(const std::string& path = kLocalPortRangeFile);
// The destination ports the rule of `kind` lets in (HostNetwork::ReplyPorts):
// the local port range for ufw and nftables; nullopt for firewalld, whose
// rich rule holds one port match only (the source port), so any port of the
// address is let in there. Nullopt too when the range cannot be read; the
// helper then refuses to open ufw or nftables.
std::optional<PortRange> ReplyPortsLetIn(FirewallKind kind,
                                         const std::string& rangeFile = kLocalPortRangeFile);
// What is let in, in the words skyvale-cli prints: "UDP from port 34444 to
// ports 32768-60999 of this PC's addresses", or "... to any port of ...".
std::string RepliesLetInText(const std::optional<PortRange>& ports);

std::optional<FirewallKind> FirewallKindFromName(const std::string& name);

// Where replies come in: an interface the search sends through and its
// IPv4 address, to which the print servers answer.
struct ReplyPath {
  std::string interface;
  std::string localAddress;
  bool operator==(const ReplyPath&) const = default;
};

// The reply paths of this PC: each interface that is up with an IPv4
// address (an alias label such as "eth0:1" counts as its interface). With
// `onlyAddresses` set (the search was told which local addresses to use),
// only the interfaces holding one of them.
std::vector<ReplyPath> ReplyPathsOf(const std::vector<InterfaceAddress>& interfaces,
                                    const std::vector<std::string>& onlyAddresses = {});

// True for a name the kernel could give an interface and that reaches each
// firewall tool as one plain word: 1 to 15 of letters, digits, '_', '.', '-',
// not beginning with '-'.
bool ValidInterfaceName(const std::string& name);
// The dotted form of an IPv4 address; nullopt when `text` is not one.
std::optional<std::string> CanonicalIPv4(const std::string& text);
// A name of an nftables table or chain or a firewalld zone that can be passed
// on as it stands: 1 to 64 of letters, digits, '_', '.', '-', not beginning
// with '-'.
bool ValidRuleSetName(const std::string& name);

struct FirewallProbeOptions {
  ProcessStarter* starter = nullptr;             // null: PosixProcessStarter
  std::string ufwConfig = "/etc/ufw/ufw.conf";   // ufw's own switch: ENABLED=yes
};

// Which firewall would drop the replies, asked in this order:
// - firewalld: "firewall-cmd --state" prints "running";
// - ufw: its configuration says ENABLED=yes (readable without privilege,
//   where "ufw status" needs root);
// - nftables: an input chain of the ip or inet family whose policy is drop
//   ("nft -j list chains"); when the rule set cannot be read (it needs
//   root), the nftables service being active ("systemctl is-active
//   nftables.service") is taken as the sign.
// None when none of these holds.
FirewallKind DetectFirewall(const FirewallProbeOptions& options = {});

// An nftables base chain at the input hook.
struct NftChain {
  std::string family;
  std::string table;
  std::string name;
  bool operator==(const NftChain&) const = default;
};
// The chains of "nft -j list chains" output that drop what no rule accepts:
// filter chains at the input hook of the ip or inet family with policy drop,
// whose names ValidRuleSetName accepts.
std::vector<NftChain> InputDropChains(const std::string& nftJson);

// firewalld's rich rule for one reply path (the zone decides the interface):
//   rule family="ipv4" destination address="<address>"
//        source-port port="34444" protocol="udp" accept
// A rich rule holds one element, here the source port: the destination port
// cannot be named as well. The rule goes where firewalld puts accepting rich
// rules, after the zone's denying ones and after sources bound to other
// zones, so the administrator's blocks still win.
std::string FirewalldRichRule(const ReplyPath& path);
// "firewall-cmd --zone=<zone> --add-rich-rule=<rule>" (runtime: no
// --permanent); `add` false gives --remove-rich-rule.
std::vector<std::string> FirewalldRuleCommand(const std::string& zone, const ReplyPath& path,
                                              bool add);

// ufw keeps its rules in files, so a "ufw allow" would outlive a crash and a
// restart. The rule goes instead into ufw's own chain for user rules in the
// running rule set, where "ufw reload" and a restart drop it as firewalld
// drops runtime rules. It is appended, after the administrator's own rules
// there, so a "ufw deny from <host>" still wins, and it names the local ports
// the replies come back to:
//   iptables -w -A ufw-user-input -i <if> -d <address> -p udp --sport 34444
//            --dport <first>:<last> -m comment --comment skyvale -j ACCEPT
// `add` false gives the same with -D.
std::vector<std::string> UfwRuleCommand(const ReplyPath& path, const PortRange& ports, bool add);

// A rule at the end of one nftables input chain, after the administrator's
// rules (an explicit drop there still wins), echoed in JSON with its handle:
//   nft --echo --handle --json add rule <family> <table> <chain>
//       iifname "<if>" ip daddr <address> udp sport 34444
//       udp dport <first>-<last> accept comment "skyvale"
// An accept in a table of our own would not help: a packet accepted in one
// base chain still passes every other chain at the hook, and their drop
// policies still drop it. So the rule goes into the chains that drop. A chain
// that ends in a catch-all drop or reject rule of its own (not its policy)
// never reaches it.
std::vector<std::string> NftAddCommand(const NftChain& chain, const ReplyPath& path,
                                       const PortRange& ports);

// The rule nft added, as its JSON echo shows it: the handle it got and its
// matches and verdict ("expr"), kept to recognise it again before deleting.
struct NftAddedRule {
  std::string handle;
  std::string expression;  // the rule's "expr", serialised
  bool operator==(const NftAddedRule&) const = default;
};
// From the echo of NftAddCommand; nullopt unless it shows one rule with a
// handle and the comment "skyvale".
std::optional<NftAddedRule> NftAddedRuleFromEcho(const std::string& echoJson);

// Handles are numbered per table and start again when the rule set is
// reloaded, so a handle kept from the addition may by now name another rule
// (the administrator's own). Before deleting, the chain is listed:
//   nft -j list chain <family> <table> <chain>
std::vector<std::string> NftListChainCommand(const NftChain& chain);
// True when that listing holds, at `rule.handle` in `chain`, a rule with the
// comment "skyvale" and exactly the matches and verdict it was added with.
bool NftChainHoldsRule(const std::string& listingJson, const NftChain& chain,
                       const NftAddedRule& rule);
// True when "nft -j list chains" output lists `chain` (with any hook).
bool NftChainsListChain(const std::string& chainsJson, const NftChain& chain);
std::vector<std::string> NftDeleteCommand(const NftChain& chain, const std::string& handle);

// An argument vector as a person would type it into a shell: words that need
// it in single quotes. For messages only; nothing here runs a shell.
std::string ShellCommandText(const std::vector<std::string>& argv);

}  // namespace hostnet
