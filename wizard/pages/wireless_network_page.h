// Wireless network page (dialog 140): the print server's site survey; pick a network.
#pragma once

#include "wizard/property_page.h"
#include "wizard/worker_runner.h"

class WirelessNetworkPage : public CPropertyPageEx {
  Q_OBJECT
 public:
  explicit WirelessNetworkPage(WizardContext context, QWidget* parent = nullptr);
  bool OnInitDialog() override;
  bool OnSetActive() override;
  int OnWizardNext() override;
  int OnWizardBack() override { return 0; }
  // Refresh (button 1003, also started by every activation).
  void OnRefresh();
  WorkerRunner* Runner() const { return runner_; }

 private:
  void OnSurveyEnded(int exitCode);
  WorkerRunner* runner_;
};
