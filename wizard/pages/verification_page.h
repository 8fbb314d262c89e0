// Verification page (dialog 158): on every activation a worker checks the
// chosen address against the PC's networks and other hosts and writes the
// address settings to the print server.
#pragma once

#include "wizard/property_page.h"
#include "wizard/worker_runner.h"

class VerificationPage : public CPropertyPageEx {
  Q_OBJECT
 public:
  explicit VerificationPage(WizardContext context, QWidget* parent = nullptr);
  bool OnSetActive() override;
  int OnWizardNext() override { return 0; }
  int OnWizardBack() override { return 0; }
  WorkerRunner* Runner() const { return runner_; }

 private:
  void OnVerifyEnded(int exitCode);
  WorkerRunner* runner_;
};
