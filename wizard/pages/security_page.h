// Security page (dialog 142): SSID, security and keys; Next writes them and waits for the link.
#pragma once

#include "wizard/property_page.h"
#include "wizard/worker_runner.h"

class SecurityPage : public CPropertyPageEx {
  Q_OBJECT
 public:
  explicit SecurityPage(WizardContext context, QWidget* parent = nullptr);
  bool OnInitDialog() override;
  bool OnSetActive() override;
  int OnWizardNext() override;
  int OnWizardBack() override { return 0; }
  WorkerRunner* Runner() const { return runner_; }

  // Shows the controls of a security choice: 0 none, 1 WEP 64, 2 WEP 128, 3 WPA-PSK.
  void ShowSecurityControls(int choice);
  // The combo item for the stored settings.
  static int SecurityChoice(const DeviceConfig& config);

 private:
  void ShowSavingArea(bool show);
  void OnSaveEnded(int exitCode);
  WorkerRunner* runner_;
};
