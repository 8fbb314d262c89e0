#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "hostnet/linux_host_network.h"

namespace hostnet {
namespace {

std::string Dotted(const sockaddr* sa) {
  char text[INET_ADDRSTRLEN] = "0.0.0.0";
  if (sa && sa->sa_family == AF_INET) {
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr, text, sizeof text);
  }
  return text;
}

bool UpAndNotLoopback(const ifaddrs* ifa) {
  return ifa->ifa_name && (ifa->ifa_flags & IFF_UP) && !(ifa->ifa_flags & IFF_LOOPBACK);
}

}  // namespace

bool ReadUpIPv4Interfaces(std::vector<InterfaceAddress>& out, std::string& errorText) {
  out.clear();
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) {
    errorText = std::strerror(errno);
    return false;
  }
  for (const ifaddrs* ifa = list; ifa; ifa = ifa->ifa_next) {
    if (!UpAndNotLoopback(ifa) || !ifa->ifa_addr || ifa->ifa_addr->sa_family != AF_INET) continue;
    const bool seen = std::any_of(out.begin(), out.end(),
                                  [&](const InterfaceAddress& a) { return a.name == ifa->ifa_name; });
    if (seen) continue;  // the first address stands for the interface
    out.push_back({ifa->ifa_name, Dotted(ifa->ifa_addr), Dotted(ifa->ifa_netmask)});
  }
  ::freeifaddrs(list);
  return true;
}

std::vector<std::string> ReadUpInterfaceNames() {
  std::vector<std::string> names;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return names;
  for (const ifaddrs* ifa = list; ifa; ifa = ifa->ifa_next) {
    if (!UpAndNotLoopback(ifa)) continue;
    if (std::find(names.begin(), names.end(), ifa->ifa_name) == names.end()) names.emplace_back(ifa->ifa_name);
  }
  ::freeifaddrs(list);
  return names;
}

}  // namespace hostnet
