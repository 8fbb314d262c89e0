#include "hostnet/firewall_helper.h"

#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>

#include "hostnet/linux_firewall.h"

namespace hostnet {
namespace {

// firewall-cmd reloads nothing for a runtime rule, but it goes through
// D-Bus to the daemon; iptables -w waits for the xtables lock.
constexpr std::chrono::seconds kCommandLimit{60};

struct Rule {
  std::vector<std::string> remove;
};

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

  // Takes the rules out, last first. The commands of those that stay.
  std::vector<std::string> RemoveAll() {
    std::vector<std::string> left;
    for (auto it = rules_.rbegin(); it != rules_.rend(); ++it) {
      if (!Run(it->remove)) left.push_back(ShellCommandText(it->remove));
    }
    rules_.clear();
    return left;
  }

  bool Add(const std::vector<std::string>& add, const std::vector<std::string>& remove) {
    if (!Run(add)) return false;
    rules_.push_back({remove});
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

  // Adds every rule; an error text when one could not be added.
  std::string Open(FirewallKind kind, const std::vector<ReplyPath>& paths) {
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
          if (!Add(UfwRuleCommand(path, true), UfwRuleCommand(path, false)))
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
            const auto echo = Run(NftInsertCommand(chain, path));
            const auto handle = echo ? NftHandleFromEcho(*echo) : std::nullopt;
            if (!handle) {
              return "nft refused the rule in " + chain.family + " " + chain.table + " " +
                     chain.name;
            }
            rules_.push_back({NftDeleteCommand(chain, *handle)});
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

int RunFirewallHelper(const std::vector<std::string>& args, ProcessStarter& starter, int inFd,
                      int outFd, int signalFd) {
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

  if (const std::string error = helper.Open(*kind, paths); !error.empty()) {
    helper.RemoveAll();
    helper.Say("failed " + error);
    return kHelperNotOpened;
  }
  for (const auto& rule : helper.rules()) helper.Say("remove " + ShellCommandText(rule.remove));
  helper.Say("ready");

  WaitForTheEnd(inFd, signalFd);

  const auto left = helper.RemoveAll();
  for (const auto& command : left) helper.Say("left " + command);
  if (!left.empty()) return kHelperLeftRules;
  helper.Say("removed");
  return kHelperRemoved;
}

}  // namespace hostnet
