#include "psi/local_addresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <memory>

#include "psi/psi.h"

namespace psi {

std::vector<std::uint32_t> ChooseInterfaceAddresses(std::span<const InterfaceAddress> interfaces) {
  std::vector<std::uint32_t> chosen;
  for (const bool wantLoopback : {false, true}) {
    for (const InterfaceAddress& item : interfaces) {
      if (chosen.size() >= static_cast<std::size_t>(kPsiMaxLocalAddresses)) break;
      if (item.up && item.loopback == wantLoopback) chosen.push_back(item.address);
    }
    if (!chosen.empty()) break;
  }
  return chosen;
}

std::vector<std::uint32_t> ParseConfiguredAddresses(std::span<const std::string> addresses) {
  std::vector<std::uint32_t> parsed;
  for (const std::string& text : addresses) {
    if (parsed.size() >= static_cast<std::size_t>(kPsiMaxLocalAddresses)) break;
    in_addr address{};
    if (inet_pton(AF_INET, text.c_str(), &address) == 1) parsed.push_back(address.s_addr);
  }
  return parsed;
}

}  // namespace psi

void PSIGetLocalAddresses(std::uint32_t* addresses, int* count) {
  if (count == nullptr) return;
  *count = 0;
  if (addresses == nullptr) return;

  try {
    for (const std::uint32_t address : psi::LocalAddresses()) addresses[(*count)++] = address;
  } catch (...) {
    *count = 0;  // out of memory: no address
  }
}

namespace psi {

std::vector<std::uint32_t> LocalAddresses() {
  std::vector<std::uint32_t> chosen;
  const PsiSettings settings = PSIGetSettings();
  if (!settings.localAddresses.empty()) {
    chosen = ParseConfiguredAddresses(settings.localAddresses);
  } else {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return chosen;
    const std::unique_ptr<ifaddrs, void (*)(ifaddrs*)> owner(list, freeifaddrs);
    std::vector<InterfaceAddress> interfaces;
    for (const ifaddrs* item = list; item != nullptr; item = item->ifa_next) {
      if (item->ifa_addr == nullptr || item->ifa_addr->sa_family != AF_INET) continue;
      InterfaceAddress entry;
      entry.address = reinterpret_cast<const sockaddr_in*>(item->ifa_addr)->sin_addr.s_addr;
      entry.up = (item->ifa_flags & IFF_UP) != 0;
      entry.loopback = (item->ifa_flags & IFF_LOOPBACK) != 0;
      interfaces.push_back(entry);
    }
    chosen = ChooseInterfaceAddresses(interfaces);
  }
  return chosen;
}

}  // namespace psi
