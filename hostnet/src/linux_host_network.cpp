#include "hostnet/linux_host_network.h"

#include <algorithm>
#include <map>
#include <sstream>

#include "hostnet/timing.h"

namespace hostnet {
namespace {

constexpr char kNmcli[] = "nmcli";
constexpr char kNetworkctl[] = "networkctl";
constexpr char kNetworkdStateFile[] = "/run/systemd/netif/state";
constexpr const char* kDhclientPaths[] = {"/usr/sbin/dhclient", "/sbin/dhclient"};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

std::string Trim(std::string s) {
  const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
  s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
  s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
  return s;
}

bool IsCardType(const std::string& type) {
  return type == "ethernet" || type == "wifi" || type == "802-3-ethernet" || type == "802-11-wireless";
}

ProcessLaunch Nmcli(std::vector<std::string> arguments) {
  ProcessLaunch launch;
  launch.program = kNmcli;
  launch.arguments = std::move(arguments);
  return launch;
}

// ifupdown's dhclient keeps its pid here while it holds the interface's lease.
std::string DhclientPidFile(const std::string& itf) { return "/run/dhclient." + itf + ".pid"; }

// Interface names become file names of dhclient's pid and lease files.
bool SafeInterfaceName(const std::string& name) {
  return !name.empty() && name.size() < 16 && name != "." && name != ".." &&
         name.find_first_of("/\n\t ") == std::string::npos && name.front() != '-';
}

}  // namespace

std::vector<std::string> SplitTerseLine(const std::string& line) {
  std::vector<std::string> fields(1);
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\\' && i + 1 < line.size()) {
      fields.back().push_back(line[++i]);
    } else if (c == ':') {
      fields.emplace_back();
    } else {
      fields.back().push_back(c);
    }
  }
  return fields;
}

LinuxHostNetwork::LinuxHostNetwork(LinuxHostNetworkOptions options)
    : options_(std::move(options)),
      starter_(options_.processStarter ? options_.processStarter : &posixStarter_),
      files_(options_.files ? options_.files : &localFiles_) {}

bool LinuxHostNetwork::RefreshAdapterList(AdapterList& adapterList, std::string& errorText) {
  adapterList.clear();
  std::vector<InterfaceAddress> interfaces;
  const bool read = options_.readInterfaces ? options_.readInterfaces(interfaces, errorText)
                                            : ReadUpIPv4Interfaces(interfaces, errorText);
  if (!read) {
    if (errorText.empty()) errorText = "The network adapters cannot be read.";
    return false;
  }
  // Device -> ipv4.method of the connection active on it.
  std::map<std::string, std::string> methods;
  const auto query = Scaled(kQueryLimit, options_.timingScale);
  if (auto active = RunForOutput(*starter_, Nmcli({"-t", "-f", "DEVICE,UUID", "connection", "show", "--active"}), query)) {
    for (const auto& line : Lines(*active)) {
      const auto fields = SplitTerseLine(line);
      if (fields.size() < 2 || fields[0].empty() || fields[1].empty()) continue;
      if (auto method = RunForOutput(*starter_, Nmcli({"-g", "ipv4.method", "connection", "show", "uuid", fields[1]}), query)) {
        methods[fields[0]] = Trim(*method);
      }
    }
  }
  for (const auto& itf : interfaces) {
    const auto it = methods.find(itf.name);
    const bool fixed = it != methods.end() && it->second == "manual";
    adapterList.push_back({itf.name, !fixed, itf.address, itf.mask});
  }
  return true;
}

bool LinuxHostNetwork::ListNetworkCardServices(std::vector<std::string>& out) {
  const auto devices = RunForOutput(*starter_, Nmcli({"-t", "-f", "DEVICE,TYPE,STATE", "device", "status"}),
                                    Scaled(kQueryLimit, options_.timingScale));
  if (!devices) return false;
  for (const auto& line : Lines(*devices)) {
    const auto f = SplitTerseLine(line);
    if (f.size() >= 3 && IsCardType(f[1]) && f[2] != "unmanaged") out.push_back(f[0]);
  }
  return true;
}

bool LinuxHostNetwork::ListConnectionNames(std::vector<std::string>& out) {
  const auto active = RunForOutput(*starter_, Nmcli({"-t", "-f", "NAME,TYPE", "connection", "show", "--active"}),
                                   Scaled(kQueryLimit, options_.timingScale));
  if (!active) return false;
  for (const auto& line : Lines(*active)) {
    const auto f = SplitTerseLine(line);
    if (f.size() >= 2 && !f[0].empty() && IsCardType(f[1])) out.push_back(f[0]);
  }
  return true;
}

bool LinuxHostNetwork::SwitchConnectionsToDhcp() {
  std::vector<std::string> names;
  ListConnectionNames(names);
  if (names.empty()) return false;
  std::vector<ProcessChain> chains;
  for (const auto& name : names) {
    // "id" makes nmcli take the name as a name, even one that looks like a
    // UUID, a path or an option.
    chains.push_back({Nmcli({"connection", "modify", "id", name, "ipv4.method", "auto", "ipv4.addresses", "",
                             "ipv4.gateway", ""}),
                      Nmcli({"connection", "up", "id", name})});
  }
  return RunProcessChains(*starter_, chains, Scaled(kProcessGroupLimit, options_.timingScale)).AllFinished();
}

