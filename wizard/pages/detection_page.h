// Detection page (dialog 148): the DHCP question, then the search for print servers.
#pragma once

#include <memory>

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

 private:
  // The DHCP question; false when the wizard is closing for a restart.
  bool AskSwitchToDhcp();
  // Starts the search worker; false when another worker runs.
  bool StartDetection(bool switchToDhcp);
  void OnDetectionEnded(int exitCode);
  // After a search that heard nothing: when a firewall on this PC would drop
  // the print servers' replies, says so and asks whether to let them in; on
  // Yes opens it and searches again. True when the search runs again.
  bool OfferFirewallOpening();
  void ShowAdapterError(const std::string& errorText);

  WorkerRunner* runner_;
  // The user agreed to leave a fixed address (any system but Windows 95/98/ME).
  bool switchToDhcp_ = false;
  // The firewall lets the print servers' replies in while this is held: from
  // the user's Yes until the wizard closes (the page goes with the sheet).
  std::unique_ptr<hostnet::FirewallPass> firewallPass_;
};
