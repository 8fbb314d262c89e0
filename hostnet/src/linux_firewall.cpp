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

}  // namespace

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
  const auto document = nlohmann::json::parse(nftJson, nullptr, /*allow_exceptions=*/false);
  if (!document.is_object() || !document.contains("nftables") || !document["nftables"].is_array())
    return chains;
  for (const auto& entry : document["nftables"]) {
    if (!entry.is_object() || !entry.contains("chain")) continue;
    const auto& chain = entry["chain"];
    const auto text = [&chain](const char* key) {
      return chain.contains(key) && chain[key].is_string() ? chain[key].get<std::string>()
                                                           : std::string();
    };
    const std::string family = text("family");
    if (family != "ip" && family != "inet") continue;
    if (text("type") != "filter" || text("hook") != "input" || text("policy") != "drop") continue;
    NftChain found{family, text("table"), text("name")};
    if (!ValidRuleSetName(found.table) || !ValidRuleSetName(found.name)) continue;
    chains.push_back(found);
  }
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

std::vector<std::string> UfwRuleCommand(const ReplyPath& path, bool add) {
  std::vector<std::string> argv = {"iptables", "-w"};
  if (add) {
    argv.insert(argv.end(), {"-I", kUfwChain, "1"});
  } else {
    argv.insert(argv.end(), {"-D", kUfwChain});
  }
  argv.insert(argv.end(), {"-i", path.interface, "-d", path.localAddress, "-p", "udp", "--sport",
                           kPort, "-m", "comment", "--comment", kRuleComment, "-j", "ACCEPT"});
  return argv;
}

std::vector<std::string> NftInsertCommand(const NftChain& chain, const ReplyPath& path) {
  return {"nft",    "--echo",   "--handle",
          "insert", "rule",     chain.family,
          chain.table,          chain.name,
          "iifname", "\"" + path.interface + "\"",
          "ip",     "daddr",    path.localAddress,
          "udp",    "sport",    kPort,
          "accept", "comment",  std::string("\"") + kRuleComment + "\""};
}

std::optional<std::string> NftHandleFromEcho(const std::string& output) {
  const std::string marker = "# handle ";
  const auto at = output.find(marker);
  if (at == std::string::npos) return std::nullopt;
  std::string digits;
  for (std::size_t i = at + marker.size(); i < output.size() && std::isdigit(static_cast<unsigned char>(output[i])); ++i)
    digits.push_back(output[i]);
  if (digits.empty() || digits.size() > 10) return std::nullopt;
  return digits;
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
