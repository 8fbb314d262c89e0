#include "cli/firewall_run.h"

#include <string_view>

namespace cli {
namespace {

constexpr std::string_view kProgram = "skyvale-cli";

std::string Interfaces(const std::vector<hostnet::ReplyPath>& paths) {
  std::string text;
  for (const auto& path : paths) text += (text.empty() ? "" : ", ") + path.interface;
  return text;
}

}  // namespace

FirewallForRun::Tools FirewallForRun::SystemTools(const std::vector<std::string>& localAddresses) {
  Tools tools;
  tools.detect = [] { return hostnet::DetectFirewall(); };
  tools.replyPaths = [localAddresses] {
    std::vector<hostnet::InterfaceAddress> interfaces;
    std::string error;
    hostnet::ReadUpIPv4Interfaces(interfaces, error);
    return hostnet::ReplyPathsOf(interfaces, localAddresses);
  };
  tools.open = [](hostnet::FirewallKind kind, const std::vector<hostnet::ReplyPath>& paths,
                  std::string& error) {
    return hostnet::FirewallOpening::Open(kind, paths, {}, error);
  };
  tools.replyPorts = [](hostnet::FirewallKind kind) { return hostnet::ReplyPortsLetIn(kind); };
  return tools;
}

std::string FirewallForRun::LetIn(hostnet::FirewallKind kind) const {
  return hostnet::RepliesLetInText(tools_.replyPorts ? tools_.replyPorts(kind)
                                                     : hostnet::ReplyPortsLetIn(kind));
}

FirewallForRun::FirewallForRun(bool openAsked, std::ostream& err, Tools tools)
    : openAsked_(openAsked), err_(err), tools_(std::move(tools)) {}

FirewallForRun::~FirewallForRun() {
  if (opening_ && !opening_->Close()) {
    err_ << kProgram << ": the firewall rule for the print servers' replies may still be in. "
         << hostnet::ManualRemovalText(opening_->Kind(), opening_->RemovalCommands()) << '\n'
         << std::flush;
  }
}

void FirewallForRun::BeforeSearch() {
  if (!openAsked_ || tried_) return;
  tried_ = true;
  const hostnet::FirewallKind kind = tools_.detect();
  if (kind == hostnet::FirewallKind::None) return;  // nothing drops the replies
  const auto paths = tools_.replyPaths();
  std::string error;
  opening_ = paths.empty() ? nullptr : tools_.open(kind, paths, error);
  if (!opening_) {
    err_ << kProgram << ": could not let the print servers' replies through "
         << hostnet::FirewallName(kind) << ": " << (paths.empty() ? "no interface is up" : error)
         << '\n' << std::flush;
    return;
  }
  err_ << kProgram << ": " << hostnet::FirewallName(kind)
       << " lets the print servers' replies in on " << Interfaces(paths)
       << " until skyvale-cli ends (runtime only: " << LetIn(kind) << "). "
       << hostnet::ManualRemovalText(kind, opening_->RemovalCommands()) << '\n' << std::flush;
}

void FirewallForRun::AfterSilentSearch() {
  if (opening_) return;  // the replies could come in: the network is silent
  const hostnet::FirewallKind kind = tools_.detect();
  if (kind == hostnet::FirewallKind::None) return;
  err_ << kProgram << ": the firewall on this PC (" << hostnet::FirewallName(kind)
       << ") drops the print servers' replies: they come from each print server's own address, "
          "which it does not match to the search."
       << (openAsked_ ? ""
                      : " Run again with --open-firewall to let them in (" + LetIn(kind) +
                            ") until skyvale-cli ends.")
       << '\n' << std::flush;
}

}  // namespace cli
