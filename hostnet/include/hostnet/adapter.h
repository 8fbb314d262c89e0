// The PC's network adapters as the wizard's pages read them.
#pragma once

#include <string>
#include <vector>

namespace hostnet {

// One adapter: the three things the pages read from it.
struct AdapterInfo {
  std::string name;        // interface name ("eth0"); shown nowhere, kept for logs and tests
  bool dhcpEnabled = true; // the address comes from a DHCP server
  std::string ipAddress;   // first IPv4 address, dotted ("0.0.0.0" when it has none)
  std::string ipMask;      // its subnet mask, dotted
  bool operator==(const AdapterInfo&) const = default;
};

using AdapterList = std::vector<AdapterInfo>;

// True when every adapter has DHCP enabled, also for an empty list.
bool AllAdaptersUseDhcp(const AdapterList& adapters);
// True when some adapter's first address is exactly "0.0.0.0".
bool AnyAdapterWithoutAddress(const AdapterList& adapters);

}  // namespace hostnet
