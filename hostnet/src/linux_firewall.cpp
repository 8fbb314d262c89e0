#include "hostnet/linux_firewall.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>

#include <nlohmann/json.hpp>

#include "hostnet/firewall_opening.h"

namespace hostnet {
namespace {

// firewall-cmd talks to the daemon over D-Bus; a daemon that hangs must not
// hang the search with it.
constexpr std::chrono::seconds kQueryLimit{20};

const std::string kPort = std::to_string(kPrintServerReplyPort);
constexpr const char* kRuleComment = "skyvale";
constexpr const char* kUfwChain = "ufw-user-input";

bool PlainWord(const std::string& name, std::size_t maxLength) {
  if (name.empty() || name.size() > maxLength || name.front() == '-') return false;
  return std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '_' || c == '.' || c == '-';
  });
}

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

bool UfwEnabled(const std::string& configPath) {
  std::ifstream in(configPath);
  for (std::string line; std::getline(in, line);) {
    line = Trimmed(line);
    if (line.rfind("ENABLED=", 0) != 0) continue;
    std::string value = line.substr(8);
    value.erase(std::remove(value.begin(), value.end(), '"'), value.end());
    return value == "yes";
  }
  return false;
}

// The JSON objects of one kind ("rule", "chain") in an "nft -j" document.
template <typename Visit>
void ForEachNftObject(const std::string& nftJson, const char* kind, Visit visit) {
  const auto document = nlohmann::json::parse(nftJson, nullptr, /*allow_exceptions=*/false);
  if (!document.is_object() || !document.contains("nftables") || !document["nftables"].is_array())
    return;
  for (const auto& entry : document["nftables"]) {
    if (entry.is_object() && entry.contains(kind) && entry[kind].is_object()) visit(entry[kind]);
  }
}

std::string TextOf(const nlohmann::json& object, const char* key) {
  return object.contains(key) && object[key].is_string() ? object[key].get<std::string>()
                                                          : std::string();
}

// A handle as nft prints it in text: the number's digits.
std::string HandleOf(const nlohmann::json& rule) {
  if (!rule.contains("handle") || !rule["handle"].is_number_unsigned()) return {};
  return std::to_string(rule["handle"].get<std::uint64_t>());
}

std::string NftPorts(const PortRange& ports) {
  return ports.first == ports.last ? std::to_string(ports.first)
                                   : std::to_string(ports.first) + "-" + std::to_string(ports.last);
}

}  // namespace

std::optional<PortRange> ReadLocalPortRange(const std::string& path) {
  std::ifstream in(path);
  long first = 0, last = 0;
  if (!(in >> first >> last)) return std::nullopt;
  std::string rest;
  if (in >> rest) return std::nullopt;  // more than two numbers
  if (first < 1 || first > last || last > 65535) return std::nullopt;
  return PortRange{static_cast<int>(first), static_cast<int>(last)};
}

std::optional<PortRange> ReplyPortsLetIn(FirewallKind kind, const std::string& rangeFile) {
  if (kind != FirewallKind::Ufw && kind != FirewallKind::Nftables) return std::nullopt;
  return ReadLocalPortRange(rangeFile);
}

std::string RepliesLetInText(const std::optional<PortRange>& ports) {
  std::string text = "UDP from port " + kPort + " to ";
  if (!ports) return text + "any port of this PC's addresses";
  if (ports->first == ports->last) return text + "port " + std::to_string(ports->first) + " of this PC's addresses";
  return text + "ports " + std::to_string(ports->first) + "-" + std::to_string(ports->last) +
         " of this PC's addresses";
}

const char* FirewallName(FirewallKind kind) {
  switch (kind) {
    case FirewallKind::Firewalld:
      return "firewalld";
    case FirewallKind::Ufw:
      return "ufw";
    case FirewallKind::Nftables:
      return "nftables";
    case FirewallKind::None:
      break;
  }
  return "";
}

std::optional<FirewallKind> FirewallKindFromName(const std::string& name) {
  for (FirewallKind kind : {FirewallKind::Firewalld, FirewallKind::Ufw, FirewallKind::Nftables}) {
    if (name == FirewallName(kind)) return kind;
  }
  return std::nullopt;
}

