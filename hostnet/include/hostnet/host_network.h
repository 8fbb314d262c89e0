// What the wizard asks of the PC's own network side. The pages hold a
// HostNetwork& and rely only on these results: LinuxHostNetwork is the real
// binding, FakeHostNetwork (target hostnet_fakes) the one tests use.
#pragma once

#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "hostnet/adapter.h"
#include "hostnet/firewall_kind.h"
#include "hostnet/icmp_echo.h"

namespace hostnet {

class HostNetwork {
 public:
  virtual ~HostNetwork() = default;

  // Replaces `adapterList` with the PC's adapters. On failure the list is left
  // empty, `errorText` holds the system's text for the failure (the caller
  // shows it with the information icon) and the result is false. May run
  // system tools (nmcli): a stop request ends it early (what still runs is
  // killed) with false, an empty list and no text, as nothing failed.
  virtual bool RefreshAdapterList(AdapterList& adapterList, std::string& errorText,
                                  std::stop_token stop = {}) = 0;

  // 0 unknown, 1 Windows 95, 2 Windows 98/ME, 3 NT 3.51, 4 NT 4.0,
  // 5 Windows 2000, 6 XP, 7 Server 2003, 8 later NT. Always 0 on Linux, so
  // the Windows 95/98/ME paths (ClearStaticAddresses9x, restart) never run.
  virtual int GetOsVersionCode() = 0;
  // True only on Windows XP with Service Pack 2 (the firewall exception).
  virtual bool IsXpSp2() = 0;

  // Appends the service name of each visible network card.
  virtual bool ListNetworkCardServices(std::vector<std::string>& out) = 0;
  // Appends the name of each network connection, as the switch expects it.
  virtual bool ListConnectionNames(std::vector<std::string>& out) = 0;
  // Switches every connection to DHCP, one process per connection, in
  // parallel, bounded by two minutes. False when there is no connection, a
  // process cannot be started or the limit passes. The Windows family does
  // not look at netsh's exit codes; the Linux binding only switches the
  // connections RefreshAdapterList reports as fixed, leaves those on DHCP
  // alone and is also false when nmcli fails. Blocks: call it from a worker;
  // a stop request ends it early (what still runs is killed) with false.
  virtual bool SwitchConnectionsToDhcp(std::stop_token stop = {}) = 0;
  // Windows 95/98/ME only: every fixed TCP/IP address becomes "0.0.0.0".
  virtual bool ClearStaticAddresses9x() = 0;
  // Windows 95/98/ME only: writes the entry that starts the wizard once at
  // the next logon and restarts the system.
  virtual void ScheduleRestartAndReboot(const std::string& startDirectory) = 0;
  // Releases and renews the DHCP lease of every interface, in parallel,
  // bounded by two minutes; a release that fails is not followed by a
  // renewal. True only if every interface succeeded; false when there is no
  // interface or no way to renew. An interface without a DHCP lease (a fixed
  // address) does not succeed; the Linux binding does not touch it at all
  // (see LinuxHostNetwork::LeaseChains), and the result is then false.
  // Blocks: call it from a worker; a stop request ends it early (what still
  // runs is killed) with false.
  virtual bool RenewAllLeases(std::stop_token stop = {}) = 0;

  // ICMP echo to a dotted address: up to three attempts of 500 ms.
  // PingResult::CannotOpen means no ICMP socket could be opened; the page then
  // shows kIcmpOpenFailureText and treats the address as free. A stop request
  // ends it early with NoReply.
  virtual PingResult PingAddress(const std::string& address, std::stop_token stop = {}) = 0;

  // The firewall that would drop the print servers' replies (linux_firewall.h);
  // None where there is none or nothing can be done about it. May run system
  // tools: call it off the window thread.
  virtual FirewallKind ActiveFirewall() { return FirewallKind::None; }
  // The ports of this PC's addresses that LetRepliesIn(kind) would let the
  // replies in to, for the question the user is asked first: the system's
  // range of local ports, from which the search's sockets take theirs, where
  // the firewall's rule can name it. Nullopt: any port (a firewalld rich rule
  // holds one port match only, the replies' source port).
  virtual std::optional<PortRange> ReplyPorts(FirewallKind kind) {
    (void)kind;
    return std::nullopt;
  }
  // Lets the replies in on every interface the search uses until the pass
  // goes; asks the user for administrator rights through the system. Null
  // with `errorText` when nothing was opened. Blocks while the user answers
  // the system's question: call it off the window thread.
  virtual std::unique_ptr<FirewallPass> LetRepliesIn(FirewallKind kind, std::string& errorText) {
    (void)kind;
    errorText = "this system has no firewall to open";
    return nullptr;
  }
};

// The detection page's two questions as it asks them: RefreshAdapterList
// into `adapterList`, then the test on the fresh list. When the refresh
// fails, `errorText` says why (the caller shows it) and the empty list
// answers: all on DHCP, none without an address. `stop` is handed to the
// refresh.
bool AllAdaptersUseDhcp(HostNetwork& host, AdapterList& adapterList, std::string& errorText,
                        std::stop_token stop = {});
bool AnyAdapterWithoutAddress(HostNetwork& host, AdapterList& adapterList, std::string& errorText,
                              std::stop_token stop = {});

}  // namespace hostnet
