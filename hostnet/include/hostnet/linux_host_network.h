// The HostNetwork binding for Linux: adapters from getifaddrs, DHCP state,
// connections and the switch to DHCP from NetworkManager (nmcli), lease
// renewal through NetworkManager, systemd-networkd or dhclient, and the ICMP
// echo of icmp_echo.h.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "hostnet/host_network.h"
#include "hostnet/process.h"
#include "hostnet/system_services.h"

namespace hostnet {

// One interface that is up and not loopback.
struct InterfaceAddress {
  std::string name;
  std::string address;  // first IPv4 address, dotted ("0.0.0.0" when it has none yet)
  std::string mask;     // dotted ("0.0.0.0" when it has no address)
};

// getifaddrs: the first IPv4 address of each interface that is up and not
// loopback, in the system's order; and, as "0.0.0.0", each Ethernet or Wi-Fi
// card that is up and connected but has no IPv4 address (still waiting for
// DHCP), unless it is a port of a bridge or bond. False with the system's
// error text on failure.
bool ReadUpIPv4Interfaces(std::vector<InterfaceAddress>& out, std::string& errorText);
// Names of the interfaces that are up and not loopback (with or without an address).
std::vector<std::string> ReadUpInterfaceNames();

// How leases are released and renewed on this machine.
enum class LeaseTool { None, NetworkManager, Networkd, Dhclient };

struct LinuxHostNetworkOptions {
  double timingScale = 1.0;                  // multiplies the two-minute and query limits
  ProcessStarter* processStarter = nullptr;  // null: PosixProcessStarter
  FileProbe* files = nullptr;                // null: LocalFileProbe
  // Replace the interface readers (tests); null: the functions above.
  std::function<bool(std::vector<InterfaceAddress>&, std::string&)> readInterfaces;
  std::function<std::vector<std::string>()> upInterfaceNames;
};

class LinuxHostNetwork final : public HostNetwork {
 public:
  explicit LinuxHostNetwork(LinuxHostNetworkOptions options = {});

  // DHCP state per adapter. An Ethernet or Wi-Fi card on which
  // NetworkManager holds a connection (activated or coming up; not one it
  // only reports as "connected (externally)") is fixed when that connection's
  // ipv4.method is "manual", exactly the cards SwitchConnectionsToDhcp
  // switches. Every other adapter (NetworkManager not running, the adapter
  // not managed or configured by something else, a bridge, a tunnel) counts
  // as DHCP: nothing here can switch it, so the user is not asked.
  // nmcli is asked for the methods; a stop request kills it and ends the
  // refresh with false and no text.
  bool RefreshAdapterList(AdapterList& adapterList, std::string& errorText,
                          std::stop_token stop = {}) override;
  int GetOsVersionCode() override { return 0; }
  bool IsXpSp2() override { return false; }
  // Ethernet and Wi-Fi devices that NetworkManager manages. False without it.
  bool ListNetworkCardServices(std::vector<std::string>& out) override;
  // Names of the active Ethernet and Wi-Fi connections. False without
  // NetworkManager. (The switch itself finds connections by UUID.)
  bool ListConnectionNames(std::vector<std::string>& out) override;
  // Per card NetworkManager holds a connection on whose ipv4.method is
  // "manual", in parallel: "nmcli connection modify uuid <uuid> ipv4.method
  // auto ipv4.addresses '' ipv4.gateway ''" and, when that succeeded, "nmcli
  // connection up uuid <uuid> ifname <device>" to apply it now. Connections
  // already on DHCP (or with another method) are left alone. True when every
  // fixed connection was switched and brought up (both nmcli ended with 0),
  // also when none needed it; false when there is no such card, a
  // connection's method cannot be read, nmcli fails or cannot be started, or
  // the two minutes pass (what still runs is killed).
  bool SwitchConnectionsToDhcp(std::stop_token stop = {}) override;
  // The Windows 95/98/ME reset has no meaning here: false, nothing changes.
  bool ClearStaticAddresses9x() override { return false; }
  // Never restarts this machine: the version code is 0, so no page calls it.
  void ScheduleRestartAndReboot(const std::string&) override {}
  // Runs LeaseChains(DetectLeaseTool()) in parallel, killed at two minutes.
  // True only when every interface the tool answers for got a new lease:
  // false when there is none, when one was left alone (see LeaseChains) or
  // when a step failed, could not start or ran out of time.
  bool RenewAllLeases(std::stop_token stop = {}) override;
  PingResult PingAddress(const std::string& address, std::stop_token stop = {}) override;
  // DetectFirewall; the opening goes through skyvale-firewall-helper and
  // pkexec (FirewallOpening) for the interfaces that are up with an address.
  FirewallKind ActiveFirewall() override;
  // ReplyPortsLetIn: the system's local port range, read as the helper reads it.
  std::optional<PortRange> ReplyPorts(FirewallKind kind) override;
  std::unique_ptr<FirewallPass> LetRepliesIn(FirewallKind kind, std::string& errorText) override;

  // Which tool RenewAllLeases uses: NetworkManager when it runs, else
  // systemd-networkd when it runs, else dhclient when installed.
  LeaseTool DetectLeaseTool();
  // The chains RenewAllLeases runs for `tool`, one per interface that holds
  // a lease of that tool:
  // - NetworkManager: per card it holds a connection on whose ipv4.method is
  //   "auto", "nmcli connection down uuid <uuid>" and then "nmcli connection
  //   up uuid <uuid> ifname <device>". A connection with a fixed address (or
  //   one whose method cannot be read) is left alone; so are devices it does
  //   not manage or only reports as "connected (externally)".
  // - systemd-networkd: "networkctl renew <interface>" per interface that is up.
  // - dhclient: release and renewal per interface whose dhclient runs (its
  //   pid file exists); one set up with a fixed address is left alone.
  // An interface left alone makes RenewAllLeases false, as a failed release does.
  std::vector<ProcessChain> LeaseChains(LeaseTool tool);

 private:
  // A card NetworkManager holds a connection on.
  struct NmCardConnection {
    std::string device;
    std::string uuid;
    std::string method;  // the connection's ipv4.method; empty when it cannot be read
  };

  bool NetworkManagerRunning();
  std::string DhclientPath();
  // The Ethernet and Wi-Fi cards NetworkManager holds a connection on, in
  // its order; empty without NetworkManager. Ends early, with what it has so
  // far, on a stop request.
  std::vector<NmCardConnection> NmCardConnections(std::stop_token stop = {});
  // One chain per interface RenewAllLeases answers for with `tool`, in
  // order; an empty one where the interface is left alone.
  std::vector<ProcessChain> InterfaceChains(LeaseTool tool);

  LinuxHostNetworkOptions options_;
  PosixProcessStarter posixStarter_;
  LocalFileProbe localFiles_;
  ProcessStarter* starter_;
  FileProbe* files_;
};

// Splits one line of nmcli's terse output (-t) at unescaped colons and
// undoes its escapes ("\:" and "\\").
std::vector<std::string> SplitTerseLine(const std::string& line);

}  // namespace hostnet
