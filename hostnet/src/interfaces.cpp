#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>  // before the kernel's headers, which then leave its names alone
#include <net/if_arp.h>
#include <netinet/in.h>
#include <netpacket/packet.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <set>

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

// Names of the interfaces that belong to another one (bridge, bond or VRF
// ports): they carry no address of their own by design. Nullopt when the
// kernel cannot be asked.
std::optional<std::set<std::string>> InterfacesWithMaster() {
  const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
  if (fd < 0) return std::nullopt;
  struct {
    nlmsghdr header;
    ifinfomsg body;
  } request{};
  request.header.nlmsg_len = sizeof request;
  request.header.nlmsg_type = RTM_GETLINK;
  request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  request.header.nlmsg_seq = 1;
  request.body.ifi_family = AF_UNSPEC;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  std::optional<std::set<std::string>> names;
  if (::sendto(fd, &request, sizeof request, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) ==
      static_cast<ssize_t>(sizeof request)) {
    std::set<std::string> found;
    alignas(nlmsghdr) char buffer[32768];
    for (bool done = false; !done;) {
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      auto length = static_cast<unsigned>(n);
      for (auto* msg = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(msg, length); msg = NLMSG_NEXT(msg, length)) {
        if (msg->nlmsg_type == NLMSG_DONE) {
          names = std::move(found);
          done = true;
          break;
        }
        if (msg->nlmsg_type == NLMSG_ERROR) {
          done = true;
          break;
        }
        if (msg->nlmsg_type != RTM_NEWLINK) continue;
        auto* info = static_cast<ifinfomsg*>(NLMSG_DATA(msg));
        int attrLength = static_cast<int>(IFLA_PAYLOAD(msg));
        std::string name;
        bool hasMaster = false;
        for (auto* attr = IFLA_RTA(info); RTA_OK(attr, attrLength); attr = RTA_NEXT(attr, attrLength)) {
          if (attr->rta_type == IFLA_IFNAME) {
            name.assign(static_cast<const char*>(RTA_DATA(attr)), ::strnlen(static_cast<const char*>(RTA_DATA(attr)), RTA_PAYLOAD(attr)));
          } else if (attr->rta_type == IFLA_MASTER) {
            hasMaster = true;
          }
        }
        if (hasMaster && !name.empty()) found.insert(name);
      }
    }
  }
  ::close(fd);
  return names;
}

}  // namespace

bool ReadUpIPv4Interfaces(std::vector<InterfaceAddress>& out, std::string& errorText) {
  out.clear();
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) {
    errorText = std::strerror(errno);
    return false;
  }
  struct Seen {
    std::string name;
    bool ethernetAndRunning = false;
    std::optional<InterfaceAddress> address;
  };
  // In the system's order of interfaces (their link entries come first).
  std::vector<Seen> seen;
  for (const ifaddrs* ifa = list; ifa; ifa = ifa->ifa_next) {
    if (!UpAndNotLoopback(ifa) || !ifa->ifa_addr) continue;
    auto it = std::find_if(seen.begin(), seen.end(), [&](const Seen& s) { return s.name == ifa->ifa_name; });
    if (it == seen.end()) it = seen.insert(seen.end(), Seen{ifa->ifa_name, false, std::nullopt});
    if (ifa->ifa_addr->sa_family == AF_PACKET) {
      const auto* link = reinterpret_cast<const sockaddr_ll*>(ifa->ifa_addr);
      it->ethernetAndRunning = link->sll_hatype == ARPHRD_ETHER && (ifa->ifa_flags & IFF_RUNNING);
    } else if (ifa->ifa_addr->sa_family == AF_INET && !it->address) {
      // The first address stands for the interface.
      it->address = InterfaceAddress{ifa->ifa_name, Dotted(ifa->ifa_addr), Dotted(ifa->ifa_netmask)};
    }
  }
  ::freeifaddrs(list);
  // An Ethernet or Wi-Fi card that is up and connected but has no IPv4
  // address yet (its DHCP request got no answer) is listed as "0.0.0.0", so
  // the detection page renews the leases. Ports of a bridge or bond have no
  // address by design and stay out, as do virtual links that are not Ethernet.
  std::optional<std::set<std::string>> ports;
  bool portsAsked = false;
  for (auto& s : seen) {
    if (s.address) {
      out.push_back(*s.address);
      continue;
    }
    if (!s.ethernetAndRunning) continue;
    if (!portsAsked) {
      ports = InterfacesWithMaster();
      portsAsked = true;
    }
    if (ports && ports->count(s.name) == 0) out.push_back({s.name, "0.0.0.0", "0.0.0.0"});
  }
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
