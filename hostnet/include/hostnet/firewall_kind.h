// Which host firewall drops the print servers' replies (linux_firewall.h),
// and the hold on the rule that lets them in (firewall_opening.h).
#pragma once

#include <string>

namespace hostnet {

enum class FirewallKind { None, Firewalld, Ufw, Nftables };

// A range of UDP ports, both ends included.
struct PortRange {
  int first = 0;
  int last = 0;
  bool operator==(const PortRange&) const = default;
};

// "firewalld", "ufw", "nftables"; "" for None.
const char* FirewallName(FirewallKind kind);

// Holds the firewall open for the print servers' replies; the rule comes out
// when the object goes (and, through the helper, when the program dies).
class FirewallPass {
 public:
  virtual ~FirewallPass() = default;
  // How to take the rule out by hand, should it stay (ManualRemovalText).
  virtual std::string ManualRemoval() const = 0;
};

}  // namespace hostnet
