// The firewall around skyvale-cli's searches. A firewall on this PC that only
// lets in replies it can match to a request drops the print servers' answers
// (they come from each print server's own address). When a search hears
// nothing, the user is told so, naming the firewall; with --open-firewall the
// replies are let through before the first search, until skyvale-cli ends.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <hostnet/firewall_opening.h>
#include <hostnet/linux_firewall.h>

namespace cli {

class FirewallForRun {
 public:
  // How the firewall is found and opened; tests give stand-ins.
  struct Tools {
    std::function<hostnet::FirewallKind()> detect;
    std::function<std::vector<hostnet::ReplyPath>()> replyPaths;
    std::function<std::unique_ptr<hostnet::FirewallOpening>(
        hostnet::FirewallKind, const std::vector<hostnet::ReplyPath>&, std::string& error)>
        open;
    // The ports the rule lets the replies in to, for saying so (null:
    // hostnet::ReplyPortsLetIn, the system's local port range).
    std::function<std::optional<hostnet::PortRange>(hostnet::FirewallKind)> replyPorts;
  };
  // The real tools; `localAddresses` are those the search is told to use
  // (empty: every interface that is up).
  static Tools SystemTools(const std::vector<std::string>& localAddresses);

  FirewallForRun(bool openAsked, std::ostream& err, Tools tools);
  // Closes what was opened (the helper takes the rule out).
  ~FirewallForRun();

  // Before a search: with --open-firewall, the first call finds the
  // firewall and opens it, and says what it did and how to undo it by hand.
  void BeforeSearch();
  // After a search that heard nothing: names the firewall that would drop
  // the replies, unless the rule for them is already in.
  void AfterSilentSearch();

 private:
  // What the rule for `kind` lets in, as the user is told it.
  std::string LetIn(hostnet::FirewallKind kind) const;

  bool openAsked_;
  std::ostream& err_;
  Tools tools_;
  bool tried_ = false;
  std::unique_ptr<hostnet::FirewallOpening> opening_;
};

}  // namespace cli
