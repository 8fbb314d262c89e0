// The privileged side of the firewall opening: what skyvale-firewall-helper
// does once pkexec has started it as root.
//
//   skyvale-firewall-helper <firewalld|ufw|nftables> <interface> <address> [<interface> <address> ...]
//
// It checks every argument (a known firewall, interface names that are plain
// words, IPv4 addresses, at most kMaxReplyPaths pairs), adds the rules of
// linux_firewall.h for each reply path, and reports on standard output:
//
//   remove <the command that takes one rule out, as a person would type it>
//   ...
//   ready
//
// or "failed <why>" after taking out whatever it had added. Then it waits
// until its standard input ends (the program that started it closed the pipe
// or died, whichever way) or a signal arrives (Ctrl-C, SIGTERM, SIGHUP), takes
// every rule out again and reports "removed", or "left <command>" for each
// rule it could not take out.
#pragma once

#include <string>
#include <vector>

#include "hostnet/process.h"

namespace hostnet {

inline constexpr std::size_t kMaxReplyPaths = 16;

// Exit statuses of the helper.
inline constexpr int kHelperRemoved = 0;      // rules added, later all taken out
inline constexpr int kHelperNotOpened = 1;    // a rule could not be added; nothing is left
inline constexpr int kHelperBadArguments = 2; // refused before anything ran
inline constexpr int kHelperLeftRules = 3;    // some rule could not be taken out ("left" lines)

// The helper's work with the commands started through `starter`. `inFd` is
// waited on for its end, `signalFd` (a signalfd, or -1) for a signal; the
// report goes to `outFd`.
int RunFirewallHelper(const std::vector<std::string>& args, ProcessStarter& starter, int inFd,
                      int outFd, int signalFd);

}  // namespace hostnet