bool ValidInterfaceName(const std::string& name) { return PlainWord(name, 15); }

bool ValidRuleSetName(const std::string& name) { return PlainWord(name, 64); }

std::optional<std::string> CanonicalIPv4(const std::string& text) {
  in_addr address{};
  if (::inet_pton(AF_INET, text.c_str(), &address) != 1) return std::nullopt;
  char dotted[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &address, dotted, sizeof dotted);
  return std::string(dotted);
}

std::vector<ReplyPath> ReplyPathsOf(const std::vector<InterfaceAddress>& interfaces,
                                    const std::vector<std::string>& onlyAddresses) {
  std::vector<ReplyPath> paths;
  for (const auto& item : interfaces) {
    if (item.address == "0.0.0.0" || !CanonicalIPv4(item.address)) continue;
    if (!onlyAddresses.empty() &&
        std::find(onlyAddresses.begin(), onlyAddresses.end(), item.address) == onlyAddresses.end())
      continue;
    // getifaddrs names an address label "eth0:1"; firewalls know only "eth0".
    const std::string name = item.name.substr(0, item.name.find(':'));
    if (!ValidInterfaceName(name)) continue;
    ReplyPath path{name, item.address};
    if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
  }
  return paths;
}

FirewallKind DetectFirewall(const FirewallProbeOptions& options) {
  PosixProcessStarter posix;
  ProcessStarter& starter = options.starter ? *options.starter : posix;
  auto run = [&starter](std::vector<std::string> argv) {
    ProcessLaunch launch;
    launch.program = argv.front();
    launch.arguments.assign(argv.begin() + 1, argv.end());
    return RunForOutput(starter, launch, kQueryLimit);
  };

  if (const auto state = run({"firewall-cmd", "--state"}); state && Trimmed(*state) == "running")
    return FirewallKind::Firewalld;
  if (UfwEnabled(options.ufwConfig)) return FirewallKind::Ufw;
  if (const auto chains = run({"nft", "-j", "list", "chains"})) {
    return InputDropChains(*chains).empty() ? FirewallKind::None : FirewallKind::Nftables;
  }
  // Without privilege the rule set stays closed; the service is a sign.
  if (run({"systemctl", "is-active", "--quiet", "nftables.service"})) return FirewallKind::Nftables;
  return FirewallKind::None;
}

std::vector<NftChain> InputDropChains(const std::string& nftJson) {
  std::vector<NftChain> chains;
  ForEachNftObject(nftJson, "chain", [&chains](const nlohmann::json& chain) {
    const std::string family = TextOf(chain, "family");
    if (family != "ip" && family != "inet") return;
    if (TextOf(chain, "type") != "filter" || TextOf(chain, "hook") != "input" ||
        TextOf(chain, "policy") != "drop")
      return;
    NftChain found{family, TextOf(chain, "table"), TextOf(chain, "name")};
    if (!ValidRuleSetName(found.table) || !ValidRuleSetName(found.name)) return;
    chains.push_back(found);
  });
  return chains;
}

std::string FirewalldRichRule(const ReplyPath& path) {
  return "rule family=\"ipv4\" destination address=\"" + path.localAddress +
         "\" source-port port=\"" + kPort + "\" protocol=\"udp\" accept";
}

std::vector<std::string> FirewalldRuleCommand(const std::string& zone, const ReplyPath& path,
                                              bool add) {
  return {"firewall-cmd", "--zone=" + zone,
          std::string(add ? "--add-rich-rule=" : "--remove-rich-rule=") + FirewalldRichRule(path)};
}

std::vector<std::string> UfwRuleCommand(const ReplyPath& path, const PortRange& ports, bool add) {
  const std::string localPorts = ports.first == ports.last
                                     ? std::to_string(ports.first)
                                     : std::to_string(ports.first) + ":" + std::to_string(ports.last);
  return {"iptables", "-w", add ? "-A" : "-D", kUfwChain, "-i", path.interface, "-d",
          path.localAddress, "-p", "udp", "--sport", kPort, "--dport", localPorts, "-m", "comment",
          "--comment", kRuleComment, "-j", "ACCEPT"};
}

