// The privileged side of the firewall opening: what skyvale-firewall-helper
// does once pkexec has started it as root.
//
//   skyvale-firewall-helper <firewalld|ufw|nftables> <interface> <address> [<interface> <address> ...]
//
// It checks every argument (a known firewall, interface names that are plain
// words, IPv4 addresses, at most kMaxReplyPaths pairs) and then, with the
// system itself, that each address is a unicast address of this host held by
// the interface named with it; one pair that is not refuses the whole request
// before anything runs. The ports the replies come back to are the system's
// local port range, which it reads itself (never from its caller). It adds the
// rules of linux_firewall.h for each reply path and reports on standard output:
//
//   remove <the command that takes one rule out, as a person would type it>
//   ...
//   ready
//
// or "failed <why>" after taking out whatever it had added. Then it waits
// until its standard input ends (the program that started it closed the pipe
// or died, whichever way) or a signal arrives (Ctrl-C, SIGTERM, SIGHUP), takes
// every rule out again and reports "removed", or "left <command>" for each
// rule it could not take out. An nftables rule that is no longer where it was
// added (the rule set was reloaded, and its handle may now name another
// rule) is not deleted: "gone <command>" says so, before "removed".
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "hostnet/linux_firewall.h"
#include "hostnet/process.h"

namespace hostnet {

inline constexpr std::size_t kMaxReplyPaths = 16;

// Exit statuses of the helper.
inline constexpr int kHelperRemoved = 0;      // rules added, later all taken out
inline constexpr int kHelperNotOpened = 1;    // a rule could not be added; nothing is left
inline constexpr int kHelperBadArguments = 2; // refused before anything ran
inline constexpr int kHelperLeftRules = 3;    // some rule could not be taken out ("left" lines)

// One IPv4 address the system gives an interface (getifaddrs).
struct SystemAddress {
  std::string interface;  // "eth0" also for an address labelled "eth0:1"
  std::string address;    // dotted
  std::string broadcast;  // the broadcast address of its subnet; "" when none (/31, /32)
  bool loopback = false;  // held by a loopback interface
};
// Every IPv4 address of every interface, up or not.
std::vector<SystemAddress> ReadSystemAddresses();

// Why a print server's reply cannot arrive at `path` on this host, "" when it
// can: the address must be unicast (not 0.0.0.0/8, 127.0.0.0/8, multicast,
// 255.255.255.255 or the interface's broadcast address), held by the
// interface named with it, and that interface must not be a loopback one.
std::string ReplyPathRefusal(const ReplyPath& path, const std::vector<SystemAddress>& system);

// What the helper asks the system itself, never the program that started it.
struct HelperSystem {
  std::function<std::vector<SystemAddress>()> addresses;  // null: ReadSystemAddresses
  std::function<std::optional<PortRange>()> localPorts;   // null: ReadLocalPortRange
};

// The helper's work with the commands started through `starter`. `inFd` is
// waited on for its end, `signalFd` (a signalfd, or -1) for a signal; the
// report goes to `outFd`.
int RunFirewallHelper(const std::vector<std::string>& args, ProcessStarter& starter, int inFd,
                      int outFd, int signalFd, const HelperSystem& system = {});

}  // namespace hostnet
