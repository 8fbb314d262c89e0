// Verification page (dialog 158): checks the address and writes the address settings.
#pragma once

#include "wizard/property_page.h"
#include "wizard/worker_runner.h"

class VerificationPage : public CPropertyPageEx {
  Q_OBJECT
 public:
  explicit VerificationPage(WizardContext context, QWidget* parent = nullptr);
  bool OnSetActive() override;
  int OnWizardNext() override;
  int OnWizardBack() override { return 0; }
  WorkerRunner* Runner() const { return runner_; }

 private:
  void OnVerifyEnded(int exitCode);
  WorkerRunner* runner_;
};
