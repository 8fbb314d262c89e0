// The unprivileged side of the firewall opening: starts the helper
// (firewall_helper.h) through pkexec, so the system asks the user for the
// right to change the firewall and this program never sees a password, and
// keeps the pipe on the helper's standard input open for as long as the rule
// should stay. When the pipe closes (Close, the object's end, or this process
// dying in any way, a crash and Ctrl-C included) the helper takes the rule out.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hostnet/linux_firewall.h"

namespace hostnet {

// Where the helper is looked for. The installed one comes first. A
// development build (CMake option SKYVALE_FIREWALL_HELPER_BUILD_FALLBACK, on
// in the Debug presets, off for packages) may instead start the one built
// beside it, and then only for a program that itself runs from that build
// folder: the program may run as root, and the folder belongs to whoever
// built it. An installed program never starts anything from a build folder.
struct FirewallHelperPlaces {
  std::string installed;
  std::string built;        // "" in a build without the fallback
  std::string buildFolder;  // the folder that holds `built` and the programs built with it
};
// The places this build was configured with.
FirewallHelperPlaces ConfiguredFirewallHelperPlaces();
// The helper a program at `program` (its own file) starts: `installed` when
// it is executable, else `built` when that is executable and `program` lies
// inside `buildFolder`, else `installed` (whose absence is then reported).
std::string ChooseFirewallHelperPath(const FirewallHelperPlaces& places, const std::string& program);
// ChooseFirewallHelperPath for this build and this program (/proc/self/exe).
std::string DefaultFirewallHelperPath();

struct FirewallOpeningOptions {
  std::string helperPath;          // empty: DefaultFirewallHelperPath()
  std::optional<bool> viaPkexec;   // unset: through pkexec unless this process is root
  // How long the helper may take to report: this includes the time the user
  // takes to answer the system's authentication dialog.
  std::chrono::milliseconds readyLimit = std::chrono::minutes(5);
  // How long Close waits for the helper to report the rules taken out.
  std::chrono::milliseconds closeLimit = std::chrono::minutes(1);
};

// The sentence that tells a person how to take the rules out by hand
// ("sudo <command>" per rule, and that a reload of the firewall does it too).
std::string ManualRemovalText(FirewallKind kind, const std::vector<std::string>& removalCommands);

class FirewallOpening final : public FirewallPass {
 public:
  // Starts the helper and waits for its report. Null with `errorText` set
  // when no rule is open (the helper failed, the user refused, no pkexec).
  static std::unique_ptr<FirewallOpening> Open(FirewallKind kind,
                                               const std::vector<ReplyPath>& paths,
                                               const FirewallOpeningOptions& options,
                                               std::string& errorText);
  ~FirewallOpening() override;
  FirewallOpening(const FirewallOpening&) = delete;
  FirewallOpening& operator=(const FirewallOpening&) = delete;

  FirewallKind Kind() const { return kind_; }
  // The commands that take the rules out by hand, as typed as root.
  const std::vector<std::string>& RemovalCommands() const { return removalCommands_; }
  // Closes the pipe and waits (closeLimit) for the helper's report. True
  // when every rule was taken out. Later calls return the first answer.
  bool Close();
  std::string ManualRemoval() const override {
    return hostnet::ManualRemovalText(kind_, removalCommands_);
  }

 private:
  FirewallOpening(FirewallKind kind, pid_t pid, int toHelper, int fromHelper,
                  std::chrono::milliseconds closeLimit)
      : kind_(kind), pid_(pid), toHelper_(toHelper), fromHelper_(fromHelper), closeLimit_(closeLimit) {}

  FirewallKind kind_;
  pid_t pid_;
  int toHelper_;
  int fromHelper_;
  std::chrono::milliseconds closeLimit_;
  std::vector<std::string> removalCommands_;
  std::optional<bool> closed_;
  std::optional<int> exitStatus_;  // the helper's (or pkexec's), once reaped
};

}  // namespace hostnet
