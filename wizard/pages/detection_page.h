// Detection page (dialog 148): the DHCP question, then the search for print servers.
#pragma once

#include "wizard/property_page.h"
#include "wizard/worker_runner.h"

class DetectionPage : public CPropertyPageEx {
  Q_OBJECT
 public:
  explicit DetectionPage(WizardContext context, QWidget* parent = nullptr);
  bool OnInitDialog() override;
  bool OnSetActive() override;
  int OnWizardNext() override;
  int OnWizardBack() override { return 0; }
  WorkerRunner* Runner() const { return runner_; }

 private:
  // The DHCP question; false when the wizard is closing for a restart.
  bool AskSwitchToDhcp();
  void OnDetectionEnded(int exitCode);
  void ShowAdapterError(const std::string& errorText);

  WorkerRunner* runner_;
  // The user agreed to leave a fixed address (any system but Windows 95/98/ME).
  bool switchToDhcp_ = false;
};