bool LinuxHostNetwork::NetworkManagerRunning() {
  const auto state = RunForOutput(*starter_, Nmcli({"-t", "-f", "RUNNING", "general"}),
                                  Scaled(kQueryLimit, options_.timingScale));
  return state && Trim(*state) == "running";
}

std::string LinuxHostNetwork::DhclientPath() {
  for (const char* path : kDhclientPaths) {
    if (files_->FileExists(path)) return path;
  }
  return {};
}

LeaseTool LinuxHostNetwork::DetectLeaseTool() {
  if (NetworkManagerRunning()) return LeaseTool::NetworkManager;
  if (files_->FileExists(kNetworkdStateFile)) return LeaseTool::Networkd;
  if (!DhclientPath().empty()) return LeaseTool::Dhclient;
  return LeaseTool::None;
}

std::vector<std::string> LinuxHostNetwork::LeaseInterfaces(LeaseTool tool) {
  std::vector<std::string> interfaces;
  if (tool == LeaseTool::None) return interfaces;
  if (tool == LeaseTool::NetworkManager) {
    // The devices NetworkManager holds a connection on (or is bringing one up on).
    const auto devices = RunForOutput(*starter_, Nmcli({"-t", "-f", "DEVICE,TYPE,STATE", "device", "status"}),
                                      Scaled(kQueryLimit, options_.timingScale));
    if (devices) {
      for (const auto& line : Lines(*devices)) {
        const auto f = SplitTerseLine(line);
        if (f.size() >= 3 && IsCardType(f[1]) && f[2].rfind("connect", 0) == 0) interfaces.push_back(f[0]);
      }
    }
    return interfaces;
  }
  return options_.upInterfaceNames ? options_.upInterfaceNames() : ReadUpInterfaceNames();
}

bool LinuxHostNetwork::HoldsLease(LeaseTool tool, const std::string& itf) {
  if (!SafeInterfaceName(itf)) return false;
  // dhclient's release succeeds even where no lease is held, and its renewal
  // would then put a DHCP address on an interface set up with a fixed one.
  // Only an interface whose dhclient runs (ifupdown's pid file) is on DHCP.
  if (tool == LeaseTool::Dhclient) return files_->FileExists(DhclientPidFile(itf));
  return true;
}

std::vector<ProcessChain> LinuxHostNetwork::ChainsFor(LeaseTool tool, const std::vector<std::string>& interfaces) {
  std::vector<ProcessChain> chains;
  const std::string dhclient = tool == LeaseTool::Dhclient ? DhclientPath() : std::string();
  for (const auto& itf : interfaces) {
    if (!HoldsLease(tool, itf)) continue;
    switch (tool) {
      case LeaseTool::NetworkManager:
        chains.push_back({Nmcli({"device", "disconnect", itf}), Nmcli({"device", "connect", itf})});
        break;
      case LeaseTool::Networkd:
        // networkd has no separate release: "renew" drops the lease and asks anew.
        chains.push_back({ProcessLaunch{kNetworkctl, {"renew", itf}, {}, false}});
        break;
      case LeaseTool::Dhclient: {
        // The pid and lease files ifupdown uses, so the dhclient it started is the one released.
        const std::vector<std::string> files = {"-pf", DhclientPidFile(itf), "-lf",
                                                "/var/lib/dhcp/dhclient." + itf + ".leases"};
        ProcessLaunch release{dhclient, files, {}, false};
        release.arguments.insert(release.arguments.end(), {"-r", itf});
        ProcessLaunch renew{dhclient, files, {}, false};
        renew.arguments.insert(renew.arguments.end(), {"-1", itf});
        chains.push_back({release, renew});
        break;
      }
      case LeaseTool::None:
        break;
    }
  }
  return chains;
}

std::vector<ProcessChain> LinuxHostNetwork::LeaseChains(LeaseTool tool) {
  return ChainsFor(tool, LeaseInterfaces(tool));
}

bool LinuxHostNetwork::RenewAllLeases() {
  const LeaseTool tool = DetectLeaseTool();
  const auto interfaces = LeaseInterfaces(tool);
  const auto chains = ChainsFor(tool, interfaces);
  if (chains.empty()) return false;
  const bool allRenewed =
      RunProcessChains(*starter_, chains, Scaled(kProcessGroupLimit, options_.timingScale)).AllSucceeded();
  // An interface left alone (no lease of its own, or a name we will not pass
  // on) did not get a new lease either.
  return allRenewed && chains.size() == interfaces.size();
}

PingResult LinuxHostNetwork::PingAddress(const std::string& address) {
  return hostnet::PingAddress(address);
}

}  // namespace hostnet
