// Detection page (dialog 148): the DHCP question, then the search for print servers.
#pragma once

#include <memory>
#include <optional>

#include "hostnet/firewall_kind.h"
#include "wizard/property_page.h"
#include "wizard/worker_runner.h"

namespace hostnet {
class FirewallPass;
}

class DetectionPage : public CPropertyPageEx {
  Q_OBJECT
 public:
  explicit DetectionPage(WizardContext context, QWidget* parent = nullptr);
  ~DetectionPage() override;
  bool OnInitDialog() override;
  bool OnSetActive() override;
  int OnWizardNext() override;
  int OnWizardBack() override { return 0; }
  WorkerRunner* Runner() const { return runner_; }

  // After a search that heard nothing: when a firewall on this PC would drop
  // the print servers' replies, says so and asks whether to let them in; on
  // Yes opens it until the wizard closes. True when it was opened now (not
  // when it already was). The server list page's Refresh asks through this
  // page too, so that one rule serves the whole wizard.
  bool LetRepliesInIfAgreed();

  // The question after a silent search, with the firewall's name and exactly
  // what its rule lets in: UDP from port 34444 to `ports` of this PC's
  // addresses (HostNetwork::ReplyPorts), or to any port when there are none.
  static QString FirewallQuestion(const QString& firewallName,
                                  const std::optional<hostnet::PortRange>& ports);
  // The note once the firewall lets the replies in: `manualRemoval` says how
  // to take the rule out by hand (FirewallPass::ManualRemoval).
  static QString FirewallOpenedNote(const QString& firewallName, const QString& manualRemoval);

 private:
  // The DHCP question, after the adapters were read with the buttons off;
  // false when the wizard is closing for a restart.
  bool AskSwitchToDhcp();
  // Starts the search worker; false when another worker runs.
  bool StartDetection(bool switchToDhcp);
  void OnDetectionEnded(int exitCode);
  // LetRepliesInIfAgreed, then the search again. True when it runs again.
  bool OfferFirewallOpening();
  void ShowAdapterError(const std::string& errorText);

  WorkerRunner* runner_;
  // The user agreed to leave a fixed address (any system but Windows 95/98/ME).
  bool switchToDhcp_ = false;
  // Next is reading the PC's adapters before the DHCP question.
  bool readingAdapters_ = false;
  // The firewall lets the print servers' replies in while this is held: from
  // the user's Yes until the wizard closes (the page goes with the sheet).
  std::unique_ptr<hostnet::FirewallPass> firewallPass_;
};
