#include "hostnet/firewall_helper.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <optional>

namespace hostnet {
namespace {

// firewall-cmd reloads nothing for a runtime rule, but it goes through
// D-Bus to the daemon; iptables -w waits for the xtables lock.
constexpr std::chrono::seconds kCommandLimit{60};

struct Rule {
  std::vector<std::string> remove;  // run as it stands, and reported to the user
  // nftables: where the rule went and what it was, checked before `remove`
  // runs, since the handle in `remove` may name another rule by then.
  std::optional<NftChain> chain;
  NftAddedRule added;
};

struct Removal {
  std::vector<std::string> left;  // the commands of the rules that could not be taken out
  std::vector<std::string> gone;  // those of rules that were already gone
};

std::string Dotted(const sockaddr* sa) {
  char text[INET_ADDRSTRLEN] = "";
  if (sa && sa->sa_family == AF_INET)
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr, text, sizeof text);
  return text;
}

class Helper {
 public:
  Helper(ProcessStarter& starter, int outFd) : starter_(starter), outFd_(outFd) {}

  std::optional<std::string> Run(const std::vector<std::string>& argv) {
    ProcessLaunch launch;
    launch.program = argv.front();
    launch.arguments.assign(argv.begin() + 1, argv.end());
    return RunForOutput(starter_, launch, kCommandLimit);
  }

  void Say(const std::string& line) {
    const std::string text = line + '\n';
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
      const ssize_t n = ::write(outFd_, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;  // nobody reads any more: the work goes on regardless
      p += n;
      left -= static_cast<std::size_t>(n);
    }
  }

  enum class Place { InItsChain, Gone, Unknown };

  // Takes the rules out, last first.
  Removal RemoveAll() {
    Removal removal;
    for (auto it = rules_.rbegin(); it != rules_.rend(); ++it) {
      const std::string command = ShellCommandText(it->remove);
      const Place place = it->chain ? PlaceOf(*it) : Place::InItsChain;
      if (place == Place::Gone) {
        removal.gone.push_back(command);
      } else if (place == Place::Unknown || !Run(it->remove)) {
        removal.left.push_back(command);
      }
    }
    rules_.clear();
    return removal;
  }

  // Whether an nftables rule's handle still names it. Gone when the handle
  // names another rule or nothing, or the chain is no more; Unknown when nft
  // cannot say, and then nothing is deleted on a guess.
  Place PlaceOf(const Rule& rule) {
    if (const auto listing = Run(NftListChainCommand(*rule.chain)))
      return NftChainHoldsRule(*listing, *rule.chain, rule.added) ? Place::InItsChain : Place::Gone;
    const auto chains = Run({"nft", "-j", "list", "chains"});
    if (chains && !NftChainsListChain(*chains, *rule.chain)) return Place::Gone;
    return Place::Unknown;
  }

  bool Add(const std::vector<std::string>& add, const std::vector<std::string>& remove) {
    if (!Run(add)) return false;
    rules_.push_back({remove, std::nullopt, {}});
    return true;
  }

  std::string ZoneOf(const std::string& interface) {
    // An interface no zone claims is in the default zone.
    for (const auto& query : {std::vector<std::string>{"firewall-cmd", "--get-zone-of-interface=" + interface},
                              std::vector<std::string>{"firewall-cmd", "--get-default-zone"}}) {
      if (auto out = Run(query)) {
        std::string zone = *out;
        while (!zone.empty() && (zone.back() == '\n' || zone.back() == ' ')) zone.pop_back();
        if (ValidRuleSetName(zone)) return zone;
      }
    }
    return {};
  }

  // Adds every rule; an error text when one could not be added. `ports`: the
  // local port range (ufw and nftables name it; firewalld cannot).
  std::string Open(FirewallKind kind, const std::vector<ReplyPath>& paths, const PortRange& ports) {
    switch (kind) {
      case FirewallKind::Firewalld:
        for (const auto& path : paths) {
          const std::string zone = ZoneOf(path.interface);
          if (zone.empty()) return "firewalld names no zone for " + path.interface;
          if (!Add(FirewalldRuleCommand(zone, path, true), FirewalldRuleCommand(zone, path, false)))
            return "firewall-cmd refused the rule for " + path.interface;
        }
        return {};
      case FirewallKind::Ufw:
        for (const auto& path : paths) {
          if (!Add(UfwRuleCommand(path, ports, true), UfwRuleCommand(path, ports, false)))
            return "iptables refused the rule for " + path.interface + " (is ufw enabled?)";
        }
        return {};
      case FirewallKind::Nftables: {
        const auto listing = Run({"nft", "-j", "list", "chains"});
        if (!listing) return "nft cannot list the chains";
        const auto chains = InputDropChains(*listing);
        if (chains.empty()) return "no nftables input chain drops these replies";
        for (const auto& chain : chains) {
          for (const auto& path : paths) {
            const auto echo = Run(NftAddCommand(chain, path, ports));
            const auto added = echo ? NftAddedRuleFromEcho(*echo) : std::nullopt;
            if (!added) {
              return "nft refused the rule in " + chain.family + " " + chain.table + " " +
                     chain.name;
            }
            rules_.push_back({NftDeleteCommand(chain, added->handle), chain, *added});
          }
        }
        return {};
      }
      case FirewallKind::None:
        break;
    }
    return "no firewall named";
  }

  const std::vector<Rule>& rules() const { return rules_; }