std::vector<std::string> NftAddCommand(const NftChain& chain, const ReplyPath& path,
                                       const PortRange& ports) {
  return {"nft",     "--echo",    "--handle",
          "--json",  "add",       "rule",
          chain.family,           chain.table,
          chain.name,             "iifname",
          "\"" + path.interface + "\"",
          "ip",      "daddr",     path.localAddress,
          "udp",     "sport",     kPort,
          "udp",     "dport",     NftPorts(ports),
          "accept",  "comment",   std::string("\"") + kRuleComment + "\""};
}

std::optional<NftAddedRule> NftAddedRuleFromEcho(const std::string& echoJson) {
  std::vector<NftAddedRule> added;
  ForEachNftObject(echoJson, "add", [&added](const nlohmann::json& addition) {
    if (!addition.contains("rule") || !addition["rule"].is_object()) return;
    const auto& rule = addition["rule"];
    const std::string handle = HandleOf(rule);
    if (handle.empty() || TextOf(rule, "comment") != kRuleComment || !rule.contains("expr") ||
        !rule["expr"].is_array())
      return;
    added.push_back({handle, rule["expr"].dump()});
  });
  if (added.size() != 1) return std::nullopt;
  return added.front();
}

std::vector<std::string> NftListChainCommand(const NftChain& chain) {
  return {"nft", "-j", "list", "chain", chain.family, chain.table, chain.name};
}

bool NftChainHoldsRule(const std::string& listingJson, const NftChain& chain,
                       const NftAddedRule& added) {
  bool holds = false;
  ForEachNftObject(listingJson, "rule", [&](const nlohmann::json& rule) {
    if (TextOf(rule, "family") != chain.family || TextOf(rule, "table") != chain.table ||
        TextOf(rule, "chain") != chain.name || HandleOf(rule) != added.handle)
      return;
    holds = TextOf(rule, "comment") == kRuleComment && rule.contains("expr") &&
            rule["expr"].dump() == added.expression;
  });
  return holds;
}

bool NftChainsListChain(const std::string& chainsJson, const NftChain& chain) {
  bool listed = false;
  ForEachNftObject(chainsJson, "chain", [&](const nlohmann::json& found) {
    if (TextOf(found, "family") == chain.family && TextOf(found, "table") == chain.table &&
        TextOf(found, "name") == chain.name)
      listed = true;
  });
  return listed;
}

std::vector<std::string> NftDeleteCommand(const NftChain& chain, const std::string& handle) {
  return {"nft", "delete", "rule", chain.family, chain.table, chain.name, "handle", handle};
}

std::string ShellCommandText(const std::vector<std::string>& argv) {
  std::string text;
  for (const auto& word : argv) {
    if (!text.empty()) text += ' ';
    const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](unsigned char c) {
      return std::isalnum(c) || std::string_view("_-./=:,+@%").find(static_cast<char>(c)) !=
                                    std::string_view::npos;
    });
    if (plain) {
      text += word;
      continue;
    }
    text += '\'';
    for (char c : word) {
      if (c == '\'') text += "'\\''";
      else text += c;
    }
    text += '\'';
  }
  return text;
}

FirewallKind LinuxHostNetwork::ActiveFirewall() {
  FirewallProbeOptions probe;
  probe.starter = options_.processStarter;
  return DetectFirewall(probe);
}

std::optional<PortRange> LinuxHostNetwork::ReplyPorts(FirewallKind kind) {
  return ReplyPortsLetIn(kind);
}

std::unique_ptr<FirewallPass> LinuxHostNetwork::LetRepliesIn(FirewallKind kind,
                                                            std::string& errorText) {
  std::vector<InterfaceAddress> interfaces;
  const bool read = options_.readInterfaces ? options_.readInterfaces(interfaces, errorText)
                                            : ReadUpIPv4Interfaces(interfaces, errorText);
  const auto paths = read ? ReplyPathsOf(interfaces) : std::vector<ReplyPath>{};
  if (paths.empty()) {
    if (errorText.empty()) errorText = "no interface is up with an address";
    return nullptr;
  }
  return FirewallOpening::Open(kind, paths, {}, errorText);
}

}  // namespace hostnet
