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

// NetworkManager's ipv4.method of a connection on DHCP, and of one with a fixed address.
constexpr char kMethodDhcp[] = "auto";
constexpr char kMethodFixed[] = "manual";

// A device state of "nmcli device status" in which NetworkManager itself has
// a connection active or coming up on the device: "connected",
// "connecting (...)" and the like, but not "connected (externally)", where it
// only reports an address something else set up.
bool HeldByNetworkManager(const std::string& state) {
  return state.rfind("connect", 0) == 0 && state.find("externally") == std::string::npos;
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

std::vector<LinuxHostNetwork::NmCardConnection> LinuxHostNetwork::NmCardConnections(
    std::stop_token stop) {
  std::vector<NmCardConnection> held;
  const auto query = Scaled(kQueryLimit, options_.timingScale);
  // Per device: its type, state and the connection active on it. (Unlike the
  // list of active connections, this names each device once: a VPN does not
  // appear on the card it runs over.)
  const auto devices =
      RunForOutput(*starter_, Nmcli({"-t", "-f", "DEVICE,TYPE,STATE,CON-UUID", "device", "status"}), query,
                   stop);
  if (!devices) return held;
  for (const auto& line : Lines(*devices)) {
    const auto f = SplitTerseLine(line);
    if (f.size() < 4 || f[0].empty() || !IsCardType(f[1]) || !HeldByNetworkManager(f[2])) continue;
    if (f[3].empty() || f[3] == "--") continue;
    NmCardConnection connection{f[0], f[3], {}};
    const auto method = RunForOutput(
        *starter_, Nmcli({"-g", "ipv4.method", "connection", "show", "uuid", f[3]}), query, stop);
    if (method) connection.method = Trim(*method);
    held.push_back(std::move(connection));
  }
  return held;
}

bool LinuxHostNetwork::RefreshAdapterList(AdapterList& adapterList, std::string& errorText,
                                          std::stop_token stop) {
  adapterList.clear();
  std::vector<InterfaceAddress> interfaces;
  const bool read = options_.readInterfaces ? options_.readInterfaces(interfaces, errorText)
                                            : ReadUpIPv4Interfaces(interfaces, errorText);
  if (!read) {
    if (errorText.empty()) errorText = "The network adapters cannot be read.";
    return false;
  }
  // Exactly the adapters SwitchConnectionsToDhcp would switch are fixed.
  std::map<std::string, std::string> methods;
  for (const auto& connection : NmCardConnections(stop)) methods.emplace(connection.device, connection.method);
  // Cut short, the methods may be missing: no list at all rather than a wrong one.
  if (stop.stop_requested()) {
    errorText.clear();
    return false;
  }
  for (const auto& itf : interfaces) {
    const auto it = methods.find(itf.name);
    const bool fixed = it != methods.end() && it->second == kMethodFixed;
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

bool LinuxHostNetwork::SwitchConnectionsToDhcp(std::stop_token stop) {
  const auto connections = NmCardConnections();
  if (connections.empty()) return false;
  std::vector<ProcessChain> chains;
  bool allKnown = true;
  for (const auto& c : connections) {
    if (c.method.empty()) allKnown = false;  // cannot tell whether it is on DHCP: left alone
    if (c.method != kMethodFixed) continue;  // already DHCP, or no fixed address to give up
    // By UUID, so a connection is never mistaken for another of the same
    // name; "up" on the same device applies the change now.
    chains.push_back({Nmcli({"connection", "modify", "uuid", c.uuid, "ipv4.method", kMethodDhcp, "ipv4.addresses", "",
                             "ipv4.gateway", ""}),
                      Nmcli({"connection", "up", "uuid", c.uuid, "ifname", c.device})});
  }
  if (chains.empty()) return allKnown;
  const bool allSwitched =
      RunProcessChains(*starter_, chains, Scaled(kProcessGroupLimit, options_.timingScale), stop)
          .AllSucceeded();
  return allSwitched && allKnown;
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

std::vector<ProcessChain> LinuxHostNetwork::InterfaceChains(LeaseTool tool) {
  std::vector<ProcessChain> perInterface;
  switch (tool) {
    case LeaseTool::None:
      break;
    case LeaseTool::NetworkManager:
      // The cards NetworkManager holds a connection on (or is bringing one
      // up on). Only a connection on DHCP has a lease: taking one with a
      // fixed address down and up would renew nothing.
      for (const auto& c : NmCardConnections()) {
        ProcessChain chain;
        if (c.method == kMethodDhcp) {
          chain = {Nmcli({"connection", "down", "uuid", c.uuid}),
                   Nmcli({"connection", "up", "uuid", c.uuid, "ifname", c.device})};
        }
        perInterface.push_back(std::move(chain));
      }
      break;
    case LeaseTool::Networkd:
      for (const auto& itf : options_.upInterfaceNames ? options_.upInterfaceNames() : ReadUpInterfaceNames()) {
        ProcessChain chain;
        // networkd has no separate release: "renew" drops the lease and asks anew.
        if (SafeInterfaceName(itf)) chain = {ProcessLaunch{kNetworkctl, {"renew", itf}, {}, false}};
        perInterface.push_back(std::move(chain));
      }
      break;
    case LeaseTool::Dhclient: {
      const std::string dhclient = DhclientPath();
      for (const auto& itf : options_.upInterfaceNames ? options_.upInterfaceNames() : ReadUpInterfaceNames()) {
        ProcessChain chain;
        // dhclient's release succeeds even where no lease is held, and its
        // renewal would then put a DHCP address on an interface set up with
        // a fixed one. Only an interface whose dhclient runs (ifupdown's pid
        // file) is on DHCP.
        if (SafeInterfaceName(itf) && files_->FileExists(DhclientPidFile(itf))) {
          // The pid and lease files ifupdown uses, so the dhclient it started is the one released.
          const std::vector<std::string> files = {"-pf", DhclientPidFile(itf), "-lf",
                                                  "/var/lib/dhcp/dhclient." + itf + ".leases"};
          ProcessLaunch release{dhclient, files, {}, false};
          release.arguments.insert(release.arguments.end(), {"-r", itf});
          ProcessLaunch renew{dhclient, files, {}, false};
          renew.arguments.insert(renew.arguments.end(), {"-1", itf});
          chain = {release, renew};
        }
        perInterface.push_back(std::move(chain));
      }
      break;
    }
  }
  return perInterface;
}

std::vector<ProcessChain> LinuxHostNetwork::LeaseChains(LeaseTool tool) {
  std::vector<ProcessChain> chains;
  for (auto& chain : InterfaceChains(tool)) {
    if (!chain.empty()) chains.push_back(std::move(chain));
  }
  return chains;
}

bool LinuxHostNetwork::RenewAllLeases(std::stop_token stop) {
  const auto perInterface = InterfaceChains(DetectLeaseTool());
  std::vector<ProcessChain> chains;
  for (const auto& chain : perInterface) {
    if (!chain.empty()) chains.push_back(chain);
  }
  if (chains.empty()) return false;
  const bool allRenewed =
      RunProcessChains(*starter_, chains, Scaled(kProcessGroupLimit, options_.timingScale), stop)
          .AllSucceeded();
  // An interface left alone (a fixed address, no lease of the tool's own, or
  // a name we will not pass on) did not get a new lease either.
  return allRenewed && chains.size() == perInterface.size();
}

PingResult LinuxHostNetwork::PingAddress(const std::string& address, std::stop_token stop) {
  PingOptions options;
  options.stop = std::move(stop);
  return hostnet::PingAddress(address, options);
}

}  // namespace hostnet