 private:
  ProcessStarter& starter_;
  int outFd_;
  std::vector<Rule> rules_;
};

// Blocks until `inFd` ends or `signalFd` reports a signal.
void WaitForTheEnd(int inFd, int signalFd) {
  for (;;) {
    pollfd fds[2] = {{inFd, POLLIN, 0}, {signalFd, POLLIN, 0}};
    const int n = ::poll(fds, signalFd >= 0 ? 2 : 1, -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (signalFd >= 0 && (fds[1].revents & POLLIN)) return;
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
      char buffer[256];
      const ssize_t got = ::read(inFd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return;  // the end, or an error that means the same
      // Anything written on the pipe is ignored: only its end counts.
    }
  }
}

}  // namespace

std::vector<SystemAddress> ReadSystemAddresses() {
  std::vector<SystemAddress> addresses;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return addresses;
  for (const ifaddrs* ifa = list; ifa; ifa = ifa->ifa_next) {
    if (!ifa->ifa_name || !ifa->ifa_addr || ifa->ifa_addr->sa_family != AF_INET) continue;
    SystemAddress found;
    // An address label ("eth0:1") names its interface's address.
    found.interface = std::string(ifa->ifa_name).substr(0, std::string(ifa->ifa_name).find(':'));
    found.address = Dotted(ifa->ifa_addr);
    // From the mask, not ifa_broadaddr: without a "brd" of its own an address
    // is listed as its own broadcast address there.
    if (ifa->ifa_netmask && ifa->ifa_netmask->sa_family == AF_INET) {
      const std::uint32_t address = ntohl(reinterpret_cast<const sockaddr_in*>(ifa->ifa_addr)->sin_addr.s_addr);
      const std::uint32_t mask = ntohl(reinterpret_cast<const sockaddr_in*>(ifa->ifa_netmask)->sin_addr.s_addr);
      // A /31 or /32 has no broadcast address.
      if (~mask > 1u) {
        in_addr broadcast{htonl(address | ~mask)};
        char text[INET_ADDRSTRLEN] = "";
        ::inet_ntop(AF_INET, &broadcast, text, sizeof text);
        found.broadcast = text;
      }
    }
    found.loopback = (ifa->ifa_flags & IFF_LOOPBACK) != 0;
    addresses.push_back(found);
  }
  ::freeifaddrs(list);
  return addresses;
}

std::string ReplyPathRefusal(const ReplyPath& path, const std::vector<SystemAddress>& system) {
  in_addr parsed{};
  if (::inet_pton(AF_INET, path.localAddress.c_str(), &parsed) != 1) return "not an IPv4 address";
  const std::uint32_t address = ntohl(parsed.s_addr);
  const std::uint8_t first = static_cast<std::uint8_t>(address >> 24);
  if (first == 127) return "a loopback address, where no print server's reply arrives";
  if (first == 0 || (first >= 224 && first <= 239) || address == 0xffffffffu)
    return "not a unicast address";
  for (const auto& a : system) {
    if (a.interface == path.interface && a.broadcast == path.localAddress) return "not a unicast address";
  }
  const auto held = std::find_if(system.begin(), system.end(), [&path](const SystemAddress& a) {
    return a.interface == path.interface && a.address == path.localAddress;
  });
  if (held == system.end()) return "not an address of " + path.interface + " on this host";
  if (held->loopback) return "an address of a loopback interface, where no print server's reply arrives";
  return {};
}

int RunFirewallHelper(const std::vector<std::string>& args, ProcessStarter& starter, int inFd,
                      int outFd, int signalFd, const HelperSystem& system) {
  Helper helper(starter, outFd);
  const auto kind = args.empty() ? std::nullopt : FirewallKindFromName(args[0]);
  const std::size_t pairs = args.size() > 1 ? (args.size() - 1) / 2 : 0;
  if (!kind || args.size() < 3 || (args.size() - 1) % 2 != 0 || pairs > kMaxReplyPaths) {
    helper.Say("failed usage: skyvale-firewall-helper firewalld|ufw|nftables INTERFACE ADDRESS ...");
    return kHelperBadArguments;
  }
  std::vector<ReplyPath> paths;
  for (std::size_t i = 1; i + 1 < args.size(); i += 2) {
    const auto address = CanonicalIPv4(args[i + 1]);
    if (!ValidInterfaceName(args[i]) || !address || *address != args[i + 1]) {
      helper.Say("failed not an interface and IPv4 address: " + ShellCommandText({args[i], args[i + 1]}));
      return kHelperBadArguments;
    }
    paths.push_back({args[i], *address});
  }
  // Only the system says where a print server's reply can arrive: a caller
  // must not open the firewall for an address it made up.
  const auto addresses = system.addresses ? system.addresses() : ReadSystemAddresses();
  for (const auto& path : paths) {
    if (const std::string why = ReplyPathRefusal(path, addresses); !why.empty()) {
      helper.Say("failed " + ShellCommandText({path.interface, path.localAddress}) + ": " + why);
      return kHelperBadArguments;
    }
  }
  // The replies come back to the ports the search's sockets were given.
  PortRange ports;
  if (*kind != FirewallKind::Firewalld) {
    const auto range = system.localPorts ? system.localPorts() : ReadLocalPortRange();
    if (!range) {
      helper.Say(std::string("failed cannot read the system's local port range (") +
                 kLocalPortRangeFile + ")");
      return kHelperNotOpened;
    }
    ports = *range;
  }

  if (const std::string error = helper.Open(*kind, paths, ports); !error.empty()) {
    helper.RemoveAll();
    helper.Say("failed " + error);
    return kHelperNotOpened;
  }
  for (const auto& rule : helper.rules()) helper.Say("remove " + ShellCommandText(rule.remove));
  helper.Say("ready");

  WaitForTheEnd(inFd, signalFd);

  const auto removal = helper.RemoveAll();
  for (const auto& command : removal.gone) helper.Say("gone " + command);
  for (const auto& command : removal.left) helper.Say("left " + command);
  if (!removal.left.empty()) return kHelperLeftRules;
  helper.Say("removed");
  return kHelperRemoved;
}

}  // namespace hostnet
