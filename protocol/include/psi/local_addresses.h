// Which local IPv4 addresses the exchange and discovery work through.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace psi {

struct InterfaceAddress {
  std::uint32_t address = 0;  // IPv4, network order
  bool up = false;
  bool loopback = false;
};

// Picks, in the order given, the addresses of interfaces that are up, at most
// kPsiMaxLocalAddresses. Loopback addresses count only when no other
// interface is up: a print server is never behind loopback on a real
// network, but a test print server on a host without a network is.
std::vector<std::uint32_t> ChooseInterfaceAddresses(std::span<const InterfaceAddress> interfaces);

// The configured dotted addresses in network order, unparsable ones left out,
// at most kPsiMaxLocalAddresses.
std::vector<std::uint32_t> ParseConfiguredAddresses(std::span<const std::string> addresses);

// What PSIGetLocalAddresses reports: the configured addresses
// (PsiSettings::localAddresses) when there are any, else those of the
// interfaces chosen by ChooseInterfaceAddresses.
std::vector<std::uint32_t> LocalAddresses();

}  // namespace psi
